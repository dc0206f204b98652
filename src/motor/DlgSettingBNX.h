#pragma once
// The setting views and the status view of the motor monitors: a device view that
// holds its pages on a tab control, one tab per page in a fixed order. The view
// builds the tabs and pages when it is made and lays the pages out on every resize
// once they are built.

#include <vector>

#include "app/DeviceView.h"
#include "motor/MotorPage.h"

class QTabWidget;

class CMotorTabView : public CDeviceView {
    Q_OBJECT
public:
    QTabWidget* m_wndTab = nullptr;
    int m_bInitialised = 0;  // 1 once the tabs and pages are built

    int PageCount() const { return static_cast<int>(m_pages.size()); }
    CMotorPage* Page(int index) const;

    // The size handler: places the tab control over (0, 0)-(cx, cy) and gives each
    // initialised page that takes part in the layout the height and width of the
    // tab control's page area. Does nothing before the pages are built.
    void OnSize(int cx, int cy);

protected:
    struct Options {
        bool sizeFromWindowWhenEmpty = false;  // a 0 x 0 size uses the window's right and bottom
        int laidOutPages = 1 << 30;            // only the first n pages take part in the layout
    };
    CMotorTabView(int viewKind, QWidget* parent);
    void CreatePages(const std::vector<MotorPageTab>& tabs, const Options& options);
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<CMotorPage*> m_pages;
    Options m_options;
};

// Kind 3: "PROTECTION SETUP ", "DIAGNOSIS SETUP  ", "COM SETUP        ".
class CDlgSettingBNX : public CMotorTabView {
    Q_OBJECT
public:
    explicit CDlgSettingBNX(QWidget* parent = nullptr);
};

// Kind 4: protection, communication, diagnostic measurement, motor and alarm,
// phase order. No item of the device tree opens it.
class CDlgSettingVDK : public CMotorTabView {
    Q_OBJECT
public:
    explicit CDlgSettingVDK(QWidget* parent = nullptr);
    // The diagnostic measurement page redraws its grids on a timer.
    bool RedrawsFromImage() const override { return true; }
};

// Kind 0: "CURRENT STATUS    ", "PHYSICAL PARAMS   ", "VECTOR\t\t\t  "; the
// VECTOR page is not laid out by the view.
class CDlgStatusBNX : public CMotorTabView {
    Q_OBJECT
public:
    explicit CDlgStatusBNX(QWidget* parent = nullptr);
};
