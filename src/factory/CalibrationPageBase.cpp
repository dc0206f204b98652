#include "factory/CalibrationPageBase.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "app/AppGlobals.h"
#include "comm/DeviceState.h"
#include "comm/Queues.h"
#include "factory/CalibrationReportDialog.h"
#include "factory/DlgSettingORVI3500_QUON_Sheet_CAL.h"
#include "platform/GridCtrl.h"
#include "settings/SettingText.h"

namespace {

const QColor kWhite(255, 255, 255);
const QColor kAmber(255, 192, 0);

double Real(const QString& s) { return orvi::ParseRealText(s.toStdString()); }

}  // namespace

CCalibrationPageBase::CCalibrationPageBase(CalibrationModel model, int timerId, QWidget* parent)
    : QWidget(parent), m_model(model), m_nTimerId(timerId) {
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(m_nTimerId); });
}

CCalibrationPageBase::~CCalibrationPageBase() { m_timer.stop(); }

QLineEdit* CCalibrationPageBase::AddEdit(int control, const char* label, int x, int y, QString* member,
                                         bool digitsOnly, bool readOnly) {
    if (label != nullptr) {
        auto* caption = new QLabel(QString::fromUtf8(label), this);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        caption->setGeometry(CalDluX(x - 62), CalDluY(y), CalDluX(60), CalDluY(14));
    }
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString("IDC_EDIT_%1").arg(control));
    edit->setAlignment(Qt::AlignRight);
    edit->setReadOnly(readOnly);
    if (digitsOnly) edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
    edit->setGeometry(CalDluX(x), CalDluY(y), CalDluX(40), CalDluY(14));
    m_edits[control] = edit;
    m_bindings.emplace_back(edit, member);
    return edit;
}

QPushButton* CCalibrationPageBase::AddButton(int control, const QString& caption, int x, int y, int w, int h) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(QString("IDC_BUTTON_%1").arg(control));
    button->setGeometry(CalDluX(x), CalDluY(y), CalDluX(w), CalDluY(h));
    m_buttons[control] = button;
    return button;
}

void CCalibrationPageBase::AddStepButtons(std::span<const Place> places) {
    for (const Place& p : places) {
        const CalibrationStep* step = FindCalibrationStep(p.control);
        if (step == nullptr) continue;
        const char* caption = m_model == CalibrationModel::M3600 ? step->szCaption3600 : step->szCaption;
        QPushButton* button = AddButton(p.control, QString::fromLatin1(caption), p.x, p.y, p.w, p.h);
        const int control = p.control;
        connect(button, &QPushButton::clicked, this, [this, control] { OnCalibrationStep(control); });
    }
}

void CCalibrationPageBase::AddWriteAndReport(const Place& write, const Place& report) {
    connect(AddButton(IDC_CAL_WRITE, "WRITE", write.x, write.y, write.w, write.h), &QPushButton::clicked, this,
            [this] { OnWrite(); });
    connect(AddButton(IDC_CAL_REPORT, "REPORT", report.x, report.y, report.w, report.h), &QPushButton::clicked,
            this, [this] { OnReport(); });
}

void CCalibrationPageBase::CreateGrid(int widthDlu) {
    m_gridCalibration = new CGridCtrl(this);
    m_gridCalibration->setObjectName("IDC_GRID_CALIBRATION");
    m_gridCalibration->setGeometry(0, CalDluY(80), CalDluX(widthDlu), CalDluY(233));
}

QPushButton* CCalibrationPageBase::Button(int control) const {
    const auto it = m_buttons.find(control);
    return it == m_buttons.end() ? nullptr : it->second;
}

QLineEdit* CCalibrationPageBase::Edit(int control) const {
    const auto it = m_edits.find(control);
    return it == m_edits.end() ? nullptr : it->second;
}

void CCalibrationPageBase::UpdateData(bool saveAndValidate) {
    for (const auto& [edit, member] : m_bindings) {
        if (saveAndValidate)
            *member = edit->text();
        else if (edit->text() != *member)
            edit->setText(*member);
    }
}

void CCalibrationPageBase::OnInitDialog() {
    if (m_bInitialised) return;
    CreateControls();
    UpdateData(false);
    m_timer.start();
    SetupGrid();
    m_bInitialised = 1;
}

void CCalibrationPageBase::OnReport() {
    // The 3100 reports the device selected in the tree, the 3600 its own device.
    if (m_model == CalibrationModel::M3600)
        RunCalibrationReport(this, orvi::ReportModel::M3600, m_nDevice, m_gridCalibration);
    else
        RunCalibrationReport(this, orvi::ReportModel::M3100, g_nSelectDevice, m_gridCalibration);
}

void CCalibrationPageBase::OnCalibrationStep(int control) {
    if (const auto request = MakeCalibrationStepRequest(m_model, control))
        g_RequestQueue[ClampDeviceIndex(m_nDevice)].PushRequest(*request);
}

void CCalibrationPageBase::ComputeBands() {
    m_bands = ComputeCalibrationBands(Real(m_strVolt), Real(m_strCurrent), Real(m_strErrorRate), Real(m_strPhase));
}

void CCalibrationPageBase::PaintAgainstBand(int row, int col, const float band[2]) {
    const float x = ToSingle(Real(m_gridCalibration->GetItemText(row, col)));
    m_gridCalibration->SetItemBkColour(row, col, InBand(band, x) ? kWhite : kAmber);
}

void CCalibrationPageBase::ShowOffline(int rows, int cols) {
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            m_gridCalibration->SetItemBkColour(r, c, kAmber);
            m_gridCalibration->SetItemText(r, c, "---");
        }
    m_gridCalibration->Refresh();
}
