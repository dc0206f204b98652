#pragma once
// The "DiagnosticMeasurement" page of the VDK motor-monitor setting view: 56 measured
// values of the monitor's diagnosis (registers 200..311) in two read-only grids,
// redrawn from the register image once a second (timer 9212). The page queues no
// request; the device's poll refreshes the registers.

#include <QTimer>

#include "motor/DiagnosticMeasurementRecord.h"
#include "motor/MotorPage.h"

class CGridCtrl;
class QPushButton;

constexpr int TIMER_DIAG_MEASUREMENT = 9212;
constexpr int DIAG_MEASUREMENT_PERIOD_MS = 1000;

class CDlgSettingSheetDiagnosticMeasurement : public CMotorPage {
    Q_OBJECT
public:
    explicit CDlgSettingSheetDiagnosticMeasurement(QWidget* parent = nullptr);

    DiagnosticMeasurementRecord m_Measurement{};  // of the last refresh
    CGridCtrl* m_gridElectrical = nullptr;        // 1128, fields 0..27
    CGridCtrl* m_gridMechanical = nullptr;        // 1129, fields 28..55
    QPushButton* m_btnFont = nullptr;             // 1161, hidden, the grids' font

    void OnInitDialog() override;
    void LayoutControls(int height, int width) override;

    void OnTimer(int id);
    void RefreshGrids();

    bool IsTimerRunning() const { return m_timer.isActive(); }

private:
    void SetupGrid(CGridCtrl* grid, int firstField);

    QTimer m_timer;
};
