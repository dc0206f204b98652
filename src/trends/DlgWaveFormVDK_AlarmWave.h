#pragma once
// The waveform files of one alarm of a VDK motor monitor in four charts (2 x 2).
// Each chart's combo box picks the kind of capture; the chart then shows that
// kind's file for the alarm named in g_strAlarmWaveFile. A click on a chart
// enlarges it; a double-click on the view brings back the four charts.

#include <QRect>
#include <array>
#include <string>

#include "app/DeviceView.h"

class CChartCtrl;
class QComboBox;

constexpr int ALARM_WAVE_CHARTS = 4;
constexpr std::array<int, ALARM_WAVE_CHARTS> ALARM_WAVE_CHART_IDS{112, 113, 114, 115};
constexpr std::array<int, ALARM_WAVE_CHARTS> ALARM_WAVE_COMBO_IDS{1126, 1009, 1010, 1011};
extern const char* const ALARM_WAVE_KIND_NAMES[14];

class CDlgWaveFormVDK_AlarmWave : public CDeviceView {
    Q_OBJECT
public:
    explicit CDlgWaveFormVDK_AlarmWave(QWidget* parent = nullptr);
    ~CDlgWaveFormVDK_AlarmWave() override;

    std::array<CChartCtrl*, ALARM_WAVE_CHARTS> m_Chart{};
    std::array<QComboBox*, ALARM_WAVE_CHARTS> m_comboKind{};
    std::array<int, ALARM_WAVE_CHARTS> m_nChartKind{};

    void UpdateData(bool saveAndValidate);
    // A kind chosen in the combo box of chart c (0..3).
    void OnAlarmWaveKindChange(int c);
    void LoadAlarmWaveChart(int c, int kind);
    // A click event on chart c: what was hit.
    void OnAlarmWaveChartEvent(int c, int hit);
    void ZoomAlarmWaveChart(int c);
    void LayoutAlarmWaveCharts(int cx, int cy);
    void RestoreAlarmWaveLayout();

    // The device's name as the device list holds it (the folder of its files).
    std::string DeviceName() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void CreateAlarmWaveChart(int c);
    void SetupAlarmWaveChart(int c);
};
