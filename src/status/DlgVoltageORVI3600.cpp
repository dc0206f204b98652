/*
 * Shows a device's voltages and its last sag and swell times, refreshed from the register image by
 * a timer. The constructor calls OnInitialUpdate, which builds both grids, fills them, places them
 * and starts the timer; from then on a tick calls UpdateGrids. InitGrids writes the headings and
 * labels once, and UpdateGrids overwrites the value cells by fixed row and column, so a change of
 * row order has to be made in both.
 */
#include "status/DlgVoltageORVI3600.h"

#include <QResizeEvent>

#include <cstdio>

#include "app/AppGlobals.h"
#include "app/MainFrameAccess.h"
#include "app/ViewKinds.h"
#include "comm/Defs.h"
#include "platform/GridCtrl.h"
#include "controls/CtlColor.h"
#include "platform/Formatting.h"
#include "records/RecordConverters.h"

namespace {

QString Text2(float value) { return QString::fromStdString(orvi::FormatFixed(value, 2)); }

// "%04d-%02d-%02d %02d:%02d:%02d " of the six raw registers.
QString StampText(const uint16_t (&t)[6]) {
    // Large enough for any register content: six values of at most five digits plus six separators
    // make 36 characters and the terminator. Nothing is checked for being a real date, so six zero
    // registers show as 0000-00-00 00:00:00.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d ", t[0], t[1], t[2], t[3], t[4], t[5]);
    return QString::fromLatin1(buf);
}

}  // namespace

CDlgVoltageORVI3600::CDlgVoltageORVI3600(QWidget* parent) : CDeviceView(VIEW_VOLTAGE_3600, parent) {
    DefaultSheetCtlColor(this);
    m_GridVoltage = new CGridCtrl(this);
    m_GridVoltage->setObjectName("IDC_GRID_VOLTAGE");
    m_GridEvents = new CGridCtrl(this);
    m_GridEvents->setObjectName("IDC_GRID_EVENTS");
    m_timer.setInterval(VOLTAGE_3600_PERIOD_MS);
    // Values are refreshed before NotifyRedrawn, so whoever is notified finds them up to date.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        OnTimer(TIMER_VOLTAGE_3600);
        NotifyRedrawn();
    });
    OnInitialUpdate();
}

// The values here do not depend on a feeder, yet closing this view also clears the device's shared
// feeder selection, as the feeder views do.
CDlgVoltageORVI3600::~CDlgVoltageORVI3600() {
    m_timer.stop();
    g_wSelectFeeder[ClampDeviceIndex(m_nDevice)] = 0;
}

// The cells must exist before UpdateGrids fills them, and the layout needs the row heights and the
// ready flag from InitGrids.
void CDlgVoltageORVI3600::OnInitialUpdate() {
    InitGrids();
    UpdateGrids();
    ArrangeControls(width(), height());
    m_timer.start();
}

// Refreshes on any call; the id is not compared with TIMER_VOLTAGE_3600.
void CDlgVoltageORVI3600::OnTimer(int /*id*/) { UpdateGrids(); }

void CDlgVoltageORVI3600::InitGrids() {
    QFont f = font();
    const int size = MainFrameFontSize();
    // QFont needs a point size above 0, so otherwise the view's own font stays.
    if (size > 0) f.setPointSize(size);

    CGridCtrl* v = m_GridVoltage;
    v->setFont(f);
    v->SetGridBkColor(Qt::white);
    v->SetRowCount(6);
    v->SetColumnCount(6);
    v->SetFixedRowCount(1);
    v->SetListMode(false);
    v->SetFixedBkColor(Qt::black);
    v->SetFixedTextColor(Qt::white);
    v->BeginUpdate();
    const QColor headings[6] = {QColor(255, 201, 14), QColor(0, 162, 232), QColor(0, 162, 232),
                                QColor(185, 122, 87), QColor(8, 8, 8),     QColor(127, 127, 127)};
    for (int c = 0; c < 6; ++c) {
        v->SetItemBkColour(0, c, headings[c]);
        for (int r = 0; r < 6; ++r) v->SetItemState(r, c, v->GetItemState(r, c) | GVIS_READONLY);
    }
    const QString phaseTail = QStringLiteral("\t\t") + QString(14, QLatin1Char(' '));
    v->SetItemText(0, 0, QStringLiteral("Voltage               "));
    v->SetItemText(0, 1, QStringLiteral("TOTAL               "));
    v->SetItemText(0, 2, QStringLiteral("Unbalance"));
    v->SetItemText(0, 3, QStringLiteral("L 1") + phaseTail);
    v->SetItemText(0, 4, QStringLiteral("L 2") + phaseTail);
    v->SetItemText(0, 5, QStringLiteral("L 3") + phaseTail);
    // Entry r labels row r + 1. UpdateGrids counts on this order: voltages in rows 1 and 3, their
    // THD in rows 2 and 4, the fundamental in row 5.
    const char* const rows[5] = {"L - N", "L - N THD", "L - L", "L - L THD", "Fundamental "};
    for (int r = 0; r < 5; ++r) v->SetItemText(r + 1, 0, QString::fromLatin1(rows[r]));
    v->EndUpdate();
    v->AutoSize();
    // Set after AutoSize, which would otherwise replace these widths; its row heights are kept and
    // later used by ArrangeControls.
    v->SetColumnWidth(0, 150);
    for (int c = 1; c < 6; ++c) v->SetColumnWidth(c, 100);

    CGridCtrl* e = m_GridEvents;
    e->setFont(f);
    e->SetGridBkColor(Qt::white);
    e->SetRowCount(2);
    e->SetColumnCount(2);
    // This grid has no heading, so Sag is an ordinary row 0 and Swell row 1.
    e->SetFixedRowCount(0);
    e->SetListMode(false);
    const QString blanks18(18, QLatin1Char(' '));
    e->BeginUpdate();
    e->SetItemText(0, 0, QStringLiteral("Sag               "));
    e->SetItemText(1, 0, QStringLiteral("Swell             "));
    e->SetItemText(0, 1, blanks18);
    e->SetItemText(1, 1, blanks18);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) e->SetItemState(r, c, e->GetItemState(r, c) | GVIS_READONLY);
    e->EndUpdate();
    e->AutoSize();
    e->SetColumnWidth(0, 150);
    e->SetColumnWidth(1, 500);

    v->Refresh();
    e->Refresh();
    // Set once both grids are complete, because ArrangeControls ignores resize events until then.
    m_bGridReady = 1;
}

// Uses only the device index and no feeder selection. Total and Unbalance are filled just where
// the block has them: both for rows 1 and 3, the total alone for row 5, and neither for the THD
// rows.
void CDlgVoltageORVI3600::UpdateGrids() {
    using Rec = Voltage3600Record;
    const int device = ClampDeviceIndex(m_nDevice);
    const auto volt = Copy3600Record<Voltage3600Record>(device, REG_3600_VOLTAGE);
    // Eight registers make four floats, low word first: the total in 0 and 1, then L1 to L3. For p
    // = 2 the loop below reads registers 6 and 7.
    const auto fund = CopyBlock<8>(device, REG_3600_FUNDAMENTAL_VOLTAGE);
    const SagSwellTimes3600 times = CopySagSwellTimes3600(device);

    CGridCtrl* v = m_GridVoltage;
    v->BeginUpdate();
    v->SetItemText(1, 1, Text2(volt.Float(Rec::LN_TOTAL)));
    v->SetItemText(1, 2, Text2(volt.Float(Rec::LN_UNBALANCE)));
    v->SetItemText(3, 1, Text2(volt.Float(Rec::LL_TOTAL)));
    v->SetItemText(3, 2, Text2(volt.Float(Rec::LL_UNBALANCE)));
    v->SetItemText(5, 1, Text2(LowWordFirstFloat(fund[0], fund[1])));
    for (int p = 0; p < 3; ++p) {
        v->SetItemText(1, 3 + p, Text2(volt.Float(Rec::LN_VOLTAGE + 2 * p)));
        v->SetItemText(2, 3 + p, Text2(volt.Float(Rec::LN_THD + 2 * p)));
        v->SetItemText(3, 3 + p, Text2(volt.Float(Rec::LL_VOLTAGE + 2 * p)));
        v->SetItemText(4, 3 + p, Text2(volt.Float(Rec::LL_THD + 2 * p)));
        v->SetItemText(5, 3 + p, Text2(LowWordFirstFloat(fund[2 + 2 * p], fund[3 + 2 * p])));
    }
    v->EndUpdate();

    m_GridEvents->BeginUpdate();
    m_GridEvents->SetItemText(0, 1, StampText(times.sag));
    m_GridEvents->SetItemText(1, 1, StampText(times.swell));
    m_GridEvents->EndUpdate();

    v->Refresh();
    m_GridEvents->Refresh();
}

// Gives the voltage grid the height of its rows and the events grid the rest. Six rows of 20
// pixels take 125, so a view 400 high leaves 275 for the events; below 125 the remainder is held
// at 0 instead of going negative.
void CDlgVoltageORVI3600::ArrangeControls(int width, int height) {
    if (!m_bGridReady || m_GridVoltage == nullptr) return;
    const int h = m_GridVoltage->GetRowCount() * m_GridVoltage->GetRowHeight(1) + 5;
    m_GridVoltage->setGeometry(0, 0, width, h);
    if (m_GridEvents == nullptr) return;
    m_GridEvents->setGeometry(0, h, width, std::max(0, height - h));
}

void CDlgVoltageORVI3600::resizeEvent(QResizeEvent* event) {
    CDeviceView::resizeEvent(event);
    // A 0 x 0 size (minimised) leaves the controls where they are.
    if (event->size().width() > 0 || event->size().height() > 0)
        ArrangeControls(event->size().width(), event->size().height());
}
