#pragma once
// The settings views of the four meter models: a tab control with the model's
// main-settings page and its feeder-settings page. The view queues nothing itself;
// its pages queue their requests and redraw on their own timers, also while their
// tab is hidden. The view takes the selected device at creation and is registered
// in the document's table of open views under its kind.

#include <memory>

#include "app/DeviceView.h"

class CSettingPage;
class CDlgSettingORVI3500_Sheet_Vasqual;
class QTabWidget;

class CDlgSettingSheet : public CDeviceView {
    Q_OBJECT
public:
    using PageFactory = CSettingPage* (*)();
    ~CDlgSettingSheet() override;
    // The main page redraws its status grid on a timer.
    bool RedrawsFromImage() const override { return true; }

    CSettingPage* m_pageMain = nullptr;
    CSettingPage* m_pageFeeder = nullptr;
    QTabWidget* m_wndTab = nullptr;
    int m_bLayoutReady = 0;  // 1 once the tabs are built

    // Builds the tabs: "Main Setting    " and "Feeder Setting  ", the main one in front.
    void OnInitialUpdate();
    // Lays out the tab control and stretches the page grids to cx - 5, cy - 25.
    // cx = cy = 0 takes the view's own size. Nothing happens before the tabs exist.
    void OnSize(int cx, int cy);

protected:
    CDlgSettingSheet(int viewKind, PageFactory mainPage, PageFactory feederPage, QWidget* parent);
    void resizeEvent(QResizeEvent* event) override;
};

class CDlgSettingORVI3100_Sheet : public CDlgSettingSheet {
    Q_OBJECT
public:
    explicit CDlgSettingORVI3100_Sheet(QWidget* parent = nullptr);
};

class CDlgSettingORVI3500_Sheet : public CDlgSettingSheet {
    Q_OBJECT
public:
    explicit CDlgSettingORVI3500_Sheet(QWidget* parent = nullptr);
    ~CDlgSettingORVI3500_Sheet() override;

    // The cloud partner page, held for the view's device but given no tab.
    std::unique_ptr<CDlgSettingORVI3500_Sheet_Vasqual> m_pageVasqual;
};

class CDlgSettingORVI3512_Sheet : public CDlgSettingSheet {
    Q_OBJECT
public:
    explicit CDlgSettingORVI3512_Sheet(QWidget* parent = nullptr);
    ~CDlgSettingORVI3512_Sheet() override;

    // The cloud partner page, held for the view's device but given no tab.
    std::unique_ptr<CDlgSettingORVI3500_Sheet_Vasqual> m_pageVasqual;
};

class CDlgSettingORVI3600_Sheet : public CDlgSettingSheet {
    Q_OBJECT
public:
    explicit CDlgSettingORVI3600_Sheet(QWidget* parent = nullptr);
};

// Puts the four settings views into the application's table of view factories.
void RegisterSettingSheetViews();
