/*
 * Draws four live trend charts for one device and logs the same readings as text lines. Each panel
 * has its own timer: a tick goes through OnTimer to AppendTrendPoint, which reads the panel's
 * quantity for its chosen feeders, adds one chart point and hands over one text line. The select
 * dialog changes a panel's feeders and span, the combo box its quantity, and both end in
 * SetupPanelLegend, which resets the chart. SetupPanelLegend and AppendTrendPoint must walk the
 * selection in the same order, because a series is known only by its position. The model classes
 * at the end differ in the configuration they pass.
 */
#include "trends/RealTimeTrendView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "app/MainFrameAccess.h"
#include "app/ViewKinds.h"
#include "platform/ChartCtrl.h"
#include "platform/Clock.h"
#include "platform/DialogLayer.h"
#include "controls/CtlColor.h"
#include "trends/TrendDatabase.h"
#include "trends/TrendTextFile.h"

namespace {

const char* const SPAN_ITEMS[TREND_SPANS] = {"5Min", "10Min", "30Min", "1Hour", "1Day"};
constexpr int CHART_IDS[TREND_PANELS] = {112, 113, 114, 115};

// An index outside the list, such as the -1 of a combo box without a choice, becomes 1, which is
// "10Min".
int ClampSpan(int span) { return (span >= 0 && span < TREND_SPANS) ? span : 1; }

}  // namespace

// ---------------------------------------------------------------------------
// Selection dialog

CTrendSelectDialog::CTrendSelectDialog(int feeders, bool hasInput, QWidget* parent)
    : QDialog(parent), m_nCheck(static_cast<size_t>(feeders), 0) {
    setWindowTitle(QStringLiteral("WaveForm Select"));
    auto* top = new QVBoxLayout(this);

    // The span list offers its items only: a typed span would have no point count.
    m_comboSpan = new QComboBox(this);
    for (const char* item : SPAN_ITEMS) m_comboSpan->addItem(QString::fromLatin1(item));
    top->addWidget(m_comboSpan, 0, Qt::AlignLeft);

    if (hasInput) {
        m_checkInput = new QCheckBox(QStringLiteral("#INPUT"), this);
        top->addWidget(m_checkInput);
    }
    auto* grid = new QGridLayout;
    for (int i = 0; i < feeders; ++i) {
        auto* box = new QCheckBox(QStringLiteral("#%1 Feeder").arg(i + 1), this);
        m_checkFeeder.push_back(box);
        // Ten boxes to a column: feeder 13 has i = 12 and lands in row 2 of column 1.
        grid->addWidget(box, i % 10, i / 10);
    }
    top->addLayout(grid);
    top->addWidget(new QLabel(QStringLiteral("The maximum selection is 10 pieces."), this));

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("CANCEL"), this);
    ok->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &CTrendSelectDialog::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Separate from the constructor because the caller fills in the members after building the dialog.
// m_nCheck needs an entry for every feeder box, since it is indexed by box here and in OnOK.
void CTrendSelectDialog::LoadControls() {
    m_comboSpan->setCurrentIndex(ClampSpan(m_nSpan));
    if (m_checkInput) m_checkInput->setChecked(m_nInput != 0);
    for (size_t i = 0; i < m_checkFeeder.size(); ++i) m_checkFeeder[i]->setChecked(m_nCheck[i] != 0);
}

// Copies the controls into the members and then counts. The input takes one place like a feeder,
// so ten feeders plus the input make 11. On too many the dialog stays open with the members
// already changed, so a caller may use them only after the dialog was accepted.
void CTrendSelectDialog::OnOK() {
    m_nSpan = ClampSpan(m_comboSpan->currentIndex());
    m_nInput = (m_checkInput && m_checkInput->isChecked()) ? 1 : 0;
    int count = m_nInput;
    for (size_t i = 0; i < m_checkFeeder.size(); ++i) {
        m_nCheck[i] = m_checkFeeder[i]->isChecked() ? 1 : 0;
        count += m_nCheck[i];
    }
    if (count > TREND_MAX_SELECTION) {
        orvi::ShowMessage(QStringLiteral("Selection count Error."), this);
        return;
    }
    accept();
}

// ---------------------------------------------------------------------------
// View

CRealTimeTrendView::CRealTimeTrendView(const TrendViewConfig& config, QWidget* parent)
    : CDeviceView(config.viewKind, parent), m_config(config) {
    WhitePageCtlColor(this);
    // Kept as a replaceable function, so the selection can be driven without a modal dialog.
    m_runSelectDialog = [](CTrendSelectDialog& dialog) { return dialog.exec() == QDialog::Accepted; };

    // Defaults: feeders 1 to 10 in every panel, no more than the meter reports,
    // span "10Min".
    m_nQuantity = config.quantities;
    const int reported = MainFrameFeederCount(m_nDevice);
    // A count of 0 or less from the main frame is taken as not known, and the model's full feeder
    // count is used. With 6 reported, feeders 1 to 6 start selected.
    const int shown = reported > 0 ? std::min(reported, config.feeders) : config.feeders;
    for (int p = 0; p < TREND_PANELS; ++p) {
        m_bSelect[p].assign(static_cast<size_t>(config.feeders), 0);
        for (int f = 0; f < TREND_MAX_SELECTION && f < shown; ++f) m_bSelect[p][f] = 1;
        m_bSelectInput[p] = 0;
        m_nSpan[p] = 1;
    }

    const auto& items = orvi::TrendQuantityItems(config.meter);
    for (int p = 0; p < TREND_PANELS; ++p) {
        TrendPanel& panel = m_Panel[p];
        panel.combo = new QComboBox(this);
        panel.combo->setEditable(true);
        // The box can be typed into, but typed text never becomes a new item; ReadQuantities
        // matches it against the existing ones.
        panel.combo->setInsertPolicy(QComboBox::NoInsert);
        for (const std::string& item : items) panel.combo->addItem(QString::fromStdString(item));
        panel.combo->setCurrentIndex(m_nQuantity[p]);
        panel.select = new QPushButton(QStringLiteral("..."), this);
        panel.chart = new CChartCtrl(CHART_IDS[p], this);
        connect(panel.combo, &QComboBox::activated, this, [this, p](int) { OnQuantityChange(p); });
        connect(panel.select, &QPushButton::clicked, this, [this, p] { OnSelectPanel(p); });
        connect(panel.chart, &CChartCtrl::ChartClickEvent, this, [this, p](int hit, int, int) { OnTrendChartEvent(p, hit); });
        const int id = PanelTimerId(p);
        // The timeout goes through OnTimer with the panel's id, the same way as the folder
        // timer's.
        connect(&panel.timer, &QTimer::timeout, this, [this, id] {
            OnTimer(id);
            NotifyRedrawn();
        });
        // The slow period fits the default span 1; only span 0 uses the fast one.
        panel.timer.start(TREND_SLOW_PERIOD_MS);
    }
    connect(&m_folderTimer, &QTimer::timeout, this, [this] { OnTimer(m_config.folderTimer); });
    m_folderTimer.start(TREND_SLOW_PERIOD_MS);

    for (int p = 0; p < TREND_PANELS; ++p) SetPanelSpan(p);
    for (int p = 0; p < TREND_PANELS; ++p) SetupPanelLegend(p);
    resize(ChildWidthOf(config.viewKind), ChildHeightOf(config.viewKind));
    // Qt holds back the resize event of a widget that is not shown yet, so the first layout is
    // made here.
    LayoutPanels(width(), height());
}

CRealTimeTrendView::~CRealTimeTrendView() = default;

bool CRealTimeTrendView::TimersRunning() const {
    if (!m_folderTimer.isActive()) return false;
    for (const TrendPanel& panel : m_Panel)
        if (!panel.timer.isActive()) return false;
    return true;
}

// The folder id is tested first and therefore has to lie outside the panel ids, or that panel
// would get no points. Other ids do nothing.
void CRealTimeTrendView::OnTimer(int id) {
    if (id == m_config.folderTimer) {
        EnsureTrendFolder();
        return;
    }
    const int panel = id - m_config.firstPanelTimer;
    if (panel >= 0 && panel < TREND_PANELS) AppendTrendPoint(panel);
}

// Runs on every folder tick, so a folder deleted while the view is open comes back. The error code
// keeps a failure from throwing; the next tick tries again.
void CRealTimeTrendView::EnsureTrendFolder() {
    std::error_code ec;
    if (!std::filesystem::is_directory(orvi::TREND_FOLDER, ec)) std::filesystem::create_directory(orvi::TREND_FOLDER, ec);
}

// The span sets how many points the chart holds, not how often they are taken; the timer period is
// changed in OnSelectPanel.
void CRealTimeTrendView::SetPanelSpan(int panel) {
    m_Panel[panel].chart->SetPointBuffer(m_nSpanPoints[ClampSpan(m_nSpan[panel])]);
}

// Series are filled without holes, the input first and then the feeders in rising order. With the
// input and feeders 2 and 5 chosen, series 0 is INPUT, 1 is "2 Feeder" and 2 is "5 Feeder".
void CRealTimeTrendView::SetupPanelLegend(int panel) {
    CChartCtrl* chart = m_Panel[panel].chart;
    chart->SetTextFont(QStringLiteral("Arial"), 12, 700);
    chart->ResetData(TREND_SERIES, 0);
    int k = 0;
    if (m_config.hasInput && m_bSelectInput[panel] != 0) chart->SetSeriesText(k++, QStringLiteral("INPUT"));
    for (int f = 1; f <= m_config.feeders && k < TREND_SERIES; ++f)
        if (m_bSelect[panel][f - 1] != 0) chart->SetSeriesText(k++, QStringLiteral("%1 Feeder").arg(f));
    // The spare series draw nothing and take no room in the legend.
    for (; k < TREND_SERIES; ++k) {
        chart->SetSeriesText(k, QStringLiteral("Spare"));
        chart->SetSeriesVisible(k, false);
    }
    chart->Refresh();
}

// Takes one reading per chosen series, in the order used by SetupPanelLegend. The time is read
// once, so the chart label and the text line agree.
void CRealTimeTrendView::AppendTrendPoint(int panel) {
    const std::tm now = orvi::LocalTime(orvi::Now());
    char label[16];
    std::snprintf(label, sizeof label, "%02d:%02d:%02d", now.tm_hour, now.tm_min, now.tm_sec);

    std::array<std::string, orvi::TREND_TEXT_FIELDS> texts;
    // Series that are not chosen stay not-a-number, so they do not appear as readings of 0.
    std::vector<double> values(TREND_SERIES, std::numeric_limits<double>::quiet_NaN());
    const int quantity = m_nQuantity[panel];
    int k = 0;
    // Fills the next series. k stays below TREND_SERIES, so the text array must have at least that
    // many fields. The chart value is parsed from the same text that is logged, so the two cannot
    // differ in source.
    auto add = [&](int feeder) {
        texts[k] = orvi::TrendQuantityText(m_config.meter, m_nDevice, quantity, feeder);
        values[k] = orvi::TrendTextValue(texts[k]);
        ++k;
    };
    if (m_config.hasInput && m_bSelectInput[panel] != 0) add(orvi::TREND_INPUT);
    for (int f = 1; f <= m_config.feeders && k < TREND_SERIES; ++f)
        if (m_bSelect[panel][f - 1] != 0) add(f);

    CChartCtrl* chart = m_Panel[panel].chart;
    chart->AppendPoint(QString::fromLatin1(label), values);
    chart->Refresh();
    // The text files count panels from 1.
    orvi::AppendTrendTextLine(m_nDevice, panel + 1, now, texts);
}

// The dialog with the input box goes with hasInput; the 3500 and 3600 views share the other one.
std::unique_ptr<CTrendSelectDialog> CRealTimeTrendView::MakeSelectDialog() {
    if (m_config.hasInput) return std::make_unique<CDlgWaveFormORVI3100_SELECT>(this);
    return std::make_unique<CDlgWaveFormORVI3500_SELECT>(this);
}

// Works on a copy of the panel's choice, which is taken back only on OK; a cancelled dialog
// changes nothing.
void CRealTimeTrendView::OnSelectPanel(int panel) {
    auto dialog = MakeSelectDialog();
    dialog->m_nCheck = m_bSelect[panel];
    dialog->m_nInput = m_bSelectInput[panel];
    dialog->m_nSpan = m_nSpan[panel];
    dialog->LoadControls();
    if (!m_runSelectDialog(*dialog)) return;

    m_bSelect[panel] = dialog->m_nCheck;
    if (m_config.hasInput) m_bSelectInput[panel] = dialog->m_nInput;
    if (dialog->m_nSpan != m_nSpan[panel]) {
        m_nSpan[panel] = dialog->m_nSpan;
        // Restarting a timer begins a new period, so this is done only when the span really
        // changed.
        m_Panel[panel].timer.start(m_nSpan[panel] == 0 ? TREND_FAST_PERIOD_MS : TREND_SLOW_PERIOD_MS);
    }
    // Done after every OK, even with an unchanged choice, so the chart is reset each time.
    SetPanelSpan(panel);
    SetupPanelLegend(panel);
}

// Reads the text of all four boxes, because typed text does not change the current index by
// itself. A text equal to no item gives -1 as the quantity and leaves the box alone. Setting the
// index from code does not emit activated, so this does not call itself again.
void CRealTimeTrendView::ReadQuantities() {
    for (int p = 0; p < TREND_PANELS; ++p) {
        QComboBox* combo = m_Panel[p].combo;
        m_nQuantity[p] = combo->findText(combo->currentText(), Qt::MatchExactly);
        if (m_nQuantity[p] >= 0) combo->setCurrentIndex(m_nQuantity[p]);
    }
}

void CRealTimeTrendView::OnQuantityChange(int panel) {
    SetupPanelLegend(panel);
    ReadQuantities();
}

// Any chart event, not just a hit on the chart, also takes over text typed into the boxes of all
// panels.
void CRealTimeTrendView::OnTrendChartEvent(int panel, int hit) {
    if (hit == CChartCtrl::HIT_CHART) {
        m_Panel[panel].chart->SetSetupFlag(0);
        m_Panel[panel].chart->SetSetupFlag(1);
    }
    ReadQuantities();
}

// Places the panels in a two by two arrangement. At a width of 1000 the left combo box spans 30 to
// 390, the button 400 to 470 and the chart 30 to 470, so button and chart end at the same edge.
void CRealTimeTrendView::LayoutPanels(int width, int height) {
    const int w2 = width / 2;
    const int h2 = height / 2;
    // A negative coordinate in a very small window becomes 10. At a width of 200 the left combo's
    // right edge is 100 - 110 = -10, so 10; that is before its left edge of 30, and the width
    // becomes 0.
    auto edge = [](int v) { return v < 0 ? 10 : v; };
    // Left, top, right, bottom (right and bottom exclusive); a right or bottom edge
    // before its left or top edge gives an empty rectangle.
    auto rect = [&](int l, int t, int r, int b) {
        l = edge(l), t = edge(t), r = edge(r), b = edge(b);
        return QRect(l, t, std::max(0, r - l), std::max(0, b - t));
    };
    struct Place { int comboLeft, comboTop, comboRight, buttonLeft, buttonTop, chartLeft, chartTop, chartRight, chartBottom; };
    const Place places[TREND_PANELS] = {
        {30, 10, w2 - 110, w2 - 100, 10, 30, 40, w2 - 30, h2 - 10},
        {w2 + 30, 10, width - 110, width - 100, 10, w2 + 30, 40, width - 30, h2 - 10},
        {30, h2 + 10, w2 - 110, w2 - 100, h2 + 10, 30, h2 + 40, w2 - 30, height - 10},
        {w2 + 30, h2 + 10, width - 110, width - 100, h2 + 10, w2 + 30, h2 + 40, width - 30, height - 10},
    };
    for (int p = 0; p < TREND_PANELS; ++p) {
        const Place& pl = places[p];
        TrendPanel& panel = m_Panel[p];
        const int comboHeight = panel.combo->sizeHint().height();
        // The bottom is built from the corrected top, so the box keeps its preferred height even
        // when the top was negative.
        panel.combo->setGeometry(rect(pl.comboLeft, pl.comboTop, pl.comboRight, edge(pl.comboTop) + comboHeight));
        panel.combo->show();
        panel.select->setGeometry(edge(pl.buttonLeft), edge(pl.buttonTop), 70, 20);
        panel.chart->setGeometry(rect(pl.chartLeft, pl.chartTop, pl.chartRight, pl.chartBottom));
    }
}

void CRealTimeTrendView::resizeEvent(QResizeEvent* event) {
    CDeviceView::resizeEvent(event);
    LayoutPanels(event->size().width(), event->size().height());
}

// A double click on the page shows the combo boxes again and repeats the layout for the current
// size. Accepting the event keeps it from reaching the parent.
void CRealTimeTrendView::mouseDoubleClickEvent(QMouseEvent* event) {
    for (TrendPanel& panel : m_Panel) panel.combo->show();
    LayoutPanels(width(), height());
    event->accept();
}

// ---------------------------------------------------------------------------
// The models

CDlgWaveFormORVI3500::CDlgWaveFormORVI3500(QWidget* parent)
    : CRealTimeTrendView({VIEW_TREND_3500, orvi::TrendMeter::M3500, orvi::TREND_FEEDERS_3500, false,
                          TIMER_TREND_FOLDER_3500, TIMER_TREND_PANEL_3500, {1, 2, 3, 4}},
                         parent) {}

// Uses the feeder count and timer ids of the 3500. Sharing the ids is no conflict, because each
// view owns its timers and passes the ids only to its own OnTimer.
CDlgWaveFormORVI3600::CDlgWaveFormORVI3600(QWidget* parent)
    : CRealTimeTrendView({VIEW_TREND_3600, orvi::TrendMeter::M3600, orvi::TREND_FEEDERS_3500, false,
                          TIMER_TREND_FOLDER_3500, TIMER_TREND_PANEL_3500, {1, 2, 3, 4}},
                         parent) {}

// The one model here with an input series, and its panels start one item earlier in the quantity
// list, at 0 to 3 instead of 1 to 4.
CDlgWaveFormORVI3100::CDlgWaveFormORVI3100(QWidget* parent)
    : CRealTimeTrendView({VIEW_TREND_3100, orvi::TrendMeter::M3100, orvi::TREND_FEEDERS_3100, true,
                          TIMER_TREND_FOLDER_3100, TIMER_TREND_PANEL_3100, {0, 1, 2, 3}},
                         parent) {}
