#pragma once
// The live status view of a 3100 meter: the input or one feeder, as the tree
// chose it last (g_wSelectFeeder of the device: 0 the input, n feeder n), in a
// Name/Value grid of totals and energy counters, a grid of the three phases and
// the phasor diagram under it.
//
// The device's View Mode picks the blocks: Full reads the full measurement
// blocks, Simple the reduced blocks the meter serves in that mode. So there are
// four layouts (input and feeder, each Full and Simple). Every tick fills the
// layout shown; a change of View Mode, or between input and feeder, builds the
// other layout first. Moving from one feeder to another only changes texts.

#include <QTimer>

#include <cstdint>

#include "app/DeviceView.h"
#include "controls/Chart.h"

class CGridCtrl;

constexpr int TIMER_STATUS_3100 = 9417;
constexpr int STATUS_3100_PERIOD_MS = 1000;

class CDlgStatusORVI3100 : public CDeviceView {
    Q_OBJECT
public:
    enum Layout : int { INPUT_FULL, FEEDER_FULL, INPUT_SIMPLE, FEEDER_SIMPLE };

    explicit CDlgStatusORVI3100(QWidget* parent = nullptr);
    ~CDlgStatusORVI3100() override;
    bool RedrawsFromImage() const override { return true; }

    CGridCtrl* m_GridValues = nullptr;  // "Name", "Value" (control 1166)
    CGridCtrl* m_GridPhase = nullptr;   // a "Name"/"Value" pair per phase (control 1229)
    CChart m_Chart;                     // the phasor diagram (id 102)
    int m_bGridReady = 0;
    int m_nViewMode = 0;                // View Mode of the layout shown (0 Full, 1 Simple)
    int m_nFeeder = 0;                  // the selection the layout was made for: 0 the input

    // Chart made, first layout built and filled, timer started (the constructor
    // runs it).
    void OnInitialUpdate();
    void OnTimer(int id);
    void CreateChart();

    void LayoutInputFull() { BuildLayout(INPUT_FULL); }
    void LayoutFeederFull() { BuildLayout(FEEDER_FULL); }
    void LayoutInputSimple() { BuildLayout(INPUT_SIMPLE); }
    void LayoutFeederSimple() { BuildLayout(FEEDER_SIMPLE); }
    void FillInputFull();
    void FillFeederFull();
    void FillInputSimple();
    void FillFeederSimple();
    void ArrangeControls();

    // How many layouts have been built since the view was made.
    int LayoutBuilds() const { return m_nLayoutBuilds; }
    bool IsTimerRunning() const { return m_timer.isActive(); }

    // The feeder index (0..98) shown for a selection: s - 1 for 1..99; feeder 1
    // for anything else (0xFFFF at start), so no read leaves the feeder blocks.
    static int FeederIndex(uint16_t selection);
    // The diagram kind of a feeder: wiring code, bit 15 of register 16 ("Reverse
    // Phase") and the View Mode.
    static int FeederChartKind(int wiringCode, bool reverse, bool simple);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildLayout(Layout layout);
    void BuildAndFill(int viewMode, int selection);
    void Fill(int viewMode, int selection);
    bool HasLayout(Layout layout) const;
    int CurrentViewMode() const;

    QTimer m_timer;
    int m_nLayoutBuilds = 0;
};
