#include "settings/DlgSettingORVI3100_Sheet_Main.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/AppGlobals.h"
#include "app/MainFrameAccess.h"
#include "comm/ByteOrder.h"
#include "comm/DeviceState.h"
#include "comm/Queues.h"
#include "controls/ColGroup.h"
#include "platform/DialogLayer.h"
#include "platform/GridCtrl.h"
#include "settings/SettingChoices.h"
#include "settings/SettingField.h"
#include "settings/SettingGrid.h"
#include "settings/SettingRequests.h"

namespace {

using namespace orvi;
using namespace orvi::s3100;

const QColor kHeaderColour(255, 201, 14);
const QColor kNameColour(184, 218, 250);
const QColor kAddressColour(255, 50, 50);
const QColor kDemandNameColour(209, 232, 252);
const QColor kDemandValueColour(255, 251, 208);

// The degree-Celsius sign.
const char* const kDegreeC = "\u2103";

// One row of a column group: the name at (row, col), the value at (row, col + 1),
// the field of the main record it shows and, in the TEMP and ETC groups, its unit
// at (row, col + 2).
struct CellDef {
    int row;
    int col;
    const char* caption;
    int offset;
    const char* unit = nullptr;
};

const CellDef kCells[] = {
    // CONFIG
    {1, 0, "orvi Type", ORVI_TYPE},
    {2, 0, "Feeder Count", FEEDER_COUNT},
    {3, 0, "Frequency", FREQUENCY},
    {4, 0, "Voltage Type", VOLTAGE_TYPE},
    {5, 0, "EXT.DI Count", EXT_DI},
    {6, 0, "EXT.DO Count", EXT_DO},
    {7, 0, "EXT.AI Count", EXT_AI},
    {8, 0, "EXT.ZCT Count", EXT_ZCT},
    {9, 0, "DO Alarm", DO_ALARM},
    {10, 0, "DO Reset", DO_RESET},
    {11, 0, "DO Control", DO_CONTROL},
    {12, 0, "PF Sign", PF_SIGN},
    {13, 0, "VA Type", VA_TYPE},
    // TEMP, CT/PT
    {1, 2, "AI #1 Temp Select", AI1_TEMP_SELECT, ""},
    {2, 2, "   Min Value", AI1_MIN, kDegreeC},
    {3, 2, "   Max Value", AI1_MAX, kDegreeC},
    {4, 2, "AI #2 Temp Select", AI2_TEMP_SELECT, ""},
    {5, 2, "   Min Value", AI2_MIN, kDegreeC},
    {6, 2, "   Max Value", AI2_MAX, kDegreeC},
    {7, 2, "Alarm Level", ALARM_LEVEL, kDegreeC},
    {8, 2, "1st PT ratio", PT1, ""},
    {9, 2, "2nd PT ratio", PT2, ""},
    {10, 2, "1st CT ratio", CT1, ""},
    {11, 2, "Incoming Mode", INCOMING_MODE, ""},
    // ETC
    {1, 5, "Sag   Level", SAG_LEVEL, "V"},
    {2, 5, "Sag   Period", SAG_PERIOD, "Half Cycle"},
    {3, 5, "Swell Level", SWELL_LEVEL, "V"},
    {4, 5, "Swell Period", SWELL_PERIOD, "Half Cycle"},
    {5, 5, "Starting Current", STARTING_CURRENT, "A"},
    {6, 5, "Deadband", DEADBAND, "%"},
    {7, 5, "Overcurrent Delay Time", OC_DELAY, "sec"},
    {8, 5, "Target Power", TARGET_POWER, "KW"},
    {9, 5, "Demand Time", DEMAND_TIME, "Min"},
    {10, 5, "Alarm Level #1", DEMAND_ALARM_1, "%"},
    {11, 5, "Alarm Level #2", DEMAND_ALARM_2, "%"},
    {12, 5, "Alarm Level #3", DEMAND_ALARM_3, "%"},
    // COMMUNICATION
    {1, 8, "Protocol", PROTOCOL},
    {2, 8, "Modbus ID", MODBUS_ID},
    {3, 8, "485 port", PORT_485},
    {4, 8, "485 baudrate", BAUD_485},
    {5, 8, "TCP port", TCP_PORT},
    {6, 8, "IP Address", IP_ADDRESS},
    {7, 8, "Gateway", GATEWAY},
    {8, 8, "Subnet", SUBNET},
    {9, 8, "Mac Address", MAC_ADDRESS},
};

const SettingField* FieldOf(const CellDef& c) {
    for (const SettingField& f : Setting3100Fields())
        if (f.offset == c.offset) return &f;
    return nullptr;
}

const CellDef* FindValueCell(int row, int col) {
    for (const CellDef& c : kCells)
        if (c.row == row && c.col + 1 == col) return &c;
    return nullptr;
}

bool IsChoice(const SettingField& f) { return f.kind == SettingKind::Choice; }

std::string Utf8(const QString& s) { return s.toStdString(); }

}  // namespace

CDlgSettingORVI3100_Sheet_Main::CDlgSettingORVI3100_Sheet_Main(QWidget* parent) : CSettingPage(parent) {
    AddPageTimer(TIMER_SETTING_3100_MAIN, 1000);
    AddPageTimer(TIMER_SETTING_3100_STATUS, 300);
    m_GridSetting = NewSettingGrid(this, "IDC_GRID_SETTING");
    m_GridStatus = NewSettingGrid(this, "IDC_GRID_STATUS");
    AddReadWriteButtons(42, 120, 3, 67, 31);
    m_picture = new QLabel(this);

    // Dialog units of the page's template at 3/2 x, 13/8 y pixels.
    m_picture->setGeometry(0, 37, 214, 393);
    m_GridStatus->setGeometry(0, 435, 252, 138);
    m_GridSetting->setGeometry(253, 0, 601, 573);

    connect(m_GridSetting, &CGridCtrl::beginLabelEdit, this, [this](int r, int c) { OnGridEndEdit(r, c); });
    connect(m_GridSetting, &CGridCtrl::endLabelEdit, this, [this](int r, int c) { OnGridEndEdit(r, c); });
}

CDlgSettingORVI3100_Sheet_Main::~CDlgSettingORVI3100_Sheet_Main() = default;

void CDlgSettingORVI3100_Sheet_Main::OnInitDialog() {
    m_picture->hide();
    InitGrids();
    FillDefaults();
    m_GridSetting->SetItemText(0, 1, QStringLiteral("Value"));
    RefreshSettings();
    CSettingPage::OnInitDialog();
}

void CDlgSettingORVI3100_Sheet_Main::StretchToView(int right, int bottom) {
    if (m_bInit) StretchGrids(m_GridSetting, nullptr, right, bottom);
}

void CDlgSettingORVI3100_Sheet_Main::SizeColumns() {
    m_GridSetting->AutoSize();
    m_GridSetting->SetRowHeight(0, m_GridSetting->GetRowHeight(0) * 2 + 5);
}

void CDlgSettingORVI3100_Sheet_Main::InitGrids() {
    CGridCtrl* g = m_GridSetting;
    SetUpSettingGrid(g, kRows, kCols, 1, &kHeaderColour);
    static const char* const kHeader[kCols] = {"Name", "Value", "Name", "     Value     ", "Unit",
                                               "Name", "  Value  ", "Unit", "Name", "   Value   "};
    SetSettingHeaders(g, kHeader);
    for (int c = 0; c < kCols; ++c) g->SetItemBkColour(0, c, kHeaderColour);
    static constexpr int kNameCols[] = {0, 2, 5, 8};
    SetNameColumns(g, kNameCols, kNameColour);
    for (int r = 10; r < kRows; ++r) SetCellReadOnly(g, r, 9, true);
    for (const CellDef& c : kCells) {
        g->SetItemText(c.row, c.col, QString::fromLatin1(c.caption));
        if (c.unit != nullptr) g->SetItemText(c.row, c.col + 2, QString::fromUtf8(c.unit));
    }
    for (int r = 6; r <= 9; ++r) g->SetItemBkColour(r, 9, kAddressColour);
    for (int r = 9; r <= 12; ++r) {  // Demand Time and the demand alarm levels
        g->SetItemBkColour(r, 5, kDemandNameColour);
        g->SetItemBkColour(r, 6, kDemandValueColour);
        g->SetItemBkColour(r, 7, kDemandValueColour);
    }
    static constexpr SettingColGroup kGroups[] = {
        {0, 2, " CONFIG"}, {2, 3, " TEMP, CT/PT"}, {5, 3, " ETC"}, {8, 2, " COMMUNICATION"}};
    AddSettingColGroups(g, kGroups);
    SizeColumns();

    static const char* const kStatusNames[] = {"Temp", "DI #1", "DI #2", "DI #3", "DI #4", "Frequency", "Program Ver."};
    SetUpStatusGrid(m_GridStatus, kStatusNames, 13);
}

void CDlgSettingORVI3100_Sheet_Main::FillDefaults() {
    CGridCtrl* g = m_GridSetting;
    g->SetItemText(0, 1, QString(19, QLatin1Char('1')));
    for (const CellDef& c : kCells) {
        const char* text = nullptr;
        for (const SettingDefaultText& d : Setting3100DefaultTexts())
            if (std::string_view(d.label) == c.caption) text = d.text;
        const SettingField* f = FieldOf(c);
        if (text == nullptr || f == nullptr) continue;
        if (IsChoice(*f)) {
            const int index = f->choices->Find(text);
            SetComboCell(c.row, c.col + 1, *f->choices, index < 0 ? 0 : index);
        } else {
            g->SetItemText(c.row, c.col + 1, QString::fromLatin1(text));
        }
    }
    SizeColumns();
}

void CDlgSettingORVI3100_Sheet_Main::SetComboCell(int row, int col, const ChoiceList& list, int index) {
    SetSettingComboCell(m_GridSetting, row, col, ChoiceOptions(list), index);
}

void CDlgSettingORVI3100_Sheet_Main::RefreshSettings() {
    const int device = ClampDeviceIndex(m_nDevice);
    const MainSetting3100Record record = Read3100MainSetting(device);
    SettingCache3100Entry(device) = record;

    CGridCtrl* g = m_GridSetting;
    g->BeginUpdate();
    for (const CellDef& c : kCells) {
        const SettingField* f = FieldOf(c);
        if (f != nullptr) ShowSettingCell(g, c.row, c.col + 1, record, *f);
    }
    g->EndUpdate();
    g->Refresh();
}

void CDlgSettingORVI3100_Sheet_Main::RefreshStatus() {
    const auto regs = CopyBlock<120>(ClampDeviceIndex(m_nDevice), 0);
    char text[48];
    std::snprintf(text, sizeof text, "%.1f ", static_cast<int16_t>(regs[8]) / 10.0);
    m_GridStatus->SetItemText(0, 1, QString::fromLatin1(text) + QString::fromUtf8(kDegreeC));
    for (int bit = 0; bit < 4; ++bit)
        m_GridStatus->SetItemText(1 + bit, 1, (regs[16] >> bit) & 1 ? QStringLiteral("ON") : QStringLiteral("OFF"));
    std::snprintf(text, sizeof text, "%.1f Hz", regs[10] / 100.0);
    m_GridStatus->SetItemText(5, 1, QString::fromLatin1(text));
    int major = regs[11] >> 8;
    if (major == 247) major = 0;
    std::snprintf(text, sizeof text, "%d.%02d", major, regs[11] & 0xFF);
    m_GridStatus->SetItemText(6, 1, QString::fromLatin1(text));
    m_GridStatus->Refresh();
}

void CDlgSettingORVI3100_Sheet_Main::OnTimer(int id) {
    const int device = ClampDeviceIndex(m_nDevice);
    if (id == TIMER_SETTING_3100_MAIN) {
        if (TakeReplyTag(device, TAG_3100_MAIN)) {
            RefreshSettings();
        }
    } else if (id == TIMER_SETTING_3100_STATUS) {
        RefreshStatus();
    }
}

void CDlgSettingORVI3100_Sheet_Main::OnGridEndEdit(int row, int col) {
    const CellDef* cell = FindValueCell(row, col);
    if (cell == nullptr) return;
    const SettingField* f = FieldOf(*cell);
    if (f == nullptr) return;
    MainSetting3100Record& cache = SettingCache3100Entry(m_nDevice);
    ParseSetting(cache, *f, Utf8(m_GridSetting->GetItemText(row, col)));
}

void CDlgSettingORVI3100_Sheet_Main::OnRead() {
    static constexpr SettingRequest kRead[] = {
        {CMD_READ_INPUT, kFeederTableStart, kFeederTableRegs, EVT_QUIET},
        {CMD_READ_INPUT, REG_3100_SETTING_INPUT, SETTING_3100_INPUT_REGS, EVT_QUIET},
        {CMD_READ_INPUT, 10000, 19, EVT_QUIET},
        {CMD_READ_INPUT, 10019, 2, EVT_QUIET, TAG_3100_FEEDER},
        {CMD_READ_INPUT, 10021, 69, EVT_READ, TAG_3100_MAIN},
    };
    // The feeder page has all it shows (the table, the input block and the feeder
    // count) once the first four blocks are in; the main page redraws only after
    // the last one, so it never shows a half-read record.
    SettingRequestPlan().Add(kRead).Queue(m_nDevice, this);
}

void CDlgSettingORVI3100_Sheet_Main::OnWrite() {
    const int device = ClampDeviceIndex(m_nDevice);
    MainSetting3100Record record{};
    for (const CellDef& c : kCells) {
        const SettingField* f = FieldOf(c);
        if (f != nullptr) ParseSetting(record, *f, Utf8(m_GridSetting->GetItemText(c.row, c.col + 1)));
    }
    const MainSetting3100Record wire = Encode3100MainSetting(record);

    // The input block and the feeder table go out as the image holds them.
    std::vector<uint16_t> input(SETTING_3100_INPUT_REGS);
    CopyRegisters(device, REG_3100_SETTING_INPUT, SETTING_3100_INPUT_REGS, input.data());
    SwapRegisterBytes(input.data(), input.size() * sizeof(uint16_t));
    std::vector<uint16_t> feeders(kFeederTableRegs);
    CopyRegisters(device, kFeederTableStart, kFeederTableRegs, feeders.data());
    SwapRegisterBytes(feeders.data(), feeders.size() * sizeof(uint16_t));

    constexpr int kOffset = 10000;  // the 10K write command sends register - 10000
    const SettingRequest blocks[] = {
        {CMD_WRITE_MULTI_10K, kOffset + 10000, 19, EVT_MARK, 0, wire.data()},
        {CMD_WRITE_MULTI_10K, kOffset + 10019, 2, EVT_MARK, 0, wire.data() + 19, true},  // Mac Address
        {CMD_WRITE_MULTI_10K, kOffset + 10021, 69, EVT_MARK, 0, wire.data() + 21},
        {CMD_WRITE_MULTI_10K, kOffset + REG_3100_SETTING_INPUT, SETTING_3100_INPUT_REGS, EVT_MARK, 0, input.data()},
    };
    SettingRequestPlan()
        .Add(blocks)
        .AddChunked(CMD_WRITE_MULTI_10K, kOffset + kFeederTableStart, kFeederTableRegs, feeders.data(), EVT_CONTROL,
                    TAG_3100_FEEDER, EVT_QUIET)
        .Queue(device, this);
}
