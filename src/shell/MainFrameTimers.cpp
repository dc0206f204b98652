// The work of the main frame's timers: TX/RX lamps, result messages and reply
// tags, the motor monitors' states with the alarm pop-up, the login text, the
// meters' feeder counts, the trend samples and the wave files. Everything runs on the GUI thread, one tick at a time;
// result messages are non-modal, so no tick waits inside a nested event loop.

#include <QLabel>

#include "app/AlarmMessageBox.h"
#include "app/AppGlobals.h"
#include "shell/MainFrame.h"
#include "comm/DeviceState.h"
#include "comm/ProtocolLog.h"
#include "comm/Queues.h"
#include "platform/Clock.h"
#include "platform/DialogLayer.h"
#include "records/RecordConverters.h"
#include "trends/MotorWaveFile.h"
#include "trends/TrendRecording.h"
#include "trends/WriteFailures.h"

namespace {

// The message of a result event; null for codes that show nothing.
const char* ResultEventText(int code) {
    switch (code) {
    case EVT_CONTROL: return "Control Success";
    case EVT_PASSWORD: return "Password Change Success";
    case EVT_LOGIN: return "Login OK!";
    case EVT_LOGOUT: return "LogOut OK!";
    case EVT_CONTROL + EVT_FAIL_OFFSET: return "Control Fail";
    case EVT_PASSWORD + EVT_FAIL_OFFSET: return "Password Change Fail";
    case EVT_LOGIN + EVT_FAIL_OFFSET: return "Login Fail";
    case EVT_LOGOUT + EVT_FAIL_OFFSET: return "LogOut Fail";
    case EVT_READ: return "Read Ok";
    default: return nullptr;
    }
}

// The pop-up text of a watch state (%s: the device name); null for the others.
const char* WatchStateText(int state) {
    switch (state) {
    case WATCH_LINE: return "%1 Watch Line  ";
    case WATCH_LOAD: return "%1 Watch Load  ";
    case WATCH_ELEC_FAULT: return "%1 Electrical Fault ";
    case WATCH_MECH_FAULT: return "%1 Mechanical Fault ";
    case WATCH_ELEC_MECH_FAULT: return "%1 Elec / Mech Fault ";
    default: return nullptr;
    }
}

bool ValidTag(int tag) { return tag >= 0 && tag < MAX_TAG; }

}  // namespace

void CMainFrame::OnLampTimer() {
    const int d = g_nSelectDevice;
    if (d < 0 || d >= MAX_DEVICE) return;
    if (g_nConnectState[d].load(std::memory_order_relaxed) == CONN_OFFLINE) {
        SetLampsOff();
    } else {
        bool tx = false;
        bool rx = false;
        {
            std::lock_guard<std::mutex> lock(g_csDevice[d]);
            if (g_bTxFlag[d].load(std::memory_order_relaxed) == 1) {
                g_bTxFlag[d].store(0, std::memory_order_relaxed);
                tx = true;
            }
            if (g_bRxFlag[d].load(std::memory_order_relaxed) == 1) {
                g_bRxFlag[d].store(0, std::memory_order_relaxed);
                rx = true;
            }
        }
        if (tx) ToggleTxLamp();
        if (rx) ToggleRxLamp();
    }
    if (g_bScanIdle[d].load(std::memory_order_relaxed) == 1) SetLampsOff();
}

void CMainFrame::OnResultEventTimer() {
    for (int i = 0; i < MAX_DEVICE; ++i) {
        CommEventRecord record;
        if (g_ResultQueue[i].PopEvent(record) < 0) continue;
        if (record.nEvent == EVT_MARK) {
            // Only a slot that exists is marked.
            if (record.nDevice < MAX_DEVICE && ValidTag(record.nTag))
                g_nTagState[record.nDevice][record.nTag].store(1, std::memory_order_relaxed);
            continue;
        }
        if (const char* text = ResultEventText(record.nEvent)) orvi::ShowMessageNonModal(text, this);
    }
}

void CMainFrame::OnReplyTagTimer() {
    for (int i = 0; i < MAX_DEVICE; ++i) {
        CommEventRecord record;
        if (g_ResultQueue[i].PopTag(record) < 0) continue;
        // The record's first field is the tag; a tag beyond the table is dropped.
        const int tag = record.nEvent;
        if (ValidTag(tag)) g_nTagState[i][tag].store(3, std::memory_order_relaxed);
    }
}

void CMainFrame::OnMotorStateTimer() {
    for (int i = 0; i < MAX_DEVICE; ++i) {
        if (m_Device[i].nType != DEV_5200) continue;
        const MotorStatusRecord status = ReadRecord(SwapMotorStatusRecord, i, REG_MOTOR_STATUS);
        const MotorPhysicalFloatRecord physical = ReadRecord(SwapMotorPhysicalFloatRecord, i, REG_MOTOR_PHYSICAL);

        g_bAlarm[i] = (status.faultCode != 0 || physical.errorCondition != 0 || physical.alarmCondition != 0 ||
                       physical.warningCondition != 0)
                          ? 1
                          : 0;
        g_bDiagnosis[i] = physical.tzrCommStatus != 0 ? 1 : 0;
        const uint16_t login = ReadRegister(i, 140);
        g_bLogin[i] = (login == 1 || login == 2) ? 1 : 0;

        const int watch = (physical.deviceState >> 4) & 0x0F;
        if (const char* text = WatchStateText(watch)) {
            if (watch != g_nWatchState[i]) {
                g_nWatchState[i] = watch;
                if (g_pAlarmBox != nullptr)
                    g_pAlarmBox->ShowAlarm(QString::fromUtf8(text).arg(QString::fromStdString(ShownDeviceName(m_Device[i]))));
            }
        } else {
            g_nWatchState[i] = WATCH_NONE;
        }
    }
}

void CMainFrame::OnLoginTextTimer() {
    const int d = g_nSelectDevice;
    if (d < 0 || d >= MAX_DEVICE) {
        SetLoginText(QString());
        return;
    }
    const uint16_t login = ReadRegister(d, 140);
    const QString name = QString::fromStdString(ShownDeviceName(m_Device[d]));
    SetLoginText(name + ((login == 1 || login == 2) ? " Log ON" : " Log OFF"));
}

void CMainFrame::OnFeederCountTimer() {
    bool changed = false;
    for (int i = 0; i < MAX_DEVICE; ++i) {
        int count = 0;
        switch (m_Device[i].nType) {
        case DEV_3500:
        case DEV_3512: count = ReadRegister(i, 20122); break;
        case DEV_3100: count = ReadRegister(i, 10001); break;
        case DEV_3600: {
            const int value = ReadRegister(i, 20144);
            if (value >= 1 && value <= 72) count = value;
            break;
        }
        default: break;
        }
        if (count != 0 && count != m_nFeederCount[i]) {
            m_nFeederCount[i] = count;
            changed = true;
        }
    }
    if (changed) FillDeviceTree();
}

orvi::TrendRecorder& CMainFrame::TrendRecorder() {
    if (!m_trendRecorder) m_trendRecorder = std::make_unique<orvi::TrendRecorder>();
    return *m_trendRecorder;
}

void CMainFrame::SaveTrendsIfDue() {
    // Only the registers are copied here; the databases are written by the recorder's worker.
    for (orvi::TrendTickSample& sample :
         orvi::TakeDueTrendSamples(m_Device.data(), m_nDeviceCount, m_nFeederCount, g_LastTrendTime, orvi::Now()))
        TrendRecorder().Post(std::move(sample));
    // Failed writes of the trend databases, trend text files and wave files, each said once.
    for (const std::string& message : orvi::WriteFailures().TakeMessages())
        orvi::ShowMessageNonModal(QString::fromStdString(message), this);
    // The protocol log's failing writes, said once per cause as well.
    std::string logMessage;
    if (TakeProtocolLogMessage(logMessage)) orvi::ShowMessageNonModal(QString::fromStdString(logMessage), this);
}

void CMainFrame::SaveMotorWaveFiles(int device, std::chrono::system_clock::time_point time) {
    device = ClampDeviceIndex(device);
    orvi::SaveMotorWaveFiles(device, m_Device[device].strName, time);
}

void CMainFrame::OnWaveSaveTimer() {
    if (g_nWaveSaveState[0] != 2) return;
    g_nWaveSaveState[0] = 0;
    SaveMotorWaveFiles(0, orvi::Now());
}

bool CMainFrame::TxLampLit() const { return m_lampTx->pixmap().cacheKey() == m_hBmpTxOn.cacheKey(); }
bool CMainFrame::RxLampLit() const { return m_lampRx->pixmap().cacheKey() == m_hBmpRxOn.cacheKey(); }
