#pragma once
// The "Motor And Alarm Setting" page of the VDK motor-monitor setting view: the
// motor's nameplate and its two bearings (registers 350..381) in the left grid, the
// fault and alarm levels and counts (400..426) in the right grid, each written back
// with one block write. The grids are filled once from the register image; the
// manufacturer and bearing-number cells become choice cells once the process-wide
// bearing table is loaded (timer 9312 waits for it).
//
// MOTOR READ and ALARM READ read their blocks and refill their grid when the answer
// has come (tags 24 and 25, checked once a second). Nothing polls registers 418..459,
// so ALARM WRITE sends the alarm block only once it has been read; before that it
// reads it and says so. Bearing numbers are CP949 bytes: shown decoded, sent back as
// they came when unchanged. A value that does not fit its register refuses the write
// with a message naming the range.

#include <QStringList>
#include <QTimer>
#include <span>
#include <cstdint>
#include <string>

#include "motor/MotorPage.h"

class CGridCtrl;
class QPushButton;

constexpr int TIMER_BEARING_TABLE = 9312;
constexpr int BEARING_TABLE_PERIOD_MS = 1000;
constexpr int REG_MOTOR_NAMEPLATE = 350;
constexpr int MOTOR_NAMEPLATE_REGISTERS = 50;
constexpr int REG_MOTOR_ALARM = 400;
constexpr int MOTOR_ALARM_REGISTERS = 60;       // written
constexpr int MOTOR_ALARM_SHOWN_REGISTERS = 59;  // 400..458, copied when the grid is filled
constexpr int BEARING_NUMBER_REGISTERS = 8;      // 15 characters and a terminating zero
constexpr int BEARING_MFG_LISTS = 100;
constexpr int MOTOR_NAMEPLATE_TAG = 24;
constexpr int MOTOR_ALARM_TAG = 25;
constexpr int TIMER_MOTOR_ALARM_TAGS = 9313;
constexpr int MOTOR_ALARM_TAGS_PERIOD_MS = 1000;

// The bearing table, shared by every page: the manufacturers and, for manufacturer
// i, its bearing numbers in g_saBearingNum[i]. Empty, and the flag 0, until loaded.
extern QStringList g_saBearingMfg;
extern QStringList g_saBearingNum[BEARING_MFG_LISTS];
extern int g_bBearingTableLoaded;

class CDlgSettingSheetMotorAndAlarm : public CMotorPage {
    Q_OBJECT
public:
    explicit CDlgSettingSheetMotorAndAlarm(QWidget* parent = nullptr);

    CGridCtrl* m_gridMotor = nullptr;  // 1128
    CGridCtrl* m_gridAlarm = nullptr;  // 1129
    QPushButton* m_btnMotorRead = nullptr;   // 1132 "MOTOR READ"
    QPushButton* m_btnMotorWrite = nullptr;  // 1131 "MOTOR WRITE"
    QPushButton* m_btnAlarmRead = nullptr;   // 1163 "ALARM READ"
    QPushButton* m_btnAlarmWrite = nullptr;  // 1162 "ALARM WRITE"

    QStringList m_saDriveMfg, m_saDriveNum, m_saAntiDriveMfg, m_saAntiDriveNum;
    uint16_t m_wMotor[MOTOR_NAMEPLATE_REGISTERS] = {};    // 350..399 when filled
    uint16_t m_wAlarm[MOTOR_ALARM_SHOWN_REGISTERS] = {};  // 400..458 when filled
    bool m_bAlarmRead = false;  // the alarm block's read was answered

    void OnInitDialog() override;
    void LayoutControls(int height, int width) override;

    void OnTimer(int id);
    void OnEndLabelEdit(int row, int col);
    void OnMotorRead();
    void OnAlarmRead();
    void OnMotorWrite();
    void OnAlarmWrite();

    bool IsTimerRunning() const { return m_timer.isActive(); }

private:
    void DrawMotorGrid();
    void DrawAlarmGrid();
    void SetupGrid(CGridCtrl* grid, int rows);
    void FillMotorGrid();
    void FillAlarmGrid();
    void SetChoiceCell(int row, const QStringList& list);
    void FillNumbers(int mfgIndex, QStringList& numbers);
    // The block `read` reads written back (one Control event) as read but for the
    // cells of rows the user changed from what shown gave them; refusals in one message.
    void WriteChangedCells(const CGridCtrl* grid, std::span<const orvi::SettingField> rows,
                           const orvi::SettingRequest& read, std::span<const uint16_t> shown);

    int m_motorPart = -1;  // the image parts the grids show
    int m_alarmPart = -1;

    QTimer m_timer;
    QTimer m_tagTimer;
};
