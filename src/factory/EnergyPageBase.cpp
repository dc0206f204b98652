#include "factory/EnergyPageBase.h"

#include <QLabel>
#include <QPushButton>

#include "app/MainFrameAccess.h"
#include "factory/FactoryViewHost.h"
#include "platform/GridCtrl.h"

void CEnergyPageBase::OnInitDialog() {
    if (m_bInitialised) return;
    CreateEnergyControls();
    SetupGrid();
    AfterInit();
}

void CEnergyPageBase::CreateEnergyControls() {
    m_btnRefresh = new QPushButton("Refresh", this);
    m_btnRefresh->setGeometry(0, 0, EnergyDluX(32), EnergyDluY(28));
    m_btnSet = new QPushButton("SET", this);
    m_btnSet->setGeometry(0, EnergyDluY(29), EnergyDluX(32), EnergyDluY(28));
    m_fontSource = new QLabel(this);
    m_fontSource->hide();
    m_fontSource->setEnabled(false);
    m_gridEnergy = new CGridCtrl(this);
    m_gridEnergy->setObjectName("IDC_GRID_ENERGY");
    m_gridEnergy->setGeometry(EnergyDluX(35), 0, EnergyDluX(40), EnergyDluY(15));
    connect(m_btnRefresh, &QPushButton::clicked, this, [this] { OnRefresh(); });
    connect(m_btnSet, &QPushButton::clicked, this, [this] { OnSet(); });
}

void CEnergyPageBase::StyleGridFromStatic() {
    m_gridEnergy->setFont(m_fontSource->font());
    m_gridEnergy->SetFontSize(MainFrameFontSize());
    m_gridEnergy->SetGridBkColor(QColor(255, 255, 255));
}

void CEnergyPageBase::LayoutGrid(int right, int bottom) {
    if (m_bInitialised && m_gridEnergy != nullptr) ResizeControlTo(m_gridEnergy, right, bottom);
}
