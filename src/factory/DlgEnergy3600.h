#pragma once
// The "kWh          " page of the 3600 factory view: the fifteen energy counters
// of each of the 72 feeders from the register image (low word first), and a
// preset of all of them in one guarded write that reports once. Also the export
// page the 3600 view creates without a tab.

#include <vector>

#include "comm/Queues.h"
#include "factory/EnergyPageBase.h"

constexpr int TIMER_EXPORT_ENERGY_3600 = 9454;

class CDlgSettingORVI3600_QUON_Sheet_KWH : public CEnergyPageBase {
    Q_OBJECT
public:
    explicit CDlgSettingORVI3600_QUON_Sheet_KWH(QWidget* parent = nullptr);
    void RefreshGrid() override;
    void OnSet() override;  // BuildEnergyPreset3600 on the page's own device

protected:
    void SetupGrid() override;
};

// The preset's requests from the grid's texts: the guard word to 6530, then 18
// writes of 120 registers from 6532, the last one with EVT_CONTROL.
std::vector<RequestRecord> BuildEnergyPreset3600(const CGridCtrl& grid);

// Never shown: the 3600 view creates it without a tab. The grid of the 3500
// export page; its buttons do nothing and its timer only clears tag 58.
class CDlgSettingORVI3600_QUON_Sheet_KWH_EXPORT : public CEnergyPageBase {
    Q_OBJECT
public:
    explicit CDlgSettingORVI3600_QUON_Sheet_KWH_EXPORT(QWidget* parent = nullptr);
    void OnTimer(int id) override;

protected:
    void SetupGrid() override;
    void AfterInit() override;
};
