#pragma once
// The "CURRENT STATUS" page of the motor-monitor status view: measurements,
// energies and running times, the operating mode, the device status flags, the
// motor state, the leakage alarm and an information block, refreshed from the
// register image once a second (timer 9212). It sends nothing to the device.

#include <QTimer>
#include <map>
#include <vector>

#include "motor/MotorPage.h"
#include "records/RecordConverters.h"

class CGridCtrl;
class QScrollArea;

constexpr int TIMER_CURRENT_STATUS = 9212;
constexpr int CURRENT_STATUS_PERIOD_MS = 1000;

class CDlgStatusSheetMain : public CMotorPage {
    Q_OBJECT
public:
    explicit CDlgStatusSheetMain(QWidget* parent = nullptr);

    MotorStatusRecord m_Status{};      // of the last refresh
    MotorPhysicalRecord m_Physical{};  // of the last refresh

    CGridCtrl* m_gridMeasure = nullptr;       // 1128, 13 x 3
    CGridCtrl* m_gridPower = nullptr;         // 1129, 15 x 3
    CGridCtrl* m_gridMode = nullptr;          // 1138 "MODE", 5 x 2
    CGridCtrl* m_gridDeviceStatus = nullptr;  // 1130 "Device Status", 4 x 2
    CGridCtrl* m_gridMotorState = nullptr;    // 1131 "MOTOR Status", 5 x 2
    CGridCtrl* m_gridLeakage = nullptr;       // 1133 "Leakage Alarm", 2 x 2
    CGridCtrl* m_gridInfo = nullptr;          // 1132 "Information", 7 x 1

    void OnInitDialog() override;
    void LayoutControls(int height, int width) override;
    void OnTimer(int id);
    void Refresh();

    bool IsTimerRunning() const { return m_timer.isActive(); }

private:
    // Places the grids in the room the page has: side by side when it is wide
    // enough, else in two columns or one, every grid as large as its cells. What
    // is taller than the page scrolls up and down inside the page.
    void ArrangeGrids();

    QTimer m_timer;
    QScrollArea* m_scroller = nullptr;
    QWidget* m_content = nullptr;  // the grids' parent, inside m_scroller
    // Column widths each grid keeps at least (its headings and the widest value
    // it can show), set when the page is built.
    std::map<const CGridCtrl*, std::vector<int>> m_reserved;
    int m_height = -1;  // of the last layout
    int m_width = -1;
};
