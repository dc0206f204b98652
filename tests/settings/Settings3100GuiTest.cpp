// The 3100 settings view: the main settings page's display from the register
// image, its edits, its Read and Write requests, the feeder page's display and
// edits, and a Read and Write against a Modbus TCP slave on 127.0.0.1.

#include <QApplication>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/AppGlobals.h"
#include "comm/DeviceRecord.h"
#include "comm/CommThread.h"
#include "comm/DeviceState.h"
#include "comm/Queues.h"
#include "peers/TestSlave.h"
#include "platform/GridCtrl.h"
#include "settings/DlgSettingORVI3100_Sheet_Feeder.h"
#include "settings/DlgSettingORVI3100_Sheet_Main.h"
#include "settings/DlgSettingSheet.h"
#include "settings/MainSetting3100.h"
#include "support/GuiWait.h"
#include "support/SettingsTestSupport.h"
#include "support/ResultPump.h"

namespace {

using namespace std::chrono_literals;
using namespace orvi;
using Feeder = CDlgSettingORVI3100_Sheet_Feeder;

constexpr int kDevice = 0;

using namespace settingstest;

std::vector<RequestRecord> Drain(int device = kDevice) { return settingstest::DrainRequests(device); }

class Settings3100 : public settingstest::Sheet3100Test {
protected:
    void RefreshFeeders() {
        // ASSERT_TRUE inside a helper leaves just the helper; the calling test goes on and would
        // then compare cells that were not redrawn.
        ASSERT_TRUE(settingstest::PushTag(*feeder, kDevice, TAG_3100_FEEDER, TIMER_SETTING_3100_FEEDER));
    }
};

}  // namespace

TEST_F(Settings3100, MainPageRedrawsFromTheImageOnTag35) {
    EXPECT_TRUE(page->IsTimerRunning(TIMER_SETTING_3100_MAIN));
    EXPECT_TRUE(page->IsTimerRunning(TIMER_SETTING_3100_STATUS));
    EXPECT_TRUE(feeder->IsTimerRunning(TIMER_SETTING_3100_FEEDER));
    EXPECT_EQ(Cell(0, 1), "Value");
    EXPECT_EQ(Cell(2, 4), QString::fromUtf8("\u2103"));
    EXPECT_EQ(Cell(5, 7), "A");
    EXPECT_EQ(grid->GetItemBkColour(6, 9), QColor(255, 50, 50));
    EXPECT_EQ(grid->GetItemBkColour(9, 5), QColor(209, 232, 252));
    EXPECT_NE(grid->GetItemState(11, 9) & GVIS_READONLY, 0u);

    PutRegisters(kDevice, {
        {10000, 7},  // no such type
        {10001, 12}, {10003, 1}, {10011, 17}, {10012, 0xC0A8}, {10013, 0x074A}, {10031, 0xFFF6}, {10036, 453},
        {10040, 1}, {10041, 4464},  // 70000, high word first
        {10046, 0}, {10047, 1800}, {10053, 28}, {10071, 30}, {10022, 4},
        // Status registers.
        {8, 0xFFF6}, {16, 0x5}, {10, 6001}, {11, 0xF705},
    });

    page->OnTimer(TIMER_SETTING_3100_MAIN);  // tag 35 still 0: nothing changes
    EXPECT_EQ(Cell(2, 1), "0");
    EXPECT_TRUE(settingstest::PushTag(*page, kDevice, TAG_3100_MAIN, TIMER_SETTING_3100_MAIN));

    const Expect cases[] = {
        {1, 1, "None"}, {2, 1, "12"},     {4, 1, "3P3w"},  {2, 9, "17"},   {6, 9, "192.168.  7. 74"},
        {2, 3, "-10"},  {7, 3, "45.3"},   {8, 3, "70000"}, {1, 6, "180.0"}, {5, 6, "0.28"},
        {9, 6, "30"},   {4, 9, "115200"}, {3, 1, "60Hz"},
    };
    ExpectCells(grid, cases);
    // Redrawing fills the settings cache from the image as well, not just the cells.
    EXPECT_EQ(SettingCache3100Entry(kDevice)[s3100::FEEDER_COUNT], 12);

    WriteRegister(kDevice, 10071, 20);  // not in the list
    // The page takes over the image when its tag is set, so without this line the new register
    // value would not reach the cell. 20 is no listed demand time and shows as 15.
    g_nTagState[kDevice][TAG_3100_MAIN] = 3;
    page->OnTimer(TIMER_SETTING_3100_MAIN);
    EXPECT_EQ(Cell(9, 6), "15");

    page->OnTimer(TIMER_SETTING_3100_STATUS);
    // 0xFFF6 is -10 tenths of a degree. Register 16 holds 0x5, bits 0 and 2, hence ON, OFF, ON,
    // OFF. 0xF705 has to show as 0.05, so its high byte plays no part.
    const char* status[] = {"-1.0 \u2103", "ON", "OFF", "ON", "OFF", "60.0 Hz", "0.05"};
    for (int r = 0; r < 7; ++r) EXPECT_EQ(page->m_GridStatus->GetItemText(r, 1), QString::fromUtf8(status[r])) << r;
}

TEST_F(Settings3100, MainPageEditsChangeOneCacheFieldOnly) {
    ScriptedMessages messages;
    constexpr uint16_t kKept = 0x5A5A;  // marks a refused text
    struct EditCase {
        int row, col;
        const char* typed;
        int offset;
        uint16_t word0, word1;  // the cache words at offset and offset + 1
    };
    const EditCase cases[] = {
        {2, 9, "abc", s3100::MODBUS_ID, kKept, kKept},
        {9, 6, "20", s3100::DEMAND_TIME, kKept, kKept},
        {9, 6, "60", s3100::DEMAND_TIME, 60, 0},
        {5, 6, "0.29", s3100::STARTING_CURRENT, 29, 0},
        {1, 6, "7000.0", s3100::SAG_LEVEL, kKept, kKept},
        {1, 6, "6553.5", s3100::SAG_LEVEL, 65535, 0},
        {8, 3, "70000", s3100::PT1, 4464, 1},  // decoded: low half first
        {1, 1, "ZCT", s3100::ORVI_TYPE, 4, 0},
        {1, 1, "nonsense", s3100::ORVI_TYPE, kKept, kKept},
        {7, 9, "10.1.2.300", s3100::GATEWAY, kKept, kKept},
        {7, 9, "10.1.2.44", s3100::GATEWAY, 0x0A01, 0x022C},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(std::string(c.typed));
        auto& cache = SettingCache3100Entry(kDevice);
        // A recognisable value in every word makes a stray store visible in the unrelated fields
        // tested at the end of the loop.
        cache.fill(0x5A5A);
        const QString before = Cell(c.row, c.col);
        Edit(c.row, c.col, QString::fromLatin1(c.typed));
        if (c.word0 == kKept) {  // refused: the cell keeps its text, the edit stores nothing of it
            EXPECT_EQ(Cell(c.row, c.col), before);
            continue;
        }
        EXPECT_EQ(cache[static_cast<size_t>(c.offset)], c.word0);
        // These three fields take two words; for the others word1 is a filler and is not compared.
        if (c.offset == s3100::PT1 || c.offset == s3100::SAG_LEVEL || c.offset == s3100::GATEWAY) {
            EXPECT_EQ(cache[static_cast<size_t>(c.offset) + 1], c.word1);
        }
        for (int off : {s3100::PROTOCOL, s3100::FEEDER_COUNT, s3100::TCP_PORT}) EXPECT_EQ(cache[off], 0x5A5A);
    }
    // Unit and name cells store nothing; nothing reaches the image or the queue.
    auto& cache = SettingCache3100Entry(kDevice);
    cache.fill(0);
    Edit(1, 7, "x");
    Edit(2, 0, "Feeder Count");
    Edit(2, 1, "5");
    EXPECT_EQ(cache[s3100::FEEDER_COUNT], 5);
    // After the fill with zeros, a single nonzero word in the whole cache proves that the Feeder
    // Count edit stored its 5 and the two edits before it nothing.
    EXPECT_EQ(std::count(cache.begin(), cache.end(), 0), SETTING_3100_MAIN_REGS - 1);
    EXPECT_EQ(ReadRegister(kDevice, 10001), 0);
    EXPECT_EQ(g_RequestQueue[kDevice].Pending(), 0);
    // One message for each refused text: abc, 20, 7000.0, nonsense and 10.1.2.300.
    EXPECT_EQ(messages.Texts().size(), 5) << messages.Texts().join(" | ").toStdString();
}

TEST_F(Settings3100, ReadAndWriteQueueTheirRequestsWhole) {
    ClickRead();
    const auto reads = Drain();
    // The five reads cover 10000 to 14079 without a gap: 19 + 2 + 69 registers up to 10089, 30 up
    // to 10119, then 3960. The last two carry the tags, so the pages are told to redraw after the
    // table and the input block have been asked for.
    ExpectRequests(reads, {{CMD_READ_INPUT, 10120, 3960, EVT_QUIET, 0},
                           {CMD_READ_INPUT, 10090, 30, EVT_QUIET, 0},
                           {CMD_READ_INPUT, 10000, 19, EVT_QUIET, 0},
                           {CMD_READ_INPUT, 10019, 2, EVT_QUIET, TAG_3100_FEEDER},
                           {CMD_READ_INPUT, 10021, 69, EVT_READ, TAG_3100_MAIN}});
    MarkAnswered(kDevice, reads);

    // The first register of the input block and the last one of the feeder table; their
    // byte-swapped values are looked for in the requests below.
    WriteRegister(kDevice, 10090, 0x1234);
    WriteRegister(kDevice, 14079, 0xABCD);
    Edit(9, 5, "x");
    // These texts are put into the cells without Edit, and the write requests still have to
    // contain them.
    grid->SetItemText(2, 9, "513");
    grid->SetItemText(2, 1, "99");
    for (int level : {LOGIN_NONE, LOGIN_ADMIN_LIMITED, LOGIN_ADMIN}) {
        SCOPED_TRACE(level);
        g_nAdminLevel = level;
        ClickWrite();
        const auto queued = Drain();
        std::vector<Req> expected = {{CMD_WRITE_MULTI_10K, 20000, 19, EVT_MARK, 0}};
        // The two registers at 20019 go out for LOGIN_ADMIN alone; the other levels skip that
        // request and keep the rest in the same order. With it there are 4 + 33 = 37 requests,
        // otherwise 36.
        if (level == LOGIN_ADMIN) expected.push_back({CMD_WRITE_MULTI_10K, 20019, 2, EVT_MARK, 0});
        expected.push_back({CMD_WRITE_MULTI_10K, 20021, 69, EVT_MARK, 0});
        expected.push_back({CMD_WRITE_MULTI_10K, 20090, 30, EVT_MARK, 0});
        // The 3960 table registers take 33 writes of 120 each, addressed 10000 above the registers
        // they were read from.
        AppendTableWrite(expected, CMD_WRITE_MULTI_10K, 20120, 33, EVT_CONTROL, TAG_3100_FEEDER);
        ExpectRequests(queued, expected);
        ASSERT_EQ(queued.size(), level == LOGIN_ADMIN ? 37u : 36u);
        // Wire order: every register high byte first.
        EXPECT_EQ(queued[0].wData[11], 0x0102);          // Modbus ID 513
        EXPECT_EQ(queued[0].wData[1], 0x6300);           // Feeder Count 99
        // Counted from the end, 33 table writes follow the input block, so this index does not
        // depend on the admin level.
        const RequestRecord& input = queued[queued.size() - 34];
        EXPECT_EQ(input.wData[0], 0x3412);
        EXPECT_EQ(queued.back().wData[119], 0xCDAB);
    }
}

TEST_F(Settings3100, FeederGridShowsTheImageAndGreysUnusedCells) {
    // Input block.
    WriteRegister(kDevice, 10090, 0), WriteRegister(kDevice, 10091, 12345);
    WriteRegister(kDevice, 10092, 1);
    WriteRegister(kDevice, 10110, 7), WriteRegister(kDevice, 10111, 3);
    // Feeder 1: 3P3w(2CT), feeder 2: wiring 12 (unknown), feeder 3: 3P4w with alarm off.
    const int f1 = Feeder::FeederRegister(1), f2 = Feeder::FeederRegister(2), f3 = Feeder::FeederRegister(3);
    // Wiring 4, ratio cell 200, channels 1 to 3, 10 hundredths shown as 0.10, then 0xFFFF and
    // 0xFF9C together as -100, shown as -1.00. The closing pair 0 and 2 is one 32-bit wire length
    // choice, 100m.
    const uint16_t feeder1[] = {4, 200, 1, 2, 3, 10, 0xFFFF, 0xFF9C, 11, 12, 1, 1, 7, 2, 0, 2};
    StoreRegisters(kDevice, f1, feeder1, 16);
    WriteRegister(kDevice, f1 + 28, 5), WriteRegister(kDevice, f1 + 29, 6);
    WriteRegister(kDevice, f2, 12);
    WriteRegister(kDevice, f2 + 12, 11);  // turns outside 1-10
    WriteRegister(kDevice, f2 + 14, 0xFFFF), WriteRegister(kDevice, f2 + 15, 0xFFFF);  // wire length -1
    WriteRegister(kDevice, f3, 5);
    WriteRegister(kDevice, 10001, 10);
    RefreshFeeders();

    // Row 1 is the input, and feeder n is in row n + 1. Feeder 2's out-of-range registers show
    // fallbacks: wiring 12 as not used, 11 turns as 1, wire length -1 as 10m.
    const Expect cases[] = {
        {1, 0, "INPUT"},  {2, 0, "#01"},     {100, 0, "#99"},   {1, 11, "123.45"},  {1, 12, "Y"},
        {1, 13, "7"},     {1, 14, "3"},      {1, 1, ""},        {2, 1, "3P3w(2CT)"}, {2, 2, "Rogowski Coil"},
        {2, 3, "200"},    {2, 4, "5A(50/100mA)"}, {2, 5, "7"},  {2, 6, "100m"},     {2, 7, "1"},
        {2, 8, "2"},      {2, 9, "3"},       {2, 10, "0.10"},   {2, 11, "-1.00"},   {2, 12, "Y"},
        {2, 13, "5"},     {2, 14, "6"},      {2, 15, "11"},     {2, 16, "12"},      {3, 1, "not used"},
        {3, 5, "1"},      {3, 6, "10m"},     {4, 1, "3P4w"},
    };
    ExpectCells(fgrid, cases);

    // The input row has no wiring or channels to set, so just its level, alarm use and two demand
    // DO cells accept edits.
    for (int c : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 16}) EXPECT_TRUE(FReadOnly(1, c)) << c;
    for (int c : {11, 12, 13, 14}) EXPECT_FALSE(FReadOnly(1, c)) << c;
    // Channels by wiring: feeder 1 #1 and #3, feeder 2 none, feeder 3 all three.
    const bool open[3][3] = {{true, false, true}, {false, false, false}, {true, true, true}};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(!FReadOnly(i + 2, 7 + k), open[i][k]) << i << "," << k;
    EXPECT_EQ(fgrid->GetItemBkColour(3, 8), kGrey);
    EXPECT_FALSE(FReadOnly(2, 13));
    EXPECT_TRUE(FReadOnly(4, 13));  // alarm use 0
    // Feeders 11 to 99 are grey, 1 to 10 white.
    EXPECT_EQ(fgrid->GetItemBkColour(11, 4), kWhite);
    EXPECT_EQ(fgrid->GetItemBkColour(12, 4), kGrey);
    EXPECT_EQ(fgrid->GetItemBkColour(100, 16), kGrey);

    // A feeder count of 0 does not grey out the grid; it acts as no limit. Every seventh row is
    // sampled.
    WriteRegister(kDevice, 10001, 0);
    RefreshFeeders();
    for (int r = 2; r <= 100; r += 7) EXPECT_EQ(fgrid->GetItemBkColour(r, 4), kWhite) << r;

    // Enable clears only the read-only flag; disable adds the fixed looks.
    DisableGridCell(fgrid, 50, 3);
    // Disabling sets all bits of 0x68. Enabling takes away the read-only bit 0x08 and leaves 0x60
    // standing.
    EXPECT_EQ(fgrid->GetItemState(50, 3) & 0x68u, 0x68u);
    EnableGridCell(fgrid, 50, 3);
    EXPECT_EQ(fgrid->GetItemState(50, 3) & 0x68u, 0x60u);
    EXPECT_EQ(fgrid->GetItemBkColour(50, 3), kWhite);
}

TEST_F(Settings3100, FeederEditsGoStraightIntoTheImage) {
    ScriptedMessages messages;
    const int f5 = Feeder::FeederRegister(5);
    // Feeder blocks are 40 registers long and start at 10120: 10120 + 4 * 40 = 10280.
    EXPECT_EQ(f5, 10280);
    const int row = 6;
    WriteRegister(kDevice, f5 + 3, 42);  // the "#2" channel

    struct EditCase {
        int row, col;
        const char* typed;
        const char* shown;
        int reg;
        bool dword;
        uint32_t stored;
    };
    // The rows build on each other, so their order matters: the refused -2 is checked against the
    // 100 stored by the row before, and the input's alarm use has to be on before its demand DO
    // cell is edited. Levels of 0.5 and 0.99, both below 1.00, become 80.00.
    const EditCase cases[] = {
        {row, 11, "0.5", "80.00", f5 + 6, true, 8000},
        {row, 11, "1.00", "1.00", f5 + 6, true, 100},
        {row, 11, "-2", "1.00", f5 + 6, true, 100},  // refused: no negative level
        {row, 10, "0.004", "0.00", f5 + 5, false, 0},
        {row, 10, "0.29", "0.29", f5 + 5, false, 29},
        {row, 2, "Clamp CT(mV)", "Clamp CT(mV)", f5 + 13, false, 3},
        {row, 6, "50m", "50m", f5 + 14, true, 1},
        {row, 4, "junk", "100mA/333mV", f5 + 11, false, 0},  // refused: no entry of the cell
        {row, 4, "10mA", "10mA", f5 + 11, false, 2},
        {row, 5, "9", "9", f5 + 12, false, 9},
        {row, 3, "x", "0", f5 + 1, false, 0},            // refused: no number
        {row, 15, "70000", "0", f5 + 8, false, 0},       // refused: beyond 16 bits
        {row, 15, "65535", "65535", f5 + 8, false, 65535},
        {1, 11, "0.99", "80.00", 10090, true, 8000},
        {1, 12, "Y", "Y", 10092, false, 1},  // opens the input's demand DO cells
        {1, 13, "21", "21", 10110, false, 21},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " at " + std::to_string(c.row) + "," + std::to_string(c.col));
        FEdit(c.row, c.col, QString::fromLatin1(c.typed));
        EXPECT_EQ(FCell(c.row, c.col), QString::fromLatin1(c.shown));
        // In the image a two-register value has its high half at the lower address, the reverse of
        // the decoded cache.
        const uint32_t value = c.dword ? (uint32_t{ReadRegister(kDevice, c.reg)} << 16 | ReadRegister(kDevice, c.reg + 1))
                                       : ReadRegister(kDevice, c.reg);
        EXPECT_EQ(value, c.stored);
    }
    // A feeder's OC Level leaves the input block alone and the other way round.
    EXPECT_EQ(ReadRegister(kDevice, Feeder::FeederRegister(4) + 6), 0);
    EXPECT_EQ(ReadRegister(kDevice, Feeder::FeederRegister(6) + 6), 0);

    // "3P3w(2CT)": #2 closes and shows "0", its register keeps 42 and comes back.
    FEdit(row, 1, "3P3w(2CT)");
    EXPECT_EQ(ReadRegister(kDevice, f5), 4);
    EXPECT_TRUE(FReadOnly(row, 8));
    EXPECT_FALSE(FReadOnly(row, 7));
    EXPECT_FALSE(FReadOnly(row, 9));
    EXPECT_EQ(FCell(row, 8), "0");
    EXPECT_EQ(ReadRegister(kDevice, f5 + 3), 42);
    FEdit(row, 1, "3P4w");
    // The kept 42 returns to the cell through this redraw from the image.
    RefreshFeeders();
    EXPECT_EQ(FCell(row, 8), "42");

    // Alarm Use opens and closes the demand DO cells.
    FEdit(row, 12, "Y");
    EXPECT_FALSE(FReadOnly(row, 13));
    EXPECT_EQ(ReadRegister(kDevice, f5 + 10), 1);
    FEdit(row, 12, "maybe");  // refused: the cell stays "Y"
    EXPECT_FALSE(FReadOnly(row, 14));
    EXPECT_EQ(ReadRegister(kDevice, f5 + 10), 1);
    FEdit(row, 12, "N");
    EXPECT_TRUE(FReadOnly(row, 14));
    EXPECT_EQ(ReadRegister(kDevice, f5 + 10), 0);
    EXPECT_EQ(g_RequestQueue[kDevice].Pending(), 0);
    // Four refused rows of the table plus the refused "maybe" make five messages.
    EXPECT_EQ(messages.Texts().size(), 5) << messages.Texts().join(" | ").toStdString();
}

TEST_F(Settings3100, ReadAndWriteAgainstASlave) {
    settingstest::SlaveLink link(kDevice, DEV_3100);
    ASSERT_TRUE(link.Started());
    peers::TestSlave& slave = link.Slave();
    slave.SetInputRegister(10001, 3);      // Feeder Count
    slave.SetInputRegister(10011, 9);      // Modbus ID
    slave.SetInputRegister(10019, 0x0F02), slave.SetInputRegister(10020, 0x0501);
    slave.SetInputRegister(10053, 150);    // Starting Current 1.50
    slave.SetInputRegister(10091, 250);    // input OC Level 2.50
    // Each table register gets a value that tells its position, so a block stored at the wrong
    // address would show up after the read and again after the write.
    for (int i = 0; i < 3960; ++i) slave.SetInputRegister(10120 + i, static_cast<uint16_t>(0x2000 + i));
    slave.SetInputRegister(10120, 5);      // feeder 1: 3P4w
    slave.SetInputRegister(10120 + 40, 0); // feeder 2: not used


    ClickRead();
    ASSERT_TRUE(link.PumpUntil(
        [&] {
            // The test drives both timers itself and waits for a cell on each page, because the
            // two tags arrive with different requests.
            page->OnTimer(TIMER_SETTING_3100_MAIN);
            feeder->OnTimer(TIMER_SETTING_3100_FEEDER);
            return Cell(2, 1) == "3" && FCell(2, 1) == "3P4w";
        },
        10s));
    EXPECT_EQ(Cell(5, 6), "1.50");
    EXPECT_EQ(Cell(9, 9), " 15.  2.  5.  1");
    EXPECT_EQ(FCell(1, 11), "2.50");
    EXPECT_EQ(FCell(3, 3), QString::number(0x2000 + 41));
    EXPECT_EQ(fgrid->GetItemBkColour(5, 2), kGrey);  // feeder 4 beyond the count
    EXPECT_EQ(ReadRegister(kDevice, 14079), 0x2000 + 3959);

    // At a lower level the write of 10019 and 10020 is left out, and the Mac Address typed below
    // would not reach the slave.
    g_nAdminLevel = LOGIN_ADMIN;
    Edit(2, 9, "17");             // Modbus ID
    Edit(9, 9, "1.2.3.4");        // Mac Address
    FEdit(3, 3, "777");           // feeder 2 "1st"
    // Feeder 99 starts at 10120 + 98 * 40 = 14040, and this cell is its word 9.
    FEdit(100, 16, "65");         // feeder 99 "LED Y"
    ASSERT_TRUE(link.WriteAndStop([&] { ClickWrite(); }));
    EXPECT_EQ(link.Events().back(), EVT_CONTROL);
    EXPECT_EQ(link.Count(EVT_CONTROL), 1);

    // Not the clock writes.
    EXPECT_EQ(WritesWithin(slave, [](int address) { return address >= 10000; }),
              WithTable({{10000, 19}, {10019, 2}, {10021, 69}, {10090, 30}}, 10120, 33));
    ExpectHoldingRegisters(slave, {{10001, 3}, {10011, 17}, {10019, 0x0102}, {10020, 0x0304}, {10053, 150},
                                   {10091, 250}, {10120, 5}, {10161, 777}, {14040 + 9, 65}});
    // 37 and 40 have no common factor, so the samples meet each of the 40 word positions of a
    // feeder block. Words outside their cell's range, such as 0x200C turns, must go back as they
    // were read, not as the fallback text their cell shows.
    for (int i = 1; i < 3960; i += 37) {
        if (i != 40 && i != 41 && i != 3929) {
            ASSERT_EQ(slave.HoldingRegister(10120 + i), 0x2000 + i) << i;
        }
    }
    EXPECT_EQ(slave.HoldingRegister(14079), 0x2000 + 3959);
}

// Each wiring picked in a feeder row opens the channel cells it uses and closes the
// others, which show "0" while their registers keep what they held; the next redraw
// shows the registers again.
TEST_F(Settings3100, EachWiringOpensTheChannelsItUses) {
    const int f7 = Feeder::FeederRegister(7), row = 8;
    const uint16_t channels[] = {31, 32, 33};
    StoreRegisters(kDevice, f7 + Feeder::F_CH1, channels, 3);
    RefreshFeeders();
    const struct {
        const char* wiring;
        bool open[3];
    } cases[] = {
        {"1P2w R", {true, false, false}},   {"3P3w(2CT)", {true, false, true}}, {"3P4w", {true, true, true}},
        {"ZCT", {true, false, false}},      {"3P3w(3CT)", {true, true, true}},  {"1P3w(2CT)", {true, false, false}},
        {"ZCT C", {true, false, false}},    {"not used", {false, false, false}}, {"1P2w T", {true, false, false}},
    };
    // The cases run on the same row, so a cell closed by one wiring has to be opened again by the
    // next that needs it: #2 is closed under 3P3w(2CT) and open under 3P4w.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wiring);
        FEdit(row, Feeder::COL_WIRE, QString::fromLatin1(c.wiring));
        EXPECT_EQ(FCell(row, Feeder::COL_WIRE), c.wiring);
        for (int k = 0; k < 3; ++k) {
            const int col = Feeder::COL_CH1 + k;
            EXPECT_EQ(!FReadOnly(row, col), c.open[k]) << k;
            EXPECT_EQ(fgrid->GetItemBkColour(row, col), c.open[k] ? kWhite : kGrey) << k;
            if (!c.open[k]) {
                EXPECT_EQ(FCell(row, col), "0") << k;
            }
            // Closing a cell changes the display, not the image, so the next Write still sends the
            // kept channel number.
            EXPECT_EQ(ReadRegister(kDevice, f7 + Feeder::F_CH1 + k), channels[k]) << k;
        }
    }
    EXPECT_EQ(ReadRegister(kDevice, f7 + Feeder::F_WIRE), 3);
    RefreshFeeders();
    // The last case, 1P2w T, keeps #2 closed, yet the redraw shows its register: the "0" comes
    // from the edit, not from the closed state.
    EXPECT_EQ(FCell(row, Feeder::COL_CH2), "32");
    // A wiring beyond the list shows "not used" and opens nothing.
    WriteRegister(kDevice, f7 + Feeder::F_WIRE, 40);
    RefreshFeeders();
    EXPECT_EQ(FCell(row, Feeder::COL_WIRE), "not used");
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(FReadOnly(row, Feeder::COL_CH1 + k)) << k;
}
