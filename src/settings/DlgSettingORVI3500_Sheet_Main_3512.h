#pragma once
// The "Main Setting    " tab of the 3512 settings view. It is the 3500 main page
// with a fifth column group, " WIFI", without the channel, DO and temperature rows,
// with at most 12 feeders, the Mac Address as four decimal octets, a status grid of
// three rows, and a Write that builds the settings part from zeros and the grid.

#include <string>

#include "settings/DlgSettingORVI3500_Sheet_Main.h"

class CDlgSettingORVI3500_Sheet_Main_3512 : public CDlgSettingORVI3500_Sheet_Main {
    Q_OBJECT
public:
    static constexpr int kCols = 11;
    static constexpr int kMaxFeeders = 12;

    explicit CDlgSettingORVI3500_Sheet_Main_3512(QWidget* parent = nullptr);

    void OnGridEdit(int row, int col) override;

    void ApplyWifiMode(int mode);
    void ApplyWifiDhcp(int dhcp);

protected:
    void ApplyDhcpRule() override;
    void ApplyRowRules() override;
    QString SpecialCellText(const MainSettingCell& cell, const orvi::SettingBlock3500Main& settings) const override;
    void CollectWriteBlocks(orvi::SettingBlock3500Names& names, orvi::SettingBlock3500Main& settings) const override;
};
