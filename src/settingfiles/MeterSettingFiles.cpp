#include "settingfiles/MeterSettingFiles.h"

#include "platform/FileReplace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <span>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string_view>
#include <system_error>
#include <vector>

#include "comm/DeviceState.h"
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

uint32_t Dword(const uint16_t* words, int offset) {
    return static_cast<uint32_t>(words[offset]) | (static_cast<uint32_t>(words[offset + 1]) << 16);
}
void SetDword(uint16_t* words, int offset, uint32_t value) {
    words[offset] = static_cast<uint16_t>(value & 0xFFFFu);
    words[offset + 1] = static_cast<uint16_t>(value >> 16);
}
void SwapHalves(uint16_t* words, int offset) { std::swap(words[offset], words[offset + 1]); }

// ------------------------------------------------------------------ texts ----
// A text field of `bytes` bytes over words; firstHigh: the first character of
// each register lies in its high byte.
char TextByte(const uint16_t* words, int offset, int index, bool firstHigh) {
    const uint16_t w = words[offset + index / 2];
    const bool high = (index % 2 == 0) == firstHigh;
    return static_cast<char>(high ? (w >> 8) : (w & 0xFF));
}
void SetTextByte(uint16_t* words, int offset, int index, bool firstHigh, char c) {
    uint16_t& w = words[offset + index / 2];
    const auto b = static_cast<uint16_t>(static_cast<unsigned char>(c));
    const bool high = (index % 2 == 0) == firstHigh;
    w = high ? static_cast<uint16_t>((w & 0x00FF) | (b << 8)) : static_cast<uint16_t>((w & 0xFF00) | b);
}

// The field's text up to its first zero byte. A comma or a line break would shift
// every later column of the line, so they are written as blanks.
std::string TextOf(const uint16_t* words, int offset, int bytes, bool firstHigh) {
    std::string text;
    for (int i = 0; i < bytes; ++i) {
        char c = TextByte(words, offset, i, firstHigh);
        if (c == '\0') break;
        if (c == ',' || c == '\r' || c == '\n') c = ' ';
        text.push_back(c);
    }
    return text;
}

void SetText(uint16_t* words, int offset, int bytes, bool firstHigh, std::string_view text) {
    if (static_cast<int>(text.size()) > bytes) text = text.substr(0, static_cast<size_t>(bytes));
    int i = 0;
    for (; i < static_cast<int>(text.size()); ++i) SetTextByte(words, offset, i, firstHigh, text[static_cast<size_t>(i)]);
    if (i < bytes) SetTextByte(words, offset, i, firstHigh, '\0');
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
    void Empty() { m_line += ','; }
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

// Writes text to a temporary file beside path and renames it over path.
bool ReplaceFile(const std::string& path, const std::string& text) {
    return !path.empty() && orvi::ReplaceFileContents(path, text);
}

// Reads the file's lines 0..lastLine (fewer at the end of the file), each without
// its line break (CR LF or LF). Nothing when the file cannot be opened.
std::optional<std::vector<std::string>> ReadLines(const std::string& path, int lastLine) {
    std::error_code ec;
    if (path.empty() || std::filesystem::is_directory(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::string> lines;
    std::string line;
    while (static_cast<int>(lines.size()) <= lastLine && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    return lines;
}

// ---------------------------------------------------------- value columns ----

enum class K {
    Int,          // "%d" of the unsigned register; integer, low 16 bits
    SInt,         // "%d" of the register as signed; integer, low 16 bits
    Zero,         // "0"; ignored
    ZeroDec2,     // "0.00"; ignored
    WriteOnly,    // "%d" of the register; ignored
    U32,          // "%d" of the 32-bit field as signed; integer, 32 bits
    X10Dword,     // "%.1f" of the 32-bit field / 10; x10, 32 bits
    X10DwordLow,  // as X10Dword; x10, low 16 bits zero-extended
    X10Word,      // "%.1f" of the register / 10; x10, 16 bits
    Hex32,        // "%08X"; hexadecimal, 32 bits
    PairHi,       // the register's high byte; read with the next column
    PairLo,       // its low byte; the register becomes (a << 8) | (b & 0xFF)
    MacHi,        // high byte; ignored
    MacLo,        // low byte; ignored
    Cur100Min10,  // "%.2f" of the register / 100; x100, 16 bits, below 10 -> 10
    Float2,       // "%.2f" of the float (low half first); the number as a float
    TextHi,       // text, first character in each register's high byte
    TextLo,       // text, first character in the low byte; trailing blanks dropped on read
};

struct Column {
    K kind;
    int word;
    int bytes = 0;  // text fields
};

void WriteColumns(LineWriter& out, const uint16_t* words, std::span<const Column> columns) {
    for (const Column& c : columns) {
        const uint16_t w = words[c.word];
        switch (c.kind) {
        case K::Int:
        case K::WriteOnly: out.Item(DecText(w)); break;
        case K::SInt: out.Item(DecText(static_cast<int16_t>(w))); break;
        case K::Zero: out.Item("0"); break;
        case K::ZeroDec2: out.Item("0.00"); break;
        case K::U32: out.Item(DecText(static_cast<int32_t>(Dword(words, c.word)))); break;
        case K::X10Dword:
        case K::X10DwordLow: out.Item(FixedText(Dword(words, c.word) / 10.0, 1)); break;
        case K::X10Word: out.Item(FixedText(w / 10.0, 1)); break;
        case K::Hex32: out.Item(HexText(Dword(words, c.word))); break;
        case K::PairHi:
        case K::MacHi: out.Item(DecText(w >> 8)); break;
        case K::PairLo:
        case K::MacLo: out.Item(DecText(w & 0xFF)); break;
        case K::Cur100Min10: out.Item(FixedText(w / 100.0, 2)); break;
        case K::Float2: out.Item(FixedText(std::bit_cast<float>(Dword(words, c.word)), 2)); break;
        case K::TextHi: out.Item(TextOf(words, c.word, c.bytes, true)); break;
        case K::TextLo: out.Item(TextOf(words, c.word, c.bytes, false)); break;
        }
    }
}

void ReadColumns(std::string rest, uint16_t* words, std::span<const Column> columns) {
    int64_t pairHigh = 0;
    for (const Column& c : columns) {
        const std::string field = NextCsvField(rest);
        switch (c.kind) {
        case K::Int:
        case K::SInt: words[c.word] = Low16(ParseInt(field)); break;
        case K::Zero:
        case K::ZeroDec2:
        case K::WriteOnly:
        case K::MacHi:
        case K::MacLo: break;
        case K::U32: SetDword(words, c.word, Low32(ParseInt(field))); break;
        case K::X10Dword: SetDword(words, c.word, Low32(ParseScaled(field, 10))); break;
        case K::X10DwordLow: SetDword(words, c.word, Low16(ParseScaled(field, 10))); break;
        case K::X10Word: words[c.word] = Low16(ParseScaled(field, 10)); break;
        case K::Hex32: SetDword(words, c.word, ParseHex(field)); break;
        case K::PairHi: pairHigh = ParseInt(field); break;
        case K::PairLo: words[c.word] = Low16((pairHigh << 8) | (ParseInt(field) & 0xFF)); break;
        case K::Cur100Min10: {
            const uint16_t v = Low16(ParseScaled(field, 100));
            words[c.word] = v < 10 ? 10 : v;
            break;
        }
        case K::Float2: SetDword(words, c.word, std::bit_cast<uint32_t>(ParseFloat(field))); break;
        case K::TextHi: SetText(words, c.word, c.bytes, true, field); break;
        case K::TextLo: SetText(words, c.word, c.bytes, false, TrimRight(field)); break;
        }
    }
}

template <size_t N>
constexpr std::array<Column, 2 * N> Pairs(const int (&words)[N], K hi, K lo) {
    std::array<Column, 2 * N> out{};
    for (size_t i = 0; i < N; ++i) {
        out[2 * i] = {hi, words[i]};
        out[2 * i + 1] = {lo, words[i]};
    }
    return out;
}

template <typename... Parts>
auto Join(const Parts&... parts) {
    std::vector<Column> all;
    (all.insert(all.end(), std::begin(parts), std::end(parts)), ...);
    return all;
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
            {K::Int, 82},     {K::Int, 83},     {K::TextHi, 84, 20}, {K::TextHi, 94, 20}};
        constexpr int wifiWords[] = {104, 105, 106, 107, 108, 109, 110, 111};
        const Column ports[] = {{K::Int, 112}, {K::Int, 113}};
        constexpr int dnsWords[] = {114, 115, 116, 117};
        const Column tail[] = {{K::Int, 58}, {K::Int, 59}};
        return Join(head, Pairs(ipWords, K::PairHi, K::PairLo), Pairs(macWords, K::MacHi, K::MacLo), middle,
                    Pairs(wifiWords, K::PairHi, K::PairLo), ports, Pairs(dnsWords, K::PairHi, K::PairLo), tail);
    }();
    return columns;
}

// Feeder line columns 1..17 (word, kind); the three computed columns are handled apart.
enum F3500 : int { F_TYPE = 0, F_CT1 = 1, F_CT2 = 2, F_TURN = 3, F_CH1 = 4, F_CH2 = 5, F_CH3 = 6, F_START = 7,
                   F_OC = 8, F_RATED = 9, F_DEMAND = 10, F_ALARM = 12, F_DOID = 13, F_DOPOINT = 14, F_CTTYPE = 15,
                   F_WIRE = 16 };

std::string FeederLabel(int i) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "Feeder_%02d", i + 1);
    return buf;
}

// Step through a line's fixed number of columns.
struct Fields {
    explicit Fields(std::string line) : rest(std::move(line)) {}
    std::string Next() { return NextCsvField(rest); }
    int64_t Int() { return ParseInt(Next()); }
    uint16_t Word() { return Low16(Int()); }
    std::string rest;
};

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
            {K::X10DwordLow, 46}, {K::Int, 50},      {K::X10DwordLow, 48}, {K::Int, 51},  {K::Cur100Min10, 53},
            {K::X10Word, 52},  {K::Int, 75},         {K::Int, 70},  {K::Int, 71},         {K::Int, 72},
            {K::Int, 73},      {K::Int, 74},         {K::Int, 56},  {K::Int, 57},         {K::WriteOnly, 71},
            {K::Int, 58}};
        return Join(head, Pairs(ipWords, K::PairHi, K::PairLo), Pairs(macWords, K::MacHi, K::MacLo), tail);
    }();
    return columns;
}

enum F3100 : int { G_TYPE = 0, G_CT1 = 1, G_CH1 = 2, G_CH2 = 3, G_CH3 = 4, G_START = 5, G_OC = 6, G_LEDX = 8,
                   G_LEDY = 9, G_ALARM = 10, G_CT2 = 11, G_TURN = 12, G_CTTYPE = 13, G_WIRE = 14, G_DOID = 28,
                   G_DOPOINT = 29 };

// ------------------------------------------------------------------ 3600 ----
// Word offsets are register - 20014 over the main and configuration parts, which
// lie one after the other (20014..20179).

constexpr int kMain3600Words = SETTING_3600_MAIN_REGS + SETTING_3600_CONFIG_REGS;
using Block3600 = std::array<uint16_t, kMain3600Words>;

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
    {K::Float2, 20}, {K::Float2, 14} /* "%.3f", see below */, {K::Float2, 16}, {K::Float2, 22}, {K::Float2, 18}};
constexpr int kFeeder3600StartingColumn = 13;  // index in kFeeder3600Columns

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

SettingBlock3500Main Swap3500MainSetting(SettingBlock3500Main block) { return Decode3500MainSetting(block); }

InputSetting3100Record Swap3100InputSetting(InputSetting3100Record record) {
    SwapHalves(record.data(), 0);
    return record;
}

FeederSetting3100Block Swap3100FeederSetting(FeederSetting3100Block record) {
    SwapHalves(record.data(), G_OC);
    SwapHalves(record.data(), G_WIRE);
    return record;
}

// ------------------------------------------------------------------ 3500 ----

void CMeterSettingFiles::Reset3500() {
    auto& m = m_CsvMain3500;
    m.fill(0);
    m[2] = 54;
    m[17] = 1;
    m[18] = 0xC0A8;
    m[19] = 0x073F;
    m[20] = 0xC0A8;
    m[21] = 0x0701;
    m[22] = 0xFFFF;
    m[23] = 0xFF00;
    m[24] = 502;
    m[25] = 0x0D0B;
    m[26] = 0x0600;
    SetDword(m.data(), 34, 450);
    SetDword(m.data(), 38, 220);
    SetDword(m.data(), 40, 220);
    SetDword(m.data(), 42, 1800);
    SetDword(m.data(), 44, 2400);
    m[46] = 120;
    m[47] = 120;
    m[48] = 5;
    m[54] = 15;
    m[55] = 80;
    m[56] = 90;
    m[57] = 100;
    m_CsvInput3500.fill(0);
    for (auto& f : m_CsvFeeder3500) f.fill(0);
}

bool CMeterSettingFiles::WriteSettingFile3500(const std::string& path) {
    LineWriter out;
    for (const char* h : kHeader3500) out.Item(h);
    out.EndValueLine();
    WriteColumns(out, m_CsvMain3500.data(), Main3500Columns());
    out.EndValueLine();
    out.RawLine(kFeederHeader3500);

    uint16_t* in = m_CsvInput3500.data();
    if (Dword(in, 0) < 100) SetDword(in, 0, 800);
    out.Item("Input");
    for (int i = 0; i < 7; ++i) out.Empty();
    out.Item("0");
    out.Item(FixedText(Dword(in, 0) / 100.0, 2));
    out.Item(DecText(in[2]));
    out.Item(DecText(in[20]));
    out.Item(DecText(in[21]));
    out.Empty();
    out.Empty();
    out.EndValueLine();

    for (int i = 0; i < FEEDER_3500_SETTING_COUNT; ++i) {
        auto& f = m_CsvFeeder3500[static_cast<size_t>(i)];
        if (f[F_START] == 0) f[F_START] = 1;
        out.Item(FeederLabel(i));
        out.Item(DecText(f[F_TYPE]));
        out.Item(f[F_CT1] == 0 ? std::string("50") : DecText(f[F_CT1]));
        for (int w : {F_CT2, F_TURN, F_CH1, F_CH2, F_CH3}) out.Item(DecText(f[static_cast<size_t>(w)]));
        out.Item(FixedText(f[F_START] / 1000.0, 3));
        out.Item(FixedText(f[F_OC], 2));
        for (int w : {F_ALARM, F_DOID, F_DOPOINT}) out.Item(DecText(f[static_cast<size_t>(w)]));
        out.Item("0");
        out.Item("0");
        out.Item(DecText(f[F_CTTYPE]));
        out.Item(DecText(f[F_WIRE]));
        out.Item(FixedText(f[F_RATED], 2));
        out.EndValueLine();
    }
    return ReplaceFile(path, out.Text());
}

bool CMeterSettingFiles::ReadSettingFile3500(const std::string& path, int device) {
    device = ClampDeviceIndex(device);
    g_bSettingLoaded[device].store(1, std::memory_order_relaxed);
    Reset3500();
    bool ok = true;
    if (const auto lines = ReadLines(path, 57)) {
        for (size_t n = 1; n < lines->size(); ++n) {
            const std::string& line = (*lines)[n];
            if (n == 1) {
                ReadColumns(line, m_CsvMain3500.data(), Main3500Columns());
            } else if (n == 3) {
                Fields f(line);
                for (int i = 0; i < 9; ++i) f.Next();
                uint32_t oc = Low32(ParseScaled(f.Next(), 100));
                if (oc < 100) oc = 8000;
                uint16_t* in = m_CsvInput3500.data();
                SetDword(in, 0, oc);
                in[2] = f.Word();
                in[20] = f.Word();
                in[21] = f.Word();
            } else if (n >= 4) {
                auto& rec = m_CsvFeeder3500[n - 4];
                Fields f(line);
                f.Next();  // the label: the line's place decides the record
                rec[F_TYPE] = f.Word();
                rec[F_CT1] = f.Word();
                for (int w : {F_CT2, F_TURN, F_CH1, F_CH2, F_CH3}) rec[static_cast<size_t>(w)] = f.Word();
                const uint16_t start = Low16(ParseScaled(f.Next(), 1000));
                rec[F_START] = start == 0 ? 1 : start;
                rec[F_OC] = Low16(ParseScaled(f.Next(), 1));
                for (int w : {F_ALARM, F_DOID, F_DOPOINT}) rec[static_cast<size_t>(w)] = f.Word();
                f.Next();  // LED X
                f.Next();  // LED Y
                rec[F_CTTYPE] = f.Word();
                rec[F_WIRE] = f.Word();
                rec[F_RATED] = Low16(ParseScaled(f.Next(), 1));
            }
        }
    } else {
        ok = WriteSettingFile3500(path);
    }
    ApplySettingFile3500(device);
    return ok;
}

void CMeterSettingFiles::ApplySettingFile3500(int device) {
    device = ClampDeviceIndex(device);
    m_CsvMain3500 = Swap3500MainSetting(m_CsvMain3500);
    StoreRegisters(device, REG_3500_SETTING_MAIN, m_CsvMain3500.data(), SETTING_3500_MAIN_REGS);
    for (int i = 0; i < FEEDER_3500_SETTING_COUNT; ++i) {
        auto& rec = m_CsvFeeder3500[static_cast<size_t>(i)];
        SwapHalves(rec.data(), F_DEMAND);
        StoreRegisters(device, FeederSetting3500FirstRegister(i), rec.data(), FEEDER_3500_SETTING_REGS);
    }
}

void CMeterSettingFiles::Fill3500FromDevice(int device, bool fromCache) {
    device = ClampDeviceIndex(device);
    // The page's cache has its texts in character order; back to image order first.
    const SettingBlock3500Main image = fromCache ? Decode3500PageSetting(SettingCache3500Entry(device))
                                                 : CopyBlock<SETTING_3500_MAIN_REGS>(device, REG_3500_SETTING_MAIN);
    m_CsvMain3500 = Swap3500MainSetting(image);
    for (int i = 0; i < FEEDER_3500_SETTING_COUNT; ++i) {
        auto& rec = m_CsvFeeder3500[static_cast<size_t>(i)];
        rec = CopyBlock<FEEDER_3500_SETTING_REGS>(device, FeederSetting3500FirstRegister(i));
        SwapHalves(rec.data(), F_DEMAND);
    }
}

// ------------------------------------------------------------------ 3100 ----

void CMeterSettingFiles::Reset3100() {
    auto& m = m_CsvMain3100;
    m.fill(0);
    m[0] = 3;
    m[1] = 99;
    m[11] = 1;
    m[12] = 0xC0A8;
    m[13] = 0x073F;
    m[14] = 0xC0A8;
    m[15] = 0x0701;
    m[16] = 0xFFFF;
    m[17] = 0xFF00;
    m[18] = 502;
    m[19] = 0x0D0B;
    m[20] = 0x0600;
    m[36] = 450;
    SetDword(m.data(), 40, 220);
    SetDword(m.data(), 42, 220);
    SetDword(m.data(), 46, 1800);
    SetDword(m.data(), 48, 2400);
    m[50] = 120;
    m[51] = 120;
    m[71] = 15;
    m[72] = 80;
    m[73] = 90;
    m[74] = 100;
    m[75] = 5;
    m_CsvInput3100.fill(0);
    for (auto& f : m_CsvFeeder3100) f.fill(0);
}

bool CMeterSettingFiles::WriteSettingFile3100(const std::string& path) {
    LineWriter out;
    for (const char* h : kHeader3100) out.Item(h);
    out.EndValueLine();
    WriteColumns(out, m_CsvMain3100.data(), Main3100Columns());
    out.EndValueLine();
    out.RawLine(kFeederHeader3100);

    uint16_t& start = m_CsvMain3100[s3100::STARTING_CURRENT];
    if (start < 10) start = 10;
    uint16_t* in = m_CsvInput3100.data();
    if (Dword(in, 0) < 100) SetDword(in, 0, 800);
    out.Item("Input");
    for (int i = 0; i < 7; ++i) out.Empty();
    out.Item(FixedText(start / 100.0, 2));
    out.Item(FixedText(Dword(in, 0) / 100.0, 2));
    out.Item(DecText(in[2]));
    out.Item(DecText(in[20]));
    out.Item(DecText(in[21]));
    out.Empty();
    out.Empty();
    out.EndValueLine();

    for (int i = 0; i < FEEDER_3100_SETTING_COUNT; ++i) {
        auto& f = m_CsvFeeder3100[static_cast<size_t>(i)];
        uint16_t* w = f.data();
        if (w[G_START] < 5) w[G_START] = 5;
        if (Dword(w, G_OC) < 100) SetDword(w, G_OC, 8000);
        if (w[G_LEDX] == 0 || w[G_LEDX] > 17) w[G_LEDX] = 17;
        if (w[G_LEDY] == 0 || w[G_LEDY] > 6) w[G_LEDY] = 6;
        out.Item(FeederLabel(i));
        out.Item(DecText(w[G_TYPE]));
        out.Item(w[G_CT1] == 0 ? std::string("50") : DecText(w[G_CT1]));
        for (int k : {G_CT2, G_TURN, G_CH1, G_CH2, G_CH3}) out.Item(DecText(w[k]));
        out.Item(FixedText(w[G_START] / 100.0, 2));
        out.Item(FixedText(Dword(w, G_OC) / 100.0, 2));
        for (int k : {G_ALARM, G_DOID, G_DOPOINT, G_LEDX, G_LEDY, G_CTTYPE}) out.Item(DecText(w[k]));
        out.Item(DecText(static_cast<int32_t>(Dword(w, G_WIRE))));
        out.EndValueLine();
    }
    return ReplaceFile(path, out.Text());
}

bool CMeterSettingFiles::ReadSettingFile3100(const std::string& path, int device) {
    device = ClampDeviceIndex(device);
    g_bSettingLoaded[device].store(1, std::memory_order_relaxed);
    Reset3100();
    bool ok = true;
    if (const auto lines = ReadLines(path, 102)) {
        for (size_t n = 1; n < lines->size(); ++n) {
            const std::string& line = (*lines)[n];
            if (n == 1) {
                ReadColumns(line, m_CsvMain3100.data(), Main3100Columns());
            } else if (n == 3) {
                Fields f(line);
                for (int i = 0; i < 9; ++i) f.Next();
                uint32_t oc = Low32(ParseScaled(f.Next(), 100));
                if (oc < 100) oc = 8000;
                uint16_t* in = m_CsvInput3100.data();
                SetDword(in, 0, oc);
                in[2] = f.Word();
                in[20] = f.Word();
                in[21] = f.Word();
            } else if (n >= 4) {
                uint16_t* w = m_CsvFeeder3100[n - 4].data();
                Fields f(line);
                f.Next();  // the label
                w[G_TYPE] = f.Word();
                w[G_CT1] = f.Word();
                for (int k : {G_CT2, G_TURN, G_CH1, G_CH2, G_CH3}) w[k] = f.Word();
                const uint16_t start = Low16(ParseScaled(f.Next(), 100));
                w[G_START] = start < 5 ? 5 : start;
                uint32_t oc = Low32(ParseScaled(f.Next(), 100));
                SetDword(w, G_OC, oc < 100 ? 8000 : oc);
                for (int k : {G_ALARM, G_DOID, G_DOPOINT}) w[k] = f.Word();
                const int64_t ledX = f.Int();
                w[G_LEDX] = (ledX <= 0 || ledX > 16) ? 16 : static_cast<uint16_t>(ledX);
                const int64_t ledY = f.Int();
                w[G_LEDY] = (ledY <= 0 || ledY > 6) ? 6 : static_cast<uint16_t>(ledY);
                w[G_CTTYPE] = f.Word();
                SetDword(w, G_WIRE, Low32(f.Int()));
            }
        }
    } else {
        ok = WriteSettingFile3100(path);
    }
    ApplySettingFile3100(device);
    return ok;
}

void CMeterSettingFiles::ApplySettingFile3100(int device) {
    device = ClampDeviceIndex(device);
    m_CsvMain3100 = Decode3100MainSetting(m_CsvMain3100);
    StoreRegisters(device, REG_3100_SETTING_MAIN, m_CsvMain3100.data(), SETTING_3100_MAIN_REGS);
    m_CsvInput3100 = Swap3100InputSetting(m_CsvInput3100);
    StoreRegisters(device, REG_3100_SETTING_INPUT, m_CsvInput3100.data(), SETTING_3100_INPUT_REGS);
    for (int i = 0; i < FEEDER_3100_SETTING_COUNT; ++i) {
        auto& rec = m_CsvFeeder3100[static_cast<size_t>(i)];
        rec = Swap3100FeederSetting(rec);
        StoreRegisters(device, REG_3100_SETTING_FEEDERS + FEEDER_3100_SETTING_REGS * i, rec.data(),
                       FEEDER_3100_SETTING_REGS);
    }
}

void CMeterSettingFiles::Fill3100FromDevice(int device) {
    device = ClampDeviceIndex(device);
    m_CsvMain3100 = Decode3100MainSetting(CopyBlock<SETTING_3100_MAIN_REGS>(device, REG_3100_SETTING_MAIN));
    m_CsvInput3100 = Swap3100InputSetting(CopyBlock<SETTING_3100_INPUT_REGS>(device, REG_3100_SETTING_INPUT));
    for (int i = 0; i < FEEDER_3100_SETTING_COUNT; ++i)
        m_CsvFeeder3100[static_cast<size_t>(i)] = Swap3100FeederSetting(
            CopyBlock<FEEDER_3100_SETTING_REGS>(device, REG_3100_SETTING_FEEDERS + FEEDER_3100_SETTING_REGS * i));
}

// ------------------------------------------------------------------ 3600 ----

void CMeterSettingFiles::Reset3600() {
    m_CsvMain3600.fill(0);
    m_CsvMain3600[s3600::TCP_PORT] = 502;
    m_CsvConfig3600.fill(0);
    for (auto& f : m_CsvFeeder3600) f.fill(0);
}

bool CMeterSettingFiles::WriteSettingFile3600(const std::string& path, int device) {
    device = ClampDeviceIndex(device);
    // The feeder lines show the device's feeder registers. They are taken first, so
    // a reader whose file could not be created still applies the device's own
    // feeder settings rather than zeros.
    for (int i = 0; i < FEEDER_3600_SETTING_COUNT; ++i)
        m_CsvFeeder3600[static_cast<size_t>(i)] =
            CopyBlock<FEEDER_3600_SETTING_REGS>(device, FeederSetting3600FirstRegister(i));

    Block3600 block{};
    std::copy(m_CsvMain3600.begin(), m_CsvMain3600.end(), block.begin());
    std::copy(m_CsvConfig3600.begin(), m_CsvConfig3600.end(), block.begin() + SETTING_3600_MAIN_REGS);

    LineWriter out;
    for (const char* h : kHeader3600) out.Item(h);
    out.EndValueLine();
    WriteColumns(out, block.data(), Main3600Columns());
    out.EndValueLine();
    out.RawLine(kFeederHeader3600);
    for (int i = 0; i < FEEDER_3600_SETTING_COUNT; ++i) {
        const uint16_t* w = m_CsvFeeder3600[static_cast<size_t>(i)].data();
        out.Item(FeederLabel(i));
        for (size_t c = 0; c < std::size(kFeeder3600Columns); ++c) {
            if (c == kFeeder3600StartingColumn)
                out.Item(FixedText(std::bit_cast<float>(Dword(w, kFeeder3600Columns[c].word)), 3));
            else
                WriteColumns(out, w, std::span(&kFeeder3600Columns[c], 1));
        }
        out.EndValueLine();
    }
    return ReplaceFile(path, out.Text());
}

bool CMeterSettingFiles::ReadSettingFile3600(const std::string& path, int device) {
    device = ClampDeviceIndex(device);
    Reset3600();
    bool ok = true;
    if (const auto lines = ReadLines(path, 74)) {
        for (size_t n = 1; n < lines->size(); ++n) {
            const std::string& line = (*lines)[n];
            if (n == 1) {
                Block3600 block{};
                std::copy(m_CsvMain3600.begin(), m_CsvMain3600.end(), block.begin());
                std::copy(m_CsvConfig3600.begin(), m_CsvConfig3600.end(), block.begin() + SETTING_3600_MAIN_REGS);
                ReadColumns(line, block.data(), Main3600Columns());
                std::copy(block.begin(), block.begin() + SETTING_3600_MAIN_REGS, m_CsvMain3600.begin());
                std::copy(block.begin() + SETTING_3600_MAIN_REGS, block.end(), m_CsvConfig3600.begin());
            } else if (n >= 3) {
                std::string rest = line;
                NextCsvField(rest);  // the label
                ReadColumns(std::move(rest), m_CsvFeeder3600[n - 3].data(), kFeeder3600Columns);
            }
        }
    } else {
        ok = WriteSettingFile3600(path, device);
    }
    ApplySettingFile3600(device);
    return ok;
}

void CMeterSettingFiles::ApplySettingFile3600(int device) {
    device = ClampDeviceIndex(device);
    StoreRegisters(device, REG_3600_SETTING_MAIN, m_CsvMain3600.data(), SETTING_3600_MAIN_REGS);
    StoreRegisters(device, REG_3600_SETTING_CONFIG, m_CsvConfig3600.data(), SETTING_3600_CONFIG_REGS);
    for (int i = 0; i < FEEDER_3600_SETTING_COUNT; ++i)
        StoreRegisters(device, FeederSetting3600FirstRegister(i), m_CsvFeeder3600[static_cast<size_t>(i)].data(),
                       FEEDER_3600_SETTING_REGS);
}

void CMeterSettingFiles::Fill3600FromDevice(int device, bool fromCache) {
    device = ClampDeviceIndex(device);
    if (fromCache) {
        m_CsvMain3600 = SettingCache3600MainEntry(device);
        m_CsvConfig3600 = SettingCache3600ConfigEntry(device);
    } else {
        m_CsvMain3600 = CopyBlock<SETTING_3600_MAIN_REGS>(device, REG_3600_SETTING_MAIN);
        m_CsvConfig3600 = CopyBlock<SETTING_3600_CONFIG_REGS>(device, REG_3600_SETTING_CONFIG);
    }
}

}  // namespace orvi
