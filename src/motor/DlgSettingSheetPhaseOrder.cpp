#include "motor/DlgSettingSheetPhaseOrder.h"

#include <array>
#include <QPushButton>

#include "app/MainFrameAccess.h"
#include "comm/ByteOrder.h"
#include "comm/DeviceState.h"
#include "comm/Queues.h"
#include "platform/GridCtrl.h"
#include "status/CtlColor.h"

namespace {

const QColor& FIXED_AMBER = MOTOR_FIXED_AMBER;
const QColor& NAME_BLUE = MOTOR_NAME_BLUE;

// Grid rows 1..6: the register offset from 146 and whether the row is a voltage row.
struct PhaseRow {
    const char* name;
    int offset;
    bool voltage;
};
const PhaseRow kRows[PHASE_ORDER_REGISTERS] = {
    {"Phase Order V 1       ", 0, true},  {"Phase Order V 2       ", 2, true},
    {"Phase Order V 3       ", 4, true},  {"Phase Order I 1       ", 1, false},
    {"Phase Order I 2       ", 3, false}, {"Phase Order I 3       ", 5, false},
};

// Voltage codes 1, 3, 5 and current codes 2, 4, 6 for the list positions 0..2.
int IndexOfCode(uint16_t code, bool voltage) {
    const int first = voltage ? 1 : 2;
    for (int i = 0; i < 3; ++i)
        if (code == first + 2 * i) return i;
    return 0;
}
uint16_t CodeOfIndex(int index, bool voltage) { return static_cast<uint16_t>((voltage ? 1 : 2) + 2 * index); }

}  // namespace

CMotorPage* CreatePhaseOrderPage(QWidget* parent) { return new CDlgSettingSheetPhaseOrder(parent); }

CDlgSettingSheetPhaseOrder::CDlgSettingSheetPhaseOrder(QWidget* parent) : CMotorPage(parent) {
    setObjectName("CDlgSettingSheetPhaseOrder");
    WhitePageCtlColor(this);
    m_gridPhase = MakeNamedGrid(this, "IDC_GRID_1130");
    m_btnWrite = MakeNamedButton(this, "WRITE", "IDC_BTN_1161");
    m_btnRefresh = MakeNamedButton(this, "REFRESH", "IDC_BTN_1162");
    connect(m_btnWrite, &QPushButton::clicked, this, &CDlgSettingSheetPhaseOrder::OnWrite);
    connect(m_btnRefresh, &QPushButton::clicked, this, &CDlgSettingSheetPhaseOrder::OnRefresh);
    m_timer.setInterval(PHASE_ORDER_PERIOD_MS);
}

void CDlgSettingSheetPhaseOrder::OnInitDialog() {
    m_saPhaseV = {"Vr", "Vs", "Vt"};
    m_saPhaseI = {"Ir", "Is", "It"};
    CGridCtrl* grid = m_gridPhase;
    grid->SetFontSize(MainFrameFontSize() + 2);
    SetupMotorGrid(grid, {7, false, FIXED_AMBER, false, 32}, {{"Name", 50}, {"Value", 120}});
    grid->BeginUpdate();
    for (int r = 1; r < 7; ++r) {
        grid->SetItemState(r, 0, grid->GetItemState(r, 0) | GVIS_READONLY);
        grid->SetItemBkColour(r, 0, NAME_BLUE);
        grid->SetItemText(r, 0, kRows[r - 1].name);
    }
    grid->SetItemText(1, 1, QString(28, ' '));
    grid->EndUpdate();
    grid->AutoSize();
    grid->Refresh();
    m_bInitialised = 1;
    OnRefresh();
    m_timer.start();
}

void CDlgSettingSheetPhaseOrder::LayoutControls(int height, int width) {
    const int w = m_gridPhase->GetColumnWidth(0) + m_gridPhase->GetColumnWidth(1) + 5;
    m_gridPhase->setGeometry(m_gridPhase->x(), 0, w, height - 50 < 0 ? 0 : height - 50);
    PlaceButtonsFromRight({{m_btnRefresh, width - 200, height - 40, 70}, {m_btnWrite, width - 100, height - 40, 70}});
}

void CDlgSettingSheetPhaseOrder::SetChoiceCell(int row, const QStringList& list, int index) {
    MakeChoiceCell(m_gridPhase, row, 1, list, index >= 0 && index < list.size() ? list[index] : list.value(0));
}

void CDlgSettingSheetPhaseOrder::OnRefresh() {
    if (!ValidDevice() || !m_bInitialised) return;
    CopyRegisters(m_nDevice, REG_PHASE_ORDER, PHASE_ORDER_REGISTERS, m_wPhase);
    m_gridPhase->BeginUpdate();
    for (int r = 1; r <= PHASE_ORDER_REGISTERS; ++r) {
        const PhaseRow& row = kRows[r - 1];
        SetChoiceCell(r, row.voltage ? m_saPhaseV : m_saPhaseI, IndexOfCode(m_wPhase[row.offset], row.voltage));
    }
    m_gridPhase->EndUpdate();
    m_gridPhase->Refresh();
}

void CDlgSettingSheetPhaseOrder::OnWrite() {
    if (!ValidDevice() || !m_bInitialised) return;
    std::array<uint16_t, PHASE_ORDER_REGISTERS> wire{};
    for (int r = 1; r <= PHASE_ORDER_REGISTERS; ++r) {
        const PhaseRow& row = kRows[r - 1];
        const QStringList& list = row.voltage ? m_saPhaseV : m_saPhaseI;
        const QString text = m_gridPhase->GetItemText(r, 1).toUpper();
        int index = 0;
        for (int i = 0; i < list.size(); ++i)
            if (list[i].toUpper() == text) {
                index = i;
                break;
            }
        wire[static_cast<size_t>(row.offset)] = SwapWord(CodeOfIndex(index, row.voltage));
    }
    Queue(orvi::SettingRequest{CMD_WRITE_MULTI, REG_PHASE_ORDER, PHASE_ORDER_REGISTERS, EVT_CONTROL, 0,
                               wire.data()});
}
