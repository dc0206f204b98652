// Reading and showing setting texts: "%d" numbers, scaled values, hexadecimal,
// choice lists, IPv4 texts, and their independence of the user's locale.

#include <clocale>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "settings/SettingChoices.h"
#include "records/SettingText.h"
#include "settings/TimeZoneTable.h"

using namespace orvi;

namespace {

struct IntCase { const char* text; int32_t expected; };

TEST(SettingText, IntegersReadLikePercentD) {
    // Reading skips leading blanks, takes one sign and stops at the first character that is no
    // digit, so 3.9 gives 3 and a lone minus gives 0. Numbers out of range stop at the int32_t
    // limits instead of wrapping.
    const IntCase cases[] = {
        {"", 0},          {"abc", 0},   {"  42", 42},    {"-7", -7},     {"+5", 5},
        {"12abc", 12},    {"3.9", 3},   {"-", 0},        {"\t 8 ", 8},
        {"99999999999", std::numeric_limits<int32_t>::max()},
        {"-99999999999", std::numeric_limits<int32_t>::min()},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseIntText(c.text), c.expected) << '"' << c.text << '"';
}

struct BitsCase { const char* text; uint32_t expected; };

TEST(SettingText, ThirtyTwoBitFieldsTakeEveryUnsignedValue) {
    // The accepted range runs from the lowest int32_t to the highest uint32_t. -1 gives the same
    // bits as 4294967295, and numbers beyond either end stop there: 0x80000000 below, 0xFFFFFFFF
    // above.
    const BitsCase cases[] = {
        {"4294967295", 0xFFFFFFFFu}, {"-1", 0xFFFFFFFFu},           {"70000", 70000u},
        {"99999999999", 0xFFFFFFFFu}, {"-99999999999", 0x80000000u},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseInt32BitsText(c.text), c.expected) << c.text;
}

struct ScaledCase { const char* text; double factor; int32_t expected; };

TEST(SettingText, ScaledValuesTruncateTowardZero) {
    // 0.29 * 100 is 28.999999999999996 in doubles, so a plain cast would give 28, but 29 is
    // required. Real fractions are still cut toward zero: -1.25 * 10 is -12.5 and gives -12. A NaN
    // gives 0, and values out of range give the int32_t limits.
    const ScaledCase cases[] = {
        {"0.29", 100, 29},   {"1.5", 1000, 1500}, {"0.0004", 1000, 0}, {"-1.25", 10, -12},
        {"-0.19", 10, -1},   {"abc", 10, 0},      {"nan", 10, 0},      {"1e300", 10, std::numeric_limits<int32_t>::max()},
        {"-inf", 10, std::numeric_limits<int32_t>::min()},             {" 7000.0", 10, 70000},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseScaledText(c.text, c.factor), c.expected) << c.text;
}

TEST(SettingText, HexadecimalTexts) {
    const BitsCase cases[] = {
        {"1F", 0x1Fu}, {" 0xff", 0xFFu}, {"zz", 0u}, {"DEADBEEF", 0xDEADBEEFu}, {"123456789", 0xFFFFFFFFu},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseHexText(c.text), c.expected) << c.text;
    EXPECT_EQ(HexText(0xAB, 8), "000000AB");
}

TEST(SettingText, ChoicesByPositionAndUnknownTexts) {
    // This list uses the position as the value, and both directions fall back to the first entry:
    // an unknown text gives 0, and an index outside the list shows 60Hz.
    EXPECT_EQ(choices::kFrequency.ValueOf("50Hz"), 1);
    EXPECT_EQ(choices::kFrequency.ValueOf("70Hz"), 0);
    EXPECT_EQ(choices::kFrequency.TextOf(9), "60Hz");
    EXPECT_EQ(choices::kFrequency.TextOf(-1), "60Hz");
    // "Not Used " keeps its trailing blank: the text without it is in no entry.
    EXPECT_EQ(choices::kCloudUse.ValueOf("Not Used "), 0);
    EXPECT_EQ(choices::kCloudUse.ValueOf("MQTT"), 3);
    // Lists with their own values.
    EXPECT_EQ(choices::kChannelType3500.TextOf(2), "Hask TZR 9");
    EXPECT_EQ(choices::kChannelType3500.ValueOf("Hask TZR 18"), 4);
    // Fallbacks depend on the list: an unknown channel type gives 0, although Hask TZR 9 stands
    // for 2, while an unlisted demand time becomes 15 in both directions.
    EXPECT_EQ(choices::kChannelType3500.ValueOf("junk"), 0);
    EXPECT_EQ(choices::kDemandTime.ValueOf("20"), 15);
    EXPECT_EQ(choices::kDemandTime.TextOf(45), "15");
    EXPECT_EQ(choices::kDemandTime.TextOf(60), "60");
}

TEST(SettingText, TimeZoneTable) {
    // Labels and minutes are parallel lists of equal length. The sizes are asserted, not just
    // expected, because the lines below index into both.
    ASSERT_EQ(TimeZoneTable::Labels().size(), 38u);
    ASSERT_EQ(TimeZoneTable::Minutes().size(), 38u);
    EXPECT_STREQ(TimeZoneTable::Labels()[14], "UTC  00:00");
    EXPECT_STREQ(TimeZoneTable::Labels()[29], "UTC +09:00 KR");
    EXPECT_EQ(TimeZoneTable::Minutes()[23], 345);
    // The two lookups fall back differently: minutes that are not listed lead to entry 29, the KR
    // zone, while an unknown label gives -720, which is UTC -12:00.
    EXPECT_EQ(TimeZoneTable::IndexOfMinutes(100), 29);
    EXPECT_EQ(TimeZoneTable::IndexOfMinutes(-570), 3);
    EXPECT_EQ(TimeZoneTable::MinutesOfLabel("UTC +05:45"), 345);
    EXPECT_EQ(TimeZoneTable::MinutesOfLabel("UTC +09:00"), -720);  // the KR suffix is part of the label
    EXPECT_EQ(choices::kTimeZone.TextOf(100), "UTC +09:00 KR");
    EXPECT_EQ(choices::kTimeZone.ValueOf("nowhere"), -720);
}

struct IpCase { const char* text; MissingOctet rule; uint8_t a, b, c, d; };

TEST(SettingText, IPv4TextsBothWays) {
    // RepeatRest fills missing octets with the last one given, Zero with 0. Each part is read as a
    // number and cut to its low 8 bits: 300 gives 44, -1 gives 255, and x or an empty part gives
    // 0. A fifth part is ignored.
    const IpCase cases[] = {
        {"192.168.7.74", MissingOctet::RepeatRest, 192, 168, 7, 74},
        {"192.168.7", MissingOctet::RepeatRest, 192, 168, 7, 7},
        {"10", MissingOctet::RepeatRest, 10, 10, 10, 10},
        {"192.168.  7. 74", MissingOctet::Zero, 192, 168, 7, 74},
        {"192.168.7", MissingOctet::Zero, 192, 168, 7, 0},
        {"1.2.3.4.5", MissingOctet::Zero, 1, 2, 3, 4},
        {"300.-1.x.", MissingOctet::Zero, 300 & 0xFF, 0xFF, 0, 0},
        {"", MissingOctet::RepeatRest, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const IPv4Octets ip = ParseIPv4Text(c.text, c.rule);
        EXPECT_EQ(ip.octet[0], c.a) << c.text;
        EXPECT_EQ(ip.octet[1], c.b) << c.text;
        EXPECT_EQ(ip.octet[2], c.c) << c.text;
        EXPECT_EQ(ip.octet[3], c.d) << c.text;
    }
    // Octets are padded with blanks to three places. The parser skips such blanks, so a shown
    // address can be read back.
    EXPECT_EQ(IPv4Text(192, 168, 7, 74), "192.168.  7. 74");
    EXPECT_EQ(IPv4Text(0, 0, 0, 0), "  0.  0.  0.  0");
}

// Under a locale with a decimal comma the texts keep the point.
class CommaLocale : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE", "ru_RU.UTF-8"}) {
            // setlocale returns null for a name that is not installed, so the first available one
            // is kept, for the whole process, until TearDown.
            if (std::setlocale(LC_ALL, name)) {
                active_ = true;
                return;
            }
        }
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    void TearDown() override {
        // A skipped SetUp is still followed by TearDown, so the locale is put back only if it was
        // changed.
        if (active_) std::setlocale(LC_ALL, "C");
    }
    bool active_ = false;
};

TEST_F(CommaLocale, NumbersStayInTheCLocale) {
    EXPECT_EQ(ParseScaledText("231.5", 10), 2315);
    EXPECT_DOUBLE_EQ(ParseRealText("0.25"), 0.25);
    EXPECT_EQ(ParseScaledText("231,5", 10), 2310);  // the comma ends the number
    EXPECT_EQ(IntText(1234567), "1234567");
}

}  // namespace
