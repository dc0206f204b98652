// "Historical Trend Select": the groups and points it offers, adding and
// removing pairs, and the feeders, columns and names it hands back after OK.

#include <QApplication>
#include <QPushButton>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comm/Defs.h"
#include "platform/GridCtrl.h"
#include "support/UserInput.h"
#include "trends/DlgWaveFormVDK_History_Select.h"

namespace {

std::string Cell(const CGridCtrl* g, int row, int col) { return g->GetItemText(row, col).toStdString(); }

// Data rows start at 1 because row 0 holds the headings. Gives the first row whose column 0 equals
// the text exactly, or -1, which callers must rule out before clicking.
int RowOf(const CGridCtrl* g, const std::string& text) {
    for (int r = 1; r < g->GetRowCount(); ++r)
        if (Cell(g, r, 0) == text) return r;
    return -1;
}

// The dialog as the caller opens it: the type set, then shown.
struct Dialog {
    // Pending events are run once here, so a test can read the grids and rows right after
    // construction.
    explicit Dialog(int type) {
        dlg.m_nType = type;
        dlg.show();
        QApplication::processEvents();
    }
    // Clicks the group and the point by their texts, then ">>".
    void Add(const std::string& group, const std::string& point) {
        // A failed ASSERT leaves only Add, not the calling test, so the Pairs() checks that follow
        // are what show a pair is missing. RowOf's -1 and the heading row 0 both fail the check.
        const int g = RowOf(dlg.m_GridGroup, group);
        ASSERT_GT(g, 0) << group;
        ClickGroup(g);
        // Looked up only after the group click, since the point grid is filled for the chosen
        // group.
        const int p = RowOf(dlg.m_GridPoint, point);
        ASSERT_GT(p, 0) << point;
        ClickPoint(p);
        ClickAdd();
    }
    void ClickGroup(int row) {
        userinput::ClickCell(*dlg.m_GridGroup, row, 0);
        EXPECT_EQ(dlg.m_nGroupRow, row);
    }
    void ClickPoint(int row) {
        userinput::ClickCell(*dlg.m_GridPoint, row, 0);
        EXPECT_EQ(dlg.m_nPointRow, row);
    }
    void ClickAdd() { userinput::ClickWidget(dlg.m_btnAdd); }
    void ClickRemove() { userinput::ClickWidget(dlg.m_btnRemove); }
    void ClickOk() { userinput::ClickWidget(dlg.m_btnOK); }
    // The heading row is not a pair.
    int Pairs() const { return dlg.m_GridSelected->GetRowCount() - 1; }
    CDlgWaveFormVDK_History_Select dlg;
};

TEST(TrendSelect, GroupAndPointGridsPerType) {
    const struct {
        int type;
        const char* heading;
        // Counts the heading too, so 2 means a single group.
        int groupRows;
        int firstPointsRows;  // points of group row 1, heading included
        // Compared only when there is a row below the heading, so the DEV_3600 entry never uses
        // it.
        const char* firstPoint;
    } cases[] = {
        {DEV_5000, "Name", 2, 1 + 52, "Volt A"},
        {DEV_3500, "Feeder", 56, 1 + 28, "operation Heartbit"},
        {DEV_3512, "Feeder", 56, 1 + 28, "operation Heartbit"},
        {DEV_3100, "Feeder", 101, 1 + 68, "Temp 1"},
        {DEV_3600, "Feeder", 74, 1, ""},
    };
    for (const auto& c : cases) {
        Dialog d(c.type);
        EXPECT_EQ(d.dlg.windowTitle().toStdString(), "Historical Trend Select");
        EXPECT_EQ(Cell(d.dlg.m_GridGroup, 0, 0), c.heading);
        EXPECT_EQ(d.dlg.m_GridGroup->GetRowCount(), c.groupRows) << c.type;
        // The heading cell's own colour counts if it has one, otherwise the grid's fixed-cell
        // colour; either way the user must see the same colour.
        EXPECT_EQ(d.dlg.m_GridGroup->GetItemBkColour(0, 0).isValid() ? d.dlg.m_GridGroup->GetItemBkColour(0, 0)
                                                                      : d.dlg.m_GridGroup->GetFixedBkColor(),
                  QColor(255, 201, 14));
        // Row 1 is already chosen on opening, without a click, and the point grid belongs to it.
        EXPECT_EQ(d.dlg.m_nGroupRow, 1);
        EXPECT_EQ(Cell(d.dlg.m_GridPoint, 0, 0), "Point");
        EXPECT_EQ(d.dlg.m_GridPoint->GetRowCount(), c.firstPointsRows) << c.type;
        if (c.firstPointsRows > 1) {
            EXPECT_EQ(Cell(d.dlg.m_GridPoint, 1, 0), c.firstPoint);
        }
        EXPECT_EQ(Cell(d.dlg.m_GridSelected, 0, 0), "Group");
        EXPECT_EQ(Cell(d.dlg.m_GridSelected, 0, 1), "Point");
        EXPECT_EQ(d.Pairs(), 0);
        // Unused points must not be offered; this looks at the points of the first group only.
        for (int r = 1; r < d.dlg.m_GridPoint->GetRowCount(); ++r) EXPECT_NE(Cell(d.dlg.m_GridPoint, r, 0), "Spare");
    }
}

TEST(TrendSelect, FeederPointsAndTheHeadingRow) {
    Dialog d(DEV_3100);
    d.ClickGroup(RowOf(d.dlg.m_GridGroup, "#3 Feeder"));
    EXPECT_EQ(Cell(d.dlg.m_GridPoint, 1, 0), "R V");
    EXPECT_EQ(Cell(d.dlg.m_GridPoint, d.dlg.m_GridPoint->GetRowCount() - 1, 0), "OnLine");
    const int rows = d.dlg.m_GridPoint->GetRowCount();
    // Chooses a point first, so that the heading click below has a choice to clear.
    d.ClickPoint(4);
    userinput::ClickHeading(*d.dlg.m_GridGroup, 0);  // the points stay, nothing is chosen
    EXPECT_EQ(d.dlg.m_nGroupRow, 0);
    EXPECT_EQ(d.dlg.m_GridPoint->GetRowCount(), rows);
    EXPECT_EQ(d.dlg.m_nPointRow, 0);
    // With both rows at 0 there is no pair to add.
    d.ClickAdd();
    EXPECT_EQ(d.Pairs(), 0);

    Dialog m(DEV_3500);
    m.ClickGroup(RowOf(m.dlg.m_GridGroup, "#54 Feeder"));
    EXPECT_EQ(Cell(m.dlg.m_GridPoint, m.dlg.m_GridPoint->GetRowCount() - 1, 0), "KVAh last Month");
}

// m_nSelect holds two halves of ten: pair i has its feeder at [i] and its column at [10 + i], in
// the order the pairs were added. "Input" is feeder 0. So "#99 Feeder" with "OnLine", the third
// pair, gives [2] = 99 and [12] = 99.
TEST(TrendSelect, OkHandsBackFeedersColumnsAndNames) {
    Dialog d(DEV_3100);
    d.Add("#3 Feeder", "R V");
    d.Add("Input", "Frequency");
    d.Add("#99 Feeder", "OnLine");
    d.Add("#3 Feeder", "R V");  // the same pair again: not added
    EXPECT_EQ(d.Pairs(), 3);
    d.ClickOk();
    EXPECT_EQ(d.dlg.result(), QDialog::Accepted);
    EXPECT_EQ(d.dlg.m_nSeriesCount, 3);
    EXPECT_EQ(d.dlg.m_strSeriesNames, (QStringList{"R V", "Frequency", "OnLine"}));
    std::array<int, 20> expected;
    // Unused slots must stay -1; comparing the whole array checks them along with the used ones.
    expected.fill(-1);
    expected[0] = 3, expected[10] = 0;
    expected[1] = 0, expected[11] = 2;
    expected[2] = 99, expected[12] = 99;
    EXPECT_EQ(d.dlg.m_nSelect, expected);
}

// For this type the feeder half holds 100 for each pair, while the column half still tells the
// points apart: 6 for "Curr G" and 99 for "OnLine".
TEST(TrendSelect, MotorPairsUseFeeder100) {
    Dialog d(DEV_5200);
    d.Add("", "Curr G");
    d.Add("", "OnLine");
    d.ClickOk();
    EXPECT_EQ(d.dlg.result(), QDialog::Accepted);
    EXPECT_EQ(d.dlg.m_nSeriesCount, 2);
    EXPECT_EQ(Cell(d.dlg.m_GridSelected, 1, 0), "");
    EXPECT_EQ(d.dlg.m_nSelect[0], 100);
    EXPECT_EQ(d.dlg.m_nSelect[10], 6);
    EXPECT_EQ(d.dlg.m_nSelect[1], 100);
    EXPECT_EQ(d.dlg.m_nSelect[11], 99);
    EXPECT_EQ(d.dlg.m_nSelect[2], -1);
}

TEST(TrendSelect, TenPairsAtMostAndRemoving) {
    Dialog d(DEV_3500);
    // Eleven tries for ten places: the last one is ignored and the tenth pair stays "#10 Feeder".
    for (int f = 1; f <= 11; ++f) d.Add("#" + std::to_string(f) + " Feeder", "Tot W");
    EXPECT_EQ(d.Pairs(), 10);
    EXPECT_EQ(Cell(d.dlg.m_GridSelected, 10, 0), "#10 Feeder");

    // Row 2 is "#2 Feeder". Removing it moves "#3 Feeder" up into row 2 and sets the chosen row
    // back to 0, so a second remove needs a new click.
    userinput::ClickCell(*d.dlg.m_GridSelected, 2, 1);
    EXPECT_EQ(d.dlg.m_nSelectedRow, 2);
    d.ClickRemove();
    EXPECT_EQ(d.Pairs(), 9);
    EXPECT_EQ(d.dlg.m_nSelectedRow, 0);
    EXPECT_EQ(Cell(d.dlg.m_GridSelected, 2, 0), "#3 Feeder");
    d.ClickRemove();  // nothing chosen: nothing removed
    EXPECT_EQ(d.Pairs(), 9);

    d.ClickOk();
    EXPECT_EQ(d.dlg.m_nSeriesCount, 9);
    // The result follows the closed-up list: the second pair is now feeder 3, and nine pairs fill
    // slots 0 to 8, leaving [9] at -1.
    EXPECT_EQ(d.dlg.m_nSelect[1], 3);
    EXPECT_EQ(d.dlg.m_nSelect[11], 2) << "Tot W is Data03";
    EXPECT_EQ(d.dlg.m_nSelect[9], -1);
}

TEST(TrendSelect, EmptySelectionsAndCancel) {
    Dialog none(DEV_3100);
    // OK without pairs is still accepted; the caller tells it from a real choice by the count of
    // 0.
    none.ClickOk();
    EXPECT_EQ(none.dlg.result(), QDialog::Accepted);
    EXPECT_EQ(none.dlg.m_nSeriesCount, 0);
    EXPECT_TRUE(none.dlg.m_strSeriesNames.isEmpty());

    Dialog meter3600(DEV_3600);
    meter3600.ClickGroup(5);
    EXPECT_EQ(meter3600.dlg.m_GridPoint->GetRowCount(), 1);
    userinput::ClickCell(*meter3600.dlg.m_GridPoint, 1, 0);  // no point there to click
    EXPECT_EQ(meter3600.dlg.m_nPointRow, 0);
    meter3600.ClickAdd();
    EXPECT_EQ(meter3600.Pairs(), 0);
    meter3600.ClickOk();
    EXPECT_EQ(meter3600.dlg.m_nSeriesCount, 0);

    Dialog cancel(DEV_3100);
    // The pair is in the grid, yet Cancel must hand back none of it: results are filled in by OK,
    // not by adding.
    cancel.Add("Input", "Temp 2");
    userinput::ClickWidget(cancel.dlg.m_btnCancel);
    EXPECT_EQ(cancel.dlg.result(), QDialog::Rejected);
    EXPECT_EQ(cancel.dlg.m_nSeriesCount, 0);
    EXPECT_EQ(cancel.dlg.m_nSelect[0], -1);

    // A second opening starts empty again.
    Dialog again(DEV_3100);
    again.Add("Input", "Temp 2");
    // Runs the initialisation again on the same object, which still holds a pair from its first
    // use.
    again.dlg.OnInitDialog();
    EXPECT_EQ(again.Pairs(), 0);
}

}  // namespace
