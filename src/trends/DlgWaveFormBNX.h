#pragma once
// The waveform view of the BNX motor monitors (5000 and 5200). READ queues the nine
// waveform blocks of the device (three phase currents in a low and a high range,
// three phase voltages, 80 samples each) and then the coil 7 trigger with reply
// tag 6; once the trigger is answered the nine traces are drawn in one chart,
// each around its mean. "Continuous Read" repeats the READ every 6 s while the
// device is online. The view sends nothing itself; it queues requests and reads
// the register image.

#include <QPushButton>
#include <QTimer>
#include <array>
#include <cstdint>

#include "app/DeviceView.h"

class CChartCtrl;
class QCheckBox;
class QGroupBox;
class QLabel;

constexpr int TIMER_WAVE_BNX_TAG = 9081;     // watches reply tag 6
constexpr int TIMER_WAVE_BNX_REPEAT = 9084;  // continuous read
constexpr int WAVE_BNX_TAG_PERIOD_MS = 500;
constexpr int WAVE_BNX_REPEAT_PERIOD_MS = 6000;
// A READ whose trigger is not answered within this many tag ticks (20 s) is given
// up: the view stops waiting and keeps the chart as it was.
constexpr int WAVE_BNX_WAIT_TICKS = 40;

constexpr int WAVE_BNX_TAG = 6;
constexpr int WAVE_BNX_SERIES = 9;
constexpr int WAVE_BNX_FIRST_VOLTAGE = 6;  // series 6-8: Vr, Vs, Vt
constexpr int WAVE_BNX_POINTS = 80;
constexpr int WAVE_BNX_CHART_ID = 102;
constexpr int WAVE_BNX_TRIGGER_COIL = 7;
constexpr int WAVE_BNX_FREQ_REGISTER = 69;  // 0: 60 Hz labels, else 50 Hz

// One trace: legend, first register, scale, check box and colour key ids.
struct WaveTrace {
    const char* szLegend;
    int nStart;
    float fScale;
    int nCheckId;
    int nKeyId;
};
extern const std::array<WaveTrace, WAVE_BNX_SERIES> WAVE_BNX_TRACES;

// Owner-drawn colour key of a trace: the series colour inside a 3-D frame, raised,
// or sunken while pressed.
class CWaveColourKey : public QPushButton {
    Q_OBJECT
public:
    CWaveColourKey(int id, QWidget* parent = nullptr) : QPushButton(parent), m_nId(id) {}
    const int m_nId;
    QColor m_colour;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class CDlgWaveFormBNX : public CDeviceView {
    Q_OBJECT
public:
    explicit CDlgWaveFormBNX(QWidget* parent = nullptr);
    ~CDlgWaveFormBNX() override;

    // Members exchanged with the check boxes.
    int m_bVr = 0;
    int m_bVs = 0;
    int m_bVt = 0;
    int m_bIrLow = 1;
    int m_bIsLow = 1;
    int m_bItLow = 1;
    int m_bIrHigh = 0;
    int m_bIsHigh = 0;
    int m_bItHigh = 0;
    int m_bContinuousRead = 0;

    CChartCtrl* m_Chart = nullptr;
    QPushButton* m_btnRead = nullptr;                        // 1162
    QCheckBox* m_checkContinuous = nullptr;                  // 1133
    std::array<QCheckBox*, WAVE_BNX_SERIES> m_checkTrace{};  // by series
    std::array<CWaveColourKey*, WAVE_BNX_SERIES> m_key{};    // by series

    // Copies the check boxes into the members (true) or the members into the boxes.
    void UpdateData(bool saveAndValidate);

    // Queues the nine block reads and the trigger on the view's device.
    void ReadMotorWave();
    void OnContinuousRead();
    void OnTraceCheck(int series);
    void OnTimer(int id);
    void OnChartEvent();

    void ResetMotorWaveChart();
    void DrawMotorWave();

    // The member of a series' check box.
    int& TraceMember(int series);
    bool IsWaiting() const { return m_bWaiting; }
    bool IsRepeatRunning() const { return m_repeatTimer.isActive(); }
    bool IsTagTimerRunning() const { return m_tagTimer.isActive(); }

    // Label of point i-1 (i from 1 to 80) for register 69's value.
    static QString PointLabel(int i, uint16_t frequencyRegister);

private:
    void SetupMotorWaveChart();

    QTimer m_tagTimer;
    QTimer m_repeatTimer;
    bool m_bWaiting = false;
    int m_nWaitTicks = 0;
};
