#include "platform/Formatting.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace orvi {

namespace {
// std::to_chars is independent of every locale and, with a precision, gives the
// same correctly rounded digits as printf's "%.*f".
constexpr int kMaxDecimals = 20;
}  // namespace

std::string FormatFixed(double value, int decimals, int width) {
    if (std::isnan(value)) value = 0.0;
    if (std::isinf(value)) {
        // An overflowed reading shows as printf shows it, never as a plausible 0.
        std::string text = value < 0 ? "-inf" : "inf";
        if (width > 0 && static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), ' ');
        return text;
    }
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    char buffer[400];  // 309 integer digits of the largest double, sign, point, decimals
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string text(buffer, result.ptr);
    if (width > 0 && static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), ' ');
    return text;
}

std::string FormatScaled(int64_t raw, int divisor, int decimals, int width) {
    if (divisor == 0) divisor = 1;
    return FormatFixed(static_cast<double>(raw) / divisor, decimals, width);
}

std::string FormatHundredths(int64_t raw) { return FormatScaled(raw, 100, 2); }

std::string FormatTenths(int64_t raw) { return FormatScaled(raw, 10, 1); }

std::string FormatTenthsWide(int64_t raw) { return FormatScaled(raw, 10, 1, 10); }

std::string FormatInteger(int64_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

int32_t TruncateToInt32(double value) {
    if (std::isnan(value)) return 0;
    const double t = std::trunc(value);
    if (t <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (t >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(t);
}

uint16_t TruncateToWord(double value) {
    return static_cast<uint16_t>(static_cast<uint32_t>(TruncateToInt32(value)) & 0xFFFFu);
}

}  // namespace orvi
