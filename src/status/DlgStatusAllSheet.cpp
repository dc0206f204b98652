/*
 * Builds a tabbed status view for each of four meter models. The base constructor makes only the
 * empty tab control; a model's constructor then passes its list of tab texts and page makers to
 * CreatePages, which also fills the page list that Page reads. RegisterStatusAllViews stores one
 * maker function per view kind, so a sheet comes into being when its kind is asked for.
 */
#include "status/DlgStatusAllSheet.h"

#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/Application.h"
#include "app/MainFrameAccess.h"
#include "app/ViewKinds.h"
#include "controls/CtlColor.h"
#include "status/StatusAllPage.h"
#include "status/StatusAllPages.h"

CDlgStatusAllSheet::CDlgStatusAllSheet(int viewKind, QWidget* parent) : CDeviceView(viewKind, parent) {
    DefaultSheetCtlColor(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_wndTab = NewViewTabs(this);
    // Tabs keep the width of their text instead of stretching, and scroll buttons appear when
    // seven of them don't fit the view.
    m_wndTab->setUsesScrollButtons(true);
    m_wndTab->tabBar()->setExpanding(false);
    layout->addWidget(m_wndTab);
}

CDlgStatusAllSheet::~CDlgStatusAllSheet() = default;

// The test for a negative index comes before the cast, which would turn -1 into a huge unsigned
// number. An index out of range gives nullptr.
CStatusAllPage* CDlgStatusAllSheet::Page(int index) const {
    return index >= 0 && index < PageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

void CDlgStatusAllSheet::CreatePages(const std::vector<StatusAllTab>& tabs) {
    for (const StatusAllTab& tab : tabs) {
        CStatusAllPage* page = tab.create();
        // A maker that returns nullptr gets neither a tab nor an entry, so tab i and m_pages[i]
        // stay the same page.
        if (page == nullptr) continue;
        // The device has to be set before OnInitDialog, where the page builds itself. addTab hands
        // the page to the tab control, so m_pages only refers to it and deletes nothing.
        page->m_nDevice = m_nDevice;
        m_wndTab->addTab(page, QString::fromLatin1(tab.text));
        m_pages.push_back(page);
        page->OnInitDialog();
    }
    if (m_wndTab->count() > 0) m_wndTab->setCurrentIndex(0);
}

// The base class is constructed first, so m_nDevice can already be used to read the View Mode
// here.
CDlgStatusAllORVI3100_Sheet::CDlgStatusAllORVI3100_Sheet(QWidget* parent)
    : CDlgStatusAllSheet(VIEW_STATUSALL_3100, parent), m_nViewMode(MainFrameViewMode(m_nDevice)) {
    std::vector<StatusAllTab> tabs = {
        {"Status All    ", NewDlgStatusAllORVI3100_SheetAll},
        {"Status Simple ", NewDlgStatusAllORVI3100_SheetSimple},
        {"Status Total  ", NewDlgStatusAllORVI3100_SheetTotal},
        {"Status A / AB ", NewDlgStatusAllORVI3100_SheetR},
        {"Status B / CA ", NewDlgStatusAllORVI3100_SheetS},
        {"Status C / BC ", NewDlgStatusAllORVI3100_SheetT},
    };
    // Only the value 1 adds the seventh tab.
    if (m_nViewMode == 1) tabs.push_back({"Simple Data   ", NewDlgStatusAllORVI3100_SheetSimpleTobrel});
    CreatePages(tabs);
}

CDlgStatusAllORVI3500_Sheet::CDlgStatusAllORVI3500_Sheet(QWidget* parent)
    : CDlgStatusAllSheet(VIEW_STATUSALL_3500, parent) {
    CreatePages({
        {"Status All    ", NewDlgStatusAllORVI3500_SheetAll},
        {"Status Simple ", NewDlgStatusAllORVI3500_SheetSimple},
        {"Status Total  ", NewDlgStatusAllORVI3500_SheetTotal},
        {"Status L1 / L12 ", NewDlgStatusAllORVI3500_SheetR},
        {"Status L2 / L31 ", NewDlgStatusAllORVI3500_SheetS},
        {"Status L3 / L23 ", NewDlgStatusAllORVI3500_SheetT},
        {"Status Min Max", NewDlgStatusAllORVI3500_SheetMinMax},
    });
}

CDlgStatusAllORVI3512_Sheet::CDlgStatusAllORVI3512_Sheet(QWidget* parent)
    : CDlgStatusAllSheet(VIEW_STATUSALL_3512, parent) {
    // The last tab uses the 3500's Min Max page, so a change to that page shows in both sheets.
    CreatePages({
        {"Status All    ", NewDlgStatusAllORVI3512_SheetAll},
        {"Status Simple ", NewDlgStatusAllORVI3512_SheetSimple},
        {"Status Total  ", NewDlgStatusAllORVI3512_SheetTotal},
        {"Status L1 / L12 ", NewDlgStatusAllORVI3512_SheetR},
        {"Status L2 / L31 ", NewDlgStatusAllORVI3512_SheetS},
        {"Status L3 / L23 ", NewDlgStatusAllORVI3512_SheetT},
        {"Status Min Max", NewDlgStatusAllORVI3500_SheetMinMax},
    });
}

CDlgStatusAllORVI3600_Sheet::CDlgStatusAllORVI3600_Sheet(QWidget* parent)
    : CDlgStatusAllSheet(VIEW_STATUSALL_3600, parent) {
    CreatePages({
        {"Status All    ", NewDlgStatusAllORVI3600_SheetAll},
    });
}

// Has to run before the first of these views is opened by its kind. Each call of a stored function
// makes a new sheet without a parent.
void RegisterStatusAllViews() {
    SetViewFactory(VIEW_STATUSALL_3100, [] { return new CDlgStatusAllORVI3100_Sheet; });
    SetViewFactory(VIEW_STATUSALL_3500, [] { return new CDlgStatusAllORVI3500_Sheet; });
    SetViewFactory(VIEW_STATUSALL_3512, [] { return new CDlgStatusAllORVI3512_Sheet; });
    SetViewFactory(VIEW_STATUSALL_3600, [] { return new CDlgStatusAllORVI3600_Sheet; });
}
