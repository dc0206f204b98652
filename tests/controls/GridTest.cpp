/*
 * Exercises the grid control and its column groups as a user sees them: cells are set through the
 * grid's interface, mouse and key events are sent to the real child widgets, and results are read
 * back from the grid, its signals or the pixels it painted. Cell numbers count the fixed rows and
 * columns, whereas the model and view behind the grid hold just the scrollable cells, so the
 * helpers translate between the two. The fixed row and column are shown by the view's headers.
 * Many effects arrive through the event loop, so tests run pending events before they measure,
 * grab or count. Column groups are kept in a list on the grid; they are looked up in the order
 * they were added and drawn as raised boxes in the upper part of the heading row.
 */
#include <gtest/gtest.h>

#include "controls/ColGroup.h"
#include "platform/GridCtrl.h"
#include "support/UserInput.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPaintEvent>
#include <QRegion>
#include <QScrollBar>
#include <QTableView>

#include <memory>
#include <numeric>

namespace {

const QColor kHeadingYellow(255, 201, 14);
const QColor kDataBk(230, 240, 255);

// The row and column counts include the fixed ones: 99 rows with one fixed give the scrollable
// rows 1 to 98. The grid is shown and its events are run before it is returned, so cell rectangles
// can be asked for straight away.
std::unique_ptr<CGridCtrl> MakeGrid(int rows, int cols, int fixedRows, int fixedCols, QSize size = {420, 260}) {
    auto grid = std::make_unique<CGridCtrl>();
    grid->SetRowCount(rows);
    grid->SetColumnCount(cols);
    grid->SetFixedRowCount(fixedRows);
    grid->SetFixedColumnCount(fixedCols);
    grid->resize(size);
    grid->show();
    QApplication::processEvents();
    return grid;
}

// The model starts at the first scrollable cell: with one fixed row and column, grid cell (2, 2)
// is index (1, 1). A fixed cell would give a negative number, so it must not be passed in.
QModelIndex IndexOf(const CGridCtrl& grid, int row, int col) {
    return grid.Model()->index(row - grid.GetFixedRowCount(), col - grid.GetFixedColumnCount());
}

// A user's double click on a scrollable cell.
void DoubleClick(CGridCtrl& grid, int row, int col) {
    QRect rect;
    // A failed ASSERT leaves this helper but not the test that called it. The caller then goes on
    // without a double click and has to check for the editor itself.
    ASSERT_TRUE(grid.GetCellRect(row, col, rect));
    userinput::DoubleClickInGrid(grid, rect);
}

// The image is in grid coordinates, the same as GetCellRect, so the corners of a cell rectangle
// can be used directly as pixel positions. Events run first so that pending layout and changes are
// in the picture.
QImage Grab(CGridCtrl& grid) {
    QApplication::processEvents();
    return grid.grab().toImage();
}

}  // namespace

// ---- fixed heading row -----------------------------------------------------

TEST(GridCtrl, HeadingRowStaysVisibleWhenScrolledToTheLastRow) {
    auto grid = MakeGrid(99, 5, 1, 1, {300, 200});
    grid->SetFixedBkColor(kHeadingYellow);
    for (int c = 0; c < 5; ++c)
        grid->SetItemText(0, c, QString("Head %1").arg(c));
    for (int r = 1; r < 99; ++r)
        grid->SetItemText(r, 0, QString("#%1").arg(r));
    // Sizes have to be settled before the heading is measured; a later change of row height would
    // move it for reasons other than scrolling.
    grid->AutoSize();
    QApplication::processEvents();

    QRect headBefore;
    ASSERT_TRUE(grid->GetCellRect(0, 1, headBefore));
    QScrollBar* bar = grid->View()->verticalScrollBar();
    // If every row fitted, the scroll below would do nothing and the comparison of the heading
    // rectangles would prove nothing.
    ASSERT_GT(bar->maximum(), 0) << "the grid must be taller than its window";
    bar->setValue(bar->maximum());
    QApplication::processEvents();

    // Row 1 is the first scrollable row, so any larger number means the view really moved.
    EXPECT_GT(grid->GetTopleftNonFixedCell().row, 1);
    QRect first, last, headAfter;
    // GetCellRect reports a cell that is scrolled out of view by returning false, which other
    // tests here rely on as well.
    EXPECT_FALSE(grid->GetCellRect(1, 1, first)) << "row 1 scrolled out";
    ASSERT_TRUE(grid->GetCellRect(98, 1, last));
    EXPECT_TRUE(grid->rect().contains(last.center()));
    ASSERT_TRUE(grid->GetCellRect(0, 1, headAfter));
    EXPECT_EQ(headAfter, headBefore);
    EXPECT_LT(headAfter.bottom(), last.top());

    // The heading is painted where it was: its fixed background, above the last row.
    const QImage img = Grab(*grid);
    // Two pixels in from the left edge, the probe avoids the border and reads the background.
    EXPECT_EQ(img.pixelColor(headAfter.left() + 2, headAfter.center().y()), kHeadingYellow);
    EXPECT_EQ(img.pixelColor(last.left() + 2, last.center().y()), QColor(Qt::white));
}

// ---- editing -----------------------------------------------------------------

TEST(GridCtrl, OnlyEditableCellsOpenAnEditorAndAnEditedCellReportsItsEnd) {
    enum class Kind { Text, ComboList, ComboFree };
    struct Case {
        const char* what;
        unsigned state;
        bool gridEditable;
        Kind kind;
        bool opens;
    };
    // Refusal can come from the cell's read-only state or from the grid as a whole. The fixed
    // flags alone do not refuse an edit, as the two rows with GVIS_FIXEDROW show: with
    // GVIS_READONLY the editor stays shut, without it the editor opens.
    const Case cases[] = {
        {"read-only cell", GVIS_READONLY, true, Kind::Text, false},
        {"disabled cell", GVIS_READONLY | GVIS_FIXEDROW | GVIS_FIXEDCOL, true, Kind::Text, false},
        {"read-only combo", GVIS_READONLY, true, Kind::ComboList, false},
        {"grid not editable", 0, false, Kind::Text, false},
        {"editable text cell", 0, true, Kind::Text, true},
        {"enabled cell still drawn fixed", GVIS_FIXEDROW | GVIS_FIXEDCOL, true, Kind::Text, true},
        {"list-only combo", 0, true, Kind::ComboList, true},
        {"combo with a text field", 0, true, Kind::ComboFree, true},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.what);
        // A new grid per case keeps the state, cell type and signal connections of one case out of
        // the next.
        auto grid = MakeGrid(3, 3, 1, 1);
        grid->SetEditable(tc.gridEditable);
        grid->SetItemText(0, 2, "Value");
        grid->SetItemText(2, 2, "N");
        if (tc.kind != Kind::Text) {
            ASSERT_TRUE(grid->SetCellType(2, 2, GridCellType::Combo));
            grid->SetItemOptions(2, 2, {"N", "Y"});
            grid->SetItemComboStyle(2, 2, tc.kind == Kind::ComboList ? CBS_DROPDOWNLIST : CBS_DROPDOWN);
        }
        grid->SetItemState(2, 2, tc.state);
        std::vector<std::pair<int, int>> begun, ended;
        QObject::connect(grid.get(), &CGridCtrl::beginLabelEdit, [&](int r, int c) { begun.emplace_back(r, c); });
        QObject::connect(grid.get(), &CGridCtrl::endLabelEdit, [&](int r, int c) { ended.emplace_back(r, c); });

        DoubleClick(*grid, 2, 2);
        // indexWidget() also returns an editor that is open on the index, so null stands for no
        // editor.
        QWidget* editor = grid->View()->indexWidget(IndexOf(*grid, 2, 2));
        if (!tc.opens) {
            EXPECT_EQ(editor, nullptr);
            // A refused edit must not announce a beginning either, or a listener would wait for an
            // end that never comes.
            EXPECT_TRUE(begun.empty());
            continue;
        }
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(begun, (std::vector<std::pair<int, int>>{{2, 2}}));
        if (tc.kind == Kind::Text) {
            auto* edit = qobject_cast<QLineEdit*>(editor);
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->text(), "N");
            edit->setText("42");
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(edit, &enter);
            // Qt's stock delegates commit on Return through a queued call, so events must run
            // before the new text can be read from the grid.
            QApplication::processEvents();
            EXPECT_EQ(grid->GetItemText(2, 2), "42");
        } else {
            auto* combo = qobject_cast<QComboBox*>(editor);
            ASSERT_NE(combo, nullptr);
            // CBS_DROPDOWN gives a combo with a text field, CBS_DROPDOWNLIST one that offers its
            // entries and nothing else.
            EXPECT_EQ(combo->isEditable(), tc.kind == Kind::ComboFree);
            ASSERT_EQ(combo->count(), 2);
            EXPECT_EQ(combo->currentText(), "N");
            userinput::PickInCombo(combo, "Y");
            EXPECT_EQ(grid->GetItemText(2, 2), "Y");
        }
        EXPECT_EQ(ended, (std::vector<std::pair<int, int>>{{2, 2}}));
        // None of the states in the table names GVIS_MODIFIED, so the flag found here stems from
        // the edit.
        EXPECT_TRUE(grid->GetItemState(2, 2) & GVIS_MODIFIED);
        EXPECT_EQ(grid->View()->indexWidget(IndexOf(*grid, 2, 2)), nullptr) << "the editor closes";
    }
}

// A combo cell with a text field may hold a typed text that is no entry of its
// list, or one only in other letter case. Opening the list changes nothing; only
// the entry the user then picks is taken.
TEST(GridCtrl, OpeningTheListOfACellWithATextFieldKeepsItsText) {
    // "y" matches the entry "Y" except for its case, and "maybe" matches no entry. A lookup that
    // ignores case would turn the first into "Y", and one that falls back to an entry would
    // replace the second.
    for (const char* held : {"y", "maybe"}) {
        SCOPED_TRACE(held);
        auto grid = MakeGrid(3, 3, 1, 1);
        ASSERT_TRUE(grid->SetCellType(2, 2, GridCellType::Combo));
        grid->SetItemOptions(2, 2, {"N", "Y"});
        grid->SetItemComboStyle(2, 2, CBS_DROPDOWN);
        grid->SetItemText(2, 2, held);
        int ended = 0;
        QObject::connect(grid.get(), &CGridCtrl::endLabelEdit, [&](int, int) { ++ended; });

        DoubleClick(*grid, 2, 2);
        // The editor may be destroyed while events run. A QPointer then turns null, where a plain
        // pointer would dangle and the check after the popup could not be made.
        QPointer<QComboBox> combo = qobject_cast<QComboBox*>(grid->View()->indexWidget(IndexOf(*grid, 2, 2)));
        ASSERT_NE(combo, nullptr);
        combo->showPopup();
        QApplication::processEvents();
        EXPECT_EQ(ended, 0);
        EXPECT_EQ(grid->GetItemText(2, 2), held);
        ASSERT_FALSE(combo.isNull()) << "the editor closed as its list opened";
        EXPECT_TRUE(combo->view()->isVisible());
        combo->hidePopup();
        QApplication::processEvents();

        // The count goes from 0 to 1 here, so the end is reported for the pick and not for opening
        // or closing the list.
        userinput::PickInCombo(combo, "N");
        EXPECT_EQ(grid->GetItemText(2, 2), "N");
        EXPECT_EQ(ended, 1);
    }
}

TEST(GridCtrl, AnEditThatKeepsTheTextOrIsCancelledReportsNoEnd) {
    auto grid = MakeGrid(3, 3, 1, 0);
    grid->SetItemText(1, 1, "7");
    int ended = 0;
    QObject::connect(grid.get(), &CGridCtrl::endLabelEdit, [&](int, int) { ++ended; });
    // Two ways to end without a change: Return with the text still "7", and Escape after typing
    // "8", which has to be thrown away. The second round also shows that the first one left the
    // cell editable.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        DoubleClick(*grid, 1, 1);
        auto* edit = qobject_cast<QLineEdit*>(grid->View()->indexWidget(IndexOf(*grid, 1, 1)));
        ASSERT_NE(edit, nullptr);
        if (key == Qt::Key_Escape)
            edit->setText("8");
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(edit, &press);
        QApplication::processEvents();
    }
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(grid->GetItemText(1, 1), "7");
}

TEST(GridCtrl, ClicksReportTheGridCell) {
    auto grid = MakeGrid(4, 3, 1, 1);
    std::vector<std::pair<int, int>> clicks;
    QObject::connect(grid.get(), &CGridCtrl::cellClicked, [&](int r, int c) { clicks.emplace_back(r, c); });
    QRect data, head;
    ASSERT_TRUE(grid->GetCellRect(3, 2, data));
    ASSERT_TRUE(grid->GetCellRect(0, 1, head));
    // The grid cell is given in grid coordinates, but the click goes to the widget that really
    // receives it, so the point is mapped to that widget's viewport. Data cells belong to the view
    // and heading cells to its horizontal header.
    userinput::ClickAt(grid->View()->viewport(), grid->View()->viewport()->mapFrom(grid.get(), data.center()));
    QHeaderView* header = grid->View()->horizontalHeader();
    userinput::ClickAt(header->viewport(), header->viewport()->mapFrom(grid.get(), head.center()));
    // Both sources report grid numbers. The heading click lands on the header's first section,
    // which is grid column 1 because column 0 is fixed.
    EXPECT_EQ(clicks, (std::vector<std::pair<int, int>>{{3, 2}, {0, 1}}));
}

// ---- colours -----------------------------------------------------------------

TEST(GridCtrl, ColoursReadBackAndArePainted) {
    auto grid = MakeGrid(4, 3, 1, 0);
    const QColor red(255, 0, 0), grey(128, 128, 128), blue(0, 0, 200);
    grid->SetFixedBkColor(kHeadingYellow);
    grid->SetItemBkColour(2, 1, grey);
    grid->SetItemFgColour(2, 1, red);
    grid->SetItemBkColour(0, 2, blue);
    grid->SetItemText(2, 1, "W");

    EXPECT_EQ(grid->GetItemBkColour(2, 1), grey);
    EXPECT_EQ(grid->GetItemFgColour(2, 1), red);
    EXPECT_EQ(grid->GetItemBkColour(0, 2), blue);
    // A cell without a colour of its own answers with an invalid QColor, not with the default
    // colour it is painted in.
    EXPECT_FALSE(grid->GetItemBkColour(1, 1).isValid()) << "default colour";
    EXPECT_EQ(grid->GetFixedBkColor(), kHeadingYellow);
    EXPECT_EQ(grid->GetGridBkColor(), QColor(Qt::white));
    // Cell (9, 9) lies outside the 4 by 3 grid, and the setter reports that by returning false.
    EXPECT_FALSE(grid->SetItemBkColour(9, 9, red));

    const QImage img = Grab(*grid);
    QRect cell, plainHead, blueHead, lastCol;
    ASSERT_TRUE(grid->GetCellRect(2, 1, cell));
    ASSERT_TRUE(grid->GetCellRect(0, 1, plainHead));
    ASSERT_TRUE(grid->GetCellRect(0, 2, blueHead));
    ASSERT_TRUE(grid->GetCellRect(3, 2, lastCol));
    // Probes sit three pixels inside a corner, clear of the border and away from the text, so they
    // read plain background.
    EXPECT_EQ(img.pixelColor(cell.right() - 3, cell.top() + 3), grey);
    EXPECT_EQ(img.pixelColor(plainHead.left() + 3, plainHead.top() + 3), kHeadingYellow);
    EXPECT_EQ(img.pixelColor(blueHead.left() + 3, blueHead.top() + 3), blue);
    // Outside the cells: white, beside the heading row and below the last row.
    EXPECT_EQ(img.pixelColor(blueHead.right() + 10, blueHead.center().y()), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(lastCol.center().x(), lastCol.bottom() + 10), QColor(Qt::white));
    // Some pixel of the red text.
    bool redText = false;
    // The search ends at the first hit. Smoothed text mixes red with the grey behind it, so
    // near-red is accepted; the grey itself has a red part of 128 and stays below the limit of
    // 200.
    for (int y = cell.top(); y <= cell.bottom() && !redText; ++y)
        for (int x = cell.left(); x <= cell.right() && !redText; ++x)
            redText = img.pixelColor(x, y).red() > 200 && img.pixelColor(x, y).green() < 60;
    EXPECT_TRUE(redText);
}

// ---- sizes -------------------------------------------------------------------

TEST(GridCtrl, AutoSizeFitsTheWidestTextOfEveryColumnInTheGridFont) {
    const QStringList headings = {"NUM", "Wire", "Present Interval", "PF", ""};
    // The last column has an empty heading and a sample of spaces, so its width has to come from
    // blanks, which must be measured and not trimmed away.
    const QStringList samples = {"#99", "1P3W_R", "0000000.00", "-0.999", "            "};
    int previousTotal = 0;
    for (int points : {8, 12, 18}) {
        SCOPED_TRACE(points);
        auto grid = MakeGrid(3, 5, 1, 1);
        // The font is set before AutoSize, whose widths and heights depend on it.
        grid->SetFontSize(points);
        for (int c = 0; c < 5; ++c) {
            grid->SetItemText(0, c, headings[c]);
            grid->SetItemText(1, c, samples[c]);
        }
        // A line break counts: the column has to fit the longer of the two lines, and the row
        // needs the height of both.
        grid->SetItemText(2, 1, "A\nmuch longer second line");
        grid->AutoSize();
        QApplication::processEvents();

        // Measuring with the grid's own font ties the limits to the size under test, and no pixel
        // counts for a particular font are needed.
        const QFontMetrics fm(grid->font());
        EXPECT_EQ(grid->font().pointSize(), points);
        int total = 0;
        for (int c = 0; c < 5; ++c) {
            for (int r = 0; r < 3; ++r)
                for (const QString& line : grid->GetItemText(r, c).split('\n'))
                    EXPECT_GE(grid->GetColumnWidth(c), fm.horizontalAdvance(line)) << "column " << c;
            total += grid->GetColumnWidth(c);
        }
        for (int r = 0; r < 3; ++r)
            EXPECT_GE(grid->GetRowHeight(r), fm.height());
        EXPECT_GE(grid->GetRowHeight(2), 2 * fm.height());
        // The view shows the sizes the grid holds.
        EXPECT_EQ(grid->View()->columnWidth(1), grid->GetColumnWidth(2));
        EXPECT_EQ(grid->View()->verticalHeader()->width(), grid->GetColumnWidth(0));
        EXPECT_EQ(grid->View()->horizontalHeader()->height(), grid->GetRowHeight(0));
        // The totals are compared from one font size to the next, starting from 0, so a font size
        // that had no effect on the widths would fail.
        EXPECT_GT(total, previousTotal) << "a larger font gives wider columns";
        previousTotal = total;
    }
}

TEST(GridCtrl, DeleteAllItemsClearsCellsAndColumnGroups) {
    auto grid = MakeGrid(5, 6, 1, 1);
    grid->SetItemText(2, 2, "x");
    const uint32_t cols[] = {1, 2, 3};
    AddColGroup(grid.get(), cols, 3, "Total");
    int first = 0, last = 0;
    QString caption;
    ASSERT_TRUE(FindColGroup(grid.get(), 2, first, last, caption));

    // Deleting resets the counts of rows, columns and fixed rows and also empties the group list.
    // Groups left behind would attach themselves to whatever columns are created next.
    EXPECT_TRUE(grid->DeleteAllItems());
    EXPECT_EQ(grid->GetRowCount(), 0);
    EXPECT_EQ(grid->GetColumnCount(), 0);
    EXPECT_EQ(grid->GetFixedRowCount(), 0);
    EXPECT_EQ(grid->Model()->rowCount(), 0);
    EXPECT_TRUE(grid->m_ColGroupList.empty());
    EXPECT_FALSE(FindColGroup(grid.get(), 2, first, last, caption));

    // Rebuilt: the old cell is gone and no column is grouped until groups are added again.
    grid->SetRowCount(5);
    grid->SetColumnCount(6);
    grid->SetFixedRowCount(1);
    // Growing the grid again must give blank cells; the "x" that stood at this position may not
    // come back.
    EXPECT_EQ(grid->GetItemText(2, 2), "");
    EXPECT_FALSE(FindColGroup(grid.get(), 2, first, last, caption));
    // Starting one entry later, the group takes columns 2 and 3, so column 2 is found again but
    // under the new caption.
    AddColGroup(grid.get(), cols + 1, 2, "Again");
    ASSERT_TRUE(FindColGroup(grid.get(), 2, first, last, caption));
    EXPECT_EQ(caption, "Again");
}

// ---- column groups -------------------------------------------------------------

TEST(ColGroup, TheFirstGroupAddedThatHoldsAColumnWins) {
    // The grid has no rows or columns here: groups are stored and found without regard to the
    // columns that exist.
    CGridCtrl grid;
    const uint32_t a[] = {1, 2, 3}, b[] = {3, 4}, d[] = {6};
    AddColGroup(&grid, a, 3, "A");
    AddColGroup(&grid, b, 2, "B");
    AddColGroup(&grid, nullptr, 0, "Empty");   // never matches
    AddColGroup(&grid, nullptr, 2, "Broken");  // no columns to copy: not added
    AddColGroup(&grid, d, 1, "D");
    // Five calls give four groups. The one with a count of 0 is stored but matches nothing, and
    // the one with a count of 2 and no array is left out.
    ASSERT_EQ(grid.m_ColGroupList.size(), 4u);
    EXPECT_EQ(grid.m_ColGroupList[0]->m_nCount, 3);
    EXPECT_EQ(grid.m_ColGroupList[0]->m_arCols, (std::vector<uint32_t>{1, 2, 3}));

    struct Case {
        int col;
        bool found;
        int first, last;
        const char* caption;
    };
    // Column 3 is in both A and B and goes to A, which was added first. Column 4 is in B alone,
    // and the answer is still B's whole range from 3 to 4, not the part that A leaves over.
    const Case cases[] = {
        {0, false, 0, 0, ""}, {1, true, 1, 3, "A"}, {3, true, 1, 3, "A"}, {4, true, 3, 4, "B"},
        {5, false, 0, 0, ""}, {6, true, 6, 6, "D"}, {-1, false, 0, 0, ""},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.col);
        // The starting value -7 is no column of a group, so a match that failed to write its
        // results would show.
        int first = -7, last = -7;
        QString caption;
        EXPECT_EQ(FindColGroup(&grid, tc.col, first, last, caption), tc.found);
        if (tc.found) {
            EXPECT_EQ(first, tc.first);
            EXPECT_EQ(last, tc.last);
            EXPECT_EQ(caption, tc.caption);
        }
    }

    // A group that claims more columns than it stores is passed over.
    grid.m_ColGroupList[0]->m_nCount = 4;
    int first = 0, last = 0;
    QString caption;
    ASSERT_TRUE(FindColGroup(&grid, 3, first, last, caption));
    EXPECT_EQ(caption, "B");
    EXPECT_FALSE(FindColGroup(&grid, 1, first, last, caption));
}

namespace {

// A status grid as the builders make it: heading row, fixed column, groups,
// AutoSize and a heading row of twice its height plus 5 pixels.
std::unique_ptr<CGridCtrl> MakeGroupedGrid(QSize size) {
    const QStringList headings = {"NUM", "Wire", "A", "W", "VAR", "VA", "PF", "kWh", "kVarh", "In", "CB", "DI"};
    auto grid = MakeGrid(8, headings.size(), 1, 1, size);
    grid->SetFontSize(9);
    grid->SetFixedBkColor(kHeadingYellow);
    grid->SetTextBkColor(kDataBk);
    for (int c = 0; c < headings.size(); ++c) {
        grid->SetItemText(0, c, headings[c]);
        grid->SetItemFormat(0, c, grid->GetItemFormat(0, c) | DT_CENTER);
        grid->SetItemText(1, c, "0000000.00");
        // The flag is added to the state already there; setting GVIS_READONLY alone would drop
        // whatever the cell held before.
        for (int r = 0; r < grid->GetRowCount(); ++r)
            grid->SetItemState(r, c, grid->GetItemState(r, c) | GVIS_READONLY);
    }
    for (int r = 1; r < grid->GetRowCount(); ++r)
        grid->SetItemText(r, 0, QString("#%1").arg(r));
    uint32_t cols[12];
    // The array holds 0 to 11, so an offset is also the first column: "Total" covers 2 to 6,
    // "Energy" 7 and 8, and "Leak" 9. Columns 0, 1, 10 and 11 stay ungrouped.
    std::iota(cols, cols + 12, 0u);
    AddColGroup(grid.get(), cols + 2, 5, "Total");
    AddColGroup(grid.get(), cols + 7, 2, "Energy");
    AddColGroup(grid.get(), cols + 9, 1, "Leak");
    grid->AutoSize();
    // This has to follow AutoSize, which sets row heights itself and would undo it. A fitted
    // height of 16 becomes 37, leaving room for a box above the heading text.
    grid->SetRowHeight(0, 2 * grid->GetRowHeight(0) + 5);
    grid->Refresh();
    QApplication::processEvents();
    return grid;
}

struct BoxCheck {
    QRgb light, dark;
};

// The raised box of a group: light top and left edges, dark right and bottom
// edges, top to bottom - half - 1 of the heading row.
void ExpectBox(const QImage& img, const BoxCheck& colours, const CGridCtrl& grid, int firstCol, int lastCol) {
    QRect r1, r2;
    ASSERT_TRUE(grid.GetCellRect(0, firstCol, r1));
    ASSERT_TRUE(grid.GetCellRect(0, lastCol, r2));
    const int half = (r1.bottom() - r1.top()) / 2;
    // Vertical edges are probed just below the top edge, clear of any caption.
    const int top = r1.top(), bottom = r1.bottom() - half - 1;
    // Probes keep one pixel away from the corners, where a light and a dark edge meet and either
    // colour could win.
    EXPECT_EQ(img.pixel(r1.left(), top + 1), colours.light) << "left edge at column " << firstCol;
    EXPECT_EQ(img.pixel(r2.right(), top + 1), colours.dark) << "right edge at column " << lastCol;
    EXPECT_EQ(img.pixel(r1.left() + 1, top), colours.light) << "top edge";
    EXPECT_EQ(img.pixel(r2.right() - 1, bottom), colours.dark) << "bottom edge";
    // One row further down the dark edge must be gone, otherwise a box drawn over the full heading
    // height would pass too.
    EXPECT_NE(img.pixel(r2.right() - 1, bottom + 1), colours.dark) << "the box ends in the upper band";
}

}  // namespace

TEST(ColGroup, TheBoxSpansItsColumnsInTheUpperBandAndFollowsScrolling) {
    auto grid = MakeGroupedGrid({900, 220});
    const BoxCheck colours{grid->palette().color(QPalette::Light).rgb(), grid->palette().color(QPalette::Shadow).rgb()};
    // The edge checks mean something only if the light and dark colours differ from each other and
    // the light one from the heading's background. The palette decides that, so it is checked
    // first.
    ASSERT_NE(colours.light, colours.dark);
    ASSERT_NE(colours.light, kHeadingYellow.rgb());
    QImage img = Grab(*grid);
    if (const QByteArray path = qgetenv("ORVI_GRID_SNAPSHOT"); !path.isEmpty())
        img.save(QString::fromLocal8Bit(path));

    ExpectBox(img, colours, *grid, 2, 6);
    ExpectBox(img, colours, *grid, 9, 9);  // one-column group

    // A grouped heading takes the lower half only: its raised edge starts at
    // top + half + 1, where an ungrouped heading shows its background.
    QRect grouped, ungrouped;
    ASSERT_TRUE(grid->GetCellRect(0, 3, grouped));
    ASSERT_TRUE(grid->GetCellRect(0, 1, ungrouped));
    const int half = (grouped.bottom() - grouped.top()) / 2;
    EXPECT_EQ(img.pixel(grouped.center().x(), grouped.top() + half + 1), colours.light);
    EXPECT_EQ(img.pixelColor(ungrouped.left() + 2, ungrouped.top() + half + 1), kHeadingYellow);
    // Near the top a grouped column shows the box, while an ungrouped one already has its own
    // raised left edge there.
    EXPECT_EQ(img.pixel(ungrouped.left(), grouped.top() + 2), colours.light) << "ungrouped: full height";

    // The caption is drawn inside the box: some dark text pixel in its band.
    QRect last;
    ASSERT_TRUE(grid->GetCellRect(0, 6, last));
    int textPixels = 0;
    for (int y = grouped.top() + 1; y < grouped.top() + half - 1; ++y)
        for (int x = grid->GetColumnWidth(0) + 2; x < last.right() - 1; ++x)
            textPixels += img.pixelColor(x, y).lightness() < 100 ? 1 : 0;
    EXPECT_GT(textPixels, 5);

    // Rows below the heading draw normally: no box or edge in row 1.
    QRect row1;
    ASSERT_TRUE(grid->GetCellRect(1, 2, row1));
    EXPECT_EQ(img.pixelColor(row1.left() + 1, row1.top() + 2), kDataBk);

    // Scrolled so that the group's first two columns are hidden: the box
    // starts at the first visible scrollable column and still ends at column 6.
    grid->resize(450, 220);
    QApplication::processEvents();
    QRect fixedCol;
    ASSERT_TRUE(grid->GetCellRect(0, 0, fixedCol));
    // The scroll bar counts columns, not pixels: position 3 puts the view's column 3 first, which
    // is grid column 4 after the one fixed column.
    grid->View()->horizontalScrollBar()->setValue(3);  // columns 1..3 scrolled out
    QApplication::processEvents();
    ASSERT_EQ(grid->GetTopleftNonFixedCell().col, 4);
    QRect hidden, shown;
    EXPECT_FALSE(grid->GetCellRect(0, 2, hidden));
    ASSERT_TRUE(grid->GetCellRect(0, 4, shown));
    EXPECT_EQ(shown.left(), fixedCol.right() + 1) << "first visible column follows the fixed column";
    img = Grab(*grid);
    // The same check with column 4 as the start: the light left edge moves to the first column in
    // view although the group begins at column 2.
    ExpectBox(img, colours, *grid, 4, 6);
}

TEST(ColGroup, ACaptionStaysInSightWhenItsBoxRunsPastTheEdge) {
    // "Total" spans columns 2-6; the grid is made so narrow that it shows the
    // group's first column and half of its second, then scrolled a column on.
    auto grid = MakeGroupedGrid({900, 220});
    QRect second;
    ASSERT_TRUE(grid->GetCellRect(0, 3, second));
    QWidget* vp = grid->View()->viewport();
    // The part of the grid's width to the right of the viewport. If the viewport ends at x 898 in
    // a grid 900 wide, this is 2, and a column centre at 300 then asks for a grid 302 wide, whose
    // viewport ends in the middle of that column.
    const int edgeAllowance = grid->width() - (vp->mapTo(grid.get(), QPoint(0, 0)).x() + vp->width());
    grid->resize(second.center().x() + edgeAllowance, 220);
    QApplication::processEvents();

    for (const int scrolled : {0, 1}) {
        SCOPED_TRACE(scrolled);
        grid->View()->horizontalScrollBar()->setValue(scrolled);
        QApplication::processEvents();
        // Unscrolled, the group's first column 2 leads; one step on it is column 3, which is then
        // the start of the visible box.
        const int firstShown = scrolled == 0 ? 2 : 3;
        QRect first;
        ASSERT_TRUE(grid->GetCellRect(0, firstShown, first));
        const int right = vp->mapTo(grid.get(), QPoint(vp->width(), 0)).x();
        // At least 30 pixels of the box must be in view, or there would be no room to expect a
        // caption in.
        ASSERT_LT(first.left() + 30, right);
        const int half = (first.bottom() - first.top()) / 2;
        const QImage img = Grab(*grid);
        int textPixels = 0;
        // The scan stays inside the visible part of the box and leaves out its edges, since the
        // dark ones would count as text.
        for (int y = first.top() + 2; y < first.top() + half - 1; ++y)
            for (int x = first.left() + 2; x < right - 2; ++x)
                textPixels += img.pixelColor(x, y).lightness() < 100 ? 1 : 0;
        EXPECT_GT(textPixels, 5) << "no caption in the shown part of the box";
    }
}

TEST(ColGroup, OverlappingGroupsDrawBothBoxesAndTheSharedColumnBelongsToTheFirst) {
    auto grid = MakeGrid(3, 8, 1, 1, {600, 160});
    grid->SetFixedBkColor(kHeadingYellow);
    for (int c = 0; c < 8; ++c) {
        grid->SetItemText(0, c, QString("H%1").arg(c));
        // Eight columns of 50 pixels take 400 of the grid's 600, so all of them are in view
        // without scrolling.
        grid->SetColumnWidth(c, 50);
    }
    // Column 4 is in both groups, the last of A and the first of B.
    const uint32_t a[] = {2, 3, 4}, b[] = {4, 5};
    AddColGroup(grid.get(), a, 3, "A");
    AddColGroup(grid.get(), b, 2, "B");
    grid->SetRowHeight(0, 41);  // odd height - 1 = 40: heading and box meet without a gap
    grid->Refresh();
    const BoxCheck colours{grid->palette().color(QPalette::Light).rgb(), grid->palette().color(QPalette::Shadow).rgb()};
    const QImage img = Grab(*grid);

    int first = 0, last = 0;
    QString caption;
    ASSERT_TRUE(FindColGroup(grid.get(), 4, first, last, caption));
    EXPECT_EQ(caption, "A");
    ExpectBox(img, colours, *grid, 2, 4);  // A
    // The lookup for column 4 answers A, so a drawing that relied on column 4 alone would leave
    // B's box without its left part.
    ExpectBox(img, colours, *grid, 4, 5);  // B, drawn by column 5 from its own first column

    QRect r;
    ASSERT_TRUE(grid->GetCellRect(0, 3, r));
    EXPECT_EQ(r.height(), 41);
    // half = 20: box rows top..top+19, bottom edge at top+19, heading edge at top+21.
    EXPECT_EQ(img.pixel(r.center().x(), r.top() + 19), colours.dark);
    EXPECT_EQ(img.pixel(r.center().x(), r.top() + 21), colours.light);
}

// ---- bulk refresh ----------------------------------------------------------------

TEST(GridCtrl, AFullRefreshOf99By40CellsIsOneNotification) {
    // The same result is expected with and without the explicit bracket: changes made in one turn
    // of the event loop are gathered and announced together.
    for (bool batched : {true, false}) {
        SCOPED_TRACE(batched ? "BeginUpdate/EndUpdate" : "texts set in one event-loop turn");
        auto grid = MakeGrid(100, 41, 1, 1);
        // Notifications left over from building the grid are delivered before the counters are
        // connected.
        QApplication::processEvents();
        int changed = 0, resets = 0, layouts = 0;
        QModelIndex topLeft, bottomRight;
        QAbstractItemModel* model = grid->Model();
        QObject::connect(model, &QAbstractItemModel::dataChanged, [&](const QModelIndex& tl, const QModelIndex& br) {
            ++changed;
            topLeft = tl;
            bottomRight = br;
        });
        QObject::connect(model, &QAbstractItemModel::modelReset, [&] { ++resets; });
        QObject::connect(model, &QAbstractItemModel::layoutChanged, [&] { ++layouts; });

        auto refresh = [&](int tick) {
            if (batched)
                grid->BeginUpdate();
            for (int r = 1; r < 100; ++r)
                for (int c = 1; c < 41; ++c)
                    grid->SetItemText(r, c, QString::number(r * 1000 + c + tick));
            if (batched)
                grid->EndUpdate();
            // In the unbatched round the gathered notification is sent from the event loop, so it
            // has not arrived before this call.
            QApplication::processEvents();
        };
        refresh(0);
        EXPECT_EQ(changed, 1);
        EXPECT_EQ(resets, 0);
        EXPECT_EQ(layouts, 0);
        // The single notification spans the whole data area: 100 rows and 41 columns less one
        // fixed each, hence the indexes (0, 0) to (98, 39).
        EXPECT_EQ(topLeft, model->index(0, 0));
        EXPECT_EQ(bottomRight, model->index(98, 39));
        EXPECT_EQ(grid->GetItemText(99, 40), "99040");

        refresh(0);  // the same texts again: nothing to show
        EXPECT_EQ(changed, 1);
        // With tick 1 every text goes up by one, for example 99040 to 99041 in the last cell, so
        // one more notification is due.
        refresh(1);
        EXPECT_EQ(changed, 2);
    }
}

// ---- repaint only what changed ---------------------------------------------------

// Collects what the data area of a grid repaints.
class PaintRecorder : public QObject {
public:
    // The filter goes on the viewport, since that is the widget a scroll area paints its cells on.
    // In the test the recorder is declared after the grid and so is destroyed before it.
    explicit PaintRecorder(QWidget* viewport) { viewport->installEventFilter(this); }
    QRegion painted;
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            // region() keeps the exact shape. The bounding rectangle of two cells far apart would
            // take in all the cells between them and hide the very thing being tested. Several
            // paint events add up to one region.
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        // False passes the event on, so the viewport still paints as usual.
        return false;
    }
};

TEST(GridCtrl, ARefreshRepaintsOnlyTheCellsWhoseTextOrColourChanged) {
    struct Change {
        int row, col;
        QString text;   // empty: the text stays
        QColor fg;      // invalid: the colour stays
    };
    struct Case {
        const char* name;
        std::vector<Change> changes;
    };
    const QColor red(255, 0, 0);
    // The first case writes what is already there: 2001 is 2 * 1000 + 1, 8012 is 8 * 1000 + 12,
    // and cell (8, 12) was made red beforehand. The others differ in how far apart the changed
    // cells lie, because a repaint of one enclosing rectangle would pass with a single cell and
    // fail with scattered ones.
    const Case cases[] = {
        {"nothing changed: the same texts and colours again", {{2, 1, "2001", {}}, {8, 12, "8012", red}}},
        {"one text", {{5, 7, "new", {}}}},
        {"three texts far apart", {{2, 1, "a", {}}, {8, 12, "b", {}}, {15, 20, "c", {}}}},
        {"one colour", {{8, 12, "", QColor(0, 0, 255)}}},
        {"two cells a row apart", {{4, 4, "b", {}}, {6, 4, "d", {}}}},
        {"one cell in ten, scattered over the shown cells", [] {
             std::vector<Change> every10th;
             // The condition holds where row and column end in the same digit: row 1 gives columns
             // 1, 11 and 21 (3 + 7 = 10), row 2 gives 2, 12 and 22. That is 75 of the 750 cells,
             // in slanting lines with unchanged cells between them.
             for (int r = 1; r <= 30; ++r)
                 for (int col = 1; col <= 25; ++col)
                     if ((r * 3 + col * 7) % 10 == 0) every10th.push_back({r, col, QStringLiteral("x%1").arg(col), {}});
             return every10th;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto grid = MakeGrid(100, 41, 1, 1, {1600, 1000});
        grid->BeginUpdate();
        for (int r = 1; r < 100; ++r)
            for (int col = 1; col < 41; ++col) grid->SetItemText(r, col, QString::number(r * 1000 + col));
        grid->SetItemFgColour(8, 12, red);
        grid->EndUpdate();
        // The first full painting has to be over before the recorder is attached, or it would
        // count as part of the refresh.
        QApplication::processEvents();

        PaintRecorder recorder(grid->View()->viewport());
        QRegion expected;
        grid->BeginUpdate();
        for (const Change& ch : c.changes) {
            // What should be repainted is found by comparing the cell before and after the calls,
            // not taken from the table, so writing an equal text or colour adds nothing to the
            // expected region.
            const QString before = grid->GetItemText(ch.row, ch.col);
            const QColor fgBefore = grid->GetItemFgColour(ch.row, ch.col);
            if (!ch.text.isEmpty()) grid->SetItemText(ch.row, ch.col, ch.text);
            if (ch.fg.isValid()) grid->SetItemFgColour(ch.row, ch.col, ch.fg);
            if (grid->GetItemText(ch.row, ch.col) != before || grid->GetItemFgColour(ch.row, ch.col) != fgBefore)
                expected += grid->View()->visualRect(IndexOf(*grid, ch.row, ch.col));
        }
        grid->EndUpdate();
        QApplication::processEvents();

        if (expected.isEmpty()) {
            EXPECT_EQ(recorder.paints, 0);
        } else {
            // Paint events are confined to the viewport, so the part of a changed cell beyond its
            // edge must not be demanded.
            expected &= grid->View()->viewport()->rect();  // what can be seen of it
            EXPECT_GE(recorder.paints, 1);
            // The two differences together ask for equality: nothing painted outside the changed
            // cells, and no changed cell left out.
            EXPECT_TRUE(recorder.painted.subtracted(expected).isEmpty())
                << "painted beyond the changed cells: " << recorder.painted.boundingRect().width() << "x"
                << recorder.painted.boundingRect().height();
            EXPECT_TRUE(expected.subtracted(recorder.painted).isEmpty()) << "a changed cell was not repainted";
        }
    }
}

// ---- column widths by dragging -----------------------------------------------------

TEST(GridCtrl, AColumnDraggedWiderKeepsItsNewWidth) {
    auto grid = MakeGrid(4, 4, 1, 1, {500, 200});
    grid->SetColumnWidth(2, 60);
    QApplication::processEvents();
    QHeaderView* header = grid->View()->horizontalHeader();
    QWidget* vp = header->viewport();
    const int section = 2 - grid->GetFixedColumnCount();
    // The last pixel that belongs to the section, close enough to its right border for the header
    // to take a press there as the start of a resize. Sections count from the first scrollable
    // column, so grid column 2 is section 1.
    const int edge = header->sectionViewportPosition(section) + header->sectionSize(section) - 1;
    const int y = header->height() / 2;
    // A move carries no button of its own, just the buttons held at that moment. A release names
    // the left button but passes no held buttons, as Qt reports it once the button is up.
    auto send = [vp](QEvent::Type type, int x, int y, Qt::MouseButtons buttons) {
        const QPointF pos(x, y);
        QMouseEvent event(type, pos, vp->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QApplication::sendEvent(vp, &event);
    };
    // The pointer first comes to the border with no button down, as it would with a real mouse,
    // and then presses, drags and lets go.
    send(QEvent::MouseMove, edge, y, Qt::NoButton);
    send(QEvent::MouseButtonPress, edge, y, Qt::LeftButton);
    send(QEvent::MouseMove, edge + 40, y, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, edge + 40, y, Qt::NoButton);
    QApplication::processEvents();
    // The width of 60 plus the drag of 40 pixels. The grid's own record has to follow the header,
    // and the cell rectangle below must agree with it.
    EXPECT_EQ(grid->GetColumnWidth(2), 100);
    QRect cell;
    ASSERT_TRUE(grid->GetCellRect(1, 2, cell));
    EXPECT_EQ(cell.width(), 100);
}
