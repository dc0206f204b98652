/*
 * Holds an INI profile as a list of sections, each with a list of entries, and turns text into
 * that list and back. Load passes the file's text to Parse, the Get methods look entries up
 * through Find, WriteString edits through FindSection, and Save hands the result of ToText to
 * ReplaceFileContents. Lookups scan from the top, so the first match wins when names repeat. Lines
 * without '=' and lines before the first header are stored so that a rewrite keeps them; blank
 * lines are not.
 */
#include "platform/IniFile.h"

#include "platform/FileReplace.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace orvi {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Names match when equal without regard to case and to surrounding blanks.
bool SameName(std::string_view a, std::string_view b)
{
    a = Trim(a);
    b = Trim(b);
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// Cuts to MAX_VALUE_LENGTH bytes without leaving half a UTF-8 character.
std::string CutValue(std::string_view s)
{
    std::size_t n = s.size();
    if (n > IniFile::MAX_VALUE_LENGTH) {
        n = IniFile::MAX_VALUE_LENGTH;
        // s is longer than n here, so s[n], the first byte left out, can be read. While it is a
        // continuation byte the cut would split a character: with a three-byte character at 254 to
        // 256, n goes from 255 to 254 and the whole character is dropped.
        for (int back = 0; back < 3 && n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80; ++back)
            --n;
    }
    return std::string(s.substr(0, n));
}

// A value or name is one line: CR and LF become blanks.
std::string OneLine(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c == '\r' || c == '\n') c = ' ';
    return out;
}


}  // namespace

bool IniFile::Load(const std::string& path)
{
    Clear();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buf;
    // An empty file sets the fail bit on buf, not on in, so it loads as an empty profile and
    // returns true.
    buf << in.rdbuf();
    if (in.bad()) return false;
    Parse(buf.str());
    return true;
}

void IniFile::Parse(std::string_view text)
{
    Clear();
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // UTF-8 byte order mark
    while (!text.empty()) {
        std::size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);

        // Leading blanks never count; trailing blanks (and the CR of CR LF) only
        // matter inside a key, which ends at '='.
        while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
        std::string_view trimmed = Trim(line);
        if (trimmed.empty()) continue;

        if (trimmed.front() == '[') {
            // The last ']' closes the name and what follows it is dropped: "[Main] x" gives
            // "Main", "[a]b]" gives "a]b". Without a ']' the line is stored as an entry.
            std::size_t close = trimmed.rfind(']');
            if (close != std::string_view::npos) {
                Section s;
                s.name = std::string(Trim(trimmed.substr(1, close - 1)));
                m_sections.push_back(std::move(s));
                continue;
            }
        }
        if (m_sections.empty()) {
            Section s;
            // Hides these lines from lookups and from RemoveSection, and makes ToText write them
            // without a header.
            s.header = false;
            m_sections.push_back(std::move(s));
        }
        Entry e;
        // The first '=' splits the line, so "a=b=c" has the key "a" and the value "b=c". There is
        // no comment syntax: ";x=1" gets the key ";x".
        std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            e.key = std::string(trimmed);
            e.hasValue = false;
        } else {
            e.key = std::string(line.substr(0, eq));
            // The value as written; readers trim it, but a rewrite of the
            // profile keeps it as it was.
            std::string_view value = line.substr(eq + 1);
            while (!value.empty() && IsBlank(value.front())) value.remove_prefix(1);
            if (!value.empty() && value.back() == '\r') value.remove_suffix(1);
            e.value = std::string(value);
        }
        m_sections.back().entries.push_back(std::move(e));
    }
}

void IniFile::Clear() { m_sections.clear(); }

bool IniFile::HasSection(std::string_view section) const
{
    for (const Section& s : m_sections)
        if (s.header && SameName(s.name, section)) return true;
    return false;
}

// Goes on to later sections of the same name when the first lacks the key. The pointer refers into
// m_sections, so it must not be kept across a change to the profile.
const IniFile::Entry* IniFile::Find(std::string_view section, std::string_view key) const
{
    for (const Section& s : m_sections) {
        if (!s.header || !SameName(s.name, section)) continue;
        for (const Entry& e : s.entries)
            if (e.hasValue && SameName(e.key, key)) return &e;
    }
    return nullptr;
}

IniFile::Section* IniFile::FindSection(std::string_view section)
{
    for (Section& s : m_sections)
        if (s.header && SameName(s.name, section)) return &s;
    return nullptr;
}

std::string IniFile::GetString(std::string_view section, std::string_view key, std::string_view def) const
{
    const Entry* e = Find(section, key);
    // A key with an empty value gives "" rather than def. Trimming comes before the cut, so outer
    // blanks do not use up the length.
    return CutValue(e ? Trim(e->value) : def);
}

std::string IniFile::GetText(std::string_view section, std::string_view key, std::string_view def) const
{
    const Entry* e = Find(section, key);
    return CutValue(e ? std::string_view(e->value) : def);
}

int IniFile::GetInt(std::string_view section, std::string_view key, int def) const
{
    const Entry* e = Find(section, key);
    // Unlike in GetString, an empty value counts as missing; "abc" does not, and reads as 0.
    if (!e || Trim(e->value).empty()) return def;
    return ParseInt(e->value);
}

int IniFile::ParseInt(std::string_view text)
{
    text = Trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Digits accumulate modulo 2^32, as the 32-bit profile reader did.
    uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = value * 10u + static_cast<uint32_t>(c - '0');
    }
    // Unsigned negation wraps without overflow: "-12x" stops at 'x' with 12 and gives -12, while
    // "4294967295" gives -1.
    if (negative) value = 0u - value;
    return static_cast<int>(value);
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    Section* s = FindSection(section);
    if (!s) {
        Section fresh;
        fresh.name = OneLine(Trim(section));
        m_sections.push_back(std::move(fresh));
        // Taken after push_back, which may move the sections in memory.
        s = &m_sections.back();
    }
    for (Entry& e : s->entries) {
        if (e.hasValue && SameName(e.key, key)) {
            // The match ignores case and padding, so the key is rewritten to take the caller's
            // spelling.
            e.key = OneLine(key);
            e.value = OneLine(value);
            return;
        }
    }
    s->entries.push_back(Entry{OneLine(key), OneLine(value), true});
}

void IniFile::WriteInt(std::string_view section, std::string_view key, int value)
{
    char buf[16];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    WriteString(section, key, std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)));
}

void IniFile::RemoveSection(std::string_view section)
{
    // Removes every section of that name, whereas FindSection stops at the first.
    std::erase_if(m_sections, [&](const Section& s) { return s.header && SameName(s.name, section); });
}

std::string IniFile::ToText() const
{
    std::string out;
    for (const Section& s : m_sections) {
        if (s.header) out += "[" + s.name + "]\r\n";
        for (const Entry& e : s.entries) {
            out += e.key;
            if (e.hasValue) out += "=" + e.value;
            out += "\r\n";
        }
    }
    return out;
}

bool IniFile::Save(const std::string& path) const
{
    return ReplaceFileContents(path, ToText());
}

}  // namespace orvi
