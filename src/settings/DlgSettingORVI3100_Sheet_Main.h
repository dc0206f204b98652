#pragma once
// The "Main Setting    " tab of the 3100 settings view: the meter's main record
// (registers 10000-10089) in a grid of four column groups (CONFIG, TEMP CT/PT, ETC,
// COMMUNICATION), a few live values in a small status grid, and the Read and Write
// buttons for all three 3100 settings blocks (main, input and feeder table).
//
// The page redraws from the register image when reply tag 35 of its device reaches
// 3 (timer 9131, once a second) and its status grid every 300 ms (timer 9091). An
// edit changes only the device's entry of SettingCache3100; Write sends the grid's
// texts together with the input and feeder blocks held in the image.

#include <QTimer>

#include "settings/MainSetting3100.h"
#include "settings/SettingPage.h"

enum : int {
    TIMER_SETTING_3100_MAIN = 9131,    // 1000 ms: waits for reply tag 35
    TIMER_SETTING_3100_STATUS = 9091,  // 300 ms: the status grid
};

// Reply tags of the 3100 settings pages.
enum : int {
    TAG_3100_MAIN = 35,
    TAG_3100_FEEDER = 36,
};

class CDlgSettingORVI3100_Sheet_Main : public CSettingPage {
    Q_OBJECT
public:
    static constexpr int kRows = 14;
    static constexpr int kCols = 10;
    static constexpr int kFeederTableStart = 10120;
    static constexpr int kFeederTableRegs = 3960;

    explicit CDlgSettingORVI3100_Sheet_Main(QWidget* parent = nullptr);
    ~CDlgSettingORVI3100_Sheet_Main() override;

    CGridCtrl* m_GridSetting = nullptr;  // control 1221
    CGridCtrl* m_GridStatus = nullptr;   // control 1222
    QLabel* m_picture = nullptr;         // 1228, hidden

    void OnInitDialog() override;
    // Timer ticks by id (9131, 9091).
    void OnTimer(int id) override;

    void RefreshSettings();
    void RefreshStatus();
    // Begin- and end-edit of a cell of the settings grid.
    void OnGridEndEdit(int row, int col);
    void OnRead() override;
    void OnWrite() override;

private:
    void InitGrids();
    void FillDefaults();
    void SetComboCell(int row, int col, const orvi::ChoiceList& list, int index);
    void SizeColumns();

};
