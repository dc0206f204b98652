/*
 * Translates between the 16-bit words of a settings record and the texts of grid cells, with one
 * SettingField row saying where a value lies and how it is encoded. FormatSetting turns words into
 * text and ParseSetting turns text into words; the CheckTyped functions judge a text without
 * touching a record and hand back either a refusal or the text to keep. For a Write, WriteRefusal
 * and StoreSetting also take the record as read, so that an unedited device text can go back word
 * for word. The functions keep no state, and their access to the words is bounds-checked through
 * Inside. A new kind needs matching cases in Words, FormatSetting, ParseSetting and
 * CheckTypedSetting, and in FieldBits when its high word comes first.
 */
#include "records/SettingField.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <optional>

#include "platform/DeviceText.h"
#include "platform/Formatting.h"

namespace orvi {

namespace {

// The signs are tested before the casts, because a negative offset turned into size_t would become
// a huge number. Two non-negative ints added as size_t cannot wrap, so the sum is a true end
// position. A count of 0 is inside even at the very end of the record.
bool Inside(std::span<const uint16_t> words, int offset, int count) {
    return offset >= 0 && count >= 0 && static_cast<size_t>(offset) + static_cast<size_t>(count) <= words.size();
}

// A typed fraction as the float a field stores: a NaN gives 0, a value beyond the
// range of float the largest float of its sign.
float ToStoredFloat(double value) {
    // This has to come before the clamp: std::clamp compares with <, which is false for a NaN, so
    // it would pass the NaN through.
    if (std::isnan(value)) return 0.0f;
    // The clamp is done in double because converting a double beyond the range of float is
    // undefined. An infinity becomes the largest float of its sign.
    return static_cast<float>(std::clamp(value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

// The motor kinds' 32-bit values, high word first.
uint32_t HighFirstDword(std::span<const uint16_t> words, int offset) {
    if (!Inside(words, offset, 2)) return 0;
    // The high word is widened to 32 unsigned bits before the shift, since a uint16_t would be
    // promoted to int and could shift into its sign bit. Words 0x0001, 0x86A0 give 0x000186A0,
    // which is 100000.
    return static_cast<uint32_t>(RecordWord(words, offset)) << 16 | RecordWord(words, offset + 1);
}

void SetHighFirstDword(std::span<uint16_t> words, int offset, uint32_t value) {
    // The pair is tested as a whole, so a field straddling the record's end is left alone and not
    // half written.
    if (!Inside(words, offset, 2)) return;
    SetRecordWord(words, offset, static_cast<uint16_t>(value >> 16));
    SetRecordWord(words, offset + 1, static_cast<uint16_t>(value & 0xFFFF));
}

// A field outside the record has the bits 0 and so reads as 0.0. Only a NaN is replaced here; an
// infinity passes through.
float HighFirstFloat(std::span<const uint16_t> words, int offset) {
    const float value = std::bit_cast<float>(HighFirstDword(words, offset));
    return std::isnan(value) ? 0.0f : value;
}

// Signed32High: value / scale cut to the field's decimals.
std::string CutScaled(int32_t value, const SettingField& f) {
    // Each pass moves one factor of ten from the divisor to places, so the integer division below
    // drops just the digits that are not shown. With value 12345, scale 1000 and 2 decimals, step
    // ends at 10 and places at 100: 12345 / 10 = 1234, shown as 12.34. Integer division cuts
    // toward zero, so -12345 gives -12.34. The loop stops early when the scale has no more factors
    // of ten: scale 10 with 2 decimals shows 123 as 12.30.
    int step = f.scale > 0 ? f.scale : 1;
    int places = 1;
    for (int d = 0; d < f.decimals && step % 10 == 0; ++d) {
        step /= 10;
        places *= 10;
    }
    return FormatFixed(static_cast<double>(value / step) / places, f.decimals);
}

}  // namespace

// CopyRecordField copies this many words and FieldBits uses the count to tell single words from
// pairs, so it must agree with what ParseSetting writes for the kind.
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
        case SettingKind::Scaled32High:
        case SettingKind::ChoiceHigh32:
            return 2;
        case SettingKind::IPv4Quad:
            return 4;
        case SettingKind::Text:
            // Rounded up, because an odd last character still needs a word: 5 characters take 3
            // words.
            return (length + 1) / 2;
        default:
            return 1;
    }
}

// The kinds listed here must be the ones that ParseSetting stores with SetHighFirstDword. A field
// of more than two words, such as IPv4Quad or a long text, yields only its first two words, low
// half first.
uint32_t FieldBits(std::span<const uint16_t> words, const SettingField& f) {
    if (f.Words() == 1) return RecordWord(words, f.offset);
    switch (f.kind) {
        case SettingKind::FloatHigh:
        case SettingKind::WholeFloatHigh:
        case SettingKind::Signed32High:
        case SettingKind::MotorAddress:
        case SettingKind::Scaled32High:
        case SettingKind::ChoiceHigh32: return HighFirstDword(words, f.offset);
        default: return RecordDword(words, f.offset);
    }
}

uint16_t RecordWord(std::span<const uint16_t> words, int offset) {
    return Inside(words, offset, 1) ? words[static_cast<size_t>(offset)] : 0;
}

uint32_t RecordDword(std::span<const uint16_t> words, int offset) {
    // Both words must be inside; a pair cut off by the record's end reads as 0, not as its low
    // half alone.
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
    // A length of 0 passes this test or fails it with the same result, an empty text, as the loop
    // below then has nothing to read.
    if (!Inside(words, offset, (length + 1) / 2)) return text;
    for (int i = 0; i < length; ++i) {
        const uint16_t w = words[static_cast<size_t>(offset + i / 2)];
        // Even characters come from the low byte and odd ones from the high byte, so the word
        // 0x4241 reads as "AB".
        const char c = static_cast<char>(i % 2 == 0 ? (w & 0xFF) : (w >> 8));
        if (c == '\0') break;
        text.push_back(c);
    }
    return text;
}

void SetRecordText(std::span<uint16_t> words, int offset, int length, std::string_view text) {
    if (!Inside(words, offset, (length + 1) / 2)) return;
    // Blanks go before the cut, so that they do not count against the field's length. The cut then
    // works on whole characters, which can leave the last byte of the field zero when a two-byte
    // character does not fit.
    text = TrimTrailingBlanks(text);
    text = text.substr(0, DeviceTextCut(text, static_cast<size_t>(std::max(0, length))));
    for (int i = 0; i < length; ++i) {
        // The cast to uint8_t keeps a byte above 0x7F from being sign-extended into the other half
        // of the word. Positions behind the text are written as 0, which clears what a longer
        // earlier text left there.
        const uint8_t c = i < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[static_cast<size_t>(i)]) : 0;
        uint16_t& w = words[static_cast<size_t>(offset + i / 2)];
        // Only one half of the word is replaced in each step. With an odd length the high byte of
        // the last word lies outside the field and keeps its value.
        w = i % 2 == 0 ? static_cast<uint16_t>((w & 0xFF00) | c) : static_cast<uint16_t>((w & 0x00FF) | (c << 8));
    }
}

std::string FormatSetting(std::span<const uint16_t> words, const SettingField& f) {
    // Both readings are taken up front for the kinds that need them. For a one-word field d also
    // covers the neighbouring word, or is 0 at the record's end, and goes unused. The kinds with
    // the high word first read their pair again in their own order.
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
            // For this kind scale is a bit mask, not a divisor: with scale 4 the word 0x0006 has
            // the bit set and shows entry 1.
            const int set = (w & f.scale) != 0 ? 1 : 0;
            return f.choices ? f.choices->Entry(set) : IntText(set);
        }
        case SettingKind::Bounded16: return IntText(w <= f.limit ? w : 0);
        case SettingKind::MotorAddress: {
            // The first word holds the last two octets and the second word the first two, each
            // with the earlier octet in its low byte. The words 0x0403, 0x0201 therefore show as
            // 1.2.3.4.
            const uint32_t v = HighFirstDword(words, f.offset);
            const uint32_t high = v >> 16, low = v & 0xFFFF;
            return IntText(low & 0xFF) + "." + IntText(low >> 8) + "." + IntText(high & 0xFF) + "." +
                   IntText(high >> 8);
        }
        case SettingKind::Scaled32High:
            // The cast makes a stored 0xFFFFFFFF format as -1 divided by the scale.
            return FormatScaled(static_cast<int32_t>(HighFirstDword(words, f.offset)), f.scale, f.decimals);
        case SettingKind::ChoiceHigh32: {
            const auto v = static_cast<int32_t>(HighFirstDword(words, f.offset));
            return f.choices ? f.choices->TextOf(v) : IntText(v);
        }
    }
    return {};
}

// The return value is what the cell should show afterwards. Only a limit, in the Integer16,
// Signed16 and Bounded16 cases, replaces the typed text; a value changed by truncation or by a cut
// to the register's width still returns the text as typed. CheckTypedSetting is what reports such
// values beforehand.
std::string ParseSetting(std::span<uint16_t> words, const SettingField& f, std::string_view text) {
    switch (f.kind) {
        case SettingKind::Integer16:
        case SettingKind::Signed16: {
            int32_t v = ParseIntText(text);
            // With a limit of 32, a typed 40 stores 32 and returns "32". A limit of 0 means no
            // cap, which StoreSetting relies on. The cap works upwards only: a negative number is
            // stored as its low 16 bits, so -1 becomes 0xFFFF.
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
            SetRecordDword(words, f.offset, ParseScaledDwordText(text, f.scale));
            break;
        case SettingKind::Scaled16In32:
            // The inner cast keeps 16 bits, and widening them again to a pair writes 0 into the
            // high word.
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
            // Octets 1, 2, 3, 4 become the words 0x0102 and 0x0304, the order FormatSetting takes
            // apart again.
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
            // When the text cannot be converted the field keeps its words, yet the typed text is
            // still returned; WriteRefusal and CheckTypedSetting are the functions that tell the
            // user.
            if (const auto bytes = Utf8ToDeviceText(text)) SetRecordText(words, f.offset, f.length, *bytes);
            break;
        case SettingKind::FloatHigh:
            SetHighFirstDword(words, f.offset, std::bit_cast<uint32_t>(ToStoredFloat(ParseRealText(text))));
            break;
        case SettingKind::WholeFloatHigh:
            // A single has 24 significant bits, so whole numbers above 16777216 may be rounded:
            // 16777217 is stored as 16777216.
            SetHighFirstDword(words, f.offset, std::bit_cast<uint32_t>(static_cast<float>(ParseIntText(text))));
            break;
        case SettingKind::Signed32High:
            SetHighFirstDword(words, f.offset,
                              static_cast<uint32_t>(f.scale > 1 ? ParseScaledText(text, f.scale) : ParseIntText(text)));
            break;
        case SettingKind::Bit: {
            // The word is read first because its other bits belong to other settings and must
            // survive the write. The limit mask is applied before the field's own bit, so the mask
            // need not contain that bit. With the word 0x000F, limit 0x0003 and scale 4, the mask
            // leaves 0x0003; setting gives 0x0007 and clearing gives 0x0003.
            uint16_t v = RecordWord(words, f.offset);
            if (f.limit != 0) v &= static_cast<uint16_t>(f.limit);
            const bool set = (f.choices ? f.choices->ValueOf(text) : ParseIntText(text)) == 1;
            SetRecordWord(words, f.offset, static_cast<uint16_t>(set ? v | f.scale : v & ~f.scale));
            break;
        }
        case SettingKind::Bounded16: {
            const int32_t v = ParseIntText(text);
            // std::clamp requires a limit of at least 0. With a limit of 60, a typed 75 is stored
            // and returned as 60, and a typed -5 as 0. Unlike Integer16, a limit of 0 here allows
            // nothing but 0.
            const int32_t kept = std::clamp(v, 0, f.limit);
            SetRecordWord(words, f.offset, static_cast<uint16_t>(kept));
            if (kept != v) return IntText(kept);
            break;
        }
        case SettingKind::MotorAddress: {
            const IPv4Octets ip = ParseIPv4Text(text, f.ipRule);
            // The reverse of the MotorAddress case in FormatSetting: octets 1, 2, 3, 4 give
            // 0x04030201, so the first word is 0x0403 and the second 0x0201.
            SetHighFirstDword(words, f.offset,
                              static_cast<uint32_t>(ip.octet[2] | ip.octet[3] << 8) << 16 |
                                  static_cast<uint32_t>(ip.octet[0] | ip.octet[1] << 8));
            break;
        }
        case SettingKind::Scaled32High:
            SetHighFirstDword(words, f.offset, ParseScaledDwordText(text, f.scale > 0 ? f.scale : 1));
            break;
        case SettingKind::ChoiceHigh32:
            SetHighFirstDword(words, f.offset,
                              static_cast<uint32_t>(f.choices ? f.choices->ValueOf(text) : ParseIntText(text)));
            break;
    }
    return std::string(text);
}

// The comparison is made on the decoded text, which ends at the first zero byte. Differences
// behind the terminator do not count as a change.
bool DeviceTextUnchanged(std::span<const uint16_t> read, const SettingField& f, std::string_view shownUtf8) {
    return DeviceTextToUtf8(RecordText(read, f.offset, f.length)) == shownUtf8;
}

void CopyRecordField(std::span<uint16_t> to, std::span<const uint16_t> from, const SettingField& f) {
    // Words outside the source arrive as 0, and words outside the target are skipped. Both records
    // must use the same layout, since one offset serves both.
    for (int k = 0; k < f.Words(); ++k) SetRecordWord(to, f.offset + k, RecordWord(from, f.offset + k));
}

bool DeviceTextWritable(std::span<const uint16_t> read, const SettingField& f, std::string_view shownUtf8) {
    // The unchanged test comes first so that a field holding bytes that do not convert back is
    // still accepted as long as nobody edited it.
    return DeviceTextUnchanged(read, f, shownUtf8) || Utf8ToDeviceText(shownUtf8).has_value();
}

std::string StoreSetting(std::span<uint16_t> words, std::span<const uint16_t> read, const SettingField& f,
                         std::string_view text, SettingEntry entry) {
    // Going through ParseSetting would strip trailing blanks and zero the bytes behind the text,
    // so an unedited text is copied from the record as read.
    if (f.kind == SettingKind::Text && DeviceTextUnchanged(read, f, text)) {
        CopyRecordField(words, read, f);
        return std::string(text);
    }
    if (entry == SettingEntry::Shown && f.rule == SettingRule::Count) {
        // The row is shared table data, so the limit is lifted on a copy. A count of 40 read from
        // the device with a limit of 32 is then stored as 40 on a Write, while the same 40 typed
        // into the cell becomes 32.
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
    // A field gets one of the two rules: the count rule for numbers, the character rule for texts.
    if (f.kind != SettingKind::Text) return CountRefusal(f, text);
    if (DeviceTextWritable(read, f, text)) return {};
    const size_t first = caption.find_first_not_of(" \t");
    const size_t last = caption.find_last_not_of(" \t");
    // substr throws when its start lies beyond the end, so a caption that is blank throughout has
    // to be caught before it.
    const std::string_view name = first == std::string_view::npos ? std::string_view{}
                                                                   : caption.substr(first, last - first + 1);
    return std::string(name) + ": the text has characters the meter cannot hold.";
}

// The scan has to run from the start, because a trail byte can have a value in the lead byte range
// and cannot be told apart when looking backwards. For one ASCII byte followed by a two-byte
// character and a limit of 2, the second step would end at 3, so the result is 1. A lead byte with
// nothing after it counts as one byte.
size_t DeviceTextCut(std::string_view bytes, size_t limit) {
    size_t end = 0;
    while (end < bytes.size()) {
        // A CP949 lead byte (0x81..0xFE) and its trail byte are one character.
        const auto c = static_cast<uint8_t>(bytes[end]);
        const size_t width = c >= 0x81 && c <= 0xFE && end + 1 < bytes.size() ? 2 : 1;
        if (end + width > limit) break;
        end += width;
    }
    return end;
}

namespace {

// The range of values a field's registers take, as the user types them.
struct TypedRange {
    // 64 bits hold the limits of both signed and unsigned 32-bit registers, so one comparison
    // serves all kinds.
    int64_t lo, hi;
};

// Who is asking: the cell's caption and the unit its value is shown in.
struct TypedCell {
    std::string name;
    // A view into the caller's text, so a TypedCell must not outlive the call it was built for.
    std::string_view unit;
};

// An empty refusal is what marks a text as accepted; the two helpers fill one member each and
// leave the other empty.
TypedSettingCheck Accepted(std::string_view text) { return {{}, std::string(text)}; }

// "Out of range: <name> (<what the cell accepts>)".
TypedSettingCheck Refused(const TypedCell& cell, const std::string& accepts) {
    return {"Out of range: " + cell.name + " (" + accepts + ")", {}};
}

std::string Bounds(const std::string& lo, const std::string& hi, std::string_view unit) {
    std::string text = lo + " ~ " + hi;
    if (!unit.empty()) text += " " + std::string(unit);
    return text;
}

TypedSettingCheck CheckWhole(const TypedCell& cell, std::string_view text, TypedRange range) {
    const std::optional<int64_t> v = WholeNumberText(text);
    // The comparison is made in 64 bits before any narrowing, so 65536 in a one-word field is
    // refused and does not wrap to 0.
    if (v && *v >= range.lo && *v <= range.hi) return Accepted(text);
    return Refused(cell, Bounds(IntText(range.lo), IntText(range.hi), cell.unit));
}

// A decimal times the field's scale, truncated, within the register's range.
TypedSettingCheck CheckScaled(const SettingField& f, const TypedCell& cell, std::string_view text, TypedRange range) {
    const int scale = f.scale > 0 ? f.scale : 1;
    // Without a scale these two kinds take whole numbers only, so a fraction is refused here and
    // not dropped silently.
    if (scale == 1 && (f.kind == SettingKind::Signed32High || f.kind == SettingKind::Scaled32High))
        return CheckWhole(cell, text, range);
    if (const std::optional<double> v = DecimalNumberText(text)) {
        // The range is tested on the register value, not on the typed one. For a word with scale
        // 1000, 65.535 gives 65535 and passes, while 65.536 gives 65536 and is refused. A double
        // holds 32-bit bounds exactly, so the comparison loses nothing.
        const double stored = ScaledProduct(*v, scale);
        if (stored >= static_cast<double>(range.lo) && stored <= static_cast<double>(range.hi)) return Accepted(text);
    }
    // The bounds to the last place a register step shows (0.001 for thousandths).
    int places = 0;
    // The places come from the scale and not from the field's decimals, which may be fewer and
    // would make the upper bound look rounded. Scale 1000 gives 3 places, so a word's range reads
    // 0.000 ~ 65.535.
    for (int step = scale; step >= 10 && step % 10 == 0; step /= 10) ++places;
    return Refused(cell, Bounds(FormatScaled(range.lo, scale, places), FormatScaled(range.hi, scale, places), cell.unit));
}

TypedSettingCheck CheckSingle(const TypedCell& cell, std::string_view text) {
    const std::optional<double> v = DecimalNumberText(text);
    // ParseSetting would clamp a number beyond the range of float; refusing it here keeps the cell
    // from showing a value that differs from the stored one.
    if (v && std::fabs(*v) <= static_cast<double>(FLT_MAX)) return Accepted(text);
    return Refused(cell, "a finite number");
}

// What a list of entries accepts, listed when it is short.
std::string EntriesAccepted(std::span<const std::string> entries) {
    if (entries.size() > 12) return "an entry of its list";
    std::string listed;
    // The first entry brings the opening words and later ones a comma, giving for example: one of
    // "Off", "On".
    for (const std::string& e : entries) listed += (listed.empty() ? "one of \"" : ", \"") + e + "\"";
    return listed;
}

TypedSettingCheck CheckChoice(const SettingField& f, const TypedCell& cell, std::string_view text, TypedRange range) {
    // The range matters only for a field without a list, where the raw number is typed.
    if (f.choices == nullptr) return CheckWhole(cell, text, range);
    if (f.choices->Find(text) >= 0) return Accepted(text);
    std::vector<std::string> entries;
    for (int i = 0; i < f.choices->size(); ++i) entries.emplace_back(f.choices->Entry(i));
    return Refused(cell, EntriesAccepted(entries));
}

TypedSettingCheck CheckAddress(const TypedCell& cell, std::string_view text) {
    // The field's ipRule plays no part here: it is handed to ParseIPv4Text when the text is
    // stored.
    if (DottedAddressText(text)) return Accepted(text);
    return Refused(cell, "four numbers 0 ~ 255 as a.b.c.d");
}

TypedSettingCheck CheckText(const SettingField& f, const TypedCell& cell, std::string_view text) {
    const std::optional<std::string> bytes = Utf8ToDeviceText(text);
    if (!bytes) return Refused(cell, "a character the device cannot store");
    // The length counts CP949 bytes, so the check is made on the converted text and not on its
    // UTF-8 form, which can be longer.
    const size_t limit = static_cast<size_t>(std::max(0, f.length));
    if (bytes->size() <= limit) return Accepted(text);
    // A text that is too long is accepted in shortened form, and the cell is told what remains.
    // With a length of 3, two characters of two bytes each are cut to the first one.
    return {{}, DeviceTextToUtf8(std::string_view(*bytes).substr(0, DeviceTextCut(*bytes, limit)))};
}

// The caption without the blanks around it; the field's label when there is none.
std::string Named(const SettingField& f, std::string_view caption) {
    const size_t first = caption.find_first_not_of(" \t");
    // A std::string must not be built from a null pointer, so a missing label becomes an empty
    // name.
    if (first == std::string_view::npos) return f.label != nullptr ? f.label : "";
    return std::string(caption.substr(first, caption.find_last_not_of(" \t") - first + 1));
}

std::string_view Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

constexpr TypedRange kWord{0, 0xFFFF};
constexpr TypedRange kSignedWord{INT16_MIN, INT16_MAX};
constexpr TypedRange kDword{0, UINT32_MAX};
constexpr TypedRange kSignedDword{INT32_MIN, INT32_MAX};

}  // namespace

TypedSettingCheck CheckTypedSetting(const SettingField& f, std::string_view caption, std::string_view text,
                                    std::string_view unit) {
    const TypedCell cell{Named(f, caption), Trimmed(unit)};
    switch (f.kind) {
        case SettingKind::Integer16: return CheckWhole(cell, text, kWord);
        case SettingKind::Signed16: return CheckWhole(cell, text, kSignedWord);
        // The clamp keeps the bounds in order and within one word whatever limit the row carries.
        case SettingKind::Bounded16: return CheckWhole(cell, text, {0, std::clamp(f.limit, 0, 0xFFFF)});
        case SettingKind::Unsigned32: return CheckWhole(cell, text, kDword);
        // A signed pair takes either reading of its 32 bits, as its parse keeps them;
        // a ratio no negative one.
        case SettingKind::Signed32:
            // Both -1 and 4294967295 pass for an ordinary signed pair; for a ratio -1 is refused.
            return CheckWhole(cell, text, {f.rule == SettingRule::Ratio ? 0 : INT32_MIN, UINT32_MAX});
        case SettingKind::WholeFloatHigh: return CheckWhole(cell, text, kSignedDword);
        case SettingKind::Hex32: {
            // At most eight characters besides blanks: the cell keeps no more.
            const std::optional<uint64_t> v = HexNumberText(text);
            // The length test is separate from the value test: 000000001 is small enough but has
            // nine digits and is refused.
            if (v && *v <= UINT32_MAX && Trimmed(text).size() <= 8) return Accepted(text);
            return Refused(cell, "up to 8 hexadecimal digits, 00000000 ~ FFFFFFFF");
        }
        case SettingKind::Scaled16:
        // Scaled16In32 occupies two words but is held to the range of one, because ParseSetting
        // stores only the low 16 bits.
        case SettingKind::Scaled16In32: return CheckScaled(f, cell, text, kWord);
        case SettingKind::Scaled32:
        case SettingKind::Scaled32High: return CheckScaled(f, cell, text, kDword);
        case SettingKind::Signed32High: return CheckScaled(f, cell, text, kSignedDword);
        case SettingKind::Float:
        case SettingKind::FloatHigh: return CheckSingle(cell, text);
        case SettingKind::Choice:
        case SettingKind::Bit: return CheckChoice(f, cell, text, kWord);
        case SettingKind::ChoiceHigh32: return CheckChoice(f, cell, text, kDword);
        case SettingKind::SignedChoice: return CheckChoice(f, cell, text, kSignedWord);
        case SettingKind::IPv4Pair:
        case SettingKind::IPv4Quad:
        case SettingKind::MotorAddress: return CheckAddress(cell, text);
        case SettingKind::Text: return CheckText(f, cell, text);
    }
    return Accepted(text);
}

TypedSettingCheck CheckTypedEntry(std::span<const std::string> entries, std::string_view caption, std::string_view text) {
    // The match is exact, including case and blanks; only the caption is trimmed. There is no
    // field to supply a label, so a blank caption leaves the name empty.
    if (std::find(entries.begin(), entries.end(), text) != entries.end()) return Accepted(text);
    return Refused({std::string(Trimmed(caption)), {}}, EntriesAccepted(entries));
}

const SettingField* FindSettingFieldAt(std::span<const SettingField> table, int offset) {
    // The first match wins, which matters when several rows share a word, as Bit fields can. The
    // pointer leads into the caller's table and is valid only as long as that table is.
    for (const SettingField& f : table)
        if (f.offset == offset) return &f;
    return nullptr;
}

const SettingField* FindSettingField(std::span<const SettingField> table, std::string_view label) {
    // Each row needs a non-null label, because the comparison reads it as a C string. With equal
    // labels the first row is returned.
    for (const SettingField& f : table)
        if (label == f.label) return &f;
    return nullptr;
}

}  // namespace orvi
