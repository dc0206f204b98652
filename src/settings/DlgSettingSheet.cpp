/*
 * Hosts a main and a feeder settings page in a two-tab view, with one small subclass per meter
 * model that supplies the view kind and the two page factories. The shared constructor creates the
 * pages, gives them the device and builds the tabs; later size changes pass through OnSize to both
 * pages. RegisterSettingSheetViews makes the four sheets available by view kind.
 */
#include "settings/DlgSettingSheet.h"

#include <QResizeEvent>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

#include "app/Application.h"
#include "app/SheetPageArea.h"
#include "app/ViewKinds.h"
#include "settings/DlgSettingORVI3500_Sheet_Vasqual.h"
#include "settings/SettingPage.h"
#include "settings/SettingPages.h"
#include "controls/CtlColor.h"

CDlgSettingSheet::CDlgSettingSheet(int viewKind, PageFactory mainPage, PageFactory feederPage, QWidget* parent)
    : CDeviceView(viewKind, parent) {
    DefaultSheetCtlColor(this);
    m_pageMain = mainPage();
    m_pageFeeder = feederPage();
    // The pages know their device before any of their widgets exist.
    m_pageMain->m_nDevice = m_nDevice;
    m_pageFeeder->m_nDevice = m_nDevice;
    // Called from the constructor, this runs the base class's own steps; the body of a derived
    // sheet's constructor follows only afterwards.
    OnInitialUpdate();
}

CDlgSettingSheet::~CDlgSettingSheet() = default;

void CDlgSettingSheet::OnInitialUpdate() {
    // A second call must not build a second set of tabs.
    if (m_bLayoutReady) return;
    m_wndTab = NewViewTabs(this);
    m_wndTab->tabBar()->setExpanding(false);
    // The tab widget takes the pages over as their Qt parent, so they need no deletion here.
    m_wndTab->addTab(m_pageMain, QStringLiteral("Main Setting    "));
    m_wndTab->addTab(m_pageFeeder, QStringLiteral("Feeder Setting  "));
    m_pageMain->OnInitDialog();
    m_pageFeeder->OnInitDialog();
    m_wndTab->setCurrentIndex(0);
    m_wndTab->setGeometry(0, 0, width(), height());
    m_bLayoutReady = 1;
}

void CDlgSettingSheet::OnSize(int cx, int cy) {
    // A size of 0 by 0 stands for the view's present size.
    if (cx == 0 && cy == 0) {
        cx = width();
        cy = height();
    }
    // Resize events can arrive before the tabs exist and are dropped; OnInitialUpdate sets the
    // first size itself.
    if (!m_bLayoutReady || m_wndTab == nullptr) return;
    m_wndTab->setGeometry(0, 0, cx, cy);
    // The grids reach 5 px short of the right edge and the height below the tabs,
    // never past the tab control's page area.
    const QRect area = SheetPageArea(m_wndTab);
    // For a width of 1000 and a page area of 990, the smaller of 995 and 990 counts.
    const int right = std::min(cx - 5, area.width());
    const int bottom = std::min(cy - 25, area.height());
    // A page whose grids are not set up yet is left out.
    if (m_pageMain->m_bInit) m_pageMain->StretchToView(right, bottom);
    if (m_pageFeeder->m_bInit) m_pageFeeder->StretchToView(right, bottom);
}

void CDlgSettingSheet::resizeEvent(QResizeEvent* event) {
    CDeviceView::resizeEvent(event);
    OnSize(event->size().width(), event->size().height());
}

CDlgSettingORVI3100_Sheet::CDlgSettingORVI3100_Sheet(QWidget* parent)
    : CDlgSettingSheet(VIEW_SHEET_3100, NewDlgSettingORVI3100_Sheet_Main, NewDlgSettingORVI3100_Sheet_Feeder, parent) {}

CDlgSettingORVI3500_Sheet::CDlgSettingORVI3500_Sheet(QWidget* parent)
    : CDlgSettingSheet(VIEW_SHEET_3500, NewDlgSettingORVI3500_Sheet_Main, NewDlgSettingORVI3500_Sheet_Feeder, parent),
      m_pageVasqual(std::make_unique<CDlgSettingORVI3500_Sheet_Vasqual>()) {
    // This extra page gets the device by hand because it is not one of the two tabs; the sheet
    // owns it through the unique_ptr.
    m_pageVasqual->m_nDevice = m_nDevice;
}

CDlgSettingORVI3500_Sheet::~CDlgSettingORVI3500_Sheet() = default;

CDlgSettingORVI3512_Sheet::CDlgSettingORVI3512_Sheet(QWidget* parent)
    : CDlgSettingSheet(VIEW_SHEET_3512, NewDlgSettingORVI3500_Sheet_Main_3512, NewDlgSettingORVI3512_Sheet_Feeder,
                       parent),
      m_pageVasqual(std::make_unique<CDlgSettingORVI3500_Sheet_Vasqual>()) {
    m_pageVasqual->m_nDevice = m_nDevice;
}

CDlgSettingORVI3512_Sheet::~CDlgSettingORVI3512_Sheet() = default;

CDlgSettingORVI3600_Sheet::CDlgSettingORVI3600_Sheet(QWidget* parent)
    : CDlgSettingSheet(VIEW_SHEET_3600, NewDlgSettingORVI3600_Sheet_Main, NewDlgSettingORVI3600_Sheet_Feeder, parent) {}

void RegisterSettingSheetViews() {
    // Each factory creates its sheet only when called, without a parent.
    SetViewFactory(VIEW_SHEET_3100, [] { return new CDlgSettingORVI3100_Sheet; });
    SetViewFactory(VIEW_SHEET_3500, [] { return new CDlgSettingORVI3500_Sheet; });
    SetViewFactory(VIEW_SHEET_3512, [] { return new CDlgSettingORVI3512_Sheet; });
    SetViewFactory(VIEW_SHEET_3600, [] { return new CDlgSettingORVI3600_Sheet; });
}
