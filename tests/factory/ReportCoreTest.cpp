/*
 * Checks the calibration report from its inputs to the finished workbook: the texts, the cells
 * they go to and the XML those cells become. PrepareReportTexts reads the setting caches and
 * registers, ReportHeaderCells and ReportGridCells turn texts into cells, and
 * ExcelTestReport::Write copies the template to the report path and edits the copy. The caches and
 * registers are global, so the test that fills them resets its device's cache entries first. The
 * last test hands a report to a separate Python reader, which can show an error that our own
 * writer and reader share.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ReportTestUtil.h"
#include "comm/DeviceState.h"
#include "factory/TestReport.h"
#include "settings/MainSetting3100.h"
#include "settings/SettingBlock3500.h"
#include "records/SettingField.h"
#include "support/TempFolder.h"

using namespace orvi;
using reporttest::CellValue;
using reporttest::CellXml;
using reporttest::IsNumberCell;
using reporttest::SheetXml;
namespace fs = std::filesystem;

namespace {

class ReportCoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        templ = (dir / REPORT_TEMPLATE_NAME).string();
        report = (dir / "01020304_0000ABCD.xlsx").string();
    }
    testsupport::TempFolder tmp{"report_core"};
    // Members are initialised in the order they are declared, so this must stay below tmp, whose
    // path it copies.
    const fs::path dir = tmp.path;
    std::string templ, report;
};

// std::tm counts years from 1900 and months from 0: Date(2026, 3, 4) stores 126, 2 and 4. The
// other fields stay zero, so the weekday and the day of the year are not valid in the result.
std::tm Date(int y, int m, int d) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = m - 1;
    t.tm_mday = d;
    return t;
}

}  // namespace

TEST(ReportTexts, PreparedFromCachesAndImage) {
    const int dev = 7;
    SettingCache3100Entry(dev) = {};
    SettingCache3100Entry(dev)[s3100::ORVI_TYPE] = 3;
    // Each register holds two MAC bytes, high byte first, and each byte is printed as two decimal
    // digits: 0x0102 and 0x0A63 are 1, 2, 10 and 99, giving 01021099.
    SettingCache3100Entry(dev)[s3100::MAC_ADDRESS] = 0x0102;
    SettingCache3100Entry(dev)[s3100::MAC_ADDRESS + 1] = 0x0A63;
    SettingCache3500Entry(dev) = {};
    SettingCache3500Entry(dev)[s3500::FEEDER_COUNT] = 18;
    SettingCache3500Entry(dev)[s3500::MAC_TAIL] = 0x1122;
    SettingCache3500Entry(dev)[s3500::MAC_TAIL + 1] = 0x3344;
    // Unlike the MAC number, the 3500's serial number is printed in hexadecimal, padded to eight
    // digits.
    SetRecordDword(SettingCache3500Entry(dev), s3500::SERIAL_NUMBER, 0x00ABCDEFu);
    // On the 3600 these six registers make the serial text, one two-digit decimal group each. Its
    // MAC number does not come from the caches filled above and stays at eight zeros.
    for (int i = 0; i < 6; ++i) WriteRegister(dev, 20000 + i, static_cast<uint16_t>(i * 11));
    WriteRegister(dev, 20144, 72);

    const std::tm day = Date(2026, 3, 4);
    const ReportTexts t1 = PrepareReportTexts(ReportModel::M3100, dev, day);
    EXPECT_EQ(t1.date, "2026.03.04");
    EXPECT_EQ(t1.macNo, "01021099");
    EXPECT_EQ(t1.model, "orvi3100");
    EXPECT_EQ(t1.serialNo, "");
    const ReportTexts t5 = PrepareReportTexts(ReportModel::M3500, dev, day);
    EXPECT_EQ(t5.macNo, "17345168");
    EXPECT_EQ(t5.serialNo, "00ABCDEF");
    EXPECT_EQ(t5.model, "orvi3500");
    const ReportTexts t6 = PrepareReportTexts(ReportModel::M3600, dev, day);
    EXPECT_EQ(t6.macNo, "00000000");
    EXPECT_EQ(t6.serialNo, "00-11-22-33-44-55");
    EXPECT_EQ(t6.model, "orvi3600");
    EXPECT_TRUE(t6.tester.empty() && t6.checker.empty());

    EXPECT_EQ(ReportRowCount(ReportModel::M3100, dev), 102);
    // Three rows for each feeder: 18 * 3 = 54. The 3600 count below is register 20144 as it
    // stands.
    EXPECT_EQ(ReportRowCount(ReportModel::M3500, dev), 54);
    EXPECT_EQ(ReportRowCount(ReportModel::M3600, dev), 72);
    // An empty cache: three 3100 rows, no 3500 rows, eight zero digits.
    EXPECT_EQ(ReportRowCount(ReportModel::M3100, 8), 3);
    // Device 8 is not written in this file, so these checks depend on its cache entries still
    // being zero.
    EXPECT_EQ(ReportRowCount(ReportModel::M3500, 8), 0);
    EXPECT_EQ(PrepareReportTexts(ReportModel::M3500, 8, day).macNo, "00000000");
    EXPECT_EQ(ReportColumnCount(ReportModel::M3500), 7);
    EXPECT_EQ(ReportColumnCount(ReportModel::M3600), 8);
}

TEST(ReportTexts, RowsOf3100ModelCodes) {
    // Codes 0 to 3 each have their own row count. The codes tried past 3, up to the largest 16-bit
    // value, give 21 rows, the same as code 1.
    const std::pair<int, int> cases[] = {{0, 3}, {1, 21}, {2, 39}, {3, 102}, {4, 21}, {65535, 21}};
    for (const auto& [code, rows] : cases) EXPECT_EQ(ReportRows3100(code), rows) << code;
}

TEST(ReportTexts, FileNamesAndCellOrder) {
    EXPECT_EQ(ReportTemplatePath("/w"), "/w/orvi 시험성적서.xlsx");
    // Without one in the current directory, the template beside the program.
    const fs::path beside = fs::read_symlink("/proc/self/exe").parent_path() / REPORT_TEMPLATE_NAME;
    ASSERT_TRUE(WriteReportTemplate(beside.string()));
    // EXPECT rather than ASSERT: on a mismatch the test still goes on to remove the file, which a
    // later run would otherwise find beside the program.
    EXPECT_EQ(ReportTemplatePath("/w"), beside.generic_string());
    fs::remove(beside);
    EXPECT_EQ(ReportFilePath(ReportModel::M3100, "/w", "01020304", "x"), "/w/01020304.xlsx");
    EXPECT_EQ(ReportFilePath(ReportModel::M3600, "/w", "00000000", "01-02"), "/w/00000000_01-02.xlsx");
    ReportTexts t{"D", "M", "S", "T", "C", "Mo"};
    auto names = [](const std::vector<ReportCell>& cells) {
        std::string s;
        for (const auto& c : cells) s += std::to_string(c.sheet) + c.cell + "=" + c.text + " ";
        return s;
    };
    // Each field has its own short text, so a swapped field is visible. C, the checker, is in
    // neither list. The 3100 list has no cell for S and puts the tester only on sheet 2.
    EXPECT_EQ(names(ReportHeaderCells(ReportModel::M3100, t)), "1D10=D 1D9=Mo 2B1=Mo 2B2=D 2B3=M 2F2=T ");
    EXPECT_EQ(names(ReportHeaderCells(ReportModel::M3500, t)),
              "1D10=D 1K9=S 1K8=T 1D9=Mo 2B1=Mo 2B2=D 2B3=M 2B4=S 2F2=T ");
    EXPECT_EQ(ReportColumnName(0), "A");
    EXPECT_EQ(ReportColumnName(7), "H");
    EXPECT_EQ(ReportColumnName(26), "AA");
}

TEST_F(ReportCoreTest, WritesHeaderAndGridIntoBothSheets) {
    ASSERT_TRUE(WriteReportTemplate(templ));
    const ReportTexts t{"2026.03.04", "01020304", "0000ABCD", "Kim & <Lee>", "", "orvi3500"};
    auto cells = ReportHeaderCells(ReportModel::M3500, t);
    // The third row has no initialiser, so its seven pointers are null and the callback below
    // turns them into empty texts. The callback gets rows from 1 and columns from 0, which is why
    // only r is reduced before indexing.
    const char* grid[3][7] = {{"1", "220.5", "5.01", "-3", "0", "---", "INPUT R"},
                              {"2", "", "0.001", "1e5", "007", "12.", "x'\"y"}};
    auto gridCells = ReportGridCells(3, 7, [&](int r, int c) { return std::string(grid[r - 1][c] ? grid[r - 1][c] : ""); });
    cells.insert(cells.end(), gridCells.begin(), gridCells.end());
    ASSERT_EQ(ExcelTestReport::Write(templ, report, cells), ReportResult::Written);

    const std::string s1 = SheetXml(report, 1), s2 = SheetXml(report, 2);
    EXPECT_EQ(CellValue(s1, "D10"), "2026.03.04");
    EXPECT_EQ(CellValue(s1, "K9"), "0000ABCD");
    EXPECT_EQ(CellValue(s1, "K8"), "Kim &amp; &lt;Lee&gt;");
    EXPECT_EQ(CellValue(s1, "D9"), "orvi3500");
    EXPECT_EQ(CellValue(s1, "A1"), "Calibration Test Report");  // the template's title stays
    EXPECT_EQ(CellValue(s2, "B1"), "orvi3500");
    EXPECT_EQ(CellValue(s2, "B3"), "01020304");  // leading zeros kept: a text, not a number
    EXPECT_FALSE(IsNumberCell(s2, "B3"));
    EXPECT_EQ(CellValue(s2, "F2"), "Kim &amp; &lt;Lee&gt;");
    EXPECT_EQ(CellValue(s2, "A3"), "Mac No.");
    // Grid row r lands on sheet row r + 6; numbers as numbers, other texts as texts.
    const struct {
        const char* cell;
        const char* value;
        bool number;
    } expect[] = {{"A7", "1", true},      {"B7", "220.5", true},    {"D7", "-3", true},   {"E7", "0", true},
                  {"F7", "---", false},   {"G7", "INPUT R", false}, {"C8", "0.001", true}, {"D8", "1e5", false},
                  {"E8", "007", false},   {"F8", "12.", false},     {"G8", "x&apos;&quot;y", false}};
    // Plain decimals become number cells. An exponent (1e5), a leading zero before another digit
    // (007) and a trailing point (12.) stay texts, so they appear exactly as the grid showed them.
    for (const auto& e : expect) {
        EXPECT_EQ(CellValue(s2, e.cell), e.value) << e.cell;
        EXPECT_EQ(IsNumberCell(s2, e.cell), e.number) << e.cell;
    }
    // Empty texts clear their cells (row 9 is past the grid's data).
    EXPECT_EQ(CellXml(s2, "B8"), "<c r=\"B8\"/>");
    // Row 9 comes from the null third row of the grid: its cells were requested with an empty
    // text, so they exist without a value. Row 10 was not requested and has no element.
    EXPECT_EQ(CellXml(s2, "G9"), "<c r=\"G9\"/>");
    EXPECT_EQ(CellXml(s2, "A10"), "");
    // The written workbook opens again (its XML is well formed for our reader).
    ExcelTestReport again;
    EXPECT_TRUE(again.OpenExcelWorkbook(report));
}

TEST_F(ReportCoreTest, NoRowsWritesOnlyHeaders) {
    ASSERT_TRUE(WriteReportTemplate(templ));
    auto cells = ReportHeaderCells(ReportModel::M3100, {"d", "m", "", "t", "", "orvi3100"});
    // The callback has a text for any cell, so it is the row count of 0 alone that empties the
    // list.
    auto grid = ReportGridCells(0, 7, [](int, int) { return std::string("x"); });
    EXPECT_TRUE(grid.empty());
    ASSERT_EQ(ExcelTestReport::Write(templ, report, cells), ReportResult::Written);
    const std::string s2 = SheetXml(report, 2);
    EXPECT_EQ(CellValue(s2, "B1"), "orvi3100");
    EXPECT_EQ(s2.find("<row r=\"7\""), std::string::npos);
    EXPECT_EQ(CellXml(s2, "B4"), "");  // no serial cell on the 3100
}

TEST_F(ReportCoreTest, CopyAndOpenFailures) {
    // Missing template: no report file.
    EXPECT_EQ(ExcelTestReport::Write(templ, report, {}), ReportResult::CopyFailed);
    EXPECT_FALSE(fs::exists(report));
    // Report path equal to the template, or empty: the copy fails.
    ASSERT_TRUE(WriteReportTemplate(templ));
    EXPECT_EQ(ExcelTestReport::Write(templ, templ, {}), ReportResult::CopyFailed);
    EXPECT_EQ(ExcelTestReport::Write(templ, "", {}), ReportResult::CopyFailed);
    ExcelTestReport open;
    EXPECT_TRUE(open.OpenExcelWorkbook(templ));  // the template is untouched
    // A template that is no workbook: copied, then it cannot be opened.
    std::ofstream(templ, std::ios::trunc) << "not a zip";
    EXPECT_EQ(ExcelTestReport::Write(templ, report, {{1, "A1", "x"}}), ReportResult::OpenFailed);
    // An existing report file is replaced by the copy.
    ASSERT_TRUE(WriteReportTemplate(templ));
    // The old content is no workbook, so Written is possible only if the copy replaced it before
    // the file was opened.
    std::ofstream(report, std::ios::trunc) << "old";
    EXPECT_EQ(ExcelTestReport::Write(templ, report, {{2, "B1", "new"}}), ReportResult::Written);
    EXPECT_EQ(CellValue(SheetXml(report, 2), "B1"), "new");
}

TEST(ReportXml, EscapesSpecialCharacters) {
    // XML 1.0 does not allow the control character 0x01 even as a reference, so it is dropped. The
    // tab in the next check is allowed and stays.
    EXPECT_EQ(XmlEscape("a<b>&\"c'\x01"), "a&lt;b&gt;&amp;&quot;c&apos;");
    EXPECT_EQ(XmlEscape("시험자 \t"), "시험자 \t");
    // Noncharacters are left out; what is not UTF-8 (a stray byte, a cut sequence,
    // an overlong form, an encoded surrogate) becomes U+FFFD, byte by byte.
    EXPECT_EQ(XmlEscape("a\xef\xbf\xbe\xef\xbf\xbf" "b"), "ab");
    // One replacement for each bad byte: the cut sequence has two bytes and gives two, and the
    // encoded surrogate U+D800 below has three and gives three.
    EXPECT_EQ(XmlEscape("\xe2\x82"), "\xef\xbf\xbd\xef\xbf\xbd");
    EXPECT_EQ(XmlEscape("\xc0\xaf"), "\xef\xbf\xbd\xef\xbf\xbd");
    EXPECT_EQ(XmlEscape("\xed\xa0\x80"), "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");
    EXPECT_EQ(XmlEscape("\xf0\x9f\x98\x80"), "\xf0\x9f\x98\x80");
}

// A workbook as a spreadsheet program saves it: sheets listed in another order than
// their part names, styled cells with row spans, and a calculation chain.
TEST_F(ReportCoreTest, EditsATemplateSavedByASpreadsheetProgram) {
    const std::string ns = "http://schemas.openxmlformats.org/";
    // A sheet is found by following its r:id: First has rId7, whose target is sheet2.xml as an
    // absolute path, while Second has rId1 and sheet1.xml relative to xl. Choosing by part name or
    // by sheetId would edit the wrong sheet.
    const std::pair<std::string, std::string> parts[] = {
        {"[Content_Types].xml",
         "<Types xmlns=\"" + ns + "package/2006/content-types\"><Override PartName=\"/xl/calcChain.xml\" "
         "ContentType=\"x\"/><Override PartName=\"/xl/workbook.xml\" ContentType=\"y\"/></Types>"},
        {"xl/workbook.xml", "<workbook xmlns:r=\"r\"><sheets><sheet name=\"First\" sheetId=\"5\" r:id=\"rId7\"/>"
                            "<sheet name=\"Second\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships><Relationship Id=\"rId1\" Type=\"w\" Target=\"worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"rId9\" Type=\"c\" Target=\"calcChain.xml\"/>"
         "<Relationship Id=\"rId7\" Type=\"w\" Target=\"/xl/worksheets/sheet2.xml\"/></Relationships>"},
        {"xl/worksheets/sheet2.xml",  // the first sheet
         "<worksheet><sheetData><row r=\"9\" spans=\"1:11\" ht=\"20\"><c r=\"C9\" s=\"2\" t=\"s\"><v>0</v></c>"
         "<c r=\"D9\" s=\"4\"><f>1+1</f><v>2</v></c></row>\n<row r=\"11\"><c r=\"A11\" s=\"1\"/></row>"
         "</sheetData><mergeCells count=\"0\"/></worksheet>"},
        {"xl/worksheets/sheet1.xml", "<worksheet><sheetData/></worksheet>"},
        {"xl/calcChain.xml", "<calcChain><c r=\"D9\" i=\"5\"/></calcChain>"},
    };
    int err = 0;
    zip_t* za = zip_open(templ.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    // libzip does not copy these buffers and reads them only in zip_close, so parts must outlive
    // that call. The 0 after the size keeps libzip from freeing them.
    for (const auto& [name, data] : parts)
        ASSERT_GE(zip_file_add(za, name.c_str(), zip_source_buffer(za, data.data(), data.size(), 0), 0), 0);
    ASSERT_EQ(zip_close(za), 0);

    // Three cases in one write: D9 exists with a style and a formula, D10 needs a new row between
    // 9 and 11, and B1 goes to a sheet whose sheetData is a single empty tag.
    ASSERT_EQ(ExcelTestReport::Write(templ, report, {{1, "D9", "orvi3600"}, {1, "D10", "2026.01.02"}, {2, "B1", "x"}}),
              ReportResult::Written);
    const std::string first = reporttest::ReadZipEntry(report, "xl/worksheets/sheet2.xml");
    // The style stays while the formula and its stored 2 go; a formula left there could replace
    // the written text at the next calculation.
    EXPECT_EQ(CellXml(first, "D9"),
              "<c r=\"D9\" s=\"4\" t=\"inlineStr\"><is><t xml:space=\"preserve\">orvi3600</t></is></c>");
    EXPECT_EQ(CellXml(first, "C9"), "<c r=\"C9\" s=\"2\" t=\"s\"><v>0</v></c>");  // untouched
    EXPECT_NE(first.find("<row r=\"9\" ht=\"20\">"), std::string::npos);          // spans dropped
    EXPECT_NE(first.find("<row r=\"10\"><c r=\"D10\""), std::string::npos);       // new row in order
    EXPECT_NE(first.find("</row><row r=\"11\"><c r=\"A11\" s=\"1\"/></row></sheetData><mergeCells"),
              std::string::npos);
    EXPECT_EQ(CellValue(reporttest::ReadZipEntry(report, "xl/worksheets/sheet1.xml"), "B1"), "x");
    // D9 was the only entry of the chain and holds no formula now. The part, its content type and
    // its relationship must go together, since an entry left behind would name a part that is
    // gone.
    EXPECT_EQ(reporttest::ReadZipEntry(report, "xl/calcChain.xml"), "");
    EXPECT_EQ(reporttest::ReadZipEntry(report, "[Content_Types].xml").find("calcChain"), std::string::npos);
    const std::string rels = reporttest::ReadZipEntry(report, "xl/_rels/workbook.xml.rels");
    EXPECT_EQ(rels.find("calcChain"), std::string::npos);
    EXPECT_NE(rels.find("rId7"), std::string::npos);
}

// The template the build puts beside the program gives a report that a spreadsheet
// reader that is not ours (openpyxl) opens with the written cells, identity texts as
// text, and the request to recalculate on open.
TEST_F(ReportCoreTest, TheBuiltTemplateGivesAReportAnotherReaderOpens) {
    ASSERT_TRUE(fs::is_regular_file(ORVI_BUILT_TEMPLATE)) << "the build did not make " << ORVI_BUILT_TEMPLATE;
    ReportTexts texts;
    texts.date = "2026.12.17";
    texts.macNo = "13110600";
    texts.serialNo = "00001234";
    texts.tester = std::string("Lee\x01\xff") + "\xef\xbf\xbf" + "!";  // a control, a stray byte, U+FFFF
    texts.model = "orvi3500";
    std::vector<ReportCell> cells = ReportHeaderCells(ReportModel::M3500, texts);
    const auto grid = ReportGridCells(2, 7, [](int r, int c) {
        if (c == 0) return std::string(r == 1 ? "#01" : "#02");
        return std::string(r == 1 ? "220.5" : "---");
    });
    cells.insert(cells.end(), grid.begin(), grid.end());
    ASSERT_EQ(ExcelTestReport::Write(ORVI_BUILT_TEMPLATE, report, cells), ReportResult::Written);

    // Debian's python3-openpyxl belongs to the system's Python.
    const std::string python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    // Standard error joins the output so that a failed run shows the script's message through out.
    // UTF-8 is forced because an expected line holds U+FFFD, whatever the locale.
    const std::string command =
        "PYTHONIOENCODING=utf-8 " + python + " '" + ORVI_REPORT_CHECK_SCRIPT + "' '" + report + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[4096];
    // Reads to the end before pclose: closing the pipe earlier could stop the script while it
    // still writes and turn its exit status into a failure.
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    ASSERT_EQ(::pclose(pipe), 0) << out;

    const std::string replacement = "\xef\xbf\xbd";  // U+FFFD for the stray byte
    // Each cell line is sheet, cell, type and value, separated by tabs. The type matters: 00001234
    // must be str or its leading zeros would be lost, while 220.5 must be float. The newline added
    // below pins the end of the value, so 220.5 cannot match 220.55.
    for (const std::string& line : {
             std::string("fullCalcOnLoad\tTrue"),
             std::string("1\tD10\tstr\t2026.12.17"),
             std::string("1\tK9\tstr\t00001234"),
             std::string("1\tK8\tstr\tLee") + replacement + "!",
             std::string("1\tD9\tstr\torvi3500"),
             std::string("2\tB1\tstr\torvi3500"),
             std::string("2\tB3\tstr\t13110600"),
             std::string("2\tB4\tstr\t00001234"),
             std::string("2\tA7\tstr\t#01"),
             std::string("2\tG7\tfloat\t220.5"),
             std::string("2\tB8\tstr\t---"),
             std::string("1\tA1\tstr\tCalibration Test Report"),  // the template's own title stays
         })
        EXPECT_NE(out.find(line + "\n"), std::string::npos) << line << "\nin:\n" << out;
}
