// The connection settings dialogs ("COM SETTING") and the main frame's Connect
// Setup: port list, variants by device type, "Default", refused entries, and a
// confirmed dialog that saves the file without touching the running thread.

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryFile>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

#include "ModalDriver.h"
#include "ShellTestSupport.h"
#include "app/AppGlobals.h"
#include "app/DlgSingleComSetting.h"
#include "comm/DeviceState.h"
#include "peers/PortLink.h"
#include "peers/TestSlave.h"
#include "platform/SerialPortName.h"
#include "support/GuiWait.h"
#include "support/UserInput.h"

namespace {

// Drives the connection settings dialogs through their widgets and checks the record that
// StoreRecord gives back. The direct cases build a record with SerialMeter, pass it through Open,
// click a button and then read the dialog result, with message boxes captured by the scripted
// dialog layer that SetUp installs. The ConnectSetup cases go through the main frame instead: the
// configuration file is written first, the frame is built from it, g_nSelectDevice picks the
// device, and a ModalDriver is in place before the menu action is triggered, because that action
// blocks until the dialog closes.
class ComSettingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Ownership passes to SetDialogs on the next line. The raw pointer stays behind for the
        // tests to read messages from, so the fixture must not delete it or use it after TearDown.
        dialogs = new orvi::ScriptedDialogs;
        orvi::SetDialogs(std::unique_ptr<orvi::DialogLayer>(dialogs));
    }
    void TearDown() override { orvi::SetDialogs(nullptr); }

    // The dialog of the record's type, loaded and shown.
    std::unique_ptr<CDlgSingleComSetting> Open(const DeviceRecord& record) {
        // The dialog has no parent, so the returned unique_ptr is its owner. It is shown with
        // show() and not exec(), which returns at once and leaves the test in control.
        auto dlg = MakeComSettingDialog(record.nType, nullptr);
        dlg->LoadRecord(record);
        dlg->show();
        return dlg;
    }

    orvi::ScriptedDialogs* dialogs = nullptr;
};

// The id and both modes differ from what "Default" sets (7 against 0, 1 against 0), so these
// values in a widget show that they came from the record. Fields not set here keep the defaults of
// DeviceRecord.
DeviceRecord SerialMeter(int type, int port, int baudIndex) {
    DeviceRecord r;
    r.nType = type;
    r.nId = 7;
    r.nComType = COM_SERIAL;
    r.nComPort = port;
    r.nBaudIndex = baudIndex;
    r.nModbusMode = 1;
    r.nViewMode = 1;
    r.nCommCycle = 9;
    r.nCommWait = 250;
    return r;
}


}  // namespace

TEST_F(ComSettingTest, A3100OnAMappedPortOpensWithItsPortAndBaudAndStoresThemBack) {
    QTemporaryFile target;
    ASSERT_TRUE(target.open());
    // The link has to exist before Open, since the dialog can select COM4 only if the port is in
    // its list, and it must outlive the checks.
    peers::ScopedPortLink com4(target.fileName().toStdString(), 4);
    ASSERT_TRUE(com4.Ok());

    const DeviceRecord record = SerialMeter(DEV_3100, 4, 8);  // COM4, 19200
    auto dlg = Open(record);
    ASSERT_NE(dynamic_cast<CDlgSingleComSetting_3100*>(dlg.get()), nullptr);
    EXPECT_EQ(dlg->windowTitle(), "COM SETTING");
    EXPECT_EQ(dlg->m_comboPort->currentText(), "COM4");
    EXPECT_EQ(dlg->m_comboBaud->currentText(), "19200");
    // Fourteen entries take the positions 0 to 13. A record with baud index 14 therefore has no
    // entry, which the next test uses.
    EXPECT_EQ(dlg->m_comboBaud->count(), 14);
    EXPECT_EQ(dlg->m_comboModbusMode->currentText(), "NonStandard");
    EXPECT_EQ(dlg->m_comboViewMode->currentText(), "Simple");
    EXPECT_EQ(dlg->m_editId->text(), "7");
    EXPECT_EQ(dlg->m_editCycle->text(), "9");
    EXPECT_EQ(dlg->m_editWait->text(), "250");
    EXPECT_TRUE(dlg->m_radioSerial->isChecked());
    EXPECT_TRUE(dlg->m_comboPort->isEnabled());
    EXPECT_TRUE(dlg->m_comboBaud->isEnabled());
    // With the serial link chosen, the IP address and TCP port are locked, and the port and baud
    // lists are open. The LAN button swaps the two groups.
    EXPECT_FALSE(dlg->m_editIp->isEnabled());
    EXPECT_FALSE(dlg->m_editTcpPort->isEnabled());
    EXPECT_TRUE(dlg->m_radioDataBits[1]->isChecked());
    // These buttons show the frame format but stay disabled even on a serial link, where the port
    // and baud rate can be changed.
    for (QRadioButton* radio : {dlg->m_radioParity[0], dlg->m_radioDataBits[1], dlg->m_radioStopBits[0]})
        EXPECT_FALSE(radio->isEnabled()) << radio->text().toStdString();

    // Switching to the LAN enables the other side.
    dlg->m_radioLan->click();
    EXPECT_FALSE(dlg->m_comboPort->isEnabled());
    EXPECT_TRUE(dlg->m_editIp->isEnabled());
    // Back to serial before OK; otherwise the stored link type would be COM_TCP and the port group
    // would still be disabled.
    dlg->m_radioSerial->click();

    dlg->m_btnOk->click();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    // Starts as a default record, not a copy of the loaded one, so the values checked below must
    // have been written by StoreRecord.
    DeviceRecord stored;
    dlg->StoreRecord(stored);
    EXPECT_EQ(stored.nComPort, 4);
    EXPECT_EQ(stored.nBaudIndex, 8);
    EXPECT_EQ(stored.nComType, COM_SERIAL);
    EXPECT_EQ(stored.nViewMode, 1);
    EXPECT_EQ(stored.nModbusMode, 1);
    EXPECT_EQ(stored.nCommCycle, 9);
    EXPECT_EQ(stored.nCommWait, 250);
}

// The two lists treat an unknown value differently. A port without an entry is replaced by the
// first entry, and OK stores that one; a baud index without an entry leaves the list unselected,
// and OK gives the loaded index back.
TEST_F(ComSettingTest, APortMissingFromTheListOpensOnTheFirstEntryAndAnUnlistedBaudIsKept) {
    QTemporaryFile target;
    ASSERT_TRUE(target.open());
    peers::ScopedPortLink com4(target.fileName().toStdString(), 4);
    ASSERT_TRUE(com4.Ok());
    // The first port the list offers (port 4 at the latest).
    int first = 0;
    // Repeats the dialog's limit on port numbers, so the first match should be the entry at
    // position 0. With no match first stays 0, and the assertion below ends the test.
    for (const auto& port : orvi::ListSerialPorts())
        if (port.nPort <= CDlgSingleComSetting::MAX_LISTED_PORT) {
            first = port.nPort;
            break;
        }
    ASSERT_GE(first, 1);

    auto dlg = Open(SerialMeter(DEV_3500, 97, 14));  // COM97 is not mapped; 256000 is not in the list
    EXPECT_EQ(dlg->m_comboPort->currentIndex(), 0);
    // Qt reports -1 when no entry is selected. StoreRecord must not write that value over the
    // loaded 14.
    EXPECT_EQ(dlg->m_comboBaud->currentIndex(), -1);
    userinput::ClickWidget(dlg->m_btnOk);
    ASSERT_EQ(dlg->result(), QDialog::Accepted);
    DeviceRecord stored;
    dlg->StoreRecord(stored);
    EXPECT_EQ(stored.nComPort, first);
    EXPECT_EQ(stored.nBaudIndex, 14);
}

TEST_F(ComSettingTest, EachTypeGetsItsVariantAndKeepsOrClearsTheModes) {
    struct Case {
        int type;
        bool modbusMode;
        bool viewMode;
        int storedModbus;
        int storedView;
    };
    // Every record starts with both modes at 1, so a stored 1 means kept and a stored 0 means
    // cleared. Having no view mode control does not decide it: DEV_3600 has none and keeps its 1,
    // while DEV_3500 has none and stores 0.
    const Case cases[] = {
        {DEV_3100, true, true, 1, 1},   {DEV_3500, true, false, 1, 0}, {DEV_3512, true, false, 1, 0},
        {DEV_3600, true, false, 1, 1},  {DEV_5000, false, false, 0, 0}, {DEV_5200, false, false, 0, 0},
        {9, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        DeviceRecord record = SerialMeter(c.type, 1, 8);
        record.nComType = COM_TCP;
        record.strIp = "192.168.0.20";
        record.nTcpPort = 1502;
        auto dlg = Open(record);
        EXPECT_EQ(dlg->HasModbusMode(), c.modbusMode);
        EXPECT_EQ(dlg->HasViewMode(), c.viewMode);
        userinput::ClickWidget(dlg->m_btnOk);
        ASSERT_EQ(dlg->result(), QDialog::Accepted);
        // Starts as a copy of the loaded record, so a mode that StoreRecord left alone would still
        // be 1. A 0 here proves that the dialog clears it actively.
        DeviceRecord stored = record;
        dlg->StoreRecord(stored);
        EXPECT_EQ(stored.nModbusMode, c.storedModbus);
        EXPECT_EQ(stored.nViewMode, c.storedView);
        EXPECT_EQ(stored.strIp, "192.168.0.20");
        EXPECT_EQ(stored.nTcpPort, 1502);
        EXPECT_EQ(stored.nComType, COM_TCP);
    }
}

TEST_F(ComSettingTest, DefaultResetsTheLinkValuesAndKeepsTypePortAndScanTimes) {
    DeviceRecord record = SerialMeter(DEV_3100, 2, 3);
    record.nComType = COM_TCP;
    record.strIp = "10.0.0.9";
    record.nTcpPort = 1502;
    // Data bits 0, parity 2 and stop bits 1 are all away from the values 1, 0 and 0 expected after
    // "Default", so the reset is visible in each.
    record.nDataBits = 0;
    record.nParity = 2;
    record.nStopBits = 1;
    auto dlg = Open(record);
    dlg->m_editCycle->setText("11");  // typed before "Default": stays
    dlg->m_btnDefault->click();

    EXPECT_EQ(dlg->m_editId->text(), "0");
    EXPECT_EQ(dlg->m_editIp->text(), "127.0.0.1");
    EXPECT_EQ(dlg->m_editTcpPort->text(), "502");
    EXPECT_EQ(dlg->m_comboBaud->currentText(), "38400");
    EXPECT_EQ(dlg->m_comboModbusMode->currentText(), "Standard");
    EXPECT_EQ(dlg->m_comboViewMode->currentText(), "Full");
    EXPECT_TRUE(dlg->m_radioLan->isChecked());
    EXPECT_TRUE(dlg->m_editIp->isEnabled());
    // "Default" must not reload the scan times: the typed 11 survives although the record holds 9,
    // and the wait keeps the 250 that was loaded.
    EXPECT_EQ(dlg->m_editCycle->text(), "11");
    EXPECT_EQ(dlg->m_editWait->text(), "250");

    userinput::ClickWidget(dlg->m_btnOk);
    ASSERT_EQ(dlg->result(), QDialog::Accepted);
    DeviceRecord stored;
    dlg->StoreRecord(stored);
    EXPECT_EQ(stored.nComType, COM_TCP);
    EXPECT_EQ(stored.strIp, "127.0.0.1");
    EXPECT_EQ(stored.nTcpPort, 502);
    EXPECT_EQ(stored.nId, 0);
    // Index 9 is the 38400 shown above, one position after the 19200 at index 8.
    EXPECT_EQ(stored.nBaudIndex, 9);
    EXPECT_EQ(stored.nDataBits, 1);
    EXPECT_EQ(stored.nParity, 0);
    EXPECT_EQ(stored.nStopBits, 0);
    EXPECT_EQ(stored.nModbusMode, 0);
    EXPECT_EQ(stored.nViewMode, 0);
    EXPECT_EQ(stored.nCommCycle, 11);
}

TEST_F(ComSettingTest, BadEntriesAreRefusedAndTheDialogStaysOpen) {
    struct Case {
        const char* what;
        int comType;
        // A pointer to member names the edit that gets the text, so one loop serves every field.
        // All other fields come from a valid record, and a refusal can only be due to this one.
        QLineEdit* CDlgSingleComSetting::*field;
        const char* text;
        const char* message;  // nullptr: accepted
    };
    const char* const kInteger = "Please enter an integer.";
    const char* const kId = "Please enter an integer between 0 and 255.";
    const char* const kPort = "Please enter an integer between 1 and 65535.";
    const char* const kIp = "Please enter a valid IP address.";
    // Text that is no whole number gets the integer message, and a number outside its limits gets
    // the range message: "1a" against "256" for the id. Blanks around a number are accepted, and
    // the scan delay has no lower limit at 0. Address and TCP port are checked for COM_TCP only,
    // so a serial record passes with "not used" as its address.
    const Case cases[] = {
        {"id 256", COM_TCP, &CDlgSingleComSetting::m_editId, "256", kId},
        {"id -1", COM_SERIAL, &CDlgSingleComSetting::m_editId, "-1", kId},
        {"id text", COM_TCP, &CDlgSingleComSetting::m_editId, "1a", kInteger},
        {"id 255", COM_TCP, &CDlgSingleComSetting::m_editId, " 255 ", nullptr},
        {"scan period text", COM_TCP, &CDlgSingleComSetting::m_editCycle, "five", kInteger},
        {"scan delay empty", COM_SERIAL, &CDlgSingleComSetting::m_editWait, "", kInteger},
        {"negative scan delay", COM_SERIAL, &CDlgSingleComSetting::m_editWait, "-5", nullptr},
        {"tcp port 0", COM_TCP, &CDlgSingleComSetting::m_editTcpPort, "0", kPort},
        {"tcp port 65536", COM_TCP, &CDlgSingleComSetting::m_editTcpPort, "65536", kPort},
        {"tcp port 65535", COM_TCP, &CDlgSingleComSetting::m_editTcpPort, "65535", nullptr},
        {"three parts", COM_TCP, &CDlgSingleComSetting::m_editIp, "192.168.1", kIp},
        {"part above 255", COM_TCP, &CDlgSingleComSetting::m_editIp, "256.1.1.1", kIp},
        {"host name", COM_TCP, &CDlgSingleComSetting::m_editIp, "localhost", kIp},
        {"serial: unused ip", COM_SERIAL, &CDlgSingleComSetting::m_editIp, "not used", nullptr},
        {"serial: unused port", COM_SERIAL, &CDlgSingleComSetting::m_editTcpPort, "0", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The scripted layer collects messages across all cases. Without this the comparison with
        // a single expected text would fail from the second refusal on.
        dialogs->messages.clear();
        DeviceRecord record = SerialMeter(DEV_3500, 1, 8);
        record.nComType = c.comType;
        record.nViewMode = 0;  // a 3500 stores none
        auto dlg = Open(record);
        (dlg.get()->*c.field)->setText(c.text);
        dlg->m_btnOk->click();
        if (c.message == nullptr) {
            EXPECT_TRUE(dialogs->messages.empty());
            EXPECT_EQ(dlg->result(), QDialog::Accepted);
            EXPECT_FALSE(dlg->isVisible());
            continue;
        }
        EXPECT_EQ(dialogs->MessageTexts(), QStringList{c.message});
        EXPECT_EQ(dialogs->messages.front().caption, "Hask Utility");
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_NE(dlg->result(), QDialog::Accepted);
        // OK is the step that takes the fields over. After a refused id of "256" the text is still
        // in the edit, but StoreRecord must leave nId at 7 and every other field as it was.
        DeviceRecord stored = record;
        dlg->StoreRecord(stored);
        EXPECT_EQ(stored, record) << "nothing taken from a refused OK";
    }
}

TEST_F(ComSettingTest, EnterDoesNotCloseTheDialog) {
    auto dlg = Open(SerialMeter(DEV_5200, 1, 8));
    // A QDialog normally presses its default button on Return, and a line edit passes an unused
    // Return on to its parent. Both routes are tried: the key sent to the dialog itself and to a
    // field inside it.
    for (QWidget* target : {static_cast<QWidget*>(dlg.get()), static_cast<QWidget*>(dlg->m_editId)}) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
    }
    EXPECT_TRUE(dlg->isVisible());
}

class ConnectSetup : public ::testing::Test, public ShellFixture {};

TEST_F(ConnectSetup, OkSavesTheFileAndTheRunningThreadKeepsItsSettings) {
    // The slave starts before the configuration is written because its port is known only once it
    // listens.
    peers::TestSlave slave(peers::TestSlave::Kind::Tcp, 1);
    ASSERT_TRUE(slave.Start()) << slave.Error();
    WriteConfig(configPath, {{"Meter A", DEV_3500, "127.0.0.1", slave.Port()}});
    auto frame = MakeFrame(/*connect=*/true);
    // One request proves that the thread is polling before the dialog opens, so the checks at the
    // end concern a thread that really was running.
    ASSERT_TRUE(slave.WaitForRequests(1, std::chrono::seconds(10)));
    // Set in memory only, so that the 0 found after OK shows the dialog clearing it.
    frame->m_Device[0].nViewMode = 1;
    g_nSelectDevice = 0;

    // Any port other than the slave's own will do: 65000, or 65001 if the slave happens to listen
    // on 65000.
    const int newPort = slave.Port() == 65000 ? 65001 : 65000;
    ModalDriver<CDlgSingleComSetting> driver([&](CDlgSingleComSetting* dlg) {
        EXPECT_NE(dynamic_cast<CDlgSingleComSetting_3500*>(dlg), nullptr);
        EXPECT_EQ(dlg->m_editTcpPort->text(), QString::number(slave.Port()));
        dlg->m_editTcpPort->setText(QString::number(newPort));
        dlg->m_editId->setText("17");
        dlg->m_btnOk->click();
    });
    frame->Action(ID_CONNECT_SETUP)->trigger();
    // Without this check a dialog that never opened would go unnoticed here, as the expectations
    // inside the driver would simply not run.
    ASSERT_EQ(driver.Seen(), 1);

    EXPECT_EQ(frame->m_Device[0].nTcpPort, newPort);
    EXPECT_EQ(frame->m_Device[0].nId, 17);
    EXPECT_EQ(frame->m_Device[0].nViewMode, 0) << "a 3500 keeps no view mode";
    CDeviceList reread;
    reread.LoadConfig(configPath);
    EXPECT_EQ(reread.m_Device[0].nTcpPort, newPort);
    EXPECT_EQ(reread.m_Device[0].nId, 17);

    // The thread goes on with the settings it was started with.
    EXPECT_TRUE(frame->Connections().IsStarted(0));
    EXPECT_EQ(frame->Connections().WatchdogRestarts(0), 0);
    // Drops the requests received so far, so the two awaited next were sent after the dialog
    // closed. A thread that had moved to newPort would send none here.
    slave.ClearRequests();
    EXPECT_TRUE(slave.WaitForRequests(2, std::chrono::seconds(10)));
    EXPECT_TRUE(WaitFor([] { return g_nConnectState[0] == CONN_ONLINE; }, std::chrono::seconds(5)));
}

TEST_F(ConnectSetup, CancelChangesNothing) {
    WriteConfig(configPath, {{"Meter A", DEV_3600}});
    auto frame = MakeFrame();
    QFile file(QString::fromStdString(configPath));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    // A copy by value; a reference would compare the record with itself after the dialog.
    const DeviceRecord record = frame->m_Device[0];
    g_nSelectDevice = 0;

    ModalDriver<CDlgSingleComSetting> driver([](CDlgSingleComSetting* dlg) {
        dlg->m_editId->setText("99");
        dlg->m_btnCancel->click();
    });
    frame->Action(ID_CONNECT_SETUP)->trigger();
    ASSERT_EQ(driver.Seen(), 1);
    EXPECT_EQ(frame->m_Device[0], record);
    // The same QFile is opened a second time, which works because it was closed after the first
    // read. Comparing raw bytes also catches a save that rewrote the file in another layout.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}
