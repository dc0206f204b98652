/*
 * Decides whether typed text fits a numeric range and words the refusal when it does not. Fits
 * parses the text according to the kind of range, and RangeError calls it and builds the message
 * from the bounds. FieldRangeError takes a setting field instead and leaves the decision and the
 * wording to orvi::CheckTypedSetting. In both error functions an empty result means the text is
 * accepted.
 */
#include "motor/MotorValueRange.h"

#include <cctype>
#include <cfloat>
#include <cmath>

#include "records/SettingField.h"
#include "records/SettingText.h"
#include "platform/Formatting.h"

namespace motor {

namespace {

// "%d" of a text without the 32-bit limit: white space, a sign, the digits that
// follow (0 when there are none); saturates far beyond any register.
int64_t WholeOf(std::string_view text) {
    // Reading stops at the first character that is not a digit, so " -12ab" gives -12. Empty text
    // gives 0 and therefore fits any range that contains 0.
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    // Digits are taken up only while the value is below 10^15, so it stays below 10^16 and cannot
    // overflow 64 bits. Later digits are skipped.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        if (value < INT64_C(1000000000000000)) value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

int Decimals(int factor) {
    int d = 0;
    // Counts the powers of ten: 100 gives 2 decimals, 1 gives none.
    for (int f = factor; f > 1; f /= 10) ++d;
    return d;
}

std::string Bound(const ValueRange& range, int64_t value) {
    // Shown in the unit the user types: a bound of 65535 with factor 100 reads 655.35.
    if (range.kind == ValueRange::Kind::Scaled)
        return orvi::FormatFixed(static_cast<double>(value) / range.factor, Decimals(range.factor));
    return orvi::IntText(value);
}

// Removes trailing spaces only; names and units may be padded with them.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

}  // namespace

bool Fits(const ValueRange& range, std::string_view text) {
    switch (range.kind) {
    case ValueRange::Kind::Whole: {
        const int64_t v = WholeOf(text);
        return v >= range.lo && v <= range.hi;
    }
    case ValueRange::Kind::Scaled: {
        const double d = orvi::ParseRealText(text);
        if (!std::isfinite(d)) return false;
        const double p = d * range.factor;
        // A coarse check in floating point turns away huge values before they are converted to an
        // integer. The margin of 1 on both sides leaves values close to a bound to the exact check
        // on the scaled integer below.
        if (p > static_cast<double>(range.hi) + 1.0 || p < static_cast<double>(range.lo) - 1.0) return false;
        const int64_t v = orvi::ParseScaledText(text, range.factor);
        return v >= range.lo && v <= range.hi;
    }
    case ValueRange::Kind::Single: {
        const double d = orvi::ParseRealText(text);
        // A number such as 1e39 is finite as a double but too large for a single.
        return std::isfinite(d) && std::fabs(d) <= FLT_MAX;
    }
    }
    return false;
}

std::string RangeError(std::string_view name, std::string_view unit, const ValueRange& range,
                       std::string_view text) {
    if (Fits(range, text)) return {};
    std::string message = "Out of range: " + std::string(Trim(name)) + " (";
    if (range.kind == ValueRange::Kind::Single) {
        message += "a finite number";
    } else {
        message += Bound(range, range.lo) + " ~ " + Bound(range, range.hi);
        if (!Trim(unit).empty()) message += " " + std::string(Trim(unit));
    }
    return message + ")";
}

std::string FieldRangeError(const orvi::SettingField& field, std::string_view unit, std::string_view text) {
    using orvi::SettingKind;
    // A kind missing from this list is accepted without a check here, so a new numeric kind has to
    // be added.
    switch (field.kind) {
    case SettingKind::Integer16:
    case SettingKind::Signed16:
    case SettingKind::Bounded16:
    case SettingKind::Scaled16:
    case SettingKind::Duration:
    case SettingKind::FloatHigh:
    case SettingKind::WholeFloatHigh:
    case SettingKind::Signed32High: return orvi::CheckTypedSetting(field, field.label, text, unit).refusal;
    default: return {};  // lists, bits, addresses and texts are checked where they are typed
    }
}

}  // namespace motor
