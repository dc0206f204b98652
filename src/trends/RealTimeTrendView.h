#pragma once
// The four-panel real-time trend view of the meters. Each panel plots one chosen
// quantity of up to ten chosen feeders (on the 3100 also the incoming side,
// INPUT), one point per panel tick, read from the device's slot of the register
// image, and appends the tick's line to the panel's hourly trend text file. The
// view queues no request: the device's poll list keeps the registers up to date.
//
// CDlgWaveFormORVI3500 (3500/3512), CDlgWaveFormORVI3600 and CDlgWaveFormORVI3100
// are this view with their own kind, timers, feeders and quantity list. Nothing
// is saved: a view opened again starts from the defaults.

#include <QDialog>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/DeviceView.h"
#include "trends/TrendQuantities.h"

class CChartCtrl;
class QCheckBox;
class QComboBox;
class QPushButton;

constexpr int TREND_PANELS = 4;
constexpr int TREND_SERIES = 10;      // series of a panel, fields of a file line
constexpr int TREND_MAX_SELECTION = 10;
constexpr int TREND_SPANS = 5;        // "5Min", "10Min", "30Min", "1Hour", "1Day"
constexpr int TREND_FAST_PERIOD_MS = 1000;   // span "5Min"
constexpr int TREND_SLOW_PERIOD_MS = 5000;   // every other span, and the folder check

// Timers of the 3500/3512 and 3600 views, and of the 3100 view.
constexpr int TIMER_TREND_FOLDER_3500 = 9089;
constexpr int TIMER_TREND_PANEL_3500 = 9183;  // 9183..9186, panels 1..4
constexpr int TIMER_TREND_FOLDER_3100 = 9086;
constexpr int TIMER_TREND_PANEL_3100 = 9093;  // 9093..9096

// "WaveForm Select": the span and the feeders (and INPUT, on the 3100) of one panel.
class CTrendSelectDialog : public QDialog {
    Q_OBJECT
public:
    CTrendSelectDialog(int feeders, bool hasInput, QWidget* parent = nullptr);

    // Data exchanged with the view.
    std::vector<int32_t> m_nCheck;  // one state per feeder
    int32_t m_nInput = 0;
    int32_t m_nSpan = 1;

    QComboBox* m_comboSpan = nullptr;                  // 1008
    QCheckBox* m_checkInput = nullptr;                 // "#INPUT", 3100 only
    std::vector<QCheckBox*> m_checkFeeder;             // "#1 Feeder" ...

    // Shows the data in the controls.
    void LoadControls();
    // OK: reads the controls; more than ten checked (INPUT counted) shows
    // "Selection count Error." and stays open, else closes with OK.
    void OnOK();
};

class CDlgWaveFormORVI3500_SELECT : public CTrendSelectDialog {
public:
    explicit CDlgWaveFormORVI3500_SELECT(QWidget* parent = nullptr)
        : CTrendSelectDialog(orvi::TREND_FEEDERS_3500, false, parent) {}
};

class CDlgWaveFormORVI3100_SELECT : public CTrendSelectDialog {
public:
    explicit CDlgWaveFormORVI3100_SELECT(QWidget* parent = nullptr)
        : CTrendSelectDialog(orvi::TREND_FEEDERS_3100, true, parent) {}
};

struct TrendViewConfig {
    int viewKind;
    orvi::TrendMeter meter;
    int feeders;
    bool hasInput;
    int folderTimer;
    int firstPanelTimer;
    std::array<int, TREND_PANELS> quantities;  // at opening
};

class CRealTimeTrendView : public CDeviceView {
    Q_OBJECT
public:
    struct TrendPanel {
        CChartCtrl* chart = nullptr;    // 112..115
        QComboBox* combo = nullptr;     // 1126, 1009, 1010, 1011
        QPushButton* select = nullptr;  // 1171..1174, "..."
        QTimer timer;
    };

    explicit CRealTimeTrendView(const TrendViewConfig& config, QWidget* parent = nullptr);
    ~CRealTimeTrendView() override;
    bool RedrawsFromImage() const override { return true; }

    const TrendViewConfig m_config;
    std::array<TrendPanel, TREND_PANELS> m_Panel;
    std::array<int32_t, TREND_PANELS> m_nQuantity{};
    std::array<int32_t, TREND_PANELS> m_bSelectInput{};
    std::array<std::vector<int32_t>, TREND_PANELS> m_bSelect;
    std::array<uint16_t, TREND_SPANS> m_nSpanPoints{5000, 5000, 5000, 5000, 17280};
    std::array<int32_t, TREND_PANELS> m_nSpan{};

    // Runs the selection dialog; true on OK. Tests replace it to drive the dialog.
    std::function<bool(CTrendSelectDialog&)> m_runSelectDialog;

    // Panels are numbered 0..3 here (files and controls say 1..4).
    void OnTimer(int id);
    void EnsureTrendFolder();
    void AppendTrendPoint(int panel);
    void SetPanelSpan(int panel);
    void SetupPanelLegend(int panel);
    void OnSelectPanel(int panel);
    void OnQuantityChange(int panel);
    void OnTrendChartEvent(int panel, int hit);
    void LayoutPanels(int width, int height);
    // The combo boxes' list indexes into m_nQuantity (-1 for a typed text that is
    // no item), shown again.
    void ReadQuantities();

    int PanelTimerId(int panel) const { return m_config.firstPanelTimer + panel; }
    int PanelPeriod(int panel) const { return m_Panel[panel].timer.interval(); }
    bool TimersRunning() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    std::unique_ptr<CTrendSelectDialog> MakeSelectDialog();
    QTimer m_folderTimer;
};

class CDlgWaveFormORVI3500 : public CRealTimeTrendView {
public:
    explicit CDlgWaveFormORVI3500(QWidget* parent = nullptr);
};

class CDlgWaveFormORVI3600 : public CRealTimeTrendView {
public:
    explicit CDlgWaveFormORVI3600(QWidget* parent = nullptr);
};

class CDlgWaveFormORVI3100 : public CRealTimeTrendView {
public:
    explicit CDlgWaveFormORVI3100(QWidget* parent = nullptr);
};
