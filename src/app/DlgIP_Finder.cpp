/*
 * Runs a timed search through m_finder and lists the answers in a grid. OnScan starts the finder
 * and two timers: the repeating one brings waiting rows into the grid through TakeAnswers, the
 * single-shot one finishes the search in OnSearchEnd. Closing or destroying the dialog ends a
 * search early through EndSearch, which adds no more rows.
 */
#include "app/DlgIP_Finder.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/GridCtrl.h"

namespace {
// The order must match the columns TakeAnswers fills, and the number of headings must equal
// COLUMNS.
const char* const HEADINGS[] = {"IP Address", "port", "Mac Address", "Host Name"};
constexpr int COLUMNS = 4;
}  // namespace

CDlgIP_Finder::CDlgIP_Finder(QWidget* parent, IpFinderSettings settings)
    : QDialog(parent), m_finder(std::move(settings)) {
    setWindowTitle("IP Finder");
    setModal(true);

    m_Grid = new CGridCtrl(this);
    m_Grid->setObjectName("IDC_GRID_FINDER");
    m_staticStatus = new QLabel(this);
    m_staticStatus->setObjectName("IDC_STATIC_STATUS");
    m_btnScan = new QPushButton("SCAN", this);
    m_btnScan->setObjectName("IDC_BUTTON_SCAN");
    m_btnClear = new QPushButton("CLEAR", this);
    m_btnClear->setObjectName("IDC_BUTTON_CLEAR");
    for (QPushButton* b : {m_btnScan, m_btnClear}) b->setAutoDefault(false);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_staticStatus, 1);
    bottom->addWidget(m_btnScan);
    bottom->addWidget(m_btnClear);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_Grid, 1);
    layout->addLayout(bottom);
    resize(696, 250);  // 464 x 154 dialog units

    connect(m_btnScan, &QPushButton::clicked, this, &CDlgIP_Finder::OnScan);
    connect(m_btnClear, &QPushButton::clicked, this, &CDlgIP_Finder::OnClear);

    m_searchEndTimer.setSingleShot(true);
    connect(&m_searchEndTimer, &QTimer::timeout, this, &CDlgIP_Finder::OnSearchEnd);
    m_rowsTimer.setInterval(ROWS_PERIOD_MS);
    connect(&m_rowsTimer, &QTimer::timeout, this, &CDlgIP_Finder::TakeAnswers);

    SetupGrid();
}

// A dialog can be destroyed without passing through done, so the search is ended here too.
CDlgIP_Finder::~CDlgIP_Finder() { EndSearch(); }

QString CDlgIP_Finder::StatusText() const { return m_staticStatus->text(); }

// Brings the grid back to its heading row alone; the constructor, SCAN and CLEAR all start from
// this state.
void CDlgIP_Finder::SetupGrid() {
    m_Grid->BeginUpdate();
    m_Grid->DeleteAllItems();
    m_Grid->setFont(m_btnScan->font());
    m_Grid->SetGridBkColor(Qt::white);
    m_Grid->SetListMode(false);
    m_Grid->SetColumnCount(COLUMNS);
    m_Grid->SetRowCount(1);
    m_Grid->SetFixedRowCount(1);
    m_Grid->SetFixedColumnCount(0);
    for (int c = 0; c < COLUMNS; ++c) {
        m_Grid->SetItemText(0, c, HEADINGS[c]);
        m_Grid->SetItemFormat(0, c, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        m_Grid->SetColumnWidth(c, COLUMN_WIDTH);
    }
    m_Grid->SetRowHeight(0, ROW_HEIGHT);
    m_Grid->EndUpdate();
}

void CDlgIP_Finder::OnScan() {
    m_staticStatus->setText("Searching for Orvi");
    // Rows still waiting from before would otherwise appear in the emptied grid at the next timer
    // tick.
    m_finder.DiscardRows();
    SetupGrid();
    // SCAN during a search only empties the grid; the running search and its end timer go on
    // unchanged.
    if (m_finder.IsSearching()) return;
    if (!m_finder.Start()) return;
    m_searchEndTimer.start(static_cast<int>(m_finder.Settings().searchDuration.count()));
    m_rowsTimer.start();
}

// A running search is not stopped, so later answers fill the grid again from row 1.
void CDlgIP_Finder::OnClear() {
    m_finder.DiscardRows();
    SetupGrid();
}

void CDlgIP_Finder::TakeAnswers() {
    const std::vector<IpFinderRow> rows = m_finder.TakeRows();
    if (rows.empty()) return;
    m_Grid->BeginUpdate();
    for (const IpFinderRow& row : rows) {
        // The count includes the heading, so it is also the index of the new row: the first device
        // goes to row 1. At 1000 one more row is added, at 1001 the loop stops.
        const int r = m_Grid->GetRowCount();
        if (r > static_cast<int>(IP_FINDER_MAX_ROWS)) break;  // the heading row and 1000 devices
        m_Grid->SetRowCount(r + 1);
        m_Grid->SetRowHeight(r, ROW_HEIGHT);
        m_Grid->SetItemText(r, 0, QString::fromStdString(row.strIp));
        m_Grid->SetItemText(r, 1, QString::fromStdString(row.strPort));
        m_Grid->SetItemText(r, 2, QString::fromStdString(row.strMac));
        m_Grid->SetItemText(r, 3, QString::fromStdString(row.strHostName));
    }
    m_Grid->EndUpdate();
    m_Grid->Refresh();
}

void CDlgIP_Finder::EndSearch() {
    m_searchEndTimer.stop();
    m_rowsTimer.stop();
    m_finder.Stop();
}

// Unlike EndSearch, this collects the waiting rows once more after stopping the finder, so late
// answers are still shown.
void CDlgIP_Finder::OnSearchEnd() {
    m_searchEndTimer.stop();
    m_staticStatus->setText("End of Search");
    m_finder.Stop();
    TakeAnswers();  // answers that came in before the end
    m_rowsTimer.stop();
}

// QDialog sends accept, reject, Escape and the close box through here, so each of them ends the
// search. Discarding the rows keeps old answers out of a later search.
void CDlgIP_Finder::done(int result) {
    EndSearch();
    m_finder.DiscardRows();
    QDialog::done(result);
}
