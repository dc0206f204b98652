/*
 * Shows register records in settings grids, checks what is typed there and stores the cell texts
 * back into the records. Tables of cells or columns tie a grid position to a field, and the show,
 * check and store functions look the field up through them. Typed text passes the check installed
 * by CheckTypedCells before the cell keeps it, and storing later reads the text from the cell.
 * Gates open and close cells by the value of a choice.
 */
#include "app/SettingGrid.h"

#include <cstdio>
#include <vector>

#include "app/MainFrameAccess.h"
#include "comm/DeviceState.h"
#include "controls/ColGroup.h"
#include "platform/DialogLayer.h"
#include "platform/GridCtrl.h"
#include "records/SettingField.h"
#include "records/SettingText.h"

namespace orvi {

void AddSettingColGroups(CGridCtrl* g, std::span<const SettingColGroup> groups) {
    for (const SettingColGroup& group : groups) {
        std::vector<uint32_t> cols;
        // A group is a run of neighbouring columns: first 3 and count 2 give columns 3 and 4.
        for (int k = 0; k < group.count; ++k) cols.push_back(group.first + static_cast<uint32_t>(k));
        AddColGroup(g, cols.data(), group.count, QString::fromLatin1(group.caption));
    }
}

CGridCtrl* NewSettingGrid(QWidget* parent, const char* name) {
    auto* grid = new CGridCtrl(parent);
    grid->setObjectName(QString::fromLatin1(name));
    return grid;
}

QStringList ChoiceOptions(const ChoiceList& list) {
    QStringList options;
    // The options keep the list's order, so a position found in the list is also the position
    // among the options; ShowSettingCell and ShownSettingText depend on that.
    for (int i = 0; i < list.size(); ++i) options << QString::fromUtf8(list.Entry(i));
    return options;
}

QStringList TextOptions(std::span<const char* const> texts) {
    QStringList options;
    for (const char* t : texts) options << QString::fromUtf8(t);
    return options;
}

void SetUpSettingGrid(CGridCtrl* g, int rows, int cols, int fixedRows, const QColor* fixedColour) {
    g->SetFontSize(MainFrameFontSize());
    g->SetGridBkColor(kSettingWhite);
    g->SetTextBkColor(kSettingWhite);
    if (fixedColour != nullptr) g->SetFixedBkColor(*fixedColour);
    g->SetRowCount(rows);
    g->SetColumnCount(cols);
    g->SetFixedRowCount(fixedRows);
}

void SetUpFeederGrid(CGridCtrl* g, const int rows, const FeederGridLayout& layout) {
    const int cols = static_cast<int>(layout.headers.size());
    SetUpSettingGrid(g, rows, cols, 1);
    g->SetFixedColumnCount(1);
    for (int c = 0; c < cols; ++c) g->SetItemText(0, c, QString::fromLatin1(layout.headers[static_cast<size_t>(c)]));
    char number[16];
    for (int r = layout.firstNumbered; r < rows; ++r) {
        // With firstNumbered 2, row 2 gets "#01" and row 3 "#02". Two digits are the minimum, so
        // the hundredth row gets "#100".
        std::snprintf(number, sizeof number, "#%02d", r - layout.firstNumbered + 1);
        g->SetItemText(r, 0, QString::fromLatin1(number));
    }
    // Column 0 holds the row numbers, so its width text is skipped. The others stand in row 1 for
    // the AutoSize in FinishFeederGrid to measure, and texts beyond the last column are ignored.
    for (int c = 1; c < static_cast<int>(layout.widthTexts.size()) && c < cols; ++c)
        g->SetItemText(1, c, layout.widthTexts[static_cast<size_t>(c)]);
}

void FinishFeederGrid(CGridCtrl* g, std::span<const SettingColGroup> groups, int widen) {
    AddSettingColGroups(g, groups);
    // Fitting must come before the two steps below, which start from the sizes it gives: a header
    // row fitted to 20 becomes 45, and a column of 60 with widen 8 becomes 68.
    g->AutoSize();
    g->SetRowHeight(0, g->GetRowHeight(0) * 2 + 5);
    if (widen != 0)
        for (int c = 0; c < g->GetColumnCount(); ++c) g->SetColumnWidth(c, g->GetColumnWidth(c) + widen);
}

void CentreCells(CGridCtrl* g, int lastRow, int lastCol) {
    const int rows = lastRow < 0 ? g->GetRowCount() - 1 : lastRow;
    const int cols = lastCol < 0 ? g->GetColumnCount() - 1 : lastCol;
    // Both limits are inclusive, and centring is added to the format each cell already has, so its
    // other flags stay.
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= cols; ++c) g->SetItemFormat(r, c, g->GetItemFormat(r, c) | DT_CENTER);
}

void SetSettingHeaders(CGridCtrl* g, std::span<const char* const> headers) {
    for (size_t c = 0; c < headers.size(); ++c) {
        g->SetItemText(0, static_cast<int>(c), QString::fromLatin1(headers[c]));
        // The format is replaced here, not added to as in CentreCells, so earlier flags of a
        // header cell are dropped.
        g->SetItemFormat(0, static_cast<int>(c), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

void SetNameColumns(CGridCtrl* g, std::span<const int> cols, const QColor& colour) {
    for (int r = 1; r < g->GetRowCount(); ++r)
        for (int c : cols) {
            SetCellReadOnly(g, r, c, true);
            g->SetItemBkColour(r, c, colour);
        }
}

void SetUpStatusGrid(CGridCtrl* s, std::span<const char* const> names, int valueWidth) {
    SetUpSettingGrid(s, static_cast<int>(names.size()), 2, 0);
    for (int r = 0; r < static_cast<int>(names.size()); ++r) {
        s->SetItemText(r, 0, QString::fromLatin1(names[static_cast<size_t>(r)]));
        // The blanks give AutoSize something to measure, so the value column has its width before
        // the first value arrives.
        s->SetItemText(r, 1, QString(valueWidth, QLatin1Char(' ')));
        for (int c = 0; c < 2; ++c) SetCellReadOnly(s, r, c, true);
    }
    s->AutoSize();
}

void ApplySettingGate(CGridCtrl* g, const SettingGate& gate, int value) {
    // The row range is inclusive, and first above last touches nothing. With readOnlyOnly the
    // background stays as it is; otherwise both states paint it, so a reopened cell turns white
    // whatever colour it had before closing.
    const bool closed = value == gate.closedAt;
    for (int r = gate.first; r <= gate.last; ++r) {
        if (gate.readOnlyOnly)
            SetCellReadOnly(g, r, gate.gatedCol, closed);
        else if (closed)
            DisableSettingCell(g, r, gate.gatedCol);
        else
            EnableSettingCell(g, r, gate.gatedCol);
    }
}

bool SettingRowGate::Opens(int value, size_t k) const {
    if (value < 0 || static_cast<size_t>(value) >= open.size()) return false;
    // Each byte of open is a set of flags: 5, binary 101, opens cols[0] and cols[2] and closes
    // cols[1]. A byte has eight bits, so only the first eight columns of a gate can be opened.
    return (open[static_cast<size_t>(value)] >> k & 1) != 0;
}

void ApplySettingRowGate(CGridCtrl* g, int row, const SettingRowGate& gate, int value, SettingCellLook open,
                         SettingCellLook close) {
    // Each gated column is passed to one look or the other on each call, so the caller need not
    // close the cells of the previous value first.
    for (size_t k = 0; k < gate.cols.size(); ++k) (gate.Opens(value, k) ? open : close)(g, row, gate.cols[k]);
}

// The result points into the caller's table and lasts only as long as it does. If two entries name
// the same column, the first is used.
const SettingColumn* FindSettingColumn(std::span<const SettingColumn> columns, int col) {
    for (const SettingColumn& c : columns)
        if (c.col == col) return &c;
    return nullptr;
}

CellField ColumnFieldAt(std::span<const SettingColumn> columns, int row, int col, int first, int last) {
    if (row < first || row > last) return {};
    const SettingColumn* c = FindSettingColumn(columns, col);
    // The caption stays empty so that CheckTypedCells names the cell by its column heading. The
    // field pointer leads into columns, which must still exist when the edit check uses it.
    return {c != nullptr ? &c->field : nullptr, {}};
}

void ShowSettingRow(CGridCtrl* g, int row, std::span<const SettingColumn> columns, std::span<const uint16_t> record) {
    for (const SettingColumn& c : columns) ShowSettingCell(g, row, c.col, record, c.field);
}

const SettingColumn* StoreSettingColumn(CGridCtrl* g, int row, int col, std::span<const SettingColumn> columns,
                                        std::span<uint16_t> record) {
    const SettingColumn* c = FindSettingColumn(columns, col);
    if (c == nullptr) return nullptr;
    ParseSetting(record, c->field, g->GetItemText(row, col).toStdString());
    // The floor is judged by the bits the record holds after parsing, not by the typed text. With
    // a floor of 10, bits of 4 make floorText be parsed over them, and the cell is changed too so
    // that grid and record agree. Without a floorText, floor has no effect.
    if (c->floorText != nullptr && FieldBits(record, c->field) < c->floor) {
        ParseSetting(record, c->field, c->floorText);
        g->SetItemText(row, col, QString::fromLatin1(c->floorText));
    }
    return c;
}

const SettingColumn* StoreSettingColumnInImage(CGridCtrl* g, int row, int col, std::span<const SettingColumn> columns,
                                               int device, int first, std::span<uint16_t> record) {
    // The record is only a working buffer here: whatever the caller had in it is overwritten from
    // the image.
    CopyRegisters(device, first, static_cast<int>(record.size()), record.data());
    const SettingColumn* c = StoreSettingColumn(g, row, col, columns, record);
    // Only a field lying wholly inside the record goes back. With first 100, offset 4 and two
    // words, registers 104 and 105 are stored; a record of 5 words fails the test, as 4 + 2 is 6.
    // The column is returned either way.
    if (c != nullptr && c->field.offset >= 0 &&
        static_cast<size_t>(c->field.offset + c->field.Words()) <= record.size())
        StoreRegisters(device, first + c->field.offset, record.data() + c->field.offset, c->field.Words());
    return c;
}

void SetCellReadOnly(CGridCtrl* g, int row, int col, bool readOnly) {
    const unsigned state = g->GetItemState(row, col);
    // Only the read-only bit is set or cleared; the cell's other state flags are carried over.
    g->SetItemState(row, col, readOnly ? state | GVIS_READONLY : state & ~GVIS_READONLY);
}

void DisableSettingCell(CGridCtrl* g, int row, int col) {
    SetCellReadOnly(g, row, col, true);
    g->SetItemBkColour(row, col, kSettingGrey);
}

void EnableSettingCell(CGridCtrl* g, int row, int col, const QColor& background) {
    SetCellReadOnly(g, row, col, false);
    g->SetItemBkColour(row, col, background);
}

void SetSettingComboCell(CGridCtrl* g, int row, int col, const QStringList& options, int index,
                         const QString& placeholder) {
    // The cell becomes plain text before the placeholder is set, so a drop-down left from an
    // earlier call does not carry over if the switch to a combo fails.
    g->SetCellType(row, col, GridCellType::Text);
    g->SetItemText(row, col, placeholder);
    SetCellReadOnly(g, row, col, false);
    // The switch is tried before the test for options, so when it succeeds with an empty list the
    // cell is a combo still showing the placeholder.
    if (!g->SetCellType(row, col, GridCellType::Combo) || options.isEmpty()) return;
    if (index < 0 || index >= options.size()) index = 0;
    g->SetItemText(row, col, options[index]);
    g->SetItemOptions(row, col, options);
    g->SetItemComboStyle(row, col, CBS_DROPDOWN);
}

void SetComboChoices(CGridCtrl* g, int row, int col, const QStringList& options, int index) {
    // An empty list returns before anything changes, so the cell keeps its type and text. The
    // read-only flag is not touched below, so a cell closed by a gate stays closed when its
    // choices change.
    if (options.isEmpty()) return;
    if (index < 0 || index >= options.size()) index = 0;
    g->SetCellType(row, col, GridCellType::Combo);
    g->SetItemOptions(row, col, options);
    g->SetItemComboStyle(row, col, CBS_DROPDOWN);
    g->SetItemText(row, col, options[index]);
}

int ChoiceIndexOfCell(const CGridCtrl* g, int row, int col, const ChoiceList& list) {
    const int index = list.Find(g->GetItemText(row, col).toStdString());
    // 0 stands both for the first entry and for a text the list does not hold; a caller that must
    // tell them apart has to use list.Find itself.
    return index < 0 ? 0 : index;
}

namespace {

// The entry a choice field's drop-down shows for what the record holds (the first
// for a value the list does not hold); -1 for a field that is no drop-down.
int ShownChoiceIndex(std::span<const uint16_t> words, const SettingField& f) {
    if (f.choices == nullptr) return -1;
    int value = 0;
    switch (f.kind) {
        case SettingKind::Choice: value = RecordWord(words, f.offset); break;
        // The cast keeps the sign: the word 0xFFFF is looked up as -1 here, but as 65535 for a
        // plain Choice.
        case SettingKind::SignedChoice: value = static_cast<int16_t>(RecordWord(words, f.offset)); break;
        case SettingKind::ChoiceHigh32: value = static_cast<int32_t>(FieldBits(words, f)); break;
        default: return -1;
    }
    // The stored value is not itself the index: it is turned into its entry's text, and the
    // position of that text is what the drop-down needs.
    const int index = f.choices->Find(f.choices->TextOf(value));
    // An unknown value must not give -1, which the callers take to mean a field shown as plain
    // text.
    return index < 0 ? 0 : index;
}

}  // namespace

std::string ShownSettingText(std::span<const uint16_t> words, const SettingField& f) {
    const int index = ShownChoiceIndex(words, f);
    // Uses the same options and index as ShowSettingCell, so an untouched drop-down compares equal
    // in ChangedRegisters even when the stored value is not in the list and the first entry is
    // shown instead.
    if (index >= 0) return ChoiceOptions(*f.choices).value(index).toStdString();
    return FormatSetting(words, f);
}

RegisterSet SettingCellTable::ChangedRegisters(const CGridCtrl* grid, std::array<std::span<const uint16_t>, 2> records,
                                               std::array<int, 2> firstRegister) const {
    RegisterSet changed;
    for (const SettingCell& c : cells) {
        const SettingField* f = FieldOf(c);
        if (f == nullptr) continue;
        // FieldOf has already refused a part outside the two records, so this index is within
        // range.
        const auto part = static_cast<size_t>(c.part);
        // Texts are compared, not parsed values, so a cell counts as changed when its notation
        // alone differs from what the record would show.
        if (grid->GetItemText(c.row, c.col).toStdString() != ShownSettingText(records[part], *f))
            changed.Add(firstRegister[part] + f->offset, f->Words());
    }
    return changed;
}

void ShowSettingCell(CGridCtrl* grid, int row, int col, std::span<const uint16_t> words, const SettingField& f) {
    // The drop-down path also clears the read-only flag, through SetSettingComboCell, while the
    // text path leaves it alone. Gates must therefore be applied after the cells are shown, or a
    // closed drop-down would open again.
    const int index = ShownChoiceIndex(words, f);
    if (index >= 0) {
        SetSettingComboCell(grid, row, col, ChoiceOptions(*f.choices), index);
    } else {
        grid->SetItemText(row, col, QString::fromUtf8(FormatSetting(words, f)));
    }
}

bool AcceptRefusal(const std::string& refusal, QWidget* parent) {
    if (refusal.empty()) return true;
    ShowMessage(QString::fromStdString(refusal), parent);
    return false;
}

bool AcceptCountEdit(CGridCtrl* grid, int row, int col, std::span<const uint16_t> record, const SettingField& f,
                     QWidget* parent) {
    // The cell already holds the new text here, while record must still hold the value from before
    // the edit, because a refused cell is refilled from it. Call this before storing the edit.
    if (AcceptRefusal(CountRefusal(f, grid->GetItemText(row, col).toStdString()), parent)) return true;
    grid->SetItemText(row, col, QString::fromStdString(FormatSetting(record, f)));
    grid->Refresh();
    return false;
}

void CheckTypedCells(CGridCtrl* grid, QWidget* parent, std::function<CellField(int, int)> fieldAt) {
    // The grid keeps both callbacks, so parent and whatever fieldAt refers to must remain valid
    // for as long as cells can be edited. An empty text returned from the check accepts the edit,
    // any other is the message to show.
    grid->SetEditCheck(
        [grid, fieldAt = std::move(fieldAt)](int row, int col, QString& text) {
            const CellField cell = fieldAt(row, col);
            const std::string caption =
                cell.caption.empty() ? grid->GetItemText(0, col).simplified().toStdString() : cell.caption;
            // A drop-down cell takes only the entries it lists.
            if (grid->GetCellType(row, col) == GridCellType::Combo && !grid->GetItemOptions(row, col).isEmpty()) {
                // The options are read at each edit, so the check follows a list that
                // SetComboChoices has changed since.
                std::vector<std::string> entries;
                for (const QString& option : grid->GetItemOptions(row, col)) entries.push_back(option.toStdString());
                const TypedSettingCheck check = CheckTypedEntry(entries, caption, text.toStdString());
                if (!check.refusal.empty()) return QString::fromStdString(check.refusal);
            }
            // An accepted drop-down entry comes this way too, so when a field lies behind the cell
            // the text must also pass that field's own check.
            if (cell.field == nullptr) return QString();
            const TypedSettingCheck check = CheckTypedSetting(*cell.field, caption, text.toStdString(), cell.unit);
            if (!check.refusal.empty()) return QString::fromStdString(check.refusal);
            // text is a reference, so an accepted entry is replaced by the form the check returns,
            // and that is what the cell goes on to hold.
            text = QString::fromStdString(check.shown);
            return QString();
        },
        [parent](const QString& message) { ShowMessage(message, parent); });
}

CellField SettingCellTable::FieldAt(int row, int col) const {
    const SettingCell* c = Find(row, col);
    if (c == nullptr) return {};
    // The caption is copied into a std::string, so a table cell may not have a null caption.
    return {FieldOf(*c), c->caption};
}

const SettingField* SettingCellTable::FieldOf(const SettingCell& c) const {
    if (c.part < 0 || static_cast<size_t>(c.part) >= fields.size()) return nullptr;
    // Null also when no field is found at the offset; the callers here then pass the cell over, so
    // such an entry can still show a caption without being stored.
    return FindSettingFieldAt(fields[static_cast<size_t>(c.part)], c.offset);
}

const SettingCell* SettingCellTable::Find(int row, int valueCol) const {
    // Only the value column matches, so the caption and unit cells beside it give null and FieldAt
    // reports no field for them.
    for (const SettingCell& c : cells)
        if (c.row == row && c.col == valueCol) return &c;
    return nullptr;
}

void SettingCellTable::ShowCaptions(CGridCtrl* grid) const {
    for (const SettingCell& c : cells) {
        // A value in column 2 has its caption in column 1 and its unit in column 3, so a value
        // cell cannot stand in column 0.
        grid->SetItemText(c.row, c.col - 1, QString::fromLatin1(c.caption));
        if (c.unit != nullptr) grid->SetItemText(c.row, c.col + 1, QString::fromUtf8(c.unit));
    }
}

void SettingCellTable::ShowValues(CGridCtrl* grid, std::array<std::span<const uint16_t>, 2> records) const {
    for (const SettingCell& c : cells)
        if (const SettingField* f = FieldOf(c)) ShowSettingCell(grid, c.row, c.col, records[static_cast<size_t>(c.part)], *f);
}

void SettingCellTable::StoreValues(const CGridCtrl* grid, std::array<std::span<uint16_t>, 2> records,
                                   std::array<std::span<const uint16_t>, 2> read, SettingEntry entry) const {
    for (const SettingCell& c : cells) {
        const SettingField* f = FieldOf(c);
        if (f == nullptr) continue;
        const auto part = static_cast<size_t>(c.part);
        // The same part picks from both arrays, so records and read must be given in the same
        // order.
        StoreSetting(records[part], read[part], *f, grid->GetItemText(c.row, c.col).toStdString(), entry);
    }
}

bool SettingCellTable::AcceptWrite(const CGridCtrl* grid, std::array<std::span<const uint16_t>, 2> read,
                                   QWidget* parent) const {
    for (const SettingCell& c : cells) {
        const SettingField* f = FieldOf(c);
        if (f == nullptr) continue;
        const std::string text = grid->GetItemText(c.row, c.col).toStdString();
        // Stops at the first refusal, so the user gets one message at a time. The grid is only
        // read, and the refused text stays in its cell to be corrected.
        if (!AcceptRefusal(WriteRefusal(read[static_cast<size_t>(c.part)], *f, c.caption, text), parent)) return false;
    }
    return true;
}

}  // namespace orvi
