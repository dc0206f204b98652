#include "settings/DlgSettingORVI3100_Sheet_Feeder.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/MainFrameAccess.h"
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

constexpr const char* kWiring[] = {"not used", "1P2w R", "1P2w S", "1P2w T", "3P3w(2CT)", "3P4w",
                                   "ZCT", "3P3w(3CT)", "1P3w(2CT)", "ZCT A", "ZCT B", "ZCT C"};
constexpr const char* kAlarmUse[] = {"N", "Y"};

// The CT and wire-length lists are those of the 3500 feeder records.
const ChoiceList kWiringList{kWiring};
const ChoiceList& kCtSecondaryList = choices::kFeederCtSecondary3500;
const ChoiceList& kTurnsList = choices::kFeederTurns;
const ChoiceList& kCtTypeList = choices::kFeederCtType3500;
const ChoiceList& kWireLengthList = choices::kFeederWireLength;
const ChoiceList kAlarmUseList{kAlarmUse};

// The plain cells of a feeder row: one register each, shown and typed as a number
// or as the entry of a list. The other columns have rules of their own.
struct PlainColumn {
    int col;
    int offset;
    const ChoiceList* list = nullptr;  // nullptr: a number
};
const PlainColumn kPlainColumns[] = {
    {Page::COL_CT1, Page::F_CT1},       {Page::COL_CH1, Page::F_CH1},       {Page::COL_CH2, Page::F_CH2},
    {Page::COL_CH3, Page::F_CH3},       {Page::COL_DO_ID, Page::F_DO_ID},   {Page::COL_DO_POINT, Page::F_DO_POINT},
    {Page::COL_LED_X, Page::F_LED_X},   {Page::COL_LED_Y, Page::F_LED_Y},   {Page::COL_TURN, Page::F_TURN},
    {Page::COL_TYPE, Page::F_CT_TYPE, &kCtTypeList}, {Page::COL_CT2, Page::F_CT2, &kCtSecondaryList},
};

// The channel cells (#1, #2, #3) a wiring uses.
struct Channels {
    bool ch[3];
};
Channels ChannelsOf(int wiring) {
    switch (wiring) {
    case 1: case 2: case 3: case 6: case 8: case 9: case 10: case 11: return {{true, false, false}};
    case 4: return {{true, false, true}};
    case 5: case 7: return {{true, true, true}};
    default: return {{false, false, false}};
    }
}

QString Format(const char* format, double value) {
    char text[48];
    std::snprintf(text, sizeof text, format, value);
    return QString::fromLatin1(text);
}
QString Number(int value) { return QString::number(value); }

int32_t ReadDword(int device, int reg) {
    return static_cast<int32_t>(ReadRegisterPair(device, reg));
}
void WriteDword(int device, int reg, uint32_t value) {
    const uint16_t pair[2] = {static_cast<uint16_t>(value >> 16), static_cast<uint16_t>(value)};
    StoreRegisters(device, reg, pair, 2);
}

std::string Utf8(const QString& s) { return s.toStdString(); }

int IndexOf(const ChoiceList& list, const QString& text) { return std::max(0, list.Find(Utf8(text))); }

// "OC Level": hundredths; below 1.00 (as an unsigned number) the level is 80.00.
uint32_t OcLevel(CGridCtrl* grid, int row, int col) {
    uint32_t value = ParseScaledDwordText(Utf8(grid->GetItemText(row, col)), 100.0);
    if (value < 100) {
        value = 8000;
        grid->SetItemText(row, col, QStringLiteral("80.00"));
    }
    return value;
}

}  // namespace

void DisableGridCell(CGridCtrl* grid, int row, int col) {
    grid->SetItemState(row, col, grid->GetItemState(row, col) | GVIS_READONLY | GVIS_FIXEDROW | GVIS_FIXEDCOL);
    grid->SetItemBkColour(row, col, kGrey);
    grid->SetItemFgColour(row, col);
    grid->Refresh();
}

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
    CheckTypedCells(m_Grid, this, [](int r, int c) -> CellField {
        if (r < 1 || r >= kRows) return {};
        static constexpr SettingField kWhole{"", -1, SettingKind::Integer16};
        static constexpr SettingField kStarting{"", -1, SettingKind::Scaled16, nullptr, 100, 2};
        static constexpr SettingField kOcLevel{"", -1, SettingKind::Scaled32, nullptr, 100, 2};
        if (c == COL_STARTING) return {&kStarting, {}};
        if (c == COL_OC_LEVEL) return {&kOcLevel, {}};
        for (const PlainColumn& p : kPlainColumns)
            if (p.col == c && p.list == nullptr) return {&kWhole, {}};
        return {};
    });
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
    static constexpr SettingColGroup kGroups[] = {{2, 5, "CT"}, {7, 3, "CH"}};
    FinishFeederGrid(g, kGroups, 30);
}

void CDlgSettingORVI3100_Sheet_Feeder::SetComboCell(int row, int col, const ChoiceList& list, int index) {
    SetSettingComboCell(m_Grid, row, col, ChoiceOptions(list), index);
}

void CDlgSettingORVI3100_Sheet_Feeder::ApplyWiring(int row, int wiring, bool zeroDisabled) {
    const Channels used = ChannelsOf(wiring);
    for (int k = 0; k < 3; ++k) {
        if (used.ch[k]) {
            EnableGridCell(m_Grid, row, COL_CH1 + k);
        } else {
            DisableGridCell(m_Grid, row, COL_CH1 + k);
            if (zeroDisabled) m_Grid->SetItemText(row, COL_CH1 + k, QStringLiteral("0"));
        }
    }
}

void CDlgSettingORVI3100_Sheet_Feeder::ApplyAlarmUse(int row, bool use) {
    for (int c : {COL_DO_ID, COL_DO_POINT}) use ? EnableGridCell(m_Grid, row, c) : DisableGridCell(m_Grid, row, c);
}

void CDlgSettingORVI3100_Sheet_Feeder::RefreshFeederGrid() {
    const int device = ClampDeviceIndex(m_nDevice);
    CGridCtrl* g = m_Grid;
    g->BeginUpdate();

    // INPUT row.
    for (int c : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 16}) {
        g->SetCellType(1, c, GridCellType::Text);
        g->SetItemText(1, c, QString());
        DisableGridCell(g, 1, c);
    }
    g->SetItemText(1, COL_OC_LEVEL, Format("%.2f", ReadDword(device, kInputStart) / 100.0));
    const uint16_t inputAlarm = ReadRegister(device, kInputStart + s3100::INPUT_ALARM_USE);
    SetComboCell(1, COL_ALARM_USE, kAlarmUseList, inputAlarm);
    ApplyAlarmUse(1, inputAlarm != 0);
    g->SetItemText(1, COL_DO_ID, Number(ReadRegister(device, kInputStart + s3100::INPUT_DO_ID)));
    g->SetItemText(1, COL_DO_POINT, Number(ReadRegister(device, kInputStart + s3100::INPUT_DO_POINT)));

    const MainSetting3100Record main = Read3100MainSetting(device);
    int count = main[s3100::FEEDER_COUNT];
    if (count == 0) count = kFeeders;

    for (int r = 2; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) g->SetItemBkColour(r, c, kWhite);

    for (int i = 1; i <= kFeeders; ++i) {
        const int R = FeederRegister(i);
        const int row = i + 1;
        auto reg = [&](int off) { return ReadRegister(device, R + off); };
        ApplyWiring(row, reg(F_WIRE), false);
        for (const PlainColumn& c : kPlainColumns)
            if (c.list == nullptr && c.col != COL_TURN) g->SetItemText(row, c.col, Number(reg(c.offset)));
        g->SetItemText(row, COL_STARTING, Format("%.2f", reg(F_STARTING) / 100.0));
        g->SetItemText(row, COL_OC_LEVEL, Format("%.2f", ReadDword(device, R + F_OC_LEVEL) / 100.0));
        if (reg(F_ALARM_USE) == 0) ApplyAlarmUse(row, false);
        if (reg(F_ALARM_USE) == 1) ApplyAlarmUse(row, true);
        SetComboCell(row, COL_WIRE, kWiringList, reg(F_WIRE));
        for (const PlainColumn& c : kPlainColumns)
            if (c.list != nullptr) SetComboCell(row, c.col, *c.list, reg(c.offset));
        const int32_t wireLength = ReadDword(device, R + F_WIRE_LENGTH);
        SetComboCell(row, COL_WIRE_LENGTH, kWireLengthList, wireLength < 0 ? 0 : wireLength);
        SetComboCell(row, COL_ALARM_USE, kAlarmUseList, reg(F_ALARM_USE));
        SetComboCell(row, COL_TURN, kTurnsList, std::max(0, kTurnsList.Find(std::to_string(reg(F_TURN)))));
    }
    for (int i = count + 1; i <= kFeeders; ++i)
        for (int c = 0; c < kCols; ++c) g->SetItemBkColour(i + 1, c, kGrey);

    g->EndUpdate();
    g->Refresh();
}

void CDlgSettingORVI3100_Sheet_Feeder::OnGridEndEdit(int row, int col) {
    if (row < 1 || row >= kRows) return;
    const int device = ClampDeviceIndex(m_nDevice);
    CGridCtrl* g = m_Grid;
    const QString text = g->GetItemText(row, col);
    auto integer = [&] { return static_cast<uint16_t>(ParseIntText(Utf8(text))); };

    if (row == 1) {
        switch (col) {
        case COL_OC_LEVEL: WriteDword(device, kInputStart + s3100::INPUT_OC_LEVEL, OcLevel(g, row, col)); break;
        case COL_ALARM_USE: {
            const int use = IndexOf(kAlarmUseList, text);
            ApplyAlarmUse(row, use == 1);
            WriteRegister(device, kInputStart + s3100::INPUT_ALARM_USE, static_cast<uint16_t>(use));
            break;
        }
        case COL_DO_ID: WriteRegister(device, kInputStart + s3100::INPUT_DO_ID, integer()); break;
        case COL_DO_POINT: WriteRegister(device, kInputStart + s3100::INPUT_DO_POINT, integer()); break;
        default: break;
        }
        return;
    }

    const int R = FeederRegister(row - 1);
    auto store = [&](int off, uint16_t value) { WriteRegister(device, R + off, value); };
    for (const PlainColumn& c : kPlainColumns)
        if (c.col == col) return store(c.offset, static_cast<uint16_t>(c.list ? IndexOf(*c.list, text) : integer()));
    switch (col) {
    case COL_WIRE: {
        const int wiring = IndexOf(kWiringList, text);
        store(F_WIRE, static_cast<uint16_t>(wiring));
        ApplyWiring(row, wiring, true);  // the channel registers keep their values
        break;
    }
    case COL_WIRE_LENGTH: WriteDword(device, R + F_WIRE_LENGTH, static_cast<uint32_t>(IndexOf(kWireLengthList, text))); break;
    case COL_STARTING: {
        int32_t value = ParseScaledText(Utf8(text), 100.0);
        if (value < 1) {
            value = 0;
            g->SetItemText(row, col, QStringLiteral("0.00"));
        }
        store(F_STARTING, static_cast<uint16_t>(value));
        break;
    }
    case COL_OC_LEVEL: WriteDword(device, R + F_OC_LEVEL, OcLevel(g, row, col)); break;
    case COL_ALARM_USE: {
        const int use = IndexOf(kAlarmUseList, text);
        ApplyAlarmUse(row, use == 1);
        store(F_ALARM_USE, static_cast<uint16_t>(use));
        break;
    }
    default: break;
    }
}
