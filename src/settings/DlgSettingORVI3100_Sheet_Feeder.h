#pragma once
// The "Feeder Setting  " tab of the 3100 settings view: the input record
// (registers 10090-10119) as the "INPUT" row and the 99 feeder records (40 registers
// each from 10120) as rows #01 to #99 of one grid. Every edit goes straight into the
// register image; the main page's Write sends the blocks to the meter. The page
// redraws when reply tag 36 of its device reaches 3 (timer 9132, once a second).

#include <QTimer>

#include "settings/SettingPage.h"

enum : int {
    TIMER_SETTING_3100_FEEDER = 9132,  // 1000 ms: waits for reply tag 36
};

// A cell that takes no input: read-only and drawn like a fixed cell, on grey.
void DisableGridCell(CGridCtrl* grid, int row, int col);
// Opens a cell again for input, on white (it keeps its fixed-cell look).
void EnableGridCell(CGridCtrl* grid, int row, int col);

class CDlgSettingORVI3100_Sheet_Feeder : public CSettingPage {
    Q_OBJECT
public:
    static constexpr int kRows = 101;
    static constexpr int kCols = 17;
    static constexpr int kFeeders = 99;
    static constexpr int kFeederRegs = 40;
    static constexpr int kFeederStart = 10120;
    static constexpr int kInputStart = 10090;

    // Grid columns.
    enum : int {
        COL_WIRE = 1, COL_TYPE = 2, COL_CT1 = 3, COL_CT2 = 4, COL_TURN = 5, COL_WIRE_LENGTH = 6, COL_CH1 = 7,
        COL_CH2 = 8, COL_CH3 = 9, COL_STARTING = 10, COL_OC_LEVEL = 11, COL_ALARM_USE = 12, COL_DO_ID = 13,
        COL_DO_POINT = 14, COL_LED_X = 15, COL_LED_Y = 16,
    };
    // Offsets in a feeder record.
    enum : int {
        F_WIRE = 0, F_CT1 = 1, F_CH1 = 2, F_CH2 = 3, F_CH3 = 4, F_STARTING = 5, F_OC_LEVEL = 6, F_LED_X = 8,
        F_LED_Y = 9, F_ALARM_USE = 10, F_CT2 = 11, F_TURN = 12, F_CT_TYPE = 13, F_WIRE_LENGTH = 14, F_DO_ID = 28,
        F_DO_POINT = 29,
    };

    explicit CDlgSettingORVI3100_Sheet_Feeder(QWidget* parent = nullptr);
    ~CDlgSettingORVI3100_Sheet_Feeder() override;

    CGridCtrl* m_Grid = nullptr;  // control 1137

    void OnInitDialog() override;
    void OnTimer(int id) override;

    void RefreshFeederGrid();
    // End-edit of a cell.
    void OnGridEndEdit(int row, int col);

    // First register of feeder i (1..99).
    static constexpr int FeederRegister(int i) { return kFeederStart + kFeederRegs * (i - 1); }

private:
    void InitFeederGrid();
    // Opens or closes the channel cells of a grid row for a wiring index; with
    // zeroDisabled the closed ones show "0".
    void ApplyWiring(int row, int wiring, bool zeroDisabled);
    void ApplyAlarmUse(int row, bool use);

};
