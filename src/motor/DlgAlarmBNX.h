#pragma once
// The alarm view of a motor monitor: lamps for every bit of the monitor's error,
// fault, alarm and warning words (red while set, green while clear), the phase
// and ground currents and the extended error code. It reads the register image
// once a second and sends nothing to the device.


#include "motor/MotorTimedView.h"
#include "records/RecordConverters.h"

class CGridCtrl;

constexpr int TIMER_ALARM_BNX = 9212;
constexpr int ALARM_BNX_PERIOD_MS = 1000;

class CDlgAlarmBNX : public CMotorTimedView {
    Q_OBJECT
public:
    explicit CDlgAlarmBNX(QWidget* parent = nullptr);

    int m_bInitialised = 0;
    MotorStatusRecord m_Status{};
    MotorPhysicalFloatRecord m_Physical{};

    CGridCtrl* m_GridError = nullptr;     // 1128
    CGridCtrl* m_GridFault = nullptr;     // 1129
    CGridCtrl* m_GridAlarm = nullptr;     // 1130, alarm bits 0-16
    CGridCtrl* m_GridAlarm2 = nullptr;    // 1134, alarm bits 17-25
    CGridCtrl* m_GridWarning = nullptr;   // 1131
    CGridCtrl* m_GridCurrent = nullptr;   // 1133
    CGridCtrl* m_GridExtended = nullptr;  // 1132

    // Builds the grids, refreshes once and starts the timer (done by the constructor).
    void OnInitialUpdate();
    void OnTimer(int id) override;
    void Refresh();
    // Lays the grids out over a client area of cx x cy.
    void ArrangeControls(int cx, int cy) override;

};
