#pragma once
// Private-profile (INI) files: "[Section]" headers and "key=value" lines.
//
// Reading follows the private-profile rules the configuration files were made
// with: section and key names are compared without regard to case and to the
// blanks around them, a missing key gives the caller's default, integers are
// the leading decimal digits of the value (with an optional sign) or 0, and a
// string is cut to 255 characters. Keys are written exactly as the caller
// spells them, padding blanks included ("Trend       =0").
//
// The whole file is held in memory. Save writes it to a temporary file beside
// the target and renames that over the target, so a failed save leaves the old
// file as it was. Lines end in CR LF; LF-only files are read the same way.

#include <string>
#include <string_view>
#include <vector>

namespace orvi {

class IniFile {
public:
    // Longest string a read returns, in bytes (never splitting a UTF-8 character).
    static constexpr std::size_t MAX_VALUE_LENGTH = 255;

    // Reads the file at path. A file that does not exist or cannot be read
    // leaves the profile empty and returns false.
    bool Load(const std::string& path);
    // Replaces the profile with the contents of an INI text.
    void Parse(std::string_view text);
    void Clear();

    bool HasSection(std::string_view section) const;
    std::string GetString(std::string_view section, std::string_view key,
                          std::string_view def = {}) const;
    int GetInt(std::string_view section, std::string_view key, int def) const;
    // As GetString, but blanks at the end of the value are kept: a text whose
    // trailing blanks belong to it (a device name) reads back as it was written.
    std::string GetText(std::string_view section, std::string_view key, std::string_view def = {}) const;

    // Sets a key; a new section goes to the end, a new key to the end of its
    // section. CR and LF inside a value become blanks, so a value never spans lines.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInt(std::string_view section, std::string_view key, int value);
    void RemoveSection(std::string_view section);

    // The file text: sections and keys in insertion order, lines ending in CR LF.
    std::string ToText() const;
    // Writes ToText() to a temporary file beside path and renames it over path.
    // On any failure the old file is untouched, the temporary file is removed
    // and false is returned.
    bool Save(const std::string& path) const;

    // Integer value of a profile string: optional blanks, an optional sign and
    // the leading decimal digits; anything else reads as 0.
    static int ParseInt(std::string_view text);

private:
    struct Entry {
        std::string key;    // as written (leading blanks dropped, padding kept)
        std::string value;
        bool hasValue = true;  // false: a line without '=' (kept, never matched)
    };
    struct Section {
        std::string name;
        bool header = true;  // false: the lines before the first section header
        std::vector<Entry> entries;
    };

    const Entry* Find(std::string_view section, std::string_view key) const;
    Section* FindSection(std::string_view section);

    std::vector<Section> m_sections;
};

}  // namespace orvi
