/*
 * Runs the common life of an energy page: OnInitDialog creates the controls, lets the page set up
 * its grid and finishes with AfterInit, while the buttons lead to OnRefresh and OnSet.
 */
#include "factory/EnergyPageBase.h"

#include <QLabel>
#include <QPushButton>

#include "factory/EnergyPreset.h"
#include "platform/GridCtrl.h"

void CEnergyPageBase::OnInitDialog() {
    // AfterInit sets this flag, so a second call does not create the controls again.
    if (m_bInitialised) return;
    CreateEnergyControls();
    SetupGrid();
    AfterInit();
}

void CEnergyPageBase::CreateEnergyControls() {
    CreateButtons("Refresh", m_btnRefresh, m_btnSet);
    m_gridEnergy = CreateGridRightOfButtons("IDC_GRID_ENERGY");
    connect(m_btnRefresh, &QPushButton::clicked, this, [this] { OnRefresh(); });
    connect(m_btnSet, &QPushButton::clicked, this, [this] { OnSet(); });
}

void CEnergyPageBase::OnSet() {
    if (m_gridEnergy == nullptr) return;
    const std::vector<RequestRecord> requests = BuildPreset(*m_gridEnergy);
    // An empty preset, the default, queues nothing, so SET then has no effect.
    if (!requests.empty()) QueueGuardedBlockWrite(m_nDevice, requests);
}

void CEnergyPageBase::LayoutGrid(int right, int bottom) {
    // Sizing requests that arrive before setup is complete are ignored.
    if (m_bInitialised && m_gridEnergy != nullptr) ResizeControlTo(m_gridEnergy, right, bottom);
}
