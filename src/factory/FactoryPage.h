#pragma once
// Creation of a factory page: the page as a child of the host's tab control, its
// device set, its dialog initialisation done. Every factory page has m_nDevice and
// OnInitDialog.

class QWidget;

template <class Page>
Page* CreateFactoryPage(QWidget* tabControl, int device) {
    auto* page = new Page(tabControl);
    page->m_nDevice = device;
    page->OnInitDialog();
    return page;
}

// The same as a row of a factory view's table of pages.
template <class Page>
QWidget* CreateFactoryPageWidget(QWidget* tabControl, int device) {
    return CreateFactoryPage<Page>(tabControl, device);
}
