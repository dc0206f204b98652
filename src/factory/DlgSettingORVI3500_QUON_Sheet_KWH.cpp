#include "factory/DlgSettingORVI3500_QUON_Sheet_KWH.h"

#include "app/MainFrameAccess.h"
#include "comm/DeviceState.h"
#include "comm/Queues.h"
#include "platform/GridCtrl.h"
#include "settings/SettingText.h"
#include "platform/Formatting.h"
#include "status/RecordConverters.h"

namespace {

constexpr const char* IMPORT_HEADERS[] = {
    "Number",      "Total kWh",   "this month kWh",   "Last Month kWh", "Total kVarh",
    "this month kVarh", "Last Month kVarh", "Total kVah", "this month kVah", "Last Month kVah",
};
constexpr int IMPORT_WIDTHS[] = {75, 90, 90, 90, 90, 90, 90, 90, 90, 90};

}  // namespace

CEnergyPresetPage::CEnergyPresetPage(const Layout& layout, QWidget* parent)
    : CEnergyPageBase(parent), m_layout(layout) {}

void CEnergyPresetPage::SetupGrid() {
    CGridCtrl* grid = m_gridEnergy;
    QFont f = font();
    f.setPointSize(MainFrameFontSize() > 0 ? MainFrameFontSize() : f.pointSize());
    grid->setFont(f);
    grid->AutoSize();
    grid->SetGridBkColor(QColor(255, 255, 255));
    grid->SetRowCount(ENERGY_FEEDERS + 1);
    grid->SetColumnCount(m_layout.nCounters + 1);
    grid->SetFixedRowCount(1);
    grid->SetFixedColumnCount(0);
    grid->SetRowHeight(0, 32);
    for (int c = 0; c <= m_layout.nCounters; ++c) {
        grid->SetItemText(0, c, QString::fromLatin1(m_layout.headers[c]));
        grid->SetItemFormat(0, c, grid->GetItemFormat(0, c) | DT_CENTER);
        grid->SetColumnWidth(c, m_layout.widths[c]);
    }
    for (int r = 1; r <= ENERGY_FEEDERS; ++r)
        for (int c = 0; c <= m_layout.nCounters; ++c) {
            grid->SetItemText(r, c, c == 0 ? QString::asprintf("#%02d", r) : QString("0"));
            grid->SetItemFormat(r, c, grid->GetItemFormat(r, c) | DT_CENTER);
        }
    grid->Refresh();
}

void CEnergyPresetPage::ShowCounters(int feeder, const uint32_t* counters) {
    for (int c = 1; c <= m_layout.nCounters; ++c)
        m_gridEnergy->SetItemText(feeder, c, QString::fromStdString(orvi::FormatTenths(counters[c - 1])));
}

void CEnergyPresetPage::OnSet() {
    if (m_gridEnergy == nullptr) return;
    std::vector<uint32_t> counters;
    counters.reserve(static_cast<size_t>(ENERGY_FEEDERS * m_layout.nCounters));
    for (int f = 1; f <= ENERGY_FEEDERS; ++f)
        for (int c = 1; c <= m_layout.nCounters; ++c)
            counters.push_back(CounterFromText(m_gridEnergy->GetItemText(f, c).toStdString()));
    const std::vector<uint16_t> block = EncodeBlock(counters);
    QueueGuardedBlockWrite(m_nDevice, BuildGuardedBlockWrite(m_layout.where, block));
}

// ---- import ----

CDlgSettingORVI3500_QUON_Sheet_KWH::CDlgSettingORVI3500_QUON_Sheet_KWH(QWidget* parent)
    : CEnergyPresetPage({IMPORT_COUNTERS, IMPORT_HEADERS, IMPORT_WIDTHS, IMPORT_PRESET}, parent) {
    setObjectName("CDlgSettingORVI3500_QUON_Sheet_KWH");
}

void CDlgSettingORVI3500_QUON_Sheet_KWH::RefreshGrid() {
    if (m_gridEnergy == nullptr) return;
    const int device = ClampDeviceIndex(m_nDevice);
    for (int f = 1; f <= ENERGY_FEEDERS; ++f) {
        const FeederEnergyRecord rec = SwapFeederEnergyRecord(device, IMPORT_IMAGE_START + 18 * (f - 1));
        ShowCounters(f, rec.counters);
    }
    m_gridEnergy->Refresh();
}

std::vector<uint16_t> CDlgSettingORVI3500_QUON_Sheet_KWH::EncodeBlock(const std::vector<uint32_t>& counters) const {
    std::vector<uint16_t> block;
    for (size_t at = 0; at + IMPORT_COUNTERS <= counters.size(); at += IMPORT_COUNTERS) {
        FeederEnergyRecord rec{};
        std::copy_n(counters.begin() + static_cast<std::ptrdiff_t>(at), IMPORT_COUNTERS, rec.counters);
        const auto words = EncodeFeederEnergyRecord(rec);
        block.insert(block.end(), words.begin(), words.end());
    }
    return block;
}

// ---- export ----

CDlgSettingORVI3500_QUON_Sheet_KWH_EXPORT::CDlgSettingORVI3500_QUON_Sheet_KWH_EXPORT(QWidget* parent)
    : CEnergyPresetPage({EXPORT_COUNTERS, EXPORT_ENERGY_HEADERS, EXPORT_ENERGY_WIDTHS, EXPORT_PRESET}, parent) {
    setObjectName("CDlgSettingORVI3500_QUON_Sheet_KWH_EXPORT");
    m_timer.setInterval(EXPORT_ENERGY_PERIOD_MS);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(TIMER_EXPORT_ENERGY_3500); });
}

CDlgSettingORVI3500_QUON_Sheet_KWH_EXPORT::~CDlgSettingORVI3500_QUON_Sheet_KWH_EXPORT() { m_timer.stop(); }

void CDlgSettingORVI3500_QUON_Sheet_KWH_EXPORT::AfterInit() {
    m_bInitialised = 1;
    m_timer.start();
}

void CDlgSettingORVI3500_QUON_Sheet_KWH_EXPORT::OnRefresh() {
    RequestRecord r;
    r.nCommand = CMD_READ_HOLDING_20K;
    r.nStart = EXPORT_IMAGE_START;
    r.nCount = EXPORT_READ_COUNT;
    r.nEvent = EVT_QUIET;
    r.nTag = EXPORT_REPLY_TAG;
    g_RequestQueue[ClampDeviceIndex(m_nDevice)].PushRequest(r);
}

void CDlgSettingORVI3500_QUON_Sheet_KWH_EXPORT::OnTimer(int id) {
    if (id != TIMER_EXPORT_ENERGY_3500) return;
    std::atomic<int>& tag = g_nTagState[ClampDeviceIndex(m_nDevice)][EXPORT_REPLY_TAG];
    if (tag.load(std::memory_order_relaxed) == 3) {
        tag.store(0, std::memory_order_relaxed);
        RefreshGrid();
    }
}

void CDlgSettingORVI3500_QUON_Sheet_KWH_EXPORT::RefreshGrid() {
    if (m_gridEnergy == nullptr) return;
    const int device = ClampDeviceIndex(m_nDevice);
    for (int f = 1; f <= ENERGY_FEEDERS; ++f) {
        const FeederExportCounters counters = SwapFeederExportEnergyRecord(device, EXPORT_IMAGE_START + 12 * (f - 1));
        ShowCounters(f, counters.data());
    }
    m_gridEnergy->Refresh();
}

std::vector<uint16_t> CDlgSettingORVI3500_QUON_Sheet_KWH_EXPORT::EncodeBlock(
    const std::vector<uint32_t>& counters) const {
    std::vector<uint16_t> block;
    for (size_t at = 0; at + EXPORT_COUNTERS <= counters.size(); at += EXPORT_COUNTERS) {
        FeederExportCounters rec{};
        std::copy_n(counters.begin() + static_cast<std::ptrdiff_t>(at), EXPORT_COUNTERS, rec.begin());
        const auto words = EncodeFeederExportEnergyRecord(rec);
        block.insert(block.end(), words.begin(), words.end());
    }
    return block;
}
