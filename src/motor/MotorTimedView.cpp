/*
 * Calls OnTimer and then NotifyRedrawn on each timer tick, and lays the controls out again after
 * each resize; the constructor only sets the interval, without starting the timer.
 */
#include "motor/MotorTimedView.h"

#include <QResizeEvent>

CMotorTimedView::CMotorTimedView(int viewKind, int timerId, int periodMs, QWidget* parent)
    : CDeviceView(viewKind, parent) {
    m_timer.setInterval(periodMs);
    // timerId is captured by value because the parameter is gone when the timer fires.
    connect(&m_timer, &QTimer::timeout, this, [this, timerId] {
        OnTimer(timerId);
        NotifyRedrawn();
    });
}

CMotorTimedView::~CMotorTimedView() { m_timer.stop(); }

void CMotorTimedView::resizeEvent(QResizeEvent* event) {
    CDeviceView::resizeEvent(event);
    ArrangeControls(event->size().width(), event->size().height());
}
