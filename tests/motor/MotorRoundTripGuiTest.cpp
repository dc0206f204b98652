// Round trip of every motor-monitor setting page through a real device: a libmodbus
// slave holds random in-range settings, with bytes 0x80-0xFF in every text field; a
// communication thread polls it; the page is written through its write buttons
// with nothing edited, in four ways:
//   read first      the page is opened once the poll has run and read through its
//                   read button;
//   before poll     the page is opened before the link comes up and written without
//                   a read, once it shows what the poll brought;
//   after file      a setting file written by hand is loaded, then the page is
//                   written without a read;
//   standard slave  as "before poll", against a slave that refuses reads of more
//                   than 125 registers (the device reads 126 at once): the poll
//                   reads the diagnosis block in two parts.
// Every register of every written block must then hold at the slave what it held
// before (or what the file carries), compared whole. A block the page never read is
// not sent at all (checked at the slave's requests) and the user is told. The few
// registers a page rewrites on purpose are listed with the reason.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>
#include <bit>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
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
#include "settingfiles/MotorSettingFileCommands.h"
#include "support/MotorTestSupport.h"
#include "support/TempFolder.h"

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

// How the page comes to be written. EditedBeforePoll: as BeforePoll, with the user's
// edits made before the link came up; they stay when the poll's values arrive.
enum class Way { ReadFirst, BeforePoll, AfterFile, StandardSlave, EditedBeforePoll };

struct WayInfo {
    Way way;
    const char* name;
};
constexpr WayInfo kWays[] = {{Way::ReadFirst, "read_first"},
                             {Way::BeforePoll, "before_poll"},
                             {Way::AfterFile, "after_file"},
                             {Way::StandardSlave, "standard_slave"}};

class RoundTrip;
struct Case {
    const char* page;
    bool vdk;  // in the VDK setting view, else the BNX one
    int tab;
    std::function<void(Image&)> fill;
    std::function<void(RoundTrip&, CMotorPage*)> read;   // the page's read buttons, until it redrew
    std::function<void(RoundTrip&, CMotorPage*)> write;  // the page's write buttons
    std::vector<Block> blocks;
    std::vector<Rewritten> rewritten;
    // The blocks nothing polls: without the page's own read they are not written, and
    // the user is told so (unreadMessage). The page reads them instead, marking
    // unreadTag; pressed again once that read is in, the write sends them as read.
    std::vector<Block> unread = {};
    const char* unreadMessage = nullptr;
    int unreadTag = 0;
};

// The setting file loaded in the "after file" way, written by hand from the file's
// description: lines 0 to 7 (the reader goes by line position; later lines are
// absent and change nothing), and the registers they carry.
constexpr const char* kHandFile =
    "Protection,Frequency,50 Hz\r\n"
    "Protection,TCC,Inverse\r\n"
    "Protection,CT ratio,12.5\r\n"
    "Protection,Class,20\r\n"
    "Protection,Time to Run,7\r\n"
    "Protection,Reset Type,Manual\r\n"
    "Protection,Restart Limit,3\r\n"
    "Protection,AutoResetTime,2.5\r\n";
const std::vector<Rewritten> kHandFileRegisters = {
    {69, 1, "Frequency: index of \"50 Hz\""},
    {70, 0x4148, "CT ratio 12.5, a float, high word"},
    {71, 0x0000, "CT ratio 12.5, low word"},
    {72, 1, "TCC: index of \"Inverse\""},
    {92, 7, "Time to Run"},
    {93, 1, "Reset Type: index of \"Manual\""},
    {95, 3, "Restart Limit"},
    {99, 20, "Class"},
    {100, 0, "AutoResetTime 2.5 s in thousandths, high word"},
    {101, 2500, "AutoResetTime, low word"},
};

// The reply mark a setting file load raises for the page; 0 for a page it does not fill.
int FileTagOf(const CMotorPage* page) {
    if (dynamic_cast<const CDlgSettingSheetProtection*>(page) != nullptr) return PROTECTION_TAG;
    if (dynamic_cast<const CDlgSettingSheetDiagnostic*>(page) != nullptr) return DIAGNOSIS_TAG;
    if (dynamic_cast<const CDlgSettingSheetComSetting*>(page) != nullptr) return COM_SETTING_TAG;
    return 0;
}

// The texts of every cell of every grid of a page, grid by grid.
std::vector<QString> PageTexts(const CMotorPage* page) {
    std::vector<QString> texts;
    for (const CGridCtrl* grid : page->findChildren<CGridCtrl*>())
        for (int r = 0; r < grid->GetRowCount(); ++r)
            for (int c = 0; c < grid->GetColumnCount(); ++c) texts.push_back(grid->GetItemText(r, c));
    return texts;
}

// One test per page (the index into Cases()), so the pages run side by side.
class RoundTrip : public motortest::DeviceTest<kDevice, motortest::AcceptingDialogs>,
                  public ::testing::WithParamInterface<std::tuple<size_t, size_t>> {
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
    void WaitForWritesAt(const std::vector<int>& starts) {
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
    // Whether the slave took a write (function 6 or 16) touching the block.
    bool WroteInto(const Block& b) const {
        for (const auto& f : link->Slave().Requests()) {
            if (f.size() < 12 || (f[7] != 16 && f[7] != 6)) continue;
            const int start = f[8] << 8 | f[9];
            const int count = f[7] == 6 ? 1 : (f[10] << 8 | f[11]);
            if (start < b.start + b.count && start + count > b.start) return true;
        }
        return false;
    }
    // Whether the slave took a read of count registers at start.
    bool ReadAt(int start, int count) const {
        for (const auto& f : link->Slave().Requests())
            if (f.size() >= 12 && f[7] == 3 && (f[8] << 8 | f[9]) == start && (f[10] << 8 | f[11]) == count)
                return true;
        return false;
    }
    // Fills the slave (with awkward values over the case's, when given), then writes
    // the page through its buttons the way given and compares the written blocks whole.
    // typed: the registers the user's edits (beforeWrite) change, and what they then hold.
    void Run(const Case& c, unsigned seed, const std::function<void(Image&)>& awkward,
             const std::vector<Rewritten>& typed = {}, Way way = Way::ReadFirst);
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

void ProtectionRead(RoundTrip& t, CMotorPage* base) {
    auto* page = dynamic_cast<CDlgSettingSheetProtection*>(base);
    ASSERT_NE(page, nullptr);
    ClickWidget(page->m_btnRead);
    t.WaitForPageReads({PROTECTION_TAG, PROTECTION_TAG + 1}, 2);
}

void ProtectionWrite(RoundTrip&, CMotorPage* base) {
    auto* page = dynamic_cast<CDlgSettingSheetProtection*>(base);
    ASSERT_NE(page, nullptr);
    ClickWidget(page->m_btnWrite);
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

void ComRead(RoundTrip& t, CMotorPage* base) {
    auto* page = dynamic_cast<CDlgSettingSheetComSetting*>(base);
    ASSERT_NE(page, nullptr);
    ClickWidget(page->m_btnRead);
    t.WaitForPageReads({COM_SETTING_TAG}, 1);
}

void ComWrite(RoundTrip&, CMotorPage* base) {
    auto* page = dynamic_cast<CDlgSettingSheetComSetting*>(base);
    ASSERT_NE(page, nullptr);
    ClickWidget(page->m_btnWrite);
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

void DiagnosisRead(RoundTrip& t, CMotorPage* base) {
    auto* page = dynamic_cast<CDlgSettingSheetDiagnostic*>(base);
    ASSERT_NE(page, nullptr);
    ClickWidget(page->m_btnGetSetting);  // coil 11, then the re-read after 3 s
    t.WaitForPageReads({DIAGNOSIS_TAG}, 2);
}

void DiagnosisWrite(RoundTrip& t, CMotorPage* base) {
    auto* page = dynamic_cast<CDlgSettingSheetDiagnostic*>(base);
    ASSERT_NE(page, nullptr);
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
    t.WaitForWritesAt(starts);
}

void FillMotorAndAlarm(Image& im) {
    for (int r = 350; r < 382; ++r) im.U16(r);
    im.Text(355, 8, 15);
    im.Text(367, 8, 15);
    im.Noise(382, 400);
    for (int r = 400; r < 427; ++r) im.U16(r);
    im.Noise(427, 460);
}

void MotorAndAlarmRead(RoundTrip& t, CMotorPage* base) {
    auto* page = dynamic_cast<CDlgSettingSheetMotorAndAlarm*>(base);
    ASSERT_NE(page, nullptr);
    ClickWidget(page->m_btnMotorRead);
    ClickWidget(page->m_btnAlarmRead);
    t.WaitForPageReads({MOTOR_NAMEPLATE_TAG, MOTOR_ALARM_TAG}, 2);
}

void MotorAndAlarmWrite(RoundTrip&, CMotorPage* base) {
    auto* page = dynamic_cast<CDlgSettingSheetMotorAndAlarm*>(base);
    ASSERT_NE(page, nullptr);
    ClickWidget(page->m_btnMotorWrite);
    ClickWidget(page->m_btnAlarmWrite);
}

void FillPhaseOrder(Image& im) {
    for (int r = 146; r < 152; ++r) im.Set(r, static_cast<uint16_t>(2 * im.Int(0, 2) + (r % 2 == 0 ? 1 : 2)));
}

void PhaseOrderRead(RoundTrip&, CMotorPage* base) {
    auto* page = dynamic_cast<CDlgSettingSheetPhaseOrder*>(base);
    ASSERT_NE(page, nullptr);
    ClickWidget(page->m_btnRefresh);
}

void PhaseOrderWrite(RoundTrip&, CMotorPage* base) {
    auto* page = dynamic_cast<CDlgSettingSheetPhaseOrder*>(base);
    ASSERT_NE(page, nullptr);
    ClickWidget(page->m_btnWrite);
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    cases.push_back({"protection", false, 0, FillProtection, ProtectionRead, ProtectionWrite, {{69, 45}, {418, 14}}, {},
                     {{418, 14}},
                     "The individual PT/CT ratios were never read from the device, so they were not written. "
                     "They are being read now: check them and press WRITE CONFIG again.",
                     PROTECTION_RATIO_TAG});
    cases.push_back({"diagnosis", false, 1, FillDiagnosis, DiagnosisRead, DiagnosisWrite, {{270, 118}}, {}});
    cases.push_back({"communication", false, 2, FillCom, ComRead, ComWrite,
                     {{114, 18}, {142, 4}, {388, 1}, {390, 28}}, {}});
    cases.push_back({"motor and alarm", true, 3, FillMotorAndAlarm, MotorAndAlarmRead, MotorAndAlarmWrite,
                     {{350, 50}, {400, 60}}, {}, {{400, 60}},
                     "The alarm settings were never read from the device, so they were not written. "
                     "They are being read now: check them and press ALARM WRITE again.",
                     MOTOR_ALARM_TAG});
    cases.push_back({"phase order", true, 4, FillPhaseOrder, PhaseOrderRead, PhaseOrderWrite, {{146, 6}}, {}});
    return cases;
}

// A view of the case's kind with the case's page in front.
std::unique_ptr<CMotorTabView> OpenView(const Case& c) {
    std::unique_ptr<CMotorTabView> view;
    if (c.vdk) view = std::make_unique<CDlgSettingVDK>();
    else view = std::make_unique<CDlgSettingBNX>();
    view->resize(1400, 1000);
    view->m_wndTab->setCurrentIndex(c.tab);
    view->show();
    QApplication::processEvents();
    return view;
}

void RoundTrip::Run(const Case& c, unsigned seed, const std::function<void(Image&)>& awkward,
                    const std::vector<Rewritten>& typed, Way way) {
    link = std::make_unique<SlaveLink>(kDevice);
    ASSERT_TRUE(link->StartSlave());
    // The device reads its 126-register diagnosis block at once; a standard slave refuses.
    if (way != Way::StandardSlave) link->Slave().SetReadLimit(126);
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
    const bool early = way == Way::BeforePoll || way == Way::StandardSlave || way == Way::EditedBeforePoll;
    std::unique_ptr<CMotorTabView> view;
    if (early) view = OpenView(c);
    // The cells the user edits before the poll, with the texts typed.
    std::vector<std::pair<size_t, QString>> edits;
    if (way == Way::EditedBeforePoll) {
        const std::vector<QString> drawn = PageTexts(view->Page(c.tab));
        BeforeWrite(view->Page(c.tab));
        const std::vector<QString> typed = PageTexts(view->Page(c.tab));
        for (size_t i = 0; i < typed.size(); ++i)
            if (typed[i] != drawn[i]) edits.emplace_back(i, typed[i]);
        ASSERT_FALSE(edits.empty()) << "the user's edits show in the page";
    }
    ASSERT_TRUE(link->Connect());
    if (way == Way::StandardSlave) {
        EXPECT_TRUE(ReadAt(264, 63) && ReadAt(327, 63)) << "the refused read of 126 at 264 goes out in halves";
    } else {
        EXPECT_FALSE(ReadAt(264, 63)) << "the device answers the read of 126 at 264 whole";
    }
    if (early) {
        // The page shows what the poll brought as a page opened now does, but for the
        // cells the user edited.
        const std::unique_ptr<CMotorTabView> now = OpenView(c);
        std::vector<QString> shown = PageTexts(now->Page(c.tab));
        for (const auto& [cell, text] : edits) shown[cell] = text;
        EXPECT_TRUE(link->WaitUntil([&] { return PageTexts(view->Page(c.tab)) == shown; }))
            << "the page opened before the poll shows the image";
    } else {
        view = OpenView(c);
    }
    CMotorPage* page = view->Page(c.tab);
    std::vector<Rewritten> changed = c.rewritten;
    changed.insert(changed.end(), typed.begin(), typed.end());
    if (way == Way::ReadFirst) {
        c.read(*this, page);
    } else if (way == Way::AfterFile) {
        const testsupport::TempFolder folder;
        const std::filesystem::path path = folder.path / "hand.csv";
        std::ofstream(path, std::ios::binary) << kHandFile;
        dialogs->fileAnswers.push_back(QString::fromStdString(path.string()));
        ReadMotorSettingFileCommand(motortest::SettingFileLists(), view.get());
        changed.insert(changed.end(), kHandFileRegisters.begin(), kHandFileRegisters.end());
        // A page the file fills takes the file's reply mark and redraws.
        const int tag = FileTagOf(page);
        if (tag != 0) {
            ASSERT_TRUE(link->WaitUntil([&] { return g_nTagState[kDevice][tag] == 0; })) << "redraw";
        }
    }
    if (HasFatalFailure()) return;
    if (way != Way::EditedBeforePoll) BeforeWrite(page);
    c.write(*this, page);
    if (HasFatalFailure()) return;
    const bool unread = way != Way::ReadFirst && !c.unread.empty();
    std::vector<int> starts;
    for (const Block& b : c.blocks)
        if (!unread || std::none_of(c.unread.begin(), c.unread.end(), [&](const Block& u) { return u.start == b.start; }))
            starts.push_back(b.start);
    WaitForWritesAt(starts);

    auto compareBlocks = [&](const char* when) {
        for (size_t i = 0; i < c.blocks.size(); ++i) {
            const Block& b = c.blocks[i];
            std::vector<uint16_t> expected = before[i], after;
            for (const Rewritten& w : changed)
                if (w.reg >= b.start && w.reg < b.start + b.count)
                    expected[static_cast<size_t>(w.reg - b.start)] = w.value;
            for (int r = b.start; r < b.start + b.count; ++r) after.push_back(link->Slave().HoldingRegister(r));
            EXPECT_EQ(after, expected) << "block " << b.start << " x " << b.count << " " << when;
        }
    };
    compareBlocks("after the write");
    if (unread) {
        for (const Block& b : c.unread) EXPECT_FALSE(WroteInto(b)) << "block " << b.start << " was never read";
        const QStringList told{QString::fromUtf8(c.unreadMessage)};
        EXPECT_EQ(dialogs->MessageTexts(), told);
        // The read the page sent instead is in: pressed again, the write sends those blocks too.
        ASSERT_TRUE(link->WaitUntil(
            [&] { return link->TagsPumped(c.unreadTag) >= 1 && g_nTagState[kDevice][c.unreadTag] == 0; }))
            << "the page reads what it never read";
        c.write(*this, page);
        std::vector<int> unreadStarts;
        for (const Block& b : c.unread) unreadStarts.push_back(b.start);
        WaitForWritesAt(unreadStarts);
        compareBlocks("after the write pressed again");
        EXPECT_EQ(dialogs->MessageTexts(), told);
    } else {
        EXPECT_TRUE(dialogs->MessageTexts().isEmpty()) << dialogs->MessageTexts().join("|").toStdString();
    }
}

TEST_P(RoundTrip, AnUnchangedWriteLeavesEveryRegisterOfTheDeviceAsItWas) {
    const auto [pageIndex, wayIndex] = GetParam();
    const std::vector<Case> cases = Cases();
    ASSERT_LT(pageIndex, cases.size());
    Run(cases[pageIndex], 20252 + static_cast<unsigned>(pageIndex), {}, {}, kWays[wayIndex].way);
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

// The ways the awkward values and edits run: after a read, and on a page opened
// before the poll (whose cells the user edits once it shows the image).
constexpr WayInfo kOnTopWays[] = {{Way::ReadFirst, "read_first"}, {Way::BeforePoll, "before_poll"}};

// The case of the page with the values put on top of its own, and the user's edit.
void RunOnTop(RoundTrip& t, const OnTop& v, unsigned seed, Way way) {
    const std::vector<Case> cases = Cases();
    const auto page = std::find_if(cases.begin(), cases.end(), [&](const Case& c) { return std::string(c.page) == v.page; });
    ASSERT_NE(page, cases.end()) << v.page;
    t.beforeWrite = v.edit;
    t.Run(*page, seed, v.put, v.typed, way);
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

// Test names after the pages and ways: "motor and alarm" read first runs as
// RoundTrip/.../motor_and_alarm_read_first.
INSTANTIATE_TEST_SUITE_P(Pages, RoundTrip,
                         ::testing::Combine(::testing::Range<size_t>(0, Cases().size()),
                                            ::testing::Range<size_t>(0, std::size(kWays))),
                         [](const ::testing::TestParamInfo<std::tuple<size_t, size_t>>& info) {
                             std::string name = Cases()[std::get<0>(info.param)].page;
                             for (char& ch : name)
                                 if (ch == ' ') ch = '_';
                             return name + "_" + kWays[std::get<1>(info.param)].name;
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
        {"communication", "a_time_zone_typed_beyond_its_limit",
         [](Image& im) { im.Set(144, 3); },
         [](CMotorPage* p) {
             auto* page = dynamic_cast<CDlgSettingSheetComSetting*>(p);
             motortest::TypeIntoCell(*page->m_gridCom, 12, 2, "-14");
         },
         {{144, static_cast<uint16_t>(-12), "a typed time zone is held within -12..12"}}},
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

// A cell editor open on a page opened before the poll while the poll's values
// arrive: the editor stays open, what the user types or picks there is kept, the
// rest of the page then shows the image, and Write sends the user's value beside
// the device's.
struct OpenEditor {
    const char* name;
    int row;          // of the COM SETUP page's left grid, value column
    const char* text; // typed, or picked from the drop-down
    int reg;
    uint16_t held;    // what the device holds there
    uint16_t value;   // what the user's text stores
};

class EditorOpenAtPoll : public motortest::DeviceTest<kDevice, motortest::AcceptingDialogs>,
                         public ::testing::WithParamInterface<OpenEditor> {};

TEST_P(EditorOpenAtPoll, WhatTheUserEntersStaysAndTheRestShowsTheImage) {
    const OpenEditor& e = GetParam();
    SlaveLink link(kDevice);
    ASSERT_TRUE(link.StartSlave());
    link.Slave().SetReadLimit(126);
    Image image(link.Slave(), 50505);
    image.Noise(0, 700);
    FillCom(image);
    image.Set(e.reg, e.held);
    const std::vector<Case> cases = Cases();
    const Case& com = cases[2];
    ASSERT_EQ(std::string(com.page), "communication");
    auto blocks = [&] {
        std::vector<uint16_t> regs;
        for (const Block& b : com.blocks)
            for (int r = b.start; r < b.start + b.count; ++r) regs.push_back(link.Slave().HoldingRegister(r));
        return regs;
    };
    link.Slave().SetHoldingRegister(e.reg, e.value);
    std::vector<uint16_t> expected = blocks();
    link.Slave().SetHoldingRegister(e.reg, e.held);

    const std::unique_ptr<CMotorTabView> view = OpenView(com);
    auto* page = dynamic_cast<CDlgSettingSheetComSetting*>(view->Page(com.tab));
    ASSERT_NE(page, nullptr);
    CGridCtrl& grid = *page->m_gridCom;
    constexpr int kIdRow = 1;
    motortest::DoubleClickCell(grid, e.row, 2);
    const QPointer<QWidget> editor = grid.View()->indexWidget(userinput::CellIndex(grid, e.row, 2));
    ASSERT_NE(editor, nullptr) << "the cell's editor opens";

    ASSERT_TRUE(link.Connect());
    const QString deviceId = QString::number(link.Slave().HoldingRegister(118));
    // Some ticks of the page's image watch pass with the poll's values in the image.
    const uint32_t seen = KnownRegistersGeneration(kDevice);
    ASSERT_TRUE(link.WaitUntil([&] { return KnownRegistersGeneration(kDevice) > seen + 2; }));
    ASSERT_FALSE(editor.isNull()) << "the editor stays open";
    if (auto* combo = qobject_cast<QComboBox*>(editor.data())) userinput::PickInCombo(combo, e.text);
    else userinput::TypeIntoEditor(editor, e.text);
    EXPECT_TRUE(link.WaitUntil([&] { return grid.GetItemText(kIdRow, 2) == deviceId; })) << "the rest shows the image";
    EXPECT_EQ(grid.GetItemText(e.row, 2), e.text);

    ClickWidget(page->m_btnWrite);
    ASSERT_TRUE(link.WaitUntil([&] { return link.WroteAt(390) && g_RequestQueue[kDevice].Pending() == 0; }));
    EXPECT_EQ(blocks(), expected);
    EXPECT_TRUE(dialogs->MessageTexts().isEmpty()) << dialogs->MessageTexts().join("|").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cells, EditorOpenAtPoll,
                         ::testing::Values(OpenEditor{"time_zone_typed", 12, "-5", 144, 7, static_cast<uint16_t>(-5)},
                                           OpenEditor{"sntp_use_picked", 13, "Enable", 145, 0, 1}),
                         [](const ::testing::TestParamInfo<OpenEditor>& info) { return info.param.name; });

// The values of both tables, each read first and written before the poll.
class OnTopRoundTrip : public RoundTrip {};

TEST_P(OnTopRoundTrip, OnlyWhatTheUserChangedReachesTheDevice) {
    const auto [valueIndex, wayIndex] = GetParam();
    const std::vector<OnTop> values = OnTopValues();
    ASSERT_LT(valueIndex, values.size());
    RunOnTop(*this, values[valueIndex], 30313 + static_cast<unsigned>(valueIndex), kOnTopWays[wayIndex].way);
}

// The user's edits of a page opened before the poll, made before the link came up:
// the poll's values arrive around them. (The protection page takes durations in
// milliseconds until it knows the firmware, so its table entry, a duration only the
// tenths register holds, is typed once the page shows the image, above.)
std::vector<OnTop> EarlyEdits() {
    std::vector<OnTop> early;
    for (OnTop& e : Edits())
        if (std::string(e.page) != "protection") early.push_back(std::move(e));
    return early;
}

class EditBeforePollRoundTrip : public RoundTrip {};

TEST_P(EditBeforePollRoundTrip, TheEditStaysAndOnlyItReachesTheDevice) {
    const std::vector<OnTop> values = EarlyEdits();
    ASSERT_LT(std::get<0>(GetParam()), values.size());
    RunOnTop(*this, values[std::get<0>(GetParam())], 40414 + static_cast<unsigned>(std::get<0>(GetParam())),
             Way::EditedBeforePoll);
}

INSTANTIATE_TEST_SUITE_P(Edits, EditBeforePollRoundTrip,
                         ::testing::Combine(::testing::Range<size_t>(0, EarlyEdits().size()), ::testing::Values(0)),
                         [](const ::testing::TestParamInfo<std::tuple<size_t, size_t>>& info) {
                             return std::string(EarlyEdits()[std::get<0>(info.param)].name);
                         });

INSTANTIATE_TEST_SUITE_P(Values, OnTopRoundTrip,
                         ::testing::Combine(::testing::Range<size_t>(0, OnTopValues().size()),
                                            ::testing::Range<size_t>(0, std::size(kOnTopWays))),
                         [](const ::testing::TestParamInfo<std::tuple<size_t, size_t>>& info) {
                             return std::string(OnTopValues()[std::get<0>(info.param)].name) + "_" +
                                    kOnTopWays[std::get<1>(info.param)].name;
                         });

}  // namespace
