#pragma once
// The voltage view of a 3600 meter: the supply voltages (Voltage3600Record,
// registers 0 to 49, and the fundamental voltages at 8692) in one grid, the sag
// and swell time stamps (11580 to 11591) in a second grid below it. It concerns
// the whole meter; closing it sets the device's g_wSelectFeeder back to 0.

#include <QTimer>

#include "app/DeviceView.h"

class CGridCtrl;

constexpr int TIMER_VOLTAGE_3600 = 9471;
constexpr int VOLTAGE_3600_PERIOD_MS = 1000;

class CDlgVoltageORVI3600 : public CDeviceView {
    Q_OBJECT
public:
    explicit CDlgVoltageORVI3600(QWidget* parent = nullptr);
    ~CDlgVoltageORVI3600() override;
    bool RedrawsFromImage() const override { return true; }

    CGridCtrl* m_GridVoltage = nullptr;  // 6 x 6
    CGridCtrl* m_GridEvents = nullptr;   // 2 x 2, no fixed row
    int m_bGridReady = 0;

    // Grids built, first refresh, timer started (done by the constructor).
    void OnInitialUpdate();
    // Every timer message refreshes the view.
    void OnTimer(int id);
    void InitGrids();
    void UpdateGrids();
    void ArrangeControls(int width, int height);

    bool IsTimerRunning() const { return m_timer.isActive(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QTimer m_timer;
};
