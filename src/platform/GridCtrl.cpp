/*
 * Shows a grid of cells with at most one fixed heading row and one fixed column on top of a Qt
 * table view. The grid keeps the texts, colours, formats and sizes itself; the model, the delegate
 * and both headers hold a pointer back to it, read from that store and let the grid do the
 * painting. Setters record changed cells, and these are announced to the view together, from the
 * event loop or at the end of an update batch. A typed edit and a pasted text take the same route
 * through the edit check before they are stored. Changes to the number of rows or columns run
 * inside a model reset, after which the stored sizes are pushed to the headers.
 */
#include "platform/GridCtrl.h"


#include <QAbstractButton>
#include <QAbstractTableModel>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QKeySequence>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace orvi::grid_detail {

// The scrollable cells as a table model: view row r is grid row r + fixed
// rows, view column c is grid column c + fixed columns. The texts live in the
// grid's own store; the model only reads them.
class GridModel : public QAbstractTableModel {
public:
    explicit GridModel(CGridCtrl* grid) : QAbstractTableModel(grid), m_grid(grid) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        // A valid parent means the view asks for children of a cell, and a flat table has none.
        // The fixed counts are kept no larger than the total counts, so the difference cannot go
        // negative.
        return parent.isValid() ? 0 : m_grid->m_nRows - m_grid->m_nFixedRows;
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : m_grid->m_nCols - m_grid->m_nFixedCols;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        const int row = index.row() + m_grid->m_nFixedRows;
        const int col = index.column() + m_grid->m_nFixedCols;
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return m_grid->GetItemText(row, col);
        // Only the alignment bits go to Qt. The flags made from a cell format may hold other text
        // flags, which have no meaning for this role.
        if (role == Qt::TextAlignmentRole)
            return TextFlagsFromFormat(m_grid->GetItemFormat(row, col)) & (Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole)
            return {};
        // Heading texts come from grid row 0 and fixed column 0. GridHeader does not use them for
        // painting, as it hands its painting to the grid.
        if (orientation == Qt::Horizontal && m_grid->m_nFixedRows > 0)
            return m_grid->GetItemText(0, section + m_grid->m_nFixedCols);
        if (orientation == Qt::Vertical && m_grid->m_nFixedCols > 0)
            return m_grid->GetItemText(section + m_grid->m_nFixedRows, 0);
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (m_grid->IsCellEditable(index.row() + m_grid->m_nFixedRows, index.column() + m_grid->m_nFixedCols))
            f |= Qt::ItemIsEditable;
        return f;
    }

    // The reset functions of the base class are protected; these wrappers let StructureChanged put
    // a change of the store between them.
    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }
    // Takes view coordinates, with the fixed row and column already subtracted, and both corners
    // are inclusive. A single cell is passed as the same corner twice.
    void CellsChanged(int top, int left, int bottom, int right) {
        emit dataChanged(index(top, left), index(bottom, right));
    }

private:
    CGridCtrl* m_grid;
};

// Paints the scrollable cells and runs the in-place editors.
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(CGridCtrl* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    // Replaces the default item painting completely, so colours, selection and text are decided in
    // PaintDataCell alone.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        m_grid->PaintDataCell(painter, option, index.row() + m_grid->m_nFixedRows,
                              index.column() + m_grid->m_nFixedCols);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const int row = index.row() + m_grid->m_nFixedRows;
        const int col = index.column() + m_grid->m_nFixedCols;
        if (!m_grid->IsCellEditable(row, col))
            return nullptr;
        // Emitted before the cell's type, style and options are read, so a directly connected slot
        // can still set them for the editor that is about to be built.
        emit m_grid->beginLabelEdit(row, col);
        QWidget* editor = nullptr;
        if (m_grid->GetCellType(row, col) == GridCellType::Combo) {
            auto* combo = new QComboBox(parent);
            combo->setEditable(m_grid->GetItemComboStyle(row, col) == CBS_DROPDOWN);
            // A typed text that matches an entry only in letter case stays as
            // typed: the text field otherwise swaps in the entry, and ends the
            // edit with it, as soon as it loses the focus to the opening list.
            if (QCompleter* completer = combo->completer())
                completer->setCaseSensitivity(Qt::CaseSensitive);
            combo->addItems(m_grid->GetItemOptions(row, col));
            // Choosing an option ends the edit at once.
            QObject::connect(combo, &QComboBox::activated, this, [this, combo](int) {
                // The order matters: commitData runs setModelData while the combo box still
                // exists, and closeEditor then ends the edit. The casts are needed because
                // createEditor is const while the signals are not.
                emit const_cast<GridDelegate*>(this)->commitData(combo);
                emit const_cast<GridDelegate*>(this)->closeEditor(combo);
            });
            editor = combo;
        } else {
            auto* edit = new QLineEdit(parent);
            edit->setFrame(false);
            editor = edit;
        }
        editor->setFont(m_grid->font());
        return editor;
    }

    // The editor takes the cell's text once; later refreshes of the cell do
    // not overwrite what the user is typing.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        // The mark is kept on the editor widget itself, so each new editor starts unloaded.
        // Without it a dataChanged for the cell would call this again in the middle of typing.
        if (editor->property("orviLoaded").toBool())
            return;
        editor->setProperty("orviLoaded", true);
        const QString text = index.data(Qt::EditRole).toString();
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // A text that is not among the options is kept as free text in an editable combo box.
            // A list-only one shows no choice instead, and setModelData then leaves the cell alone
            // unless the user picks an entry.
            const int i = combo->findText(text, Qt::MatchExactly);
            if (i >= 0)
                combo->setCurrentIndex(i);
            else if (combo->isEditable())
                combo->setEditText(text);
            else
                combo->setCurrentIndex(-1);
        } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            edit->setText(text);
            edit->selectAll();
        }
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        const int row = index.row() + m_grid->m_nFixedRows;
        const int col = index.column() + m_grid->m_nFixedCols;
        QString text;
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            if (!combo->isEditable() && combo->currentIndex() < 0)
                return;  // nothing chosen in a list-only cell
            text = combo->currentText();
        } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            text = edit->text();
        } else {
            return;
        }
        // The model passed in is not used, because the model only reads. The text goes to the
        // grid, which checks it, stores it and reports the edit.
        m_grid->EndEditCell(row, col, text);
    }

private:
    CGridCtrl* m_grid;
};

// The fixed heading row (horizontal) or the fixed column (vertical), painted
// by the grid; its size follows the grid's row 0 height or column 0 width.
class GridHeader : public QHeaderView {
public:
    GridHeader(Qt::Orientation orientation, CGridCtrl* grid, QWidget* parent)
        : QHeaderView(orientation, parent), m_grid(grid) {
        // Sections stay in their logical order because they cannot be moved. PaintHeadingRow and
        // PaintFixedColumn rely on this when they walk section numbers from one side to the other.
        setSectionsClickable(false);
        setHighlightSections(false);
        setSectionsMovable(false);
        setMinimumSectionSize(1);
        // Columns can be made wider or narrower by dragging their right edge.
        setSectionResizeMode(orientation == Qt::Horizontal ? QHeaderView::Interactive : QHeaderView::Fixed);
    }

    // Only the thickness of the header counts here, so the other dimension is 0. The height of
    // grid row 0 and the width of grid column 0 are not sections of any header, and this is how
    // they reach the layout; a change to them therefore needs Relayout.
    QSize sizeHint() const override {
        if (orientation() == Qt::Horizontal)
            return {0, m_grid->m_nFixedRows > 0 ? m_grid->GetRowHeight(0) : 0};
        return {m_grid->m_nFixedCols > 0 ? m_grid->GetColumnWidth(0) : 0, 0};
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(viewport());
        if (orientation() == Qt::Horizontal)
            m_grid->PaintHeadingRow(painter, this, event->rect());
        else
            m_grid->PaintFixedColumn(painter, this, event->rect());
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        // The base class goes first so that it can finish a column drag before the click is
        // reported.
        QHeaderView::mouseReleaseEvent(event);
        if (event->button() != Qt::LeftButton)
            return;
        const QPoint pos = event->position().toPoint();
        // The position is negative as an index when the pointer is beyond the last section, and no
        // click is reported then.
        const int section = logicalIndexAt(orientation() == Qt::Horizontal ? pos.x() : pos.y());
        if (section < 0)
            return;
        if (orientation() == Qt::Horizontal)
            emit m_grid->cellClicked(0, section + m_grid->m_nFixedCols);
        else
            emit m_grid->cellClicked(section + m_grid->m_nFixedRows, 0);
    }

private:
    CGridCtrl* m_grid;
};

// The table view of the grid. It opens the protected updateGeometries to the grid through Relayout
// and takes over the copy and paste keys.
class GridView : public QTableView {
public:
    GridView(CGridCtrl* grid) : QTableView(grid), m_grid(grid) {}
    void Relayout() { updateGeometries(); }

protected:
    // Ctrl+C copies the selected cells, Ctrl+V pastes from the focused cell on.
    void keyPressEvent(QKeyEvent* event) override {
        // Copy is caught before the base class sees it, since the standard item view would copy
        // just the current cell.
        if (event->matches(QKeySequence::Copy)) {
            m_grid->CopySelection();
            event->accept();
            return;
        }
        if (event->matches(QKeySequence::Paste)) {
            m_grid->Paste();
            event->accept();
            return;
        }
        QTableView::keyPressEvent(event);
    }

private:
    CGridCtrl* m_grid;
};

}  // namespace orvi::grid_detail

using orvi::grid_detail::GridDelegate;
using orvi::grid_detail::GridHeader;
using orvi::grid_detail::GridModel;
using orvi::grid_detail::GridView;

CGridCtrl::CGridCtrl(QWidget* parent) : QWidget(parent) {
    m_fixedBk = palette().color(QPalette::Button);

    // The view must exist before its headers, and all three before the calls at the end of this
    // constructor, which reach them through Refresh and Relayout. The view is a child of the grid
    // and the headers are children of the view.
    m_view = new GridView(this);
    m_hHeader = new GridHeader(Qt::Horizontal, this, m_view);
    m_vHeader = new GridHeader(Qt::Vertical, this, m_view);
    m_view->setHorizontalHeader(m_hHeader);
    m_view->setVerticalHeader(m_vHeader);
    m_model = new GridModel(this);
    m_view->setModel(m_model);
    m_view->setItemDelegate(new GridDelegate(this));

    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                            QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_view->setWordWrap(false);
    m_view->setTextElideMode(Qt::ElideNone);
    m_view->setCornerButtonEnabled(false);
    m_view->setShowGrid(true);

    // The corner (cell 0,0 when both a fixed row and a fixed column exist) is
    // the table's corner button, painted by us.
    m_corner = m_view->findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
    // The view offers no accessor for its corner button, so it is looked up by type among the
    // direct children. The pointer can be null, which is why later uses test it.
    if (m_corner)
        m_corner->installEventFilter(this);

    // Group boxes start at the first visible column: repaint the heading row
    // whole when the columns scroll.
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { m_hHeader->viewport()->update(); });
    // A column dragged wider or narrower keeps its new width.
    connect(m_hHeader, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        // The signal also comes when the grid itself calls resizeSection. The new width is stored
        // before such a call, so the comparison finds nothing to do; only a width that differs
        // from the store, as after a drag, is taken over.
        const int col = section + m_nFixedCols;
        if (col >= 0 && col < m_nCols && m_colWidths[col] != size) {
            m_colWidths[col] = size;
            m_hHeader->viewport()->update();
        }
    });
    connect(m_view, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        emit cellClicked(index.row() + m_nFixedRows, index.column() + m_nFixedCols);
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    // Comes after the layout is filled, because it changes the palette of the view and refreshes
    // the view, both headers and the corner.
    SetGridBkColor(m_gridBk);
    UpdateDefaultSizes();
    ApplySizes();
}

CGridCtrl::~CGridCtrl() {
    // The groups go first, before the cells and the view.
    while (!m_ColGroupList.empty())
        m_ColGroupList.erase(m_ColGroupList.begin());
    // The view and its headers read the cell store until they are gone.
    m_corner = nullptr;
    m_hHeader = m_vHeader = nullptr;
    // Deleted here and not left to the QWidget destructor, which deletes children only after the
    // members of this class, the cell store among them, have been destroyed. The headers go with
    // the view as its children, hence their pointers are cleared first.
    delete m_view;
    m_view = nullptr;
    delete m_model;
    m_model = nullptr;
}

QTableView* CGridCtrl::View() const { return m_view; }
QAbstractItemModel* CGridCtrl::Model() const { return m_model; }

// ---- cells -----------------------------------------------------------------

bool CGridCtrl::IsValid(int row, int col) const {
    return row >= 0 && row < m_nRows && col >= 0 && col < m_nCols;
}

CGridCtrl::Cell* CGridCtrl::CellAt(int row, int col) {
    // Cells lie row by row in one vector: with 5 columns, row 2, column 3 is element 2 * 5 + 3 =
    // 13. The pointer is good only until the number of rows or columns changes.
    return IsValid(row, col) ? &m_cells[static_cast<size_t>(row) * m_nCols + col] : nullptr;
}

const CGridCtrl::Cell* CGridCtrl::CellAt(int row, int col) const {
    return IsValid(row, col) ? &m_cells[static_cast<size_t>(row) * m_nCols + col] : nullptr;
}

bool CGridCtrl::SetItemText(int row, int col, const QString& text) {
    Cell* cell = CellAt(row, col);
    if (!cell)
        return false;
    // Writing the same text again costs no repaint and still returns true, as false is kept for a
    // cell outside the grid. This route runs no edit check, sets no GVIS_MODIFIED and emits no
    // edit signal.
    if (cell->text != text) {
        cell->text = text;
        FitColumnToText(row, col);
        MarkDirty(row, col);
    }
    return true;
}

int CGridCtrl::TextWidth(const Cell& cell, const QFontMetrics& fm) const {
    if (cell.text.isEmpty())
        return 0;
    // Works on a copy so that the stored text keeps its trailing blanks. A text made only of
    // blanks ends up empty but still gets the room for margins and edges from CellExtent, whereas
    // a truly empty text gives 0.
    Cell measured = cell;
    while (!measured.text.isEmpty() && measured.text.back().isSpace())
        measured.text.chop(1);  // blanks at the end show nothing
    return CellExtent(measured, fm).width();
}

void CGridCtrl::FitColumnToText(int row, int col) {
    // A column hidden on purpose (no width) stays hidden.
    const Cell* cell = CellAt(row, col);
    // Columns only ever grow here; a shorter text does not narrow them again.
    if (!cell || cell->text.isEmpty() || m_colWidths[col] <= 0)
        return;
    const int need = TextWidth(*cell, QFontMetrics(font()));
    if (need <= m_colWidths[col])
        return;
    // The new width is stored at once, so GetColumnWidth and the next fit already see it, while
    // the header follows later.
    m_colWidths[col] = need;
    if (m_sizesQueued)
        return;
    // Many texts set in a row lead to a single ApplySizes from the event loop. The flag is cleared
    // before that call, so a fit made during it can queue the next one.
    m_sizesQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_sizesQueued = false;
            ApplySizes();
        },
        Qt::QueuedConnection);
}

QString CGridCtrl::GetItemText(int row, int col) const {
    const Cell* cell = CellAt(row, col);
    return cell ? cell->text : QString();
}

bool CGridCtrl::SetItemFormat(int row, int col, unsigned format) {
    Cell* cell = CellAt(row, col);
    if (!cell)
        return false;
    // The bits of kFormatUnset are removed so that a format given by a caller is never taken for
    // the mark of a cell without one.
    const unsigned value = format & ~kFormatUnset;
    if (cell->format != value) {
        cell->format = value;
        MarkDirty(row, col);
    }
    return true;
}

unsigned CGridCtrl::GetItemFormat(int row, int col) const {
    const Cell* cell = CellAt(row, col);
    if (!cell)
        return 0;
    // A cell without its own format follows its position, so it changes from left to centred when
    // its row becomes the fixed row.
    if (cell->format != kFormatUnset)
        return cell->format;
    // Headings are centred; other cells start at the left.
    const unsigned base = DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    return row < m_nFixedRows ? (base | DT_CENTER) : (base | DT_LEFT);
}

bool CGridCtrl::SetItemState(int row, int col, unsigned state) {
    Cell* cell = CellAt(row, col);
    if (!cell)
        return false;
    // The whole set of flags is replaced, not added to. A caller that wants to keep GVIS_MODIFIED
    // or GVIS_READONLY has to read the state first and pass them again.
    if (cell->state != state) {
        cell->state = state;
        MarkDirty(row, col);
    }
    return true;
}

unsigned CGridCtrl::GetItemState(int row, int col) const {
    const Cell* cell = CellAt(row, col);
    return cell ? cell->state : 0;
}

bool CGridCtrl::SetItemBkColour(int row, int col, const QColor& colour) {
    Cell* cell = CellAt(row, col);
    if (!cell)
        return false;
    // An invalid QColor takes the cell's own colour away, because painting falls back to the
    // grid's colours when the stored one is not valid. The same holds for the text colour.
    if (cell->bk != colour) {
        cell->bk = colour;
        MarkDirty(row, col);
    }
    return true;
}

QColor CGridCtrl::GetItemBkColour(int row, int col) const {
    const Cell* cell = CellAt(row, col);
    return cell ? cell->bk : QColor();
}

bool CGridCtrl::SetItemFgColour(int row, int col, const QColor& colour) {
    Cell* cell = CellAt(row, col);
    if (!cell)
        return false;
    if (cell->fg != colour) {
        cell->fg = colour;
        MarkDirty(row, col);
    }
    return true;
}

QColor CGridCtrl::GetItemFgColour(int row, int col) const {
    const Cell* cell = CellAt(row, col);
    return cell ? cell->fg : QColor();
}

bool CGridCtrl::SetCellType(int row, int col, GridCellType type) {
    Cell* cell = CellAt(row, col);
    if (!cell)
        return false;
    cell->type = type;
    // Going back to Text drops the options and restores the default style, so a later change to
    // Combo starts with an empty list. Setting Combo on a cell that is already one keeps its list.
    if (type == GridCellType::Text) {
        cell->options.clear();
        cell->comboStyle = CBS_DROPDOWN;
    }
    MarkDirty(row, col);
    return true;
}

GridCellType CGridCtrl::GetCellType(int row, int col) const {
    const Cell* cell = CellAt(row, col);
    return cell ? cell->type : GridCellType::Text;
}

bool CGridCtrl::SetItemOptions(int row, int col, const QStringList& options) {
    Cell* cell = CellAt(row, col);
    // The cell type has to be Combo before its options or style can be set; on a Text cell the
    // call is refused.
    if (!cell || cell->type != GridCellType::Combo)
        return false;
    // Nothing is marked dirty because options are not painted. They are read when createEditor
    // builds the combo box, so an editor that is already open keeps its old list.
    cell->options = options;
    return true;
}

QStringList CGridCtrl::GetItemOptions(int row, int col) const {
    const Cell* cell = CellAt(row, col);
    return cell ? cell->options : QStringList();
}

bool CGridCtrl::SetItemComboStyle(int row, int col, unsigned style) {
    Cell* cell = CellAt(row, col);
    if (!cell || cell->type != GridCellType::Combo || (style != CBS_DROPDOWN && style != CBS_DROPDOWNLIST))
        return false;
    cell->comboStyle = style;
    return true;
}

unsigned CGridCtrl::GetItemComboStyle(int row, int col) const {
    const Cell* cell = CellAt(row, col);
    return cell ? cell->comboStyle : CBS_DROPDOWN;
}

bool CGridCtrl::IsCellEditable(int row, int col) const {
    const Cell* cell = CellAt(row, col);
    // Fixed cells and cells outside the grid are never editable, whatever their flags say.
    // PasteText counts on this to skip the part of a pasted block that runs past the last row or
    // column.
    if (!cell || !m_bEditable || row < m_nFixedRows || col < m_nFixedCols)
        return false;
    return (cell->state & GVIS_READONLY) == 0;
}

void CGridCtrl::SetEditCheck(EditCheck check, std::function<void(const QString&)> refused) {
    // The check returns an empty string to accept a text and the reason otherwise. The second
    // function receives that reason; either may be empty.
    m_editCheck = std::move(check);
    m_editRefused = std::move(refused);
}

bool CGridCtrl::EndEditCell(int row, int col, const QString& typed) {
    Cell* cell = CellAt(row, col);
    // An unchanged text ends here without a check or a signal, so leaving an editor without typing
    // does not count as an edit.
    if (!cell || cell->text == typed)
        return false;
    QString text = typed;
    if (m_editCheck) {
        const QString refusal = m_editCheck(row, col, text);
        // The earlier pointer would dangle if the check had resized the cell vector, so the cell
        // is looked up again and may now be missing.
        cell = CellAt(row, col);  // the check may have changed the grid
        if (!refusal.isEmpty()) {
            // During a paste the reasons are gathered and shown as one message at the end, instead
            // of one message for each refused cell.
            if (m_pasteRefusals != nullptr)
                m_pasteRefusals->append(refusal);
            else if (m_editRefused)
                m_editRefused(refusal);
            if (cell)
                MarkDirty(row, col);  // the editor showed the refused text
            return false;
        }
        // Compared again because the check had a chance to change the grid, and the cell may
        // already hold this very text.
        if (!cell || cell->text == text)
            return false;
    }
    cell->text = text;
    cell->state |= GVIS_MODIFIED;
    MarkDirty(row, col);
    // Flushed before the signal, even inside an update batch, so that slots find the view told of
    // the new text. The cell pointer is not used after this point, since a slot may change the
    // grid.
    FlushChanges();
    emit endLabelEdit(row, col);
    return true;
}

// ---- clipboard ---------------------------------------------------------------

QString CGridCtrl::SelectedText() const {
    const QItemSelectionModel* selection = m_view->selectionModel();
    if (selection == nullptr)
        return {};
    // The selection model gives its indexes in no useful order; the nested maps sort them by row
    // and then by column. Gaps are not kept: selected cells in columns 1 and 3 of a row come out
    // side by side with one tab between them.
    std::map<int, std::map<int, QString>> cells;  // grid row, grid column
    for (const QModelIndex& index : selection->selectedIndexes()) {
        const int row = index.row() + m_nFixedRows;
        const int col = index.column() + m_nFixedCols;
        cells[row][col] = GetItemText(row, col);
    }
    QStringList lines;
    for (const auto& [row, cols] : cells) {
        QStringList texts;
        for (const auto& [col, text] : cols)
            texts << text;
        lines << texts.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

QString CGridCtrl::CopySelection() {
    const QString text = SelectedText();
    // An empty result, as from one selected empty cell, leaves the clipboard as it was.
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
    return text;
}

int CGridCtrl::Paste() { return PasteText(QApplication::clipboard()->text()); }

int CGridCtrl::PasteText(const QString& clipboardText) {
    const QModelIndex current = m_view->currentIndex();
    // The current cell is the top left corner of the pasted block, so without one there is no
    // place to paste.
    if (!current.isValid() || !isEnabled() || clipboardText.isEmpty())
        return 0;
    QString text = clipboardText;
    // The pair has to be replaced before the single carriage return, or each Windows line end
    // would become two line breaks. The text "a, tab, b, CR LF, c, CR LF" becomes two lines, the
    // first with two cells and the second with one.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);  // spreadsheet programs end the last line too
    const int top = current.row() + m_nFixedRows;
    const int left = current.column() + m_nFixedCols;
    int pasted = 0;
    QStringList refusals;
    // While this points to the local list, EndEditCell adds refusals to it. It has to be reset
    // before the function returns, so the loops below skip cells with continue and never return
    // early.
    m_pasteRefusals = &refusals;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList texts = lines[i].split(QLatin1Char('\t'));
        for (int j = 0; j < texts.size(); ++j) {
            const int row = top + i;
            const int col = left + j;
            // Read-only cells, and cells a page made read-only meanwhile, keep
            // their text. Every other cell goes the way of a typed edit: the
            // begin-edit notification, then the end-edit one when the text
            // changed, so the page checks and stores it as if it were typed.
            if (!IsCellEditable(row, col))
                continue;
            emit beginLabelEdit(row, col);
            if (!IsCellEditable(row, col))
                continue;
            // Counts only cells whose text changed; refused texts and texts equal to the old ones
            // are left out of the result.
            if (EndEditCell(row, col, texts[j]))
                ++pasted;
        }
    }
    m_pasteRefusals = nullptr;
    if (!refusals.isEmpty() && m_editRefused)
        m_editRefused(refusals.join(QLatin1Char('\n')));
    return pasted;
}

// ---- structure -------------------------------------------------------------

void CGridCtrl::StructureChanged(const std::function<void()>& change) {
    // Everything that changes the row, column or fixed counts goes between these two reset calls,
    // so the view never asks for cells by counts that no longer match the store.
    m_model->BeginReset();
    change();
    // Pending changes are dropped because their coordinates may no longer exist, and the reset
    // makes the view read everything anew. A flush that is still queued then finds nothing to do.
    m_dirtyTop = m_dirtyLeft = m_dirtyBottom = m_dirtyRight = -1;
    m_dirtyCells.clear();
    m_model->EndReset();
    ApplySizes();
}

bool CGridCtrl::SetRowCount(int rows) {
    if (rows < 0)
        return false;
    if (rows == m_nRows)
        return true;
    StructureChanged([&] {
        // Cells are stored row by row, so adding or removing rows only touches the end of the
        // vector and the remaining cells keep their places.
        m_cells.resize(static_cast<size_t>(rows) * m_nCols);
        m_rowHeights.resize(static_cast<size_t>(rows), m_nDefCellHeight);
        m_nRows = rows;
        // Keeps the fixed count within the total, which the model's row count depends on.
        m_nFixedRows = std::min(m_nFixedRows, rows);
    });
    return true;
}

bool CGridCtrl::SetColumnCount(int cols) {
    if (cols < 0)
        return false;
    if (cols == m_nCols)
        return true;
    StructureChanged([&] {
        // A new number of columns shifts every row after the first, so the cells are moved into a
        // fresh vector. Going from 3 to 4 columns moves the cell at row 1, column 0 from element 3
        // to element 4.
        std::vector<Cell> cells(static_cast<size_t>(m_nRows) * cols);
        const int keep = std::min(cols, m_nCols);
        for (int r = 0; r < m_nRows; ++r)
            for (int c = 0; c < keep; ++c)
                cells[static_cast<size_t>(r) * cols + c] = std::move(m_cells[static_cast<size_t>(r) * m_nCols + c]);
        m_cells = std::move(cells);
        m_colWidths.resize(static_cast<size_t>(cols), m_nDefCellWidth);
        m_nCols = cols;
        m_nFixedCols = std::min(m_nFixedCols, cols);
    });
    return true;
}

bool CGridCtrl::SetFixedRowCount(int fixedRows) {
    if (fixedRows < 0)
        return false;
    // At most one fixed row is supported, since the heading is painted from row 0 alone; a larger
    // number is quietly reduced to 1. Fixed columns follow the same rule.
    fixedRows = std::min(fixedRows, 1);
    // A grid with no rows gets one, so that the fixed row exists before it is counted as fixed.
    if (fixedRows > m_nRows)
        SetRowCount(fixedRows);
    if (fixedRows != m_nFixedRows)
        StructureChanged([&] { m_nFixedRows = fixedRows; });
    return true;
}

bool CGridCtrl::SetFixedColumnCount(int fixedCols) {
    if (fixedCols < 0)
        return false;
    fixedCols = std::min(fixedCols, 1);
    if (fixedCols > m_nCols)
        SetColumnCount(fixedCols);
    if (fixedCols != m_nFixedCols)
        StructureChanged([&] { m_nFixedCols = fixedCols; });
    return true;
}

bool CGridCtrl::DeleteAllItems() {
    m_view->clearSelection();
    // Groups name columns by number, so they go before the columns do.
    while (!m_ColGroupList.empty())
        m_ColGroupList.erase(m_ColGroupList.begin());
    StructureChanged([&] {
        m_colWidths.clear();
        m_rowHeights.clear();
        m_cells.clear();
        m_nRows = m_nCols = m_nFixedRows = m_nFixedCols = 0;
    });
    Refresh();
    return true;
}

// ---- sizes -----------------------------------------------------------------

void CGridCtrl::UpdateDefaultSizes() {
    const QFontMetrics fm(font());
    // One line of text with a margin above and below. SetRowCount and SetColumnCount give this
    // height and the width below to the rows and columns they add.
    m_nDefCellHeight = fm.height() + 2 * kMargin;
    m_nDefCellWidth = fm.horizontalAdvance(QStringLiteral("XXXXXXXX")) + 2 * kMargin + 2;
    m_hHeader->setDefaultSectionSize(m_nDefCellWidth);
    m_vHeader->setDefaultSectionSize(m_nDefCellHeight);
}

void CGridCtrl::Relayout() {
    // Visibility and size hints of the headers are settled first, because the view's own layout in
    // the next step takes its margins from them.
    m_hHeader->setVisible(m_nFixedRows > 0);
    m_vHeader->setVisible(m_nFixedCols > 0);
    m_hHeader->updateGeometry();
    m_vHeader->updateGeometry();
    m_view->Relayout();
    Refresh();
}

void CGridCtrl::ApplySizes() {
    // Sections count from the first scrollable row, so row r is section r minus the fixed rows.
    // Sections that already have the right size are skipped to avoid needless resize signals; the
    // fixed row and column get their sizes in Relayout.
    for (int r = m_nFixedRows; r < m_nRows; ++r)
        if (m_vHeader->sectionSize(r - m_nFixedRows) != m_rowHeights[r])
            m_vHeader->resizeSection(r - m_nFixedRows, m_rowHeights[r]);
    for (int c = m_nFixedCols; c < m_nCols; ++c)
        if (m_hHeader->sectionSize(c - m_nFixedCols) != m_colWidths[c])
            m_hHeader->resizeSection(c - m_nFixedCols, m_colWidths[c]);
    Relayout();
}

bool CGridCtrl::SetRowHeight(int row, int height) {
    if (row < 0 || row >= m_nRows || height < 0)
        return false;
    m_rowHeights[row] = height;
    // The fixed row is not a section of the vertical header, so its height takes effect through
    // the size hint of the heading.
    if (row < m_nFixedRows)
        Relayout();
    else
        m_vHeader->resizeSection(row - m_nFixedRows, height);
    return true;
}

int CGridCtrl::GetRowHeight(int row) const {
    return row >= 0 && row < m_nRows ? m_rowHeights[row] : -1;
}

bool CGridCtrl::SetColumnWidth(int col, int width) {
    if (col < 0 || col >= m_nCols || width < 0)
        return false;
    // A column with a width is never narrower than the texts it holds.
    if (width > 0) {
        // All rows count, the heading included. If 40 is asked for and the widest text needs 63,
        // the column becomes 63. A width of 0 is left alone and hides the column, and
        // FitColumnToText then respects that.
        const QFontMetrics fm(font());
        for (int r = 0; r < m_nRows; ++r)
            width = std::max(width, TextWidth(m_cells[static_cast<size_t>(r) * m_nCols + col], fm));
    }
    // Stored before the header is resized, so that the handler of sectionResized sees an equal
    // value and does nothing.
    m_colWidths[col] = width;
    if (col < m_nFixedCols)
        Relayout();
    else
        m_hHeader->resizeSection(col - m_nFixedCols, width);
    return true;
}

int CGridCtrl::GetColumnWidth(int col) const {
    return col >= 0 && col < m_nCols ? m_colWidths[col] : -1;
}

QSize CGridCtrl::FullSize() const {
    int width = 0, height = 0;
    for (int w : m_colWidths)
        width += w;
    for (int h : m_rowHeights)
        height += h;
    // The sums cover the fixed row and column too. Scroll bars are not included, so
    // WidthForColumnsAt adds one where it is needed.
    const int frame = 2 * m_view->frameWidth();
    return {width + frame, height + frame};
}

int CGridCtrl::WidthForColumnsAt(int height) const {
    const QSize full = FullSize();
    // When all rows fit, no vertical scroll bar takes up room. With a full height of 300 and only
    // 250 available, the width of the scroll bar is added.
    if (full.height() <= height) return full.width();
    return full.width() + m_view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_view->verticalScrollBar());
}

int CGridCtrl::ColumnTextWidth(int col) const {
    if (col < 0 || col >= m_nCols) return 0;
    const QFontMetrics fm(font());
    int widest = 0;
    for (int r = 0; r < m_nRows; ++r)
        widest = std::max(widest, TextWidth(m_cells[static_cast<size_t>(r) * m_nCols + col], fm));
    return widest;
}

QSize CGridCtrl::CellExtent(const Cell& cell, const QFontMetrics& fm) const {
    int width = 0;
    int lines = 0;
    // Splitting an empty text still gives one empty line, so an empty cell has the height of one
    // line and the width of its margins and edges.
    for (const QString& line : cell.text.split(QLatin1Char('\n'))) {
        width = std::max(width, fm.horizontalAdvance(line));
        ++lines;
    }
    // Text plus its margins and the cell's edge lines.
    width += 2 * kMargin + 2;
    // Room for the arrow of the combo box that opens as the editor, taken to be as wide as a
    // scroll bar.
    if (cell.type == GridCellType::Combo)
        width += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int height = std::max(1, lines) * fm.height() + 2 * kMargin;
    return {width, height};
}

void CGridCtrl::AutoSize() {
    const QFontMetrics fm(font());
    // Sizes are worked out from scratch and replace the old ones, narrower or wider. A column
    // hidden with width 0 gets a width again as soon as the grid has a row, since even empty cells
    // have an extent.
    std::vector<int> widths(static_cast<size_t>(m_nCols), 0);
    std::vector<int> heights(static_cast<size_t>(m_nRows), 0);
    for (int r = 0; r < m_nRows; ++r) {
        for (int c = 0; c < m_nCols; ++c) {
            const QSize extent = CellExtent(m_cells[static_cast<size_t>(r) * m_nCols + c], fm);
            widths[c] = std::max(widths[c], extent.width());
            heights[r] = std::max(heights[r], extent.height());
        }
    }
    // A column group's caption fits over its columns: the missing width is
    // shared among them.
    for (const auto& group : m_ColGroupList) {
        // A group whose count exceeds its list of columns is left out, as in FindColGroup, so the
        // loop below cannot read past the end of the list.
        if (!group || group->m_nCount <= 0 || group->m_nCount > static_cast<int>(group->m_arCols.size()))
            continue;
        std::vector<int> cols;
        for (int i = 0; i < group->m_nCount; ++i) {
            const int col = static_cast<int>(group->m_arCols[i]);
            if (col >= 0 && col < m_nCols)
                cols.push_back(col);
        }
        if (cols.empty())
            continue;
        int have = 0;
        for (int col : cols)
            have += widths[col];
        const int need = fm.horizontalAdvance(group->m_strCaption) + 2 * kMargin + 2;
        if (need <= have)
            continue;
        const int count = static_cast<int>(cols.size());
        const int extra = need - have;
        // The remainder goes one pixel each to the first columns, so the shares add up exactly.
        // With 120 present, 128 needed and 3 columns, the extra 8 is split as 3, 3 and 2.
        for (int i = 0; i < count; ++i)
            widths[cols[i]] += extra / count + (i < extra % count ? 1 : 0);
    }
    m_colWidths = std::move(widths);
    m_rowHeights = std::move(heights);
    ApplySizes();
}

// ---- look and behaviour ----------------------------------------------------

void CGridCtrl::SetGridBkColor(const QColor& colour) {
    m_gridBk = colour;
    QPalette pal = m_view->palette();
    // The area beyond the last cell is painted by the view itself from its Base colour, so the
    // palette has to follow the member. Cells use the text background instead.
    pal.setColor(QPalette::Base, colour);
    m_view->setPalette(pal);
    Refresh();
}

void CGridCtrl::SetTextBkColor(const QColor& colour) {
    // Applies only to cells that have no background of their own and do not have the fixed look.
    m_textBk = colour;
    Refresh();
}

void CGridCtrl::SetTextColor(const QColor& colour) {
    m_textFg = colour;
    Refresh();
}

void CGridCtrl::SetFixedBkColor(const QColor& colour) {
    m_fixedBk = colour;
    Refresh();
}

void CGridCtrl::SetFixedTextColor(const QColor& colour) {
    m_fixedFg = colour;
    Refresh();
}

void CGridCtrl::SetFontSize(int pointSize) {
    if (pointSize <= 0)
        return;
    QFont f = font();
    // Changing the font raises a FontChange event, and changeEvent then brings the default sizes
    // and the layout up to date.
    f.setPointSize(pointSize);
    setFont(f);
}

void CGridCtrl::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        UpdateDefaultSizes();
        Relayout();
    }
}

void CGridCtrl::SetListMode(bool listMode) {
    m_bListMode = listMode;
    // Only what a click selects changes: whole rows in list mode, single cells otherwise. Copying
    // follows the selection and so takes whole rows in list mode.
    m_view->setSelectionBehavior(listMode ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
}

void CGridCtrl::SetEditable(bool editable) { m_bEditable = editable; }

// ---- change notification ----------------------------------------------------

void CGridCtrl::MarkDirty(int row, int col) {
    // Each change is kept twice, in the list of single cells and in the rectangle around all of
    // them. FlushChanges chooses between the two; a top of -1 means that nothing is pending.
    m_dirtyCells.push_back({row, col});
    if (m_dirtyTop < 0) {
        m_dirtyTop = m_dirtyBottom = row;
        m_dirtyLeft = m_dirtyRight = col;
    } else {
        m_dirtyTop = std::min(m_dirtyTop, row);
        m_dirtyBottom = std::max(m_dirtyBottom, row);
        m_dirtyLeft = std::min(m_dirtyLeft, col);
        m_dirtyRight = std::max(m_dirtyRight, col);
    }
    // Inside an update batch nothing is queued, because EndUpdate does the flush. Outside one, the
    // flag makes any number of changes share one queued call.
    if (m_updateDepth == 0 && !m_flushQueued) {
        m_flushQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_flushQueued = false;
                // A batch may have begun after this call was queued. The changes then stay pending
                // until the batch ends.
                if (m_updateDepth == 0)
                    FlushChanges();
            },
            Qt::QueuedConnection);
    }
}

void CGridCtrl::FlushChanges() {
    if (m_dirtyTop < 0)
        return;
    // The pending state is copied and cleared before anything is announced, so cells marked by a
    // slot during the announcements start a new set and are not lost.
    const int top = m_dirtyTop, left = m_dirtyLeft, bottom = m_dirtyBottom, right = m_dirtyRight;
    m_dirtyTop = m_dirtyLeft = m_dirtyBottom = m_dirtyRight = -1;
    std::vector<CCellID> cells;
    cells.swap(m_dirtyCells);
    // The same cell may have been marked several times. Sorting puts duplicates side by side,
    // which std::unique needs, and makes the number of cells comparable with the area below.
    std::sort(cells.begin(), cells.end(),
              [](const CCellID& a, const CCellID& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; });
    cells.erase(std::unique(cells.begin(), cells.end(),
                            [](const CCellID& a, const CCellID& b) { return a.row == b.row && a.col == b.col; }),
                cells.end());
    const auto inData = [this](const CCellID& cell) {
        return cell.row >= m_nFixedRows && cell.col >= m_nFixedCols && cell.row < m_nRows && cell.col < m_nCols;
    };
    // The fixed row and column are cut off, as the model does not contain them. If only fixed
    // cells changed, the top or left edge may pass the opposite edge, and the test below then
    // rules out the rectangle.
    const int dataTop = std::max(top, m_nFixedRows);
    const int dataLeft = std::max(left, m_nFixedCols);
    // Computed in 64 bits so that the product of a large grid does not overflow.
    const int64_t area = static_cast<int64_t>(bottom - dataTop + 1) * (right - dataLeft + 1);
    // The rectangle is used when there are more than kMaxSingleCells changed cells and they make
    // up at least half of it. In a rectangle of 10 by 20 cells, that takes at least 100 of the
    // 200.
    if (cells.size() > kMaxSingleCells && dataTop <= bottom && dataLeft <= right &&
        2 * static_cast<int64_t>(cells.size()) >= area) {
        // Most of the rectangle changed: announced in one piece.
        m_model->CellsChanged(dataTop - m_nFixedRows, dataLeft - m_nFixedCols, bottom - m_nFixedRows,
                              right - m_nFixedCols);
    } else {
        // Changed cells scattered over the grid are announced one by one, so the
        // cells between them do not repaint.
        for (const CCellID& cell : cells)
            if (inData(cell))
                m_model->CellsChanged(cell.row - m_nFixedRows, cell.col - m_nFixedCols, cell.row - m_nFixedRows,
                                      cell.col - m_nFixedCols);
    }
    // The headers paint themselves straight from the store and are not reached by the data signal,
    // so they are updated by hand. The uncut edges of the rectangle tell whether a fixed cell was
    // among the changes.
    if (top < m_nFixedRows)
        m_hHeader->viewport()->update();
    if (left < m_nFixedCols)
        m_vHeader->viewport()->update();
    if (m_corner && top < m_nFixedRows && left < m_nFixedCols)
        m_corner->update();
}

// Batches may be nested; only the outermost EndUpdate announces the changes.
void CGridCtrl::BeginUpdate() { ++m_updateDepth; }

void CGridCtrl::EndUpdate() {
    // The first test ignores a surplus EndUpdate, which would otherwise push the depth below zero
    // and upset later batches.
    if (m_updateDepth > 0 && --m_updateDepth == 0)
        FlushChanges();
}

void CGridCtrl::Refresh() {
    // Within a batch the pending changes stay pending, although the repaint is still requested.
    if (m_updateDepth == 0)
        FlushChanges();
    m_view->viewport()->update();
    m_hHeader->viewport()->update();
    m_vHeader->viewport()->update();
    if (m_corner)
        m_corner->update();
}

// ---- geometry ---------------------------------------------------------------

CCellID CGridCtrl::GetTopleftNonFixedCell() const {
    CCellID id;
    // Asks which section lies at the top left of the viewport, so scrolling is taken into account.
    // With one fixed row and four rows scrolled away, the result is grid row 5; without any
    // scrollable row it is -1.
    const int row = m_view->rowAt(0);
    const int col = m_view->columnAt(0);
    id.row = row >= 0 ? row + m_nFixedRows : -1;
    id.col = col >= 0 ? col + m_nFixedCols : -1;
    return id;
}

bool CGridCtrl::GetCellRect(int row, int col, QRect& rect) const {
    // The rectangle is in coordinates of the grid widget. When false is returned, the caller's
    // rectangle is left unchanged.
    if (!IsValid(row, col))
        return false;
    int x = 0;
    int y = 0;
    if (col < m_nFixedCols) {
        x = m_vHeader->viewport()->mapTo(this, QPoint(0, 0)).x();
    } else {
        const int left = m_view->columnAt(0);
        // Cells scrolled out to the left have no rectangle, and likewise cells scrolled out above.
        // Cells beyond the right or lower edge do get one, which lies outside the visible part.
        if (left >= 0 && col - m_nFixedCols < left)
            return false;
        x = m_view->viewport()->mapTo(this, QPoint(0, 0)).x() + m_view->columnViewportPosition(col - m_nFixedCols);
    }
    if (row < m_nFixedRows) {
        y = m_hHeader->viewport()->mapTo(this, QPoint(0, 0)).y();
    } else {
        const int top = m_view->rowAt(0);
        if (top >= 0 && row - m_nFixedRows < top)
            return false;
        y = m_view->viewport()->mapTo(this, QPoint(0, 0)).y() + m_view->rowViewportPosition(row - m_nFixedRows);
    }
    rect = QRect(x, y, m_colWidths[col], m_rowHeights[row]);
    return true;
}

// ---- painting ---------------------------------------------------------------

void CGridCtrl::DrawRaisedEdge(QPainter& painter, const QRect& rect) const {
    // The light lines go along the top and left, the dark ones along the right and bottom. The
    // dark lines come second and so own the two corner pixels that both pairs touch.
    painter.setPen(QPen(palette().color(QPalette::Light), 1));
    painter.drawLine(rect.right(), rect.top(), rect.left(), rect.top());
    painter.drawLine(rect.left(), rect.top(), rect.left(), rect.bottom());
    painter.setPen(QPen(palette().color(QPalette::Shadow), 1));
    painter.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
    painter.drawLine(rect.right(), rect.bottom(), rect.left(), rect.bottom());
}

void CGridCtrl::PaintCellText(QPainter& painter, const QRect& rect, const QString& text, unsigned format) const {
    if (text.isEmpty())
        return;
    painter.setFont(font());
    // The margin is taken off at the sides only; vertical placement is left to the format. The pen
    // colour has to be set by the caller beforehand.
    painter.drawText(rect.adjusted(kMargin, 0, -kMargin, 0), orvi::TextFlagsFromFormat(format), text);
}

void CGridCtrl::PaintFixedCell(QPainter& painter, const QRect& rect, int row, int col) const {
    const Cell* cell = CellAt(row, col);
    if (!cell || rect.isEmpty())
        return;
    painter.fillRect(rect, cell->bk.isValid() ? cell->bk : m_fixedBk);
    DrawRaisedEdge(painter, rect);
    painter.setPen(cell->fg.isValid() ? cell->fg : m_fixedFg);
    PaintCellText(painter, rect, cell->text, GetItemFormat(row, col));
}

void CGridCtrl::PaintDataCell(QPainter* painter, const QStyleOptionViewItem& option, int row, int col) const {
    const Cell* cell = CellAt(row, col);
    if (!cell)
        return;
    // A scrollable cell can be made to look like a fixed one by its state flags. It then takes the
    // fixed colours and a raised edge and does not show the selection.
    const bool fixedLook = (cell->state & (GVIS_FIXED | GVIS_FIXEDROW | GVIS_FIXEDCOL)) != 0;
    // The cell's own colour wins over the grid's default, and the selection colours below win over
    // both.
    QColor bk = cell->bk.isValid() ? cell->bk : (fixedLook ? m_fixedBk : m_textBk);
    QColor fg = cell->fg.isValid() ? cell->fg : (fixedLook ? m_fixedFg : m_textFg);
    if ((option.state & QStyle::State_Selected) && !fixedLook) {
        bk = option.palette.color(QPalette::Highlight);
        fg = option.palette.color(QPalette::HighlightedText);
    }
    // The view uses one painter for all its cells, so pen and font are put back for the next one.
    painter->save();
    painter->fillRect(option.rect, bk);
    if (fixedLook)
        DrawRaisedEdge(*painter, option.rect);
    painter->setPen(fg);
    PaintCellText(*painter, option.rect, cell->text, GetItemFormat(row, col));
    painter->restore();
}

void CGridCtrl::PaintHeadingCell(QPainter& painter, const QRect& rect, int col, QPoint origin, QRect* lastBox,
                                 const QRect* shown) const {
    // A heading of a grouped column takes the lower half of the row; the
    // group's caption box takes the upper half over the group's columns.
    // Every grouped heading draws its group's box; a box that the previous
    // heading has just drawn is not drawn again (antialiased text drawn
    // twice would come out darker).
    int first = 0, last = 0;
    QString caption;
    const bool grouped = !rect.isEmpty() && FindColGroup(this, col, first, last, caption);
    QRect cellRect = rect;
    int half = 0;
    if (grouped) {
        // Both halves together fill the row without overlap. In a row 24 pixels high, running from
        // 0 to 23, half is 11: the heading takes 12 to 23 and the caption box 0 to 11.
        half = (rect.bottom() - rect.top()) / 2;
        cellRect.setTop(rect.top() + half + 1);
    }
    PaintFixedCell(painter, cellRect, 0, col);
    if (!grouped)
        return;

    // GetCellRect refuses a column scrolled out to the left, so the box starts at the first
    // visible one. For a group over columns 2 to 5 with column 4 leftmost, it runs from 4 to 5.
    const int c0 = std::max(first, GetTopleftNonFixedCell().col);
    QRect r1, r2;
    if (!GetCellRect(0, c0, r1) || !GetCellRect(0, last, r2))
        return;
    QRect box = r1;
    box.setRight(r2.right());
    box.setBottom(r1.bottom() - half - 1);
    // GetCellRect answers in coordinates of the grid, while the painter works in those of the
    // header viewport or the corner, whose origin is passed in.
    box.translate(-origin);
    // The box depends only on the group and the scroll position, so neighbouring headings of one
    // group arrive at the same rectangle. Without a lastBox, as for the corner, the box is drawn
    // each time.
    if (lastBox) {
        if (*lastBox == box)
            return;
        *lastBox = box;
    }
    DrawRaisedEdge(painter, box);
    const Cell* cell = CellAt(0, col);
    // The caption borrows colour and format from the heading being painted, so the first heading
    // of the group to be drawn decides how it looks.
    painter.setPen(cell->fg.isValid() ? cell->fg : m_fixedFg);
    painter.setFont(font());
    // A box that runs past the edge of the heading keeps its caption in sight.
    const QRect textBox = shown != nullptr && box.intersects(*shown) ? box.intersected(*shown) : box;
    painter.drawText(textBox, orvi::TextFlagsFromFormat(GetItemFormat(0, col)), caption);
}

void CGridCtrl::PaintHeadingRow(QPainter& painter, QHeaderView* header, const QRect& dirty) const {
    QWidget* vp = header->viewport();
    // Covers the strip to the right of the last column as well, which no heading cell will paint.
    painter.fillRect(dirty, m_gridBk);
    const int n = header->count();
    if (n == 0 || m_nFixedRows == 0)
        return;
    const int height = vp->height();
    // The right end of the last section, already shifted by the scroll position. It can be
    // negative or lie past the viewport, hence the lower limit of 0 in the fill.
    const int end = header->sectionViewportPosition(n - 1) + header->sectionSize(n - 1);
    // The fixed area is erased before its cells are drawn.
    painter.fillRect(QRect(0, 0, std::max(0, end), height), m_fixedBk);
    // Every visible heading is drawn (not only the dirty ones) so that each
    // group box is drawn by its own cells in their order; the painter clips.
    int firstSection = header->logicalIndexAt(0);
    if (firstSection < 0)
        firstSection = 0;
    int lastSection = header->logicalIndexAt(vp->width() - 1);
    // No section lies at the right edge when the columns do not fill the viewport, and drawing
    // then goes on to the last one.
    if (lastSection < 0)
        lastSection = n - 1;
    const QPoint origin = vp->mapTo(this, QPoint(0, 0));
    const QRect shown = vp->rect();
    QRect lastBox;
    for (int s = firstSection; s <= lastSection; ++s) {
        // Positions are relative to the viewport and include the scroll offset, so a partly hidden
        // column begins at a negative x.
        const QRect rect(header->sectionViewportPosition(s), 0, header->sectionSize(s), height);
        PaintHeadingCell(painter, rect, s + m_nFixedCols, origin, &lastBox, &shown);
    }
}

void CGridCtrl::PaintFixedColumn(QPainter& painter, QHeaderView* header, const QRect& dirty) const {
    QWidget* vp = header->viewport();
    painter.fillRect(dirty, m_gridBk);
    const int n = header->count();
    if (n == 0 || m_nFixedCols == 0)
        return;
    // Only the rows touched by the dirty area are drawn. Unlike the heading row, this column has
    // no boxes that span several cells.
    int firstSection = header->logicalIndexAt(dirty.top());
    if (firstSection < 0)
        firstSection = 0;
    int lastSection = header->logicalIndexAt(dirty.bottom());
    if (lastSection < 0)
        lastSection = n - 1;
    for (int s = firstSection; s <= lastSection; ++s) {
        const QRect rect(0, header->sectionViewportPosition(s), vp->width(), header->sectionSize(s));
        PaintFixedCell(painter, rect, s + m_nFixedRows, 0);
    }
}

bool CGridCtrl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_corner && m_corner) {
        if (event->type() == QEvent::Paint) {
            QPainter painter(m_corner);
            painter.fillRect(m_corner->rect(), m_gridBk);
            // The corner is painted as heading column 0, so it shows its group box too if that
            // column belongs to one.
            if (m_nFixedRows > 0 && m_nFixedCols > 0)
                PaintHeadingCell(painter, m_corner->rect(), 0, m_corner->mapTo(this, QPoint(0, 0)), nullptr);
            // Returning true keeps the button from painting itself over the cell.
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            // The corner belongs to neither header, so its click is reported from here as cell 0,
            // 0.
            if (m_nFixedRows > 0 && m_nFixedCols > 0)
                emit cellClicked(0, 0);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- column groups ----

CColGroupObject::~CColGroupObject() {
    if (m_nCount > 0)
        m_arCols.clear();
}

// Looks for the first group that contains the column and returns its caption and its outer
// columns. These are the first and last of the counted entries, so a group has to list its columns
// from left to right. With columns 2, 3, 4 and a count of 2, column 3 gives 2 and 3, while column
// 4 is not found. The output values stay unchanged when the result is false.
bool FindColGroup(const CGridCtrl* grid, int col, int& first, int& last, QString& caption) {
    if (grid == nullptr || col < 0)
        return false;
    for (const auto& group : grid->m_ColGroupList) {
        if (!group)
            continue;
        const int count = group->m_nCount;
        if (count > static_cast<int>(group->m_arCols.size()))
            continue;  // inconsistent group: skipped
        for (int i = 0; i < count; ++i) {
            if (group->m_arCols[i] == static_cast<uint32_t>(col)) {
                first = static_cast<int>(group->m_arCols[0]);
                last = static_cast<int>(group->m_arCols[count - 1]);
                caption = group->m_strCaption;
                return true;
            }
        }
    }
    return false;
}
