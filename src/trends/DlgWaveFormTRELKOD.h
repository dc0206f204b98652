#pragma once
// The waveform view of the Trelkod motor monitor variant. CLEAR resets its chart;
// READ resets it and draws a fixed test pattern. It asks no device for anything.
// It takes the BNX waveform view's place in the table of open views.

#include <QPushButton>

#include "app/DeviceView.h"

class CChartCtrl;

constexpr int WAVE_TRELKOD_CHART_ID = 105;
constexpr int WAVE_TRELKOD_TEST_POINTS = 5000;

class CDlgWaveFormTRELKOD : public CDeviceView {
    Q_OBJECT
public:
    explicit CDlgWaveFormTRELKOD(QWidget* parent = nullptr);

    CChartCtrl* m_Chart = nullptr;
    QPushButton* m_btnClear = nullptr;  // 1000
    QPushButton* m_btnRead = nullptr;   // 1162

    void ClearTrelkodWaveChart();
    void DrawTrelkodTestWave();
    void OnRead();
};
