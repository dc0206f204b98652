#include "factory/DlgEnergy3600.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>

#include "app/MainFrameAccess.h"
#include "comm/ByteOrder.h"
#include "comm/DeviceState.h"
#include "comm/GuardWord.h"
#include "controls/ColGroup.h"
#include "factory/EnergyPreset.h"
#include "platform/GridCtrl.h"
#include "status/Formatting.h"
#include "status/RecordConverters.h"

namespace {

constexpr int DluX(int x) { return x * 3 / 2; }
constexpr int DluY(int y) { return y * 13 / 8; }

constexpr const char* COUNTER_HEADERS[5] = {"Import kWh", "Export kWh", "Import kVarh", "Export kVarh", "kVAh"};
constexpr const char* GROUP_CAPTIONS[3] = {" Total", " This Month", " Last Month"};

constexpr const char* EXPORT_HEADERS[] = {
    "Number", "Total kWh", "this month kWh", "Last Month kWh", "Total kVarh", "this month kVarh", "Last Month kVarh",
};
constexpr int EXPORT_WIDTHS[] = {75, 90, 0, 0, 90, 0, 0};
constexpr int EXPORT_FEEDERS = 54;

void StretchTo(QWidget* control, int right, int bottom) {
    const QRect g = control->geometry();
    control->setGeometry(g.left(), g.top(), std::max(0, right - g.left()), std::max(0, bottom - g.top()));
}

void CentreAll(CGridCtrl* grid) {
    for (int r = 0; r < grid->GetRowCount(); ++r)
        for (int c = 0; c < grid->GetColumnCount(); ++c)
            grid->SetItemFormat(r, c, grid->GetItemFormat(r, c) | DT_CENTER);
}

// The buttons and the grid of an energy page, at their template places.
template <class Page>
void CreateEnergyControls(Page* page, QLabel*& fontSource) {
    page->m_btnRefresh = new QPushButton("Refresh", page);
    page->m_btnRefresh->setGeometry(0, 0, DluX(32), DluY(28));
    page->m_btnSet = new QPushButton("SET", page);
    page->m_btnSet->setGeometry(0, DluY(29), DluX(32), DluY(28));
    fontSource = new QLabel(page);
    fontSource->hide();
    fontSource->setEnabled(false);
    page->m_gridEnergy = new CGridCtrl(page);
    page->m_gridEnergy->setObjectName("IDC_GRID_ENERGY");
    page->m_gridEnergy->setGeometry(DluX(35), 0, DluX(40), DluY(15));
    page->m_gridEnergy->setFont(fontSource->font());
    page->m_gridEnergy->SetFontSize(MainFrameFontSize());
    page->m_gridEnergy->SetGridBkColor(QColor(255, 255, 255));
}

}  // namespace

// ---- kWh ----

CDlgSettingORVI3600_QUON_Sheet_KWH::CDlgSettingORVI3600_QUON_Sheet_KWH(QWidget* parent) : QWidget(parent) {
    setObjectName("CDlgSettingORVI3600_QUON_Sheet_KWH");
}

void CDlgSettingORVI3600_QUON_Sheet_KWH::OnInitDialog() {
    if (m_bInitialised) return;
    CreateEnergyControls(this, m_fontSource);
    connect(m_btnRefresh, &QPushButton::clicked, this, [this] { OnRefresh(); });
    connect(m_btnSet, &QPushButton::clicked, this, [this] { OnSet(); });
    SetupGrid();
    RefreshGrid();
    m_bInitialised = 1;
}

void CDlgSettingORVI3600_QUON_Sheet_KWH::SetupGrid() {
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

void CDlgSettingORVI3600_QUON_Sheet_KWH::LayoutGrid(int right, int bottom) {
    if (m_bInitialised && m_gridEnergy != nullptr) StretchTo(m_gridEnergy, right, bottom);
}

// ---- export, without a tab ----

CDlgSettingORVI3600_QUON_Sheet_KWH_EXPORT::CDlgSettingORVI3600_QUON_Sheet_KWH_EXPORT(QWidget* parent)
    : QWidget(parent) {
    setObjectName("CDlgSettingORVI3600_QUON_Sheet_KWH_EXPORT");
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(TIMER_EXPORT_ENERGY_3600); });
}

CDlgSettingORVI3600_QUON_Sheet_KWH_EXPORT::~CDlgSettingORVI3600_QUON_Sheet_KWH_EXPORT() { m_timer.stop(); }

void CDlgSettingORVI3600_QUON_Sheet_KWH_EXPORT::OnInitDialog() {
    if (m_bInitialised) return;
    QLabel* fontSource = nullptr;
    CreateEnergyControls(this, fontSource);
    CGridCtrl* grid = m_gridEnergy;
    grid->SetRowCount(EXPORT_FEEDERS + 1);
    grid->SetColumnCount(7);
    grid->SetFixedRowCount(1);
    grid->SetFixedColumnCount(0);
    grid->SetRowHeight(0, 32);
    for (int c = 0; c < 7; ++c) {
        grid->SetItemText(0, c, EXPORT_HEADERS[c]);
        grid->SetColumnWidth(c, EXPORT_WIDTHS[c]);
    }
    for (int r = 1; r <= EXPORT_FEEDERS; ++r)
        for (int c = 0; c < 7; ++c) grid->SetItemText(r, c, c == 0 ? QString::asprintf("#%02d", r) : QString("0"));
    CentreAll(grid);
    grid->Refresh();
    m_bInitialised = 1;
    m_timer.start();
}

void CDlgSettingORVI3600_QUON_Sheet_KWH_EXPORT::OnTimer(int id) {
    if (id != TIMER_EXPORT_ENERGY_3600) return;
    std::atomic<int>& tag = g_nTagState[ClampDeviceIndex(m_nDevice)][EXPORT_ENERGY_3600_TAG];
    if (tag.load(std::memory_order_relaxed) == 3) tag.store(0, std::memory_order_relaxed);
}

void CDlgSettingORVI3600_QUON_Sheet_KWH_EXPORT::LayoutGrid(int right, int bottom) {
    if (m_bInitialised && m_gridEnergy != nullptr) StretchTo(m_gridEnergy, right, bottom);
}

// ---- creation ----

CDlgSettingORVI3600_QUON_Sheet_KWH* CreateEnergyPage3600(QWidget* tabControl, int device) {
    auto* page = new CDlgSettingORVI3600_QUON_Sheet_KWH(tabControl);
    page->m_nDevice = device;
    page->OnInitDialog();
    return page;
}

CDlgSettingORVI3600_QUON_Sheet_KWH_EXPORT* CreateExportEnergyPage3600(QWidget* tabControl, int device) {
    auto* page = new CDlgSettingORVI3600_QUON_Sheet_KWH_EXPORT(tabControl);
    page->m_nDevice = device;
    page->OnInitDialog();
    return page;
}
