#include "factory/DlgDemandPages.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <array>

#include "app/MainFrameAccess.h"
#include "comm/ByteOrder.h"
#include "comm/DeviceState.h"
#include "comm/GuardWord.h"
#include "factory/EnergyPreset.h"
#include "platform/GridCtrl.h"
#include "settings/SettingText.h"

namespace {


constexpr const char* VALUE_HEADERS[] = {"Demand Time", "Alarm 1 Level", "Alarm 2 Level", "Alarm 3 Level",
                                         "Demand Max Reset"};
constexpr const char* VALUE_DEFAULTS[] = {"15", "80", "90", "100"};
constexpr const char* FEEDER_HEADERS[] = {"Number", "Demand Alarm Use", "Taget Demand KW"};
constexpr int FEEDER_WIDTHS[] = {120, 200, 200};
constexpr int LAYOUT_SPLIT = 100;

// Offsets in the settings block.
constexpr int MAX_RESET_OFFSET = 4;
constexpr int AlarmUseOffset(int feeder) { return 10 + 6 * (feeder - 1); }
constexpr int TargetOffset(int feeder) { return 11 + 6 * (feeder - 1); }

uint16_t Low16OfText(const QString& text) {
    return static_cast<uint16_t>(static_cast<uint32_t>(orvi::ParseIntText(text.toStdString())) & 0xFFFF);
}

int PositionIn(const QStringList& list, const QString& text) {
    const int at = static_cast<int>(list.indexOf(text));
    return at < 0 ? 0 : at;
}

void CentreCell(CGridCtrl* grid, int row, int col) {
    grid->SetItemFormat(row, col, grid->GetItemFormat(row, col) | DT_CENTER);
}

}  // namespace

// ---- shared ----

CDemandPage::CDemandPage(QWidget* parent) : CFactoryPage(parent) {
    m_timer.setInterval(DEMAND_PERIOD_MS);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(TIMER_DEMAND); });
}

CDemandPage::~CDemandPage() { m_timer.stop(); }

void CDemandPage::CreateControls() {
    m_arAlarmUse = {"0:not used", "1:Internal DO use", "2:External DO use"};
    m_arYesNo = {"N", "Y"};
    CreateButtons("GET", m_btnGet, m_btnSet);
    m_gridValues = CreateGridRightOfButtons("IDC_GRID_VALUES");
    m_gridFeeders = new CGridCtrl(this);
    m_gridFeeders->setObjectName("IDC_GRID_FEEDERS");
    m_gridFeeders->setGeometry(0, PageDluY(22), PageDluX(75), PageDluY(35));
    connect(m_btnGet, &QPushButton::clicked, this, [this] { OnGet(); });
    connect(m_btnSet, &QPushButton::clicked, this, [this] { OnSet(); });
    connect(m_gridValues, &CGridCtrl::endLabelEdit, this, [this](int r, int c) { OnEndEditValues(r, c); });
    connect(m_gridFeeders, &CGridCtrl::endLabelEdit, this, [this](int r, int c) { OnEndEditFeeders(r, c); });
}

void CDemandPage::SetupGrid() {
    for (CGridCtrl* grid : {m_gridValues, m_gridFeeders}) {
        grid->setFont(m_fontSource->font());
        grid->SetFontSize(MainFrameFontSize());
        grid->SetGridBkColor(QColor(255, 255, 255));
    }

    CGridCtrl* v = m_gridValues;
    v->SetRowCount(2);
    v->SetColumnCount(5);
    v->SetFixedRowCount(1);
    v->SetFixedColumnCount(0);
    v->SetRowHeight(0, 32);
    for (int c = 0; c < 5; ++c) {
        v->SetItemText(0, c, VALUE_HEADERS[c]);
        CentreCell(v, 0, c);
        if (c < 4) v->SetItemText(1, c, VALUE_DEFAULTS[c]);
        CentreCell(v, 1, c);
        v->SetColumnWidth(c, 120);
    }
    SetMaxResetCell(0);

    CGridCtrl* f = m_gridFeeders;
    f->SetRowCount(DEMAND_FEEDERS + 1);
    f->SetColumnCount(3);
    f->SetFixedRowCount(1);
    f->SetFixedColumnCount(1);
    for (int c = 0; c < 3; ++c) {
        f->SetItemText(0, c, FEEDER_HEADERS[c]);
        CentreCell(f, 0, c);
        f->SetColumnWidth(c, FEEDER_WIDTHS[c]);
    }
    for (int r = 0; r <= DEMAND_FEEDERS; ++r) f->SetRowHeight(r, 32);
    for (int r = 1; r <= DEMAND_FEEDERS; ++r) {
        f->SetItemText(r, 0, QString::asprintf("#%02d", r));
        SetAlarmUseCell(r, 0);
        f->SetItemText(r, 2, "100");
        for (int c = 0; c < 3; ++c) CentreCell(f, r, c);
    }
    v->Refresh();
    f->Refresh();
}

void CDemandPage::SetChoiceCell(CGridCtrl* grid, int row, int col, const QStringList& list, int choice) {
    // A stored number outside the list shows the list's first entry.
    if (choice < 0 || choice >= list.size()) choice = 0;
    grid->SetCellType(row, col, GridCellType::Text);
    grid->SetItemText(row, col, list.value(0));
    grid->SetItemState(row, col, grid->GetItemState(row, col) & ~GVIS_READONLY);
    grid->SetCellType(row, col, GridCellType::Combo);
    grid->SetItemText(row, col, list.value(choice));
    grid->SetItemOptions(row, col, list);
    grid->SetItemComboStyle(row, col, CBS_DROPDOWN);
}

void CDemandPage::SetMaxResetCell(int choice) { SetChoiceCell(m_gridValues, 1, 4, m_arYesNo, choice); }

void CDemandPage::SetAlarmUseCell(int row, int choice) { SetChoiceCell(m_gridFeeders, row, 1, m_arAlarmUse, choice); }

void CDemandPage::LayoutDemandGrids(int right, int bottom) {
    if (m_gridValues != nullptr) {
        const QRect g = m_gridValues->geometry();
        m_gridValues->setGeometry(g.left(), g.top(), std::max(0, right - g.left()),
                                  std::max(0, LAYOUT_SPLIT - g.top()));
    }
    if (m_gridFeeders != nullptr) {
        const QRect g = m_gridFeeders->geometry();
        m_gridFeeders->setGeometry(g.left(), LAYOUT_SPLIT, std::max(0, right - g.left()),
                                   std::max(0, bottom - LAYOUT_SPLIT));
    }
}

// ---- 3500 / 3512 ----

CDlgSettingORVI3500_QUON_Sheet_Demand::CDlgSettingORVI3500_QUON_Sheet_Demand(QWidget* parent) : CDemandPage(parent) {
    setObjectName("CDlgSettingORVI3500_QUON_Sheet_Demand");
}

void CDlgSettingORVI3500_QUON_Sheet_Demand::OnInitDialog() {
    if (m_bInitialised) return;
    CreateControls();
    SetupGrid();
    RefreshGrid();
    m_bInitialised = 1;
    StartTimer();
}

void CDlgSettingORVI3500_QUON_Sheet_Demand::RefreshGrid() {
    if (m_gridValues == nullptr) return;
    const int device = ClampDeviceIndex(m_nDevice);
    auto block = CopyBlock<DEMAND_BLOCK_REGISTERS>(device, DEMAND_FIRST_REGISTER);
    for (int c = 0; c < 4; ++c) m_gridValues->SetItemText(1, c, QString::number(block[static_cast<size_t>(c)]));
    if (block[MAX_RESET_OFFSET] == GuardWord()) {
        SetMaxResetCell(1);
    } else {
        block[MAX_RESET_OFFSET] = 0;
        SetMaxResetCell(0);
    }
    for (int f = 1; f <= DEMAND_FEEDERS; ++f) {
        uint16_t& use = block[static_cast<size_t>(AlarmUseOffset(f))];
        if (use > 2) use = 0;
        SetAlarmUseCell(f, use);
        m_gridFeeders->SetItemText(f, 2, QString::number(block[static_cast<size_t>(TargetOffset(f))]));
    }
    // What was normalised stays in the image: SET sends what the grids show.
    StoreRegisters(device, DEMAND_FIRST_REGISTER, block.data(), DEMAND_BLOCK_REGISTERS);
    m_gridValues->Refresh();
    m_gridFeeders->Refresh();
}

void CDlgSettingORVI3500_QUON_Sheet_Demand::OnGet() {
    RequestRecord r;
    r.nCommand = CMD_READ_HOLDING_20K;
    r.nStart = DEMAND_FIRST_REGISTER;
    r.nCount = DEMAND_SET_REGISTERS;
    r.nEvent = EVT_QUIET;
    r.nTag = DEMAND_REPLY_TAG_3500;
    g_RequestQueue[ClampDeviceIndex(m_nDevice)].PushRequest(r);
}

std::vector<RequestRecord> BuildDemandSet3500(int device) {
    device = ClampDeviceIndex(device);
    RequestRecord guard;
    guard.nCommand = CMD_WRITE_MULTI;
    guard.nStart = DEMAND_GUARD_REGISTER;
    guard.nCount = 1;
    guard.nEvent = EVT_QUIET;
    guard.wData[0] = SwapWord(GuardWord());

    std::vector<RequestRecord> out{guard};
    for (int at = 0; at < DEMAND_SET_REGISTERS; at += PRESET_CHUNK_REGISTERS) {
        const int n = std::min(PRESET_CHUNK_REGISTERS, DEMAND_SET_REGISTERS - at);
        RequestRecord r;
        r.nCommand = CMD_WRITE_MULTI_20K;
        r.nStart = static_cast<uint16_t>(DEMAND_FIRST_REGISTER + at);
        r.nCount = static_cast<uint16_t>(n);
        r.nEvent = EVT_QUIET;
        CopyRegisters(device, DEMAND_FIRST_REGISTER + at, n, r.wData);
        SwapRegisterBytes(r.wData, static_cast<size_t>(n) * 2);
        out.push_back(r);
    }
    out.push_back(guard);
    return out;
}

void CDlgSettingORVI3500_QUON_Sheet_Demand::OnSet() {
    // All or none: a queue too full for the whole SET sends nothing and reports "Control Fail".
    QueueGuardedBlockWrite(m_nDevice, BuildDemandSet3500(m_nDevice));
}

void CDlgSettingORVI3500_QUON_Sheet_Demand::OnEndEditValues(int row, int col) {
    if (row != 1 || col < 0 || col > 4) return;
    const int device = ClampDeviceIndex(m_nDevice);
    const QString text = m_gridValues->GetItemText(row, col);
    if (col < 4) {
        WriteRegister(device, DEMAND_FIRST_REGISTER + col, Low16OfText(text));
    } else {
        const bool yes = PositionIn(m_arYesNo, text) == 1;
        WriteRegister(device, DEMAND_FIRST_REGISTER + MAX_RESET_OFFSET, yes ? GuardWord() : 0);
    }
}

void CDlgSettingORVI3500_QUON_Sheet_Demand::OnEndEditFeeders(int row, int col) {
    if (row < 1 || row > DEMAND_FEEDERS) return;
    const int device = ClampDeviceIndex(m_nDevice);
    const QString text = m_gridFeeders->GetItemText(row, col);
    if (col == 1)
        WriteRegister(device, DEMAND_FIRST_REGISTER + AlarmUseOffset(row),
                      static_cast<uint16_t>(PositionIn(m_arAlarmUse, text)));
    else if (col == 2)
        WriteRegister(device, DEMAND_FIRST_REGISTER + TargetOffset(row), Low16OfText(text));
}

void CDlgSettingORVI3500_QUON_Sheet_Demand::OnTimer(int id) {
    if (id != TIMER_DEMAND) return;
    std::atomic<int>& tag = g_nTagState[ClampDeviceIndex(m_nDevice)][DEMAND_REPLY_TAG_3500];
    if (tag.load(std::memory_order_relaxed) == 3) {
        tag.store(0, std::memory_order_relaxed);
        RefreshGrid();
    }
}

// ---- 3600 ----

CDlgSettingORVI3600_QUON_Sheet_Demand::CDlgSettingORVI3600_QUON_Sheet_Demand(QWidget* parent) : CDemandPage(parent) {
    setObjectName("CDlgSettingORVI3600_QUON_Sheet_Demand");
}

void CDlgSettingORVI3600_QUON_Sheet_Demand::OnInitDialog() {
    if (m_bInitialised) return;
    CreateControls();
    SetupGrid();
    m_bInitialised = 1;
    StartTimer();
}

void CDlgSettingORVI3600_QUON_Sheet_Demand::OnTimer(int id) {
    if (id != TIMER_DEMAND) return;
    // No request carries this tag; the tick only clears it.
    std::atomic<int>& tag = g_nTagState[ClampDeviceIndex(m_nDevice)][DEMAND_REPLY_TAG_3600];
    if (tag.load(std::memory_order_relaxed) == 3) tag.store(0, std::memory_order_relaxed);
}
