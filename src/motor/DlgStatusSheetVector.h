#pragma once
// The "VECTOR" page of the motor-monitor status view: the phasor diagram of the
// three voltage and three current angles (registers 1700 to 1711), redrawn every
// five seconds.

#include <QTimer>
#include <cmath>

#include "motor/MotorPage.h"

class CChart2;

constexpr int TIMER_VECTOR = 2848;
constexpr int VECTOR_PERIOD_MS = 5000;
constexpr int REG_MOTOR_ANGLES = 1700;

// The drawing angle of a current angle a (whole degrees): negative angles wrap
// once, angles above 360 lose a turn, and the 30-degree offset applies only to
// angles from 0 to 360.
constexpr int VectorCurrentAngle(int a) {
    if (a < 0) return a + 360;
    if (a <= 360) return a + 30;
    return a - 360;
}

// A device angle truncated toward zero to whole degrees. A value that is no
// number or lies far outside any angle gives 0 rather than an undefined int.
inline int VectorTruncDegrees(float degrees) {
    if (!std::isfinite(degrees) || std::fabs(degrees) > 1.0e6f) return 0;
    return static_cast<int>(degrees);
}

class CDlgStatusSheetVector : public CMotorPage {
    Q_OBJECT
public:
    explicit CDlgStatusSheetVector(QWidget* parent = nullptr);
    ~CDlgStatusSheetVector() override;

    CChart2* m_Chart = nullptr;  // the phasor diagram, created by OnInitDialog

    void OnInitDialog() override;
    void OnTimer(int id);
    void Refresh();

    bool IsTimerRunning() const { return m_timer.isActive(); }

private:
    QTimer m_timer;
};
