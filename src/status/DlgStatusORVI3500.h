#pragma once
// The live status view of one feeder of a 3500 or 3512 meter (view kind 16): a
// Name/Value grid with the feeder's totals, demand, energy and state bits, a phase
// grid with one Name/Value pair per phase and a phasor diagram; for the ZCT
// wirings (codes 9, 10, 11) a small leakage grid and the leakage diagram instead.
//
// The feeder is the one chosen last in the tree for the device (g_wSelectFeeder),
// read again on every tick; closing the view sets that choice back to 0. The view
// reads the register image only.

#include <QTimer>

#include "app/DeviceView.h"
#include "controls/Chart.h"

class CGridCtrl;

constexpr int TIMER_STATUS_3500 = 9417;
constexpr int STATUS_3500_PERIOD_MS = 1000;
// Largest feeder selection the view shows as chosen; 0 and anything above show feeder 1.
constexpr int STATUS_3500_FEEDER_LIMIT = 54;

class CDlgStatusORVI3500 : public CDeviceView {
    Q_OBJECT
public:
    explicit CDlgStatusORVI3500(QWidget* parent = nullptr);
    ~CDlgStatusORVI3500() override;
    bool RedrawsFromImage() const override { return true; }

    CGridCtrl* m_GridValues = nullptr;  // control 1166
    CGridCtrl* m_GridPhase = nullptr;   // control 1229
    CGridCtrl* m_GridZct = nullptr;     // control 1231
    CChart m_Chart;                     // id 102, normal layout
    CChart m_ChartZct;                  // id 109, ZCT layout
    int m_bGridReady = 0;

    // The feeder index (0-based) shown for a selection.
    static int FeederIndexOf(uint16_t selection);

    void OnInitialUpdate();
    void OnTimer(int id);
    void InitGrids();
    void CreateCharts();
    void UpdateGrids();
    void ArrangeControls(int width);

    int FeederIndex() const { return m_nFeeder; }
    bool IsZctLayout() const { return m_bZct; }
    bool IsTimerRunning() const { return m_timer.isActive(); }
    int TimerInterval() const { return m_timer.interval(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_nFeeder = 0;
    bool m_bZct = false;
    QTimer m_timer;
};
