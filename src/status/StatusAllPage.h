#pragma once
// Base of every page of a "Status All" sheet.
//
// A page owns its read-only grid (m_Grid; the 3100 pages also an input grid above
// it, m_GridInput), builds it once when the sheet creates the page (OnInitDialog:
// InitGrids, a first UpdateGrids, then its window timer) and refreshes it from the
// register image on every tick of its own one-second timer, whether or not its tab
// is in front. Pages read the image only; they queue nothing.
//
// Most pages are built from a table of columns with CStatusGridPage
// (status/StatusGridPage.h); this class holds what every page shares.

#include <QTimer>
#include <QWidget>

class CGridCtrl;
class QVBoxLayout;

// Window timers of the pages; every one runs at STATUSALL_PERIOD_MS.
enum : int {
    TIMER_STATUSALL_ALL = 9411,     // "Status All" (every model)
    TIMER_STATUSALL_SIMPLE = 9412,  // "Status Simple", and the 3100 "Simple Data" page
    TIMER_STATUSALL_TOTAL = 9413,   // "Status Total"
    TIMER_STATUSALL_PHASE1 = 9414,  // 3100 "A / AB", 3500/3512 "L1 / L12"
    TIMER_STATUSALL_PHASE2 = 9415,  // 3100 "B / CA", 3500/3512 "L2 / L31"
    TIMER_STATUSALL_PHASE3 = 9416,  // 3100 "C / BC", 3500/3512 "L3 / L23"
    TIMER_STATUSALL_MINMAX = 9418,  // "Status Min Max"
};
constexpr int STATUSALL_PERIOD_MS = 1000;

class CStatusAllPage : public QWidget {
    Q_OBJECT
public:
    explicit CStatusAllPage(int timerId, QWidget* parent = nullptr);
    ~CStatusAllPage() override;

    int m_nDevice = 0;     // set by the sheet before OnInitDialog
    int m_bInitDone = 0;   // 1 once OnInitDialog has run
    int m_bGridReady = 0;  // 1 once InitGrids has built the grids
    CGridCtrl* m_Grid = nullptr;       // the page's grid (control 1227)
    CGridCtrl* m_GridInput = nullptr;  // the input grid of the 3100 pages (control 1228), else null

    // The page's window is made: grids built and filled once, timer started.
    void OnInitDialog();
    // A window-timer tick; the page's own id refreshes the grids.
    void OnTimer(int id);

    int TimerId() const { return m_nTimerId; }
    bool IsTimerRunning() const { return m_timer.isActive(); }
    int TimerInterval() const { return m_timer.interval(); }

    // Builds the grids (shared steps: PrepareGrid and FinishGrid).
    virtual void InitGrids() = 0;
    // Fills the grids from the device's slot of the register image.
    virtual void UpdateGrids() = 0;

protected:
    // Pages that take g_nSelectDevice again when they are made ("Status All", and
    // the 3100 "Status Simple" and "Simple Data" pages) set this in their
    // constructor.
    bool m_bTakeSelectedDevice = false;

    // Makes m_GridInput above m_Grid (3100 pages). Its height is the height of its
    // row 1 times (its row count + extraRows); m_Grid takes the rest of the page.
    void CreateInputGrid(int extraRows);

    // Replaces a device index outside 0..199 by 0 (stored back) and returns it.
    int CheckDevice();

    // Shared first steps of a grid: font at the main frame's grid font size,
    // white outside the cells, the counts, one fixed heading row, list mode, the
    // fixed cells' default background (when valid), starting widths (100 pixels
    // for column 0, 120 for the others) and empty headings, centred headings and
    // every cell read-only.
    void PrepareGrid(CGridCtrl* grid, int rows, int cols, bool listMode, const QColor& fixedBk);
    // Shared last steps: auto-size; with column groups the heading row becomes
    // twice its height plus 5 pixels; repaint.
    void FinishGrid(CGridCtrl* grid);

private:
    void FitInputGrid();

    const int m_nTimerId;
    QTimer m_timer;
    QVBoxLayout* m_layout = nullptr;
    int m_nInputExtraRows = 0;
};

