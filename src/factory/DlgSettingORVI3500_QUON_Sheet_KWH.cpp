/*
 * Fills the import and export grids of 54 feeders and turns their texts back into a preset. The
 * shared base builds the grid and gathers the counters; each page supplies its layout, its image
 * addresses and the encoding of its records. Import shows the register image as soon as it is set
 * up. Export starts with zeros: OnRefresh queues a tagged read, and the timer redraws the grid
 * once the reply tag has arrived.
 */
#include "factory/DlgSettingORVI3500_QUON_Sheet_KWH.h"

#include "app/DeviceView.h"
#include "app/MainFrameAccess.h"
#include "comm/DeviceState.h"
#include "comm/Queues.h"
#include "platform/GridCtrl.h"
#include "records/SettingText.h"
#include "platform/Formatting.h"
#include "records/RecordConverters.h"

namespace {

constexpr const char* IMPORT_HEADERS[] = {
    "Number",      "Total kWh",   "this month kWh",   "Last Month kWh", "Total kVarh",
    "this month kVarh", "Last Month kVarh", "Total kVah", "this month kVah", "Last Month kVah",
};
constexpr int IMPORT_WIDTHS[] = {75, 90, 90, 90, 90, 90, 90, 90, 90, 90};

}  // namespace

// The layout is copied, but its headers and widths are bare pointers, so the arrays behind them
// must outlive the page; the constant tables used here do.
CEnergyPresetPage::CEnergyPresetPage(const Layout& layout, QWidget* parent, int timerId)
    : CEnergyPageBase(parent, timerId), m_layout(layout) {}

void CEnergyPresetPage::SetupGrid() {
    CGridCtrl* grid = m_gridEnergy;
    QFont f = font();
    // Falls back to the page's own size when the main frame gives none above 0.
    f.setPointSize(MainFrameFontSize() > 0 ? MainFrameFontSize() : f.pointSize());
    grid->setFont(f);
    grid->AutoSize();
    grid->SetGridBkColor(QColor(255, 255, 255));
    // Restores the array lengths that the pointers have lost, with one more for "Number": nine
    // import counters make ten columns.
    const auto columns = static_cast<size_t>(m_layout.nCounters + 1);
    SetupCentredGrid(grid, ENERGY_FEEDERS, 0, {m_layout.headers, columns}, {m_layout.widths, columns});
    // Gives every counter cell a value before the first refresh, which for export comes only with
    // a reply.
    ShowZeroCounters(grid);
    grid->Refresh();
}

// Column 0 holds the feeder number, so counter c - 1 goes to column c; a raw 12345 shows as
// 1234.5.
void CEnergyPresetPage::ShowCounters(int feeder, const uint32_t* counters) {
    for (int c = 1; c <= m_layout.nCounters; ++c)
        m_gridEnergy->SetItemText(feeder, c, QString::fromStdString(orvi::FormatTenths(counters[c - 1])));
}

// Reads the grid's texts, not the image, so edited cells are what gets sent. Columns of width 0,
// such as the export page's month counters, are read and written too. The order is feeder by
// feeder, which EncodeBlock relies on to cut the list into records.
std::vector<RequestRecord> CEnergyPresetPage::BuildPreset(const CGridCtrl& grid) const {
    std::vector<uint32_t> counters;
    counters.reserve(static_cast<size_t>(ENERGY_FEEDERS * m_layout.nCounters));
    for (int f = 1; f <= ENERGY_FEEDERS; ++f)
        for (int c = 1; c <= m_layout.nCounters; ++c)
            counters.push_back(CounterFromText(grid.GetItemText(f, c).toStdString()));
    return BuildGuardedBlockWrite(m_layout.where, EncodeBlock(counters));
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
        // Nine counters of two registers make a step of 18, so feeder 54 starts 954 registers
        // after the first.
        const FeederEnergyRecord rec = ReadRecord(SwapFeederEnergyRecord, device, IMPORT_IMAGE_START + 18 * (f - 1));
        ShowCounters(f, rec.counters);
    }
    m_gridEnergy->Refresh();
}

std::vector<uint16_t> CDlgSettingORVI3500_QUON_Sheet_KWH::EncodeBlock(const std::vector<uint32_t>& counters) const {
    std::vector<uint16_t> block;
    // Takes whole records only: a trailing group of fewer than IMPORT_COUNTERS values would be
    // dropped. BuildPreset passes a full set for each feeder, so none is left over.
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
    : CEnergyPresetPage({EXPORT_COUNTERS, EXPORT_ENERGY_HEADERS, EXPORT_ENERGY_WIDTHS, EXPORT_PRESET}, parent,
                        TIMER_EXPORT_ENERGY_3500) {
    setObjectName("CDlgSettingORVI3500_QUON_Sheet_KWH_EXPORT");
}

// Replaces the base version, which would draw the image at once; here the data must first be
// requested. The flag still has to be set, since OnInitDialog and LayoutGrid test it.
void CDlgSettingORVI3500_QUON_Sheet_KWH_EXPORT::AfterInit() {
    m_bInitialised = 1;
    StartTimer();
}

// Only queues the read and leaves the grid as it is. The tag is what lets OnTimer recognise the
// answer.
void CDlgSettingORVI3500_QUON_Sheet_KWH_EXPORT::OnRefresh() {
    QueueRequest(FactoryRequest(CMD_READ_HOLDING_20K, EXPORT_IMAGE_START, EXPORT_READ_COUNT, EVT_QUIET,
                                EXPORT_REPLY_TAG));
}

// The timer id is tested first, so another timer's tick never takes the tag.
void CDlgSettingORVI3500_QUON_Sheet_KWH_EXPORT::OnTimer(int id) {
    if (id == TIMER_EXPORT_ENERGY_3500 && TakeReplyTag(EXPORT_REPLY_TAG)) {
        RefreshGrid();
        CDeviceView::NotifyRedrawnFrom(this);
    }
}

void CDlgSettingORVI3500_QUON_Sheet_KWH_EXPORT::RefreshGrid() {
    if (m_gridEnergy == nullptr) return;
    const int device = ClampDeviceIndex(m_nDevice);
    for (int f = 1; f <= ENERGY_FEEDERS; ++f) {
        // Six counters of two registers make a step of 12, so feeder 54 starts 636 registers after
        // the first.
        const FeederExportCounters counters = SwapFeederExportEnergyRecord(device, EXPORT_IMAGE_START + 12 * (f - 1));
        ShowCounters(f, counters.data());
    }
    m_gridEnergy->Refresh();
}

std::vector<uint16_t> CDlgSettingORVI3500_QUON_Sheet_KWH_EXPORT::EncodeBlock(
    const std::vector<uint32_t>& counters) const {
    std::vector<uint16_t> block;
    // Cuts the list into records of EXPORT_COUNTERS values, feeder 1 first, in the same way as the
    // import page.
    for (size_t at = 0; at + EXPORT_COUNTERS <= counters.size(); at += EXPORT_COUNTERS) {
        FeederExportCounters rec{};
        std::copy_n(counters.begin() + static_cast<std::ptrdiff_t>(at), EXPORT_COUNTERS, rec.begin());
        const auto words = EncodeFeederExportEnergyRecord(rec);
        block.insert(block.end(), words.begin(), words.end());
    }
    return block;
}
