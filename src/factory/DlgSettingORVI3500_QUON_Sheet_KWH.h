#pragma once
// The energy pages of the factory view of the 3500 and 3512: "Import   kWh "
// shows the import counters of the 54 feeders from the register image, "Export
// kWh " reads the export counters on request; SET on either writes a preset of
// every counter of every feeder as one guarded block write.

#include <vector>

#include "factory/EnergyPageBase.h"
#include "factory/EnergyPreset.h"

constexpr int TIMER_EXPORT_ENERGY_3500 = 9454;

// What the two pages share: the grid of 54 feeders, Refresh and SET.
class CEnergyPresetPage : public CEnergyPageBase {
    Q_OBJECT
protected:
    struct Layout {
        int nCounters;
        const char* const* headers;   // nCounters + 1 texts, "Number" first
        const int* widths;            // nCounters + 1 widths
        GuardedBlockWrite where;
    };
    CEnergyPresetPage(const Layout& layout, QWidget* parent, int timerId = 0);
    void SetupGrid() override;
    // The counters from the grid as one guarded block write.
    std::vector<RequestRecord> BuildPreset(const CGridCtrl& grid) const override;
    // Puts the counters of feeder f (1..54) into its row, "%.1f" of value / 10.
    void ShowCounters(int feeder, const uint32_t* counters);
    // The preset block in wire order, feeder 1 first.
    virtual std::vector<uint16_t> EncodeBlock(const std::vector<uint32_t>& counters) const = 0;

    const Layout m_layout;
};

class CDlgSettingORVI3500_QUON_Sheet_KWH : public CEnergyPresetPage {
    Q_OBJECT
public:
    explicit CDlgSettingORVI3500_QUON_Sheet_KWH(QWidget* parent = nullptr);
    void RefreshGrid() override;

protected:
    std::vector<uint16_t> EncodeBlock(const std::vector<uint32_t>& counters) const override;
};

class CDlgSettingORVI3500_QUON_Sheet_KWH_EXPORT : public CEnergyPresetPage {
    Q_OBJECT
public:
    explicit CDlgSettingORVI3500_QUON_Sheet_KWH_EXPORT(QWidget* parent = nullptr);
    void OnRefresh() override;
    void RefreshGrid() override;
    void OnTimer(int id) override;

protected:
    void AfterInit() override;
    std::vector<uint16_t> EncodeBlock(const std::vector<uint32_t>& counters) const override;
};
