/*
 * Shows the first phase group of the 54 feeders against tolerance bands, and reads and writes the
 * MAC tail and serial number. RefreshGrid serves the grid, while ReadMacSerial fills the two
 * identity edits after setup and again on a tagged reply, so a refresh of the grid leaves them
 * alone. OnSetting goes the other way, turning the edits' text into one block write. Both
 * directions pass through the member strings, which UpdateData keeps in step with the edits.
 */
#include "factory/DlgSettingORVI3500_QUON_Sheet_CAL.h"

#include <QPushButton>

#include "comm/DeviceState.h"
#include "comm/Queues.h"
#include "platform/GridCtrl.h"
#include "records/SettingText.h"
#include "platform/Formatting.h"
#include "records/RecordConverters.h"

namespace {

constexpr int TIMER_CALIBRATION_3500 = 9451;
constexpr int FEEDERS = 54;
constexpr int REPLY_TAG = 18;
// Feeder r, counted from 1, starts at 2420 + 64 * (r - 1): feeder 1 at 2420, feeder 54 at 5812.
constexpr int FEEDER_BLOCK_START = 2420;
constexpr int FEEDER_BLOCK_REGISTERS = 64;
constexpr int GRID_COLUMNS = std::size(CCalibrationPageBase::PHASE_HEADERS);

QString Text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

CDlgSettingORVI3500_QUON_Sheet_CAL::CDlgSettingORVI3500_QUON_Sheet_CAL(QWidget* parent)
    : CCalibrationPageBase(CalibrationModel::M3500, TIMER_CALIBRATION_3500, parent,
                           {PHASE_HEADERS, 100, 60, FEEDERS, 0}, REPLY_TAG) {
    setObjectName("CDlgSettingORVI3500_QUON_Sheet_CAL");
}

void CDlgSettingORVI3500_QUON_Sheet_CAL::CreateControls() {
    AddReferenceEdits(FEEDER_REFERENCE_EDITS, &m_strTemp2);
    AddEdit(1112, "MacAddress", 566 + 62, 6, &m_strMacAddress, false, false, QStringLiteral("255.255.255.255"));
    // Eight hex digits; D is the widest of them in common fonts.
    AddEdit(1239, "SerialNumber", 566 + 62, 23, &m_strSerialNumber, false, false, QStringLiteral("DDDDDDDD"));

    // The step buttons: ALL CLEAR, the Cali/Init columns, SAVE; SD Save/Load.
    AddStepButtons(STEP_PLACES_3500);
    AddWriteAndReport({IDC_CAL_WRITE, 398, 0, 48, 35}, {IDC_CAL_REPORT, 508, 0, 40, 73});
    connect(AddButton(IDC_CAL_SETTING, "Setting", 566, 40, 60, 17), &QPushButton::clicked, this,
            [this] { OnSetting(); });
    CreateGrid(631);
}

void CDlgSettingORVI3500_QUON_Sheet_CAL::RefreshGrid() {
    if (m_gridCalibration == nullptr) return;
    const int device = ClampDeviceIndex(m_nDevice);
    // Leaves before any UpdateData, so the edits are untouched while the device is offline.
    if (g_nConnectState[device].load(std::memory_order_relaxed) == CONN_OFFLINE) {
        ShowOffline(FEEDERS, GRID_COLUMNS - 1);
        return;
    }

    // Must come before ComputeBands, so that the bands follow the reference values now in the
    // edits.
    UpdateData(true);
    ComputeBands();
    for (int r = 1; r <= FEEDERS; ++r) {
        const Feeder3500Record rec =
            ReadRecord(SwapFeeder3500Record, device, FEEDER_BLOCK_START + FEEDER_BLOCK_REGISTERS * (r - 1));
        const Feeder3500Phase& p = rec.phases[0];
        ShowPhaseRow(r, p.voltage, p.current, p.w, p.var, p.va, p.phaseAngle);
        PaintPhaseRow(r);
    }
    UpdateData(false);
    m_gridCalibration->Refresh();
}

// Text typed into the two identity edits but not yet sent is replaced by the image's values. The
// first UpdateData saves what the user typed in the other edits, which the last one would
// otherwise put back to the old member values.
void CDlgSettingORVI3500_QUON_Sheet_CAL::ReadMacSerial() {
    UpdateData(true);
    const int device = ClampDeviceIndex(m_nDevice);
    const auto mac = CopyBlock<2>(device, CAL3500_MAC_REGISTER);
    const auto serial = CopyBlock<2>(device, CAL3500_SERIAL_REGISTER);
    m_strMacAddress = Text(orvi::IPv4Text(mac[0] >> 8, mac[0] & 0xFF, mac[1] >> 8, mac[1] & 0xFF));
    // High word first: 0x0012 and 0x3456 give 0x00123456, shown with eight digits. The cast makes
    // the shift unsigned; a bare uint16_t would be promoted to signed int.
    m_strSerialNumber = Text(orvi::HexText(static_cast<uint32_t>(serial[0]) << 16 | serial[1], 8));
    UpdateData(false);
}

void CDlgSettingORVI3500_QUON_Sheet_CAL::OnSetting() {
    UpdateData(true);
    UpdateData(false);
    const auto block = BuildMacSerialBlock(m_strMacAddress.toStdString(), m_strSerialNumber.toStdString());
    QueueRequest(MakeQuietBlockWrite(CMD_WRITE_MULTI_20K, CAL3500_MAC_SERIAL_START, block));
}
