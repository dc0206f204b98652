/*
 * Builds and drives a calibration page. OnInitDialog creates the controls, fills them from the
 * member texts, starts the timer and then shapes the grid; after that each tick of the page's own
 * timer has the derived page refresh the grid, and button clicks become requests on the queue. The
 * edits are tied to their members through m_bindings, so typed text reaches the members only when
 * UpdateData(true) runs. ComputeBands has to run before cells are painted, because painting
 * compares against m_bands.
 */
#include "factory/CalibrationPageBase.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <algorithm>

#include "app/AppGlobals.h"
#include "app/DeviceView.h"
#include "comm/DeviceState.h"
#include "comm/Queues.h"
#include "factory/CalibrationReference3600.h"
#include "factory/CalibrationReportDialog.h"
#include "platform/GridCtrl.h"
#include "records/SettingText.h"
#include "platform/Formatting.h"

namespace {

const QColor kWhite(255, 255, 255);
const QColor kAmber(255, 192, 0);

double Real(const QString& s) { return orvi::ParseRealText(s.toStdString()); }
QString Text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Each entry is control, x, y, width and height, in the units that CalDluX and CalDluY convert.
// Paired buttons share an x, the upper at y 39 and the lower at y 57, each 17 high. 1018 and 1034
// are 35 high and span both rows: 39 + 35 and 57 + 17 both end at 74.
const CCalibrationPageBase::Place CCalibrationPageBase::STEP_PLACES_3500[20] = {
    {1018, 0, 39, 48, 35},   {1019, 54, 39, 48, 17},  {1020, 54, 57, 48, 17},  {1022, 104, 39, 48, 17},
    {1023, 104, 57, 48, 17}, {1024, 154, 39, 48, 17}, {1025, 154, 57, 48, 17}, {1026, 204, 39, 48, 17},
    {1027, 204, 57, 48, 17}, {1030, 254, 39, 48, 17}, {1031, 254, 57, 48, 17}, {1032, 304, 39, 48, 17},
    {1033, 304, 57, 48, 17}, {1036, 354, 39, 48, 17}, {1037, 354, 57, 48, 17}, {1038, 404, 39, 48, 17},
    {1039, 404, 57, 48, 17}, {1034, 454, 39, 48, 35}, {1040, 453, 0, 48, 17},  {1041, 453, 19, 48, 17},
};

// Labels run in creation order, two to a column, so label k belongs to column k / 2: "Volt" is
// label 2 and stands in column 1, at x 172. Moving a label means moving its entry in
// AddReferenceEdits too.
const CCalibrationPageBase::ReferenceEdits CCalibrationPageBase::FEEDER_REFERENCE_EDITS = {
    {"Start Feeder Number", "End Feeder Number", "Volt", "A", "Phase", "Error Rate", "Temp #1", "Temp #2"},
    {95, 172, 263, 348},
    1129,
};

// Stores settings only. CreateControls is virtual and a call from this constructor would not reach
// the derived page, so the widgets wait for OnInitDialog. The layout is copied, but its headers
// are a span, so the array behind them must outlive the page.
CCalibrationPageBase::CCalibrationPageBase(CalibrationModel model, int timerId, QWidget* parent,
                                           const GridLayout& grid, int replyTag)
    : CFactoryPage(parent, timerId), m_model(model), m_gridLayout(grid), m_replyTag(replyTag) {}

void CCalibrationPageBase::OnTimer(int id) {
    if (id != m_nTimerId) return;
    RefreshGrid();
    CDeviceView::NotifyRedrawnFrom(this);
    // The grid is refreshed first, so OnReply runs after this tick's values are in. With a
    // negative tag the test stops early and TakeReplyTag is not called.
    if (m_replyTag >= 0 && TakeReplyTag(m_replyTag)) OnReply();
}

void CCalibrationPageBase::SetupGrid() { SetupCalibrationGrid(m_gridLayout); }

QLineEdit* CCalibrationPageBase::AddEdit(int control, const char* label, int x, int y, QString* member,
                                         bool digitsOnly, bool readOnly, const QString& widestText) {
    if (label != nullptr) {
        auto* caption = new QLabel(QString::fromUtf8(label), this);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        const int right = CalDluX(x - 2);
        // Capping the width at right keeps the left edge, right - width, from going below 0. With
        // right at 100 px and a text needing 130, the caption is 100 px wide and starts at 0.
        const int width = std::min(right, std::max(CalDluX(60), caption->fontMetrics().horizontalAdvance(caption->text()) + 2));
        caption->setGeometry(right - width, CalDluY(y), width, CalDluY(14));
    }
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString("IDC_EDIT_%1").arg(control));
    edit->setAlignment(Qt::AlignRight);
    edit->setReadOnly(readOnly);
    // The pattern also accepts an empty text, and a validator restrains typing, not setText, so a
    // digits-only edit can still hand an empty string to OnWrite.
    if (digitsOnly) edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
    // The frame and the 2 px a line edit keeps free on each side of its text.
    const int padding = 2 * edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) + 2 * 2;
    // An empty widestText measures 0 px, which normally leaves the minimum of 40 units in force.
    const int width = std::max(CalDluX(40), edit->fontMetrics().horizontalAdvance(widestText) + padding);
    edit->setGeometry(CalDluX(x), CalDluY(y), width, CalDluY(14));
    m_edits[control] = edit;
    // The binding keeps the address, not the text, so *member must live as long as the page uses
    // its edits.
    m_bindings.emplace_back(edit, member);
    return edit;
}

void CCalibrationPageBase::AddReferenceEdits(const ReferenceEdits& e, QString* sixth) {
    // Remembered for OnWrite, which sends this text as the last value of the block and does
    // nothing while the pointer is null.
    m_sixth = sixth;
    // In creation order, down each column: the upper edit at y 6, the lower at 23.
    const struct {
        int control;
        QString* member;
        bool digitsOnly;
    } edits[8] = {
        {1107, &m_strStartNumber, true}, {1108, &m_strEndNumber, true}, {1109, &m_strVolt, true},
        {1110, &m_strCurrent, false},    {1114, &m_strPhase, false},    {1111, &m_strErrorRate, false},
        {1128, &m_strTemp1, false},      {e.sixthControl, sixth, false},
    };
    // k / 2 picks the column and k % 2 the row. For k = 5 that is column 2 and y 23, so Error Rate
    // stands at x 263 below Phase in the feeder layout.
    for (int k = 0; k < 8; ++k)
        AddEdit(edits[k].control, e.labels[k], e.columns[k / 2], k % 2 == 0 ? 6 : 23, edits[k].member,
                edits[k].digitsOnly);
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
        // A control without a calibration step is passed over and gets no button, so Button()
        // returns null for it.
        if (step == nullptr) continue;
        const char* caption = m_model == CalibrationModel::M3600 ? step->szCaption3600 : step->szCaption;
        QPushButton* button = AddButton(p.control, QString::fromLatin1(caption), p.x, p.y, p.w, p.h);
        // The lambda outlives the loop, so it captures a copy of the number and not the reference
        // p.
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

// Belongs in CreateControls, ahead of SetupGrid, because the grid methods here dereference
// m_gridCalibration.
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

// Text is copied as it stands in both directions. Towards the edits, one that already shows its
// member's text is left alone, because setText would move the cursor and drop the selection.
void CCalibrationPageBase::UpdateData(bool saveAndValidate) {
    for (const auto& [edit, member] : m_bindings) {
        if (saveAndValidate)
            *member = edit->text();
        else if (edit->text() != *member)
            edit->setText(*member);
    }
}

void CCalibrationPageBase::OnInitDialog() {
    // A repeated call must not create a second set of controls and bindings.
    if (m_bInitialised) return;
    CreateControls();
    UpdateData(false);
    StartTimer();
    SetupGrid();
    AfterSetup();
    m_bInitialised = 1;
}

void CCalibrationPageBase::OnReport() {
    // The 3100 and 3500 report the device selected in the tree, the 3600 its own
    // device; the rows come from this page's grid.
    switch (m_model) {
    case CalibrationModel::M3600:
        RunCalibrationReport(this, orvi::ReportModel::M3600, m_nDevice, m_gridCalibration);
        break;
    case CalibrationModel::M3500:
        RunCalibrationReport(this, orvi::ReportModel::M3500, g_nSelectDevice, m_gridCalibration);
        break;
    case CalibrationModel::M3100:
        RunCalibrationReport(this, orvi::ReportModel::M3100, g_nSelectDevice, m_gridCalibration);
        break;
    }
}

void CCalibrationPageBase::OnCalibrationStep(int control) {
    // When the model has no request for this control the result is empty and nothing is queued.
    if (const auto request = MakeCalibrationStepRequest(m_model, control)) QueueRequest(*request);
}

// Works on the members, so newly typed references count only after UpdateData(true), which OnWrite
// performs. The error rate is passed before the phase, unlike the order of the edits on the page.
void CCalibrationPageBase::ComputeBands() {
    m_bands = ComputeCalibrationBands(Real(m_strVolt), Real(m_strCurrent), Real(m_strErrorRate), Real(m_strPhase));
}

// Judges the text in the cell, not the raw register value, so the cell must be filled before it is
// painted. The number is narrowed to single precision to match the band's floats.
void CCalibrationPageBase::PaintAgainstBand(int row, int col, const float band[2]) {
    const float x = ToSingle(Real(m_gridCalibration->GetItemText(row, col)));
    m_gridCalibration->SetItemBkColour(row, col, InBand(band, x) ? kWhite : kAmber);
}

// PaintPhaseRow later recolours columns 1 to 5 only, so a page that includes column 6 here has to
// reset that column's colour itself.
void CCalibrationPageBase::ShowOffline(int rows, int cols) {
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c) {
            m_gridCalibration->SetItemBkColour(r, c, kAmber);
            m_gridCalibration->SetItemText(r, c, "---");
        }
    m_gridCalibration->Refresh();
}

void CCalibrationPageBase::SetupCalibrationGrid(const GridLayout& layout) {
    CGridCtrl* grid = m_gridCalibration;
    const int columns = static_cast<int>(layout.headers.size());
    grid->setFont(font());
    grid->AutoSize();
    grid->SetGridBkColor(kWhite);
    // layout.rows counts data rows only; the extra one is the heading in row 0.
    grid->SetRowCount(layout.rows + 1);
    grid->SetColumnCount(columns);
    grid->SetFixedRowCount(1);
    grid->SetFixedColumnCount(1);
    for (int c = 0; c < columns; ++c) {
        grid->SetItemText(0, c, QString::fromLatin1(layout.headers[static_cast<size_t>(c)]));
        grid->SetItemFormat(0, c, grid->GetItemFormat(0, c) | DT_CENTER);
        grid->SetColumnWidth(c, c == 0 ? 120 : layout.dataColumnWidth);
    }
    static const char* const inputs[3] = {"INPUT R", "INPUT S", "INPUT T"};
    // inputs has three names, so inputRows must not exceed 3. With inputRows 3, row 3 reads "INPUT
    // T" and row 4 becomes "#1 Feeder", since 4 - 3 = 1.
    for (int r = 1; r <= layout.rows; ++r) {
        grid->SetItemText(r, 0, r <= layout.inputRows ? QString::fromLatin1(inputs[r - 1])
                                                      : QString("#%1 Feeder").arg(r - layout.inputRows));
        grid->SetItemFormat(r, 0, grid->GetItemFormat(r, 0) | DT_CENTER);
    }
    grid->AutoSize();
    // The extra width is added to what the auto-size arrived at, so this loop has to come after it
    // and after all texts are set.
    for (int c = 0; c < columns; ++c) grid->SetColumnWidth(c, grid->GetColumnWidth(c) + layout.extraWidth);
    grid->Refresh();
}

// v, i and angle count hundredths, so 22000 stands for 220 V, while the three powers are whole and
// may be negative. Only texts are set here; PaintPhaseRow reads them back and must follow.
void CCalibrationPageBase::ShowPhaseRow(int row, uint32_t v, uint32_t i, int32_t w, int32_t var, int32_t va,
                                        uint16_t angle) {
    CGridCtrl* grid = m_gridCalibration;
    grid->SetItemText(row, 1, Text(orvi::FormatHundredths(v)));
    grid->SetItemText(row, 2, Text(orvi::FormatHundredths(i)));
    grid->SetItemText(row, 3, Text(orvi::FormatInteger(w)));
    grid->SetItemText(row, 4, Text(orvi::FormatInteger(var)));
    grid->SetItemText(row, 5, Text(orvi::FormatInteger(va)));
    grid->SetItemText(row, 6, Text(orvi::FormatHundredths(angle)));
}

void CCalibrationPageBase::PaintPhaseRow(int row) {
    // The order mirrors the columns of ShowPhaseRow: column 4, Var, is checked against bands[3],
    // the reactive band. The phase angle in column 6 has no band here.
    const float* bands[] = {m_bands.volt, m_bands.current, m_bands.active, m_bands.reactive, m_bands.apparent};
    for (int c = 1; c <= 5; ++c) PaintAgainstBand(row, c, bands[c - 1]);
}

void CCalibrationPageBase::OnWrite() {
    if (m_sixth == nullptr) return;
    UpdateData(true);
    // Changes only an edit that differs from its member after the save, which can happen when two
    // edits are bound to the same member.
    UpdateData(false);
    // The 3600 text structure holds string views, so these strings need names that live until the
    // block is built. Phase and Error Rate are not sent; they only feed ComputeBands.
    const std::string start = m_strStartNumber.toStdString(), end = m_strEndNumber.toStdString(),
                      volt = m_strVolt.toStdString(), current = m_strCurrent.toStdString(),
                      temp = m_strTemp1.toStdString(), last = m_sixth->toStdString();
    RequestRecord request;
    switch (m_model) {
    case CalibrationModel::M3600:
        request = MakeQuietBlockWrite(CMD_WRITE_MULTI_SWAP, CAL3600_REFERENCE_START,
                                      BuildCalibrationReferenceBlock3600({start, end, volt, current, temp, last}));
        break;
    case CalibrationModel::M3500:
        request = MakeQuietBlockWrite(CMD_WRITE_MULTI_20K, CAL3500_REFERENCE_START,
                                      BuildCalibrationReferenceBlock({start, end, volt, current, temp, last}));
        break;
    case CalibrationModel::M3100:
        request = MakeQuietBlockWrite(CMD_WRITE_MULTI_10K, CAL3100_REFERENCE_START,
                                      BuildCalibrationReferenceBlock({start, end, volt, current, temp, last}));
        break;
    }
    QueueRequest(request);
}
