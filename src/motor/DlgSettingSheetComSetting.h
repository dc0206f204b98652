#pragma once
// The "COM SETUP" page of the motor-monitor setting views: the monitor's own Modbus
// RTU/TCP settings, Ethernet addresses, module id, SNTP client and server settings
// in two editable grids, with READ and WRITE. The page redraws from the register
// image when reply tag 30 reads 3 (timer 9314, every 2 s) and as soon as the poll
// brings registers it shows; edits stay in the cells until WRITE. The domain name is shown decoded from CP949 and goes back as its
// bytes when unchanged; a unit id or port that does not fit 0..65535 refuses the
// whole WRITE with a message.

#include <QTimer>
#include <array>
#include <span>
#include <string>

#include "motor/MotorPage.h"
#include "motor/MotorSettingRecords.h"
#include "motor/MotorSetupRows.h"
#include "records/SettingField.h"

class CGridCtrl;
class QPushButton;

constexpr int TIMER_COM_SETTING = 9314;
constexpr int COM_SETTING_PERIOD_MS = 2000;

// The blocks of the page as the register image holds them.
enum class ComBlock { Com, Sntp, Module, Server };
struct ComBlocks {
    MotorComSettingBlock com{};          // registers 114..131
    std::array<uint16_t, 4> sntp{};      // 142..145
    std::array<uint16_t, 1> module{};    // 388
    std::array<uint16_t, 28> server{};   // 390..417

    std::span<uint16_t> Words(ComBlock block);
    static ComBlocks OfImage(int device);
};
// The image register of a block's first word.
int ComBlockFirstRegister(ComBlock block);
// A row of a grid: its group caption and its field (its label the row's name) in
// one of the page's blocks.
struct ComRow {
    const char* group;
    ComBlock block;
    orvi::SettingField field;
};

class CDlgSettingSheetComSetting : public CMotorPage {
    Q_OBJECT
public:
    explicit CDlgSettingSheetComSetting(QWidget* parent = nullptr);

    ComBlocks m_Blocks;         // of the last refresh
    std::string m_domainBytes;  // the domain name as the device holds it (CP949 bytes)

    CGridCtrl* m_gridCom = nullptr;     // 1130
    CGridCtrl* m_gridServer = nullptr;  // 1131
    QPushButton* m_btnWrite = nullptr;  // 1161
    QPushButton* m_btnRead = nullptr;   // 1235

    void OnInitDialog() override;
    void LayoutControls(int height, int width) override;

    void OnTimer(int id);
    void RefreshGrids();
    void OnRead();
    void OnWrite();
    void OnEndEditCom(int row, int col);

    bool IsTimerRunning() const { return m_timer.isActive(); }

private:
    void DrawGrids();
    void SetupGrid(CGridCtrl* grid, int rows);
    // Calls fn(grid, r, row) for every row r of both grids.
    template <class Fn>
    void ForEachRow(Fn fn) const;

    QTimer m_timer;
};
