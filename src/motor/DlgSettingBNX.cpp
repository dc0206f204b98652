/*
 * Builds tabbed device views from a table of labels and page factories, and fits the pages to the
 * tab control. Each concrete view passes its table and options to CreatePages in its constructor.
 * The table order becomes both the tab order and the index used by Page and by the layout limit.
 * Later resizes reach the pages through OnSize.
 */
#include "motor/DlgSettingBNX.h"

#include <QResizeEvent>
#include <QTabWidget>

#include "app/SheetPageArea.h"
#include "app/ViewKinds.h"

CMotorTabView::CMotorTabView(int viewKind, QWidget* parent) : CDeviceView(viewKind, parent) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

// An index outside the built pages gives null, so callers have to test the result.
CMotorPage* CMotorTabView::Page(int index) const {
    return (index >= 0 && index < PageCount()) ? m_pages[index] : nullptr;
}

void CMotorTabView::CreatePages(const std::vector<MotorPageTab>& tabs, const Options& options) {
    m_options = options;
    m_wndTab = NewViewTabs(this);
    m_wndTab->setDocumentMode(false);
    for (const MotorPageTab& tab : tabs) {
        CMotorPage* page = tab.create(m_wndTab);
        // The device number is set before OnInitDialog so that the page's set-up can already use
        // it.
        page->m_nDevice = m_nDevice;
        page->OnInitDialog();
        m_wndTab->addTab(page, QString::fromUtf8(tab.label));
        m_pages.push_back(page);
    }
    m_wndTab->setGeometry(0, 0, width(), height());
    // Set last: resizes that arrive while pages are being added pass through OnSize without laying
    // anything out.
    m_bInitialised = 1;
}

void CMotorTabView::OnSize(int cx, int cy) {
    if (m_options.sizeFromWindowWhenEmpty && cx == 0 && cy == 0) {
        // QRect's right and bottom are position plus size minus one, so a view at (0, 0) of 800 x
        // 600 yields 799 and 599.
        cx = geometry().right();
        cy = geometry().bottom();
    }
    if (m_wndTab == nullptr || !m_bInitialised) return;
    m_wndTab->setGeometry(0, 0, cx, cy);
    const QRect page = SheetPageArea(m_wndTab);
    // A limit of 2 lays out pages 0 and 1 and skips page 2; the default limit is far above any tab
    // count here. LayoutControls takes the height first.
    for (int i = 0; i < PageCount() && i < m_options.laidOutPages; ++i)
        if (m_pages[i]->m_bInitialised) m_pages[i]->LayoutControls(page.height(), page.width());
}

void CMotorTabView::resizeEvent(QResizeEvent* event) {
    CDeviceView::resizeEvent(event);
    OnSize(event->size().width(), event->size().height());
}

CDlgSettingBNX::CDlgSettingBNX(QWidget* parent) : CMotorTabView(VIEW_SETTING_BNX, parent) {
    setObjectName("CDlgSettingBNX");
    CreatePages({{"PROTECTION SETUP ", CreateProtectionSetupPage},
                 {"DIAGNOSIS SETUP  ", CreateDiagnosisSetupPage},
                 {"COM SETUP        ", CreateComSetupPage}},
                Options{true});
}

CDlgSettingVDK::CDlgSettingVDK(QWidget* parent) : CMotorTabView(VIEW_SETTING_VDK, parent) {
    setObjectName("CDlgSettingVDK");
    CreatePages({{"PROTECTION SETUP", CreateProtectionSetupPage},
                 {"COM SETUP", CreateComSetupPage},
                 {"DiagnosticMeasurement", CreateDiagnosticMeasurementPage},
                 {"Motor And Alarm Setting", CreateMotorAndAlarmPage},
                 {"PHASE ORDER", CreatePhaseOrderPage}},
                Options{false});
}

CDlgStatusBNX::CDlgStatusBNX(QWidget* parent) : CMotorTabView(VIEW_STATUS_BNX, parent) {
    setObjectName("CDlgStatusBNX");
    CreatePages({{"CURRENT STATUS    ", CreateCurrentStatusPage},
                 {"PHYSICAL PARAMS   ", CreatePhysicalParamsPage},
                 {"VECTOR\t\t\t  ", CreateVectorPage}},
                Options{true, 2});
}
