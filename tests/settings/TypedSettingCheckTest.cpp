// The check of a typed or pasted cell text against its field: what each kind of
// field takes and refuses, the message that names the cell and what it accepts, and
// texts cut to their field on a CP949 character boundary.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/DeviceText.h"
#include "records/SettingField.h"
#include "records/SettingText.h"

namespace {

using namespace orvi;

constexpr const char* kTwo[] = {"Off", "On"};
// The choice field below is given the address of this list, so the list has to live as long as the
// fields built on it, and namespace scope ensures that.
const ChoiceList kOffOn{kTwo};

struct CheckCase {
    SettingField field;
    const char* text;
    const char* refusal;  // nullptr: taken as typed
};

// One table covers all kinds. A text is taken only if the whole of it reads as a value within the
// bounds, so "12abc" is refused even though it starts with a number.
TEST(TypedSettingCheck, EachKindTakesWhatItsRegistersHoldAndNothingElse) {
    using K = SettingKind;
    const SettingField word{"Modbus ID", 0, K::Integer16};
    const SettingField ratio{"PT ratio", 0, K::Unsigned32};
    // The accepted range joins the signed and unsigned readings of 32 bits: 3000000000 is taken
    // and has the same bits as -1294967296.
    const SettingField site{"Site ID", 0, K::Signed32};
    // The scale of 10 sets the bounds: 65535 / 10 = 6553.5. A typed 6553.6 would need the raw
    // value 65536, one more than 16 bits hold, and 2.55 gives 25.5 before truncation.
    const SettingField tenths{"Temp Alarm", 0, K::Scaled16In32, nullptr, 10, 1};
    // The limit is that of a 32-bit float, about 3.4028e38, so 3.4e38 passes and 3.5e38 does not.
    const SettingField single{"Deadband", 0, K::Float, nullptr, 1, 2};
    const SettingField serial{"Serial Number", 0, K::Hex32};
    const SettingField pick{"Use", 0, K::Choice, &kOffOn};
    const SettingField ip{"IP Address", 0, K::IPv4Pair};
    const SettingField motorIp{"IP Address", 0, K::MotorAddress};
    const SettingField zone{"Time Zone", 0, K::Signed16};
    // With a scale of 1000 the bounds are the signed 32-bit limits divided by 1000. Unlike the
    // Signed32 kind, this one does not extend to the unsigned range, so 2147483.648 is refused.
    const SettingField delay{"Delay", 0, K::Signed32High, nullptr, 1000, 3};
    // The last argument, 30, is the upper bound that the message repeats.
    const SettingField bounded{"Class", 0, K::Bounded16, nullptr, 1, 0, 0, 30};
    const CheckCase cases[] = {
        {word, "17", nullptr},
        {word, " 65535 ", nullptr},
        {word, "+0", nullptr},
        {word, "abc", "Out of range: Modbus ID (0 ~ 65535)"},
        {word, "12abc", "Out of range: Modbus ID (0 ~ 65535)"},
        {word, "1.5e3", "Out of range: Modbus ID (0 ~ 65535)"},
        {word, "70000", "Out of range: Modbus ID (0 ~ 65535)"},
        {word, "-1", "Out of range: Modbus ID (0 ~ 65535)"},
        {word, "", "Out of range: Modbus ID (0 ~ 65535)"},
        {word, "99999999999999999999", "Out of range: Modbus ID (0 ~ 65535)"},
        {ratio, "4294967295", nullptr},
        {ratio, "-1", "Out of range: PT ratio (0 ~ 4294967295)"},
        {ratio, "4294967296", "Out of range: PT ratio (0 ~ 4294967295)"},
        {site, "-2147483648", nullptr},
        {site, "3000000000", nullptr},  // the same 32 bits read unsigned
        {site, "-2147483649", "Out of range: Site ID (-2147483648 ~ 4294967295)"},
        {tenths, "6553.5", nullptr},
        {tenths, "2.55", nullptr},  // truncated to 25 when stored
        {tenths, "6553.6", "Out of range: Temp Alarm (0.0 ~ 6553.5)"},
        {tenths, "-0.1", "Out of range: Temp Alarm (0.0 ~ 6553.5)"},
        {tenths, "inf", "Out of range: Temp Alarm (0.0 ~ 6553.5)"},
        {tenths, "nan", "Out of range: Temp Alarm (0.0 ~ 6553.5)"},
        {tenths, "1e39", "Out of range: Temp Alarm (0.0 ~ 6553.5)"},
        {tenths, "12,5", "Out of range: Temp Alarm (0.0 ~ 6553.5)"},
        {single, "-1.5e3", nullptr},
        {single, "3.4e38", nullptr},
        {single, "3.5e38", "Out of range: Deadband (a finite number)"},
        {single, "1e39", "Out of range: Deadband (a finite number)"},
        {single, "inf", "Out of range: Deadband (a finite number)"},
        {single, "-nan", "Out of range: Deadband (a finite number)"},
        {single, ".", "Out of range: Deadband (a finite number)"},
        {serial, "DEADbeef", nullptr},
        {serial, "0x1F", nullptr},
        {serial, "0123456789", "Out of range: Serial Number (up to 8 hexadecimal digits, 00000000 ~ FFFFFFFF)"},
        {serial, "12G4", "Out of range: Serial Number (up to 8 hexadecimal digits, 00000000 ~ FFFFFFFF)"},
        {pick, "On", nullptr},
        {pick, "on", "Out of range: Use (one of \"Off\", \"On\")"},
        {pick, "1", "Out of range: Use (one of \"Off\", \"On\")"},
        {ip, "192.168.  0.  1", nullptr},
        {ip, "-1", "Out of range: IP Address (four numbers 0 ~ 255 as a.b.c.d)"},
        {ip, "192.168.7", "Out of range: IP Address (four numbers 0 ~ 255 as a.b.c.d)"},
        {ip, "1.2.3.4.5", "Out of range: IP Address (four numbers 0 ~ 255 as a.b.c.d)"},
        {ip, "1.2.3.256", "Out of range: IP Address (four numbers 0 ~ 255 as a.b.c.d)"},
        {motorIp, "-1.0.0.0", "Out of range: IP Address (four numbers 0 ~ 255 as a.b.c.d)"},
        {zone, "-13", nullptr},  // the page limits it to -12
        {zone, "40000", "Out of range: Time Zone (-32768 ~ 32767)"},
        {delay, "-2147483.648", nullptr},
        {delay, "2147483.648", "Out of range: Delay (-2147483.648 ~ 2147483.647)"},
        {bounded, "30", nullptr},
        {bounded, "31", "Out of range: Class (0 ~ 30)"},
    };
    for (const CheckCase& c : cases) {
        // An empty cell name makes the message fall back to the field's own label.
        const TypedSettingCheck check = CheckTypedSetting(c.field, "", c.text);
        if (c.refusal == nullptr) {
            EXPECT_EQ(check.refusal, "") << c.field.label << " " << c.text;
            // An accepted text comes back unchanged, spaces included: " 65535 " is not trimmed or
            // rewritten.
            EXPECT_EQ(check.shown, c.text) << c.field.label;
        } else {
            EXPECT_EQ(check.refusal, c.refusal) << c.field.label << " " << c.text;
        }
    }
}

TEST(TypedSettingCheck, TheMessageNamesTheCellAsShownWithItsUnit) {
    // Milliseconds shown in seconds with one decimal: the bounds to the millisecond.
    const SettingField f{"OverCurrent Duration", 0, SettingKind::Scaled16, nullptr, 1000, 1};
    // Outer spaces of the cell name and the unit are dropped. The upper bound is 65535 / 1000 =
    // 65.535, written with three decimals although the field shows one, because rounding to 65.5
    // would hide values that are accepted.
    EXPECT_EQ(CheckTypedSetting(f, "  Duration ", "x", " sec ").refusal, "Out of range: Duration (0.000 ~ 65.535 sec)");
    const SettingField word{"Sag Period", 0, SettingKind::Integer16};
    // Only the ends of the name are trimmed; the three spaces inside it stay as the cell shows
    // them.
    EXPECT_EQ(CheckTypedSetting(word, "  Sag   Period ", "-1", "Half Cycle").refusal,
              "Out of range: Sag   Period (0 ~ 65535 Half Cycle)");
    EXPECT_EQ(CheckTypedSetting(word, "", "-1").refusal, "Out of range: Sag Period (0 ~ 65535)");
    const std::array<std::string, 2> entries{"N", "Y"};
    // This form checks against a plain list of entries and needs no field, but words its refusal
    // the same way as a choice field.
    EXPECT_EQ(CheckTypedEntry(entries, " Alarm Use ", "maybe").refusal, "Out of range: Alarm Use (one of \"N\", \"Y\")");
    EXPECT_EQ(CheckTypedEntry(entries, "Alarm Use", "Y").refusal, "");
}

// Texts: CP949 only, and a text longer than its field is cut where a character
// ends, never after the lead byte of a two-byte character.
TEST(TypedSettingCheck, TextsAreCp949AndCutOnACharacterBoundary) {
    // The 16 is the field's length in bytes, which is eight registers.
    const SettingField name{"Device Name", 0, SettingKind::Text, nullptr, 1, 0, 16};
    const std::string typed = "A\xEA\xB0\x80\xEB\x82\x98\xEB\x8B\xA4\xEB\x9D\xBC\xEB\xA7\x88\xEB\xB0\x94\xEC\x82\xAC"
                              "\xEC\x95\x84";  // "A" and eight Hangul syllables: 17 CP949 bytes
    // A syllable takes three bytes in UTF-8 but two in CP949. Seven of them and the "A" make 15
    // device bytes; the eighth would need bytes 16 and 17, so it goes entirely.
    const std::string kept = typed.substr(0, typed.size() - 3);  // without the last syllable
    const TypedSettingCheck check = CheckTypedSetting(name, "", typed);
    EXPECT_EQ(check.refusal, "");
    // An overlong text is not refused. The check returns the shortened text, so the cell shows
    // what will be stored.
    EXPECT_EQ(check.shown, kept);

    // Eight words hold the field and the ninth is a guard that reveals a write past the end.
    std::array<uint16_t, 9> words{};
    words[8] = 0x4242;  // the word after the field
    SetRecordText(words, 0, 16, *Utf8ToDeviceText(typed));
    const std::string stored = RecordText(words, 0, 16);
    EXPECT_EQ(stored.size(), 15u);
    EXPECT_EQ(DeviceTextToUtf8(stored), kept);
    // Characters are packed low byte first, so the high byte of the eighth word is byte 16 of the
    // field. It must be zero, not the first half of the dropped syllable.
    EXPECT_EQ(words[7] >> 8, 0) << "no lone lead byte at the end";
    EXPECT_EQ(words[8], 0x4242);

    // Two of these are valid UTF-8 with characters that CP949 lacks. The third contains 0xFF,
    // which never occurs in UTF-8. Both failures give the same message.
    for (const char* noCp949 : {"Pump \xF0\x9F\x98\x80", "\xE0\xB8\x81", "bad \xFF utf-8"})
        EXPECT_EQ(CheckTypedSetting(name, "", noCp949).refusal,
                  "Out of range: Device Name (a character the device cannot store)")
            << noCp949;

    // A limit of 3 falls between the two bytes of the last character, so the cut moves back to 2.
    // With a limit of 4 the character fits whole.
    EXPECT_EQ(DeviceTextCut("ab\xB0\xA1", 3), 2u);
    EXPECT_EQ(DeviceTextCut("ab\xB0\xA1", 4), 4u);
    EXPECT_EQ(DeviceTextCut("\xB0\xA1\xB0\xA1", 3), 2u);
    // A limit beyond the text gives the text's own length.
    EXPECT_EQ(DeviceTextCut("abc", 8), 3u);
}

}  // namespace
