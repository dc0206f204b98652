/*
 * Shows energy counters from the register image and turns the grid's texts back into requests that
 * write them. The same column-to-counter tables serve RefreshGrid and BuildPreset, so a value read
 * into a cell is written back to its own place. The image holds an input record of 11 counters,
 * then 99 feeder records of 9, at two registers per counter. BuildPreset reads the grid and not
 * the image, so it includes edited cells, and it leaves queueing to its caller.
 */
#include "factory/DlgEnergy3100.h"

#include "comm/DeviceState.h"
#include "factory/EnergyPreset.h"
#include "platform/GridCtrl.h"
#include "platform/Formatting.h"
#include "records/RecordConverters.h"

namespace {

constexpr int ENERGY_3100_FEEDERS = 99;
constexpr int ENERGY_3100_FIRST_REGISTER = 8000;
constexpr int ENERGY_3100_TRIGGER_REGISTER = 24532;
constexpr int ENERGY_3100_TRIGGER_TAG = 45;

constexpr int COLUMNS = 12;
constexpr int WIDTHS[COLUMNS] = {75, 75, 75, 75, 75, 75, 75, 75, 75, 75, 75, 75};
constexpr const char* HEADERS[COLUMNS] = {
    "Number",       "전일 kWh",   "금일 kWh",   "누적 kWh",   "금월 kWh",  "전월 kWh",
    "누적 kVarh", "금월 kVarh", "전월 kVarh", "누적 kVah", "금월 kVah", "전월 kVah",
};
using In = InputEnergyRecord;
using Fd = FeederEnergyRecord;
// The input counter shown in column c (1..11).
constexpr int INPUT_COUNTER[COLUMNS] = {
    -1, In::KWH_YESTERDAY, In::KWH_TODAY, In::KWH_SUM, In::KWH_THIS_MONTH, In::KWH_LAST_MONTH,
    In::KVARH_SUM, In::KVARH_THIS_MONTH, In::KVARH_LAST_MONTH, In::KVAH_SUM, In::KVAH_THIS_MONTH, In::KVAH_LAST_MONTH,
};
// The feeder counter shown in column c (3..11); -1 for the columns a feeder lacks.
constexpr int FEEDER_COUNTER[COLUMNS] = {
    -1, -1, -1, Fd::KWH_SUM, Fd::KWH_THIS_MONTH, Fd::KWH_LAST_MONTH,
    Fd::KVARH_SUM, Fd::KVARH_THIS_MONTH, Fd::KVARH_LAST_MONTH, Fd::KVAH_SUM, Fd::KVAH_THIS_MONTH, Fd::KVAH_LAST_MONTH,
};

// Read-only, drawn like a fixed cell, grey text on the default background.
void DisableGridCell(CGridCtrl* grid, int row, int col) {
    grid->SetItemState(row, col, grid->GetItemState(row, col) | GVIS_READONLY | GVIS_FIXEDROW | GVIS_FIXEDCOL);
    grid->SetItemFgColour(row, col, QColor(0x80, 0x80, 0x80));
    grid->SetItemBkColour(row, col);
    grid->Refresh();
}

// Has to undo the FormatTenths text that RefreshGrid puts in the cells; if the scales differed, a
// preset of untouched cells would change the counters.
uint32_t CellCounter(const CGridCtrl& grid, int row, int col) {
    return CounterFromText(grid.GetItemText(row, col).toStdString());
}

}  // namespace

CDlgSettingORVI3100_QUON_Sheet_KWH::CDlgSettingORVI3100_QUON_Sheet_KWH(QWidget* parent) : CEnergyPageBase(parent) {
    setObjectName("CDlgSettingORVI3100_QUON_Sheet_KWH");
}

void CDlgSettingORVI3100_QUON_Sheet_KWH::SetupGrid() {
    CGridCtrl* grid = m_gridEnergy;
    StyleGridFromStatic(grid);
    // Brackets the setup, in which DisableGridCell alone asks for 2 * 99 = 198 refreshes.
    grid->BeginUpdate();
    // The input's row, then the feeders'; every row 24 px high.
    SetupCentredGrid(grid, 1 + ENERGY_3100_FEEDERS, 1, HEADERS, WIDTHS);
    for (int r = 0; r <= ENERGY_3100_FEEDERS + 1; ++r) grid->SetRowHeight(r, 24);
    grid->SetItemText(1, 0, "Input");
    for (int r = 2; r <= ENERGY_3100_FEEDERS + 1; ++r) {
        // The input takes row 1, so row 2 is labelled #01 and feeder f stands in row f + 1.
        grid->SetItemText(r, 0, QString::asprintf("#%02d", r - 1));
        DisableGridCell(grid, r, 1);
        DisableGridCell(grid, r, 2);
    }
    grid->EndUpdate();
    grid->Refresh();
}

void CDlgSettingORVI3100_QUON_Sheet_KWH::RefreshGrid() {
    if (m_gridEnergy == nullptr) return;
    const int device = ClampDeviceIndex(m_nDevice);
    const auto show = [this](int row, int col, uint32_t raw) {
        m_gridEnergy->SetItemText(row, col, QString::fromStdString(orvi::FormatTenths(raw)));
    };
    const InputEnergyRecord input = ReadRecord(SwapInputEnergyRecord, device, ENERGY_3100_FIRST_REGISTER);
    for (int c = 1; c < COLUMNS; ++c) show(1, c, input.counters[INPUT_COUNTER[c]]);
    for (int f = 1; f <= ENERGY_3100_FEEDERS; ++f) {
        // The input record takes 11 * 2 = 22 registers and a feeder 9 * 2 = 18: feeder 1 starts at
        // 8022, feeder 99 at 8022 + 18 * 98 = 9786.
        const FeederEnergyRecord rec = ReadRecord(SwapFeederEnergyRecord, device, ENERGY_3100_FIRST_REGISTER + 22 + 18 * (f - 1));
        // Starts at column 3 because the table holds -1 before it, which is no valid index into
        // the counters.
        for (int c = 3; c < COLUMNS; ++c) show(f + 1, c, rec.counters[FEEDER_COUNTER[c]]);
    }
    m_gridEnergy->Refresh();
}

std::vector<RequestRecord> CDlgSettingORVI3100_QUON_Sheet_KWH::BuildPreset(const CGridCtrl& grid) const {
    // Room for 11 + 9 * 99 = 902 counters, which become 1804 registers.
    std::vector<uint32_t> counters(In::COUNT + Fd::COUNT * ENERGY_3100_FEEDERS, 0);
    for (int c = 1; c < COLUMNS; ++c) counters[static_cast<size_t>(INPUT_COUNTER[c])] = CellCounter(grid, 1, c);
    // Feeder 2 begins at index 11 + 9 = 20, which is register 8000 + 2 * 20 = 8040, the same
    // address RefreshGrid reads.
    for (int f = 1; f <= ENERGY_3100_FEEDERS; ++f)
        for (int c = 3; c < COLUMNS; ++c)
            counters[static_cast<size_t>(In::COUNT + Fd::COUNT * (f - 1) + FEEDER_COUNTER[c])] =
                CellCounter(grid, f + 1, c);
    // Each counter high word first: the input record, then feeders 1 to 99.
    const std::vector<uint16_t> block = EncodeCounters(counters);

    std::vector<RequestRecord> out;
    AppendBlockWrites(out, CMD_WRITE_MULTI_10K, ENERGY_3100_FIRST_REGISTER, block);
    // Appended after the data, so the trigger is written once the counters are out, and its tagged
    // event closes the preset.
    out.push_back(GuardWordWrite(CMD_WRITE_MULTI_10K, ENERGY_3100_TRIGGER_REGISTER, EVT_CONTROL,
                                 ENERGY_3100_TRIGGER_TAG));
    return out;
}
