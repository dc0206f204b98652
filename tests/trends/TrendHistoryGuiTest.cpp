// "Historical Trend": opened from the device tree, series chosen in the point
// selection, a search over prepared monthly databases, the four drawn forms
// with series paired by time, the period checks, the row cap, damaged, locked,
// missing and half-written month files, and the search running beside the
// window with its progress and Cancel.

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TrendTestSupport.h"
#include "support/FrameTestSupport.h"
#include "app/AppGlobals.h"
#include "app/Application.h"
#include "app/DeviceList.h"
#include "shell/MainFrame.h"
#include "shell/ORVI_TreeView.h"
#include "app/ORVI_UtilityDoc.h"
#include "app/ViewKinds.h"
#include "comm/Defs.h"
#include "platform/ChartCtrl.h"
#include "platform/DialogLayer.h"
#include "platform/GridCtrl.h"
#include "trends/DlgWaveFormVDK_History.h"
#include "trends/DlgWaveFormVDK_History_Select.h"
#include "trends/TrendDatabase.h"
#include "support/UserInput.h"

namespace {

using trendtest::Utc;
namespace fs = std::filesystem;

// Drives the history view as a user would: the fixture opens it from the device tree, picks series
// in the selection dialog, sets a period and presses Search, and the tests then read rows, labels
// and values from the view and its chart. Month files are prepared with WriteMonth before a
// search. Searching and plotting finish later than the click that starts them, so the helpers run
// the event loop until both are done. Message boxes go to a scripted layer, where texts such as
// these are compared.
const QString kRetry = QStringLiteral("다시 선택해 주세요.");
const QString kOneYear = QStringLiteral("The maximum period is one year.");
const QString kTooMany = QStringLiteral("The maximum number of searches is 550000. Please set the search period again");

// Row of feeder f at `time` with Data01 (column 0) and Data03 (column 2).
orvi::TrendRow Row(int32_t time, int feeder, const std::string& data01, const std::string& data03 = "0") {
    orvi::TrendRow r;
    r.nTime = time;
    r.nFeeder = feeder;
    r.strData[0] = data01;
    r.strData[2] = data03;
    return r;
}

// Stores rows for device 0 in one transaction. Without the commit they would be rolled back when
// the connection closes.
void WriteMonth(int year, int month, const std::vector<orvi::TrendRow>& rows) {
    const fs::path file = orvi::TrendDatabase::MonthFile(0, year, month);
    fs::create_directories(file.parent_path());
    orvi::TrendDatabase db;
    db.Open(file);
    // The table is created just when it is missing, so a second call for the same month adds rows
    // instead of failing.
    if (!db.TrendTableExists()) db.CreateTrendTable();
    db.BeginWrite();
    for (const auto& r : rows) db.InsertRow(r);
    db.Commit();
}

// A folder's files with their sizes, to show a search writes nothing.
std::map<std::string, uintmax_t> Listing() {
    // Folders are listed with size 0, so a new folder or journal file changes the map as surely as
    // a file that grew.
    std::map<std::string, uintmax_t> out;
    for (const auto& e : fs::recursive_directory_iterator("Trend"))
        out[e.path().generic_string()] = e.is_regular_file() ? e.file_size() : 0;
    return out;
}

// Each test gets a new frame with one device, a scripted dialog layer and the opened history view.
// The helpers below work on that view and leave it idle when they return.
class TrendHistory : public trendtest::TempDirTest {
protected:
    // SetUp asks this before it builds the frame. It is called after construction, so a derived
    // fixture's answer is the one used.
    virtual bool StartTimers() const { return false; }
    void SetUp() override {
        TempDirTest::SetUp();
        // SetDialogs takes ownership; this plain pointer stays for reading the messages and is
        // valid until TearDown replaces the layer.
        dialogs = new orvi::ScriptedDialogs;
        orvi::SetDialogs(std::unique_ptr<orvi::DialogLayer>(dialogs));
        CDeviceList list;
        list.m_nDeviceCount = 1;
        list.m_Device[0].strName = "M1";
        list.m_Device[0].nType = DEV_3100;
        list.m_Device[0].nComType = COM_TCP;
        list.m_Device[0].nTrendMin = 1;  // a 60 s cycle
        list.m_Device[0].nTrendSec = 0;
        // The device list reaches the frame through a file, so it has to be saved before the frame
        // is built from that path.
        list.SaveConfig((m_dir / "TZR_Config.ini").string());
        frame = frametest::OfflineFrame((m_dir / "TZR_Config.ini").string(), StartTimers());
        // The factories must be registered before the double click below, which is what creates
        // the view.
        RegisterViewFactories();

        // Opened as the tree opens it.
        CORVI_TreeView* tree = frame->TreeView();
        QTreeWidgetItem* item = CORVI_TreeView::ChildByText(tree->m_hFirstDeviceItem, "Historical Trend");
        ASSERT_NE(item, nullptr);
        userinput::DoubleClickItem(tree->m_wndDeviceTree, item);
        view = dynamic_cast<CDlgWaveFormVDK_History*>(TheDocument().View(0, VIEW_HISTORY));
        ASSERT_NE(view, nullptr);
    }
    // The frame goes first, while the dialog layer and the temporary folder its windows may still
    // use exist.
    void TearDown() override {
        frame.reset();
        frametest::ClearViewFactories();
        orvi::SetDialogs(nullptr);
        TempDirTest::TearDown();
    }

    // Presses Select, picks (group, point) pairs in the selection dialog and
    // presses OK. The dialog is shown rather than run modally.
    void Choose(const std::vector<std::pair<std::string, std::string>>& pairs) {
        int opened = 0;
        // The hook takes the place of the modal run. It refers to this call's pairs and counter,
        // so it is valid just during this call; a later press of Select needs a new hook first.
        view->m_runSelectDialog = [&](CDlgWaveFormVDK_History_Select& dlg) {
            ++opened;
            EXPECT_EQ(dlg.m_nType, DEV_3100);
            dlg.show();
            QApplication::processEvents();
            for (const auto& [group, point] : pairs) {
                // The point list depends on the chosen group, so the group is clicked first and
                // the point's row is looked up after that.
                userinput::ClickCell(*dlg.m_GridGroup, RowOf(dlg.m_GridGroup, group), 0);
                userinput::ClickCell(*dlg.m_GridPoint, RowOf(dlg.m_GridPoint, point), 0);
                userinput::ClickWidget(dlg.m_btnAdd);
            }
            // The grid's row count includes the header row, hence the minus one.
            EXPECT_EQ(dlg.m_GridSelected->GetRowCount() - 1, static_cast<int>(pairs.size()));
            userinput::ClickWidget(dlg.m_btnOK);
            return dlg.result() == QDialog::Accepted;
        };
        userinput::ClickWidget(view->m_btnSelect);
        EXPECT_EQ(opened, 1) << "Select opens the point selection";
    }
    // Starts at row 1 to skip the header. A function that returns a value can't use ASSERT, so a
    // missing text records a failure and returns row 0.
    static int RowOf(const CGridCtrl* g, const std::string& text) {
        for (int r = 1; r < g->GetRowCount(); ++r)
            if (g->GetItemText(r, 0).toStdString() == text) return r;
        ADD_FAILURE() << text;
        return 0;
    }
    void Period(QDate d0, QTime t0, QDate d1, QTime t1) {
        view->m_dateStart->setDate(d0);
        view->m_timeStart->setTime(t0);
        view->m_dateEnd->setDate(d1);
        view->m_timeEnd->setTime(t1);
    }
    // Presses Search and waits for the search to end.
    void Search() {
        // The click returns while the search is still running, so nothing may be read from the
        // view before the wait below.
        QTest::mouseClick(view->m_btnSearch, Qt::LeftButton);
        WaitForSearch();
    }
    void WaitForSearch() {
        // qWait runs the event loop, which the search needs to report its progress and result. The
        // limit of 60000 rounds of 5 ms, about five minutes, turns a hang into a failure.
        for (int i = 0; i < 60000 && view->IsSearching(); ++i) QTest::qWait(5);
        ASSERT_FALSE(view->IsSearching());
        // The end of a search starts the making of the points, so the chart is ready one step
        // later than the rows.
        WaitForPlot();
    }
    // The chart shows its points once the thread that makes them is done.
    void WaitForPlot() {
        for (int i = 0; i < 60000 && view->IsPlotting(); ++i) QTest::qWait(5);
        ASSERT_FALSE(view->IsPlotting());
    }
    // Picks the scale, the unit and, where the unit offers it, the hour mode.
    void Draw(int scale, int unit, int hourMode) {
        userinput::ChooseInList(view->m_comboScale, scale);
        userinput::ChooseInList(view->m_comboUnit, unit);
        userinput::ChooseInList(view->m_comboHourMode, hourMode);
        WaitForPlot();
    }
    std::vector<std::string> Labels() const {
        std::vector<std::string> out;
        for (int p = 0; p < view->m_Chart->PointCount(); ++p) out.push_back(view->m_Chart->GetLabel(p).toStdString());
        return out;
    }
    std::vector<double> Values(int series) const {
        std::vector<double> out;
        for (int p = 0; p < view->m_Chart->PointCount(); ++p) out.push_back(view->m_Chart->GetValue(series, p));
        return out;
    }

    orvi::ScriptedDialogs* dialogs = nullptr;
    std::unique_ptr<CMainFrame> frame;
    // Set by SetUp from the document and not owned here; a test that closes the view must clear
    // it.
    CDlgWaveFormVDK_History* view = nullptr;
};

// Two months, both series of different feeders, rows outside the period and of
// another feeder left out; then every drawn form from the same search.
TEST_F(TrendHistory, SearchOverTwoMonthsAndTheFourForms) {
    // Opening: start and end show the moment of opening, one first point.
    EXPECT_EQ(view->m_dateStart->date(), QDate(2024, 5, 10));
    EXPECT_EQ(view->m_timeEnd->time(), QTime(12, 0, 0));
    EXPECT_EQ(view->m_dateEnd->date(), QDate(2024, 5, 10));
    EXPECT_EQ(view->m_Chart->PointCount(), 1);
    EXPECT_EQ(view->m_Chart->GetLabel(0), QStringLiteral("12:00:00"));
    EXPECT_FALSE(view->m_comboHourMode->isEnabled());

    // In December the rows at noon on day 30 and at 23:56:00 lie before the period, and feeder 5
    // was not chosen. The values 9 and 77 mark rows that must not appear.
    WriteMonth(2023, 12, {Row(30120000, 3, "9"), Row(31235600, 3, "9", "9"), Row(31235600, 0, "9", "9"),
                          Row(31235800, 3, "1.5"), Row(31235800, 0, "0", "10"), Row(31235800, 5, "77", "77"),
                          Row(31235930, 3, "2.5"), Row(31235930, 0, "0", "20")});
    // The row at 00:03:00 falls exactly on the period's end and is left out, as is the one on day
    // 2.
    WriteMonth(2024, 1, {Row(1000030, 3, "3.5"), Row(1000030, 0, "0", "30"), Row(1000200, 3, "4.5"),
                         Row(1000200, 0, "0", "40"), Row(1000300, 3, "9"), Row(1000300, 0, "9", "9"),
                         Row(2000000, 3, "9")});
    const auto before = Listing();

    Choose({{"#3 Feeder", "R V"}, {"Input", "Frequency"}});
    ASSERT_EQ(view->m_nSeriesCount, 2);
    // The selection keeps the feeder of series i at index i and its column at i + 10. "Input" is
    // feeder 0, and "Frequency" is column 2, which is Data03.
    EXPECT_EQ(view->m_nSelect[0], 3);
    EXPECT_EQ(view->m_nSelect[10], 0);
    EXPECT_EQ(view->m_nSelect[1], 0);
    EXPECT_EQ(view->m_nSelect[11], 2);

    Period(QDate(2023, 12, 31), QTime(23, 57, 0), QDate(2024, 1, 1), QTime(0, 3, 0));
    Search();
    EXPECT_TRUE(dialogs->MessageTexts().isEmpty()) << dialogs->MessageTexts().join("|").toStdString();
    // The two series have rows at the same four times and share them, so there are four rows, not
    // eight.
    EXPECT_EQ(view->m_nRowCount, 4);
    // Six minutes divided by the 60 s cycle.
    EXPECT_EQ(view->m_nGridCount, 6);
    EXPECT_EQ(view->m_Chart->SeriesCount(), 2);
    EXPECT_EQ(view->m_Chart->SeriesText(0), QStringLiteral("R V"));
    EXPECT_EQ(view->m_Chart->SeriesText(1), QStringLiteral("Frequency"));
    EXPECT_EQ(Listing(), before) << "the databases are only read";

    // Scale 0 draws stored rows and scale 1 the time grid; unit 1 sums up by hour, with modes 0 to
    // 3 for average, last, minimum and maximum. In the hourly grid the average covers the carried
    // values too: hour 23 holds 1.5, 1.5 and 2.5, so 5.5 / 3.
    const struct {
        int scale, unit, hourMode;
        std::vector<std::string> labels;
        std::vector<double> series0, series1;
    } cases[] = {
        {0, 0, 0,
         {"23-12-31 23:58:00", "23-12-31 23:59:30", "24-01-01 00:00:30", "24-01-01 00:02:00"},
         {1.5, 2.5, 3.5, 4.5},
         {10, 20, 30, 40}},
        // The grid: empty cycles carry the last value, stamped with the cycle's end.
        {1, 0, 0,
         {"23-12-31 23:58:00", "23-12-31 23:59:00", "23-12-31 23:59:30", "24-01-01 00:00:30", "24-01-01 00:02:00",
          "24-01-01 00:03:00"},
         {1.5, 1.5, 2.5, 3.5, 4.5, 4.5},
         {10, 10, 20, 30, 40, 40}},
        {0, 1, 0, {"23-12-31 23:00:00", "24-01-01 00:00:00"}, {2.0, 4.0}, {15, 35}},
        {0, 1, 1, {"23-12-31 23:00:00", "24-01-01 00:00:00"}, {2.5, 4.5}, {20, 40}},
        {0, 1, 2, {"23-12-31 23:00:00", "24-01-01 00:00:00"}, {1.5, 3.5}, {10, 30}},
        {0, 1, 3, {"23-12-31 23:00:00", "24-01-01 00:00:00"}, {2.5, 4.5}, {20, 40}},
        {1, 1, 0, {"23-12-31 23:00:00", "24-01-01 00:00:00"}, {5.5 / 3, 12.5 / 3}, {40.0 / 3, 110.0 / 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << c.unit << c.hourMode);
        Draw(c.scale, c.unit, c.hourMode);
        EXPECT_EQ(view->m_comboHourMode->isEnabled(), c.unit == 1);
        EXPECT_EQ(Labels(), c.labels);
        const auto v0 = Values(0), v1 = Values(1);
        ASSERT_EQ(v0.size(), c.series0.size());
        for (size_t i = 0; i < v0.size(); ++i) {
            // The values pass through float and division, so they are compared with a tolerance.
            EXPECT_NEAR(v0[i], c.series0[i], 1e-5) << i;
            EXPECT_NEAR(v1[i], c.series1[i], 1e-4) << i;
        }
    }

    // Forms picked one after another faster than their points are made: the
    // last one picked is drawn, with the value axis fitted to it.
    userinput::ChooseInList(view->m_comboScale, 0);
    userinput::ChooseInList(view->m_comboUnit, 0);
    userinput::ChooseInList(view->m_comboUnit, 1);
    userinput::ChooseInList(view->m_comboHourMode, 2);
    WaitForPlot();
    EXPECT_EQ(Labels(), (std::vector<std::string>{"23-12-31 23:00:00", "24-01-01 00:00:00"}));
    EXPECT_EQ(Values(0), (std::vector<double>{1.5, 3.5}));
    EXPECT_EQ(Values(1), (std::vector<double>{10, 30}));
    EXPECT_LE(view->m_Chart->AxisYMin(), 1.5);
    EXPECT_GE(view->m_Chart->AxisYMax(), 30);
    // The stored rows reach 40 but the hourly minimum ends at 30, so an upper limit of 40 or more
    // would be left over from an earlier form.
    EXPECT_LT(view->m_Chart->AxisYMax(), 40) << "the axis is fitted to the drawn form";
}

// Hourly summaries leave zeros out of the average, minimum and maximum.
TEST_F(TrendHistory, HourlySummariesSplitAtTheHourAndSkipZeros) {
    // The rows lie two seconds before to five seconds after 11:00, so the split must follow the
    // clock hour and not the time since the start of the period.
    WriteMonth(2024, 3, {Row(15105958, 3, "4"), Row(15105959, 3, "0"), Row(15110003, 3, "6"), Row(15110004, 3, "0"),
                         Row(15110005, 3, "2")});
    Choose({{"#3 Feeder", "R V"}});
    Period(QDate(2024, 3, 15), QTime(10, 0, 0), QDate(2024, 3, 15), QTime(12, 0, 0));
    Search();
    ASSERT_EQ(view->m_nRowHourCount, 2);
    // An hour is stamped with its start: day 15, 10:00:00.
    EXPECT_EQ(view->m_RowHours.nTime[0], 15100000);
    EXPECT_EQ(view->m_RowHours.nTime[1], 15110000);
    const struct {
        int mode;
        std::vector<double> values;
    } cases[] = {{0, {4, 4}}, {1, {0, 2}}, {2, {4, 2}}, {3, {4, 6}}};
    // Hour 11 holds 6, 0 and 2: the average is 8 / 2 = 4, the minimum 2 and the maximum 6. The
    // last value is taken as it is, so hour 10 ends with 0 in mode 1.
    for (const auto& c : cases) {
        Draw(0, 1, c.mode);
        EXPECT_EQ(Values(0), c.values) << c.mode;
    }
}

TEST_F(TrendHistory, PeriodChecks) {
    // The single row is at 08:30:00 on March 10, 2024, inside the valid periods that reach that
    // half hour.
    WriteMonth(2024, 3, {Row(10083000, 3, "1")});
    Choose({{"#3 Feeder", "R V"}});
    const struct {
        QDate d0;
        QTime t0;
        QDate d1;
        QTime t1;
        QString message;  // empty: none
        int gridCount;
        int rowCount;
    } cases[] = {
        {QDate(2024, 3, 10), QTime(8, 0), QDate(2024, 3, 10), QTime(9, 0), {}, 60, 1},
        {QDate(2024, 3, 10), QTime(8, 0), QDate(2024, 3, 9), QTime(9, 0), kRetry, 0, 0},
        {QDate(2024, 3, 10), QTime(9, 0), QDate(2024, 3, 10), QTime(8, 0), kRetry, 0, 0},
        {QDate(2023, 1, 1), QTime(0, 0), QDate(2024, 1, 3), QTime(0, 0), kOneYear, 0, 0},
        {QDate(2024, 3, 10), QTime(8, 0, 0), QDate(2024, 3, 10), QTime(8, 0, 59), {}, 0, 0},  // under one cycle
        {QDate(2023, 3, 10), QTime(8, 0), QDate(2024, 3, 10), QTime(9, 0), {}, 527100, 1},    // 366 days
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.d0.toString().toStdString() + " " + c.d1.toString().toStdString());
        // The layer collects messages, so those of the previous case have to be dropped first.
        dialogs->messages.clear();
        Period(c.d0, c.t0, c.d1, c.t1);
        Search();
        EXPECT_EQ(dialogs->MessageTexts(), c.message.isEmpty() ? QStringList{} : QStringList{c.message});
        EXPECT_EQ(view->m_nRowCount, c.rowCount);
        // The grid count is compared just when there are rows; without rows it counts as 0 here.
        EXPECT_EQ(view->m_nRowCount > 0 ? view->m_nGridCount : 0, c.gridCount);
    }

    // No series chosen: nothing is read and the chart holds no series.
    view->m_runSelectDialog = [](CDlgWaveFormVDK_History_Select& dlg) {
        dlg.show();
        QApplication::processEvents();
        userinput::ClickWidget(dlg.m_btnOK);
        return dlg.result() == QDialog::Accepted;
    };
    userinput::ClickWidget(view->m_btnSelect);
    EXPECT_EQ(view->m_nSeriesCount, 0);
    Period(QDate(2024, 3, 10), QTime(8, 0), QDate(2024, 3, 10), QTime(9, 0));
    Search();
    EXPECT_EQ(view->m_nRowCount, 0);
    EXPECT_EQ(view->m_Chart->SeriesCount(), 0);
}

// The cap counts a series' rows over all its months; each series says so once.
TEST_F(TrendHistory, RowCapPerSeries) {
    WriteMonth(2023, 12, {Row(31230000, 3, "1", "10"), Row(31230000, 0, "1", "10"), Row(31231000, 3, "2"),
                          Row(31231000, 0, "0", "20")});
    WriteMonth(2024, 1, {Row(1000000, 3, "3"), Row(1000000, 0, "0", "30"), Row(1001000, 3, "4"),
                         Row(1001000, 0, "0", "40")});
    Choose({{"#3 Feeder", "R V"}, {"Input", "Frequency"}});
    // Each series has two rows in December and two in January, so a limit of 3 is crossed inside
    // the second file. A count that restarted with each month would never reach it.
    view->m_nRowLimit = 3;
    Period(QDate(2023, 12, 31), QTime(22, 0), QDate(2024, 1, 1), QTime(1, 0));
    Search();
    EXPECT_EQ(dialogs->MessageTexts(), (QStringList{kTooMany, kTooMany}));
    EXPECT_EQ(view->m_nSeriesRows[0], 3);
    EXPECT_EQ(view->m_nSeriesRows[1], 3);
    EXPECT_EQ(view->m_nRowCount, 3);
    Draw(0, 0, 0);
    // The rows up to the limit are kept and drawn in time order; the fourth row is dropped.
    EXPECT_EQ(Values(0), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(Values(1), (std::vector<double>{10, 20, 30}));
}

// A missing month and a month file without table are skipped; a damaged or
// locked file ends the search with a message and draws nothing of it.
TEST_F(TrendHistory, MissingDamagedAndLockedMonthFiles) {
    Choose({{"#3 Feeder", "R V"}});
    // In the locked case the search waits this long for the lock before it gives up, so a short
    // time keeps the test quick.
    view->m_nBusyTimeoutMs = 50;
    const auto jan = orvi::TrendDatabase::MonthFile(0, 2024, 1);
    const auto nov = orvi::TrendDatabase::MonthFile(0, 2023, 11);
    enum Kind { Missing, NoTable, Damaged, Locked };
    for (Kind kind : {Missing, NoTable, Damaged, Locked}) {
        SCOPED_TRACE(kind);
        // Each kind starts from fresh files, so the damage of one round can't reach the next.
        fs::remove_all("Trend");
        dialogs->messages.clear();
        WriteMonth(2023, 12, {Row(15000000, 3, "7")});
        WriteMonth(2024, 1, {Row(2000000, 3, "8")});
        // Declared inside the loop, so the connection closes at the end of the round and gives up
        // its lock before the files are removed.
        orvi::SqliteDb locker;
        if (kind == NoTable) {
            orvi::SqliteDb db;
            db.Open(nov, 100);
            db.Exec("create table Other (a)");
        } else if (kind == Damaged) {
            // Truncating replaces the valid January file that was just written, so the search
            // meets the damage after it has read December.
            std::ofstream(jan, std::ios::binary | std::ios::trunc) << std::string(4096, 'x');
        } else if (kind == Locked) {
            locker.Open(jan, 100);
            locker.Exec("BEGIN EXCLUSIVE TRANSACTION");
        }
        Period(QDate(2023, 11, 20), QTime(0, 0), QDate(2024, 1, 10), QTime(0, 0));
        Search();
        const bool fails = kind == Damaged || kind == Locked;
        if (fails) {
            ASSERT_EQ(dialogs->MessageTexts().size(), 1);
            EXPECT_TRUE(dialogs->MessageTexts()[0].startsWith("Trend database error: Trend/01/2401.db"))
                << dialogs->MessageTexts()[0].toStdString();
            // December could be read, but its row is dropped too: a search that fails shows no
            // partial result.
            EXPECT_EQ(view->m_nRowCount, 0);
            EXPECT_EQ(view->m_nGridCount, 0);
            Draw(1, 0, 0);  // a changed choice draws nothing stale
            EXPECT_EQ(view->m_Chart->PointCount(), 0);
        } else {
            EXPECT_TRUE(dialogs->MessageTexts().isEmpty());
            EXPECT_EQ(view->m_nRowCount, 2);
            Draw(0, 0, 0);
            // November adds nothing, so the rows of December and January follow one another
            // directly.
            EXPECT_EQ(Values(0), (std::vector<double>{7, 8}));
            EXPECT_EQ(fs::exists(nov), kind == NoTable) << "a missing month is not created";
        }
    }
}

// NaN marks a point where a series has no value. It is not equal even to itself, so the expected
// lists can't be compared with ==.
constexpr double GAP = std::numeric_limits<double>::quiet_NaN();

// Series are paired by time in every form: a series starting later, a first
// series without rows, a series ending early, and periods over a month and a
// year boundary. A gap is a gap (not a zero), and labels are the real times.
TEST_F(TrendHistory, SeriesArePairedByTimeInEveryForm) {
    struct Stored {
        int year, month;
        orvi::TrendRow row;
    };
    struct Form {
        int scale, unit;
        std::vector<std::string> labels;
        std::vector<double> s0, s1;
    };
    const std::string rv = "R V", fr = "Frequency";
    // In the grid a series is a gap before its first row and is carried over empty cycles between
    // its rows. After its own last row it is a gap while another series still has rows. Cycles
    // after the last row of all repeat the last point, gaps included. So "series ending early"
    // expects 1 and then gaps, while "month boundary" carries the 10 over midnight.
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> series;
        std::vector<Stored> rows;
        QDate d0;
        QTime t0;
        QDate d1;
        QTime t1;
        // The hourly averages leave gaps out. With an empty first series, the other gives (10 + 20
        // + 20 + 20) / 4 = 17.5 on the grid.
        std::vector<Form> forms;
    } cases[] = {
        {"offset starts",
         {{"#3 Feeder", rv}, {"Input", fr}},
         {{2024, 3, Row(15100100, 0, "0", "10")},
          {2024, 3, Row(15100200, 0, "0", "20")},
          {2024, 3, Row(15100200, 3, "2")},
          {2024, 3, Row(15100300, 0, "0", "30")},
          {2024, 3, Row(15100300, 3, "3")}},
         QDate(2024, 3, 15), QTime(10, 0), QDate(2024, 3, 15), QTime(10, 4),
         {{0, 0, {"24-03-15 10:01:00", "24-03-15 10:02:00", "24-03-15 10:03:00"}, {GAP, 2, 3}, {10, 20, 30}},
          {1, 0,
           {"24-03-15 10:01:00", "24-03-15 10:02:00", "24-03-15 10:03:00", "24-03-15 10:04:00"},
           {GAP, 2, 3, 3},
           {10, 20, 30, 30}},
          {0, 1, {"24-03-15 10:00:00"}, {2.5}, {20}}}},
        {"empty first series",
         {{"#20 Feeder", rv}, {"Input", fr}},
         {{2024, 3, Row(15100100, 0, "0", "10")}, {2024, 3, Row(15100200, 0, "0", "20")}},
         QDate(2024, 3, 15), QTime(10, 0), QDate(2024, 3, 15), QTime(10, 4),
         {{0, 0, {"24-03-15 10:01:00", "24-03-15 10:02:00"}, {GAP, GAP}, {10, 20}},
          {1, 0,
           {"24-03-15 10:01:00", "24-03-15 10:02:00", "24-03-15 10:03:00", "24-03-15 10:04:00"},
           {GAP, GAP, GAP, GAP},
           {10, 20, 20, 20}},
          {1, 1, {"24-03-15 10:00:00"}, {GAP}, {17.5}}}},
        {"series ending early",
         {{"#3 Feeder", rv}, {"Input", fr}},
         {{2024, 3, Row(15100100, 3, "1")},
          {2024, 3, Row(15100100, 0, "0", "10")},
          {2024, 3, Row(15100200, 0, "0", "20")},
          {2024, 3, Row(15100300, 0, "0", "30")}},
         QDate(2024, 3, 15), QTime(10, 0), QDate(2024, 3, 15), QTime(10, 4),
         {{0, 0, {"24-03-15 10:01:00", "24-03-15 10:02:00", "24-03-15 10:03:00"}, {1, GAP, GAP}, {10, 20, 30}},
          {1, 0,
           {"24-03-15 10:01:00", "24-03-15 10:02:00", "24-03-15 10:03:00", "24-03-15 10:04:00"},
           {1, GAP, GAP, GAP},
           {10, 20, 30, 30}}}},
        {"month boundary",
         {{"#3 Feeder", rv}, {"Input", fr}},
         {{2024, 1, Row(31235900, 3, "1")},
          {2024, 1, Row(31235900, 0, "0", "10")},
          {2024, 2, Row(1000000, 3, "2")},
          {2024, 2, Row(1000100, 3, "3")},
          {2024, 2, Row(1000100, 0, "0", "30")}},
         QDate(2024, 1, 31), QTime(23, 58), QDate(2024, 2, 1), QTime(0, 2),
         {{0, 0, {"24-01-31 23:59:00", "24-02-01 00:00:00", "24-02-01 00:01:00"}, {1, 2, 3}, {10, GAP, 30}},
          {1, 0,
           {"24-01-31 23:59:00", "24-02-01 00:00:00", "24-02-01 00:01:00", "24-02-01 00:02:00"},
           {1, 2, 3, 3},
           {10, 10, 30, 30}},
          {0, 1, {"24-01-31 23:00:00", "24-02-01 00:00:00"}, {1, 2.5}, {10, 30}}}},
        {"year boundary",
         {{"#3 Feeder", rv}, {"Input", fr}},
         {{2023, 12, Row(31235900, 0, "0", "10")},
          {2024, 1, Row(1000000, 3, "2")},
          {2024, 1, Row(1000000, 0, "0", "20")}},
         QDate(2023, 12, 31), QTime(23, 58), QDate(2024, 1, 1), QTime(0, 1),
         {{0, 0, {"23-12-31 23:59:00", "24-01-01 00:00:00"}, {GAP, 2}, {10, 20}},
          {1, 0, {"23-12-31 23:59:00", "24-01-01 00:00:00", "24-01-01 00:01:00"}, {GAP, 2, 2}, {10, 20, 20}},
          {0, 1, {"23-12-31 23:00:00", "24-01-01 00:00:00"}, {GAP, 2}, {10, 20}}}},
    };
    // Where a number is expected, a NaN fails as well, because its difference compares as not
    // smaller than the tolerance.
    auto same = [](double got, double want) { return std::isnan(want) ? std::isnan(got) : std::fabs(got - want) < 1e-5; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all("Trend");
        dialogs->messages.clear();
        // A case lists its rows in one sequence; they are grouped by year and month here because
        // each month is a file of its own.
        std::map<std::pair<int, int>, std::vector<orvi::TrendRow>> months;
        for (const auto& r : c.rows) months[{r.year, r.month}].push_back(r.row);
        for (const auto& [ym, rows] : months) WriteMonth(ym.first, ym.second, rows);
        Choose(c.series);
        Period(c.d0, c.t0, c.d1, c.t1);
        // The previous case left its last form selected, so the choices are put back before the
        // new search.
        Draw(0, 0, 0);
        Search();
        EXPECT_TRUE(dialogs->MessageTexts().isEmpty()) << dialogs->MessageTexts().join("|").toStdString();
        for (const auto& f : c.forms) {
            SCOPED_TRACE(testing::Message() << "form " << f.scale << f.unit);
            Draw(f.scale, f.unit, 0);
            EXPECT_EQ(Labels(), f.labels);
            const auto v0 = Values(0), v1 = Values(1);
            // Both lengths are asserted before the loop, which uses one index for all four lists.
            ASSERT_EQ(v0.size(), f.s0.size());
            ASSERT_EQ(v1.size(), f.s1.size());
            for (size_t i = 0; i < v0.size(); ++i) {
                EXPECT_TRUE(same(v0[i], f.s0[i])) << "series 0 point " << i << ": " << v0[i];
                EXPECT_TRUE(same(v1[i], f.s1[i])) << "series 1 point " << i << ": " << v1[i];
            }
        }
    }
}

// The time grid steps by the device's own cycle, below 5 s too.
TEST_F(TrendHistory, GridUsesTheDevicesOwnCycle) {
    // The cycle is changed on the frame's device after the view was opened, so the expected count
    // holds just if the search reads the cycle anew.
    frame->m_Device[0].nTrendMin = 0;
    frame->m_Device[0].nTrendSec = 2;
    WriteMonth(2024, 3, {Row(15100002, 3, "1"), Row(15100004, 3, "2"), Row(15100006, 3, "3")});
    Choose({{"#3 Feeder", "R V"}});
    Period(QDate(2024, 3, 15), QTime(10, 0, 0), QDate(2024, 3, 15), QTime(10, 0, 8));
    Search();
    // Eight seconds divided by the 2 s cycle give four points; the last has no row and repeats the
    // 3.
    EXPECT_EQ(view->m_nGridCount, 4);
    Draw(1, 0, 0);
    EXPECT_EQ(Labels(), (std::vector<std::string>{"24-03-15 10:00:02", "24-03-15 10:00:04", "24-03-15 10:00:06",
                                                  "24-03-15 10:00:08"}));
    EXPECT_EQ(Values(0), (std::vector<double>{1, 2, 3, 3}));
}

// A writer killed inside its transaction leaves a hot journal: the search rolls
// it back and draws every committed row and none of the lost transaction.
TEST_F(TrendHistory, MonthWithAHotJournalIsReadWithItsCommittedRows) {
    std::vector<orvi::TrendRow> committed;
    // One row per minute from 10:00 to 10:29. Adding m * 100 moves the minutes digits and stays a
    // valid time because m is below 60.
    for (int m = 0; m < 30; ++m) committed.push_back(Row(15100000 + m * 100, 3, std::to_string(m + 1)));
    WriteMonth(2024, 3, committed);
    const fs::path file = orvi::TrendDatabase::MonthFile(0, 2024, 3);
    // WriteMonth has closed its connection by now, so the child doesn't inherit an open one; it
    // opens its own.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The recorder's writer with a tiny cache, so the file itself is
        // changed before the transaction ends; then the process dies.
        orvi::TrendDatabase db;
        db.Open(file);
        // With room for two pages, SQLite must write changed pages to the database file before the
        // commit, and the journal with their old content before that. With the normal cache the
        // file might stay untouched and nothing would need rolling back.
        db.Db().Exec("PRAGMA cache_size = 2");
        db.BeginWrite();
        for (int m = 0; m < 2000; ++m) {
            orvi::TrendRow r = Row(15110000 + m, 3, "999");
            // Filling all columns makes each row large, so 2000 rows exceed the small cache many
            // times over.
            for (auto& v : r.strData) v = "123456.75";
            db.InsertRow(r);
        }
        // _exit runs no destructors, so the transaction is neither committed nor rolled back and
        // the journal stays behind. It also keeps the child from running the rest of the test
        // program.
        _exit(0);
    }
    int status = 0;
    // The child must have ended before the search, since its locks would still mark the journal as
    // being in use.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    fs::path journal = file;
    journal += "-journal";
    ASSERT_TRUE(fs::exists(journal)) << "the killed writer left its journal";
    // An empty journal would not be rolled back, so the name alone doesn't prove the case.
    ASSERT_GT(fs::file_size(journal), 0u);

    Choose({{"#3 Feeder", "R V"}});
    Period(QDate(2024, 3, 15), QTime(0, 0), QDate(2024, 3, 16), QTime(0, 0));
    Search();
    EXPECT_TRUE(dialogs->MessageTexts().isEmpty()) << dialogs->MessageTexts().join("|").toStdString();
    Draw(0, 0, 0);
    std::vector<double> want;
    for (int m = 0; m < 30; ++m) want.push_back(m + 1);
    // Exactly 1 to 30: a 123456.75 would come from the lost transaction, and a missing number
    // would be a committed row lost in the rollback.
    EXPECT_EQ(Values(0), want);
    EXPECT_EQ(Labels().front(), "24-03-15 10:00:00");
    EXPECT_EQ(Labels().back(), "24-03-15 10:29:00");
}

// The scale picked while a search runs is the one its result is drawn with.
TEST_F(TrendHistory, ScalePickedDuringTheSearchDrawsItsResult) {
    WriteMonth(2023, 12, {Row(31235800, 3, "1.5"), Row(31235930, 3, "2.5")});
    WriteMonth(2024, 1, {Row(1000030, 3, "3.5"), Row(1000200, 3, "4.5")});
    Choose({{"#3 Feeder", "R V"}});
    // Ten minutes, so the search is still waiting for January when the scale is picked, however
    // slow the machine is.
    view->m_nBusyTimeoutMs = 600000;
    Period(QDate(2023, 12, 31), QTime(23, 57, 0), QDate(2024, 1, 1), QTime(0, 3, 0));
    orvi::SqliteDb writer;  // January waits for a writer until the pick is made
    writer.Open(orvi::TrendDatabase::MonthFile(0, 2024, 1), 100);
    writer.Exec("BEGIN EXCLUSIVE TRANSACTION");
    QTest::mouseClick(view->m_btnSearch, Qt::LeftButton);
    // Confirms that the pick below happens during the search; otherwise it would be an ordinary
    // redraw.
    ASSERT_TRUE(view->IsSearching());
    userinput::ChooseInList(view->m_comboScale, 1);
    EXPECT_EQ(view->m_comboScale->currentText(), "Non-Linear Scale");
    // Ending the transaction frees January, and the waiting search goes on by itself.
    writer.Exec("ROLLBACK");
    WaitForSearch();
    EXPECT_EQ(view->m_nRowCount, 4);
    // Six labels from four rows show the grid form, so the new scale was used without another pick
    // after the search.
    EXPECT_EQ(Labels(), (std::vector<std::string>{"23-12-31 23:58:00", "23-12-31 23:59:00", "23-12-31 23:59:30",
                                                  "24-01-01 00:00:30", "24-01-01 00:02:00", "24-01-01 00:03:00"}));
}

// With the frame's timers running: a long search over generated month files
// (one of them held by a writer, as the recorder may) shows its progress while
// the timers keep firing; Cancel ends it, the view searches again, and closing
// the view in the middle of a search ends the search with it.
class TrendHistoryBeside : public TrendHistory {
protected:
    bool StartTimers() const override { return true; }
};

TEST_F(TrendHistoryBeside, LongSearchShowsProgressKeepsTheWindowAliveAndCancels) {
    for (int month = 1; month <= 6; ++month) {
        std::vector<orvi::TrendRow> rows;
        // 28 days exist in each month, so the six files hold the same number of rows: 28 * 24 =
        // 672.
        for (int d = 1; d <= 28; ++d)
            for (int h = 0; h < 24; ++h) rows.push_back(Row(d * 1000000 + h * 10000, 3, std::to_string(month * 100 + h)));
        WriteMonth(2023, month, rows);
    }
    int ticks = 0;
    // Timers that are not running are left out, so the counter moves just when a running timer is
    // served by the event loop.
    for (QTimer* t : frame->findChildren<QTimer*>())
        if (t->isActive()) QObject::connect(t, &QTimer::timeout, [&ticks] { ++ticks; });
    ASSERT_GT(frame->findChildren<QTimer*>().size(), 0);

    Choose({{"#3 Feeder", "R V"}});
    view->m_nBusyTimeoutMs = 600000;
    Period(QDate(2023, 1, 1), QTime(0, 0), QDate(2023, 6, 30), QTime(0, 0));
    const auto held = orvi::TrendDatabase::MonthFile(0, 2023, 4);
    // The second round repeats the first on the same view, so whatever a cancelled search leaves
    // behind would show here.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        orvi::SqliteDb writer;
        writer.Open(held, 100);
        writer.Exec("BEGIN EXCLUSIVE TRANSACTION");

        QTest::mouseClick(view->m_btnSearch, Qt::LeftButton);
        ASSERT_TRUE(view->IsSearching());
        EXPECT_TRUE(view->m_progressSearch->isVisible());
        EXPECT_TRUE(view->m_btnCancel->isVisible());
        EXPECT_FALSE(view->m_btnSearch->isEnabled());
        // The period touches six months, and progress counts months, not rows.
        EXPECT_EQ(view->m_progressSearch->maximum(), 6);
        // January to March are read; April waits for the writer.
        for (int i = 0; i < 20000 && view->m_progressSearch->value() < 3; ++i) QTest::qWait(5);
        // April is locked, so the value can't pass 3 while the writer holds its transaction.
        EXPECT_EQ(view->m_progressSearch->value(), 3);
        const int before = ticks;
        // Three more timer ticks must arrive while the search waits. If the wait took place on the
        // window's thread, none could.
        for (int i = 0; i < 20000 && ticks < before + 3; ++i) QTest::qWait(5);
        EXPECT_GE(ticks, before + 3) << "the frame's timers fire during the search";
        EXPECT_TRUE(view->IsSearching());

        QTest::mouseClick(view->m_btnCancel, Qt::LeftButton);
        // The writer still holds April here and the busy time is ten minutes, longer than this
        // helper waits, so Cancel has to break off the wait for the lock.
        WaitForSearch();
        EXPECT_FALSE(view->m_progressSearch->isVisible());
        EXPECT_FALSE(view->m_btnCancel->isVisible());
        EXPECT_TRUE(view->m_btnSearch->isEnabled());
        EXPECT_TRUE(dialogs->MessageTexts().isEmpty()) << dialogs->MessageTexts().join("|").toStdString();
        // January to March had been read, but their rows are dropped with the search.
        EXPECT_EQ(view->m_nRowCount, 0) << "a cancelled search draws nothing";
        writer.Exec("ROLLBACK");
    }

    // Usable again: the same search runs to its end.
    Search();
    EXPECT_TRUE(dialogs->MessageTexts().isEmpty()) << dialogs->MessageTexts().join("|").toStdString();
    // 4032 rows, with April included now that the writer has let go.
    EXPECT_EQ(view->m_nRowCount, 6 * 28 * 24);
    Draw(0, 0, 0);
    EXPECT_EQ(view->m_Chart->PointCount(), view->m_nRowCount);
    EXPECT_EQ(Labels().front(), "23-01-01 00:00:00");
    EXPECT_EQ(Labels().back(), "23-06-28 23:00:00");

    // Closing the view while its search waits ends the search with the view.
    orvi::SqliteDb writer;
    writer.Open(held, 100);
    writer.Exec("BEGIN EXCLUSIVE TRANSACTION");
    QTest::mouseClick(view->m_btnSearch, Qt::LeftButton);
    ASSERT_TRUE(view->IsSearching());
    // A QPointer turns null when its object is deleted, which lets the test see the deletion
    // without touching freed memory.
    QPointer<QWidget> window = view->parentWidget();
    // The view may sit deeper than directly inside the MDI window, so the window that contains it
    // is looked up; its parent is the fallback.
    for (QMdiSubWindow* sub : frame->MdiArea()->subWindowList())
        if (sub->widget() == view || sub->isAncestorOf(view)) window = sub;
    ASSERT_NE(window, nullptr);
    QPointer<CDlgWaveFormVDK_History> watched = view;
    window->close();
    // Closing may delete the view later through the event loop, so events are run until the
    // pointer turns null.
    for (int i = 0; i < 1000 && watched; ++i) QTest::qWait(5);
    EXPECT_TRUE(watched.isNull()) << "the view is gone";
    // The document must drop the closed view too, or a later lookup would return a deleted object.
    EXPECT_EQ(TheDocument().View(0, VIEW_HISTORY), nullptr);
    // The fixture's pointer would otherwise name an object that no longer exists.
    view = nullptr;
    // Released last on purpose: the view and its search had to end while April was still locked.
    writer.Exec("ROLLBACK");
}

}  // namespace
