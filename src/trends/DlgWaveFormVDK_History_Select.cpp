/*
 * Lets the user build a list of group and point pairs in three grids and turns it into feeder and
 * column numbers. A click in a grid only stores a row number, and the >> and << buttons act on the
 * stored rows. The right-hand grid is the only store of the picks until OnOK looks its texts up
 * again and fills the result members. Row 0 of each grid is its heading, so a stored row of 0
 * means that nothing is chosen there. m_nType has to be set before OnInitDialog runs, because it
 * decides the groups and the point names.
 */
#include "trends/DlgWaveFormVDK_History_Select.h"

#include <QLabel>
#include <QPalette>
#include <QPushButton>

#include <algorithm>

#include "app/MainFrameAccess.h"
#include "comm/Defs.h"
#include "platform/GridCtrl.h"
#include "trends/TrendPointNames.h"

namespace {

const QColor kFixed(255, 201, 14);

// Cuts the grid back to its heading row, so a second setup also drops the rows of the first.
void SetupSelectGrid(CGridCtrl* grid, const QFont& font, int cols) {
    grid->setFont(font);
    grid->SetEditable(false);
    grid->SetGridBkColor(Qt::white);
    grid->SetTextBkColor(Qt::white);
    grid->SetFixedBkColor(kFixed);
    grid->SetColumnCount(cols);
    grid->SetRowCount(1);
    grid->SetFixedRowCount(1);
    grid->SetListMode(true);
}

// The row count before growing is the index of the new row: with only the heading the count is 1
// and the texts go to row 1. The caller refreshes the grid once its rows are in.
void AppendRow(CGridCtrl* grid, const QStringList& texts) {
    const int row = grid->GetRowCount();
    grid->SetRowCount(row + 1);
    for (int c = 0; c < texts.size(); ++c) grid->SetItemText(row, c, texts[c]);
}

}  // namespace

CDlgWaveFormVDK_History_Select::CDlgWaveFormVDK_History_Select(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Historical Trend Select"));
    setFixedSize(858, 554);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    m_GridGroup = new CGridCtrl(this);
    m_GridGroup->setObjectName("IDC_GRID_GROUP");
    m_GridGroup->setGeometry(10, 10, 200, 480);
    m_GridPoint = new CGridCtrl(this);
    m_GridPoint->setObjectName("IDC_GRID_POINT");
    m_GridPoint->setGeometry(220, 10, 240, 480);
    m_GridSelected = new CGridCtrl(this);
    m_GridSelected->setObjectName("IDC_GRID_SELECTED");
    m_GridSelected->setGeometry(540, 10, 308, 480);

    m_btnAdd = new QPushButton(QStringLiteral(">>"), this);
    m_btnAdd->setGeometry(470, 200, 60, 30);
    m_btnRemove = new QPushButton(QStringLiteral("<<"), this);
    m_btnRemove->setGeometry(470, 250, 60, 30);
    auto* label = new QLabel(QStringLiteral("The maximum selection is 10 pieces."), this);
    label->setGeometry(10, 505, 400, 30);
    m_btnOK = new QPushButton(QStringLiteral("OK"), this);
    m_btnOK->setDefault(true);
    m_btnOK->setGeometry(658, 505, 90, 30);
    m_btnCancel = new QPushButton(QStringLiteral("CANCEL"), this);
    m_btnCancel->setGeometry(758, 505, 90, 30);

    connect(m_GridGroup, &CGridCtrl::cellClicked, this, [this](int row, int) { OnGroupClick(row); });
    connect(m_GridPoint, &CGridCtrl::cellClicked, this, [this](int row, int) { OnPointClick(row); });
    connect(m_GridSelected, &CGridCtrl::cellClicked, this, [this](int row, int) { OnSelectedClick(row); });
    connect(m_btnAdd, &QPushButton::clicked, this, [this] { OnAddPoint(); });
    connect(m_btnRemove, &QPushButton::clicked, this, [this] { OnRemovePoint(); });
    connect(m_btnOK, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    m_nSelect.fill(-1);
}

CDlgWaveFormVDK_History_Select::~CDlgWaveFormVDK_History_Select() = default;

// The flag keeps a second show from emptying the selection, and likewise the first show when the
// caller has already run OnInitDialog itself.
void CDlgWaveFormVDK_History_Select::showEvent(QShowEvent* event) {
    if (!m_bInitDone) OnInitDialog();
    QDialog::showEvent(event);
}

void CDlgWaveFormVDK_History_Select::OnInitDialog() {
    m_bInitDone = true;
    m_nGroupRow = 1;
    m_nPointRow = 0;
    m_nSelectedRow = 0;
    m_nSeriesCount = 0;
    m_strSeriesNames.clear();
    m_nSelect.fill(-1);

    QFont f = m_btnOK->font();
    f.setPointSize(MainFrameFontSize() + 2);

    const bool motor = m_nType == DEV_5000 || m_nType == DEV_5200;
    SetupSelectGrid(m_GridGroup, f, 1);
    m_GridGroup->SetItemText(0, 0, QString::fromStdString(orvi::TrendGroupHeading(m_nType)));
    for (const std::string& row : orvi::TrendGroupRows(m_nType)) AppendRow(m_GridGroup, {QString::fromStdString(row)});
    m_GridGroup->SetColumnWidth(0, m_GridGroup->width() - (motor ? 25 : 20));
    m_GridGroup->Refresh();

    SetupSelectGrid(m_GridPoint, f, 1);
    m_GridPoint->SetColumnWidth(0, m_GridPoint->width() - 20);
    // Needs the heading row made by SetupSelectGrid, and m_nGroupRow, which was set to 1 above so
    // that the first group's points are listed at once.
    FillPointGrid();

    SetupSelectGrid(m_GridSelected, f, 2);
    m_GridSelected->SetItemText(0, 0, QStringLiteral("Group"));
    m_GridSelected->SetItemText(0, 1, QStringLiteral("Point"));
    m_GridSelected->SetColumnWidth(0, 100);
    m_GridSelected->SetColumnWidth(1, m_GridSelected->width() - 105);
    m_GridSelected->Refresh();
}

// Refills the points for m_nGroupRow. A click on the group heading (row 0) leaves the old names in
// place, but the stored point row is cleared in either case, so >> does nothing until a point is
// clicked again.
void CDlgWaveFormVDK_History_Select::FillPointGrid() {
    m_nPointRow = 0;
    m_GridPoint->SetItemText(0, 0, QStringLiteral("Point"));
    if (m_nGroupRow > 0) {
        m_GridPoint->SetRowCount(1);
        for (const std::string& name : orvi::TrendPointsForGroupRow(m_nType, m_nGroupRow))
            AppendRow(m_GridPoint, {QString::fromStdString(name)});
    }
    m_GridPoint->Refresh();
}

void CDlgWaveFormVDK_History_Select::OnGroupClick(int row) {
    if (row < 0 || row >= m_GridGroup->GetRowCount()) return;
    m_nGroupRow = row;
    FillPointGrid();
}

void CDlgWaveFormVDK_History_Select::OnPointClick(int row) {
    if (row < 0 || row >= m_GridPoint->GetRowCount()) return;
    m_nPointRow = row;
}

void CDlgWaveFormVDK_History_Select::OnSelectedClick(int row) {
    if (row < 0 || row >= m_GridSelected->GetRowCount()) return;
    m_nSelectedRow = row;
}

// Adds the stored group and point as one pair. It returns without a message when either is unset,
// when the list is full or when the pair is already there; the same point may be added again under
// another group.
void CDlgWaveFormVDK_History_Select::OnAddPoint() {
    if (m_nGroupRow <= 0 || m_nPointRow <= 0) return;
    if (m_nGroupRow >= m_GridGroup->GetRowCount() || m_nPointRow >= m_GridPoint->GetRowCount()) return;
    const QString group = m_GridGroup->GetItemText(m_nGroupRow, 0);
    const QString point = m_GridPoint->GetItemText(m_nPointRow, 0);
    const int pairs = m_GridSelected->GetRowCount() - 1;
    if (pairs >= TREND_SELECT_MAX_SERIES) return;
    for (int r = 1; r <= pairs; ++r) {
        if (m_GridSelected->GetItemText(r, 0).compare(group, Qt::CaseInsensitive) == 0 &&
            m_GridSelected->GetItemText(r, 1).compare(point, Qt::CaseInsensitive) == 0)
            return;
    }
    AppendRow(m_GridSelected, {group, point});
    m_GridSelected->Refresh();
}

// Moves the rows below the stored one up by one and drops the last. With 5 rows and row 2 stored,
// row 3 goes to 2, row 4 to 3, and the count becomes 4.
void CDlgWaveFormVDK_History_Select::OnRemovePoint() {
    const int rows = m_GridSelected->GetRowCount();
    if (m_nSelectedRow <= 0 || m_nSelectedRow >= rows) return;
    for (int r = m_nSelectedRow; r + 1 < rows; ++r)
        for (int c = 0; c < 2; ++c) m_GridSelected->SetItemText(r, c, m_GridSelected->GetItemText(r + 1, c));
    m_GridSelected->SetRowCount(rows - 1);
    m_GridSelected->Refresh();
    // The stored row now holds the next pair, so it is cleared; otherwise a second press of <<
    // would remove a pair the user did not click.
    m_nSelectedRow = 0;
}

// Series s comes from grid row s + 1. Its feeder goes to slot s of m_nSelect and its column to
// slot 10 + s, so series 2 uses slots 2 and 12. An empty list is accepted with a series count of
// 0.
void CDlgWaveFormVDK_History_Select::OnOK() {
    m_nSelect.fill(-1);
    m_strSeriesNames.clear();
    const int pairs = std::min(m_GridSelected->GetRowCount() - 1, TREND_SELECT_MAX_SERIES);
    m_nSeriesCount = std::max(0, pairs);
    const bool motor = m_nType == DEV_5000 || m_nType == DEV_5200;
    for (int s = 0; s < m_nSeriesCount; ++s) {
        const QString group = m_GridSelected->GetItemText(s + 1, 0);
        const QString point = m_GridSelected->GetItemText(s + 1, 1);
        m_strSeriesNames.append(point);
        int feeder = -1;
        if (motor) {
            // The motor types use the fixed feeder number 100 for the table lookup, whatever the
            // group text is.
            feeder = 100;
        } else {
            for (int r = 1; r < m_GridGroup->GetRowCount(); ++r)
                if (m_GridGroup->GetItemText(r, 0) == group) {
                    // Row 1 is the first group below the heading and stands for feeder 0.
                    feeder = r - 1;
                    break;
                }
        }
        const orvi::TrendPointTable* table = feeder >= 0 ? orvi::TrendPointNames::For(m_nType, feeder) : nullptr;
        // A series without a point table keeps -1 in both slots. Its name and its place in the
        // count stay, so names and slots still line up by series index.
        if (table == nullptr) continue;
        m_nSelect[static_cast<size_t>(s)] = feeder;
        m_nSelect[static_cast<size_t>(TREND_SELECT_MAX_SERIES + s)] =
            orvi::TrendPointNames::FindColumn(*table, point.toStdString());
    }
    accept();
}
