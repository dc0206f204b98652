#include "factory/DlgSettingORVI3500_QUON_Sheet.h"

#include <QResizeEvent>
#include <QTabWidget>

#include "app/AppGlobals.h"
#include "app/ViewKinds.h"
#include "factory/DlgSettingORVI3500_QUON_Sheet_CAL.h"
#include "factory/DlgSettingORVI3500_QUON_Sheet_KWH.h"
#include "factory/DlgDemandPages.h"
#include "platform/GridCtrl.h"

void ResizeControlTo(QWidget* control, int right, int bottom) {
    if (control == nullptr) return;
    const QRect g = control->geometry();
    control->setGeometry(g.left(), g.top(), std::max(0, right - g.left()), std::max(0, bottom - g.top()));
}

void ResizeControlBelowTabs(QWidget* control, int right, int bottom) {
    if (control == nullptr) return;
    constexpr int top = 160;
    const QRect g = control->geometry();
    control->setGeometry(g.left(), top, std::max(0, right - g.left()), std::max(0, bottom - top));
}

CDlgSettingORVI3500_QUON_Sheet::CDlgSettingORVI3500_QUON_Sheet(QWidget* parent)
    : CDeviceView(VIEW_FACTORY_3500, parent) {
    setObjectName("CDlgSettingORVI3500_QUON_Sheet");
    OnInitialUpdate();
}

CDlgSettingORVI3500_QUON_Sheet::~CDlgSettingORVI3500_QUON_Sheet() = default;

void CDlgSettingORVI3500_QUON_Sheet::CreateCalibrationPage() {
    m_pageCalibration = new CDlgSettingORVI3500_QUON_Sheet_CAL(m_wndTab);
    m_pageCalibration->m_nDevice = m_nDevice;
    m_pageCalibration->OnInitDialog();
}

void CDlgSettingORVI3500_QUON_Sheet::CreateImportEnergyPage() {
    m_pageKwh = new CDlgSettingORVI3500_QUON_Sheet_KWH(m_wndTab);
    m_pageKwh->m_nDevice = m_nDevice;
    m_pageKwh->OnInitDialog();
}

void CDlgSettingORVI3500_QUON_Sheet::CreateExportEnergyPage() {
    m_pageKwhExport = new CDlgSettingORVI3500_QUON_Sheet_KWH_EXPORT(m_wndTab);
    m_pageKwhExport->m_nDevice = m_nDevice;
    m_pageKwhExport->OnInitDialog();
}

void CDlgSettingORVI3500_QUON_Sheet::CreateDemandPage() {
    m_pageDemand = CreateDemandPage3500(m_wndTab, m_nDevice);
}

void CDlgSettingORVI3500_QUON_Sheet::OnInitialUpdate() {
    if (m_bInitialised) return;
    m_wndTab = new QTabWidget(this);
    m_wndTab->setObjectName("IDC_TAB");
    m_wndTab->setTabPosition(QTabWidget::North);
    m_wndTab->setTabsClosable(false);
    m_wndTab->setDocumentMode(true);
    m_wndTab->setGeometry(rect());

    CreateCalibrationPage();
    CreateImportEnergyPage();
    CreateExportEnergyPage();
    CreateDemandPage();

    // The level is read once: a later login or logout leaves the tabs alone.
    if (g_nAdminLevel != LOGIN_ADMIN_LIMITED)
        m_wndTab->addTab(m_pageCalibration, TAB_3500_CALIBRATION);
    else
        m_pageCalibration->hide();  // still runs its timer, but cannot be shown
    m_wndTab->addTab(m_pageKwh, TAB_3500_IMPORT_KWH);
    m_wndTab->addTab(m_pageKwhExport, TAB_3500_EXPORT_KWH);
    m_wndTab->addTab(m_pageDemand, TAB_3500_DEMAND);
    m_bInitialised = 1;
    OnSize(width(), height());
}

void CDlgSettingORVI3500_QUON_Sheet::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    OnSize(event->size().width(), event->size().height());
}

void CDlgSettingORVI3500_QUON_Sheet::OnSize(int cx, int cy) {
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
    LayoutImportEnergyPage(right, bottom);
    LayoutExportEnergyPage(right, bottom);
    LayoutDemandPage(right, bottom);
}

void CDlgSettingORVI3500_QUON_Sheet::LayoutCalibrationPage(int right, int bottom) {
    if (m_pageCalibration != nullptr && m_pageCalibration->m_bInitialised)
        ResizeControlBelowTabs(m_pageCalibration->m_gridCalibration, right, bottom);
}

void CDlgSettingORVI3500_QUON_Sheet::LayoutImportEnergyPage(int right, int bottom) {
    if (m_pageKwh != nullptr && m_pageKwh->m_bInitialised) ResizeControlTo(m_pageKwh->m_gridEnergy, right, bottom);
}

void CDlgSettingORVI3500_QUON_Sheet::LayoutExportEnergyPage(int right, int bottom) {
    if (m_pageKwhExport != nullptr && m_pageKwhExport->m_bInitialised)
        ResizeControlTo(m_pageKwhExport->m_gridEnergy, right, bottom);
}

void CDlgSettingORVI3500_QUON_Sheet::LayoutDemandPage(int right, int bottom) {
    if (m_pageDemand != nullptr && m_pageDemand->m_bInitialised) m_pageDemand->LayoutDemandGrids(right, bottom);
}
