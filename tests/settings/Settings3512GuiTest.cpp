// The 3500 and 3512 feeder settings pages and the 3512 main settings page: texts
// for prepared register images after their reply tags, edits into the image and
// the cache, and the 3512 Write against a Modbus TCP slave on 127.0.0.1.

#include <QApplication>
#include <QLabel>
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
#include "comm/GuardWord.h"
#include "comm/Queues.h"
#include "peers/TestSlave.h"
#include "platform/GridCtrl.h"
#include "settings/DlgSettingORVI3500_Sheet_Feeder.h"
#include "settings/DlgSettingORVI3500_Sheet_Main_3512.h"
#include "settings/DlgSettingORVI3512_Sheet_Feeder.h"
#include "settings/DlgSettingSheet.h"
#include "settings/FeederSettingRecords.h"
#include "settings/SettingBlock3500.h"
#include "support/GuiWait.h"
#include "support/SettingsTestSupport.h"
#include "support/ResultPump.h"

namespace {

using namespace std::chrono_literals;
using namespace orvi;

constexpr int kDevice = 0;

using namespace settingstest;

// Registers in image form: a text with its first character in the high byte.
void PutText(int reg, const std::string& text, int chars) { settingstest::PutImageText(kDevice, reg, text, chars); }

FeederSetting3500Record Record(int feeder) { return ReadFeederSetting3500(kDevice, feeder - 1); }
void Put(int feeder, const FeederSetting3500Record& r) { WriteFeederSetting3500(kDevice, feeder - 1, r); }
FeederSetting3500Record Rec(uint16_t wiring, uint16_t ch1, uint16_t ch2, uint16_t ch3) {
    FeederSetting3500Record r{};
    r.wiring = wiring;
    r.channel[0] = ch1, r.channel[1] = ch2, r.channel[2] = ch3;
    r.turns = 1;
    return r;
}

// The feeder tests: Refresh() is the frame's answer to the feeder table's Read.
template <class Base>
class FeederFixture : public Base {
protected:
    void Refresh() {
        g_nTagState[kDevice][TAG_3500_FEEDER] = 3;
        this->feeder->OnTimer(TIMER_SETTING_3500_FEEDER);
    }
};

using Feeder3500 = FeederFixture<settingstest::Sheet3500Test>;
using Feeder3512 = FeederFixture<settingstest::Sheet3512Test>;
using Main3512 = Feeder3512;

}  // namespace

TEST_F(Feeder3500, RedrawsTheTableWhenTag33Reads3) {
    EXPECT_EQ(fgrid->GetRowCount(), 55);
    EXPECT_EQ(fgrid->GetColumnCount(), 19);
    EXPECT_TRUE(feeder->IsTimerRunning());
    EXPECT_EQ(FCell(54, 0), "#54");

    FeederSetting3500Record r1 = Rec(5, 4, 5, 6);  // 3P4w on 02-1, 02-2, 02-3
    r1.ctPrimary = 150, r1.startingCurrent = 1500, r1.ocLevel = 120, r1.targetDemand = 70000;
    r1.demandAlarm = 2, r1.demandDoId = 7, r1.demandDoPoint = 3, r1.turns = 4, r1.direction[1] = 1;
    Put(1, r1);
    FeederSetting3500Record r2 = Rec(1, 7, 0, 0);
    r2.ctType = 2, r2.ctPrimary = 3000;  // Rogowski
    Put(2, r2);
    FeederSetting3500Record r3 = Rec(5, 8, 60, 9);  // a channel past the list
    r3.ctType = 3, r3.ctPrimary = 500, r3.turns = 11, r3.wiring = 5;
    Put(3, r3);
    Put(4, Rec(99, 0, 0, 0));

    feeder->OnTimer(TIMER_SETTING_3500_FEEDER);  // tag 33 still 0: nothing changes
    EXPECT_EQ(FCell(1, 3), "0");
    Refresh();
    EXPECT_EQ(g_nTagState[kDevice][TAG_3500_FEEDER], 0);

    const Expect cases[] = {
        {1, 1, "3P4w"}, {1, 3, "150"}, {1, 5, "4"}, {1, 7, "02-1"}, {1, 8, "02-2"}, {1, 9, "02-3"},
        {1, 11, "-"}, {1, 13, "1.500"}, {1, 14, "120.00"}, {1, 15, "70000"}, {1, 16, "2:External DO use"},
        {1, 17, "7"}, {1, 18, "3"}, {2, 2, "Rogowski Coil"}, {2, 3, " ------ "}, {2, 13, "2.400"},
        {2, 7, "03-1"}, {2, 8, "None"}, {3, 2, "Clamp CT(mV)"}, {3, 13, "0.500"}, {3, 5, "1"},
        {3, 8, "None"}, {4, 1, "not used"}, {1, 16, "2:External DO use"},
    };
    ExpectCells(fgrid, cases);

    // Wiring rules: 3P4w opens all three channels, one CT only #1, an unknown wiring none.
    for (int c = 7; c <= 9; ++c) EXPECT_EQ(fgrid->GetItemBkColour(1, c), kWhite) << c;
    EXPECT_EQ(fgrid->GetItemBkColour(2, 7), kWhite);
    EXPECT_EQ(fgrid->GetItemBkColour(2, 8), kGrey);
    for (int c = 7; c <= 9; ++c) EXPECT_EQ(fgrid->GetItemBkColour(4, c), kGrey) << c;
    EXPECT_EQ(fgrid->GetItemBkColour(2, 3), kGrey);
    EXPECT_FALSE(FReadOnly(1, 17));
    EXPECT_TRUE(FReadOnly(2, 17));
    // A demand alarm use beyond the list leaves the DO cells as the last refresh left them.
    for (const uint16_t use : {uint16_t{2}, uint16_t{3}, uint16_t{1}, uint16_t{7}}) {
        FeederSetting3500Record r5 = Rec(1, 10, 0, 0);
        r5.demandAlarm = use;
        Put(5, r5);
        Refresh();
        const bool open = use == 2 || use == 3;
        EXPECT_EQ(FReadOnly(5, 17), !open) << use;
        EXPECT_EQ(FReadOnly(5, 18), !open) << use;
    }

    // The lists of feeder 1 and 2 mark the other feeders' channels; feeder 3's #2
    // (channel 60) ends the rebuild, so its #2 and #3 and feeder 4 keep plain lists.
    const QStringList own = fgrid->GetItemOptions(1, 7);
    ASSERT_EQ(own.size(), 55);
    EXPECT_EQ(own[4], "02-1");
    EXPECT_EQ(own[5], "02-2(used)");
    EXPECT_EQ(own[7], "03-1(used)");
    EXPECT_EQ(own[1], "01-1");
    EXPECT_EQ(fgrid->GetItemOptions(3, 7)[7], "03-1(used)");
    EXPECT_EQ(fgrid->GetItemOptions(3, 9)[7], "03-1");
    EXPECT_EQ(fgrid->GetItemOptions(4, 7)[4], "02-1");
}

TEST_F(Feeder3500, EditsGoIntoTheRegisterImage) {
    ScriptedMessages messages;
    Put(5, Rec(5, 14, 0, 0));  // channel 14 = 05-2 in use
    Put(2, Rec(5, 0, 0, 0));
    Refresh();

    FEdit(2, 7, "05-2(used)");
    EXPECT_EQ(Record(2).channel[0], 0);
    EXPECT_EQ(FCell(2, 7), "None");
    FEdit(2, 7, "05-2");  // pasted plain, but in use: no entry of the cell, refused
    EXPECT_EQ(Record(2).channel[0], 0);
    EXPECT_EQ(FCell(2, 7), "None");
    FEdit(2, 8, "06-1");
    EXPECT_EQ(Record(2).channel[1], 16);
    EXPECT_EQ(fgrid->GetItemOptions(5, 7)[16], "06-1(used)");
    EXPECT_EQ(fgrid->GetItemOptions(2, 8)[16], "06-1");

    // "not used" frees the channels.
    FEdit(2, 1, "not used");
    EXPECT_EQ(Record(2).wiring, 0);
    EXPECT_EQ(Record(2).channel[1], 0);
    for (int c = 7; c <= 9; ++c) {
        EXPECT_EQ(FCell(2, c), "None");
        EXPECT_EQ(fgrid->GetItemBkColour(2, c), kGrey);
    }

    // Feeder 1 on a 3P3w meter: 3P3w(2CT) takes channels 1, 2, 3, greyed.
    SettingCache3500Entry(kDevice)[s3500::VOLTAGE_TYPE] = 1;
    FEdit(1, 1, "3P3w(2CT)");
    const auto r1 = Record(1);
    EXPECT_EQ(r1.wiring, 4);
    EXPECT_EQ(r1.channel[0], 1);
    EXPECT_EQ(r1.channel[1], 2);
    EXPECT_EQ(r1.channel[2], 3);
    EXPECT_EQ(FCell(1, 9), "01-3");
    EXPECT_EQ(fgrid->GetItemBkColour(1, 8), kGrey);

    // Rogowski Coil and back.
    FEdit(3, 2, "Rogowski Coil");
    EXPECT_EQ(Record(3).ctPrimary, 3000);
    EXPECT_EQ(Record(3).startingCurrent, 2400);
    EXPECT_EQ(FCell(3, 3), " ------ ");
    EXPECT_TRUE(FReadOnly(3, 13));
    FEdit(3, 2, "Ring CT");
    EXPECT_EQ(FCell(3, 3), "3000");
    EXPECT_EQ(FCell(3, 13), "2.4");
    EXPECT_FALSE(FReadOnly(3, 3));

    struct Starting { const char* text; uint16_t stored; const char* shown; };
    const Starting starting[] = {{"0", 0, "0.000"}, {"-1", 0, "0.000"}, {"0.0004", 0, "0.000"}, {"1.5", 1500, "1.5"}};
    for (const Starting& s : starting) {
        FEdit(6, 13, s.text);
        EXPECT_EQ(Record(6).startingCurrent, s.stored) << s.text;
        EXPECT_EQ(FCell(6, 13), s.shown) << s.text;
    }
    FEdit(6, 15, "70000");
    EXPECT_EQ(ReadRegister(kDevice, 20240 + 5 * 20 + 10), 1);
    EXPECT_EQ(ReadRegister(kDevice, 20240 + 5 * 20 + 11), 4464);
    FEdit(6, 16, "2:External DO use");
    EXPECT_FALSE(FReadOnly(6, 17));
    FEdit(6, 16, "1:Internal DO use");
    EXPECT_TRUE(FReadOnly(6, 18));
    EXPECT_EQ(fgrid->GetItemBkColour(6, 18), kGrey);
    FEdit(6, 14, "70000.9");  // beyond 16 bits: refused, never wrapped
    EXPECT_EQ(Record(6).ocLevel, 0);
    EXPECT_EQ(FCell(6, 14), "0.00");
    FEdit(0, 3, "5");  // the header row changes nothing
    EXPECT_EQ(Record(0 + 1).ctPrimary, 0);
    EXPECT_EQ(feeder->HeaderTooltip(14).left(20), "Over current setting");
    // The plain channel, the negative starting current and the wide OC level.
    EXPECT_EQ(messages.Texts().size(), 3) << messages.Texts().join(" | ").toStdString();
}

TEST_F(Feeder3512, TwelveFeedersAndTheRatedCurrent) {
    EXPECT_EQ(fgrid->GetRowCount(), 13);
    EXPECT_EQ(fgrid->GetColumnCount(), 20);
    EXPECT_EQ(FCell(0, 13), "Rated Current(%)");
    FeederSetting3500Record r2 = Rec(5, 0, 0, 0);
    r2.ratedCurrent = 80, r2.startingCurrent = 10, r2.ctType = 2, r2.ctPrimary = 100;
    Put(2, r2);
    Put(20, Rec(1, 1, 0, 0));  // a hidden record holds channel 1
    WriteRegister(kDevice, 20122, 3);  // the feeder count does not change the rows
    Refresh();
    const Expect cases[] = {{2, 13, "80.00"}, {2, 14, "0.010"}, {2, 3, "100"}, {2, 2, "Rogowski Coil"},
                            {2, 17, "0:not used"}};
    ExpectCells(fgrid, cases);
    EXPECT_EQ(fgrid->GetItemOptions(2, 7).size(), 13);
    EXPECT_EQ(fgrid->GetItemOptions(2, 7)[1], "01-1");  // offered unmarked ...

    FEdit(2, 7, "01-1");  // ... but taken by record 20
    EXPECT_EQ(Record(2).channel[0], 0);
    EXPECT_EQ(FCell(2, 7), "None");
    FEdit(2, 8, "04-3");
    EXPECT_EQ(Record(2).channel[1], 12);
    EXPECT_EQ(fgrid->GetItemOptions(1, 7)[12], "04-3(used)");

    FEdit(2, 2, "Ring CT");
    EXPECT_EQ(Record(2).ctType, 0);
    EXPECT_EQ(Record(2).ctPrimary, 100);
    FEdit(2, 2, "Rogowski Coil");
    EXPECT_EQ(Record(2).ctType, 2);
    EXPECT_EQ(Record(2).ctPrimary, 100);
    EXPECT_EQ(FCell(2, 14), "0.010");
    EXPECT_FALSE(FReadOnly(2, 3));
    FEdit(2, 13, "55.7");
    EXPECT_EQ(Record(2).ratedCurrent, 55);
    FEdit(2, 14, "0.0001");
    EXPECT_EQ(FCell(2, 14), "0.000");
    FEdit(2, 17, "2:External DO use");
    EXPECT_FALSE(FReadOnly(2, 18));

    // A wiring change leaves the marks until a channel edit.
    FEdit(2, 1, "not used");
    EXPECT_EQ(Record(2).channel[1], 0);
    EXPECT_EQ(fgrid->GetItemOptions(1, 7)[12], "04-3(used)");
    EXPECT_FALSE(feeder->HeaderTooltip(13).isEmpty());
}

TEST_F(Main3512, RedrawsWithTheWifiGroupWhenTag32Reads3) {
    EXPECT_EQ(grid->GetColumnCount(), 11);
    EXPECT_EQ(page->m_gridStatus->GetRowCount(), 3);
    PutRegisters(kDevice, {
        {20122, 12}, {20145, 0x0F02}, {20146, 0x0501},
        {20202, 1},  // station
        {20203, 1},  // DHCP
        {20224, 0xC0A8}, {20225, 0x0102},
        {20239, 0},  // DHCP Use "Not Used"
        {1, 0xFFF6}, {2, 6001}, {3, 0x0123},
    });
    PutText(20204, "home-net", 20);
    PutText(20214, "secret!", 20);
    g_nTagState[kDevice][TAG_3500_MAIN] = 3;
    page->OnTimer(TIMER_SETTING_3500_MAIN);
    page->OnTimer(TIMER_SETTING_MAIN_STATUS);
    EXPECT_EQ(g_nTagState[kDevice][TAG_3500_FACTORY], 3);

    const Expect cases[] = {{1, 1, "12"},         {9, 6, " 15.  2.  5.  1"}, {1, 10, "station"},
                            {2, 10, "Used"},      {3, 10, "home-net"},       {4, 10, "*******"},
                            {5, 10, "192.168.  1.  2"}, {4, 2, "Sag Level"}, {9, 2, "Demand Time"},
                            {8, 9, "DNS"},        {0, 1, "Value"}};
    ExpectCells(grid, cases);
    EXPECT_EQ(page->m_gridStatus->GetItemText(0, 1), QString::fromUtf8("-1.0 \u2103"));
    EXPECT_EQ(page->m_gridStatus->GetItemText(2, 1), "1.23");
    EXPECT_EQ(page->m_gridStatus->GetItemText(1, 1), "60.0 Hz");
    // Station with DHCP: addresses grey, the rest editable; DHCP Use off: six green rows.
    for (int r = 2; r <= 4; ++r) EXPECT_FALSE(ReadOnly(r, 10)) << r;
    for (int r = 5; r <= 8; ++r) EXPECT_EQ(grid->GetItemBkColour(r, 10), kGrey) << r;
    for (int r = 6; r <= 11; ++r) {
        EXPECT_EQ(grid->GetItemBkColour(r, 6), kGreen) << r;
        EXPECT_FALSE(ReadOnly(r, 6)) << r;
    }
    // SNTP and both clouds unused: their rows grey and read-only.
    struct Rows { int first, last, col; };
    for (const Rows& rows : {Rows{13, 15, 6}, Rows{10, 12, 8}, Rows{14, 16, 8}})
        for (int r = rows.first; r <= rows.last; ++r) {
            EXPECT_EQ(grid->GetItemBkColour(r, rows.col), kGrey) << r << "," << rows.col;
            EXPECT_TRUE(ReadOnly(r, rows.col)) << r << "," << rows.col;
        }
}

TEST_F(Main3512, EditsChangeTheCache) {
    const auto& cache = SettingCache3500Entry(kDevice);
    Edit(1, 1, "20");
    EXPECT_EQ(Cell(1, 1), "12");
    EXPECT_EQ(cache[s3500::FEEDER_COUNT], 12);
    EXPECT_EQ(g_nTagState[kDevice][TAG_3500_FEEDER], 3);
    Edit(1, 1, "7");
    EXPECT_EQ(Cell(1, 1), "7");

    Edit(9, 6, "0.31.200.9");
    EXPECT_EQ(cache[s3500::MAC_TAIL], 0x001F);
    EXPECT_EQ(cache[s3500::MAC_TAIL + 1], 0xC809);

    Edit(1, 10, "Not Used");
    for (int r = 2; r <= 8; ++r) EXPECT_TRUE(ReadOnly(r, 10)) << r;
    Edit(1, 10, "ap mode");
    EXPECT_EQ(cache[s3500::WIFI_MODE], 2);
    EXPECT_FALSE(ReadOnly(5, 10));
    Edit(2, 10, "Used");
    EXPECT_TRUE(ReadOnly(5, 10));
    EXPECT_FALSE(ReadOnly(3, 10));

    // Cloud 2 Use, picked from its drop-down, opens and closes its three rows.
    userinput::ChooseInCell(*grid, 13, 8, "MQTT");
    ASSERT_EQ(Cell(13, 8), "MQTT");
    for (int r = 14; r <= 16; ++r) EXPECT_FALSE(ReadOnly(r, 8)) << r;
    userinput::ChooseInCell(*grid, 13, 8, "Not Used ");
    ASSERT_EQ(Cell(13, 8), "Not Used ");
    for (int r = 14; r <= 16; ++r) EXPECT_TRUE(ReadOnly(r, 8)) << r;

    Edit(3, 10, "abcdefghijklmnopqrstuvwx");  // 24 characters, cut to 20
    EXPECT_EQ(RecordText(cache, s3500::WIFI_SSID, 20), "abcdefghijklmnopqrst");
    EXPECT_EQ(RecordText(cache, s3500::WIFI_PASSWORD, 20), "");
    Edit(4, 10, "pa55word  ");
    EXPECT_EQ(RecordText(cache, s3500::WIFI_PASSWORD, 20), "pa55word");
    EXPECT_EQ(Cell(4, 10), "********");
    Edit(4, 10, "********");  // the mask itself keeps the password
    EXPECT_EQ(RecordText(cache, s3500::WIFI_PASSWORD, 20), "pa55word");

    Edit(3, 1, "3P3w");
    EXPECT_EQ(ReadRegister(kDevice, 20240), 4);
    EXPECT_EQ(ReadRegister(kDevice, 20246), 3);

    ClickMainCell(4, 0);
    EXPECT_FALSE(page->m_picHelpA->isHidden());
    ClickMainCell(2, 0);
    EXPECT_TRUE(page->m_picHelpA->isHidden());
}

TEST_F(Main3512, WriteReachesTheSlaveFromTheMeterAndTheGrid) {
    settingstest::SlaveLink link(kDevice, DEV_3512);
    ASSERT_TRUE(link.Started());
    peers::TestSlave& slave = link.Slave();
    slave.SetHoldingRegister(122, 4);
    slave.SetHoldingRegister(125, 3);  // DO Alarm: no cell on this page
    slave.SetHoldingRegister(132, 9);  // Channel Type
    slave.SetHoldingRegister(145, 0x0F02), slave.SetHoldingRegister(146, 0x0501);
    slave.SetHoldingRegister(202, 1);
    slave.SetHoldingRegister(214, 'p' << 8 | 'w'), slave.SetHoldingRegister(215, '1' << 8);
    for (int i = 0; i < 1080; ++i) slave.SetHoldingRegister(240 + i, 0);


    ClickRead();
    bool feederSeen = false;
    ASSERT_TRUE(link.PumpUntil(
        [&] {
            feederSeen = feederSeen || g_nTagState[kDevice][TAG_3500_FEEDER] == 3;
            page->OnTimer(TIMER_SETTING_3500_MAIN);
            feeder->OnTimer(TIMER_SETTING_3500_FEEDER);
            return Cell(1, 1) == "4" && feederSeen;
        },
        10s));
    EXPECT_EQ(Cell(4, 10), "***");

    g_nAdminLevel = LOGIN_ADMIN;
    Edit(2, 6, "17");
    Edit(3, 10, "abcdefghijklmnopqrst");  // exactly 20 characters
    FEdit(3, 1, "3P4w");  // a feeder edit goes out with the table
    FEdit(3, 3, "250");
    ASSERT_TRUE(link.WriteAndStop([&] { ClickWrite(); }));
    EXPECT_EQ(link.Events().back(), EVT_CONTROL);

    ExpectHoldingRegisters(slave, {
        // 125 and 132 have no cell on this page: they go back as the meter holds them.
        {121, GuardWord()}, {122, 4}, {125, 3}, {132, 9}, {137, 17}, {145, 0x0F02}, {146, 0x0501}, {202, 1},
        {204, 'a' << 8 | 'b'},
        {213, 's' << 8 | 't'},  // no terminator
        {214, 'p' << 8 | 'w'},  // the password itself, not the mask
        {215, '1' << 8},
        {240 + 40, 5},    // feeder 3 wiring
        {240 + 41, 250},  // feeder 3 CT primary
    });
}
