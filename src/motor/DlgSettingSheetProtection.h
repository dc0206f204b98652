#pragma once
// The "PROTECTION SETUP" page of the motor-monitor setting views: the protection
// settings (registers 68..113) and, from firmware 155 on, the individual PT and CT
// ratios (418..431) in two grids, with Read, Write and six device commands. The
// page queues requests on its device's request queue and redraws from the
// register image when its reply tag 3 reads 3 (timer 9060, once a second), and as
// soon as the poll brings registers it shows (cells the user changed stay). The end
// of a cell edit puts the row's value into the register image at once; the device
// gets it only through Write. A typed value that does not fit its row is refused
// with a message and the cell shows the value it held.

#include <QTimer>

#include "motor/MotorPage.h"
#include "motor/MotorSettingRecords.h"
#include "motor/ProtectionRows.h"

class CGridCtrl;
class QPushButton;

constexpr int TIMER_PROTECTION = 9060;
constexpr int PROTECTION_PERIOD_MS = 1000;

class CDlgSettingSheetProtection : public CMotorPage {
    Q_OBJECT
public:
    explicit CDlgSettingSheetProtection(QWidget* parent = nullptr);

    CGridCtrl* m_gridBasic = nullptr;    // 1128, general settings and ratios
    CGridCtrl* m_gridProtect = nullptr;  // 1129, protection functions

    QPushButton* m_btnTestRelay = nullptr;    // 1160 "TEST RELAY"
    QPushButton* m_btnReboot = nullptr;       // 1204 "REBOOT DEVICE"
    QPushButton* m_btnResetRelay = nullptr;   // 1163 "RESET RELAY"
    QPushButton* m_btnTimeSet = nullptr;      // 1164 "TIMESET"
    QPushButton* m_btnWrite = nullptr;        // 1161 "WRITE CONFIG"
    QPushButton* m_btnRead = nullptr;         // 1162 "READ CONFIG"
    QPushButton* m_btnClearEnergy = nullptr;  // 1165 "CLEAR ENERGY"
    QPushButton* m_btnClearRunHour = nullptr; // 1166 "CLEAR RunHour"

    ProtectionBlocks m_Blocks;                    // of the last refresh
    int m_nFirmwareVersion = 0;                   // register 59: high x 100 + low
    bool m_bTenths = false;                       // durations shown from the tenths registers
    // Whether the image holds the device's individual ratio block: its read was
    // answered, or a setting file filled the protection blocks. Nothing polls the
    // block, so until then WRITE CONFIG does not send it.
    bool m_bRatioRead = false;
    bool m_bReadPending = false;                  // READ CONFIG waits for tag 3

    void OnInitDialog() override;
    void LayoutControls(int height, int width) override;

    void OnTimer(int id);
    // Redraws both grids from the register image.
    void Refresh();
    void OnRead();
    void OnWrite();
    void OnTestRelay();
    void OnReboot();
    void OnResetRelay();
    void OnTimeSet();
    void OnClearEnergy();
    void OnClearRunHour();
    // The end of an edit of a value cell.
    void OnEndLabelEdit(CGridCtrl* grid, int row, int col);

    bool IsTimerRunning() const { return m_timer.isActive(); }

private:
    void DrawGrids();
    void SetupGrid(CGridCtrl* grid, ProtectionGrid which);
    void FillGrid(CGridCtrl* grid, ProtectionGrid which);
    void SetRowEnabled(CGridCtrl* grid, int row, bool on);
    void ColourEnableCell(CGridCtrl* grid, int row);
    void ApplyRatioRule();
    void ApplyDependants(int switchRow);
    void PushCoil(int coil);
    ProtectionBlocks ImageBlocks() const;

    QTimer m_timer;
};
