#include "factory/DlgEnergy3600.h"

#include <algorithm>

#include "comm/ByteOrder.h"
#include "comm/DeviceState.h"
#include "comm/GuardWord.h"
#include "controls/ColGroup.h"
#include "factory/EnergyPreset.h"
#include "platform/GridCtrl.h"
#include "platform/Formatting.h"
#include "status/RecordConverters.h"

namespace {

constexpr const char* COUNTER_HEADERS[5] = {"Import kWh", "Export kWh", "Import kVarh", "Export kVarh", "kVAh"};
constexpr const char* GROUP_CAPTIONS[3] = {" Total", " This Month", " Last Month"};

constexpr int EXPORT_FEEDERS = 54;

void CentreAll(CGridCtrl* grid) {
    for (int r = 0; r < grid->GetRowCount(); ++r)
        for (int c = 0; c < grid->GetColumnCount(); ++c)
            grid->SetItemFormat(r, c, grid->GetItemFormat(r, c) | DT_CENTER);
}

}  // namespace

// ---- kWh ----

CDlgSettingORVI3600_QUON_Sheet_KWH::CDlgSettingORVI3600_QUON_Sheet_KWH(QWidget* parent) : CEnergyPageBase(parent) {
    setObjectName("CDlgSettingORVI3600_QUON_Sheet_KWH");
}

void CDlgSettingORVI3600_QUON_Sheet_KWH::SetupGrid() {
    StyleGridFromStatic();
    CGridCtrl* grid = m_gridEnergy;
    grid->BeginUpdate();
    grid->SetRowCount(ENERGY_3600_FEEDERS + 1);
    grid->SetColumnCount(ENERGY_3600_COUNTERS + 1);
    grid->SetFixedRowCount(1);
    grid->SetFixedColumnCount(0);
    grid->SetRowHeight(0, 32);
    grid->SetItemText(0, 0, "Number");
    grid->SetColumnWidth(0, 75);
    for (int c = 1; c <= ENERGY_3600_COUNTERS; ++c) {
        grid->SetItemText(0, c, COUNTER_HEADERS[(c - 1) % 5]);
        grid->SetColumnWidth(c, 90);
    }
    for (int g = 0; g < 3; ++g) {
        const uint32_t cols[5] = {static_cast<uint32_t>(5 * g + 1), static_cast<uint32_t>(5 * g + 2),
                                  static_cast<uint32_t>(5 * g + 3), static_cast<uint32_t>(5 * g + 4),
                                  static_cast<uint32_t>(5 * g + 5)};
        AddColGroup(grid, cols, 5, GROUP_CAPTIONS[g]);
    }
    for (int r = 1; r <= ENERGY_3600_FEEDERS; ++r) {
        grid->SetItemText(r, 0, QString::asprintf("#%02d", r));
        for (int c = 1; c <= ENERGY_3600_COUNTERS; ++c) grid->SetItemText(r, c, "0");
    }
    CentreAll(grid);
    grid->EndUpdate();
    grid->Refresh();
}

void CDlgSettingORVI3600_QUON_Sheet_KWH::RefreshGrid() {
    if (m_gridEnergy == nullptr) return;
    const int device = ClampDeviceIndex(m_nDevice);
    for (int f = 1; f <= ENERGY_3600_FEEDERS; ++f) {
        const auto rec = Copy3600Record<FeederEnergy3600Record>(device, FeederEnergy3600FirstRegister(f - 1));
        for (int k = 0; k < ENERGY_3600_COUNTERS; ++k)
            m_gridEnergy->SetItemText(f, k + 1, QString::fromStdString(orvi::FormatTenths(rec.Counter(k))));
    }
    m_gridEnergy->Refresh();
}

std::vector<RequestRecord> BuildEnergyPreset3600(const CGridCtrl& grid) {
    std::vector<RequestRecord> out;
    RequestRecord guard;
    guard.nCommand = CMD_WRITE_MULTI_SWAP;
    guard.nStart = ENERGY_3600_GUARD_REGISTER;
    guard.nCount = 1;
    guard.nEvent = EVT_QUIET;
    guard.wData[0] = SwapWord(GuardWord());
    out.push_back(guard);

    // Each counter low word first, each word high byte first.
    std::vector<uint16_t> block;
    block.reserve(ENERGY_3600_BLOCK_REGISTERS);
    for (int f = 1; f <= ENERGY_3600_FEEDERS; ++f)
        for (int c = 1; c <= ENERGY_3600_COUNTERS; ++c) {
            const uint32_t v = CounterFromText(grid.GetItemText(f, c).toStdString());
            block.push_back(SwapWord(static_cast<uint16_t>(v & 0xFFFF)));
            block.push_back(SwapWord(static_cast<uint16_t>(v >> 16)));
        }
    for (int at = 0; at < ENERGY_3600_BLOCK_REGISTERS; at += PRESET_CHUNK_REGISTERS) {
        RequestRecord r;
        r.nCommand = CMD_WRITE_MULTI_SWAP;
        r.nStart = static_cast<uint16_t>(ENERGY_3600_FIRST_REGISTER + at);
        r.nCount = PRESET_CHUNK_REGISTERS;
        r.nEvent = at + PRESET_CHUNK_REGISTERS >= ENERGY_3600_BLOCK_REGISTERS ? EVT_CONTROL : EVT_QUIET;
        std::copy_n(block.begin() + at, PRESET_CHUNK_REGISTERS, r.wData);
        out.push_back(r);
    }
    return out;
}

void CDlgSettingORVI3600_QUON_Sheet_KWH::OnSet() {
    if (m_gridEnergy == nullptr) return;
    // All or none, on the page's own device.
    QueueGuardedBlockWrite(m_nDevice, BuildEnergyPreset3600(*m_gridEnergy));
}

// ---- export, without a tab ----

CDlgSettingORVI3600_QUON_Sheet_KWH_EXPORT::CDlgSettingORVI3600_QUON_Sheet_KWH_EXPORT(QWidget* parent)
    : CEnergyPageBase(parent) {
    setObjectName("CDlgSettingORVI3600_QUON_Sheet_KWH_EXPORT");
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(TIMER_EXPORT_ENERGY_3600); });
}

CDlgSettingORVI3600_QUON_Sheet_KWH_EXPORT::~CDlgSettingORVI3600_QUON_Sheet_KWH_EXPORT() { m_timer.stop(); }

// Its buttons do nothing.
void CDlgSettingORVI3600_QUON_Sheet_KWH_EXPORT::SetupGrid() {
    StyleGridFromStatic();
    CGridCtrl* grid = m_gridEnergy;
    grid->SetRowCount(EXPORT_FEEDERS + 1);
    grid->SetColumnCount(7);
    grid->SetFixedRowCount(1);
    grid->SetFixedColumnCount(0);
    grid->SetRowHeight(0, 32);
    for (int c = 0; c < 7; ++c) {
        grid->SetItemText(0, c, EXPORT_ENERGY_HEADERS[c]);
        grid->SetColumnWidth(c, EXPORT_ENERGY_WIDTHS[c]);
    }
    for (int r = 1; r <= EXPORT_FEEDERS; ++r)
        for (int c = 0; c < 7; ++c) grid->SetItemText(r, c, c == 0 ? QString::asprintf("#%02d", r) : QString("0"));
    CentreAll(grid);
    grid->Refresh();
}

void CDlgSettingORVI3600_QUON_Sheet_KWH_EXPORT::AfterInit() {
    m_bInitialised = 1;
    m_timer.start();
}

void CDlgSettingORVI3600_QUON_Sheet_KWH_EXPORT::OnTimer(int id) {
    if (id != TIMER_EXPORT_ENERGY_3600) return;
    std::atomic<int>& tag = g_nTagState[ClampDeviceIndex(m_nDevice)][EXPORT_ENERGY_3600_TAG];
    if (tag.load(std::memory_order_relaxed) == 3) tag.store(0, std::memory_order_relaxed);
}
