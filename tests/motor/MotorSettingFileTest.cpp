// The motor monitors' setting file: exact text, the reader's conversions, a round
// trip through a real file and malformed input.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "comm/DeviceState.h"
#include "settingfiles/MotorSettingFile.h"
#include "support/MotorTestSupport.h"
#include "support/RegisterTables.h"
#include "support/TempFolder.h"

namespace {

constexpr int kDevice = 9;

MotorSettingLists Lists() { return motortest::SettingFileLists(); }

// Splits at CR LF so that the index of an element is its line number in the file: two terminators
// in a row give an empty element, and the last one adds none. The text has to be empty or end in
// CR LF, because the next start is computed from the terminator just found.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find("\r\n", at);
        out.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

// A file whose line n carries value and every other line is empty.
std::string FileWithLine(int n, const std::string& value) {
    std::string text;
    // Lines count from 0, so n = 8 puts eight empty lines ahead of the one with the value. The
    // position alone picks the setting; g and k are placeholders that serve for any line.
    for (int i = 0; i < n; ++i) text += "\r\n";
    return text + "g,k," + value + "\r\n";
}

// Fills the device with values picked for what the writer does to them, not only for plain
// copying: 1234 in register 82 becomes 1.2, and a class of 31 in register 99 becomes 0. The tests
// that need an exact round trip overwrite such values afterwards.
void PrepareImage() {
    motortest::ClearDevice(kDevice);
    WriteRegister(kDevice, 69, 1);
    motortest::PutFloat(kDevice, 70, 12.5f);
    PutRegisters(kDevice, {
        {72, 7},  // beyond the list
        {73, 0x0145}, {82, 1234}, {93, 2}, {94, 0x0005}, {97, 25}, {99, 31},
    });
    // Two's complement over registers 100 and 101. In thousandths this is -1.55, which the file
    // shows as -1.5: the second decimal is cut, not rounded.
    motortest::PutU32(kDevice, 100, static_cast<uint32_t>(-1550));
    motortest::PutU32(kDevice, 106, static_cast<uint32_t>(-20));
    motortest::PutFloat(kDevice, 284, 12.9f);
    motortest::PutFloat(kDevice, 298, -3.7f);  // connection, an integer line
    // The address is stored with its last two octets first: 0x0A01 is 1 + 256 * 10 and 0xA8C0 is
    // 192 + 256 * 168, which together read 192.168.1.10.
    PutRegisters(kDevice, {{118, 7}, {120, 8}, {126, 0x0A01}, {127, 0xA8C0}});
}

class MotorSettingFile : public ::testing::Test {
protected:
    // Registers and tag states are global, so without this a test would start from what the
    // previous one left.
    void SetUp() override { ResetDeviceState(); }
};

TEST_F(MotorSettingFile, WritesTheLinesInTheirFormats) {
    PrepareImage();
    const std::string text = MotorSettingFileText(kDevice, Lists());
    const std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), 94u);
    const std::vector<std::string> first = {
        "Protection,Frequency,50 Hz",        "Protection,TCC,Definite",
        "Protection,CT ratio,12.5",          "Protection,Class,0",
        "Protection,Time to Run,0",          "Protection,Reset Type,Auto",
        "Protection,Restart Limit,0",        "Protection,AutoResetTime,-1.5",
        "Protection,Fail Safe,Enable",       "Protection,Current Reverse Phase,Disable",
        "Protection,Voltage Reverse Phase,Enable", "Protection,AlerMode #1,Enable",
        "Protection,AlerMode #2,Disable",    "Protection,AlerMode #3,Enable",
        "Protection,OverCurrent Threshold,0.0", "Protection,OverCurrent Duration,1.2",
    };
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(lines[i], first[i]) << i;
    const std::pair<size_t, const char*> later[] = {
        {20, "Protection,Stall Threshold,2.5"},       {26, "Protection,GroundFault Threshold,-20"},
        {27, "Protection,GroundFault Duration,0.0"},  {36, "Diagnostic,input_threshold,12.9"},
        {43, "Diagnostic,connection,-3"},             {87, "Diagnostic,sensor_calibration[5],0.0"},
        {88, "com setting,Modbus 485_ID,7"},          {89, "com setting,Modbus 485_Baudrate,115200"},
        {91, "com setting,ethernet_IP,192.168.1.10"},
    };
    for (const auto& [line, text] : later) EXPECT_EQ(lines[line], text) << line;
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

TEST_F(MotorSettingFile, ReadsEachLineIntoItsRegisters) {
    struct Case {
        int line;
        std::string value;
        int reg;
        uint16_t expected;
    };
    // The expected values pin the conversions. 700.0 times 1000 is 700000, which keeps its low 16
    // bits, 44640. 32.3 gives 32299 and 2.55 gives 25 because the scaled number is cut. -2 fills
    // two registers, the high word in 106 and the low in 107. An address with three octets repeats
    // the last, so 192.168.1 puts 0x0101 in 126.
    const Case cases[] = {
        {0, "50 hz", 69, 1},          {0, " 60 Hz", 69, 0},        {5, "AUTO", 93, 2},
        {5, "nothing", 93, 0},        {15, "1.2", 82, 1200},       {15, "700.0", 82, 44640},
        {7, "32.3", 101, 32299},      {3, "-1", 99, 0},            {3, "30", 99, 30},
        {20, "2.55", 97, 25},         {26, "-2", 107, 0xFFFE},     {26, "-2", 106, 0xFFFF},
        {88, "70000", 118, 70000 & 0xFFFF}, {89, "9600", 120, 3},  {91, "192.168.1.10", 126, 0x0A01},
        {91, "192.168.1.10", 127, 0xA8C0}, {91, "192.168.1", 126, 0x0101}, {4, "abc", 92, 0},
    };
    for (const Case& c : cases) {
        motortest::ClearDevice(kDevice);
        // A nonzero start value makes the cases that expect 0 prove a write, not just an untouched
        // register.
        WriteRegister(kDevice, c.reg, 0x5555);
        LoadMotorSettingText(kDevice, FileWithLine(c.line, c.value), Lists());
        EXPECT_EQ(ReadRegister(kDevice, c.reg), c.expected) << "line " << c.line << " value " << c.value;
    }
}

TEST_F(MotorSettingFile, BitsKeepTheirNeighboursAndAlertModeIsRebuilt) {
    motortest::ClearDevice(kDevice);
    WriteRegister(kDevice, 73, 0xFF00);
    WriteRegister(kDevice, 94, 0xFFF2);
    WriteRegister(kDevice, 90, 11);
    LoadMotorSettingText(kDevice,
                         FileWithLine(8, "Enable") /* line 8 */, Lists());
    EXPECT_EQ(ReadRegister(kDevice, 73), 0xFF01);
    std::string text(11, '\n');
    text += "a,b,Enable\na,b,Disable\na,b,Enable\n";  // lines 11..13, LF only
    LoadMotorSettingText(kDevice, text, Lists());
    EXPECT_EQ(ReadRegister(kDevice, 94), 5);
    EXPECT_EQ(ReadRegister(kDevice, 90), 11);  // lines 27 and 28 carry nothing
}

TEST_F(MotorSettingFile, RoundTripThroughAFileLeavesTheImageAsItWas) {
    PrepareImage();
    // From here on, values the file would alter give way to ones it can carry exactly: 1234 would
    // come back as 1200, -1550 as -1500 and class 31 as 0.
    WriteRegister(kDevice, 72, 2);              // a listed choice
    motortest::PutFloat(kDevice, 284, 12.5f);   // one decimal survives the file
    motortest::PutFloat(kDevice, 298, -3.0f);
    WriteRegister(kDevice, 99, 12);
    WriteRegister(kDevice, 82, 1200);
    motortest::PutU32(kDevice, 100, static_cast<uint32_t>(-1500));
    const auto before = CopyBlock<700>(kDevice, 0);

    const testsupport::TempFolder tmp("motor_setting_file");
    const std::filesystem::path& dir = tmp.path;
    const std::string path = (dir / "motor.csv").string();
    ASSERT_TRUE(WriteMotorSettingFile(path, kDevice, Lists()));
    ASSERT_TRUE(WriteMotorSettingFile(path, kDevice, Lists()));  // over an existing file
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);  // no temp file left

    // Both images start from a cleared device, so registers without a line in the file compare
    // equal and the others can only get their values from the file.
    motortest::ClearDevice(kDevice);
    ASSERT_TRUE(ReadMotorSettingFile(path, kDevice, Lists()));
    const auto after = CopyBlock<700>(kDevice, 0);
    for (int r = 0; r < 700; ++r) EXPECT_EQ(after[r], before[r]) << "register " << r;
    for (int tag : {3, 23, 30}) EXPECT_EQ(g_nTagState[kDevice][tag], 3) << tag;

    // A folder as the target and a missing source are both reported through the return value.
    EXPECT_FALSE(WriteMotorSettingFile(dir.string(), kDevice, Lists()));
    EXPECT_FALSE(ReadMotorSettingFile((dir / "missing.csv").string(), kDevice, Lists()));
}

TEST_F(MotorSettingFile, MalformedInputNeverCorruptsOtherSettings) {
    PrepareImage();
    motortest::PutU32(kDevice, 284, 0x7FC00000);  // NaN
    const auto before = CopyBlock<700>(kDevice, 0);
    // Empty text: nothing changes but the NaN pair, and the tags are raised.
    LoadMotorSettingText(kDevice, "", Lists());
    for (int tag : {3, 23, 30}) EXPECT_EQ(g_nTagState[kDevice][tag], 3);
    EXPECT_EQ(ReadRegister(kDevice, 284), 0);
    EXPECT_EQ(ReadRegister(kDevice, 285), 0);
    EXPECT_EQ(ReadRegister(kDevice, 69), before[69]);

    // Lines without commas, binary junk, huge numbers and 2,000 lines.
    std::string junk = "no commas here\r\n,,,,,,\r\n\x01\x02\xff,\xfe\r\na,b,99999999999999999999\r\n";
    for (int i = 0; i < 2000; ++i) junk += "x,y,1e308\r\n";
    LoadMotorSettingText(kDevice, junk, Lists());
    EXPECT_EQ(ReadRegister(kDevice, 69), 0);         // "no commas here" matches no entry
    EXPECT_EQ(ReadRegister(kDevice, 99), 0);          // a huge class is 0
    for (int r = 132; r < 264; ++r) EXPECT_EQ(ReadRegister(kDevice, r), before[r]) << r;
    for (int r = 432; r < 700; ++r) EXPECT_EQ(ReadRegister(kDevice, r), before[r]) << r;
}

}  // namespace

// A load marks as known only what the file's lines set whatever the device held: the
// individual ratios (no line carries them) stay unknown, so no Write sends them as
// the file's zeros; a bit line leaves the rest of its register to the device.
TEST_F(MotorSettingFile, ALoadMarksOnlyTheRegistersTheFileCarries) {
    PrepareImage();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "motor_setting_file_marks";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "motor.csv").string();
    ASSERT_TRUE(WriteMotorSettingFile(path, kDevice, Lists()));
    // Marks set while the image was prepared would satisfy the checks below without the load, so
    // they go first.
    ForgetKnownRegisters(kDevice);
    ASSERT_TRUE(ReadMotorSettingFile(path, kDevice, Lists()));
    std::filesystem::remove_all(dir);

    // PrepareImage gives 122 no value, yet it must be known: being carried by a line is what
    // counts, not holding something other than 0.
    for (int reg : {118, 120, 122}) EXPECT_TRUE(RegistersKnown(kDevice, reg, 1)) << reg;
    EXPECT_EQ(FirstUnknownRegister(kDevice, 418, 14), 418) << "the ratio block";
    for (int reg = 418; reg < 432; ++reg) EXPECT_FALSE(RegistersKnown(kDevice, reg, 1)) << reg;

    ForgetKnownRegisters(kDevice);
    LoadMotorSettingText(kDevice, FileWithLine(8, "Enable"), Lists());
    EXPECT_FALSE(RegistersKnown(kDevice, 73, 1)) << "one bit of 73 came from the file";
    ForgetKnownRegisters(kDevice);
}
