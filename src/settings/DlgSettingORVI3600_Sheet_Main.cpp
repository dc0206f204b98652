/*
 * Fills, edits, reads and writes the main settings page of the 3600 meter from one table, kCells,
 * that ties each grid cell to a register offset in either the main or the configuration block.
 * Drawing goes from the register image through the device's two cache entries into the grid, and
 * an edit goes back from the cell into those entries by way of StoreCell. OnWrite does not send
 * the caches: it copies the image's blocks afresh and lays the grid's texts over them, then adds
 * the feeder table. OnRead only queues requests, and OnTimer redraws once the reply tag reports
 * the answer. A second grid shows live values and is read-only.
 */
#include "settings/DlgSettingORVI3600_Sheet_Main.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "comm/ByteOrder.h"
#include "comm/DeviceState.h"
#include "comm/GuardWord.h"
#include "comm/Queues.h"
#include "platform/Clock.h"
#include "platform/DeviceText.h"
#include "platform/DialogLayer.h"
#include "platform/GridCtrl.h"
#include "settings/FeederSettingRecords.h"
#include "settings/FirmwareUpdate.h"
#include "settings/SettingBlock3600.h"
#include "settings/SettingChoices.h"
#include "records/SettingField.h"
#include "app/DeviceView.h"
#include "app/SettingGrid.h"
#include "app/SettingRequests.h"

namespace {

using namespace orvi;


// The page's two records: the main block and the configuration block.
enum Part : int { kMain, kConfig };

// The value cells of grid 1221 (value columns 1, 3 and 5).
const SettingCell kCells[] = {
    // CONFIG
    {1, 1, "Frequency", s3600::FREQUENCY, kConfig},
    {2, 1, "Wiring Mode", s3600::WIRING_MODE, kConfig},
    {3, 1, "Feeder Count", s3600::FEEDER_COUNT, kConfig},
    {4, 1, "PF Sign", s3600::PF_SIGN, kConfig},
    {5, 1, "PT 1", s3600::PT1, kConfig},
    {6, 1, "PT 2", s3600::PT2, kConfig},
    {7, 1, "VA Type", s3600::VA_TYPE, kConfig},
    {8, 1, "Sag Enable", s3600::SAG_ENABLE, kConfig},
    {9, 1, "Sag Level(%)", s3600::SAG_LEVEL, kConfig},
    {10, 1, "Sag Cycle(1/2 cycle)", s3600::SAG_DURATION, kConfig},
    {11, 1, "Swell Enable", s3600::SWELL_ENABLE, kConfig},
    {12, 1, "Swell Level(%)", s3600::SWELL_LEVEL, kConfig},
    {13, 1, "Swell Cycle(1/2 cycle)", s3600::SWELL_DURATION, kConfig},
    {14, 1, "Deadband", s3600::DEADBAND, kConfig},
    {15, 1, "OC Cycle", s3600::OC_CYCLE, kConfig},
    {16, 1, "Demand Time", s3600::DEMAND_TIME, kConfig},
    {17, 1, "Noload Time", s3600::NOLOAD_TIME, kConfig},
    {18, 1, "Noload Freq", s3600::NOLOAD_FREQ, kConfig},
    {19, 1, "Noload Volt", s3600::NOLOAD_VOLT, kConfig},
    {20, 1, "Nominal Volt", s3600::NOMINAL_VOLT, kConfig},
    {21, 1, "Nominal Temp", s3600::NOMINAL_TEMP, kConfig},
    {22, 1, "Do Select", s3600::DO_SELECT, kConfig},
    {23, 1, "Do Reset", s3600::DO_RESET, kConfig},
    // COMMUNICATION
    {1, 3, "Modbus Protocol", s3600::PROTOCOL, kMain},
    {2, 3, "Device ID", s3600::MODBUS_ID, kMain},
    {3, 3, "Modbus TCP Port", s3600::TCP_PORT, kMain},
    {4, 3, "485 Port", s3600::PORT_485, kMain},
    {5, 3, "485 Buaudrate", s3600::BAUD_485, kMain},
    {6, 3, "DHCP Enabled", s3600::DHCP, kMain},
    {7, 3, "  IP Address", s3600::IP_ADDRESS, kMain},
    {8, 3, "  Gateway", s3600::GATEWAY, kMain},
    {9, 3, "  SubnetMask", s3600::SUBNET, kMain},
    {10, 3, "  DNS 1", s3600::DNS1, kMain},
    {11, 3, "  DNS 2", s3600::DNS2, kMain},
    {12, 3, "SNTP USE", s3600::SNTP_USE, kMain},
    {13, 3, "  SNTP Timezone", s3600::SNTP_TIMEZONE, kMain},
    {14, 3, "  SNTP IP", s3600::SNTP_IP, kMain},
    {15, 3, "  Server Domain Name", s3600::SNTP_NAME, kMain},
    // CLOUD
    {1, 5, "SITE ID", s3600::SITE_ID, kMain},
    {2, 5, "Device ID", s3600::CLOUD_DEVICE_ID, kMain},
    {3, 5, "Sampling Period(ms)", s3600::SAMPLING_PERIOD, kMain},
    {4, 5, "Device Name", s3600::DEVICE_NAME, kMain},
    {5, 5, "Cloud 1 Use", s3600::CLOUD1_USE, kMain},
    {6, 5, "Cloud 1 Port", s3600::CLOUD1_PORT, kMain},
    {7, 5, "Cloud 1 IP", s3600::CLOUD1_IP, kMain},
    {8, 5, "Cloud 1 HostName", s3600::CLOUD1_NAME, kMain},
    {9, 5, "Cloud 2 Use", s3600::CLOUD2_USE, kMain},
    {10, 5, "Cloud 2 Port", s3600::CLOUD2_PORT, kMain},
    {11, 5, "Cloud 2 IP", s3600::CLOUD2_IP, kMain},
    {12, 5, "Cloud 2 HostName", s3600::CLOUD2_NAME, kMain},
    {13, 5, "Data Update Preiod", s3600::DATA_UPDATE, kMain},
};

// The order is fixed by RefreshDeviceInfoGrid, which writes its values by row number, so a caption
// moved here would stand beside another item's value. There are 18 captions for kInfoRows = 19,
// and the last row stays blank.
const char* const kInfoCaptions[] = {"Operation Hearbit", "# DI", "# DO", "R Sag", "S Sag", "T Sag",
                                     "R Swell", "S Swell", "T Swell", "SEQ Error", "Time Stamp", "Temperature",
                                     "Frequency", "Serial Num   ", "HW Version   ", "FW Version   ",
                                     "FW Build   ", "HW Type   "};

// Do Select "not used" closes DO Reset; DHCP "Enabled" closes the address rows; SNTP
// and the cloud uses close their rows while not used.
constexpr SettingGate kGates[] = {
    {22, 1, 0, 23, 23, 1}, {6, 3, 1, 7, 11, 3}, {12, 3, 0, 13, 15, 3}, {5, 5, 0, 6, 8, 5}, {9, 5, 0, 10, 12, 5}};

// The field lists stand in the order of Part, main block first and configuration second, because a
// cell's part number picks its list. The calls in OnWrite that pass {main, config} keep the same
// order.
const SettingCellTable kTable{kCells, {Setting3600MainFields(), Setting3600ConfigFields()}};

// These two fields are of kind Signed32 but take a way of their own in StoreCell: the text is
// parsed as 64 bits and its low 32 bits are stored. A typed 3000000000, too big for a signed
// 32-bit number, is thus kept as 0xB2D05E00.
bool IsCloudId(const SettingCell& c) {
    return c.part == kMain && (c.offset == s3600::SITE_ID || c.offset == s3600::CLOUD_DEVICE_ID);
}

// "%lld" of a text, as strtoll: leading blanks, a sign, digits; saturates.
int64_t ParseInt64Text(std::string_view text) {
    // A text without digits after the blanks and sign gives 0, and reading stops at the first
    // character that is no digit, so "12ab" gives 12.
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // The magnitude is gathered unsigned, since the lowest value, -9223372036854775808, has a
    // magnitude one above INT64_MAX.
    uint64_t v = 0;
    bool overflow = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const uint64_t next = v * 10 + static_cast<uint64_t>(text[i] - '0');
        // The first test catches a product that has wrapped around 64 bits, which the second could
        // miss because next would look small again. The second applies the signed limit, one
        // higher for a negative number. After an overflow v stands still and the loop merely runs
        // through the remaining digits.
        if (v > (UINT64_MAX - 9) / 10 || next > uint64_t{INT64_MAX} + (negative ? 1u : 0u)) overflow = true;
        if (!overflow) v = next;
    }
    if (overflow) return negative ? INT64_MIN : INT64_MAX;
    // The negation is done in unsigned arithmetic, so that a magnitude of 2^63 turns into
    // INT64_MIN without a signed overflow.
    return negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
}

// A text field of 32 characters, first of each pair in the low byte: the trimmed
// text and its terminator go over the field; bytes behind the terminator stay.
void StoreText3600(std::span<uint16_t> words, int offset, std::string_view text) {
    constexpr int kChars = SETTING_3600_TEXT_REGS * 2;
    text = TrimTrailingBlanks(text);
    // The limit counts bytes of the device text, not characters as the user sees them; bytes past
    // the 32nd are dropped.
    if (text.size() > kChars) text = text.substr(0, kChars);
    // A field that does not lie wholly inside the block is not written at all, rather than in
    // part.
    if (offset < 0 || static_cast<size_t>(offset + SETTING_3600_TEXT_REGS) > words.size()) return;
    // Replaces one byte and keeps the other half of its register. Byte 4 goes to the low half of
    // register offset + 2 and byte 5 to the high half of the same register.
    auto put = [&](size_t i, uint8_t b) {
        uint16_t& w = words[static_cast<size_t>(offset) + i / 2];
        w = (i % 2 == 0) ? static_cast<uint16_t>((w & 0xFF00) | b) : static_cast<uint16_t>((w & 0x00FF) | (b << 8));
    };
    for (size_t i = 0; i < text.size(); ++i) put(i, static_cast<uint8_t>(text[i]));
    // A text that fills all 32 bytes has no terminator, because there is no room left for one in
    // the field.
    if (text.size() < kChars) put(text.size(), 0);
}

// Each part is padded with blanks to three places, so 192, 168, 0, 1 reads "192.168.  0.  1".
// Larger register values simply take more places; four of five digits each still fit the buffer.
std::string AddressText(std::span<const uint16_t> words, int offset) {
    char text[64];
    std::snprintf(text, sizeof text, "%3d.%3d.%3d.%3d", RecordWord(words, offset), RecordWord(words, offset + 1),
                  RecordWord(words, offset + 2), RecordWord(words, offset + 3));
    return text;
}

// Stores one value cell's text into the part it belongs to. Returns the text the
// cell shows afterwards (the typed one unless a limit changed the value).
// typed: the text was just typed (its edit limits apply); otherwise it is what the
// cell shows on Write, where a Feeder Count read from the meter goes back as read.
std::string StoreCell(const SettingCell& c, const std::string& text, std::span<uint16_t> main,
                      std::span<uint16_t> config, bool typed) {
    // A cell without a field changes nothing and keeps its text, so the loop in OnWrite can pass
    // every entry of kCells without checking first.
    const SettingField* f = kTable.FieldOf(c);
    if (f == nullptr) return text;
    std::span<uint16_t> words = c.part == kMain ? main : config;
    switch (f->kind) {
        // Addresses are stored here because one cell spans four registers, one for each part of
        // the address.
        case SettingKind::IPv4Quad: {
            uint16_t octets[4];
            ParseAddress3600(text, octets);
            for (int k = 0; k < 4; ++k) SetRecordWord(words, f->offset + k, octets[k]);
            return text;
        }
        case SettingKind::Text:
            // A text shown as read keeps its registers; a typed one goes out as CP949.
            if (DeviceTextUnchanged(words, *f, text)) return text;
            // When the text cannot be converted, the registers keep their former content and the
            // cell still shows what was typed.
            if (const auto bytes = Utf8ToDeviceText(text)) StoreText3600(words, f->offset, *bytes);
            return text;
        case SettingKind::Signed32:
            // The two cloud numbers leave here, before StoreSetting can apply the ordinary 32-bit
            // handling. Other Signed32 fields go on to it.
            if (IsCloudId(c)) {
                SetRecordDword(words, f->offset, static_cast<uint32_t>(ParseInt64Text(text)));
                return text;
            }
            break;
        default:
            break;
    }
    // The remaining kinds share the common rule. It may change the value to meet a limit, and the
    // returned text then differs from the given one, which OnMainGridEdit uses to correct the
    // cell.
    return StoreSetting(words, words, *f, text, typed ? SettingEntry::Typed : SettingEntry::Shown);
}

// The low word comes first, as in the live registers: low 0x0000 and high 0x4270 make 0x42700000,
// shown as "60.00". A value that is not a number is shown as "0.00".
std::string FloatText(uint16_t low, uint16_t high) {
    float v = std::bit_cast<float>(static_cast<uint32_t>(high) << 16 | low);
    if (std::isnan(v)) v = 0;
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(v));
    return text;
}

}  // namespace

namespace orvi {

// With fewer than three dots the last part fills the places left over: "10.0.5" gives 10, 0, 5, 5.
// Text behind a fourth dot is ignored, so "1.2.3.4.5" gives 1, 2, 3, 4.
void ParseAddress3600(std::string_view text, uint16_t out[4]) {
    std::string_view rest = text;
    for (int k = 0; k < 4; ++k) {
        const size_t dot = rest.find('.');
        std::string_view part = rest;
        if (dot != std::string_view::npos) {
            part = rest.substr(0, dot);
            rest = rest.substr(dot + 1);
        }
        // There is no limit of 255 here: a part of 300 is stored as 300, and AddressText shows it
        // the same way.
        out[k] = static_cast<uint16_t>(ParseIntText(part));
    }
}

std::string DeviceTimeText3600(uint32_t seconds) {
    constexpr uint32_t kDeviceAhead = 32400;
    char text[64];
    // The test must come before the subtraction, which is unsigned and would wrap to a date far in
    // the future. Exactly 32400 passes and stands for the start of 1970 in UTC, then shown in the
    // PC's own time zone.
    if (seconds < kDeviceAhead) {
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", 0, 0, 0, 65535, 65535, 65535);
        return text;
    }
    const auto t = std::chrono::system_clock::time_point(std::chrono::seconds(seconds - kDeviceAhead));
    const std::tm tm = LocalTime(t);
    // std::tm counts years from 1900 and months from 0, hence the two corrections.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

}  // namespace orvi

// The grids must be made first, since the firmware button, the geometry and the edit handlers all
// need them. The handlers capture this page and run later, on the user's edits and clicks.
CDlgSettingORVI3600_Sheet_Main::CDlgSettingORVI3600_Sheet_Main(QWidget* parent) : CSettingPage(parent) {
    AddMainGrids(m_gridMain, m_gridInfo, TIMER_SETTING_3600_MAIN, TIMER_SETTING_3600_DEVICE_INFO);
    AddReadWriteButtons();
    AddFirmwareButton(m_gridInfo, FIRMWARE_VERSION_ROW_3600);
    m_picPfSign = NewPfSignPicture();
    m_picNotUsed = NewHiddenLabel(QStringLiteral("This model does not use this item."));

    m_gridInfo->setGeometry(5, 40, kInfoGridWidth, 420);
    m_picPfSign->setGeometry(5, 40, 260, 120);
    m_picNotUsed->setGeometry(5, 170, 260, 60);
    // The left edge of 270 is the status grid's left edge of 5, its width of 260 and a gap of 5.
    // FitInfoGridWidth computes the same sum when the width changes.
    m_gridMain->setGeometry(270, 0, 700, 520);
    StretchWithView(m_gridMain, m_gridInfo);
    ConnectGridEdits(
        m_gridMain, [this](int r, int c) { OnMainGridEdit(r, c); }, [this](int r, int c) { OnMainGridClick(r, c); });
    CheckTypedCells(m_gridMain, this, [](int r, int c) { return kTable.FieldAt(r, c); });
    // Only the two blocks drawn in this grid are followed; a change in the feeder table gives no
    // reason to redraw it.
    static constexpr ImageBlock kShown[] = {{REG_3600_SETTING_MAIN, SETTING_3600_MAIN_READ_REGS},
                                            {REG_3600_SETTING_CONFIG, 40}};
    FollowImage(m_gridMain, kShown, [this] { RefreshMainGrid(); });
}

CDlgSettingORVI3600_Sheet_Main::~CDlgSettingORVI3600_Sheet_Main() = default;

// Building and drawing are handed over as two separate steps, because the refresh methods write
// into rows and columns that BuildMainGrids has to set up first.
void CDlgSettingORVI3600_Sheet_Main::OnInitDialog() {
    StartMainPage(
        m_gridMain, [this] { BuildMainGrids(); FitMainGridHeader(); },
        [this] { RefreshMainGrid(); RefreshDeviceInfoGrid(); });
}

void CDlgSettingORVI3600_Sheet_Main::BuildMainGrids() {
    CGridCtrl* g = m_gridMain;
    SetUpSettingGrid(g, kRows, kCols, 1);
    static const char* const kHeader[kCols] = {"Name", "Value", "Name", "Value", "Name", "Value"};
    for (int c = 0; c < kCols; ++c) g->SetItemText(0, c, QString::fromLatin1(kHeader[c]));
    // Captions stand in the even columns and are locked; values stand in the odd ones.
    for (int r = 1; r < kRows; ++r)
        for (int c : {0, 2, 4}) SetCellReadOnly(g, r, c, true);
    kTable.ShowCaptions(g);
    // The blanks give the value columns a width for 32 characters, the length of the longest text
    // field, when AutoSize measures them below. The first refresh replaces them, as row 1 has a
    // value cell in all three columns.
    for (int c : {1, 3, 5}) g->SetItemText(1, c, QString(32, QLatin1Char(' ')));
    static constexpr SettingColGroup kGroups[] = {{0, 2, " CONFIG"}, {2, 2, " COMMUNICATION"}, {4, 2, " CLOUD"}};
    AddSettingColGroups(g, kGroups);
    g->AutoSize();
    // The header gets twice its fitted height and 5 px more, for example 45 after 20. The factor
    // applies to the height AutoSize has just set, so the two calls belong together in this order,
    // here and in FitMainGridHeader.
    g->SetRowHeight(0, g->GetRowHeight(0) * 2 + 5);

    CGridCtrl* s = m_gridInfo;
    SetUpSettingGrid(s, kInfoRows, 2, 0);
    for (int r = 0; r < kInfoRows; ++r) {
        if (r < static_cast<int>(std::size(kInfoCaptions))) {
            s->SetItemText(r, 0, QString::fromLatin1(kInfoCaptions[r]));
            // Blanks again serve as a measure for the column width, here 38 characters for the
            // longer device texts.
            s->SetItemText(r, 1, QString(38, QLatin1Char(' ')));
        }
        // The flag is added to the present state, so other state bits of the cell survive. The row
        // without a caption is locked too.
        for (int c = 0; c < 2; ++c) s->SetItemState(r, c, s->GetItemState(r, c) | GVIS_READONLY);
    }
    s->AutoSize();
}

void CDlgSettingORVI3600_Sheet_Main::FitMainGridHeader() {
    m_gridMain->AutoSize();
    m_gridMain->SetRowHeight(0, m_gridMain->GetRowHeight(0) * 2 + 5);
    m_gridMain->Refresh();
}

// The caches are loaded before the entries are copied, and the drawing works on those copies
// alone. Cell texts and gates therefore come from the same values.
void CDlgSettingORVI3600_Sheet_Main::RefreshMainGrid() {
    const int device = ClampDeviceIndex(m_nDevice);
    Load3600SettingCaches(device);
    const SettingBlock3600Main main = SettingCache3600MainEntry(device);
    const SettingBlock3600Config config = SettingCache3600ConfigEntry(device);

    CGridCtrl* g = m_gridMain;
    g->BeginUpdate();
    for (const SettingCell& c : kCells) {
        const SettingField* f = kTable.FieldOf(c);
        if (f == nullptr) continue;
        const std::span<const uint16_t> words =
            c.part == kMain ? std::span<const uint16_t>(main) : std::span<const uint16_t>(config);
        // Addresses show their registers whole (16 bits each).
        if (f->kind == SettingKind::IPv4Quad)
            g->SetItemText(c.row, c.col, QString::fromLatin1(AddressText(words, f->offset)));
        else
            ShowSettingCell(g, c.row, c.col, words, *f);
    }
    // The gates follow the texts and look at the stored register, not at the cell's wording. With
    // a 0 in SNTP USE, for instance, the gate {12, 3, 0, 13, 15, 3} closes rows 13 to 15 of column
    // 3.
    for (const SettingGate& gate : kGates) {
        const SettingCell* cell = kTable.Find(gate.row, gate.col);
        if (cell == nullptr) continue;
        ApplySettingGate(g, gate, cell->part == kMain ? main[static_cast<size_t>(cell->offset)]
                                                      : config[static_cast<size_t>(cell->offset)]);
    }
    g->EndUpdate();
    g->Refresh();
}

void CDlgSettingORVI3600_Sheet_Main::RefreshDeviceInfoGrid() {
    // A page without a device yet has a negative index and shows device 0.
    const int device = ClampDeviceIndex(m_nDevice < 0 ? 0 : m_nDevice);
    const auto live = CopyBlock<8>(device, 0);
    const auto info = CopyBlock<12>(device, 20000);
    CGridCtrl* s = m_gridInfo;
    char text[96];
    std::snprintf(text, sizeof text, "%d", live[0]);
    s->SetItemText(0, 1, QString::fromLatin1(text));
    // Entry i is the bit of live[1] shown in row 1 + i. The bits do not follow the order of the
    // rows: for 0x0480, bits 7 and 10 are set, so row 6 (R Swell) and row 3 (R Sag) read ON.
    static const int kBits[] = {0, 1, 10, 11, 12, 7, 8, 9, 15};
    for (int i = 0; i < 9; ++i)
        s->SetItemText(1 + i, 1, (live[1] >> kBits[i]) & 1 ? QStringLiteral("ON") : QStringLiteral("OFF"));
    // The second register is the high word, the same order that FloatText expects for the two
    // measured values below.
    const uint32_t seconds = static_cast<uint32_t>(live[3]) << 16 | live[2];
    s->SetItemText(10, 1, QString::fromLatin1(DeviceTimeText3600(seconds)));
    s->SetItemText(11, 1, QString::fromLatin1(FloatText(live[4], live[5])));
    s->SetItemText(12, 1, QString::fromLatin1(FloatText(live[6], live[7])));
    // Two digits are a minimum, not a limit: a register can bring up to five. This is what can
    // make the text wider than the grid, so the width is fitted after all values are set.
    std::snprintf(text, sizeof text, "%02d-%02d-%02d-%02d-%02d-%02d", info[0], info[1], info[2], info[3], info[4],
                  info[5]);
    s->SetItemText(13, 1, QString::fromLatin1(text));
    // The high byte stands before the point and the low byte behind it, both in hexadecimal:
    // 0x010A reads "1.0A".
    std::snprintf(text, sizeof text, "%X.%02X", info[6] >> 8, info[6] & 0xFF);
    s->SetItemText(14, 1, QString::fromLatin1(text));
    std::snprintf(text, sizeof text, "%X.%02X", info[7] >> 8, info[7] & 0xFF);
    s->SetItemText(15, 1, QString::fromLatin1(text));
    std::snprintf(text, sizeof text, "%02d-%02d-%02d", info[8], info[9], info[10]);
    s->SetItemText(16, 1, QString::fromLatin1(text));
    s->SetItemText(17, 1, info[11] == 2 ? QStringLiteral("support lg") : QStringLiteral("not support lg"));
    FitInfoGridWidth();
    s->Refresh();
}

void CDlgSettingORVI3600_Sheet_Main::FitInfoGridWidth() {
    const QRect info = m_gridInfo->geometry();
    const int width = std::max(kInfoGridWidth, m_gridInfo->WidthForColumnsAt(info.height()));
    // The method runs at every refresh of the status grid, so an unchanged width must leave both
    // grids alone. The width can also shrink again, down to kInfoGridWidth.
    if (width == info.width()) return;
    m_gridInfo->setGeometry(info.left(), info.top(), width, info.height());
    const QRect main = m_gridMain->geometry();
    const int left = info.left() + width + 5;
    // QRect::right() is the last pixel inside, hence the + 1. With a status grid 300 wide at 5,
    // the setting grid moves from 270 to 310, and its width falls from 700 to 660, so that it
    // still ends at 970. The lower bound of 0 covers a status grid reaching past that edge.
    m_gridMain->setGeometry(left, main.top(), std::max(0, main.right() + 1 - left), main.height());
}

// The main timer draws only when a reply is waiting, while the status timer redraws at each tick.
void CDlgSettingORVI3600_Sheet_Main::OnTimer(int id) {
    // A Read's answer redraws the page and tells the calibration page (tag 62).
    if (id == TIMER_SETTING_3600_MAIN && TakeReplyTag(m_nDevice, TAG_3600_MAIN, TAG_3600_CALIBRATION)) ShowImage();
    if (id == TIMER_SETTING_3600_DEVICE_INFO) {
        RefreshDeviceInfoGrid();
        CDeviceView::NotifyRedrawnFrom(this);
    }
}

void CDlgSettingORVI3600_Sheet_Main::OnMainGridEdit(int row, int col) {
    const SettingCell* cell = kTable.Find(row, col);
    const SettingField* f = cell != nullptr ? kTable.FieldOf(*cell) : nullptr;
    // Captions and empty places of the grid have no field, and an edit there changes nothing.
    if (f == nullptr) return;
    const int device = ClampDeviceIndex(m_nDevice);
    CGridCtrl* g = m_gridMain;
    const std::string text = g->GetItemText(row, col).toStdString();
    // These are references, unlike the copies in RefreshMainGrid: StoreCell writes straight into
    // the cached blocks.
    SettingBlock3600Main& main = SettingCache3600MainEntry(device);
    SettingBlock3600Config& config = SettingCache3600ConfigEntry(device);
    // This check has to stand before StoreCell, so that a refused edit never reaches the cache.
    if (!AcceptCountEdit(g, row, col, cell->part == kMain ? std::span<const uint16_t>(main)
                                                          : std::span<const uint16_t>(config),
                         *f, this))
        return;
    const std::string shown = StoreCell(*cell, text, main, config, true);
    // The cell is rewritten only when a limit changed the value.
    if (shown != text) g->SetItemText(row, col, QString::fromStdString(shown));

    // A gate has to follow its choice at once, without waiting for the next full redraw. Only
    // choice fields have the list that turns the text back into a value.
    if (f->kind == SettingKind::Choice)
        for (const SettingGate& gate : kGates)
            if (gate.row == row && gate.col == col) ApplySettingGate(g, gate, f->choices->ValueOf(text));
    g->Refresh();
}

void CDlgSettingORVI3600_Sheet_Main::OnMainGridClick(int row, int col) {
    // Row 4 holds PF Sign in columns 0 and 1 only; a click on its other columns hides the chart.
    // The chart lies at the status grid's position and covers part of it while visible.
    if (row == 4) {
        m_picPfSign->setVisible(col == 0 || col == 1);
    } else {
        m_picPfSign->hide();
        m_picNotUsed->hide();
    }
}

namespace {
// The main tag hangs on the second request, not the first, because the page draws both blocks and
// needs the configuration as well. OnWrite uses the same list for its ReadFirst step.
constexpr SettingRequest kRead3600[] = {
    {CMD_READ_INPUT, REG_3600_SETTING_MAIN, SETTING_3600_MAIN_READ_REGS, EVT_QUIET},
    {CMD_READ_INPUT, REG_3600_SETTING_CONFIG, 40, EVT_QUIET, TAG_3600_MAIN},
    {CMD_READ_INPUT, REG_3600_FEEDER_SETTINGS, FEEDER_3600_SETTING_COUNT * FEEDER_3600_SETTING_REGS, EVT_READ,
     TAG_3600_FEEDER},
};
}  // namespace

// Nothing is drawn here, since the answers arrive later; OnTimer picks them up through the reply
// tag.
void CDlgSettingORVI3600_Sheet_Main::OnRead() { SettingRequestPlan().Add(kRead3600).Queue(m_nDevice, this); }

void CDlgSettingORVI3600_Sheet_Main::OnWrite() {
    // The grid is brought up to date before its texts are compared with the image and stored over
    // it; stale texts would otherwise count as changes.
    CatchUpWithImage();
    const int device = ClampDeviceIndex(m_nDevice);
    // Starting from the image's registers keeps the values that have no cell in the grid. Both
    // blocks are local, so a write refused below leaves no trace.
    SettingBlock3600Main main{};
    SettingBlock3600Config config{};
    CopyRegisters(device, REG_3600_SETTING_MAIN, SETTING_3600_MAIN_REGS, main.data());
    CopyRegisters(device, REG_3600_SETTING_CONFIG, SETTING_3600_CONFIG_REGS, config.data());
    if (!kTable.AcceptWrite(m_gridMain, {main, config}, this)) return;
    // Cells that still show what the image holds go out as the image holds them.
    const RegisterSet changed =
        kTable.ChangedRegisters(m_gridMain, {main, config}, {REG_3600_SETTING_MAIN, REG_3600_SETTING_CONFIG});
    // The texts go over the copies only after the comparison above, which needs the blocks as the
    // image holds them; in the other order no cell would seem changed. Passing false marks the
    // texts as shown, not typed.
    for (const SettingCell& c : kCells)
        StoreCell(c, m_gridMain->GetItemText(c.row, c.col).toStdString(), main, config, false);

    const SettingBlock3600Main wireMain = Encode3600MainBlock(main);
    const SettingBlock3600Config wireConfig = Encode3600ConfigBlock(config);
    // The request covers 40 registers, and any words behind the encoded block go out as zero.
    uint16_t configWords[40] = {};
    std::copy(wireConfig.begin(), wireConfig.end(), configWords);

    constexpr int kFeederRegs = FEEDER_3600_SETTING_COUNT * FEEDER_3600_SETTING_REGS;
    std::vector<uint16_t> feeders;
    feeders.reserve(kFeederRegs);
    // The records come from the register image, where the feeder page puts its edits directly, so
    // this Write also sends what was changed on that tab. They must be appended in order without
    // gaps: record i starts at word i * 30, so row #03 (i = 2) begins at word 60, register 20256.
    for (int i = 0; i < FEEDER_3600_SETTING_COUNT; ++i) {
        const FeederSetting3600Block wire = Encode3600FeederRecord(ReadFeederSetting3600(device, i));
        feeders.insert(feeders.end(), wire.begin(), wire.end());
    }

    // The guard word goes out as it is: the data of '{' are sent byte for byte.
    const uint16_t guard = SwapWord(GuardWord());
    // The guard word leads the list, ahead of both setting blocks and the feeder table added
    // below.
    const SettingRequest blocks[] = {
        {CMD_WRITE_MULTI_SWAP, kGuardRegister, 1, EVT_QUIET, 0, &guard},
        {CMD_WRITE_MULTI_SWAP, REG_3600_SETTING_MAIN, SETTING_3600_MAIN_READ_REGS, EVT_MARK, 0, wireMain.data()},
        {CMD_WRITE_MULTI_SWAP, REG_3600_SETTING_CONFIG, 40, EVT_MARK, 0, configWords},
    };
    // The guard register has no cell and so cannot appear in the changed set, which is why it is
    // named separately. The feeder table, 72 * 30 = 2160 registers, is split into chunks.
    QueueWrite(SettingRequestPlan()
        .Add(blocks)
        .AddChunked(CMD_WRITE_MULTI_SWAP, REG_3600_FEEDER_SETTINGS, kFeederRegs, feeders.data(), EVT_CONTROL,
                    TAG_3600_FEEDER, EVT_QUIET)
        .OnPurpose(kGuardRegister, 1)
        .Typed(changed)
        .FromImage()
        .ReadFirst(kRead3600));
}
