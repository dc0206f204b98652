#pragma once
// The "KWH         " page of the 3100 factory view: the energy counters of the
// meter's input and of its 99 feeders from the register image, and a preset of
// all of them in one guarded write that reports once.

#include <vector>

#include "comm/Queues.h"
#include "factory/EnergyPageBase.h"

constexpr int ENERGY_3100_TRIGGER_TAG = 45;

class CDlgSettingORVI3100_QUON_Sheet_KWH : public CEnergyPageBase {
    Q_OBJECT
public:
    explicit CDlgSettingORVI3100_QUON_Sheet_KWH(QWidget* parent = nullptr);
    // Row 1 the input's eleven counters, rows 2.. the feeders' nine.
    void RefreshGrid() override;
    // The preset of BuildEnergyPreset3100, all or none.
    void OnSet() override;

protected:
    void SetupGrid() override;
};

// The preset's requests from the grid's texts: 'w' writes of 120 registers from
// 8000, the last 4 registers at 9800, then the guard word to the trigger with
// EVT_CONTROL and tag 45.
std::vector<RequestRecord> BuildEnergyPreset3100(const CGridCtrl& grid);
