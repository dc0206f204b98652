#pragma once
// The table-driven "Status All" page: a page is a table of columns (heading,
// column group, background colour, width sample, fixed row labels and a formatter
// that turns the page's decoded data into a cell text) plus one function that
// copies and decodes the page's blocks of the register image.
//
// On every tick the page clamps its device index, calls LoadData once (every block
// copied out of the image once, then decoded) and sets the text of the value
// cells in one batch of the grid; only the cells whose text or colour changed
// repaint (many of them in one bulk update).
//
// A table may say which data rows and cells read registers that did not change
// since the last tick (rowSame, and each column's same): those cells keep the
// text they show and are not formatted again. Without them every value cell is
// formatted on every tick.
//
// A page with one row per feeder keeps its decoded rows in Data (for example an
// array of records) and its formatters pick row r's element; a page like the Min
// Max page keeps one record and its formatters pick the field of row r.

#include <QColor>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "controls/ColGroup.h"
#include "platform/GridCtrl.h"
#include "status/StatusAllPage.h"

// A cell's text and, when valid, the text colour it gets. An invalid colour
// leaves the cell's text colour as it is (a colour once set stays).
struct StatusCell {
    StatusCell() = default;
    StatusCell(QString t, QColor colour = QColor()) : text(std::move(t)), fg(colour) {}
    StatusCell(const std::string& t, QColor colour = QColor()) : text(QString::fromStdString(t)), fg(colour) {}
    StatusCell(const char* t, QColor colour = QColor()) : text(QString::fromLatin1(t)), fg(colour) {}

    QString text;
    QColor fg;
};

// One grid column. Rows are grid rows: 0 is the heading row, data rows start at 1.
template <class Data>
struct StatusColumn {
    QString heading;
    // Caption of the column group above the heading; empty: no group. Neighbouring
    // columns with the same caption form one group.
    QString group;
    // Background of every data row; invalid: the grid's default.
    QColor colour;
    // Width sample written into row 1 before the grid is auto-sized; a column with
    // a formatter gets it replaced by the first refresh.
    QString sample;
    // Fixed text of a data row, written once when the grid is built ("#1", a row
    // label); may be empty.
    std::function<QString(int row)> label;
    // Text of a data row, written on every refresh; empty for columns that never
    // change.
    std::function<StatusCell(const Data& data, int row)> value;
    // Whether value(now, row) reads the same registers as value(last, row), so
    // the cell's text and colour stay; empty: the cell is formatted every time.
    std::function<bool(const Data& now, const Data& last, int row)> same{};
};

// One grid of a page.
template <class Data>
struct StatusGridTable {
    int rows = 2;           // the heading row included
    bool listMode = true;   // clicks select whole rows
    QColor fixedBk;         // default background of the heading row; invalid: the grid's default
    std::vector<StatusColumn<Data>> columns;
    // Whether every register row r's cells read is the same in now and last;
    // empty: no row is passed over as a whole.
    std::function<bool(const Data& now, const Data& last, int row)> rowSame{};
};

// Builds a grid from its table: shared first steps, headings, width samples, row
// labels, colours, column groups in column order, shared last steps.
template <class Data>
class CStatusGridPage : public CStatusAllPage {
public:
    using Column = StatusColumn<Data>;
    using Table = StatusGridTable<Data>;

    // grid: the table of m_Grid. input: the table of the 3100 pages' input grid
    // above it, whose height is its row 1 times (its rows + inputExtraRows).
    CStatusGridPage(int timerId, Table grid, std::optional<Table> input = std::nullopt, int inputExtraRows = 0,
                    QWidget* parent = nullptr)
        : CStatusAllPage(timerId, parent), m_table(std::move(grid)), m_inputTable(std::move(input)) {
        if (m_inputTable) CreateInputGrid(inputExtraRows);
    }

    void InitGrids() override {
        if (m_GridInput != nullptr && m_inputTable) BuildGrid(m_GridInput, *m_inputTable);
        BuildGrid(m_Grid, m_table);
        m_bGridReady = 1;
    }

    void UpdateGrids() override {
        const int device = CheckDevice();
        std::optional<Data> data(LoadData(device));
        // The last tick's data only counts for the same device on the same grids.
        const Data* last = m_last && m_nLastDevice == device && m_nLastBuild == m_nBuild ? &*m_last : nullptr;
        if (m_GridInput != nullptr && m_inputTable) FillGrid(m_GridInput, *m_inputTable, *data, last);
        FillGrid(m_Grid, m_table, *data, last);
        m_last.swap(data);
        m_nLastDevice = device;
        m_nLastBuild = m_nBuild;
    }

    const Table& GridTable() const { return m_table; }
    const std::optional<Table>& InputGridTable() const { return m_inputTable; }

protected:
    // Copies the page's blocks of the device out of the register image (once
    // each) and decodes them.
    virtual Data LoadData(int device) const = 0;

private:
    void BuildGrid(CGridCtrl* grid, const Table& table) {
        ++m_nBuild;  // the texts of an earlier tick are gone
        const int cols = static_cast<int>(table.columns.size());
        PrepareGrid(grid, table.rows, cols, table.listMode, table.fixedBk);
        grid->BeginUpdate();
        for (int c = 0; c < cols; ++c) {
            const Column& column = table.columns[c];
            grid->SetItemText(0, c, column.heading);
            if (table.rows > 1 && !column.sample.isEmpty()) grid->SetItemText(1, c, column.sample);
            for (int r = 1; r < table.rows; ++r) {
                if (column.colour.isValid()) grid->SetItemBkColour(r, c, column.colour);
                if (column.label) grid->SetItemText(r, c, column.label(r));
            }
        }
        grid->EndUpdate();
        for (int c = 0; c < cols;) {
            const QString& caption = table.columns[c].group;
            int end = c + 1;
            while (end < cols && table.columns[end].group == caption) ++end;
            if (!caption.isEmpty()) {
                std::vector<uint32_t> members;
                for (int k = c; k < end; ++k) members.push_back(static_cast<uint32_t>(k));
                AddColGroup(grid, members.data(), static_cast<int>(members.size()), caption);
            }
            c = end;
        }
        FinishGrid(grid);
    }

    // last: the data the grid's texts were made from, or null.
    void FillGrid(CGridCtrl* grid, const Table& table, const Data& data, const Data* last) {
        const int cols = static_cast<int>(table.columns.size());
        grid->BeginUpdate();
        for (int r = 1; r < table.rows; ++r) {
            if (last != nullptr && table.rowSame && table.rowSame(data, *last, r)) continue;
            for (int c = 0; c < cols; ++c) {
                const Column& column = table.columns[c];
                if (!column.value) continue;
                if (last != nullptr && column.same && column.same(data, *last, r)) continue;
                const StatusCell cell = column.value(data, r);
                grid->SetItemText(r, c, cell.text);
                if (cell.fg.isValid()) grid->SetItemFgColour(r, c, cell.fg);
            }
        }
        // Only the cells whose text or colour changed repaint.
        grid->EndUpdate();
    }

    Table m_table;
    std::optional<Table> m_inputTable;
    // The data of the last tick, for the device and the grids it was shown on.
    std::optional<Data> m_last;
    int m_nLastDevice = -1;
    int m_nBuild = 0, m_nLastBuild = -1;
};
