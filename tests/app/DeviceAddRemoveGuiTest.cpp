// The "Device Add/Remove" dialog on its own and through the main frame: rows,
// ADD, DELETE, cell edits, the setting-file pick, OK and Cancel.

#include <QFile>
#include <QPushButton>
#include <gtest/gtest.h>

#include "ModalDriver.h"
#include "ShellTestSupport.h"
#include "app/DlgOrviComSetting.h"
#include "platform/GridCtrl.h"

namespace {

using Dlg = CDlgOrviComSetting;

class AddRemoveTest : public ::testing::Test {
protected:
    void SetUp() override {
        dialogs = new orvi::ScriptedDialogs;
        orvi::SetDialogs(std::unique_ptr<orvi::DialogLayer>(dialogs));
        list.ApplyConstructorDefaults();
    }
    void TearDown() override { orvi::SetDialogs(nullptr); }

    DeviceRecord& Add(const std::string& name, int type, const std::string& ip = "127.0.0.1", int id = 1) {
        DeviceRecord& r = list.m_Device[static_cast<size_t>(list.m_nDeviceCount++)];
        r.strName = name;
        r.nType = type;
        r.strIp = ip;
        r.nId = id;
        return r;
    }

    static bool Disabled(const CGridCtrl& g, int row, int col) {
        return !g.IsCellEditable(row, col) && g.GetItemBkColour(row, col) == Dlg::DISABLED_BK;
    }
    static bool Enabled(const CGridCtrl& g, int row, int col) {
        return g.GetItemBkColour(row, col) == QColor(Qt::white) &&
               (g.GetItemState(row, col) & (GVIS_FIXEDROW | GVIS_FIXEDCOL)) == 0;
    }
    // What the grid does when the user finishes an edit.
    static void Edit(Dlg& dlg, int row, int col, const QString& text) {
        dlg.m_Grid->SetItemText(row, col, text);
        dlg.OnGridEndEdit(row, col);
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
        EXPECT_EQ(g.GetColumnWidth(c), widths[c]);
    }
    EXPECT_EQ(g.GetRowHeight(1), 32);
    EXPECT_EQ(g.GetItemOptions(1, Dlg::COL_TYPE),
              (QStringList{"reserve1", "reserve2", "Hask TZR", "reserve3", "reserve4", "reserve5"}));
    EXPECT_EQ(g.GetItemComboStyle(1, Dlg::COL_TYPE), CBS_DROPDOWNLIST);
    EXPECT_EQ(g.GetItemOptions(1, Dlg::COL_TREND), (QStringList{"N", "Y"}));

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
    EXPECT_TRUE(Enabled(g, 1, Dlg::COL_FILE));
    for (int c : {Dlg::COL_FILE, Dlg::COL_FILE_READ, Dlg::COL_TREND_MIN, Dlg::COL_TREND_SEC})
        EXPECT_TRUE(Disabled(g, 2, c)) << c;
    EXPECT_EQ(dlg.DeviceCount(), 3);
}

TEST_F(AddRemoveTest, AddAppendsADeviceWithTheDefaultsAndStopsAt200) {
    Add("One", DEV_3500);
    Add("Two", DEV_3500);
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
    const QStringList expected = {"3", "Device_3", "Hask TZR", "", "N", "N", "", "", "N"};
    for (int c = 0; c < 9; ++c) EXPECT_EQ(g.GetItemText(3, c), expected[c]) << c;
    EXPECT_TRUE(Enabled(g, 3, Dlg::COL_FILE));
    EXPECT_TRUE(Enabled(g, 3, Dlg::COL_FILE_READ));
    EXPECT_TRUE(Disabled(g, 3, Dlg::COL_TREND_MIN));
    EXPECT_TRUE(Disabled(g, 3, Dlg::COL_TREND_SEC));
    const DeviceRecord& added = dlg.Record(2);
    EXPECT_EQ(added.nType, DEV_3500);
    EXPECT_EQ(added.strCsvFile, "");
    EXPECT_EQ(added.nFileRead, 0);
    EXPECT_EQ(added.nTrend, 0);
    EXPECT_EQ(added.nFileSave, 0);

    dlg.m_btnOk->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(list.m_nDeviceCount, 3);
    EXPECT_EQ(list.m_Device[2].strName, "Device_3");
    EXPECT_EQ(list.m_Device[2].nType, DEV_3500);

    // A full list takes no more.
    list.m_nDeviceCount = MAX_DEVICE;
    Dlg full(list);
    full.OnAdd();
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
    const Cycle cycles[] = {{"5", "abc", 5, 0}, {" 7x", "", 7, 0}, {"-2", "12", -2, 12}};
    for (const Cycle& c : cycles) {
        SCOPED_TRACE(std::string(c.min) + "/" + c.sec);
        list.m_nDeviceCount = 0;
        Add("M", DEV_3500).nTrend = 1;
        Dlg dlg(list);
        dlg.m_Grid->SetItemText(1, Dlg::COL_TREND_MIN, c.min);
        dlg.m_Grid->SetItemText(1, Dlg::COL_TREND_SEC, c.sec);
        dlg.OnOK();
        EXPECT_EQ(list.m_Device[0].nTrendMin, c.storedMin);
        EXPECT_EQ(list.m_Device[0].nTrendSec, c.storedSec);
    }

    // Every model keeps its type; motor monitors lose their setting file.
    list.m_nDeviceCount = 0;
    for (int type : {DEV_3600, DEV_5200, DEV_3100, DEV_3512, DEV_5000, DEV_3500}) {
        DeviceRecord& r = Add("T" + std::to_string(type), type);
        r.strCsvFile = "/s.csv";
        r.nFileRead = 1;
    }
    Dlg dlg(list);
    Edit(dlg, 1, Dlg::COL_NAME, "Renamed");
    dlg.OnOK();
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
    DeviceRecord& b = Add("B", DEV_5200, "10.0.0.2", 12);
    b.nTrend = 1;
    DeviceRecord& c = Add("C", DEV_3600, "10.0.0.3", 13);
    c.strCsvFile = "/c.csv";
    c.nComPort = 7;
    c.nTrend = 1;
    c.nTrendMin = 4;

    Dlg dlg(list);
    dlg.OnDelete();  // nothing selected yet
    EXPECT_EQ(dlg.DeviceCount(), 3);
    Edit(dlg, 3, Dlg::COL_NAME, "C renamed");  // an edit before the delete moves with its row
    dlg.OnGridClick(2, Dlg::COL_NAME);
    EXPECT_EQ(dlg.SelectedRow(), 2);
    dlg.m_btnDelete->click();

    const CGridCtrl& g = *dlg.m_Grid;
    ASSERT_EQ(g.GetRowCount(), 3);
    EXPECT_EQ(g.GetItemText(1, Dlg::COL_NUM), "1");
    EXPECT_EQ(g.GetItemText(2, Dlg::COL_NUM), "2");
    EXPECT_EQ(g.GetItemText(2, Dlg::COL_NAME), "C renamed");
    EXPECT_EQ(g.GetItemText(2, Dlg::COL_TYPE), "reserve5");
    EXPECT_EQ(g.GetItemText(2, Dlg::COL_FILE), "/c.csv");
    EXPECT_EQ(g.GetItemText(2, Dlg::COL_TREND_MIN), "4");
    EXPECT_TRUE(Enabled(g, 2, Dlg::COL_FILE));

    dlg.OnGridClick(3, Dlg::COL_NAME);  // beyond the last row
    dlg.OnDelete();
    EXPECT_EQ(dlg.DeviceCount(), 2);

    dlg.OnOK();
    ASSERT_EQ(list.m_nDeviceCount, 2);
    EXPECT_EQ(list.m_Device[0].strName, "A");
    EXPECT_EQ(list.m_Device[0].strIp, "10.0.0.1");
    EXPECT_EQ(list.m_Device[0].nId, 11);
    EXPECT_EQ(list.m_Device[1].strName, "C renamed");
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
    const CDeviceList before = list;

    Dlg dlg(list);
    const CGridCtrl& g = *dlg.m_Grid;
    // Type to a motor monitor and back.
    Edit(dlg, 1, Dlg::COL_TYPE, "reserve1");
    EXPECT_EQ(g.GetItemText(1, Dlg::COL_FILE), "");
    EXPECT_TRUE(Disabled(g, 1, Dlg::COL_FILE_READ));
    Edit(dlg, 1, Dlg::COL_TYPE, "reserve4");
    EXPECT_EQ(g.GetItemText(1, Dlg::COL_FILE), "/m.csv");
    EXPECT_EQ(g.GetItemText(1, Dlg::COL_FILE_READ), "N");
    EXPECT_TRUE(Enabled(g, 1, Dlg::COL_FILE_READ));
    // Trends on: the record's cycle shows.
    Edit(dlg, 1, Dlg::COL_TREND, "Y");
    EXPECT_EQ(g.GetItemText(1, Dlg::COL_TREND_MIN), "3");
    EXPECT_EQ(g.GetItemText(1, Dlg::COL_TREND_SEC), "15");
    EXPECT_TRUE(Enabled(g, 1, Dlg::COL_TREND_MIN));
    EXPECT_EQ(dlg.Record(0).nTrend, 1);
    Edit(dlg, 1, Dlg::COL_FILE_READ, "Y");
    Edit(dlg, 1, Dlg::COL_FILE_SAVE, "Y");
    EXPECT_EQ(dlg.Record(0).nFileRead, 1);
    EXPECT_EQ(dlg.Record(0).nFileSave, 1);

    // Column 3 of a meter row picks the file; of a motor row nothing.
    dialogs->fileAnswers = {QString("/picked/new.csv")};
    dlg.OnGridClick(1, Dlg::COL_FILE);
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
    dlg.OnGridClick(2, Dlg::COL_FILE);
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
    QByteArray ConfigBytes() const {
        QFile file(QString::fromStdString(configPath));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(AddRemoveFrame, OkSavesTheListAndReconnectsEveryDevice) {
    WriteConfig(configPath, {{"A", DEV_3500, "127.0.0.1", 502}, {"B", DEV_5200}, {"C", DEV_3600}});
    auto frame = MakeFrame();
    ASSERT_FALSE(frame->Connections().IsStarted(0));

    ModalDriver<CDlgOrviComSetting> driver([](CDlgOrviComSetting* dlg) {
        dlg->OnGridClick(2, CDlgOrviComSetting::COL_NAME);
        dlg->m_btnDelete->click();
        dlg->m_btnOk->click();
    });
    frame->Action(ID_DEVICE_ADD_REMOVE)->trigger();
    ASSERT_EQ(driver.Seen(), 1);

    EXPECT_EQ(frame->m_nDeviceCount, 2);
    CDeviceList reread;
    reread.LoadConfig(configPath);
    ASSERT_EQ(reread.m_nDeviceCount, 2);
    EXPECT_EQ(reread.m_Device[0].strName, "A");
    EXPECT_EQ(reread.m_Device[1].strName, "C");
    EXPECT_EQ(reread.m_Device[1].nType, DEV_3600);
    EXPECT_TRUE(frame->Connections().IsStarted(0));
    EXPECT_TRUE(frame->Connections().IsStarted(1));
    EXPECT_FALSE(frame->Connections().IsStarted(2));
    EXPECT_TRUE(frame->Connections().AutoReconnect());
}

TEST_F(AddRemoveFrame, CancelAfterEditsLeavesRecordsAndFileUnchanged) {
    WriteConfig(configPath, {{"A", DEV_3500}, {"B", DEV_5200}, {"C", DEV_3100}});
    auto frame = MakeFrame();
    const QByteArray file = ConfigBytes();
    ASSERT_FALSE(file.isEmpty());
    const auto records = frame->m_Device;

    dialogs->fileAnswers = {QString("/x.csv")};
    ModalDriver<CDlgOrviComSetting> driver([](CDlgOrviComSetting* dlg) {
        dlg->m_btnAdd->click();
        dlg->m_Grid->SetItemText(1, CDlgOrviComSetting::COL_TREND, "Y");
        dlg->OnGridEndEdit(1, CDlgOrviComSetting::COL_TREND);
        dlg->OnGridClick(1, CDlgOrviComSetting::COL_FILE);
        dlg->OnGridClick(2, CDlgOrviComSetting::COL_NAME);
        dlg->m_btnDelete->click();
        dlg->m_btnCancel->click();
    });
    frame->Action(ID_DEVICE_ADD_REMOVE)->trigger();
    ASSERT_EQ(driver.Seen(), 1);

    EXPECT_EQ(frame->m_nDeviceCount, 3);
    EXPECT_EQ(frame->m_Device, records);
    EXPECT_EQ(ConfigBytes(), file);
    EXPECT_FALSE(frame->Connections().IsStarted(0));
}
