/*
 * Shows thirteen settings of the meter's main block in a two-column grid, driven by one table that
 * tells building, refresh, editing and writing how to treat a row. A Read only queues a request;
 * when the timer finds the reply tag, the page redraws from the register image and the decoded
 * block replaces the device's cache entry. Edits change that entry, while a Write takes its values
 * from the grid's texts and compares them with the image to find the changed rows. Table order,
 * row constants and choice lists must stay in step.
 */
#include "settings/DlgSettingORVI3500_Sheet_Vasqual.h"

#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>

#include "app/DeviceView.h"
#include "app/MainFrameAccess.h"
#include "comm/ByteOrder.h"
#include "comm/DeviceState.h"
#include "comm/GuardWord.h"
#include "comm/Queues.h"
#include "platform/DialogLayer.h"
#include "platform/GridCtrl.h"
#include "settings/DlgSettingORVI3500_Sheet_Main.h"
#include "settings/SettingBlock3500.h"
#include "records/SettingField.h"
#include "app/SettingGrid.h"
#include "app/SettingRequests.h"
#include "records/SettingText.h"

namespace {

using namespace orvi;


// In this and the next two lists the position of an entry is the register value: "60Hz" is 0 and
// "50Hz" is 1. Reordering a list would change what is written to the meter.
const QStringList kFrequency{"60Hz", "50Hz"};
const QStringList kVoltageType{"3P4w", "3P3w", "1P3w"};
const QStringList kDhcp{"Not Used", "Used"};

// The page's rows: what each shows of the settings block (offsets from 20120), and
// its text until the first refresh. The serial number and the Mac address are only
// shown; DHCP "Used" greys the address rows.
enum class Shown { Choice, Address, Mac, Dword, Serial };
// Choice rows use one register at the offset, all other kinds two. Exactly one of list and initial
// is set, and BuildGrids tells the rows apart by list.
struct CloudRow {
    const char* label;
    Shown shown;
    int offset;
    const QStringList* list;  // Choice rows
    const char* initial;      // the other rows
};
// Entry i is grid row i + 1, because row 0 is the header.
const CloudRow kCloudRows[] = {
    {"Frequency", Shown::Choice, s3500::FREQUENCY, &kFrequency, nullptr},
    {"Voltage Type", Shown::Choice, s3500::VOLTAGE_TYPE, &kVoltageType, nullptr},
    {"DHCP Use", Shown::Choice, s3500::DHCP_USE, &kDhcp, nullptr},
    {"IP Address", Shown::Address, s3500::IP_ADDRESS, nullptr, "192.168.  7. 74"},
    {"Gateway", Shown::Address, s3500::GATEWAY, nullptr, "192.168.  7.  1"},
    {"Subnet", Shown::Address, s3500::SUBNET, nullptr, "255.255.255.  0"},
    {"MacAddress", Shown::Mac, s3500::MAC_TAIL, nullptr, " 15.  2.  5.  1"},
    {"Dev DNS 1", Shown::Address, s3500::DNS1, nullptr, "127.0.0.1"},
    {"Dev DNS 2", Shown::Address, s3500::DNS2, nullptr, "127.0.0.1"},
    {"Site ID", Shown::Dword, s3500::SITE_ID, nullptr, "0"},
    {"Device ID", Shown::Dword, s3500::DEVICE_ID, nullptr, "0"},
    {"Serial Number", Shown::Serial, s3500::SERIAL_NUMBER, nullptr, "00000000"},
    {"Sampling Period", Shown::Dword, s3500::SAMPLING_PERIOD, nullptr, "0"},
};
static_assert(std::size(kCloudRows) + 1 == CDlgSettingORVI3500_Sheet_Vasqual::kRows);
// Row numbers in the grid, from "DHCP Use" to "Dev DNS 2". The assertion above checks only the
// number of rows, so these must be changed by hand when rows move.
constexpr int kDhcpRow = 3, kFirstAddressRow = 4, kLastAddressRow = 9;

constexpr const char* kStatusNames[] = {"Temp", "DI #1", "Frequency", "Program Ver."};
constexpr MeterStatusRow kStatusRows[] = {MeterStatusRow::TempCelsius, MeterStatusRow::Di1, MeterStatusRow::Frequency,
                                          MeterStatusRow::Version};

const CloudRow* RowAt(int row) {
    // Null for the header and for rows past the table. Loops from 1 to kRows - 1 may dereference
    // the result untested, which the static_assert guarantees.
    return row >= 1 && row <= static_cast<int>(std::size(kCloudRows)) ? &kCloudRows[row - 1] : nullptr;
}

QString AddressText(uint16_t first, uint16_t second) {
    return QString::fromStdString(IPv4Text(first >> 8, first & 0xFF, second >> 8, second & 0xFF));
}

QString SerialText(uint32_t v) {
    // The byte after the serial number brings the sum of all five bytes to a multiple of 256. For
    // 0x01020304 the sum is 10, so 246 is added and the text is "01020304 F6". The outer modulo
    // turns 256 into 0, which keeps the suffix at two digits.
    const unsigned sum = (v & 0xFF) + ((v >> 8) & 0xFF) + ((v >> 16) & 0xFF) + (v >> 24);
    char text[32];
    std::snprintf(text, sizeof text, "%08X %02X", static_cast<unsigned>(v), (256 - sum % 256) % 256);
    return QString::fromLatin1(text);
}

// A text that is not in the list gives -1 from indexOf and so counts as the first entry.
int IndexIn(const QStringList& list, const QString& text) { return std::max<int>(0, list.indexOf(text)); }

// The two registers of a dotted address text, first octet in the high byte.
std::pair<uint16_t, uint16_t> AddressWords(const QString& text) {
    const IPv4Octets o = ParseIPv4Text(text.toStdString(), MissingOctet::Zero);
    return {static_cast<uint16_t>(o.octet[0] << 8 | o.octet[1]), static_cast<uint16_t>(o.octet[2] << 8 | o.octet[3])};
}

// The text a row shows for the decoded settings block; a list shows its first entry
// for a value it does not hold.
QString ShownText(const CloudRow& row, const SettingBlock3500Main& block) {
    const auto off = static_cast<size_t>(row.offset);
    switch (row.shown) {
        // With two frequencies, a register value of 7 shows "60Hz". OnWrite compares with this
        // same text, so such a row does not count as changed.
        case Shown::Choice: return row.list->value(block[off], row.list->value(0));
        case Shown::Address:
        case Shown::Mac: return AddressText(block[off], block[off + 1]);
        case Shown::Dword: return QString::number(RecordDword(block, row.offset));
        case Shown::Serial: return SerialText(RecordDword(block, row.offset));
    }
    return {};
}

SettingBlock3500Main DecodedImage(int device) {
    SettingBlock3500Main raw{};
    // Copied into a local block, so a refresh or a Write works on one state of the registers from
    // start to end.
    CopyRegisters(ClampDeviceIndex(device), REG_3500_SETTING_MAIN, SETTING_3500_MAIN_REGS, raw.data());
    return Decode3500MainSetting(raw);
}

}  // namespace

CDlgSettingORVI3500_Sheet_Vasqual::CDlgSettingORVI3500_Sheet_Vasqual(QWidget* parent) : CSettingPage(parent) {
    AddMainGrids(m_gridSettings, m_gridStatus, TIMER_SETTING_3500_MAIN, TIMER_SETTING_MAIN_STATUS);
    AddReadWriteButtons();
    m_gridStatus->setGeometry(5, 40, 200, 110);
    m_gridSettings->setGeometry(210, 0, 400, 480);
    StretchWithView(m_gridSettings);

    connect(m_gridSettings, &CGridCtrl::endLabelEdit, this, [this](int r, int c) { OnGridEndEdit(r, c); });
    CheckTypedCells(m_gridSettings, this, [](int r, int c) -> CellField {
        // Static, because the returned CellField carries the address of these fields beyond the
        // lambda's call.
        static constexpr SettingField kAddress{"", -1, SettingKind::IPv4Pair};
        static constexpr SettingField kDword{"", -1, SettingKind::Unsigned32};
        const CloudRow* row = c == 1 ? RowAt(r) : nullptr;
        if (row == nullptr) return {};
        switch (row->shown) {
            case Shown::Address: return {&kAddress, row->label};
            case Shown::Dword: return {&kDword, row->label};
            default: return {nullptr, row->label};  // lists take their entries
        }
    });
    static constexpr ImageBlock kShown[] = {{REG_3500_SETTING_MAIN, SETTING_3500_MAIN_REGS}};
    FollowImage(m_gridSettings, kShown, [this] { RefreshSettings(); });
}

CDlgSettingORVI3500_Sheet_Vasqual::~CDlgSettingORVI3500_Sheet_Vasqual() = default;

void CDlgSettingORVI3500_Sheet_Vasqual::OnInitDialog() {
    StartMainPage(m_gridSettings, [this] { BuildGrids(); }, [this] { RefreshSettings(); });
}

void CDlgSettingORVI3500_Sheet_Vasqual::BuildGrids() {
    CGridCtrl* g = m_gridSettings;
    SetUpSettingGrid(g, kRows, 2, 1);
    g->SetItemText(0, 0, QStringLiteral("Name"));
    g->SetItemText(0, 1, QStringLiteral("              Value              "));
    for (int r = 1; r < kRows; ++r) {
        const CloudRow& row = *RowAt(r);
        g->SetItemText(r, 0, QString::fromLatin1(row.label));
        SetCellReadOnly(g, r, 0, true);
        // Both rows are for display: editing ignores them and OnWrite fills in no value for them.
        if (row.shown == Shown::Mac || row.shown == Shown::Serial) SetCellReadOnly(g, r, 1, true);
        if (row.list != nullptr)
            SetComboCell(r, *row.list, 0);
        else
            g->SetItemText(r, 1, QString::fromLatin1(row.initial));
    }
    g->AutoSize();
    // Widened after AutoSize, which would otherwise set the width anew: a name column of 60
    // becomes 125.
    g->SetColumnWidth(0, g->GetColumnWidth(0) * 2 + 5);
    SetUpStatusGrid(m_gridStatus, kStatusNames, 0);
}

void CDlgSettingORVI3500_Sheet_Vasqual::SetComboCell(int row, const QStringList& list, int index) {
    SetComboChoices(m_gridSettings, row, 1, list, index);
}

void CDlgSettingORVI3500_Sheet_Vasqual::ApplyDhcpRule(int dhcpIndex) {
    CGridCtrl* g = m_gridSettings;
    for (int r = kFirstAddressRow; r <= kLastAddressRow; ++r) {
        if (dhcpIndex == 1)
            DisableSettingCell(g, r, 1);
        else if (RowAt(r)->shown != Shown::Mac)
            EnableSettingCell(g, r, 1);
    }
}

void CDlgSettingORVI3500_Sheet_Vasqual::RefreshSettings() {
    const int device = ClampDeviceIndex(m_nDevice);
    const SettingBlock3500Main block = DecodedImage(device);
    // Replaces the whole entry, so edits that lived only in the cache are gone after a refresh.
    SettingCache3500Entry(device) = block;

    CGridCtrl* g = m_gridSettings;
    for (int r = 1; r < kRows; ++r) {
        const CloudRow& row = *RowAt(r);
        if (row.shown == Shown::Choice)
            SetComboCell(r, *row.list, block[static_cast<size_t>(row.offset)]);
        else
            g->SetItemText(r, 1, ShownText(row, block));
    }
    // Takes the register value itself, where 1 is "Used", and runs once the cells have been
    // filled.
    ApplyDhcpRule(block[s3500::DHCP_USE]);
    g->Refresh();
}

void CDlgSettingORVI3500_Sheet_Vasqual::UpdateStatusGrid() { ShowMeterStatus(m_gridStatus, m_nDevice, kStatusRows); }

void CDlgSettingORVI3500_Sheet_Vasqual::OnTimer(int id) {
    // A Read's answer redraws the page and tells the factory view (tag 18).
    if (id == TIMER_SETTING_3500_MAIN && TakeReplyTag(m_nDevice, TAG_3500_MAIN, TAG_3500_FACTORY)) ShowImage();
    if (id == TIMER_SETTING_MAIN_STATUS) {
        UpdateStatusGrid();
        CDeviceView::NotifyRedrawnFrom(this);
    }
}

void CDlgSettingORVI3500_Sheet_Vasqual::OnGridEndEdit(int row, int col) {
    // Only the value column holds settings; an edit reported for another column must not reach the
    // cache.
    if (col != 1) return;
    SettingBlock3500Main& cache = SettingCache3500Entry(ClampDeviceIndex(m_nDevice));
    const QString text = m_gridSettings->GetItemText(row, 1);
    const CloudRow* r = RowAt(row);
    if (r == nullptr) return;
    switch (r->shown) {
        case Shown::Choice:
            cache[static_cast<size_t>(r->offset)] = static_cast<uint16_t>(IndexIn(*r->list, text));
            // The index was stored one line earlier, so the address rows follow the new choice at
            // once, before any Write.
            if (row == kDhcpRow) ApplyDhcpRule(cache[s3500::DHCP_USE]);
            break;
        case Shown::Address:
            // The pair is unpacked into the two neighbouring registers of the row, first two
            // octets first.
            std::tie(cache[static_cast<size_t>(r->offset)], cache[static_cast<size_t>(r->offset) + 1]) =
                AddressWords(text);
            break;
        case Shown::Dword: SetRecordDword(cache, r->offset, ParseInt32BitsText(text.toStdString())); break;
        case Shown::Mac:
        case Shown::Serial: break;  // shown only
    }
    m_gridSettings->Refresh();
}

namespace {
// One request covers the whole block. Its tag is the one OnTimer waits for, and OnWrite passes the
// same request to its plan.
constexpr SettingRequest kReadCloud[] = {
    {CMD_READ_HOLDING_20K, REG_3500_SETTING_MAIN, SETTING_3500_MAIN_REGS, EVT_READ, TAG_3500_MAIN}};
}  // namespace

void CDlgSettingORVI3500_Sheet_Vasqual::OnRead() { SettingRequestPlan().Add(kReadCloud).Queue(m_nDevice, this); }

void CDlgSettingORVI3500_Sheet_Vasqual::OnWrite() {
    // Has to come before any text is read: a cell lagging behind the image would differ from it
    // below and pass for a change by the user.
    CatchUpWithImage();
    CGridCtrl* g = m_gridSettings;
    auto text = [g](int row) { return g->GetItemText(row, 1); };
    // The page's registers at their offsets from 20120, 32-bit values high word first.
    SettingBlock3500Main words{};
    words[s3500::GUARD] = GuardWord();
    for (int r = 1; r < kRows; ++r) {
        const CloudRow& row = *RowAt(r);
        const auto off = static_cast<size_t>(row.offset);
        switch (row.shown) {
            case Shown::Choice: words[off] = static_cast<uint16_t>(IndexIn(*row.list, text(r))); break;
            case Shown::Address: std::tie(words[off], words[off + 1]) = AddressWords(text(r)); break;
            case Shown::Dword: {
                const uint32_t v = ParseInt32BitsText(text(r).toStdString());
                // 70000 is 0x00011170, so the first register gets 1 and the second 0x1170.
                words[off] = static_cast<uint16_t>(v >> 16);
                words[off + 1] = static_cast<uint16_t>(v & 0xFFFF);
                break;
            }
            case Shown::Mac:
            case Shown::Serial: break;  // not written
        }
    }
    // The guard is swapped as well. From here on the words are no longer plain values, which is
    // why the comparison below works with texts and the decoded image.
    SwapRegisterBytes(words.data(), sizeof words);  // wire order: high byte first

    // Rows that still show what the image holds go out as the image holds them.
    const SettingBlock3500Main image = DecodedImage(m_nDevice);
    RegisterSet changed;
    for (int r = 1; r < kRows; ++r) {
        const CloudRow& row = *RowAt(r);
        // Texts are compared, not values, so the same address in another spelling than ShownText
        // uses counts as changed. A changed Site ID adds two registers, a changed Frequency one.
        if (text(r) != ShownText(row, image))
            changed.Add(REG_3500_SETTING_MAIN + row.offset, row.shown == Shown::Choice ? 1 : 2);
    }

    // The blocks (offset, registers); the last one brings "Control Success". All or
    // nothing: a half-queued Write would leave the meter with mixed settings.
    constexpr std::pair<int, int> kBlocks[] = {{s3500::GUARD, 1},           {s3500::FREQUENCY, 2},
                                               {s3500::IP_ADDRESS, 6},      {s3500::SITE_ID, 4},
                                               {s3500::SAMPLING_PERIOD, 2}, {s3500::DNS1, 4},
                                               {s3500::DHCP_USE, 1}};
    SettingRequestPlan plan;
    // Only the DHCP block, last in the list, carries EVT_CONTROL. A block added after it would be
    // sent once that event's request is already ahead of it, so new ones belong before it.
    for (auto [offset, count] : kBlocks)
        plan.Add({CMD_WRITE_MULTI_20K, REG_3500_SETTING_MAIN + offset, count,
                  offset == s3500::DHCP_USE ? EVT_CONTROL : EVT_MARK, 0, words.data() + offset});
    // The guard has no row in the grid and can never appear in the changed set, so it is named
    // separately as a register written on purpose.
    QueueWrite(plan.OnPurpose(REG_3500_SETTING_MAIN + s3500::GUARD, 1).Typed(changed).FromImage().ReadFirst(kReadCloud));
}
