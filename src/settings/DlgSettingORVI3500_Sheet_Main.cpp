/*
 * Shows and edits the main settings of a 3500 meter in one grid, driven by a table of cells that
 * links a grid position to a setting field and the register block holding it. A refresh turns the
 * register image into cell texts, and an edit updates a per-device cache and opens or closes
 * dependent rows. Write starts again from the image and lays the cell texts over it, so the grid,
 * not the cache, is its source. It then queues both setting blocks together with the feeder table.
 * Timers pick up the reply to a Read and keep the small status grid current.
 */
#include "settings/DlgSettingORVI3500_Sheet_Main.h"

#include "platform/Formatting.h"

#include <QLabel>
#include <algorithm>
#include <QPushButton>

#include <cstdio>
#include <string>
#include <vector>

#include "app/AppGlobals.h"
#include "app/DeviceView.h"
#include "app/MainFrameAccess.h"
#include "comm/ByteOrder.h"
#include "comm/DeviceState.h"
#include "comm/GuardWord.h"
#include "comm/Queues.h"
#include "controls/ColGroup.h"
#include "platform/DialogLayer.h"
#include "platform/Formatting.h"
#include "platform/GridCtrl.h"
#include "settings/FirmwareUpdate.h"
#include "settings/SettingChoices.h"
#include "records/SettingField.h"
#include "app/SettingGrid.h"
#include "app/SettingRequests.h"
#include "settings/TimeZoneTable.h"

namespace {
using Part = MainCellPart;
// Row, name column, caption, then the label that finds the field; the value stands one column to
// the right. Captions may be indented freely, but the label must match the field table of the
// cell's part. The part also picks the register block: "Cloud 1 IP" lies in the settings block,
// while "Cloud 2 IP" lies in the names block. The Mac Address has no label, as it has its own
// parser and formatter.
const MainSettingCell kCommCloudCells[] = {
    // COMMUNICATION
    {1, 5, "Protocol", "Protocol"},
    {2, 5, "Modbus ID", "Modbus ID"},
    {3, 5, "485 port", "485 port"},
    {4, 5, "485 baudrate", "485 baudrate"},
    {5, 5, "TCP port", "TCP port"},
    {6, 5, "IP Address", "IP Address"},
    {7, 5, "Gateway", "Gateway"},
    {8, 5, "Subnet", "Subnet"},
    {9, 5, "Mac Address", nullptr, Part::Mac},
    {10, 5, "Dev DNS 1", "Dev DNS 1"},
    {11, 5, "Dev DNS 2", "Dev DNS 2"},
    {12, 5, "SNTP Use", "SNTP Use"},
    {13, 5, "  SNTP Server IP", "SNTP Server IP"},
    {14, 5, "  SNTP TimeZone", "SNTP TimeZone"},
    {15, 5, "  SNTP Name", "SNTP Name", Part::Names},
    {16, 5, "Nominal Freq", "Nominal Freq"},
    {17, 5, "Nominal Volt", "Nominal Volt"},
    {18, 5, "Nominal Curr", "Nominal Curr"},
    // CLOUD
    {1, 7, "DHCP Use", "DHCP Use"},
    {2, 7, "Site ID", "Site ID"},
    {3, 7, "Device ID", "Device ID"},
    {4, 7, "Serial Number", "Serial Number"},
    {5, 7, "Sampling Period(ms)", "Sampling Period(ms)"},
    {6, 7, "Main Input Measure", "Main Input Measure"},
    {7, 7, "Cloud Data Format", "Cloud Data Format"},
    {8, 7, "Device Name", "Device Name"},
    {9, 7, "Cloud 1 Use", "Cloud 1 Use"},
    {10, 7, "  Cloud 1 IP", "Cloud 1 IP"},
    {11, 7, "  Cloud 1 Port", "Cloud 1 Port"},
    {12, 7, "  Cloud 1 Name", "Cloud 1 Name", Part::Names},
    {13, 7, "Cloud 2 Use", "Cloud 2 Use", Part::Names},
    {14, 7, "  Cloud 2 IP", "Cloud 2 IP", Part::Names},
    {15, 7, "  Cloud 2 Port", "Cloud 2 Port"},
    {16, 7, "  Cloud 2 Name", "Cloud 2 Name", Part::Names},
};
}  // namespace

// A view of a static array, so it may be kept for as long as the program runs.
std::span<const MainSettingCell> MainCommCloudCells() { return kCommCloudCells; }

// Copies the parts one after another in the order given. A position that occurs twice is kept
// twice, and FindCell then answers with the first one.
std::vector<MainSettingCell> JoinMainCells(std::initializer_list<std::span<const MainSettingCell>> parts) {
    std::vector<MainSettingCell> cells;
    for (auto part : parts) cells.insert(cells.end(), part.begin(), part.end());
    return cells;
}

namespace {

using namespace orvi;

const QColor kDemandNameColour(209, 232, 252);
const QColor kDemandValueColour(255, 251, 208);
const QColor kGreen(34, 177, 76);
const QColor kWhite(255, 255, 255);

// The degree-Celsius unit.
const QString kDegreeC = QString::fromLatin1("\xB0" "C");

using Part = MainCellPart;
using CellDef = MainSettingCell;

// The name columns 0, 2, 5 and 7 plus one. Column 4 is missing because it holds the units, so
// OnGridEdit ignores it.
constexpr int kValueCols[] = {1, 3, 6, 8};

// The fifth entry after the label is the unit, shown in column 4. The degree sign is written as
// two adjacent literals because a hex escape takes in every hex digit after it: joined, the "C"
// would become part of the character code.
const CellDef kConfigEtc3500[] = {
    // CONFIG
    {1, 0, "Feeder Count", "Feeder Count"},
    {2, 0, "Channel Type", "Channel Type"},
    {3, 0, "Frequency", "Frequency"},
    {4, 0, "Voltage Type", "Voltage Type"},
    {5, 0, "DO Alarm", "DO Alarm"},
    {6, 0, "DO Reset", "DO Reset"},
    {7, 0, "PF Sign", "PF Sign"},
    {8, 0, "VA Type", "VA Type"},
    {9, 0, "Data Update(sec)", "Data Update(sec)"},
    {10, 0, "Temp Ai Type", "Temp Ai Type"},
    {11, 0, "MinTemp", "MinTemp"},
    {12, 0, "MaxTemp", "MaxTemp"},
    // ETC
    {1, 2, "Temp Alarm", "Temp Alarm", Part::Settings, "\xB0" "C"},
    {2, 2, "Deadband", "Deadband", Part::Settings, "%"},
    {3, 2, "1st PT ratio", "1st PT ratio", Part::Settings, ""},
    {4, 2, "2nd PT ratio", "2nd PT ratio", Part::Settings, ""},
    {5, 2, "Sag Level(%)", "Sag Level(%)", Part::Settings, "%"},
    {6, 2, "Swell Level(%)", "Swell Level(%)", Part::Settings, "%"},
    {7, 2, "Sag Period", "Sag Period", Part::Settings, "Half Cycle"},
    {8, 2, "Swell Period", "Swell Period", Part::Settings, "Half Cycle"},
    {9, 2, "OC Time", "OC Time", Part::Settings, "sec"},
    {10, 2, "Demand Time", "Demand Time", Part::Settings, "Min"},
    {11, 2, "Alarm Level 1", "Alarm Level 1", Part::Settings, "%"},
    {12, 2, "Alarm Level 2", "Alarm Level 2", Part::Settings, "%"},
    {13, 2, "Alarm Level 3", "Alarm Level 3", Part::Settings, "%"},
};

// The pages' cells: the 3500's own rows and the shared COMMUNICATION and CLOUD groups.
const std::vector<CellDef>& Cells3500() {
    // Built once, on the first call. The page keeps a view of these cells, so the vector must be
    // static and must not change afterwards.
    static const std::vector<CellDef> cells = JoinMainCells({kConfigEtc3500, MainCommCloudCells()});
    return cells;
}

constexpr const char* kHeaders[] = {"Name", "Value", "Name", "  Value  ", "Unit", "Name",
                                    "              Value              ", "Name", "          Value          "};
constexpr int kNameCols[] = {0, 2, 5, 7};
// Feeder Count, Voltage Type, the two PT ratios with their units, and IP Address, Gateway and
// Subnet. ApplyDhcpRule repaints the last three when it reopens them, so its green rows 6 to 8
// must agree with this list.
constexpr std::pair<int, int> kGreenCells[] = {{1, 1}, {4, 1}, {3, 3}, {4, 3}, {3, 4}, {4, 4}, {6, 6}, {7, 6}, {8, 6}};
// MinTemp and MaxTemp start read-only and are then governed by the Temp Ai Type gate. Rows 13 and
// 14 of column 1 have no setting cell in this table. The last two are the caption and the value of
// the Mac Address.
constexpr std::pair<int, int> kReadOnlyCells[] = {{11, 1}, {12, 1}, {13, 1}, {14, 1}, {9, 5}, {9, 6}};
constexpr MainColGroup kGroups[] = {
    {0, 2, " CONFIG"}, {2, 3, " ETC"}, {5, 2, " COMMUNICATION"}, {7, 2, " CLOUD"}};
constexpr const char* kStatusNames[] = {"Temp", "DI #1", "Frequency", "Program Ver."};
// Runs parallel to kStatusNames: ShowMeterStatus writes entry r into grid row r, so both lists
// need the same order and length.
constexpr MeterStatusRow kStatusRows[] = {MeterStatusRow::Temp, MeterStatusRow::Di1, MeterStatusRow::Frequency,
                                          MeterStatusRow::Version};
// Texts that stand in the value cells until RefreshMainSettings shows the image. Cells with a
// choice list are mostly absent here, since FillInitialMainSettings gives them their first entry.
constexpr MainGridText kPlaceholders[] = {
    {1, 1, "54"}, {9, 1, "0"}, {11, 1, "0"}, {12, 1, "0"},
    {1, 3, "45.0"}, {2, 3, "0.0"}, {3, 3, "220"}, {4, 3, "220"}, {5, 3, "180"}, {6, 3, "240"},
    {7, 3, "120"}, {8, 3, "120"}, {9, 3, "5"}, {11, 3, "80"}, {12, 3, "90"}, {13, 3, "100"},
    {2, 6, "1"}, {5, 6, "502"}, {6, 6, "192.168.  7. 74"}, {7, 6, "192.168.  7.  1"},
    {8, 6, "255.255.255.  0"}, {9, 6, " 15.  2.  5.  1"}, {10, 6, "127.0.0.1"}, {11, 6, "127.0.0.1"},
    {13, 6, "127.0.0.1             "}, {16, 6, "0"}, {17, 6, "0"}, {18, 6, "0"},
    {2, 8, "0"}, {3, 8, "0"}, {4, 8, "1"}, {5, 8, "0"}, {10, 8, "127.0.0.1"}, {14, 8, "127.0.0.1"},
    {11, 8, "502"}, {15, 8, "502"},
};

// DO Alarm "not used" closes DO Reset; Temp Ai Type "NTC" makes MinTemp and MaxTemp
// read-only; SNTP Use and the cloud uses close their rows while not used.
constexpr SettingGate kGates[] = {
    {5, 1, 0, 6, 6, 1}, {10, 1, 0, 11, 12, 1, true}, {12, 6, 0, 13, 15, 6}, {9, 8, 0, 10, 12, 8}, {13, 8, 0, 14, 16, 8}};

// The bare numbers, in order: 10 and 13 are the first and last demand rows (Demand Time to Alarm
// Level 3), and 7 is the PF Sign row. The two sixes are the last row of the first help range and
// the last column in OnGridClick. The empty braces mean that no choice field is left without its
// list at the start.
const MainPageLayout kLayout{CDlgSettingORVI3500_Sheet_Main::kCols, kHeaders, kNameCols, 10, 13, kGreenCells,
                             kReadOnlyCells, kGroups, kStatusNames, kStatusRows, kPlaceholders, {}, 7, 6, 6,
                             FIRMWARE_VERSION_ROW_3500, kGates};

// Names and settings have separate field tables, and a field's offset counts from the start of its
// own block. Callers must handle a null result, which the Mac Address cell gives.
const SettingField* FieldOf(const CellDef& c) {
    if (c.field == nullptr) return nullptr;
    return FindSettingField(c.part == Part::Names ? Setting3500NameFields() : Setting3500Fields(), c.field);
}

// The registers a cell's text builds.
void AddCellRegisters(RegisterSet& registers, const CellDef& c) {
    if (c.part == Part::Mac) {
        // The Mac Address has no field to supply an offset and a length, so its two registers are
        // given here: four octets, two to a register.
        registers.Add(REG_3500_SETTING_MAIN + s3500::MAC_TAIL, 2);
    } else if (const SettingField* f = FieldOf(c)) {
        registers.Add((c.part == Part::Names ? 20010 : REG_3500_SETTING_MAIN) + f->offset, f->Words());
    }
}

bool IsChoice(const SettingField& f) { return f.kind == SettingKind::Choice || f.kind == SettingKind::SignedChoice; }

// The column test is needed because rows 16 and 17 exist in the other groups' columns too. Nominal
// Curr in row 18 is not included and takes the ordinary field path.
bool IsNominalLimit(const CellDef& c) { return c.row == 16 || c.row == 17 ? c.col == 5 : false; }

std::string Utf8(const QString& s) { return s.toStdString(); }

// Nominal Freq and Nominal Volt: the typed number's low 16 bits, at most 1000.
uint16_t NominalValue(const QString& text) {
    // The cut to 16 bits comes before the limit: 1200 gives 1000, and 70000 first becomes 4464 and
    // then 1000.
    const auto v = static_cast<uint16_t>(ParseIntText(Utf8(text)));
    return v > 1000 ? uint16_t{1000} : v;
}

}  // namespace

// Puts one cell's text into the block its part names. The read blocks are the unchanged image,
// while names and settings are being filled cell by cell. The Mac Address and the two limited
// nominal values leave early because they do not go through StoreSetting; a cell without a field
// changes nothing.
void CDlgSettingORVI3500_Sheet_Main::StoreCellText(const CellDef& c, const QString& text, SettingBlock3500Names& names,
                                                   SettingBlock3500Main& settings, const SettingBlock3500Names& readNames,
                                                   const SettingBlock3500Main& readSettings) {
    if (c.part == Part::Mac) {
        ParseMacAddress3500(settings, Utf8(text));
        return;
    }
    const SettingField* f = FieldOf(c);
    if (f == nullptr) return;
    if (IsNominalLimit(c)) {
        SetRecordWord(settings, f->offset, NominalValue(text));
        return;
    }
    std::span<uint16_t> words = c.part == Part::Names ? std::span<uint16_t>(names) : std::span<uint16_t>(settings);
    std::span<const uint16_t> read = c.part == Part::Names ? std::span<const uint16_t>(readNames)
                                                            : std::span<const uint16_t>(readSettings);
    StoreSetting(words, read, *f, Utf8(text), SettingEntry::Shown);
}

// The table stores the name column, so the value column is compared with col + 1: (6, 6) finds the
// IP Address entry at (6, 5). Returns null for name, unit and empty cells. The pointer leads into
// the page's cell table and stays valid as long as that table does.
const CellDef* CDlgSettingORVI3500_Sheet_Main::FindCell(int row, int valueCol) const {
    for (const CellDef& c : m_cells)
        if (c.row == row && c.col + 1 == valueCol) return &c;
    return nullptr;
}

// The text of cells that have no plain field display. Anything but the Mac Address gives an empty
// text here, so a Password cell is blanked on a refresh.
QString CDlgSettingORVI3500_Sheet_Main::SpecialCellText(const CellDef& cell, const SettingBlock3500Main& settings) const {
    if (cell.part == Part::Mac) return QString::fromLatin1(MacAddress3500Text(settings));
    return {};
}

// The cells, columns and layout all have static storage, which the page relies on because it works
// on these tables throughout its life.
CDlgSettingORVI3500_Sheet_Main::CDlgSettingORVI3500_Sheet_Main(QWidget* parent)
    : CDlgSettingORVI3500_Sheet_Main(Cells3500(), kValueCols, kLayout, parent) {}

CDlgSettingORVI3500_Sheet_Main::CDlgSettingORVI3500_Sheet_Main(std::span<const CellDef> cells,
                                                               std::span<const int> valueCols,
                                                               const MainPageLayout& layout, QWidget* parent)
    : CSettingPage(parent), m_cells(cells), m_valueCols(valueCols), m_layout(layout) {
    AddMainGrids(m_gridSettings, m_gridStatus, TIMER_SETTING_3500_MAIN, TIMER_SETTING_MAIN_STATUS);
    AddReadWriteButtons();
    AddFirmwareButton(m_gridStatus, layout.firmwareVersionRow);
    m_picHelpA = NewPfSignPicture();
    m_picHelpB = NewHiddenLabel();

    // The buttons, the status grid and the help pictures lie at the left; the
    // settings grid takes the rest of the page.
    m_gridStatus->setGeometry(5, 40, 200, 110);
    m_picHelpA->setGeometry(5, 160, 200, 120);
    m_picHelpB->setGeometry(5, 290, 200, 120);
    m_gridSettings->setGeometry(210, 0, 600, 480);
    StretchWithView(m_gridSettings, m_gridStatus);
    ConnectGridEdits(
        m_gridSettings, [this](int r, int c) { OnGridEdit(r, c); }, [this](int r, int c) { OnGridClick(r, c); });
    CheckTypedCells(m_gridSettings, this, [this](int r, int c) -> CellField {
        const CellDef* cell = FindCell(r, c);
        if (cell == nullptr) return {};
        // The Mac Address is typed as four dotted octets, as an address is.
        const SettingField* f = cell->part == Part::Mac ? FindSettingField(Setting3500Fields(), "IP Address")
                                                        : FieldOf(*cell);
        return {f, cell->caption};
    });
    // The two register blocks this page displays, handed over with the redraw that shows them. A
    // cell added from another block would need that block listed here as well.
    static constexpr ImageBlock kShown[] = {{20010, SETTING_3500_NAMES_REGS}, {REG_3500_SETTING_MAIN, SETTING_3500_MAIN_REGS}};
    FollowImage(m_gridSettings, kShown, [this] { RefreshMainSettings(); });
}

CDlgSettingORVI3500_Sheet_Main::~CDlgSettingORVI3500_Sheet_Main() = default;

void CDlgSettingORVI3500_Sheet_Main::OnInitDialog() {
    const auto minutes = TimeZoneTable::Minutes();
    for (int i = 0; i < TimeZoneTable::kCount; ++i) m_nTimeZoneMinutes[i] = minutes[static_cast<size_t>(i)];
    // Building comes before filling, because the fill writes into rows and columns that the build
    // sets up.
    StartMainPage(
        m_gridSettings, [this] { BuildMainSettingGrids(); FillInitialMainSettings(); },
        [this] { RefreshMainSettings(); });
}

void CDlgSettingORVI3500_Sheet_Main::BuildMainSettingGrids() {
    const MainPageLayout& l = m_layout;
    CGridCtrl* g = m_gridSettings;
    SetUpSettingGrid(g, kRows, l.cols, 1, &kSettingHeader);
    SetSettingHeaders(g, l.headers);
    SetNameColumns(g, l.nameCols);
    for (int r = 1; r < kRows; ++r) SetReadOnly(r, 4, true);  // the units
    for (const CellDef& c : m_cells) {
        g->SetItemText(c.row, c.col, QString::fromLatin1(c.caption));
        if (c.unit != nullptr) g->SetItemText(c.row, 4, QString::fromLatin1(c.unit));
    }
    // Tints name, value and unit of the demand rows. The green and read-only lists follow, so they
    // win where a cell is in both.
    for (int r = l.demandFirst; r <= l.demandLast; ++r) {
        g->SetItemBkColour(r, 2, kDemandNameColour);
        g->SetItemBkColour(r, 3, kDemandValueColour);
        g->SetItemBkColour(r, 4, kDemandValueColour);
    }
    for (auto [r, c] : l.greenCells) g->SetItemBkColour(r, c, kGreen);
    for (auto [r, c] : l.readOnlyCells) SetReadOnly(r, c, true);
    AddSettingColGroups(g, l.groups);
    g->AutoSize();
    // Column 0 gets twice its fitted width plus 5, so 60 becomes 125. FillInitialMainSettings
    // repeats this because its own AutoSize fits the columns afresh.
    g->SetColumnWidth(0, g->GetColumnWidth(0) * 2 + 5);
    SetUpStatusGrid(m_gridStatus, l.statusNames, 13);
}

void CDlgSettingORVI3500_Sheet_Main::FillInitialMainSettings() {
    CGridCtrl* g = m_gridSettings;
    g->SetItemText(0, 1, QString(19, QLatin1Char('1')));
    for (const CellDef& c : m_cells) {
        const SettingField* f = FieldOf(c);
        if (f == nullptr || !IsChoice(*f)) continue;
        // Labels in this list keep their cells without a choice list at the start. The comparison
        // goes through std::string so that it is by content and not by pointer.
        const auto& unset = m_layout.unsetChoices;
        if (std::find_if(unset.begin(), unset.end(), [&](const char* u) { return std::string(u) == f->label; }) !=
            unset.end())
            continue;
        SetComboCell(c.row, c.col + 1, *f->choices, 0);
    }
    for (const MainGridText& i : m_layout.placeholders) g->SetItemText(i.row, i.col, QString::fromLatin1(i.text));
    g->AutoSize();
    g->SetColumnWidth(0, g->GetColumnWidth(0) * 2 + 5);
    // The heading row holds the group captions above the column headings: two
    // text lines, as on the other settings grids with column groups.
    g->SetRowHeight(0, g->GetRowHeight(0) * 2 + 5);
}

void CDlgSettingORVI3500_Sheet_Main::SetComboCell(int row, int col, const ChoiceList& list, int index) {
    SetSettingComboCell(m_gridSettings, row, col, ChoiceOptions(list), index);
}

void CDlgSettingORVI3500_Sheet_Main::SetReadOnly(int row, int col, bool readOnly) {
    SetCellReadOnly(m_gridSettings, row, col, readOnly);
}

void CDlgSettingORVI3500_Sheet_Main::DisableCell(int row, int col) { DisableSettingCell(m_gridSettings, row, col); }

void CDlgSettingORVI3500_Sheet_Main::EnableCell(int row, int col, bool green) {
    EnableSettingCell(m_gridSettings, row, col, green ? kGreen : kWhite);
}

int CDlgSettingORVI3500_Sheet_Main::ChoiceIndexAt(int row, int col, const ChoiceList& list) const {
    return ChoiceIndexOfCell(m_gridSettings, row, col, list);
}

// With a negative row it runs every gate, as after a refresh; otherwise just the gate whose own
// cell was edited. An edit at (12, 6) thus runs the SNTP Use gate and touches rows 13 to 15. The
// state is read from the cell's text, not the cache, so gates on cells of the names part work too.
// A gate whose cell has no choice field is skipped.
void CDlgSettingORVI3500_Sheet_Main::ApplyGates(int row, int col) {
    for (const SettingGate& gate : m_layout.gates) {
        if (row >= 0 && (gate.row != row || gate.col != col)) continue;
        const CellDef* cell = FindCell(gate.row, gate.col);
        const SettingField* f = cell != nullptr ? FieldOf(*cell) : nullptr;
        if (f == nullptr || f->choices == nullptr) continue;
        ApplySettingGate(m_gridSettings, gate, ChoiceIndexAt(gate.row, gate.col, *f->choices));
    }
}

// DHCP Use is at (1, 8). When used, it closes IP Address through Dev DNS 2, rows 6 to 11. This is
// no plain gate because the rows reopen differently: the three addresses in green, the DNS rows in
// white, and the Mac Address in white but still read-only.
void CDlgSettingORVI3500_Sheet_Main::ApplyDhcpRule() {
    if (ChoiceIndexAt(1, 8, choices::kNotUsedUsed) == 1) {
        for (int r = 6; r <= 11; ++r) DisableCell(r, 6);
        return;
    }
    for (int r = 6; r <= 8; ++r) EnableCell(r, 6, true);
    SetReadOnly(9, 6, true);
    m_gridSettings->SetItemBkColour(9, 6, kWhite);
    EnableCell(10, 6);
    EnableCell(11, 6);
}

void CDlgSettingORVI3500_Sheet_Main::ApplyRowRules() {
    ApplyGates();
    ApplyDhcpRule();
}

// Redraws the page from the image and makes the settings cache equal to it, dropping edits held
// there. The one exception is a typed password while typed cells are being kept. Cells are drawn
// from the image values, not from the cache.
void CDlgSettingORVI3500_Sheet_Main::RefreshMainSettings() {
    const int device = ClampDeviceIndex(m_nDevice);
    m_names = Read3500SettingNames(device);
    const SettingBlock3500Main settings = Read3500PageSetting(device);
    SettingBlock3500Main& cache = SettingCache3500Entry(device);
    if (m_passwordTyped && KeepingTypedCells()) {
        // A copy, because cache is a reference and the next line overwrites it. The typed password
        // words are then put back over the fresh settings.
        const SettingBlock3500Main typed = cache;
        cache = settings;
        CopyRecordField(cache, typed, *FindSettingField(Setting3500Fields(), "Password"));
    } else {
        cache = settings;
        m_passwordTyped = false;
    }

    CGridCtrl* g = m_gridSettings;
    g->BeginUpdate();
    for (const CellDef& c : m_cells) {
        const int col = c.col + 1;
        if (c.part == Part::Mac || c.part == Part::Password) {
            g->SetItemText(c.row, col, SpecialCellText(c, settings));
            continue;
        }
        const SettingField* f = FieldOf(c);
        if (f == nullptr) continue;
        std::span<const uint16_t> words = c.part == Part::Names ? std::span<const uint16_t>(m_names)
                                                                 : std::span<const uint16_t>(settings);
        ShowSettingCell(g, c.row, col, words, *f);
    }
    // Must follow the loop: the gates and the DHCP rule take their state from the cell texts just
    // written.
    ApplyRowRules();
    g->EndUpdate();
    g->Refresh();
}

void ShowMeterStatus(CGridCtrl* grid, int device, std::span<const MeterStatusRow> rows) {
    // Copies registers 0 to 62 once, so all rows of one update are formatted from the same copy.
    const auto regs = CopyBlock<63>(ClampDeviceIndex(device), 0);
    char text[48];
    for (size_t r = 0; r < rows.size(); ++r) {
        QString shown;
        switch (rows[r]) {
            case MeterStatusRow::Temp:
            case MeterStatusRow::TempCelsius:
                // The register is read as signed tenths: 253 is 25.3, and 0xFFF6 is -10, that is
                // -1.0. Without the cast, temperatures below zero would show as large positive
                // numbers.
                shown = QString::fromStdString(orvi::FormatTenths(static_cast<int16_t>(regs[1]))) + QLatin1Char(' ') +
                        (rows[r] == MeterStatusRow::Temp ? kDegreeC : QString(QChar(0x2103)));
                break;
            case MeterStatusRow::Di1: shown = (regs[8] & 1) ? QStringLiteral("ON") : QStringLiteral("OFF"); break;
            case MeterStatusRow::Frequency:
                // The register counts hundredths of a hertz and one decimal is shown: 6000 gives
                // "60.0 Hz".
                shown = QString::fromStdString(orvi::FormatScaled(regs[2], 100, 1)) + QStringLiteral(" Hz");
                break;
            case MeterStatusRow::Version:
                // High byte, point, low byte, in hexadecimal: 0x0112 shows as "1.12". The decimal
                // variant below shows the same register as "1.18".
                std::snprintf(text, sizeof text, "%X.%02X", regs[3] >> 8, regs[3] & 0xFF);
                shown = QString::fromLatin1(text);
                break;
            case MeterStatusRow::VersionDecimal:
                std::snprintf(text, sizeof text, "%d.%02d", regs[3] >> 8, regs[3] & 0xFF);
                shown = QString::fromLatin1(text);
                break;
        }
        grid->SetItemText(static_cast<int>(r), 1, shown);
    }
}

void CDlgSettingORVI3500_Sheet_Main::UpdateStatusGrid() { ShowMeterStatus(m_gridStatus, m_nDevice, m_layout.statusRows); }

void CDlgSettingORVI3500_Sheet_Main::OnTimer(int id) {
    // A Read's answer redraws the page and tells the factory view (tag 18).
    if (id == TIMER_SETTING_3500_MAIN && TakeReplyTag(m_nDevice, TAG_3500_MAIN, TAG_3500_FACTORY)) ShowImage();
    if (id == TIMER_SETTING_MAIN_STATUS) {
        UpdateStatusGrid();
        CDeviceView::NotifyRedrawnFrom(this);
    }
}

// Takes an edited value into the settings cache and updates the rows that depend on it. Edits
// outside the value columns, in the Mac Address and in cells without a field are passed over.
// Nothing is sent from here: OnWrite later reads the cell texts itself.
void CDlgSettingORVI3500_Sheet_Main::OnGridEdit(int row, int col) {
    bool valueCol = false;
    for (int c : m_valueCols) valueCol = valueCol || c == col;
    if (!valueCol) return;
    const CellDef* cell = FindCell(row, col);
    if (cell == nullptr || cell->part == Part::Mac) return;
    const SettingField* f = FieldOf(*cell);
    if (f == nullptr) return;

    const int device = ClampDeviceIndex(m_nDevice);
    CGridCtrl* g = m_gridSettings;
    QString text = g->GetItemText(row, col);

    if (cell->part == Part::Names) {
        // The names part has no cache: its cells keep their texts until Write.
        ApplyGates(row, col);
        g->Refresh();
        return;
    }

    SettingBlock3500Main& cache = SettingCache3500Entry(device);
    const std::string field = f->label;
    // A longer text is trimmed and then cut to its first 8 characters: "1234567890" becomes
    // "12345678". The cell is rewritten too, since Write takes the text from the grid.
    if (field == "Serial Number" && text.size() > 8) {
        text = text.trimmed().left(8);
        g->SetItemText(row, col, text);
    }
    // A refusal ends the edit before the lines below store the value, set the feeder tag or apply
    // any gate.
    if (!AcceptCountEdit(g, row, col, cache, *f, this)) return;
    if (IsNominalLimit(*cell)) {
        SetRecordWord(cache, f->offset, NominalValue(text));
    } else {
        // ParseSetting stores the value and hands back a text for it. For Feeder Count that text
        // replaces the typed one when they differ, so the cell agrees with what was stored.
        const std::string shown = ParseSetting(cache, *f, Utf8(text));
        if (field == "Feeder Count") {
            if (shown != Utf8(text)) g->SetItemText(row, col, QString::fromUtf8(shown));
            g_nTagState[device][TAG_3500_FEEDER] = 3;
        }
    }

    // Tests the stored value, so it has to follow ParseSetting. Other voltage types write no
    // feeder registers, which means that going back from "3P3w" leaves the first feeder's wiring
    // as set here.
    if (field == "Voltage Type" && RecordWord(cache, f->offset) == 1) {
        // "3P3w": the first feeder is wired "3P3w(2CT)" on the CT channels 1, 2 and 3.
        WriteRegister(device, kFeederTableStart + 0, 4);
        WriteRegister(device, kFeederTableStart + 4, 1);
        WriteRegister(device, kFeederTableStart + 5, 2);
        WriteRegister(device, kFeederTableStart + 6, 3);
        g_nTagState[device][TAG_3500_FEEDER] = 3;
    }
    // Comes after the value is stored and handles just the edited cell's gate. DHCP Use has its
    // own rule and is applied separately.
    ApplyGates(row, col);
    if (field == "DHCP Use") ApplyDhcpRule();
    g->Refresh();
}

// The PF Sign row is tested first, and its picture appears for the name and value columns only.
// Rows 2 to 6 and 10 to 12 hide that picture and leave the second one alone. Row 1 hides the
// second picture outside columns 2 to 6. The remaining rows hide both.
void CDlgSettingORVI3500_Sheet_Main::OnGridClick(int row, int col) {
    const MainPageLayout& l = m_layout;
    if (row == l.pfSignRow) {
        m_picHelpA->setVisible(col == 0 || col == 1);
    } else if ((row >= 2 && row <= l.helpLastRow) || (row >= 10 && row <= 12)) {
        m_picHelpA->hide();
    } else if (row == 1) {
        if (col < 2 || col > l.lastCol) m_picHelpB->hide();
    } else {
        m_picHelpA->hide();
        m_picHelpB->hide();
    }
}

namespace {
// The four settings blocks join without a gap: 20120 + 25 = 20145, + 2 = 20147, + 33 = 20180. The
// tag OnTimer waits for is on the last of them, not on the earlier ones. The feeder table follows
// with its own tag. OnWrite uses the same list for its reading pass.
constexpr SettingRequest kRead3500[] = {
    {CMD_READ_HOLDING_20K, 20010, 64, EVT_QUIET},
    {CMD_READ_HOLDING_20K, 20120, 25, EVT_QUIET},
    {CMD_READ_HOLDING_20K, 20145, 2, EVT_QUIET},
    {CMD_READ_HOLDING_20K, 20147, 33, EVT_QUIET},
    {CMD_READ_HOLDING_20K, 20180, 60, EVT_QUIET, TAG_3500_MAIN},
    {CMD_READ_HOLDING_20K, CDlgSettingORVI3500_Sheet_Main::kFeederTableStart, CDlgSettingORVI3500_Sheet_Main::kFeederTableRegs, EVT_READ, TAG_3500_FEEDER},
};
}  // namespace

void CDlgSettingORVI3500_Sheet_Main::OnRead() { SettingRequestPlan().Add(kRead3500).Queue(m_nDevice, this); }

// Tests the cell texts against the image values and stops at the first one refused; OnWrite then
// queues nothing. The Mac Address has no field and is not tested here. The const_cast is there
// because AcceptRefusal takes the page itself as a non-const argument.
bool CDlgSettingORVI3500_Sheet_Main::CheckWritableCells() const {
    const int device = ClampDeviceIndex(m_nDevice);
    const SettingBlock3500Names names = Read3500SettingNames(device);
    const SettingBlock3500Main settings = Read3500PageSetting(device);
    for (const CellDef& c : m_cells) {
        const SettingField* f = FieldOf(c);
        if (f == nullptr) continue;
        std::span<const uint16_t> read = c.part == Part::Names ? std::span<const uint16_t>(names)
                                                                : std::span<const uint16_t>(settings);
        if (!AcceptRefusal(WriteRefusal(read, *f, c.caption, Utf8(m_gridSettings->GetItemText(c.row, c.col + 1))),
                           const_cast<CDlgSettingORVI3500_Sheet_Main*>(this)))
            return false;
    }
    return true;
}

// Starts from the image so that registers without a cell go out with the values they have. The two
// read copies are taken before any change, because StoreCellText needs the original values while
// names and settings are being altered. The guard word is set here as no cell supplies it.
void CDlgSettingORVI3500_Sheet_Main::CollectWriteBlocks(SettingBlock3500Names& names,
                                                       SettingBlock3500Main& settings) const {
    const int device = ClampDeviceIndex(m_nDevice);
    names = Read3500SettingNames(device);
    settings = Read3500PageSetting(device);
    const SettingBlock3500Names readNames = names;
    const SettingBlock3500Main readSettings = settings;
    settings[s3500::GUARD] = GuardWord();
    for (const CellDef& c : m_cells)
        StoreCellText(c, m_gridSettings->GetItemText(c.row, c.col + 1), names, settings, readNames, readSettings);
}

// Finds the typed cells by comparing each text with the one the image would show. If the TCP port
// shows "502" and the cell says "503", that field's registers are added. A password cannot be
// compared this way, since its cell is not filled from the registers, so the m_passwordTyped flag
// decides.
RegisterSet CDlgSettingORVI3500_Sheet_Main::ChangedRegisters() const {
    const int device = ClampDeviceIndex(m_nDevice);
    const SettingBlock3500Names names = Read3500SettingNames(device);
    const SettingBlock3500Main settings = Read3500PageSetting(device);
    RegisterSet changed;
    for (const CellDef& c : m_cells) {
        const QString text = m_gridSettings->GetItemText(c.row, c.col + 1);
        if (c.part == Part::Password) {
            if (m_passwordTyped) AddCellRegisters(changed, c);
        } else if (c.part == Part::Mac) {
            if (text != SpecialCellText(c, settings)) AddCellRegisters(changed, c);
        } else if (const SettingField* f = FieldOf(c)) {
            const std::span<const uint16_t> words =
                c.part == Part::Names ? std::span<const uint16_t>(names) : std::span<const uint16_t>(settings);
            if (Utf8(text) != ShownSettingText(words, *f)) AddCellRegisters(changed, c);
        }
    }
    return changed;
}

void CDlgSettingORVI3500_Sheet_Main::OnWrite() {
    // Comes first because the check, the collected blocks and the comparison in ChangedRegisters
    // all measure the cells against the image.
    CatchUpWithImage();
    if (!CheckWritableCells()) return;
    const int device = ClampDeviceIndex(m_nDevice);
    SettingBlock3500Names names{};
    SettingBlock3500Main settings{};
    CollectWriteBlocks(names, settings);
    const SettingBlock3500Names wireNames = Encode3500SettingNames(names);
    const SettingBlock3500Main wire = Encode3500MainSetting(settings);
    std::vector<uint16_t> feeders(kFeederTableRegs);
    CopyRegisters(device, kFeederTableStart, kFeederTableRegs, feeders.data());
    // The feeder table is taken from the image and has no encoder here, so its bytes are swapped
    // for the wire at this point. The length is in bytes, two per register.
    SwapRegisterBytes(feeders.data(), feeders.size() * sizeof(uint16_t));

    // The same division as in kRead3500. The offsets into wire are the addresses less 20120: 0,
    // 25, 27 and 60. Changing an address or a length here means changing its offset and the read
    // list with it.
    const SettingRequest blocks[] = {
        {CMD_WRITE_MULTI_20K, 20010, 64, EVT_MARK, 0, wireNames.data()},
        {CMD_WRITE_MULTI_20K, 20120, 25, EVT_MARK, 0, wire.data()},  // with the guard word
        {CMD_WRITE_MULTI_20K, 20145, 2, EVT_MARK, 0, wire.data() + 25, true},
        {CMD_WRITE_MULTI_20K, 20147, 33, EVT_MARK, 0, wire.data() + 27},
        {CMD_WRITE_MULTI_20K, 20180, 60, EVT_MARK, 0, wire.data() + 60},
    };
    // The guard word changes without any cell being typed, so its register is named apart from
    // ChangedRegisters, which lists registers of edited cells.
    QueueWrite(SettingRequestPlan()
        .Add(blocks)
        .AddChunked(CMD_WRITE_MULTI_20K, kFeederTableStart, kFeederTableRegs, feeders.data(), EVT_CONTROL,
                    TAG_3500_WRITE_DONE, EVT_QUIET)
        .OnPurpose(REG_3500_SETTING_MAIN + s3500::GUARD, 1)
        .Typed(ChangedRegisters())
        .FromImage()
        .ReadFirst(kRead3500));
}
