/*
 * Collects the texts of a calibration report in a dialog and writes them, with the grid's cells,
 * to a report file made from a template. RunCalibrationReport sets the prepared texts, has
 * OnInitDialog derive the file names and fill the edits, and raises the dialog through the prompt.
 * The answer comes back as key=value lines, which ApplyAnswer puts into the members the report is
 * built from. The opener that finally shows the file is shared by all reports and can be replaced.
 */
#include "factory/CalibrationReportDialog.h"

#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

#include "factory/FactoryPage.h"
#include "platform/Clock.h"
#include "platform/DialogLayer.h"
#include "platform/GridCtrl.h"

namespace {

constexpr int IDC_REPORT_TEMPLATE = 1009;
constexpr int IDC_REPORT_FILE = 1010;
constexpr int IDC_REPORT_MAC = 1238;
constexpr int IDC_REPORT_SERIAL = 1008;
constexpr int IDC_REPORT_TESTER = 1011;
constexpr int IDC_REPORT_CHECKER = 1012;
constexpr int IDC_REPORT_MODEL = 1013;

// AnswerText and ApplyAnswer both walk this table, so a key changed here changes in both
// directions. Its order is the order of the answer's lines.
const struct {
    int control;
    const char* key;
} kKeys[] = {{IDC_REPORT_TEMPLATE, "template"}, {IDC_REPORT_FILE, "report"},   {IDC_REPORT_MAC, "mac"},
             {IDC_REPORT_SERIAL, "serial"},     {IDC_REPORT_TESTER, "tester"}, {IDC_REPORT_CHECKER, "checker"},
             {IDC_REPORT_MODEL, "model"}};

std::string Std(const QString& s) { return s.toStdString(); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

ReportOpener& Opener() {
    static ReportOpener opener = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    return opener;
}

}  // namespace

ReportOpener SetReportOpener(ReportOpener opener) {
    // The moved-from function has no dependable content, so the next statement assigns a new one
    // at once. An empty argument brings back the default, and the returned opener lets the caller
    // restore what was there.
    ReportOpener previous = std::move(Opener());
    Opener() = opener ? std::move(opener)
                      : ReportOpener([](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); });
    return previous;
}

CCalibrationReportDialog::CCalibrationReportDialog(orvi::ReportModel model, QWidget* parent)
    : QDialog(parent), m_model(model) {
    // The 3100 has no serial number, so the rows below move up: tester, checker and model stand at
    // 59, 76 and 93 instead of 75, 92 and 109, and the buttons at 108 instead of 124.
    const bool serial = model != orvi::ReportModel::M3100;
    setWindowTitle("Report");
    QFont f("MS Shell Dlg");
    f.setPointSize(8);
    setFont(f);
    setFixedSize(PageDluX(330), PageDluY(serial ? 145 : 130));
    AddEdit(IDC_REPORT_TEMPLATE, "원본 파일명", 7, 257, &m_strTemplateFile);
    AddEdit(IDC_REPORT_FILE, "생성 파일명", 24, 257, &m_strReportFile);
    AddEdit(IDC_REPORT_MAC, "Mac No.", 41, 87, &m_strMacNo);
    int y = 59;
    if (serial) {
        AddEdit(IDC_REPORT_SERIAL, "Serial No.", 58, 87, &m_strSerialNo);
        y = 75;
    }
    AddEdit(IDC_REPORT_TESTER, "시험자", y, 87, &m_strTester);
    AddEdit(IDC_REPORT_CHECKER, "확인자", y + 17, 87, &m_strChecker);
    AddEdit(IDC_REPORT_MODEL, "모델명", y + 34, 87, &m_strModel);
    const int by = serial ? 124 : 108;
    auto* ok = new QPushButton("확인", this);
    ok->setObjectName("IDOK");
    ok->setDefault(true);
    ok->setGeometry(PageDluX(205), PageDluY(by), PageDluX(50), PageDluY(14));
    auto* cancel = new QPushButton("취소", this);
    cancel->setObjectName("IDCANCEL");
    cancel->setGeometry(PageDluX(273), PageDluY(by), PageDluX(50), PageDluY(14));
    // The edits are saved before accept() ends exec(), because the caller reads the members right
    // afterwards. Cancel leaves the members as they were.
    connect(ok, &QPushButton::clicked, this, [this] {
        UpdateData(true);
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Connected last, since both edits must already exist. The signal also fires when
    // UpdateData(false) fills them, not only on typing.
    if (model == orvi::ReportModel::M3600) {
        connect(m_edits[IDC_REPORT_MAC], &QLineEdit::textChanged, this, [this] { RecomputeReportFile(); });
        connect(m_edits[IDC_REPORT_SERIAL], &QLineEdit::textChanged, this, [this] { RecomputeReportFile(); });
    }
}

void CCalibrationReportDialog::AddEdit(int control, const char* label, int y, int width, QString* member) {
    auto* caption = new QLabel(QString::fromUtf8(label), this);
    caption->setGeometry(PageDluX(7), PageDluY(y), PageDluX(57), PageDluY(12));
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString("IDC_EDIT_%1").arg(control));
    edit->setGeometry(PageDluX(66), PageDluY(y), PageDluX(width), PageDluY(12));
    // Both maps get the same keys, which UpdateData relies on when it looks up the member for each
    // edit.
    m_edits[control] = edit;
    m_members[control] = member;
}

QLineEdit* CCalibrationReportDialog::Edit(int control) const {
    const auto it = m_edits.find(control);
    return it == m_edits.end() ? nullptr : it->second;
}

// The map runs in ascending control number, so on filling, Serial No. (1008) comes first and Mac
// No. (1238) last. On the 3600 the recomputation that Mac No. sets off therefore sees both texts,
// after the report file edit (1010) was filled.
void CCalibrationReportDialog::UpdateData(bool saveAndValidate) {
    for (const auto& [control, edit] : m_edits) {
        QString* member = m_members[control];
        if (saveAndValidate)
            *member = edit->text();
        else if (edit->text() != *member)
            edit->setText(*member);
    }
}

// The report name is formed from m_strMacNo and m_strSerialNo, so both have to be set before this
// call.
void CCalibrationReportDialog::OnInitDialog() {
    const std::string dir = orvi::ReportCurrentDir();
    m_strTemplateFile = Q(orvi::ReportTemplatePath(dir));
    m_strReportFile = Q(orvi::ReportFilePath(m_model, dir, Std(m_strMacNo), Std(m_strSerialNo)));
    UpdateData(false);
}

// Reads the edits because the members lag behind until OK. A report name typed by hand is replaced
// at the next change of either number.
void CCalibrationReportDialog::RecomputeReportFile() {
    const QLineEdit* mac = m_edits[IDC_REPORT_MAC];
    const QLineEdit* serial = m_edits[IDC_REPORT_SERIAL];
    m_edits[IDC_REPORT_FILE]->setText(
        Q(orvi::ReportFilePath(m_model, orvi::ReportCurrentDir(), Std(mac->text()), Std(serial->text()))));
}

QString CCalibrationReportDialog::AnswerText() const {
    QString out;
    for (const auto& k : kKeys) {
        // A key without an edit, such as serial on the 3100, produces no line.
        const auto it = m_members.find(k.control);
        if (it != m_members.end()) out += QString::fromLatin1(k.key) + "=" + *it->second + "\n";
    }
    return out;
}

void CCalibrationReportDialog::ApplyAnswer(const QString& answer) {
    for (const QString& line : answer.split('\n')) {
        // Only the first '=' separates, so a value may contain more: "report=a=b" gives the value
        // "a=b". Lines without one, such as the empty piece after the last newline, are skipped.
        // "tester=" clears the text, and a repeated key takes its last value.
        const qsizetype eq = line.indexOf('=');
        if (eq < 0) continue;
        const QString key = line.left(eq);
        for (const auto& k : kKeys)
            if (key == QLatin1String(k.key)) {
                const auto it = m_members.find(k.control);
                if (it != m_members.end()) *it->second = line.mid(eq + 1);
            }
    }
}

CDlgSettingORVI3100_QUON_Sheet_CAL_REPORT::CDlgSettingORVI3100_QUON_Sheet_CAL_REPORT(QWidget* parent)
    : CCalibrationReportDialog(orvi::ReportModel::M3100, parent) {}
CDlgSettingORVI3500_QUON_Sheet_CAL_REPORT::CDlgSettingORVI3500_QUON_Sheet_CAL_REPORT(QWidget* parent)
    : CCalibrationReportDialog(orvi::ReportModel::M3500, parent) {}
CDlgSettingORVI3600_QUON_Sheet_CAL_REPORT::CDlgSettingORVI3600_QUON_Sheet_CAL_REPORT(QWidget* parent)
    : CCalibrationReportDialog(orvi::ReportModel::M3600, parent) {}

namespace {

std::unique_ptr<CCalibrationReportDialog> MakeReportDialog(orvi::ReportModel model, QWidget* parent) {
    switch (model) {
        case orvi::ReportModel::M3100: return std::make_unique<CDlgSettingORVI3100_QUON_Sheet_CAL_REPORT>(parent);
        case orvi::ReportModel::M3500: return std::make_unique<CDlgSettingORVI3500_QUON_Sheet_CAL_REPORT>(parent);
        // Leaves the switch for the return below, so the function returns a dialog on every path.
        case orvi::ReportModel::M3600: break;
    }
    return std::make_unique<CDlgSettingORVI3600_QUON_Sheet_CAL_REPORT>(parent);
}

}  // namespace

void RunCalibrationReport(QWidget* page, orvi::ReportModel model, int device, const CGridCtrl* grid) {
    // The date is fixed here, before the dialog opens, and is not among the texts the user can
    // change.
    const orvi::ReportTexts prepared = orvi::PrepareReportTexts(model, device, orvi::LocalTime(orvi::Now()));
    const int rows = orvi::ReportRowCount(model, device);
    const int cols = orvi::ReportColumnCount(model);

    // The dialog's texts: prepared, then as the user left them.
    auto dialog = MakeReportDialog(model, page);
    dialog->m_strMacNo = Q(prepared.macNo);
    if (model != orvi::ReportModel::M3100) dialog->m_strSerialNo = Q(prepared.serialNo);
    dialog->m_strTester = Q(prepared.tester);
    dialog->m_strChecker = Q(prepared.checker);
    dialog->m_strModel = Q(prepared.model);
    dialog->OnInitDialog();

    orvi::PromptRequest request;
    request.title = "Report";
    request.initial = dialog->AnswerText();
    // A plain pointer is enough for the lambda, because the dialog stays alive until reset()
    // below, after the prompt has returned.
    CCalibrationReportDialog* shown = dialog.get();
    request.dialog = [shown](QWidget*) -> std::optional<QString> {
        if (shown->exec() != QDialog::Accepted) return std::nullopt;
        return shown->AnswerText();
    };
    const std::optional<QString> answer = orvi::Dialogs().Prompt(request, page);
    // Cancel yields no answer and ends the run before any file is touched.
    if (!answer) return;
    // After a real OK the members already hold these texts and this changes nothing. It matters
    // when the prompt is answered without raising the dialog.
    dialog->ApplyAnswer(*answer);

    orvi::ReportTexts texts;
    texts.date = prepared.date;
    texts.macNo = Std(dialog->m_strMacNo);
    texts.serialNo = Std(dialog->m_strSerialNo);
    texts.tester = Std(dialog->m_strTester);
    texts.checker = Std(dialog->m_strChecker);
    texts.model = Std(dialog->m_strModel);
    // Both file names are copied out because the dialog is destroyed before the report is written.
    const QString reportFile = dialog->m_strReportFile;
    const std::string templateFile = Std(dialog->m_strTemplateFile);
    dialog.reset();

    std::vector<orvi::ReportCell> cells = orvi::ReportHeaderCells(model, texts);
    // The grid is read now, after the dialog has closed, so the report carries the values shown at
    // this moment. Without a grid the cells are empty texts.
    const auto block = orvi::ReportGridCells(rows, cols, [grid](int r, int c) {
        return grid != nullptr ? Std(grid->GetItemText(r, c)) : std::string();
    });
    cells.insert(cells.end(), block.begin(), block.end());

    // Either failure shows its message and returns, so only a written report reaches the opener.
    switch (orvi::ExcelTestReport::Write(templateFile, Std(reportFile), cells)) {
        case orvi::ReportResult::CopyFailed: orvi::ShowMessage("파일을 복사하는데 실패 하였습니다.!", page); return;
        case orvi::ReportResult::OpenFailed: orvi::ShowMessage("파일을 엑셀에서 열기를 실패하였습니다 !", page); return;
        case orvi::ReportResult::Written: break;
    }
    if (Opener()) Opener()(reportFile);
}
