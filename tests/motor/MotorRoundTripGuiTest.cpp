// Round trip of every motor-monitor setting page through a real device: a libmodbus
// slave holds random in-range settings, with bytes 0x80-0xFF in every text field; a
// communication thread polls it; the page is opened, read through its read button
// and written through its write buttons with nothing edited. Every register of
// every written block must then hold at the slave what it held before, compared
// whole. The few registers a page rewrites on purpose are listed with the reason.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>
#include <bit>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/AppGlobals.h"
#include "comm/DeviceState.h"
#include "comm/Queues.h"
#include "motor/DlgSettingBNX.h"
#include "motor/DlgSettingSheetComSetting.h"
#include "motor/DlgSettingSheetDiagnostic.h"
#include "motor/DlgSettingSheetMotorAndAlarm.h"
#include "motor/DlgSettingSheetPhaseOrder.h"
#include "motor/DlgSettingSheetProtection.h"
#include "motor/MotorSetupRows.h"
#include "peers/TestSlave.h"
#include "platform/GridCtrl.h"
#include "support/MotorTestSupport.h"

namespace {

using motortest::ClickWidget;
using motortest::SlaveLink;

constexpr int kDevice = 11;

// Random in-range settings, put straight into the slave.
class Image {
public:
    Image(peers::TestSlave& slave, unsigned seed) : m_slave(slave), m_rng(seed) {}
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    void U16(int reg, int lo = 0, int hi = 0xFFFF) { Set(reg, static_cast<uint16_t>(Int(lo, hi))); }
    void Set(int reg, uint16_t value) { m_slave.SetHoldingRegister(reg, value); }
    void U32(int reg, uint32_t v) {
        Set(reg, static_cast<uint16_t>(v >> 16));
        Set(reg + 1, static_cast<uint16_t>(v & 0xFFFF));
    }
    // A single with a short exact decimal form: a whole multiple of 1/den.
    void Float(int reg, int den, int lo = -400000, int hi = 400000) {
        U32(reg, std::bit_cast<uint32_t>(static_cast<float>(Int(lo, hi)) / static_cast<float>(den)));
    }
    // A text field of regs registers: bytes 0x80-0xFF, the first of each pair in the
    // low byte, then a zero byte and zeros to the end.
    void Text(int reg, int regs, int length) {
        std::string bytes(static_cast<size_t>(regs) * 2, '\0');
        for (int i = 0; i < length; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(Int(0x80, 0xFF));
        Bytes(reg, regs, bytes);
    }
    // A text field of regs registers holding bytes (zeros after them), the first of
    // each pair in the low byte.
    void Bytes(int reg, int regs, std::string_view bytes) {
        auto at = [&](size_t i) { return i < bytes.size() ? static_cast<uint8_t>(bytes[i]) : uint8_t{0}; };
        for (int i = 0; i < regs; ++i) {
            const auto k = static_cast<size_t>(2 * i);
            Set(reg + i, static_cast<uint16_t>(at(k) | at(k + 1) << 8));
        }
    }
    void Noise(int from, int to) {
        for (int r = from; r < to; ++r) U16(r);
    }

private:
    peers::TestSlave& m_slave;
    std::mt19937 m_rng;
};

struct Block {
    int start;
    int count;
};

// A register the page writes with a value of its own, on purpose.
struct Rewritten {
    int reg;
    uint16_t value;
    const char* reason;
};

class RoundTrip;
struct Case {
    const char* page;
    bool vdk;  // in the VDK setting view, else the BNX one
    int tab;
    std::function<void(Image&)> fill;
    std::function<void(RoundTrip&, CMotorPage*)> readThenWrite;
    std::vector<Block> blocks;
    std::vector<Rewritten> rewritten;
    const char* fault = nullptr;  // a fault this change mends; the case is skipped until then
};

// One test per page (the index into Cases()), so the pages run side by side.
class RoundTrip : public motortest::DeviceTest<kDevice, motortest::AcceptingDialogs>,
                  public ::testing::WithParamInterface<size_t> {
protected:
    void TearDown() override {
        link.reset();
        DeviceTest::TearDown();
    }

public:
    // Waits until n answers with any of the tags were pumped and the page has taken
    // them (their slots are back at 0).
    void WaitForPageReads(std::initializer_list<int> tags, int n) {
        auto pumped = [&] {
            int sum = 0;
            for (int t : tags) sum += link->TagsPumped(t);
            return sum;
        };
        ASSERT_TRUE(link->WaitUntil([&] { return pumped() >= n; })) << "answers to the page's reads";
        ASSERT_TRUE(link->WaitUntil([&] {
            for (int t : tags)
                if (g_nTagState[kDevice][t] != 0) return false;
            return true;
        })) << "the page redraws";
    }
    void WaitForWritesAt(std::initializer_list<int> starts) {
        ASSERT_TRUE(link->WaitUntil([&] {
            for (int s : starts)
                if (!link->WroteAt(s)) return false;
            return g_RequestQueue[kDevice].Pending() == 0;
        })) << "the writes reach the slave";
    }
    using DeviceTest::dialogs;
    std::unique_ptr<SlaveLink> link;
    // What the user does on the page between its read and its write.
    std::function<void(CMotorPage*)> beforeWrite;
    void BeforeWrite(CMotorPage* page) {
        if (beforeWrite) beforeWrite(page);
    }
    // Fills the slave (with awkward values over the case's, when given), then reads
    // and writes the page through its buttons and compares the written blocks whole.
    // typed: the registers the user's edits (beforeWrite) change, and what they then hold.
    void Run(const Case& c, unsigned seed, const std::function<void(Image&)>& awkward,
             const std::vector<Rewritten>& typed = {});
};

void FillProtection(Image& im) {
    im.Set(59, 0x0137);  // firmware 1.55: individual ratios, durations in tenths
    im.U16(68);
    im.U16(69, 0, 1);
    im.Float(70, 4, 0, 40000);
    im.U16(72, 0, 2);
    im.U16(73, 0, 0x07FF);
    im.Float(74, 2, 0, 20000);
    // Durations: tenths T and milliseconds M of the same time (M = 100 T).
    const int pairs[][2] = {{76, 82}, {77, 83}, {78, 84}, {79, 85}, {80, 86}, {81, 87}, {108, 88}, {109, 89}};
    for (const auto& p : pairs) {
        const int t = im.Int(0, 655);
        im.Set(p[0], static_cast<uint16_t>(t));
        im.Set(p[1], static_cast<uint16_t>(t * 100));
    }
    for (int r : {90, 91, 92, 95, 96, 97, 98, 110, 112, 113}) im.U16(r);
    im.U16(93, 0, 2);
    im.U16(94, 0, 7);
    im.U16(99, 0, 30);
    im.U32(100, static_cast<uint32_t>(im.Int(-2000000, 2000000) * 1000));
    im.Float(102, 2, 0, 200000);
    im.Float(104, 2, 0, 200000);
    im.U32(106, static_cast<uint32_t>(im.Int(-2000000000, 2000000000)));
    im.U16(111);
    im.U16(418, 0, 1);
    im.U16(419, 0, 1);
    for (int r = 420; r < 432; r += 2) im.Float(r, 4, 0, 400000);
}

void ProtectionReadWrite(RoundTrip& t, CMotorPage* base) {
    auto* page = dynamic_cast<CDlgSettingSheetProtection*>(base);
    ASSERT_NE(page, nullptr);
    ClickWidget(page->m_btnRead);
    t.WaitForPageReads({PROTECTION_TAG, PROTECTION_TAG + 1}, 2);
    t.BeforeWrite(page);
    ClickWidget(page->m_btnWrite);
    t.WaitForWritesAt({69, 418});
}

void FillCom(Image& im) {
    for (int r = 114; r < 132; ++r) im.U16(r);
    im.U16(120, 0, 8);
    im.U16(121, 0, 1);
    im.U16(142);
    im.U16(143);
    im.Set(144, static_cast<uint16_t>(im.Int(-12, 12)));
    im.U16(145, 0, 1);
    im.U16(388);
    im.Text(390, 16, 31);
    for (int r = 406; r < 418; ++r) im.U16(r);
}

void ComReadWrite(RoundTrip& t, CMotorPage* base) {
    auto* page = dynamic_cast<CDlgSettingSheetComSetting*>(base);
    ASSERT_NE(page, nullptr);
    ClickWidget(page->m_btnRead);
    t.WaitForPageReads({COM_SETTING_TAG}, 1);
    t.BeforeWrite(page);
    ClickWidget(page->m_btnWrite);
    t.WaitForWritesAt({388, 142, 114, 390});
}

void FillDiagnosis(Image& im) {
    im.Float(270, 2, 0, 2000);    // voltage
    im.Float(272, 2, 0, 2000);    // current
    im.Float(274, 2, 0, 200);     // frequency
    im.Float(276, 1, 0, 4000);    // speed, a whole number
    im.Float(278, 2, 0, 20000);   // VT ratio
    im.Float(280, 2, 0, 20000);   // CT ratio
    im.Set(282, 0);
    im.U16(283, 0, 1);            // Star or Delta
    for (DiagGrid g : {DiagGrid::Thresholds, DiagGrid::Signal, DiagGrid::LoadSensor})
        for (const DiagnosisRow& row : DiagnosisRows(g))
            row.integer ? im.Float(row.reg, 1, 0, 100000) : im.Float(row.reg, 8);
}

void DiagnosisReadWrite(RoundTrip& t, CMotorPage* base) {
    auto* page = dynamic_cast<CDlgSettingSheetDiagnostic*>(base);
    ASSERT_NE(page, nullptr);
    ClickWidget(page->m_btnGetSetting);  // coil 11, then the re-read after 3 s
    t.WaitForPageReads({DIAGNOSIS_TAG}, 2);
    t.dialogs->promptAnswers = {QString("wald2864")};  // the administrator password
    ClickWidget(page->m_btnDetailMode);
    ASSERT_EQ(page->m_bDetailMode, 1);
    // Every parameter through its value dialog, taken as shown.
    std::vector<int> starts;
    const std::pair<CGridCtrl*, DiagGrid> grids[] = {{page->m_gridThresholds, DiagGrid::Thresholds},
                                                     {page->m_gridSignal, DiagGrid::Signal},
                                                     {page->m_gridLoadSensor, DiagGrid::LoadSensor}};
    for (const auto& [grid, which] : grids) {
        int row = 1;
        for (const DiagnosisRow& r : DiagnosisRows(which)) {
            motortest::DoubleClickCell(*grid, row++, 1);
            starts.push_back(r.reg);
        }
    }
    ClickWidget(page->m_btnCommission);
    ASSERT_EQ(t.dialogs->prompts.size(), 1u + 52u + 1u);
    for (int s : starts) t.WaitForWritesAt({s});
    t.WaitForWritesAt({270});
}

void FillMotorAndAlarm(Image& im) {
    for (int r = 350; r < 382; ++r) im.U16(r);
    im.Text(355, 8, 15);
    im.Text(367, 8, 15);
    im.Noise(382, 400);
    for (int r = 400; r < 427; ++r) im.U16(r);
    im.Noise(427, 460);
}

void MotorAndAlarmReadWrite(RoundTrip& t, CMotorPage* base) {
    auto* page = dynamic_cast<CDlgSettingSheetMotorAndAlarm*>(base);
    ASSERT_NE(page, nullptr);
    ClickWidget(page->m_btnMotorRead);
    ClickWidget(page->m_btnAlarmRead);
    t.WaitForPageReads({MOTOR_NAMEPLATE_TAG, MOTOR_ALARM_TAG}, 2);
    t.BeforeWrite(page);
    ClickWidget(page->m_btnMotorWrite);
    ClickWidget(page->m_btnAlarmWrite);
    t.WaitForWritesAt({350, 400});
}

void FillPhaseOrder(Image& im) {
    for (int r = 146; r < 152; ++r) im.Set(r, static_cast<uint16_t>(2 * im.Int(0, 2) + (r % 2 == 0 ? 1 : 2)));
}

void PhaseOrderReadWrite(RoundTrip& t, CMotorPage* base) {
    auto* page = dynamic_cast<CDlgSettingSheetPhaseOrder*>(base);
    ASSERT_NE(page, nullptr);
    ClickWidget(page->m_btnRefresh);
    ClickWidget(page->m_btnWrite);
    t.WaitForWritesAt({146});
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    cases.push_back({"protection", false, 0, FillProtection, ProtectionReadWrite, {{69, 45}, {418, 14}}, {}});
    cases.push_back({"diagnosis", false, 1, FillDiagnosis, DiagnosisReadWrite, {{270, 118}}, {}});
    cases.push_back({"communication", false, 2, FillCom, ComReadWrite,
                     {{114, 18}, {142, 4}, {388, 1}, {390, 28}}, {}});
    cases.push_back({"motor and alarm", true, 3, FillMotorAndAlarm, MotorAndAlarmReadWrite, {{350, 50}, {400, 60}},
                     {}});
    cases.push_back({"phase order", true, 4, FillPhaseOrder, PhaseOrderReadWrite, {{146, 6}}, {}});
    return cases;
}

void RoundTrip::Run(const Case& c, unsigned seed, const std::function<void(Image&)>& awkward,
                    const std::vector<Rewritten>& typed) {
    if (c.fault != nullptr) GTEST_SKIP() << "skipped until mended: " << c.fault;
    link = std::make_unique<SlaveLink>(kDevice);
    ASSERT_TRUE(link->StartSlave());
    Image image(link->Slave(), seed);
    image.Noise(0, 700);
    c.fill(image);
    if (awkward) awkward(image);
    std::vector<std::vector<uint16_t>> before;
    for (const Block& b : c.blocks) {
        std::vector<uint16_t> regs;
        for (int r = b.start; r < b.start + b.count; ++r) regs.push_back(link->Slave().HoldingRegister(r));
        before.push_back(regs);
    }
    ASSERT_TRUE(link->Connect());

    std::unique_ptr<CMotorTabView> view;
    if (c.vdk) view = std::make_unique<CDlgSettingVDK>();
    else view = std::make_unique<CDlgSettingBNX>();
    view->resize(1400, 1000);
    view->m_wndTab->setCurrentIndex(c.tab);
    view->show();
    QApplication::processEvents();
    c.readThenWrite(*this, view->Page(c.tab));
    if (HasFatalFailure()) return;

    for (size_t i = 0; i < c.blocks.size(); ++i) {
        const Block& b = c.blocks[i];
        std::vector<uint16_t> expected = before[i], after;
        std::vector<Rewritten> changed = c.rewritten;
        changed.insert(changed.end(), typed.begin(), typed.end());
        for (const Rewritten& w : changed)
            if (w.reg >= b.start && w.reg < b.start + b.count) expected[static_cast<size_t>(w.reg - b.start)] = w.value;
        for (int r = b.start; r < b.start + b.count; ++r) after.push_back(link->Slave().HoldingRegister(r));
        EXPECT_EQ(after, expected) << "block " << b.start << " x " << b.count;
    }
    EXPECT_TRUE(dialogs->MessageTexts().isEmpty()) << dialogs->MessageTexts().join("|").toStdString();
}

TEST_P(RoundTrip, AnUnchangedWriteLeavesEveryRegisterOfTheDeviceAsItWas) {
    const std::vector<Case> cases = Cases();
    ASSERT_LT(GetParam(), cases.size());
    Run(cases[GetParam()], 20252 + static_cast<unsigned>(GetParam()), {});
}

// Values whose text on the page is not the register itself (the display rounds,
// cuts a text at its terminator or drops its trailing blank) or that lie outside
// the range a typed value is held to. Nobody edits them, so they go back as read.
struct OnTop {
    const char* page;  // the case of Cases() they are put on
    const char* name;
    std::function<void(Image&)> put;
    std::function<void(CMotorPage*)> edit = {};  // what the user does before the write
    std::vector<Rewritten> typed = {};           // the registers that edit changes
};

// The case of the page with the values put on top of its own, and the user's edit.
void RunOnTop(RoundTrip& t, const OnTop& v, unsigned seed) {
    const std::vector<Case> cases = Cases();
    const auto page = std::find_if(cases.begin(), cases.end(), [&](const Case& c) { return std::string(c.page) == v.page; });
    ASSERT_NE(page, cases.end()) << v.page;
    t.beforeWrite = v.edit;
    t.Run(*page, seed, v.put, v.typed);
}

std::vector<OnTop> AwkwardValues() {
    using namespace std::string_literals;
    return {
        {"protection", "AutoResetTime_of_12345_ms", [](Image& im) { im.U32(100, 12345); }},
        {"protection", "durations_beyond_65_5_s_in_their_tenths_registers",
         [](Image& im) {
             im.Set(77, 1000);  // Delay Time 100.0 s; its milliseconds register cannot hold that
             im.Set(83, 40000);
             im.Set(76, 65535);  // OverCurrent Duration 6553.5 s
             im.Set(82, 7);
         }},
        {"diagnosis", "floats_the_dialogs_round",
         [](Image& im) {
             im.U32(270, std::bit_cast<uint32_t>(230.04f));  // commissioning voltage, offered as "230.0"
             for (DiagGrid g : {DiagGrid::Thresholds, DiagGrid::Signal, DiagGrid::LoadSensor})
                 for (const DiagnosisRow& row : DiagnosisRows(g))
                     im.U32(row.reg, std::bit_cast<uint32_t>(row.integer ? 1234.5f : 1.0f / 3.0f));
         }},
        {"communication", "time_zone_13", [](Image& im) { im.Set(144, 13); }},
        {"communication", "time_zone_minus_13", [](Image& im) { im.Set(144, static_cast<uint16_t>(-13)); }},
        {"communication", "domain_name_with_a_trailing_blank_and_bytes_after_its_end",
         [](Image& im) { im.Bytes(390, 16, "\xB0\xA1" "net \0r \x80\xFF"s); }},
        {"phase order", "orders_none_of_the_entries_stand_for",
         [](Image& im) {
             im.Set(146, 0);
             im.Set(149, 99);
         }},
        {"motor and alarm", "bearing_numbers_with_trailing_blanks_and_bytes_after_their_end",
         [](Image& im) {
             im.Bytes(355, 8, "6205 \0ZZ"s);
             im.Bytes(367, 8, "\xB0\xA1" "22  \0\x80\xFF"s);
         }},
    };
}

// Test names after the pages: "motor and alarm" runs as RoundTrip/.../motor_and_alarm.
INSTANTIATE_TEST_SUITE_P(Pages, RoundTrip, ::testing::Range<size_t>(0, Cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             std::string name = Cases()[info.param].page;
                             for (char& ch : name)
                                 if (ch == ' ') ch = '_';
                             return name;
                         });

// A user's edits beside awkward values: the edited cells go out as typed (a
// duration into the register the firmware keeps it in, its milliseconds register
// only when that can hold the time), every other register as read.
std::vector<OnTop> Edits() {
    using namespace std::string_literals;
    return {
        {"protection", "a_duration_beyond_65_5_s_and_AutoResetTime",
         [](Image& im) {
             im.U32(100, 12345);
             im.Set(77, 1000);
             im.Set(83, 40000);
         },
         [](CMotorPage* p) {
             auto* page = dynamic_cast<CDlgSettingSheetProtection*>(p);
             motortest::TypeIntoCell(*page->m_gridProtect, 25, 1, "200.5");  // Delay Time
             motortest::TypeIntoCell(*page->m_gridBasic, 9, 1, "20.5");      // AutoResetTime
         },
         {{77, 2005, "Delay Time 200.5 s in tenths; 200500 ms does not fit register 83, which keeps its value"},
          {100, 0, "AutoResetTime 20.5 s in ms, high word"},
          {101, 20500, "AutoResetTime 20.5 s in ms, low word"}}},
        {"communication", "the_time_zone_beside_a_domain_name_with_bytes_after_its_end",
         [](Image& im) { im.Bytes(390, 16, "\xB0\xA1" "net \0r \x80\xFF"s); },
         [](CMotorPage* p) {
             auto* page = dynamic_cast<CDlgSettingSheetComSetting*>(p);
             motortest::TypeIntoCell(*page->m_gridCom, 12, 2, "-5");
         },
         {{144, static_cast<uint16_t>(-5), "the typed time zone"}}},
        {"motor and alarm", "the_motor_rpm_beside_bearing_numbers_with_bytes_after_their_end",
         [](Image& im) { im.Bytes(355, 8, "6205 \0ZZ"s); },
         [](CMotorPage* p) {
             auto* page = dynamic_cast<CDlgSettingSheetMotorAndAlarm*>(p);
             motortest::TypeIntoCell(*page->m_gridMotor, 18, 1, "1750");
         },
         {{353, 1750, "the typed Motor RPM"}}},
    };
}

// Every value of both tables, each on its page.
std::vector<OnTop> OnTopValues() {
    std::vector<OnTop> all = AwkwardValues();
    for (OnTop& e : Edits()) all.push_back(std::move(e));
    return all;
}

class OnTopRoundTrip : public RoundTrip {};

TEST_P(OnTopRoundTrip, OnlyWhatTheUserChangedReachesTheDevice) {
    const std::vector<OnTop> values = OnTopValues();
    ASSERT_LT(GetParam(), values.size());
    RunOnTop(*this, values[GetParam()], 30313 + static_cast<unsigned>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Values, OnTopRoundTrip, ::testing::Range<size_t>(0, OnTopValues().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) { return OnTopValues()[info.param].name; });

}  // namespace
