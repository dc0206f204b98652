#pragma once
// One setting of a settings record, described by a table row: where it lies in the
// record, how it is shown and how a typed text is stored. The records are held as
// 16-bit words in decoded order: a 32-bit field has its low half in the first word
// (the 3500 and 3100 caches after their decoders, the 3600 blocks as read), and a
// text field holds its characters in order, the first one in the low byte.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/SettingText.h"

namespace orvi {

enum class SettingKind {
    Integer16,     // u16 "%d"; parsed with "%d", low 16 bits kept
    Signed16,      // s16 "%d"; parsed as Integer16
    Unsigned32,    // u32 "%u"; parsed with "%d" as 32 bits
    Signed32,      // s32 "%d"; parsed with "%d" as 32 bits
    Hex32,         // u32 "%08X"; parsed as hexadecimal
    Scaled16,      // u16 / scale with decimals; parsed x scale, truncated, low 16 bits
    Scaled32,      // u32 / scale with decimals; parsed x scale, truncated, 32 bits
    Scaled16In32,  // u32 / scale; parsed x scale, truncated, low 16 bits, high word 0
    Float,         // IEEE single, "%.<decimals>f"; parsed as a decimal fraction
    Choice,        // u16 through the field's ChoiceList
    SignedChoice,  // s16 through the field's ChoiceList (the SNTP time zone)
    IPv4Pair,      // two words, octets 1 and 2 in the first (octet 1 in the high byte)
    IPv4Quad,      // four words, one octet each
    Text,          // `length` characters, two a word
    // The motor monitors' blocks, kept in register order as the register image holds
    // them: a 32-bit value has its high word in the first register.
    FloatHigh,       // IEEE single, high word first, "%.<decimals>f" (a NaN shows 0); parsed as Float
    WholeFloatHigh,  // the same single shown "%d" of the value truncated toward zero; typed "%d"
                     // and stored as a single
    Signed32High,    // s32, high word first, shown as value / scale cut (not rounded) to
                     // <decimals> places; parsed x scale and truncated ("%d" when scale is 1)
    Bit,             // the bit of value `scale` in a u16, through the field's ChoiceList: entry 0
                     // clear, entry 1 set (a text in no entry clears it). A non-zero `limit` holds
                     // the bits a write keeps; the others are cleared
    Bounded16,       // u16 "%d", shown as 0 above `limit`; parsed "%d", kept within 0..limit
    MotorAddress,    // a.b.c.d in two words, c + 256 d then a + 256 b, shown "%d.%d.%d.%d";
                     // parsed with the field's ipRule
    // The meters' feeder records as the register image holds them: 32-bit values high
    // word first.
    Scaled32High,    // u32, high word first, shown as its signed reading / scale with decimals;
                     // parsed x scale, truncated, 32 bits; typed 0 up to what 32 bits hold
                     // (whole, "%d", when scale is 1)
    ChoiceHigh32,    // u32, high word first, through the field's ChoiceList (a negative value
                     // shows the entry for an unknown one)
};

// The edit rule of a field beyond its kind and limit.
enum class SettingRule {
    None,
    Count,  // a count (the Feeder Count): a negative one is refused; the limit holds
            // what is typed, while on Write a count read from the meter goes back as read
    Ratio,  // a PT or CT ratio in a signed pair: a typed negative one is refused
};

struct SettingField {
    const char* label;           // the grid's row caption
    int offset;                  // first word in the record
    SettingKind kind;
    const ChoiceList* choices = nullptr;  // Choice, SignedChoice
    int scale = 1;               // Scaled*: the stored value is the shown value x scale
    int decimals = 0;            // Scaled*, Float
    int length = 0;              // Text: characters
    int limit = 0;               // Integer16: a larger value is stored as the limit (0: none)
    MissingOctet ipRule = MissingOctet::RepeatRest;  // IPv4*
    SettingRule rule = SettingRule::None;

    // Words the field occupies.
    int Words() const;
};

// Reading and writing words of a decoded record; a field that does not lie wholly
// inside the record reads as 0 and is not written.
uint16_t RecordWord(std::span<const uint16_t> words, int offset);
uint32_t RecordDword(std::span<const uint16_t> words, int offset);   // low half first
void SetRecordWord(std::span<uint16_t> words, int offset, uint16_t value);
void SetRecordDword(std::span<uint16_t> words, int offset, uint32_t value);

// The field's bits as its words hold them: a word, or the 32 bits of a pair in the
// field's word order.
uint32_t FieldBits(std::span<const uint16_t> words, const SettingField& field);

// Text fields: characters in order, the first in the low byte of the first word.
// Reading stops at the first zero byte or at the field's end.
std::string RecordText(std::span<const uint16_t> words, int offset, int length);
// Trailing blanks removed, cut to the field's length, the rest of the field cleared;
// a text of the full length fills the field without a terminator. Nothing beyond the
// field changes.
void SetRecordText(std::span<uint16_t> words, int offset, int length, std::string_view text);

// Device texts are CP949 bytes in the record and UTF-8 on the screen. A cell that
// still shows what the field held when it was read is unchanged: its words go out
// as read, blanks, bytes behind the terminator and bytes that are no valid CP949
// included.
bool DeviceTextUnchanged(std::span<const uint16_t> read, const SettingField& field, std::string_view shownUtf8);
// The field's words copied from another copy of the record.
void CopyRecordField(std::span<uint16_t> to, std::span<const uint16_t> from, const SettingField& field);
// False when the shown text was changed into one with a character CP949 lacks.
bool DeviceTextWritable(std::span<const uint16_t> read, const SettingField& field, std::string_view shownUtf8);

// The text a grid cell shows for the field (texts decoded from CP949).
std::string FormatSetting(std::span<const uint16_t> words, const SettingField& field);

// Stores a typed text into the field (texts as CP949; a text CP949 cannot hold
// leaves the field as it was). Returns the text the cell shows afterwards
// when the stored value differs from what was typed because of a limit, else the
// typed text itself.
std::string ParseSetting(std::span<uint16_t> words, const SettingField& field, std::string_view text);

// How a cell's text reaches the record.
enum class SettingEntry {
    Typed,  // just typed into the cell: the field's limit holds
    Shown,  // what the cell shows on Write: a count read from the meter goes back as read
};

// Stores a cell's text into the field as ParseSetting does, except that a device
// text the cell still shows as read keeps the words of `read` (the record as read)
// and that a Shown count is stored without its limit. Returns what
// ParseSetting returns.
std::string StoreSetting(std::span<uint16_t> words, std::span<const uint16_t> read, const SettingField& field,
                         std::string_view text, SettingEntry entry);

// The edit rules the pages share. Each gives the message that refuses the text, or
// an empty text when the text may be stored.
// A count cannot be negative.
std::string CountRefusal(const SettingField& field, std::string_view text);
// Before a Write, the cell captioned `caption`: a device text changed into one with
// characters CP949 lacks, then the count rule.
std::string WriteRefusal(std::span<const uint16_t> read, const SettingField& field, std::string_view caption,
                         std::string_view text);

// The check of a text typed or pasted into a cell of the field, before anything of
// it is kept: numbers whole ("12abc", "1.5e3" in a whole-number field, "inf" are
// none), within what the field's registers hold after the field's scaling (nothing
// wraps, nothing negative goes into an unsigned register), finite; a choice one of
// the cell's entries; an address four numbers 0..255; a text one CP949 can hold,
// cut to the field's bytes on a character boundary. The limits a field applies on
// its own (a count's limit) stay with it.
struct TypedSettingCheck {
    std::string refusal;  // not empty: the message naming the cell and what it accepts
    std::string shown;    // accepted: the text the cell keeps
};
// The message reads "Out of range: <caption> (<what the cell accepts>)"; caption is
// the cell's caption as the page shows it (blanks around it dropped), the field's
// label when empty, and unit the unit the cell's value is shown in.
TypedSettingCheck CheckTypedSetting(const SettingField& field, std::string_view caption, std::string_view text,
                                    std::string_view unit = {});

// The check of a text against the entries a drop-down cell lists: the text must be
// one of them. caption as above.
TypedSettingCheck CheckTypedEntry(std::span<const std::string> entries, std::string_view caption, std::string_view text);

// The number of leading bytes of a CP949 text that fit in `limit` bytes without
// splitting a two-byte character.
size_t DeviceTextCut(std::string_view bytes, size_t limit);

// The row of a table whose label equals the text; nullptr when there is none.
const SettingField* FindSettingField(std::span<const SettingField> table, std::string_view label);
// The row of a table that starts at the word; nullptr when there is none.
const SettingField* FindSettingFieldAt(std::span<const SettingField> table, int offset);

}  // namespace orvi
