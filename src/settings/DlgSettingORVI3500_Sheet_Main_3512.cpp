/*
 * Turns the common 3500 main page into the 3512 one by handing its base class another cell table,
 * list of value columns and layout, and by overriding the steps where the two pages differ. An
 * edit goes into the device's entry of the settings cache; the feeder count, Mac address and
 * password are handled here and other cells are left to the base class. Choices then open or close
 * the cells that depend on them. A Write is assembled from the grid's texts, except for the
 * password: its cell shows asterisks, so its text comes from the cache.
 */
#include "settings/DlgSettingORVI3500_Sheet_Main_3512.h"

#include <QLabel>

#include <cstdio>

#include "app/MainFrameAccess.h"
#include "comm/DeviceState.h"
#include "comm/GuardWord.h"
#include "controls/ColGroup.h"
#include "platform/DialogLayer.h"
#include "platform/GridCtrl.h"
#include "settings/FirmwareUpdate.h"
#include "settings/SettingChoices.h"
#include "records/SettingField.h"

namespace {

using namespace orvi;
using Part = MainCellPart;


// Each is a name column of kNameCols plus one: 0, 2, 5, 7, 9 give 1, 3, 6, 8, 10. Column 4 holds
// the ETC units and is left out.
constexpr int kValueCols3512[] = {1, 3, 6, 8, 10};

// The caption is what the grid shows, the field is the label looked up; they may differ, as in
// "Sag Level" and "Sag Level(%)".
const MainSettingCell kConfigEtc3512[] = {
    // CONFIG
    {1, 0, "Feeder Count", "Feeder Count"},
    {2, 0, "Frequency", "Frequency"},
    {3, 0, "Voltage Type", "Voltage Type"},
    {4, 0, "PF Sign", "PF Sign"},
    {5, 0, "VA Type", "VA Type"},
    {6, 0, "Data Update(sec)", "Data Update(sec)"},
    // ETC
    {1, 2, "Deadband", "Deadband", Part::Settings, "%"},
    {2, 2, "1st PT ratio", "1st PT ratio", Part::Settings, ""},
    {3, 2, "2nd PT ratio", "2nd PT ratio", Part::Settings, ""},
    {4, 2, "Sag Level", "Sag Level(%)", Part::Settings, "%"},
    {5, 2, "Swell Level", "Swell Level(%)", Part::Settings, "%"},
    {6, 2, "Sag Period", "Sag Period", Part::Settings, "Half Cycle"},
    {7, 2, "Swell Period", "Swell Period", Part::Settings, "Half Cycle"},
    {8, 2, "OC Time", "OC Time", Part::Settings, "sec"},
    {9, 2, "Demand Time", "Demand Time", Part::Settings, "Min"},
    {10, 2, "Alarm Level 1", "Alarm Level 1", Part::Settings, "%"},
    {11, 2, "Alarm Level 2", "Alarm Level 2", Part::Settings, "%"},
    {12, 2, "Alarm Level 3", "Alarm Level 3", Part::Settings, "%"},
};

// The address rows carry the same captions as other rows of the page, so only the "(Wi-Fi)" in the
// field label leads to the right registers.
const MainSettingCell kWifi3512[] = {
    // WIFI
    {1, 9, "USE", "USE"},
    {2, 9, "DHCP", "DHCP"},
    {3, 9, "SSID", "SSID"},
    {4, 9, "Password", "Password", Part::Password},
    {5, 9, "IP Address", "IP Address (Wi-Fi)"},
    {6, 9, "Gateway", "Gateway (Wi-Fi)"},
    {7, 9, "Subnet", "Subnet (Wi-Fi)"},
    {8, 9, "DNS", "DNS (Wi-Fi)"},
};

constexpr const char* kHeaders[] = {"Name", "Value", "Name", "  Value  ", "Unit", "Name",
                                    "                                   ", "Name", "          Value          ",
                                    "Name", "          Value          "};
constexpr int kNameCols[] = {0, 2, 5, 7, 9};
constexpr std::pair<int, int> kGreenCells[] = {{1, 1}, {3, 1}, {2, 3}, {3, 3}, {2, 4}, {3, 4}, {6, 6}, {7, 6}, {8, 6}};
// Columns 1 and 10 are closed below their last table row (6 and 8). A Write walks the cell table
// only, so a text typed there would never be sent.
constexpr std::pair<int, int> kReadOnlyCells[] = {{7, 1},  {8, 1},  {9, 1},  {10, 1}, {11, 1}, {12, 1}, {9, 10},
                                                  {10, 10}, {11, 10}, {12, 10}, {10, 6}, {11, 6}, {12, 6}};
constexpr MainColGroup kGroups[] = {
    {0, 2, " CONFIG"}, {2, 3, " ETC"}, {5, 2, " COMMUNICATION"}, {7, 2, " CLOUD"}, {9, 2, " WIFI"}};
constexpr const char* kStatusNames[] = {"Temp", "Frequency", "Program Ver."};
constexpr MeterStatusRow kStatusRows[] = {MeterStatusRow::TempCelsius, MeterStatusRow::Frequency, MeterStatusRow::Version};
constexpr MainGridText kPlaceholders[] = {
    {1, 1, "54"}, {6, 1, "0"}, {1, 3, "0.0"}, {2, 3, "220"}, {3, 3, "220"}, {4, 3, "180"}, {5, 3, "240"},
    {6, 3, "120"}, {7, 3, "120"}, {8, 3, "5"}, {10, 3, "80"}, {11, 3, "90"}, {12, 3, "100"},
    {2, 6, "1"}, {5, 6, "502"}, {6, 6, "192.168.  7. 74"}, {7, 6, "192.168.  7.  1"},
    {8, 6, "255.255.255.  0"}, {9, 6, " 15.  2.  5.  1"}, {10, 6, "127.0.0.1"}, {11, 6, "127.0.0.1"},
    {13, 6, "127.0.0.1             "}, {16, 6, "0"}, {17, 6, "0"}, {18, 6, "0"},
    {2, 8, "0"}, {3, 8, "0"}, {4, 8, "1"}, {5, 8, "0"}, {10, 8, "127.0.0.1"}, {14, 8, "127.0.0.1"},
    {11, 8, "502"}, {15, 8, "502"}, {5, 10, "127.0.0.1"}, {6, 10, "127.0.0.1"}, {7, 10, "255.255.255.  0"},
    {8, 10, "127.0.0.1"},
};
// SNTP Use and the cloud uses close their rows while not used.
constexpr SettingGate kGates[] = {{12, 6, 0, 13, 15, 6}, {9, 8, 0, 10, 12, 8}, {13, 8, 0, 14, 16, 8}};
// DHCP Use and the cloud Use cells get their entries from the first refresh.
constexpr const char* kUnsetChoices[] = {"DHCP Use", "Cloud 1 Use", "Cloud 2 Use"};

// The numbers go by position and repeat rows of the cell table: 9 to 12 are Demand Time to Alarm
// Level 3, and 4 is PF Sign. Moving a row there means changing them here. The base class keeps a
// reference to this object, so it must outlive every page.
const MainPageLayout kLayout3512{CDlgSettingORVI3500_Sheet_Main_3512::kCols, kHeaders, kNameCols, 9, 12,
                                 kGreenCells, kReadOnlyCells, kGroups, kStatusNames, kStatusRows, kPlaceholders,
                                 kUnsetChoices, 4, 7, 10, FIRMWARE_VERSION_ROW_3512, kGates};

const std::vector<MainSettingCell>& Cells3512() {
    // Static because the page holds only a span over these cells; a local vector would leave it
    // dangling. It is joined once, on the first call.
    static const std::vector<MainSettingCell> cells =
        JoinMainCells({kConfigEtc3512, MainCommCloudCells(), kWifi3512});
    return cells;
}

std::string Utf8(const QString& s) { return s.toStdString(); }

// The label must be one that Setting3500Fields holds, since the result is dereferenced without a
// test.
const SettingField& Field(const char* label) { return *FindSettingField(Setting3500Fields(), label); }

// The Mac Address as four decimal octets over the two tail registers.
void StoreMacOctets(SettingBlock3500Main& settings, const QString& text) {
    const IPv4Octets o = ParseIPv4Text(Utf8(text), Field("IP Address").ipRule);
    settings[s3500::MAC_TAIL] = static_cast<uint16_t>(o.octet[0] << 8 | o.octet[1]);
    settings[s3500::MAC_TAIL + 1] = static_cast<uint16_t>(o.octet[2] << 8 | o.octet[3]);
}

// The length is kept, one asterisk per byte, so "abc12" shows as five. OnGridEdit relies on this
// to recognise a cell nobody retyped.
QString Mask(const std::string& password) { return QString(static_cast<qsizetype>(password.size()), QLatin1Char('*')); }

std::string Password(std::span<const uint16_t> settings) {
    return RecordText(settings, s3500::WIFI_PASSWORD, s3500::WIFI_TEXT_CHARS);
}

}  // namespace

CDlgSettingORVI3500_Sheet_Main_3512::CDlgSettingORVI3500_Sheet_Main_3512(QWidget* parent)
    : CDlgSettingORVI3500_Sheet_Main(Cells3512(), kValueCols3512, kLayout3512, parent) {}

QString CDlgSettingORVI3500_Sheet_Main_3512::SpecialCellText(const MainSettingCell& cell,
                                                            const SettingBlock3500Main& settings) const {
    if (cell.part == Part::Password) return Mask(Password(settings));
    // Whatever is not the password is taken as the Mac address here, so a further special part
    // would need its own branch. This is the reverse of StoreMacOctets: 0x0F02 and 0x0501 give the
    // octets 15, 2, 5, 1.
    const uint16_t a = settings[s3500::MAC_TAIL], b = settings[s3500::MAC_TAIL + 1];
    return QString::fromStdString(IPv4Text(a >> 8, a & 0xFF, b >> 8, b & 0xFF));
}

void CDlgSettingORVI3500_Sheet_Main_3512::ApplyDhcpRule() {
    const bool dhcp = ChoiceIndexAt(1, 8, choices::kNotUsedUsed) == 1;
    // The Mac address in row 9 lies inside this range and is closed and opened along with the
    // address rows.
    for (int r = 6; r <= 11; ++r) dhcp ? DisableCell(r, 6) : EnableCell(r, 6, true);
}

void CDlgSettingORVI3500_Sheet_Main_3512::ApplyWifiDhcp(int dhcp) {
    // Covers IP Address, Gateway, Subnet and DNS. Only index 1 closes them; any other index opens
    // them.
    for (int r = 5; r <= 8; ++r) dhcp == 1 ? DisableCell(r, 10) : EnableCell(r, 10);
}

void CDlgSettingORVI3500_Sheet_Main_3512::ApplyWifiMode(int mode) {
    if (mode == 0) {
        for (int r = 2; r <= 8; ++r) DisableCell(r, 10);
        return;
    }
    // Opening comes first, and the DHCP rule then closes rows 5 to 8 again if needed. In the other
    // order the loop would undo the rule.
    for (int r = 2; r <= 8; ++r) EnableCell(r, 10);
    ApplyWifiDhcp(ChoiceIndexAt(2, 10, choices::kNotUsedUsed));
}

void CDlgSettingORVI3500_Sheet_Main_3512::ApplyRowRules() {
    CDlgSettingORVI3500_Sheet_Main::ApplyRowRules();
    // kGates has no entry for a choice in the WIFI column, so its rule is added after the common
    // ones.
    ApplyWifiMode(ChoiceIndexAt(1, 10, choices::kWifiMode3512));
}

void CDlgSettingORVI3500_Sheet_Main_3512::OnGridEdit(int row, int col) {
    const int device = ClampDeviceIndex(m_nDevice);
    SettingBlock3500Main& cache = SettingCache3500Entry(device);
    CGridCtrl* g = m_gridSettings;
    const QString text = g->GetItemText(row, col);
    if (row == 1 && col == 1) {  // Feeder Count: at most the meter's 12 feeders
        // A copy, so that the limit of 12 holds for this page only and the shared field table
        // stays as it is.
        SettingField f = Field("Feeder Count");
        f.limit = kMaxFeeders;
        if (!AcceptCountEdit(g, row, col, cache, f, this)) return;
        // ParseSetting returns the text of what it stored. If that differs from the typed one, the
        // cell is corrected to match the cache.
        const std::string shown = ParseSetting(cache, f, Utf8(text));
        if (shown != Utf8(text)) g->SetItemText(row, col, QString::fromUtf8(shown));
        // 3 is the value a page waits for on its reply tag, so the feeder tag signals new data
        // here without any reply from the meter.
        g_nTagState[device][TAG_3500_FEEDER] = 3;
        g->Refresh();
        return;
    }
    if (row == 9 && col == 6) {  // Mac Address
        StoreMacOctets(cache, text);
        return;
    }
    if (row == 4 && col == 10) {  // Password: the asterisks stand for the password kept
        // Leaving the cell untouched hands back the mask itself; storing that would replace the
        // password with literal asterisks.
        if (text != Mask(Password(cache))) {
            ParseSetting(cache, Field("Password"), Utf8(text));
            m_passwordTyped = true;
            // Masked from the cache after storing, so the number of asterisks fits the stored
            // password and the comparison above works at the next edit.
            g->SetItemText(row, col, Mask(Password(cache)));
            g->Refresh();
        }
        return;
    }
    CDlgSettingORVI3500_Sheet_Main::OnGridEdit(row, col);
    // A change of mode also reapplies the DHCP choice, while a change of DHCP touches rows 5 to 8
    // alone.
    if (col == 10 && row == 1) ApplyWifiMode(ChoiceIndexAt(1, 10, choices::kWifiMode3512));
    if (col == 10 && row == 2) ApplyWifiDhcp(ChoiceIndexAt(2, 10, choices::kNotUsedUsed));
    g->Refresh();
}

void CDlgSettingORVI3500_Sheet_Main_3512::CollectWriteBlocks(SettingBlock3500Names& names,
                                                             SettingBlock3500Main& settings) const {
    const int device = ClampDeviceIndex(m_nDevice);
    names = Read3500SettingNames(device);
    // The loop overwrites names, so the block as read is kept apart for StoreCellText, which takes
    // a device text's original words from it.
    const SettingBlock3500Names readNames = names;
    const SettingBlock3500Main readSettings = Read3500PageSetting(device);
    settings = {};  // registers without a cell on this page go out as 0
    settings[s3500::GUARD] = GuardWord();
    for (const MainSettingCell& c : m_cells) {
        const QString text = m_gridSettings->GetItemText(c.row, c.col + 1);
        if (c.part == Part::Mac) {
            StoreMacOctets(settings, text);
        } else if (c.part == Part::Password) {
            // The password kept since the refresh goes out as read, else as typed.
            const std::string kept = Password(SettingCache3500Entry(device));
            // Both sides are decoded the same way, so equal texts mean an untouched password. Its
            // registers are then copied instead of being encoded anew from the text.
            if (kept == Password(readSettings))
                CopyRecordField(settings, readSettings, Field("Password"));
            else
                SetRecordText(settings, s3500::WIFI_PASSWORD, s3500::WIFI_TEXT_CHARS, kept);
        } else {
            StoreCellText(c, text, names, settings, readNames, readSettings);
        }
    }
}
