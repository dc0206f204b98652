#include "factory/DlgSettingORVI3100_QUON_Sheet.h"

#include <QResizeEvent>
#include <QTabWidget>

#include "app/AppGlobals.h"
#include "app/ViewKinds.h"
#include "factory/DlgSettingORVI3100_QUON_Sheet_CAL.h"
#include "factory/DlgEnergy3100.h"
#include "factory/DlgSettingORVI3500_QUON_Sheet.h"
#include "platform/GridCtrl.h"

CDlgSettingORVI3100_QUON_Sheet::CDlgSettingORVI3100_QUON_Sheet(QWidget* parent)
    : CDeviceView(VIEW_FACTORY_3100, parent) {
    setObjectName("CDlgSettingORVI3100_QUON_Sheet");
    OnInitialUpdate();
}

CDlgSettingORVI3100_QUON_Sheet::~CDlgSettingORVI3100_QUON_Sheet() = default;

void CDlgSettingORVI3100_QUON_Sheet::CreateCalibrationPage() {
    m_pageCalibration = new CDlgSettingORVI3100_QUON_Sheet_CAL(m_wndTab);
    m_pageCalibration->m_nDevice = m_nDevice;
    m_pageCalibration->OnInitDialog();
}

void CDlgSettingORVI3100_QUON_Sheet::CreateEnergyPage() {
    m_pageKwh = CreateEnergyPage3100(m_wndTab, m_nDevice);
}

void CDlgSettingORVI3100_QUON_Sheet::OnInitialUpdate() {
    if (m_bInitialised) return;
    m_wndTab = new QTabWidget(this);
    m_wndTab->setObjectName("IDC_TAB");
    m_wndTab->setTabPosition(QTabWidget::North);
    m_wndTab->setTabsClosable(false);
    m_wndTab->setDocumentMode(true);
    m_wndTab->setGeometry(rect());

    CreateCalibrationPage();
    CreateEnergyPage();

    // The level is read once: a later login or logout leaves the tabs alone.
    if (g_nAdminLevel != LOGIN_ADMIN_LIMITED)
        m_wndTab->addTab(m_pageCalibration, TAB_3100_CALIBRATION);
    else
        m_pageCalibration->hide();  // still runs its timer, but cannot be shown
    m_wndTab->addTab(m_pageKwh, TAB_3100_KWH);
    m_bInitialised = 1;
    OnSize(width(), height());
}

void CDlgSettingORVI3100_QUON_Sheet::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    OnSize(event->size().width(), event->size().height());
}

void CDlgSettingORVI3100_QUON_Sheet::OnSize(int cx, int cy) {
    if (cx == 0 && cy == 0) {
        const QRect own = geometry();
        cx = own.right() + 1;
        cy = own.bottom() + 1;
    }
    if (m_wndTab == nullptr || !m_bInitialised) return;
    m_wndTab->setGeometry(0, 0, cx, cy);
    LayoutCalibrationPage(cx - 5, cy - 25);
    LayoutEnergyPage(cx - 5, cy - 25);
}

void CDlgSettingORVI3100_QUON_Sheet::LayoutCalibrationPage(int right, int bottom) {
    if (m_pageCalibration != nullptr && m_pageCalibration->m_bInitialised)
        ResizeControlBelowTabs(m_pageCalibration->m_gridCalibration, right, bottom);
}

void CDlgSettingORVI3100_QUON_Sheet::LayoutEnergyPage(int right, int bottom) {
    if (auto* page = qobject_cast<CDlgSettingORVI3100_QUON_Sheet_KWH*>(m_pageKwh)) page->LayoutGrid(right, bottom);
}
