// The setting-field kinds of the meters' feeder records as the register image holds
// them, 32-bit values high word first: a scaled level shown as its signed reading
// and a list index over two registers. Each case shows a record, types a text into
// it and compares the whole record afterwards, so a swapped word, a lost bit or a
// write beyond the field shows up; then what the typed check lets through.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "records/SettingField.h"
#include "records/SettingText.h"
#include "support/SettingFieldCases.h"

namespace {

using orvi::SettingField;
using orvi::SettingKind;

constexpr const char* kLengths[] = {"10m", "50m", "100m"};
const orvi::ChoiceList kLength{kLengths};

// Fields at offset 1 of a four-word record: the words on both sides show whether a
// write stays inside its field.
constexpr SettingField kLevel{"OC Level", 1, SettingKind::Scaled32High, nullptr, 100, 2};
constexpr SettingField kDemand{"Target Demand", 1, SettingKind::Scaled32High};
const SettingField kWireLength{"WireLength", 1, SettingKind::ChoiceHigh32, &kLength};

using settingstest::KindCase;

TEST(FeederFieldKinds, ShowAndParseHighWordFirst) {
    const KindCase cases[] = {
        {"level", &kLevel, {0xAAAA, 0x0001, 0x0002, 0xBBBB}, "655.38", "123.45", {0xAAAA, 0x0000, 0x3039, 0xBBBB}},
        {"level shown signed", &kLevel, {0, 0xFFFF, 0xFF9C, 0}, "-1.00", "0.29", {0, 0, 29, 0}},
        {"level above 2^31 typed", &kLevel, {0, 0, 0, 0}, "0.00", "30000000", {0, 0xB2D0, 0x5E00, 0}},
        {"level, no number", &kLevel, {0, 0x1234, 0x5678, 0}, "3054198.96", "x", {0, 0, 0, 0}},
        {"whole", &kDemand, {0, 0x0001, 0x0000, 0}, "65536", "70000", {0, 0x0001, 0x1170, 0}},
        {"whole, all 32 bits", &kDemand, {0, 0x8000, 0x0000, 0}, "-2147483648", "4294967295", {0, 0xFFFF, 0xFFFF, 0}},
        {"list", &kWireLength, {0x1111, 0x0000, 0x0002, 0x2222}, "100m", "50m", {0x1111, 0x0000, 0x0001, 0x2222}},
        {"list, negative", &kWireLength, {0, 0xFFFF, 0xFFFF, 0}, "10m", "100m", {0, 0, 2, 0}},
        {"list, beyond it", &kWireLength, {0, 0x0001, 0x0001, 0}, "10m", "nowhere", {0, 0, 0, 0}},
    };
    settingstest::ExpectKindCases(cases);
}

TEST(FeederFieldKinds, AFieldPastTheRecordEndReadsZeroAndWritesNothing) {
    for (const SettingField* f : {&kLevel, &kDemand, &kWireLength})
        settingstest::ExpectPastTheEndReadsZeroAndWritesNothing(*f, "50m");
}

struct TypedCase {
    const SettingField* field;
    const char* typed;
    const char* refusal;  // nullptr: taken
};

// The registers are unsigned: what is typed goes from 0 up to what 32 bits hold.
TEST(FeederFieldKinds, TypedValuesStayWithinTheRegisters) {
    const TypedCase cases[] = {
        {&kLevel, "42949672.95", nullptr},
        {&kLevel, "0.5", nullptr},
        {&kLevel, "-1", "Out of range: OC Level (0.00 ~ 42949672.95)"},
        {&kLevel, "42949672.96", "Out of range: OC Level (0.00 ~ 42949672.95)"},
        {&kLevel, "1e400", "Out of range: OC Level (0.00 ~ 42949672.95)"},
        {&kDemand, "4294967295", nullptr},
        {&kDemand, "1.5", "Out of range: Target Demand (0 ~ 4294967295)"},
        {&kDemand, "-3", "Out of range: Target Demand (0 ~ 4294967295)"},
        {&kWireLength, "100m", nullptr},
        {&kWireLength, "2", "Out of range: WireLength (one of \"10m\", \"50m\", \"100m\")"},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(std::string(c.field->label) + " " + c.typed);
        const orvi::TypedSettingCheck check = orvi::CheckTypedSetting(*c.field, {}, c.typed);
        EXPECT_EQ(check.refusal, c.refusal == nullptr ? "" : c.refusal);
        if (c.refusal == nullptr) {
            EXPECT_EQ(check.shown, c.typed);
        }
    }
}

}  // namespace
