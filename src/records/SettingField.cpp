#include "records/SettingField.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>

#include "platform/DeviceText.h"
#include "platform/Formatting.h"

namespace orvi {

namespace {

bool Inside(std::span<const uint16_t> words, int offset, int count) {
    return offset >= 0 && count >= 0 && static_cast<size_t>(offset) + static_cast<size_t>(count) <= words.size();
}

// A typed fraction as the float a field stores: a NaN gives 0, a value beyond the
// range of float the largest float of its sign.
float ToStoredFloat(double value) {
    if (std::isnan(value)) return 0.0f;
    return static_cast<float>(std::clamp(value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

// The motor kinds' 32-bit values, high word first.
uint32_t HighFirstDword(std::span<const uint16_t> words, int offset) {
    if (!Inside(words, offset, 2)) return 0;
    return static_cast<uint32_t>(RecordWord(words, offset)) << 16 | RecordWord(words, offset + 1);
}

void SetHighFirstDword(std::span<uint16_t> words, int offset, uint32_t value) {
    if (!Inside(words, offset, 2)) return;
    SetRecordWord(words, offset, static_cast<uint16_t>(value >> 16));
    SetRecordWord(words, offset + 1, static_cast<uint16_t>(value & 0xFFFF));
}

float HighFirstFloat(std::span<const uint16_t> words, int offset) {
    const float value = std::bit_cast<float>(HighFirstDword(words, offset));
    return std::isnan(value) ? 0.0f : value;
}

// Signed32High: value / scale cut to the field's decimals.
std::string CutScaled(int32_t value, const SettingField& f) {
    int step = f.scale > 0 ? f.scale : 1;
    int places = 1;
    for (int d = 0; d < f.decimals && step % 10 == 0; ++d) {
        step /= 10;
        places *= 10;
    }
    return FormatFixed(static_cast<double>(value / step) / places, f.decimals);
}

}  // namespace

int SettingField::Words() const {
    switch (kind) {
        case SettingKind::Unsigned32:
        case SettingKind::Signed32:
        case SettingKind::Hex32:
        case SettingKind::Scaled32:
        case SettingKind::Scaled16In32:
        case SettingKind::Float:
        case SettingKind::IPv4Pair:
        case SettingKind::FloatHigh:
        case SettingKind::WholeFloatHigh:
        case SettingKind::Signed32High:
        case SettingKind::MotorAddress:
            return 2;
        case SettingKind::IPv4Quad:
            return 4;
        case SettingKind::Text:
            return (length + 1) / 2;
        default:
            return 1;
    }
}

uint16_t RecordWord(std::span<const uint16_t> words, int offset) {
    return Inside(words, offset, 1) ? words[static_cast<size_t>(offset)] : 0;
}

uint32_t RecordDword(std::span<const uint16_t> words, int offset) {
    if (!Inside(words, offset, 2)) return 0;
    return static_cast<uint32_t>(words[static_cast<size_t>(offset)]) |
           (static_cast<uint32_t>(words[static_cast<size_t>(offset) + 1]) << 16);
}

void SetRecordWord(std::span<uint16_t> words, int offset, uint16_t value) {
    if (Inside(words, offset, 1)) words[static_cast<size_t>(offset)] = value;
}

void SetRecordDword(std::span<uint16_t> words, int offset, uint32_t value) {
    if (!Inside(words, offset, 2)) return;
    words[static_cast<size_t>(offset)] = static_cast<uint16_t>(value & 0xFFFF);
    words[static_cast<size_t>(offset) + 1] = static_cast<uint16_t>(value >> 16);
}

std::string RecordText(std::span<const uint16_t> words, int offset, int length) {
    std::string text;
    if (!Inside(words, offset, (length + 1) / 2)) return text;
    for (int i = 0; i < length; ++i) {
        const uint16_t w = words[static_cast<size_t>(offset + i / 2)];
        const char c = static_cast<char>(i % 2 == 0 ? (w & 0xFF) : (w >> 8));
        if (c == '\0') break;
        text.push_back(c);
    }
    return text;
}

void SetRecordText(std::span<uint16_t> words, int offset, int length, std::string_view text) {
    if (!Inside(words, offset, (length + 1) / 2)) return;
    text = TrimTrailingBlanks(text);
    if (static_cast<int>(text.size()) > length) text = text.substr(0, static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) {
        const uint8_t c = i < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[static_cast<size_t>(i)]) : 0;
        uint16_t& w = words[static_cast<size_t>(offset + i / 2)];
        w = i % 2 == 0 ? static_cast<uint16_t>((w & 0xFF00) | c) : static_cast<uint16_t>((w & 0x00FF) | (c << 8));
    }
}

std::string FormatSetting(std::span<const uint16_t> words, const SettingField& f) {
    const uint16_t w = RecordWord(words, f.offset);
    const uint32_t d = RecordDword(words, f.offset);
    switch (f.kind) {
        case SettingKind::Integer16: return IntText(w);
        case SettingKind::Signed16: return IntText(static_cast<int16_t>(w));
        case SettingKind::Unsigned32: return IntText(d);
        case SettingKind::Signed32: return IntText(static_cast<int32_t>(d));
        case SettingKind::Hex32: return HexText(d, 8);
        case SettingKind::Scaled16: return FormatScaled(w, f.scale, f.decimals);
        case SettingKind::Scaled32:
        case SettingKind::Scaled16In32: return FormatScaled(d, f.scale, f.decimals);
        case SettingKind::Float: return FormatFixed(std::bit_cast<float>(d), f.decimals);
        case SettingKind::Choice: return f.choices ? f.choices->TextOf(w) : IntText(w);
        case SettingKind::SignedChoice:
            return f.choices ? f.choices->TextOf(static_cast<int16_t>(w)) : IntText(static_cast<int16_t>(w));
        case SettingKind::IPv4Pair:
            return IPv4Text(static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w & 0xFF),
                            static_cast<uint8_t>(RecordWord(words, f.offset + 1) >> 8),
                            static_cast<uint8_t>(RecordWord(words, f.offset + 1) & 0xFF));
        case SettingKind::IPv4Quad:
            // One register per octet; only its low byte is an octet.
            return IPv4Text(static_cast<uint8_t>(w), static_cast<uint8_t>(RecordWord(words, f.offset + 1)),
                            static_cast<uint8_t>(RecordWord(words, f.offset + 2)),
                            static_cast<uint8_t>(RecordWord(words, f.offset + 3)));
        case SettingKind::Text: return DeviceTextToUtf8(RecordText(words, f.offset, f.length));
        case SettingKind::FloatHigh: return FormatFixed(HighFirstFloat(words, f.offset), f.decimals);
        case SettingKind::WholeFloatHigh: return IntText(TruncateToInt32(HighFirstFloat(words, f.offset)));
        case SettingKind::Signed32High:
            return CutScaled(static_cast<int32_t>(HighFirstDword(words, f.offset)), f);
        case SettingKind::Bit: {
            const int set = (w & f.scale) != 0 ? 1 : 0;
            return f.choices ? f.choices->Entry(set) : IntText(set);
        }
        case SettingKind::Bounded16: return IntText(w <= f.limit ? w : 0);
        case SettingKind::MotorAddress: {
            const uint32_t v = HighFirstDword(words, f.offset);
            const uint32_t high = v >> 16, low = v & 0xFFFF;
            return IntText(low & 0xFF) + "." + IntText(low >> 8) + "." + IntText(high & 0xFF) + "." +
                   IntText(high >> 8);
        }
    }
    return {};
}

std::string ParseSetting(std::span<uint16_t> words, const SettingField& f, std::string_view text) {
    switch (f.kind) {
        case SettingKind::Integer16:
        case SettingKind::Signed16: {
            int32_t v = ParseIntText(text);
            if (f.limit > 0 && v > f.limit) {
                SetRecordWord(words, f.offset, static_cast<uint16_t>(f.limit));
                return IntText(f.limit);
            }
            SetRecordWord(words, f.offset, static_cast<uint16_t>(v));
            break;
        }
        case SettingKind::Unsigned32:
        case SettingKind::Signed32:
            SetRecordDword(words, f.offset, ParseInt32BitsText(text));
            break;
        case SettingKind::Hex32:
            SetRecordDword(words, f.offset, ParseHexText(text));
            break;
        case SettingKind::Scaled16:
            SetRecordWord(words, f.offset, static_cast<uint16_t>(ParseScaledText(text, f.scale)));
            break;
        case SettingKind::Scaled32:
            SetRecordDword(words, f.offset, static_cast<uint32_t>(ParseScaledText(text, f.scale)));
            break;
        case SettingKind::Scaled16In32:
            SetRecordDword(words, f.offset, static_cast<uint16_t>(ParseScaledText(text, f.scale)));
            break;
        case SettingKind::Float:
            SetRecordDword(words, f.offset, std::bit_cast<uint32_t>(ToStoredFloat(ParseRealText(text))));
            break;
        case SettingKind::Choice:
        case SettingKind::SignedChoice:
            SetRecordWord(words, f.offset,
                          static_cast<uint16_t>(f.choices ? f.choices->ValueOf(text) : ParseIntText(text)));
            break;
        case SettingKind::IPv4Pair: {
            const IPv4Octets ip = ParseIPv4Text(text, f.ipRule);
            SetRecordWord(words, f.offset, static_cast<uint16_t>(ip.octet[0] << 8 | ip.octet[1]));
            SetRecordWord(words, f.offset + 1, static_cast<uint16_t>(ip.octet[2] << 8 | ip.octet[3]));
            break;
        }
        case SettingKind::IPv4Quad: {
            const IPv4Octets ip = ParseIPv4Text(text, f.ipRule);
            for (int k = 0; k < 4; ++k) SetRecordWord(words, f.offset + k, ip.octet[k]);
            break;
        }
        case SettingKind::Text:
            if (const auto bytes = Utf8ToDeviceText(text)) SetRecordText(words, f.offset, f.length, *bytes);
            break;
        case SettingKind::FloatHigh:
            SetHighFirstDword(words, f.offset, std::bit_cast<uint32_t>(ToStoredFloat(ParseRealText(text))));
            break;
        case SettingKind::WholeFloatHigh:
            SetHighFirstDword(words, f.offset, std::bit_cast<uint32_t>(static_cast<float>(ParseIntText(text))));
            break;
        case SettingKind::Signed32High:
            SetHighFirstDword(words, f.offset,
                              static_cast<uint32_t>(f.scale > 1 ? ParseScaledText(text, f.scale) : ParseIntText(text)));
            break;
        case SettingKind::Bit: {
            uint16_t v = RecordWord(words, f.offset);
            if (f.limit != 0) v &= static_cast<uint16_t>(f.limit);
            const bool set = (f.choices ? f.choices->ValueOf(text) : ParseIntText(text)) == 1;
            SetRecordWord(words, f.offset, static_cast<uint16_t>(set ? v | f.scale : v & ~f.scale));
            break;
        }
        case SettingKind::Bounded16: {
            const int32_t v = ParseIntText(text);
            const int32_t kept = std::clamp(v, 0, f.limit);
            SetRecordWord(words, f.offset, static_cast<uint16_t>(kept));
            if (kept != v) return IntText(kept);
            break;
        }
        case SettingKind::MotorAddress: {
            const IPv4Octets ip = ParseIPv4Text(text, f.ipRule);
            SetHighFirstDword(words, f.offset,
                              static_cast<uint32_t>(ip.octet[2] | ip.octet[3] << 8) << 16 |
                                  static_cast<uint32_t>(ip.octet[0] | ip.octet[1] << 8));
            break;
        }
    }
    return std::string(text);
}

bool DeviceTextUnchanged(std::span<const uint16_t> read, const SettingField& f, std::string_view shownUtf8) {
    return DeviceTextToUtf8(RecordText(read, f.offset, f.length)) == shownUtf8;
}

void CopyRecordField(std::span<uint16_t> to, std::span<const uint16_t> from, const SettingField& f) {
    for (int k = 0; k < f.Words(); ++k) SetRecordWord(to, f.offset + k, RecordWord(from, f.offset + k));
}

bool DeviceTextWritable(std::span<const uint16_t> read, const SettingField& f, std::string_view shownUtf8) {
    return DeviceTextUnchanged(read, f, shownUtf8) || Utf8ToDeviceText(shownUtf8).has_value();
}

std::string StoreSetting(std::span<uint16_t> words, std::span<const uint16_t> read, const SettingField& f,
                         std::string_view text, SettingEntry entry) {
    if (f.kind == SettingKind::Text && DeviceTextUnchanged(read, f, text)) {
        CopyRecordField(words, read, f);
        return std::string(text);
    }
    if (entry == SettingEntry::Shown && f.rule == SettingRule::Count) {
        SettingField unlimited = f;
        unlimited.limit = 0;
        return ParseSetting(words, unlimited, text);
    }
    return ParseSetting(words, f, text);
}

std::string CountRefusal(const SettingField& f, std::string_view text) {
    if (f.rule == SettingRule::Count && ParseIntText(text) < 0)
        return std::string(f.label) + " cannot be negative.";
    return {};
}

std::string WriteRefusal(std::span<const uint16_t> read, const SettingField& f, std::string_view caption,
                         std::string_view text) {
    if (f.kind != SettingKind::Text) return CountRefusal(f, text);
    if (DeviceTextWritable(read, f, text)) return {};
    const size_t first = caption.find_first_not_of(" \t");
    const size_t last = caption.find_last_not_of(" \t");
    const std::string_view name = first == std::string_view::npos ? std::string_view{}
                                                                   : caption.substr(first, last - first + 1);
    return std::string(name) + ": the text has characters the meter cannot hold.";
}

const SettingField* FindSettingFieldAt(std::span<const SettingField> table, int offset) {
    for (const SettingField& f : table)
        if (f.offset == offset) return &f;
    return nullptr;
}

const SettingField* FindSettingField(std::span<const SettingField> table, std::string_view label) {
    for (const SettingField& f : table)
        if (label == f.label) return &f;
    return nullptr;
}

}  // namespace orvi
