/*
 * Shows two event rings as grids and rebuilds a grid only when its ring has moved. The constructor
 * makes both grids before OnInitialUpdate fills, places and starts them; after that each tick of
 * the view's timer leads to Refresh. Refresh takes one copy of the event block and hands each ring
 * to ShowRing with its setup function and a function that turns a record into cell texts. ShowRing
 * compares against the m_nShown members, which start at -1, so even an empty ring with index 0 and
 * mark 0 is built on the first pass.
 */
#include "motor/DlgEventListBNX.h"


#include <algorithm>

#include "app/MainFrameAccess.h"
#include "app/ViewKinds.h"
#include "platform/GridCtrl.h"
#include "platform/TextFormat.h"
#include "controls/CtlColor.h"
#include "platform/Formatting.h"

namespace {

const QColor kFixed(184, 218, 250);
const QColor kTitle(255, 201, 14);
constexpr int kSplitWide = 724;       // border between the lists on a wide window
constexpr int kWideFrom = 1021;       // wider than this: the fixed border above
constexpr int kSplitPerMille = 717;   // otherwise the border at 71.7 % of the width

// A column of a list. The width replaces whatever AutoSize worked out, and a column that is not
// centred keeps the grid's own cell format.
struct Heading {
    const char* text;
    int width;
    bool centred;
};

// Title row 0 (amber, the list's name in column 0) and heading row 1, both
// drawn as fixed rows, then one empty data row.
void SetupList(CGridCtrl* grid, int fontPoints, const char* title, const Heading* headings, int cols) {
    QFont f = grid->font();
    // Qt accepts only point sizes above zero, so a smaller setting is held at 1.
    f.setPointSize(std::max(1, fontPoints));
    grid->setFont(f);
    grid->SetEditable(false);
    grid->DeleteAllItems();
    grid->SetGridBkColor(Qt::white);
    grid->SetTextBkColor(Qt::white);
    grid->SetFixedBkColor(kFixed);
    grid->SetColumnCount(cols);
    grid->SetRowCount(2);
    // Only row 0 is fixed by count. Row 1 gets its fixed and read-only state bits cell by cell in
    // the loop below, so both steps are needed for two heading rows.
    grid->SetFixedRowCount(1);
    grid->SetListMode(true);
    grid->BeginUpdate();
    for (int c = 0; c < cols; ++c) {
        grid->SetItemText(1, c, QString::fromLatin1(headings[c].text));
        if (headings[c].centred) grid->SetItemFormat(1, c, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        grid->SetItemState(1, c, grid->GetItemState(1, c) | GVIS_FIXEDROW | GVIS_READONLY);
        grid->SetItemBkColour(1, c, kFixed);
        grid->SetItemBkColour(0, c, kTitle);
    }
    grid->SetItemText(0, 0, QString::fromLatin1(title));
    grid->EndUpdate();
    grid->AutoSize();
    // Widths and row heights are set after AutoSize because it would overwrite them.
    for (int c = 0; c < cols; ++c) grid->SetColumnWidth(c, headings[c].width);
    grid->SetRowHeight(0, EVENTLIST_ROW_HEIGHT);
    grid->SetRowHeight(1, EVENTLIST_ROW_HEIGHT);
    grid->SetRowCount(3);
    grid->Refresh();
}

// Fills the rows under the headings, top row first, and leaves one empty row last.
void FillRows(CGridCtrl* grid, const std::vector<QStringList>& rows) {
    const int first = EVENTLIST_FIRST_EVENT_ROW;
    // Eight events give 2 + 8 + 1 = 11 rows, with events in rows 2 to 9 and row 10 left empty. No
    // events give three rows.
    grid->SetRowCount(first + static_cast<int>(rows.size()) + 1);
    grid->BeginUpdate();
    for (size_t i = 0; i < rows.size(); ++i) {
        const int r = first + static_cast<int>(i);
        grid->SetRowHeight(r, EVENTLIST_ROW_HEIGHT);
        for (int c = 0; c < rows[i].size(); ++c) grid->SetItemText(r, c, rows[i][c]);
    }
    grid->EndUpdate();
}

QString Fixed2(double value) { return QString::fromStdString(orvi::FormatFixed(value, 2)); }

// Rebuilds a list from its ring only when the ring index (one above the ring reads
// as 0) or the mark word changed since the list was last built, so that an
// unchanged log keeps the user's selection and scroll position.
template <class Event, size_t N, class Setup, class RowOf>
void ShowRing(CGridCtrl* grid, const std::array<Event, N>& ring, int index, int mark, int& shownIndex,
              int& shownMark, Setup setup, RowOf rowOf) {
    // For a ring of 8, an index of 8 passes and 9 becomes 0. The reduced value is also the one
    // remembered, so a steady 9 counts as unchanged on the next pass.
    if (index > static_cast<int>(N)) index = 0;
    if (index == shownIndex && mark == shownMark) return;
    // Setup comes before filling: it deletes all items and goes back to three rows, so nothing of
    // a longer earlier list remains under the new one.
    setup();
    shownIndex = index;
    shownMark = mark;
    std::vector<QStringList> rows;
    // EventSlotsTopDown decides which slots are shown and in what order. Its slots must lie inside
    // the ring, because the array access does not check them.
    for (int slot : EventSlotsTopDown(ring, index)) rows.push_back(rowOf(ring[static_cast<size_t>(slot)]));
    FillRows(grid, rows);
}

}  // namespace

CDlgEventListBNX::CDlgEventListBNX(QWidget* parent) : CMotorTimedView(VIEW_EVENTLIST_BNX, TIMER_EVENTLIST_BNX, EVENTLIST_BNX_PERIOD_MS, parent) {
    DefaultSheetCtlColor(this);
    m_gridProtection = new CGridCtrl(this);
    m_gridProtection->setObjectName("IDC_GRID_PROTECTION");
    m_gridDiagnostic = new CGridCtrl(this);
    m_gridDiagnostic->setObjectName("IDC_GRID_DIAGNOSTIC");
    OnInitialUpdate();
}

// The layout follows Refresh because a list setup puts the columns back to their heading widths,
// and ArrangeControls then widens the last diagnostic column on a wide window. The timer starts
// once both lists are filled and placed.
void CDlgEventListBNX::OnInitialUpdate() {
    SetupProtectionList();
    SetupDiagnosticList();
    Refresh();
    ArrangeControls(width(), height());
    m_timer.start();
}

void CDlgEventListBNX::OnTimer(int id) {
    if (id == TIMER_EVENTLIST_BNX) Refresh();
}

void CDlgEventListBNX::SetupProtectionList() {
    static const Heading headings[6] = {{"Time", 180, true},      {"Event", 140, true},
                                        {"Current R", 100, true}, {"Current S", 100, true},
                                        {"Current T", 100, true}, {"Current G", 100, true}};
    SetupList(m_gridProtection, MainFrameFontSize() + 2, "Protection", headings, 6);
}

void CDlgEventListBNX::SetupDiagnosticList() {
    static const Heading headings[2] = {{"Time", 180, true}, {"Event", 100, false}};
    SetupList(m_gridDiagnostic, MainFrameFontSize(), "Diagnostic", headings, 2);
}

void CDlgEventListBNX::Refresh() {
    // Both lists are drawn from this one copy, so each index and mark is compared together with
    // the events copied alongside it.
    const MotorEventBlock block = CopyMotorEventBlock(m_nDevice);

    ShowRing(m_gridProtection, block.ProtectionEvents, block.wProtectionIndex, block.wProtectionMark,
             m_nShownProtectionIndex, m_nShownProtectionMark, [this] { SetupProtectionList(); },
             [](const ProtectionEventRecord& e) -> QStringList {
                 // The three phase currents are shown as stored, but the ground current is
                 // multiplied by 1000 first: a stored 0.025 reads 25.00.
                 return {QString::fromStdString(FormatEventTime(e.dwTime)),
                         QString::fromLatin1(ProtectionEventName(e.dwCode)), Fixed2(e.fCurrentR),
                         Fixed2(e.fCurrentS), Fixed2(e.fCurrentT), Fixed2(static_cast<double>(e.fCurrentG) * 1000.0)};
             });
    ShowRing(m_gridDiagnostic, block.DiagnosticEvents, block.wDiagnosticIndex, block.wDiagnosticMark,
             m_nShownDiagnosticIndex, m_nShownDiagnosticMark, [this] { SetupDiagnosticList(); },
             [](const DiagnosticEventRecord& e) -> QStringList {
                 return {QString::fromStdString(FormatEventTime(e.dwTime)),
                         QString::fromLatin1(DiagnosticCodeName(e.dwCode))};
             });

    m_gridProtection->Refresh();
    m_gridDiagnostic->Refresh();
}

// Keeps each grid's top edge and the left edge of the protection list, and recomputes the rest
// from the client size. Sizes are held at zero or more, so a very small window gives no negative
// geometry.
void CDlgEventListBNX::ArrangeControls(int cx, int cy) {
    if (m_gridProtection == nullptr || m_gridDiagnostic == nullptr) return;
    const QRect p = m_gridProtection->geometry();
    const QRect d = m_gridDiagnostic->geometry();
    if (cx > kWideFrom) {
        m_gridProtection->setGeometry(p.x(), p.y(), std::max(0, kSplitWide - p.x()), std::max(0, cy - p.y()));
        m_gridDiagnostic->setGeometry(kSplitWide, d.y(), cx - kSplitWide, std::max(0, cy - d.y()));
        // The event column takes what the time column leaves, less 5 pixels. At cx = 1400 the
        // diagnostic list is 676 wide, and with a time column of 180 this gives 491.
        m_gridDiagnostic->SetColumnWidth(1, (cx - kSplitWide) - m_gridDiagnostic->GetColumnWidth(0) - 5);
    } else {
        // Integer arithmetic rounds down: cx = 1000 puts the border at 717 and leaves 283 for the
        // diagnostic list. A width of exactly 1021 still comes here and gives 732.
        const int a = cx * kSplitPerMille / 1000;
        m_gridProtection->setGeometry(p.x(), p.y(), std::max(0, a - p.x()), std::max(0, cy - p.y()));
        m_gridDiagnostic->setGeometry(a, d.y(), std::max(0, cx - a), std::max(0, cy - d.y()));
    }
}
