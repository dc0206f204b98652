/*
 * Shows eight float values for each of the 72 feeders, decoded straight from register blocks
 * instead of through a record converter. CreateControls lays out the 3600's own edits and step
 * buttons. RefreshGrid reads the edits, decodes the two read-only fields from the head of the
 * image, computes the bands, then fills and paints the grid. The column tables drive that last
 * step, so headers, offsets and bands must stay in the same column order.
 */
#include "factory/DlgSettingORVI3600_QUON_Sheet_CAL.h"

#include "comm/DeviceState.h"
#include "comm/Queues.h"
#include "factory/CalibrationReference3600.h"
#include "platform/GridCtrl.h"
#include "platform/Formatting.h"
#include "records/RecordConverters.h"

namespace {

constexpr int TIMER_CALIBRATION_3600 = 9451;
constexpr int FEEDERS = 72;
constexpr int REPLY_TAG = 62;  // no request carries it: the timer only clears it
// The header count sets GRID_COLUMNS, which also sizes the offset table below. A new column needs
// an offset there, and one among the first six shifts the band table in RefreshGrid as well.
constexpr const char* HEADERS[] = {"Number", "V", "I", "In", "W", "Var", "VA", "Cur Phase", "V Phase"};
constexpr int GRID_COLUMNS = std::size(HEADERS);
// A float takes two registers, so an offset may be at most 88; the highest in use, 80 for In,
// reads registers 80 and 81.
constexpr int FEEDER_REGISTERS = 90;

// Register offset of each data column in a feeder block.
constexpr int COLUMN_OFFSET[GRID_COLUMNS] = {0, 2, 16, 80, 48, 56, 64, 42, 10};

QString Float2(float value) { return QString::fromStdString(orvi::FormatFixed(value, 2)); }

}  // namespace

CDlgSettingORVI3600_QUON_Sheet_CAL::CDlgSettingORVI3600_QUON_Sheet_CAL(QWidget* parent)
    : CCalibrationPageBase(CalibrationModel::M3600, TIMER_CALIBRATION_3600, parent,
                           {HEADERS, 100, 30, FEEDERS, 0}, REPLY_TAG) {
    setObjectName("CDlgSettingORVI3600_QUON_Sheet_CAL");
}

void CDlgSettingORVI3600_QUON_Sheet_CAL::CreateControls() {
    static const ReferenceEdits reference = {
        {"Start Chip Number", "End Chip Number", "Volt", "A", "Phase", "Error Rate", "Temp", "In"},
        {103, 180, 271, 350},
        1130,
    };
    AddReferenceEdits(reference, &m_strIn);
    AddEdit(1131, nullptr, 558, 4, &m_strAuxValue, false, true);
    AddEdit(1132, nullptr, 558, 20, &m_strDi, false, true);

    static const Place steps[] = {
        {1018, 12, 39, 48, 35},  {1019, 86, 39, 48, 17},  {1020, 86, 58, 48, 17},  {1022, 144, 39, 48, 17},
        {1023, 144, 58, 48, 17}, {1035, 200, 39, 48, 17}, {1042, 200, 58, 48, 17}, {1024, 256, 39, 48, 17},
        {1025, 256, 58, 48, 17}, {1026, 314, 39, 48, 17}, {1027, 314, 58, 48, 17}, {1028, 389, 39, 48, 17},
        {1029, 389, 58, 48, 17}, {1034, 440, 40, 48, 35}, {1040, 440, 1, 48, 17},  {1041, 440, 20, 48, 17},
    };
    AddStepButtons(steps);
    AddWriteAndReport({IDC_CAL_WRITE, 390, 2, 48, 35}, {IDC_CAL_REPORT, 493, 0, 40, 73});
    CreateGrid(630);
}

void CDlgSettingORVI3600_QUON_Sheet_CAL::RefreshGrid() {
    if (m_gridCalibration == nullptr) return;
    CGridCtrl* grid = m_gridCalibration;
    const int device = ClampDeviceIndex(m_nDevice);
    // The read-only fields keep their last text while the device is offline, because this returns
    // before they are decoded.
    if (g_nConnectState[device].load(std::memory_order_relaxed) == CONN_OFFLINE) {
        ShowOffline(FEEDERS, GRID_COLUMNS - 1);
        return;
    }

    // Comes before the two fields are set, since it would overwrite them with the old text of
    // their edits.
    UpdateData(true);
    m_strAuxValue.clear();
    // Fifty registers from 0 cover both fields read from it, register 1 and the float at 4 and 5.
    LowWordFirstBlock<50> head;
    head.regs = CopyBlock<50>(device, 0);
    m_strDi = (head.U16(1) & 1) ? "ON" : "OFF";
    // With the low word first, registers 0x0000 and 0x4366 join to 0x43660000, which is 230.0 and
    // shows as "230.00".
    m_strAuxValue = Float2(head.Float(4));

    ComputeBands();
    // Columns 1..6: V, I, In, W, Var, VA; the current band serves I and In.
    const float* bands[] = {m_bands.volt,   m_bands.current,  m_bands.current,
                            m_bands.active, m_bands.reactive, m_bands.apparent};
    // Rows count from 1 but Feeder3600FirstRegister takes an index from 0, hence r - 1.
    for (int r = 1; r <= FEEDERS; ++r) {
        LowWordFirstBlock<FEEDER_REGISTERS> feeder;
        feeder.regs = CopyBlock<FEEDER_REGISTERS>(device, Feeder3600FirstRegister(r - 1));
        // Starts at 1 because column 0 is the feeder number; its entry in the offset table is only
        // a filler.
        for (int c = 1; c < GRID_COLUMNS; ++c) grid->SetItemText(r, c, Float2(feeder.Float(COLUMN_OFFSET[c])));
        // The two phase columns, 7 and 8, have no band and stay unpainted. Column 3, In, takes
        // bands[2], the current band.
        for (int c = 1; c <= 6; ++c) PaintAgainstBand(r, c, bands[c - 1]);
    }
    UpdateData(false);
    grid->Refresh();
}
