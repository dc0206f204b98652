// The setting-field kinds of the motor monitors' blocks: words in register order, a
// 32-bit value high word first. Each case shows a record, types a text into it and
// compares the whole record afterwards, so a swapped word, a lost bit or a write
// beyond the field shows up.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "motor/MotorSettingRecords.h"
#include "motor/MotorValueRange.h"
#include "records/SettingField.h"
#include "support/SettingFieldCases.h"

namespace {

using orvi::SettingField;
using orvi::SettingKind;

const orvi::ChoiceList kEnable{kMotorEnableTexts};

// Fields at offset 1 of a four-word record, so that the words on both sides show
// whether a write stays inside its field.
constexpr SettingField kReal{"Real", 1, SettingKind::FloatHigh, nullptr, 1, 2};
constexpr SettingField kWhole{"Whole", 1, SettingKind::WholeFloatHigh};
constexpr SettingField kMillis{"Millis", 1, SettingKind::Signed32High, nullptr, 1000, 1};
constexpr SettingField kCount{"Count", 1, SettingKind::Signed32High};
const SettingField kBit9{"Bit9", 1, SettingKind::Bit, &kEnable, 1 << 9};
const SettingField kBit1Keep3{"Bit1", 1, SettingKind::Bit, &kEnable, 1 << 1, 0, 0, 0x0007};
constexpr SettingField kClass{"Class", 1, SettingKind::Bounded16, nullptr, 1, 0, 0, 30};
constexpr SettingField kAddress{"Address", 1, SettingKind::MotorAddress};
constexpr SettingField kZone{"Zone", 1, SettingKind::Signed16, nullptr, 1, 0, 0, 12};
// A time in tenths at word 1, mirrored in thousandths at word 2, and the other way round.
constexpr SettingField kTenths{"Tenths", 1, SettingKind::Duration, nullptr, 10, 1, 0, 0,
                               orvi::MissingOctet::RepeatRest, orvi::SettingRule::None, 2, 1000};
constexpr SettingField kThousandths{"Thousandths", 2, SettingKind::Duration, nullptr, 1000, 1, 0, 0,
                                    orvi::MissingOctet::RepeatRest, orvi::SettingRule::None, 1, 10};

using settingstest::KindCase;

TEST(MotorSettingKinds, ShowAndParseInRegisterOrder) {
    const KindCase cases[] = {
        // FloatHigh: 10.0 is 0x41200000, its high word first.
        {"single", &kReal, {0xAAAA, 0x4120, 0x0000, 0xBBBB}, "10.00", "2.5", {0xAAAA, 0x4020, 0x0000, 0xBBBB}, "2.5"},
        {"single, NaN shows 0", &kReal, {0, 0x7FC0, 0x0001, 0}, "0.00", "-0.125", {0, 0xBE00, 0x0000, 0}, "-0.125"},
        {"single, no number", &kReal, {0, 0x3F80, 0, 0}, "1.00", "abc", {0, 0, 0, 0}, "abc"},
        {"single beyond float", &kReal, {0, 0, 0, 0}, "0.00", "1e39", {0, 0x7F7F, 0xFFFF, 0}, "1e39"},
        // WholeFloatHigh: the single truncated toward zero; typed as an integer.
        {"whole single", &kWhole, {0, 0x422B, 0x999A, 0}, "42", "40", {0, 0x4220, 0x0000, 0}, "40"},
        {"whole single, negative", &kWhole, {0, 0xC22B, 0x999A, 0}, "-42", "40.7", {0, 0x4220, 0, 0}, "40.7"},
        {"whole single, no number", &kWhole, {0, 0x4220, 0, 0}, "40", "x", {0, 0, 0, 0}, "x"},
        {"whole single beyond int32", &kWhole, {0, 0x7F7F, 0xFFFF, 0}, "2147483647", "3000000000",
         {0, 0x4F00, 0x0000, 0}, "3000000000"},
        // Signed32High: 12345 ms shows 12.3 (cut, not rounded); typed x 1000.
        {"scaled int32", &kMillis, {0, 0x0000, 0x3039, 0}, "12.3", "12.3", {0, 0x0000, 0x300C, 0}, "12.3"},
        {"scaled int32, cut not rounded", &kMillis, {0, 0x0000, 0x306F, 0}, "12.3", "-1", {0, 0xFFFF, 0xFC18, 0}, "-1"},
        {"scaled int32, negative", &kMillis, {0, 0xFFFF, 0xFC18, 0}, "-1.0", "oops", {0, 0, 0, 0}, "oops"},
        {"int32", &kCount, {0, 0x8000, 0x0000, 0}, "-2147483648", "70000", {0, 0x0001, 0x1170, 0}, "70000"},
        {"int32 typed as %d", &kCount, {0, 0, 5, 0}, "5", "1e3", {0, 0, 1, 0}, "1e3"},
        // Bit: only its bit changes.
        {"bit set", &kBit9, {0xFFFF, 0x0200, 0, 0xFFFF}, "Enable", "Disable", {0xFFFF, 0x0000, 0, 0xFFFF}, "Disable"},
        {"bit clear", &kBit9, {0, 0xFDFF, 0, 0}, "Disable", "Enable", {0, 0xFFFF, 0, 0}, "Enable"},
        {"bit, text in no entry clears", &kBit9, {0, 0xFFFF, 0, 0}, "Enable", "enabled", {0, 0xFDFF, 0, 0}, "enabled"},
        {"bit keeping bits 0-2", &kBit1Keep3, {0, 0xFF08, 0, 0}, "Disable", "Enable", {0, 0x0002, 0, 0}, "Enable"},
        // Bounded16: above the limit it shows 0; a typed value is kept within 0..limit.
        {"bounded above", &kClass, {0, 31, 0, 0}, "0", "30", {0, 30, 0, 0}, "30"},
        {"bounded, limit holds", &kClass, {0, 30, 0, 0}, "30", "45", {0, 30, 0, 0}, "30"},
        {"bounded, no number", &kClass, {0, 12, 0, 0}, "12", "abc", {0, 0, 0, 0}, "abc"},
        {"bounded, never below 0", &kClass, {0, 12, 0, 0}, "12", "-5", {0, 0, 0, 0}, "0"},
        // MotorAddress: a.b.c.d as c + 256 d, then a + 256 b.
        {"address", &kAddress, {0, 1 + 256 * 10, 192 + 256 * 168, 0}, "192.168.1.10", "10.0.5",
         {0, 5 + 256 * 5, 10, 0}, "10.0.5"},
        {"address, octets keep 8 bits", &kAddress, {0, 0, 0, 0}, "0.0.0.0", "300.1.2.3",
         {0, 2 + 256 * 3, 44 + 256 * 1, 0}, "300.1.2.3"},
        // Signed16 with a limit: held within -limit..limit, the cell then shows the limit.
        {"signed below its limit", &kZone, {0, 0xFFF9, 0, 0}, "-7", "-13", {0, 0xFFF4, 0, 0}, "-12"},
        {"signed above its limit", &kZone, {0, 3, 0, 0}, "3", "40", {0, 12, 0, 0}, "12"},
        {"signed within its limit", &kZone, {0xFFFF, 13, 0, 0xFFFF}, "13", "-12", {0xFFFF, 0xFFF4, 0, 0xFFFF}, "-12"},
        // Duration: shown from its own register; a typed time into both, the mirror
        // only when it holds the time.
        {"duration in tenths", &kTenths, {0xAAAA, 25, 2500, 0xBBBB}, "2.5", "12.3", {0xAAAA, 123, 12300, 0xBBBB},
         "12.3"},
        {"duration beyond the thousandths", &kTenths, {0, 25, 2500, 0}, "2.5", "200.5", {0, 2005, 2500, 0}, "200.5"},
        {"duration at the thousandths' end", &kTenths, {0, 0, 0, 0}, "0.0", "65.5", {0, 655, 65500, 0}, "65.5"},
        {"duration in thousandths", &kThousandths, {0, 7, 1234, 0}, "1.2", "0.05", {0, 0, 50, 0}, "0.05"},
        {"duration shown rounded, typed cut", &kThousandths, {0, 0, 1299, 0}, "1.3", "1.29", {0, 12, 1290, 0},
         "1.29"},
    };
    settingstest::ExpectKindCases(cases);
}

// A field whose second word lies past the record's end reads as 0 and writes nothing.
TEST(MotorSettingKinds, AFieldPastTheRecordEndReadsZeroAndWritesNothing) {
    const SettingField kinds[] = {
        {"Real", 3, SettingKind::FloatHigh, nullptr, 1, 1},
        {"Whole", 3, SettingKind::WholeFloatHigh},
        {"Millis", 3, SettingKind::Signed32High, nullptr, 1000, 1},
        {"Address", 3, SettingKind::MotorAddress},
    };
    for (const SettingField& field : kinds) settingstest::ExpectPastTheEndReadsZeroAndWritesNothing(field, "7.7.7.7");
}

struct RangeCase {
    const SettingField* field;
    const char* unit;
    const char* typed;
    const char* message;  // empty: the text fits
};

// The motor pages refuse a number their registers cannot hold instead of storing it.
TEST(MotorSettingKinds, ANumberBeyondTheRegistersIsRefused) {
    const RangeCase cases[] = {
        {&kReal, "", "1e39", "Out of range: Real (a finite number)"},
        {&kReal, "", "nan", "Out of range: Real (a finite number)"},
        {&kReal, "", "-3.4e38", ""},
        {&kWhole, "", "3000000000", "Out of range: Whole (-2147483648 ~ 2147483647)"},
        {&kWhole, "", "-2147483648", ""},
        {&kMillis, "sec", "3000000", "Out of range: Millis (-2147483.648 ~ 2147483.647 sec)"},
        {&kMillis, "sec", "2147483.647", ""},
        {&kCount, "mA", "2147483648", "Out of range: Count (-2147483648 ~ 2147483647 mA)"},
        {&kClass, "", "31", "Out of range: Class (0 ~ 30)"},
        {&kClass, "", "-1", "Out of range: Class (0 ~ 30)"},
        {&kClass, "", "30", ""},
        {&kBit9, "", "anything", ""},
        {&kAddress, "", "999.999.999.999", ""},
        // A signed value whole and within 16 bits; its limit holds it when stored.
        {&kZone, "", "40000", "Out of range: Zone (-32768 ~ 32767)"},
        {&kZone, "", "1.5", "Out of range: Zone (-32768 ~ 32767)"},
        {&kZone, "", "-13", ""},
        // A duration is held to its own register; its mirror never refuses.
        {&kTenths, "sec", "6553.5", ""},
        {&kTenths, "sec", "6553.6", "Out of range: Tenths (0.0 ~ 6553.5 sec)"},
        {&kThousandths, "sec", "65.536", "Out of range: Thousandths (0.000 ~ 65.535 sec)"},
        {&kThousandths, "sec", "-0.1", "Out of range: Thousandths (0.000 ~ 65.535 sec)"},
    };
    for (const RangeCase& c : cases)
        EXPECT_EQ(motor::FieldRangeError(*c.field, c.unit, c.typed), c.message) << c.field->label << " " << c.typed;
}

}  // namespace
