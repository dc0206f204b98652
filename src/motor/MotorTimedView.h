#pragma once
// A motor-monitor view that redraws from the register image on a window timer and
// lays its controls out over its whole client area on every resize.

#include <QTimer>

#include "app/DeviceView.h"

class QResizeEvent;

class CMotorTimedView : public CDeviceView {
    Q_OBJECT
public:
    ~CMotorTimedView() override;
    bool RedrawsFromImage() const override { return true; }

    virtual void OnTimer(int id) = 0;
    // Lays the controls out over a client area of cx x cy.
    virtual void ArrangeControls(int cx, int cy) = 0;

    bool IsTimerRunning() const { return m_timer.isActive(); }

protected:
    // The timer ticks OnTimer(timerId) every periodMs once the view starts it.
    CMotorTimedView(int viewKind, int timerId, int periodMs, QWidget* parent);
    void resizeEvent(QResizeEvent* event) override;

    QTimer m_timer;
};
