#include "settingfiles/MeterSettingFiles.h"

#include "platform/FileReplace.h"

#include <algorithm>
#include <span>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <ranges>
#include <set>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

#include "comm/DeviceState.h"
#include "comm/KnownRegisters.h"
#include "comm/PollTables.h"

namespace orvi {
namespace {

// ---------------------------------------------------------------- numbers ----
// Every conversion here is locale-free: the files use "." whatever the user's
// locale says.

constexpr int64_t kMinStored = std::numeric_limits<int32_t>::min();
constexpr int64_t kMaxStored = std::numeric_limits<uint32_t>::max();

bool IsCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view SkipSpace(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsCSpace(s[i])) ++i;
    return s.substr(i);
}

// atoi rules. A number outside -2^31 .. 2^32-1 is clamped to that range; the
// field then keeps the low bits it has room for.
int64_t ParseInt(std::string_view s) {
    s = SkipSpace(s);
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    int64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
        if (value > kMaxStored + 1) value = kMaxStored + 1;  // saturate, keep going to the end
    }
    if (negative) value = -value;
    return std::clamp(value, kMinStored, kMaxStored);
}

// atof rules: leading blanks, a sign, the longest number that follows; else 0.
double ParseReal(std::string_view s) {
    s = SkipSpace(s);
    if (!s.empty() && s[0] == '+') {
        s.remove_prefix(1);
        if (!s.empty() && s[0] == '-') return 0.0;
    }
    double value = 0.0;
    const auto result = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves value untouched; atof gives the limit (or zero).
        return (!s.empty() && s[0] == '-') ? -std::numeric_limits<double>::infinity()
                                           : std::numeric_limits<double>::infinity();
    }
    return result.ec == std::errc() ? value : 0.0;
}

// strtoul base 16, clamped to 32 bits.
uint32_t ParseHex(std::string_view s) {
    s = SkipSpace(s);
    bool negative = false;
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.remove_prefix(2);
    uint64_t value = 0;
    for (char c : s) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else break;
        value = std::min<uint64_t>(value * 16 + static_cast<uint64_t>(digit), 0xFFFFFFFFull);
    }
    const auto v = static_cast<uint32_t>(value);
    return negative ? 0u - v : v;
}

// A decimal number times scale, truncated toward zero. A product that misses an
// integer only by the binary error of the decimal ("0.29" x 100 = 28.999...) counts
// as that integer, so a value the writer printed reads back unchanged. Not a number
// gives 0; a result outside -2^31 .. 2^32-1 is clamped to that range.
int64_t ParseScaled(std::string_view s, double scale) {
    double x = ParseReal(s) * scale;
    const double nearest = std::nearbyint(x);
    if (std::fabs(x - nearest) <= 1e-9 * std::max(1.0, std::fabs(x))) x = nearest;
    x = std::trunc(x);
    if (std::isnan(x)) return 0;
    if (x <= static_cast<double>(kMinStored)) return kMinStored;
    if (x >= static_cast<double>(kMaxStored)) return kMaxStored;
    return static_cast<int64_t>(x);
}

// A decimal number as a single-precision value; beyond the float range it is
// clamped to the largest float of its sign.
float ParseFloat(std::string_view s) {
    const double v = ParseReal(s);
    if (std::isnan(v)) return std::numeric_limits<float>::quiet_NaN();
    if (v > FLT_MAX) return FLT_MAX;
    if (v < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(v);
}

uint16_t Low16(int64_t v) { return static_cast<uint16_t>(static_cast<uint64_t>(v) & 0xFFFFu); }
uint32_t Low32(int64_t v) { return static_cast<uint32_t>(static_cast<uint64_t>(v) & 0xFFFFFFFFu); }

std::string DecText(int64_t v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string FixedText(double v, int decimals) {
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) return "0";
    return std::string(buf, r.ptr);
}

std::string HexText(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(v));
    return buf;
}

// ------------------------------------------------------------------ words ----
// The words a line of a file carries: one scratch record, or two lying one after
// the other (the 3600 main and configuration parts).
struct Words {
    uint16_t* first = nullptr;
    int firstCount = 0;
    uint16_t* second = nullptr;
    uint16_t& operator[](int i) const { return i < firstCount ? first[i] : second[i - firstCount]; }
};

Words Of(std::span<uint16_t> record) { return {record.data(), static_cast<int>(record.size()), nullptr}; }

// The scratch record `Member` of the files; of a member that holds a run of
// records, its record i.
template <auto Member>
std::span<uint16_t> RecordOf(CMeterSettingFiles& files, int i) {
    auto& records = files.*Member;
    if constexpr (std::is_same_v<std::ranges::range_value_t<decltype(records)>, uint16_t>) return records;
    else return records[static_cast<size_t>(i)];
}
template <auto Member>
Words WordsOf(CMeterSettingFiles& files, int i) {
    return Of(RecordOf<Member>(files, i));
}

uint32_t Dword(Words words, int offset) {
    return static_cast<uint32_t>(words[offset]) | (static_cast<uint32_t>(words[offset + 1]) << 16);
}
void SetDword(Words words, int offset, uint32_t value) {
    words[offset] = static_cast<uint16_t>(value & 0xFFFFu);
    words[offset + 1] = static_cast<uint16_t>(value >> 16);
}

// ------------------------------------------------------------------ texts ----
// A text field of `bytes` bytes over words. firstHigh: byte 0 of each register is
// its high byte; otherwise its low byte, which is the order the bytes of the
// image's host-order words lie in memory.
char TextByte(Words words, int offset, int index, bool firstHigh) {
    const uint16_t w = words[offset + index / 2];
    const bool high = (index % 2 == 0) == firstHigh;
    return static_cast<char>(high ? (w >> 8) : (w & 0xFF));
}
void SetTextByte(Words words, int offset, int index, bool firstHigh, char c) {
    uint16_t& w = words[offset + index / 2];
    const auto b = static_cast<uint16_t>(static_cast<unsigned char>(c));
    const bool high = (index % 2 == 0) == firstHigh;
    w = high ? static_cast<uint16_t>((w & 0x00FF) | (b << 8)) : static_cast<uint16_t>((w & 0xFF00) | b);
}

// A comma or a line break would shift every later column of the line, so they are
// written as blanks.
char CsvSafe(char c) { return (c == ',' || c == '\r' || c == '\n') ? ' ' : c; }

// The field's text up to its first zero byte.
std::string TextOf(Words words, int offset, int bytes, bool firstHigh) {
    std::string text;
    for (int i = 0; i < bytes; ++i) {
        const char c = TextByte(words, offset, i, firstHigh);
        if (c == '\0') break;
        text.push_back(CsvSafe(c));
    }
    return text;
}

void SetText(Words words, int offset, int bytes, bool firstHigh, std::string_view text) {
    if (static_cast<int>(text.size()) > bytes) text = text.substr(0, static_cast<size_t>(bytes));
    int i = 0;
    for (; i < static_cast<int>(text.size()); ++i) SetTextByte(words, offset, i, firstHigh, text[static_cast<size_t>(i)]);
    if (i < bytes) SetTextByte(words, offset, i, firstHigh, '\0');
}

// The 3500 Wi-Fi texts: the register image holds them first character high; the
// file holds the bytes as they lie in memory, low byte first ("MyWifi12" stands as
// "yMiWif21"). Taken strictly, that order loses the last character of an
// odd-length text: its register is (character << 8 | 0), whose low byte ends the
// text. The writer therefore puts that character after the pairs, and the reader
// takes a text of odd length as ending in such a register. An even-length text is
// exactly the bytes in memory order both ways.
std::string ImageText(Words words, int offset, int bytes) {
    std::string text;
    for (int i = 0; i < bytes; i += 2) {
        const uint16_t w = words[offset + i / 2];
        const char low = static_cast<char>(w & 0xFF);
        const char high = static_cast<char>(w >> 8);
        if (low == '\0') {
            if (high != '\0') text.push_back(CsvSafe(high));  // the odd last character
            break;
        }
        text.push_back(CsvSafe(low));
        if (i + 1 >= bytes || high == '\0') break;
        text.push_back(CsvSafe(high));
    }
    return text;
}

void SetImageText(Words words, int offset, int bytes, std::string_view text) {
    if (static_cast<int>(text.size()) > bytes) text = text.substr(0, static_cast<size_t>(bytes));
    const size_t pairs = text.size() / 2;
    for (size_t p = 0; p < pairs; ++p)
        words[offset + static_cast<int>(p)] = static_cast<uint16_t>(
            static_cast<unsigned char>(text[2 * p]) | (static_cast<unsigned char>(text[2 * p + 1]) << 8));
    const int next = static_cast<int>(pairs);
    if (text.size() % 2 == 1)
        words[offset + next] = static_cast<uint16_t>(static_cast<unsigned char>(text.back()) << 8);
    else if (2 * next < bytes)
        SetTextByte(words, offset, 2 * next, false, '\0');  // the zero byte after the text
}

std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && IsCSpace(s.back())) s.remove_suffix(1);
    return s;
}

// ------------------------------------------------------------- file lines ----

class LineWriter {
public:
    void Item(std::string_view text) {
        m_line += text;
        m_line += ',';
    }
    // A value line: trailing white space dropped, then the line break.
    void EndValueLine() {
        m_text += TrimRight(m_line);
        m_text += "\r\n";
        m_line.clear();
    }
    void RawLine(std::string_view text) {
        m_text += text;
        m_text += "\r\n";
    }
    const std::string& Text() const { return m_text; }

private:
    std::string m_line;
    std::string m_text;
};

// The file's lines, each without its line break (CR LF or LF).
std::vector<std::string> SplitLines(const std::string& text, int lastLine) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size() && static_cast<int>(lines.size()) <= lastLine) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        pos = end + 1;
    }
    return lines;
}

// ---------------------------------------------------------- value columns ----

enum class K {
    Int,          // "%d" of the unsigned register; integer, low 16 bits
    SInt,         // "%d" of the register as signed; integer, low 16 bits
    Zero,         // "0"; ignored
    ZeroDec2,     // "0.00"; ignored
    Empty,        // nothing; ignored
    WriteOnly,    // "%d" of the register; ignored
    U32,          // "%d" of the 32-bit field as signed; integer, 32 bits
    X10Dword,     // "%.1f" of the 32-bit field / 10; x10, 32 bits
    X10DwordLow,  // as X10Dword; x10, low 16 bits zero-extended
    X10Word,      // "%.1f" of the register / 10; x10, 16 bits
    Scaled,       // the value / scale with `decimals` digits; x scale, truncated (see Column)
    Ct50,         // "50" for a register of 0, else "%d"; integer, low 16 bits
    Led,          // "%d" (see Column); integer, limited
    Hex32,        // "%08X"; hexadecimal, 32 bits
    PairHi,       // the register's high byte; read with the next column
    PairLo,       // its low byte; the register becomes (a << 8) | (b & 0xFF)
    MacHi,        // high byte; ignored
    MacLo,        // low byte; ignored
    Float2,       // "%.2f" of the float (low half first); the number as a float
    Float3,       // "%.3f" of the float; the number as a float
    TextLo,       // text, first character in the low byte; trailing blanks dropped on read
    WifiText,     // text in the image's memory byte order (ImageText)
};

struct Column {
    K kind;
    int word = 0;
    int bytes = 0;  // texts: the field's width
    // Scaled: the file shows the value / scale with `decimals` digits; wide: a
    // 32-bit field. A value read below readBelow becomes readAs; before a write, a
    // stored value below writeBelow becomes writeAs (and stays so in the record).
    int scale = 1;
    int decimals = 0;
    bool wide = false;
    uint32_t readBelow = 0;
    uint32_t readAs = 0;
    uint32_t writeBelow = 0;
    uint32_t writeAs = 0;
    // Led: a stored 0 or a value above writeMax is written as writeMax (and stays so);
    // a value read of 0 or less, or above readMax, becomes readMax.
    int writeMax = 0;
    int readMax = 0;
    bool ofMain = false;  // the main record's word, written only (the 3100 Input line)
};

void WriteColumns(LineWriter& out, Words words, Words main, std::span<const Column> columns) {
    for (const Column& c : columns) {
        const Words src = c.ofMain ? main : words;
        const uint16_t w = src[c.word];
        switch (c.kind) {
        case K::Int:
        case K::WriteOnly: out.Item(DecText(w)); break;
        case K::SInt: out.Item(DecText(static_cast<int16_t>(w))); break;
        case K::Zero: out.Item("0"); break;
        case K::ZeroDec2: out.Item("0.00"); break;
        case K::Empty: out.Item(""); break;
        case K::U32: out.Item(DecText(static_cast<int32_t>(Dword(src, c.word)))); break;
        case K::X10Dword:
        case K::X10DwordLow: out.Item(FixedText(Dword(src, c.word) / 10.0, 1)); break;
        case K::X10Word: out.Item(FixedText(w / 10.0, 1)); break;
        case K::Scaled: {
            uint32_t v = c.wide ? Dword(src, c.word) : w;
            if (v < c.writeBelow) {
                v = c.writeAs;
                if (c.wide) SetDword(src, c.word, v);
                else src[c.word] = static_cast<uint16_t>(v);
            }
            out.Item(FixedText(v / static_cast<double>(c.scale), c.decimals));
            break;
        }
        case K::Ct50: out.Item(w == 0 ? std::string("50") : DecText(w)); break;
        case K::Led:
            if (w == 0 || w > c.writeMax) src[c.word] = static_cast<uint16_t>(c.writeMax);
            out.Item(DecText(src[c.word]));
            break;
        case K::Hex32: out.Item(HexText(Dword(src, c.word))); break;
        case K::PairHi:
        case K::MacHi: out.Item(DecText(w >> 8)); break;
        case K::PairLo:
        case K::MacLo: out.Item(DecText(w & 0xFF)); break;
        case K::Float2: out.Item(FixedText(std::bit_cast<float>(Dword(src, c.word)), 2)); break;
        case K::Float3: out.Item(FixedText(std::bit_cast<float>(Dword(src, c.word)), 3)); break;
        case K::TextLo: out.Item(TextOf(src, c.word, c.bytes, false)); break;
        case K::WifiText: out.Item(ImageText(src, c.word, c.bytes)); break;
        }
    }
}

// The words of the records a file's lines carried, by address in the scratch records.
using CarriedWords = std::set<const uint16_t*>;

// The words a column of a file fills: none for the columns a read skips.
int CarriedCount(const Column& c) {
    switch (c.kind) {
        case K::Zero:
        case K::ZeroDec2:
        case K::Empty:
        case K::WriteOnly:
        case K::MacHi:
        case K::MacLo:
        case K::PairHi: return 0;
        case K::U32:
        case K::X10Dword:
        case K::X10DwordLow:
        case K::Hex32:
        case K::Float2:
        case K::Float3: return 2;
        case K::Scaled: return c.wide ? 2 : 1;
        case K::TextLo:
        case K::WifiText: return (c.bytes + 1) / 2;
        default: return 1;
    }
}

void ReadColumns(std::string rest, Words words, std::span<const Column> columns, CarriedWords* carried = nullptr) {
    int64_t pairHigh = 0;
    for (const Column& c : columns) {
        const std::string field = NextCsvField(rest);
        if (c.ofMain) continue;
        if (carried != nullptr)
            for (int k = 0; k < CarriedCount(c); ++k) carried->insert(&words[c.word + k]);
        switch (c.kind) {
        case K::Int:
        case K::SInt:
        case K::Ct50: words[c.word] = Low16(ParseInt(field)); break;
        case K::Zero:
        case K::ZeroDec2:
        case K::Empty:
        case K::WriteOnly:
        case K::MacHi:
        case K::MacLo: break;
        case K::U32: SetDword(words, c.word, Low32(ParseInt(field))); break;
        case K::X10Dword: SetDword(words, c.word, Low32(ParseScaled(field, 10))); break;
        case K::X10DwordLow: SetDword(words, c.word, Low16(ParseScaled(field, 10))); break;
        case K::X10Word: words[c.word] = Low16(ParseScaled(field, 10)); break;
        case K::Scaled: {
            const int64_t x = ParseScaled(field, c.scale);
            uint32_t v = c.wide ? Low32(x) : Low16(x);
            if (v < c.readBelow) v = c.readAs;
            if (c.wide) SetDword(words, c.word, v);
            else words[c.word] = static_cast<uint16_t>(v);
            break;
        }
        case K::Led: {
            const int64_t v = ParseInt(field);
            words[c.word] = static_cast<uint16_t>((v <= 0 || v > c.readMax) ? c.readMax : v);
            break;
        }
        case K::Hex32: SetDword(words, c.word, ParseHex(field)); break;
        case K::PairHi: pairHigh = ParseInt(field); break;
        case K::PairLo: words[c.word] = Low16((pairHigh << 8) | (ParseInt(field) & 0xFF)); break;
        case K::Float2:
        case K::Float3: SetDword(words, c.word, std::bit_cast<uint32_t>(ParseFloat(field))); break;
        case K::TextLo: SetText(words, c.word, c.bytes, false, TrimRight(field)); break;
        case K::WifiText: SetImageText(words, c.word, c.bytes, field); break;
        }
    }
}

template <size_t N>
constexpr std::array<Column, 2 * N> Pairs(const int (&words)[N], K hi, K lo) {
    std::array<Column, 2 * N> out{};
    for (size_t i = 0; i < N; ++i) {
        out[2 * i] = {.kind = hi, .word = words[i]};
        out[2 * i + 1] = {.kind = lo, .word = words[i]};
    }
    return out;
}

template <typename... Parts>
std::vector<Column> Join(const Parts&... parts) {
    std::vector<Column> all;
    (all.insert(all.end(), std::begin(parts), std::end(parts)), ...);
    return all;
}

// ---------------------------------------------------------------- layouts ----
// A file is a run of line kinds: the header line (its texts, each followed by
// ","), a line written as it stands, and value lines (an optional label column,
// then the columns over one scratch record each).

enum class LineKind { Header, Raw, Values };

struct LineSpec {
    LineKind kind;
    std::vector<const char*> texts{};  // Header: the items; Raw: the one text
    std::vector<Column> columns{};     // Values
    int count = 1;                   // Values: lines in a row, one record each
    const char* label = nullptr;     // Values: first column; "Feeder_%02d" takes the line's number from 1
    Words (*record)(CMeterSettingFiles&, int index) = nullptr;  // Values: the record of line `index`
};
using Layout = std::vector<LineSpec>;

int LastLine(const Layout& layout) {
    int lines = 0;
    for (const LineSpec& l : layout) lines += l.count;
    return lines - 1;
}

std::string LabelText(const char* label, int index) {
    char buf[32];
    std::snprintf(buf, sizeof buf, label, index + 1);
    return buf;
}

std::string WriteLayout(CMeterSettingFiles& files, const Layout& layout, Words main) {
    LineWriter out;
    for (const LineSpec& l : layout) {
        switch (l.kind) {
        case LineKind::Header:
            for (const char* t : l.texts) out.Item(t);
            out.EndValueLine();
            break;
        case LineKind::Raw: out.RawLine(l.texts.front()); break;
        case LineKind::Values:
            for (int i = 0; i < l.count; ++i) {
                if (l.label != nullptr) out.Item(LabelText(l.label, i));
                WriteColumns(out, l.record(files, i), main, l.columns);
                out.EndValueLine();
            }
            break;
        }
    }
    return out.Text();
}

// Each line goes to the parser of its place; the label is not read (the line's
// place decides the record). A missing line leaves its record as it was.
void ReadLayout(CMeterSettingFiles& files, const Layout& layout, const std::string& text,
                CarriedWords* carried = nullptr) {
    const std::vector<std::string> lines = SplitLines(text, LastLine(layout));
    int first = 0;
    for (const LineSpec& l : layout) {
        for (int i = 0; i < l.count; ++i) {
            const size_t n = static_cast<size_t>(first + i);
            if (n >= lines.size()) return;
            if (l.kind != LineKind::Values) continue;
            std::string rest = lines[n];
            if (l.label != nullptr) NextCsvField(rest);
            ReadColumns(std::move(rest), l.record(files, i), l.columns, carried);
        }
        first += l.count;
    }
}

// The Input line of the 3500 and 3100 files: "Input", seven empty columns, column 8,
// the OC level in hundredths (32 bits), AlarmUse, DO_ID, DO_Point, two empty columns.
std::vector<Column> InputColumns(Column column8) {
    std::vector<Column> c(7, Column{.kind = K::Empty});
    c.push_back(column8);
    c.push_back({.kind = K::Scaled, .word = 0, .scale = 100, .decimals = 2, .wide = true, .readBelow = 100,
                 .readAs = 8000, .writeBelow = 100, .writeAs = 800});
    for (int w : {2, 20, 21}) c.push_back({.kind = K::Int, .word = w});
    c.push_back({.kind = K::Empty});
    c.push_back({.kind = K::Empty});
    return c;
}

// ------------------------------------------------------------------ 3500 ----
// Word offsets are register - 20120.

const char* const kHeader3500[] = {
    "Model,Frequency,Wiring,FeederCount,DO Alarm,DO Reset,Ext_DI,Ext_DO,Ext_AI,Ext_ZCT,Ext_DO Use",
    "Protocol,Device ID,TCP Port,485 Port,Baudrate,IP 1,IP 2,IP 3,IP 4,Gateway 1,Gateway 2,Gateway 3,Gateway 4,Subnet 1,Subnet 2,Subnet 3,Subnet 4,Mac 1,Mac 2,Mac 3,Mac 4",
    "1st PT,2nd PT,1st CT,AI Type 1,Min Temp 1,Max Temp 1,AI Type 2,Min Temp 2,Max Temp 2,Alarm",
    "Sag Level,Sag Period,Swell Level,Swell Period,Starting Current,Deadband,Overcurrent Delay Time",
    "Target Power,Demand Time,Alarm Level 1,Alarm Level 2,Alarm Level 3,PF Sign,VA Type,Demand UpdateTime",
    "Temp Type,Min Temp,Max Temp,cloud use,DHCP use,Site ID,Device ID,Serial Num,SamplingPeriod",
    "Wifi Enable, Wifi DHCP, Wifi SSID, Wifi Password",
    "WifiIP 1,WifiIP 2,WifiIP 3,WifiIP 4",
    "WifiGW 1,WifiGW 2,WifiGW 3,WifiGW 4",
    "WifiSM 1,WifiSM 2,WifiSM 3,WifiSM 4",
    "WifiDNS 1,WifiDNS 2,WifiDNS 3,WifiDNS 4",
    "HostPort1,HostPort2,Dev Dns1 1,Dev Dns1 2,Dev Dns1 3,Dev Dns1 4,Dev Dns2 1,Dev Dns2 2,Dev Dns2 3,Dev Dns2 4,input Measure,CloudDataFormat",
};
const char* const kFeederHeader3500 =
    "FeederNum,Type,1st CT ratio,2nd CT ratio,CT Turn ratio,Ch1,Ch2,Ch3,Starting Cur,OC_Level,AlarmUse,DO_ID,DO_Point,LED X,LED Y,CT Type,CT wire Length,Rated Current";

const std::vector<Column>& Main3500Columns() {
    static const std::vector<Column> columns = [] {
        const Column head[] = {{K::Int, 12}, {K::Int, 3}, {K::Int, 4},   {K::Int, 2},   {K::Int, 5},  {K::Int, 6},
                               {K::Zero, 0}, {K::Zero, 0}, {K::Zero, 0}, {K::Int, 8},   {K::Zero, 0}, {K::Int, 16},
                               {K::Int, 17}, {K::Int, 24}, {K::Int, 27}, {K::Int, 28}};
        constexpr int ipWords[] = {18, 19, 20, 21, 22, 23};
        constexpr int macWords[] = {25, 26};
        const Column middle[] = {
            {K::U32, 38},     {K::U32, 40},     {K::Zero, 0},        {K::Zero, 0},   {K::Zero, 0},    {K::Zero, 0},
            {K::Zero, 0},     {K::Zero, 0},     {K::Zero, 0},        {K::X10DwordLow, 34}, {K::X10Dword, 42},
            {K::Int, 46},     {K::X10Dword, 44}, {K::Int, 47},       {K::ZeroDec2, 0}, {K::X10DwordLow, 36},
            {K::Int, 48},     {K::Zero, 0},     {K::Int, 54},        {K::Int, 55},   {K::Int, 56},    {K::Int, 57},
            {K::Int, 9},      {K::Int, 10},     {K::Int, 11},        {K::Int, 31},   {K::X10Word, 32}, {K::X10Word, 33},
            {K::Int, 118},    {K::Int, 119},    {K::U32, 60},        {K::U32, 62},   {K::Hex32, 64},  {K::U32, 66},
            {K::Int, 82},     {K::Int, 83},     {K::WifiText, 84, 20}, {K::WifiText, 94, 20}};
        constexpr int wifiWords[] = {104, 105, 106, 107, 108, 109, 110, 111};
        const Column ports[] = {{K::Int, 112}, {K::Int, 113}};
        constexpr int dnsWords[] = {114, 115, 116, 117};
        const Column tail[] = {{K::Int, 58}, {K::Int, 59}};
        return Join(head, Pairs(ipWords, K::PairHi, K::PairLo), Pairs(macWords, K::MacHi, K::MacLo), middle,
                    Pairs(wifiWords, K::PairHi, K::PairLo), ports, Pairs(dnsWords, K::PairHi, K::PairLo), tail);
    }();
    return columns;
}

// ------------------------------------------------------------------ 3100 ----
// Word offsets are register - 10000.

const char* const kHeader3100[] = {
    "Model,Frequency,Wiring,FeederCount,DO Alarm,DO Reset,Ext_DI,Ext_DO,Ext_AI,Ext_ZCT,Ext_DO Use",
    "Protocol,Device ID,TCP Port,485 Port,Baudrate,IP 1,IP 2,IP 3,IP 4,Gateway 1,Gateway 2,Gateway 3,Gateway 4,Subnet 1,Subnet 2,Subnet 3,Subnet 4,Mac 1,Mac 2,Mac 3,Mac 4",
    "1st PT,2nd PT,1st CT,AI Type 1,Min Temp 1,Max Temp 1,AI Type 2,Min Temp 2,Max Temp 2,Alarm",
    "Sag Level,Sag Period,Swell Level,Swell Period,Starting Current,Deadband,Overcurrent Delay Time",
    "Target Power,Demand Time,Alarm Level 1,Alarm Level 2,Alarm Level 3,PF Sign,VA Type,Demand UpdateTime,incomingMode",
};
const char* const kFeederHeader3100 =
    "FeederNum,Type,1st CT ratio,2nd CT ratio,CT Turn ratio,Ch1,Ch2,Ch3,Starting Cur,OC_Level,AlarmUse,DO_ID,DO_Point,LED X,LED Y,CT Type,CT wire Length";

const std::vector<Column>& Main3100Columns() {
    static const std::vector<Column> columns = [] {
        const Column head[] = {{K::Int, 0},  {K::Int, 2},  {K::Int, 3},  {K::Int, 1},  {K::Int, 7},  {K::Int, 8},
                               {K::Int, 4},  {K::Int, 5},  {K::Int, 6},  {K::Int, 23}, {K::Int, 9},  {K::Int, 10},
                               {K::Int, 11}, {K::Int, 18}, {K::Int, 21}, {K::Int, 22}};
        constexpr int ipWords[] = {12, 13, 14, 15, 16, 17};
        constexpr int macWords[] = {19, 20};
        const Column tail[] = {
            {K::U32, 40},      {K::U32, 42},         {K::U32, 44},  {K::Int, 30},         {K::SInt, 31},
            {K::SInt, 32},     {K::Int, 33},         {K::SInt, 34}, {K::SInt, 35},        {K::X10Word, 36},
            {K::X10DwordLow, 46}, {K::Int, 50},      {K::X10DwordLow, 48}, {K::Int, 51},
            {.kind = K::Scaled, .word = 53, .scale = 100, .decimals = 2, .readBelow = 10, .readAs = 10},
            {K::X10Word, 52},  {K::Int, 75},         {K::Int, 70},  {K::Int, 71},         {K::Int, 72},
            {K::Int, 73},      {K::Int, 74},         {K::Int, 56},  {K::Int, 57},         {K::WriteOnly, 71},
            {K::Int, 58}};
        return Join(head, Pairs(ipWords, K::PairHi, K::PairLo), Pairs(macWords, K::MacHi, K::MacLo), tail);
    }();
    return columns;
}

// ------------------------------------------------------------------ 3600 ----
// Word offsets are register - 20014 over the main and configuration parts, which
// lie one after the other (20014..20179).


const char* const kHeader3600[] = {
    "Modbus Protocol,Device ID,Modbus TCP Port,485 port,485 baudrate,DHCP use",
    "IP 1,IP 2,IP 3,IP 4,GW 1,GW 2,GW 3,GW 4,SM 1,SM 2,SM 3,SM 4,DNS1 1,DNS1 2,DNS1 3,DNS1 4,DNS2 1,DNS1 2,DNS1 3,DNS1 4",
    "SNTP use,SNTP Timezone,SNTP IP 1,SNTP IP 2,SNTP IP 3,SNTP IP 4,Server domain name",
    "SITE ID,Device ID,sampling period,Device Name",
    "cloud1 USE,cloud1 PORT, cloud1 IP1,cloud1 IP2,cloud1 IP3,cloud1 IP4, cloud1 Host Name",
    "cloud2 USE,cloud2 PORT, cloud2 IP1,cloud2 IP2,cloud2 IP3,cloud2 IP4, cloud2 Host Name,data Updata preiod",
    "Freq, Wiring Mode,Feeder Count,PF Sign,PT 1,PT 2,VA Type,Sag Level(%),Sag Cycle(1/2 cycle),Swell Level(%),Swell Cycle(1/2 cycle),OC Cycle",
    "Demand Time,Noload_Time,deadband(%),Noload_Freq,Noload_Volt,Nominal Volt,Nominal Temp,DO Select,DO Reset",
};
const char* const kFeederHeader3600 =
    "NUM, type,CT Turn ratio,CT Type,CT 1,CT 2,CT CH #1,CT CH #2,CT CH #3,CT1 Direction,CT2 Direction,CT3 Direction,CT Wire Length,rated Current,starting current,Trip Level,trip Ig level,target Demand W";

const std::vector<Column>& Main3600Columns() {
    static const std::vector<Column> columns = [] {
        std::vector<Column> c;
        for (int w = 0; w <= 31; ++w) c.push_back({K::Int, w});  // 20014..20045
        c.push_back({K::TextLo, 32, 32});                        // Server domain name
        c.push_back({K::U32, 48});
        c.push_back({K::U32, 50});
        c.push_back({K::Int, 52});
        c.push_back({K::TextLo, 54, 32});  // Device Name
        for (int w = 70; w <= 75; ++w) c.push_back({K::Int, w});
        c.push_back({K::TextLo, 76, 32});
        for (int w = 92; w <= 97; ++w) c.push_back({K::Int, w});
        c.push_back({K::TextLo, 98, 32});
        c.push_back({K::Int, 114});
        for (int w = 128; w <= 131; ++w) c.push_back({K::Int, w});  // 20142..20145
        c.push_back({K::U32, 132});
        c.push_back({K::U32, 134});
        for (int w = 136; w <= 143; ++w) c.push_back({K::Int, w});  // 20150..20157
        for (int w = 144; w <= 152; w += 2) c.push_back({K::Float2, w});  // 20158..20167
        c.push_back({K::Int, 154});
        c.push_back({K::Int, 155});
        return c;
    }();
    return columns;
}

const Column kFeeder3600Columns[] = {
    {K::Int, 0},  {K::Int, 1},  {K::Int, 2},  {K::Float2, 4}, {K::Int, 6},     {K::Int, 7},
    {K::Int, 8},  {K::Int, 9},  {K::Int, 10}, {K::Int, 11},   {K::Int, 12},    {K::Int, 13},
    {K::Float2, 20}, {K::Float3, 14}, {K::Float2, 16}, {K::Float2, 22}, {K::Float2, 18}};

// ------------------------------------------------------------- the layouts ----

constexpr const char* kFeederLabel = "Feeder_%02d";

std::vector<const char*> TextsOf(std::span<const char* const> texts) { return {texts.begin(), texts.end()}; }

using F = CMeterSettingFiles;

using LineRecord = Words (*)(CMeterSettingFiles&, int index);

// The frame the 3500/3512 and 3100 files share: line 0, the main line, the feeder
// header, the Input line (its column 8 given), then one line per feeder record.
Layout InputFileLayout(std::span<const char* const> header, std::vector<Column> main, LineRecord mainRecord,
                       const char* feederHeader, Column column8, LineRecord inputRecord, std::vector<Column> feeder,
                       int feeders, LineRecord feederRecord) {
    Layout l;
    l.push_back({.kind = LineKind::Header, .texts = TextsOf(header)});
    l.push_back({.kind = LineKind::Values, .columns = std::move(main), .record = mainRecord});
    l.push_back({.kind = LineKind::Raw, .texts = {feederHeader}});
    l.push_back({.kind = LineKind::Values, .columns = InputColumns(column8), .label = "Input", .record = inputRecord});
    l.push_back({.kind = LineKind::Values, .columns = std::move(feeder), .count = feeders, .label = kFeederLabel,
                 .record = feederRecord});
    return l;
}

// 3500/3512: the main line over registers 20120.., 54 feeder lines (words of
// FeederSetting3500Record).
const Layout& Layout3500() {
    static const Layout layout = [] {
        const Column start{.kind = K::Scaled, .word = 7, .scale = 1000, .decimals = 3, .readBelow = 1, .readAs = 1,
                           .writeBelow = 1, .writeAs = 1};
        const Column feeder[] = {{K::Int, 0},  {K::Ct50, 1}, {K::Int, 2}, {K::Int, 3}, {K::Int, 4},  {K::Int, 5},
                                 {K::Int, 6},  start,
                                 {.kind = K::Scaled, .word = 8, .decimals = 2},  // OC_Level, not scaled
                                 {K::Int, 12}, {K::Int, 13}, {K::Int, 14}, {K::Zero}, {K::Zero}, {K::Int, 15},
                                 {K::Int, 16},
                                 {.kind = K::Scaled, .word = 9, .decimals = 2}};  // Rated Current
        return InputFileLayout(kHeader3500, Main3500Columns(), WordsOf<&F::m_CsvMain3500>, kFeederHeader3500, {K::Zero},
                               WordsOf<&F::m_CsvInput3500>, Join(feeder), FEEDER_3500_SETTING_COUNT,
                               WordsOf<&F::m_CsvFeeder3500>);
    }();
    return layout;
}

// 3100: its own columns; the Input line's column 8 shows the main record's
// starting current (raised to 10 first).
const Layout& Layout3100() {
    static const Layout layout = [] {
        const Column feeder[] = {
            {K::Int, 0}, {K::Ct50, 1}, {K::Int, 11}, {K::Int, 12}, {K::Int, 2}, {K::Int, 3}, {K::Int, 4},
            {.kind = K::Scaled, .word = 5, .scale = 100, .decimals = 2, .readBelow = 5, .readAs = 5,
             .writeBelow = 5, .writeAs = 5},
            {.kind = K::Scaled, .word = 6, .scale = 100, .decimals = 2, .wide = true, .readBelow = 100,
             .readAs = 8000, .writeBelow = 100, .writeAs = 8000},
            {K::Int, 10}, {K::Int, 28}, {K::Int, 29},
            {.kind = K::Led, .word = 8, .writeMax = 17, .readMax = 16},
            {.kind = K::Led, .word = 9, .writeMax = 6, .readMax = 6},
            {K::Int, 13}, {K::U32, 14}};
        const Column mainStart{.kind = K::Scaled, .word = s3100::STARTING_CURRENT, .scale = 100, .decimals = 2,
                               .writeBelow = 10, .writeAs = 10, .ofMain = true};
        return InputFileLayout(kHeader3100, Main3100Columns(), WordsOf<&F::m_CsvMain3100>, kFeederHeader3100, mainStart,
                               WordsOf<&F::m_CsvInput3100>, Join(feeder), FEEDER_3100_SETTING_COUNT,
                               WordsOf<&F::m_CsvFeeder3100>);
    }();
    return layout;
}

// 3600: line 0, the main line over the main and configuration records (registers
// 20014..20179 one after the other), the feeder header, 72 feeder lines.
const Layout& Layout3600() {
    static const Layout layout = [] {
        Layout l;
        l.push_back({.kind = LineKind::Header, .texts = TextsOf(kHeader3600)});
        l.push_back({.kind = LineKind::Values, .columns = Main3600Columns(),
                     .record = [](CMeterSettingFiles& f, int) {
                         return Words{f.m_CsvMain3600.data(), SETTING_3600_MAIN_REGS, f.m_CsvConfig3600.data()};
                     }});
        l.push_back({.kind = LineKind::Raw, .texts = {kFeederHeader3600}});
        l.push_back({.kind = LineKind::Values, .columns = Join(kFeeder3600Columns), .count = FEEDER_3600_SETTING_COUNT,
                     .label = kFeederLabel, .record = WordsOf<&F::m_CsvFeeder3600>});
        return l;
    }();
    return layout;
}

bool WriteFile(CMeterSettingFiles& files, const std::string& path, const Layout& layout) {
    const std::string text = WriteLayout(files, layout, Of(files.m_CsvMain3100));
    return !path.empty() && ReplaceFileContents(path, text);
}

// -------------------------------------------------------------- the models ----
// What a model's file keeps beside its lines: the runs of scratch records, where
// each lies in the register image, and the values a read starts from.

// When a save takes a run's records from the device.
enum class Taken {
    OnFill,   // Fill...FromDevice
    OnWrite,  // the writer itself, just before it writes
    Never,    // the records live in the file only: neither taken nor stored
};

// `count` scratch records of one kind lying one after the other in the image from
// firstRegister on.
struct RecordRun {
    std::span<uint16_t> (*record)(CMeterSettingFiles&, int i);
    int count = 1;
    int firstRegister = 0;
    // The first words of the 32-bit fields: the records keep their low half first,
    // the image its high half first.
    std::span<const int> dwords{};
    Taken taken = Taken::OnFill;
    // A save from the open settings view takes this copy (in image order) in place
    // of the image; null: the image.
    void (*cached)(std::span<uint16_t> out, int device) = nullptr;
};

// A starting value of the main record. A 32-bit field's first word is its low half.
struct WordDefault {
    int word;
    uint16_t value;
};

struct ModelFile {
    const Layout& (*layout)();
    std::vector<RecordRun> runs;            // the first run's first record is the main record
    std::span<const WordDefault> defaults;  // of the main record; every other word starts at 0
    bool marksLoaded = false;               // a read marks the device in g_bSettingLoaded
};

void SwapDwordHalves(std::span<uint16_t> record, std::span<const int> dwords) {
    for (int w : dwords) std::swap(record[static_cast<size_t>(w)], record[static_cast<size_t>(w) + 1]);
}

int RegisterOf(const RecordRun& run, std::span<const uint16_t> record, int i) {
    return run.firstRegister + static_cast<int>(record.size()) * i;
}

void ResetRecords(CMeterSettingFiles& files, const ModelFile& model) {
    for (const RecordRun& run : model.runs)
        for (int i = 0; i < run.count; ++i) std::ranges::fill(run.record(files, i), uint16_t{0});
    const std::span<uint16_t> main = model.runs.front().record(files, 0);
    for (const WordDefault& d : model.defaults) main[static_cast<size_t>(d.word)] = d.value;
}

// The records into the image; they are left in image order. With the words a file
// carried, the registers they land on count as known and every other stored one as
// not known (it holds a starting value, not the device's).
void StoreRecords(CMeterSettingFiles& files, const ModelFile& model, int device,
                  const CarriedWords* carried = nullptr) {
    for (const RecordRun& run : model.runs) {
        if (run.taken == Taken::Never) continue;
        for (int i = 0; i < run.count; ++i) {
            const std::span<uint16_t> record = run.record(files, i);
            SwapDwordHalves(record, run.dwords);
            const int first = RegisterOf(run, record, i);
            StoreRegisters(device, first, record.data(), static_cast<int>(record.size()));
            if (carried == nullptr) continue;
            for (size_t k = 0; k < record.size(); ++k) {
                const int reg = first + static_cast<int>(k);
                if (carried->count(&record[k]) != 0) MarkRegistersLoaded(device, reg, 1);
                else ForgetKnownRegisters(device, reg, 1);
            }
        }
    }
}

// The runs a save takes `when` from the device, in the file's order.
void TakeRecords(CMeterSettingFiles& files, const ModelFile& model, int device, Taken when, bool fromCache) {
    for (const RecordRun& run : model.runs) {
        if (run.taken != when) continue;
        for (int i = 0; i < run.count; ++i) {
            const std::span<uint16_t> record = run.record(files, i);
            if (fromCache && run.cached != nullptr)
                run.cached(record, device);
            else
                CopyRegisters(device, RegisterOf(run, record, i), static_cast<int>(record.size()), record.data());
            SwapDwordHalves(record, run.dwords);
        }
    }
}

// The course of a read: an unreadable file changes nothing; otherwise the records
// are reset, filled from the file or, for a missing file, written out as the new
// file (create), and stored in the image.
template <typename Create>
SettingFileResult ReadModelFile(CMeterSettingFiles& files, const ModelFile& model, const std::string& path,
                                int device, Create create) {
    FileReadResult file = ReadWholeFile(path, MAX_SETTING_FILE_BYTES);
    SettingFileResult result;
    if (file.status == FileReadResult::Status::Unreadable) {
        result.status = SettingFileResult::Status::Unreadable;
        result.reason = std::move(file.reason);
        return result;
    }
    if (model.marksLoaded) g_bSettingLoaded[device].store(1, std::memory_order_relaxed);
    ResetRecords(files, model);
    CarriedWords carried;
    if (file.status == FileReadResult::Status::Read) {
        ReadLayout(files, model.layout(), file.text, &carried);
        result.status = SettingFileResult::Status::Loaded;
    } else {
        result.status = create() ? SettingFileResult::Status::Created : SettingFileResult::Status::CreateFailed;
    }
    StoreRecords(files, model, device, &carried);
    return result;
}

// ---- 3500 and 3512: offsets are register - 20120 (feeder records: FeederSetting3500Record)

constexpr WordDefault kDefaults3500[] = {
    {s3500::FEEDER_COUNT, 54}, {s3500::MODBUS_ID, 1}, {s3500::TCP_PORT, 502},
    // 192.168.7.63, gateway 192.168.7.1, mask 255.255.255.0, the Mac tail
    {s3500::IP_ADDRESS, 0xC0A8}, {s3500::IP_ADDRESS + 1, 0x073F}, {s3500::GATEWAY, 0xC0A8},
    {s3500::GATEWAY + 1, 0x0701}, {s3500::SUBNET, 0xFFFF}, {s3500::SUBNET + 1, 0xFF00},
    {s3500::MAC_TAIL, 0x0D0B}, {s3500::MAC_TAIL + 1, 0x0600},
    {s3500::PT1, 220}, {s3500::PT2, 220}, {s3500::TEMP_ALARM, 450}, {s3500::OC_TIME, 5},
    {s3500::SAG_LEVEL, 1800}, {s3500::SAG_PERIOD, 120}, {s3500::SWELL_LEVEL, 2400}, {s3500::SWELL_PERIOD, 120},
    {s3500::DEMAND_TIME, 15}, {s3500::ALARM_LEVEL_1, 80}, {s3500::ALARM_LEVEL_2, 90}, {s3500::ALARM_LEVEL_3, 100},
};
constexpr int kFeederDwords3500[] = {10};  // the target demand

// The open page's copy has its texts in character order; back to image order.
void Cached3500Main(std::span<uint16_t> out, int device) {
    std::ranges::copy(Decode3500PageSetting(SettingCache3500Entry(device)), out.begin());
}

const ModelFile& File3500() {
    static const ModelFile model{
        .layout = Layout3500,
        .runs = {{.record = RecordOf<&F::m_CsvMain3500>, .firstRegister = REG_3500_SETTING_MAIN,
                  .dwords = Setting3500DwordOffsets(), .cached = Cached3500Main},
                 {.record = RecordOf<&F::m_CsvInput3500>, .taken = Taken::Never},
                 {.record = RecordOf<&F::m_CsvFeeder3500>, .count = FEEDER_3500_SETTING_COUNT,
                  .firstRegister = REG_3500_FEEDER_SETTINGS, .dwords = kFeederDwords3500}},
        .defaults = kDefaults3500,
        .marksLoaded = true};
    return model;
}

// ---- 3100: offsets are register - 10000 (main), - 10090 (input), feeder records of 40 words

constexpr WordDefault kDefaults3100[] = {
    {s3100::ORVI_TYPE, 3}, {s3100::FEEDER_COUNT, 99}, {s3100::MODBUS_ID, 1}, {s3100::TCP_PORT, 502},
    // 192.168.7.63, gateway 192.168.7.1, mask 255.255.255.0, the Mac address
    {s3100::IP_ADDRESS, 0xC0A8}, {s3100::IP_ADDRESS + 1, 0x073F}, {s3100::GATEWAY, 0xC0A8},
    {s3100::GATEWAY + 1, 0x0701}, {s3100::SUBNET, 0xFFFF}, {s3100::SUBNET + 1, 0xFF00},
    {s3100::MAC_ADDRESS, 0x0D0B}, {s3100::MAC_ADDRESS + 1, 0x0600},
    {s3100::PT1, 220}, {s3100::PT2, 220}, {s3100::ALARM_LEVEL, 450}, {s3100::OC_DELAY, 5},
    {s3100::SAG_LEVEL, 1800}, {s3100::SAG_PERIOD, 120}, {s3100::SWELL_LEVEL, 2400}, {s3100::SWELL_PERIOD, 120},
    {s3100::DEMAND_TIME, 15}, {s3100::DEMAND_ALARM_1, 80}, {s3100::DEMAND_ALARM_2, 90}, {s3100::DEMAND_ALARM_3, 100},
};
constexpr int kInputDwords3100[] = {s3100::INPUT_OC_LEVEL};
constexpr int kFeederDwords3100[] = {6, 14};  // the OC level, the CT wire length

const ModelFile& File3100() {
    static const ModelFile model{
        .layout = Layout3100,
        .runs = {{.record = RecordOf<&F::m_CsvMain3100>, .firstRegister = REG_3100_SETTING_MAIN,
                  .dwords = MainSetting3100DwordOffsets()},
                 {.record = RecordOf<&F::m_CsvInput3100>, .firstRegister = REG_3100_SETTING_INPUT,
                  .dwords = kInputDwords3100},
                 {.record = RecordOf<&F::m_CsvFeeder3100>, .count = FEEDER_3100_SETTING_COUNT,
                  .firstRegister = REG_3100_SETTING_FEEDERS, .dwords = kFeederDwords3100}},
        .defaults = kDefaults3100,
        .marksLoaded = true};
    return model;
}

// ---- 3600: the records are the image's words unchanged

constexpr WordDefault kDefaults3600[] = {{s3600::TCP_PORT, 502}};

const ModelFile& File3600() {
    static const ModelFile model{
        .layout = Layout3600,
        .runs = {{.record = RecordOf<&F::m_CsvMain3600>, .firstRegister = REG_3600_SETTING_MAIN,
                  .cached = [](std::span<uint16_t> out, int device) {
                      std::ranges::copy(SettingCache3600MainEntry(device), out.begin());
                  }},
                 {.record = RecordOf<&F::m_CsvConfig3600>, .firstRegister = REG_3600_SETTING_CONFIG,
                  .cached = [](std::span<uint16_t> out, int device) {
                      std::ranges::copy(SettingCache3600ConfigEntry(device), out.begin());
                  }},
                 // The feeder lines show the device's feeder registers. The writer takes
                 // them, so a reader whose file could not be created still stores the
                 // device's own feeder settings rather than zeros.
                 {.record = RecordOf<&F::m_CsvFeeder3600>, .count = FEEDER_3600_SETTING_COUNT,
                  .firstRegister = REG_3600_FEEDER_SETTINGS, .taken = Taken::OnWrite}},
        .defaults = kDefaults3600};
    return model;
}

}  // namespace

// ------------------------------------------------------------------ shared ----

std::string NextCsvField(std::string& rest) {
    const size_t comma = rest.find(',');
    std::string field;
    if (comma == std::string::npos) {
        field = std::move(rest);
        rest.clear();
    } else {
        field = rest.substr(0, comma);
        rest.erase(0, comma + 1);
    }
    return field;
}

std::string UnreadableSettingFileText(const std::string& path, const std::string& reason) {
    return "The setting file cannot be read; nothing was changed.\n" + path + "\n" + reason;
}

// ------------------------------------------------- the models' operations ----

void CMeterSettingFiles::Reset3500() { ResetRecords(*this, File3500()); }
void CMeterSettingFiles::Reset3100() { ResetRecords(*this, File3100()); }
void CMeterSettingFiles::Reset3600() { ResetRecords(*this, File3600()); }

bool CMeterSettingFiles::WriteSettingFile3500(const std::string& path) { return WriteFile(*this, path, Layout3500()); }
bool CMeterSettingFiles::WriteSettingFile3100(const std::string& path) { return WriteFile(*this, path, Layout3100()); }
bool CMeterSettingFiles::WriteSettingFile3600(const std::string& path, int device) {
    TakeRecords(*this, File3600(), ClampDeviceIndex(device), Taken::OnWrite, false);
    return WriteFile(*this, path, Layout3600());
}

SettingFileResult CMeterSettingFiles::ReadSettingFile3500(const std::string& path, int device) {
    return ReadModelFile(*this, File3500(), path, ClampDeviceIndex(device), [&] { return WriteSettingFile3500(path); });
}
SettingFileResult CMeterSettingFiles::ReadSettingFile3100(const std::string& path, int device) {
    return ReadModelFile(*this, File3100(), path, ClampDeviceIndex(device), [&] { return WriteSettingFile3100(path); });
}
SettingFileResult CMeterSettingFiles::ReadSettingFile3600(const std::string& path, int device) {
    device = ClampDeviceIndex(device);
    return ReadModelFile(*this, File3600(), path, device, [&] { return WriteSettingFile3600(path, device); });
}

void CMeterSettingFiles::ApplySettingFile3500(int device) { StoreRecords(*this, File3500(), ClampDeviceIndex(device)); }
void CMeterSettingFiles::ApplySettingFile3100(int device) { StoreRecords(*this, File3100(), ClampDeviceIndex(device)); }
void CMeterSettingFiles::ApplySettingFile3600(int device) { StoreRecords(*this, File3600(), ClampDeviceIndex(device)); }

void CMeterSettingFiles::Fill3500FromDevice(int device, bool fromCache) {
    TakeRecords(*this, File3500(), ClampDeviceIndex(device), Taken::OnFill, fromCache);
}
void CMeterSettingFiles::Fill3100FromDevice(int device) {
    TakeRecords(*this, File3100(), ClampDeviceIndex(device), Taken::OnFill, false);
}
void CMeterSettingFiles::Fill3600FromDevice(int device, bool fromCache) {
    TakeRecords(*this, File3600(), ClampDeviceIndex(device), Taken::OnFill, fromCache);
}

}  // namespace orvi
