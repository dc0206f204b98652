#pragma once
// The "Event History" view of a motor monitor: the last 8 protection trips with
// the phase currents at the trip (left) and the last 30 diagnostic events
// (right), both from the event block at register 460 that the monitor's poll
// list keeps current. The view queues nothing; once a second it looks at the
// image and rebuilds a list only when its ring index or mark word changed, so an
// unchanged log keeps the user's selection and scroll position.


#include "motor/MotorTimedView.h"
#include "motor/MotorEventBlock.h"

class CGridCtrl;

constexpr int TIMER_EVENTLIST_BNX = 23001;
constexpr int EVENTLIST_BNX_PERIOD_MS = 1000;
constexpr int EVENTLIST_ROW_HEIGHT = 32;
constexpr int EVENTLIST_FIRST_EVENT_ROW = 2;  // under the title and heading rows

class CDlgEventListBNX : public CMotorTimedView {
    Q_OBJECT
public:
    explicit CDlgEventListBNX(QWidget* parent = nullptr);

    CGridCtrl* m_gridProtection = nullptr;  // 1053, left
    CGridCtrl* m_gridDiagnostic = nullptr;  // 1057, right
    int m_nShownProtectionIndex = -1;
    int m_nShownProtectionMark = -1;
    int m_nShownDiagnosticIndex = -1;
    int m_nShownDiagnosticMark = -1;

    // Sets up both lists, refreshes once and starts the timer (done by the constructor).
    void OnInitialUpdate();
    void OnTimer(int id) override;
    void SetupProtectionList();
    void SetupDiagnosticList();
    void Refresh();
    void ArrangeControls(int cx, int cy) override;

};
