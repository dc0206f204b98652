/*
 * Converts between setting values and their grid texts, with two kinds of reader. The Parse
 * functions are lenient: they take the number at the front of the text, ignore what follows it and
 * yield 0 when there is none. The readers returning an optional check the whole text first and
 * answer nullopt if anything is left over. Typed decimals pass through ParseRealText and, when a
 * register factor applies, ScaledProduct, before they are narrowed to 32 bits. The functions share
 * no changing state, so they can be called in any order.
 */
#include "records/SettingText.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>

#include "platform/Formatting.h"

namespace orvi {

namespace {

// Tests the characters directly, so the result depends neither on the locale nor on the sign of
// char, as isspace would.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

size_t SkipBlanks(std::string_view text, size_t i = 0) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    return i;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

locale_t CLocale() {
    // Created on first use and kept for the life of the process, so it is never freed.
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

}  // namespace

namespace {
// The decimal number at the start of the text, its magnitude saturated at 2^33.
int64_t ParseDecimal(std::string_view text) {
    size_t i = SkipBlanks(text);
    bool negative = false;
    // Consumes at most one sign: "+-5" stops at the second one and reads as 0.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    // Lies outside both the int32_t and uint32_t ranges, so the callers' clamps still see an
    // oversized number as oversized, while ten times the cap stays far from overflowing int64_t.
    constexpr int64_t kCap = int64_t{1} << 33;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > kCap) value = kCap;  // keep reading digits, stay saturated
    }
    return negative ? -value : value;
}
}  // namespace

int32_t ParseIntText(std::string_view text) {
    return static_cast<int32_t>(std::clamp<int64_t>(ParseDecimal(text), std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

uint32_t ParseInt32BitsText(std::string_view text) {
    // Clamping comes before narrowing, which then wraps modulo 2^32: "-1" and "4294967295" both
    // give 0xFFFFFFFF, and "-3000000000" gives 0x80000000.
    return static_cast<uint32_t>(static_cast<int64_t>(std::clamp<int64_t>(
        ParseDecimal(text), std::numeric_limits<int32_t>::min(), std::numeric_limits<uint32_t>::max())));
}

double ParseRealText(std::string_view text) {
    // strtod needs a terminated string; the C locale keeps "." the decimal point.
    const std::string copy(text);
    // The end position is not asked for, so "12abc" gives 12. strtod also takes "inf", "nan" and
    // hexadecimal forms, which is why DecimalNumberText checks the spelling before calling this.
    const double value = strtod_l(copy.c_str(), nullptr, CLocale());
    return value;
}

double ScaledProduct(double value, double factor) {
    double x = value * factor;
    // A product that misses an integer only by the binary error of the decimal
    // ("0.29" x 100 = 28.999...) is that integer: the user typed 0.29, not 0.28.
    const double nearest = std::nearbyint(x);
    // The tolerance is 1e-9, growing in proportion once the product exceeds 1. At 29 it is 2.9e-8,
    // so 28.999999999999996 becomes 29 while 28.9999 is still cut to 28.
    if (std::isfinite(x) && std::fabs(x - nearest) <= 1e-9 * std::max(1.0, std::fabs(x))) x = nearest;
    return std::trunc(x);
}

int32_t ParseScaledText(std::string_view text, double factor) {
    return TruncateToInt32(ScaledProduct(ParseRealText(text), factor));
}

uint32_t ParseScaledDwordText(std::string_view text, double factor) {
    const double x = ScaledProduct(ParseRealText(text), factor);
    // Must precede the clamp, which would pass NaN through to an integer conversion that is
    // undefined for it.
    if (std::isnan(x)) return 0;
    const double kept = std::clamp(x, static_cast<double>(std::numeric_limits<int32_t>::min()),
                                   static_cast<double>(std::numeric_limits<uint32_t>::max()));
    // Goes through int64_t because converting a negative double straight to an unsigned type is
    // undefined; -1 arrives as 0xFFFFFFFF.
    return static_cast<uint32_t>(static_cast<int64_t>(kept));
}

namespace {
// Above every 32-bit value, so a range check on the result still refuses an oversized number, and
// low enough that one more decimal or hexadecimal digit cannot overflow.
constexpr int64_t kWholeCap = int64_t{1} << 40;

// The text without the blanks before and after it.
std::string_view TrimBlanks(std::string_view text) {
    text = TrimTrailingBlanks(text);
    return text.substr(std::min(SkipBlanks(text), text.size()));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Decimal digits from i on, the value saturated at kWholeCap; false when there is none.
bool ReadDigits(std::string_view text, size_t& i, int64_t& value) {
    const size_t first = i;
    value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) value = std::min(kWholeCap, value * 10 + (text[i] - '0'));
    return i > first;
}
}  // namespace

std::optional<int64_t> WholeNumberText(std::string_view text) {
    text = TrimBlanks(text);
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    // A lone sign or an empty text fails in ReadDigits; "12abc" and "1 2" fail because i stops
    // short of the end.
    if (!ReadDigits(text, i, value) || i != text.size()) return std::nullopt;
    return negative ? -value : value;
}

std::optional<double> DecimalNumberText(std::string_view text) {
    text = TrimBlanks(text);
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    int64_t ignored = 0;
    bool digits = ReadDigits(text, i, ignored);
    if (i < text.size() && text[i] == '.') {
        ++i;
        // ReadDigits has to stand first: with digits already true, the || would skip the call,
        // leave i on the fraction and refuse "1.5". Either side of the point may be empty, so "5."
        // and ".5" pass but "." does not.
        digits = ReadDigits(text, i, ignored) || digits;
    }
    if (!digits) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        // Refuses "1e", which strtod alone would read as 1.
        if (!ReadDigits(text, i, ignored)) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    const double value = ParseRealText(text);
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<uint64_t> HexNumberText(std::string_view text) {
    text = TrimBlanks(text);
    size_t i = 0;
    // A bare "0x" is not taken as a prefix; its 'x' is then refused as a digit.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) i = 2;
    if (i == text.size()) return std::nullopt;
    uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0) return std::nullopt;
        value = std::min<uint64_t>(kWholeCap, value * 16 + static_cast<uint64_t>(digit));
    }
    return value;
}

uint32_t ParseHexText(std::string_view text) {
    size_t i = SkipBlanks(text);
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') && i + 2 < text.size() &&
        HexDigit(text[i + 2]) >= 0)
        i += 2;
    uint64_t value = 0;
    for (; i < text.size() && HexDigit(text[i]) >= 0; ++i) {
        value = value * 16 + static_cast<uint64_t>(HexDigit(text[i]));
        // Parks an oversized value just past the limit, where further digits keep it, so a long
        // text cannot wrap the 64-bit sum back into range.
        if (value > 0xFFFFFFFFu) value = 0x100000000u;
    }
    return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
}

std::string IntText(int64_t value) { return FormatInteger(value); }

std::string HexText(uint32_t value, int digits) {
    char buffer[16];
    // The digit count, held to 0 to 8, is a minimum width: 0x1234 with 2 digits still gives
    // "1234". Eight digits and the terminator fit the buffer.
    std::snprintf(buffer, sizeof buffer, "%0*" PRIX32, digits < 0 ? 0 : (digits > 8 ? 8 : digits), value);
    return buffer;
}

const char* ChoiceList::Entry(int index) const {
    if (texts.empty()) return "";
    return (index >= 0 && index < size()) ? texts[static_cast<size_t>(index)] : texts[0];
}

int ChoiceList::Find(std::string_view text) const {
    // The match is exact, including case and blanks; of duplicate entries the first wins.
    for (int i = 0; i < size(); ++i)
        if (text == texts[static_cast<size_t>(i)]) return i;
    return -1;
}

// Without values, a position outside the list shows entry 0 and shownWhenUnknown is not consulted.
// With values 15, 30, 60, a stored 30 shows texts[1], and 20 shows the entry at position
// shownWhenUnknown.
std::string ChoiceList::TextOf(int value) const {
    if (values.empty()) return Entry(value);
    for (size_t i = 0; i < values.size() && i < texts.size(); ++i)
        if (values[i] == value) return texts[i];
    return Entry(shownWhenUnknown);
}

int ChoiceList::ValueOf(std::string_view text) const {
    const int index = Find(text);
    if (index < 0) return storedWhenUnknown;
    if (values.empty()) return index;
    // A text whose position lies past the end of values has no value of its own and is stored like
    // an unknown one.
    return static_cast<size_t>(index) < values.size() ? values[static_cast<size_t>(index)] : storedWhenUnknown;
}

std::string IPv4Text(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    char buffer[20];
    // Short octets are padded with blanks, as in "192.168.  7.  1"; both address readers here
    // accept those blanks, so the text reads back unchanged.
    std::snprintf(buffer, sizeof buffer, "%3d.%3d.%3d.%3d", a, b, c, d);
    return buffer;
}

IPv4Octets ParseIPv4Text(std::string_view text, MissingOctet rule) {
    IPv4Octets ip;
    std::string_view rest = text;
    bool exhausted = false;
    for (int k = 0; k < 4; ++k) {
        std::string_view part;
        if (exhausted) {
            // For "192.168.7" the third pass finds no dot and leaves rest at "7", so the fourth
            // octet is 7 under RepeatRest and 0 under Zero.
            part = rule == MissingOctet::RepeatRest ? rest : std::string_view{};
        } else {
            const size_t dot = rest.find('.');
            if (dot == std::string_view::npos) {
                part = rest;
                exhausted = true;  // no dot left: this rest stays
            } else {
                part = rest.substr(0, dot);
                rest = rest.substr(dot + 1);
            }
        }
        // Out-of-range parts wrap instead of being refused: "300" gives 44 and "-1" gives 255.
        ip.octet[k] = static_cast<uint8_t>(ParseIntText(part) & 0xFF);
    }
    return ip;
}

std::optional<IPv4Octets> DottedAddressText(std::string_view text) {
    IPv4Octets ip;
    for (int k = 0; k < 4; ++k) {
        // The last part takes all that remains, so a fifth part, as in "1.2.3.4.5", reaches
        // WholeNumberText as "4.5" and is refused.
        const size_t dot = k < 3 ? text.find('.') : text.size();
        if (dot == std::string_view::npos) return std::nullopt;
        const std::optional<int64_t> octet = WholeNumberText(text.substr(0, dot));
        if (!octet || *octet < 0 || *octet > 255) return std::nullopt;
        ip.octet[k] = static_cast<uint8_t>(*octet);
        // After the last part dot equals the text's size, and substr would throw for a start one
        // beyond it; the min keeps the start in range.
        text = text.substr(std::min(dot + 1, text.size()));
    }
    return ip;
}

// Returns a view into the caller's characters, so it is valid only as long as they are; a text of
// blanks alone becomes empty.
std::string_view TrimTrailingBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace orvi
