#include "factory/DlgSettingORVI3500_QUON_Sheet_CAL.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "app/AppGlobals.h"
#include "comm/ByteOrder.h"
#include "comm/DeviceState.h"
#include "comm/Queues.h"
#include "factory/CalibrationReportDialog.h"
#include "platform/GridCtrl.h"
#include "settings/SettingText.h"
#include "status/Formatting.h"
#include "status/RecordConverters.h"

namespace {

const QColor kWhite(255, 255, 255);
const QColor kAmber(255, 192, 0);

constexpr int FEEDER_BLOCK_START = 2420;
constexpr int FEEDER_BLOCK_REGISTERS = 64;
constexpr int GRID_COLUMNS = 7;

// Dialog units of the page's template to pixels (MS Shell Dlg 8).
constexpr int DluX(int x) { return x * 3 / 2; }
constexpr int DluY(int y) { return y * 13 / 8; }

QString Text(const std::string& s) { return QString::fromStdString(s); }
std::string Std(const QString& s) { return s.toStdString(); }

}  // namespace

CDlgSettingORVI3500_QUON_Sheet_CAL::CDlgSettingORVI3500_QUON_Sheet_CAL(QWidget* parent) : QWidget(parent) {
    setObjectName("CDlgSettingORVI3500_QUON_Sheet_CAL");
    m_timer.setInterval(CALIBRATION_3500_PERIOD_MS);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(TIMER_CALIBRATION_3500); });
}

CDlgSettingORVI3500_QUON_Sheet_CAL::~CDlgSettingORVI3500_QUON_Sheet_CAL() { m_timer.stop(); }

QLineEdit* CDlgSettingORVI3500_QUON_Sheet_CAL::AddEdit(int control, const char* label, int x, int y,
                                                       bool digitsOnly) {
    auto* caption = new QLabel(QString::fromLatin1(label), this);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    caption->setGeometry(DluX(x - 62), DluY(y), DluX(60), DluY(14));
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString("IDC_EDIT_%1").arg(control));
    edit->setAlignment(Qt::AlignRight);
    if (digitsOnly)
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
    edit->setGeometry(DluX(x), DluY(y), DluX(40), DluY(14));
    m_edits[control] = edit;
    return edit;
}

QPushButton* CDlgSettingORVI3500_QUON_Sheet_CAL::AddButton(int control, const QString& caption, int x, int y,
                                                           int w, int h) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(QString("IDC_BUTTON_%1").arg(control));
    button->setGeometry(DluX(x), DluY(y), DluX(w), DluY(h));
    m_buttons[control] = button;
    return button;
}

void CDlgSettingORVI3500_QUON_Sheet_CAL::CreateControls() {
    AddEdit(1107, "Start Feeder Number", 95, 6, true);
    AddEdit(1108, "End Feeder Number", 95, 23, true);
    AddEdit(1109, "Volt", 172, 6, true);
    AddEdit(1110, "A", 172, 23, false);
    AddEdit(1114, "Phase", 263, 6, false);
    AddEdit(1111, "Error Rate", 263, 23, false);
    AddEdit(1128, "Temp #1", 348, 6, false);
    AddEdit(1129, "Temp #2", 348, 23, false);
    AddEdit(1112, "MacAddress", 566 + 62, 6, false);
    AddEdit(1239, "SerialNumber", 566 + 62, 23, false);

    // The step buttons: ALL CLEAR, the Cali/Init columns, SAVE; SD Save/Load.
    struct Place {
        int control, x, y, w, h;
    };
    const Place places[] = {
        {1018, 0, 39, 48, 35},    {1019, 54, 39, 48, 17},   {1020, 54, 57, 48, 17},
        {1022, 104, 39, 48, 17},  {1023, 104, 57, 48, 17},  {1024, 154, 39, 48, 17},
        {1025, 154, 57, 48, 17},  {1026, 204, 39, 48, 17},  {1027, 204, 57, 48, 17},
        {1030, 254, 39, 48, 17},  {1031, 254, 57, 48, 17},  {1032, 304, 39, 48, 17},
        {1033, 304, 57, 48, 17},  {1036, 354, 39, 48, 17},  {1037, 354, 57, 48, 17},
        {1038, 404, 39, 48, 17},  {1039, 404, 57, 48, 17},  {1034, 454, 39, 48, 35},
        {1040, 453, 0, 48, 17},   {1041, 453, 19, 48, 17},
    };
    for (const Place& p : places) {
        const CalibrationStep* step = FindCalibrationStep(p.control);
        QPushButton* button = AddButton(p.control, QString::fromLatin1(step->szCaption), p.x, p.y, p.w, p.h);
        const int control = p.control;
        connect(button, &QPushButton::clicked, this, [this, control] { OnCalibrationStep(control); });
    }
    connect(AddButton(IDC_CAL_WRITE, "WRITE", 398, 0, 48, 35), &QPushButton::clicked, this, [this] { OnWrite(); });
    connect(AddButton(IDC_CAL_REPORT, "REPORT", 508, 0, 40, 73), &QPushButton::clicked, this,
            [this] { OnReport(); });
    connect(AddButton(IDC_CAL_SETTING, "Setting", 566, 40, 60, 17), &QPushButton::clicked, this,
            [this] { OnSetting(); });

    m_gridCalibration = new CGridCtrl(this);
    m_gridCalibration->setObjectName("IDC_GRID_CALIBRATION");
    m_gridCalibration->setGeometry(0, DluY(80), DluX(631), DluY(233));
}

QPushButton* CDlgSettingORVI3500_QUON_Sheet_CAL::Button(int control) const {
    const auto it = m_buttons.find(control);
    return it == m_buttons.end() ? nullptr : it->second;
}

QLineEdit* CDlgSettingORVI3500_QUON_Sheet_CAL::Edit(int control) const {
    const auto it = m_edits.find(control);
    return it == m_edits.end() ? nullptr : it->second;
}

void CDlgSettingORVI3500_QUON_Sheet_CAL::UpdateData(bool saveAndValidate) {
    const std::pair<int, QString*> bindings[] = {
        {1107, &m_strStartNumber}, {1108, &m_strEndNumber}, {1109, &m_strVolt},     {1110, &m_strCurrent},
        {1114, &m_strPhase},       {1111, &m_strErrorRate}, {1128, &m_strTemp1},    {1129, &m_strTemp2},
        {1112, &m_strMacAddress},  {1239, &m_strSerialNumber},
    };
    for (const auto& [control, member] : bindings) {
        QLineEdit* edit = Edit(control);
        if (edit == nullptr) continue;
        if (saveAndValidate)
            *member = edit->text();
        else if (edit->text() != *member)
            edit->setText(*member);
    }
}

void CDlgSettingORVI3500_QUON_Sheet_CAL::OnInitDialog() {
    if (m_bInitialised) return;
    CreateControls();
    UpdateData(false);
    m_timer.start();
    SetupGrid();
    ReadMacSerial();
    m_bInitialised = 1;
}

void CDlgSettingORVI3500_QUON_Sheet_CAL::SetupGrid() {
    CGridCtrl* grid = m_gridCalibration;
    grid->setFont(font());
    grid->AutoSize();
    grid->SetGridBkColor(kWhite);
    grid->SetRowCount(CALIBRATION_FEEDERS + 1);
    grid->SetColumnCount(GRID_COLUMNS);
    grid->SetFixedRowCount(1);
    grid->SetFixedColumnCount(1);
    const char* headers[GRID_COLUMNS] = {"Number", "V", "I", "W", "Var", "VA", "Phase"};
    for (int c = 0; c < GRID_COLUMNS; ++c) {
        grid->SetItemText(0, c, QString::fromLatin1(headers[c]));
        grid->SetItemFormat(0, c, grid->GetItemFormat(0, c) | DT_CENTER);
        grid->SetColumnWidth(c, c == 0 ? 120 : 100);
    }
    for (int r = 1; r <= CALIBRATION_FEEDERS; ++r) {
        grid->SetItemText(r, 0, QString("#%1 Feeder").arg(r));
        grid->SetItemFormat(r, 0, grid->GetItemFormat(r, 0) | DT_CENTER);
    }
    grid->AutoSize();
    for (int c = 0; c < GRID_COLUMNS; ++c) grid->SetColumnWidth(c, grid->GetColumnWidth(c) + 60);
    grid->Refresh();
}

void CDlgSettingORVI3500_QUON_Sheet_CAL::OnTimer(int id) {
    if (id != TIMER_CALIBRATION_3500) return;
    RefreshGrid();
    std::atomic<int>& tag = g_nTagState[ClampDeviceIndex(m_nDevice)][CALIBRATION_REPLY_TAG];
    if (tag.load(std::memory_order_relaxed) == 3) {
        tag.store(0, std::memory_order_relaxed);
        ReadMacSerial();
    }
}

void CDlgSettingORVI3500_QUON_Sheet_CAL::RefreshGrid() {
    if (m_gridCalibration == nullptr) return;
    CGridCtrl* grid = m_gridCalibration;
    const int device = ClampDeviceIndex(m_nDevice);
    if (g_nConnectState[device].load(std::memory_order_relaxed) == CONN_OFFLINE) {
        for (int r = 1; r <= CALIBRATION_FEEDERS; ++r)
            for (int c = 1; c < GRID_COLUMNS; ++c) {
                grid->SetItemBkColour(r, c, kAmber);
                grid->SetItemText(r, c, "---");
            }
        grid->Refresh();
        return;
    }

    UpdateData(true);
    m_bands = ComputeCalibrationBands(orvi::ParseRealText(Std(m_strVolt)), orvi::ParseRealText(Std(m_strCurrent)),
                                      orvi::ParseRealText(Std(m_strErrorRate)),
                                      orvi::ParseRealText(Std(m_strPhase)));
    const float* bands[] = {m_bands.volt, m_bands.current, m_bands.active, m_bands.reactive, m_bands.apparent};

    for (int r = 1; r <= CALIBRATION_FEEDERS; ++r) {
        const Feeder3500Record rec =
            SwapFeeder3500Record(device, FEEDER_BLOCK_START + FEEDER_BLOCK_REGISTERS * (r - 1));
        const Feeder3500Phase& p = rec.phases[0];
        grid->SetItemText(r, 1, Text(orvi::FormatHundredths(p.voltage)));
        grid->SetItemText(r, 2, Text(orvi::FormatHundredths(p.current)));
        grid->SetItemText(r, 3, Text(orvi::FormatInteger(p.w)));
        grid->SetItemText(r, 4, Text(orvi::FormatInteger(p.var)));
        grid->SetItemText(r, 5, Text(orvi::FormatInteger(p.va)));
        grid->SetItemText(r, 6, Text(orvi::FormatHundredths(p.phaseAngle)));
        for (int c = 1; c <= 5; ++c) {
            const float x = ToSingle(orvi::ParseRealText(Std(grid->GetItemText(r, c))));
            grid->SetItemBkColour(r, c, InBand(bands[c - 1], x) ? kWhite : kAmber);
        }
    }
    UpdateData(false);
    grid->Refresh();
}

void CDlgSettingORVI3500_QUON_Sheet_CAL::ReadMacSerial() {
    UpdateData(true);
    const int device = ClampDeviceIndex(m_nDevice);
    const auto mac = CopyBlock<2>(device, CAL3500_MAC_REGISTER);
    const auto serial = CopyBlock<2>(device, CAL3500_SERIAL_REGISTER);
    m_strMacAddress = Text(orvi::IPv4Text(mac[0] >> 8, mac[0] & 0xFF, mac[1] >> 8, mac[1] & 0xFF));
    m_strSerialNumber = Text(orvi::HexText(static_cast<uint32_t>(serial[0]) << 16 | serial[1], 8));
    UpdateData(false);
}

void CDlgSettingORVI3500_QUON_Sheet_CAL::OnWrite() {
    UpdateData(true);
    UpdateData(false);
    const std::string start = Std(m_strStartNumber), end = Std(m_strEndNumber), volt = Std(m_strVolt),
                      current = Std(m_strCurrent), temp1 = Std(m_strTemp1), temp2 = Std(m_strTemp2);
    const auto block = BuildCalibrationReferenceBlock({start, end, volt, current, temp1, temp2});
    g_RequestQueue[ClampDeviceIndex(m_nDevice)].PushRequest(
        MakeQuietBlockWrite(CMD_WRITE_MULTI_20K, CAL3500_REFERENCE_START, block));
}

void CDlgSettingORVI3500_QUON_Sheet_CAL::OnSetting() {
    UpdateData(true);
    UpdateData(false);
    const auto block = BuildMacSerialBlock(Std(m_strMacAddress), Std(m_strSerialNumber));
    g_RequestQueue[ClampDeviceIndex(m_nDevice)].PushRequest(
        MakeQuietBlockWrite(CMD_WRITE_MULTI_20K, CAL3500_MAC_SERIAL_START, block));
}

void CDlgSettingORVI3500_QUON_Sheet_CAL::OnReport() {
    // Texts and row count come from the device selected in the tree, the rows from this page's grid.
    RunCalibrationReport(this, orvi::ReportModel::M3500, g_nSelectDevice, m_gridCalibration);
}

void CDlgSettingORVI3500_QUON_Sheet_CAL::OnCalibrationStep(int control) {
    if (const auto request = MakeCalibrationStepRequest(CalibrationModel::M3500, control))
        g_RequestQueue[ClampDeviceIndex(m_nDevice)].PushRequest(*request);
}
