// The cloud partner page held by the 3500/3512 settings views (its display, DHCP
// rule, edits into the cache, Read and all-or-nothing Write), and the legacy 3500
// demand and feeder views opened through their view kinds.

#include <gtest/gtest.h>

#include <QLabel>
#include <QTabWidget>
#include <memory>
#include <vector>

#include "app/AppGlobals.h"
#include "app/Application.h"
#include "app/ORVI_UtilityDoc.h"
#include "app/ViewKinds.h"
#include "comm/ByteOrder.h"
#include "comm/DeviceState.h"
#include "comm/GuardWord.h"
#include "comm/Queues.h"
#include "platform/GridCtrl.h"
#include "settings/DlgSettingLegacy3500.h"
#include "settings/DlgSettingORVI3500_Sheet_Main.h"
#include "settings/DlgSettingORVI3500_Sheet_Vasqual.h"
#include "settings/DlgSettingSheet.h"
#include "settings/SettingBlock3500.h"
#include "support/SettingsTestSupport.h"

namespace {

using namespace orvi;

constexpr int kDevice = 0;

using namespace settingstest;

// Draining takes the requests out of the queue, so a second call after another click returns the
// new ones alone.
std::vector<RequestRecord> Drain(int device = kDevice) { return settingstest::DrainRequests(device); }

// The state is a set of flags; masking keeps the other flags of a cell from affecting the answer.
bool ReadOnly(const CGridCtrl* g, int row, int col) { return (g->GetItemState(row, col) & GVIS_READONLY) != 0; }

// The device is cleared both before and after each test, so registers written by one test cannot
// become the starting image of the next.
class LegacyViews : public ::testing::Test {
protected:
    void SetUp() override {
        ClearDevice();
        g_nSelectDevice = kDevice;
        RegisterViewFactories();
    }
    void TearDown() override { ClearDevice(); }
};

// A prepared settings image: 50 Hz, 1P3w, DHCP used, addresses and cloud identifiers.
void PrepareCloudImage() {
    WriteRegister(kDevice, 20123, 1);
    WriteRegister(kDevice, 20124, 2);
    WriteRegister(kDevice, 20239, 1);
    // Each word holds two octets, the first in the high byte: 0xC0A8 and 0x0A05 give 192.168.10.5.
    // The first six words are three addresses in a row; the last pair goes to 20145, which leaves
    // register 20144 untouched.
    const uint16_t ip[] = {0xC0A8, 0x0A05, 0xC0A8, 0x0A01, 0xFFFF, 0xFF00, 0x0F02, 0x0501};
    StoreRegisters(kDevice, 20138, ip, 6);
    StoreRegisters(kDevice, 20145, ip + 6, 2);
    const uint16_t dns[] = {0x0808, 0x0808, 0x0101, 0x0101};
    StoreRegisters(kDevice, 20234, dns, 4);
    // The pairs are 0x0001 and 0x0002 for 65538 (65536 + 2), then 7, then 0x12345678, then 0x03E8
    // for 1000.
    const uint16_t cloud[] = {0x0001, 0x0002, 0x0000, 0x0007, 0x1234, 0x5678, 0x0000, 0x03E8};
    StoreRegisters(kDevice, 20180, cloud, 8);  // 32-bit values, high word first
}

}  // namespace

TEST_F(LegacyViews, CloudPageIsHeldWithoutATabAndShowsTheImage) {
    for (int kind : {VIEW_SHEET_3500, VIEW_SHEET_3512}) {
        std::unique_ptr<CDeviceView> view(GetViewFactory(kind)());
        // The two casts try both sheet types on the same view. The one that does not match gives
        // null and leaves the pointer as it was, so it stays null if neither matches.
        CDlgSettingORVI3500_Sheet_Vasqual* held = nullptr;
        if (auto* s = dynamic_cast<CDlgSettingORVI3500_Sheet*>(view.get())) held = s->m_pageVasqual.get();
        if (auto* s = dynamic_cast<CDlgSettingORVI3512_Sheet*>(view.get())) held = s->m_pageVasqual.get();
        ASSERT_NE(held, nullptr) << kind;
        EXPECT_EQ(held->m_nDevice, kDevice);
        // The page exists from the start but is neither shown nor initialised, and the two tabs
        // counted below do not include it.
        EXPECT_FALSE(held->isVisible());
        EXPECT_EQ(held->m_bInit, 0);
        auto* sheet = static_cast<CDlgSettingSheet*>(view.get());
        ASSERT_EQ(sheet->m_wndTab->count(), 2);
        // The blanks at the end of the tab captions take part in the comparison.
        EXPECT_EQ(sheet->m_wndTab->tabText(0), "Main Setting    ");
        EXPECT_EQ(sheet->m_wndTab->tabText(1), "Feeder Setting  ");
    }

    // The image has to be ready before OnInitDialog, since the cells are checked right after that
    // call with no further refresh.
    PrepareCloudImage();
    CDlgSettingORVI3500_Sheet_Vasqual page;
    page.m_nDevice = kDevice;
    page.OnInitDialog();
    const CGridCtrl* g = page.m_gridSettings;
    // Octets are padded with blanks to three places, so 10 reads " 10" and 5 reads "  5".
    const struct { int row; const char* text; } cases[] = {
        {0, "Value"}, {1, "50Hz"}, {2, "1P3w"}, {3, "Used"}, {4, "192.168. 10.  5"}, {5, "192.168. 10.  1"},
        {6, "255.255.255.  0"}, {7, " 15.  2.  5.  1"}, {8, "  8.  8.  8.  8"}, {9, "  1.  1.  1.  1"},
        {10, "65538"}, {11, "7"}, {12, "12345678 EC"}, {13, "1000"},
    };
    for (const auto& c : cases) EXPECT_EQ(g->GetItemText(c.row, 1), c.text) << c.row;
    EXPECT_EQ(g->GetItemText(10, 0), "Site ID");
    // DHCP used: rows 4-9 read-only and grey.
    for (int r = 4; r <= 9; ++r) {
        EXPECT_TRUE(ReadOnly(g, r, 1)) << r;
        EXPECT_EQ(g->GetItemBkColour(r, 1), kGrey) << r;
    }
    // The cache holds the decoded block: 32-bit values as host integers.
    EXPECT_EQ(RecordDword(SettingCache3500Entry(kDevice), s3500::SITE_ID), 65538u);
    EXPECT_EQ(SettingCache3500Entry(kDevice)[s3500::FREQUENCY], 1);

    // An out-of-list index shows the first choice; DHCP "Not Used" opens rows 4-6, 8, 9.
    WriteRegister(kDevice, 20124, 9);
    // The two registers change in the image first; the page shows them after the tag has been
    // pushed.
    WriteRegister(kDevice, 20239, 0);
    EXPECT_TRUE(settingstest::PushTag(page, kDevice, TAG_3500_MAIN, TIMER_SETTING_3500_MAIN));
    // A refresh on the main tag is also expected to leave the factory tag in state 3.
    EXPECT_EQ(g_nTagState[kDevice][TAG_3500_FACTORY], 3);
    EXPECT_EQ(g->GetItemText(2, 1), "3P4w");
    for (int r = 4; r <= 9; ++r) {
        // Row 7 stays read-only whatever the DHCP choice is, so the white background is checked on
        // the other rows alone.
        EXPECT_EQ(ReadOnly(g, r, 1), r == 7) << r;
        if (r != 7) {
            EXPECT_EQ(g->GetItemBkColour(r, 1), kWhite) << r;
        }
    }
}

TEST_F(LegacyViews, CloudPageEditsTheCacheAndQueuesReadAndWrite) {
    PrepareCloudImage();
    CDlgSettingORVI3500_Sheet_Vasqual page;
    page.m_nDevice = kDevice;
    page.OnInitDialog();
    CGridCtrl* g = page.m_gridSettings;
    ShowForInput(&page);
    // The value column is always 1, so an edit needs just its row.
    auto edit = [&](int row, const char* text) { userinput::EnterInCell(*g, row, 1, QString::fromLatin1(text)); };
    // This edit must come first: with DHCP used, row 4 is read-only and the address typed below
    // would not get in.
    edit(3, "Not Used");
    edit(1, "60Hz");
    edit(4, "10.1.2.3");
    edit(10, "4294967295");
    edit(13, "0");
    // This is a reference, so the lines below and the later ones see the cache as it stands at
    // that moment.
    const auto& cache = SettingCache3500Entry(kDevice);
    EXPECT_EQ(cache[s3500::DHCP_USE], 0);
    EXPECT_FALSE(ReadOnly(g, 4, 1));
    EXPECT_EQ(cache[s3500::FREQUENCY], 0);
    EXPECT_EQ(cache[s3500::IP_ADDRESS], 0x0A01);
    EXPECT_EQ(cache[s3500::IP_ADDRESS + 1], 0x0203);
    EXPECT_EQ(RecordDword(cache, s3500::SITE_ID), 4294967295u);
    EXPECT_EQ(RecordDword(cache, s3500::SAMPLING_PERIOD), 0u);
    EXPECT_EQ(ReadRegister(kDevice, 20138), 0xC0A8) << "edits never touch the image";

    Click(page.m_btnRead);
    auto queued = Drain();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].nCommand, CMD_READ_HOLDING_20K);
    EXPECT_EQ(queued[0].nStart, 20120);
    // 120 registers from 20120 end at 20239, the DHCP register, so one request brings in the whole
    // block the page shows.
    EXPECT_EQ(queued[0].nCount, 120);
    EXPECT_EQ(queued[0].nEvent, EVT_READ);
    EXPECT_EQ(queued[0].nTag, TAG_3500_MAIN);
    MarkAnswered(kDevice, queued);

    Click(page.m_btnWrite);
    queued = Drain();
    // The expected writes, in order: the guard word goes first and the DHCP choice last, which is
    // also the one request with the control event. Registers between the groups are not sent,
    // among them the feeder count at 20122, the address of row 7 at 20145 and the value of row 12
    // at 20184. Values that were not edited go out as they were read.
    const struct { int start; std::vector<uint16_t> words; uint16_t event; } expect[] = {
        {20121, {GuardWord()}, EVT_MARK},
        {20123, {0, 2}, EVT_MARK},  // 60Hz as edited, 1P3w as read
        {20138, {0x0A01, 0x0203, 0xC0A8, 0x0A01, 0xFFFF, 0xFF00}, EVT_MARK},
        {20180, {0xFFFF, 0xFFFF, 0x0000, 0x0007}, EVT_MARK},
        {20186, {0, 0}, EVT_MARK},
        {20234, {0x0808, 0x0808, 0x0101, 0x0101}, EVT_MARK},
        {20239, {0}, EVT_CONTROL},
    };
    // The counts must match before the loop, which uses the index of a queued request to look up
    // its expected one.
    ASSERT_EQ(queued.size(), std::size(expect));
    for (size_t i = 0; i < queued.size(); ++i) {
        EXPECT_EQ(queued[i].nCommand, CMD_WRITE_MULTI_20K) << i;
        EXPECT_EQ(queued[i].nStart, expect[i].start) << i;
        EXPECT_EQ(queued[i].nEvent, expect[i].event) << i;
        EXPECT_EQ(queued[i].nTag, 0) << i;
        ASSERT_EQ(queued[i].nCount, expect[i].words.size()) << i;
        // The queue holds the words with their bytes swapped, so the expected 0x0A01 is found
        // there as 0x010A.
        for (size_t w = 0; w < expect[i].words.size(); ++w)
            EXPECT_EQ(queued[i].wData[w], SwapWord(expect[i].words[w])) << i << ":" << w;  // high byte first
    }
}

TEST_F(LegacyViews, DemandViewOpensThroughItsKindAndCleansTheImage) {
    WriteRegister(kDevice, 21500, 30);
    WriteRegister(kDevice, 21501, 85);
    WriteRegister(kDevice, 21504, 1);            // not the guard word: "N", cleared
    // The choice of row n lies at 21504 + 6 * n: row 1 at 21510, row 2 at 21516. Register 21504
    // itself is the reset cell of the upper grid.
    WriteRegister(kDevice, 21504 + 6 * 1, 5);    // out of the list: "0:not used", cleared
    WriteRegister(kDevice, 21504 + 6 * 2, 2);
    WriteRegister(kDevice, 21505 + 6 * 2, 250);
    std::unique_ptr<CDeviceView> view(GetViewFactory(VIEW_DEMAND_3500)());
    auto* demand = dynamic_cast<CDlgSettingDEMAND_ORVI3500*>(view.get());
    ASSERT_NE(demand, nullptr);
    // The document knows the view as soon as the factory has made it, and has to forget it when it
    // is destroyed, which the last line of the test checks.
    EXPECT_EQ(TheDocument().View(kDevice, VIEW_DEMAND_3500), view.get());
    const CGridCtrl* u = demand->m_gridUpper;
    const CGridCtrl* l = demand->m_gridLower;
    EXPECT_EQ(u->GetItemText(0, 4), "Demand Max Reset");
    EXPECT_EQ(u->GetItemText(1, 0), "30");
    EXPECT_EQ(u->GetItemText(1, 1), "85");
    EXPECT_EQ(u->GetItemText(1, 4), "N");
    // No edit has been made yet: opening the view is enough to replace a value it cannot show with
    // 0 in the image.
    EXPECT_EQ(ReadRegister(kDevice, 21504), 0);
    EXPECT_EQ(l->GetItemText(0, 2), "Taget Demand KW");
    EXPECT_EQ(l->GetItemText(1, 0), "#01");
    EXPECT_EQ(l->GetItemText(1, 1), "0:not used");
    EXPECT_EQ(ReadRegister(kDevice, 21510), 0);
    EXPECT_EQ(l->GetItemText(2, 1), "2:External DO use");
    EXPECT_EQ(l->GetItemText(2, 2), "250");
    EXPECT_EQ(l->GetItemText(54, 0), "#54");

    // Edits go to the image only; tag 21 redraws.
    ShowForInput(demand);
    // "Y" is stored as the guard word, not as 1; that is why a plain 1 in this register was shown
    // as "N" above.
    userinput::EnterInCell(*demand->m_gridUpper, 1, 4, "Y");
    EXPECT_EQ(ReadRegister(kDevice, 21504), GuardWord());
    userinput::EnterInCell(*demand->m_gridLower, 3, 1, "1:Internal DO use");
    EXPECT_EQ(ReadRegister(kDevice, 21504 + 18), 1);
    // A change made behind the view's back, to tell a real redraw from old text. The "Y" survives
    // that redraw because its register now holds the guard word.
    WriteRegister(kDevice, 21500, 60);
    EXPECT_TRUE(settingstest::PushTag(*demand, kDevice, TAG_LEGACY_DEMAND_3500, TIMER_LEGACY_3500_TAG));
    EXPECT_EQ(u->GetItemText(1, 0), "60");
    EXPECT_EQ(u->GetItemText(1, 4), "Y");
    EXPECT_EQ(g_RequestQueue[kDevice].Pending(), 0);
    view.reset();
    EXPECT_EQ(TheDocument().View(kDevice, VIEW_DEMAND_3500), nullptr);
}

TEST_F(LegacyViews, FeederViewShowsRecordsAndAppliesItsEditRules) {
    // Feeder n has its 20 registers from 20240 + 20 * (n - 1), so feeder 2 starts at 20260 and is
    // shown in grid row 2.
    const int r2 = 20240 + 20;  // feeder 2
    // Some words are scaled for display: word 7 is in thousandths, so 1500 shows as "1.50"; word 8
    // is in hundredths, so 12000 shows as "120.00"; words 10 and 11 form one 32-bit number, here
    // 65536.
    const uint16_t rec[20] = {4, 200, 1, 3, 4, 5, 6, 1500, 12000, 100, 0x0001, 0x0000, 2, 7, 8, 2, 1, 0, 0, 0};
    StoreRegisters(kDevice, r2, rec, 20);
    std::unique_ptr<CDeviceView> view(GetViewFactory(VIEW_FEEDER_3500)());
    auto* feeder = dynamic_cast<CDlgSettingFeederORVI3500*>(view.get());
    ASSERT_NE(feeder, nullptr);
    EXPECT_EQ(TheDocument().View(kDevice, VIEW_FEEDER_3500), view.get());
    CGridCtrl* g = feeder->m_Grid;
    const struct { int col; const char* text; } cases[] = {
        {0, "#02"}, {1, "3P3w(2CT)"}, {2, "Rogowski Coil"}, {3, "200"}, {4, "5A(50/100mA)"}, {5, "3"},
        {6, "50m"}, {7, "4"}, {8, "5"}, {9, "6"}, {10, "1.50"}, {11, "120.00"}, {12, "65536"},
        {13, "2:External DO use"}, {14, "7"}, {15, "8"},
    };
    for (const auto& c : cases) EXPECT_EQ(g->GetItemText(2, c.col), c.text) << c.col;
    // 3P3w(2CT) uses the first and third channel, so the middle one in column 8 is closed.
    EXPECT_TRUE(ReadOnly(g, 2, 8));
    EXPECT_FALSE(ReadOnly(g, 2, 7));
    EXPECT_FALSE(ReadOnly(g, 2, 14));
    // Feeder 1 was never written and its registers are 0, which gives the closed channels here.
    EXPECT_TRUE(ReadOnly(g, 1, 7)) << "wiring 0 disables all channels";
    EXPECT_TRUE(ReadOnly(g, 1, 14));
    EXPECT_EQ(g->GetItemText(1, 5), "1") << "turns 0 is not in the list";

    ScriptedMessages messages;
    ShowForInput(feeder);
    auto edit = [&](int row, int col, const char* text) {
        userinput::EnterInCell(*g, row, col, QString::fromLatin1(text));
    };
    // The wiring comes first because it opens channel cells of a row that had none open.
    edit(1, 1, "3P3w(2CT)");
    EXPECT_EQ(ReadRegister(kDevice, 20240), 4);
    EXPECT_FALSE(ReadOnly(g, 1, 7));
    EXPECT_TRUE(ReadOnly(g, 1, 8));
    EXPECT_FALSE(ReadOnly(g, 1, 9));
    // 0.5 is not kept: the cell comes back as 80.00 and the register as 8000 hundredths. No
    // message goes with this change, as the count of one at the end of the test shows.
    edit(1, 11, "0.5");
    EXPECT_EQ(g->GetItemText(1, 11), "80.00");
    EXPECT_EQ(ReadRegister(kDevice, 20240 + 8), 8000);
    // 0.0004 is 0.4 of a thousandth, so nothing of it is left in the register.
    edit(1, 10, "0.0004");
    EXPECT_EQ(g->GetItemText(1, 10), "0.00");
    EXPECT_EQ(ReadRegister(kDevice, 20240 + 7), 0);
    edit(1, 10, "2.5");
    EXPECT_EQ(ReadRegister(kDevice, 20240 + 7), 2500);
    // 70000 is 1 * 65536 + 4464: the high register gets 1, the low one 4464.
    edit(1, 12, "70000");
    EXPECT_EQ(ReadRegister(kDevice, 20240 + 10), 1);
    EXPECT_EQ(ReadRegister(kDevice, 20240 + 11), 70000 - 65536);
    edit(1, 13, "2:External DO use");
    EXPECT_EQ(ReadRegister(kDevice, 20240 + 12), 2);
    EXPECT_FALSE(ReadOnly(g, 1, 15));
    // The text is kept before the bad entry, so the check needs no knowledge of what the cell
    // shows by default.
    const QString wireLength = g->GetItemText(1, 6);
    edit(1, 6, "nowhere");  // no entry of the list: refused
    EXPECT_EQ(g->GetItemText(1, 6), wireLength);
    EXPECT_EQ(ReadRegister(kDevice, 20240 + 16), 0);
    // One message for the whole series of edits: the refused text gave it, and the accepted ones
    // gave none.
    EXPECT_EQ(messages.Texts().size(), 1);
    EXPECT_EQ(g_RequestQueue[kDevice].Pending(), 0);
}

TEST_F(LegacyViews, SettingsViewShowsTheImageEditsTheCacheAndWriteSendsNothing) {
    WriteRegister(kDevice, 20122, 12);
    WriteRegister(kDevice, 20124, 4);
    WriteRegister(kDevice, 20148, 9);                      // beyond the list: first entry
    // The cell shows this value as "2", without the tenth, although the cache keeps 24.
    const uint16_t deadband[] = {0x0000, 24};               // 2.4, high word first
    StoreRegisters(kDevice, 20156, deadband, 2);
    const uint16_t pt[] = {0x0001, 0x0000};                 // 65536
    StoreRegisters(kDevice, 20158, pt, 2);
    const uint16_t temp[] = {0x0000, 455};
    StoreRegisters(kDevice, 20154, temp, 2);
    const uint16_t ip[] = {0xC0A8, 0x0A05};
    StoreRegisters(kDevice, 20138, ip, 2);
    // The two bytes are shown as separate numbers: 0x01 and 0x0A give "1.10".
    WriteRegister(kDevice, 3, 0x010A);
    WriteRegister(kDevice, 1, 452);
    std::unique_ptr<CDeviceView> view(GetViewFactory(VIEW_SETTING_3500)());
    auto* v = dynamic_cast<CDlgSettingORVI3500*>(view.get());
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(TheDocument().View(kDevice, VIEW_SETTING_3500), view.get());
    CGridCtrl* g = v->m_gridSettings;
    const struct { int row, col; const char* text; } cases[] = {
        {0, 0, "CONFIG"}, {0, 4, "COMMUNICATION"}, {1, 1, "12"}, {3, 1, "DIM"}, {2, 3, "2"}, {1, 3, "45.5"},
        {3, 3, "65536"}, {4, 5, "9600"}, {6, 5, "192.168. 10.  5"}, {6, 0, "PF Sign"}, {9, 2, "Overcurrent Delay Time"},
    };
    for (const auto& c : cases) EXPECT_EQ(g->GetItemText(c.row, c.col), c.text) << c.row << "," << c.col;
    EXPECT_EQ(v->m_gridStatus->GetItemText(3, 1), "1.10");
    EXPECT_EQ(v->m_gridStatus->GetItemText(0, 1), QString::fromUtf8("45.2 \u2103"));
    EXPECT_EQ(RecordDword(SettingCache3500Entry(kDevice), s3500::DEADBAND), 24u);

    // Edits go to the cache only.
    ShowForInput(v);
    userinput::EnterInCell(*g, 2, 3, "2.4");
    EXPECT_EQ(RecordDword(SettingCache3500Entry(kDevice), s3500::DEADBAND), 24u);
    // 7.9 is stored as 79 tenths, so the decimal reaches the cache even though the display drops
    // it.
    userinput::EnterInCell(*g, 2, 3, "7.9");
    EXPECT_EQ(RecordDword(SettingCache3500Entry(kDevice), s3500::DEADBAND), 79u);
    userinput::EnterInCell(*g, 7, 5, "10.0.1.254");
    EXPECT_EQ(SettingCache3500Entry(kDevice)[s3500::GATEWAY], 0x0A00);
    EXPECT_EQ(SettingCache3500Entry(kDevice)[s3500::GATEWAY + 1], 0x01FE);

    // Write builds the block (guard word, wire order) and drops it.
    const auto wire = v->BuildWriteBlock();
    // Word i of the block stands for register 20120 + i: 1 is the guard word, 2 the feeder count,
    // and 37 the low word of the deadband at 20157. It holds the edited 79, so the block is built
    // from the cache and not from the image.
    EXPECT_EQ(wire[1], SwapWord(GuardWord()));
    EXPECT_EQ(wire[2], SwapWord(12));
    EXPECT_EQ(wire[37], SwapWord(79));  // Deadband, high word first
    // This must be a copy; a reference would compare the cache with itself after the click and
    // always match.
    const auto cacheBefore = SettingCache3500Entry(kDevice);
    Click(v->m_btnWrite);
    EXPECT_EQ(g_RequestQueue[kDevice].Pending(), 0);
    EXPECT_EQ(SettingCache3500Entry(kDevice), cacheBefore);
    EXPECT_EQ(ReadRegister(kDevice, 20157), 24);

    // Tag 19 redraws from the image, which replaces the cache.
    EXPECT_TRUE(settingstest::PushTag(*v, kDevice, TAG_LEGACY_SETTING_3500, TIMER_LEGACY_3500_TAG));
    // The edited 79 is gone: a redraw overwrites edits that were not sent.
    EXPECT_EQ(RecordDword(SettingCache3500Entry(kDevice), s3500::DEADBAND), 24u);

    // PF Sign click shows the picture, any other click hides it.
    userinput::ClickCell(*g, 6, 1);
    EXPECT_FALSE(v->m_picPfSign->isHidden());
    userinput::ClickCell(*g, 5, 1);
    EXPECT_TRUE(v->m_picPfSign->isHidden());

    // Read queues on the device selected in the tree at that moment.
    g_nSelectDevice = 1;
    Click(v->m_btnRead);
    g_nSelectDevice = kDevice;
    EXPECT_EQ(g_RequestQueue[kDevice].Pending(), 0);
    std::vector<RequestRecord> queued;
    RequestRecord r;
    while (g_RequestQueue[1].PopRequest(r) == 1) queued.push_back(r);
    // The three reads join without gap or overlap: 20120 + 25 is 20145, + 2 is 20147, + 33 ends
    // before 20180. The redraw tag is on the last one alone, so the redraw is tied to the final
    // part of the block.
    const struct { int start, count, tag; } reads[] = {{20120, 25, 0}, {20145, 2, 0}, {20147, 33, 19}};
    ASSERT_EQ(queued.size(), std::size(reads));
    for (size_t i = 0; i < queued.size(); ++i) {
        EXPECT_EQ(queued[i].nCommand, CMD_READ_HOLDING_20K);
        EXPECT_EQ(queued[i].nStart, reads[i].start);
        EXPECT_EQ(queued[i].nCount, reads[i].count);
        EXPECT_EQ(queued[i].nEvent, EVT_QUIET);
        EXPECT_EQ(queued[i].nTag, reads[i].tag);
    }
}

// The feeder view's rules through its grid: each wiring opens the channel cells it
// uses, only "2:External DO use" opens the demand DO cells, and a target demand goes
// into its two registers high word first with all 32 bits, as typed.
TEST_F(LegacyViews, FeederViewOpensCellsByItsChoicesAndKeepsTheTargetWhole) {
    // 20240 + 60 is 20300, the first register of feeder 4; its channel numbers lie at 20304 to
    // 20306.
    const int r4 = 20240 + 20 * 3;  // feeder 4, row 4
    const uint16_t channels[] = {21, 22, 23};
    StoreRegisters(kDevice, r4 + 4, channels, 3);
    std::unique_ptr<CDeviceView> view(GetViewFactory(VIEW_FEEDER_3500)());
    auto* feeder = dynamic_cast<CDlgSettingFeederORVI3500*>(view.get());
    ASSERT_NE(feeder, nullptr);
    CGridCtrl* g = feeder->m_Grid;
    ShowForInput(feeder);
    ScriptedMessages messages;
    // The flags stand for the channels in columns 7 to 9. The open and closed patterns alternate
    // on one row, so cells must close again as well as open, and "not used" comes last to leave 0
    // in the wiring register for the check after the loop.
    const struct {
        const char* wiring;
        bool open[3];
    } wirings[] = {
        {"1P2w S", {true, false, false}}, {"3P3w(2CT)", {true, false, true}}, {"3P4w", {true, true, true}},
        {"1P3w(RS)", {true, false, false}}, {"3P3w(3CT)", {true, true, true}}, {"not used", {false, false, false}},
    };
    for (const auto& w : wirings) {
        SCOPED_TRACE(w.wiring);
        userinput::EnterInCell(*g, 4, 1, QString::fromLatin1(w.wiring));
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(!ReadOnly(g, 4, 7 + k), w.open[k]) << k;
            EXPECT_EQ(g->GetItemBkColour(4, 7 + k), w.open[k] ? kWhite : kGrey) << k;
            // A closed channel is greyed but not erased, neither in its cell nor in its register,
            // so it is still there when a later wiring opens it.
            EXPECT_EQ(g->GetItemText(4, 7 + k), QString::number(channels[k])) << "the channels keep their texts";
            EXPECT_EQ(ReadRegister(kDevice, r4 + 4 + k), channels[k]);
        }
    }
    EXPECT_EQ(ReadRegister(kDevice, r4), 0);
    // The external choice comes twice, so that both other choices are tried while the cells are
    // open.
    const struct {
        const char* use;
        bool open;
    } uses[] = {{"2:External DO use", true}, {"1:Internal DO use", false}, {"2:External DO use", true},
                {"0:not used", false}};
    for (const auto& u : uses) {
        SCOPED_TRACE(u.use);
        userinput::EnterInCell(*g, 4, 13, QString::fromLatin1(u.use));
        for (int c : {14, 15}) EXPECT_EQ(!ReadOnly(g, 4, c), u.open) << c;
    }
    EXPECT_EQ(ReadRegister(kDevice, r4 + 12), 0);

    // 3000000000 is 0xB2D05E00 and lies above 2147483647, so a signed 32-bit step would spoil it.
    // 65536 comes after 0xFFFFFFFF to show that a low word of 0 really replaces the old one.
    const struct {
        const char* typed;
        uint16_t high, low;
    } targets[] = {{"3000000000", 0xB2D0, 0x5E00}, {"4294967295", 0xFFFF, 0xFFFF}, {"65536", 0x0001, 0x0000}};
    for (const auto& t : targets) {
        SCOPED_TRACE(t.typed);
        userinput::EnterInCell(*g, 4, 12, QString::fromLatin1(t.typed));
        EXPECT_EQ(ReadRegister(kDevice, r4 + 10), t.high);
        EXPECT_EQ(ReadRegister(kDevice, r4 + 11), t.low);
        // Registers 9 and 12 lie directly on either side of the pair, so a write one place off
        // would show here.
        EXPECT_EQ(ReadRegister(kDevice, r4 + 9), 0) << "the rated current stays";
        EXPECT_EQ(ReadRegister(kDevice, r4 + 12), 0) << "the demand alarm stays";
    }
    // If this fails, the texts of the messages are printed, joined in one line.
    EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join(" | ").toStdString();
    EXPECT_EQ(g_RequestQueue[kDevice].Pending(), 0);
}
