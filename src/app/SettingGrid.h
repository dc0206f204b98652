#pragma once
// The cells of the settings grids: the common set-up of a settings or status grid,
// choice cells, and the disabled (read-only, grey) and enabled states the pages'
// row rules switch between.

#include <QColor>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "app/SettingRequests.h"
#include "records/SettingField.h"

class CGridCtrl;
class QWidget;

namespace orvi {

inline const QColor kSettingWhite(255, 255, 255);
inline const QColor kSettingGrey(128, 128, 128);
inline const QColor kSettingGreen(34, 177, 76);
inline const QColor kSettingHeader(255, 201, 14);
inline const QColor kSettingName(184, 218, 250);

// A group of columns under one caption in the two-level heading.
struct SettingColGroup {
    uint32_t first;
    int count;
    const char* caption;
};
void AddSettingColGroups(CGridCtrl* grid, std::span<const SettingColGroup> groups);

// The entries of a list as combo options.
QStringList ChoiceOptions(const ChoiceList& list);
QStringList TextOptions(std::span<const char* const> texts);

// A grid of the page named like its control ("IDC_GRID_SETTING").
CGridCtrl* NewSettingGrid(QWidget* parent, const char* name);

// The frame's font size, white background, rows and columns, fixed rows and (when
// given) the colour of the fixed cells.
void SetUpSettingGrid(CGridCtrl* grid, int rows, int cols, int fixedRows, const QColor* fixedColour = nullptr);
// Centred Latin-1 headers in row 0.
void SetSettingHeaders(CGridCtrl* grid, std::span<const char* const> headers);
// Name columns: rows 1 and below read-only in the name colour.
void SetNameColumns(CGridCtrl* grid, std::span<const int> cols, const QColor& colour = kSettingName);
// A feeder grid in two steps. First the rows and columns with the number column
// fixed, the headers in row 0, "#01", "#02", ... from row firstNumbered on, and the
// width texts of row 1 (column 0 left alone; the refresh replaces them). Then, after
// what the page sets between, the column groups and the sizing: columns fitted to
// their texts and widened by `widen`, the header row twice as high plus 5.
struct FeederGridLayout {
    std::span<const char* const> headers;
    std::span<const QString> widthTexts;
    int firstNumbered = 1;
};
void SetUpFeederGrid(CGridCtrl* grid, int rows, const FeederGridLayout& layout);
void FinishFeederGrid(CGridCtrl* grid, std::span<const SettingColGroup> groups, int widen = 0);
// Centred cells: rows 0 to lastRow, columns 0 to lastCol (-1: to the last).
void CentreCells(CGridCtrl* grid, int lastRow = -1, int lastCol = -1);

// A read-only grid of two columns: the names and blank values of valueWidth blanks.
void SetUpStatusGrid(CGridCtrl* grid, std::span<const char* const> names, int valueWidth);

void SetCellReadOnly(CGridCtrl* grid, int row, int col, bool readOnly);
// Read-only on grey; editable on the given background.
void DisableSettingCell(CGridCtrl* grid, int row, int col);
void EnableSettingCell(CGridCtrl* grid, int row, int col, const QColor& background = kSettingWhite);

// A choice that closes other cells of its page: while its value is closedAt, rows
// first to last of column `col` are read-only (on grey unless readOnlyOnly), else
// editable on white.
struct SettingGate {
    int row, col;  // the choice's value cell
    int closedAt;
    int first, last, gatedCol;
    bool readOnlyOnly = false;
};
void ApplySettingGate(CGridCtrl* grid, const SettingGate& gate, int value);

// A choice that opens some cells of its row and closes the others, by its value:
// bit k of open[value] opens column cols[k]; a value beyond the table opens none.
struct SettingRowGate {
    std::span<const int> cols;
    std::span<const uint8_t> open;

    bool Opens(int value, size_t k) const;
};
using SettingCellLook = void (*)(CGridCtrl* grid, int row, int col);
// The gated cells of the row opened and closed for the value, in the page's looks.
void ApplySettingRowGate(CGridCtrl* grid, int row, const SettingRowGate& gate, int value, SettingCellLook open,
                         SettingCellLook close);

// A combo cell: the placeholder first (it stays when the cell cannot become a
// combo), the read-only state cleared, then the options with options[index] shown
// (the first for an index outside them).
void SetSettingComboCell(CGridCtrl* grid, int row, int col, const QStringList& options, int index,
                         const QString& placeholder = QStringLiteral("1"));

// The cell as a drop-down of the options showing options[index] (the first for an
// index outside them); its other states as they were.
void SetComboChoices(CGridCtrl* grid, int row, int col, const QStringList& options, int index);

// The field's value in the cell: a choice as a drop-down at the entry of the stored
// value (the first entry for a value the list does not hold), else its text.
void ShowSettingCell(CGridCtrl* grid, int row, int col, std::span<const uint16_t> words, const SettingField& field);

// The count rule at the end of an edit: a refused count shows its message and the
// cell goes back to what the record holds; false then.
bool AcceptCountEdit(CGridCtrl* grid, int row, int col, std::span<const uint16_t> record, const SettingField& field,
                     QWidget* parent);
// Shows a refusal (WriteRefusal, CountRefusal) when there is one; false then.
bool AcceptRefusal(const std::string& refusal, QWidget* parent);

// The field behind a value cell and the caption the page shows for it; no field for
// a cell that holds none.
struct CellField {
    const SettingField* field = nullptr;
    std::string caption;
    std::string unit = {};
};
// Every text typed or pasted into the grid passes the check of its cell's field
// (CheckTypedSetting) before the cell keeps it, and a drop-down cell takes only the
// entries it lists: a refused text shows one message (one for a whole paste) and the
// cell keeps what it showed, so nothing of it is stored or sent. An empty caption
// names the cell by its column's heading; a text cell fieldAt gives no field for
// takes any text.
void CheckTypedCells(CGridCtrl* grid, QWidget* parent, std::function<CellField(int row, int col)> fieldAt);

// One value cell of a page's table of fields: its row and value column, its caption
// (in the column before), the page's record it lies in (`part`, 0 or 1) and the word
// its field starts at there, and the unit shown in the column after (when given).
struct SettingCell {
    int row;
    int col;  // the value column
    const char* caption;
    int offset;
    int part = 0;
    const char* unit = nullptr;
};

// A page as a table of value cells over the field tables of its records.
struct SettingCellTable {
    std::span<const SettingCell> cells;
    std::array<std::span<const SettingField>, 2> fields;  // by part

    const SettingField* FieldOf(const SettingCell& cell) const;
    // The cell at the value column; nullptr when there is none.
    const SettingCell* Find(int row, int valueCol) const;
    // The captions (Latin-1) and units (UTF-8) of the cells.
    void ShowCaptions(CGridCtrl* grid) const;
    // Every cell from the records as ShowSettingCell shows it.
    void ShowValues(CGridCtrl* grid, std::array<std::span<const uint16_t>, 2> records) const;
    // Every cell's text stored into the records with StoreSetting; read: the records as read.
    void StoreValues(const CGridCtrl* grid, std::array<std::span<uint16_t>, 2> records,
                     std::array<std::span<const uint16_t>, 2> read, SettingEntry entry) const;
    // The field and caption of the value cell at row and col.
    CellField FieldAt(int row, int col) const;
    // Before a Write: the first cell WriteRefusal refuses shows its message; false then.
    bool AcceptWrite(const CGridCtrl* grid, std::array<std::span<const uint16_t>, 2> read, QWidget* parent) const;
    // The registers of the cells whose text is not what the records show (the user
    // changed them); firstRegister: where each part lies in the image.
    RegisterSet ChangedRegisters(const CGridCtrl* grid, std::array<std::span<const uint16_t>, 2> records,
                                 std::array<int, 2> firstRegister) const;
};

// One column of a grid whose rows are records of one layout (the feeder tables): the
// grid column and the field of the row's record it shows. A typed value whose bits
// (FieldBits) come out below `floor` is stored as floorText, which the cell then
// shows.
struct SettingColumn {
    int col;
    SettingField field;
    uint32_t floor = 0;
    const char* floorText = nullptr;
};
const SettingColumn* FindSettingColumn(std::span<const SettingColumn> columns, int col);
// The typed check of the columns' cells in rows first to last (CheckTypedCells).
CellField ColumnFieldAt(std::span<const SettingColumn> columns, int row, int col, int first, int last);
// Every column of a row from its record, as ShowSettingCell shows it.
void ShowSettingRow(CGridCtrl* grid, int row, std::span<const SettingColumn> columns, std::span<const uint16_t> record);
// The cell's text stored into the record by the column's field, the floor applied
// (the cell then shows floorText). Returns the column; nullptr when col holds none.
const SettingColumn* StoreSettingColumn(CGridCtrl* grid, int row, int col, std::span<const SettingColumn> columns,
                                        std::span<uint16_t> record);

// The same for a row whose record lies in the device's register image from register
// `first`: the record (its size) copied from the image, the cell stored into it, and
// only the field's registers put back, so the rest of the image stays as it is.
const SettingColumn* StoreSettingColumnInImage(CGridCtrl* grid, int row, int col,
                                               std::span<const SettingColumn> columns, int device, int first,
                                               std::span<uint16_t> record);

// The text ShowSettingCell puts into a cell for the field.
std::string ShownSettingText(std::span<const uint16_t> words, const SettingField& f);

// The position of the cell's text in the list; 0 when no entry equals it.
int ChoiceIndexOfCell(const CGridCtrl* grid, int row, int col, const ChoiceList& list);

}  // namespace orvi
