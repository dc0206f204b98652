#pragma once
// The value-cell cases of the setting record tests: a text typed into a field of a
// record, the word or double word the record holds afterwards, and the text the cell
// shows from it.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>

#include <gtest/gtest.h>

#include "records/SettingField.h"

namespace settingstest {

// The field called label in the first of the tables that has it; a failure, and a
// field of no register, when none has.
inline const orvi::SettingField& FieldNamed(std::initializer_list<std::span<const orvi::SettingField>> tables,
                                            const char* label) {
    for (std::span<const orvi::SettingField> table : tables)
        if (const orvi::SettingField* f = orvi::FindSettingField(table, label)) return *f;
    ADD_FAILURE() << "no field " << label;
    static const orvi::SettingField none{"", -1, orvi::SettingKind::Integer16};
    return none;
}

struct FieldEditCase {
    const char* label;
    const char* typed;
    int offset;         // word checked
    uint32_t stored;    // word, or dword for 32-bit fields
    bool dword;
    const char* shown;  // the cell text shown from the record afterwards
};

// Types c.typed into field of words and checks what is stored and shown.
inline void ExpectParseAndShow(std::span<uint16_t> words, const orvi::SettingField& field, const FieldEditCase& c) {
    orvi::ParseSetting(words, field, c.typed);
    const uint32_t stored = c.dword ? orvi::RecordDword(words, c.offset) : orvi::RecordWord(words, c.offset);
    EXPECT_EQ(stored, c.stored) << c.label << " " << c.typed;
    EXPECT_EQ(orvi::FormatSetting(words, field), c.shown) << c.label << " " << c.typed;
}

// One field of a four-word record: shown, typed into, and the record afterwards.
using KindRecord = std::array<uint16_t, 4>;
struct KindCase {
    const char* what;
    const orvi::SettingField* field;
    KindRecord before;
    const char* shown;  // FormatSetting of before
    const char* typed;
    KindRecord after;                // the record after ParseSetting
    const char* returned = nullptr;  // what ParseSetting gives back; nullptr: the typed text
};

inline void ExpectKindCases(std::span<const KindCase> cases) {
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.what);
        KindRecord words = c.before;
        EXPECT_EQ(orvi::FormatSetting(words, *c.field), c.shown);
        EXPECT_EQ(orvi::ParseSetting(words, *c.field, c.typed), c.returned != nullptr ? c.returned : c.typed);
        EXPECT_EQ(words, c.after);
    }
}

// A two-word field moved to the record's last word: its second word lies past
// the end, so it shows what an empty record shows and a typed text writes nothing.
inline void ExpectPastTheEndReadsZeroAndWritesNothing(const orvi::SettingField& field, const char* typed) {
    SCOPED_TRACE(field.label);
    orvi::SettingField first = field, last = field;
    first.offset = 0;
    last.offset = 3;
    const KindRecord held{0x1111, 0x2222, 0x3333, 0x4444};
    KindRecord words = held;
    EXPECT_EQ(last.Words(), 2);
    EXPECT_EQ(orvi::FormatSetting(words, last), orvi::FormatSetting(KindRecord{}, first));
    orvi::ParseSetting(words, last, typed);
    EXPECT_EQ(words, held);
}

}  // namespace settingstest
