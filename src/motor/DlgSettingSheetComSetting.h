#pragma once
// The "COM SETUP" page of the motor-monitor setting views: the monitor's own Modbus
// RTU/TCP settings, Ethernet addresses, module id, SNTP client and server settings
// in two editable grids, with READ and WRITE. The page redraws from the register
// image when reply tag 30 reads 3 (timer 9314, every 2 s); edits stay in the cells
// until WRITE. The domain name is shown decoded from CP949 and goes back as its
// bytes when unchanged; a unit id or port that does not fit 0..65535 refuses the
// whole WRITE with a message.

#include <QStringList>
#include <QTimer>
#include <string>

#include "motor/MotorPage.h"
#include "motor/MotorSettingRecords.h"
#include "motor/MotorSetupRows.h"

class CGridCtrl;
class QPushButton;

constexpr int TIMER_COM_SETTING = 9314;
constexpr int COM_SETTING_PERIOD_MS = 2000;

class CDlgSettingSheetComSetting : public CMotorPage {
    Q_OBJECT
public:
    explicit CDlgSettingSheetComSetting(QWidget* parent = nullptr);

    MotorComSettingRecord m_Com{};
    MotorDiagnosticSettingRecord m_Diagnostic{};
    uint16_t m_Sntp[4] = {};  // registers 142..145
    std::string m_domainBytes;  // the domain name as the device holds it (CP949 bytes)

    CGridCtrl* m_gridCom = nullptr;     // 1130
    CGridCtrl* m_gridServer = nullptr;  // 1131
    QPushButton* m_btnWrite = nullptr;  // 1161
    QPushButton* m_btnRead = nullptr;   // 1235

    QStringList m_saBaudrate, m_saModbusMode, m_saEnable, m_saSntpEnable;

    void OnInitDialog() override;
    void LayoutControls(int height, int width) override;

    void OnTimer(int id);
    void RefreshGrids();
    void OnRead();
    void OnWrite();
    void OnEndEditCom(int row, int col);

    bool IsTimerRunning() const { return m_timer.isActive(); }

private:
    void SetupGrid(CGridCtrl* grid, int rows);
    void SetChoiceCell(CGridCtrl* grid, int row, const QStringList& list, int value);

    QTimer m_timer;
};
