#include "settings/DlgSettingLegacy3500.h"

#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/ViewKinds.h"
#include "comm/ByteOrder.h"
#include "comm/DeviceState.h"
#include "comm/Queues.h"
#include "comm/GuardWord.h"
#include "controls/ColGroup.h"
#include "platform/DialogLayer.h"
#include "platform/GridCtrl.h"
#include "app/AppGlobals.h"
#include "settings/FeederSettingRecords.h"
#include "settings/SettingBlock3500.h"
#include "records/SettingField.h"
#include "settings/DlgSettingORVI3500_Sheet_Main.h"
#include "app/SettingGrid.h"
#include "app/SettingRequests.h"
#include "records/SettingText.h"
#include "controls/CtlColor.h"

namespace {

using namespace orvi;

using K = SettingKind;

constexpr unsigned kCentred = DT_CENTER | DT_VCENTER | DT_SINGLELINE;

constexpr const char* kWiringTexts[] = {"not used", "1P2w R", "1P2w S", "1P2w T", "3P3w(2CT)", "3P4w",
                                        "ZCT", "3P3w(3CT)", "1P3w(RN)", "1P3w(SN)", "1P3w(RS)"};
const ChoiceList kWiring{kWiringTexts};
const ChoiceList& kDemandAlarmUse = choices::kFeederDemandAlarm3500;
// The settings view's number cells.
constexpr SettingField kTypedWord{"", -1, K::Integer16};
constexpr SettingField kTypedDword{"", -1, K::Unsigned32};
const QStringList kNoYes{"N", "Y"};

// The demand view's block, registers 21500-21833: the demand time and alarm levels in
// row 1 of the upper grid, then for feeder k (rows 1-54 of the lower grid) its alarm
// use and target demand at 4 + 6k and 5 + 6k.
const SettingColumn kDemandColumns[] = {
    {0, {"Demand Time", 0, K::Integer16}},
    {1, {"Alarm 1 Level", 1, K::Integer16}},
    {2, {"Alarm 2 Level", 2, K::Integer16}},
    {3, {"Alarm 3 Level", 3, K::Integer16}},
};
constexpr int kDemandResetColumn = 4, kDemandReset = 4;
constexpr int kDemandFeederWords = 6;
const SettingColumn kDemandFeederColumns[] = {
    {1, {"Demand Alarm Use", 4, K::Choice, &choices::kFeederDemandAlarm3500}},
    {2, {"Taget Demand KW", 5, K::Integer16}},
};
constexpr int kDemandFeeders = 54;

// A feeder row of the feeder view: the record's 20 registers as the image holds them.
const SettingColumn kFeederColumns[] = {
    {1, {"Wire", 0, K::Choice, &kWiring}},
    {2, {"Type", 15, K::Choice, &choices::kFeederCtType3500}},
    {3, {"1st", 1, K::Integer16}},
    {4, {"2nd", 2, K::Choice, &choices::kFeederCtSecondary3500}},
    {5, {"Turn", 3, K::Choice, &choices::kFeederTurnNumbers}},
    {6, {"WireLength", 16, K::Choice, &choices::kFeederWireLength}},
    {7, {"#1", 4, K::Integer16}},
    {8, {"#2", 5, K::Integer16}},
    {9, {"#3", 6, K::Integer16}},
    // Thousandths shown to the hundredth; below 0.001 the current is 0.00, below 1.00 the level 80.00.
    {10, {"Starting A", 7, K::Scaled16, nullptr, 1000, 2}, 1, "0.00"},
    {11, {"OC Level", 8, K::Scaled16, nullptr, 100, 2}, 100, "80.00"},
    {12, {"Target Demand(KW)", 10, K::Scaled32High}},
    {13, {"Demand Alarm", 12, K::Choice, &choices::kFeederDemandAlarm3500}},
    {14, {"Demand Ext. DO ID", 13, K::Integer16}},
    {15, {"Demand Ext. Do Point", 14, K::Integer16}},
};
constexpr int kWireColumn = 1, kDemandAlarmColumn = 13;

// The wiring opens the channel cells it uses; the demand alarm "2:External DO use"
// the demand DO cells.
constexpr int kChannelCols[] = {7, 8, 9};
const SettingRowGate kChannelGate{kChannelCols, kFeederChannels3100};
constexpr int kDoCols[] = {14, 15};
constexpr uint8_t kDoOpen[] = {0, 0, 3};
const SettingRowGate kDemandDoGate{kDoCols, kDoOpen};

void OpenCell(CGridCtrl* g, int row, int col) { EnableSettingCell(g, row, col); }
void CloseCell(CGridCtrl* g, int row, int col) { DisableSettingCell(g, row, col); }

int IndexIn(const QStringList& list, const QString& text) { return std::max<int>(0, list.indexOf(text)); }

void SetCombo(CGridCtrl* g, int row, int col, const QStringList& list, int index) {
    SetComboChoices(g, row, col, list, index);
}

// The status grid: the program version in decimal, unlike the newer pages.
constexpr const char* kLegacyStatusNames[] = {"Temp", "DI #1", "Frequency", "Program Ver."};
constexpr MeterStatusRow kLegacyStatusRows[] = {MeterStatusRow::TempCelsius, MeterStatusRow::Di1, MeterStatusRow::Frequency,
                                                MeterStatusRow::VersionDecimal};

}  // namespace

// ---------------------------------------------------------------- shared base

CLegacy3500View::CLegacy3500View(int viewKind, int replyTag, QWidget* parent)
    : CDeviceView(viewKind, parent), m_nReplyTag(replyTag) {
    WhitePageCtlColor(this);
    m_timerTag.setInterval(1000);
    connect(&m_timerTag, &QTimer::timeout, this, [this] { OnTimer(TIMER_LEGACY_3500_TAG); });
    m_timerTag.start();
}

void CLegacy3500View::OnTimer(int id) {
    if (id != TIMER_LEGACY_3500_TAG) return;
    auto& tag = g_nTagState[ClampDeviceIndex(m_nDevice)][m_nReplyTag];
    if (tag == 3) {
        tag = 0;
        Refresh();
        NotifyRedrawn();
    }
}

// ---------------------------------------------------------------- demand view

CDlgSettingDEMAND_ORVI3500::CDlgSettingDEMAND_ORVI3500(QWidget* parent)
    : CLegacy3500View(VIEW_DEMAND_3500, TAG_LEGACY_DEMAND_3500, parent) {
    m_gridUpper = NewSettingGrid(this, "IDC_GRID_DEMAND");
    m_gridLower = NewSettingGrid(this, "IDC_GRID_DEMAND_FEEDER");
    connect(m_gridUpper, &CGridCtrl::endLabelEdit, this, [this](int r, int c) { OnGridEndEditUpper(r, c); });
    connect(m_gridLower, &CGridCtrl::endLabelEdit, this, [this](int r, int c) { OnGridEndEditLower(r, c); });
    CheckTypedCells(m_gridUpper, this, [](int r, int c) { return ColumnFieldAt(kDemandColumns, r, c, 1, 1); });
    CheckTypedCells(m_gridLower, this,
                    [](int r, int c) { return ColumnFieldAt(kDemandFeederColumns, r, c, 1, kDemandFeeders); });
    OnInitialUpdate();
}

void CDlgSettingDEMAND_ORVI3500::OnInitialUpdate() {
    CGridCtrl* u = m_gridUpper;
    SetUpSettingGrid(u, 2, 5, 1);
    static const char* const kTitles[] = {"Demand Time", "Alarm 1 Level", "Alarm 2 Level", "Alarm 3 Level",
                                          "Demand Max Reset"};
    static const char* const kStart[] = {"15", "80", "90", "100"};
    for (int c = 0; c < 5; ++c) {
        u->SetColumnWidth(c, 120);
        u->SetItemText(0, c, QString::fromLatin1(kTitles[c]));
        u->SetItemFormat(0, c, kCentred);
        u->SetItemFormat(1, c, kCentred);
        if (c < 4) u->SetItemText(1, c, QString::fromLatin1(kStart[c]));
    }
    SetCombo(u, 1, 4, kNoYes, 0);
    u->SetRowHeight(0, 32);

    CGridCtrl* l = m_gridLower;
    SetUpSettingGrid(l, 55, 3, 1);
    l->SetFixedColumnCount(1);
    static const char* const kLowerTitles[] = {"Number", "Demand Alarm Use", "Taget Demand KW"};
    static const int kWidths[] = {120, 200, 200};
    for (int c = 0; c < 3; ++c) {
        l->SetColumnWidth(c, kWidths[c]);
        l->SetItemText(0, c, QString::fromLatin1(kLowerTitles[c]));
    }
    for (int r = 0; r < 55; ++r) {
        l->SetRowHeight(r, 32);
        if (r == 0) continue;
        char label[16];
        std::snprintf(label, sizeof label, "#%02d", r);
        l->SetItemText(r, 0, QString::fromLatin1(label));
        SetCombo(l, r, 1, ChoiceOptions(kDemandAlarmUse), 0);
        l->SetItemText(r, 2, QStringLiteral("100"));
    }
    Refresh();
}

void CDlgSettingDEMAND_ORVI3500::resizeEvent(QResizeEvent* event) {
    CDeviceView::resizeEvent(event);
    const int cx = event->size().width(), cy = event->size().height();
    const QRect u = m_gridUpper->geometry();
    m_gridUpper->setGeometry(u.left(), u.top(), std::max(0, cx - u.left()), std::max(0, 100 - u.top()));
    const QRect l = m_gridLower->geometry();
    m_gridLower->setGeometry(l.left(), 100, std::max(0, cx - l.left()), std::max(0, cy - 100));
}

void CDlgSettingDEMAND_ORVI3500::Refresh() {
    const int device = ClampDeviceIndex(m_nDevice);
    std::vector<uint16_t> block(kBlockRegs);
    CopyRegisters(device, kBlockStart, kBlockRegs, block.data());
    // The redraw cleans the block in the image: a reset that is not the guard word and
    // an alarm use beyond its list become 0.
    const bool reset = block[kDemandReset] == GuardWord();
    if (!reset) block[kDemandReset] = 0;
    ShowSettingRow(m_gridUpper, 1, kDemandColumns, block);
    SetCombo(m_gridUpper, 1, kDemandResetColumn, kNoYes, reset ? 1 : 0);
    for (int k = 1; k <= kDemandFeeders; ++k) {
        const std::span<uint16_t> feeder = std::span<uint16_t>(block).subspan(static_cast<size_t>(kDemandFeederWords * k));
        uint16_t& use = feeder[static_cast<size_t>(kDemandFeederColumns[0].field.offset)];
        if (use >= kDemandAlarmUse.size()) use = 0;
        ShowSettingRow(m_gridLower, k, kDemandFeederColumns, feeder);
    }
    StoreRegisters(device, kBlockStart, block.data(), kBlockRegs);
    m_gridUpper->Refresh();
    m_gridLower->Refresh();
}

void CDlgSettingDEMAND_ORVI3500::OnGridEndEditUpper(int row, int col) {
    if (row != 1) return;
    const int device = ClampDeviceIndex(m_nDevice);
    if (col == kDemandResetColumn) {
        const bool reset = m_gridUpper->GetItemText(row, col) == kNoYes[1];
        WriteRegister(device, kBlockStart + kDemandReset, reset ? GuardWord() : 0);
        return;
    }
    std::array<uint16_t, kDemandReset> record{};
    StoreSettingColumnInImage(m_gridUpper, row, col, kDemandColumns, device, kBlockStart, record);
}

void CDlgSettingDEMAND_ORVI3500::OnGridEndEditLower(int row, int col) {
    if (row < 1 || row > kDemandFeeders) return;
    std::array<uint16_t, kDemandFeederWords> record{};
    StoreSettingColumnInImage(m_gridLower, row, col, kDemandFeederColumns, ClampDeviceIndex(m_nDevice),
                              kBlockStart + kDemandFeederWords * row, record);
}

// ---------------------------------------------------------------- feeder view

CDlgSettingFeederORVI3500::CDlgSettingFeederORVI3500(QWidget* parent)
    : CLegacy3500View(VIEW_FEEDER_3500, TAG_LEGACY_FEEDER_3500, parent) {
    m_Grid = NewSettingGrid(this, "IDC_GRID_FEEDER");
    connect(m_Grid, &CGridCtrl::endLabelEdit, this, [this](int r, int c) { OnGridEndEdit(r, c); });
    CheckTypedCells(m_Grid, this,
                    [](int r, int c) { return ColumnFieldAt(kFeederColumns, r, c, 1, FEEDER_3500_SETTING_COUNT); });
    OnInitialUpdate();
}

void CDlgSettingFeederORVI3500::OnInitialUpdate() {
    CGridCtrl* g = m_Grid;
    SetUpSettingGrid(g, kRows, kCols, 1);
    g->SetFixedColumnCount(1);
    static const char* const kTitles[kCols] = {"Number", "Wire", "Type", "1st", "2nd", "Turn", "WireLength",
                                               "#1", "#2", "#3", "", "", "", "", "", ""};
    static const int kWidths[kCols] = {80, 95, 95, 70, 70, 70, 60, 60, 60, 60, 60, 70, 110, 110, 100, 100};
    for (int c = 0; c < kCols; ++c) {
        g->SetItemText(0, c, QString::fromLatin1(kTitles[c]));
        g->SetColumnWidth(c, kWidths[c]);
    }
    for (int r = 0; r < kRows; ++r) {
        g->SetRowHeight(r, 32);
        for (int c = 0; c < kCols; ++c) g->SetItemFormat(r, c, kCentred);
        if (r == 0) continue;
        char label[16];
        std::snprintf(label, sizeof label, "#%02d", r);
        g->SetItemText(r, 0, QString::fromLatin1(label));
    }
    const uint32_t ct[] = {2, 3, 4, 5, 6}, ch[] = {7, 8, 9};
    AddColGroup(g, ct, 5, QStringLiteral("CT"));
    AddColGroup(g, ch, 3, QStringLiteral("CH"));
    static const char* const kGroups[] = {"Starting A", "OC Level", "Target Demand(KW)", "Demand Alarm",
                                          "Demand Ext. DO ID", "Demand Ext. Do Point"};
    for (uint32_t c = 10; c <= 15; ++c) AddColGroup(g, &c, 1, QString::fromLatin1(kGroups[c - 10]));
    // Width templates in row 1; the refresh below gives the row its real texts.
    static const char* const kTemplates[kCols] = {"", "3P3w(3CT)   ", "Clamp CT(mA)", "", "5A(50/100mA)", "",
                                                  "", "", "", "", "Starting A", "OC Level",
                                                  "Target Demand(KW)", "1:Internal DO use    ",
                                                  "Demand Ext. DO ID", "Demand Ext. Do Point"};
    for (int c = 1; c < kCols; ++c)
        if (kTemplates[c][0] != '\0') g->SetItemText(1, c, QString::fromLatin1(kTemplates[c]));
    g->AutoSize();
    g->SetRowHeight(0, g->GetRowHeight(0) * 2 + 5);
    for (int c = 0; c < kCols; ++c) g->SetColumnWidth(c, g->GetColumnWidth(c) + 30);
    Refresh();
}

void CDlgSettingFeederORVI3500::resizeEvent(QResizeEvent* event) {
    CDeviceView::resizeEvent(event);
    const QRect r = m_Grid->geometry();
    m_Grid->setGeometry(r.left(), r.top(), std::max(0, event->size().width() - r.left()),
                        std::max(0, event->size().height() - r.top()));
}

void CDlgSettingFeederORVI3500::ApplyWiring(int row, int wiring) {
    ApplySettingRowGate(m_Grid, row, kChannelGate, wiring, OpenCell, CloseCell);
}

void CDlgSettingFeederORVI3500::ApplyDemandAlarm(int row, int use) {
    ApplySettingRowGate(m_Grid, row, kDemandDoGate, use, OpenCell, CloseCell);
}

void CDlgSettingFeederORVI3500::Refresh() {
    const int device = ClampDeviceIndex(m_nDevice);
    CGridCtrl* g = m_Grid;
    g->BeginUpdate();
    for (int k = 1; k <= FEEDER_3500_SETTING_COUNT; ++k) {
        FeederSetting3500Block rec{};
        CopyRegisters(device, FeederSetting3500FirstRegister(k - 1), FEEDER_3500_SETTING_REGS, rec.data());
        ApplyWiring(k, rec[0]);
        ApplyDemandAlarm(k, rec[12]);
        ShowSettingRow(g, k, kFeederColumns, rec);
    }
    g->EndUpdate();
    g->Refresh();
}

void CDlgSettingFeederORVI3500::OnGridEndEdit(int row, int col) {
    if (row < 1 || row > FEEDER_3500_SETTING_COUNT) return;
    FeederSetting3500Block rec{};
    const SettingColumn* c = StoreSettingColumnInImage(m_Grid, row, col, kFeederColumns, ClampDeviceIndex(m_nDevice),
                                                       FeederSetting3500FirstRegister(row - 1), rec);
    if (c == nullptr) return;
    if (col == kWireColumn) ApplyWiring(row, rec[static_cast<size_t>(c->field.offset)]);
    if (col == kDemandAlarmColumn) ApplyDemandAlarm(row, rec[static_cast<size_t>(c->field.offset)]);
    m_Grid->Refresh();
}

void RegisterLegacy3500Views() {
    SetViewFactory(VIEW_FEEDER_3500, [] { return new CDlgSettingFeederORVI3500; });
    SetViewFactory(VIEW_DEMAND_3500, [] { return new CDlgSettingDEMAND_ORVI3500; });
    SetViewFactory(VIEW_SETTING_3500, [] { return new CDlgSettingORVI3500; });
}

// ---------------------------------------------------------------- settings view

namespace {

const QColor kHeaderColour(255, 201, 14);
const QColor kLabelColour(184, 218, 250);
const QColor kAddressColour(255, 50, 50);

const QStringList kFrequency{"60Hz", "50Hz"};
const QStringList kVoltageType{"3P4w", "3P3w", "1P3w", "1PDC", "DIM", "ZCT"};
const QStringList kDoAlarm{"not used", "temp alarm", "event(sag,swell,event) alarm", "Demand Alarm",
                           "Remote Control"};
const QStringList kDoReset{"Status Change", "DI input", "comm"};
const QStringList kPfSign{"IEC", "IEEE"};
const QStringList kVaType{"rms", "Vector"};
const QStringList kDemandTime{"15Min", "30Min", "60Min"};
const QStringList kProtocol{"standard", "Zorap"};
const QStringList kPort485{"not used", "Ext IO", "modbus slave", "Ext ZCT"};
const QStringList kBaud485{"9600", "19200", "38400", "57600", "115200"};

enum class Kind { Word, Dword, Tenths, Address, List };

struct LegacyCell {
    int row, col;  // the value cell; its label is at col - 1
    const char* label;
    int reg;
    Kind kind;
    const QStringList* list;
    const char* format;  // Tenths only
    const char* initial;
};

const LegacyCell kLegacyCells[] = {
    {1, 1, "Feeder Count", 20122, Kind::Word, nullptr, nullptr, "54"},
    {2, 1, "Frequency", 20123, Kind::List, &kFrequency, nullptr, nullptr},
    {3, 1, "Voltage Type", 20124, Kind::List, &kVoltageType, nullptr, nullptr},
    {4, 1, "DO Alarm", 20125, Kind::List, &kDoAlarm, nullptr, nullptr},
    {5, 1, "DO Reset", 20126, Kind::List, &kDoReset, nullptr, nullptr},
    {6, 1, "PF Sign", 20129, Kind::List, &kPfSign, nullptr, nullptr},
    {7, 1, "VA Type", 20130, Kind::List, &kVaType, nullptr, nullptr},
    {8, 1, "DataUpdate(sec)", 20131, Kind::Word, nullptr, nullptr, "0"},
    {1, 3, "Temp Alarm", 20154, Kind::Tenths, nullptr, "%.1f", "45.0"},
    {2, 3, "Deadband", 20156, Kind::Tenths, nullptr, "%1.f", "0.0"},
    {3, 3, "1st PT ratio", 20158, Kind::Dword, nullptr, nullptr, "220"},
    {4, 3, "2nd PT ratio", 20160, Kind::Dword, nullptr, nullptr, "220"},
    {5, 3, "Sag Level", 20162, Kind::Tenths, nullptr, "%.1f", "180"},
    {6, 3, "Swell Level", 20164, Kind::Tenths, nullptr, "%.1f", "240"},
    {7, 3, "Sag Period", 20166, Kind::Word, nullptr, nullptr, "120"},
    {8, 3, "Swell Period", 20167, Kind::Word, nullptr, nullptr, "120"},
    {9, 3, "Overcurrent Delay Time", 20168, Kind::Word, nullptr, nullptr, "5"},
    {10, 3, "DemandTime", 20174, Kind::List, &kDemandTime, nullptr, nullptr},
    {11, 3, "Alarm Level 1", 20175, Kind::Word, nullptr, nullptr, "80"},
    {12, 3, "Alarm Level 2", 20176, Kind::Word, nullptr, nullptr, "90"},
    {13, 3, "Alarm Level 3", 20177, Kind::Word, nullptr, nullptr, "100"},
    {1, 5, "Protocol", 20136, Kind::List, &kProtocol, nullptr, nullptr},
    {2, 5, "Modbus ID", 20137, Kind::Word, nullptr, nullptr, "1"},
    {3, 5, "485 port", 20147, Kind::List, &kPort485, nullptr, nullptr},
    {4, 5, "485 baudrate", 20148, Kind::List, &kBaud485, nullptr, nullptr},
    {5, 5, "TCP port", 20144, Kind::Word, nullptr, nullptr, "502"},
    {6, 5, "IP Address", 20138, Kind::Address, nullptr, nullptr, "192.168.  7. 74"},
    {7, 5, "Gateway", 20140, Kind::Address, nullptr, nullptr, "192.168.  7.  1"},
    {8, 5, "Subnet", 20142, Kind::Address, nullptr, nullptr, "255.255.255.  0"},
    {9, 5, "MacAddress", 20145, Kind::Address, nullptr, nullptr, " 15.  2.  5.  1"},
};

// The 32-bit fields this view exchanges the halves of (register - 20120).
constexpr int kLegacyDwordOffsets[] = {34, 36, 38, 40, 42, 44};

const LegacyCell* FindLegacyCell(int row, int col) {
    for (const LegacyCell& c : kLegacyCells)
        if (c.row == row && c.col == col) return &c;
    return nullptr;
}

// Stores a cell's text into a block whose 32-bit fields are host integers.
void StoreLegacyCell(const LegacyCell& c, const QString& text, std::span<uint16_t> block) {
    const int off = c.reg - REG_3500_SETTING_MAIN;
    const std::string s = text.toStdString();
    switch (c.kind) {
        case Kind::Word: SetRecordWord(block, off, static_cast<uint16_t>(ParseIntText(s))); break;
        case Kind::Dword: SetRecordDword(block, off, ParseInt32BitsText(s)); break;
        case Kind::Tenths: SetRecordDword(block, off, static_cast<uint16_t>(ParseScaledText(s, 10.0))); break;
        case Kind::List: SetRecordWord(block, off, static_cast<uint16_t>(IndexIn(*c.list, text))); break;
        case Kind::Address: {
            const IPv4Octets o = ParseIPv4Text(s, MissingOctet::Zero);
            SetRecordWord(block, off, static_cast<uint16_t>(o.octet[0] << 8 | o.octet[1]));
            SetRecordWord(block, off + 1, static_cast<uint16_t>(o.octet[2] << 8 | o.octet[3]));
            break;
        }
    }
}

}  // namespace

CDlgSettingORVI3500::CDlgSettingORVI3500(QWidget* parent)
    : CLegacy3500View(VIEW_SETTING_3500, TAG_LEGACY_SETTING_3500, parent) {
    m_gridSettings = NewSettingGrid(this, "IDC_GRID_SETTING");
    m_gridStatus = NewSettingGrid(this, "IDC_GRID_STATUS");
    m_btnRead = new QPushButton(QStringLiteral("Read"), this);
    m_btnWrite = new QPushButton(QStringLiteral("Write"), this);
    m_btnDefault = new QPushButton(QStringLiteral("Default"), this);
    m_btnEmpty = new QPushButton(this);
    m_btnHidden = new QPushButton(this);
    m_picPfSign = new QLabel(QStringLiteral("PF Sign\nIEC: export negative\nIEEE: lagging negative"), this);
    m_picPfSign->setFrameShape(QFrame::Box);
    m_btnRead->setGeometry(5, 5, 60, 28);
    m_btnWrite->setGeometry(70, 5, 60, 28);
    m_btnDefault->setGeometry(135, 5, 70, 28);
    m_gridStatus->setGeometry(5, 40, 200, 110);
    m_picPfSign->setGeometry(5, 160, 200, 120);
    m_gridSettings->setGeometry(210, 0, 600, 480);
    m_btnEmpty->hide();
    m_btnHidden->hide();

    m_timerStatus.setInterval(300);
    connect(&m_timerStatus, &QTimer::timeout, this, [this] { OnTimer(TIMER_LEGACY_3500_STATUS); });
    connect(m_btnRead, &QPushButton::clicked, this, [this] { OnRead(); });
    connect(m_btnWrite, &QPushButton::clicked, this, [this] { OnWrite(); });
    connect(m_btnDefault, &QPushButton::clicked, this, [this] { OnDefault(); });
    connect(m_gridSettings, &CGridCtrl::beginLabelEdit, this, [this](int r, int c) { OnGridEdit(r, c); });
    connect(m_gridSettings, &CGridCtrl::endLabelEdit, this, [this](int r, int c) { OnGridEdit(r, c); });
    CheckTypedCells(m_gridSettings, this, [](int r, int c) -> CellField {
        static constexpr SettingField kTenths{"", -1, SettingKind::Scaled16In32, nullptr, 10, 1};
        static constexpr SettingField kAddress{"", -1, SettingKind::IPv4Pair};
        const LegacyCell* cell = FindLegacyCell(r, c);
        if (cell == nullptr) return {};
        switch (cell->kind) {
            case Kind::Word: return {&kTypedWord, cell->label};
            case Kind::Dword: return {&kTypedDword, cell->label};
            case Kind::Tenths: return {&kTenths, cell->label};
            case Kind::Address: return {&kAddress, cell->label};
            case Kind::List: return {nullptr, cell->label};  // its drop-down's entries
        }
        return {};
    });
    connect(m_gridSettings, &CGridCtrl::cellClicked, this, [this](int r, int c) { OnGridClick(r, c); });
    m_timerStatus.start();
    OnInitialUpdate();
}

void CDlgSettingORVI3500::OnInitialUpdate() {
    m_picPfSign->hide();
    CGridCtrl* g = m_gridSettings;
    SetUpSettingGrid(g, kRows, kCols, 1);
    static const char* const kHeader[kCols] = {"CONFIG", "", "ETC", "", "COMMUNICATION", ""};
    for (int c = 0; c < kCols; ++c) {
        g->SetItemText(0, c, QString::fromLatin1(kHeader[c]));
        g->SetItemFormat(0, c, kCentred);
        g->SetItemBkColour(0, c, kHeaderColour);
    }
    for (int r = 1; r < kRows; ++r)
        for (int c : {0, 2, 4}) {
            g->SetItemState(r, c, g->GetItemState(r, c) | GVIS_READONLY);
            g->SetItemBkColour(r, c, kLabelColour);
        }
    for (const LegacyCell& c : kLegacyCells) g->SetItemText(c.row, c.col - 1, QString::fromLatin1(c.label));
    for (int r = 6; r <= 9; ++r) g->SetItemBkColour(r, 5, kAddressColour);
    for (int r = 9; r < kRows; ++r) g->SetItemState(r, 1, g->GetItemState(r, 1) | GVIS_READONLY);
    for (int r = 10; r < kRows; ++r) g->SetItemState(r, 5, g->GetItemState(r, 5) | GVIS_READONLY);
    g->AutoSize();

    SetUpStatusGrid(m_gridStatus, kLegacyStatusNames, 13);

    OnDefault();
    Refresh();
    UpdateStatusGrid();
}

void CDlgSettingORVI3500::SetComboCell(int row, int col, const QStringList& list, int index) {
    m_gridSettings->SetCellType(row, col, GridCellType::Text);
    m_gridSettings->SetItemText(row, col, QStringLiteral("1"));
    SetCombo(m_gridSettings, row, col, list, index);
}

void CDlgSettingORVI3500::OnDefault() {
    for (const LegacyCell& c : kLegacyCells) {
        if (c.kind == Kind::List)
            SetComboCell(c.row, c.col, *c.list, 0);
        else
            m_gridSettings->SetItemText(c.row, c.col, QString::fromLatin1(c.initial));
    }
    m_gridSettings->AutoSize();
    m_gridSettings->Refresh();
}

void CDlgSettingORVI3500::Refresh() {
    const int device = ClampDeviceIndex(m_nDevice);
    SettingBlock3500Main block{};
    CopyRegisters(device, REG_3500_SETTING_MAIN, SETTING_3500_MAIN_REGS, block.data());
    for (int off : kLegacyDwordOffsets) std::swap(block[static_cast<size_t>(off)], block[static_cast<size_t>(off + 1)]);
    SettingCache3500Entry(device) = block;

    CGridCtrl* g = m_gridSettings;
    for (const LegacyCell& c : kLegacyCells) {
        const int off = c.reg - REG_3500_SETTING_MAIN;
        char text[48];
        switch (c.kind) {
            case Kind::Word: g->SetItemText(c.row, c.col, QString::number(block[static_cast<size_t>(off)])); break;
            case Kind::Dword:
                g->SetItemText(c.row, c.col, QString::number(static_cast<int32_t>(RecordDword(block, off))));
                break;
            case Kind::Tenths:
                std::snprintf(text, sizeof text, c.format, static_cast<int32_t>(RecordDword(block, off)) / 10.0);
                g->SetItemText(c.row, c.col, QString::fromLatin1(text));
                break;
            case Kind::List: SetComboCell(c.row, c.col, *c.list, block[static_cast<size_t>(off)]); break;
            case Kind::Address: {
                const uint16_t a = block[static_cast<size_t>(off)], b = block[static_cast<size_t>(off + 1)];
                g->SetItemText(c.row, c.col, QString::fromStdString(IPv4Text(a >> 8, a & 0xFF, b >> 8, b & 0xFF)));
                break;
            }
        }
    }
    g->Refresh();
}

void CDlgSettingORVI3500::UpdateStatusGrid() { ShowMeterStatus(m_gridStatus, m_nDevice, kLegacyStatusRows); }

void CDlgSettingORVI3500::OnTimer(int id) {
    CLegacy3500View::OnTimer(id);
    if (id == TIMER_LEGACY_3500_STATUS) {
        UpdateStatusGrid();
        NotifyRedrawn();
    }
}

void CDlgSettingORVI3500::OnRead() {
    static constexpr SettingRequest kRead[] = {
        {CMD_READ_HOLDING_20K, 20120, 25, EVT_QUIET},
        {CMD_READ_HOLDING_20K, 20145, 2, EVT_QUIET},
        {CMD_READ_HOLDING_20K, 20147, 33, EVT_QUIET, TAG_LEGACY_SETTING_3500},
    };
    // Queued on the device the tree selects at this moment.
    SettingRequestPlan().Add(kRead).Queue(g_nSelectDevice, this);
}

std::array<uint16_t, 120> CDlgSettingORVI3500::BuildWriteBlock() const {
    std::array<uint16_t, 120> block{};
    for (const LegacyCell& c : kLegacyCells) StoreLegacyCell(c, m_gridSettings->GetItemText(c.row, c.col), block);
    block[1] = GuardWord();
    for (int off : kLegacyDwordOffsets) std::swap(block[static_cast<size_t>(off)], block[static_cast<size_t>(off + 1)]);
    for (uint16_t& w : block) w = SwapWord(w);
    return block;
}

void CDlgSettingORVI3500::OnWrite() {
    // The block is built and dropped: this view sends nothing.
    (void)BuildWriteBlock();
}

void CDlgSettingORVI3500::OnGridClick(int row, int col) { m_picPfSign->setVisible(row == 6 && (col == 0 || col == 1)); }

void CDlgSettingORVI3500::OnGridEdit(int row, int col) {
    if (col != 1 && col != 3 && col != 5) return;
    const LegacyCell* c = FindLegacyCell(row, col);
    if (c == nullptr) return;
    StoreLegacyCell(*c, m_gridSettings->GetItemText(row, col), SettingCache3500Entry(ClampDeviceIndex(m_nDevice)));
}

void CDlgSettingORVI3500::OnSize(int cx, int cy) {
    const QRect g = m_gridSettings->geometry();
    m_gridSettings->setGeometry(g.left(), 0, std::max(0, cx - g.left()), std::max(0, cy));
    const QRect s = m_gridStatus->geometry();
    m_gridStatus->setGeometry(s.left(), s.top(), s.width(), std::max(0, cy - s.top()));
}

void CDlgSettingORVI3500::resizeEvent(QResizeEvent* event) {
    CDeviceView::resizeEvent(event);
    OnSize(event->size().width(), event->size().height());
}
