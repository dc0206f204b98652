#include "settingfiles/MeterSettingFiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <bit>
#include <cfloat>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "comm/DeviceState.h"
#include "comm/PollTables.h"
#include "settingfiles/MotorSettingFile.h"
#include "support/HandSettingFile3500.h"
#include "support/RunAsNobody.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using namespace orvi;

namespace {

constexpr int kDev = 7;

// The registers of one model's setting area that a file carries and a read sets.
struct Area {
    int start;
    int count;
};
constexpr Area k3500Area{20120, 120 + 54 * 20};
constexpr Area k3100Area{10000, 90 + 30 + 99 * 40};
constexpr Area k3600Area{20014, 166 + 16 + 72 * 30};

std::vector<uint16_t> Snapshot(int device, Area a) {
    std::vector<uint16_t> v(static_cast<size_t>(a.count));
    CopyRegisters(device, a.start, a.count, v.data());
    return v;
}

void Clear(int device, int start, int count, uint16_t value = 0) {
    std::vector<uint16_t> v(static_cast<size_t>(count), value);
    StoreRegisters(device, start, v.data(), count);
}

void Set32HighFirst(int device, int reg, uint32_t v) {
    WriteRegister(device, reg, static_cast<uint16_t>(v >> 16));
    WriteRegister(device, reg + 1, static_cast<uint16_t>(v));
}
void Set32LowFirst(int device, int reg, uint32_t v) {
    WriteRegister(device, reg, static_cast<uint16_t>(v));
    WriteRegister(device, reg + 1, static_cast<uint16_t>(v >> 16));
}
void SetFloat3600(int device, int reg, float f) { Set32LowFirst(device, reg, std::bit_cast<uint32_t>(f)); }
uint32_t Get32HighFirst(int device, int reg) {
    return (static_cast<uint32_t>(ReadRegister(device, reg)) << 16) | ReadRegister(device, reg + 1);
}

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
void Spit(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}
std::vector<std::string> SplitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) {
            lines.push_back(text.substr(pos));
            break;
        }
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

class SettingFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (Area a : {k3500Area, k3100Area, k3600Area}) Clear(kDev, a.start, a.count);
        g_bSettingLoaded[kDev].store(0);
    }

    // A 3500 image whose registers the file does not carry hold the reader's
    // defaults, so a write and read give the image back unchanged.
    void Prepare3500() {
        const int carried16[][2] = {{20132, 35},  {20123, 1},   {20124, 3},   {20122, 48},  {20125, 2},
                                    {20126, 1},   {20128, 4},   {20136, 1},   {20137, 247}, {20144, 5020},
                                    {20147, 2},   {20148, 6},   {20166, 60},  {20167, 30},  {20168, 9},
                                    {20174, 30},  {20175, 70},  {20176, 85},  {20177, 95},  {20129, 1},
                                    {20130, 1},   {20131, 65535}, {20151, 2}, {20152, 255}, {20153, 1234},
                                    {20238, 1},   {20239, 1},   {20202, 1},   {20203, 1},   {20232, 8080},
                                    {20233, 8081}, {20178, 2},  {20179, 1},   {20138, 0x0A00}, {20139, 0x01FE},
                                    {20140, 0xC0A8}, {20141, 0x0001}, {20142, 0xFFFF}, {20143, 0xF000},
                                    {20145, 0x0D0B}, {20146, 0x0600}, {20224, 0xAC10}, {20225, 0x0102},
                                    {20226, 1},   {20227, 2},   {20228, 3},   {20229, 4},   {20230, 0x0808},
                                    {20231, 0x0404}, {20234, 0x0102}, {20235, 0x0304}, {20236, 0x0506},
                                    {20237, 0x0708}};
        for (const auto& c : carried16) WriteRegister(kDev, c[0], static_cast<uint16_t>(c[1]));
        Set32HighFirst(kDev, 20154, 455);     // alarm 45.5 (16 bits carried)
        Set32HighFirst(kDev, 20156, 15);      // deadband 1.5
        Set32HighFirst(kDev, 20158, 22900);   // PT
        Set32HighFirst(kDev, 20160, 0xFFFFFFFFu);
        Set32HighFirst(kDev, 20162, 1757);    // sag 175.7
        Set32HighFirst(kDev, 20164, 100000);  // swell, beyond 16 bits
        Set32HighFirst(kDev, 20180, 123456);
        Set32HighFirst(kDev, 20182, 70000);
        Set32HighFirst(kDev, 20184, 0xDEADBEEF);
        Set32HighFirst(kDev, 20186, 60);
        // SSID "MyWifi" and password "p4ssword" in image order: first character high.
        const char* ssid = "MyWifi";
        for (int i = 0; i < 3; ++i)
            WriteRegister(kDev, 20204 + i, static_cast<uint16_t>((ssid[2 * i] << 8) | ssid[2 * i + 1]));
        const char* pass = "p4ssword";
        for (int i = 0; i < 4; ++i)
            WriteRegister(kDev, 20214 + i, static_cast<uint16_t>((pass[2 * i] << 8) | pass[2 * i + 1]));
        for (int f = 0; f < 54; ++f) {
            const int r = 20240 + 20 * f;
            const uint16_t words[17] = {static_cast<uint16_t>(f % 12), static_cast<uint16_t>(100 + f), 2, 3,
                                        static_cast<uint16_t>(f + 1), 0, 54, static_cast<uint16_t>(f * 7 + 1),
                                        120, 95, 0, 0, 1, 3, static_cast<uint16_t>(f), 2, 1};
            StoreRegisters(kDev, r, words, 17);
        }
    }

    testsupport::TempFolder tmp{"orvi_csv"};
    const fs::path dir = tmp.path;
    CMeterSettingFiles files;
};

// ---- write -> read round trips ------------------------------------------------

TEST_F(SettingFilesTest, RoundTrip3500LeavesTheImageIdentical) {
    Prepare3500();
    const auto before = Snapshot(kDev, k3500Area);
    files.Fill3500FromDevice(kDev, false);
    const fs::path file = dir / "m3500.csv";
    ASSERT_TRUE(files.WriteSettingFile3500(file.string()));
    Clear(kDev, k3500Area.start, k3500Area.count, 0x5555);
    CMeterSettingFiles other;
    ASSERT_TRUE(other.ReadSettingFile3500(file.string(), kDev));
    EXPECT_EQ(Snapshot(kDev, k3500Area), before);
    EXPECT_EQ(Get32HighFirst(kDev, 20184), 0xDEADBEEFu);
}

TEST_F(SettingFilesTest, RoundTrip3100LeavesTheImageIdentical) {
    const int carried[][2] = {{10000, 3},   {10002, 1},     {10003, 2},     {10001, 64},  {10007, 1},
                              {10008, 2},   {10004, 3},     {10005, 4},     {10006, 5},   {10023, 6},
                              {10009, 7},   {10010, 1},     {10011, 17},    {10018, 503}, {10021, 1},
                              {10022, 4},   {10012, 0x0A00}, {10013, 0x0102}, {10014, 1}, {10015, 2},
                              {10016, 3},   {10017, 4},     {10019, 0x0D0B}, {10020, 0x0600}, {10030, 1},
                              {10031, 0xFF9C}, {10032, 150}, {10033, 2},    {10034, 0xFFFF}, {10035, 99},
                              {10036, 455}, {10050, 60},    {10051, 61},    {10053, 29},  {10052, 15},
                              {10075, 7},   {10070, 500},   {10071, 30},    {10072, 81},  {10073, 91},
                              {10074, 101}, {10056, 1},     {10057, 1},     {10058, 1}};
    for (const auto& c : carried) WriteRegister(kDev, c[0], static_cast<uint16_t>(c[1]));
    Set32HighFirst(kDev, 10040, 22000);
    Set32HighFirst(kDev, 10042, 110);
    Set32HighFirst(kDev, 10044, 0x80000000u);
    Set32HighFirst(kDev, 10046, 1801);
    Set32HighFirst(kDev, 10048, 2399);
    Set32HighFirst(kDev, 10090, 12345);  // input OC level 123.45
    WriteRegister(kDev, 10092, 1);
    WriteRegister(kDev, 10110, 4);
    WriteRegister(kDev, 10111, 5);
    for (int f = 0; f < 99; ++f) {
        const int r = 10120 + 40 * f;
        const uint16_t words[16] = {static_cast<uint16_t>(f % 5), 75, 1, 2, 3, static_cast<uint16_t>(5 + f), 0, 0,
                                    static_cast<uint16_t>(1 + f % 16), static_cast<uint16_t>(1 + f % 6), 1, 2, 3, 1,
                                    0, 0};
        StoreRegisters(kDev, r, words, 16);
        Set32HighFirst(kDev, r + 6, 8029 + static_cast<uint32_t>(f));  // OC level, hundredths
        Set32HighFirst(kDev, r + 14, 100000 + static_cast<uint32_t>(f));
        WriteRegister(kDev, r + 28, 9);
        WriteRegister(kDev, r + 29, static_cast<uint16_t>(f));
    }
    const auto before = Snapshot(kDev, k3100Area);
    files.Fill3100FromDevice(kDev);
    const fs::path file = dir / "m3100.csv";
    ASSERT_TRUE(files.WriteSettingFile3100(file.string()));
    Clear(kDev, k3100Area.start, k3100Area.count, 0x5555);
    CMeterSettingFiles other;
    ASSERT_TRUE(other.ReadSettingFile3100(file.string(), kDev));
    EXPECT_EQ(Snapshot(kDev, k3100Area), before);
}

TEST_F(SettingFilesTest, RoundTrip3600LeavesTheImageIdentical) {
    for (int r = 20014; r <= 20045; ++r) WriteRegister(kDev, r, static_cast<uint16_t>(r - 20000));
    const char name[12] = "Panel A-3";
    for (int i = 0; i < 10; i += 2)
        WriteRegister(kDev, 20068 + i / 2, static_cast<uint16_t>(name[i] | (name[i + 1] << 8)));
    Set32LowFirst(kDev, 20062, 0xFFFFFFFEu);
    Set32LowFirst(kDev, 20064, 77777);
    WriteRegister(kDev, 20066, 5);
    for (int r = 20084; r <= 20089; ++r) WriteRegister(kDev, r, static_cast<uint16_t>(r % 250));
    for (int r = 20106; r <= 20111; ++r) WriteRegister(kDev, r, static_cast<uint16_t>(r % 251));
    WriteRegister(kDev, 20128, 15);
    for (int r = 20142; r <= 20157; ++r) WriteRegister(kDev, r, static_cast<uint16_t>(r - 20100));
    Set32LowFirst(kDev, 20146, 22900);
    Set32LowFirst(kDev, 20148, 110);
    const float floats[] = {12.5f, 0.25f, 220.0f, -3.75f, 1000.5f};
    for (int i = 0; i < 5; ++i) SetFloat3600(kDev, 20158 + 2 * i, floats[i]);
    WriteRegister(kDev, 20168, 1);
    WriteRegister(kDev, 20169, 2);
    for (int f = 0; f < 72; ++f) {
        const int r = 20196 + 30 * f;
        const uint16_t words[3] = {static_cast<uint16_t>(f % 8), 2, 1};
        StoreRegisters(kDev, r, words, 3);
        SetFloat3600(kDev, r + 4, 100.5f);
        for (int w = 6; w <= 13; ++w) WriteRegister(kDev, r + w, static_cast<uint16_t>(w + f));
        SetFloat3600(kDev, r + 14, 0.125f);
        SetFloat3600(kDev, r + 16, 120.25f);
        SetFloat3600(kDev, r + 18, 5000.0f);
        SetFloat3600(kDev, r + 20, 95.5f);
        SetFloat3600(kDev, r + 22, 30.75f);
    }
    const auto before = Snapshot(kDev, k3600Area);
    files.Fill3600FromDevice(kDev, false);
    const fs::path file = dir / "m3600.csv";
    ASSERT_TRUE(files.WriteSettingFile3600(file.string(), kDev));
    Clear(kDev, k3600Area.start, k3600Area.count, 0x5555);
    Clear(kDev, 20180, 16);  // not part of the file's area
    CMeterSettingFiles other;
    ASSERT_TRUE(other.ReadSettingFile3600(file.string(), kDev));
    EXPECT_EQ(Snapshot(kDev, k3600Area), before);
}

// ---- exact file text --------------------------------------------------------

TEST_F(SettingFilesTest, MissingFilesAreWrittenFromTheDefaults) {
    struct Case {
        const char* name;
        int lineCount;
        const char* line1Start;
        const char* inputLine;  // line 3, or the first feeder line of the 3600
        const char* firstFeeder;
    };
    // The 3600 feeder area overlaps the 3500 one, so the 3600 goes first.
    const Case cases[] = {
        {"3600", 75, "0,0,502,0,0,0,", nullptr, "Feeder_01,0,0,0,0.00,0,0,0,0,0,0,0,0,0.00,0.000,0.00,0.00,0.00,"},
        {"3500", 58, "0,0,0,54,0,0,0,0,0,0,0,0,1,502,0,0,192,168,7,63,192,168,7,1,255,255,255,0,13,11,6,0,",
         "Input,,,,,,,,0,8.00,0,0,0,,,", "Feeder_01,0,50,0,0,0,0,0,0.001,0.00,0,0,0,0,0,0,0,0.00,"},
        {"3100", 103, "3,0,0,99,0,0,0,0,0,0,0,0,1,502,0,0,192,168,7,63,192,168,7,1,255,255,255,0,13,11,6,0,",
         "Input,,,,,,,,0.10,8.00,0,0,0,,,", "Feeder_01,0,50,0,0,0,0,0,0.05,80.00,0,0,0,17,6,0,0,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / (std::string(c.name) + ".csv");
        const std::string model = c.name;
        if (model == "3600") {
            Clear(kDev, 20196, 72 * 30);
            ASSERT_TRUE(files.ReadSettingFile3600(file.string(), kDev));
        } else if (model == "3500") {
            ASSERT_TRUE(files.ReadSettingFile3500(file.string(), kDev));
        } else {
            ASSERT_TRUE(files.ReadSettingFile3100(file.string(), kDev));
        }
        const std::string text = Slurp(file);
        ASSERT_GE(text.size(), 2u);
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
        EXPECT_EQ(text.find("\n"), text.find("\r\n") + 1);
        const auto lines = SplitCrLf(text);
        ASSERT_EQ(static_cast<int>(lines.size()), c.lineCount);
        EXPECT_EQ(lines[1].rfind(c.line1Start, 0), 0u) << lines[1];
        EXPECT_EQ(lines[1].back(), ',');
        if (c.inputLine != nullptr) {
            EXPECT_EQ(lines[3], c.inputLine);
            EXPECT_EQ(lines[4], c.firstFeeder);
        } else {
            EXPECT_EQ(lines[3], c.firstFeeder);
        }
    }
    // 3500 line 0 and line 1 in full.
    const auto lines = SplitCrLf(Slurp(dir / "3500.csv"));
    EXPECT_EQ(lines[0].rfind("Model,Frequency,Wiring,FeederCount,DO Alarm,DO Reset,Ext_DI,Ext_DO,Ext_AI,Ext_ZCT,"
                             "Ext_DO Use,Protocol,Device ID,",
                             0),
              0u);
    EXPECT_NE(lines[0].find("Max Temp 2,Alarm,Sag Level,"), std::string::npos);
    EXPECT_NE(lines[0].find("SamplingPeriod,Wifi Enable, Wifi DHCP, Wifi SSID, Wifi Password,WifiIP 1,"),
              std::string::npos);
    const std::string tail = ",input Measure,CloudDataFormat,";
    EXPECT_EQ(lines[0].substr(lines[0].size() - tail.size()), tail);
    EXPECT_EQ(lines[1], "0,0,0,54,0,0,0,0,0,0,0,0,1,502,0,0,192,168,7,63,192,168,7,1,255,255,255,0,13,11,6,0,"
                        "220,220,0,0,0,0,0,0,0,45.0,180.0,120,240.0,120,0.00,0.0,5,0,15,80,90,100,0,0,0,0,0.0,0.0,"
                        "0,0,0,0,00000000,0,0,0,,," +
                            Repeat("0,", 28));
    EXPECT_EQ(lines[2],
              "FeederNum,Type,1st CT ratio,2nd CT ratio,CT Turn ratio,Ch1,Ch2,Ch3,Starting Cur,OC_Level,AlarmUse,"
              "DO_ID,DO_Point,LED X,LED Y,CT Type,CT wire Length,Rated Current");
    EXPECT_EQ(lines[57].rfind("Feeder_54,", 0), 0u);
    // The defaults with the writer's substitutes reach the image.
    EXPECT_EQ(ReadRegister(kDev, 20240 + 7), 1);
    EXPECT_EQ(ReadRegister(kDev, 20240 + 20 * 53 + 7), 1);
    EXPECT_EQ(Get32HighFirst(kDev, 10120 + 6), 8000u);
    EXPECT_EQ(ReadRegister(kDev, 10120 + 8), 17);
    EXPECT_EQ(ReadRegister(kDev, 10053), 10);
}

TEST_F(SettingFilesTest, PreparedImageGivesTheseLines) {
    Prepare3500();
    files.Fill3500FromDevice(kDev, false);
    const fs::path file = dir / "p.csv";
    ASSERT_TRUE(files.WriteSettingFile3500(file.string()));
    const auto lines = SplitCrLf(Slurp(file));
    ASSERT_EQ(lines.size(), 58u);
    EXPECT_EQ(lines[1],
              "35,1,3,48,2,1,0,0,0,4,0,1,247,5020,2,6,10,0,1,254,192,168,0,1,255,255,240,0,13,11,6,0,"
              "22900,-1,0,0,0,0,0,0,0,45.5,175.7,60,10000.0,30,0.00,1.5,9,0,30,70,85,95,1,1,65535,2,25.5,123.4,"
              "1,1,123456,70000,DEADBEEF,60,1,1,yMiWif,4pssowdr,172,16,1,2,0,1,0,2,0,3,0,4,8,8,4,4,8080,8081,"
              "1,2,3,4,5,6,7,8,2,1,");
    EXPECT_EQ(lines[4], "Feeder_01,0,100,2,3,1,0,54,0.001,120.00,1,3,0,0,0,2,1,95.00,");
    EXPECT_EQ(lines[5], "Feeder_02,1,101,2,3,2,0,54,0.008,120.00,1,3,1,0,0,2,1,95.00,");
}

// ---- single values ----------------------------------------------------------

TEST_F(SettingFilesTest, ValueConversionsOfA3500File) {
    // Line 1 reduced to the columns of interest; the rest are empty and read as 0.
    struct Case {
        int column;
        const char* text;
        int reg;
        uint32_t expected;  // 16-bit register, or 32-bit field when wide
        bool wide;
    };
    const Case cases[] = {
        {0, "-1", 20132, 65535, false},           // low 16 bits kept
        {0, "  42abc", 20132, 42, false},          // as far as the digits go
        {0, "x9", 20132, 0, false},               // not a number
        {0, "99999999999", 20132, 0xFFFF, false},  // beyond 32 bits: clamped, then the low bits
        {58, "25.5", 20152, 255, false},
        {58, "nan", 20152, 0, false},
        {41, "70000.0", 20154, 700000 & 0xFFFF, true},  // low 16 bits, zero-extended
        {42, "70000.0", 20162, 700000, true},
        {42, "1e300", 20162, 0xFFFFFFFFu, true},    // clamped
        {64, "00c0ffee", 20184, 0xC0FFEE, true},
        {64, "123456789abc", 20184, 0xFFFFFFFFu, true},  // clamped
        {16, "300", 20138, (300 << 8) & 0xFFFF, false},  // pair: a << 8 | (b & 0xFF), b empty
        {28, "99", 20145, 0x0D0B, false},          // Mac columns are not read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.column) + " " + c.text);
        std::string line1 = Repeat(",", c.column) + c.text + ",";
        Spit(dir / "v.csv", "head\r\n" + line1 + "\r\n");
        files.ReadSettingFile3500((dir / "v.csv").string(), kDev);
        EXPECT_EQ(c.wide ? Get32HighFirst(kDev, c.reg) : ReadRegister(kDev, c.reg), c.expected);
    }
    // Feeder and Input lines.
    Spit(dir / "f.csv", "h\r\n\r\nh\r\nInput,,,,,,,,0,0.5,1,2,3,,\r\nFeeder_09,1,0,2,3,4,5,6,0.0004,12.75,7,8,9,0,0,1,2,"
                        "120.00\r\n");
    files.ReadSettingFile3500((dir / "f.csv").string(), kDev);
    EXPECT_EQ(ReadRegister(kDev, 20240 + 7), 1);    // 0.4 thousandths -> 0 -> 1
    EXPECT_EQ(ReadRegister(kDev, 20240 + 8), 12);   // truncated
    EXPECT_EQ(ReadRegister(kDev, 20240 + 9), 120);
    EXPECT_EQ(ReadRegister(kDev, 20240 + 1), 0);    // the read keeps a 0 CT ratio
    EXPECT_EQ(files.m_CsvInput3500[0] | (files.m_CsvInput3500[1] << 16), 8000);  // 50 -> 8000
    EXPECT_EQ(files.m_CsvInput3500[21], 3);
    // An input OC level of 50 is written as "8.00".
    files.m_CsvInput3500.fill(0);
    files.m_CsvInput3500[0] = 50;
    ASSERT_TRUE(files.WriteSettingFile3500((dir / "w.csv").string()));
    EXPECT_EQ(SplitCrLf(Slurp(dir / "w.csv"))[3], "Input,,,,,,,,0,8.00,0,0,0,,,");
}

TEST_F(SettingFilesTest, ValueConversionsOf3100And3600Files) {
    // 3100 feeder substitutes on read: LED X 17 -> 16, LED Y 0 -> 6, starting 0.03 -> 5, OC 0.50 -> 8000.
    Spit(dir / "a.csv", "h\r\n\r\nh\r\n\r\nFeeder_01,1,50,1,1,1,1,1,0.03,0.50,0,0,0,17,0,0,-1,\r\n");
    files.ReadSettingFile3100((dir / "a.csv").string(), kDev);
    const int r = 10120;
    EXPECT_EQ(ReadRegister(kDev, r + 5), 5);
    EXPECT_EQ(Get32HighFirst(kDev, r + 6), 8000u);
    EXPECT_EQ(ReadRegister(kDev, r + 8), 16);
    EXPECT_EQ(ReadRegister(kDev, r + 9), 6);
    EXPECT_EQ(Get32HighFirst(kDev, r + 14), 0xFFFFFFFFu);
    EXPECT_EQ(ReadRegister(kDev, 10053), 10);  // empty main starting current -> 10
    // Column 56 (Demand UpdateTime) is not read; column 50 is.
    Spit(dir / "b.csv", "h\r\n" + Repeat(",", 50) + "45," + Repeat(",", 5) + "60,\r\n");
    files.ReadSettingFile3100((dir / "b.csv").string(), kDev);
    EXPECT_EQ(ReadRegister(kDev, 10071), 45);

    // 3600: texts lose trailing blanks and are cut to 32; floats beyond the range are clamped.
    const std::string longName(40, 'h');
    Spit(dir / "c.csv", "h\r\n" + Repeat(",", 36) + "Pump room   ," + Repeat(",", 6) + longName + "," +
                            Repeat(",", 22) + "1e60,\r\n");
    files.ReadSettingFile3600((dir / "c.csv").string(), kDev);
    EXPECT_EQ(ReadRegister(kDev, 20068), 'P' | ('u' << 8));
    EXPECT_EQ(ReadRegister(kDev, 20071), 'o' | ('o' << 8));
    EXPECT_EQ(ReadRegister(kDev, 20072), 'm');
    EXPECT_EQ(ReadRegister(kDev, 20073), 0);
    EXPECT_EQ(ReadRegister(kDev, 20090 + 15), 'h' | ('h' << 8));
    EXPECT_EQ(ReadRegister(kDev, 20106), 0);  // the next register after the 32-byte field
    uint32_t bits = ReadRegister(kDev, 20158) | (static_cast<uint32_t>(ReadRegister(kDev, 20159)) << 16);
    EXPECT_EQ(std::bit_cast<float>(bits), FLT_MAX);
}

// ---- malformed and truncated files -------------------------------------------

TEST_F(SettingFilesTest, MalformedFilesStayInsideTheirArea) {
    Clear(kDev, 20119, 1, 0xA1A1);
    Clear(kDev, 20240 + 54 * 20, 1, 0xB2B2);
    const std::string header = "Model,Frequency\r\n";
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"only line 0", header},
        {"line 1 cut after column 10", header + "1,2,3,4,5,6,7,8,9,10,11"},
        {"binary junk", header + std::string("\x01\xff,\x00,,\xfe\xfd", 8) + "\r\n" + std::string(5000, ',')},
        {"too many lines", header + "\n\n\n" + Repeat("Feeder_99,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1\r\n", 200)},
        {"very long text", header + Repeat(",", 68) + std::string(100000, 'S') + "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Spit(dir / "m.csv", c.text);
        const auto sizeBefore = fs::file_size(dir / "m.csv");
        files.ReadSettingFile3500((dir / "m.csv").string(), kDev);
        EXPECT_EQ(fs::file_size(dir / "m.csv"), sizeBefore);  // the file is not rewritten
        EXPECT_EQ(ReadRegister(kDev, 20119), 0xA1A1);
        EXPECT_EQ(ReadRegister(kDev, 20240 + 54 * 20), 0xB2B2);
    }
    // The cut line 1: column 10 read once, later columns empty.
    Spit(dir / "m.csv", header + "1,2,3,4,5,6,7,8,9,10,11");
    files.ReadSettingFile3500((dir / "m.csv").string(), kDev);
    EXPECT_EQ(ReadRegister(kDev, 20128), 10);
    EXPECT_EQ(ReadRegister(kDev, 20138), 0);  // IP 0.0.0.0
    EXPECT_EQ(ReadRegister(kDev, 20144), 0);  // TCP port 0
    EXPECT_EQ(ReadRegister(kDev, 20145), 0x0D0B);
    // Only line 0: the defaults.
    Spit(dir / "m.csv", header);
    files.ReadSettingFile3500((dir / "m.csv").string(), kDev);
    EXPECT_EQ(ReadRegister(kDev, 20144), 502);
    EXPECT_EQ(ReadRegister(kDev, 20138), 0xC0A8);
    // An SSID longer than its field is cut to 20 bytes and stops at the field.
    Spit(dir / "m.csv", header + Repeat(",", 68) + std::string(30, 'S') + ",pw\r\n");
    files.ReadSettingFile3500((dir / "m.csv").string(), kDev);
    EXPECT_EQ(ReadRegister(kDev, 20213), ('S' << 8) | 'S');
    EXPECT_EQ(ReadRegister(kDev, 20214), ('w' << 8) | 'p');  // the file holds the image's byte order
}

TEST_F(SettingFilesTest, CrLfAndLfFilesReadAlike) {
    Prepare3500();
    files.Fill3500FromDevice(kDev, false);
    ASSERT_TRUE(files.WriteSettingFile3500((dir / "crlf.csv").string()));
    const auto expected = Snapshot(kDev, k3500Area);
    std::string lf = Slurp(dir / "crlf.csv");
    for (size_t p; (p = lf.find("\r\n")) != std::string::npos;) lf.erase(p, 1);
    Spit(dir / "lf.csv", lf);
    Clear(kDev, k3500Area.start, k3500Area.count);
    files.ReadSettingFile3500((dir / "lf.csv").string(), kDev);
    EXPECT_EQ(Snapshot(kDev, k3500Area), expected);

    // A text column that ends the line keeps no CR.
    for (const char* end : {"\r\n", "\n"}) {
        Spit(dir / "t.csv", "h" + std::string(end) + Repeat(",", 68) + "Home" + end);
        files.ReadSettingFile3500((dir / "t.csv").string(), kDev);
        EXPECT_EQ(ReadRegister(kDev, 20206), 0) << end;
        EXPECT_EQ(ReadRegister(kDev, 20205), ('e' << 8) | 'm');  // "Home" in the image's byte order
        Spit(dir / "t.csv", "h" + std::string(end) + Repeat(",", 36) + "Room" + end);
        files.ReadSettingFile3600((dir / "t.csv").string(), kDev);
        EXPECT_EQ(ReadRegister(kDev, 20070), 0);
    }
}

// ---- writers and the loaded mark ---------------------------------------------

TEST_F(SettingFilesTest, AFailedWriteKeepsTheOldFile) {
    const fs::path file = dir / "keep.csv";
    Spit(file, "old");
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    const bool canWrite = ::access(dir.c_str(), W_OK) == 0;  // root writes anyway
    if (!canWrite) {
        EXPECT_FALSE(files.WriteSettingFile3500(file.string()));
        EXPECT_EQ(Slurp(file), "old");
    }
    fs::permissions(dir, fs::perms::owner_all);
    EXPECT_FALSE(files.WriteSettingFile3100((dir / "no" / "such" / "dir.csv").string()));
    EXPECT_FALSE(files.WriteSettingFile3600(dir.string(), kDev));  // a folder is no file
    ASSERT_TRUE(files.WriteSettingFile3500(file.string()));
    EXPECT_NE(Slurp(file), "old");
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, 1);  // no temporary file left behind
    // A missing file in a folder that does not exist: the read reports it and still
    // applies the defaults.
    Clear(kDev, 20144, 1);
    EXPECT_FALSE(files.ReadSettingFile3500((dir / "none" / "x.csv").string(), kDev));
    EXPECT_EQ(ReadRegister(kDev, 20144), 502);
}

TEST_F(SettingFilesTest, ReadsMarkTheDeviceExceptThe3600) {
    Spit(dir / "x.csv", "h\r\n");
    struct Case {
        const char* model;
        int expected;
    };
    for (const Case c : {Case{"3500", 1}, Case{"3100", 1}, Case{"3600", 0}}) {
        SCOPED_TRACE(c.model);
        g_bSettingLoaded[kDev].store(0);
        const std::string model = c.model;
        if (model == "3500") files.ReadSettingFile3500((dir / "x.csv").string(), kDev);
        if (model == "3100") files.ReadSettingFile3100((dir / "x.csv").string(), kDev);
        if (model == "3600") files.ReadSettingFile3600((dir / "x.csv").string(), kDev);
        EXPECT_EQ(g_bSettingLoaded[kDev].load(), c.expected);
    }
}

TEST_F(SettingFilesTest, A3600CreateFailureKeepsTheDeviceFeeders) {
    SetFloat3600(kDev, 20196 + 14, 0.5f);
    WriteRegister(kDev, 20196 + 30 * 71, 3);
    EXPECT_FALSE(files.ReadSettingFile3600((dir / "none" / "x.csv").string(), kDev));
    EXPECT_EQ(ReadRegister(kDev, 20196 + 30 * 71), 3);
    EXPECT_EQ(ReadRegister(kDev, 20016), 502);
    // With a creatable file the new file shows the device's feeders.
    ASSERT_TRUE(files.ReadSettingFile3600((dir / "new.csv").string(), kDev));
    EXPECT_EQ(SplitCrLf(Slurp(dir / "new.csv"))[3],
              "Feeder_01,0,0,0,0.00,0,0,0,0,0,0,0,0,0.00,0.500,0.00,0.00,0.00,");
    EXPECT_EQ(ReadRegister(kDev, 20196 + 30 * 71), 3);
}

}  // namespace

namespace {

TEST_F(SettingFilesTest, SavesFromTheOpenPagesCopies) {
    Prepare3500();
    // The 3500 page's copy: decoded, texts in character order, one unsent edit.
    SettingBlock3500Main& cache = SettingCache3500Entry(kDev);
    cache = Read3500PageSetting(kDev);
    cache[s3500::TCP_PORT] = 6000;
    files.Fill3500FromDevice(kDev, true);
    ASSERT_TRUE(files.WriteSettingFile3500((dir / "a.csv").string()));
    std::string line1 = SplitCrLf(Slurp(dir / "a.csv"))[1];
    EXPECT_EQ(line1.rfind("35,1,3,48,2,1,0,0,0,4,0,1,247,6000,", 0), 0u);
    EXPECT_NE(line1.find(",22900,-1,"), std::string::npos);
    EXPECT_NE(line1.find(",DEADBEEF,60,1,1,yMiWif,4pssowdr,"), std::string::npos);
    // Without the page the image's value is saved.
    files.Fill3500FromDevice(kDev, false);
    ASSERT_TRUE(files.WriteSettingFile3500((dir / "b.csv").string()));
    EXPECT_EQ(SplitCrLf(Slurp(dir / "b.csv"))[1].rfind("35,1,3,48,2,1,0,0,0,4,0,1,247,5020,", 0), 0u);

    // The 3600 page's copies.
    SettingCache3600MainEntry(kDev).fill(0);
    SettingCache3600MainEntry(kDev)[s3600::TCP_PORT] = 8502;
    SettingCache3600ConfigEntry(kDev).fill(0);
    SettingCache3600ConfigEntry(kDev)[s3600::FREQUENCY] = 1;
    files.Fill3600FromDevice(kDev, true);
    ASSERT_TRUE(files.WriteSettingFile3600((dir / "c.csv").string(), kDev));
    line1 = SplitCrLf(Slurp(dir / "c.csv"))[1];
    EXPECT_EQ(line1.rfind("0,0,8502,", 0), 0u);
    EXPECT_NE(line1.find(",0,,0,1,0,0,0,0,"), std::string::npos);  // after the empty cloud2 name: period, Freq 1
}

}  // namespace

// ---- files written by hand in the documented format ---------------------------

namespace {


// The registers 20120..21319 such a file gives: every register of the main block
// and of the 54 feeder records.
std::vector<uint16_t> Expected3500(const std::vector<uint16_t>& ssid, const std::vector<uint16_t>& password) {
    std::vector<uint16_t> r(k3500Area.count, 0);
    auto set = [&](int reg, uint16_t v) { r[static_cast<size_t>(reg - 20120)] = v; };
    const int regs[][2] = {
        {20132, 35},     {20123, 1},      {20124, 3},      {20122, 48},     {20125, 2},      {20126, 1},
        {20128, 4},      {20136, 1},      {20137, 247},    {20144, 5020},   {20147, 2},      {20148, 6},
        {20138, 0x0A00}, {20139, 0x01FE}, {20140, 0xC0A8}, {20141, 0x0001}, {20142, 0xFFFF}, {20143, 0xF000},
        {20145, 0x0D0B}, {20146, 0x0600},  // the Mac columns are not read: the defaults
        {20158, 0},      {20159, 22900},  {20160, 0xFFFF}, {20161, 0xFFFF}, {20154, 0},      {20155, 455},
        {20162, 0},      {20163, 1757},   {20166, 60},     {20164, 0x0001}, {20165, 0x86A0}, {20167, 30},
        {20156, 0},      {20157, 15},     {20168, 9},      {20174, 30},     {20175, 70},     {20176, 85},
        {20177, 95},     {20129, 1},      {20130, 1},      {20131, 65535},  {20151, 2},      {20152, 255},
        {20153, 1234},   {20238, 1},      {20239, 1},      {20180, 0x0001}, {20181, 0xE240}, {20182, 0x0001},
        {20183, 0x1170}, {20184, 0xDEAD}, {20185, 0xBEEF}, {20186, 0},      {20187, 60},     {20202, 1},
        {20203, 1},      {20224, 0xAC10}, {20225, 0x0102}, {20226, 1},      {20227, 2},      {20228, 3},
        {20229, 4},      {20230, 0x0808}, {20231, 0x0404}, {20232, 8080},   {20233, 8081},   {20234, 0x0102},
        {20235, 0x0304}, {20236, 0x0506}, {20237, 0x0708}, {20178, 2},      {20179, 1}};
    for (const auto& p : regs) set(p[0], static_cast<uint16_t>(p[1]));
    for (size_t i = 0; i < ssid.size(); ++i) set(20204 + static_cast<int>(i), ssid[i]);
    for (size_t i = 0; i < password.size(); ++i) set(20214 + static_cast<int>(i), password[i]);
    for (int f = 0; f < 54; ++f) {
        const int base = 20240 + 20 * f;
        const uint16_t words[17] = {static_cast<uint16_t>(f % 12), static_cast<uint16_t>(f == 3 ? 0 : 100 + f), 2, 3,
                                    static_cast<uint16_t>(f + 1), 0, 54, static_cast<uint16_t>(f * 7 + 1), 120, 95,
                                    0, 0, 1, 3, static_cast<uint16_t>(f), 2, 1};
        for (int w = 0; w < 17; ++w) set(base + w, words[w]);
    }
    return r;
}

std::string HandFile3500(const std::string& ssid, const std::string& password, const std::string& eol) {
    std::string t = kHandHeader3500 + eol;
    t += "35,1,3,48,2,1,0,0,0,4,0,1,247,5020,2,6,10,0,1,254,192,168,0,1,255,255,240,0,13,11,6,0,"
         "22900,-1,0,0,0,0,0,0,0,45.5,175.7,60,10000.0,30,0.00,1.5,9,0,30,70,85,95,1,1,65535,2,25.5,123.4,"
         "1,1,123456,70000,DEADBEEF,60,1,1," +
         ssid + "," + password +
         ",172,16,1,2,0,1,0,2,0,3,0,4,8,8,4,4,8080,8081,1,2,3,4,5,6,7,8,2,1," + eol;
    t += kHandFeederHeader3500 + eol;
    t += "Input,,,,,,,,0,123.45,1,4,5,,," + eol;
    for (int f = 0; f < 54; ++f) {
        char start[16];
        std::snprintf(start, sizeof start, "%d.%03d", (f * 7 + 1) / 1000, (f * 7 + 1) % 1000);
        // Feeder 4 stores a 1st CT ratio of 0, which the format writes as "50"; the
        // file here says 0, which reads back as 0 and then saves as "50".
        t += "Feeder_" + std::string(f < 9 ? "0" : "") + std::to_string(f + 1) + "," + std::to_string(f % 12) + "," +
             (f == 3 ? "0" : std::to_string(100 + f)) + ",2,3," + std::to_string(f + 1) + ",0,54," + start +
             ",120.00,1,3," + std::to_string(f) + ",0,0,2,1,95.00," + eol;
    }
    return t;
}

uint16_t HighFirst(char a, char b) {
    return static_cast<uint16_t>((static_cast<unsigned char>(a) << 8) | static_cast<unsigned char>(b));
}

TEST_F(SettingFilesTest, HandWritten3500FilesLoadEveryRegisterAndSaveTheSameBytes) {
    struct Case {
        const char* name;
        std::string ssidInFile;  // the bytes as the image holds them, low byte first
        std::string passwordInFile;
        std::vector<uint16_t> ssid;  // registers 20204.. (first character high)
        std::vector<uint16_t> password;
    };
    const Case cases[] = {
        {"even lengths", "yMiWif21", "4pssowdr", {HighFirst('M', 'y'), HighFirst('W', 'i'), HighFirst('f', 'i'),
                                                  HighFirst('1', '2'), 0},
         {HighFirst('p', '4'), HighFirst('s', 's'), HighFirst('w', 'o'), HighFirst('r', 'd'), 0}},
        // "MyWifi1" and "x": the odd last character sits high in its register, the
        // low byte ends the text.
        {"odd lengths", "yMiWif1", "x", {HighFirst('M', 'y'), HighFirst('W', 'i'), HighFirst('f', 'i'),
                                          HighFirst('1', 0)},
         {HighFirst('x', 0)}},
        {"full fields and empty", "badcfehgjilknmporqts", "",
         {HighFirst('a', 'b'), HighFirst('c', 'd'), HighFirst('e', 'f'), HighFirst('g', 'h'), HighFirst('i', 'j'),
          HighFirst('k', 'l'), HighFirst('m', 'n'), HighFirst('o', 'p'), HighFirst('q', 'r'), HighFirst('s', 't')},
         {0}},
        {"19 characters", "badcfehgjilknmporqs", "ab",
         {HighFirst('a', 'b'), HighFirst('c', 'd'), HighFirst('e', 'f'), HighFirst('g', 'h'), HighFirst('i', 'j'),
          HighFirst('k', 'l'), HighFirst('m', 'n'), HighFirst('o', 'p'), HighFirst('q', 'r'), HighFirst('s', 0)},
         {HighFirst('b', 'a'), 0}},
    };
    for (const Case& c : cases) {
        for (const char* eol : {"\r\n", "\n"}) {
            SCOPED_TRACE(std::string(c.name) + (eol[0] == '\r' ? " CR LF" : " LF"));
            const std::string text = HandFile3500(c.ssidInFile, c.passwordInFile, eol);
            Spit(dir / "hand.csv", text);
            Clear(kDev, k3500Area.start, k3500Area.count, 0x5A5A);
            CMeterSettingFiles loader;
            ASSERT_TRUE(loader.ReadSettingFile3500((dir / "hand.csv").string(), kDev));
            EXPECT_EQ(Snapshot(kDev, k3500Area), Expected3500(c.ssid, c.password));
            EXPECT_EQ(loader.m_CsvInput3500[0] | (loader.m_CsvInput3500[1] << 16), 12345);
            EXPECT_EQ(loader.m_CsvInput3500[2], 1);
            EXPECT_EQ(loader.m_CsvInput3500[20], 4);
            EXPECT_EQ(loader.m_CsvInput3500[21], 5);
            // The 3512 page shows the texts in character order.
            const SettingBlock3500Main page = Read3500PageSetting(kDev);
            std::string shown;
            for (int i = 0; i < 20; ++i) {
                const uint16_t w = page[static_cast<size_t>(s3500::WIFI_SSID + i / 2)];
                const char ch = static_cast<char>(i % 2 == 0 ? (w & 0xFF) : (w >> 8));
                if (ch == '\0') break;
                shown.push_back(ch);
            }
            std::string expectedShown;
            for (uint16_t w : c.ssid) {
                if ((w >> 8) == 0) break;
                expectedShown.push_back(static_cast<char>(w >> 8));
                if ((w & 0xFF) == 0) break;
                expectedShown.push_back(static_cast<char>(w & 0xFF));
            }
            EXPECT_EQ(shown, expectedShown);

            // Load then save: the same bytes (CR LF), but for the one 1st CT ratio
            // of 0 that the format writes as "50".
            loader.Fill3500FromDevice(kDev, false);
            ASSERT_TRUE(loader.WriteSettingFile3500((dir / "saved.csv").string()));
            std::string expected = HandFile3500(c.ssidInFile, c.passwordInFile, "\r\n");
            const std::string zeroCt = "Feeder_04,3,0,";
            expected.replace(expected.find(zeroCt), zeroCt.size(), "Feeder_04,3,50,");
            EXPECT_EQ(Slurp(dir / "saved.csv"), expected);
        }
    }
}

}  // namespace

// ---- permissions, folders and links, as an unprivileged user ------------------

namespace {

enum class Outcome { Loaded, Unreadable, Other };

struct FileKind {
    const char* name;
    Area area;  // the registers a read may change
    std::function<bool(CMeterSettingFiles&, const std::string&)> write;
    std::function<Outcome(CMeterSettingFiles&, const std::string&)> read;
};

Outcome OutcomeOf(const SettingFileResult& r) {
    if (r.status == SettingFileResult::Status::Loaded) return Outcome::Loaded;
    if (r.status == SettingFileResult::Status::Unreadable) return Outcome::Unreadable;
    return Outcome::Other;
}

const FileKind kKinds[] = {
    {"3500", k3500Area, [](CMeterSettingFiles& f, const std::string& p) { return f.WriteSettingFile3500(p); },
     [](CMeterSettingFiles& f, const std::string& p) { return OutcomeOf(f.ReadSettingFile3500(p, kDev)); }},
    {"3100", k3100Area, [](CMeterSettingFiles& f, const std::string& p) { return f.WriteSettingFile3100(p); },
     [](CMeterSettingFiles& f, const std::string& p) { return OutcomeOf(f.ReadSettingFile3100(p, kDev)); }},
    {"3600", k3600Area, [](CMeterSettingFiles& f, const std::string& p) { return f.WriteSettingFile3600(p, kDev); },
     [](CMeterSettingFiles& f, const std::string& p) { return OutcomeOf(f.ReadSettingFile3600(p, kDev)); }},
    {"motor", Area{0, 600},
     [](CMeterSettingFiles&, const std::string& p) { return WriteMotorSettingFile(p, kDev, {}); },
     [](CMeterSettingFiles&, const std::string& p) {
         return ReadMotorSettingFile(p, kDev, {}) ? Outcome::Loaded : Outcome::Unreadable;
     }},
};

mode_t ModeOf(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? st.st_mode : 0;
}

std::string Check(bool ok, const std::string& what) { return ok ? std::string() : what + "; "; }

TEST_F(SettingFilesTest, UnreadableReadOnlyAndLinkedFilesAsAnUnprivilegedUser) {
    fs::permissions(dir, fs::perms::all);  // nobody may pass through
    for (const FileKind& k : kKinds) {
        SCOPED_TRACE(k.name);
        // A real file of the kind, written by us as the starting point.
        const fs::path sample = dir / "sample.csv";
        ASSERT_TRUE(k.write(files, sample.string()));
        const std::string original = Slurp(sample) + "\r\n";  // a byte more than we would write
        const std::vector<uint16_t> image(Snapshot(kDev, k.area));

        // Unreadable: root's file, mode 0600, and a folder of that name.
        const fs::path locked = dir / "locked.csv";
        Spit(locked, original);
        ::chmod(locked.c_str(), 0600);
        const fs::path folder = dir / "folder.csv";
        fs::create_directory(folder);
        EXPECT_EQ(test::RunAsNobody([&] {
                      std::string e;
                      CMeterSettingFiles f;
                      for (const fs::path& p : {locked, folder}) {
                          e += Check(k.read(f, p.string()) == Outcome::Unreadable, p.filename().string() + " read");
                          e += Check(Snapshot(kDev, k.area) == image, p.filename().string() + " image changed");
                          e += Check(g_bSettingLoaded[kDev].load() == 0, "marked as loaded");
                          e += Check(!k.write(f, p.string()), p.filename().string() + " written");
                      }
                      return e;
                  }),
                  "");
        EXPECT_TRUE(Slurp(locked) == original) << "locked changed";
        EXPECT_EQ(ModeOf(locked) & 07777, 0600u);
        EXPECT_TRUE(fs::is_directory(folder));

        // A read-only file in a folder nobody may write, and a file nobody may write
        // in a read-only folder: both are read, neither is replaced.
        const fs::path own = dir / (std::string("own-") + k.name);
        fs::create_directory(own);
        test::OwnByNobody(own, 0755);
        const fs::path readOnly = own / "ro.csv";
        Spit(readOnly, original);
        test::OwnByNobody(readOnly, 0444);
        const fs::path roFolder = dir / (std::string("rofolder-") + k.name);
        fs::create_directory(roFolder);
        const fs::path inRoFolder = roFolder / "f.csv";
        Spit(inRoFolder, original);
        test::OwnByNobody(inRoFolder, 0644);
        test::OwnByNobody(roFolder, 0555);
        EXPECT_EQ(test::RunAsNobody([&] {
                      std::string e;
                      CMeterSettingFiles f;
                      for (const fs::path& p : {readOnly, inRoFolder}) {
                          e += Check(k.read(f, p.string()) == Outcome::Loaded, p.filename().string() + " not read");
                          e += Check(!k.write(f, p.string()), p.filename().string() + " replaced");
                      }
                      return e;
                  }),
                  "");
        EXPECT_TRUE(Slurp(readOnly) == original) << "readOnly changed";
        EXPECT_EQ(ModeOf(readOnly) & 07777, 0444u);
        EXPECT_TRUE(Slurp(inRoFolder) == original) << "inRoFolder changed";
        EXPECT_EQ(std::distance(fs::directory_iterator(roFolder), {}), 1);  // no temporary left

        // A symbolic link: the write goes to its target, which keeps its mode; the
        // link stays a link.
        const fs::path target = own / "target.csv";
        Spit(target, original);
        test::OwnByNobody(target, 0640);
        const fs::path link = own / "link.csv";
        fs::create_symlink("target.csv", link);
        EXPECT_EQ(test::RunAsNobody([&] {
                      CMeterSettingFiles f;
                      std::string e = Check(k.write(f, link.string()), "not written through the link");
                      e += Check(k.read(f, link.string()) == Outcome::Loaded, "not read through the link");
                      return e;
                  }),
                  "");
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(ModeOf(target) & 07777, 0640u);
        EXPECT_TRUE(Slurp(target) + "\r\n" == original) << "the target holds the file written";
        fs::permissions(roFolder, fs::perms::owner_all);
    }
}

// Not a regular file, or larger than any setting file: refused unread.
TEST_F(SettingFilesTest, DevicesAndHugeFilesAreRefusedUnread) {
    const fs::path huge = dir / "huge.csv";
    Spit(huge, std::string(MAX_SETTING_FILE_BYTES + 1, ','));
    for (const std::string& path : {std::string("/dev/zero"), huge.string()}) {
        SCOPED_TRACE(path);
        const SettingFileResult r = files.ReadSettingFile3500(path, kDev);
        EXPECT_EQ(r.status, SettingFileResult::Status::Unreadable);
        EXPECT_FALSE(r.reason.empty());
        EXPECT_FALSE(ReadMotorSettingFile(path, kDev, {}));
    }
    EXPECT_EQ(fs::file_size(huge), MAX_SETTING_FILE_BYTES + 1);
    EXPECT_EQ(g_bSettingLoaded[kDev].load(), 0);
}

}  // namespace

// ---- 3100 and 3600 files written by hand ----------------------------------------

namespace {

struct ExpectedArea {
    Area area;
    std::vector<uint16_t> regs;
    ExpectedArea(Area a, uint16_t fill) : area(a), regs(static_cast<size_t>(a.count), fill) {}
    void Set(int reg, uint16_t v) { regs[static_cast<size_t>(reg - area.start)] = v; }
    void SetLowFirst(int reg, uint32_t v) {
        Set(reg, static_cast<uint16_t>(v));
        Set(reg + 1, static_cast<uint16_t>(v >> 16));
    }
    void SetHighFirst(int reg, uint32_t v) {
        Set(reg, static_cast<uint16_t>(v >> 16));
        Set(reg + 1, static_cast<uint16_t>(v));
    }
    // A text with its first character in the low byte, then a zero byte.
    void SetTextLowFirst(int reg, const std::string& text) {
        for (size_t i = 0; i <= text.size() && i < 32; ++i) {
            const uint16_t b = i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
            uint16_t& w = regs[static_cast<size_t>(reg + static_cast<int>(i / 2) - area.start)];
            w = (i % 2 == 0) ? static_cast<uint16_t>((w & 0xFF00) | b) : static_cast<uint16_t>((w & 0x00FF) | (b << 8));
        }
    }
};

std::string Join(const std::vector<std::string>& lines, const std::string& eol) {
    std::string t;
    for (const std::string& l : lines) t += l + eol;
    return t;
}

std::string Two(int f) { return (f < 9 ? "0" : "") + std::to_string(f + 1); }

// Quarters and halves only, so every decimal in the files is exact in binary.
const char* const kQuarter[] = {"0.25", "0.50", "0.75", "1.00"};

std::vector<std::string> Hand3100() {
    std::vector<std::string> l;
    l.push_back("Model,Frequency,Wiring,FeederCount,DO Alarm,DO Reset,Ext_DI,Ext_DO,Ext_AI,Ext_ZCT,Ext_DO Use,"
                "Protocol,Device ID,TCP Port,485 Port,Baudrate,IP 1,IP 2,IP 3,IP 4,Gateway 1,Gateway 2,Gateway 3,"
                "Gateway 4,Subnet 1,Subnet 2,Subnet 3,Subnet 4,Mac 1,Mac 2,Mac 3,Mac 4,"
                "1st PT,2nd PT,1st CT,AI Type 1,Min Temp 1,Max Temp 1,AI Type 2,Min Temp 2,Max Temp 2,Alarm,"
                "Sag Level,Sag Period,Swell Level,Swell Period,Starting Current,Deadband,Overcurrent Delay Time,"
                "Target Power,Demand Time,Alarm Level 1,Alarm Level 2,Alarm Level 3,PF Sign,VA Type,"
                "Demand UpdateTime,incomingMode,");
    l.push_back("3,1,2,64,1,2,3,4,5,6,7,1,17,503,1,4,10,0,1,2,0,1,0,2,0,3,0,4,13,11,6,0,"
                "22000,110,-2147483648,1,-100,150,2,-1,99,45.5,180.1,60,239.9,61,0.25,1.5,7,500,30,81,91,101,"
                "1,1,30,1,");
    l.push_back("FeederNum,Type,1st CT ratio,2nd CT ratio,CT Turn ratio,Ch1,Ch2,Ch3,Starting Cur,OC_Level,"
                "AlarmUse,DO_ID,DO_Point,LED X,LED Y,CT Type,CT wire Length");
    l.push_back("Input,,,,,,,,0.25,123.45,1,4,5,,,");
    for (int f = 0; f < 99; ++f)
        l.push_back("Feeder_" + Two(f) + "," + std::to_string(f % 5) + ",75,1,2,3,4,5," + kQuarter[f % 4] + ",80." +
                    std::string(f % 2 ? "50" : "25") + ",1,9," + std::to_string(f) + "," + std::to_string(1 + f % 16) +
                    "," + std::to_string(1 + f % 6) + ",1," + std::to_string(100000 + f) + ",");
    return l;
}

ExpectedArea Expected3100() {
    ExpectedArea e(k3100Area, 0);
    const int regs[][2] = {{10000, 3},      {10002, 1},      {10003, 2},  {10001, 64},    {10007, 1},   {10008, 2},
                           {10004, 3},      {10005, 4},      {10006, 5},  {10023, 6},     {10009, 7},   {10010, 1},
                           {10011, 17},     {10018, 503},    {10021, 1},  {10022, 4},     {10012, 0x0A00},
                           {10013, 0x0102}, {10014, 1},      {10015, 2},  {10016, 3},     {10017, 4},
                           {10019, 0x0D0B}, {10020, 0x0600}, {10030, 1},  {10031, 0xFF9C}, {10032, 150},
                           {10033, 2},      {10034, 0xFFFF}, {10035, 99}, {10036, 455},   {10050, 60},  {10051, 61},
                           {10053, 25},     {10052, 15},     {10075, 7},  {10070, 500},   {10071, 30},  {10072, 81},
                           {10073, 91},     {10074, 101},    {10056, 1},  {10057, 1},     {10058, 1}};
    for (const auto& r : regs) e.Set(r[0], static_cast<uint16_t>(r[1]));
    e.SetHighFirst(10040, 22000);
    e.SetHighFirst(10042, 110);
    e.SetHighFirst(10044, 0x80000000u);
    e.SetHighFirst(10046, 1801);  // low 16 bits, zero-extended
    e.SetHighFirst(10048, 2399);
    e.SetHighFirst(10090, 12345);
    e.Set(10092, 1);
    e.Set(10110, 4);
    e.Set(10111, 5);
    for (int f = 0; f < 99; ++f) {
        const int b = 10120 + 40 * f;
        const uint16_t words[14] = {static_cast<uint16_t>(f % 5), 75, 3, 4, 5, static_cast<uint16_t>(25 * (f % 4 + 1)),
                                    0, static_cast<uint16_t>(f % 2 ? 8050 : 8025), static_cast<uint16_t>(1 + f % 16),
                                    static_cast<uint16_t>(1 + f % 6), 1, 1, 2, 1};
        for (int w = 0; w < 14; ++w) e.Set(b + w, words[w]);
        e.SetHighFirst(b + 14, 100000u + static_cast<uint32_t>(f));
        e.Set(b + 28, 9);
        e.Set(b + 29, static_cast<uint16_t>(f));
    }
    return e;
}

const float kMainFloats[] = {12.5f, 0.25f, 220.0f, -3.75f, 1000.5f};

std::vector<std::string> Hand3600() {
    std::vector<std::string> l;
    l.push_back("Modbus Protocol,Device ID,Modbus TCP Port,485 port,485 baudrate,DHCP use,"
                "IP 1,IP 2,IP 3,IP 4,GW 1,GW 2,GW 3,GW 4,SM 1,SM 2,SM 3,SM 4,DNS1 1,DNS1 2,DNS1 3,DNS1 4,DNS2 1,"
                "DNS1 2,DNS1 3,DNS1 4,SNTP use,SNTP Timezone,SNTP IP 1,SNTP IP 2,SNTP IP 3,SNTP IP 4,"
                "Server domain name,SITE ID,Device ID,sampling period,Device Name,"
                "cloud1 USE,cloud1 PORT, cloud1 IP1,cloud1 IP2,cloud1 IP3,cloud1 IP4, cloud1 Host Name,"
                "cloud2 USE,cloud2 PORT, cloud2 IP1,cloud2 IP2,cloud2 IP3,cloud2 IP4, cloud2 Host Name,"
                "data Updata preiod,Freq, Wiring Mode,Feeder Count,PF Sign,PT 1,PT 2,VA Type,Sag Level(%),"
                "Sag Cycle(1/2 cycle),Swell Level(%),Swell Cycle(1/2 cycle),OC Cycle,Demand Time,Noload_Time,"
                "deadband(%),Noload_Freq,Noload_Volt,Nominal Volt,Nominal Temp,DO Select,DO Reset,");
    l.push_back("1,247,5020,2,6,1,10,0,1,2,10,0,1,254,255,255,255,0,8,8,8,8,8,8,4,4,1,9,203,248,240,140,"
                "pool.ntp.org,123456,-2,5,Panel A-3,1,8883,52,1,2,3,iot.example.com,0,0,10,1,2,3,,15,"
                "1,3,72,1,22900,110,1,90,10,110,10,5,15,60,12.50,0.25,220.00,-3.75,1000.50,1,2,");
    l.push_back("NUM, type,CT Turn ratio,CT Type,CT 1,CT 2,CT CH #1,CT CH #2,CT CH #3,CT1 Direction,CT2 Direction,"
                "CT3 Direction,CT Wire Length,rated Current,starting current,Trip Level,trip Ig level,target Demand W");
    for (int f = 0; f < 72; ++f)
        l.push_back("Feeder_" + Two(f) + "," + std::to_string(f % 8) + ",2,1,100.50,5," + std::to_string(f) + "," +
                    std::to_string(f + 1) + "," + std::to_string(f + 2) + ",1,0,1," + std::to_string(30 + f) +
                    ",95.50,0.125,120.25,30.75,5000.00,");
    return l;
}

ExpectedArea Expected3600() {
    ExpectedArea e(k3600Area, 0);
    const int first[] = {1, 247, 5020, 2, 6, 1, 10, 0, 1, 2, 10, 0, 1, 254, 255, 255, 255, 0,
                         8, 8,   8,    8, 8, 8, 4,  4, 1, 9, 203, 248, 240, 140};
    for (int i = 0; i < 32; ++i) e.Set(20014 + i, static_cast<uint16_t>(first[i]));
    e.SetTextLowFirst(20046, "pool.ntp.org");
    e.SetLowFirst(20062, 123456);
    e.SetLowFirst(20064, 0xFFFFFFFEu);
    e.Set(20066, 5);
    e.SetTextLowFirst(20068, "Panel A-3");
    const int cloud[] = {1, 8883, 52, 1, 2, 3};
    for (int i = 0; i < 6; ++i) e.Set(20084 + i, static_cast<uint16_t>(cloud[i]));
    e.SetTextLowFirst(20090, "iot.example.com");
    const int cloud2[] = {0, 0, 10, 1, 2, 3};
    for (int i = 0; i < 6; ++i) e.Set(20106 + i, static_cast<uint16_t>(cloud2[i]));
    e.Set(20128, 15);
    const int config[] = {1, 3, 72, 1};
    for (int i = 0; i < 4; ++i) e.Set(20142 + i, static_cast<uint16_t>(config[i]));
    e.SetLowFirst(20146, 22900);
    e.SetLowFirst(20148, 110);
    const int more[] = {1, 90, 10, 110, 10, 5, 15, 60};
    for (int i = 0; i < 8; ++i) e.Set(20150 + i, static_cast<uint16_t>(more[i]));
    for (int i = 0; i < 5; ++i) e.SetLowFirst(20158 + 2 * i, std::bit_cast<uint32_t>(kMainFloats[i]));
    e.Set(20168, 1);
    e.Set(20169, 2);
    for (int r = 20180; r < 20196; ++r) e.Set(r, 0x5A5A);  // between the blocks: never touched
    for (int f = 0; f < 72; ++f) {
        const int b = 20196 + 30 * f;
        e.Set(b, static_cast<uint16_t>(f % 8));
        e.Set(b + 1, 2);
        e.Set(b + 2, 1);
        e.SetLowFirst(b + 4, std::bit_cast<uint32_t>(100.5f));
        const int words[] = {5, f, f + 1, f + 2, 1, 0, 1, 30 + f};
        for (int w = 0; w < 8; ++w) e.Set(b + 6 + w, static_cast<uint16_t>(words[w]));
        e.SetLowFirst(b + 20, std::bit_cast<uint32_t>(95.5f));
        e.SetLowFirst(b + 14, std::bit_cast<uint32_t>(0.125f));
        e.SetLowFirst(b + 16, std::bit_cast<uint32_t>(120.25f));
        e.SetLowFirst(b + 22, std::bit_cast<uint32_t>(30.75f));
        e.SetLowFirst(b + 18, std::bit_cast<uint32_t>(5000.0f));
    }
    return e;
}

TEST_F(SettingFilesTest, HandWritten3100And3600FilesLoadEveryRegisterAndSaveTheSameBytes) {
    struct Case {
        const char* model;
        std::vector<std::string> lines;
        ExpectedArea expected;
    };
    const Case cases[] = {{"3100", Hand3100(), Expected3100()}, {"3600", Hand3600(), Expected3600()}};
    ASSERT_EQ(cases[0].lines.size(), 103u);
    ASSERT_EQ(cases[1].lines.size(), 75u);
    for (const Case& c : cases) {
        for (const char* eol : {"\r\n", "\n"}) {
            SCOPED_TRACE(std::string(c.model) + (eol[0] == '\r' ? " CR LF" : " LF"));
            Spit(dir / "hand.csv", Join(c.lines, eol));
            Clear(kDev, c.expected.area.start, c.expected.area.count, 0x5A5A);
            CMeterSettingFiles loader;
            const std::string model = c.model;
            if (model == "3100") {
                ASSERT_TRUE(loader.ReadSettingFile3100((dir / "hand.csv").string(), kDev));
            } else {
                ASSERT_TRUE(loader.ReadSettingFile3600((dir / "hand.csv").string(), kDev));
            }
            const std::vector<uint16_t> got = Snapshot(kDev, c.expected.area);
            for (size_t i = 0; i < got.size(); ++i)
                EXPECT_EQ(got[i], c.expected.regs[i]) << "register " << c.expected.area.start + static_cast<int>(i);

            // Load then save gives the same bytes.
            bool saved = false;
            if (model == "3100") {
                loader.Fill3100FromDevice(kDev);
                saved = loader.WriteSettingFile3100((dir / "saved.csv").string());
            } else {
                loader.Fill3600FromDevice(kDev, false);
                saved = loader.WriteSettingFile3600((dir / "saved.csv").string(), kDev);
            }
            ASSERT_TRUE(saved);
            const auto savedLines = SplitCrLf(Slurp(dir / "saved.csv"));
            ASSERT_EQ(savedLines.size(), c.lines.size());
            for (size_t n = 0; n < c.lines.size(); ++n) EXPECT_EQ(savedLines[n], c.lines[n]) << "line " << n;
            EXPECT_TRUE(Slurp(dir / "saved.csv") == Join(c.lines, "\r\n"));
        }
    }
}

}  // namespace
