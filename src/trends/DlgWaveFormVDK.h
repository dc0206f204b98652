#pragma once
// The alarm waveform search of a VDK motor monitor: lists the alarms of the device
// between two days from the alarm database and plots, per alarm, the value of the
// chosen alarm type as one point labelled with the alarm's time. A click on a point
// stores that alarm's name for the device and opens the alarm waveform view.

#include <QDate>
#include <QTimer>
#include <memory>

#include "app/DeviceView.h"

class CChartCtrl;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;

namespace orvi {
class AlarmDatabase;
}

constexpr int TIMER_ALARM_SEARCH = 9085;
constexpr int ALARM_SEARCH_PERIOD_MS = 500;
constexpr int ALARM_SEARCH_CHART_ID = 116;
constexpr int ALARM_TYPE_COUNT = 12;
extern const char* const ALARM_TYPE_NAMES[ALARM_TYPE_COUNT];

class CDlgWaveFormVDK : public CDeviceView {
    Q_OBJECT
public:
    explicit CDlgWaveFormVDK(QWidget* parent = nullptr);
    ~CDlgWaveFormVDK() override;

    // Where the alarms are read from (the Access file in "DB" unless replaced).
    void SetAlarmDatabase(std::unique_ptr<orvi::AlarmDatabase> database);

    int m_nAlarmType = 0;  // combo index; -1 for a typed text that is no item
    QDate m_dtStart;
    QDate m_dtEnd;

    CChartCtrl* m_Chart = nullptr;       // 116
    QComboBox* m_comboType = nullptr;    // 1008
    QDateEdit* m_dateStart = nullptr;    // 1011
    QDateEdit* m_dateEnd = nullptr;      // 1012
    QPushButton* m_btnSearch = nullptr;  // 1001
    QPushButton* m_btnClear = nullptr;   // 1000

    void UpdateData(bool saveAndValidate);
    void SearchAlarmWaves();
    void ResetAlarmSearchChart();
    void OnTimer(int id);
    // A chart click: what was hit and the point index.
    void OpenAlarmWaveOnClick(int hit, int point);
    bool IsTimerRunning() const { return m_timer.isActive(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateAlarmSearchChart();

    std::unique_ptr<orvi::AlarmDatabase> m_pDatabase;
    QLabel* m_placeholder = nullptr;
    QTimer m_timer;
};
