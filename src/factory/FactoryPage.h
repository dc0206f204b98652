#pragma once
// What every page of the factory views has: its device, its initialised flag, the
// dialog initialisation the host runs once after setting the device, and a page
// timer that calls OnTimer with the page's timer id every second once started.
// The energy and demand pages also share the template places of their two
// buttons, of the hidden static that lends their grids its font, and of their
// first grid.

#include <QTimer>
#include <QWidget>

#include <span>

#include "comm/Queues.h"

class CGridCtrl;
class QLabel;
class QPushButton;

class CFactoryPage : public QWidget {
    Q_OBJECT
public:
    ~CFactoryPage() override;

    int m_nDevice = 0;
    int m_bInitialised = 0;

    virtual void OnTimer(int) {}
    bool IsTimerRunning() const { return m_timer.isActive(); }
    int TimerInterval() const { return m_timer.interval(); }
    int TimerId() const { return m_nTimerId; }

protected:
    // timerId: what OnTimer is called with (0: a page without a timer).
    explicit CFactoryPage(QWidget* parent, int timerId = 0);
    void StartTimer() { m_timer.start(); }
    // True once when the device's reply tag reached 3 (answered); the tag goes
    // back to 0.
    bool TakeReplyTag(int tag) const;
    // Onto the device's request queue.
    void QueueRequest(const RequestRecord& request) const;
    // Two buttons at the left edge, first above SET (controls 1235 and 1236), and
    // the hidden static 1121.
    void CreateButtons(const char* firstCaption, QPushButton*& first, QPushButton*& set);
    // A grid at the place of control 1170, right of the buttons.
    CGridCtrl* CreateGridRightOfButtons(const char* objectName);
    // The grid in the font of static 1121 at the frame's font size, on white.
    void StyleGridFromStatic(CGridCtrl* grid) const;

    QLabel* m_fontSource = nullptr;  // static 1121, hidden
    int m_nTimerId;
    QTimer m_timer;
};

// A grid of the energy and demand pages: a header row 32 px high over dataRows
// rows, fixedColumns fixed columns, the columns' headers and widths; every cell
// centred.
void SetupCentredGrid(CGridCtrl* grid, int dataRows, int fixedColumns, std::span<const char* const> headers,
                      std::span<const int> widths);
// Every data row of a counter grid: "#01", "#02", ... in column 0, "0" in the others.
void ShowZeroCounters(CGridCtrl* grid);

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
