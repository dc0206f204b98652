#pragma once
// Reads back what a report wrote: the raw XML of one cell of a sheet of a workbook
// made from our template (sheet 1 and 2 are xl/worksheets/sheet1.xml and sheet2.xml).

#include <zip.h>

#include <filesystem>
#include <string>

namespace reporttest {

inline std::string ReadZipEntry(const std::string& path, const std::string& entry) {
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (za == nullptr) return {};
    std::string out;
    zip_stat_t st;
    if (zip_stat(za, entry.c_str(), 0, &st) == 0) {
        zip_file_t* f = zip_fopen(za, entry.c_str(), 0);
        if (f != nullptr) {
            out.assign(st.size, '\0');
            if (zip_fread(f, out.data(), st.size) != static_cast<zip_int64_t>(st.size)) out.clear();
            zip_fclose(f);
        }
    }
    zip_discard(za);
    return out;
}

inline std::string SheetXml(const std::string& path, int sheet) {
    return ReadZipEntry(path, "xl/worksheets/sheet" + std::to_string(sheet) + ".xml");
}

// The <c r="NAME" ...>...</c> element, or empty when the sheet has no such cell.
inline std::string CellXml(const std::string& sheetXml, const std::string& name) {
    const size_t p = sheetXml.find("<c r=\"" + name + "\"");
    if (p == std::string::npos) return {};
    const size_t tagEnd = sheetXml.find('>', p);
    if (sheetXml[tagEnd - 1] == '/') return sheetXml.substr(p, tagEnd + 1 - p);
    const size_t end = sheetXml.find("</c>", p);
    return sheetXml.substr(p, end + 4 - p);
}

// The value of a cell as written: the inline string (still escaped) or the number.
inline std::string CellValue(const std::string& sheetXml, const std::string& name) {
    const std::string c = CellXml(sheetXml, name);
    for (const auto& [open, close] : {std::pair<std::string, std::string>{"<t xml:space=\"preserve\">", "</t>"},
                                      {"<v>", "</v>"}}) {
        const size_t p = c.find(open);
        if (p != std::string::npos) return c.substr(p + open.size(), c.find(close, p) - p - open.size());
    }
    return {};
}

inline bool IsNumberCell(const std::string& sheetXml, const std::string& name) {
    const std::string c = CellXml(sheetXml, name);
    return c.find("<v>") != std::string::npos && c.find("t=\"") == std::string::npos;
}

}  // namespace reporttest
