/*
 * Lays out the main settings grid and the live status grid, and moves values between the cells,
 * the register image and the edit cache. One cell table ties each grid position to a record field,
 * and the captions, defaults, redraws, edits and writes all go through it. RefreshSettings copies
 * the image into both the cache and the grid, and an edit then changes the cache entry. OnWrite
 * builds its record from the grid's texts rather than from that cache. Reads and writes are
 * queued, so the grid is redrawn later, when OnTimer finds the reply tag.
 */
#include "settings/DlgSettingORVI3100_Sheet_Main.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/AppGlobals.h"
#include "app/DeviceView.h"
#include "app/MainFrameAccess.h"
#include "comm/ByteOrder.h"
#include "comm/DeviceState.h"
#include "comm/Queues.h"
#include "controls/ColGroup.h"
#include "platform/DialogLayer.h"
#include "platform/GridCtrl.h"
#include "settings/SettingChoices.h"
#include "records/SettingField.h"
#include "app/SettingGrid.h"
#include "app/SettingRequests.h"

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

// The value cells of the four column groups over the main record's fields; the
// TEMP and ETC groups show their units after the values.
const SettingCell kCells[] = {
    // CONFIG
    {1, 1, "orvi Type", ORVI_TYPE},
    {2, 1, "Feeder Count", FEEDER_COUNT},
    {3, 1, "Frequency", FREQUENCY},
    {4, 1, "Voltage Type", VOLTAGE_TYPE},
    {5, 1, "EXT.DI Count", EXT_DI},
    {6, 1, "EXT.DO Count", EXT_DO},
    {7, 1, "EXT.AI Count", EXT_AI},
    {8, 1, "EXT.ZCT Count", EXT_ZCT},
    {9, 1, "DO Alarm", DO_ALARM},
    {10, 1, "DO Reset", DO_RESET},
    {11, 1, "DO Control", DO_CONTROL},
    {12, 1, "PF Sign", PF_SIGN},
    {13, 1, "VA Type", VA_TYPE},
    // TEMP, CT/PT
    {1, 3, "AI #1 Temp Select", AI1_TEMP_SELECT, 0, ""},
    {2, 3, "   Min Value", AI1_MIN, 0, kDegreeC},
    {3, 3, "   Max Value", AI1_MAX, 0, kDegreeC},
    {4, 3, "AI #2 Temp Select", AI2_TEMP_SELECT, 0, ""},
    {5, 3, "   Min Value", AI2_MIN, 0, kDegreeC},
    {6, 3, "   Max Value", AI2_MAX, 0, kDegreeC},
    {7, 3, "Alarm Level", ALARM_LEVEL, 0, kDegreeC},
    {8, 3, "1st PT ratio", PT1, 0, ""},
    {9, 3, "2nd PT ratio", PT2, 0, ""},
    {10, 3, "1st CT ratio", CT1, 0, ""},
    {11, 3, "Incoming Mode", INCOMING_MODE, 0, ""},
    // ETC
    {1, 6, "Sag   Level", SAG_LEVEL, 0, "V"},
    {2, 6, "Sag   Period", SAG_PERIOD, 0, "Half Cycle"},
    {3, 6, "Swell Level", SWELL_LEVEL, 0, "V"},
    {4, 6, "Swell Period", SWELL_PERIOD, 0, "Half Cycle"},
    {5, 6, "Starting Current", STARTING_CURRENT, 0, "A"},
    {6, 6, "Deadband", DEADBAND, 0, "%"},
    {7, 6, "Overcurrent Delay Time", OC_DELAY, 0, "sec"},
    {8, 6, "Target Power", TARGET_POWER, 0, "KW"},
    {9, 6, "Demand Time", DEMAND_TIME, 0, "Min"},
    {10, 6, "Alarm Level #1", DEMAND_ALARM_1, 0, "%"},
    {11, 6, "Alarm Level #2", DEMAND_ALARM_2, 0, "%"},
    {12, 6, "Alarm Level #3", DEMAND_ALARM_3, 0, "%"},
    // COMMUNICATION
    {1, 9, "Protocol", PROTOCOL},
    {2, 9, "Modbus ID", MODBUS_ID},
    {3, 9, "485 port", PORT_485},
    {4, 9, "485 baudrate", BAUD_485},
    {5, 9, "TCP port", TCP_PORT},
    {6, 9, "IP Address", IP_ADDRESS},
    {7, 9, "Gateway", GATEWAY},
    {8, 9, "Subnet", SUBNET},
    {9, 9, "Mac Address", MAC_ADDRESS},
};

// Joins the cell positions above to the 3100 field descriptions. A new setting needs an entry in
// kCells, and its default text is found through the caption given there.
const SettingCellTable kTable{kCells, {Setting3100Fields()}};

bool IsChoice(const SettingField& f) { return f.kind == SettingKind::Choice; }

std::string Utf8(const QString& s) { return s.toStdString(); }

}  // namespace

CDlgSettingORVI3100_Sheet_Main::CDlgSettingORVI3100_Sheet_Main(QWidget* parent) : CSettingPage(parent) {
    // Both grid pointers are null until this call, so it has to stay ahead of every line that
    // places or connects the grids.
    AddMainGrids(m_GridSetting, m_GridStatus, TIMER_SETTING_3100_MAIN, TIMER_SETTING_3100_STATUS);
    AddReadWriteButtons(42, 120, 3, 67, 31);
    m_picture = NewHiddenLabel();

    // Dialog units of the page's template at 3/2 x, 13/8 y pixels.
    m_picture->setGeometry(0, 37, 214, 393);
    // The two grids end level at the bottom: 435 + 138 = 573, the height of the settings grid.
    m_GridStatus->setGeometry(0, 435, 252, 138);
    m_GridSetting->setGeometry(253, 0, 601, 573);
    StretchWithView(m_GridSetting, m_GridStatus);

    // The start of an edit is stored as well as its end, so the cache takes the cell's text at
    // both moments. Both signals can share one handler because it just copies the current text.
    connect(m_GridSetting, &CGridCtrl::beginLabelEdit, this, [this](int r, int c) { OnGridEndEdit(r, c); });
    connect(m_GridSetting, &CGridCtrl::endLabelEdit, this, [this](int r, int c) { OnGridEndEdit(r, c); });
    CheckTypedCells(m_GridSetting, this, [](int r, int c) { return kTable.FieldAt(r, c); });
    // Covers registers 10000 to 10089, the whole main record. A field added outside this range
    // would not be among the registers followed here.
    static constexpr ImageBlock kShown[] = {{10000, 90}};
    FollowImage(m_GridSetting, kShown, [this] { RefreshSettings(); });
}

CDlgSettingORVI3100_Sheet_Main::~CDlgSettingORVI3100_Sheet_Main() = default;

// InitGrids has to run before FillDefaults, which writes into the laid-out cells and then sizes
// the columns again for the longer texts.
void CDlgSettingORVI3100_Sheet_Main::OnInitDialog() {
    StartMainPage(
        m_GridSetting, [this] { InitGrids(); FillDefaults(); }, [this] { RefreshSettings(); });
}

void CDlgSettingORVI3100_Sheet_Main::SizeColumns() {
    // The height of row 0 is read after AutoSize and then doubled plus 5, so a fitted height of 20
    // becomes 45. This leaves room for the group captions above the column headers.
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
    // The COMMUNICATION group has nine entries, so its value column has no field from row 10 down
    // and takes no input there.
    for (int r = 10; r < kRows; ++r) SetCellReadOnly(g, r, 9, true);
    kTable.ShowCaptions(g);
    // Rows 6 to 9 hold the IP address, gateway, subnet and MAC address.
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
    // Nineteen digits in the header cell give column 1 a minimum width when SizeColumns fits the
    // columns at the end.
    g->SetItemText(0, 1, QString(19, QLatin1Char('1')));
    for (const SettingCell& c : kCells) {
        const char* text = nullptr;
        // Defaults are matched by the exact caption, leading spaces included. Both "   Min Value"
        // cells therefore get the same default, and so do both "   Max Value" cells. If a label
        // occurs twice in the defaults, the last one wins.
        for (const SettingDefaultText& d : Setting3100DefaultTexts())
            if (std::string_view(d.label) == c.caption) text = d.text;
        const SettingField* f = kTable.FieldOf(c);
        // A cell without a default text or without a field keeps what it has.
        if (text == nullptr || f == nullptr) continue;
        if (IsChoice(*f)) {
            // A default that is not in the choice list falls back to the first choice, index 0.
            const int index = f->choices->Find(text);
            SetComboCell(c.row, c.col, *f->choices, index < 0 ? 0 : index);
        } else {
            g->SetItemText(c.row, c.col, QString::fromLatin1(text));
        }
    }
    SizeColumns();
}

void CDlgSettingORVI3100_Sheet_Main::SetComboCell(int row, int col, const ChoiceList& list, int index) {
    SetSettingComboCell(m_GridSetting, row, col, ChoiceOptions(list), index);
}

// Replaces the device's cache entry with the image before drawing, so an edit held just in the
// cache is lost here. Grid and cache hold the same record afterwards.
void CDlgSettingORVI3100_Sheet_Main::RefreshSettings() {
    const int device = ClampDeviceIndex(m_nDevice);
    const MainSetting3100Record record = Read3100MainSetting(device);
    SettingCache3100Entry(device) = record;

    CGridCtrl* g = m_GridSetting;
    g->BeginUpdate();
    kTable.ShowValues(g, {record});
    g->EndUpdate();
    g->Refresh();
}

void CDlgSettingORVI3100_Sheet_Main::RefreshStatus() {
    const auto regs = CopyBlock<120>(ClampDeviceIndex(m_nDevice), 0);
    char text[48];
    // The register is read as signed tenths, so 253 shows as 25.3 and 0xFFF6 (-10) as -1.0.
    // Without the cast, temperatures below zero would show as large positive numbers.
    std::snprintf(text, sizeof text, "%.1f ", static_cast<int16_t>(regs[8]) / 10.0);
    m_GridStatus->SetItemText(0, 1, QString::fromLatin1(text) + QString::fromUtf8(kDegreeC));
    // Bits 0 to 3 of register 16 fill rows 1 to 4. A value of 5 (binary 0101) shows DI #1 and DI
    // #3 as ON.
    for (int bit = 0; bit < 4; ++bit)
        m_GridStatus->SetItemText(1 + bit, 1, (regs[16] >> bit) & 1 ? QStringLiteral("ON") : QStringLiteral("OFF"));
    std::snprintf(text, sizeof text, "%.1f Hz", regs[10] / 100.0);
    m_GridStatus->SetItemText(5, 1, QString::fromLatin1(text));
    // The high byte is the major number and the low byte the minor one, padded to two digits:
    // 0x0203 shows as "2.03". A high byte of 247 is shown as 0, so 0xF705 gives "0.05".
    int major = regs[11] >> 8;
    if (major == 247) major = 0;
    std::snprintf(text, sizeof text, "%d.%02d", major, regs[11] & 0xFF);
    m_GridStatus->SetItemText(6, 1, QString::fromLatin1(text));
    m_GridStatus->Refresh();
}

void CDlgSettingORVI3100_Sheet_Main::OnTimer(int id) {
    // The id is tested first, so a tick of the 300 ms status timer does not take the reply tag
    // that the settings redraw waits for.
    if (id == TIMER_SETTING_3100_MAIN && TakeReplyTag(m_nDevice, TAG_3100_MAIN)) ShowImage();
    if (id == TIMER_SETTING_3100_STATUS) {
        RefreshStatus();
        CDeviceView::NotifyRedrawnFrom(this);
    }
}

void CDlgSettingORVI3100_Sheet_Main::OnGridEndEdit(int row, int col) {
    const SettingCell* cell = kTable.Find(row, col);
    const SettingField* f = cell != nullptr ? kTable.FieldOf(*cell) : nullptr;
    // A position without a field, such as a name or unit cell, leaves the cache unchanged.
    if (f == nullptr) return;
    MainSetting3100Record& cache = SettingCache3100Entry(m_nDevice);
    StoreSetting(cache, cache, *f, Utf8(m_GridSetting->GetItemText(row, col)), SettingEntry::Typed);
}

namespace {
// The feeder page has all it shows (the table, the input block and the feeder
// count) once the first four blocks are in; the main page redraws only after
// the last one, so it never shows a half-read record.
constexpr SettingRequest kRead3100[] = {
    {CMD_READ_INPUT, CDlgSettingORVI3100_Sheet_Main::kFeederTableStart, CDlgSettingORVI3100_Sheet_Main::kFeederTableRegs, EVT_QUIET},
    {CMD_READ_INPUT, REG_3100_SETTING_INPUT, SETTING_3100_INPUT_REGS, EVT_QUIET},
    {CMD_READ_INPUT, 10000, 19, EVT_QUIET},
    {CMD_READ_INPUT, 10019, 2, EVT_QUIET, TAG_3100_FEEDER},
    {CMD_READ_INPUT, 10021, 69, EVT_READ, TAG_3100_MAIN},
};
}  // namespace

// Queues the requests and returns at once. The grid changes later, when OnTimer takes the tag
// carried by the last request.
void CDlgSettingORVI3100_Sheet_Main::OnRead() { SettingRequestPlan().Add(kRead3100).Queue(m_nDevice, this); }

// Collects all three settings blocks and queues them as one plan. The main record comes from the
// cells, while the input block and the feeder table are copied from the image, where the feeder
// page has already put its edits.
void CDlgSettingORVI3100_Sheet_Main::OnWrite() {
    CatchUpWithImage();
    const int device = ClampDeviceIndex(m_nDevice);
    MainSetting3100Record record{};
    // Cells that still show what the image holds go out as the image holds them.
    const MainSetting3100Record image = Read3100MainSetting(device);
    // Compares the cells with the image copy taken just above. The resulting register set goes to
    // the plan through Typed, so it must describe the same grid texts that StoreValues reads next.
    const RegisterSet changed = kTable.ChangedRegisters(m_GridSetting, {image, image}, {10000, 10000});
    kTable.StoreValues(m_GridSetting, {record}, {record}, SettingEntry::Shown);
    const MainSetting3100Record wire = Encode3100MainSetting(record);

    // The input block and the feeder table go out as the image holds them.
    std::vector<uint16_t> input(SETTING_3100_INPUT_REGS);
    CopyRegisters(device, REG_3100_SETTING_INPUT, SETTING_3100_INPUT_REGS, input.data());
    // Image copies need their bytes swapped before sending, and the length is passed in bytes,
    // hence the sizeof. The main record gets its wire form from Encode3100MainSetting instead.
    SwapRegisterBytes(input.data(), input.size() * sizeof(uint16_t));
    std::vector<uint16_t> feeders(kFeederTableRegs);
    CopyRegisters(device, kFeederTableStart, kFeederTableRegs, feeders.data());
    SwapRegisterBytes(feeders.data(), feeders.size() * sizeof(uint16_t));

    constexpr int kOffset = 10000;  // the 10K write command sends register - 10000
    // The main record is split as 19 + 2 + 69 = 90 registers, and the wire offsets 0, 19 and 21
    // must follow the same split. With kOffset added, register 10019 is queued as 20019 and sent
    // as 10019.
    const SettingRequest blocks[] = {
        {CMD_WRITE_MULTI_10K, kOffset + 10000, 19, EVT_MARK, 0, wire.data()},
        {CMD_WRITE_MULTI_10K, kOffset + 10019, 2, EVT_MARK, 0, wire.data() + 19, true},  // Mac Address
        {CMD_WRITE_MULTI_10K, kOffset + 10021, 69, EVT_MARK, 0, wire.data() + 21},
        {CMD_WRITE_MULTI_10K, kOffset + REG_3100_SETTING_INPUT, SETTING_3100_INPUT_REGS, EVT_MARK, 0, input.data()},
    };
    // The feeder table has 99 x 40 = 3960 registers, far more than one Modbus write can carry, so
    // it is added in chunks. It carries the feeder page's reply tag.
    QueueWrite(SettingRequestPlan()
        .Add(blocks)
        .AddChunked(CMD_WRITE_MULTI_10K, kOffset + kFeederTableStart, kFeederTableRegs, feeders.data(), EVT_CONTROL,
                    TAG_3100_FEEDER, EVT_QUIET)
        .Typed(changed)
        .FromImage()
        .ReadFirst(kRead3100));
}
