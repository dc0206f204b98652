/*
 * Fills two energy grids, of which only the first is tied to the register image. That page shows
 * 72 feeders with 15 counters each, in three groups of five, and BuildPreset turns the cell texts
 * back into registers in the same order. The cells are the only source of a preset, so what they
 * show at that moment, edited or not, is what goes out. The export page shows zeros and takes no
 * values from the image.
 */
#include "factory/DlgEnergy3600.h"

#include "comm/ByteOrder.h"
#include "comm/DeviceState.h"
#include "controls/ColGroup.h"
#include "factory/EnergyPreset.h"
#include "platform/GridCtrl.h"
#include "platform/Formatting.h"
#include "records/RecordConverters.h"

namespace {

constexpr int ENERGY_3600_FEEDERS = 72;
constexpr int ENERGY_3600_COUNTERS = 15;

// "Number", then the five counters of each group.
constexpr const char* HEADERS[ENERGY_3600_COUNTERS + 1] = {
    "Number",
    "Import kWh", "Export kWh", "Import kVarh", "Export kVarh", "kVAh",  // Total
    "Import kWh", "Export kWh", "Import kVarh", "Export kVarh", "kVAh",  // This Month
    "Import kWh", "Export kWh", "Import kVarh", "Export kVarh", "kVAh",  // Last Month
};
constexpr int WIDTHS[ENERGY_3600_COUNTERS + 1] = {
    75, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90,
};
// In the order of the header groups above: caption g stands over columns 5 * g + 1 to 5 * g + 5.
constexpr const char* GROUP_CAPTIONS[3] = {" Total", " This Month", " Last Month"};

// The export page: 54 feeders; its timer only clears its tag.
constexpr int EXPORT_FEEDERS = 54;
constexpr int TIMER_EXPORT_ENERGY_3600 = 9454;
constexpr int EXPORT_ENERGY_3600_TAG = 58;

}  // namespace

// ---- kWh ----

CDlgSettingORVI3600_QUON_Sheet_KWH::CDlgSettingORVI3600_QUON_Sheet_KWH(QWidget* parent) : CEnergyPageBase(parent) {
    setObjectName("CDlgSettingORVI3600_QUON_Sheet_KWH");
}

void CDlgSettingORVI3600_QUON_Sheet_KWH::SetupGrid() {
    CGridCtrl* grid = m_gridEnergy;
    StyleGridFromStatic(grid);
    grid->BeginUpdate();
    SetupCentredGrid(grid, ENERGY_3600_FEEDERS, 0, HEADERS, WIDTHS);
    for (int g = 0; g < 3; ++g) {
        // For g = 1 these are columns 6 to 10; column 0, the feeder number, belongs to no group.
        const uint32_t cols[5] = {static_cast<uint32_t>(5 * g + 1), static_cast<uint32_t>(5 * g + 2),
                                  static_cast<uint32_t>(5 * g + 3), static_cast<uint32_t>(5 * g + 4),
                                  static_cast<uint32_t>(5 * g + 5)};
        AddColGroup(grid, cols, 5, GROUP_CAPTIONS[g]);
    }
    ShowZeroCounters(grid);
    grid->EndUpdate();
    grid->Refresh();
}

void CDlgSettingORVI3600_QUON_Sheet_KWH::RefreshGrid() {
    if (m_gridEnergy == nullptr) return;
    const int device = ClampDeviceIndex(m_nDevice);
    for (int f = 1; f <= ENERGY_3600_FEEDERS; ++f) {
        // Rows count feeders from 1 and the register lookup from 0, hence f - 1. Counter k goes to
        // column k + 1, right of the feeder number.
        const auto rec = Copy3600Record<FeederEnergy3600Record>(device, FeederEnergy3600FirstRegister(f - 1));
        for (int k = 0; k < ENERGY_3600_COUNTERS; ++k)
            m_gridEnergy->SetItemText(f, k + 1, QString::fromStdString(orvi::FormatTenths(rec.Counter(k))));
    }
    m_gridEnergy->Refresh();
}

// Walks the grid row by row, 30 registers per feeder: feeder 2 starts at 6532 + 30 = 6562, and the
// block ends at 8691.
std::vector<RequestRecord> CDlgSettingORVI3600_QUON_Sheet_KWH::BuildPreset(const CGridCtrl& grid) const {
    // Each counter low word first, each word high byte first.
    std::vector<uint16_t> block;
    block.reserve(2 * ENERGY_3600_COUNTERS * ENERGY_3600_FEEDERS);
    for (int f = 1; f <= ENERGY_3600_FEEDERS; ++f)
        for (int c = 1; c <= ENERGY_3600_COUNTERS; ++c) {
            // CounterFromText has to undo the FormatTenths of RefreshGrid, or unedited cells would
            // be written back with other values.
            const uint32_t v = CounterFromText(grid.GetItemText(f, c).toStdString());
            // A counter of 70000 is 0x00011170: the low word 0x1170 is pushed first as 0x7011,
            // then the high word 0x0001 as 0x0100.
            block.push_back(SwapWord(static_cast<uint16_t>(v & 0xFFFF)));
            block.push_back(SwapWord(static_cast<uint16_t>(v >> 16)));
        }
    // The guard word, then the 2160 registers; the last write reports.
    constexpr int ENERGY_3600_GUARD_REGISTER = 6530;
    constexpr int ENERGY_3600_FIRST_REGISTER = 6532;
    // The guard write is quiet and opens the list, unlike the 3100 preset, where it comes last and
    // carries the event.
    std::vector<RequestRecord> out{
        GuardWordWrite(CMD_WRITE_MULTI_SWAP, ENERGY_3600_GUARD_REGISTER, EVT_QUIET)};
    AppendBlockWrites(out, CMD_WRITE_MULTI_SWAP, ENERGY_3600_FIRST_REGISTER, block, EVT_CONTROL);
    return out;
}

// ---- export, without a tab ----

CDlgSettingORVI3600_QUON_Sheet_KWH_EXPORT::CDlgSettingORVI3600_QUON_Sheet_KWH_EXPORT(QWidget* parent)
    : CEnergyPageBase(parent, TIMER_EXPORT_ENERGY_3600) {
    setObjectName("CDlgSettingORVI3600_QUON_Sheet_KWH_EXPORT");
}

// Its buttons do nothing.
void CDlgSettingORVI3600_QUON_Sheet_KWH_EXPORT::SetupGrid() {
    CGridCtrl* grid = m_gridEnergy;
    StyleGridFromStatic(grid);
    SetupCentredGrid(grid, EXPORT_FEEDERS, 0, EXPORT_ENERGY_HEADERS, EXPORT_ENERGY_WIDTHS);
    ShowZeroCounters(grid);
    grid->Refresh();
}

// Does not call RefreshGrid, so the zeros from SetupGrid stay in the cells.
void CDlgSettingORVI3600_QUON_Sheet_KWH_EXPORT::AfterInit() {
    m_bInitialised = 1;
    StartTimer();
}

// Nothing reads the export counters; the tick only clears the tag.
void CDlgSettingORVI3600_QUON_Sheet_KWH_EXPORT::OnTimer(int id) {
    if (id == TIMER_EXPORT_ENERGY_3600) TakeReplyTag(EXPORT_ENERGY_3600_TAG);
}
