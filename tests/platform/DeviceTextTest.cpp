#include "platform/DeviceText.h"

#include <gtest/gtest.h>

using namespace orvi;

namespace {

struct TextCase {
    const char* name;
    std::string bytes;      // as the device holds them
    std::string shown;      // as the screen shows them
};

// 가나01 in CP949 is B0 A1 B3 AA 30 31.
const TextCase kCases[] = {
    {"ascii", "Feeder-01", "Feeder-01"},
    {"korean", "\xB0\xA1\xB3\xAA" "01", "\xEA\xB0\x80\xEB\x82\x98" "01"},
    {"empty", "", ""},
};

TEST(DeviceText, DecodesAndEncodesCp949) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DeviceTextToUtf8(c.bytes), c.shown);
        ASSERT_TRUE(Utf8ToDeviceText(c.shown).has_value());
        EXPECT_EQ(*Utf8ToDeviceText(c.shown), c.bytes);
    }
}

TEST(DeviceText, InvalidBytesShowAsReplacementAndGoBackUnchanged) {
    // A lone lead byte, a byte that never starts a character, then ASCII.
    const std::string bytes = "\xB0" "A\xFF" "z";
    const std::string shown = DeviceTextToUtf8(bytes);
    EXPECT_NE(shown.find("\xEF\xBF\xBD"), std::string::npos);
    EXPECT_NE(shown.find('z'), std::string::npos);
    // Nothing edited: the very bytes go back.
    auto out = DeviceTextForWrite(bytes, shown);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(*out, bytes);
}

TEST(DeviceText, EditedTextGoesOutAsCp949) {
    const std::string original = "\xB0\xA1";  // 가
    auto out = DeviceTextForWrite(original, "\xEA\xB0\x80\xEB\x82\x98");  // 가나
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(*out, "\xB0\xA1\xB3\xAA");
}

TEST(DeviceText, TextWithoutCp949FormIsRefused) {
    EXPECT_FALSE(Utf8ToDeviceText("\xF0\x9F\x98\x80").has_value());  // an emoji
    EXPECT_FALSE(Utf8ToDeviceText("\xC3").has_value());               // cut UTF-8
}

}  // namespace
