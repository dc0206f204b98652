#pragma once
// The host of the factory views of the 3100, 3500/3512 and 3600: a tab control
// with the model's pages. What differs between the models is a table of pages
// (tab label, how the page is created, how it is laid out); the host creates the
// pages in table order, gives the calibration page its tab only when the login
// level is not LOGIN_ADMIN_LIMITED (the page is created and runs its timer at
// every level), and lays every initialised page out on each resize. A page
// without a label is created hidden and has no tab. The view itself has no timer
// and queues nothing; the pages do.

#include <span>
#include <vector>

#include "app/DeviceView.h"

class QResizeEvent;
class QTabWidget;

// The same with the top moved to 160.
void ResizeControlBelowTabs(QWidget* control, int right, int bottom);

class CFactoryViewHost : public CDeviceView {
    Q_OBJECT
public:
    // How the host lays a page out for the right and bottom of the view less the
    // tab margins: the calibration grid below the tabs, the energy grid stretched,
    // the demand page its two grids.
    enum class PageLayout { Calibration, Energy, Demand };

    struct PageSpec {
        const char* tab;  // label, trailing blanks included; null: no tab, hidden
        bool calibration; // the tab is left out at LOGIN_ADMIN_LIMITED
        QWidget* (*create)(QWidget* tabControl, int device);
        PageLayout layout;
    };

    ~CFactoryViewHost() override;
    // Its calibration page redraws its grid on a timer.
    bool RedrawsFromImage() const override { return true; }

    QTabWidget* m_wndTab = nullptr;
    int m_bInitialised = 0;

    // Creates the tab control and the pages once.
    void OnInitialUpdate();
    // Lays the tab control and the pages' grids out for a client area of cx x cy;
    // 0 x 0 takes the right and bottom of the view's own rectangle.
    void OnSize(int cx, int cy);

    // The first page of class P in table order (null when the model has none).
    template <class P>
    P* FindPage() const {
        for (QWidget* page : m_pages)
            if (auto* p = qobject_cast<P*>(page)) return p;
        return nullptr;
    }

protected:
    CFactoryViewHost(int viewKind, const char* objectName, std::span<const PageSpec> pages, QWidget* parent);
    void resizeEvent(QResizeEvent* event) override;

private:
    std::span<const PageSpec> m_specs;
    std::vector<QWidget*> m_pages;
};
