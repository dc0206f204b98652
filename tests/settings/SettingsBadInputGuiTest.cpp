// Bad texts typed and pasted into every kind of editable cell of the meter settings
// pages (numbers, ratios, tenths and singles, choices, addresses, texts, the Wi-Fi
// password): each is refused with one message naming the cell, the cell shows what
// it showed, and nothing of it reaches the page's settings, the register image or the
// device's request queue.

#include <QApplication>
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

#include "app/AppGlobals.h"
#include "app/Application.h"
#include "app/ViewKinds.h"
#include "comm/DeviceState.h"
#include "comm/Queues.h"
#include "platform/GridCtrl.h"
#include "settings/DlgSettingLegacy3500.h"
#include "settings/DlgSettingORVI3100_Sheet_Feeder.h"
#include "settings/DlgSettingORVI3500_Sheet_Feeder.h"
#include "settings/DlgSettingORVI3500_Sheet_Vasqual.h"
#include "settings/DlgSettingORVI3600_Sheet_Feeder.h"
#include "settings/MainSetting3100.h"
#include "settings/SettingBlock3500.h"
#include "settings/SettingBlock3600.h"
#include "support/BadInputCheck.h"
#include "support/SettingsTestSupport.h"

namespace {

using namespace orvi;
using namespace settingstest;
using badinput::Case;

constexpr int kDevice = 0;

// The device's whole register image followed by the given caches.
std::vector<uint16_t> ImageAnd(std::initializer_list<std::span<const uint16_t>> caches) {
    // The registers come first and the caches behind them in one vector, so a single comparison of
    // two such vectors finds a change in either place. The words are copied, so a vector taken
    // before an input keeps the old values while the device's state moves on.
    std::vector<uint16_t> state(REGS_PER_DEVICE);
    CopyRegisters(kDevice, 0, REGS_PER_DEVICE, state.data());
    for (std::span<const uint16_t> cache : caches) state.insert(state.end(), cache.begin(), cache.end());
    return state;
}

// The bad texts of each kind of cell.
constexpr const char* kNotWholeNumbers[] = {"abc", "12abc", "1.5e3", "70000", "-1", "", "0x10"};
// 4294967296 is 2 to the 32nd, the first whole number that 32 bits cannot hold; cut to 32 bits it
// would turn into 0.
constexpr const char* kNotRatios[] = {"-1", "4294967296", "1e39", "7 7"};
// 6553.6 makes 65536 in tenths, one more than a 16-bit register holds, while 6553.5 would still
// fit.
constexpr const char* kNotTenths[] = {"inf", "nan", "1e39", "6553.6", "-0.1", "12,5"};
constexpr const char* kNotWholeAmperes[] = {"inf", "nan", "65536", "-1", "12,5", "1e39"};  // 0 ~ 65535, decimals cut
// 42949672.96 makes 4294967296 in hundredths, the first value past 32 bits.
constexpr const char* kNotHundredths[] = {"inf", "nan", "-0.01", "42949672.96", "1,5"};  // 32-bit hundredths
// The largest single is about 3.4028e38, so 3.5e38 lies just above it and 1e39 well above; as a
// double either one would still be finite.
constexpr const char* kNotSingles[] = {"inf", "-inf", "nan", "1e39", "3.5e38", "1.0x"};
// Too few parts, too many parts, a part above 255, letters and an empty part each break the
// four-octet form in their own way.
constexpr const char* kNotAddresses[] = {"-1", "192.168.7", "1.2.3.4.5", "300.1.1.1", "a.b.c.d", "10..0.1"};
// "Pump " alone could be stored, so this text tests that one character without a CP949 code makes
// the whole text refused, not just that character dropped.
const char* const kNoCp949 = "Pump \xF0\x9F\x98\x80";  // an emoji

// Makes one case per text for a single cell. The cases hold the pointer to the grid, so the grid
// has to live until they have been run.
std::vector<Case> Each(CGridCtrl* grid, int row, int col, std::span<const char* const> texts,
                       const char* caption = nullptr) {
    std::vector<Case> cases;
    for (const char* text : texts) cases.push_back({grid, row, col, text, caption});
    return cases;
}

// Each text is tried twice on its cell, typed and then pasted, before the next one comes: four
// ratio texts make eight inputs. They follow one another on the same open page, so a refusal that
// left something behind would also disturb the cases after it.
void ExpectAllRefused(const std::vector<std::vector<Case>>& groups, const badinput::Probe& probe) {
    for (const std::vector<Case>& group : groups)
        for (const Case& c : group)
            for (badinput::Way way : {badinput::Way::Typed, badinput::Way::Pasted}) badinput::ExpectRefused(c, way, probe);
}

template <class Base>
class BadInput : public Base {
protected:
    // The probe holds functions, not values: messages and state are read anew at each call. It
    // captures the fixture by pointer, so it must not outlive the test it was made in.
    badinput::Probe Probe(std::function<std::vector<uint16_t>()> state) {
        return {kDevice, [this] { return messages.Texts(); }, std::move(state)};
    }
    // As a member of the derived fixture it is constructed before SetUp runs and destroyed before
    // the base fixture's own members.
    ScriptedMessages messages;
};

// The 3500 and 3512 feeder page of a meter with seven feeders, in front; what a
// refused text must leave alone.
template <class Base>
class BadInputFeeders3500 : public BadInput<Base> {
protected:
    std::function<std::vector<uint16_t>()> OpenSevenFeeders() {
        // The feeder count goes into both the cache and its register, so the two agree before the
        // first bad text is entered.
        SettingCache3500Entry(kDevice)[s3500::FEEDER_COUNT] = 7;
        WriteRegister(kDevice, 20122, 7);
        // The tag state is set first because the handler is called by hand on the next line and
        // has to find it. The "this->" there is needed: the base class depends on a template
        // parameter, so its members are not found by their bare names.
        g_nTagState[kDevice][TAG_3500_FEEDER] = 3;
        this->feeder->OnTimer(TIMER_SETTING_3500_FEEDER);
        this->ShowTab(this->feeder);
        // The returned function captures nothing and reads the device when called, so the seven
        // feeders set above belong to the state that must stay unchanged.
        return [] { return ImageAnd({SettingCache3500Entry(kDevice)}); };
    }
};

using BadInput3500 = BadInputFeeders3500<Sheet3500Test>;
using BadInput3512 = BadInputFeeders3500<Sheet3512Test>;
using BadInput3100 = BadInput<Sheet3100Test>;
using BadInput3600 = BadInput<Sheet3600Test>;

}  // namespace

// The number groups cover the kinds of value on this page: 16-bit numbers, tenths, 32-bit ratios
// and addresses. The last group holds the single texts for choices and device texts.
TEST_F(BadInput3500, MainPageRefusesWhatNoCellHolds) {
    ShowTab(page);
    const auto state = [] { return ImageAnd({SettingCache3500Entry(kDevice)}); };
    CGridCtrl* g = grid;
    ExpectAllRefused({Each(g, 2, 6, kNotWholeNumbers, "Modbus ID"),
                      Each(g, 1, 1, kNotWholeNumbers, "Feeder Count"),
                      Each(g, 1, 3, kNotTenths, "Temp Alarm"),
                      Each(g, 3, 3, kNotRatios, "1st PT ratio"),
                      Each(g, 2, 8, kNotRatios, "Site ID"),
                      Each(g, 6, 6, kNotAddresses, "IP Address"),
                      {{g, 2, 1, "1P2w R", "Channel Type"},
                       {g, 2, 1, "hask tzr 18", "Channel Type"},
                       {g, 10, 3, "45", "Demand Time"},
                       {g, 4, 8, "0123456789", "Serial Number"},
                       {g, 4, 8, "xyz", "Serial Number"},
                       {g, 8, 8, kNoCp949, "Device Name"}}},
                     Probe(state));
}

TEST_F(BadInput3512, MainPageRefusesWhatNoCellHoldsThePasswordIncluded) {
    ShowTab(page);
    // Wi-Fi in use opens its rows, the password among them.
    userinput::EnterInCell(*grid, 1, 10, grid->GetItemOptions(1, 10).value(1));
    // If the password cell were still closed, a text could not get in at all and the check would
    // prove nothing about the password rule, so the test stops here.
    ASSERT_TRUE(grid->IsCellEditable(4, 10));
    // This is read after the Wi-Fi choice was entered, so that accepted edit is part of the
    // starting state and is not taken for a leak.
    const auto state = [] { return ImageAnd({SettingCache3500Entry(kDevice)}); };
    CGridCtrl* g = grid;
    ExpectAllRefused({Each(g, 1, 1, kNotWholeNumbers, "Feeder Count"),
                      Each(g, 2, 3, kNotRatios, "1st PT ratio"),
                      Each(g, 9, 6, kNotAddresses, "Mac Address"),
                      {{g, 4, 10, kNoCp949, "Password"},
                       {g, 4, 10, "\xE0\xB8\x81", "Password"},  // a Thai letter: no CP949 form
                       {g, 3, 10, kNoCp949, "SSID"},
                       {g, 1, 10, "Maybe", "USE"}}},
                     Probe(state));
}

TEST_F(BadInput3100, MainPageRefusesWhatNoCellHolds) {
    ShowTab(page);
    const auto state = [] { return ImageAnd({SettingCache3100Entry(kDevice)}); };
    CGridCtrl* g = grid;
    ExpectAllRefused({Each(g, 2, 9, kNotWholeNumbers, "Modbus ID"),
                      Each(g, 8, 3, kNotRatios, "1st PT ratio"),
                      Each(g, 1, 6, kNotTenths, "Sag   Level"),
                      Each(g, 7, 9, kNotAddresses, "Gateway"),
                      {{g, 1, 1, "nonsense", "orvi Type"}, {g, 9, 6, "20", "Demand Time"}}},
                     Probe(state));
}

TEST_F(BadInput3600, MainPageRefusesWhatNoCellHolds) {
    ShowTab(page);
    const auto state = [] {
        // This meter keeps its settings in two caches; leaving one out would let a refused text
        // slip into it unnoticed.
        return ImageAnd({SettingCache3600MainEntry(kDevice), SettingCache3600ConfigEntry(kDevice)});
    };
    CGridCtrl* g = grid;
    // The single values lie just past their ranges, where a plain cut would give a believable
    // number: 65537 cut to 16 bits is 1, and 4294967296 cut to 32 bits is 0.
    ExpectAllRefused({Each(g, 3, 1, kNotWholeNumbers, "Feeder Count"),
                      Each(g, 5, 1, kNotRatios, "PT 1"),
                      Each(g, 14, 1, kNotSingles, "Deadband"),
                      Each(g, 7, 3, kNotAddresses, "IP Address"),
                      {{g, 7, 1, "vector", "VA Type"},
                       {g, 9, 1, "65537", "Sag Level(%)"},
                       {g, 1, 5, "4294967296", "SITE ID"},
                       {g, 4, 5, kNoCp949, "Device Name"}}},
                     Probe(state));
}

// The feeder grids: the cells of the first feeders of a meter with seven.
TEST_F(BadInput3500, FeederPageRefusesWhatNoCellHolds) {
    // This call also sets up the seven feeders and brings the page to the front, so it has to stay
    // ahead of the cases.
    const auto state = OpenSevenFeeders();
    CGridCtrl* g = fgrid;
    ExpectAllRefused({Each(g, 2, 3, kNotWholeNumbers),   // CT primary
                      Each(g, 2, 15, kNotRatios),        // target demand
                      Each(g, 2, 14, kNotWholeAmperes),  // OC level
                      {{g, 2, 1, "1P2w R"},              // a 3100 wiring
                       {g, 2, 13, "nan"},
                       {g, 2, 13, "65.536"},
                       {g, 2, 2, "Ring"}}},
                     Probe(state));
}

TEST_F(BadInput3512, FeederPageRefusesWhatNoCellHolds) {
    const auto state = OpenSevenFeeders();
    CGridCtrl* g = fgrid;
    // 70000 cut to 16 bits would be 4464 and -1 would be 65535, both of which would pass for real
    // values.
    ExpectAllRefused({Each(g, 2, 13, kNotWholeAmperes),  // rated current
                      Each(g, 2, 16, kNotRatios),  // target demand
                      {{g, 2, 1, "1P2w R"}, {g, 2, 3, "70000"}, {g, 2, 3, "-1"}}},
                     Probe(state));
}

TEST_F(BadInput3600, FeederPageRefusesWhatNoCellHolds) {
    using F = CDlgSettingORVI3600_Sheet_Feeder;
    SettingCache3600ConfigEntry(kDevice)[s3600::FEEDER_COUNT] = 7;
    WriteRegister(kDevice, 20144, 7);
    // The grid is rebuilt by a direct call here, after the count is in place, instead of through a
    // tag and the timer handler.
    feeder->RefreshFeederGrid();
    ShowTab(feeder);
    const auto state = [] {
        return ImageAnd({SettingCache3600MainEntry(kDevice), SettingCache3600ConfigEntry(kDevice)});
    };
    CGridCtrl* g = fgrid;
    ExpectAllRefused({Each(g, 2, F::COL_RATED, kNotSingles),
                      Each(g, 2, F::COL_TARGET_DEMAND, kNotSingles),
                      Each(g, 2, F::COL_FIRST, kNotWholeAmperes),
                      {{g, 2, F::COL_WIRE, "1P2w R"}, {g, 2, F::COL_TURN, "-1"}}},
                     Probe(state));
}

TEST_F(BadInput3100, FeederPageRefusesWhatNoCellHolds) {
    using F = CDlgSettingORVI3100_Sheet_Feeder;
    // Here the test writes the count into the register alone and then runs the timer handler with
    // the tag state set.
    WriteRegister(kDevice, 10001, 7);
    g_nTagState[kDevice][TAG_3100_FEEDER] = 3;
    feeder->OnTimer(TIMER_SETTING_3100_FEEDER);
    ShowTab(feeder);
    const auto state = [] { return ImageAnd({SettingCache3100Entry(kDevice)}); };
    CGridCtrl* g = fgrid;
    // 655.36 makes 65536 in hundredths, one past 16 bits. The blank at the end of "3P3w(2CT) " is
    // part of the bad text and has to stay.
    ExpectAllRefused({Each(g, 3, F::COL_CT1, kNotWholeNumbers),
                      Each(g, 3, F::COL_OC_LEVEL, kNotHundredths),
                      {{g, 3, F::COL_WIRE, "3P3w(2CT) "},
                       {g, 3, F::COL_CT2, "junk"},
                       {g, 3, F::COL_STARTING, "655.36"},
                       {g, 3, F::COL_LED_X, "-1"}}},
                     Probe(state));
}

// The older 3500 views (settings, demand, feeder) and the partner cloud page.
TEST(BadInputLegacy3500, ViewsRefuseWhatNoCellHolds) {
    // There is no fixture here, so the test clears the device itself, and the factories must be
    // registered before GetViewFactory is asked for a view.
    ClearDevice(kDevice);
    g_nSelectDevice = kDevice;
    RegisterViewFactories();
    ScriptedMessages messages;
    // One probe serves the four views, as they share the device and its cache. It refers to the
    // local messages object, which therefore stands before it.
    const badinput::Probe probe{kDevice, [&] { return messages.Texts(); },
                                [] { return ImageAnd({SettingCache3500Entry(kDevice)}); }};

    std::unique_ptr<CDeviceView> settings(GetViewFactory(VIEW_SETTING_3500)());
    auto* v = dynamic_cast<CDlgSettingORVI3500*>(settings.get());
    ASSERT_NE(v, nullptr);
    ShowForInput(v);
    CGridCtrl* g = v->m_gridSettings;
    // A value in column 5 gets its name from column 4, one in column 1 from column 0.
    const auto named = [](std::vector<Case> cases) {
        for (Case& c : cases) c.captionCol = c.col - 1;  // the label left of the value
        return cases;
    };
    ExpectAllRefused({named(Each(g, 2, 5, kNotWholeNumbers)), named(Each(g, 3, 3, kNotRatios)),
                      named(Each(g, 2, 3, kNotTenths)), named(Each(g, 6, 5, kNotAddresses)),
                      named({{g, 2, 1, "55Hz"}})},
                     probe);
    // The view is destroyed before the next one opens; v and g point into it and must not be used
    // after this line.
    settings.reset();

    CDlgSettingORVI3500_Sheet_Vasqual cloud;
    // The device number has to be set before OnInitDialog, which the test calls by hand because no
    // factory makes this page.
    cloud.m_nDevice = kDevice;
    cloud.OnInitDialog();
    ShowForInput(&cloud);
    CGridCtrl* c = cloud.m_gridSettings;
    const auto rows = [](std::vector<Case> cases) {
        for (Case& k : cases) k.captionCol = 0;
        return cases;
    };
    ExpectAllRefused({rows(Each(c, 4, 1, kNotAddresses)), rows(Each(c, 13, 1, kNotRatios)),
                      rows({{c, 1, 1, "55 Hz"}, {c, 13, 1, "bogus"}})},
                     probe);
    // The page is a local object and lives until the test ends, so it is hidden here rather than
    // destroyed.
    cloud.hide();

    std::unique_ptr<CDeviceView> demandView(GetViewFactory(VIEW_DEMAND_3500)());
    auto* demand = dynamic_cast<CDlgSettingDEMAND_ORVI3500*>(demandView.get());
    ASSERT_NE(demand, nullptr);
    ShowForInput(demand);
    ExpectAllRefused({Each(demand->m_gridUpper, 1, 0, kNotWholeNumbers), Each(demand->m_gridLower, 3, 2, kNotRatios),
                      {{demand->m_gridLower, 3, 1, "3:Both"}, {demand->m_gridUpper, 1, 4, "yes"}}},
                     probe);
    demandView.reset();

    std::unique_ptr<CDeviceView> feederView(GetViewFactory(VIEW_FEEDER_3500)());
    auto* feeder = dynamic_cast<CDlgSettingFeederORVI3500*>(feederView.get());
    ASSERT_NE(feeder, nullptr);
    ShowForInput(feeder);
    CGridCtrl* f = feeder->m_Grid;
    // Columns 10 to 15 have no heading of their own: their group captions name them.
    ExpectAllRefused({Each(f, 2, 3, kNotWholeNumbers), Each(f, 2, 12, kNotRatios, "Target Demand(KW)"),
                      {{f, 2, 10, "65.536", "Starting A"}, {f, 2, 11, "inf", "OC Level"}, {f, 2, 6, "nowhere"},
                       {f, 2, 1, "1P2w"}}},
                     probe);
    // The view goes before the device is cleared, so no open view is left over a cleared image.
    feederView.reset();
    ClearDevice(kDevice);
}
