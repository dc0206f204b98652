/*
 * Drives the three calibration pages as a user does, with a click on REPORT, and checks the
 * workbook, the messages and the path passed to the report opener. The click raises a prompt that
 * the scripted dialogs answer from promptAnswers, so an answer must be queued before the click;
 * the report is then written and opened. The current directory, dialog layer, opener, selected
 * device and caches are shared by the whole process, so the fixture sets them up for each test.
 * The last test works on the three report dialogs directly, without a page.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <fstream>

#include "ReportTestUtil.h"
#include "app/AppGlobals.h"
#include "comm/DeviceState.h"
#include "factory/CalibrationReportDialog.h"
#include "factory/DlgSettingORVI3100_QUON_Sheet_CAL.h"
#include "factory/DlgSettingORVI3500_QUON_Sheet_CAL.h"
#include "factory/DlgSettingORVI3600_QUON_Sheet_CAL.h"
#include "platform/DialogLayer.h"
#include "platform/GridCtrl.h"
#include "settings/MainSetting3100.h"
#include "settings/SettingBlock3500.h"
#include "records/SettingField.h"
#include "support/UserInput.h"
#include "support/TempFolder.h"

using namespace orvi;
using reporttest::CellValue;
using reporttest::CellXml;
using reporttest::SheetXml;
namespace fs = std::filesystem;

namespace {

const QString kCopyFailed = "파일을 복사하는데 실패 하였습니다.!";
const QString kOpenFailed = "파일을 엑셀에서 열기를 실패하였습니다 !";

// Runs each test in a fresh current directory holding our template, with the
// dialogs scripted and the report opener recorded.
class ReportGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        oldDir = fs::current_path();
        // This comes first because ReportCurrentDir and the relative template name below both
        // depend on the current directory.
        fs::current_path(dir);
        cwd = ReportCurrentDir();
        ASSERT_TRUE(WriteReportTemplate(REPORT_TEMPLATE_NAME));
        auto layer = std::make_unique<ScriptedDialogs>();
        // SetDialogs takes ownership. This raw pointer is kept to queue answers and read messages,
        // and must not be used once TearDown has removed the layer.
        dialogs = layer.get();
        SetDialogs(std::move(layer));
        SetReportOpener([this](const QString& path) { opened.push_back(path.toStdString()); });
        // Row counts and file names come from these values, and an earlier test may have left its
        // own behind.
        for (int d : {kSelected, kOwn}) {
            SettingCache3100Entry(d) = {};
            SettingCache3500Entry(d) = {};
            for (int r = 20000; r <= 20005; ++r) WriteRegister(d, r, 0);
            WriteRegister(d, 20144, 0);
        }
        g_nSelectDevice = kSelected;
    }
    void TearDown() override {
        // The opener captures the fixture, so it must be gone before the fixture is.
        SetReportOpener(nullptr);
        SetDialogs(nullptr);
        g_nSelectDevice = 0;
        // Leaves the temporary folder while it still exists, since tmp is destroyed only after
        // TearDown.
        fs::current_path(oldDir);
    }
    // Every cell of the grid shows "r<row>c<col>".
    static void FillGrid(CGridCtrl* grid) {
        // Starts at row 1, the first row a report takes; row 0 is left as the page made it.
        for (int r = 1; r < grid->GetRowCount(); ++r)
            for (int c = 0; c < grid->GetColumnCount(); ++c) grid->SetItemText(r, c, QString("r%1c%2").arg(r).arg(c));
    }
    // The page shown with its controls built, the way its view hosts it.
    static void Open(CCalibrationPageBase& page) {
        page.OnInitDialog();
        page.resize(1000, 700);
        page.show();
        QApplication::processEvents();
    }
    // A click on the page's REPORT button.
    static void ClickReport(CCalibrationPageBase& page) {
        QPushButton* button = page.Button(IDC_CAL_REPORT);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible());
        userinput::ClickWidget(button);
    }
    // Two devices, so that a page reading the wrong one is noticed: the 3100 and 3500 reports take
    // the selected device, the 3600 report the page's own.
    static constexpr int kSelected = 5;  // selected in the tree
    static constexpr int kOwn = 6;       // the page's own device
    testsupport::TempFolder tmp{"report_gui"};
    fs::path oldDir, dir = tmp.path;
    std::string cwd;
    ScriptedDialogs* dialogs = nullptr;
    std::vector<std::string> opened;
};

}  // namespace

TEST_F(ReportGuiTest, EachPageWritesItsHeaderAndGridRows) {
    // 3100: model code 1 -> 21 rows; 3500: 2 feeders -> 6 rows; 3600: own device, 4 feeders.
    SettingCache3100Entry(kSelected)[s3100::ORVI_TYPE] = 1;
    // MAC bytes print as two decimal digits, so 0x0102 and 0x0304 give 01020304, which is also the
    // name of the 3100's file.
    SettingCache3100Entry(kSelected)[s3100::MAC_ADDRESS] = 0x0102;
    SettingCache3100Entry(kSelected)[s3100::MAC_ADDRESS + 1] = 0x0304;
    SettingCache3500Entry(kSelected)[s3500::FEEDER_COUNT] = 2;
    SettingCache3500Entry(kSelected)[s3500::MAC_TAIL] = 0x0506;
    SettingCache3500Entry(kSelected)[s3500::MAC_TAIL + 1] = 0x0708;
    SetRecordDword(SettingCache3500Entry(kSelected), s3500::SERIAL_NUMBER, 0xBEEF);
    WriteRegister(kOwn, 20144, 4);
    for (int i = 0; i < 6; ++i) WriteRegister(kOwn, 20000 + i, static_cast<uint16_t>(i + 1));

    CDlgSettingORVI3100_QUON_Sheet_CAL p3100;
    CDlgSettingORVI3500_QUON_Sheet_CAL p3500;
    CDlgSettingORVI3600_QUON_Sheet_CAL p3600;
    const struct {
        const char* name;
        std::function<void()> report;
        std::string file, macNo, serialNo, model;
        int rows, cols;
    } cases[] = {
        {"3100", [&] { ClickReport(p3100); }, "01020304.xlsx", "01020304", "", "orvi3100", 21, 7},
        {"3500", [&] { ClickReport(p3500); }, "05060708_0000BEEF.xlsx", "05060708", "0000BEEF", "orvi3500", 6, 7},
        {"3600", [&] { ClickReport(p3600); }, "00000000_01-02-03-04-05-06.xlsx", "00000000",
         "01-02-03-04-05-06", "orvi3600", 4, 8},
    };
    // All three pages get kOwn although the caches are filled only for kSelected. If the 3100 or
    // 3500 page used its own device, its file name would start with eight zeros.
    p3100.m_nDevice = kOwn;
    p3500.m_nDevice = kOwn;
    p3600.m_nDevice = kOwn;
    Open(p3100);
    Open(p3500);
    Open(p3600);
    // Same order as cases, since the loop uses one index for both. The pointers are taken after
    // Open, which builds the controls.
    CGridCtrl* grids[] = {p3100.m_gridCalibration, p3500.m_gridCalibration, p3600.m_gridCalibration};

    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        FillGrid(grids[i]);
        dialogs->prompts.clear();
        // Keys that the answer does not name keep their prepared texts, so the report file stays
        // the one proposed.
        dialogs->promptAnswers.push_back(QString("tester=Kim <A&B>\nchecker=Lee\n"));
        c.report();
        ASSERT_EQ(dialogs->prompts.size(), 1u);
        EXPECT_EQ(dialogs->prompts[0].title, "Report");
        EXPECT_TRUE(dialogs->prompts[0].dialog != nullptr);
        const std::string report = cwd + "/" + c.file;
        EXPECT_TRUE(dialogs->prompts[0].initial.contains(QString::fromStdString("report=" + report + "\n")));
        EXPECT_TRUE(dialogs->prompts[0].initial.contains(
            QString::fromStdString("template=" + cwd + "/orvi 시험성적서.xlsx\n")));
        EXPECT_TRUE(dialogs->MessageTexts().isEmpty());
        ASSERT_EQ(opened, std::vector<std::string>{report});
        opened.clear();

        const std::string s1 = SheetXml(report, 1), s2 = SheetXml(report, 2);
        EXPECT_EQ(CellValue(s1, "D9"), c.model);
        // The test does not set the date, so it checks only the length and that both sheets agree.
        EXPECT_EQ(CellValue(s1, "D10").size(), 10u);  // "yyyy.mm.dd"
        EXPECT_EQ(CellValue(s2, "B2"), CellValue(s1, "D10"));
        EXPECT_EQ(CellValue(s2, "B1"), c.model);
        EXPECT_EQ(CellValue(s2, "B3"), c.macNo);
        EXPECT_EQ(CellValue(s2, "F2"), "Kim &lt;A&amp;B&gt;");
        // Sheet 1 gets the tester only on the models that have a serial number; for the 3100 both
        // cells stay empty.
        EXPECT_EQ(CellValue(s1, "K8"), c.serialNo.empty() ? "" : "Kim &lt;A&amp;B&gt;");
        EXPECT_EQ(CellValue(s1, "K9"), c.serialNo);
        EXPECT_EQ(CellValue(s2, "B4"), c.serialNo);
        EXPECT_EQ(s2.find("Lee"), std::string::npos);  // the checker goes to no cell
        // Grid row r on sheet row r + 6, columns A.. from grid column 0..
        for (int r = 1; r <= c.rows; ++r)
            for (int col = 0; col < c.cols; ++col)
                EXPECT_EQ(CellValue(s2, ReportColumnName(col) + std::to_string(r + 6)),
                          "r" + std::to_string(r) + "c" + std::to_string(col));
        // The first column and row outside the grid: H7 and A28 for the 3100, I7 and A11 for the
        // 3600.
        EXPECT_EQ(CellXml(s2, ReportColumnName(c.cols) + "7"), "");  // no column past the last
        EXPECT_EQ(CellXml(s2, "A" + std::to_string(c.rows + 7)), "");  // no row past N
    }
}

TEST_F(ReportGuiTest, NoFeedersWritesOnlyTheHeader) {
    CDlgSettingORVI3500_QUON_Sheet_CAL page;  // the cache holds nothing: N = 0
    Open(page);
    FillGrid(page.m_gridCalibration);
    dialogs->promptAnswers.push_back(QString());  // OK on the prepared texts
    ClickReport(page);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], cwd + "/00000000_00000000.xlsx");
    const std::string s2 = SheetXml(opened[0], 2);
    EXPECT_EQ(CellValue(s2, "B1"), "orvi3500");
    EXPECT_EQ(s2.find("<row r=\"7\""), std::string::npos);
}

TEST_F(ReportGuiTest, FailuresAndCancelLeaveNoReport) {
    CDlgSettingORVI3600_QUON_Sheet_CAL page;
    page.m_nDevice = kOwn;
    Open(page);
    // SetUp cleared the six registers of kOwn, hence the six 00 groups in the proposed name.
    const std::string report = cwd + "/00000000_00-00-00-00-00-00.xlsx";

    dialogs->promptAnswers.push_back(std::nullopt);  // Cancel
    ClickReport(page);
    EXPECT_FALSE(fs::exists(report));
    EXPECT_TRUE(dialogs->MessageTexts().isEmpty());

    fs::remove(REPORT_TEMPLATE_NAME);  // no template: the copy fails
    dialogs->promptAnswers.push_back(QString());
    ClickReport(page);
    EXPECT_EQ(dialogs->MessageTexts(), QStringList{kCopyFailed});
    EXPECT_FALSE(fs::exists(report));

    std::ofstream(REPORT_TEMPLATE_NAME) << "no workbook";  // copied, but no .xlsx
    // Messages add up over clicks, so the list is cleared to compare only what the next click
    // shows.
    dialogs->messages.clear();
    dialogs->promptAnswers.push_back(QString());
    ClickReport(page);
    EXPECT_EQ(dialogs->MessageTexts(), QStringList{kOpenFailed});

    // A report file named as the template: the copy fails.
    ASSERT_TRUE(WriteReportTemplate(REPORT_TEMPLATE_NAME));
    dialogs->messages.clear();
    // Only the report path is answered; the template path stays as prepared, so the two are the
    // same file.
    dialogs->promptAnswers.push_back(QString::fromStdString("report=" + cwd + "/orvi 시험성적서.xlsx\n"));
    ClickReport(page);
    EXPECT_EQ(dialogs->MessageTexts(), QStringList{kCopyFailed});
    EXPECT_TRUE(opened.empty());
}

TEST_F(ReportGuiTest, DialogsAndTheLiveFileNameOf3600) {
    CDlgSettingORVI3100_QUON_Sheet_CAL_REPORT d3100;
    CDlgSettingORVI3500_QUON_Sheet_CAL_REPORT d3500;
    CDlgSettingORVI3600_QUON_Sheet_CAL_REPORT d3600;
    for (CCalibrationReportDialog* d : std::initializer_list<CCalibrationReportDialog*>{&d3100, &d3500, &d3600}) {
        EXPECT_EQ(d->windowTitle(), "Report");
        EXPECT_EQ(d->findChild<QPushButton*>("IDOK")->text(), "확인");
        EXPECT_EQ(d->findChild<QPushButton*>("IDCANCEL")->text(), "취소");
        // Set before OnInitDialog, which puts them into the edits and builds the proposed file
        // name from them.
        d->m_strMacNo = "11223344";
        d->m_strSerialNo = "S1";
        d->OnInitDialog();
    }
    // 1008 is the serial number edit. The 3100 dialog has none, and its file name uses the MAC
    // number alone.
    EXPECT_EQ(d3100.Edit(1008), nullptr);
    EXPECT_EQ(d3100.Edit(1010)->text().toStdString(), cwd + "/11223344.xlsx");
    EXPECT_EQ(d3600.Edit(1009)->text().toStdString(), cwd + "/orvi 시험성적서.xlsx");

    // A name typed by hand lasts only until the MAC edit (1238) or the serial edit (1008) changes;
    // the 3600 dialog then builds it again from both.
    d3600.Edit(1010)->setText("edited.xlsx");
    d3600.Edit(1238)->setText("99");
    EXPECT_EQ(d3600.Edit(1010)->text().toStdString(), cwd + "/99_S1.xlsx");
    d3600.Edit(1008)->setText("S2");
    EXPECT_EQ(d3600.Edit(1010)->text().toStdString(), cwd + "/99_S2.xlsx");
    d3500.Edit(1238)->setText("99");  // the 3500 computes the name only on open
    EXPECT_EQ(d3500.Edit(1010)->text().toStdString(), cwd + "/11223344_S1.xlsx");

    // OK takes the edits back; the answer carries them to the report.
    d3600.Edit(1011)->setText("a=b");
    d3600.findChild<QPushButton*>("IDOK")->click();
    EXPECT_EQ(d3600.result(), QDialog::Accepted);
    // A fresh dialog, so that the values checked below can come only from the answer text.
    CDlgSettingORVI3600_QUON_Sheet_CAL_REPORT copy;
    copy.ApplyAnswer(d3600.AnswerText());
    // The value itself contains an equals sign, so a line of the answer must be split at its first
    // one only.
    EXPECT_EQ(copy.m_strTester, "a=b");
    EXPECT_EQ(copy.m_strMacNo, "99");
    EXPECT_EQ(copy.m_strReportFile.toStdString(), cwd + "/99_S2.xlsx");
}
