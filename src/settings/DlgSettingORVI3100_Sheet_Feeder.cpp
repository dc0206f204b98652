/*
 * Shows the INPUT settings and the feeder settings of one 3100 device as a grid, one row per
 * record, and puts edited cells back into the register image. The column tables tie each grid
 * column to a register offset and a format, and drawing, typed-cell checking and storing all work
 * from them. A redraw copies the records out of the image, fills the rows and then opens or locks
 * the cells that depend on the wiring and on Alarm Use. An edit takes the opposite path through
 * the same tables and sets the same locks again. The grid has to be set up before the first
 * redraw.
 */
#include "settings/DlgSettingORVI3100_Sheet_Feeder.h"

#include <array>
#include <span>

#include "comm/DeviceState.h"
#include "platform/GridCtrl.h"
#include "settings/DlgSettingORVI3100_Sheet_Main.h"
#include "settings/FeederSettingRecords.h"
#include "settings/MainSetting3100.h"
#include "records/SettingField.h"
#include "app/SettingGrid.h"
#include "records/SettingText.h"

namespace {

using namespace orvi;
using Page = CDlgSettingORVI3100_Sheet_Feeder;

const QColor kGrey(128, 128, 128);
const QColor kWhite(255, 255, 255);

// The position of a text is its register value, and the channel gate is indexed by the same value,
// so the order must not change: register value 4 shows "3P3w(2CT)".
constexpr const char* kWiring[] = {"not used", "1P2w R", "1P2w S", "1P2w T", "3P3w(2CT)", "3P4w",
                                   "ZCT", "3P3w(3CT)", "1P3w(2CT)", "ZCT A", "ZCT B", "ZCT C"};
constexpr const char* kAlarmUse[] = {"N", "Y"};

// The CT and wire-length lists are those of the 3500 feeder records.
const ChoiceList kWiringList{kWiring};
const ChoiceList kAlarmUseList{kAlarmUse};

using K = SettingKind;

// A feeder row: the feeder's 40 registers as the image holds them.
const SettingColumn kFeederColumns[] = {
    {Page::COL_WIRE, {"Wire", Page::F_WIRE, K::Choice, &kWiringList}},
    {Page::COL_TYPE, {"Type", Page::F_CT_TYPE, K::Choice, &choices::kFeederCtType3500}},
    {Page::COL_CT1, {"1st", Page::F_CT1, K::Integer16}},
    {Page::COL_CT2, {"2nd", Page::F_CT2, K::Choice, &choices::kFeederCtSecondary3500}},
    {Page::COL_TURN, {"Turn", Page::F_TURN, K::Choice, &choices::kFeederTurnNumbers}},
    {Page::COL_WIRE_LENGTH, {"WireLength", Page::F_WIRE_LENGTH, K::ChoiceHigh32, &choices::kFeederWireLength}},
    {Page::COL_CH1, {"#1", Page::F_CH1, K::Integer16}},
    {Page::COL_CH2, {"#2", Page::F_CH2, K::Integer16}},
    {Page::COL_CH3, {"#3", Page::F_CH3, K::Integer16}},
    // Below 0.01 A the starting current is 0.00, below 1.00 the level 80.00.
    {Page::COL_STARTING, {"Starting A", Page::F_STARTING, K::Scaled16, nullptr, 100, 2}, 1, "0.00"},
    {Page::COL_OC_LEVEL, {"OC Level", Page::F_OC_LEVEL, K::Scaled32High, nullptr, 100, 2}, 100, "80.00"},
    {Page::COL_ALARM_USE, {"Alarm Use", Page::F_ALARM_USE, K::Choice, &kAlarmUseList}},
    {Page::COL_DO_ID, {"Demand Ext. DO ID", Page::F_DO_ID, K::Integer16}},
    {Page::COL_DO_POINT, {"Demand Ext. Do Point", Page::F_DO_POINT, K::Integer16}},
    {Page::COL_LED_X, {"LED X", Page::F_LED_X, K::Integer16}},
    {Page::COL_LED_Y, {"LED Y", Page::F_LED_Y, K::Integer16}},
};

// The INPUT row: registers 10090-10119.
const SettingColumn kInputColumns[] = {
    {Page::COL_OC_LEVEL, {"OC Level", s3100::INPUT_OC_LEVEL, K::Scaled32High, nullptr, 100, 2}, 100, "80.00"},
    {Page::COL_ALARM_USE, {"Alarm Use", s3100::INPUT_ALARM_USE, K::Choice, &kAlarmUseList}},
    {Page::COL_DO_ID, {"Demand Ext. DO ID", s3100::INPUT_DO_ID, K::Integer16}},
    {Page::COL_DO_POINT, {"Demand Ext. Do Point", s3100::INPUT_DO_POINT, K::Integer16}},
};
// Row 0 holds the titles and row 1 the INPUT record, so feeder i sits in row i + 1: feeder 1 is in
// row 2.
constexpr int kInputRow = 1;
// The INPUT row's cells that hold nothing.
constexpr int kInputEmpty[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 16};

// The wiring opens the channel cells it uses; Alarm Use "Y" the demand DO cells.
constexpr int kChannelCols[] = {Page::COL_CH1, Page::COL_CH2, Page::COL_CH3};
const SettingRowGate kChannelGate{kChannelCols, kFeederChannels3100};
constexpr int kDoCols[] = {Page::COL_DO_ID, Page::COL_DO_POINT};
// Indexed by the alarm choice, one bit for each entry of kDoCols: 0 opens neither cell, 3 (binary
// 11) opens both.
constexpr uint8_t kDoOpen[] = {0, 3};
const SettingRowGate kAlarmGate{kDoCols, kDoOpen};


// N has to cover the highest offset read from the result. The array starts as zeros.
template <size_t N>
std::array<uint16_t, N> CopyRecord(int device, int first) {
    std::array<uint16_t, N> words{};
    CopyRegisters(device, first, static_cast<int>(N), words.data());
    return words;
}

}  // namespace

// Locks the cell and paints it grey. The new flags are added to the present state, so other state
// bits survive.
void DisableGridCell(CGridCtrl* grid, int row, int col) {
    grid->SetItemState(row, col, grid->GetItemState(row, col) | GVIS_READONLY | GVIS_FIXEDROW | GVIS_FIXEDCOL);
    grid->SetItemBkColour(row, col, kGrey);
    grid->SetItemFgColour(row, col);
    grid->Refresh();
}

// Makes the cell editable and white again. It paints over whatever colour the cell had, including
// the grey of a feeder beyond the feeder count.
void EnableGridCell(CGridCtrl* grid, int row, int col) {
    grid->SetItemState(row, col, grid->GetItemState(row, col) & ~GVIS_READONLY);
    grid->SetItemBkColour(row, col, kWhite);
    grid->SetItemFgColour(row, col);
    grid->Refresh();
}

CDlgSettingORVI3100_Sheet_Feeder::CDlgSettingORVI3100_Sheet_Feeder(QWidget* parent) : CSettingPage(parent) {
    AddPageTimer(TIMER_SETTING_3100_FEEDER, 1000);
    m_Grid = NewSettingGrid(this, "IDC_GRID_FEEDER");
    StretchWithView(m_Grid);
    connect(m_Grid, &CGridCtrl::endLabelEdit, this, [this](int r, int c) { OnGridEndEdit(r, c); });
    // The INPUT row has its own offsets, so the row picks the column table first; the same column
    // number means different registers in row 1 and in the rows below.
    CheckTypedCells(m_Grid, this, [](int r, int c) -> CellField {
        if (r == kInputRow) return ColumnFieldAt(kInputColumns, r, c, kInputRow, kInputRow);
        return ColumnFieldAt(kFeederColumns, r, c, kInputRow + 1, kRows - 1);
    });
    // The main block is listed because the feeder count comes from it and decides which rows are
    // grey.
    static constexpr ImageBlock kShown[] = {{REG_3100_SETTING_MAIN, SETTING_3100_MAIN_REGS},
                                            {REG_3100_SETTING_INPUT, SETTING_3100_INPUT_REGS},
                                            {REG_3100_SETTING_FEEDERS, CDlgSettingORVI3100_Sheet_Main::kFeederTableRegs}};
    FollowImage(m_Grid, kShown, [this] { RefreshFeederGrid(); });
}

CDlgSettingORVI3100_Sheet_Feeder::~CDlgSettingORVI3100_Sheet_Feeder() = default;

void CDlgSettingORVI3100_Sheet_Feeder::OnInitDialog() {
    InitFeederGrid();
    RefreshFeederGrid();
    CSettingPage::OnInitDialog();
}

void CDlgSettingORVI3100_Sheet_Feeder::OnTimer(int id) {
    if (id != TIMER_SETTING_3100_FEEDER) return;
    const int device = ClampDeviceIndex(m_nDevice);
    // The tick redraws nothing unless the reply tag of the feeder page was there to take.
    if (TakeReplyTag(device, TAG_3100_FEEDER)) ShowImage();
}

void CDlgSettingORVI3100_Sheet_Feeder::InitFeederGrid() {
    CGridCtrl* g = m_Grid;
    static const char* const kTitles[kCols] = {"Number", "Wire", "Type", "1st", "2nd", "Turn", "WireLength", "#1",
                                               "#2", "#3", "Starting A", "OC Level", "Alarm Use",
                                               "Demand Ext. DO ID", "Demand Ext. Do Point", "LED X", "LED Y"};
    // Width templates of the first row (the INPUT row); the refresh replaces them.
    static const QString kTemplates[kCols] = {"",     "3P3w(3CT)   ", "Rogowski Coil ", "      ",
                                              "5A(50/100mA)  ", "    ", "      ", "    ", "    ", "    ",
                                              "        ", "          ", "    ", "      ", "      ", "    ",
                                              "    "};
    SetUpFeederGrid(g, kRows, {kTitles, kTemplates, 2});
    g->SetItemText(1, 0, QStringLiteral("INPUT"));
    static const int kWidths[kCols] = {80, 95, 95, 70, 120, 70, 60, 60, 60, 60, 70, 110, 110, 100, 100, 55, 55};
    for (int c = 0; c < kCols; ++c) g->SetColumnWidth(c, kWidths[c]);
    for (int r = 0; r < kRows; ++r) {
        g->SetRowHeight(r, 32);
        for (int c = 0; c < kCols; ++c) g->SetItemFormat(r, c, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    // First column, number of columns, title: "CT" spans columns 2 to 6 (Type to WireLength), "CH"
    // spans 7 to 9.
    static constexpr SettingColGroup kGroups[] = {{2, 5, "CT"}, {7, 3, "CH"}};
    FinishFeederGrid(g, kGroups, 30);
}

// With zeroDisabled the channel cells that the wiring does not use also get the text "0". That
// changes the grid only; a redraw passes false and shows the register values again.
void CDlgSettingORVI3100_Sheet_Feeder::ApplyWiring(int row, int wiring, bool zeroDisabled) {
    ApplySettingRowGate(m_Grid, row, kChannelGate, wiring, EnableGridCell, DisableGridCell);
    if (!zeroDisabled) return;
    for (size_t k = 0; k < std::size(kChannelCols); ++k)
        if (!kChannelGate.Opens(wiring, k)) m_Grid->SetItemText(row, kChannelCols[k], QStringLiteral("0"));
}

void CDlgSettingORVI3100_Sheet_Feeder::ApplyAlarmUse(int row, bool use) {
    ApplySettingRowGate(m_Grid, row, kAlarmGate, use ? 1 : 0, EnableGridCell, DisableGridCell);
}

void CDlgSettingORVI3100_Sheet_Feeder::RefreshFeederGrid() {
    const int device = ClampDeviceIndex(m_nDevice);
    CGridCtrl* g = m_Grid;
    g->BeginUpdate();

    // Columns 0 and 11 to 14 are left out of this list: the first keeps the "INPUT" title, the
    // others are filled from kInputColumns.
    for (int c : kInputEmpty) {
        g->SetCellType(kInputRow, c, GridCellType::Text);
        g->SetItemText(kInputRow, c, QString());
        DisableGridCell(g, kInputRow, c);
    }
    const auto input = CopyRecord<SETTING_3100_INPUT_REGS>(device, kInputStart);
    ShowSettingRow(g, kInputRow, kInputColumns, input);
    // In the INPUT row every nonzero value opens the DO cells, unlike the feeder rows below.
    ApplyAlarmUse(kInputRow, input[s3100::INPUT_ALARM_USE] != 0);

    const MainSetting3100Record main = Read3100MainSetting(device);
    int count = main[s3100::FEEDER_COUNT];
    // A count of 0 is taken as all feeders, so no row is greyed.
    if (count == 0) count = kFeeders;

    // White goes on first, because the gates below grey single cells and would be painted over if
    // this ran later.
    for (int r = 2; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) g->SetItemBkColour(r, c, kWhite);

    for (int i = 1; i <= kFeeders; ++i) {
        const int row = i + 1;
        const auto rec = CopyRecord<kFeederRegs>(device, FeederRegister(i));
        ApplyWiring(row, rec[F_WIRE], false);
        ShowSettingRow(g, row, kFeederColumns, rec);
        // An Alarm Use beyond "Y" leaves the demand DO cells as they are.
        if (rec[F_ALARM_USE] <= 1) ApplyAlarmUse(row, rec[F_ALARM_USE] == 1);
    }
    // Runs after the gates, which turn opened cells white. With a count of 10, feeders 11 and up,
    // from row 12 on, become grey. Only the colour changes here; values and locks stay as set
    // above.
    for (int i = count + 1; i <= kFeeders; ++i)
        for (int c = 0; c < kCols; ++c) g->SetItemBkColour(i + 1, c, kGrey);

    // The cell helpers refresh the grid on each call, so the pass is bracketed; a return added in
    // between would leave the update open.
    g->EndUpdate();
    g->Refresh();
}

void CDlgSettingORVI3100_Sheet_Feeder::OnGridEndEdit(int row, int col) {
    if (row < kInputRow || row >= kRows) return;
    const int device = ClampDeviceIndex(m_nDevice);
    // An edit in the INPUT row leaves the feeders alone and the other way round.
    const bool input = row == kInputRow;
    // Row 1 maps to the INPUT block, row 2 to feeder 1.
    const int first = input ? kInputStart : FeederRegister(row - 1);
    const std::span<const SettingColumn> columns = input ? std::span<const SettingColumn>(kInputColumns)
                                                         : std::span<const SettingColumn>(kFeederColumns);
    // Sized for the longer feeder record; the INPUT row uses only the front part. The gates below
    // read the record from here after the store.
    std::array<uint16_t, kFeederRegs> rec{};
    const SettingColumn* c = StoreSettingColumnInImage(m_Grid, row, col, columns, device, first,
                                                       std::span<uint16_t>(rec).first(input ? SETTING_3100_INPUT_REGS
                                                                                             : kFeederRegs));
    if (c == nullptr) return;
    if (col == COL_WIRE) ApplyWiring(row, rec[F_WIRE], true);  // the channel registers keep their values
    // The Alarm Use offset differs between the INPUT and feeder records, so the value is read
    // through the matched column's field and not through F_ALARM_USE.
    if (col == COL_ALARM_USE) ApplyAlarmUse(row, FieldBits(rec, c->field) == 1);
}
