#pragma once
// The "Main Setting    " tab of the 3600 settings view: the meter's main and
// configuration settings in a grid of three column groups (CONFIG, COMMUNICATION,
// CLOUD), the live device information in a second grid, and the Read, Write and
// firmware buttons.
//
// The page redraws from the register image when reply tag 51 of its device reaches
// 3 (timer 9141, once a second) and its device-information grid every 300 ms (timer
// 9091). An edit changes only the device's entries of SettingCache3600Main and
// SettingCache3600Config; Write sends the grid's texts over the blocks last read.

#include <QTimer>
#include <memory>
#include <span>
#include <string>

#include "settings/SettingPage.h"

enum : int {
    TIMER_SETTING_3600_MAIN = 9141,         // 1000 ms: waits for reply tag 51
    TIMER_SETTING_3600_DEVICE_INFO = 9091,  // 300 ms: the device-information grid
};

// Reply tags of the 3600 settings pages.
enum : int {
    TAG_3600_MAIN = 51,
    TAG_3600_FEEDER = 52,
    TAG_3600_CALIBRATION = 62,  // raised for the calibration page after tag 51
};

class CDlgSettingORVI3600_Sheet_Main : public CSettingPage {
    Q_OBJECT
public:
    static constexpr int kRows = 24;
    static constexpr int kCols = 6;
    static constexpr int kInfoRows = 19;
    static constexpr int kInfoGridWidth = 260;  // the status grid's width, wider when its texts need it
    static constexpr int kGuardRegister = 22363;

    explicit CDlgSettingORVI3600_Sheet_Main(QWidget* parent = nullptr);
    ~CDlgSettingORVI3600_Sheet_Main() override;

    CGridCtrl* m_gridMain = nullptr;     // control 1221
    CGridCtrl* m_gridInfo = nullptr;     // control 1222
    QLabel* m_picPfSign = nullptr;       // 1228, the PF sign convention chart
    QLabel* m_picNotUsed = nullptr;      // 1229, never shown

    void OnInitDialog() override;
    // Timer ticks by id (9141, 9091).
    void OnTimer(int id) override;

    void RefreshMainGrid();
    void RefreshDeviceInfoGrid();
    // Begin- and end-edit of a cell of grid 1221.
    void OnMainGridEdit(int row, int col);
    void OnMainGridClick(int row, int col);
    void OnRead() override;
    void OnWrite() override;

private:
    void BuildMainGrids();
    void FitMainGridHeader();
    // Widens the status grid to show its values whole (a long serial number); the
    // setting grid then starts 5 px after it and keeps its right edge.
    void FitInfoGridWidth();

};

namespace orvi {
// The address rule of the 3600 grid: four parts cut from the left at the dots; with
// no dot left the remaining text is taken again. Each part keeps 16 bits.
void ParseAddress3600(std::string_view text, uint16_t out[4]);
// The device-information time stamp: the PC's local time of the device seconds less
// 32,400 s, or "0000-00-00 65535:65535:65535" when that lies before 1970.
std::string DeviceTimeText3600(uint32_t seconds);
}  // namespace orvi
