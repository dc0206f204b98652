#pragma once
// The "Feeder Setting  " tab of the 3600 settings view: the 72 feeder records
// (30 registers each from 20196) as rows #01 to #72 of one grid. Every edit goes
// straight into the register image; the main page's Write sends the table to the
// meter. The page redraws when reply tag 52 of its device reaches 3 (timer 9122,
// once a second). The channel cells list the meter's 72 current inputs and mark the
// ones another channel field already holds.

#include <QStringList>
#include <QTimer>
#include <array>

#include "settings/SettingPage.h"

enum : int {
    TIMER_SETTING_3600_FEEDER = 9122,  // 1000 ms: waits for reply tag 52
};

class CDlgSettingORVI3600_Sheet_Feeder : public CSettingPage {
    Q_OBJECT
public:
    static constexpr int kFeeders = 72;
    static constexpr int kRows = kFeeders + 1;
    static constexpr int kCols = 18;
    static constexpr int kChannels = 72;

    // Grid columns.
    enum : int {
        COL_WIRE = 1, COL_TYPE = 2, COL_FIRST = 3, COL_SECOND = 4, COL_TURN = 5, COL_WIRE_LENGTH = 6, COL_CH1 = 7,
        COL_CH2 = 8, COL_CH3 = 9, COL_DIR1 = 10, COL_DIR2 = 11, COL_DIR3 = 12, COL_RATED = 13, COL_STARTING = 14,
        COL_TRIP_LEVEL = 15, COL_TRIP_IG = 16, COL_TARGET_DEMAND = 17,
    };

    explicit CDlgSettingORVI3600_Sheet_Feeder(QWidget* parent = nullptr);
    ~CDlgSettingORVI3600_Sheet_Feeder() override;

    CGridCtrl* m_Grid = nullptr;  // control 1137

    void OnInitDialog() override;
    void OnTimer(int id) override;

    void RefreshFeederGrid();
    void RebuildChannelLists();
    // End-edit of a cell.
    void OnGridEndEdit(int row, int col);
    // Ctrl+C in the grid: the selected cells' texts to the clipboard, a tab between
    // the cells of a row and a line break between rows. Returns the text.
    QString CopySelectedCells() const;

    // "None", then "%02d-1", "%02d-2", "%02d-3" for modules 1 to 24.
    static const QStringList& PlainChannelList();
    // The list of one channel cell holding channel v: the channels other fields hold
    // in their "(used)" form.
    QStringList BuildChannelChoices(int v) const;
    // The channel of a chosen text: its place in the plain list, 0 when it is not
    // there or when a channel field of the table already holds it.
    int FindChannelChoice(const QString& text) const;
    // 1 when no channel field of the device's table holds channel n, else -1.
    int IsFeederChannelFree(int n) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildFeederGrid();
    void SetComboCell(int row, int col, const QStringList& list, int index);
    // The same, keeping the cell's state and colours.
    void SetChannelCell(int row, int col, const QStringList& list, int index);
    void ApplyChannelStates(int feeder, int wiring);
    std::array<bool, kChannels + 1> ChannelsInUse() const;
    QStringList ChannelChoices(const std::array<bool, kChannels + 1>& used, int v) const;

};
