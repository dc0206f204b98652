#pragma once
// The value-cell cases of the setting record tests: a text typed into a field of a
// record, the word or double word the record holds afterwards, and the text the cell
// shows from it.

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

}  // namespace settingstest
