#include "factory/FactoryViewHost.h"

#include <QResizeEvent>
#include <QTabWidget>

#include <algorithm>

#include "app/AppGlobals.h"
#include "app/SheetPageArea.h"
#include "factory/CalibrationPageBase.h"
#include "factory/DlgDemandPages.h"
#include "factory/EnergyPageBase.h"
#include "platform/GridCtrl.h"

void ResizeControlBelowTabs(QWidget* control, int right, int bottom) {
    if (control == nullptr) return;
    constexpr int top = 160;
    const QRect g = control->geometry();
    control->setGeometry(g.left(), top, std::max(0, right - g.left()), std::max(0, bottom - top));
}

namespace {

// Lays one page out; a page whose dialog initialisation has not finished is skipped.
void LayoutPage(QWidget* page, CFactoryViewHost::PageLayout layout, int right, int bottom) {
    switch (layout) {
    case CFactoryViewHost::PageLayout::Calibration:
        if (auto* p = qobject_cast<CCalibrationPageBase*>(page); p != nullptr && p->m_bInitialised)
            ResizeControlBelowTabs(p->m_gridCalibration, right, bottom);
        break;
    case CFactoryViewHost::PageLayout::Energy:
        if (auto* p = qobject_cast<CEnergyPageBase*>(page)) p->LayoutGrid(right, bottom);
        break;
    case CFactoryViewHost::PageLayout::Demand:
        if (auto* p = qobject_cast<CDemandPage*>(page); p != nullptr && p->m_bInitialised)
            p->LayoutDemandGrids(right, bottom);
        break;
    }
}

}  // namespace

CFactoryViewHost::CFactoryViewHost(int viewKind, const char* objectName, std::span<const PageSpec> pages,
                                   QWidget* parent)
    : CDeviceView(viewKind, parent), m_specs(pages) {
    setObjectName(objectName);
    OnInitialUpdate();
}

CFactoryViewHost::~CFactoryViewHost() = default;

void CFactoryViewHost::OnInitialUpdate() {
    if (m_bInitialised) return;
    m_wndTab = NewViewTabs(this);
    m_wndTab->setDocumentMode(true);
    m_wndTab->setGeometry(rect());

    for (const PageSpec& spec : m_specs) m_pages.push_back(spec.create(m_wndTab, m_nDevice));

    // The level is read once: a later login or logout leaves the tabs alone.
    const bool calibrationTab = g_nAdminLevel != LOGIN_ADMIN_LIMITED;
    for (size_t i = 0; i < m_specs.size(); ++i) {
        const PageSpec& spec = m_specs[i];
        if (spec.tab != nullptr && (calibrationTab || !spec.calibration))
            m_wndTab->addTab(m_pages[i], QString::fromLatin1(spec.tab));
        else
            m_pages[i]->hide();  // still runs its timer, but cannot be shown
    }
    m_bInitialised = 1;
    OnSize(width(), height());
}

void CFactoryViewHost::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    OnSize(event->size().width(), event->size().height());
}

void CFactoryViewHost::OnSize(int cx, int cy) {
    if (cx == 0 && cy == 0) {
        const QRect own = geometry();
        cx = own.right() + 1;
        cy = own.bottom() + 1;
    }
    if (m_wndTab == nullptr || !m_bInitialised) return;
    m_wndTab->setGeometry(0, 0, cx, cy);
    // The pages fill the tab control's page area, 5 px short of its right
    // edge. The page without a tab is laid out as well.
    const QRect page = SheetPageArea(m_wndTab);
    for (size_t i = 0; i < m_pages.size(); ++i)
        LayoutPage(m_pages[i], m_specs[i].layout, page.width() - 5, page.height());
}
