#pragma once
// Texts of the settings grids: how a setting value is shown and how a typed text is
// read back. Every number is read and written in the C locale, whatever locale the
// user runs under. Nothing here raises a message: a text that is no number reads as 0.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvi {

// "%d" of a text: leading white space, an optional sign and the decimal digits that
// follow; 0 when there are none. A number beyond the range of int32_t gives the
// nearest end of the range.
int32_t ParseIntText(std::string_view text);

// The same for a 32-bit register pair: a number from -2147483648 to 4294967295 is
// kept as its 32 bits (so every unsigned 32-bit value can be typed); beyond that the
// nearest end of the range.
uint32_t ParseInt32BitsText(std::string_view text);

// The text read as a decimal fraction (atof in the C locale); 0 when it is none.
double ParseRealText(std::string_view text);

// The text read as a decimal fraction, multiplied by factor and truncated toward
// zero ("12.75" x 1 gives 12); a product off an integer only by binary rounding
// counts as that integer ("0.29" x 100 gives 29). A result that is not a number gives 0, one beyond
// the range of int32_t the nearest end of the range.
int32_t ParseScaledText(std::string_view text, double factor);

// The same for a 32-bit register pair: a product from -2147483648 to 4294967295 is
// kept as its 32 bits; beyond that the nearest end of the range, 0 for no number.
uint32_t ParseScaledDwordText(std::string_view text, double factor);

// "%x" of a text: leading white space, an optional "0x" and the hexadecimal digits
// that follow; 0 when there are none; above 0xFFFFFFFF gives 0xFFFFFFFF.
uint32_t ParseHexText(std::string_view text);

// The product of a typed decimal and a register's factor as the register takes it:
// a product off an integer only by binary rounding counts as that integer, the rest
// is truncated toward zero. Not a number when the decimal is none.
double ScaledProduct(double value, double factor);

// A typed value read whole, as the check of a typed or pasted cell reads it: blanks
// before and after the number are allowed, anything else in the text refuses it
// (nullopt), so "12abc" is no number and "1.5e3" no whole number.
// An optional sign and decimal digits; the magnitude saturates at 2^40, beyond any register.
std::optional<int64_t> WholeNumberText(std::string_view text);
// An optional sign, digits with at most one point, an optional exponent; only a
// finite result counts ("inf", "nan" and "1e400" are none).
std::optional<double> DecimalNumberText(std::string_view text);
// Hexadecimal digits after an optional "0x"; the value saturates at 2^40.
std::optional<uint64_t> HexNumberText(std::string_view text);

// printf-style texts of integers (C locale).
std::string IntText(int64_t value);                   // "%d"
std::string HexText(uint32_t value, int digits);      // "%0<digits>X"

// A list of choice texts; the stored value is the position in the list unless the
// list carries its own values (Channel Type 1/3/4, Demand Time 15/30/60, time zones).
struct ChoiceList {
    std::span<const char* const> texts;
    std::span<const int> values{};      // empty: the value is the position
    int shownWhenUnknown = 0;           // entry shown for a value the list does not hold
    int storedWhenUnknown = 0;          // value stored for a text the list does not hold

    int size() const { return static_cast<int>(texts.size()); }
    // The entry at index, entry 0 when the index is outside the list.
    const char* Entry(int index) const;
    // The position of the text in the list, -1 when no entry equals it.
    int Find(std::string_view text) const;
    // The text shown for a stored value.
    std::string TextOf(int value) const;
    // The value stored for a typed text.
    int ValueOf(std::string_view text) const;
};

// IPv4 texts. Shown as "%3d.%3d.%3d.%3d".
std::string IPv4Text(uint8_t a, uint8_t b, uint8_t c, uint8_t d);

// How a text with fewer than four dotted parts is read.
enum class MissingOctet {
    RepeatRest,   // the remaining text is read again ("192.168.7" gives 192.168.7.7)
    Zero,         // a missing part is 0; text after a fourth dot is ignored
};

struct IPv4Octets {
    uint8_t octet[4]{};
};

// Splits the text at its dots and reads every part with "%d"; each octet keeps its
// low 8 bits.
IPv4Octets ParseIPv4Text(std::string_view text, MissingOctet rule);

// Exactly four dotted whole numbers from 0 to 255 (blanks around each allowed).
std::optional<IPv4Octets> DottedAddressText(std::string_view text);

// The text with its trailing blanks removed.
std::string_view TrimTrailingBlanks(std::string_view text);

}  // namespace orvi
