#pragma once
// The "DIAGNOSIS SETUP" page of the motor-monitor setting view: the parameters of
// the monitor's diagnostic algorithm (registers 264..431) in one basic grid of 8
// key parameters or, after the administrator password, three detail grids of all
// 52. A double click on a value writes that one parameter; the commands go out as
// coil writes. The page redraws from the register image when reply tag 23 reads 3
// (timer 9312, every 2 s) and as soon as the poll brings registers it shows.

#include <QTimer>

#include "motor/MotorPage.h"
#include "motor/MotorSettingRecords.h"
#include "motor/MotorSetupRows.h"

class CGridCtrl;
class QPushButton;

constexpr int TIMER_DIAGNOSIS = 9312;
constexpr int TIMER_DIAGNOSIS_REREAD = 9315;
constexpr int DIAGNOSIS_PERIOD_MS = 2000;
constexpr int DIAGNOSIS_REREAD_MS = 3000;

class CDlgSettingSheetDiagnostic : public CMotorPage {
    Q_OBJECT
public:
    explicit CDlgSettingSheetDiagnostic(QWidget* parent = nullptr);

    int m_bDetailMode = 0;
    MotorDiagnosticSettingBlock m_Diagnostic{};  // registers 264..431 of the last refresh

    CGridCtrl* m_gridThresholds = nullptr;  // 1128
    CGridCtrl* m_gridSignal = nullptr;      // 1130
    CGridCtrl* m_gridLoadSensor = nullptr;  // 1129
    CGridCtrl* m_gridSummary = nullptr;     // 1131

    QPushButton* m_btnDetailMode = nullptr;   // 1150
    QPushButton* m_btnClearLearn = nullptr;   // 1140
    QPushButton* m_btnReboot = nullptr;       // 1204
    QPushButton* m_btnResetFactory = nullptr; // 1143
    QPushButton* m_btnGetSetting = nullptr;   // 1146
    QPushButton* m_btnCommission = nullptr;   // 1145
    QPushButton* m_btnGoIdle = nullptr;       // 1147
    QPushButton* m_btnCheck = nullptr;        // 1148
    QPushButton* m_btnResume = nullptr;       // 1149
    QPushButton* m_btnUpdate = nullptr;       // 1142
    QPushButton* m_btnLineDefault = nullptr;  // 1151
    QPushButton* m_btnInvDefault = nullptr;   // 1205
    QPushButton* m_btnInvLoad1 = nullptr;     // 1152
    QPushButton* m_btnInvLoad2 = nullptr;     // 1153
    QPushButton* m_btnPhaseOrder = nullptr;   // 1154

    void OnInitDialog() override;
    void LayoutControls(int height, int width) override;

    void OnTimer(int id);
    void RefreshGrids();
    // A double click on a cell of a grid: a value cell opens the value dialog.
    void OnValueDblClk(CGridCtrl* grid, int row, int col);
    void OnCommission();
    void OnDetailMode();
    void OnGetSetting();
    // A confirmed coil command by the button's control id.
    void OnConfirmedCommand(int control);

    bool IsRereadPending() const { return m_reread.isActive(); }
    bool IsTimerRunning() const { return m_timer.isActive(); }

private:
    void DrawGrids();
    CGridCtrl* MakeGrid(const char* name);
    void SetupGrid(CGridCtrl* grid, DiagGrid which);
    void FillGrid(CGridCtrl* grid, DiagGrid which);
    void ShowMode();
    DiagGrid WhichGrid(const CGridCtrl* grid) const;

    QTimer m_timer;
    QTimer m_reread;
};
