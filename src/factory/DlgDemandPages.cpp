/*
 * Shows and edits a block of demand settings in two grids, with the register image as the working
 * copy between cells and meter. GET queues a read, and when its reply tag turns up on a timer tick
 * the image is shown again. A finished cell edit goes into the image at once, and SET builds its
 * requests from there, not from the cells. CDemandPage makes the controls and default texts for
 * both families and leaves the traffic to virtual methods, of which the 3600 page overrides only
 * OnTimer.
 */
#include "factory/DlgDemandPages.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <array>

#include "app/DeviceView.h"
#include "comm/ByteOrder.h"
#include "comm/DeviceState.h"
#include "comm/GuardWord.h"
#include "factory/EnergyPreset.h"
#include "platform/GridCtrl.h"
#include "records/SettingText.h"

namespace {

constexpr int DEMAND_FEEDERS = 54;
constexpr int DEMAND_FIRST_REGISTER = 21500;
// Four registers more than GET and SET move; RefreshGrid copies them out and stores them back
// unchanged.
constexpr int DEMAND_BLOCK_REGISTERS = 334;  // 21500 to 21833
constexpr int DEMAND_SET_REGISTERS = 330;    // 21500 to 21829 are read and written
constexpr int DEMAND_GUARD_REGISTER = 121;

constexpr const char* VALUE_HEADERS[] = {"Demand Time", "Alarm 1 Level", "Alarm 2 Level", "Alarm 3 Level",
                                         "Demand Max Reset"};
constexpr int VALUE_WIDTHS[] = {120, 120, 120, 120, 120};
constexpr const char* VALUE_DEFAULTS[] = {"15", "80", "90", "100"};
constexpr const char* FEEDER_HEADERS[] = {"Number", "Demand Alarm Use", "Taget Demand KW"};
constexpr int FEEDER_WIDTHS[] = {120, 200, 200};
constexpr int LAYOUT_SPLIT = 100;

// Offsets in the settings block.
constexpr int MAX_RESET_OFFSET = 4;
// A feeder takes six registers, of which the page uses two: feeder 1 has offsets 10 and 11, feeder
// 54 has 328 and 329, the last of the 330.
constexpr int AlarmUseOffset(int feeder) { return 10 + 6 * (feeder - 1); }
constexpr int TargetOffset(int feeder) { return 11 + 6 * (feeder - 1); }

// Keeps the low 16 bits, so a number too large for a register wraps and is not clamped: 65541
// becomes 5.
uint16_t Low16OfText(const QString& text) {
    return static_cast<uint16_t>(static_cast<uint32_t>(orvi::ParseIntText(text.toStdString())) & 0xFFFF);
}

// An entry's position in the list is the number that an alarm-use edit stores, so reordering
// m_arAlarmUse would change what is written. A text not in the list counts as entry 0.
int PositionIn(const QStringList& list, const QString& text) {
    const int at = static_cast<int>(list.indexOf(text));
    return at < 0 ? 0 : at;
}

}  // namespace

// ---- shared ----

CDemandPage::CDemandPage(QWidget* parent) : CFactoryPage(parent, TIMER_DEMAND) {}

// Sets the page up once; a second call returns at once. SetupGrid needs the grids and choice lists
// from CreateControls, RefreshGrid then replaces the default texts, and the timer starts last, so
// no tick meets a half-built page. On the 3600 page RefreshGrid is the empty base method and the
// defaults stay.
void CDemandPage::OnInitDialog() {
    if (m_bInitialised) return;
    CreateControls();
    SetupGrid();
    RefreshGrid();
    m_bInitialised = 1;
    StartTimer();
}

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
    for (CGridCtrl* grid : {m_gridValues, m_gridFeeders}) StyleGridFromStatic(grid);

    CGridCtrl* v = m_gridValues;
    SetupCentredGrid(v, 1, 0, VALUE_HEADERS, VALUE_WIDTHS);
    // Only four defaults: the fifth column is a choice cell, filled by SetMaxResetCell.
    for (int c = 0; c < 4; ++c) v->SetItemText(1, c, VALUE_DEFAULTS[c]);
    SetMaxResetCell(0);

    CGridCtrl* f = m_gridFeeders;
    SetupCentredGrid(f, DEMAND_FEEDERS, 1, FEEDER_HEADERS, FEEDER_WIDTHS);
    for (int r = 1; r <= DEMAND_FEEDERS; ++r) {
        f->SetRowHeight(r, 32);
        f->SetItemText(r, 0, QString::asprintf("#%02d", r));
        SetAlarmUseCell(r, 0);
        f->SetItemText(r, 2, "100");
    }
    v->Refresh();
    f->Refresh();
}

// Takes the cell back to plain, writable text before making it a combo, since RefreshGrid calls
// this again on cells that are combos already. list.value returns an empty string for an index
// outside the list, so an empty list gives an empty cell.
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

// Both grids keep their left edge and meet at 100. With right 600 and bottom 400, a values grid at
// left 80 becomes 520 wide and the feeder grid 300 high; a negative size becomes 0.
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

// Takes one local copy of the block, corrects it while filling the cells and stores it back whole,
// so cells and image agree afterwards.
void CDlgSettingORVI3500_QUON_Sheet_Demand::RefreshGrid() {
    if (m_gridValues == nullptr) return;
    const int device = ClampDeviceIndex(m_nDevice);
    auto block = CopyBlock<DEMAND_BLOCK_REGISTERS>(device, DEMAND_FIRST_REGISTER);
    for (int c = 0; c < 4; ++c) m_gridValues->SetItemText(1, c, QString::number(block[static_cast<size_t>(c)]));
    // The guard word in this register means Y. Another value shows as N and is set to 0, so a
    // later SET does not send it on.
    if (block[MAX_RESET_OFFSET] == GuardWord()) {
        SetMaxResetCell(1);
    } else {
        block[MAX_RESET_OFFSET] = 0;
        SetMaxResetCell(0);
    }
    for (int f = 1; f <= DEMAND_FEEDERS; ++f) {
        // A reference, so the correction lands in block and reaches the image below: a stored 7
        // shows as entry 0 and becomes 0 there too.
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

// Only queues the read; the cells change later, when OnTimer finds the tag.
void CDlgSettingORVI3500_QUON_Sheet_Demand::OnGet() {
    QueueRequest(FactoryRequest(CMD_READ_HOLDING_20K, DEMAND_FIRST_REGISTER, DEMAND_SET_REGISTERS, EVT_QUIET,
                                DEMAND_REPLY_TAG_3500));
}

std::vector<RequestRecord> BuildDemandSet3500(int device) {
    std::array<uint16_t, DEMAND_SET_REGISTERS> block{};
    CopyRegisters(ClampDeviceIndex(device), DEMAND_FIRST_REGISTER, DEMAND_SET_REGISTERS, block.data());
    // The swap counts bytes, 330 * 2 = 660, and works on the local array, which leaves the image
    // in its own byte order.
    SwapRegisterBytes(block.data(), block.size() * 2);
    const RequestRecord guard = GuardWordWrite(CMD_WRITE_MULTI, DEMAND_GUARD_REGISTER, EVT_QUIET);
    // One guard record is used twice, so the block writes stand between two identical writes to
    // register 121.
    std::vector<RequestRecord> out{guard};
    AppendBlockWrites(out, CMD_WRITE_MULTI_20K, DEMAND_FIRST_REGISTER, block);
    out.push_back(guard);
    return out;
}

void CDlgSettingORVI3500_QUON_Sheet_Demand::OnSet() {
    // All or none: a queue too full for the whole SET sends nothing and reports "Control Fail".
    QueueGuardedBlockWrite(m_nDevice, BuildDemandSet3500(m_nDevice));
}

// Row 1 maps to consecutive registers, column 2 to 21502. The last column stores the guard word
// for Y and 0 for N, the two cases RefreshGrid tells apart.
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

// Column 0, the feeder number, matches neither branch and writes nothing. Feeder 2's target goes
// to 21500 + 11 + 6 = 21517.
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
    // The id is tested first, so another timer's tick does not take the tag. Without the tag the
    // grids are left alone, which keeps a tick from overwriting a cell that is being edited.
    if (id == TIMER_DEMAND && TakeReplyTag(DEMAND_REPLY_TAG_3500)) {
        RefreshGrid();
        CDeviceView::NotifyRedrawnFrom(this);
    }
}

// ---- 3600 ----

CDlgSettingORVI3600_QUON_Sheet_Demand::CDlgSettingORVI3600_QUON_Sheet_Demand(QWidget* parent) : CDemandPage(parent) {
    setObjectName("CDlgSettingORVI3600_QUON_Sheet_Demand");
}

void CDlgSettingORVI3600_QUON_Sheet_Demand::OnTimer(int id) {
    // No request carries this tag; the tick only clears it.
    if (id == TIMER_DEMAND) TakeReplyTag(DEMAND_REPLY_TAG_3600);
}
