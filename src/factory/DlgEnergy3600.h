#pragma once
// The "kWh          " page of the 3600 factory view: the fifteen energy counters
// of each of the 72 feeders from the register image (low word first), and a
// preset of all of them in one guarded write that reports once. Also the export
// page the 3600 view creates without a tab.

#include "factory/EnergyPageBase.h"

class CDlgSettingORVI3600_QUON_Sheet_KWH : public CEnergyPageBase {
    Q_OBJECT
public:
    explicit CDlgSettingORVI3600_QUON_Sheet_KWH(QWidget* parent = nullptr);
    void RefreshGrid() override;

protected:
    void SetupGrid() override;
    // The guard word to 6530, then 18 writes of 120 registers from 6532, the last
    // one with EVT_CONTROL; on the page's own device.
    std::vector<RequestRecord> BuildPreset(const CGridCtrl& grid) const override;
};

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
