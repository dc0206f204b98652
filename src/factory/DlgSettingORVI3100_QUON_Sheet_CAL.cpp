#include "factory/DlgSettingORVI3100_QUON_Sheet_CAL.h"

#include <QPushButton>
#include <cstdio>

#include "comm/DeviceState.h"
#include "comm/Queues.h"
#include "factory/DlgSettingORVI3500_QUON_Sheet_CAL.h"
#include "platform/GridCtrl.h"
#include "status/Formatting.h"
#include "status/RecordConverters.h"

namespace {

constexpr int GRID_COLUMNS = 7;
const QColor kWhite(255, 255, 255);

QString Text(const std::string& s) { return QString::fromStdString(s); }

// Columns 1..6 of one row: V, I, W, Var, VA, phase angle (0.01).
void WriteRow(CGridCtrl* grid, int r, uint32_t v, uint32_t i, int32_t w, int32_t var, int32_t va, uint16_t angle) {
    grid->SetItemText(r, 1, Text(orvi::FormatHundredths(v)));
    grid->SetItemText(r, 2, Text(orvi::FormatHundredths(i)));
    grid->SetItemText(r, 3, Text(orvi::FormatInteger(w)));
    grid->SetItemText(r, 4, Text(orvi::FormatInteger(var)));
    grid->SetItemText(r, 5, Text(orvi::FormatInteger(va)));
    grid->SetItemText(r, 6, Text(orvi::FormatHundredths(angle)));
}

}  // namespace

CDlgSettingORVI3100_QUON_Sheet_CAL::CDlgSettingORVI3100_QUON_Sheet_CAL(QWidget* parent)
    : CCalibrationPageBase(CalibrationModel::M3100, TIMER_CALIBRATION_3100, parent) {
    setObjectName("CDlgSettingORVI3100_QUON_Sheet_CAL");
}

void CDlgSettingORVI3100_QUON_Sheet_CAL::CreateControls() {
    AddEdit(1107, "Start Feeder Number", 95, 6, &m_strStartNumber, true);
    AddEdit(1108, "End Feeder Number", 95, 23, &m_strEndNumber, true);
    AddEdit(1109, "Volt", 172, 6, &m_strVolt, true);
    AddEdit(1110, "A", 172, 23, &m_strCurrent, false);
    AddEdit(1114, "Phase", 263, 6, &m_strPhase, false);
    AddEdit(1111, "Error Rate", 263, 23, &m_strErrorRate, false);
    AddEdit(1128, "Temp #1", 348, 6, &m_strTemp1, false);
    AddEdit(1129, "Temp #2", 348, 23, &m_strTemp2, false);

    static const Place steps[] = {
        {1018, 0, 39, 48, 35},   {1019, 54, 39, 48, 17},  {1020, 54, 57, 48, 17},  {1022, 104, 39, 48, 17},
        {1023, 104, 57, 48, 17}, {1024, 154, 39, 48, 17}, {1025, 154, 57, 48, 17}, {1026, 204, 39, 48, 17},
        {1027, 204, 57, 48, 17}, {1030, 254, 39, 48, 17}, {1031, 254, 57, 48, 17}, {1032, 304, 39, 48, 17},
        {1033, 304, 57, 48, 17}, {1036, 354, 39, 48, 17}, {1037, 354, 57, 48, 17}, {1038, 404, 39, 48, 17},
        {1039, 404, 57, 48, 17}, {1034, 454, 39, 48, 35}, {1040, 453, 0, 48, 17},  {1041, 453, 19, 48, 17},
    };
    AddStepButtons(steps);
    AddWriteAndReport({IDC_CAL_WRITE, 398, 0, 48, 35}, {IDC_CAL_REPORT, 508, 0, 40, 73});

    // Status fields right of REPORT: Temp, Freq, Ver., LeakCur at x 594; DI 1..4 at x 659.
    AddEdit(1130, "Temp", 594, 2, &m_strTemp, false, true);
    AddEdit(1135, "Freq", 594, 19, &m_strFreq, false, true);
    AddEdit(1136, "Ver.", 594, 36, &m_strVersion, false, true);
    AddEdit(1137, "LeakCur", 594, 53, &m_strLeakCur, false, true);
    AddEdit(1131, "DI 1", 659, 2, &m_strDi1, false, true);
    AddEdit(1132, "DI 2", 659, 19, &m_strDi2, false, true);
    AddEdit(1133, "DI 3", 659, 36, &m_strDi3, false, true);
    AddEdit(1134, "DI 4", 659, 53, &m_strDi4, false, true);

    CreateGrid(697);
}

void CDlgSettingORVI3100_QUON_Sheet_CAL::SetupGrid() {
    CGridCtrl* grid = m_gridCalibration;
    grid->setFont(font());
    grid->AutoSize();
    grid->SetGridBkColor(kWhite);
    grid->SetRowCount(CALIBRATION_3100_ROWS + 1);
    grid->SetColumnCount(GRID_COLUMNS);
    grid->SetFixedRowCount(1);
    grid->SetFixedColumnCount(1);
    const char* headers[GRID_COLUMNS] = {"Number", "V", "I", "W", "Var", "VA", "Phase"};
    for (int c = 0; c < GRID_COLUMNS; ++c) {
        grid->SetItemText(0, c, QString::fromLatin1(headers[c]));
        grid->SetItemFormat(0, c, grid->GetItemFormat(0, c) | DT_CENTER);
        grid->SetColumnWidth(c, c == 0 ? 120 : 140);
    }
    const char* inputs[3] = {"INPUT R", "INPUT S", "INPUT T"};
    for (int r = 1; r <= CALIBRATION_3100_ROWS; ++r) {
        grid->SetItemText(r, 0, r <= 3 ? QString::fromLatin1(inputs[r - 1]) : QString("#%1 Feeder").arg(r - 3));
        grid->SetItemFormat(r, 0, grid->GetItemFormat(r, 0) | DT_CENTER);
    }
    grid->AutoSize();
    for (int c = 0; c < GRID_COLUMNS; ++c) grid->SetColumnWidth(c, grid->GetColumnWidth(c) + 30);
    grid->Refresh();
}

void CDlgSettingORVI3100_QUON_Sheet_CAL::OnTimer(int id) {
    if (id == TIMER_CALIBRATION_3100) RefreshGrid();
}

void CDlgSettingORVI3100_QUON_Sheet_CAL::ShowStatusFields() {
    const int device = ClampDeviceIndex(m_nDevice);
    const auto status = CopyBlock<120>(device, 0);
    m_strTemp = Text(orvi::FormatTenths(static_cast<int16_t>(status[8]))) + QString::fromUtf8(" ℃");
    QString* inputs[4] = {&m_strDi1, &m_strDi2, &m_strDi3, &m_strDi4};
    for (int bit = 0; bit < 4; ++bit) *inputs[bit] = (status[16] >> bit & 1) ? "ON" : "OFF";
    m_strFreq = Text(orvi::FormatScaled(status[10], 100, 1)) + " Hz";
    int major = status[11] >> 8;
    if (major == 0xF7) major = 0;
    char version[16];
    std::snprintf(version, sizeof version, "%d.%02d", major, status[11] & 0xFF);
    m_strVersion = QString::fromLatin1(version);
}

void CDlgSettingORVI3100_QUON_Sheet_CAL::RefreshGrid() {
    if (m_gridCalibration == nullptr) return;
    CGridCtrl* grid = m_gridCalibration;
    const int device = ClampDeviceIndex(m_nDevice);
    UpdateData(true);
    ShowStatusFields();
    const Input3100Record input = Decode3100Block(device);
    m_strLeakCur = Text(orvi::FormatInteger(input.neutralCurrent));

    if (g_nConnectState[device].load(std::memory_order_relaxed) == CONN_OFFLINE) {
        ShowOffline(CALIBRATION_3100_ROWS, GRID_COLUMNS - 1);
        UpdateData(false);
        return;
    }

    ComputeBands();
    const float* bands[] = {m_bands.volt, m_bands.current, m_bands.active, m_bands.reactive, m_bands.apparent};
    const auto paint = [&](int r) {
        for (int c = 1; c <= 5; ++c) PaintAgainstBand(r, c, bands[c - 1]);
    };
    for (int g = 0; g < 3; ++g) {
        const Input3100Phase& p = input.phases[g];
        WriteRow(grid, g + 1, p.vp, p.current, p.w, p.var, p.va, p.phaseAngle);
        paint(g + 1);
    }
    for (int i = 0; i < CALIBRATION_3100_FEEDERS; ++i) {
        const Feeder3100Phase& p = SwapFeeder3100Record(device, Feeder3100FirstRegister(i)).phases[0];
        WriteRow(grid, i + 4, p.voltage, p.current, p.w, p.var, p.va, p.phaseAngle);
        paint(i + 4);
    }
    grid->Refresh();
    UpdateData(false);
}

void CDlgSettingORVI3100_QUON_Sheet_CAL::OnWrite() {
    UpdateData(true);
    UpdateData(false);
    const std::string start = m_strStartNumber.toStdString(), end = m_strEndNumber.toStdString(),
                      volt = m_strVolt.toStdString(), current = m_strCurrent.toStdString(),
                      temp1 = m_strTemp1.toStdString(), temp2 = m_strTemp2.toStdString();
    const auto block = BuildCalibrationReferenceBlock({start, end, volt, current, temp1, temp2});
    g_RequestQueue[ClampDeviceIndex(m_nDevice)].PushRequest(
        MakeQuietBlockWrite(CMD_WRITE_MULTI_10K, CAL3100_REFERENCE_START, block));
}
