/*
 * Checks that numbers are formatted with the same text whatever locale is in force, and that
 * doubles of any size convert to integers with a defined result. One table of expected texts runs
 * under the C locale, a German C locale and a C++ global locale with a decimal comma. Locales
 * belong to the whole process, so the fixture saves the C locale before a test and restores it
 * afterwards.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <locale>
#include <string>

#include "platform/Formatting.h"

using namespace orvi;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct TextCase {
    std::string text;
    const char* expected;
};

// The texts the screens rely on, blanks included. Raw register values are passed
// with the signedness their field is shown with.
void ExpectScreenTexts() {
    // The formatters run while this table is built, so the locale has to be set before the call.
    // Signedness decides the text: 0xFF9C is 65436 as an unsigned word and gives 654.36, but -100
    // as a signed one and gives -1.00. A divisor of 0 leaves the value undivided, and NaN is shown
    // as zero.
    const TextCase cases[] = {
        // "%.2f" of raw / 100, computed in double
        {FormatHundredths(uint32_t{0xFFFFFFFF}), "42949672.95"},
        {FormatHundredths(uint32_t{100000}), "1000.00"},
        {FormatHundredths(uint32_t{23500}), "235.00"},
        {FormatHundredths(int32_t{-200}), "-2.00"},
        {FormatHundredths(std::numeric_limits<int32_t>::min()), "-21474836.48"},
        {FormatHundredths(static_cast<int16_t>(0xFF9C)), "-1.00"},
        {FormatHundredths(static_cast<int16_t>(0xFFA6)), "-0.90"},
        {FormatHundredths(uint16_t{0xFF9C}), "654.36"},
        {FormatHundredths(1), "0.01"},
        {FormatHundredths(-1), "-0.01"},
        {FormatHundredths(0), "0.00"},
        // "%.1f" of raw / 10
        {FormatTenths(uint16_t{0x8123 & 0x7FFF}), "29.1"},
        {FormatTenths(uint16_t{0x8123}), "3305.9"},
        {FormatTenths(static_cast<int16_t>(0xFF38)), "-20.0"},
        {FormatTenths(static_cast<int16_t>(0xFFFF)), "-0.1"},
        {FormatTenths(uint32_t{100000}), "10000.0"},
        // "%10.1f" of raw / 10, right-aligned in ten characters
        {FormatTenthsWide(12345), "    1234.5"},
        {FormatTenthsWide(0), "       0.0"},
        {FormatTenthsWide(1000), "     100.0"},
        {FormatTenthsWide(-5), "      -0.5"},
        {FormatTenthsWide(uint32_t{0xFFFFFFFF}), "429496729.5"},  // wider than ten: not cut
        // other scalings and floats
        {FormatScaled(1234, 10, 2), "123.40"},
        {FormatScaled(125, 10, 3), "12.500"},
        {FormatScaled(7, 0, 1), "7.0"},
        {FormatFixed(230.456f, 2), "230.46"},
        {FormatFixed(12345.6 / 1000, 3), "12.346"},
        {FormatFixed(400.0f, 3), "400.000"},
        {FormatFixed(0.125, 2), "0.12"},  // a binary tie rounds as printf does
        {FormatFixed(-1.5, 1, 6), "  -1.5"},
        {FormatFixed(kNaN, 3), "0.000"},
        {FormatFixed(kInf, 2), "inf"},
        {FormatFixed(-kInf, 2, 6), "  -inf"},
        {FormatFixed(1e300, 0).substr(0, 4), "1000"},
        // "%d", "%ld", "%u" of 32-bit values
        {FormatInteger(int32_t{-200}), "-200"},
        {FormatInteger(uint32_t{4294967294u}), "4294967294"},
        {FormatInteger(std::numeric_limits<int32_t>::min()), "-2147483648"},
        {FormatInteger(static_cast<int32_t>(0xFFFFFFFFu)), "-1"},
        {FormatInteger(0), "0"},
    };
    // EXPECT rather than ASSERT, so one wrong text does not hide those after it.
    for (const TextCase& c : cases) EXPECT_EQ(c.text, c.expected);
}

class FormattingLocale : public ::testing::Test {
protected:
    void SetUp() override {
        const char* current = std::setlocale(LC_ALL, nullptr);
        // Copied into a string because a later setlocale call may overwrite the text that the
        // pointer refers to.
        saved_ = current ? current : "C";
    }
    void TearDown() override {
        // Setting the classic global locale also resets the C locale to "C", so the saved one has
        // to be restored after it.
        std::locale::global(std::locale::classic());
        std::setlocale(LC_ALL, saved_.c_str());
    }
    std::string saved_;
};

// Under this facet a C++ stream writes 1234.5 as 1.234,5, so a formatter that followed the global
// locale would fail the table.
struct CommaDecimalPoint : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The byte value 3, not the digit: groups of three.
    std::string do_grouping() const override { return "\3"; }
};

}  // namespace

TEST_F(FormattingLocale, TextsInTheCLocale) {
    std::setlocale(LC_ALL, "C");
    ExpectScreenTexts();
}

TEST_F(FormattingLocale, TextsUnderAGermanUserLocale) {
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed on this machine";
    // Proves that printf really writes a comma now; otherwise the table could pass without having
    // tested anything.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5") << "the German locale is not in effect";
    ExpectScreenTexts();
}

TEST_F(FormattingLocale, TextsUnderACommaDecimalPointInTheGlobalLocale) {
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    // The new locale owns the facet and deletes it when it is no longer used.
    std::locale::global(std::locale(std::locale::classic(), new CommaDecimalPoint));
    ExpectScreenTexts();
}

// A plain cast of NaN or an out-of-range double is undefined in C++. Here fractions are cut
// towards zero, NaN gives 0 and values too large stop at the int32 limits. The word is the low 16
// bits of that integer: -120 gives 0xFF88, 70000 gives 4464, and the largest int32 gives 0xFFFF.
TEST(FloatToInteger, ConversionsAreGuarded) {
    struct Case {
        double value;
        int32_t asInt;
        uint16_t asWord;
    };
    const Case cases[] = {
        {-120.7, -120, 0xFF88},
        {359.99, 359, 359},
        {0.0, 0, 0},
        {-0.9, 0, 0},
        {70000.0, 70000, 70000 & 0xFFFF},
        {kNaN, 0, 0},
        {kInf, std::numeric_limits<int32_t>::max(), 0xFFFF},
        {-kInf, std::numeric_limits<int32_t>::min(), 0},
        {1e20, std::numeric_limits<int32_t>::max(), 0xFFFF},
        {-1e20, std::numeric_limits<int32_t>::min(), 0},
        {2147483647.9, std::numeric_limits<int32_t>::max(), 0xFFFF},
        {-2147483648.9, std::numeric_limits<int32_t>::min(), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TruncateToInt32(c.value), c.asInt) << c.value;
        EXPECT_EQ(TruncateToWord(c.value), c.asWord) << c.value;
    }
}
