#include "factory/DlgSettingORVI3600_QUON_Sheet.h"

#include <QResizeEvent>
#include <QTabWidget>

#include "app/AppGlobals.h"
#include "app/ViewKinds.h"
#include "factory/DlgSettingORVI3500_QUON_Sheet.h"
#include "platform/GridCtrl.h"
#include "factory/DlgSettingORVI3600_QUON_Sheet_CAL.h"
#include "factory/DlgDemandPages.h"
#include "factory/DlgEnergy3600.h"

CDlgSettingORVI3600_QUON_Sheet::CDlgSettingORVI3600_QUON_Sheet(QWidget* parent)
    : CDeviceView(VIEW_FACTORY_3600, parent) {
    setObjectName("CDlgSettingORVI3600_QUON_Sheet");
    OnInitialUpdate();
}

CDlgSettingORVI3600_QUON_Sheet::~CDlgSettingORVI3600_QUON_Sheet() = default;

void CDlgSettingORVI3600_QUON_Sheet::CreateCalibrationPage() {
    m_pageCalibration = new CDlgSettingORVI3600_QUON_Sheet_CAL(m_wndTab);
    m_pageCalibration->m_nDevice = m_nDevice;
    m_pageCalibration->OnInitDialog();
}

void CDlgSettingORVI3600_QUON_Sheet::CreateEnergyPage() {
    m_pageKwh = CreateEnergyPage3600(m_wndTab, m_nDevice);
}

void CDlgSettingORVI3600_QUON_Sheet::CreateExportEnergyPage() {
    // It has no tab.
    m_pageKwhExport = CreateExportEnergyPage3600(m_wndTab, m_nDevice);
    m_pageKwhExport->hide();
}

void CDlgSettingORVI3600_QUON_Sheet::CreateDemandPage() {
    m_pageDemand = CreateDemandPage3600(m_wndTab, m_nDevice);
}

void CDlgSettingORVI3600_QUON_Sheet::OnInitialUpdate() {
    if (m_bInitialised) return;
    m_wndTab = new QTabWidget(this);
    m_wndTab->setObjectName("IDC_TAB");
    m_wndTab->setTabPosition(QTabWidget::North);
    m_wndTab->setTabsClosable(false);
    m_wndTab->setDocumentMode(true);
    m_wndTab->setGeometry(rect());

    CreateCalibrationPage();
    CreateEnergyPage();
    CreateExportEnergyPage();
    CreateDemandPage();

    // The level is read once: a later login or logout leaves the tabs alone.
    if (g_nAdminLevel != LOGIN_ADMIN_LIMITED)
        m_wndTab->addTab(m_pageCalibration, TAB_3600_CALIBRATION);
    else
        m_pageCalibration->hide();  // still runs its timer, but cannot be shown
    m_wndTab->addTab(m_pageKwh, TAB_3600_KWH);
    m_wndTab->addTab(m_pageDemand, TAB_3600_DEMAND);
    m_bInitialised = 1;
    OnSize(width(), height());
}

void CDlgSettingORVI3600_QUON_Sheet::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    OnSize(event->size().width(), event->size().height());
}

void CDlgSettingORVI3600_QUON_Sheet::OnSize(int cx, int cy) {
    if (cx == 0 && cy == 0) {
        const QRect own = geometry();
        cx = own.right() + 1;
        cy = own.bottom() + 1;
    }
    if (m_wndTab == nullptr || !m_bInitialised) return;
    m_wndTab->setGeometry(0, 0, cx, cy);
    const int right = cx - 5;
    const int bottom = cy - 25;
    LayoutCalibrationPage(right, bottom);
    LayoutEnergyPage(right, bottom);
    LayoutExportEnergyPage(right, bottom);
    LayoutDemandPage(right, bottom);
}

void CDlgSettingORVI3600_QUON_Sheet::LayoutCalibrationPage(int right, int bottom) {
    if (m_pageCalibration != nullptr && m_pageCalibration->m_bInitialised)
        ResizeControlBelowTabs(m_pageCalibration->m_gridCalibration, right, bottom);
}

void CDlgSettingORVI3600_QUON_Sheet::LayoutEnergyPage(int right, int bottom) {
    if (auto* page = qobject_cast<CDlgSettingORVI3600_QUON_Sheet_KWH*>(m_pageKwh)) page->LayoutGrid(right, bottom);
}
void CDlgSettingORVI3600_QUON_Sheet::LayoutExportEnergyPage(int right, int bottom) {
    if (auto* page = qobject_cast<CDlgSettingORVI3600_QUON_Sheet_KWH_EXPORT*>(m_pageKwhExport))
        page->LayoutGrid(right, bottom);
}
void CDlgSettingORVI3600_QUON_Sheet::LayoutDemandPage(int right, int bottom) {
    if (auto* page = qobject_cast<CDlgSettingORVI3600_QUON_Sheet_Demand*>(m_pageDemand))
        if (page->m_bInitialised) page->LayoutDemandGrids(right, bottom);
}
