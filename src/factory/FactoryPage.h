#pragma once
// What every page of the factory views has: its device, its initialised flag and
// the dialog initialisation the host runs once after setting the device. The
// energy and demand pages also share the template places of their two buttons,
// of the hidden static that lends their grids its font, and of their first grid.

#include <QWidget>

class CGridCtrl;
class QLabel;
class QPushButton;

class CFactoryPage : public QWidget {
    Q_OBJECT
public:
    int m_nDevice = 0;
    int m_bInitialised = 0;

protected:
    explicit CFactoryPage(QWidget* parent) : QWidget(parent) {}
    // Two buttons at the left edge, first above SET (controls 1235 and 1236), and
    // the hidden static 1121.
    void CreateButtons(const char* firstCaption, QPushButton*& first, QPushButton*& set);
    // A grid at the place of control 1170, right of the buttons.
    CGridCtrl* CreateGridRightOfButtons(const char* objectName);

    QLabel* m_fontSource = nullptr;  // static 1121, hidden
};

// Sets the control's right and bottom (parent coordinates), keeping left and top.
void ResizeControlTo(QWidget* control, int right, int bottom);

// Dialog units of the page templates to pixels (MS Shell Dlg 8).
constexpr int PageDluX(int x) { return x * 3 / 2; }
constexpr int PageDluY(int y) { return y * 13 / 8; }

// Creation of a factory page: the page as a child of the host's tab control, its
// device set, its dialog initialisation done.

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
