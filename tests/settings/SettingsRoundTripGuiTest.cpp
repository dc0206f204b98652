// Every meter settings page against a real slave: the slave holds random values,
// each in its field's range, with bytes 0x80-0xFF in every text; Write is clicked
// with nothing edited, and every register of every block the Write sent must equal
// what the slave held before. The few registers a page rewrites on purpose are
// listed with their reason. Each page goes through the ways a user meets it:
//  - opened before the start list read its blocks, Write pressed without Read (the
//    page must have taken the blocks up as they came in);
//  - Read, then Write;
//  - the same against the slave's refusal of reads above 125 registers, which must
//    never leave a register of the Write unread;
//  - after a setting file written by hand was loaded with the page open: the file's
//    values go out where it has them, the device's everywhere else.

#include <QApplication>
#include <QPushButton>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <span>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "app/AppGlobals.h"
#include "app/Application.h"
#include "app/ViewKinds.h"
#include "comm/DeviceState.h"
#include "comm/GuardWord.h"
#include "comm/PollTables.h"
#include "comm/Queues.h"
#include "platform/GridCtrl.h"
#include "settings/DlgSettingLegacy3500.h"
#include "settings/DlgSettingORVI3100_Sheet_Feeder.h"
#include "settings/DlgSettingORVI3100_Sheet_Main.h"
#include "settings/DlgSettingORVI3500_Sheet_Feeder.h"
#include "settings/DlgSettingORVI3500_Sheet_Main.h"
#include "settings/DlgSettingORVI3500_Sheet_Vasqual.h"
#include "settings/DlgSettingORVI3600_Sheet_Feeder.h"
#include "settings/DlgSettingORVI3600_Sheet_Main.h"
#include "settings/DlgSettingSheet.h"
#include "settings/FeederSettingRecords.h"
#include "settings/MainSetting3100.h"
#include "settings/SettingBlock3500.h"
#include "settings/SettingBlock3600.h"
#include "app/SettingRequests.h"
#include "settingfiles/MeterSettingFiles.h"
#include "settingfiles/SettingFileCommands.h"
#include "support/HandSettingFile3500.h"
#include "support/SettingsTestSupport.h"
#include "support/TempFolder.h"

namespace {

using namespace orvi;
using namespace settingstest;

constexpr int kDevice = 0;

// What the slave holds: the registers a page reads (holding or input registers).
struct Image {
    std::vector<uint16_t> regs = std::vector<uint16_t>(65536, 0);
    std::span<uint16_t> At(int start, int count) { return std::span<uint16_t>(regs).subspan(start, count); }
};

enum class Page { Sheet3500, Sheet3512, Sheet3100, Sheet3600, Legacy3500, Cloud };

// Registers a Write rewrites on purpose.
enum class Rewrite { Guard, Zero };
struct Rewritten {
    int first, count;
    Rewrite value;
    const char* reason;
};

struct Block {
    int start, count;
};

// How the user comes to press Write.
enum class Way { BeforePoll, ReadFirst, LongReadsRefused, FileLoaded };

struct RoundTripCase {
    const char* name;
    Page page;
    int model;
    bool readsInputRegisters;
    std::function<void(Image&, std::mt19937&)> fill;
    std::vector<Block> written;        // slave addresses, in order
    std::vector<Rewritten> rewritten;  // slave addresses
    // Typed before Write (row, column of the settings grid, text) and what the
    // typed text puts into the held image.
    struct Typed {
        int row, col;
        const char* text;
        std::function<void(Image&)> expect;
    };
    std::vector<Typed> typed = {};
    // Opened before the poll: the start list reads only part of what the Write
    // carries, so the first Write reads instead and the second one writes.
    const char* startListShort = nullptr;  // why, when it does
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

// --- images -------------------------------------------------------------------

void Fill3500(Image& im, std::mt19937& rng) {
    FillRandom(im.At(10, 64), rng);
    FillInRange(im.At(10, 64), Setting3500NameFields(), WordOrder::HighFirst, rng);
    FillRandom(im.At(120, 120), rng);
    FillInRange(im.At(120, 120), Setting3500Fields(), WordOrder::HighFirst, rng);
    FillRandom(im.At(240, 1080), rng);
}

void Fill3100(Image& im, std::mt19937& rng) {
    FillRandom(im.At(10000, 90), rng);
    FillInRange(im.At(10000, 90), Setting3100Fields(), WordOrder::HighFirst, rng);
    FillRandom(im.At(10090, 30 + 3960), rng);
}

void Fill3600(Image& im, std::mt19937& rng) {
    FillRandom(im.At(20014, 128 + 40), rng);
    FillInRange(im.At(20014, 128), Setting3600MainFields(), WordOrder::LowFirst, rng);
    FillInRange(im.At(20142, 38), Setting3600ConfigFields(), WordOrder::LowFirst, rng);
    FillRandom(im.At(20196, 2160), rng);
    for (int i = 0; i < FEEDER_3600_SETTING_COUNT; ++i)
        for (int off : {FeederSetting3600Record::CT_PRIMARY, FeederSetting3600Record::STARTING_CURRENT,
                        FeederSetting3600Record::TRIP_LEVEL, FeederSetting3600Record::TARGET_DEMAND,
                        FeederSetting3600Record::RATED_CURRENT, FeederSetting3600Record::TRIP_IG_LEVEL})
            PutFloat(im.At(FeederSetting3600FirstRegister(i), 30), off, RandomShortFloat(rng), WordOrder::LowFirst);
}

// A text that ends in blanks, then its terminator, then old bytes behind it.
void PutTailedText(std::span<uint16_t> words, bool firstInHighByte) {
    const std::string bytes = std::string("\xB0\xA1 A ") + '\0' + "\xC3\xFF\x80";
    for (size_t i = 0; i < bytes.size() && i / 2 < words.size(); ++i) {
        uint16_t& w = words[i / 2];
        const bool high = (i % 2 == 0) == firstInHighByte;
        const auto c = static_cast<uint8_t>(bytes[i]);
        w = high ? static_cast<uint16_t>((w & 0x00FF) | c << 8) : static_cast<uint16_t>((w & 0xFF00) | c);
    }
}

std::vector<Block> Plan3500() {
    std::vector<Block> b = {{10, 64}, {120, 25}, {145, 2}, {147, 33}, {180, 60}};
    for (int k = 0; k < 9; ++k) b.push_back({240 + 120 * k, 120});
    return b;
}
std::vector<Block> Plan3100() {
    std::vector<Block> b = {{10000, 19}, {10019, 2}, {10021, 69}, {10090, 30}};
    for (int k = 0; k < 33; ++k) b.push_back({10120 + 120 * k, 120});
    return b;
}
std::vector<Block> Plan3600() {
    std::vector<Block> b = {{22363, 1}, {20014, 120}, {20142, 40}};
    for (int k = 0; k < 18; ++k) b.push_back({20196 + 120 * k, 120});
    return b;
}

const Rewritten kGuard3500{121, 1, Rewrite::Guard, "the guard word opens the block"};
const Rewritten kGuard3600{22363, 1, Rewrite::Guard, "the guard write before the blocks"};
const char* const k3512StartList = "the 3512's start list reads two of the nine feeder blocks the Write carries";

std::vector<RoundTripCase> Cases() {
    auto fill3500FeederCount60 = [](Image& im, std::mt19937& rng) {
        Fill3500(im, rng);
        im.regs[122] = 60;
    };
    auto fill3500Tailed = [](Image& im, std::mt19937& rng) {
        Fill3500(im, rng);
        PutTailedText(im.At(10, 20), true);           // Cloud 1 Name
        PutTailedText(im.At(50, 20), true);           // SNTP Name
        PutTailedText(im.At(194, 8), true);           // Device Name
        PutTailedText(im.At(204, 10), true);          // SSID
    };
    auto fillCloud = [](Image& im, std::mt19937& rng) {
        Fill3500(im, rng);
        im.regs[124] %= 3;  // the cloud page lists three voltage types
    };
    auto fill3600FeederCount80 = [](Image& im, std::mt19937& rng) {
        Fill3600(im, rng);
        im.regs[20144] = 80;
    };
    auto fill3600Tailed = [](Image& im, std::mt19937& rng) {
        Fill3600(im, rng);
        PutTailedText(im.At(20068, 16), false);       // Device Name
        PutTailedText(im.At(20046, 16), false);       // SNTP Name
    };
    // Values no cell would let the user type (a limit, an entry outside a list):
    // unchanged, they go back as the device holds them.
    using Held = std::vector<std::pair<int, uint16_t>>;
    auto outside = [](std::function<void(Image&, std::mt19937&)> fill, Held values) {
        return [fill, values](Image& im, std::mt19937& rng) {
            fill(im, rng);
            for (auto [reg, value] : values) im.regs[static_cast<size_t>(reg)] = value;
        };
    };
    const Held outside3500 = {{133, 5000}, {134, 4321},  // Nominal Freq and Volt above 1000
                              {124, 7},                  // Voltage Type
                              {188, 7},                  // SNTP Use
                              {191, 999},                // SNTP TimeZone, minutes of no zone
                              {239, 5}};                 // DHCP Use
    const Held outside3100 = {{10002, 9}, {10007, 9}, {10010, 9}};  // Frequency, DO Alarm, Protocol
    const Held outside3600 = {{20014, 9},                // Protocol
                              {20040, 7},                // SNTP Use
                              {20041, 999},              // SNTP Timezone
                              {20142, 9}};               // Frequency
    return {
        {"Sheet3500OutsideLists", Page::Sheet3500, DEV_3500, false, outside(Fill3500, outside3500), Plan3500(),
         {kGuard3500}},
        {"Sheet3512OutsideLists", Page::Sheet3512, DEV_3512, false, outside(Fill3500, outside3500), Plan3500(),
         {kGuard3500}, {}, k3512StartList},
        {"Sheet3100OutsideLists", Page::Sheet3100, DEV_3100, true, outside(Fill3100, outside3100), Plan3100(), {}},
        {"Sheet3600OutsideLists", Page::Sheet3600, DEV_3600, true, outside(Fill3600, outside3600), Plan3600(),
         {kGuard3600}},
        {"Cloud3500OutsideLists", Page::Cloud, DEV_3500, false, outside(Fill3500, {{123, 9}, {124, 7}, {239, 5}}),
         {{121, 1}, {123, 2}, {138, 6}, {180, 4}, {186, 2}, {234, 4}, {239, 1}}, {kGuard3500}},
        {"Sheet3500", Page::Sheet3500, DEV_3500, false, Fill3500, Plan3500(), {kGuard3500}},
        {"Sheet3500FeederCount60", Page::Sheet3500, DEV_3500, false, fill3500FeederCount60, Plan3500(), {kGuard3500}},
        {"Sheet3500TextsWithTails", Page::Sheet3500, DEV_3500, false, fill3500Tailed, Plan3500(), {kGuard3500}},
        {"Sheet3512", Page::Sheet3512, DEV_3512, false, Fill3500, Plan3500(), {kGuard3500}, {}, k3512StartList},
        {"Sheet3512TextsWithTails", Page::Sheet3512, DEV_3512, false, fill3500Tailed, Plan3500(),
         {kGuard3500}, {}, k3512StartList},
        {"Sheet3100", Page::Sheet3100, DEV_3100, true, Fill3100, Plan3100(), {}},
        {"Sheet3600", Page::Sheet3600, DEV_3600, true, Fill3600, Plan3600(), {kGuard3600}},
        {"Sheet3600FeederCount80", Page::Sheet3600, DEV_3600, true, fill3600FeederCount80, Plan3600(),
         {kGuard3600}},
        {"Sheet3600TextsWithTails", Page::Sheet3600, DEV_3600, true, fill3600Tailed, Plan3600(),
         {kGuard3600}},
        // A Korean text typed over a read one goes out as CP949 ("가나다 AB": B0A1 B3AA B4D9 20 41 42).
        {"Sheet3500KoreanDeviceName", Page::Sheet3500, DEV_3500, false, Fill3500, Plan3500(), {kGuard3500},
         {{8, 8, "\xEA\xB0\x80\xEB\x82\x98\xEB\x8B\xA4 AB", [](Image& im) {
               const uint16_t cp949[] = {0xB0A1, 0xB3AA, 0xB4D9, 0x2041, 0x4200, 0, 0, 0};
               std::copy(std::begin(cp949), std::end(cp949), im.regs.begin() + 194);
           }}}},
        {"Sheet3512KoreanSsid", Page::Sheet3512, DEV_3512, false, Fill3500, Plan3500(),
         {kGuard3500},
         {{3, 10, "\xEA\xB0\x80\xEB\x82\x98\xEB\x8B\xA4 AB", [](Image& im) {
               const uint16_t cp949[] = {0xB0A1, 0xB3AA, 0xB4D9, 0x2041, 0x4200, 0, 0, 0, 0, 0};
               std::copy(std::begin(cp949), std::end(cp949), im.regs.begin() + 204);
           }}},
         k3512StartList},
        {"Sheet3600KoreanDeviceName", Page::Sheet3600, DEV_3600, true, Fill3600, Plan3600(),
         {kGuard3600},
         {{4, 5, "\xEA\xB0\x80\xEB\x82\x98\xEB\x8B\xA4 AB", [](Image& im) {
               // First character of each pair in the low byte; the bytes behind the terminator stay.
               const uint16_t cp949[] = {0xA1B0, 0xAAB3, 0xD9B4, 0x4120, 0x0042};
               std::copy(std::begin(cp949), std::end(cp949), im.regs.begin() + 20068);
           }}}},
        // The older single-page view builds its block on Write and sends nothing.
        {"Legacy3500", Page::Legacy3500, DEV_3500, false, Fill3500, {}, {}},
        {"Cloud3500", Page::Cloud, DEV_3500, false, fillCloud,
         {{121, 1}, {123, 2}, {138, 6}, {180, 4}, {186, 2}, {234, 4}, {239, 1}}, {kGuard3500}},
    };
}

// --- setting files written by hand ------------------------------------------------

// A file as the user may have it, and the registers (slave addresses) it loads.
struct HandFile {
    std::string text;
    std::map<int, uint16_t> regs;
};

// How a column of a value line is written and where it lands. 32-bit fields name
// which register holds the high half; texts lie as in the image, each register low
// byte first.
enum class Col {
    Int,       // decimal into one register
    Pair,      // two columns: the register's high byte, then its low byte
    U32High,   // 32-bit decimal, first register the high half
    U32Low,    // 32-bit decimal, first register the low half
    X10Low,    // tenths into a 32-bit field (high half first) that keeps 16 bits
    X10,       // tenths into a 32-bit field, high half first
    X10Word,   // tenths into one register
    X100Word,  // hundredths into one register
    Hex,       // eight hex digits into a 32-bit field, high half first
    Float,     // a single into two registers, first register the low half
    Text,      // 8 letters into a field of `words` registers
    Ignored,   // read and dropped
};
struct FileColumn {
    Col kind;
    int reg = 0;
    int fixed = -1;  // an Int column's value when it must open the cells typed into
    int words = 10;  // Text
};

// A value line from the columns with random values, each column's registers put into
// the file's map (slave address = register - wireOffset).
class LineWriter {
public:
    LineWriter(HandFile& file, std::mt19937& rng, int wireOffset) : m_file(file), m_rng(rng), m_wire(wireOffset) {}

    void Put(int reg, uint32_t value) { m_file.regs[reg - m_wire] = static_cast<uint16_t>(value); }
    void PutHighFirst(int reg, uint32_t value) {
        Put(reg, value >> 16);
        Put(reg + 1, value & 0xFFFF);
    }
    void PutLowFirst(int reg, uint32_t value) {
        Put(reg, value & 0xFFFF);
        Put(reg + 1, value >> 16);
    }
    uint32_t Small() { return static_cast<uint32_t>(m_rng() % 49) + 1; }
    // Quarters, so the decimal text times 10 or 100 is exact.
    uint32_t Quarters(uint32_t below) { return static_cast<uint32_t>(m_rng() % (below / 25)) * 25; }
    static std::string Hundredths(uint32_t h) {
        char text[32];
        std::snprintf(text, sizeof text, "%u.%02u", h / 100, h % 100);
        return text;
    }
    static std::string Tenths(uint32_t t) { return std::to_string(t / 10) + "." + std::to_string(t % 10); }
    std::string Single(int reg) {
        const float v = static_cast<float>(m_rng() % 40000) * 0.25f;
        PutLowFirst(reg, std::bit_cast<uint32_t>(v));
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(v));
        return text;
    }

    // The line's items, a comma after each; the number of columns it has.
    std::pair<std::string, int> Line(std::span<const FileColumn> cols) {
        std::string line;
        int columns = 0;
        for (const FileColumn& c : cols) {
            std::string item;
            switch (c.kind) {
                case Col::Int: {
                    const uint32_t v = c.fixed >= 0 ? static_cast<uint32_t>(c.fixed) : Small();
                    Put(c.reg, v), item = std::to_string(v);
                    break;
                }
                case Col::Pair: {
                    const uint32_t a = m_rng() % 256, b = m_rng() % 256;
                    Put(c.reg, a << 8 | b), item = std::to_string(a) + "," + std::to_string(b);
                    ++columns;
                    break;
                }
                case Col::U32High:
                case Col::U32Low: {
                    const uint32_t v = m_rng() % 100000000;
                    c.kind == Col::U32High ? PutHighFirst(c.reg, v) : PutLowFirst(c.reg, v);
                    item = std::to_string(v);
                    break;
                }
                case Col::X10Low:
                case Col::X10:
                case Col::X10Word: {
                    // Multiples of 5 tenths: the decimal text times 10 is exact.
                    const uint32_t below = c.kind == Col::X10 ? 1000000 : c.kind == Col::X10Low ? 60000 : 10000;
                    const uint32_t t = Quarters(below) / 5;
                    c.kind == Col::X10Word ? Put(c.reg, t) : PutHighFirst(c.reg, t);
                    item = Tenths(t);
                    break;
                }
                case Col::X100Word: {
                    const uint32_t h = Quarters(60000) + 25;
                    Put(c.reg, h), item = Hundredths(h);
                    break;
                }
                case Col::Hex: {
                    const auto v = static_cast<uint32_t>(m_rng());
                    char text[16];
                    std::snprintf(text, sizeof text, "%08X", v);
                    PutHighFirst(c.reg, v), item = text;
                    break;
                }
                case Col::Float: item = Single(c.reg); break;
                case Col::Text: {
                    for (int k = 0; k < c.words; ++k) Put(c.reg + k, 0);
                    for (int k = 0; k < 8; ++k) item += static_cast<char>('a' + m_rng() % 26);
                    for (int k = 0; k < 8; k += 2)
                        Put(c.reg + k / 2, static_cast<uint8_t>(item[static_cast<size_t>(k) + 1]) << 8 |
                                               static_cast<uint8_t>(item[static_cast<size_t>(k)]));
                    break;
                }
                case Col::Ignored: item = "7"; break;
            }
            line += item + ",";
            ++columns;
        }
        return {line, columns};
    }

private:
    HandFile& m_file;
    std::mt19937& m_rng;
    int m_wire;
};

// Line 0 of the 3100 and 3600 files, as the formats give them.
const char* const kHeader3100 =
    "Model,Frequency,Wiring,FeederCount,DO Alarm,DO Reset,Ext_DI,Ext_DO,Ext_AI,Ext_ZCT,Ext_DO Use,"
    "Protocol,Device ID,TCP Port,485 Port,Baudrate,IP 1,IP 2,IP 3,IP 4,Gateway 1,Gateway 2,Gateway 3,"
    "Gateway 4,Subnet 1,Subnet 2,Subnet 3,Subnet 4,Mac 1,Mac 2,Mac 3,Mac 4,"
    "1st PT,2nd PT,1st CT,AI Type 1,Min Temp 1,Max Temp 1,AI Type 2,Min Temp 2,Max Temp 2,Alarm,"
    "Sag Level,Sag Period,Swell Level,Swell Period,Starting Current,Deadband,Overcurrent Delay Time,"
    "Target Power,Demand Time,Alarm Level 1,Alarm Level 2,Alarm Level 3,PF Sign,VA Type,Demand UpdateTime,"
    "incomingMode,";
const char* const kHeader3600 =
    "Modbus Protocol,Device ID,Modbus TCP Port,485 port,485 baudrate,DHCP use,"
    "IP 1,IP 2,IP 3,IP 4,GW 1,GW 2,GW 3,GW 4,SM 1,SM 2,SM 3,SM 4,DNS1 1,DNS1 2,DNS1 3,DNS1 4,DNS2 1,DNS1 2,"
    "DNS1 3,DNS1 4,SNTP use,SNTP Timezone,SNTP IP 1,SNTP IP 2,SNTP IP 3,SNTP IP 4,Server domain name,"
    "SITE ID,Device ID,sampling period,Device Name,"
    "cloud1 USE,cloud1 PORT, cloud1 IP1,cloud1 IP2,cloud1 IP3,cloud1 IP4, cloud1 Host Name,"
    "cloud2 USE,cloud2 PORT, cloud2 IP1,cloud2 IP2,cloud2 IP3,cloud2 IP4, cloud2 Host Name,data Updata preiod,"
    "Freq, Wiring Mode,Feeder Count,PF Sign,PT 1,PT 2,VA Type,Sag Level(%),Sag Cycle(1/2 cycle),"
    "Swell Level(%),Swell Cycle(1/2 cycle),OC Cycle,"
    "Demand Time,Noload_Time,deadband(%),Noload_Freq,Noload_Volt,Nominal Volt,Nominal Temp,DO Select,"
    "DO Reset,";

// The head of a file: line 0, line 1 with every column its format has, then `next`
// (the feeder heading and what follows it up to the feeder lines). The writer goes
// on with the feeder lines.
LineWriter StartFile(HandFile& f, std::mt19937& rng, int wireOffset, std::span<const FileColumn> main,
                     int formatColumns, const std::string& header, const std::string& next) {
    LineWriter w(f, rng, wireOffset);
    const auto [line1, columns] = w.Line(main);
    EXPECT_EQ(columns, formatColumns) << "line 1 of the hand-written file under " << header.substr(0, 20);
    f.text = header + "\n" + line1 + "\n" + next;
    return w;
}

// A 3500/3512 file: line 1 with random values, the Input line, three feeder lines
// (the other 51 records are missing, so the file carries nothing of them).
HandFile HandFile3500(std::mt19937& rng) {
    using C = Col;
    const FileColumn cols[] = {
        {C::Int, 20132}, {C::Int, 20123}, {C::Int, 20124}, {C::Int, 20122}, {C::Int, 20125}, {C::Int, 20126},
        {C::Ignored}, {C::Ignored}, {C::Ignored}, {C::Int, 20128}, {C::Ignored},                       // 6-10
        {C::Int, 20136}, {C::Int, 20137}, {C::Int, 20144}, {C::Int, 20147}, {C::Int, 20148},           // 11-15
        {C::Pair, 20138}, {C::Pair, 20139}, {C::Pair, 20140}, {C::Pair, 20141}, {C::Pair, 20142},
        {C::Pair, 20143},                                                                             // 16-27
        {C::Ignored}, {C::Ignored}, {C::Ignored}, {C::Ignored},                                       // 28-31 Mac
        {C::U32High, 20158}, {C::U32High, 20160}, {C::Ignored},                                       // 32-34
        {C::Ignored}, {C::Ignored}, {C::Ignored}, {C::Ignored}, {C::Ignored}, {C::Ignored},            // 35-40
        {C::X10Low, 20154}, {C::X10, 20162}, {C::Int, 20166}, {C::X10, 20164}, {C::Int, 20167},
        {C::Ignored},                                                                                 // 41-46
        {C::X10Low, 20156}, {C::Int, 20168}, {C::Ignored},                                            // 47-49
        {C::Int, 20174}, {C::Int, 20175}, {C::Int, 20176}, {C::Int, 20177}, {C::Int, 20129}, {C::Int, 20130},
        {C::Int, 20131},                                                                              // 50-56
        {C::Int, 20151}, {C::X10Word, 20152}, {C::X10Word, 20153}, {C::Int, 20238}, {C::Int, 20239},  // 57-61
        {C::U32High, 20180}, {C::U32High, 20182}, {C::Hex, 20184}, {C::U32High, 20186},
        {C::Int, 20202, 1},  // Wi-Fi on: its cells open
        {C::Int, 20203},                                                                              // 62-67
        {C::Text, 20204}, {C::Text, 20214},                                                           // 68-69
        {C::Pair, 20224}, {C::Pair, 20225}, {C::Pair, 20226}, {C::Pair, 20227}, {C::Pair, 20228},
        {C::Pair, 20229}, {C::Pair, 20230}, {C::Pair, 20231},                                         // 70-85
        {C::Int, 20232}, {C::Int, 20233}, {C::Pair, 20234}, {C::Pair, 20235}, {C::Pair, 20236},
        {C::Pair, 20237},                                                                             // 86-95
        {C::Int, 20178}, {C::Int, 20179},                                                             // 96-97
    };
    HandFile f;
    // The meter serves register 20xxx at xxx.
    LineWriter w = StartFile(f, rng, 20000, cols, 98, kHandHeader3500,
                             kHandFeederHeader3500 + "\nInput,,,,,,,,0,8.00,0,0,0,,\n");
    for (int i = 0; i < 3; ++i) {
        const int r = 20240 + 20 * i;  // words 10-11 and 17-19 the file leaves out
        const FileColumn feeder[] = {{C::Int, r}, {C::Int, r + 1}, {C::Int, r + 2}, {C::Int, r + 3},
                                     {C::Int, r + 4}, {C::Int, r + 5}, {C::Int, r + 6}};
        const uint32_t starting = w.Small(), oc = w.Small(), rated = w.Small();
        std::string line = "Feeder_0" + std::to_string(i + 1) + "," + w.Line(feeder).first;
        line += std::to_string(starting) + ".000," + std::to_string(oc) + ".00,";
        const FileColumn alarm[] = {{C::Int, r + 12}, {C::Int, r + 13}, {C::Int, r + 14}, {C::Ignored}, {C::Ignored},
                                    {C::Int, r + 15}, {C::Int, r + 16}};
        line += w.Line(alarm).first + std::to_string(rated) + ".00,";
        w.Put(r + 7, starting * 1000), w.Put(r + 8, oc), w.Put(r + 9, rated);
        f.text += line + "\n";
    }
    return f;
}

// A 3100 file: line 1, the Input line, two feeder lines (97 records missing).
HandFile HandFile3100(std::mt19937& rng) {
    using C = Col;
    const FileColumn cols[] = {
        {C::Int, 10000}, {C::Int, 10002}, {C::Int, 10003}, {C::Int, 10001}, {C::Int, 10007}, {C::Int, 10008},
        {C::Int, 10004}, {C::Int, 10005}, {C::Int, 10006}, {C::Int, 10023}, {C::Int, 10009},           // 0-10
        {C::Int, 10010}, {C::Int, 10011}, {C::Int, 10018}, {C::Int, 10021}, {C::Int, 10022},           // 11-15
        {C::Pair, 10012}, {C::Pair, 10013}, {C::Pair, 10014}, {C::Pair, 10015}, {C::Pair, 10016},
        {C::Pair, 10017},                                                                             // 16-27
        {C::Ignored}, {C::Ignored}, {C::Ignored}, {C::Ignored},                                       // 28-31 Mac
        {C::U32High, 10040}, {C::U32High, 10042}, {C::U32High, 10044},                                // 32-34
        {C::Int, 10030}, {C::Int, 10031}, {C::Int, 10032}, {C::Int, 10033}, {C::Int, 10034}, {C::Int, 10035},
        {C::X10Word, 10036}, {C::X10Low, 10046}, {C::Int, 10050}, {C::X10Low, 10048}, {C::Int, 10051},  // 41-45
        {C::X100Word, 10053}, {C::X10Word, 10052}, {C::Int, 10075}, {C::Int, 10070}, {C::Int, 10071},  // 46-50
        {C::Int, 10072}, {C::Int, 10073}, {C::Int, 10074}, {C::Int, 10056}, {C::Int, 10057},
        {C::Ignored},  // Demand UpdateTime: the Demand Time register again, not read
        {C::Int, 10058},
    };
    HandFile f;
    // The Input line: OC level 12.50 (words 0-1, high half first), AlarmUse, DO_ID, DO_Point.
    LineWriter w = StartFile(f, rng, 0, cols, 58, kHeader3100,
                             "FeederNum,Type,1st CT ratio,2nd CT ratio,CT Turn ratio,Ch1,Ch2,Ch3,Starting Cur,"
                             "OC_Level,AlarmUse,DO_ID,DO_Point,LED X,LED Y,CT Type,CT wire Length\n"
                             "Input,,,,,,,,0,12.50,3,4,5,,\n");
    w.PutHighFirst(10090, 1250), w.Put(10092, 3), w.Put(10110, 4), w.Put(10111, 5);
    for (int i = 0; i < 2; ++i) {
        const int r = 10120 + 40 * i;  // words 16-27 and 30-39 the file leaves out
        const FileColumn head[] = {{C::Int, r}, {C::Int, r + 1}, {C::Int, r + 11}, {C::Int, r + 12},
                                   {C::Int, r + 2}, {C::Int, r + 3}, {C::Int, r + 4}, {C::X100Word, r + 5}};
        std::string line = "Feeder_0" + std::to_string(i + 1) + "," + w.Line(head).first;
        const uint32_t oc = w.Quarters(60000) + 100;  // hundredths, at least 1.00
        line += LineWriter::Hundredths(oc) + ",";
        w.PutHighFirst(r + 6, oc);
        const uint32_t ledX = 1 + rng() % 16, ledY = 1 + rng() % 6;
        const FileColumn tail[] = {{C::Int, r + 10}, {C::Int, r + 28}, {C::Int, r + 29},
                                   {C::Int, r + 8, static_cast<int>(ledX)}, {C::Int, r + 9, static_cast<int>(ledY)},
                                   {C::Int, r + 13}, {C::U32High, r + 14}};
        f.text += line + w.Line(tail).first + "\n";
    }
    return f;
}

// A 3600 file: line 1, the feeder header, two feeder lines (70 records missing).
HandFile HandFile3600(std::mt19937& rng) {
    using C = Col;
    std::vector<FileColumn> cols;
    for (int r = 20014; r <= 20045; ++r) cols.push_back({C::Int, r});  // 0-31: up to the SNTP address
    const FileColumn rest[] = {
        {C::Text, 20046, -1, 16}, {C::U32Low, 20062}, {C::U32Low, 20064}, {C::Int, 20066},
        {C::Text, 20068, -1, 16},                                                                     // 32-36
        {C::Int, 20084}, {C::Int, 20085}, {C::Int, 20086}, {C::Int, 20087}, {C::Int, 20088}, {C::Int, 20089},
        {C::Text, 20090, -1, 16},                                                                     // 37-43
        {C::Int, 20106}, {C::Int, 20107}, {C::Int, 20108}, {C::Int, 20109}, {C::Int, 20110}, {C::Int, 20111},
        {C::Text, 20112, -1, 16}, {C::Int, 20128},                                                    // 44-51
        {C::Int, 20142}, {C::Int, 20143}, {C::Int, 20144}, {C::Int, 20145}, {C::U32Low, 20146},
        {C::U32Low, 20148},                                                                           // 52-57
        {C::Int, 20150}, {C::Int, 20151}, {C::Int, 20152}, {C::Int, 20153}, {C::Int, 20154}, {C::Int, 20155},
        {C::Int, 20156}, {C::Int, 20157},                                                             // 58-65
        {C::Float, 20158}, {C::Float, 20160}, {C::Float, 20162}, {C::Float, 20164}, {C::Float, 20166},
        {C::Int, 20168}, {C::Int, 20169},                                                             // 66-72
    };
    cols.insert(cols.end(), std::begin(rest), std::end(rest));
    HandFile f;
    LineWriter w = StartFile(f, rng, 0, cols, 73, kHeader3600,
                             "NUM, type,CT Turn ratio,CT Type,CT 1,CT 2,CT CH #1,CT CH #2,CT CH #3,CT1 Direction,"
                             "CT2 Direction,CT3 Direction,CT Wire Length,rated Current,starting current,Trip Level,"
                             "trip Ig level,target Demand W\n");
    for (int i = 0; i < 2; ++i) {
        const int r = 20196 + 30 * i;  // words 3 and 24-29 the file leaves out
        const FileColumn feeder[] = {{C::Int, r}, {C::Int, r + 1}, {C::Int, r + 2}, {C::Float, r + 4},
                                     {C::Int, r + 6}, {C::Int, r + 7}, {C::Int, r + 8}, {C::Int, r + 9},
                                     {C::Int, r + 10}, {C::Int, r + 11}, {C::Int, r + 12}, {C::Int, r + 13},
                                     {C::Float, r + 20}, {C::Float, r + 14}, {C::Float, r + 16},
                                     {C::Float, r + 22}, {C::Float, r + 18}};
        f.text += "Feeder_0" + std::to_string(i + 1) + "," + w.Line(feeder).first + "\n";
    }
    return f;
}

HandFile HandFileOf(int model, std::mt19937& rng) {
    switch (model) {
        case DEV_3100: return HandFile3100(rng);
        case DEV_3600: return HandFile3600(rng);
        default: return HandFile3500(rng);
    }
}

// --- the page under test ------------------------------------------------------

struct OpenPage {
    std::unique_ptr<QWidget> owner;
    QAbstractButton* read = nullptr;
    QAbstractButton* write = nullptr;
    CGridCtrl* settings = nullptr;  // the settings grid of the main page
    CGridCtrl* feeders = nullptr;   // the feeder page's grid
    std::vector<int> tags;  // the reply tags the Read's redraws consume
};

OpenPage Open(Page page) {
    OpenPage p;
    auto sheetButtons = [&](CDlgSettingSheet* sheet) {
        if (auto* m = dynamic_cast<CDlgSettingORVI3500_Sheet_Main*>(sheet->m_pageMain)) {
            p.read = m->m_btnRead, p.write = m->m_btnWrite, p.settings = m->m_gridSettings;
        } else if (auto* m3100 = dynamic_cast<CDlgSettingORVI3100_Sheet_Main*>(sheet->m_pageMain)) {
            p.read = m3100->m_btnRead, p.write = m3100->m_btnWrite, p.settings = m3100->m_GridSetting;
        } else if (auto* m3600 = dynamic_cast<CDlgSettingORVI3600_Sheet_Main*>(sheet->m_pageMain)) {
            p.read = m3600->m_btnRead, p.write = m3600->m_btnWrite, p.settings = m3600->m_gridMain;
        }
        if (auto* f = dynamic_cast<CDlgSettingORVI3500_Sheet_Feeder*>(sheet->m_pageFeeder)) p.feeders = f->m_grid;
        if (auto* f = dynamic_cast<CDlgSettingORVI3100_Sheet_Feeder*>(sheet->m_pageFeeder)) p.feeders = f->m_Grid;
        if (auto* f = dynamic_cast<CDlgSettingORVI3600_Sheet_Feeder*>(sheet->m_pageFeeder)) p.feeders = f->m_Grid;
        p.owner.reset(sheet);
    };
    switch (page) {
        case Page::Sheet3500: sheetButtons(new CDlgSettingORVI3500_Sheet); p.tags = {TAG_3500_MAIN, TAG_3500_FEEDER}; break;
        case Page::Sheet3512: sheetButtons(new CDlgSettingORVI3512_Sheet); p.tags = {TAG_3500_MAIN, TAG_3500_FEEDER}; break;
        case Page::Sheet3100: sheetButtons(new CDlgSettingORVI3100_Sheet); p.tags = {TAG_3100_MAIN, TAG_3100_FEEDER}; break;
        case Page::Sheet3600: sheetButtons(new CDlgSettingORVI3600_Sheet); p.tags = {TAG_3600_MAIN, TAG_3600_FEEDER}; break;
        case Page::Legacy3500: {
            RegisterViewFactories();
            auto* view = dynamic_cast<CDlgSettingORVI3500*>(GetViewFactory(VIEW_SETTING_3500)());
            view->OnInitialUpdate();
            p.read = view->m_btnRead, p.write = view->m_btnWrite;
            p.owner.reset(view);
            p.tags = {TAG_LEGACY_SETTING_3500};
            break;
        }
        case Page::Cloud: {
            auto* cloud = new CDlgSettingORVI3500_Sheet_Vasqual;
            cloud->m_nDevice = kDevice;
            cloud->OnInitDialog();
            p.read = cloud->m_btnRead, p.write = cloud->m_btnWrite, p.settings = cloud->m_gridSettings;
            p.owner.reset(cloud);
            p.tags = {TAG_3500_MAIN};
            break;
        }
    }
    p.owner->resize(1400, 900);
    p.owner->show();
    return p;
}

class RoundTrip : public ::testing::TestWithParam<std::tuple<RoundTripCase, Way>> {
protected:
    void SetUp() override {
        ClearDevice(kDevice);
        g_nSelectDevice = kDevice;
        g_nAdminLevel = LOGIN_ADMIN;  // every block of the Write goes out
    }
    void TearDown() override {
        ClearDevice(kDevice);
        g_bSettingLoaded[kDevice] = 0;  // a loaded file changed the device's poll list
        g_nAdminLevel = LOGIN_NONE;
    }
};

// Every text of the grid, row by row.
QStringList GridTexts(const CGridCtrl* grid) {
    QStringList texts;
    for (int r = 0; r < grid->GetRowCount(); ++r)
        for (int c = 0; c < grid->GetColumnCount(); ++c) texts << grid->GetItemText(r, c);
    return texts;
}

// The largest count of the register reads (functions 3 and 4) the TCP slave received.
int LongestRead(const peers::TestSlave& slave) {
    int longest = 0;
    for (const std::vector<uint8_t>& frame : slave.Requests()) {
        if (frame.size() < 12 || (frame[7] != 3 && frame[7] != 4)) continue;
        longest = std::max(longest, frame[10] << 8 | frame[11]);
    }
    return longest;
}

// Write clicked where the gate must turn it into a read: nothing reaches the slave,
// the page's read goes out and answers, and the user is told.
void ClickWriteThatReads(SlaveLink& link, QAbstractButton* write, const ScriptedMessages& messages, const char* why) {
    link.Slave().ClearRequests();
    link.ClearEvents();
    Click(write);
    ASSERT_TRUE(link.PumpUntil([&] {
        const auto& ev = link.Events();
        return std::find(ev.begin(), ev.end(), EVT_READ) != ev.end();
    })) << why;
    EXPECT_TRUE(WrittenBlocks(link.Slave()).empty()) << why;
    EXPECT_EQ(messages.Texts(), QStringList{QString::fromStdString(UnsourcedWriteMessage(true))}) << why;
}

const char* WayName(Way way) {
    switch (way) {
        case Way::BeforePoll: return "OpenedBeforePoll";
        case Way::ReadFirst: return "ReadThenWrite";
        case Way::LongReadsRefused: return "LongReadsRefused";
        case Way::FileLoaded: return "AfterFileLoad";
    }
    return "";
}

}  // namespace

TEST_P(RoundTrip, UnchangedWriteGivesBackWhatTheSlaveHeld) {
    const RoundTripCase& c = std::get<0>(GetParam());
    const Way way = std::get<1>(GetParam());

    std::mt19937 rng(20261217u + static_cast<unsigned>(std::hash<std::string>{}(c.name) & 0xFFFF));
    Image held;
    c.fill(held, rng);
    const Image device = held;  // held becomes what the Write must send once texts are typed
    auto hold = [&](peers::TestSlave& slave) {
        for (int r = 0; r < 65536; ++r) {
            const uint16_t value = device.regs[static_cast<size_t>(r)];
            if (value == 0) continue;
            if (c.readsInputRegisters)
                slave.SetInputRegister(r, value);
            else
                slave.SetHoldingRegister(r, value);
        }
    };

    // Types the texts not typed yet into the cells that take them now.
    std::vector<bool> typed(c.typed.size(), false);
    auto type = [&](const OpenPage& page) {
        for (size_t i = 0; i < c.typed.size(); ++i) {
            const auto& t = c.typed[i];
            if (typed[i] || !page.settings->IsCellEditable(t.row, t.col)) continue;
            userinput::TypeIntoCell(*page.settings, t.row, t.col, QString::fromUtf8(t.text));
            t.expect(held);
            typed[i] = true;
        }
    };
    ScriptedMessages messages;
    OpenPage page;
    QStringList startUp, feedersAtStart;
    // Why the first Write reads instead of writing, when it does.
    const char* refusedFirst = way == Way::BeforePoll ? c.startListShort : nullptr;
    if (way == Way::BeforePoll) {
        // Typed before anything was read: the texts outlast the redraws the start
        // list's answers bring (a cell the start-up values close is typed later).
        page = Open(c.page);
        type(page);
        if (page.settings != nullptr) startUp = GridTexts(page.settings);
        if (page.feeders != nullptr) feedersAtStart = GridTexts(page.feeders);
    }
    SlaveLink link(kDevice, c.model, hold);
    ASSERT_TRUE(link.Started());
    peers::TestSlave& slave = link.Slave();

    if (way == Way::BeforePoll) {
        // The start list's answers came in while the page was open: it shows them
        // without a Read.
        if (page.settings != nullptr) {
            ASSERT_TRUE(link.PumpUntil([&] { return GridTexts(page.settings) != startUp; }))
                << "the page kept its start-up texts";
        }
        if (page.feeders != nullptr) {
            ASSERT_TRUE(link.PumpUntil([&] { return GridTexts(page.feeders) != feedersAtStart; }))
                << "the feeder page kept its start-up texts";
        }
    } else if (way == Way::FileLoaded) {
        // The tree's "Read Setting File (CSV)" with the page open.
        page = Open(c.page);
        const testsupport::TempFolder folder;
        const HandFile file = HandFileOf(c.model, rng);
        const std::string path = (folder.path / "meter.csv").string();
        std::ofstream(path, std::ios::binary) << file.text;
        orvi::CMeterSettingFiles files;
        messages.AnswerFile(QString::fromStdString(path));
        ReadSettingFileCommand(files, c.model, page.owner.get());
        ASSERT_TRUE(link.PumpUntil([&] {
            return std::all_of(page.tags.begin(), page.tags.end(), [](int t) { return g_nTagState[kDevice][t] == 0; });
        })) << "the page did not show the loaded file";
        for (auto [reg, value] : file.regs) held.regs[static_cast<size_t>(reg)] = value;
        // A Write with a register the file leaves out reads the device's first.
        for (const Block& b : c.written)
            for (int r = b.start; r < b.start + b.count; ++r) {
                const bool onPurpose = std::any_of(c.rewritten.begin(), c.rewritten.end(), [r](const Rewritten& w) {
                    return r >= w.first && r < w.first + w.count;
                });
                if (!onPurpose && file.regs.count(r) == 0) refusedFirst = "the file leaves out registers of the Write";
            }
    } else {
        page = Open(c.page);
        ASSERT_NE(page.read, nullptr);
        Click(page.read);
        // The Read's answers arrived and every page redrew from them (its timers took
        // the reply tags back to 0).
        bool answered = false;
        ASSERT_TRUE(link.PumpUntil([&] {
            const auto& ev = link.Events();
            answered = answered || std::find(ev.begin(), ev.end(), EVT_READ) != ev.end() ||
                       (c.page == Page::Legacy3500 && g_nTagState[kDevice][TAG_LEGACY_SETTING_3500] == 3);
            if (!answered) return false;
            return std::all_of(page.tags.begin(), page.tags.end(), [](int t) { return g_nTagState[kDevice][t] == 0; });
        })) << "the Read was not answered and shown";
    }
    if (way == Way::LongReadsRefused) {
        EXPECT_LE(LongestRead(slave), 125) << "a read the slave refused leaves its registers unread";
    }

    type(page);
    ASSERT_TRUE(std::all_of(typed.begin(), typed.end(), [](bool b) { return b; })) << "a cell to type into stayed closed";
    if (refusedFirst != nullptr && !c.written.empty()) {
        ClickWriteThatReads(link, page.write, messages, refusedFirst);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(link.PumpUntil(
            [&] { return std::all_of(page.tags.begin(), page.tags.end(), [](int t) { return g_nTagState[kDevice][t] == 0; }); }));
    }
    slave.ClearRequests();
    link.ClearEvents();
    Click(page.write);
    if (c.written.empty()) {
        EXPECT_EQ(g_RequestQueue[kDevice].Pending(), 0) << "this view sends nothing on Write";
        return;
    }
    ASSERT_TRUE(link.WaitForControlEvent());
    EXPECT_EQ(std::count(link.Events().begin(), link.Events().end(), EVT_CONTROL), 1);
    link.Stop();

    // The Write's blocks, in order (the clock writes lie outside the page's range).
    const int low = std::min_element(c.written.begin(), c.written.end(), [](auto a, auto b) { return a.start < b.start; })->start;
    std::vector<std::pair<int, int>> sent;
    for (auto [start, count] : WrittenBlocks(slave))
        if (start >= low && start < 30000) sent.push_back({start, count});
    std::vector<std::pair<int, int>> planned;
    for (const Block& b : c.written) planned.push_back({b.start, b.count});
    EXPECT_EQ(sent, planned);

    // Whole blocks, register by register.
    for (const Block& b : c.written) {
        std::vector<uint16_t> expected(held.regs.begin() + b.start, held.regs.begin() + b.start + b.count);
        for (const Rewritten& r : c.rewritten)
            for (int k = 0; k < r.count; ++k) {
                const int at = r.first + k - b.start;
                if (at < 0 || at >= b.count) continue;
                expected[static_cast<size_t>(at)] = r.value == Rewrite::Guard ? GuardWord() : 0;
            }
        const std::vector<uint16_t> got = HoldingBlock(slave, b.start, b.count);
        // Compared whole; the message lists the first registers that differ.
        std::string differ;
        int differing = 0;
        for (int i = 0; i < b.count; ++i) {
            if (got[static_cast<size_t>(i)] == expected[static_cast<size_t>(i)]) continue;
            if (++differing <= 8) {
                char text[64];
                std::snprintf(text, sizeof text, " %d: %04X (held %04X)", b.start + i, got[static_cast<size_t>(i)],
                              expected[static_cast<size_t>(i)]);
                differ += text;
            }
        }
        EXPECT_EQ(got, expected) << c.name << ", block " << b.start << " x " << b.count << ": " << differing
                                 << " registers differ:" << differ;
    }
}

INSTANTIATE_TEST_SUITE_P(MeterPages, RoundTrip,
                         ::testing::Combine(::testing::ValuesIn(Cases()),
                                            ::testing::Values(Way::BeforePoll, Way::ReadFirst, Way::LongReadsRefused,
                                                              Way::FileLoaded)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + WayName(std::get<1>(info.param));
                         });

// A Read or Write that the request queue refuses queues nothing and says
// "Control Fail"; the older view's Write sends nothing and says nothing.
TEST(RefusedQueue, ReadAndWriteOfEveryPageSayControlFail) {
    for (Page page : {Page::Sheet3500, Page::Sheet3512, Page::Sheet3100, Page::Sheet3600, Page::Legacy3500, Page::Cloud}) {
        ClearDevice(kDevice);
        g_nSelectDevice = kDevice;
        g_nAdminLevel = LOGIN_ADMIN;
        ScriptedMessages messages;
        OpenPage p = Open(page);
        MarkRegistersKnown(kDevice, 0, REGS_PER_DEVICE);  // every block read: only the queue refuses
        FillQueue(kDevice);
        const int pending = g_RequestQueue[kDevice].Pending();
        Click(p.read);
        Click(p.write);
        EXPECT_EQ(g_RequestQueue[kDevice].Pending(), pending) << static_cast<int>(page);
        const QStringList expected = page == Page::Legacy3500 ? QStringList{"Control Fail"}
                                                              : QStringList{"Control Fail", "Control Fail"};
        EXPECT_EQ(messages.Texts(), expected) << static_cast<int>(page);
    }
    ClearDevice(kDevice);
    g_nAdminLevel = LOGIN_NONE;
}

// A typed text with a character the meter's code page lacks stops the Write with a
// message naming the row; nothing is queued.
TEST(TypedValues, TextsWithoutACp949FormAreNotWritten) {
    struct Case {
        Page page;
        int row, col;
        const char* caption;
    };
    const Case cases[] = {{Page::Sheet3500, 8, 8, "Device Name"},
                          {Page::Sheet3512, 3, 10, "SSID"},
                          {Page::Sheet3600, 4, 5, "Device Name"}};
    for (const Case& c : cases) {
        ClearDevice(kDevice);
        g_nSelectDevice = kDevice;
        ScriptedMessages messages;
        OpenPage p = Open(c.page);
        p.settings->SetItemText(c.row, c.col, QString::fromUtf8("Pump \xF0\x9F\x98\x80"));  // an emoji
        Click(p.write);
        EXPECT_EQ(g_RequestQueue[kDevice].Pending(), 0) << c.caption;
        ASSERT_EQ(messages.Texts().size(), 1) << c.caption;
        EXPECT_TRUE(messages.Texts()[0].startsWith(QString::fromLatin1(c.caption))) << messages.Texts()[0].toStdString();
    }
    ClearDevice(kDevice);
}

// A page opened before anything was read from the meter: Write sends nothing of its
// blocks (they hold start-up zeros), the page's Read goes out in their place and the
// user is told.
TEST(WriteGate, WriteBeforeAnyReadSendsNothingAndReads) {
    for (Page page : {Page::Sheet3500, Page::Sheet3512, Page::Sheet3100, Page::Sheet3600, Page::Cloud}) {
        ClearDevice(kDevice);
        g_nSelectDevice = kDevice;
        g_nAdminLevel = LOGIN_ADMIN;
        ScriptedMessages messages;
        OpenPage p = Open(page);
        Click(p.read);
        const std::vector<RequestRecord> reads = DrainRequests(kDevice);
        Click(p.write);
        const std::vector<RequestRecord> queued = DrainRequests(kDevice);
        ASSERT_EQ(queued.size(), reads.size()) << static_cast<int>(page);
        for (size_t i = 0; i < queued.size(); ++i) {
            EXPECT_EQ(queued[i].nCommand, reads[i].nCommand) << static_cast<int>(page);
            EXPECT_EQ(queued[i].nStart, reads[i].nStart) << static_cast<int>(page);
            EXPECT_EQ(queued[i].nCount, reads[i].nCount) << static_cast<int>(page);
        }
        EXPECT_EQ(messages.Texts(), QStringList{QString::fromStdString(UnsourcedWriteMessage(true))})
            << static_cast<int>(page);
    }
    ClearDevice(kDevice);
    g_nAdminLevel = LOGIN_NONE;
}

// A 3512 whose start list read two of the nine feeder blocks its Write carries: a
// feeder typed on the feeder page, then Write. The Write reads the blocks it lacks
// instead, and that read fills only them: the typed feeder goes out with the second
// Write, the rest as the meter holds it.
TEST(WriteGate, AFeederTypedBeforeTheGatesReadGoesOut) {
    ClearDevice(kDevice);
    g_nSelectDevice = kDevice;
    g_nAdminLevel = LOGIN_ADMIN;
    ScriptedMessages messages;
    std::mt19937 rng(20261218u);
    Image held;
    Fill3500(held, rng);
    held.regs[255] = 0;  // feeder 1's CT type: its 1st CT ratio cell is open
    SlaveLink link(kDevice, DEV_3512, [&](peers::TestSlave& slave) {
        for (int r = 0; r < 1400; ++r) slave.SetHoldingRegister(r, held.regs[static_cast<size_t>(r)]);
    });
    ASSERT_TRUE(link.Started());
    peers::TestSlave& slave = link.Slave();

    OpenPage page = Open(Page::Sheet3512);
    auto* sheet = dynamic_cast<CDlgSettingSheet*>(page.owner.get());
    ASSERT_NE(sheet, nullptr);
    userinput::ClickTab(sheet->m_wndTab, sheet->m_wndTab->indexOf(sheet->m_pageFeeder));
    userinput::TypeIntoCell(*page.feeders, 1, 3, QStringLiteral("123"));  // feeder 1, 1st CT ratio
    ASSERT_EQ(ReadRegister(kDevice, 20241), 123) << "the feeder page keeps the typed ratio in the image";
    held.regs[241] = 123;
    userinput::ClickTab(sheet->m_wndTab, sheet->m_wndTab->indexOf(sheet->m_pageMain));

    ClickWriteThatReads(link, page.write, messages, "feeder blocks the start list did not read");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(link.WriteAndStop([&] { Click(page.write); }));
    EXPECT_EQ(HoldingBlock(slave, 240, 1080),
              std::vector<uint16_t>(held.regs.begin() + 240, held.regs.begin() + 240 + 1080));
    ClearDevice(kDevice);
    g_nAdminLevel = LOGIN_NONE;
}

// The plan's rule on its own: a register goes out only with a source; with FromImage
// every register the user did not type goes out as the image holds it, whatever the
// page put there.
TEST(WriteGate, APlanSendsOnlyRegistersWithASource) {
    ClearDevice(kDevice);
    ScriptedMessages messages;
    for (int r = 0; r < 6; ++r) WriteRegister(kDevice, 20120 + r, static_cast<uint16_t>(0x1100 + r));
    const uint16_t page[6] = {0, 0, 0, 0, 0, 0};  // a grid that still shows start-up zeros
    const SettingRequest read[] = {{CMD_READ_HOLDING_20K, 20120, 6, EVT_READ, TAG_3500_MAIN}};
    auto plan = [&] {
        SettingRequestPlan p;
        p.Add({CMD_WRITE_MULTI_20K, 20120, 6, EVT_CONTROL, 0, page}).ReadFirst(read);
        return p;
    };

    // Nothing read: refused, the read goes out.
    EXPECT_FALSE(plan().Queue(kDevice, nullptr));
    std::vector<RequestRecord> q = DrainRequests(kDevice);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].nCommand, CMD_READ_HOLDING_20K);
    EXPECT_EQ(messages.Texts().size(), 1);

    // Half read, the rest typed or set on purpose: sent.
    MarkRegistersKnown(kDevice, 20120, 3);
    EXPECT_FALSE(plan().Typed(20123, 1).Queue(kDevice, nullptr)) << "20124 and 20125 have no source";
    DrainRequests(kDevice);
    EXPECT_TRUE(plan().Typed(20123, 1).OnPurpose(20124, 2).Queue(kDevice, nullptr));
    q = DrainRequests(kDevice);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].wData[0], 0) << "without FromImage the page's words go out";

    // FromImage: unmarked words from the image in wire order, typed ones as the page has them.
    MarkRegistersKnown(kDevice, 20120, 6);
    EXPECT_TRUE(plan().Typed(20122, 1).FromImage().Queue(kDevice, nullptr));
    q = DrainRequests(kDevice);
    ASSERT_EQ(q.size(), 1u);
    const uint16_t expected[6] = {0x0011, 0x0111, 0, 0x0311, 0x0411, 0x0511};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(q[0].wData[i], expected[i]) << i;

    // The 10K write lands on the registers its address names on the wire.
    EXPECT_EQ(ImageRegisterOfWrite(CMD_WRITE_MULTI_10K, 20090), 10090);
    EXPECT_EQ(ImageRegisterOfWrite(CMD_WRITE_MULTI_20K, 20120), 20120);
    ClearDevice(kDevice);
}
