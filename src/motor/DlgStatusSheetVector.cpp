/*
 * Feeds the phase angles of one motor monitor to a phasor diagram. OnInitDialog creates the chart,
 * draws it once and then starts the timer, so the first picture does not wait for a tick. After
 * that a tick runs Refresh and reports the redraw; Refresh does nothing while the chart or a valid
 * device is missing.
 */
#include "motor/DlgStatusSheetVector.h"

#include "app/DeviceView.h"
#include "comm/ByteOrder.h"
#include "comm/Defs.h"
#include "comm/DeviceState.h"
#include "controls/Chart2.h"

CMotorPage* CreateVectorPage(QWidget* parent) { return new CDlgStatusSheetVector(parent); }

CDlgStatusSheetVector::CDlgStatusSheetVector(QWidget* parent) : CMotorPage(parent) {
    setObjectName("CDlgStatusSheetVector");
    m_timer.setInterval(VECTOR_PERIOD_MS);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(TIMER_VECTOR); });
}

CDlgStatusSheetVector::~CDlgStatusSheetVector() {
    m_timer.stop();
    delete m_Chart;  // the diagram window goes with the page
    m_Chart = nullptr;
}

void CDlgStatusSheetVector::OnInitDialog() {
    m_bInitialised = 1;
    m_Chart = new CChart2;
    m_Chart->Create(this, QRect(QPoint(10, 10), QPoint(509, 509)));  // 500 x 500
    for (int i = 0; i < 3; ++i) {
        m_Chart->m_nVoltAngle[i] = 0;
        m_Chart->m_nCurrAngle[i] = 0;
    }
    Refresh();
    m_timer.start();
}

void CDlgStatusSheetVector::OnTimer(int id) {
    if (id == TIMER_VECTOR) {
        Refresh();
        CDeviceView::NotifyRedrawnFrom(this);
    }
}

void CDlgStatusSheetVector::Refresh() {
    if (m_nDevice < 0 || m_nDevice >= MAX_DEVICE || m_Chart == nullptr) return;
    // Of the sixteen words copied the loop uses twelve: words 0 to 5 hold the voltage angles, 6 to
    // 11 the current angles, two words each.
    const auto block = CopyBlock<16>(m_nDevice, REG_MOTOR_ANGLES);
    for (int i = 0; i < 3; ++i) {
        const float volt = SwapWordsToFloat(block[2 * i], block[2 * i + 1]);
        const float curr = SwapWordsToFloat(block[6 + 2 * i], block[6 + 2 * i + 1]);
        m_Chart->m_nVoltAngle[i] = VectorTruncDegrees(volt);
        // Truncation comes before the offset: a current angle of 45.7 becomes 45 and is drawn at
        // 75.
        m_Chart->m_nCurrAngle[i] = VectorCurrentAngle(VectorTruncDegrees(curr));
    }
    m_Chart->update();
}
