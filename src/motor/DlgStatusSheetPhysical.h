#pragma once
// The "PHYSICAL PARAMS" page of the motor-monitor status view: the results of
// the monitor's diagnosis algorithm from the diagnosis block (registers 160 to
// 263). READ asks the monitor to recompute them (coil 17 on) and shows the block
// again three seconds later; otherwise the page only refreshes when it is built.

#include <QTimer>

#include "motor/MotorPage.h"
#include "records/RecordConverters.h"

class CGridCtrl;
class QPushButton;

constexpr int TIMER_PHYSICAL_READ = 9212;
constexpr int PHYSICAL_READ_WAIT_MS = 3000;
constexpr int COIL_PHYSICAL_READ = 17;

class CDlgStatusSheetPhysical : public CMotorPage {
    Q_OBJECT
public:
    explicit CDlgStatusSheetPhysical(QWidget* parent = nullptr);

    MotorPhysicalFloatRecord m_Physical{};  // of the last refresh

    CGridCtrl* m_grid1 = nullptr;      // 1128, 16 x 2
    CGridCtrl* m_grid2 = nullptr;      // 1129, 17 x 2
    QPushButton* m_btnRead = nullptr;  // 1162 "READ"

    void OnInitDialog() override;
    void LayoutControls(int height, int width) override;
    void OnTimer(int id);
    void OnBnClickedRead();
    void Refresh();

    bool IsReadWaitRunning() const { return m_readTimer.isActive(); }

private:
    QTimer m_readTimer;
    int m_nLayoutHeight = -1;  // the height of the last layout, -1 before the first
};
