#include "settings/DlgSettingORVI3500_Sheet_Vasqual.h"

#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>

#include "app/MainFrameAccess.h"
#include "comm/ByteOrder.h"
#include "comm/DeviceState.h"
#include "comm/GuardWord.h"
#include "comm/Queues.h"
#include "platform/DialogLayer.h"
#include "platform/GridCtrl.h"
#include "settings/DlgSettingORVI3500_Sheet_Main.h"
#include "settings/SettingBlock3500.h"
#include "settings/SettingField.h"
#include "settings/SettingGrid.h"
#include "settings/SettingRequests.h"
#include "settings/SettingText.h"

namespace {

using namespace orvi;


const QStringList kFrequency{"60Hz", "50Hz"};
const QStringList kVoltageType{"3P4w", "3P3w", "1P3w"};
const QStringList kDhcp{"Not Used", "Used"};

enum Row : int {
    ROW_FREQUENCY = 1, ROW_VOLTAGE, ROW_DHCP, ROW_IP, ROW_GATEWAY, ROW_SUBNET, ROW_MAC, ROW_DNS1, ROW_DNS2,
    ROW_SITE_ID, ROW_DEVICE_ID, ROW_SERIAL, ROW_SAMPLING,
};

const char* const kLabels[] = {"Frequency", "Voltage Type", "DHCP Use", "IP Address", "Gateway", "Subnet",
                               "MacAddress", "Dev DNS 1", "Dev DNS 2", "Site ID", "Device ID",
                               "Serial Number", "Sampling Period"};

// Word offsets (register - 20120) of the address rows, indexed by row.
int AddressOffset(int row) {
    switch (row) {
        case ROW_IP: return s3500::IP_ADDRESS;
        case ROW_GATEWAY: return s3500::GATEWAY;
        case ROW_SUBNET: return s3500::SUBNET;
        case ROW_MAC: return s3500::MAC_TAIL;
        case ROW_DNS1: return s3500::DNS1;
        case ROW_DNS2: return s3500::DNS2;
        default: return -1;
    }
}

int DwordOffset(int row) {
    switch (row) {
        case ROW_SITE_ID: return s3500::SITE_ID;
        case ROW_DEVICE_ID: return s3500::DEVICE_ID;
        case ROW_SAMPLING: return s3500::SAMPLING_PERIOD;
        default: return -1;
    }
}

QString AddressText(uint16_t first, uint16_t second) {
    return QString::fromStdString(IPv4Text(first >> 8, first & 0xFF, second >> 8, second & 0xFF));
}

QString SerialText(uint32_t v) {
    const unsigned sum = (v & 0xFF) + ((v >> 8) & 0xFF) + ((v >> 16) & 0xFF) + (v >> 24);
    char text[32];
    std::snprintf(text, sizeof text, "%08X %02X", static_cast<unsigned>(v), (256 - sum % 256) % 256);
    return QString::fromLatin1(text);
}

int IndexIn(const QStringList& list, const QString& text) { return std::max<int>(0, list.indexOf(text)); }

// The two registers of a dotted address text, first octet in the high byte.
std::pair<uint16_t, uint16_t> AddressWords(const QString& text) {
    const IPv4Octets o = ParseIPv4Text(text.toStdString(), MissingOctet::Zero);
    return {static_cast<uint16_t>(o.octet[0] << 8 | o.octet[1]), static_cast<uint16_t>(o.octet[2] << 8 | o.octet[3])};
}

}  // namespace

CDlgSettingORVI3500_Sheet_Vasqual::CDlgSettingORVI3500_Sheet_Vasqual(QWidget* parent) : CSettingPage(parent) {
    AddMainGrids(m_gridSettings, m_gridStatus, TIMER_SETTING_3500_MAIN, TIMER_SETTING_MAIN_STATUS);
    AddReadWriteButtons();
    m_gridStatus->setGeometry(5, 40, 200, 110);
    m_gridSettings->setGeometry(210, 0, 400, 480);
    StretchWithView(m_gridSettings);

    connect(m_gridSettings, &CGridCtrl::endLabelEdit, this, [this](int r, int c) { OnGridEndEdit(r, c); });
}

CDlgSettingORVI3500_Sheet_Vasqual::~CDlgSettingORVI3500_Sheet_Vasqual() = default;

void CDlgSettingORVI3500_Sheet_Vasqual::OnInitDialog() {
    CGridCtrl* g = m_gridSettings;
    SetUpSettingGrid(g, kRows, 2, 1);
    g->SetItemText(0, 0, QStringLiteral("Name"));
    g->SetItemText(0, 1, QStringLiteral("              Value              "));
    for (int r = 1; r < kRows; ++r) {
        g->SetItemText(r, 0, QString::fromLatin1(kLabels[r - 1]));
        SetCellReadOnly(g, r, 0, true);
    }
    SetCellReadOnly(g, ROW_MAC, 1, true);
    SetCellReadOnly(g, ROW_SERIAL, 1, true);
    SetComboCell(ROW_FREQUENCY, kFrequency, 0);
    SetComboCell(ROW_VOLTAGE, kVoltageType, 0);
    SetComboCell(ROW_DHCP, kDhcp, 0);
    struct Initial { int row; const char* text; };
    static const Initial kInitial[] = {
        {ROW_IP, "192.168.  7. 74"}, {ROW_GATEWAY, "192.168.  7.  1"}, {ROW_SUBNET, "255.255.255.  0"},
        {ROW_MAC, " 15.  2.  5.  1"}, {ROW_DNS1, "127.0.0.1"}, {ROW_DNS2, "127.0.0.1"}, {ROW_SITE_ID, "0"},
        {ROW_DEVICE_ID, "0"}, {ROW_SERIAL, "00000000"}, {ROW_SAMPLING, "0"},
    };
    for (const Initial& i : kInitial) g->SetItemText(i.row, 1, QString::fromLatin1(i.text));
    g->AutoSize();
    g->SetItemText(0, 1, QStringLiteral("Value"));
    g->SetColumnWidth(0, g->GetColumnWidth(0) * 2 + 5);

    static const char* const kStatusNames[] = {"Temp", "DI #1", "Frequency", "Program Ver."};
    SetUpStatusGrid(m_gridStatus, kStatusNames, 0);

    RefreshSettings();
    CSettingPage::OnInitDialog();
}

void CDlgSettingORVI3500_Sheet_Vasqual::SetComboCell(int row, const QStringList& list, int index) {
    SetComboChoices(m_gridSettings, row, 1, list, index);
}

void CDlgSettingORVI3500_Sheet_Vasqual::ApplyDhcpRule(int dhcpIndex) {
    CGridCtrl* g = m_gridSettings;
    for (int r = ROW_IP; r <= ROW_DNS2; ++r) {
        if (dhcpIndex == 1)
            DisableSettingCell(g, r, 1);
        else if (r != ROW_MAC)
            EnableSettingCell(g, r, 1);
    }
}

void CDlgSettingORVI3500_Sheet_Vasqual::RefreshSettings() {
    const int device = ClampDeviceIndex(m_nDevice);
    SettingBlock3500Main raw{};
    CopyRegisters(device, REG_3500_SETTING_MAIN, SETTING_3500_MAIN_REGS, raw.data());
    const SettingBlock3500Main block = Decode3500MainSetting(raw);
    SettingCache3500Entry(device) = block;

    CGridCtrl* g = m_gridSettings;
    SetComboCell(ROW_FREQUENCY, kFrequency, block[s3500::FREQUENCY]);
    SetComboCell(ROW_VOLTAGE, kVoltageType, block[s3500::VOLTAGE_TYPE]);
    SetComboCell(ROW_DHCP, kDhcp, block[s3500::DHCP_USE]);
    for (int r = ROW_IP; r <= ROW_DNS2; ++r) {
        const int off = AddressOffset(r);
        g->SetItemText(r, 1, AddressText(block[off], block[off + 1]));
    }
    for (int r : {ROW_SITE_ID, ROW_DEVICE_ID, ROW_SAMPLING})
        g->SetItemText(r, 1, QString::number(RecordDword(block, DwordOffset(r))));
    g->SetItemText(ROW_SERIAL, 1, SerialText(RecordDword(block, s3500::SERIAL_NUMBER)));
    ApplyDhcpRule(block[s3500::DHCP_USE]);
    g->Refresh();
}

void CDlgSettingORVI3500_Sheet_Vasqual::UpdateStatusGrid() {
    static constexpr MeterStatusRow kRows[] = {MeterStatusRow::Temp, MeterStatusRow::Di1, MeterStatusRow::Frequency,
                                               MeterStatusRow::Version};
    ShowMeterStatus(m_gridStatus, m_nDevice, kRows);
}

void CDlgSettingORVI3500_Sheet_Vasqual::OnTimer(int id) {
    // A Read's answer redraws the page and tells the factory view (tag 18).
    if (id == TIMER_SETTING_3500_MAIN && TakeReplyTag(m_nDevice, TAG_3500_MAIN, TAG_3500_FACTORY)) RefreshSettings();
    if (id == TIMER_SETTING_MAIN_STATUS) UpdateStatusGrid();
}

void CDlgSettingORVI3500_Sheet_Vasqual::OnGridEndEdit(int row, int col) {
    if (col != 1) return;
    SettingBlock3500Main& cache = SettingCache3500Entry(ClampDeviceIndex(m_nDevice));
    const QString text = m_gridSettings->GetItemText(row, 1);
    switch (row) {
        case ROW_FREQUENCY: cache[s3500::FREQUENCY] = static_cast<uint16_t>(IndexIn(kFrequency, text)); break;
        case ROW_VOLTAGE: cache[s3500::VOLTAGE_TYPE] = static_cast<uint16_t>(IndexIn(kVoltageType, text)); break;
        case ROW_DHCP:
            cache[s3500::DHCP_USE] = static_cast<uint16_t>(IndexIn(kDhcp, text));
            ApplyDhcpRule(cache[s3500::DHCP_USE]);
            break;
        case ROW_IP: case ROW_GATEWAY: case ROW_SUBNET: case ROW_DNS1: case ROW_DNS2: {
            const auto [first, second] = AddressWords(text);
            cache[AddressOffset(row)] = first;
            cache[AddressOffset(row) + 1] = second;
            break;
        }
        case ROW_SITE_ID: case ROW_DEVICE_ID: case ROW_SAMPLING:
            SetRecordDword(cache, DwordOffset(row), ParseInt32BitsText(text.toStdString()));
            break;
        default: break;  // MacAddress and Serial Number are shown only
    }
    m_gridSettings->Refresh();
}

void CDlgSettingORVI3500_Sheet_Vasqual::OnRead() {
    SettingRequestPlan()
        .Add({CMD_READ_HOLDING_20K, REG_3500_SETTING_MAIN, SETTING_3500_MAIN_REGS, EVT_READ, TAG_3500_MAIN})
        .Queue(m_nDevice, this);
}

void CDlgSettingORVI3500_Sheet_Vasqual::OnWrite() {
    CGridCtrl* g = m_gridSettings;
    auto text = [g](int row) { return g->GetItemText(row, 1); };
    // The page's registers at their offsets from 20120, 32-bit values high word first.
    SettingBlock3500Main words{};
    words[s3500::GUARD] = GuardWord();
    words[s3500::FREQUENCY] = static_cast<uint16_t>(IndexIn(kFrequency, text(ROW_FREQUENCY)));
    words[s3500::VOLTAGE_TYPE] = static_cast<uint16_t>(IndexIn(kVoltageType, text(ROW_VOLTAGE)));
    words[s3500::DHCP_USE] = static_cast<uint16_t>(IndexIn(kDhcp, text(ROW_DHCP)));
    for (int row : {ROW_IP, ROW_GATEWAY, ROW_SUBNET, ROW_DNS1, ROW_DNS2})
        std::tie(words[AddressOffset(row)], words[AddressOffset(row) + 1]) = AddressWords(text(row));
    for (int row : {ROW_SITE_ID, ROW_DEVICE_ID, ROW_SAMPLING}) {
        const uint32_t v = ParseInt32BitsText(text(row).toStdString());
        words[DwordOffset(row)] = static_cast<uint16_t>(v >> 16);
        words[DwordOffset(row) + 1] = static_cast<uint16_t>(v & 0xFFFF);
    }
    SwapRegisterBytes(words.data(), sizeof words);  // wire order: high byte first

    // The blocks (offset, registers); the last one brings "Control Success". All or
    // nothing: a half-queued Write would leave the meter with mixed settings.
    constexpr std::pair<int, int> kBlocks[] = {{s3500::GUARD, 1},           {s3500::FREQUENCY, 2},
                                               {s3500::IP_ADDRESS, 6},      {s3500::SITE_ID, 4},
                                               {s3500::SAMPLING_PERIOD, 2}, {s3500::DNS1, 4},
                                               {s3500::DHCP_USE, 1}};
    SettingRequestPlan plan;
    for (auto [offset, count] : kBlocks)
        plan.Add({CMD_WRITE_MULTI_20K, REG_3500_SETTING_MAIN + offset, count,
                  offset == s3500::DHCP_USE ? EVT_CONTROL : EVT_MARK, 0, words.data() + offset});
    plan.Queue(m_nDevice, this);
}
