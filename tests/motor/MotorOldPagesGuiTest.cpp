// The diagnostic-measurement, motor-and-alarm and phase-order pages of the VDK
// motor-monitor setting view, driven offscreen from a prepared register image. The
// writes are checked as queued and, for the phase order and the nameplate, at a
// libmodbus slave on 127.0.0.1 through a real communication thread.

#include <gtest/gtest.h>

#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/AppGlobals.h"
#include "app/SheetPageArea.h"
#include "comm/ByteOrder.h"
#include "comm/CommThread.h"
#include "comm/DeviceState.h"
#include "comm/PollTables.h"
#include "comm/Queues.h"
#include "motor/DlgSettingBNX.h"
#include "motor/DlgSettingSheetDiagnosticMeasurement.h"
#include "motor/DlgSettingSheetMotorAndAlarm.h"
#include "motor/DlgSettingSheetPhaseOrder.h"
#include "peers/TestSlave.h"
#include "platform/DialogLayer.h"
#include "platform/GridCtrl.h"
#include "support/GuiWait.h"
#include "support/MotorTestSupport.h"
#include "support/RegisterTables.h"

namespace {

using namespace std::chrono_literals;
using motortest::PutFloat;
using motortest::PutU32;

// The fixture makes this the selected device, so the pages read their values from its register
// image and queue their requests in its queue.
constexpr int kDevice = 7;

// Empties the device's queue as it returns the records, so a later count of pending requests
// starts from zero and covers just the clicks made since.
std::vector<RequestRecord> Drain() { return motortest::Drain(kDevice); }

using motortest::Registers;

// Packs a text into eight registers, two characters each, with the earlier character in the low
// byte. "6205-2RS" starts with '6' | '2' << 8 = 0x3236 and fills four registers; the other four
// become zero. All eight are written, so no tail of an earlier text survives.
void PutText(int reg, const char* text) {
    for (int i = 0; i < 8; ++i) {
        const auto at = [&](int k) -> uint16_t {
            // Walks from the start of the text for each character, so an index beyond the
            // terminator gives 0 without reading past the end of a short text. A text of exactly
            // 16 characters never meets its terminator here, as the last index is 15.
            for (int j = 0; j <= k; ++j)
                if (text[j] == '\0') return 0;
            // The cast through an unsigned byte keeps a character above 0x7F from being
            // sign-extended into the other half of the register.
            return static_cast<uint8_t>(text[k]);
        };
        WriteRegister(kDevice, reg + i, static_cast<uint16_t>(at(2 * i) | at(2 * i + 1) << 8));
    }
}

// Fills the image with values whose display shows one rule each: rounding, sign, 32-bit width,
// NaN, scaling and a full text field. The tests below repeat the results of these numbers, so a
// change here has to be carried into their tables.
void PrepareImage() {
    motortest::ClearDevice(kDevice);
    // Measurements.
    PutFloat(kDevice, 200, 231.54f);   // V1 RMS
    // A real takes two registers, so field n starts at 200 + 2 * n: field 12 is at 224 and appears
    // in grid row 13, below the header row.
    PutFloat(kDevice, 224, 59.96f);    // Power Factor (field 12)
    PutFloat(kDevice, 254, 1.25f);     // I UnBalance (field 27)
    PutFloat(kDevice, 256, 1780.0f);   // Running Speed
    PutU32(kDevice, 260, 1500);        // drive bearing bfpi x
    // Stored as the two's complement pattern 0xFFFFFFD6; the grid has to read it back as signed to
    // show -42.
    PutU32(kDevice, 262, static_cast<uint32_t>(-42));
    PutFloat(kDevice, 268, 0.35f);     // drive bearing bfpi x amp
    // 70000 does not fit in 16 bits, so it comes out right only when both registers of the pair
    // are combined in the proper order.
    PutU32(kDevice, 282, 70000);       // anti drive bearing ftf x
    // The word 0x7FC0 is the high half of a real, which makes the value NaN whatever the low half
    // holds. The nameplate values are raw integers with a scale that belongs to the field: 1234 is
    // shown as 12.34, but 2205 as 220.5 and 1780 unchanged.
    PutRegisters(kDevice, {
        {310, 0x7FC0},  // Stator Electrical fault Average Level: NaN
        // Nameplate and bearings.
        {350, 1234}, {351, 2205}, {352, 75}, {353, 1780}, {354, 4},
    });
    PutText(355, "6205-2RS");
    WriteRegister(kDevice, 363, 542);
    // Fills registers 367..374 to the last byte, so a reader that looks for a terminating zero
    // must also stop at the end of the field.
    PutText(367, "NU-310-ECP-C3XYZ");  // 16 characters, no terminating zero
    PutRegisters(kDevice, {
        {378, 65535}, {379, 955}, {380, 36}, {381, 28},
        // Alarm levels.
        {400, 1550}, {401, 3}, {426, 75},
    });
    // Phase order.
    const uint16_t phase[6] = {1, 2, 3, 4, 5, 6};
    StoreRegisters(kDevice, 146, phase, 6);
}

class MotorOldPagesTest : public ::testing::Test {
protected:
    // The order matters: the device is selected and the image prepared before the view is built,
    // because the motor page fills its grids at construction and does not follow later image
    // changes. The bearing table starts empty and unloaded, so that each test begins with the "DB
    // Loading" cells. A failed assertion here keeps the test body from running with a null page.
    void SetUp() override {
        ResetDeviceState();
        motortest::MarkImageRead(kDevice);
        ResetAllQueues();
        g_nSelectDevice = kDevice;
        g_saBearingMfg.clear();
        for (QStringList& l : g_saBearingNum) l.clear();
        g_bBearingTableLoaded = 0;
        // Scripted dialogs record each message in place of opening a modal box, which would halt
        // an unattended run.
        orvi::SetDialogs(std::make_unique<orvi::ScriptedDialogs>());
        PrepareImage();
        view = std::make_unique<CDlgSettingVDK>();
        measure = dynamic_cast<CDlgSettingSheetDiagnosticMeasurement*>(view->Page(2));
        motor = dynamic_cast<CDlgSettingSheetMotorAndAlarm*>(view->Page(3));
        phase = dynamic_cast<CDlgSettingSheetPhaseOrder*>(view->Page(4));
        ASSERT_NE(measure, nullptr);
        ASSERT_NE(motor, nullptr);
        ASSERT_NE(phase, nullptr);
    }
    // The view goes first, so that its pages and their timers are gone before the bearing table,
    // the dialogs and the queues they use are reset.
    void TearDown() override {
        view.reset();
        g_saBearingMfg.clear();
        for (QStringList& l : g_saBearingNum) l.clear();
        g_bBearingTableLoaded = 0;
        orvi::SetDialogs(nullptr);
        ResetAllQueues();
    }
    // Passes the queued requests on to the slave; the count must match what the test has queued. A
    // failure is reported without ending the test, so the register checks after it still run.
    void SendToSlave(peers::TestSlave& slave, size_t requests) {
        EXPECT_TRUE(motortest::SendQueuedRequests(kDevice, slave, requests));
    }
    std::unique_ptr<CDlgSettingVDK> view;
    // These three point at pages obtained from the view; they are not deleted here and must not be
    // used once the view is reset.
    CDlgSettingSheetDiagnosticMeasurement* measure = nullptr;
    CDlgSettingSheetMotorAndAlarm* motor = nullptr;
    CDlgSettingSheetPhaseOrder* phase = nullptr;
};

// One expected grid row: name, value and unit are columns 0, 1 and 2. Row 0 is the header, so data
// rows count from 1.
struct CellCase {
    int row;
    const char* name;
    const char* value;
    const char* unit;
};

TEST_F(MotorOldPagesTest, MeasurementGridsShowTheImageInTheirOwnFormats) {
    // Values are rounded to one decimal: 231.54 gives 231.5 and 59.96 gives 60.0. 1.25 is exact in
    // binary, and this tie goes to the even digit, 1.2.
    const CellCase left[] = {
        {1, "V1 RMS", "231.5", "V"},
        {2, "V2 RMS", "0.0", "V"},
        {13, "Power Factor", "60.0", "%"},
        {24, "Zero Sequence I THD(4,7,8)", "0.0", "%"},
        {28, "I UnBalance", "1.2", "%"},
    };
    for (const CellCase& c : left) {
        EXPECT_EQ(measure->m_gridElectrical->GetItemText(c.row, 0), c.name) << c.row;
        EXPECT_EQ(measure->m_gridElectrical->GetItemText(c.row, 1), c.value) << c.row;
        EXPECT_EQ(measure->m_gridElectrical->GetItemText(c.row, 2), c.unit) << c.row;
    }
    // Row r of this grid starts at register 254 + 2 * r: the speed at 256 is row 1, the first
    // bearing value at 260 is row 3 and the NaN at 310 is row 28. 0.35 shows as 0.3 because the
    // nearest float lies slightly below it. Read as a real, the integer 1500 would be a tiny
    // number and show as 0.0.
    const CellCase right[] = {
        {1, "Running Speed", "1780.0", "sec"},
        {3, "drive bearing bfpi x", "1500", "Hz"},  // an integer, not a real
        {4, "drive bearing bfpo x", "-42", "Hz"},
        {7, "drive bearing bfpi x amp", "0.3", "Hz"},
        {14, "anti drive bearing ftf x", "70000", "Hz"},
        {19, "Mechanical Fault CF1 level", "0.0", ""},
        {28, "Stator Electrical fault Average Level", "0.0", ""},  // NaN
    };
    for (const CellCase& c : right) {
        EXPECT_EQ(measure->m_gridMechanical->GetItemText(c.row, 0), c.name) << c.row;
        EXPECT_EQ(measure->m_gridMechanical->GetItemText(c.row, 1), c.value) << c.row;
        EXPECT_EQ(measure->m_gridMechanical->GetItemText(c.row, 2), c.unit) << c.row;
    }
    EXPECT_EQ(measure->m_gridElectrical->GetItemText(0, 1), "Value");
    EXPECT_EQ(measure->m_gridMechanical->GetRowCount(), 29);
    EXPECT_FALSE(measure->m_gridElectrical->IsCellEditable(1, 0));
    EXPECT_FALSE(measure->m_gridElectrical->IsCellEditable(1, 2));

    // The timer redraws from the image; nothing is queued.
    EXPECT_TRUE(measure->IsTimerRunning());
    PutFloat(kDevice, 200, -12.25f);
    // Text typed into a measurement cell must not last: the next refresh overwrites it with the
    // image's value.
    measure->m_gridMechanical->SetItemText(3, 1, "typed");
    measure->OnTimer(TIMER_DIAG_MEASUREMENT);
    EXPECT_EQ(measure->m_gridElectrical->GetItemText(1, 1), "-12.2");
    EXPECT_EQ(measure->m_gridMechanical->GetItemText(3, 1), "1500");
    EXPECT_EQ(g_RequestQueue[kDevice].Pending(), 0);
}

TEST_F(MotorOldPagesTest, MotorAndAlarmGridsShowTheImageOnce) {
    struct Case {
        CGridCtrl* grid;
        int row;
        const char* name;
        const char* value;
    };
    // The scale depends on the row: a raw 75 is 7.5 in the "Motor A" row and 0.75 in the
    // "MinCurrent" row. 65535, the largest register value, shows as 655.35, so the registers are
    // read as unsigned. The manufacturer rows have no value in the image and wait for the bearing
    // table.
    const Case cases[] = {
        {motor->m_gridMotor, 1, "Drive Bearing", ""},
        {motor->m_gridMotor, 2, "Bearing MFG", "DB Loading"},
        {motor->m_gridMotor, 3, "Bearing NUM", "6205-2RS"},
        {motor->m_gridMotor, 4, "BPFI", "5.42"},
        {motor->m_gridMotor, 9, "Bearing MFG", "DB Loading"},
        {motor->m_gridMotor, 10, "Bearing NUM", "NU-310-ECP-C3XYZ"},
        {motor->m_gridMotor, 14, "FTF", "655.35"},
        {motor->m_gridMotor, 15, "Motor Kw", "12.34"},
        {motor->m_gridMotor, 16, "Motor V", "220.5"},
        {motor->m_gridMotor, 17, "Motor A", "7.5"},
        {motor->m_gridMotor, 18, "Motor RPM", "1780"},
        {motor->m_gridMotor, 20, "Motor Efficiency", "95.5"},
        {motor->m_gridMotor, 22, "Motor rotor slot", "28"},
        {motor->m_gridAlarm, 1, "Stator Electrical Fault alarm Level", "15.50"},
        {motor->m_gridAlarm, 2, "Stator Electrical Fault alarm count", "3"},
        {motor->m_gridAlarm, 9, "Bearing Fault Alarm Count", "0"},
        {motor->m_gridAlarm, 27, "MinCurrent", "0.75"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.grid->GetItemText(c.row, 0), c.name) << c.row;
        EXPECT_EQ(c.grid->GetItemText(c.row, 1), c.value) << c.row;
    }
    EXPECT_EQ(motor->m_gridMotor->GetRowCount(), 23);
    EXPECT_EQ(motor->m_gridAlarm->GetRowCount(), 28);

    // Filled once: a later image change is not shown.
    WriteRegister(kDevice, 350, 1);
    motor->OnTimer(TIMER_BEARING_TABLE);
    EXPECT_EQ(motor->m_gridMotor->GetItemText(15, 1), "12.34");
}

// Takes the alarm block through its states in order: not yet read, read but with a bad cell, read
// but with registers of unknown content, and finally complete. Each step relies on the one before
// it, so the steps cannot be reordered.
TEST_F(MotorOldPagesTest, AlarmWriteSendsOnlyWhatWasReadAndRefusesWhatDoesNotFit) {
    auto* dialogs = dynamic_cast<orvi::ScriptedDialogs*>(&orvi::Dialogs());
    ASSERT_NE(dialogs, nullptr);
    // Registers 418..459 are polled by nothing: before its read the block is read, not written.
    motor->m_btnAlarmWrite->click();
    std::vector<RequestRecord> q = Drain();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].nCommand, CMD_READ_HOLDING);
    EXPECT_EQ(q[0].nStart, 400);
    EXPECT_EQ(q[0].nCount, 60);
    EXPECT_EQ(q[0].nTag, MOTOR_ALARM_TAG);
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_TRUE(dialogs->messages[0].text.contains("not written"));

    // The answer marks the tag: the grid is filled again and the block counts as read.
    WriteRegister(kDevice, 425, 9);
    // Stands in for the communication side: the tag set to 3 tells the page's timer that the reply
    // has arrived. Alarm row r shows register 399 + r, so the 9 in register 425 turns up in row
    // 26.
    g_nTagState[kDevice][MOTOR_ALARM_TAG] = 3;
    motor->OnTimer(TIMER_MOTOR_ALARM_TAGS);
    EXPECT_EQ(motor->m_gridAlarm->GetItemText(26, 1), "9");

    CGridCtrl* g = motor->m_gridAlarm;
    struct Typed {
        int row;
        const char* text;
        const char* refused;  // the message, or nullptr when it goes out
    };
    // Levels are sent in hundredths, so 655.35 becomes 65535 and 655.36 would need 65536, one more
    // than a register holds. The eleven-digit count does not fit even a 32-bit integer, so it must
    // be caught before any narrowing. Registers 418..431 are still unread at this point, yet just
    // the range message appears: cells are checked before the block's sources.
    const Typed typed[] = {
        {2, "70000", "Out of range: Stator Electrical Fault alarm count (0 ~ 65535)"},
        {1, "655.36", "Out of range: Stator Electrical Fault alarm Level (0.00 ~ 655.35)"},
        {5, "-1", "Out of range: Mechanical Fault Alarm Level (0.00 ~ 655.35)"},
        {6, "99999999999", "Out of range: Mechanical Fault Alarm Count (0 ~ 65535)"},
        {7, "inf", "Out of range: Mechanical Fault Warning Level (0.00 ~ 655.35)"},
    };
    for (const Typed& t : typed) {
        dialogs->messages.clear();
        const QString before = g->GetItemText(t.row, 1);
        g->SetItemText(t.row, 1, t.text);
        motor->m_btnAlarmWrite->click();
        EXPECT_EQ(dialogs->MessageTexts(), QStringList{t.refused}) << t.text;
        EXPECT_EQ(g_RequestQueue[kDevice].Pending(), 0) << t.text;
        // Puts the valid text back, so that the next case has one bad cell and its message can be
        // compared exactly.
        g->SetItemText(t.row, 1, before);
    }
    g->SetItemText(27, 1, "1.5");    // MinCurrent
    g->SetItemText(1, 1, "12.345");  // truncated toward zero
    g->SetItemText(2, 1, "65535");
    g->SetItemText(3, 1, "0");
    g->SetItemText(4, 1, "0");
    // The block holds the individual ratios (418..431) that nothing read: nothing goes out.
    dialogs->messages.clear();
    motor->m_btnAlarmWrite->click();
    EXPECT_EQ(g_RequestQueue[kDevice].Pending(), 0);
    EXPECT_EQ(dialogs->MessageTexts(), QStringList{QString::fromStdString(orvi::UnsourcedWriteMessage(false))});
    MarkRegistersKnown(kDevice, 418, 14);  // the protection page read them
    motor->m_btnAlarmWrite->click();
    q = Drain();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].nCommand, CMD_WRITE_MULTI);
    EXPECT_EQ(q[0].nStart, 400);
    EXPECT_EQ(q[0].nEvent, EVT_CONTROL);
    EXPECT_EQ(q[0].nTag, 0);
    // Index i is register 400 + i. The typed 12.345 becomes 1234, the typed 1.5 becomes 150 at
    // index 26, and the 9 at index 25 comes from the last read. The grid ends at register 426, so
    // the rest of the 60 registers go out from the image, which is why their content has to be
    // known before a write.
    std::vector<uint16_t> expected(60, 0);
    expected[0] = 1234;
    expected[1] = 65535;
    expected[25] = 9;
    expected[26] = 150;
    EXPECT_EQ(Registers(q[0]), expected);

    // The Read buttons read their blocks.
    motor->m_btnAlarmRead->click();
    // Both buttons are clicked before the queue is drained, so the records also show that requests
    // keep the order of the clicks.
    motor->m_btnMotorRead->click();
    q = Drain();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].nStart, 400);
    EXPECT_EQ(q[1].nStart, 350);
    EXPECT_EQ(q[1].nCount, 50);
    EXPECT_EQ(q[1].nTag, MOTOR_NAMEPLATE_TAG);
}

TEST_F(MotorOldPagesTest, MotorWriteReachesTheDevice) {
    peers::TestSlave slave(peers::TestSlave::Kind::Tcp);
    ASSERT_TRUE(slave.Start()) << slave.Error();
    // The filler makes a zero in the result meaningful: a register that the write skipped would
    // still hold 0xEEEE.
    for (int reg = 350; reg < 400; ++reg) slave.SetHoldingRegister(reg, 0xEEEE);
    CGridCtrl* g = motor->m_gridMotor;
    auto* dialogs = dynamic_cast<orvi::ScriptedDialogs*>(&orvi::Dialogs());
    ASSERT_NE(dialogs, nullptr);
    // Sixteen characters do not fit the field with its zero: refused, nothing sent.
    g->SetItemText(10, 1, "0123456789ABCDEF");
    motor->m_btnMotorWrite->click();
    EXPECT_EQ(dialogs->MessageTexts(), QStringList{"Out of range: Bearing NUM (at most 15 characters)"});
    EXPECT_EQ(g_RequestQueue[kDevice].Pending(), 0);

    // Fifteen characters are the most the field takes: with the zero they are 16 bytes, exactly
    // registers 355..362. The last register then holds 'O' in its low byte and the terminator in
    // its high byte.
    g->SetItemText(3, 1, "ABCDEFGHIJKLMNO");                      // 15 characters and the zero
    // Each Korean syllable takes two bytes in CP949, so the text is 6 + 2 = 8 bytes and fills
    // registers 367..370, with zero from 371 on. The first syllable is B0 A1, and with the first
    // byte in the low half the register reads 0xA1B0.
    g->SetItemText(10, 1, QString::fromUtf8("\uAC00\uB098\uB2E401"));  // Korean text goes out as CP949
    g->SetItemText(17, 1, "0");                                  // Motor A
    g->SetItemText(2, 1, "SKF");                                 // manufacturers are not sent
    motor->m_btnMotorWrite->click();
    // Exactly one request must be waiting, or the slave would not get the single write that the
    // next line sends.
    ASSERT_EQ(g_RequestQueue[kDevice].Pending(), 1);
    SendToSlave(slave, 1);

    const RegValue regs[] = {
        {350, 1234}, {351, 2205}, {352, 0}, {353, 1780}, {354, 4},
        {355, 'A' | 'B' << 8}, {361, 'M' | 'N' << 8}, {362, 'O'},
        {363, 542}, {364, 0},
        {367, 0xA1B0}, {368, 0xAAB3}, {369, 0xD9B4}, {370, '0' | '1' << 8}, {371, 0},
        {378, 65535}, {379, 955}, {380, 36}, {381, 28}, {382, 0}, {399, 0},
    };
    ExpectHoldingRegisters(slave, regs);
    EXPECT_EQ(slave.HoldingRegister(400), 0);  // nothing beyond the block
}

TEST_F(MotorOldPagesTest, BearingChoicesWaitForTheTable) {
    // Not loaded: the timer keeps running and changes nothing.
    motor->OnTimer(TIMER_BEARING_TABLE);
    EXPECT_TRUE(motor->IsTimerRunning());
    EXPECT_EQ(motor->m_gridMotor->GetItemText(2, 1), "DB Loading");
    EXPECT_EQ(motor->m_gridMotor->GetCellType(3, 1), GridCellType::Text);

    // Both tables share their index: list 0 holds the numbers of NSK and list 1 those of SKF. The
    // loaded flag is set after the lists, since it is what lets the timer use them.
    g_saBearingMfg = {"NSK", "SKF"};
    g_saBearingNum[0] = {"10 mm", "NU 205"};
    g_saBearingNum[1] = {"1 x", "2 y"};  // every entry starts with a number
    g_bBearingTableLoaded = 1;
    // This tick turns the manufacturer and number cells into combos, selects the first
    // manufacturer for both bearings and stops the timer, as the table is needed once.
    motor->OnTimer(TIMER_BEARING_TABLE);
    EXPECT_FALSE(motor->IsTimerRunning());
    CGridCtrl* g = motor->m_gridMotor;
    EXPECT_EQ(g->GetCellType(2, 1), GridCellType::Combo);
    EXPECT_EQ(g->GetItemOptions(2, 1), (QStringList{"NSK", "SKF"}));
    EXPECT_EQ(g->GetItemText(2, 1), "NSK");
    // The drop-down style keeps an edit field, so a number cell can show a text that is not among
    // its options, as the two numbers from the image are not.
    EXPECT_EQ(g->GetItemComboStyle(2, 1), CBS_DROPDOWN);
    EXPECT_EQ(g->GetItemOptions(3, 1), (QStringList{"10 mm", "NU 205"}));
    EXPECT_EQ(g->GetItemOptions(10, 1), (QStringList{"10 mm", "NU 205"}));
    // The numbers from the image come back into the number cells.
    EXPECT_EQ(g->GetItemText(3, 1), "6205-2RS");
    EXPECT_EQ(g->GetItemText(10, 1), "NU-310-ECP-C3XYZ");

    // Choosing another manufacturer gives its numbers; an unknown one the first list's.
    motortest::ShowViewAtTab(*view, view->m_wndTab, 3);
    ASSERT_TRUE(g->isVisible());
    // Row 9 controls the number cell in row 10. SKF has index 1, so that cell takes list 1 and its
    // first entry, replacing the number read from the image.
    motortest::EnterInCell(*g, 9, 1, "SKF");
    EXPECT_EQ(g->GetItemText(9, 1), "SKF");
    EXPECT_EQ(g->GetItemOptions(10, 1), (QStringList{"1 x", "2 y"}));
    EXPECT_EQ(g->GetItemText(10, 1), "1 x");
    // A manufacturer the list does not hold is refused; the cells stay as they were.
    motortest::EnterInCell(*g, 9, 1, "nobody");
    EXPECT_EQ(g->GetItemText(9, 1), "SKF");
    EXPECT_EQ(g->GetItemOptions(10, 1), (QStringList{"1 x", "2 y"}));
    EXPECT_EQ(g->GetItemText(10, 1), "1 x");
}

TEST_F(MotorOldPagesTest, PhaseOrderShowsAndQueuesItsCodes) {
    const char* shown[] = {"Vr", "Vs", "Vt", "Ir", "Is", "It"};
    for (int r = 1; r <= 6; ++r) {
        EXPECT_EQ(phase->m_gridPhase->GetItemText(r, 1), shown[r - 1]) << r;
        EXPECT_EQ(phase->m_gridPhase->GetCellType(r, 1), GridCellType::Combo) << r;
    }
    // The trailing spaces are part of the label and are compared too.
    EXPECT_EQ(phase->m_gridPhase->GetItemText(1, 0), "Phase Order V 1       ");
    EXPECT_EQ(phase->m_gridPhase->GetItemText(6, 0), "Phase Order I 3       ");
    EXPECT_EQ(phase->m_gridPhase->GetItemOptions(4, 1), (QStringList{"Ir", "Is", "It"}));

    struct Case {
        uint16_t image[6];              // registers 146..151 before the refresh
        const char* typed[6];           // rows 1..6 typed after it (nullptr: unchanged)
        std::vector<uint16_t> written;  // registers 146..151 queued
    };
    // In the second case Vt in row 1 puts 5 in register 146 and It in row 4 puts 6 in 147, which
    // gives 5, 6, 3, 4, 1, 2. The third shows that case is ignored: "vs" gives 3 and "iT" gives 6.
    // "X" and the empty text give 1 and 2, here both the codes that were read and those of the
    // first entries.
    const Case cases[] = {
        {{0, 9, 3, 4, 5, 6}, {}, {0, 9, 3, 4, 5, 6}},  // unknown codes show the first entry; untouched, they go back as read
        {{1, 2, 1, 2, 1, 2}, {"Vt", "Vs", "Vr", "It", "Is", "Ir"}, {5, 6, 3, 4, 1, 2}},
        {{1, 2, 1, 2, 1, 2}, {"vs", "X", nullptr, "iT", nullptr, ""}, {3, 6, 1, 2, 1, 2}},
    };
    for (const Case& c : cases) {
        StoreRegisters(kDevice, 146, c.image, 6);
        // Refresh reloads the grid from the image, which also drops what the previous case typed.
        // It queues nothing, as the single record found after the write shows.
        phase->m_btnRefresh->click();
        for (int r = 1; r <= 6; ++r)
            if (c.typed[r - 1] != nullptr) phase->m_gridPhase->SetItemText(r, 1, c.typed[r - 1]);
        phase->m_btnWrite->click();
        const std::vector<RequestRecord> q = Drain();
        ASSERT_EQ(q.size(), 1u);
        EXPECT_EQ(q[0].nCommand, CMD_WRITE_MULTI);
        EXPECT_EQ(q[0].nStart, 146);
        EXPECT_EQ(q[0].nEvent, EVT_CONTROL);
        EXPECT_EQ(Registers(q[0]), c.written);
    }
}

TEST_F(MotorOldPagesTest, PhaseOrderWriteReachesTheDevice) {
    peers::TestSlave slave(peers::TestSlave::Kind::Tcp);
    ASSERT_TRUE(slave.Start()) << slave.Error();
    const char* typed[] = {"Vt", "Vs", "Vr", "It", "Is", "Ir"};
    for (int r = 1; r <= 6; ++r) phase->m_gridPhase->SetItemText(r, 1, typed[r - 1]);
    phase->m_btnWrite->click();
    SendToSlave(slave, 1);
    // In register order, not row order: the typed voltages land at 146, 148 and 150 as 5, 3, 1 and
    // the currents between them as 6, 4, 2.
    const uint16_t expected[] = {5, 6, 3, 4, 1, 2};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(slave.HoldingRegister(146 + i), expected[i]) << 146 + i;
}

TEST_F(MotorOldPagesTest, PagesLayOutBelowTheTabs) {
    // A view size whose tab control gives its pages 1000 x 600.
    view->show();
    view->resize(1005, 625);
    QApplication::processEvents();
    ASSERT_EQ(view->size(), QSize(1005, 625));
    const QRect page = SheetPageArea(view->m_wndTab);
    // The tab bar and frame take an amount of space that depends on the style, so the first size
    // is corrected by the measured difference. If the page area came out as 1001 x 595, the view
    // would be resized to 1004 x 630.
    const QSize size(1005 + 1000 - page.width(), 625 + 600 - page.height());
    view->resize(size);
    QApplication::processEvents();
    ASSERT_EQ(view->size(), size);
    ASSERT_EQ(SheetPageArea(view->m_wndTab).size(), QSize(1000, 600));
    // The right grid starts at half of the 1000-pixel page and leaves 5 pixels free at its right
    // edge. Its columns add up to the full 495: 247 and 148 are half and three tenths rounded
    // down, and the last column takes the remaining 100.
    EXPECT_EQ(measure->m_gridMechanical->geometry(), QRect(500, 0, 495, 600));
    EXPECT_EQ(measure->m_gridMechanical->GetColumnWidth(0), 247);
    EXPECT_EQ(measure->m_gridMechanical->GetColumnWidth(1), 148);
    EXPECT_EQ(measure->m_gridMechanical->GetColumnWidth(2), 100);
    // The height of 550 leaves the strip below the grid to the buttons, which stand at 560 and are
    // 32 high.
    EXPECT_EQ(motor->m_gridAlarm->geometry(), QRect(500, 0, 495, 550));
    // Buttons keep their right edges and grow to the left to show their captions;
    // one that grew pushes the one before it further left.
    auto placed = [](const QPushButton* b, int right, int minWidth) {
        // The minimum width holds until the caption needs more. With a right edge of 995, a hint
        // of 50 gives x = 931 and width 64, and a hint of 80 gives x = 915 and width 80.
        const int w = std::max(minWidth, b->sizeHint().width());
        return QRect(right - w, 560, w, 32);
    };
    EXPECT_EQ(motor->m_btnAlarmWrite->geometry(), placed(motor->m_btnAlarmWrite, 995, 64));
    EXPECT_EQ(motor->m_btnMotorWrite->geometry(), placed(motor->m_btnMotorWrite, 500, 64));
    // The Read button ends at 420 unless its neighbour needs the room. A Write button 64 wide
    // starts at 436, so the limit of 426 has no effect; one 90 wide starts at 410 and moves the
    // right edge of Read to 400.
    EXPECT_EQ(motor->m_btnMotorRead->geometry(),
              placed(motor->m_btnMotorRead, std::min(420, motor->m_btnMotorWrite->x() - 10), 64));
    EXPECT_EQ(phase->m_btnWrite->geometry(), placed(phase->m_btnWrite, 970, 70));
    // The same rule with other numbers: a Write button 70 wide starts at 900 and leaves Refresh at
    // 870, while one 110 wide starts at 860 and moves it to 850.
    EXPECT_EQ(phase->m_btnRefresh->geometry(), placed(phase->m_btnRefresh, std::min(870, phase->m_btnWrite->x() - 10), 70));
}

}  // namespace
