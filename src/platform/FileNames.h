#pragma once
// Whether a text can stand as one folder or file name: not empty, not "." or
// "..", no '/', '\\' or control character. Device and alarm names become folder
// and file names (the "Wave" folders), so they are checked with it.

#include <string_view>

namespace orvi {

inline bool IsSafeWaveName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) return false;
    }
    return true;
}

}  // namespace orvi
