#pragma once
// The grid control of every table: rows and columns of text cells with one
// optional fixed heading row and one optional fixed column that stay in place
// while the cells scroll, per-cell format, state and colours, combo-box cells,
// in-place editing with begin/end notifications, and column groups over the
// heading row. The grid layer holds the groups and draws them; the grid
// builders add them with AddColGroup (controls/ColGroup.h), which builds on
// this file and not the other way round.
//
// Cells are addressed by grid row and column, fixed ones included (row 0 is
// the heading row when there is a fixed row). Setting texts never repaints a
// cell at once: changes are collected and shown per update (EndUpdate,
// Refresh, or the next turn of the event loop). Only cells whose text, colour,
// format or state really changed repaint: a few one by one, many with one
// notification of their bounding rectangle.

#include "platform/TextFormat.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAbstractItemModel;
class QFontMetrics;
class QHeaderView;
class QPainter;
class QStyleOptionViewItem;
class QTableView;

namespace orvi::grid_detail {
class GridModel;
class GridDelegate;
class GridHeader;
class GridView;
}  // namespace orvi::grid_detail

// Cell state bits.
inline constexpr unsigned GVIS_FOCUSED = 0x0001;
inline constexpr unsigned GVIS_SELECTED = 0x0002;
inline constexpr unsigned GVIS_DROPHILITED = 0x0004;
inline constexpr unsigned GVIS_READONLY = 0x0008;  // opens no editor
inline constexpr unsigned GVIS_FIXED = 0x0010;     // these three: drawn like a fixed cell
inline constexpr unsigned GVIS_FIXEDROW = 0x0020;
inline constexpr unsigned GVIS_FIXEDCOL = 0x0040;
inline constexpr unsigned GVIS_MODIFIED = 0x0080;  // set when an edit changed the text

// Styles of a combo-box cell.
inline constexpr unsigned CBS_DROPDOWN = 0x0002;      // drop-down list plus a free text field
inline constexpr unsigned CBS_DROPDOWNLIST = 0x0003;  // drop-down list only

enum class GridCellType { Text, Combo };

struct CCellID {
    int row = -1;
    int col = -1;
    bool IsValid() const { return row >= 0 && col >= 0; }
};

// One column group: a caption in a raised box over a run of columns in the upper
// half of the heading row (row 0), above the columns' own headings.
class CColGroupObject {
public:
    CColGroupObject() = default;
    ~CColGroupObject();
    CColGroupObject(const CColGroupObject&) = delete;
    CColGroupObject& operator=(const CColGroupObject&) = delete;

    int m_nCount = 0;                 // number of columns, as passed to AddColGroup
    std::vector<uint32_t> m_arCols;   // the group's columns in the order given
    QString m_strCaption;
};

class CGridCtrl;

// The first group (in the order added) holding the column: its first and
// last stored column and its caption. False when no group holds it.
bool FindColGroup(const CGridCtrl* grid, int col, int& first, int& last, QString& caption);

class CGridCtrl : public QWidget {
    Q_OBJECT

public:
    // The grid's column groups, in the order they were added; the grid owns
    // them. AddColGroup appends; the destructor and DeleteAllItems delete them.
    std::vector<std::unique_ptr<CColGroupObject>> m_ColGroupList;

    explicit CGridCtrl(QWidget* parent = nullptr);
    ~CGridCtrl() override;

    // Rows and columns. Existing cells keep their contents when the counts change.
    bool SetRowCount(int rows);
    bool SetColumnCount(int cols);
    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nCols; }
    // At most one fixed row (the heading row) and one fixed column.
    bool SetFixedRowCount(int fixedRows);
    bool SetFixedColumnCount(int fixedCols);
    int GetFixedRowCount() const { return m_nFixedRows; }
    int GetFixedColumnCount() const { return m_nFixedCols; }
    bool IsValid(int row, int col) const;
    // Removes every cell, row, column and column group.
    bool DeleteAllItems();

    // Cells.
    bool SetItemText(int row, int col, const QString& text);
    QString GetItemText(int row, int col) const;
    bool SetItemFormat(int row, int col, unsigned format);  // DT_* flags
    unsigned GetItemFormat(int row, int col) const;
    bool SetItemState(int row, int col, unsigned state);  // GVIS_* flags
    unsigned GetItemState(int row, int col) const;
    // An invalid QColor means "the grid's default colour".
    bool SetItemBkColour(int row, int col, const QColor& colour = QColor());
    QColor GetItemBkColour(int row, int col) const;
    bool SetItemFgColour(int row, int col, const QColor& colour = QColor());
    QColor GetItemFgColour(int row, int col) const;

    // Combo-box cells. Making a cell a text cell drops its options.
    bool SetCellType(int row, int col, GridCellType type);
    GridCellType GetCellType(int row, int col) const;
    bool SetItemOptions(int row, int col, const QStringList& options);
    QStringList GetItemOptions(int row, int col) const;
    bool SetItemComboStyle(int row, int col, unsigned style);  // CBS_DROPDOWN or CBS_DROPDOWNLIST
    unsigned GetItemComboStyle(int row, int col) const;

    // Colours of the whole grid.
    void SetGridBkColor(const QColor& colour);  // the area outside the cells
    QColor GetGridBkColor() const { return m_gridBk; }
    void SetTextBkColor(const QColor& colour);  // default background of the cells
    QColor GetTextBkColor() const { return m_textBk; }
    void SetTextColor(const QColor& colour);
    QColor GetTextColor() const { return m_textFg; }
    void SetFixedBkColor(const QColor& colour);  // default background of the fixed cells
    QColor GetFixedBkColor() const { return m_fixedBk; }
    void SetFixedTextColor(const QColor& colour);
    QColor GetFixedTextColor() const { return m_fixedFg; }

    // The grid font at a point size (the main frame's grid font size).
    void SetFontSize(int pointSize);

    // Sizes in pixels.
    bool SetRowHeight(int row, int height);
    int GetRowHeight(int row) const;
    bool SetColumnWidth(int col, int width);
    int GetColumnWidth(int col) const;
    // The widget size that shows every row and column without scroll bars.
    QSize FullSize() const;
    // The widget width that shows every column when the grid is `height` tall,
    // with room for the vertical scroll bar when the rows need more than that.
    int WidthForColumnsAt(int height) const;
    // The width column col needs to show its widest text whole.
    int ColumnTextWidth(int col) const;
    // Every column as wide as its widest text, every row as tall as its
    // tallest, measured in the grid font.
    void AutoSize();

    // List mode selects whole rows; otherwise single cells.
    void SetListMode(bool listMode);
    bool GetListMode() const { return m_bListMode; }
    // Grid-wide switch for in-place editing (on by default).
    void SetEditable(bool editable);
    bool IsEditable() const { return m_bEditable; }
    // True when the cell would open an editor: not fixed, not read-only, grid editable.
    bool IsCellEditable(int row, int col) const;

    // Clipboard (Ctrl+C and Ctrl+V in the grid). The selected cells' texts, a
    // line per row and a tab between cells, as spreadsheet programs exchange
    // them; CopySelection also puts them on the clipboard.
    QString SelectedText() const;
    QString CopySelection();
    // Pastes lines of tab-separated texts from the focused cell on, rightwards
    // and downwards; texts beyond the grid are dropped. Each editable cell gets
    // the text as if typed: beginLabelEdit, then, when the text changed,
    // endLabelEdit. Read-only and fixed cells, and a disabled grid, keep their
    // texts. Returns the number of cells whose text the paste changed.
    int PasteText(const QString& text);
    int Paste();  // the clipboard's text

    // The check every typed or pasted text passes before its cell keeps it. It
    // gives the message that refuses the text (the cell then keeps the text it
    // had and no end-edit notification is sent), or an empty one and the text
    // the cell keeps, which it may change. Refusals go to `refused`: one per
    // typed edit, one for a whole paste with a line per refused cell.
    using EditCheck = std::function<QString(int row, int col, QString& text)>;
    void SetEditCheck(EditCheck check, std::function<void(const QString& message)> refused);

    // Batches changes: the cells changed between the outermost pair are
    // announced with one notification.
    void BeginUpdate();
    void EndUpdate();
    // Shows every pending change and repaints the grid.
    void Refresh();

    // The top-left cell outside the fixed rows and columns at the current scroll position.
    CCellID GetTopleftNonFixedCell() const;
    // The rectangle of a cell in this widget's coordinates. Fails for a cell
    // that does not exist or whose scrollable row or column lies before the
    // first visible one; cells beyond the right or bottom edge get a
    // rectangle outside the visible area.
    bool GetCellRect(int row, int col, QRect& rect) const;

    QTableView* View() const;
    QAbstractItemModel* Model() const;

signals:
    void cellClicked(int row, int col);
    void beginLabelEdit(int row, int col);
    // Sent after an edit changed the cell's text (the new text is in the cell).
    void endLabelEdit(int row, int col);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class orvi::grid_detail::GridModel;
    friend class orvi::grid_detail::GridDelegate;
    friend class orvi::grid_detail::GridHeader;

    struct Cell {
        QString text;
        unsigned format = kFormatUnset;
        unsigned state = 0;
        QColor bk;
        QColor fg;
        GridCellType type = GridCellType::Text;
        QStringList options;
        unsigned comboStyle = CBS_DROPDOWN;
    };
    static constexpr unsigned kFormatUnset = 0x80000000u;
    static constexpr int kMargin = 3;

    Cell* CellAt(int row, int col);
    const Cell* CellAt(int row, int col) const;
    void MarkDirty(int row, int col);
    void FlushChanges();
    void StructureChanged(const std::function<void()>& change);
    void ApplySizes();
    // Widens the cell's column, never narrows it, so that its text shows whole.
    void FitColumnToText(int row, int col);
    void UpdateDefaultSizes();
    QSize CellExtent(const Cell& cell, const QFontMetrics& fm) const;
    // The width a cell needs for its text (0 for none).
    int TextWidth(const Cell& cell, const QFontMetrics& fm) const;
    void Relayout();

    // Painting, called by the view's pieces.
    void PaintDataCell(QPainter* painter, const QStyleOptionViewItem& option, int row, int col) const;
    void PaintHeadingRow(QPainter& painter, QHeaderView* header, const QRect& dirty) const;
    void PaintFixedColumn(QPainter& painter, QHeaderView* header, const QRect& dirty) const;
    // shown (when given) is the part of the painted widget the user sees; a group's
    // caption centres on the part of its box inside it.
    void PaintHeadingCell(QPainter& painter, const QRect& rect, int col, QPoint origin, QRect* lastBox,
                          const QRect* shown = nullptr) const;
    void PaintFixedCell(QPainter& painter, const QRect& rect, int row, int col) const;
    void PaintCellText(QPainter& painter, const QRect& rect, const QString& text, unsigned format) const;
    void DrawRaisedEdge(QPainter& painter, const QRect& rect) const;
    // Stores an edited text through the edit check; true when the cell's text changed.
    bool EndEditCell(int row, int col, const QString& text);

    int m_nRows = 0;
    int m_nCols = 0;
    int m_nFixedRows = 0;
    int m_nFixedCols = 0;
    std::vector<Cell> m_cells;  // row-major
    std::vector<int> m_rowHeights;
    std::vector<int> m_colWidths;
    int m_nDefCellHeight = 20;
    int m_nDefCellWidth = 60;

    QColor m_gridBk{Qt::white};
    QColor m_textBk{Qt::white};
    QColor m_textFg{Qt::black};
    QColor m_fixedBk;
    QColor m_fixedFg{Qt::black};
    bool m_bListMode = false;
    bool m_bEditable = true;

    EditCheck m_editCheck;
    std::function<void(const QString&)> m_editRefused;
    QStringList* m_pasteRefusals = nullptr;  // while a paste runs

    int m_updateDepth = 0;
    bool m_flushQueued = false;
    bool m_sizesQueued = false;  // a widened column waits for its header to follow
    int m_dirtyTop = -1, m_dirtyLeft = -1, m_dirtyBottom = -1, m_dirtyRight = -1;
    // The cells changed since the last announcement (a cell may appear twice).
    std::vector<CCellID> m_dirtyCells;
    // Up to this many changed cells are announced one by one wherever they lie.
    static constexpr size_t kMaxSingleCells = 32;

    orvi::grid_detail::GridView* m_view = nullptr;
    orvi::grid_detail::GridModel* m_model = nullptr;
    orvi::grid_detail::GridHeader* m_hHeader = nullptr;
    orvi::grid_detail::GridHeader* m_vHeader = nullptr;
    QWidget* m_corner = nullptr;
};
