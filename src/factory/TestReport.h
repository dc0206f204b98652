#pragma once
// The calibration test report (`ExcelTestReport`): the texts a report is prepared
// with, the report's file names, and the writing of the report workbook.
//
// The workbook is an Office Open XML file (.xlsx). The template is copied to the
// report file and the copy is edited in place: each cell of the report is written
// into the first or second sheet (by position in the workbook) as an inline string,
// or as a number when its text is a plain decimal number (identity texts such as
// the Mac No. always as text). The written workbook asks the spreadsheet program to
// recalculate every formula when it opens, so the template's formulas follow the
// written values. Opening the written file is left to the caller.

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace orvi {

enum class ReportModel { M3100, M3500, M3600 };

// The texts of a report (the dialog's members).
struct ReportTexts {
    std::string date;
    std::string macNo;
    std::string serialNo;  // not used by the 3100
    std::string tester;
    std::string checker;   // collected, written to no cell
    std::string model;
};

// Template file name, relative to the current directory.
inline const char* const REPORT_TEMPLATE_NAME = "orvi 시험성적서.xlsx";

// "%4d.%02d.%02d" of the local date.
std::string ReportDateText(const std::tm& local);
// "%02d%02d%02d%02d" of the high and low bytes of two registers.
std::string ReportMacText(uint16_t first, uint16_t second);

// The texts prepared when REPORT is pressed (tester and checker empty). The 3100
// and 3500 read the settings caches of `device`; the 3600 reads the register image.
ReportTexts PrepareReportTexts(ReportModel model, int device, const std::tm& local);
// Grid rows written (N).
int ReportRowCount(ReportModel model, int device);
// Grid columns written: 7 (A..G) or 8 (A..H) for the 3600.
int ReportColumnCount(ReportModel model);
// Rows of the 3100 for its model code: 0 -> 3, 1 -> 21, 2 -> 39, 3 -> 102, else 21.
int ReportRows3100(int modelCode);

// currentDir + "/orvi 시험성적서.xlsx"; when the current directory has no template
// but the program's own folder has one (the build puts it there), that one.
std::string ReportTemplatePath(const std::string& currentDir);
// 3100: currentDir/<mac>.xlsx; 3500 and 3600: currentDir/<mac>_<serial>.xlsx.
std::string ReportFilePath(ReportModel model, const std::string& currentDir, const std::string& macNo,
                           const std::string& serialNo);
// The process's current directory ('/' separators), empty when it cannot be had.
std::string ReportCurrentDir();

struct ReportCell {
    int sheet;  // 1 or 2
    std::string cell;  // A1 name
    std::string text;
    bool asText = false;  // written as text even when it looks like a number
};

// The header cells of the cell table in the order of writing.
std::vector<ReportCell> ReportHeaderCells(ReportModel model, const ReportTexts& texts);
// The grid block: sheet 2 rows 7..rows+6, columns A.. from gridText(row 1..rows, col 0..cols-1).
std::vector<ReportCell> ReportGridCells(int rows, int cols, const std::function<std::string(int, int)>& gridText);
// "A".."Z", "AA".. of a zero-based column.
std::string ReportColumnName(int col);

enum class ReportResult { Written, CopyFailed, OpenFailed };

// The workbook of a report: the copy of the template, opened for writing.
class ExcelTestReport {
public:
    ExcelTestReport();
    ~ExcelTestReport();
    ExcelTestReport(const ExcelTestReport&) = delete;
    ExcelTestReport& operator=(const ExcelTestReport&) = delete;

    // Copies the template over the report file (an existing file is replaced).
    static bool CopyTemplate(const std::string& templatePath, const std::string& reportPath);
    // Opens a workbook with at least two sheets; false when it is no readable .xlsx.
    bool OpenExcelWorkbook(const std::string& path);
    void SetExcelCellSheet1(const std::string& cell, const std::string& text);
    void SetExcelCellSheet2(const std::string& cell, const std::string& text);
    void SetCell(int sheet, const std::string& cell, const std::string& text, bool asText = false);
    // Writes the changed sheets into the file; false when that failed.
    bool Save();

    // Copy, open, write every cell, save.
    static ReportResult Write(const std::string& templatePath, const std::string& reportPath,
                              const std::vector<ReportCell>& cells);

private:
    struct Impl;
    Impl* m_impl;
};

// Writes a small two-sheet template workbook of our own layout; false on failure.
bool WriteReportTemplate(const std::string& path);

// Text escaped for XML element content and attribute values. What XML cannot hold
// is left out: control characters other than tab, LF and CR, U+FFFE and U+FFFF;
// bytes that are not UTF-8 become U+FFFD.
std::string XmlEscape(const std::string& text);

}  // namespace orvi
