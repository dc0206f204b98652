/*
 * Builds and repaints a calibration form for one of two meter families; the model passed at
 * construction decides the tables, captions, grid size and register layout. A CCalibrationView
 * owns one CCalibrationViewForm, gives it the device number, initialises it and then passes size
 * changes on. RefreshGrid turns the register image of the form's device into text, three rows per
 * chip, and paints each row against freshly computed bands. Step buttons run the other way,
 * through OnStepButton into the shared step handling or straight into the device's request queue.
 */
#include "factory/DlgCalibrationORVI.h"

#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>

#include "app/ViewKinds.h"
#include "comm/ByteOrder.h"
#include "comm/DeviceState.h"
#include "comm/GuardWord.h"
#include "comm/Queues.h"
#include "factory/CalibrationReference3600.h"
#include "platform/GridCtrl.h"
#include "platform/Formatting.h"
#include "records/RecordConverters.h"

namespace {

const QColor kWhite(255, 255, 255);

constexpr int FEEDER_3500_START = 2420;
// Distance from one chip's record to the next: chip 2, counted from 0, starts at 2420 + 2 * 64 =
// 2548.
constexpr int FEEDER_3500_REGISTERS = 64;
constexpr int CHIP_3600_REGISTERS = 90;
constexpr int ROW_HEIGHT = 32;

// Register offsets of the R phase of each data column in a 3600 chip block; S and
// T follow two and four registers later.
constexpr int OFFSET_3600[8] = {0, 2, 16, 48, 56, 64, 42, 10};

QString Text(const std::string& s) { return QString::fromStdString(s); }

// Buttons the 3600 view has but its template hides: the 3500 registers, each
// written with the guard word.
bool IsHidden3600Step(int control) {
    // 1034 lies between the two ranges and is a visible button, so it must stay out; OnStepButton
    // would otherwise send the guard word in place of the normal step.
    return (control >= 1030 && control <= 1033) || (control >= 1036 && control <= 1039);
}

}  // namespace

CCalibrationViewForm::CCalibrationViewForm(CalibrationModel model, QWidget* parent)
    : CCalibrationPageBase(model, TIMER_CALIBRATION_VIEW, parent) {
    setObjectName("CCalibrationViewForm");
    m_timer.setInterval(CALIBRATION_VIEW_PERIOD_MS);
}

int CCalibrationViewForm::Chips() const {
    return m_model == CalibrationModel::M3600 ? CALIBRATION_VIEW_CHIPS_3600 : CALIBRATION_VIEW_CHIPS_3500;
}

// Counts the label column too, so a phase has six values on the 3500 and seven on the 3600.
// Changing the 8 also means changing headers3600, OFFSET_3600 and the loop in FillChip3600.
int CCalibrationViewForm::Columns() const { return m_model == CalibrationModel::M3600 ? 8 : 7; }

void CCalibrationViewForm::CreateControls() {
    const bool is3600 = m_model == CalibrationModel::M3600;
    static const ReferenceEdits reference3500 = {
        {"Start Chip Number", "End Chip Number", "Volt", "A", "Phase", "Error Rate", "Temp #1", "Temp #2"},
        {95, 172, 263, 348},
        1129,
    };
    // The 3600's sixth value is In; its Temp #2 edit stays, hidden, at the same place.
    static const ReferenceEdits reference3600 = {
        {"Start Chip Number", "End Chip Number", "Volt", "A", "Phase", "Error Rate", "Temp", "In"},
        {95, 172, 263, 348},
        1130,
    };
    if (is3600) {
        AddReferenceEdits(reference3600, &m_strIn);
        AddEdit(1129, nullptr, 348, 23, &m_strTemp2, false)->hide();
    } else {
        AddReferenceEdits(reference3500, &m_strTemp2);
    }

    static const Place steps3600[] = {
        {1018, 12, 39, 48, 35},  {1019, 86, 39, 48, 17},  {1020, 86, 58, 48, 17},  {1022, 144, 39, 48, 17},
        {1023, 144, 58, 48, 17}, {1024, 256, 39, 48, 17}, {1025, 256, 58, 48, 17}, {1026, 314, 39, 48, 17},
        {1027, 314, 58, 48, 17}, {1028, 389, 39, 48, 17}, {1029, 389, 58, 48, 17}, {1034, 440, 40, 48, 35},
        {1040, 440, 1, 48, 17},  {1041, 440, 20, 48, 17},  {1030, 0, 0, 48, 17},   {1031, 0, 0, 48, 17},
        {1032, 0, 0, 48, 17},    {1033, 0, 0, 48, 17},    {1036, 0, 0, 48, 17},    {1037, 0, 0, 48, 17},
        {1038, 0, 0, 48, 17},    {1039, 0, 0, 48, 17},
    };
    // The casts give the conditional operator one common type, so a single loop can lay out either
    // family's table.
    const std::span<const Place> places = is3600 ? std::span<const Place>(steps3600) : std::span<const Place>(STEP_PLACES_3500);
    for (const Place& p : places) {
        const CalibrationStep* step = FindCalibrationStep(p.control);
        // A control id missing from the step table gets no button, and the rest of the layout goes
        // on.
        if (step == nullptr) continue;
        QString caption = QString::fromLatin1(is3600 ? step->szCaption3600 : step->szCaption);
        if (is3600) {
            switch (p.control) {
                case 1024: caption = "Ph Cali"; break;
                case 1025: caption = "Ph Init"; break;
                case 1026: caption = "NTC Cali"; break;
                case 1027: caption = "NTC Init"; break;
                default: break;
            }
        }
        QPushButton* button = AddButton(p.control, caption, p.x, p.y, p.w, p.h);
        // Hidden buttons are still created and connected. The 0, 0 in their table rows has no
        // visible effect, while a click triggered from code would still reach OnStepButton.
        if (is3600 && IsHidden3600Step(p.control)) button->hide();
        // The lambda runs long after this loop has ended, so it holds its own copy of the id.
        const int control = p.control;
        connect(button, &QPushButton::clicked, this, [this, control] { OnStepButton(control); });
    }
    connect(AddButton(IDC_CAL_WRITE, "WRITE", is3600 ? 390 : 398, is3600 ? 2 : 0, 48, 35), &QPushButton::clicked,
            this, [this] { OnWrite(); });
    CreateGrid(538);
}

// Lays out a header row and three rows per chip: 3 * 54 + 1 = 163 rows for the 3500, 3 * 72 + 1 =
// 217 for the 3600. The counts are set first because the loops below address cells up to them.
void CCalibrationViewForm::SetupGrid() {
    CGridCtrl* grid = m_gridCalibration;
    const int cols = Columns();
    const int rows = 3 * Chips() + 1;
    grid->setFont(font());
    grid->SetGridBkColor(kWhite);
    grid->SetRowCount(rows);
    grid->SetColumnCount(cols);
    grid->SetFixedRowCount(1);
    grid->SetFixedColumnCount(1);
    static const char* const headers3600[] = {"Number", "V", "I", "W", "Var", "VA", "Cur Phase", "V Phase"};
    const char* const* headers = m_model == CalibrationModel::M3600 ? headers3600 : PHASE_HEADERS;
    for (int c = 0; c < cols; ++c) {
        grid->SetItemText(0, c, QString::fromLatin1(headers[c]));
        grid->SetItemFormat(0, c, grid->GetItemFormat(0, c) | DT_CENTER);
        grid->SetColumnWidth(c, c == 0 ? 120 : 100);
    }
    static const char phases[3] = {'R', 'S', 'T'};
    for (int r = 1; r < rows; ++r) {
        // Row 5 gives (5 - 1) / 3 + 1 = 2 and (5 - 1) % 3 = 1, hence "#2 S". The fill methods use
        // the inverse, 3 * chip + 1 + phase, with chips counted from 0.
        grid->SetItemText(r, 0, QString("#%1 %2").arg((r - 1) / 3 + 1).arg(QChar(phases[(r - 1) % 3])));
        grid->SetItemFormat(r, 0, grid->GetItemFormat(r, 0) | DT_CENTER);
    }
    for (int r = 0; r < rows; ++r) grid->SetRowHeight(r, ROW_HEIGHT);
    // Widens what was set above, to 150 for the label column and 130 for the value columns.
    for (int c = 0; c < cols; ++c) grid->SetColumnWidth(c, grid->GetColumnWidth(c) + 30);
    grid->Refresh();
}

void CCalibrationViewForm::RefreshGrid() {
    if (m_gridCalibration == nullptr) return;
    const int device = ClampDeviceIndex(m_nDevice);
    // The index is clamped first because it selects an element of g_nConnectState. The relaxed
    // load yields the state alone and gives no ordering for the register reads that follow.
    if (g_nConnectState[device].load(std::memory_order_relaxed) == CONN_OFFLINE) {
        // Covers the data cells only, 162 rows by 6 columns on the 3500 and 216 by 7 on the 3600;
        // the image is not read in this case.
        ShowOffline(3 * Chips(), Columns() - 1);
        return;
    }
    // The order matters: edits are taken over before the bands are computed, and the bands stand
    // before a row is painted, so a changed reference value takes effect in this same pass.
    UpdateData(true);
    ComputeBands();
    for (int k = 0; k < Chips(); ++k) {
        if (m_model == CalibrationModel::M3600)
            FillChip3600(device, k);
        else
            FillChip3500(device, k);
        for (int r = 3 * k + 1; r <= 3 * k + 3; ++r) PaintPhaseRow(r);
    }
    UpdateData(false);
    m_gridCalibration->Refresh();
}

void CCalibrationViewForm::FillChip3500(int device, int chip) {
    const Feeder3500Record rec = ReadRecord(SwapFeeder3500Record, device, FEEDER_3500_START + FEEDER_3500_REGISTERS * chip);
    for (int ph = 0; ph < 3; ++ph) {
        const Feeder3500Phase& p = rec.phases[ph];
        // The values are passed in column order, so they have to follow the headers from column 1
        // on.
        ShowPhaseRow(3 * chip + 1 + ph, p.voltage, p.current, p.w, p.var, p.va, p.phaseAngle);
    }
}

// Copies a chip's 90 registers once and picks the values out by offset, where FillChip3500 uses a
// typed record. VA (column 5) of phase T starts at 64 + 2 * 2 = 68 and takes two registers, low
// word first.
void CCalibrationViewForm::FillChip3600(int device, int chip) {
    LowWordFirstBlock<CHIP_3600_REGISTERS> block;
    block.regs = CopyBlock<CHIP_3600_REGISTERS>(device, Feeder3600FirstRegister(chip));
    for (int ph = 0; ph < 3; ++ph) {
        const int r = 3 * chip + 1 + ph;
        // Column 0 holds the phase label; entry 0 of OFFSET_3600 only keeps the indices in line
        // with the columns.
        for (int c = 1; c < 8; ++c)
            m_gridCalibration->SetItemText(r, c, Text(orvi::FormatFixed(block.Float(OFFSET_3600[c] + 2 * ph), 2)));
    }
}

// The hidden 3600 buttons bypass OnCalibrationStep and write one guard word to the register that
// the step table lists for the 3500. A control without a table entry sends nothing.
void CCalibrationViewForm::OnStepButton(int control) {
    if (m_model != CalibrationModel::M3600 || !IsHidden3600Step(control)) {
        OnCalibrationStep(control);
        return;
    }
    const CalibrationStep* step = FindCalibrationStep(control);
    if (step == nullptr) return;
    const uint16_t word = SwapWord(GuardWord());
    g_RequestQueue[ClampDeviceIndex(m_nDevice)].PushRequest(
        MakeQuietBlockWrite(CMD_WRITE_MULTI_SWAP, step->m3500.nRegister, std::span<const uint16_t>(&word, 1)));
}

// The left edge is read back from the grid, so repeated resizes leave it in place. A height below
// 160 gives a grid height of 0, not a negative one.
void CCalibrationViewForm::PlaceGrid(int width, int height) {
    if (m_gridCalibration == nullptr) return;
    const int left = m_gridCalibration->x();
    m_gridCalibration->setGeometry(left, CALIBRATION_VIEW_GRID_TOP, std::max(0, width - left),
                                   std::max(0, height - CALIBRATION_VIEW_GRID_TOP));
}

CCalibrationView::CCalibrationView(int viewKind, CalibrationModel model, QWidget* parent)
    : CDeviceView(viewKind, parent) {
    m_form = new CCalibrationViewForm(model, this);
    // The form works with its own m_nDevice, so the number is handed over before OnInitDialog
    // starts it up.
    m_form->m_nDevice = m_nDevice;
    m_form->OnInitDialog();
    resize(CalDluX(539), CalDluY(314));
    m_form->setGeometry(rect());
    // Set last: resizeEvent relies on this flag to leave m_form alone while it is null or half
    // built.
    m_bInitialised = 1;
}

// The form is a child widget of the view, so Qt deletes it together with its parent.
CCalibrationView::~CCalibrationView() = default;

void CCalibrationView::resizeEvent(QResizeEvent* event) {
    CDeviceView::resizeEvent(event);
    if (!m_bInitialised) return;
    m_form->setGeometry(rect());
    m_form->PlaceGrid(width(), height());
}

CDlgCalibrationORVI3500::CDlgCalibrationORVI3500(QWidget* parent)
    : CCalibrationView(VIEW_CALIB_3500, CalibrationModel::M3500, parent) {
    setObjectName("CDlgCalibrationORVI3500");
}

CDlgCalibrationORVI3600::CDlgCalibrationORVI3600(QWidget* parent)
    : CCalibrationView(VIEW_CALIB_3600, CalibrationModel::M3600, parent) {
    setObjectName("CDlgCalibrationORVI3600");
}
