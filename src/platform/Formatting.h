#pragma once
// Number texts of the status screens. Every text is made in the C locale ("." as
// the decimal point, no grouping), whatever locale the user runs under, and is the
// text that printf gives for the named format in the C locale.

#include <cstdint>
#include <string>

namespace orvi {

// "%.*f" of value; with width > 0 right-aligned in width characters ("%10.1f").
// A value that is not a number has no reading to show: it gives the text of 0.
// An infinity shows as printf shows it ("inf", "-inf"), never as a plausible 0.
std::string FormatFixed(double value, int decimals, int width = 0);

// "%.*f" of raw / divisor, the division made in double, so that every 32-bit value
// keeps its last digit (0xFFFFFFFF / 100 gives "42949672.95"). Pass the raw value
// with the signedness the field is shown with. A divisor of 0 counts as 1.
std::string FormatScaled(int64_t raw, int divisor, int decimals, int width = 0);

// The scalings the screens share.
std::string FormatHundredths(int64_t raw);   // "%.2f" of raw / 100
std::string FormatTenths(int64_t raw);       // "%.1f" of raw / 10
std::string FormatTenthsWide(int64_t raw);   // "%10.1f" of raw / 10 (energy counters)

// "%d", "%ld" or "%u" of a 32-bit value (pass int32_t or uint32_t as the field is read).
std::string FormatInteger(int64_t value);

// A floating-point value turned into an integer, truncated toward zero. A NaN gives
// 0; a value beyond the range of int32_t (infinities included) gives the nearest end
// of the range.
int32_t TruncateToInt32(double value);

// The same value stored in an unsigned 16-bit member: the low 16 bits of
// TruncateToInt32 (an angle of -120.7 gives 0xFF88).
uint16_t TruncateToWord(double value);

}  // namespace orvi
