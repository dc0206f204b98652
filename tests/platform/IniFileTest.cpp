/*
 * Checks how ini text is read, edited in memory and saved. Most tests parse a literal or write
 * values, then compare what the getters or ToText return; the last two go through real files in a
 * temporary folder. Together they fix the rules callers depend on: either line end is read but CR
 * LF is written, names match without regard to case, and a missing key yields the caller's
 * default.
 */
#include "platform/IniFile.h"
#include "support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using orvi::IniFile;

namespace {

std::string ReadFile(const std::filesystem::path& p)
{
    // Binary mode, so that line ends are compared exactly as stored.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class IniFileFiles : public ::testing::Test {
protected:
    testsupport::TempFolder tmp{"inifile"};
    // Has to stay below tmp, because members are initialised in the order they are declared.
    const std::filesystem::path dir = tmp.path;
};

}  // namespace

TEST(IniFile, CrLfAndLfFilesReadTheSame)
{
    // The blanks around Name, after "Pump 1" and before Count are all dropped on reading. Mode
    // stands in both sections with different values to show that a lookup stays in its own
    // section.
    const char* lf = "[Dev]\nMode=Enable\nName = Pump 1 \n  Count=12\n[Other]\nMode=x\n";
    const char* crlf = "[Dev]\r\nMode=Enable\r\nName = Pump 1 \r\n  Count=12\r\n[Other]\r\nMode=x\r\n";
    for (const char* text : {lf, crlf}) {
        SCOPED_TRACE(text);
        IniFile ini;
        ini.Parse(text);
        EXPECT_EQ(ini.GetString("Dev", "Mode"), "Enable");  // never "Enable\r"
        EXPECT_EQ(ini.GetString("Dev", "Name"), "Pump 1");
        EXPECT_EQ(ini.GetInt("Dev", "Count", -1), 12);
        EXPECT_EQ(ini.GetString("Other", "Mode"), "x");
    }
    IniFile noFinalEol;
    // The last line ends in a lone CR, which must not become part of the value.
    noFinalEol.Parse("[Dev]\r\nMode=Enable\r");
    EXPECT_EQ(noFinalEol.GetString("Dev", "Mode"), "Enable");
}

TEST(IniFile, NamesMatchWithoutCaseAndPadding)
{
    IniFile ini;
    ini.Parse("[Device-1]\r\nTrend       =1\r\nDevice  Name=Meter\r\n[ORVI]\r\nfont  size=9\r\n");
    EXPECT_EQ(ini.GetInt("device-1", "TREND", 0), 1);
    EXPECT_EQ(ini.GetInt("Device-1", "Trend       ", 0), 1);
    EXPECT_EQ(ini.GetString("DEVICE-1", "device  name"), "Meter");
    EXPECT_EQ(ini.GetInt("Orvi", "FONT  Size", 0), 9);
    // Blanks inside a name are part of it.
    EXPECT_EQ(ini.GetString("Device-1", "Device Name", "none"), "none");
    EXPECT_EQ(ini.GetInt("Device-2", "Trend", 7), 7);
    EXPECT_TRUE(ini.HasSection("orvi"));
    EXPECT_FALSE(ini.HasSection("Device-2"));
}

TEST(IniFile, IntegersReadTheLeadingDigits)
{
    // Text without leading digits gives 0, not the default of 99. 4294967297 is 2^32 + 1 and wraps
    // to 1 in 32 bits.
    struct Case { const char* value; int expected; } cases[] = {
        {"42", 42}, {"-7", -7}, {"+15", 15}, {"12abc", 12}, {"abc", 0}, {"3.9", 3},
        {"0x10", 0}, {"-", 0}, {"  8  ", 8}, {"4294967297", 1},
    };
    for (const Case& c : cases) {
        IniFile ini;
        ini.Parse(std::string("[S]\nK=") + c.value + "\n");
        EXPECT_EQ(ini.GetInt("S", "K", 99), c.expected) << c.value;
    }
    IniFile ini;
    // An empty value counts as missing for GetInt, which returns the default, but GetString
    // returns it as the empty text it is.
    ini.Parse("[S]\nEmpty=\nNoEquals\n");
    EXPECT_EQ(ini.GetInt("S", "Missing", 99), 99);
    EXPECT_EQ(ini.GetInt("S", "Empty", 99), 99);
    EXPECT_EQ(ini.GetInt("S", "NoEquals", 99), 99);
    EXPECT_EQ(ini.GetString("S", "Empty", "d"), "");
    EXPECT_EQ(ini.GetString("S", "Missing", "d"), "d");
}

TEST(IniFile, StringsAreCutAt255)
{
    IniFile ini;
    const std::string longAscii(300, 'a');
    // 254 ASCII bytes, then a 3-byte character that would straddle the cut.
    const std::string straddle = std::string(254, 'b') + "\xEA\xB0\x80" + "tail";
    // Writing takes the long texts and the getter returns them cut. In B the character would end
    // at byte 257, so it is left out whole and 254 bytes remain. A default is cut in the same way.
    ini.WriteString("S", "A", longAscii);
    ini.WriteString("S", "B", straddle);
    EXPECT_EQ(ini.GetString("S", "A"), std::string(255, 'a'));
    EXPECT_EQ(ini.GetString("S", "B"), std::string(254, 'b'));
    EXPECT_EQ(ini.GetString("S", "Missing", longAscii), std::string(255, 'a'));
}

TEST(IniFile, WritesKeepOrderPaddingAndOneLinePerValue)
{
    IniFile ini;
    ini.Parse("; note\n[First]\nB=1\nA=2\n");
    // The blanks after the name are kept in the written text, though lookups ignore them.
    ini.WriteString("Second", "Trend       ", "0");
    ini.WriteInt("first", "a", -3);       // replaces A in place, spelled as written now
    // Each CR and LF in a value becomes a blank, so the value stays on one line and cannot open a
    // section of its own.
    ini.WriteString("First", "C", "x\r\n[Evil]\r\nK=1");
    ini.WriteInt("Third", "N", 5);
    // Removal ignores case too, and leaves no trace of the section in the text.
    ini.RemoveSection("THIRD");
    EXPECT_EQ(ini.ToText(),
              "; note\r\n[First]\r\nB=1\r\na=-3\r\nC=x  [Evil]  K=1\r\n[Second]\r\nTrend       =0\r\n");
    EXPECT_FALSE(ini.HasSection("Evil"));
}

TEST_F(IniFileFiles, SaveReplacesTheFileAndLoadReadsItBack)
{
    const auto path = dir / "a.ini";
    {
        std::ofstream(path, std::ios::binary) << "[Old]\r\nK=1\r\n";
    }
    std::filesystem::permissions(path, std::filesystem::perms(0640));
    IniFile ini;
    ini.WriteString("New", "Key ", "v");
    ASSERT_TRUE(ini.Save(path.string()));
    // The old section is gone because Save writes only what the object holds; it does not merge
    // with the file on disk.
    EXPECT_EQ(ReadFile(path), "[New]\r\nKey =v\r\n");
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0640));
    // Nothing but the target is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);

    IniFile back;
    ASSERT_TRUE(back.Load(path.string()));
    EXPECT_EQ(back.GetString("new", "key"), "v");
    EXPECT_FALSE(back.HasSection("Old"));
}

TEST_F(IniFileFiles, MissingFileLoadsEmptyAndUnwritablePathFails)
{
    IniFile ini;
    ini.WriteInt("S", "K", 1);
    // A failed Load also discards what the object held before, here K=1.
    EXPECT_FALSE(ini.Load((dir / "none.ini").string()));
    EXPECT_EQ(ini.ToText(), "");
    EXPECT_FALSE(ini.Load(dir.string()));  // a folder is not a profile

    // A path below a regular file cannot be created by any user, so this failure does not depend
    // on permissions.
    std::ofstream(dir / "plain") << "x";
    ini.WriteInt("S", "K", 1);
    EXPECT_FALSE(ini.Save((dir / "plain" / "a.ini").string()));
    EXPECT_FALSE(ini.Save(dir.string()));  // cannot replace a folder
    // Only "plain" is there: the failed saves left no temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
}
