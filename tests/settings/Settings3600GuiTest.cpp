// The 3600 settings view: the main page's display from the register image and its
// device-information grid, its edits, the feeder page's display and edits, the
// Read and Write requests, and a Read and Write against a Modbus TCP slave on
// 127.0.0.1 with the written blocks checked at the slave.

#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTableView>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/AppGlobals.h"
#include "comm/DeviceRecord.h"
#include "comm/ByteOrder.h"
#include "comm/CommThread.h"
#include "comm/DeviceState.h"
#include "comm/GuardWord.h"
#include "comm/Queues.h"
#include "peers/TestSlave.h"
#include "platform/DialogLayer.h"
#include "platform/GridCtrl.h"
#include "settings/DlgSettingORVI3600_Sheet_Feeder.h"
#include "settings/DlgSettingORVI3600_Sheet_Main.h"
#include "settings/DlgSettingSheet.h"
#include "settings/FeederSettingRecords.h"
#include "settings/SettingBlock3600.h"
#include "records/SettingField.h"
#include "support/GuiWait.h"
#include "support/SettingsTestSupport.h"
#include "support/ResultPump.h"

namespace {

using namespace std::chrono_literals;
using namespace orvi;
using Rec = FeederSetting3600Record;
using F = CDlgSettingORVI3600_Sheet_Feeder;

constexpr int kDevice = 0;

using namespace settingstest;

std::vector<RequestRecord> Drain(int device = kDevice) { return settingstest::DrainRequests(device); }

// A float in image form: low half in the first register.
void PutFloat(int reg, float v) {
    const uint32_t bits = std::bit_cast<uint32_t>(v);
    WriteRegister(kDevice, reg, static_cast<uint16_t>(bits & 0xFFFF));
    WriteRegister(kDevice, reg + 1, static_cast<uint16_t>(bits >> 16));
}

// A text in image form: the first character of each pair in the low byte.
void PutText(int reg, const std::string& text) {
    for (int i = 0; i < 32; i += 2) {
        const uint8_t lo = i < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[i]) : 0;
        const uint8_t hi = i + 1 < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[i + 1]) : 0;
        WriteRegister(kDevice, reg + i / 2, static_cast<uint16_t>(hi << 8 | lo));
    }
}

class Settings3600 : public settingstest::Sheet3600Test {
protected:
    QString Info(int row) const { return page->m_gridInfo->GetItemText(row, 1); }
    bool Disabled(const CGridCtrl* g, int row, int col) const {
        return IsReadOnly(g, row, col) && g->GetItemBkColour(row, col) == kGrey;
    }
    bool Enabled(const CGridCtrl* g, int row, int col) const {
        return !IsReadOnly(g, row, col) && g->GetItemBkColour(row, col) == kWhite;
    }
    Rec Feeder(int i) const { return ReadFeederSetting3600(kDevice, i); }
    void PutFeeder(int i, const Rec& r) { WriteFeederSetting3600(kDevice, i, r); }
};

}  // namespace

TEST_F(Settings3600, NeverReadPagesShowZerosAndFollowTheRulesForZero) {
    EXPECT_TRUE(page->IsTimerRunning(TIMER_SETTING_3600_MAIN));
    EXPECT_TRUE(page->IsTimerRunning(TIMER_SETTING_3600_DEVICE_INFO));
    EXPECT_TRUE(feeder->IsTimerRunning(TIMER_SETTING_3600_FEEDER));
    EXPECT_EQ(page->m_bInit, 1);
    EXPECT_EQ(feeder->m_bInit, 1);
    const Expect cases[] = {{0, 1, "Value"},      {1, 0, "Frequency"},      {1, 1, "60Hz"},
                            {2, 1, "3P4W"},       {3, 1, "0"},              {5, 1, "0"},
                            {14, 1, "0.00"},      {23, 1, "Status Change"}, {7, 3, "  0.  0.  0.  0"},
                            {13, 3, "UTC  00:00"}, {15, 3, ""},             {5, 5, "Not Used "},
                            {13, 5, "0.5"},       {5, 2, "485 Buaudrate"},  {13, 4, "Data Update Preiod"}};
    ExpectCells(grid, cases);
    EXPECT_TRUE(Disabled(grid, 23, 1));
    for (int r = 13; r <= 15; ++r) EXPECT_TRUE(Disabled(grid, r, 3)) << r;
    for (int r : {6, 7, 8, 10, 11, 12}) EXPECT_TRUE(Disabled(grid, r, 5)) << r;
    for (int r = 7; r <= 11; ++r) EXPECT_TRUE(Enabled(grid, r, 3)) << r;  // DHCP 0 is not 1
    EXPECT_TRUE(page->m_picPfSign->isHidden());
    EXPECT_TRUE(page->m_picNotUsed->isHidden());

    EXPECT_EQ(Info(10), "0000-00-00 65535:65535:65535");
    EXPECT_EQ(Info(17), "not support lg");
    EXPECT_EQ(Info(1), "OFF");
    EXPECT_EQ(page->m_gridInfo->GetItemText(17, 0), "HW Type   ");

    // Feeder page: "not used" everywhere, channel cells closed, zeros in the floats.
    ASSERT_EQ(fgrid->GetRowCount(), 73);
    ASSERT_EQ(fgrid->GetColumnCount(), 18);
    for (int r : {1, 36, 72}) {
        EXPECT_EQ(FCell(r, F::COL_WIRE), "not used");
        EXPECT_EQ(FCell(r, F::COL_TYPE), "Ring CT");
        EXPECT_EQ(FCell(r, F::COL_FIRST), "0.00");
        EXPECT_EQ(FCell(r, F::COL_STARTING), "0.000");
        EXPECT_EQ(FCell(r, F::COL_TURN), "1");
        for (int c = F::COL_CH1; c <= F::COL_CH3; ++c) {
            EXPECT_EQ(FCell(r, c), "None");
            EXPECT_TRUE(Disabled(fgrid, r, c)) << r << "," << c;
        }
    }
    EXPECT_EQ(FCell(72, 0), "#72");
    EXPECT_EQ(FCell(0, F::COL_TARGET_DEMAND), "Target Demand(KW)");
}

TEST_F(Settings3600, MainPageRedrawsOnTag51AndShowsTheDeviceInformation) {
    const uint32_t seconds = 32400 + 86400 + 3661;
    PutRegisters(kDevice, {
        {20142, 1},  // 50Hz
        {20143, 7},  // beyond the wiring list: entry 0
        {20144, 12},
        {20146, 0x5E00}, {20147, 0xB2D0},  // PT 1 = 3,000,000,000
        {20168, 1},                        // DO select: Do Reset opens
        {20169, 2},
        {20018, 4},  // 115200
        {20019, 1},  // DHCP: address rows closed
        {20020, 192}, {20021, 168}, {20022, 7}, {20023, 74},
        {20040, 1},  // SNTP on
        {20041, static_cast<uint16_t>(-300)},
        {20062, 0x5E00}, {20063, 0xB2D0},  // SITE ID
        {20084, 3},                        // Cloud 1 MQTT
        {20128, 1},
        // Live registers.
        {0, 77}, {1, (1 << 0) | (1 << 10) | (1 << 15)},
        {2, static_cast<int>(seconds & 0xFFFF)}, {3, static_cast<int>(seconds >> 16)},
        {20000, 1}, {20001, 2}, {20002, 3}, {20003, 4}, {20004, 5}, {20005, 6},
        {20006, 0x0102}, {20007, 0x1A0B}, {20008, 24}, {20009, 5}, {20010, 9}, {20011, 2},
    });
    PutFloat(20158, 12.5f);   // Deadband
    PutFloat(20164, 220.25f);  // Nominal Volt
    PutText(20046, "pool.ntp.org");
    PutText(20068, "METER-A");
    PutFloat(4, 25.5f);
    PutFloat(6, 59.99f);

    page->OnTimer(TIMER_SETTING_3600_MAIN);  // tag 51 still 0: nothing changes
    EXPECT_EQ(Cell(1, 1), "60Hz");

    EXPECT_TRUE(settingstest::PushTag(*page, kDevice, TAG_3600_MAIN, TIMER_SETTING_3600_MAIN));
    EXPECT_EQ(g_nTagState[kDevice][TAG_3600_CALIBRATION], 3);
    const Expect cases[] = {
        {1, 1, "50Hz"},  {2, 1, "3P4W"},          {3, 1, "12"},         {5, 1, "-1294967296"},
        {14, 1, "12.50"}, {20, 1, "220.25"},      {22, 1, "Ig alarm"},  {23, 1, "comm"},
        {5, 3, "115200"}, {6, 3, "Used"},         {7, 3, "192.168.  7. 74"}, {13, 3, "UTC -05:00"},
        {15, 3, "pool.ntp.org"}, {1, 5, "-1294967296"}, {4, 5, "METER-A"}, {5, 5, "MQTT"}, {13, 5, "1"},
    };
    ExpectCells(grid, cases);
    EXPECT_TRUE(Enabled(grid, 23, 1));
    for (int r = 7; r <= 11; ++r) EXPECT_TRUE(Disabled(grid, r, 3)) << r;
    for (int r = 13; r <= 15; ++r) EXPECT_TRUE(Enabled(grid, r, 3)) << r;
    for (int r = 6; r <= 8; ++r) EXPECT_TRUE(Enabled(grid, r, 5)) << r;
    EXPECT_TRUE(Disabled(grid, 10, 5));
    EXPECT_EQ(RecordWord(SettingCache3600ConfigEntry(kDevice), s3600::FEEDER_COUNT), 12);
    EXPECT_EQ(RecordText(SettingCache3600MainEntry(kDevice), s3600::DEVICE_NAME, 32), "METER-A");

    // An unknown time zone shows "UTC +09:00 KR"; DHCP 2 leaves the address rows open.
    WriteRegister(kDevice, 20041, 541);
    WriteRegister(kDevice, 20019, 2);
    g_nTagState[kDevice][TAG_3600_MAIN] = 3;
    page->OnTimer(TIMER_SETTING_3600_MAIN);
    EXPECT_EQ(Cell(13, 3), "UTC +09:00 KR");
    for (int r = 7; r <= 11; ++r) EXPECT_TRUE(Enabled(grid, r, 3)) << r;

    page->OnTimer(TIMER_SETTING_3600_DEVICE_INFO);
    const char* info[] = {"77",  "ON",  "OFF", "ON",  "OFF", "OFF", "OFF", "OFF", "OFF", "ON",
                          "1970-01-02 01:01:01", "25.50", "59.99", "01-02-03-04-05-06", "1.02", "1A.0B",
                          "24-05-09", "support lg"};
    for (int r = 0; r < 18; ++r) EXPECT_EQ(Info(r), QString::fromLatin1(info[r])) << r;

    ClickMainCell(4, 1);
    EXPECT_FALSE(page->m_picPfSign->isHidden());
    ClickMainCell(4, 3);
    EXPECT_TRUE(page->m_picPfSign->isHidden());
    ClickMainCell(4, 0);
    EXPECT_FALSE(page->m_picPfSign->isHidden());
    ClickMainCell(9, 0);
    EXPECT_TRUE(page->m_picPfSign->isHidden());
    EXPECT_TRUE(page->m_picNotUsed->isHidden());
}

TEST_F(Settings3600, MainPageEditsChangeTheCachesOnly) {
    ScriptedMessages messages;
    struct EditCase {
        int row, col;
        const char* typed;
        const char* shown;
        bool config;
        int offset;
        std::vector<uint16_t> words;  // expected words from offset
    };
    const EditCase cases[] = {
        {3, 1, "80", "72", true, s3600::FEEDER_COUNT, {72}},
        {3, 1, "-3", "72", true, s3600::FEEDER_COUNT, {72}},  // refused with a message
        {7, 1, "Vector", "Vector", true, s3600::VA_TYPE, {1}},
        {7, 1, "vector", "Vector", true, s3600::VA_TYPE, {1}},  // refused: no entry in this spelling
        {5, 1, "70000", "70000", true, s3600::PT1, {4464, 1}},
        {14, 1, "1.5", "1.5", true, s3600::DEADBAND, {0x0000, 0x3FC0}},
        {9, 1, "65535", "65535", true, s3600::SAG_LEVEL, {65535}},
        {9, 1, "65537", "65535", true, s3600::SAG_LEVEL, {65535}},  // refused: beyond 16 bits
        {12, 3, "Used", "Used", false, s3600::SNTP_USE, {1}},  // opens the SNTP rows
        {13, 3, "UTC +05:45", "UTC +05:45", false, s3600::SNTP_TIMEZONE, {345}},
        {13, 3, "UTC+9", "UTC +05:45", false, s3600::SNTP_TIMEZONE, {345}},  // refused: no label
        {7, 3, "192.168.7.7", "192.168.7.7", false, s3600::IP_ADDRESS, {192, 168, 7, 7}},
        {7, 3, "192.168.7", "192.168.7.7", false, s3600::IP_ADDRESS, {192, 168, 7, 7}},  // refused: three parts
        {9, 3, "1.2.3.4.5", "  0.  0.  0.  0", false, s3600::SUBNET, {0, 0, 0, 0}},            // refused: five parts
        {1, 5, "3000000000", "3000000000", false, s3600::SITE_ID, {0x5E00, 0xB2D0}},
        {3, 5, "5", "5", false, s3600::SAMPLING_PERIOD, {5}},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " at " + std::to_string(c.row) + "," + std::to_string(c.col));
        Edit(c.row, c.col, QString::fromLatin1(c.typed));
        EXPECT_EQ(Cell(c.row, c.col), QString::fromLatin1(c.shown));
        std::span<const uint16_t> words = c.config ? std::span<const uint16_t>(SettingCache3600ConfigEntry(kDevice))
                                                   : std::span<const uint16_t>(SettingCache3600MainEntry(kDevice));
        for (size_t k = 0; k < c.words.size(); ++k) EXPECT_EQ(words[c.offset + k], c.words[k]) << k;
    }

    // Texts: trimmed, terminated over the old contents; 32 characters fill the field.
    auto& main = SettingCache3600MainEntry(kDevice);
    main[s3600::CLOUD1_USE] = 0x4242;  // the word behind the device name
    Edit(4, 5, QString(40, QLatin1Char('n')));
    EXPECT_EQ(RecordText(main, s3600::DEVICE_NAME, 32), std::string(32, 'n'));
    EXPECT_EQ(main[s3600::CLOUD1_USE], 0x4242);
    Edit(4, 5, "ab   ");
    EXPECT_EQ(main[s3600::DEVICE_NAME], 'b' << 8 | 'a');
    EXPECT_EQ(main[s3600::DEVICE_NAME + 1], 'n' << 8);       // the terminator, then the old byte
    EXPECT_EQ(main[s3600::DEVICE_NAME + 2], 'n' << 8 | 'n');  // behind it: as it was

    // The row rules follow the edited choices.
    Edit(6, 3, "Used");
    for (int r = 7; r <= 11; ++r) EXPECT_TRUE(Disabled(grid, r, 3)) << r;
    Edit(6, 3, "Not Used");
    for (int r = 7; r <= 11; ++r) EXPECT_TRUE(Enabled(grid, r, 3)) << r;
    Edit(12, 3, "Used");
    EXPECT_TRUE(Enabled(grid, 14, 3));
    Edit(9, 5, "JSON");
    EXPECT_TRUE(Enabled(grid, 12, 5));
    EXPECT_EQ(main[s3600::CLOUD2_USE], 2);
    Edit(22, 1, "Ig alarm");
    EXPECT_TRUE(Enabled(grid, 23, 1));
    Edit(22, 1, "not used");
    EXPECT_TRUE(Disabled(grid, 23, 1));
    Edit(5, 0, "PT 1");  // a caption changes nothing
    Edit(20, 3, "x");    // a row without a value

    ASSERT_EQ(messages.Texts().size(), 6) << messages.Texts().join(" | ").toStdString();
    EXPECT_TRUE(messages.Texts()[0].startsWith("Out of range: Feeder Count (")) << messages.Texts()[0].toStdString();
    EXPECT_EQ(g_RequestQueue[kDevice].Pending(), 0);
    for (int r = 20014; r < 20180; ++r) ASSERT_EQ(ReadRegister(kDevice, r), 0) << r;
}

TEST_F(Settings3600, FeederPageShowsTheTableAndKeepsEditsInTheImage) {
    ScriptedMessages messages;
    WriteRegister(kDevice, 20143, 1);  // meter wiring "3P3W 2CT"
    Rec a;
    a.SetWord(Rec::WIRING, 5);
    for (int k = 0; k < 3; ++k) a.SetWord(Rec::CHANNEL + k, static_cast<uint16_t>(4 + k));  // 02-1..02-3
    a.SetWord(Rec::TURN_RATIO, 12);
    a.SetFloat(Rec::CT_PRIMARY, 100.0f);
    a.SetWord(Rec::CT_TYPE, 3);
    PutFeeder(1, a);  // feeder 2
    Rec b;
    b.SetWord(Rec::WIRING, 1);
    b.SetWord(Rec::CHANNEL, 72);
    b.SetWord(Rec::TURN_RATIO, 10);
    PutFeeder(2, b);  // feeder 3
    Rec c;
    c.SetWord(Rec::WIRING, 1);
    c.SetWord(Rec::CHANNEL, 73);  // ends the channel pass at feeder 5
    PutFeeder(4, c);
    Rec d;
    d.SetWord(Rec::WIRING, 1);
    d.SetWord(Rec::CHANNEL, 10);
    PutFeeder(5, d);

    EXPECT_TRUE(settingstest::PushTag(*feeder, kDevice, TAG_3600_FEEDER, TIMER_SETTING_3600_FEEDER));
    const Expect shown[] = {{2, F::COL_WIRE, "3P4w"}, {2, F::COL_TURN, "1"},      {2, F::COL_FIRST, "100.00"},
                            {2, F::COL_TYPE, "Rogowski Coil"}, {2, F::COL_CH2, "02-2"}, {3, F::COL_CH1, "24-3"},
                            {3, F::COL_TURN, "10"}, {6, F::COL_CH1, "04-1"}};
    ExpectCells(fgrid, shown);
    for (int col = F::COL_CH1; col <= F::COL_CH3; ++col) EXPECT_TRUE(Enabled(fgrid, 2, col));
    EXPECT_TRUE(Enabled(fgrid, 3, F::COL_CH1));
    EXPECT_TRUE(Disabled(fgrid, 3, F::COL_CH2));
    // Used channels in their used form before feeder 5; after it the lists stay plain.
    const QStringList options1 = fgrid->GetItemOptions(1, F::COL_CH1);
    ASSERT_EQ(options1.size(), 73);
    EXPECT_EQ(options1[4], "02-1(used)");
    EXPECT_EQ(options1[10], "04-1(used)");
    EXPECT_EQ(options1[11], "04-2");
    EXPECT_EQ(fgrid->GetItemOptions(2, F::COL_CH1)[4], "02-1");  // its own channel
    EXPECT_EQ(fgrid->GetItemOptions(6, F::COL_CH1)[4], "02-1");  // after the pass ended

    // A channel another feeder holds, or the cell's own channel, stores 0 and shows "None".
    for (const char* text : {"04-1(used)", "02-2(used)", "02-1"}) {
        SCOPED_TRACE(text);
        FEdit(2, F::COL_CH1, QString::fromLatin1(text));
        EXPECT_EQ(Feeder(1).Word(Rec::CHANNEL), 0);
        EXPECT_EQ(FCell(2, F::COL_CH1), "None");
        PutFeeder(1, a);
    }
    FEdit(2, F::COL_CH1, "05-2");
    EXPECT_EQ(Feeder(1).Word(Rec::CHANNEL), 14);

    // Wiring edits.
    FEdit(2, F::COL_WIRE, "not used");
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(Feeder(1).Word(Rec::CHANNEL + k), 0);
        EXPECT_EQ(FCell(2, F::COL_CH1 + k), "None");
        EXPECT_TRUE(Disabled(fgrid, 2, F::COL_CH1 + k));
    }
    PutFeeder(1, a);
    FEdit(2, F::COL_WIRE, "3P3w(2CT)");
    EXPECT_EQ(Feeder(1).Word(Rec::CHANNEL + 1), 0);
    EXPECT_EQ(Feeder(1).Word(Rec::CHANNEL + 2), 6);
    EXPECT_TRUE(Enabled(fgrid, 2, F::COL_CH3));
    EXPECT_TRUE(Disabled(fgrid, 2, F::COL_CH2));
    FEdit(2, F::COL_WIRE, "3P4w");
    EXPECT_EQ(Feeder(1).Word(Rec::CHANNEL + 2), 6);
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(Enabled(fgrid, 2, F::COL_CH1 + k));
    // Feeder 1 as "3P3w(2CT)" on a "3P3W 2CT" meter: channels 01-1..01-3, all closed.
    FEdit(1, F::COL_WIRE, "3P3w(2CT)");
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(Feeder(0).Word(Rec::CHANNEL + k), k + 1);
        EXPECT_TRUE(IsReadOnly(fgrid, 1, F::COL_CH1 + k));
    }
    EXPECT_EQ(FCell(1, F::COL_CH2), "01-2");
    EXPECT_TRUE(IsReadOnly(fgrid, 1, F::COL_WIRE));
    // Another meter wiring opens feeder 1's channels #1 and #3 and its Wire cell on the
    // next refresh; "3P3w(2CT)" on feeder 2 opens its Wire cell.
    WriteRegister(kDevice, 20143, 0);
    a.SetWord(Rec::WIRING, 4);
    PutFeeder(1, a);
    EXPECT_TRUE(settingstest::PushTag(*feeder, kDevice, TAG_3600_FEEDER, TIMER_SETTING_3600_FEEDER));
    EXPECT_FALSE(IsReadOnly(fgrid, 1, F::COL_WIRE));
    EXPECT_TRUE(Enabled(fgrid, 1, F::COL_CH1));
    EXPECT_TRUE(Disabled(fgrid, 1, F::COL_CH2));
    EXPECT_TRUE(Enabled(fgrid, 1, F::COL_CH3));
    EXPECT_FALSE(IsReadOnly(fgrid, 2, F::COL_WIRE));
    WriteRegister(kDevice, 20143, 1);
    a.SetWord(Rec::WIRING, 5);
    PutFeeder(1, a);
    EXPECT_TRUE(settingstest::PushTag(*feeder, kDevice, TAG_3600_FEEDER, TIMER_SETTING_3600_FEEDER));

    // Numbers with their lower limits.
    struct NumCase {
        int col;
        const char* typed;
        const char* shown;
        int offset;
        float stored;
    };
    const NumCase numbers[] = {
        {F::COL_FIRST, "0.5", "0.00", Rec::CT_PRIMARY, 0.0f},
        {F::COL_FIRST, "70000", "0.00", Rec::CT_PRIMARY, 0.0f},  // refused: beyond 16 bits
        {F::COL_FIRST, "150.9", "150.9", Rec::CT_PRIMARY, 150.0f},
        {F::COL_TRIP_LEVEL, "0.5", "80.00", Rec::TRIP_LEVEL, 80.0f},
        {F::COL_TRIP_LEVEL, "95.5", "95.5", Rec::TRIP_LEVEL, 95.5f},
        {F::COL_STARTING, "-1", "0.000", Rec::STARTING_CURRENT, 0.0f},
        {F::COL_STARTING, "0.25", "0.25", Rec::STARTING_CURRENT, 0.25f},
        {F::COL_RATED, "110", "110", Rec::RATED_CURRENT, 110.0f},
        {F::COL_TARGET_DEMAND, "12.5", "12.5", Rec::TARGET_DEMAND, 12.5f},
    };
    for (const NumCase& n : numbers) {
        SCOPED_TRACE(n.typed);
        FEdit(4, n.col, QString::fromLatin1(n.typed));
        EXPECT_EQ(FCell(4, n.col), QString::fromLatin1(n.shown));
        EXPECT_EQ(Feeder(3).Float(n.offset), n.stored);
    }
    // The float lies low half first in the image.
    EXPECT_EQ(ReadRegister(kDevice, FeederSetting3600FirstRegister(3) + Rec::TARGET_DEMAND), 0x0000);
    EXPECT_EQ(ReadRegister(kDevice, FeederSetting3600FirstRegister(3) + Rec::TARGET_DEMAND + 1), 0x4148);
    FEdit(4, F::COL_TURN, "7");
    EXPECT_EQ(Feeder(3).Word(Rec::TURN_RATIO), 7);
    FEdit(4, F::COL_DIR3, "-");
    EXPECT_EQ(Feeder(3).Word(Rec::DIRECTION + 2), 1);
    FEdit(4, F::COL_SECOND, "5A");
    EXPECT_EQ(Feeder(3).Word(Rec::CT_SECONDARY), 1);
    FEdit(4, F::COL_SECOND, "1A");  // no entry: refused
    EXPECT_EQ(Feeder(3).Word(Rec::CT_SECONDARY), 1);
    EXPECT_EQ(FCell(4, F::COL_SECOND), "5A");
    EXPECT_EQ(messages.Texts().size(), 2) << messages.Texts().join(" | ").toStdString();
    FEdit(0, F::COL_WIRE, "3P4w");  // the header row changes nothing
    EXPECT_EQ(g_RequestQueue[kDevice].Pending(), 0);

    // Ctrl+C puts the selected cells on the clipboard, rows on lines, cells tab-separated.
    QApplication::clipboard()->clear();
    QTableView* view = fgrid->View();
    auto* model = view->model();
    const int fr = fgrid->GetFixedRowCount(), fc = fgrid->GetFixedColumnCount();
    view->selectionModel()->clearSelection();
    view->selectionModel()->select(QItemSelection(model->index(4 - fr, F::COL_TURN - fc),
                                                  model->index(5 - fr, F::COL_WIRE_LENGTH - fc)),
                                   QItemSelectionModel::Select);
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QApplication::sendEvent(view, &copy);
    EXPECT_EQ(QApplication::clipboard()->text(), "7\t10m\n1\t10m");
}

TEST_F(Settings3600, ReadAndWriteQueueTheirRequestsOnThePagesDevice) {
    ClickRead();
    const auto reads = Drain();
    ExpectRequests(reads, {{CMD_READ_INPUT, 20014, 120, 11, 0}, {CMD_READ_INPUT, 20142, 40, 11, 51},
                           {CMD_READ_INPUT, 20196, 2160, 20, 52}});
    MarkAnswered(kDevice, reads);

    // The tree selecting another device changes nothing: every request, the guard
    // write included, goes to the page's device.
    constexpr int kOther = 3;
    g_nSelectDevice = kOther;
    ClickWrite();
    EXPECT_EQ(g_RequestQueue[kOther].Pending(), 0);
    std::vector<Req> writes = {{CMD_WRITE_MULTI_SWAP, 22363, 1, 11, 0}, {CMD_WRITE_MULTI_SWAP, 20014, 120, 4, 0},
                               {CMD_WRITE_MULTI_SWAP, 20142, 40, 4, 0}};
    AppendTableWrite(writes, CMD_WRITE_MULTI_SWAP, 20196, 18, 2, 52);
    const auto queued = Drain();
    ExpectRequests(queued, writes);
    ASSERT_FALSE(queued.empty());
    EXPECT_EQ(queued[0].wData[0], SwapWord(GuardWord()));
}

// The serial number and the other status values show whole however long they
// are: the status grid widens to its values and the setting grid beside it
// starts after it, keeping its right edge; a short serial keeps the grid's width.
TEST_F(Settings3600, StatusGridWidensToShowALongSerialNumberWhole) {
    const struct {
        uint16_t word;
        const char* serial;
        bool wider;
    } cases[] = {{7, "07-07-07-07-07-07", false}, {54321, "54321-54321-54321-54321-54321-54321", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        // The device's clock 1970-01-02 01:01:01; the serial number arrives later.
        WriteRegister(kDevice, 2, 0x5FCD);
        WriteRegister(kDevice, 3, 1);
        for (int reg = 20000; reg < 20006; ++reg) WriteRegister(kDevice, reg, 0);
        sheet = std::make_unique<CDlgSettingORVI3600_Sheet>();
        page = dynamic_cast<CDlgSettingORVI3600_Sheet_Main*>(sheet->m_pageMain);
        ASSERT_NE(page, nullptr);
        sheet->resize(690, 520);
        sheet->show();
        QApplication::processEvents();
        const QRect mainBefore = page->m_gridMain->geometry();
        for (int reg = 20000; reg < 20006; ++reg) WriteRegister(kDevice, reg, c.word);
        ASSERT_TRUE(WaitFor([&] { return Info(13) == QLatin1String(c.serial); }, 10s));
        QApplication::processEvents();
        CGridCtrl* info = page->m_gridInfo;
        EXPECT_EQ(info->View()->horizontalScrollBar()->maximum(), 0) << "the status grid scrolls sideways";
        EXPECT_LE(info->GetColumnWidth(0) + info->GetColumnWidth(1), info->View()->viewport()->width());
        EXPECT_EQ(info->width() > CDlgSettingORVI3600_Sheet_Main::kInfoGridWidth, c.wider)
            << info->width() << " px";
        const QRect main = page->m_gridMain->geometry();
        EXPECT_GT(main.left(), info->geometry().right()) << "the grids overlap";
        EXPECT_EQ(main.right(), mainBefore.right());
    }
}

TEST_F(Settings3600, ReadAndWriteAgainstASlave) {
    settingstest::SlaveLink link(kDevice, DEV_3600);
    ASSERT_TRUE(link.Started());
    peers::TestSlave& slave = link.Slave();
    // The meter's blocks as input registers (the Read) ...
    slave.SetInputRegister(20015, 17);                       // Device ID
    slave.SetInputRegister(20062, 0x5E00), slave.SetInputRegister(20063, 0xB2D0);  // SITE ID 3e9
    slave.SetInputRegister(20068, 'B' << 8 | 'A');           // "AB"
    slave.SetInputRegister(20130, 0x7777);                   // not shown: carried through
    slave.SetInputRegister(20144, 9);                        // Feeder Count
    const uint32_t deadband = std::bit_cast<uint32_t>(2.5f);
    slave.SetInputRegister(20158, static_cast<uint16_t>(deadband & 0xFFFF));
    slave.SetInputRegister(20159, static_cast<uint16_t>(deadband >> 16));
    slave.SetInputRegister(20179, 0x4444);                   // the last configuration register
    for (int i = 0; i < 2160; ++i) slave.SetInputRegister(20196 + i, static_cast<uint16_t>(i % 30 == 0 ? 1 : 0x100 + i));
    for (int i = 0; i < 72; ++i) slave.SetInputRegister(20196 + 30 * i + Rec::CHANNEL, 0);
    for (int i = 0; i < 72; ++i) slave.SetInputRegister(20196 + 30 * i + Rec::CHANNEL + 1, 0);
    for (int i = 0; i < 72; ++i) slave.SetInputRegister(20196 + 30 * i + Rec::CHANNEL + 2, 0);


    ClickRead();
    ASSERT_TRUE(link.PumpUntil(
        [&] {
            page->OnTimer(TIMER_SETTING_3600_MAIN);
            feeder->OnTimer(TIMER_SETTING_3600_FEEDER);
            return Cell(3, 1) == "9" && FCell(72, F::COL_WIRE) == "1P2w R/1P3w RN/3P3w RS";
        },
        10s));
    EXPECT_EQ(Cell(2, 3), "17");
    EXPECT_EQ(Cell(1, 5), "-1294967296");
    EXPECT_EQ(Cell(4, 5), "AB");
    EXPECT_EQ(Cell(14, 1), "2.50");
    EXPECT_NE(std::find(link.Events().begin(), link.Events().end(), EVT_READ), link.Events().end());

    // Edits on both pages, then Write.
    Edit(3, 1, "80");
    grid->SetItemText(14, 1, "7.25");          // typed but not yet ended: Write reads the grid
    grid->SetItemText(7, 3, "192.168.7");
    grid->SetItemText(4, 5, std::string(40, 'z').c_str());
    FEdit(1, F::COL_TARGET_DEMAND, "12.5");
    slave.ClearRequests();
    link.ClearEvents();
    ClickWrite();
    ASSERT_TRUE(link.PumpUntil([&] { return link.Count(EVT_CONTROL) + link.Count(EVT_CONTROL + EVT_FAIL_OFFSET) > 0; }, 10s));
    EXPECT_TRUE(link.PumpUntil([&] { feeder->OnTimer(TIMER_SETTING_3600_FEEDER); return g_nTagState[kDevice][TAG_3600_FEEDER] == 0; }, 5s));
    link.Stop();
    EXPECT_EQ(link.Count(EVT_CONTROL), 1);
    EXPECT_EQ(link.Count(EVT_CONTROL + EVT_FAIL_OFFSET), 0);

    // The writes in order (not the clock writes), none over 120 registers.
    EXPECT_EQ(WritesWithin(slave, [](int address) { return address >= 20014 && address <= 22363; }),
              WithTable({{22363, 1}, {20014, 120}, {20142, 40}}, 20196, 18));

    const uint32_t written = std::bit_cast<uint32_t>(7.25f);
    ExpectHoldingRegisters(slave, {
        {22363, GuardWord()}, {20015, 17},
        {20062, 0x5E00}, {20063, 0xB2D0},  // SITE ID back as 3,000,000,000
        {20020, 192}, {20021, 168}, {20022, 7}, {20023, 7},
        {20084, 0},  // "Not Used " right behind the name
        {20130, 0x7777}, {20144, 72},
        {20158, static_cast<int>(written & 0xFFFF)},  // low half first
        {20159, static_cast<int>(written >> 16)},
        {20179, 0x4444}, {20180, 0}, {20181, 0},
        // The feeder table, the edited target demand low half first.
        {20196 + Rec::TARGET_DEMAND, 0x0000}, {20196 + Rec::TARGET_DEMAND + 1, 0x4148},
    });
    for (int k = 0; k < 16; ++k) EXPECT_EQ(slave.HoldingRegister(20068 + k), 'z' << 8 | 'z') << k;
    for (int i = 30; i < 2160; i += 7) {
        if (i % 30 >= Rec::CHANNEL && i % 30 < Rec::CHANNEL + 3) continue;
        if (i % 30 == 0) continue;
        if (i % 30 >= Rec::CT_PRIMARY && i % 30 < Rec::CT_PRIMARY + 2) continue;  // floats: NaN goes out as 0
        if (i % 30 >= Rec::STARTING_CURRENT && i % 30 < Rec::STARTING_CURRENT + 10) continue;
        ASSERT_EQ(slave.HoldingRegister(20196 + i), 0x100 + i) << i;
    }
    EXPECT_EQ(slave.HoldingRegister(22355), 0x100 + 2159);
}

// Every wiring picked for a feeder opens the channel cells it uses and clears the
// channels of the others, in the image and on the screen; the ones it uses keep theirs.
TEST_F(Settings3600, EachWiringOpensItsChannelsAndClearsTheOthers) {
    const struct {
        const char* wiring;
        bool open[3];
    } cases[] = {
        {"1P2w R/1P3w RN/3P3w RS", {true, false, false}}, {"1P2w S/1P3w RS/3P3w TR", {true, false, false}},
        {"1P2w T/1P3w SN/3P3w ST", {true, false, false}}, {"3P3w(2CT)", {true, false, true}},
        {"3P4w", {true, true, true}},                     {"3P3w(3CT)", {true, true, true}},
        {"1P3w(2CT)", {true, false, true}},               {"not used", {false, false, false}},
    };
    const char* const channelTexts[] = {"10-1", "10-2", "10-3"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wiring);
        Rec r;
        for (int k = 0; k < 3; ++k) r.SetWord(Rec::CHANNEL + k, static_cast<uint16_t>(28 + k));  // 10-1..10-3
        r.SetWord(Rec::WIRING, 5);
        PutFeeder(4, r);
        EXPECT_TRUE(settingstest::PushTag(*feeder, kDevice, TAG_3600_FEEDER, TIMER_SETTING_3600_FEEDER));
        FEdit(5, F::COL_WIRE, QString::fromLatin1(c.wiring));
        EXPECT_EQ(FCell(5, F::COL_WIRE), c.wiring);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(Enabled(fgrid, 5, F::COL_CH1 + k), c.open[k]) << k;
            EXPECT_EQ(Disabled(fgrid, 5, F::COL_CH1 + k), !c.open[k]) << k;
            EXPECT_EQ(Feeder(4).Word(Rec::CHANNEL + k), c.open[k] ? 28 + k : 0) << k;
            EXPECT_EQ(FCell(5, F::COL_CH1 + k), c.open[k] ? channelTexts[k] : "None") << k;
        }
        EXPECT_FALSE(IsReadOnly(fgrid, 5, F::COL_WIRE));
    }
}
