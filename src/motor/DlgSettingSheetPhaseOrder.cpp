/*
 * Lets the user choose which input feeds each monitored phase, through six drop-down cells backed
 * by one register block. OnInitDialog builds the grid and registers DrawGrid for the block;
 * DrawGrid copies the registers into m_wPhase and shows them as texts. OnWrite compares the cells
 * with m_wPhase, puts the edited ones into a new copy of the image and queues the whole block.
 * m_wPhase must therefore stay the values the grid was last drawn from.
 */
#include "motor/DlgSettingSheetPhaseOrder.h"

#include <array>
#include <QPushButton>

#include "app/MainFrameAccess.h"
#include "comm/DeviceState.h"
#include "comm/Queues.h"
#include "motor/MotorSetupRows.h"
#include "platform/GridCtrl.h"
#include "app/SettingGrid.h"
#include "records/SettingField.h"
#include "controls/CtlColor.h"

namespace {

const QColor& FIXED_AMBER = MOTOR_FIXED_AMBER;
const QColor& NAME_BLUE = MOTOR_NAME_BLUE;

using orvi::SettingField;
using orvi::SettingKind;

// The inputs a phase can take: voltages code 1, 3, 5, currents 2, 4, 6; a code
// outside shows the first, a text in no entry stores it.
constexpr const char* kVoltageTexts[] = {"Vr", "Vs", "Vt"};
// Codes pair with texts by position, so "Vs" at index 1 goes with code 3; both arrays need the
// same length and order.
constexpr int kVoltageCodes[] = {1, 3, 5};
constexpr const char* kCurrentTexts[] = {"Ir", "Is", "It"};
constexpr int kCurrentCodes[] = {2, 4, 6};
const orvi::ChoiceList kVoltage{kVoltageTexts, kVoltageCodes, 0, 1};
const orvi::ChoiceList kCurrent{kCurrentTexts, kCurrentCodes, 0, 2};

// Grid rows 1..6: fields of registers 146..151.
const SettingField kRows[PHASE_ORDER_REGISTERS] = {
    {"Phase Order V 1       ", 0, SettingKind::Choice, &kVoltage},
    {"Phase Order V 2       ", 2, SettingKind::Choice, &kVoltage},
    {"Phase Order V 3       ", 4, SettingKind::Choice, &kVoltage},
    {"Phase Order I 1       ", 1, SettingKind::Choice, &kCurrent},
    {"Phase Order I 2       ", 3, SettingKind::Choice, &kCurrent},
    {"Phase Order I 3       ", 5, SettingKind::Choice, &kCurrent},
};

QStringList Options(const orvi::ChoiceList& list) {
    QStringList options;
    for (const char* entry : list.texts) options << QString::fromLatin1(entry);
    return options;
}

// The entry a typed text stands for, whatever its case; the text itself when none.
std::string EntryOf(const orvi::ChoiceList& list, const QString& text) {
    // Returning the table's own spelling lets a typed "vt" go on as "Vt", which stands for code 5.
    for (const char* entry : list.texts)
        if (QString::fromLatin1(entry).toUpper() == text.toUpper()) return entry;
    return text.toStdString();
}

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
    // Only the value column of rows 1..6 has a field; the bounds test also keeps r - 1 inside
    // kRows.
    orvi::CheckTypedCells(m_gridPhase, this, [](int r, int c) -> orvi::CellField {
        if (c != 1 || r < 1 || r > PHASE_ORDER_REGISTERS) return {};
        return {&kRows[r - 1], kRows[r - 1].label};
    });
    m_timer.setInterval(PHASE_ORDER_PERIOD_MS);
}

void CDlgSettingSheetPhaseOrder::OnInitDialog() {
    CGridCtrl* grid = m_gridPhase;
    grid->SetFontSize(MainFrameFontSize() + 2);
    // Seven rows are the heading row 0 plus one for each of the six registers.
    SetupMotorGrid(grid, {7, false, FIXED_AMBER, false, 32}, {{"Name", 50}, {"Value", 120}});
    grid->BeginUpdate();
    for (int r = 1; r < 7; ++r) {
        grid->SetItemState(r, 0, grid->GetItemState(r, 0) | GVIS_READONLY);
        grid->SetItemBkColour(r, 0, NAME_BLUE);
        grid->SetItemText(r, 0, kRows[r - 1].label);
    }
    // The 28 blanks are in place while AutoSize measures, so the value column is not sized from
    // empty cells; DrawGrid replaces them.
    grid->SetItemText(1, 1, QString(28, ' '));
    grid->EndUpdate();
    grid->AutoSize();
    grid->Refresh();
    // DrawGrid returns while this is 0, so it is set before DrawGrid is registered below.
    m_bInitialised = 1;
    WatchImagePart({{m_gridPhase}, {{REG_PHASE_ORDER, PHASE_ORDER_REGISTERS}}, [this] { DrawGrid(); }});
    m_timer.start();
}

void CDlgSettingSheetPhaseOrder::LayoutControls(int height, int width) {
    const int w = m_gridPhase->GetColumnWidth(0) + m_gridPhase->GetColumnWidth(1) + 5;
    // A page lower than 50 gives the grid height 0 instead of a negative one.
    m_gridPhase->setGeometry(m_gridPhase->x(), 0, w, height - 50 < 0 ? 0 : height - 50);
    PlaceButtonsFromRight({{m_btnRefresh, width - 200, height - 40, 70}, {m_btnWrite, width - 100, height - 40, 70}});
}

void CDlgSettingSheetPhaseOrder::OnRefresh() { DrawImagePart(0); }

void CDlgSettingSheetPhaseOrder::DrawGrid() {
    if (!ValidDevice() || !m_bInitialised) return;
    CopyRegisters(m_nDevice, REG_PHASE_ORDER, PHASE_ORDER_REGISTERS, m_wPhase);
    m_gridPhase->BeginUpdate();
    // The grid lists voltages first while the registers alternate: row 2 shows offset 2, register
    // 148, and row 4 shows offset 1, register 147.
    for (int r = 1; r <= PHASE_ORDER_REGISTERS; ++r) {
        const SettingField& row = kRows[r - 1];
        MakeChoiceCell(m_gridPhase, r, 1, Options(*row.choices),
                       QString::fromStdString(orvi::FormatSetting(m_wPhase, row)));
    }
    m_gridPhase->EndUpdate();
    m_gridPhase->Refresh();
}

void CDlgSettingSheetPhaseOrder::OnWrite() {
    if (!ValidDevice() || !m_bInitialised) return;
    // The block starts as read; only the cells whose text is no longer the one shown
    // for what was read are put into it.
    std::array<uint16_t, PHASE_ORDER_REGISTERS> block{};
    CopyRegisters(m_nDevice, REG_PHASE_ORDER, PHASE_ORDER_REGISTERS, block.data());
    MotorWriteDraft draft;
    for (int r = 1; r <= PHASE_ORDER_REGISTERS; ++r) {
        const SettingField& row = kRows[r - 1];
        const QString text = m_gridPhase->GetItemText(r, 1);
        // The comparison is with m_wPhase, not with block. If a cell was drawn as "Vs" from code 3
        // and the image has since become 5, the untouched cell is skipped and 5 is sent.
        if (!MotorWriteDraft::Changed(text.toStdString(), orvi::FormatSetting(m_wPhase, row))) continue;
        draft.Put(block, REG_PHASE_ORDER, row, EntryOf(*row.choices, text));
    }
    // The request holds a bare pointer into wire, so the vector must live at least until
    // QueueWrite returns.
    const std::vector<uint16_t> wire = WireWords(block);
    QueueWrite(orvi::SettingRequestPlan().Add(orvi::SettingRequest{CMD_WRITE_MULTI, REG_PHASE_ORDER,
                                                                   PHASE_ORDER_REGISTERS, EVT_CONTROL, 0,
                                                                   wire.data()}),
               draft);
}
