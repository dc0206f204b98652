/*
 * Carries a status page from construction to its timed refresh. The constructor lays out the main
 * grid and prepares the timer; OnInitDialog then has the derived page build its grids, sizes the
 * optional input grid, fills them and starts the ticks. Derived pages shape a grid between
 * PrepareGrid and FinishGrid.
 */
#include "status/StatusAllPage.h"

#include <QVBoxLayout>

#include "app/AppGlobals.h"
#include "app/DeviceView.h"
#include "app/MainFrameAccess.h"
#include "comm/Defs.h"
#include "controls/ColGroup.h"
#include "platform/GridCtrl.h"
#include "controls/CtlColor.h"

CStatusAllPage::CStatusAllPage(int timerId, QWidget* parent) : QWidget(parent), m_nTimerId(timerId) {
    WhitePageCtlColor(this);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_Grid = new CGridCtrl(this);
    m_Grid->setObjectName("IDC_GRID");
    m_layout->addWidget(m_Grid, 1);

    m_timer.setInterval(STATUSALL_PERIOD_MS);
    // The refresh runs before the notification, so listeners are told about a page that already
    // shows the new data.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        OnTimer(m_nTimerId);
        CDeviceView::NotifyRedrawnFrom(this);
    });
}

CStatusAllPage::~CStatusAllPage() { m_timer.stop(); }

void CStatusAllPage::CreateInputGrid(int extraRows) {
    if (m_GridInput != nullptr) return;
    m_nInputExtraRows = extraRows;
    m_GridInput = new CGridCtrl(this);
    m_GridInput->setObjectName("IDC_GRID_INPUT");
    m_layout->insertWidget(0, m_GridInput, 0);
}

// The input grid is fitted after InitGrids because its height depends on the row count and row
// height set there. The timer starts last, so no tick reaches a page without grids.
void CStatusAllPage::OnInitDialog() {
    if (m_bTakeSelectedDevice) m_nDevice = g_nSelectDevice;
    InitGrids();
    FitInputGrid();
    UpdateGrids();
    m_bInitDone = 1;
    m_timer.start();
}

void CStatusAllPage::OnTimer(int id) {
    if (id == m_nTimerId) UpdateGrids();
}

int CStatusAllPage::CheckDevice() {
    m_nDevice = ClampDeviceIndex(m_nDevice);
    return m_nDevice;
}

void CStatusAllPage::PrepareGrid(CGridCtrl* grid, int rows, int cols, bool listMode, const QColor& fixedBk) {
    // The grid font: the page's font at the main frame's grid font size.
    QFont f = font();
    const int size = MainFrameFontSize();
    if (size > 0) f.setPointSize(size);
    grid->setFont(f);
    grid->AutoSize();

    grid->SetGridBkColor(Qt::white);
    grid->SetRowCount(rows);
    grid->SetColumnCount(cols);
    grid->SetFixedRowCount(1);
    grid->SetListMode(listMode);
    if (fixedBk.isValid()) grid->SetFixedBkColor(fixedBk);
    grid->BeginUpdate();
    for (int c = 0; c < cols; ++c) {
        grid->SetColumnWidth(c, c == 0 ? 100 : 120);
        grid->SetItemText(0, c, QString());
        grid->SetItemFormat(0, c, grid->GetItemFormat(0, c) | DT_CENTER);
        for (int r = 0; r < rows; ++r) grid->SetItemState(r, c, grid->GetItemState(r, c) | GVIS_READONLY);
    }
    grid->EndUpdate();
}

void CStatusAllPage::FinishGrid(CGridCtrl* grid) {
    grid->AutoSize();
    // Column groups must be added before this call: a grouped heading 20 pixels high then becomes
    // 2 * 20 + 5 = 45.
    if (!grid->m_ColGroupList.empty() && grid->GetRowCount() > 0)
        grid->SetRowHeight(0, 2 * grid->GetRowHeight(0) + 5);
    grid->Refresh();
}

void CStatusAllPage::FitInputGrid() {
    if (m_GridInput == nullptr || m_GridInput->GetRowCount() < 2) return;
    // With 20-pixel rows, 3 rows and 1 extra row, the height is 20 * (3 + 1) = 80 pixels.
    const int height = m_GridInput->GetRowHeight(1) * (m_GridInput->GetRowCount() + m_nInputExtraRows);
    m_GridInput->setFixedHeight(height);
}
