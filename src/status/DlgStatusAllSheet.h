#pragma once
// The "Status All" views of the four meter models: a tab control of read-only
// status pages that each refresh from the register image once a second. The view
// takes the selected device at creation and is registered in the document's table
// of open views under its kind, so the tree activates an open view instead of
// opening a second one.

#include <vector>

#include "app/DeviceView.h"

class CStatusAllPage;
class QTabWidget;

// One tab: its text (blanks kept) and the function that makes its page.
struct StatusAllTab {
    const char* text;
    CStatusAllPage* (*create)();
};

class CDlgStatusAllSheet : public CDeviceView {
    Q_OBJECT
public:
    ~CDlgStatusAllSheet() override;
    bool RedrawsFromImage() const override { return true; }

    QTabWidget* m_wndTab = nullptr;  // holds the pages, tabs along the top

    // The created pages in tab order.
    int PageCount() const { return static_cast<int>(m_pages.size()); }
    CStatusAllPage* Page(int index) const;

protected:
    CDlgStatusAllSheet(int viewKind, QWidget* parent);
    // Makes the page of every tab in order, gives it the sheet's device, adds its
    // tab and lets the page build itself; the first tab is in front.
    void CreatePages(const std::vector<StatusAllTab>& tabs);

private:
    std::vector<CStatusAllPage*> m_pages;
};

class CDlgStatusAllORVI3100_Sheet : public CDlgStatusAllSheet {
    Q_OBJECT
public:
    explicit CDlgStatusAllORVI3100_Sheet(QWidget* parent = nullptr);
    // The device's View Mode when the view was made (1 = Simple: the sheet has
    // the "Simple Data   " tab). A later change needs the view to be reopened.
    int m_nViewMode = 0;
};

class CDlgStatusAllORVI3500_Sheet : public CDlgStatusAllSheet {
    Q_OBJECT
public:
    explicit CDlgStatusAllORVI3500_Sheet(QWidget* parent = nullptr);
};

class CDlgStatusAllORVI3512_Sheet : public CDlgStatusAllSheet {
    Q_OBJECT
public:
    explicit CDlgStatusAllORVI3512_Sheet(QWidget* parent = nullptr);
};

class CDlgStatusAllORVI3600_Sheet : public CDlgStatusAllSheet {
    Q_OBJECT
public:
    explicit CDlgStatusAllORVI3600_Sheet(QWidget* parent = nullptr);
};

// Puts the four "Status All" views into the application's table of view factories.
void RegisterStatusAllViews();
