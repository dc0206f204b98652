#pragma once
// The "KWH         " page of the 3100 factory view: the energy counters of the
// meter's input and of its 99 feeders from the register image, and a preset of
// all of them in one guarded write that reports once.

#include "factory/EnergyPageBase.h"

class CDlgSettingORVI3100_QUON_Sheet_KWH : public CEnergyPageBase {
    Q_OBJECT
public:
    explicit CDlgSettingORVI3100_QUON_Sheet_KWH(QWidget* parent = nullptr);
    // Row 1 the input's eleven counters, rows 2.. the feeders' nine.
    void RefreshGrid() override;

protected:
    void SetupGrid() override;
    // 'w' writes of 120 registers from 8000, the last 4 registers at 9800, then
    // the guard word to the trigger with EVT_CONTROL and tag 45.
    std::vector<RequestRecord> BuildPreset(const CGridCtrl& grid) const override;
};
