#pragma once
// The "PHASE ORDER" page of the VDK motor-monitor setting view: which voltage and
// current input the monitor takes for each of its phases (registers 146..151), shown
// from the register image and written with one block write.

#include <QTimer>
#include <cstdint>

#include "motor/MotorPage.h"

class CGridCtrl;
class QPushButton;

constexpr int TIMER_PHASE_ORDER = 9314;
constexpr int PHASE_ORDER_PERIOD_MS = 2000;
constexpr int REG_PHASE_ORDER = 146;
constexpr int PHASE_ORDER_REGISTERS = 6;

class CDlgSettingSheetPhaseOrder : public CMotorPage {
    Q_OBJECT
public:
    explicit CDlgSettingSheetPhaseOrder(QWidget* parent = nullptr);

    CGridCtrl* m_gridPhase = nullptr;  // 1130
    QPushButton* m_btnWrite = nullptr;    // 1161 "WRITE"
    QPushButton* m_btnRefresh = nullptr;  // 1162 "REFRESH"
    uint16_t m_wPhase[PHASE_ORDER_REGISTERS] = {};  // registers 146..151 of the last refresh

    void OnInitDialog() override;
    void LayoutControls(int height, int width) override;

    // Shows registers 146..151 of the register image.
    void OnRefresh();
    // Queues the six registers from the grid.
    void OnWrite();

private:
    void DrawGrid();
    QTimer m_timer;  // ticks change nothing
};
