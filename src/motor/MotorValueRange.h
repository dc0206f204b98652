#pragma once
// What a typed value of a motor-monitor settings page may be: a whole number in a
// range, a decimal that becomes a register value after its scaling, or an IEEE
// single. A number that does not fit is refused with a message that names the
// range, never wrapped into its register.

#include <cstdint>
#include <string>
#include <string_view>

namespace orvi {
struct SettingField;
}

namespace motor {

struct ValueRange {
    enum class Kind { Whole, Scaled, Single };
    Kind kind = Kind::Whole;
    int factor = 1;  // Scaled: the register holds the decimal times this (10, 100, 1000)
    int64_t lo = 0;  // Whole and Scaled: bounds of the register value
    int64_t hi = 0;

    static ValueRange Whole(int64_t lo, int64_t hi) { return {Kind::Whole, 1, lo, hi}; }
    static ValueRange Scaled(int factor, int64_t lo, int64_t hi) { return {Kind::Scaled, factor, lo, hi}; }
    static ValueRange Single() { return {Kind::Single, 1, 0, 0}; }
};

// Whether the typed text fits the range.
bool Fits(const ValueRange& range, std::string_view text);
// "Out of range: <name> (<lo> ~ <hi> <unit>)", or for a single "Out of range: <name>
// (a finite number)"; empty when the text fits.
std::string RangeError(std::string_view name, std::string_view unit, const ValueRange& range,
                       std::string_view text);

// The range of a motor setting field's registers: a 16-bit register 0..65535 after its
// scaling (a Bounded16 up to its limit), a 32-bit one a 32-bit integer after its
// scaling, a single a finite single; a text that is no whole number is refused too.
// Choices, bits, addresses and texts are checked in their cells (CheckTypedSetting).
std::string FieldRangeError(const orvi::SettingField& field, std::string_view unit, std::string_view text);

}  // namespace motor
