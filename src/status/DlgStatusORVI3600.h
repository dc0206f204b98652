#pragma once
// The live status view of one feeder of a 3600 meter: a feeder grid (number,
// wiring, occurrence and operate bits), the measurement grid with the phasor
// diagram beside it, the energy grid and the "Fundamental" grid. Once a second
// it copies the feeder's three blocks (Feeder3600Record, FeederEnergy3600Record,
// FeederFundamental3600Record; low word first) out of the register image.
//
// The feeder is g_wSelectFeeder of the device, read on every tick: feeder s for
// 1 <= s <= 72, feeder 1 for anything else. Closing the view sets the entry
// back to 0.

#include <QTimer>

#include "app/DeviceView.h"
#include "controls/Chart.h"

class CGridCtrl;

constexpr int TIMER_STATUS_3600 = 9417;
constexpr int STATUS_3600_PERIOD_MS = 1000;
constexpr int FEEDER_COUNT_3600 = 72;

class CDlgStatusORVI3600 : public CDeviceView {
    Q_OBJECT
public:
    explicit CDlgStatusORVI3600(QWidget* parent = nullptr);
    ~CDlgStatusORVI3600() override;
    bool RedrawsFromImage() const override { return true; }

    CGridCtrl* m_GridEnergy = nullptr;       // 6 x 4
    CGridCtrl* m_GridMeasure = nullptr;      // 16 x 5
    CGridCtrl* m_GridCommon = nullptr;       // 7 x 2, the feeder grid
    CGridCtrl* m_GridFundamental = nullptr;  // 6 x 5
    CChart m_Chart;                          // the phasor diagram (id 102)
    int m_bGridReady = 0;

    // Grids built, chart made, first refresh, timer started (done by the constructor).
    void OnInitialUpdate();
    void OnTimer(int id);
    void InitGrids();
    void CreateChart();
    void UpdateGrids();
    void ArrangeControls(int width);

    bool IsTimerRunning() const { return m_timer.isActive(); }

    // The feeder index shown for a selection: s - 1 for 1..72, else 0.
    static int FeederIndex(uint16_t selection);
    // The diagram kind of a wiring code.
    static int ChartKind(int wiringCode);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QTimer m_timer;
};
