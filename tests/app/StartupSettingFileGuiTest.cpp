// The program's start-up with setting files: a configuration file written by hand
// names a 3500 and a 3512 on Modbus TCP slaves on 127.0.0.1, each with "File    Read"
// 1 and a CSV setting file written by hand. The meters hold other settings. After the
// start list and a few scans, each device's settings view (opened from the tree's
// "Setup") shows the file's values. Its first Write reads what the file leaves out
// instead of writing; the second sends the file's values and, where the file carries
// nothing, the meter's own: the whole written blocks at the slave are compared.

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "TreeTestSupport.h"
#include "app/Application.h"
#include "app/ORVI_UtilityDoc.h"
#include "app/ViewKinds.h"
#include "comm/DeviceState.h"
#include "comm/GuardWord.h"
#include "comm/PollTables.h"
#include "comm/Queues.h"
#include "platform/GridCtrl.h"
#include "settings/DlgSettingORVI3500_Sheet_Main.h"
#include "settings/DlgSettingSheet.h"
#include "settings/SettingBlock3500.h"
#include "app/SettingRequests.h"
#include "support/HandSettingFile3500.h"

namespace {

using namespace std::chrono_literals;

constexpr int kNamesStart = 20010, kNamesRegs = 64;
constexpr int kMainStart = 20120, kMainRegs = 120;
constexpr int kFeederStart = 20240, kFeederRegs = 54 * 20;
// The meters serve their registers 20000 and above at the address less 20000.
constexpr int kWireOffset = 20000;

uint16_t HighFirst(char a, char b) {
    return static_cast<uint16_t>(static_cast<uint8_t>(a) << 8 | static_cast<uint8_t>(b));
}

// A text in register form: first character in the high byte, zero-padded.
void PutText(std::map<int, uint16_t>& regs, int reg, const std::string& text) {
    for (size_t i = 0; i < text.size(); i += 2)
        regs[reg + static_cast<int>(i / 2)] = HighFirst(text[i], i + 1 < text.size() ? text[i + 1] : '\0');
}

// One meter: its line 1 as the user's file holds it and the registers 20120..20239
// that this line stands for (registers the file does not carry hold the reader's
// defaults: 0, and the MAC tail 13.11.6.0).
struct MeterCase {
    const char* name;
    int type;
    int viewKind;
    std::string line1;
    std::map<int, uint16_t> regs;  // the registers other than 0
    int feederSeed;
};

MeterCase Meter3500() {
    MeterCase m{"3500", DEV_3500, VIEW_SHEET_3500,
                "3,1,2,10,2,1,0,0,0,7,0,1,17,5020,2,3,10,20,30,40,10,20,30,1,255,255,0,0,1,2,3,4,6600,110,0,0,0,0,0,"
                "0,0,55.5,85.0,30,110.5,40,0.00,2.5,7,0,30,70,85,95,1,1,3,1,5.5,85.5,2,0,70000,4242,12AB34CD,500,1,0,"
                "yMiWif21,4pssowdr,192,168,1,50,192,168,1,1,255,255,255,0,8,8,4,4,1883,8883,1,1,1,1,9,9,9,9,1,1,",
                {
                    {20122, 10}, {20123, 1}, {20124, 2}, {20125, 2}, {20126, 1}, {20128, 7}, {20129, 1}, {20130, 1},
                    {20131, 3}, {20132, 3}, {20136, 1}, {20137, 17}, {20138, 0x0A14}, {20139, 0x1E28},
                    {20140, 0x0A14}, {20141, 0x1E01}, {20142, 0xFFFF}, {20144, 5020}, {20145, 0x0D0B},
                    {20146, 0x0600}, {20147, 2}, {20148, 3}, {20151, 1}, {20152, 55}, {20153, 855}, {20155, 555},
                    {20157, 25}, {20159, 6600}, {20161, 110}, {20163, 850}, {20165, 1105}, {20166, 30}, {20167, 40},
                    {20168, 7}, {20174, 30}, {20175, 70}, {20176, 85}, {20177, 95}, {20178, 1}, {20179, 1},
                    {20180, 1}, {20181, 4464}, {20183, 4242}, {20184, 0x12AB}, {20185, 0x34CD}, {20187, 500},
                    {20202, 1}, {20224, 0xC0A8}, {20225, 0x0132}, {20226, 0xC0A8}, {20227, 0x0101},
                    {20228, 0xFFFF}, {20229, 0xFF00}, {20230, 0x0808}, {20231, 0x0404}, {20232, 1883},
                    {20233, 8883}, {20234, 0x0101}, {20235, 0x0101}, {20236, 0x0909}, {20237, 0x0909}, {20238, 2},
                },
                3};
    PutText(m.regs, 20204, "MyWifi12");
    PutText(m.regs, 20214, "p4ssword");
    return m;
}

// The 3512's page has no cells for the channel type, the DO and the temperature
// rows, and its Write sends 0 there: its file holds 0 in those columns.
MeterCase Meter3512() {
    MeterCase m{"3512", DEV_3512, VIEW_SHEET_3512,
                "0,0,0,8,0,0,0,0,0,0,0,0,5,1502,1,4,172,16,0,9,172,16,0,1,255,255,255,0,0,0,0,0,22900,220,0,0,0,0,0,"
                "0,0,0.0,90.0,60,120.0,60,0.00,1.5,3,0,60,60,75,90,0,0,5,0,0.0,0.0,3,0,123,77,00C0FFEE,1000,1,0,"
                "iFle-dPA5,3srcte!!,10,1,2,3,10,1,2,1,255,255,255,0,10,1,2,254,1884,8884,8,8,8,8,1,0,0,1,0,0,",
                {
                    {20122, 8}, {20131, 5}, {20137, 5}, {20138, 0xAC10}, {20139, 0x0009}, {20140, 0xAC10},
                    {20141, 0x0001}, {20142, 0xFFFF}, {20143, 0xFF00}, {20144, 1502}, {20145, 0x0D0B},
                    {20146, 0x0600}, {20147, 1}, {20148, 4}, {20157, 15}, {20159, 22900}, {20161, 220},
                    {20163, 900}, {20165, 1200}, {20166, 60}, {20167, 60}, {20168, 3}, {20174, 60}, {20175, 60},
                    {20176, 75}, {20177, 90}, {20181, 123}, {20183, 77}, {20184, 0x00C0}, {20185, 0xFFEE},
                    {20187, 1000}, {20202, 1}, {20224, 0x0A01}, {20225, 0x0203}, {20226, 0x0A01}, {20227, 0x0201},
                    {20228, 0xFFFF}, {20229, 0xFF00}, {20230, 0x0A01}, {20231, 0x02FE}, {20232, 1884},
                    {20233, 8884}, {20234, 0x0808}, {20235, 0x0808}, {20236, 0x0100}, {20237, 0x0001}, {20238, 3},
                },
                7};
    PutText(m.regs, 20204, "Field-AP5");  // odd length: the file ends it with the lone "5"
    PutText(m.regs, 20214, "s3cret!!");
    return m;
}

// Feeder i's values as the file's columns carry them, and its 20 registers.
struct Feeder {
    int type, ct1, ct2, turns, ch1, start, oc, alarm, doId, doPoint, ctType, ctLength, rated;
};
Feeder FeederValues(int seed, int i) {
    return {1 + (i + seed) % 5, 100 + i, 5, 1 + i % 3, (i + seed) % 54 + 1, 1000 * (1 + i % 3), 120 + i, i % 2,
            i % 4, i % 8, i % 3, 10 + i, 200 + seed + i};
}
std::string FeederLine(int seed, int i) {
    const Feeder f = FeederValues(seed, i);
    char line[160];
    std::snprintf(line, sizeof line, "Feeder_%02d,%d,%d,%d,%d,%d,0,0,%d.000,%d.00,%d,%d,%d,0,0,%d,%d,%d.00,", i + 1,
                  f.type, f.ct1, f.ct2, f.turns, f.ch1, f.start / 1000, f.oc, f.alarm, f.doId, f.doPoint, f.ctType,
                  f.ctLength, f.rated);
    return line;
}
std::vector<uint16_t> FeederRegisters(int seed) {
    std::vector<uint16_t> regs(kFeederRegs, 0);
    for (int i = 0; i < 54; ++i) {
        const Feeder f = FeederValues(seed, i);
        uint16_t* w = regs.data() + 20 * i;
        const int words[] = {f.type, f.ct1, f.ct2, f.turns, f.ch1, 0, 0, f.start, f.oc, f.rated,
                             0,      0,     f.alarm, f.doId, f.doPoint, f.ctType, f.ctLength};
        for (size_t k = 0; k < std::size(words); ++k) w[k] = static_cast<uint16_t>(words[k]);
    }
    return regs;
}

std::string SettingFileText(const MeterCase& m) {
    std::string text = kHandHeader3500 + "\r\n";
    text += m.line1 + "\r\n";
    text += kHandFeederHeader3500 + "\r\n";
    text += "Input,,,,,,,,0,8.00,0,0,0,\r\n";
    for (int i = 0; i < 54; ++i) text += FeederLine(m.feederSeed, i) + "\r\n";
    return text;
}

std::string DeviceSection(int number, const std::string& name, int type, int port, const std::string& csv) {
    const std::pair<const char*, std::string> keys[] = {
        {"Device  Name", name},          {"Device    ID", "1"},   {"Device  Type", std::to_string(type)},
        {"Com     Type", "1"},           {"IP   Address", "127.0.0.1"}, {"TCP/IP  Port", std::to_string(port)},
        {"COM     Port", "0"},           {"COM Baudrate", "12"},  {"COM  Databit", "1"},
        {"COM   Parity", "0"},           {"COM     Stop", "0"},   {"Modbus  Mode", "0"},
        {"View    Mode", "0"},           {"CSV FileName", csv},   {"File    Read", "1"},
        {"Comm   Cycle", "1"},           {"CommWaitTime", "10"},  {"Trend       ", "0"},
        {"T   CycleMin", "1"},           {"T   CycleSec", "0"},   {"FileSaveFlag", "0"},
    };
    std::string text = "[Device-" + std::to_string(number) + "]\r\n";
    for (const auto& [key, value] : keys) text += std::string(key) + "=" + value + "\r\n";
    return text;
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The registers of 20120..20239 no column of line 1 carries: the reader's defaults
// stay there, so what the meter holds must go back. The MAC tail columns are
// written but never read.
std::vector<int> NotCarriedMain() {
    std::vector<int> regs = {20120, 20121, 20127, 20133, 20134, 20135, 20145, 20146, 20149, 20150};
    for (int r = 20169; r <= 20173; ++r) regs.push_back(r);
    for (int r = 20188; r <= 20201; ++r) regs.push_back(r);
    return regs;
}
// The guard word a Write puts in on purpose.
constexpr int kGuardRegister = 20121;
// Words of a feeder record no column carries: the target demand and the tail.
constexpr int kNotCarriedFeederWords[] = {10, 11, 17, 18, 19};

// The meter's own settings, all different from the file's: the names part holds
// texts, a Cloud 2 address and use, the settings part and the feeder table a pattern.
std::vector<uint16_t> MeterNames() {
    std::map<int, uint16_t> regs;
    PutText(regs, kNamesStart, "broker-one.example");
    PutText(regs, kNamesStart + 20, "broker-two");
    PutText(regs, kNamesStart + 40, "pool.ntp.org");
    regs[kNamesStart + 60] = 0x0A00;
    regs[kNamesStart + 61] = 0x0005;
    regs[kNamesStart + 62] = 3;
    regs[kNamesStart + 63] = 0x1234;
    std::vector<uint16_t> block(kNamesRegs, 0);
    for (const auto& [reg, value] : regs) block[reg - kNamesStart] = value;
    return block;
}
std::vector<uint16_t> Pattern(uint16_t base, int count) {
    std::vector<uint16_t> v(count);
    for (int i = 0; i < count; ++i) v[i] = static_cast<uint16_t>(base + i);
    return v;
}

// The meter's settings part: a pattern, with the registers the file leaves out and
// the page shows as numbers or choices in their range (nominal frequency and voltage,
// SNTP use, SNTP time zone in minutes).
std::vector<uint16_t> MeterMain() {
    std::vector<uint16_t> block = Pattern(0x7000, kMainRegs);
    block[20133 - kMainStart] = 60;
    block[20134 - kMainStart] = 380;
    block[20188 - kMainStart] = 1;
    block[20191 - kMainStart] = 60;
    return block;
}

std::vector<uint16_t> SlaveBlock(const peers::TestSlave& slave, int start, int count) {
    std::vector<uint16_t> v(count);
    for (int i = 0; i < count; ++i) v[i] = slave.HoldingRegister(start - kWireOffset + i);
    return v;
}

// The first registers where a block at the slave differs from the expected one.
std::string Differences(const std::vector<uint16_t>& got, const std::vector<uint16_t>& expected, int start) {
    std::string text;
    int differing = 0;
    for (size_t i = 0; i < got.size() && i < expected.size(); ++i) {
        if (got[i] == expected[i] || ++differing > 8) continue;
        char item[48];
        std::snprintf(item, sizeof item, " %d: %04X (expected %04X)", start + static_cast<int>(i), got[i],
                      expected[i]);
        text += item;
    }
    return std::to_string(differing) + " registers differ:" + text;
}

struct Request {
    int function, address, count;
};
std::vector<Request> RequestsOf(const peers::TestSlave& slave) {
    std::vector<Request> out;
    for (const auto& f : slave.Requests())
        if (f.size() >= 12) out.push_back({f[7], f[8] << 8 | f[9], f[10] << 8 | f[11]});
    return out;
}
int CountRequests(const peers::TestSlave& slave, int function, int address) {
    int n = 0;
    for (const Request& r : RequestsOf(slave)) n += r.function == function && r.address == address;
    return n;
}

class StartupSettingFile : public ::testing::Test, public ShellFixture {
protected:
    StartupSettingFile() {
        ResetFirstDevices();
        ResetAllQueues();
        SecuritySettings().SetDefaults();
        for (int d = 0; d < 2; ++d) {
            g_bSettingLoaded[d] = 0;
            orvi::SettingCache3500Entry(d) = {};
        }
        g_nSelectDevice = 0;
        g_nAdminLevel = LOGIN_NONE;
        RegisterViewFactories();
    }
    ~StartupSettingFile() override {
        frame.reset();
        ResetAllQueues();
        ResetFirstDevices();
        for (int d = 0; d < 2; ++d) g_bSettingLoaded[d] = 0;
    }
    std::string Path(const char* name) const { return QDir(dir.path()).filePath(name).toStdString(); }

    std::unique_ptr<CMainFrame> frame;
};

}  // namespace

TEST_F(StartupSettingFile, PagesShowTheLoadedFileAndWriteReadsWhatTheFileLeavesOut) {
    const MeterCase meters[] = {Meter3500(), Meter3512()};
    peers::TestSlave slaves[2] = {peers::TestSlave(peers::TestSlave::Kind::Tcp),
                                  peers::TestSlave(peers::TestSlave::Kind::Tcp)};
    std::string config = "[Orvi]\r\nFONT  Size=8\r\nOrvi Count=2\r\n";
    for (int d = 0; d < 2; ++d) {
        peers::TestSlave& slave = slaves[d];
        ASSERT_TRUE(slave.Start()) << slave.Error();
        slave.SetHoldingRegisters(kNamesStart - kWireOffset, MeterNames());
        slave.SetHoldingRegisters(kMainStart - kWireOffset, MeterMain());
        slave.SetHoldingRegisters(kFeederStart - kWireOffset, Pattern(0x6000, kFeederRegs));
        const std::string csv = Path(d == 0 ? "meter 3500.csv" : "meter 3512.csv");
        WriteText(csv, SettingFileText(meters[d]));
        config += DeviceSection(d + 1, std::string("Meter ") + meters[d].name, meters[d].type, slave.Port(), csv);
    }
    WriteText(configPath, config);

    // The program's start: configuration, setting files, tree, timers, connections.
    MainFrameOptions options;
    options.configFile = configPath;
    frame = std::make_unique<CMainFrame>(options);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    EXPECT_TRUE(dialogs->messages.empty()) << dialogs->MessageTexts().join("; ").toStdString();
    for (int d = 0; d < 2; ++d) EXPECT_EQ(g_bSettingLoaded[d].load(), 1) << meters[d].name;

    // Online, the start list and three scans (each reads input registers 0 x 64).
    ASSERT_TRUE(WaitFor([] { return g_nConnectState[0] == CONN_ONLINE && g_nConnectState[1] == CONN_ONLINE; }, 15s));
    ASSERT_TRUE(WaitFor([&] { return CountRequests(slaves[0], 4, 0) >= 4 && CountRequests(slaves[1], 4, 0) >= 4; },
                        30s));
    // The feeder-count timer has taken the file's counts (it rebuilds the tree).
    ASSERT_TRUE(WaitFor([&] { return frame->m_nFeederCount[0] == 10 && frame->m_nFeederCount[1] == 8; }, 10s));

    for (int d = 0; d < 2; ++d) {
        const MeterCase& m = meters[d];
        peers::TestSlave& slave = slaves[d];
        SCOPED_TRACE(m.name);

        // Nothing read the settings part or the feeder table of the meter.
        for (const Request& r : RequestsOf(slave))
            if (r.function == 3 && r.address < kFeederStart + kFeederRegs - kWireOffset &&
                r.address + r.count > kMainStart - kWireOffset)
                ADD_FAILURE() << "read " << r.address + kWireOffset << " x " << r.count;

        // The image still holds the file's registers.
        std::vector<uint16_t> fileMain(kMainRegs, 0);
        for (const auto& [reg, value] : m.regs) fileMain[reg - kMainStart] = value;
        std::vector<uint16_t> image(kMainRegs);
        CopyRegisters(d, kMainStart, kMainRegs, image.data());
        EXPECT_EQ(image, fileMain);
        std::vector<uint16_t> feeders(kFeederRegs);
        CopyRegisters(d, kFeederStart, kFeederRegs, feeders.data());
        EXPECT_EQ(feeders, FeederRegisters(m.feederSeed));

        // "Setup" in the tree opens the settings view.
        QTreeWidgetItem* root = frame->TreeView()->DeviceRoot(d);
        ASSERT_NE(root, nullptr);
        QTreeWidgetItem* setup = CORVI_TreeView::ChildByText(root, "Setup");
        ASSERT_NE(setup, nullptr);
        QTreeWidget* tree = frame->TreeView()->m_wndDeviceTree;
        tree->expandItem(root);
        tree->scrollToItem(setup);
        const QRect rect = tree->visualItemRect(setup);
        ASSERT_FALSE(rect.isEmpty());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
        auto* sheet = dynamic_cast<CDlgSettingSheet*>(TheDocument().View(d, m.viewKind));
        ASSERT_NE(sheet, nullptr);
        auto* page = dynamic_cast<CDlgSettingORVI3500_Sheet_Main*>(sheet->m_pageMain);
        ASSERT_NE(page, nullptr);
        QApplication::processEvents();

        // The main page shows the file's values, and the meter's names.
        struct Cell {
            int row, col;
            const char* text;
        };
        const std::vector<Cell> cells =
            d == 0 ? std::vector<Cell>{{1, 1, "10"},        {2, 1, "Hask TZR 15"}, {3, 1, "50Hz"},
                                       {5, 1, "sag,swell,temp alarm"},           {1, 3, "55.5"},
                                       {3, 3, "6600"},      {5, 3, "85.0"},        {2, 6, "17"},
                                       {5, 6, "5020"},      {6, 6, " 10. 20. 30. 40"}, {9, 6, "00-1F-0D-0B-06-00"},
                                       {2, 8, "70000"},     {4, 8, "12AB34CD"},    {8, 8, ""},
                                       {10, 3, "30"},       {12, 8, "broker-one.example"}, {16, 8, "broker-two"},
                                       {15, 6, "pool.ntp.org"}, {13, 8, "MQTT"}}
                   : std::vector<Cell>{{1, 1, "8"},         {2, 3, "22900"},       {4, 3, "90.0"},
                                       {2, 6, "5"},         {5, 6, "1502"},        {6, 6, "172. 16.  0.  9"},
                                       {2, 8, "123"},       {4, 8, "00C0FFEE"},    {8, 8, ""},
                                       {1, 10, "station"},  {3, 10, "Field-AP5"},  {4, 10, "********"},
                                       {5, 10, " 10.  1.  2.  3"}, {12, 8, "broker-one.example"}};
        for (const Cell& c : cells)
            EXPECT_EQ(page->m_gridSettings->GetItemText(c.row, c.col), QString::fromLatin1(c.text))
                << c.row << "," << c.col;

        // Write, clicked: the file leaves registers of the blocks out (the record's
        // first word, the feeders' words 10 and 11, ...) and nothing read them from
        // the meter, so nothing is written: the page's Read goes out and says so.
        slave.ClearRequests();
        dialogs->messages.clear();
        QTest::mouseClick(page->m_btnWrite, Qt::LeftButton);
        EXPECT_TRUE(dialogs->MessageTexts().contains(QString::fromStdString(orvi::UnsourcedWriteMessage(true))))
            << dialogs->MessageTexts().join("; ").toStdString();
        ASSERT_TRUE(WaitFor([&] { return CountRequests(slave, 3, kFeederStart - kWireOffset) >= 1; }, 20s));
        for (const Request& r : RequestsOf(slave))
            EXPECT_NE(r.function, 16) << "wrote " << r.address + kWireOffset << " x " << r.count;

        // That Read fills in only what the file left out: once it is answered and
        // shown, the page still shows the file's values.
        ASSERT_TRUE(WaitFor([&] { return dialogs->MessageTexts().contains("Read Ok"); }, 20s));
        ASSERT_TRUE(WaitFor([&] {
            return g_ResultQueue[d].PendingTags() == 0 && g_nTagState[d][TAG_3500_MAIN] == 0 &&
                   g_nTagState[d][TAG_3500_FEEDER] == 0;
        }, 10s));
        // The MAC tail and the Device Name are not in the file: the Read brought the meter's.
        const std::map<std::pair<int, int>, const char*> fromMeter = {{{9, 6}, "00-1F-70-19-70-1A"},
                                                                      {{8, 8}, "pJpKpLpMpNpOpPpQ"}};
        for (const Cell& c : cells) {
            const auto meter = fromMeter.find({c.row, c.col});
            EXPECT_EQ(page->m_gridSettings->GetItemText(c.row, c.col),
                      QString::fromLatin1(meter != fromMeter.end() ? meter->second : c.text))
                << "after the Read: " << c.row << "," << c.col;
        }

        // Write, clicked again: every register sent is the file's where the file
        // carries it and the meter's own elsewhere (the guard word aside).
        slave.ClearRequests();
        dialogs->messages.clear();
        QTest::mouseClick(page->m_btnWrite, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return dialogs->MessageTexts().contains("Control Success"); }, 30s))
            << dialogs->MessageTexts().join("; ").toStdString();
        const std::vector<uint16_t> names = SlaveBlock(slave, kNamesStart, kNamesRegs);
        EXPECT_EQ(names, MeterNames()) << Differences(names, MeterNames(), kNamesStart);

        const std::vector<uint16_t> meterMain = MeterMain();
        std::vector<uint16_t> expectedMain = fileMain;
        for (int reg : NotCarriedMain()) expectedMain[reg - kMainStart] = meterMain[reg - kMainStart];
        expectedMain[kGuardRegister - kMainStart] = GuardWord();
        const std::vector<uint16_t> main = SlaveBlock(slave, kMainStart, kMainRegs);
        EXPECT_EQ(main, expectedMain) << Differences(main, expectedMain, kMainStart);

        const std::vector<uint16_t> meterFeeders = Pattern(0x6000, kFeederRegs);
        std::vector<uint16_t> expectedFeeders = FeederRegisters(m.feederSeed);
        for (int i = 0; i < 54; ++i)
            for (int word : kNotCarriedFeederWords) {
                const size_t at = static_cast<size_t>(20 * i + word);
                expectedFeeders[at] = meterFeeders[at];
            }
        const std::vector<uint16_t> feederTable = SlaveBlock(slave, kFeederStart, kFeederRegs);
        EXPECT_EQ(feederTable, expectedFeeders) << Differences(feederTable, expectedFeeders, kFeederStart);

        // The user's own Read shows what the meter holds over what the file loaded:
        // the meter's Modbus ID changed since the Write.
        slave.SetHoldingRegister(20137 - kWireOffset, 33);
        dialogs->messages.clear();
        QTest::mouseClick(page->m_btnRead, Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return dialogs->MessageTexts().contains("Read Ok"); }, 20s));
        const auto modbusId = [&] { return page->m_gridSettings->GetItemText(2, 6); };
        EXPECT_TRUE(WaitFor([&] { return modbusId() == QStringLiteral("33"); }, 10s)) << modbusId().toStdString();
    }
}
