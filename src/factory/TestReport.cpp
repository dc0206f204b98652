/*
 * Fills an .xlsx test report by editing the XML parts of a copied template as plain text. Device
 * values become ReportTexts, these and the grid become lists of ReportCell, and
 * ExcelTestReport::Write runs the fixed order of copy, open, set cells and save. OpenExcelWorkbook
 * splits the first two sheets into rows and cells in memory, SetCell replaces single cells there,
 * and Save puts the changed sheets back into the archive. SetCell does nothing without an open
 * workbook, and Save ends the session. WriteReportTemplate creates a blank template and titles it
 * through the same class.
 */
#include "factory/TestReport.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <system_error>

#include "comm/Defs.h"
#include "comm/DeviceState.h"
#include "settings/MainSetting3100.h"
#include "settings/SettingBlock3500.h"
#include "records/SettingField.h"

namespace orvi {

namespace {

constexpr const char* kWorkbook = "xl/workbook.xml";
constexpr const char* kWorkbookRels = "xl/_rels/workbook.xml.rels";
constexpr const char* kContentTypes = "[Content_Types].xml";
constexpr const char* kCalcChain = "xl/calcChain.xml";

// Value of attribute `name` (or of any "<prefix>:name" when name starts with ':')
// inside one tag's text; empty when absent.
std::string AttrValue(const std::string& tag, const std::string& name) {
    size_t pos = 0;
    while ((pos = tag.find(name + "=", pos)) != std::string::npos) {
        // A blank must stand before the name, or a search for "r" would also accept the end of a
        // longer name such as "xr". A name like ":id" skips this test because its prefix stands
        // directly before it. The value comes back as written, with entities not decoded.
        const bool whole = name[0] == ':' || (pos > 0 && (tag[pos - 1] == ' ' || tag[pos - 1] == '\t' ||
                                                           tag[pos - 1] == '\n' || tag[pos - 1] == '\r'));
        const size_t q = pos + name.size() + 1;
        if (whole && q < tag.size() && (tag[q] == '"' || tag[q] == '\'')) {
            const size_t end = tag.find(tag[q], q + 1);
            if (end == std::string::npos) return {};
            return tag.substr(q + 1, end - q - 1);
        }
        pos += name.size();
    }
    return {};
}

// Removes attribute `name="..."` (with its leading blank) from a tag's attribute text.
void RemoveAttr(std::string& attrs, const std::string& name) {
    size_t pos = 0;
    while ((pos = attrs.find(name + "=", pos)) != std::string::npos) {
        if (pos > 0 && (attrs[pos - 1] == ' ' || attrs[pos - 1] == '\t' || attrs[pos - 1] == '\n' ||
                        attrs[pos - 1] == '\r')) {
            const size_t q = pos + name.size() + 1;
            if (q < attrs.size() && (attrs[q] == '"' || attrs[q] == '\'')) {
                const size_t end = attrs.find(attrs[q], q + 1);
                if (end == std::string::npos) return;
                // The blank before the name goes too, so the rest still starts with a blank or is
                // empty. pos can stay where it is: the next attribute's blank has moved to pos -
                // 1, and a repeated name is found as well.
                attrs.erase(pos - 1, end + 1 - (pos - 1));
                continue;
            }
        }
        pos += name.size();
    }
}

// Start of the next element `<name` (followed by a blank, '>' or '/') at or after pos.
size_t FindElement(const std::string& xml, const std::string& name, size_t pos, size_t limit) {
    const std::string open = "<" + name;
    while ((pos = xml.find(open, pos)) != std::string::npos && pos < limit) {
        // The character after the name decides, so "row" does not match rowBreaks and "c" does not
        // match cols. limit bounds where the element starts, not where it ends.
        const size_t after = pos + open.size();
        if (after < xml.size() && (xml[after] == ' ' || xml[after] == '>' || xml[after] == '/' ||
                                   xml[after] == '\t' || xml[after] == '\n' || xml[after] == '\r'))
            return pos;
        pos = after;
    }
    return std::string::npos;
}

// "D10" -> column 3 (zero-based), row 10; false when it is no cell name.
bool ParseCellName(const std::string& name, int& col, int& row) {
    size_t i = 0;
    // Letters count as digits 1 to 26: "AB" gives 1 * 26 + 2 = 28, and the decrement at the end
    // makes it column 27. ReportColumnName is the reverse.
    col = 0;
    while (i < name.size() && name[i] >= 'A' && name[i] <= 'Z' && i < 3) col = col * 26 + (name[i++] - 'A' + 1);
    if (i == 0 || col > 16384) return false;
    row = 0;
    // Stopping after seven digits keeps row far from integer overflow, and any further digit then
    // fails the length test below. The limits of 16384 columns and 1048576 rows are those of an
    // .xlsx sheet. On failure col and row may already have been changed.
    const size_t digits = i;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9' && i - digits < 7) row = row * 10 + (name[i++] - '0');
    if (i != name.size() || i == digits || row < 1 || row > 1048576) return false;
    --col;
    return true;
}

// A plain decimal number as typed ("12", "-3.25"); texts with leading zeros
// ("0102") stay texts so their digits are kept.
bool IsPlainNumber(const std::string& t) {
    size_t i = 0;
    if (i < t.size() && t[i] == '-') ++i;
    const size_t start = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    const size_t intDigits = i - start;
    // A single zero before the point is allowed, so "0.5" is a number while "0102" and "-01" are
    // not.
    if (intDigits == 0 || (intDigits > 1 && t[start] == '0')) return false;
    size_t fracDigits = 0;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++fracDigits;
        if (fracDigits == 0) return false;
    }
    // A double, which is how spreadsheets hold numbers, keeps 15 significant decimal digits.
    // Longer texts stay text so that no digit is lost.
    return i == t.size() && intDigits + fracDigits <= 15;
}

// One row cut into text. attrs keeps its leading blank, so SerializeSheet can append it directly
// after the row number. The map keeps the cells in ascending column order, which the file format
// expects.
struct SheetRow {
    std::string attrs;  // the row's attributes without r
    std::map<int, std::string> cells;  // column -> the cell's XML
};

// One worksheet as text: head, the rows and tail joined again make the whole part. head ends with
// the opening sheetData tag and tail begins with the closing one. Save writes the sheet back only
// when changed is set.
struct Sheet {
    std::string path;  // entry in the archive
    std::string head, tail;  // XML around the sheetData content
    std::map<int, SheetRow> rows;
    bool changed = false;
};

// Cuts a worksheet into rows and cells by searching for tags. Each cell is kept as its own piece
// of XML, so cells that SetCell does not touch are written back unaltered; text between rows or
// between cells is not kept. Returns false as soon as a tag has no end or a row or cell name is
// invalid, and sheet may then be partly filled.
bool ParseSheet(const std::string& xml, Sheet& sheet) {
    const size_t sd = FindElement(xml, "sheetData", 0, xml.size());
    if (sd == std::string::npos) return false;
    const size_t sdEnd = xml.find('>', sd);
    if (sdEnd == std::string::npos) return false;
    size_t contentEnd;
    // A self-closing sheetData has no place for rows, so it is opened into a pair of tags. The
    // blank sheets from WriteReportTemplate arrive in this form.
    if (xml[sdEnd - 1] == '/') {
        sheet.head = xml.substr(0, sd) + "<sheetData>";
        sheet.tail = "</sheetData>" + xml.substr(sdEnd + 1);
        return true;
    }
    contentEnd = xml.find("</sheetData>", sdEnd);
    if (contentEnd == std::string::npos) return false;
    sheet.head = xml.substr(0, sdEnd + 1);
    sheet.tail = xml.substr(contentEnd);
    size_t pos = sdEnd + 1;
    int lastRow = 0;
    while ((pos = FindElement(xml, "row", pos, contentEnd)) != std::string::npos) {
        const size_t tagEnd = xml.find('>', pos);
        if (tagEnd == std::string::npos || tagEnd > contentEnd) return false;
        const bool empty = xml[tagEnd - 1] == '/';
        // The offset of 4 skips the opening bracket and the word row. The slash of an empty row is
        // cut off as well, because SerializeSheet decides anew whether the row closes itself.
        std::string attrs = xml.substr(pos + 4, tagEnd - (pos + 4) - (empty ? 1 : 0));
        const std::string r = AttrValue(attrs, "r");
        // The row number is optional in the format; a row without one follows the row before it.
        // atoi gives 0 for text that is no number, which the next test rejects.
        const int rowNo = r.empty() ? lastRow + 1 : std::atoi(r.c_str());
        if (rowNo < 1) return false;
        lastRow = rowNo;
        RemoveAttr(attrs, "r");
        SheetRow& row = sheet.rows[rowNo];
        row.attrs = attrs;
        if (empty) {
            pos = tagEnd + 1;
            continue;
        }
        const size_t rowEnd = xml.find("</row>", tagEnd);
        if (rowEnd == std::string::npos || rowEnd > contentEnd) return false;
        size_t c = tagEnd + 1;
        int lastCol = -1;
        while ((c = FindElement(xml, "c", c, rowEnd)) != std::string::npos) {
            const size_t cEnd = xml.find('>', c);
            if (cEnd == std::string::npos || cEnd > rowEnd) return false;
            size_t cellEnd = cEnd + 1;
            if (xml[cEnd - 1] != '/') {
                const size_t close = xml.find("</c>", cEnd);
                if (close == std::string::npos || close > rowEnd) return false;
                cellEnd = close + 4;
            }
            const std::string ref = AttrValue(xml.substr(c, cEnd - c), "r");
            // A cell without a name takes the column after the previous cell, or column 0 at the
            // start of a row.
            int col = lastCol + 1, rr = rowNo;
            if (!ref.empty() && !ParseCellName(ref, col, rr)) return false;
            lastCol = col;
            row.cells[col] = xml.substr(c, cellEnd - c);
            c = cellEnd;
        }
        pos = rowEnd + 6;
    }
    return true;
}

// Rows come out in ascending number whatever order they were added in, because the map sorts them.
// The row number is written first since ParseSheet took it out of attrs.
std::string SerializeSheet(const Sheet& sheet) {
    std::string out = sheet.head;
    for (const auto& [rowNo, row] : sheet.rows) {
        out += "<row r=\"" + std::to_string(rowNo) + "\"" + row.attrs;
        if (row.cells.empty()) {
            out += "/>";
            continue;
        }
        out += ">";
        for (const auto& [col, xml] : row.cells) out += xml;
        out += "</row>";
    }
    return out + sheet.tail;
}

bool ReadEntry(zip_t* za, const char* name, std::string& out) {
    zip_stat_t st;
    zip_stat_init(&st);
    // An entry that is missing, has no known size or is larger than 64 MiB (64 << 20 = 67108864
    // bytes) is refused before any memory is set aside for it.
    if (zip_stat(za, name, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || st.size > (64u << 20)) return false;
    zip_file_t* f = zip_fopen(za, name, 0);
    if (f == nullptr) return false;
    out.assign(static_cast<size_t>(st.size), '\0');
    const zip_int64_t n = out.empty() ? 0 : zip_fread(f, out.data(), st.size);
    zip_fclose(f);
    // A short read or a read error (-1) differs from the expected size and fails; an empty entry
    // gives 0 and succeeds.
    return n == static_cast<zip_int64_t>(st.size);
}

// fmt must consume four int values. Text beyond 63 characters is cut off.
std::string Fmt(const char* fmt, int a, int b, int c, int d) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, a, b, c, d);
    return buf;
}

}  // namespace

namespace {

// The length of the well-formed UTF-8 sequence at text[i] and its code point; 0
// when the bytes there are no such sequence (overlong forms and surrogates included).
size_t Utf8Sequence(const std::string& text, size_t i, char32_t& cp) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = b(i);
    size_t len;
    char32_t min;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        // min is the smallest code point that needs this many bytes, which is how overlong forms
        // are caught: C0 80 decodes to 0, below 0x80. For a valid case, EC 8B 9C gives 0x0C, then
        // 0x2CB, then 0xC2DC.
        len = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4, cp = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // Checked before the continuation bytes are read, so a sequence cut off at the end of the text
    // is not read past it.
    if (i + len > text.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

}  // namespace

// Makes text fit for both element content and quoted attribute values, which is why both kinds of
// quotes are escaped.
std::string XmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const size_t len = Utf8Sequence(text, i, cp);
        if (len == 0) {
            out += "\xEF\xBF\xBD";  // U+FFFD for a byte that is not UTF-8
            // Only one byte is skipped, so decoding resumes at the next valid character and a bad
            // lead byte does not swallow the text after it.
            ++i;
            continue;
        }
        switch (cp) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default:
                // Characters XML does not allow are left out.
                if ((cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r') || cp == 0xFFFE || cp == 0xFFFF) break;
                out.append(text, i, len);
        }
        i += len;
    }
    return out;
}

// tm counts years from 1900 and months from 0: 124, 0 and 5 give "2024.01.05".
std::string ReportDateText(const std::tm& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%4d.%02d.%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    return buf;
}

// Prints each byte in decimal, not hexadecimal: 0x0A0B and 0x0C0D give "10111213". A byte above 99
// takes three digits, so the length is not fixed at eight.
std::string ReportMacText(uint16_t first, uint16_t second) {
    return Fmt("%02d%02d%02d%02d", first >> 8, first & 0xFF, second >> 8, second & 0xFF);
}

int ReportRows3100(int modelCode) {
    switch (modelCode) {
        case 0: return 3;
        case 1: return 21;
        case 2: return 39;
        case 3: return 102;
        default: return 21;
    }
}

// Collects the texts that depend on the device. It does not set tester, which is the caller's to
// fill in, and for the 3100 it does not set serialNo either; ReportFilePath and ReportHeaderCells
// leave the serial number out for that model.
ReportTexts PrepareReportTexts(ReportModel model, int device, const std::tm& local) {
    device = ClampDeviceIndex(device);
    ReportTexts t;
    t.date = ReportDateText(local);
    switch (model) {
        case ReportModel::M3100: {
            const auto& cache = SettingCache3100Entry(device);
            t.macNo = ReportMacText(cache[s3100::MAC_ADDRESS], cache[s3100::MAC_ADDRESS + 1]);
            t.model = "orvi3100";
            break;
        }
        case ReportModel::M3500: {
            const auto& cache = SettingCache3500Entry(device);
            t.macNo = ReportMacText(cache[s3500::MAC_TAIL], cache[s3500::MAC_TAIL + 1]);
            char buf[16];
            // Always eight hexadecimal digits: 0x1A2B becomes "00001A2B".
            std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(RecordDword(cache, s3500::SERIAL_NUMBER)));
            t.serialNo = buf;
            t.model = "orvi3500";
            break;
        }
        case ReportModel::M3600: {
            // Gives "00000000" for every 3600, so within one folder the report's file name varies
            // only with the serial number.
            t.macNo = ReportMacText(0, 0);
            char buf[64];
            std::snprintf(buf, sizeof buf, "%02d-%02d-%02d-%02d-%02d-%02d", ReadRegister(device, 20000),
                          ReadRegister(device, 20001), ReadRegister(device, 20002), ReadRegister(device, 20003),
                          ReadRegister(device, 20004), ReadRegister(device, 20005));
            t.serialNo = buf;
            t.model = "orvi3600";
            break;
        }
    }
    return t;
}

// The 3500 has three rows for each feeder, so 10 feeders give 30. The 3600 takes its row count
// straight from a register, and the 3100 goes through ReportRows3100.
int ReportRowCount(ReportModel model, int device) {
    device = ClampDeviceIndex(device);
    switch (model) {
        case ReportModel::M3100: return ReportRows3100(SettingCache3100Entry(device)[s3100::ORVI_TYPE]);
        case ReportModel::M3500: return 3 * SettingCache3500Entry(device)[s3500::FEEDER_COUNT];
        case ReportModel::M3600: return ReadRegister(device, 20144);
    }
    return 0;
}

int ReportColumnCount(ReportModel model) { return model == ReportModel::M3600 ? 8 : 7; }

// Looks in the given directory first, then beside the running program, which Linux names through
// /proc/self/exe. When neither place has the template, the path in the given directory is returned
// all the same, and copying from it then ends in CopyFailed.
std::string ReportTemplatePath(const std::string& currentDir) {
    const std::string here = currentDir + "/" + REPORT_TEMPLATE_NAME;
    std::error_code ec;
    if (std::filesystem::exists(here, ec)) return here;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return here;
    const std::filesystem::path beside = exe.parent_path() / REPORT_TEMPLATE_NAME;
    return std::filesystem::exists(beside, ec) ? beside.generic_string() : here;
}

std::string ReportFilePath(ReportModel model, const std::string& currentDir, const std::string& macNo,
                           const std::string& serialNo) {
    if (model == ReportModel::M3100) return currentDir + "/" + macNo + ".xlsx";
    return currentDir + "/" + macNo + "_" + serialNo + ".xlsx";
}

// Returns an empty string when the current directory cannot be determined.
std::string ReportCurrentDir() {
    std::error_code ec;
    const auto p = std::filesystem::current_path(ec);
    return ec ? std::string() : p.generic_string();
}

// The positions must match the titles that WriteReportTemplate puts beside them. Mac and serial
// numbers are marked as text: "10111213" would otherwise pass IsPlainNumber and be stored as a
// number.
std::vector<ReportCell> ReportHeaderCells(ReportModel model, const ReportTexts& t) {
    const bool serial = model != ReportModel::M3100;
    std::vector<ReportCell> cells;
    cells.push_back({1, "D10", t.date});
    if (serial) {
        cells.push_back({1, "K9", t.serialNo, true});
        cells.push_back({1, "K8", t.tester});
    }
    cells.push_back({1, "D9", t.model});
    cells.push_back({2, "B1", t.model});
    cells.push_back({2, "B2", t.date});
    cells.push_back({2, "B3", t.macNo, true});
    if (serial) cells.push_back({2, "B4", t.serialNo, true});
    cells.push_back({2, "F2", t.tester});
    return cells;
}

std::string ReportColumnName(int col) {
    std::string name;
    // There is no zero digit in column names, hence the c - 1 in both steps. For column 27, c is
    // 28: 27 % 26 = 1 gives "B", then c = 27 / 26 = 1 puts "A" in front, making "AB".
    for (int c = col + 1; c > 0; c = (c - 1) / 26) name.insert(name.begin(), static_cast<char>('A' + (c - 1) % 26));
    return name;
}

std::vector<ReportCell> ReportGridCells(int rows, int cols, const std::function<std::string(int, int)>& gridText) {
    std::vector<ReportCell> cells;
    // gridText is asked for rows from 1 and columns from 0. Row 1 lands in sheet row 7, directly
    // below the heading in row 6.
    for (int r = 1; r <= rows; ++r)
        for (int c = 0; c < cols; ++c) cells.push_back({2, ReportColumnName(c) + std::to_string(r + 6), gridText(r, c)});
    return cells;
}

// The workbook part with calcPr fullCalcOnLoad="1": the spreadsheet program then
// recalculates every formula when it opens the report. calcPr keeps its place in
// the workbook's element order (after sheets and definedNames, before oleSize and
// the rest).
static std::string WithFullCalcOnLoad(std::string xml) {
    const size_t calc = FindElement(xml, "calcPr", 0, xml.size());
    if (calc != std::string::npos) {
        const size_t end = xml.find('>', calc);
        if (end == std::string::npos) return xml;
        std::string tag = xml.substr(calc, end - calc);
        const bool selfClosing = !tag.empty() && tag.back() == '/';
        // The closing slash is taken off so that the new attribute goes before it, then put back.
        // An existing fullCalcOnLoad is removed first, because XML does not allow the same
        // attribute twice in one tag.
        if (selfClosing) tag.pop_back();
        RemoveAttr(tag, "fullCalcOnLoad");
        tag += " fullCalcOnLoad=\"1\"";
        if (selfClosing) tag += '/';
        return xml.replace(calc, end - calc, tag);
    }
    // Without a calcPr, the new one goes before the earliest element that must follow it, or else
    // before the end of the workbook. Elements that are absent give npos, the largest value, so
    // min passes over them.
    size_t at = xml.find("</workbook>");
    for (const char* after : {"oleSize", "customWorkbookViews", "pivotCaches", "smartTagPr", "smartTagTypes",
                              "webPublishing", "fileRecoveryPr", "webPublishObjects", "extLst"})
        at = std::min(at, FindElement(xml, after, 0, xml.size()));
    if (at == std::string::npos) return xml;
    return xml.insert(at, "<calcPr fullCalcOnLoad=\"1\"/>");
}

// The state of one open workbook. za is set only between a successful open and Save; the other
// methods use it to tell whether there is anything to work on.
struct ExcelTestReport::Impl {
    zip_t* za = nullptr;
    Sheet sheets[2];
    // A deque leaves its elements in place when it grows. That matters because the archive holds
    // pointers into these strings.
    std::deque<std::string> buffers;  // kept until the archive is closed
};

ExcelTestReport::ExcelTestReport() : m_impl(new Impl) {}

ExcelTestReport::~ExcelTestReport() {
    // An archive still open here was not saved; discarding it leaves the file on disk as it was
    // opened.
    if (m_impl->za != nullptr) zip_discard(m_impl->za);
    delete m_impl;
}

bool ExcelTestReport::CopyTemplate(const std::string& templatePath, const std::string& reportPath) {
    if (templatePath.empty() || reportPath.empty()) return false;
    std::error_code ec;
    return std::filesystem::copy_file(templatePath, reportPath, std::filesystem::copy_options::overwrite_existing,
                                      ec) &&
           !ec;
}

bool ExcelTestReport::OpenExcelWorkbook(const std::string& path) {
    // One object holds one workbook at a time. The handle stays in a local until both sheets are
    // parsed, so after a failed open SetCell and Save find nothing open.
    if (m_impl->za != nullptr) return false;
    int err = 0;
    zip_t* za = zip_open(path.c_str(), 0, &err);
    if (za == nullptr) return false;
    std::string workbook, rels;
    if (!ReadEntry(za, kWorkbook, workbook) || !ReadEntry(za, kWorkbookRels, rels)) {
        zip_discard(za);
        return false;
    }
    // Relationship id -> target.
    std::map<std::string, std::string> targets;
    for (size_t p = 0; (p = FindElement(rels, "Relationship", p, rels.size())) != std::string::npos;) {
        const size_t end = rels.find('>', p);
        if (end == std::string::npos) break;
        const std::string tag = rels.substr(p, end - p);
        targets[AttrValue(tag, "Id")] = AttrValue(tag, "Target");
        p = end;
    }
    int found = 0;
    // Takes the first two sheets in the workbook's own order, whatever their names or numbers. The
    // enclosing sheets element does not match because FindElement checks the character after the
    // name.
    for (size_t p = 0; found < 2 && (p = FindElement(workbook, "sheet", p, workbook.size())) != std::string::npos;) {
        const size_t end = workbook.find('>', p);
        if (end == std::string::npos) break;
        const std::string tag = workbook.substr(p, end - p);
        p = end;
        const auto it = targets.find(AttrValue(tag, ":id"));
        if (it == targets.end() || it->second.empty()) break;
        std::string target = it->second;
        // A target with a leading slash counts from the archive root, others from the folder xl:
        // "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml". Paths with ".." are refused,
        // not resolved.
        target = target[0] == '/' ? target.substr(1) : "xl/" + target;
        std::string xml;
        if (target.find("..") != std::string::npos || !ReadEntry(za, target.c_str(), xml)) break;
        Sheet& sheet = m_impl->sheets[found];
        // Clears whatever an earlier failed open left in this slot.
        sheet = Sheet{};
        sheet.path = target;
        if (!ParseSheet(xml, sheet)) break;
        ++found;
    }
    if (found < 2) {
        zip_discard(za);
        return false;
    }
    m_impl->za = za;
    return true;
}

void ExcelTestReport::SetExcelCellSheet1(const std::string& cell, const std::string& text) { SetCell(1, cell, text); }
void ExcelTestReport::SetExcelCellSheet2(const std::string& cell, const std::string& text) { SetCell(2, cell, text); }

// Replaces one cell in memory, creating its row and column when the template has none. An invalid
// cell name, another sheet number or a workbook that is not open makes the call do nothing,
// without notice to the caller.
void ExcelTestReport::SetCell(int sheetNo, const std::string& cell, const std::string& text, bool asText) {
    int col = 0, rowNo = 0;
    if (m_impl->za == nullptr || sheetNo < 1 || sheetNo > 2 || !ParseCellName(cell, col, rowNo)) return;
    Sheet& sheet = m_impl->sheets[sheetNo - 1];
    SheetRow& row = sheet.rows[rowNo];
    RemoveAttr(row.attrs, "spans");  // the row's cell range may change
    std::string& xml = row.cells[col];
    // Keep the template's cell style.
    const std::string style = xml.empty() ? std::string() : AttrValue(xml.substr(0, xml.find('>')), "s");
    // The cell is built anew, so an old formula, value or type disappears and only the style index
    // is carried over.
    std::string out = "<c r=\"" + cell + "\"";
    if (!style.empty()) out += " s=\"" + XmlEscape(style) + "\"";
    // Empty text leaves a blank cell that keeps its style. "12.5" is stored as a number; "0102",
    // or any text with asText set, is stored inside the cell itself, so the workbook's shared
    // string table needs no change.
    if (text.empty())
        out += "/>";
    else if (!asText && IsPlainNumber(text))
        out += "><v>" + text + "</v></c>";
    else
        out += " t=\"inlineStr\"><is><t xml:space=\"preserve\">" + XmlEscape(text) + "</t></is></c>";
    xml = out;
    sheet.changed = true;
}

bool ExcelTestReport::Save() {
    zip_t* za = m_impl->za;
    if (za == nullptr) return false;
    // Cleared at once, because the handle is closed or discarded below. A second Save then returns
    // false, and the destructor does not touch a freed handle.
    m_impl->za = nullptr;
    // Adds or replaces one archive entry. libzip reads the bytes only in zip_close, so the string
    // is first moved into buffers to outlive this call. After a successful add the archive owns
    // the source; after a failed one it has to be freed here.
    auto put = [&](const std::string& name, std::string data) {
        m_impl->buffers.push_back(std::move(data));
        const std::string& buf = m_impl->buffers.back();
        zip_source_t* src = zip_source_buffer(za, buf.data(), buf.size(), 0);
        if (src == nullptr) return false;
        if (zip_file_add(za, name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(src);
            return false;
        }
        return true;
    };
    bool ok = true;
    // Once ok is false, the short-circuit keeps every later step from running.
    for (const Sheet& sheet : m_impl->sheets)
        if (sheet.changed) ok = ok && put(sheet.path, SerializeSheet(sheet));
    std::string workbook;
    ok = ok && ReadEntry(za, kWorkbook, workbook) && put(kWorkbook, WithFullCalcOnLoad(workbook));
    // The calculation chain lists the formula cells; written cells may no longer be
    // ones, so it is dropped and rebuilt by the spreadsheet program.
    const zip_int64_t chain = zip_name_locate(za, kCalcChain, 0);
    if (ok && chain >= 0) {
        std::string types, rels;
        ok = zip_delete(za, static_cast<zip_uint64_t>(chain)) == 0 && ReadEntry(za, kContentTypes, types) &&
             ReadEntry(za, kWorkbookRels, rels);
        // Removes the elements that refer to the deleted part; otherwise the package would still
        // name a file it no longer holds.
        auto drop = [](std::string& xml, const char* element, const char* attr) {
            for (size_t p = 0; (p = FindElement(xml, element, p, xml.size())) != std::string::npos;) {
                const size_t end = xml.find('>', p);
                if (end == std::string::npos) return;
                const std::string value = AttrValue(xml.substr(p, end - p), attr);
                // 13 is the length of "calcChain.xml". Comparing only the end matches both
                // "/xl/calcChain.xml" and a relative target. After an erase p stays put, since the
                // next element has moved up to it.
                if (value.size() >= 13 && value.compare(value.size() - 13, 13, "calcChain.xml") == 0)
                    xml.erase(p, end + 1 - p);
                else
                    p = end;
            }
        };
        if (ok) {
            drop(types, "Override", "PartName");
            drop(rels, "Relationship", "Target");
            ok = put(kContentTypes, types) && put(kWorkbookRels, rels);
        }
    }
    // A failed zip_close leaves the archive open, so it still has to be discarded. The buffers are
    // cleared only after the close or discard, when the archive no longer points into them.
    if (!ok || zip_close(za) != 0) {
        zip_discard(za);
        m_impl->buffers.clear();
        return false;
    }
    m_impl->buffers.clear();
    return true;
}

// An existing report at reportPath is overwritten. A failed save is reported as OpenFailed too,
// and after a failed open the copied template stays on disk.
ReportResult ExcelTestReport::Write(const std::string& templatePath, const std::string& reportPath,
                                    const std::vector<ReportCell>& cells) {
    if (!CopyTemplate(templatePath, reportPath)) return ReportResult::CopyFailed;
    ExcelTestReport report;
    if (!report.OpenExcelWorkbook(reportPath)) return ReportResult::OpenFailed;
    for (const ReportCell& c : cells) report.SetCell(c.sheet, c.cell, c.text, c.asText);
    return report.Save() ? ReportResult::Written : ReportResult::OpenFailed;
}

// Works in two passes: first the smallest set of parts that makes a workbook with two empty
// sheets, then the titles. The second pass reopens the file through ExcelTestReport, so success
// also shows that a report can open this template.
bool WriteReportTemplate(const std::string& path) {
    static const char* const kNs = "http://schemas.openxmlformats.org/";
    const std::string ns = kNs;
    const std::string types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Types xmlns=\"" + ns +
        "package/2006/content-types\"><Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
        "ContentType=\"application/xml\"/><Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
        "<Override PartName=\"/xl/worksheets/sheet2.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>";
    const std::string rootRels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships xmlns=\"" + ns +
        "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" + ns +
        "officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
    const std::string workbook =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<workbook xmlns=\"" + ns +
        "spreadsheetml/2006/main\" xmlns:r=\"" + ns +
        "officeDocument/2006/relationships\"><sheets><sheet name=\"Report\" sheetId=\"1\" r:id=\"rId1\"/>"
        "<sheet name=\"Data\" sheetId=\"2\" r:id=\"rId2\"/></sheets></workbook>";
    const std::string wbRels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships xmlns=\"" + ns +
        "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" + ns +
        "officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"" + ns +
        "officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet2.xml\"/></Relationships>";
    const std::string sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"" +
                              ns + "spreadsheetml/2006/main\"><sheetData/></worksheet>";
    int err = 0;
    // ZIP_TRUNCATE drops the contents of a file already at this path.
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (za == nullptr) return false;
    const std::pair<const char*, const std::string*> entries[] = {
        {kContentTypes, &types}, {"_rels/.rels", &rootRels}, {kWorkbook, &workbook},
        {kWorkbookRels, &wbRels}, {"xl/worksheets/sheet1.xml", &sheet}, {"xl/worksheets/sheet2.xml", &sheet},
    };
    // The sources point into the local strings above, so these must stay alive until zip_close has
    // written them.
    for (const auto& [name, data] : entries) {
        zip_source_t* src = zip_source_buffer(za, data->data(), data->size(), 0);
        if (src == nullptr || zip_file_add(za, name, src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            if (src != nullptr) zip_source_free(src);
            zip_discard(za);
            return false;
        }
    }
    if (zip_close(za) != 0) {
        zip_discard(za);
        return false;
    }
    // Titles beside the cells a report writes.
    ExcelTestReport report;
    if (!report.OpenExcelWorkbook(path)) return false;
    // Each title stands one column left of its value in ReportHeaderCells, such as J8 for K8 and
    // A1 for B1; move them together.
    const ReportCell titles[] = {
        {1, "A1", "Calibration Test Report"}, {1, "J8", "Tester"},
        {1, "C9", "Model"}, {1, "J9", "Serial No."}, {1, "C10", "Date"},
        {2, "A1", "Model"}, {2, "A2", "Date"}, {2, "A3", "Mac No."}, {2, "A4", "Serial No."}, {2, "E2", "Tester"},
        {2, "A6", "Number"},
    };
    for (const ReportCell& c : titles) report.SetCell(c.sheet, c.cell, c.text);
    return report.Save();
}

}  // namespace orvi
