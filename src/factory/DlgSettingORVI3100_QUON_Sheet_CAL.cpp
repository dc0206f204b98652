/*
 * Shows a 3100's live values from the register image and paints them against tolerance bands.
 * CreateControls places the edits, buttons and grid; RefreshGrid then pulls the edits into the
 * members, rewrites the status strings, computes the bands and fills the rows. An offline device
 * still gets its status fields updated, but its grid takes the offline display instead of values.
 */
#include "factory/DlgSettingORVI3100_QUON_Sheet_CAL.h"

#include <QPushButton>
#include <cstdio>

#include "comm/DeviceState.h"
#include "comm/Queues.h"
#include "platform/GridCtrl.h"
#include "platform/Formatting.h"
#include "records/RecordConverters.h"

namespace {

constexpr int TIMER_CALIBRATION_3100 = 9461;
constexpr int FEEDERS = 99;
// Input phases take rows 1 to 3 and feeder i takes row i + 4, so the last feeder, i = 98, lands in
// row 102, which equals ROWS.
constexpr int ROWS = 3 + FEEDERS;  // data rows
constexpr int GRID_COLUMNS = std::size(CCalibrationPageBase::PHASE_HEADERS);

QString Text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

CDlgSettingORVI3100_QUON_Sheet_CAL::CDlgSettingORVI3100_QUON_Sheet_CAL(QWidget* parent)
    : CCalibrationPageBase(CalibrationModel::M3100, TIMER_CALIBRATION_3100, parent,
                           {PHASE_HEADERS, 140, 30, ROWS, 3}) {
    setObjectName("CDlgSettingORVI3100_QUON_Sheet_CAL");
}

void CDlgSettingORVI3100_QUON_Sheet_CAL::CreateControls() {
    AddReferenceEdits(FEEDER_REFERENCE_EDITS, &m_strTemp2);

    AddStepButtons(STEP_PLACES_3500);
    AddWriteAndReport({IDC_CAL_WRITE, 398, 0, 48, 35}, {IDC_CAL_REPORT, 508, 0, 40, 73});

    // Status fields right of REPORT: Temp, Freq, Ver., LeakCur at x 594; DI 1..4 at x 659.
    AddEdit(1130, "Temp", 594, 2, &m_strTemp, false, true);
    AddEdit(1135, "Freq", 594, 19, &m_strFreq, false, true);
    AddEdit(1136, "Ver.", 594, 36, &m_strVersion, false, true);
    AddEdit(1137, "LeakCur", 594, 53, &m_strLeakCur, false, true);
    AddEdit(1131, "DI 1", 659, 2, &m_strDi1, false, true);
    AddEdit(1132, "DI 2", 659, 19, &m_strDi2, false, true);
    AddEdit(1133, "DI 3", 659, 36, &m_strDi3, false, true);
    AddEdit(1134, "DI 4", 659, 53, &m_strDi4, false, true);

    CreateGrid(697);
}

// Changes the strings only: RefreshGrid calls UpdateData(true) before this, so old edit text can't
// overwrite the new values, and UpdateData(false) afterwards to show them.
void CDlgSettingORVI3100_QUON_Sheet_CAL::ShowStatusFields() {
    const int device = ClampDeviceIndex(m_nDevice);
    const auto status = CopyBlock<120>(device, 0);
    // The cast keeps temperatures below zero negative: 0xFFF6 becomes -10 tenths, not 65526.
    m_strTemp = Text(orvi::FormatTenths(static_cast<int16_t>(status[8]))) + QString::fromUtf8(" ℃");
    QString* inputs[4] = {&m_strDi1, &m_strDi2, &m_strDi3, &m_strDi4};
    // Bit 0 is DI 1 and bit 3 is DI 4; a register value of 5 gives ON, OFF, ON, OFF.
    for (int bit = 0; bit < 4; ++bit) *inputs[bit] = (status[16] >> bit & 1) ? "ON" : "OFF";
    m_strFreq = Text(orvi::FormatScaled(status[10], 100, 1)) + " Hz";
    int major = status[11] >> 8;
    // The high byte is the major number and the low byte the minor: 0x0203 reads "2.03". A high
    // byte of 0xF7 is shown as 0, so 0xF705 reads "0.05".
    if (major == 0xF7) major = 0;
    char version[16];
    std::snprintf(version, sizeof version, "%d.%02d", major, status[11] & 0xFF);
    m_strVersion = QString::fromLatin1(version);
}

void CDlgSettingORVI3100_QUON_Sheet_CAL::RefreshGrid() {
    if (m_gridCalibration == nullptr) return;
    const int device = ClampDeviceIndex(m_nDevice);
    UpdateData(true);
    ShowStatusFields();
    const Input3100Record input = ReadRecord(Decode3100Block, device, REG_3100_INPUT_BLOCK);
    m_strLeakCur = Text(orvi::FormatInteger(input.neutralCurrent));

    if (g_nConnectState[device].load(std::memory_order_relaxed) == CONN_OFFLINE) {
        ShowOffline(ROWS, GRID_COLUMNS - 1);
        // Needed on this early return as well, because the status strings above have already
        // changed.
        UpdateData(false);
        return;
    }

    ComputeBands();
    for (int g = 0; g < 3; ++g) {
        const Input3100Phase& p = input.phases[g];
        ShowPhaseRow(g + 1, p.vp, p.current, p.w, p.var, p.va, p.phaseAngle);
        PaintPhaseRow(g + 1);
    }
    for (int i = 0; i < FEEDERS; ++i) {
        const Feeder3100Phase& p = ReadRecord(SwapFeeder3100Record, device, Feeder3100FirstRegister(i)).phases[0];
        ShowPhaseRow(i + 4, p.voltage, p.current, p.w, p.var, p.va, p.phaseAngle);
        PaintPhaseRow(i + 4);
    }
    m_gridCalibration->Refresh();
    UpdateData(false);
}
