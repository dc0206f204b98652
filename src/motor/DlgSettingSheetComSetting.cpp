#include "motor/DlgSettingSheetComSetting.h"

#include <QPushButton>

#include "app/MainFrameAccess.h"
#include "comm/DeviceState.h"
#include "comm/Queues.h"
#include "platform/DialogLayer.h"
#include "motor/MotorValueRange.h"
#include "platform/DeviceText.h"
#include "platform/GridCtrl.h"
#include "settings/SettingText.h"
#include "status/CtlColor.h"

namespace {

const QColor& FIXED_AMBER = MOTOR_FIXED_AMBER;
const QColor& GROUP_BLUE = MOTOR_NAME_BLUE;  // 0xFADAB8
const QColor NAME_LILAC(218, 220, 245);   // 0xF5DCDA

struct Label {
    int row;
    const char* group;
    const char* name;
};
const Label kComLabels[] = {
    {1, "Modbus 485", "Device ID"}, {2, "", "Baudrate"}, {3, "", "Mode"},
    {4, "Modbus TCP", "Device ID"}, {5, "", "Port"}, {6, "", "orvi DMS Port"},
    {7, "Ethernet Information", "IP Address"}, {8, "", "SubNet Mask"}, {9, "", "GateWay"},
    {10, "TZR", "Featured Module ID"}, {11, "SNTP", "SNTP server ip"}, {12, "", "Time Zone(-12~12)"},
    {13, "", "SNTP Use"},
};
const Label kServerLabels[] = {
    {1, "Server Info         ", "Domain Name"}, {2, "", "Primary DNS"}, {3, "", "Secondary DNS"},
    {4, "", "Modbus Server IP"}, {5, "", "AES Server IP"}, {6, "", "Modbus Server Port     "},
    {7, "", "AES Server Port"}, {8, "", "DNS use"}, {9, "", "DHCP use"}, {10, "", "AES use"},
    {11, "", "Modbus use"},
};
// Bits of register 416 for server rows 8..11.
constexpr int kUseBits[4] = {3, 2, 1, 0};

QString Num(int64_t value) { return QString::fromStdString(orvi::IntText(value)); }
std::string Std(const CGridCtrl* grid, int row) { return grid->GetItemText(row, 2).toStdString(); }
uint16_t U16(const CGridCtrl* grid, int row) { return static_cast<uint16_t>(orvi::ParseIntText(Std(grid, row))); }

int FindIn(const QStringList& list, const std::string& text) {
    std::vector<std::string> entries;
    for (const QString& e : list) entries.push_back(e.toStdString());
    std::vector<const char*> ptrs;
    for (const std::string& e : entries) ptrs.push_back(e.c_str());
    return FindChoiceIndex(text, ptrs);
}

}  // namespace

CMotorPage* CreateComSetupPage(QWidget* parent) { return new CDlgSettingSheetComSetting(parent); }

CDlgSettingSheetComSetting::CDlgSettingSheetComSetting(QWidget* parent) : CMotorPage(parent) {
    setObjectName("CDlgSettingSheetComSetting");
    WhitePageCtlColor(this);
    m_gridCom = MakeNamedGrid(this, "IDC_GRID_1130");
    m_gridServer = MakeNamedGrid(this, "IDC_GRID_1131");
    m_btnWrite = MakeNamedButton(this, "WRITE", "IDC_BTN_1161");
    m_btnRead = MakeNamedButton(this, "READ", "IDC_BTN_1235");
    connect(m_btnWrite, &QPushButton::clicked, this, &CDlgSettingSheetComSetting::OnWrite);
    connect(m_btnRead, &QPushButton::clicked, this, &CDlgSettingSheetComSetting::OnRead);
    connect(m_gridCom, &CGridCtrl::endLabelEdit, this, &CDlgSettingSheetComSetting::OnEndEditCom);
    m_timer.setInterval(COM_SETTING_PERIOD_MS);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(TIMER_COM_SETTING); });
}

void CDlgSettingSheetComSetting::SetupGrid(CGridCtrl* grid, int rows) {
    grid->SetFontSize(MainFrameFontSize() + 2);
    SetupMotorGrid(grid, {rows, false, FIXED_AMBER, false, 32}, {{"Group", 50}, {"Name", 50}, {"Value", 120}});
    grid->BeginUpdate();
    for (int r = 1; r < rows; ++r) {
        for (int c = 0; c < 2; ++c) grid->SetItemState(r, c, grid->GetItemState(r, c) | GVIS_READONLY);
        grid->SetItemBkColour(r, 0, GROUP_BLUE);
        grid->SetItemBkColour(r, 1, NAME_LILAC);
        grid->SetItemFormat(r, 2, grid->GetItemFormat(r, 2) | DT_CENTER);
    }
    grid->EndUpdate();
}

void CDlgSettingSheetComSetting::OnInitDialog() {
    m_saBaudrate.clear();
    for (const char* t : kMotorBaudrateTexts) m_saBaudrate << t;
    m_saModbusMode = {"Modbus Slave", "Modbus Master"};
    m_saEnable = {"Disable", "Enable"};
    m_saSntpEnable = {"Disable", "Enable"};
    SetupGrid(m_gridCom, 14);
    SetupGrid(m_gridServer, 12);
    for (const Label& l : kComLabels) {
        m_gridCom->SetItemText(l.row, 0, l.group);
        m_gridCom->SetItemText(l.row, 1, l.name);
    }
    for (const Label& l : kServerLabels) {
        m_gridServer->SetItemText(l.row, 0, l.group);
        m_gridServer->SetItemText(l.row, 1, l.name);
    }
    m_gridCom->SetItemText(4, 2, "127.  0.  0.  1       ");
    m_gridServer->SetItemText(1, 2, QString(39, ' '));
    m_gridCom->AutoSize();
    m_gridServer->AutoSize();
    m_gridCom->Refresh();
    m_gridServer->Refresh();
    m_bInitialised = 1;
    RefreshGrids();
    m_timer.start();
}

void CDlgSettingSheetComSetting::LayoutControls(int height, int width) {
    auto sum = [](const CGridCtrl* g) { return g->GetColumnWidth(0) + g->GetColumnWidth(1) + g->GetColumnWidth(2); };
    const int c1 = sum(m_gridCom), c2 = sum(m_gridServer);
    m_gridCom->setGeometry(m_gridCom->x(), 0, c1 + 5 - m_gridCom->x(), height - 50);
    m_gridServer->setGeometry(c1 + 5, 0, c2 + 5, height - 50);
    PlaceButtonsFromRight({{m_btnRead, width - 300, height - 40, 70}, {m_btnWrite, width - 200, height - 40, 70}});
}

void CDlgSettingSheetComSetting::OnTimer(int id) {
    if (id == TIMER_COM_SETTING && TakeTag(COM_SETTING_TAG)) RefreshGrids();
}

void CDlgSettingSheetComSetting::SetChoiceCell(CGridCtrl* grid, int row, const QStringList& list, int value) {
    MakeChoiceCell(grid, row, 2, list, value >= 0 && value < list.size() ? list[value] : list.value(0));
}

void CDlgSettingSheetComSetting::RefreshGrids() {
    if (!ValidDevice() || !m_bInitialised) return;
    m_Com = ReadMotorComSetting(m_nDevice);
    m_Diagnostic = ReadMotorDiagnosticSetting(m_nDevice);
    CopyRegisters(m_nDevice, 142, 4, m_Sntp);
    auto addr = [](uint32_t value) { return QString::fromStdString(MotorIpText(value)); };
    auto regAddr = [](const uint16_t* regs) { return QString::fromStdString(AddressText(regs[0], regs[1])); };

    m_gridCom->BeginUpdate();
    m_gridCom->SetItemText(1, 2, Num(m_Com.modbus485Id));
    SetChoiceCell(m_gridCom, 2, m_saBaudrate, m_Com.modbus485Baudrate);
    SetChoiceCell(m_gridCom, 3, m_saModbusMode, m_Com.mode);
    m_gridCom->SetItemText(4, 2, Num(m_Com.modbusTcpId));
    m_gridCom->SetItemText(5, 2, Num(m_Com.port));
    m_gridCom->SetItemText(6, 2, Num(m_Com.dmsPort));
    m_gridCom->SetItemText(7, 2, addr(m_Com.ethernetIp));
    m_gridCom->SetItemText(8, 2, addr(m_Com.ethernetSubnet));
    m_gridCom->SetItemText(9, 2, addr(m_Com.ethernetGateway));
    m_gridCom->SetItemText(10, 2, Num(m_Diagnostic.network[0]));
    m_gridCom->SetItemText(11, 2, regAddr(m_Sntp));
    m_gridCom->SetItemText(12, 2, Num(static_cast<int16_t>(m_Sntp[2])));
    SetChoiceCell(m_gridCom, 13, m_saSntpEnable, m_Sntp[3]);
    m_gridCom->EndUpdate();

    const uint16_t* server = &m_Diagnostic.network[2];  // register 390
    m_gridServer->BeginUpdate();
    m_domainBytes = DomainNameText(std::span<const uint16_t, DOMAIN_NAME_REGISTERS>(server, 16));
    m_gridServer->SetItemText(1, 2, QString::fromStdString(orvi::DeviceTextToUtf8(m_domainBytes)));
    for (int i = 0; i < 4; ++i) m_gridServer->SetItemText(2 + i, 2, regAddr(server + 16 + 2 * i));
    m_gridServer->SetItemText(6, 2, Num(server[24]));
    m_gridServer->SetItemText(7, 2, Num(server[25]));
    for (int i = 0; i < 4; ++i) SetChoiceCell(m_gridServer, 8 + i, m_saEnable, (server[26] >> kUseBits[i]) & 1);
    m_gridServer->EndUpdate();
    m_gridCom->Refresh();
    m_gridServer->Refresh();
}

void CDlgSettingSheetComSetting::OnRead() {
    Queue(ComReadRequest());
}

void CDlgSettingSheetComSetting::OnEndEditCom(int row, int col) {
    if (col != 2 || row != 12) return;
    const int32_t zone = orvi::ParseIntText(Std(m_gridCom, row));
    if (zone > 12) m_gridCom->SetItemText(row, 2, "12");
    else if (zone < -12) m_gridCom->SetItemText(row, 2, "-12");
}

void CDlgSettingSheetComSetting::OnWrite() {
    if (!ValidDevice()) return;
    // Unit ids and ports are 16-bit registers: a number beyond them is refused.
    struct Checked {
        const CGridCtrl* grid;
        int row;
    };
    const Checked checked[] = {{m_gridCom, 1}, {m_gridCom, 4}, {m_gridCom, 5},   {m_gridCom, 6},
                               {m_gridCom, 10}, {m_gridServer, 6}, {m_gridServer, 7}};
    QStringList refused;
    for (const Checked& c : checked) {
        const std::string error = motor::RangeError(c.grid->GetItemText(c.row, 1).toStdString(), "",
                                                    motor::ValueRange::Whole(0, 65535), Std(c.grid, c.row));
        if (!error.empty()) refused << QString::fromStdString(error);
    }
    const std::string zone = motor::RangeError("Time Zone", "", motor::ValueRange::Whole(-12, 12), Std(m_gridCom, 12));
    if (!zone.empty()) refused << QString::fromStdString(zone);
    const std::optional<std::string> domain =
        orvi::DeviceTextForWrite(m_domainBytes, Std(m_gridServer, 1));
    if (!domain) refused << QStringLiteral("The Domain Name holds a character the device cannot store");
    if (!refused.isEmpty()) {
        orvi::ShowMessage(refused.join('\n'), this);
        return;
    }
    MotorComSettingBlock com = CopyBlock<MOTOR_COM_REGISTERS>(m_nDevice, REG_MOTOR_COM);
    std::array<uint16_t, 28> server = CopyBlock<28>(m_nDevice, 390);
    std::array<uint16_t, 4> sntp{};

    auto reg = [&com](int r) -> uint16_t& { return com[static_cast<size_t>(r - REG_MOTOR_COM)]; };
    const uint16_t moduleId = U16(m_gridCom, 10);
    reg(118) = U16(m_gridCom, 1);
    reg(122) = U16(m_gridCom, 4);
    reg(124) = U16(m_gridCom, 6);
    reg(125) = U16(m_gridCom, 5);
    const int baud = BaudrateIndex(Std(m_gridCom, 2));
    if (baud >= 0) reg(120) = static_cast<uint16_t>(baud);
    reg(121) = static_cast<uint16_t>(FindIn(m_saModbusMode, Std(m_gridCom, 3)));
    const int addressRows[3] = {7, 8, 9};
    for (int i = 0; i < 3; ++i) {
        const std::array<uint16_t, 2> a = AddressRegisters(Std(m_gridCom, addressRows[i]));
        reg(126 + 2 * i) = a[0];
        reg(127 + 2 * i) = a[1];
    }
    const std::array<uint16_t, 2> sntpIp = AddressRegisters(Std(m_gridCom, 11));
    sntp[0] = sntpIp[0];
    sntp[1] = sntpIp[1];
    sntp[2] = static_cast<uint16_t>(orvi::ParseIntText(Std(m_gridCom, 12)));
    sntp[3] = static_cast<uint16_t>(FindIn(m_saSntpEnable, Std(m_gridCom, 13)));

    if (!EncodeDomainName(*domain, std::span<uint16_t, DOMAIN_NAME_REGISTERS>(server.data(), 16)))
        orvi::ShowMessage("Max Length 32!!", this);
    for (int i = 0; i < 4; ++i) {
        const std::array<uint16_t, 2> a = AddressRegisters(Std(m_gridServer, 2 + i));
        server[16 + 2 * static_cast<size_t>(i)] = a[0];
        server[17 + 2 * static_cast<size_t>(i)] = a[1];
    }
    server[24] = U16(m_gridServer, 6);
    server[25] = U16(m_gridServer, 7);
    uint16_t flags = static_cast<uint16_t>(server[26] & 0xFFF0);
    for (int i = 0; i < 4; ++i)
        if (FindIn(m_saEnable, Std(m_gridServer, 8 + i)) > 0) flags = static_cast<uint16_t>(flags | (1u << kUseBits[i]));
    server[26] = flags;

    const ComWrite write(moduleId, sntp, com, server);
    Queue(write.requests);
}
