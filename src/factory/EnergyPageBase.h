#pragma once
// What the energy pages of the factory views share: Refresh (1235) and SET (1236)
// at their template places, the grid 1170 right of them, the hidden static 1121
// that lends the grid its font, and the view's sizing of the grid.

#include <vector>

#include "comm/Queues.h"
#include "factory/FactoryPage.h"

class CEnergyPageBase : public CFactoryPage {
    Q_OBJECT
public:
    CGridCtrl* m_gridEnergy = nullptr;    // control 1170
    QPushButton* m_btnRefresh = nullptr;  // 1235
    QPushButton* m_btnSet = nullptr;      // 1236

    // Creates the controls, sets the grid up, then AfterInit.
    void OnInitDialog();
    // The counters from the register image into the grid.
    virtual void RefreshGrid() {}
    virtual void OnRefresh() { RefreshGrid(); }
    // SET: the page's preset, queued all or none: a queue too full for the whole
    // preset sends nothing and reports "Control Fail", so a half-queued preset
    // never reports the outcome of counters that were not sent.
    void OnSet();
    // The view's sizing: the grid keeps left and top and takes right and bottom.
    void LayoutGrid(int right, int bottom);

protected:
    explicit CEnergyPageBase(QWidget* parent, int timerId = 0) : CFactoryPage(parent, timerId) {}
    virtual void SetupGrid() = 0;
    // The preset's requests from the grid's texts, in queue order; none by default.
    virtual std::vector<RequestRecord> BuildPreset(const CGridCtrl&) const { return {}; }
    // By default the page shows the image at once and counts as initialised.
    virtual void AfterInit() {
        RefreshGrid();
        m_bInitialised = 1;
    }
    // The buttons (clicks go to OnRefresh and OnSet) and the empty grid.
    void CreateEnergyControls();
};

// The columns of the export energy grid (the 3500's export page; the 3600's page
// without a tab shows the same grid): "Number" and six counters, widths in pixels.
inline constexpr const char* EXPORT_ENERGY_HEADERS[] = {
    "Number", "Total kWh", "this month kWh", "Last Month kWh", "Total kVarh", "this month kVarh", "Last Month kVarh",
};
inline constexpr int EXPORT_ENERGY_WIDTHS[] = {75, 90, 0, 0, 90, 0, 0};
