#pragma once
// The "Feeder Setting  " tab of the 3512 settings view: the 3500 feeder page cut
// down to the meter's 12 feeders and 12 CT channels, with one more column, the
// rated current. It edits the same 54-record table in the register image (records
// 13 to 54 are not shown) and refreshes on the same reply tag.

#include "settings/DlgSettingORVI3500_Sheet_Feeder.h"

class CDlgSettingORVI3512_Sheet_Feeder : public CDlgSettingORVI3500_Sheet_Feeder {
    Q_OBJECT
public:
    static constexpr int kFeeders = 12;
    static constexpr int kChannels = 12;

    explicit CDlgSettingORVI3512_Sheet_Feeder(QWidget* parent = nullptr);

    void RefreshFeederGrid() override;
    void RebuildChannelLists() override;
    QString HeaderTooltip(int col) const override;

protected:
    void BuildFeederGrid() override;
    bool EditColumn(int row, int col, orvi::FeederSetting3500Record& rec, const QString& text) override;
    const orvi::SettingField* TypedColumnField(int col) const override;
};
