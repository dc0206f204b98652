// The "Device Add/Remove" dialog on its own and through the main frame: rows,
// ADD, DELETE, cell edits, the setting-file pick, names refused, OK and Cancel,
// and the state and files kept by device index following their device.

#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTableView>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "ModalDriver.h"
#include "ShellTestSupport.h"
#include "TreeTestSupport.h"
#include "app/DlgFontSize.h"
#include "app/DlgOrviComSetting.h"
#include "app/ORVI_UtilityDoc.h"
#include "app/ViewKinds.h"
#include "comm/DeviceState.h"
#include "comm/PollTables.h"
#include "platform/GridCtrl.h"
#include "settings/MainSetting3100.h"
#include "settings/SettingBlock3500.h"
#include "support/UserInput.h"

namespace {

using Dlg = CDlgOrviComSetting;

// Exercises the device list dialog, which edits its own copy of the list and writes it back on OK.
// The AddRemoveTest cases fill a CDeviceList with Add and then open the dialog straight on it; the
// AddRemoveFrame cases use the menu action with a ModalDriver ready beforehand, and look at the
// saved file, the connections, the open windows and the state kept by device index. Grid row 0 is
// the heading, so row r shows the record at index r - 1. StateAt and PutState read and write the
// same per-index state, which lets a test mark a device and find it again after its index has
// changed.
class AddRemoveTest : public ::testing::Test {
protected:
    void SetUp() override {
        dialogs = new orvi::ScriptedDialogs;
        orvi::SetDialogs(std::unique_ptr<orvi::DialogLayer>(dialogs));
        list.ApplyConstructorDefaults();
    }
    void TearDown() override { orvi::SetDialogs(nullptr); }

    // Fills the next slot and returns a reference for the fields a test wants to change. Other
    // fields are not reset, so a slot used a second time keeps what was in it. The caller keeps
    // the count below the size of the array.
    DeviceRecord& Add(const std::string& name, int type, const std::string& ip = "127.0.0.1", int id = 1) {
        DeviceRecord& r = list.m_Device[static_cast<size_t>(list.m_nDeviceCount++)];
        r.strName = name;
        r.nType = type;
        r.strIp = ip;
        r.nId = id;
        return r;
    }

    // Needs both signs, a cell that refuses editing and the disabled background, so a cell that is
    // only painted or only locked does not count.
    static bool Disabled(const CGridCtrl& g, int row, int col) {
        return !g.IsCellEditable(row, col) && g.GetItemBkColour(row, col) == Dlg::DISABLED_BK;
    }
    // Does not ask whether the cell is editable: the setting file cell of a meter looks enabled
    // but is filled by a file pick and not by typing. Tests that need editing check it separately.
    static bool Enabled(const CGridCtrl& g, int row, int col) {
        return g.GetItemBkColour(row, col) == QColor(Qt::white) &&
               (g.GetItemState(row, col) & (GVIS_FIXEDROW | GVIS_FIXEDCOL)) == 0;
    }
    // The dialog on the screen, so that its cells and buttons take clicks.
    static void Show(Dlg& dlg) {
        dlg.show();
        // Lets Qt finish the pending layout and paint events, so that later clicks meet the cells
        // where they are drawn.
        QApplication::processEvents();
    }
    // A text typed into a cell, or an entry picked from a drop-down cell.
    static void Edit(Dlg& dlg, int row, int col, const QString& text) {
        userinput::EnterInCell(*dlg.m_Grid, row, col, text);
    }

    CDeviceList list;
    orvi::ScriptedDialogs* dialogs = nullptr;
};

}  // namespace

TEST_F(AddRemoveTest, RowsShowTheDevicesAndTheirCells) {
    DeviceRecord& meter = Add("Meter A", DEV_3500);
    meter.strCsvFile = "/data/a.csv";
    meter.nFileRead = 1;
    meter.nTrend = 1;
    meter.nTrendMin = 2;
    meter.nTrendSec = 30;
    meter.nFileSave = 1;
    DeviceRecord& motor = Add("Motor B", DEV_5200);
    // The motor monitor has a path in its record so that the blank file cell expected below shows
    // the path being hidden, not merely absent.
    motor.strCsvFile = "/data/b.csv";
    motor.nTrend = 7;  // neither 0 nor 1: "N"
    Add("Meter C", 9);  // no such type: the first option

    Dlg dlg(list);
    const CGridCtrl& g = *dlg.m_Grid;
    EXPECT_EQ(dlg.windowTitle(), "Device Add/Remove");
    ASSERT_EQ(g.GetRowCount(), 4);
    ASSERT_EQ(g.GetColumnCount(), 9);
    EXPECT_EQ(g.GetFixedRowCount(), 1);
    EXPECT_EQ(g.GetFixedColumnCount(), 1);
    const char* headings[] = {"Num",        "Device Name",       "DeviceType",        "Default setting File",
                              "File Read",  "Historical Trend",  "Storage Cycle Min", "Storage Cycle Sec",
                              "Log File Save"};
    const int widths[] = {50, 170, 110, 250, 70, 120, 100, 100, 120};
    for (int c = 0; c < 9; ++c) {
        EXPECT_EQ(g.GetItemText(0, c), headings[c]);
        // A lower bound, since the width depends on the font: a heading longer than the set width
        // makes its column grow.
        EXPECT_GE(g.GetColumnWidth(c), widths[c]);  // wider where the heading needs it
    }
    EXPECT_EQ(g.GetRowHeight(1), 32);
    EXPECT_EQ(g.GetItemOptions(1, Dlg::COL_TYPE),
              (QStringList{"reserve1", "reserve2", "Hask TZR", "reserve3", "reserve4", "reserve5"}));
    EXPECT_EQ(g.GetItemComboStyle(1, Dlg::COL_TYPE), CBS_DROPDOWNLIST);
    EXPECT_EQ(g.GetItemOptions(1, Dlg::COL_TREND), (QStringList{"N", "Y"}));

    // A motor monitor shows blanks for file and file read. Trends that are off show "N" and blank
    // cycle cells, whatever the record holds. Type 9 falls back to the first option, reserve1, and
    // its file cells are blank like those of the motor monitor.
    const QStringList rows[] = {
        {"1", "Meter A", "Hask TZR", "/data/a.csv", "Y", "Y", "2", "30", "Y"},
        {"2", "Motor B", "reserve2", "", "", "N", "", "", "N"},
        {"3", "Meter C", "reserve1", "", "", "N", "", "", "N"},
    };
    for (int r = 1; r <= 3; ++r)
        for (int c = 0; c < 9; ++c) EXPECT_EQ(g.GetItemText(r, c), rows[r - 1][c]) << r << "," << c;
    for (int c : {Dlg::COL_NAME, Dlg::COL_TYPE, Dlg::COL_FILE_READ, Dlg::COL_TREND, Dlg::COL_TREND_MIN,
                  Dlg::COL_TREND_SEC, Dlg::COL_FILE_SAVE})
        EXPECT_TRUE(Enabled(g, 1, c) && g.IsCellEditable(1, c)) << c;
    // Checked apart from the loop above because this cell is enabled without being editable.
    EXPECT_TRUE(Enabled(g, 1, Dlg::COL_FILE));
    for (int c : {Dlg::COL_FILE, Dlg::COL_FILE_READ, Dlg::COL_TREND_MIN, Dlg::COL_TREND_SEC})
        EXPECT_TRUE(Disabled(g, 2, c)) << c;
    EXPECT_EQ(dlg.DeviceCount(), 3);
}

TEST_F(AddRemoveTest, AddAppendsADeviceWithTheDefaultsAndStopsAt200) {
    Add("One", DEV_3500);
    Add("Two", DEV_3500);
    // With two devices in the list, ADD takes index 2. The leftovers there, a motor type, a path
    // and odd flag values, must not show up in the new device.
    DeviceRecord& slot = list.m_Device[2];  // an unused slot with leftovers
    slot.strCsvFile = "/old.csv";
    slot.nFileRead = 1;
    slot.nTrend = -1;
    slot.nFileSave = -3;
    slot.nType = DEV_5200;

    Dlg dlg(list);
    dlg.m_btnAdd->click();
    const CGridCtrl& g = *dlg.m_Grid;
    ASSERT_EQ(g.GetRowCount(), 4);
    EXPECT_EQ(dlg.DeviceCount(), 3);
    // The name is built from the new row number, and the type is that of DEV_3500 instead of the
    // leftover DEV_5200. Trends are off, so the cycle cells are blank and disabled, while the file
    // cells are open as for any meter of this type.
    const QStringList expected = {"3", "Device_3", "Hask TZR", "", "N", "N", "", "", "N"};
    for (int c = 0; c < 9; ++c) EXPECT_EQ(g.GetItemText(3, c), expected[c]) << c;
    EXPECT_TRUE(Enabled(g, 3, Dlg::COL_FILE));
    EXPECT_TRUE(Enabled(g, 3, Dlg::COL_FILE_READ));
    EXPECT_TRUE(Disabled(g, 3, Dlg::COL_TREND_MIN));
    EXPECT_TRUE(Disabled(g, 3, Dlg::COL_TREND_SEC));
    // The dialog's own record has to be reset as well as the cells, otherwise OK would store
    // leftovers that the grid does not show.
    const DeviceRecord& added = dlg.Record(2);
    EXPECT_EQ(added.nType, DEV_3500);
    EXPECT_EQ(added.strCsvFile, "");
    EXPECT_EQ(added.nFileRead, 0);
    EXPECT_EQ(added.nTrend, 0);
    EXPECT_EQ(added.nFileSave, 0);

    dlg.m_btnOk->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // The count in the list grows at OK, not at ADD, because the dialog works on its copy until
    // then.
    EXPECT_EQ(list.m_nDeviceCount, 3);
    EXPECT_EQ(list.m_Device[2].strName, "Device_3");
    EXPECT_EQ(list.m_Device[2].nType, DEV_3500);

    // A full list takes no more.
    list.m_nDeviceCount = MAX_DEVICE;
    Dlg full(list);
    Show(full);
    userinput::ClickWidget(full.m_btnAdd);
    EXPECT_EQ(full.DeviceCount(), MAX_DEVICE);
    EXPECT_EQ(full.m_Grid->GetRowCount(), MAX_DEVICE + 1);
}

TEST_F(AddRemoveTest, OkStoresEveryRowsNameTypeAndCycle) {
    struct Cycle {
        const char* min;
        const char* sec;
        int storedMin;
        int storedSec;
    };
    // The number is taken from the start of the text: " 7x" gives 7, while "abc" and an empty text
    // give 0. A negative number passes as it is, so "-2" is stored as -2.
    const Cycle cycles[] = {{"5", "abc", 5, 0}, {" 7x", "", 7, 0}, {"-2", "12", -2, 12}};
    for (const Cycle& c : cycles) {
        SCOPED_TRACE(std::string(c.min) + "/" + c.sec);
        list.m_nDeviceCount = 0;
        // Trends are on so that the cycle cells accept typing. Slot 0 is used again in each pass
        // and still holds the cycle of the pass before, so the 0 for an empty text must really be
        // written.
        Add("M", DEV_3500).nTrend = 1;
        Dlg dlg(list);
        Show(dlg);
        Edit(dlg, 1, Dlg::COL_TREND_MIN, c.min);
        Edit(dlg, 1, Dlg::COL_TREND_SEC, c.sec);
        // The cell keeps the text as typed, and the conversion to a number happens at OK.
        EXPECT_EQ(dlg.m_Grid->GetItemText(1, Dlg::COL_TREND_MIN), c.min);
        EXPECT_EQ(dlg.m_Grid->GetItemText(1, Dlg::COL_TREND_SEC), c.sec);
        userinput::ClickWidget(dlg.m_btnOk);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(list.m_Device[0].nTrendMin, c.storedMin);
        EXPECT_EQ(list.m_Device[0].nTrendSec, c.storedSec);
    }

    // Every model keeps its type; motor monitors lose their setting file.
    list.m_nDeviceCount = 0;
    // Each type goes from the record to an entry of the drop-down and back at OK, so a wrong
    // pairing in either direction gives a different type. Every record gets a file, which makes
    // its loss on the two motor types visible.
    for (int type : {DEV_3600, DEV_5200, DEV_3100, DEV_3512, DEV_5000, DEV_3500}) {
        DeviceRecord& r = Add("T" + std::to_string(type), type);
        r.strCsvFile = "/s.csv";
        r.nFileRead = 1;
    }
    Dlg dlg(list);
    Show(dlg);
    Edit(dlg, 1, Dlg::COL_NAME, "Renamed");
    userinput::ClickWidget(dlg.m_btnOk);
    EXPECT_EQ(list.m_Device[0].strName, "Renamed");
    const int types[] = {DEV_3600, DEV_5200, DEV_3100, DEV_3512, DEV_5000, DEV_3500};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list.m_Device[static_cast<size_t>(i)].nType, types[i]);
        const bool motor = types[i] == DEV_5000 || types[i] == DEV_5200;
        EXPECT_EQ(list.m_Device[static_cast<size_t>(i)].strCsvFile, motor ? "" : "/s.csv");
        EXPECT_EQ(list.m_Device[static_cast<size_t>(i)].nFileRead, motor ? 0 : 1);
    }
}

TEST_F(AddRemoveTest, DeleteTakesTheWholeRecordAndTheNextDevicesMoveUp) {
    Add("A", DEV_3500, "10.0.0.1", 11);
    // The middle device is a motor monitor with disabled file cells and the one after it is a
    // meter, so the row that moves up must bring its cell colours along with its texts.
    DeviceRecord& b = Add("B", DEV_5200, "10.0.0.2", 12);
    b.nTrend = 1;
    DeviceRecord& c = Add("C", DEV_3600, "10.0.0.3", 13);
    c.strCsvFile = "/c.csv";
    c.nComPort = 7;
    c.nTrend = 1;
    c.nTrendMin = 4;

    Dlg dlg(list);
    Show(dlg);
    // DELETE without a selected row must do nothing, in particular not remove the first device.
    userinput::ClickWidget(dlg.m_btnDelete);  // nothing selected yet
    EXPECT_EQ(dlg.DeviceCount(), 3);
    Edit(dlg, 3, Dlg::COL_NAME, "C renamed");  // an edit before the delete moves with its row
    // The click selects the row that DELETE takes. Row 2 is the record at index 1.
    userinput::ClickCell(*dlg.m_Grid, 2, Dlg::COL_NAME);
    EXPECT_EQ(dlg.SelectedRow(), 2);
    userinput::ClickWidget(dlg.m_btnDelete);

    const CGridCtrl& g = *dlg.m_Grid;
    ASSERT_EQ(g.GetRowCount(), 3);
    EXPECT_EQ(g.GetItemText(1, Dlg::COL_NUM), "1");
    EXPECT_EQ(g.GetItemText(2, Dlg::COL_NUM), "2");
    EXPECT_EQ(g.GetItemText(2, Dlg::COL_NAME), "C renamed");
    EXPECT_EQ(g.GetItemText(2, Dlg::COL_TYPE), "reserve5");
    EXPECT_EQ(g.GetItemText(2, Dlg::COL_FILE), "/c.csv");
    EXPECT_EQ(g.GetItemText(2, Dlg::COL_TREND_MIN), "4");
    // This row belonged to the motor monitor before, where the same cell was disabled.
    EXPECT_TRUE(Enabled(g, 2, Dlg::COL_FILE));

    // A click on the heading replaces the earlier selection by row 0, which DELETE has to treat
    // like no selection.
    userinput::ClickHeading(*dlg.m_Grid, Dlg::COL_NAME);  // the heading row holds no device
    EXPECT_EQ(dlg.SelectedRow(), 0);
    userinput::ClickWidget(dlg.m_btnDelete);
    EXPECT_EQ(dlg.DeviceCount(), 2);

    userinput::ClickWidget(dlg.m_btnOk);
    ASSERT_EQ(list.m_nDeviceCount, 2);
    EXPECT_EQ(list.m_Device[0].strName, "A");
    EXPECT_EQ(list.m_Device[0].strIp, "10.0.0.1");
    EXPECT_EQ(list.m_Device[0].nId, 11);
    EXPECT_EQ(list.m_Device[1].strName, "C renamed");
    // Address, id and serial port have no column in the grid. Finding them under the new index
    // shows that the whole record moved and not just the visible cells.
    EXPECT_EQ(list.m_Device[1].strIp, "10.0.0.3");
    EXPECT_EQ(list.m_Device[1].nId, 13);
    EXPECT_EQ(list.m_Device[1].nComPort, 7);
    EXPECT_EQ(list.m_Device[1].nType, DEV_3600);
    EXPECT_EQ(list.m_Device[1].strCsvFile, "/c.csv");
    EXPECT_EQ(list.m_Device[1].nTrendMin, 4);
    // B is gone, also from the slot the list no longer uses.
    for (const DeviceRecord& r : list.m_Device) EXPECT_NE(r.strName, "B");
}

TEST_F(AddRemoveTest, CellEditsAndTheFilePickChangeOnlyTheDialogsCopy) {
    DeviceRecord& meter = Add("Meter", DEV_3500);
    meter.strCsvFile = "/m.csv";
    meter.nTrendMin = 3;
    meter.nTrendSec = 15;
    Add("Motor", DEV_5000);
    // A full copy taken before the dialog opens, for comparison both while the edits are pending
    // and after Cancel.
    const CDeviceList before = list;

    Dlg dlg(list);
    Show(dlg);
    const CGridCtrl& g = *dlg.m_Grid;
    // Type to a motor monitor and back.
    Edit(dlg, 1, Dlg::COL_TYPE, "reserve1");
    // Choosing a motor type only blanks the cell. The dialog's record keeps the path, which is why
    // it returns when a meter type is chosen two steps later; the loss becomes final at OK.
    EXPECT_EQ(g.GetItemText(1, Dlg::COL_FILE), "");
    EXPECT_TRUE(Disabled(g, 1, Dlg::COL_FILE_READ));
    Edit(dlg, 1, Dlg::COL_TYPE, "reserve4");
    EXPECT_EQ(g.GetItemText(1, Dlg::COL_FILE), "/m.csv");
    EXPECT_EQ(g.GetItemText(1, Dlg::COL_FILE_READ), "N");
    EXPECT_TRUE(Enabled(g, 1, Dlg::COL_FILE_READ));
    // Trends on: the record's cycle shows.
    Edit(dlg, 1, Dlg::COL_TREND, "Y");
    // The cycle was in the record all along and was hidden while trends were off. Switching them
    // on brings back 3 and 15 instead of blanks.
    EXPECT_EQ(g.GetItemText(1, Dlg::COL_TREND_MIN), "3");
    EXPECT_EQ(g.GetItemText(1, Dlg::COL_TREND_SEC), "15");
    EXPECT_TRUE(Enabled(g, 1, Dlg::COL_TREND_MIN));
    // The Y/N choices reach the dialog's own record at once, before OK.
    EXPECT_EQ(dlg.Record(0).nTrend, 1);
    Edit(dlg, 1, Dlg::COL_FILE_READ, "Y");
    Edit(dlg, 1, Dlg::COL_FILE_SAVE, "Y");
    EXPECT_EQ(dlg.Record(0).nFileRead, 1);
    EXPECT_EQ(dlg.Record(0).nFileSave, 1);

    // Column 3 of a meter row picks the file; of a motor row nothing.
    dialogs->fileAnswers = {QString("/picked/new.csv")};
    userinput::ClickCell(*dlg.m_Grid, 1, Dlg::COL_FILE);
    ASSERT_EQ(dialogs->files.size(), 1u);
    const orvi::FileRequest& request = dialogs->files.front();
    EXPECT_FALSE(request.save);
    EXPECT_EQ(request.title, "DB Open");
    EXPECT_EQ(request.defaultExt, "csv");
    EXPECT_EQ(request.initialName, "*.csv");
    EXPECT_EQ(request.filter, "csv Files(*.csv)|*.csv|All Files(*.*)|*.*|");
    EXPECT_EQ(g.GetItemText(1, Dlg::COL_FILE), "/picked/new.csv");
    EXPECT_EQ(dlg.Record(0).strCsvFile, "/picked/new.csv");
    EXPECT_FALSE(g.IsCellEditable(1, Dlg::COL_FILE)) << "picked, never typed";
    userinput::ClickCell(*dlg.m_Grid, 2, Dlg::COL_FILE);
    // Still one request: the click on the motor row opened no file dialog.
    EXPECT_EQ(dialogs->files.size(), 1u);

    // Nothing reached the list.
    EXPECT_EQ(list.m_Device, before.m_Device);
    dlg.m_btnCancel->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(list.m_Device, before.m_Device);
    EXPECT_EQ(list.m_nDeviceCount, before.m_nDeviceCount);
}

class AddRemoveFrame : public ::testing::Test, public ShellFixture {
protected:
    // Gives an empty array when the file cannot be opened. A test that compares two results must
    // first check that one is not empty, or two failed reads would count as equal.
    QByteArray ConfigBytes() const {
        QFile file(QString::fromStdString(configPath));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(AddRemoveFrame, OkSavesTheListAndReconnectsEveryDevice) {
    WriteConfig(configPath, {{"A", DEV_3500, "127.0.0.1", 502}, {"B", DEV_5200}, {"C", DEV_3600}});
    auto frame = MakeFrame();
    // The frame is made without connecting, so the threads found running later were started by OK.
    ASSERT_FALSE(frame->Connections().IsStarted(0));

    ModalDriver<CDlgOrviComSetting> driver([](CDlgOrviComSetting* dlg) {
        userinput::ClickCell(*dlg->m_Grid, 2, CDlgOrviComSetting::COL_NAME);
        userinput::ClickWidget(dlg->m_btnDelete);
        userinput::ClickWidget(dlg->m_btnOk);
    });
    frame->Action(ID_DEVICE_ADD_REMOVE)->trigger();
    ASSERT_EQ(driver.Seen(), 1);

    EXPECT_EQ(frame->m_nDeviceCount, 2);
    CDeviceList reread;
    reread.LoadConfig(configPath);
    ASSERT_EQ(reread.m_nDeviceCount, 2);
    // Read back through a separate list, which proves that the change is in the file and not just
    // in the frame's memory.
    EXPECT_EQ(reread.m_Device[0].strName, "A");
    EXPECT_EQ(reread.m_Device[1].strName, "C");
    EXPECT_EQ(reread.m_Device[1].nType, DEV_3600);
    EXPECT_TRUE(frame->Connections().IsStarted(0));
    EXPECT_TRUE(frame->Connections().IsStarted(1));
    // Two devices are left, so index 2, where C was before, must have no connection.
    EXPECT_FALSE(frame->Connections().IsStarted(2));
    EXPECT_TRUE(frame->Connections().AutoReconnect());
}

// The dialog as the Device menu opens it, at its own size: every column
// heading is drawn whole (the grid draws a cell's text 3 px in from each side),
// the grid scrolling sideways rather than cutting a heading.
TEST_F(AddRemoveFrame, EveryHeadingShowsWholeAtTheDialogsSize) {
    WriteConfig(configPath, {{"A", DEV_3500, "127.0.0.1", 502}, {"B", DEV_5200}});
    auto frame = MakeFrame();
    ModalDriver<CDlgOrviComSetting> driver([](CDlgOrviComSetting* dlg) {
        QApplication::processEvents();
        const CGridCtrl& g = *dlg->m_Grid;
        const QFontMetrics fm(g.font());
        QTableView* view = g.View();
        // The c - 1 used below holds only with one fixed column: grid column 1 is section 0 of the
        // horizontal header.
        ASSERT_EQ(g.GetFixedColumnCount(), 1);
        for (int c = 0; c < g.GetColumnCount(); ++c) {
            // The fixed column is drawn beside the rows, the others over their sections.
            const int width = c == 0 ? view->verticalHeader()->width() : view->horizontalHeader()->sectionSize(c - 1);
            const QString heading = g.GetItemText(0, c);
            // The 2 * 3 is the 3 px margin on both sides: a heading 80 px wide needs a column of
            // at least 86 px.
            EXPECT_LE(fm.horizontalAdvance(heading) + 2 * 3, width) << "\"" << heading.toStdString() << "\" is cut";
        }
        dlg->m_btnCancel->click();
    });
    frame->Action(ID_DEVICE_ADD_REMOVE)->trigger();
    ASSERT_EQ(driver.Seen(), 1);
}

TEST_F(AddRemoveFrame, CancelAfterEditsLeavesRecordsAndFileUnchanged) {
    WriteConfig(configPath, {{"A", DEV_3500}, {"B", DEV_5200}, {"C", DEV_3100}});
    auto frame = MakeFrame();
    const QByteArray file = ConfigBytes();
    ASSERT_FALSE(file.isEmpty());
    const auto records = frame->m_Device;

    // Answers the file pick that the click on the file cell makes inside the driver.
    dialogs->fileAnswers = {QString("/x.csv")};
    ModalDriver<CDlgOrviComSetting> driver([](CDlgOrviComSetting* dlg) {
        userinput::ClickWidget(dlg->m_btnAdd);
        userinput::ChooseInCell(*dlg->m_Grid, 1, CDlgOrviComSetting::COL_TREND, "Y");
        EXPECT_EQ(dlg->Record(0).nTrend, 1);
        userinput::ClickCell(*dlg->m_Grid, 1, CDlgOrviComSetting::COL_FILE);
        EXPECT_EQ(dlg->Record(0).strCsvFile, "/x.csv");
        userinput::ClickCell(*dlg->m_Grid, 2, CDlgOrviComSetting::COL_NAME);
        userinput::ClickWidget(dlg->m_btnDelete);
        // One added and one deleted bring the count back to 3, the number in the file. An
        // unchanged count therefore proves little after Cancel, and the records themselves are
        // compared as well.
        EXPECT_EQ(dlg->DeviceCount(), 3);
        userinput::ClickWidget(dlg->m_btnCancel);
    });
    frame->Action(ID_DEVICE_ADD_REMOVE)->trigger();
    ASSERT_EQ(driver.Seen(), 1);

    EXPECT_EQ(frame->m_nDeviceCount, 3);
    EXPECT_EQ(frame->m_Device, records);
    EXPECT_EQ(ConfigBytes(), file);
    // Cancel must not reconnect either: the frame had no threads before the dialog and has none
    // after it.
    EXPECT_FALSE(frame->Connections().IsStarted(0));
}

TEST_F(AddRemoveTest, ANameThatCannotBeAFolderNameIsRefusedAtOk) {
    Add("A", DEV_3500);
    Add("B", DEV_3500);
    Dlg dlg(list);
    Show(dlg);
    // A slash, a backslash and ".." cannot serve as one plain folder name. The same dialog is used
    // for all three, since a refused OK leaves it open with the text still in the cell.
    for (const QString bad : {"Pump/1", "..", "a\\b"}) {
        SCOPED_TRACE(bad.toStdString());
        dialogs->messages.clear();
        Edit(dlg, 2, Dlg::COL_NAME, bad);
        dlg.m_btnOk->click();
        ASSERT_EQ(dialogs->MessageTexts().size(), 1);
        // The message counts devices from 1, so the record at index 1 is "Device 2".
        EXPECT_TRUE(dialogs->MessageTexts()[0].startsWith("Device 2: the name \"" + bad + "\" cannot be used."))
            << dialogs->MessageTexts()[0].toStdString();
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(list.m_Device[1].strName, "B") << "nothing is stored";
    }
    dialogs->messages.clear();
    // Blanks and brackets are allowed, and a good name after several refusals is accepted by the
    // same dialog.
    Edit(dlg, 2, Dlg::COL_NAME, "Pump 1 (east)");
    dlg.m_btnOk->click();
    EXPECT_TRUE(dialogs->MessageTexts().isEmpty());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(list.m_Device[1].strName, "Pump 1 (east)");
}

// What the program keeps by device index for one device, marked with a value of its own.
struct KeptState {
    int settingLoaded;
    uint16_t imageMark;  // register 20130, loaded from the device's setting file
    // An index that starts afresh holds 54 here and not 0, so clearing the state is more than
    // zeroing it.
    int feederCount;
    uint8_t cacheMark;   // first byte of the settings page's cache
    uint16_t cache3100Mark;  // first register of the 3100 settings cache (its "Mac No." comes from there)
};

// Gathers the state from where the program keeps it: globals, the register image, a member of the
// frame and the two settings caches. The 3500 cache is read through a byte pointer, so its first
// byte serves as the mark whatever the layout of the type.
KeptState StateAt(const CMainFrame& frame, int d) {
    return {g_bSettingLoaded[d].load(), ReadRegister(d, 20130), frame.m_nFeederCount[d],
            reinterpret_cast<const uint8_t*>(&orvi::SettingCache3500[d])[0], orvi::SettingCache3100[d][0]};
}

// The counterpart of StateAt and bound to the same five places. A field added to one has to be
// added to the other, or a value set here would not be read back.
void PutState(CMainFrame& frame, int d, const KeptState& s) {
    g_bSettingLoaded[d] = s.settingLoaded;
    WriteRegister(d, 20130, s.imageMark);
    frame.m_nFeederCount[d] = s.feederCount;
    reinterpret_cast<uint8_t*>(&orvi::SettingCache3500[d])[0] = s.cacheMark;
    orvi::SettingCache3100[d][0] = s.cache3100Mark;
}

// Used by EXPECT_EQ. A field missing from this comparison would let a wrong state pass without
// notice.
bool operator==(const KeptState& a, const KeptState& b) {
    return a.settingLoaded == b.settingLoaded && a.imageMark == b.imageMark && a.feederCount == b.feederCount &&
           a.cacheMark == b.cacheMark && a.cache3100Mark == b.cache3100Mark;
}
// Lets a failed comparison print the values instead of raw bytes. The cast to int is needed
// because a uint8_t prints as a character: 0x41 would appear as A and not as 65.
std::ostream& operator<<(std::ostream& o, const KeptState& s) {
    return o << "{loaded " << s.settingLoaded << ", image " << s.imageMark << ", feeders " << s.feederCount
             << ", cache " << int(s.cacheMark) << ", 3100 cache " << s.cache3100Mark << "}";
}

// Absence is returned as a text of its own, so a test can compare "no file" in the same way as a
// file's content.
std::string ReadText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
}

// Creates the folders above the file first, as opening a file for writing does not. The function
// returns void because ASSERT_TRUE leaves by a plain return.
void WriteText(const QString& path, const std::string& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), static_cast<qint64>(text.size()));
}

TEST_F(AddRemoveFrame, StateAndNumberedFilesFollowTheirDeviceWhenOneGoes) {
    const KeptState fresh{0, 0, 54, 0, 0};
    const struct Case {
        const char* what;
        std::vector<int> loaded;  // devices (0..2) with a setting file loaded
        int deleteRow;            // 1..3
        bool addAfter;            // ADD after the DELETE
    } cases[] = {
        {"middle deleted, the last device had its file loaded", {2}, 2, false},
        {"middle deleted, only it had its file loaded", {1}, 2, false},
        {"middle deleted, all loaded", {0, 1, 2}, 2, false},
        {"last deleted, then one added in its slot", {2}, 3, true},
    };
    // Kept so that the folder can be restored after each case. The Trend and Log paths below are
    // relative, and each case runs in a temporary folder of its own.
    const QDir cwd = QDir::current();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir work;
        QDir::setCurrent(work.path());
        WriteConfig(configPath, {{"A", DEV_3500}, {"B", DEV_3500}, {"C", DEV_3500}});
        auto frame = MakeFrame();
        KeptState before[3];
        for (int d = 0; d < 3; ++d) {
            const bool loaded = std::find(c.loaded.begin(), c.loaded.end(), d) != c.loaded.end();
            // Marks differ per device, so a value under the wrong index gives its origin away.
            // Device 2 with its file loaded gets 1, 1002, 11, 0x43 and 0x3102; without a file the
            // first two are 0.
            before[d] = {loaded ? 1 : 0, static_cast<uint16_t>(loaded ? 1000 + d : 0), 3 + 4 * d,
                         static_cast<uint8_t>(0x41 + d), static_cast<uint16_t>(0x3100 + d)};
            PutState(*frame, d, before[d]);
            const std::string n = "0" + std::to_string(d + 1);
            // File names carry the device number, which is the index plus one, while the content
            // carries the original index. After the files are renamed the content still tells
            // which device they came from.
            WriteText(QString::fromStdString("Trend/" + n + "/2405.db"), "trend of " + std::to_string(d));
            WriteText(QString::fromStdString("Trend/" + n + "_Trend_01_20240501_09.txt"), "text of " + std::to_string(d));
            WriteText(QString::fromStdString("Log/" + n + "_Log_20240501.txt"), "log of " + std::to_string(d));
        }
        ModalDriver<CDlgOrviComSetting> driver([&](CDlgOrviComSetting* dlg) {
            userinput::ClickCell(*dlg->m_Grid, c.deleteRow, CDlgOrviComSetting::COL_NAME);
            ASSERT_EQ(dlg->SelectedRow(), c.deleteRow);
            dlg->m_btnDelete->click();
            if (c.addAfter) dlg->m_btnAdd->click();
            dlg->m_btnOk->click();
        });
        frame->Action(ID_DEVICE_ADD_REMOVE)->trigger();
        ASSERT_EQ(driver.Seen(), 1);
        // OK reconnects every device, so the connections are ended before the state and the files
        // are read.
        frame->DisconnectAll();

        // Each index now holds the state and the files of the record it holds.
        std::vector<int> origin = {0, 1, 2};
        origin.erase(origin.begin() + (c.deleteRow - 1));
        if (c.addAfter) origin.push_back(-1);
        ASSERT_EQ(frame->m_nDeviceCount, static_cast<int>(origin.size()));
        for (int j = 0; j < 3; ++j) {
            SCOPED_TRACE("device index " + std::to_string(j));
            // An index behind the end of the list is treated like a new device. After the middle
            // one goes, index 2 must hold fresh state and no files, since those of the last device
            // have moved to index 1.
            const int o = j < static_cast<int>(origin.size()) ? origin[static_cast<size_t>(j)] : -1;
            EXPECT_EQ(StateAt(*frame, j), o >= 0 ? before[o] : fresh);
            const std::string n = "0" + std::to_string(j + 1);
            const std::string want = o >= 0 ? std::to_string(o) : "<missing>";
            EXPECT_EQ(ReadText(QString::fromStdString("Trend/" + n + "/2405.db")),
                      o >= 0 ? "trend of " + want : want);
            EXPECT_EQ(ReadText(QString::fromStdString("Trend/" + n + "_Trend_01_20240501_09.txt")),
                      o >= 0 ? "text of " + want : want);
            EXPECT_EQ(ReadText(QString::fromStdString("Log/" + n + "_Log_20240501.txt")),
                      o >= 0 ? "log of " + want : want);
        }
        // The files of the deleted device are kept aside, not deleted.
        const QStringList aside = QDir("Log").entryList({"Removed_*"}, QDir::Dirs);
        // A file put aside keeps the number its device had: deleting row 2 leaves the 02 log with
        // the content "log of 1". The condition leaves out a last device that is deleted with
        // nothing added in its place.
        const int deleted = c.deleteRow - 1;
        if (deleted < static_cast<int>(origin.size())) {
            ASSERT_EQ(aside.size(), 1);
            EXPECT_EQ(ReadText("Log/" + aside[0] + QString("/0%1_Log_20240501.txt").arg(deleted + 1)),
                      "log of " + std::to_string(deleted));
        }
        // The frame goes first, while its relative paths still lead into the temporary folder. The
        // old folder is restored next, so the temporary one is no longer current when it is
        // removed at the end of the pass.
        frame.reset();
        QDir::setCurrent(cwd.path());
    }
}

// A configuration as the program's users have it: device names in CP949 bytes.
namespace cp949 {
const std::string PUMP = "\xC6\xDF\xC7\xC1 1 ";    // "펌프 1 ", the trailing blank is part of it
const std::string HANGUL = "\xC7\xD1\xB1\xDB";     // "한글"
const std::string BROKEN = "A\xC6";                // a lead byte without its trail byte
}  // namespace cp949

// The blanks inside the keys belong to them, and NamesIn searches for the same "Device  Name="
// with two blanks. The TCP port follows from the number, so section 1 gets 1501.
std::string DeviceSection(int n, const std::string& name, int type) {
    return "[Device-" + std::to_string(n) + "]\r\nDevice  Name=" + name + "\r\nDevice    ID=1\r\nDevice  Type=" +
           std::to_string(type) + "\r\nCom     Type=1\r\nIP   Address=127.0.0.1\r\nTCP/IP  Port=" +
           std::to_string(1500 + n) + "\r\nComm   Cycle=1\r\nCommWaitTime=10\r\n";
}

// The "Device  Name" values of a configuration file, as bytes.
std::vector<std::string> NamesIn(const QByteArray& file) {
    std::vector<std::string> names;
    const std::string text = file.toStdString();
    const std::string key = "Device  Name=";
    // Takes the bytes from behind the key up to the line end and does not trim them, so a trailing
    // blank counts as part of the name. Without a line end the rest of the text is taken.
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        const size_t start = at + key.size();
        names.push_back(text.substr(start, text.find("\r\n", start) - start));
    }
    return names;
}

TEST_F(AddRemoveFrame, KoreanNamesAreShownDecodedAndKeptByteForByte) {
    {
        // The inner block closes the file, which writes out its buffer, before MakeFrame loads it.
        QFile file(QString::fromStdString(configPath));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The count in the heading section has to match the four sections that follow. Two of the
        // names would be refused if typed: the third has a slash, and the fourth ends in half a
        // character.
        const std::string text = "[Orvi]\r\nFONT  Size=9\r\nOrvi Count=4\r\n" + DeviceSection(1, cp949::PUMP, DEV_3500) +
                                 DeviceSection(2, cp949::HANGUL, DEV_3100) + DeviceSection(3, "Line 1/2", DEV_5200) +
                                 DeviceSection(4, cp949::BROKEN, DEV_3600);
        file.write(text.data(), static_cast<qint64>(text.size()));
    }
    const std::vector<std::string> written = {cp949::PUMP, cp949::HANGUL, "Line 1/2", cp949::BROKEN};
    auto frame = MakeFrame();
    const QString pump = QString::fromUtf8("펌프 1 ");
    const QString hangul = QString::fromUtf8("한글");

    // Shown decoded: the tree, the caption of a view's window, the status bar.
    ASSERT_NE(frame->TreeView()->DeviceRoot(0), nullptr);
    EXPECT_EQ(frame->TreeView()->DeviceRoot(0)->text(0), "1 Hask TZR (" + pump + ")");
    EXPECT_EQ(frame->TreeView()->DeviceRoot(1)->text(0), "2 TZR 3100 (" + hangul + ")");
    SetViewFactory(VIEW_SHEET_3100, [] { return new FakeView(VIEW_SHEET_3100); });
    userinput::DoubleClickItem(frame->TreeView()->m_wndDeviceTree,
                               CORVI_TreeView::ChildByText(frame->TreeView()->DeviceRoot(1), "Setup"));
    SetViewFactory(VIEW_SHEET_3100, {});
    ASSERT_NE(frame->MdiArea()->activeSubWindow(), nullptr);
    EXPECT_EQ(frame->MdiArea()->activeSubWindow()->windowTitle(), hangul + "_Setup");
    g_nSelectDevice = 0;
    // Called directly instead of waiting for the timer. The text is built for the device in
    // g_nSelectDevice, which is set just before.
    frame->OnLoginTextTimer();
    EXPECT_EQ(frame->LoginText(), pump + " Log OFF");

    // OK with nothing touched writes every name back as it was, the one that is
    // no folder name and the one that is no valid CP949 included.
    ModalDriver<CDlgOrviComSetting> untouched([&](CDlgOrviComSetting* dlg) {
        EXPECT_EQ(dlg->m_Grid->GetItemText(1, CDlgOrviComSetting::COL_NAME), pump);
        EXPECT_EQ(dlg->m_Grid->GetItemText(2, CDlgOrviComSetting::COL_NAME), hangul);
        // No cell was edited, so names are neither checked nor encoded again. Decoded text need
        // not give the same bytes back, as with the lone lead byte of the fourth name, so the
        // stored bytes have to be kept.
        userinput::ClickWidget(dlg->m_btnOk);
    });
    frame->Action(ID_DEVICE_ADD_REMOVE)->trigger();
    ASSERT_EQ(untouched.Seen(), 1);
    EXPECT_TRUE(dialogs->MessageTexts().isEmpty()) << dialogs->MessageTexts().join("|").toStdString();
    const QByteArray afterAddRemove = ConfigBytes();
    EXPECT_EQ(NamesIn(afterAddRemove), written);
    EXPECT_EQ(frame->TreeView()->DeviceRoot(0)->text(0), "1 Hask TZR (" + pump + ")");

    // The other save path writes the same file.
    ModalDriver<CDlgFontSize> font([](CDlgFontSize* dlg) { userinput::ClickWidget(dlg->m_btnOk); });
    frame->Action(ID_FONT_SIZE_CHANGE)->trigger();
    ASSERT_EQ(font.Seen(), 1);
    EXPECT_EQ(ConfigBytes(), afterAddRemove);

    // A name CP949 cannot hold is refused and nothing is stored.
    ModalDriver<CDlgOrviComSetting> refused([&](CDlgOrviComSetting* dlg) {
        // The emoji has no code in CP949, although the Korean characters before it do.
        userinput::EnterInCell(*dlg->m_Grid, 2, CDlgOrviComSetting::COL_NAME, QString::fromUtf8("한글 \U0001F600"));
        userinput::ClickWidget(dlg->m_btnOk);
        EXPECT_TRUE(dlg->isVisible());
        // The refused dialog is still open and has to be closed here, otherwise the trigger below
        // would not return.
        userinput::ClickWidget(dlg->m_btnCancel);
    });
    frame->Action(ID_DEVICE_ADD_REMOVE)->trigger();
    ASSERT_EQ(refused.Seen(), 1);
    // Exactly one text, as the earlier dialogs gave none and the list was not cleared in between.
    ASSERT_EQ(dialogs->MessageTexts().size(), 1);
    EXPECT_TRUE(dialogs->MessageTexts()[0].startsWith("Device 2: the name")) << dialogs->MessageTexts()[0].toStdString();
    EXPECT_EQ(ConfigBytes(), afterAddRemove);

    // A retyped name is stored as CP949; the untouched ones stay as they were.
    ModalDriver<CDlgOrviComSetting> retyped([&](CDlgOrviComSetting* dlg) {
        userinput::EnterInCell(*dlg->m_Grid, 2, CDlgOrviComSetting::COL_NAME, QString::fromUtf8("한글 2"));
        userinput::ClickWidget(dlg->m_btnOk);
    });
    frame->Action(ID_DEVICE_ADD_REMOVE)->trigger();
    ASSERT_EQ(retyped.Seen(), 1);
    // The digit and the blank are single ASCII bytes in CP949 too, so the expected name is the old
    // bytes with " 2" appended. The slash name and the broken one pass again because their cells
    // were not touched.
    EXPECT_EQ(NamesIn(ConfigBytes()),
              (std::vector<std::string>{cp949::PUMP, cp949::HANGUL + " 2", "Line 1/2", cp949::BROKEN}));
    EXPECT_EQ(frame->TreeView()->DeviceRoot(1)->text(0), "2 TZR 3100 (" + hangul + " 2)");
    frame->DisconnectAll();
}

// Two windows of one view per device (and a form outside the table of open
// views), a 3100 whose settings were read, then
// DELETE, ADD or a type change: every window left open belongs to the device
// it was opened for, and every per-device state follows its device or starts
// afresh for a new or changed one.
TEST_F(AddRemoveFrame, WindowsAndStateFollowTheirDeviceOrClose) {
    const KeptState fresh{0, 0, 54, 0, 0};
    // A type change counts as a new device in the table below: the origin of the changed row is
    // -1, so its windows close and its state starts afresh although the row stays where it is.
    enum class Act { Delete, Add, Type, DeleteThenAdd };
    const struct Case {
        const char* what;
        Act act;
        int row;                 // the row deleted or changed
        std::vector<int> origin;  // per index after OK: the device it holds, -1 for a new one
    } cases[] = {
        {"first deleted: the others move up", Act::Delete, 1, {1, 2}},
        {"last deleted", Act::Delete, 3, {0, 1}},
        {"one added", Act::Add, 0, {0, 1, 2, -1}},
        {"the 3100 becomes a 3600", Act::Type, 2, {0, -1, 2}},
        {"first deleted, one added", Act::DeleteThenAdd, 1, {1, 2, -1}},
    };
    RegisterViewFactories();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each device has its own TCP port, 1501 plus its index. The port travels with the record
        // and so identifies a device after its index has changed.
        WriteConfig(configPath, {{"A", DEV_3500, "127.0.0.1", 1501},
                                 {"B", DEV_3100, "127.0.0.1", 1502},
                                 {"C", DEV_3600, "127.0.0.1", 1503}});
        auto frame = MakeFrame();
        // "Setup" of every device, each in two windows (Window > New Window) ...
        std::vector<std::pair<QPointer<QMdiSubWindow>, int>> windows;  // window, TCP port of its device
        for (int d = 0; d < 3; ++d) {
            userinput::DoubleClickItem(frame->TreeView()->m_wndDeviceTree,
                                       CORVI_TreeView::ChildByText(frame->TreeView()->DeviceRoot(d), "Setup"));
            QMdiSubWindow* first = frame->MdiArea()->activeSubWindow();
            ASSERT_NE(CMainFrame::ViewOf(first), nullptr);
            frame->Action(ID_WINDOW_NEW)->trigger();
            QMdiSubWindow* second = frame->MdiArea()->activeSubWindow();
            // New Window must have opened another window and not just activated the first, or the
            // same one would be counted twice.
            ASSERT_NE(second, first);
            // and a form that stays out of the table of open views.
            g_nSelectDevice = d;
            ASSERT_NE(OpenDeviceView(VIEW_ALARM_VDK, frame.get(), d + 1, "Alarm"), nullptr);
            QMdiSubWindow* form = frame->MdiArea()->activeSubWindow();
            // Confirms that the form is missing from the document's table, so closing windows by
            // that table alone would leave it open.
            ASSERT_EQ(TheDocument().View(d, VIEW_ALARM_VDK), nullptr);
            for (QMdiSubWindow* w : {first, second, form}) {
                ASSERT_EQ(CMainFrame::ViewOf(w)->m_nDevice, d);
                windows.emplace_back(w, 1501 + d);
            }
        }

        // The settings as read from each device (the pages keep them in their caches).
        KeptState before[3];
        for (int d = 0; d < 3; ++d) {
            before[d] = {1, static_cast<uint16_t>(1000 + d), 3 + 4 * d, static_cast<uint8_t>(0x41 + d),
                         static_cast<uint16_t>(0x3100 + d)};
            // All three devices count as loaded here, each with its own marks: device 1 gets 1,
            // 1001, 7, 0x42 and 0x3101.
            PutState(*frame, d, before[d]);
        }
        ModalDriver<CDlgOrviComSetting> driver([&](CDlgOrviComSetting* dlg) {
            if (c.act == Act::Type) {
                // The entry "reserve5" belongs to DEV_3600.
                userinput::EnterInCell(*dlg->m_Grid, c.row, CDlgOrviComSetting::COL_TYPE, "reserve5");
            } else if (c.act != Act::Add) {
                userinput::ClickCell(*dlg->m_Grid, c.row, CDlgOrviComSetting::COL_NAME);
                userinput::ClickWidget(dlg->m_btnDelete);
            }
            if (c.act == Act::Add || c.act == Act::DeleteThenAdd) userinput::ClickWidget(dlg->m_btnAdd);
            userinput::ClickWidget(dlg->m_btnOk);
        });
        frame->Action(ID_DEVICE_ADD_REMOVE)->trigger();
        ASSERT_EQ(driver.Seen(), 1);
        frame->DisconnectAll();
        // Windows closed by OK may still be waiting for their deferred deletion, which normally
        // runs from the event loop. It is forced here so that the pointers are null before they
        // are tested.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(frame->m_nDeviceCount, static_cast<int>(c.origin.size()));

        // Open windows: only those of devices that kept their index, each on its own device.
        int open = 0;
        for (const auto& [window, port] : windows) {
            const int d = port - 1501;
            // A window stays only if its device is still at the same index. With the first device
            // deleted the order is {1, 2}, so the windows of the devices that move up close too;
            // with the last deleted, devices 0 and 1 keep three windows each.
            const bool stays = d < static_cast<int>(c.origin.size()) && c.origin[static_cast<size_t>(d)] == d;
            EXPECT_EQ(!window.isNull(), stays) << "a window of device " << d;
            if (window.isNull()) continue;
            ++open;
            const CDeviceView* view = CMainFrame::ViewOf(window);
            ASSERT_NE(view, nullptr);
            // Goes from the view's index to the record and compares the port, which fails if a
            // window that stayed open now shows another device.
            EXPECT_EQ(frame->m_Device[static_cast<size_t>(view->m_nDevice)].nTcpPort, port);
        }
        // Equal numbers mean that OK opened no windows beyond the ones counted above.
        EXPECT_EQ(frame->MdiArea()->subWindowList().size(), open);
        // Goes through every index, also those behind the end of the list: a view still in the
        // table must have a window, so no entry may remain for a view that was closed.
        for (int kind = 0; kind < VIEW_KIND_COUNT; ++kind) {
            for (int d = 0; d < MAX_DEVICE; ++d) {
                if (CDeviceView* v = TheDocument().View(d, kind)) {
                    EXPECT_NE(ChildWindowOf(v), nullptr) << d << "/" << kind;
                }
            }
        }

        // State: each index holds that of the device it holds now.
        for (int j = 0; j < 4; ++j) {
            const int o = j < static_cast<int>(c.origin.size()) ? c.origin[static_cast<size_t>(j)] : -1;
            EXPECT_EQ(StateAt(*frame, j), o >= 0 ? before[o] : fresh) << "device index " << j;
        }
        // The windows that stayed open are deleted while the frame still exists, and then the
        // frame itself, so the next case starts with none.
        qDeleteAll(frame->MdiArea()->subWindowList());
        frame.reset();
    }
    // The factories are registered outside any fixture object and would otherwise still be in
    // place for the tests that follow.
    frametest::ClearViewFactories();
}
