#include "platform/ChartCtrl.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <future>
#include <limits>
#include <system_error>
#include <utility>

#include <qcustomplot.h>

namespace {

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// Colours of series 0, 1, ... (repeating).
const QColor SERIES_COLOURS[] = {
    QColor(0, 0, 255),   QColor(255, 0, 0),   QColor(0, 160, 0),   QColor(255, 128, 0), QColor(128, 0, 160),
    QColor(0, 160, 160), QColor(160, 96, 0),  QColor(255, 0, 160), QColor(96, 96, 96),  QColor(128, 160, 0),
};

// Space between two time labels, in pixels.
constexpr int LABEL_GAP = 16;
// Points at least this far apart are drawn as markers too.
constexpr double MARKER_SPACING = 10.0;
constexpr double MARKER_SIZE = 7.0;
// A click this close to a data point hits it; a press and release this far
// apart still make a click.
constexpr double POINT_HIT_PIXELS = 8.0;
constexpr int CLICK_SLACK_PIXELS = 4;
// Labels measured for their width: at most this many, spread over the points.
constexpr int LABEL_SAMPLES = 32;
// A series with more points in view than this many per pixel column is drawn
// by its envelope.
constexpr int ENVELOPE_POINTS_PER_COLUMN = 4;
// Envelopes of this many points in all are made on threads of their own.
constexpr int64_t ENVELOPE_THREADED_POINTS = 1 << 20;

// The range of a series' values, kept as points change: a changed or dropped
// value that was at an end of the range marks it for one scan at the next
// Refresh.
struct ValueRange {
    bool any = false;
    bool stale = false;
    double lo = 0, hi = 0;

    void Extend(double v) {
        if (std::isnan(v)) return;
        if (!any) {
            lo = hi = v;
            any = true;
        } else {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    void Forget(double v) {
        if (any && !std::isnan(v) && (v <= lo || v >= hi)) stale = true;
    }
    void Clear() {
        any = false;
        stale = false;
    }
};

}  // namespace

// What a series' drawn points were made for: the points as they were, the
// point axis' range and the pixel columns of the plot area.
struct CChartCtrl::DrawnFor {
    quint64 generation = 0;
    double lower = 0, upper = 0;
    int left = 0, width = -1;
    bool operator==(const DrawnFor&) const = default;
};

// A series and the range of its values. The series' points are kept in full;
// the graph draws either the same points or, when they outnumber the pixel
// columns by far, their envelope (see BuildEnvelope).
struct CChartCtrl::Series : ValueRange {
    QCPGraph* graph = nullptr;
    QSharedPointer<QCPGraphDataContainer> full = QSharedPointer<QCPGraphDataContainer>::create();
    DrawnFor drawnFor;
    QString text;
    int axis = 0;

    bool DrawsAllPoints() const { return graph->data().data() == full.data(); }

    void Rescan() {
        bool found = false;
        const QCPRange r = full->valueRange(found);
        any = found;
        lo = r.lower;
        hi = r.upper;
        stale = false;
    }
};

namespace {

// The plot, with its layout pass (ticks, margins, axis rectangle) open to the
// chart, so the layout can settle before anything is drawn.
class LayoutPlot : public QCustomPlot {
public:
    using QCustomPlot::QCustomPlot;
    using QCustomPlot::updateLayout;
};

// The points of `full` with keys from lower to upper (and the one point beyond
// each end, so the line runs to the edges) reduced to what `width` pixel
// columns can show: per column its first, lowest, highest and last point, in
// key order, each at its own key and value. A line through them reaches every
// extreme of every column and joins the columns as the full line does. A gap
// (a value that is not a number) between two kept points stays a gap.
void BuildEnvelope(const QCPGraphDataContainer& full, double lower, double upper, int width,
                   QVector<QCPGraphData>& out) {
    out.clear();
    if (full.isEmpty() || width < 1 || !(upper > lower)) return;
    const auto begin = full.findBegin(lower, true);
    const auto end = full.findEnd(upper, true);
    const double scale = width / (upper - lower);
    auto columnOf = [&](double key) { return static_cast<int64_t>(std::floor((key - lower) * scale)); };
    out.reserve(4 * (width + 2));

    bool gap = false;  // a gap since the last point kept
    double gapKey = 0;
    auto keep = [&](const QCPGraphData& d) {
        if (gap) {
            out.append(QCPGraphData(gapKey, NOT_A_NUMBER));
            gap = false;
        }
        out.append(d);
    };
    for (auto it = begin; it != end;) {
        const int64_t column = columnOf(it->key);
        const QCPGraphData *first = nullptr, *lowest = nullptr, *highest = nullptr, *last = nullptr;
        bool gapInColumn = false;
        const auto next =
            std::partition_point(it, end, [&](const QCPGraphData& d) { return columnOf(d.key) <= column; });
        for (auto j = it; j != next; ++j) {
            const QCPGraphData* d = &*j;
            if (std::isnan(d->value)) {
                gapInColumn = true;
                continue;
            }
            if (first == nullptr) {
                first = lowest = highest = d;
            } else if (d->value < lowest->value) {
                lowest = d;
            } else if (d->value > highest->value) {
                highest = d;
            }
            last = d;
        }
        if (!gapInColumn) {
            // The data lie in key order: the kept points by their place.
            std::array<const QCPGraphData*, 4> kept = {first, lowest, highest, last};
            std::sort(kept.begin(), kept.end());
            for (size_t i = 0; i < kept.size(); ++i)
                if (i == 0 || kept[i] != kept[i - 1]) keep(*kept[i]);
        } else {
            for (auto j = it; j != next; ++j) {
                const QCPGraphData* d = &*j;
                if (std::isnan(d->value)) {
                    if (!gap) gapKey = d->key;
                    gap = true;
                } else if (d == first || d == lowest || d == highest || d == last) {
                    keep(*d);
                }
            }
        }
        it = next;
    }
    if (gap) out.append(QCPGraphData(gapKey, NOT_A_NUMBER));
}

}  // namespace

// Point axis: ticks on whole point numbers, labelled with the points' label texts.
class CChartCtrl::LabelTicker : public QCPAxisTicker {
public:
    explicit LabelTicker(const CChartCtrl* chart) : m_chart(chart) {}

protected:
    // At least one label's width (and a gap) between two ticks, in whole
    // points (the labels are the points' own, so any whole step reads well).
    double getTickStep(const QCPRange& range) override {
        const double pixels = std::max(1, m_chart->m_plot->axisRect()->width());
        m_chart->m_nTickPixels = static_cast<int>(pixels);
        const double minStep = range.size() * (m_chart->m_nLabelWidth + LABEL_GAP) / pixels;
        return std::ceil(std::max({1.0, QCPAxisTicker::getTickStep(range), minStep}) - 1e-9);
    }
    QString getTickLabel(double tick, const QLocale&, QChar, int) override {
        const double index = tick - m_chart->m_firstKey;
        if (std::fabs(index - std::round(index)) > 1e-6) return {};
        return m_chart->GetLabel(static_cast<int>(std::lround(index)));
    }

private:
    const CChartCtrl* m_chart;
};

CChartCtrl::CChartCtrl(int id, QWidget* parent) : QWidget(parent), m_nId(id), m_font(font()) {
    setObjectName(QStringLiteral("Chart%1").arg(id));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_plot = new LayoutPlot(this);
    layout->addWidget(m_plot);
    m_plot->setNoAntialiasingOnDrag(true);
    m_plot->setPlottingHints(QCP::phFastPolylines | QCP::phCacheLabels);

    m_plot->xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new LabelTicker(this)));
    m_plot->xAxis->ticker()->setTickCount(4);
    m_plot->xAxis->setRange(0, 1);
    m_plot->yAxis->setRange(0, 1);
    m_plot->yAxis2->setRange(0, 1);
    m_plot->yAxis2->setTickLabels(true);

    // The legend under the axis rectangle, its entries in as many columns as the
    // chart's width takes, so that the plot keeps most of the chart however many
    // series it shows.
    m_plot->legend->setVisible(true);
    // The legend's row holds a spacer beside it, so that the legend's own width
    // never limits the axis rectangle above it.
    auto* legendRow = new QCPLayoutGrid;
    m_plot->plotLayout()->addElement(1, 0, legendRow);
    m_plot->plotLayout()->setRowStretchFactor(1, 0.001);
    legendRow->addElement(0, 0, m_plot->legend);
    legendRow->addElement(0, 1, new QCPLayoutElement(m_plot));
    legendRow->setColumnStretchFactor(0, 0.001);
    m_plot->legend->setRowSpacing(0);
    m_plot->legend->setColumnSpacing(6);
    m_plot->legend->setFillOrder(QCPLayoutGrid::foColumnsFirst, false);
    m_plot->legend->setMargins(QMargins(4, 1, 4, 1));
    QFont small = font();
    small.setPointSize(8);
    m_plot->legend->setFont(small);
    m_plot->legend->setIconSize(14, 8);
    for (QCPAxis* axis : {m_plot->xAxis, m_plot->yAxis, m_plot->yAxis2}) axis->setTickLabelFont(small);

    // Ticks are laid out before the axis rectangle takes its final width; when
    // that width changed, once more with it (a resize lands here too).
    connect(m_plot, &QCustomPlot::afterReplot, this, [this] {
        if (m_plot->axisRect()->width() != m_nTickPixels) m_plot->replot(QCustomPlot::rpQueuedReplot);
    });
    // Once the plot area's columns are known, each series gets the points drawn in them.
    connect(m_plot, &QCustomPlot::afterLayout, this, &CChartCtrl::UpdateDrawnPoints);
    connect(m_plot, &QCustomPlot::mousePress, this, &CChartCtrl::OnPlotPress);
    connect(m_plot, &QCustomPlot::mouseRelease, this, &CChartCtrl::OnPlotRelease);
}

void CChartCtrl::OnPlotPress(QMouseEvent* event) {
    m_bPressed = event->button() == Qt::LeftButton;
    m_pressPos = event->position().toPoint();
}

void CChartCtrl::OnPlotRelease(QMouseEvent* event) {
    if (!m_bPressed || event->button() != Qt::LeftButton) return;
    m_bPressed = false;
    const QPoint pos = event->position().toPoint();
    if ((pos - m_pressPos).manhattanLength() > CLICK_SLACK_PIXELS) return;
    // The nearest point of a visible series within reach, looked up in the
    // series' own points (a chart may draw fewer), markers included where they
    // reach over the plot area's edge.
    int hitSeries = -1, hitPoint = -1;
    double nearest = POINT_HIT_PIXELS;
    const double a = m_plot->xAxis->pixelToCoord(pos.x() - POINT_HIT_PIXELS) - m_firstKey;
    const double b = m_plot->xAxis->pixelToCoord(pos.x() + POINT_HIT_PIXELS) - m_firstKey;
    const int from = static_cast<int>(std::clamp(std::floor(std::min(a, b)), 0.0, static_cast<double>(PointCount())));
    const int to = static_cast<int>(std::clamp(std::ceil(std::max(a, b)), -1.0, PointCount() - 1.0));
    for (int s = 0; s < SeriesCount(); ++s) {
        if (!m_series[s]->graph->visible()) continue;
        for (int p = from; p <= to; ++p) {
            if (std::isnan(GetValue(s, p))) continue;
            const QPoint at = PointPosition(s, p);
            const double distance = std::hypot(at.x() - pos.x(), at.y() - pos.y());
            if (distance < nearest || (distance == nearest && hitPoint < 0)) {
                nearest = distance;
                hitSeries = s;
                hitPoint = p;
            }
        }
    }
    if (hitPoint >= 0) {
        emit ChartClickEvent(HIT_POINT, hitPoint, hitSeries);
        return;
    }
    emit ChartClickEvent(HIT_CHART, -1, -1);
}

CChartCtrl::~CChartCtrl() = default;

void CChartCtrl::DropOldestPoint() {
    m_labels.pop_front();
    m_firstKey += 1;
    for (auto& s : m_series) {
        if (!s->full->isEmpty()) s->Forget(s->full->constBegin()->value);
        s->full->removeBefore(m_firstKey);
    }
    ++m_nGeneration;
}

void CChartCtrl::SetPointBuffer(int count) {
    m_nBuffer = std::max(1, count);
    while (PointCount() > m_nBuffer) DropOldestPoint();
}

void CChartCtrl::SetTextFont(const QString& family, int points, int weight) {
    m_font = QFont(family, points);
    m_font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 100, 900)));
    // Font matching draws a family that is not installed in the nearest one.
    m_font.setStyleHint(QFont::SansSerif);
    for (QCPAxis* axis : {m_plot->xAxis, m_plot->yAxis, m_plot->yAxis2}) axis->setTickLabelFont(m_font);
    // The legend keeps to a small size, so that it leaves the plot its room.
    QFont legendFont = m_font;
    if (legendFont.pointSize() > LEGEND_MAX_POINTS) legendFont.setPointSize(LEGEND_MAX_POINTS);
    m_plot->legend->setFont(legendFont);
    FitLegend();
}

void CChartCtrl::AddSeries() {
    auto s = std::make_unique<Series>();
    s->graph = m_plot->addGraph();
    s->graph->setData(s->full);
    const int n = SeriesCount();
    s->graph->setPen(QPen(SERIES_COLOURS[n % std::size(SERIES_COLOURS)], 1));
    s->graph->setAdaptiveSampling(true);
    m_series.push_back(std::move(s));
    FitLegend();
}

CChartCtrl::Series* CChartCtrl::SeriesAt(int series) const {
    if (series < 0 || series >= SeriesCount()) return nullptr;
    return m_series[series].get();
}

void CChartCtrl::ResetData(int seriesCount, int pointCount) {
    seriesCount = std::max(0, seriesCount);
    pointCount = std::clamp(pointCount, 0, m_nBuffer);
    while (SeriesCount() < seriesCount) AddSeries();
    while (SeriesCount() > seriesCount) {
        m_plot->removeGraph(m_series.back()->graph);
        m_series.pop_back();
    }
    m_firstKey = 0;
    m_labels.assign(pointCount, QString());
    QVector<QCPGraphData> blank(pointCount);
    for (int i = 0; i < pointCount; ++i) blank[i] = QCPGraphData(i, NOT_A_NUMBER);
    for (auto& s : m_series) {
        s->full->set(blank, true);
        s->Clear();
    }
    ++m_nGeneration;
}

struct CChartPoints::Data {
    std::vector<QVector<QCPGraphData>> values;
    std::vector<ValueRange> ranges;
    std::deque<QString> labels;
    std::vector<QSharedPointer<QCPGraphDataContainer>> former;  // a chart's points it took the place of
};

CChartPoints::CChartPoints() : CChartPoints(0, 0) {}

CChartPoints::CChartPoints(int seriesCount, int pointCount) : d(std::make_unique<Data>()) {
    seriesCount = std::max(0, seriesCount);
    pointCount = std::max(0, pointCount);
    QVector<QCPGraphData> blank(pointCount);
    for (int i = 0; i < pointCount; ++i) blank[i] = QCPGraphData(i, NOT_A_NUMBER);
    d->values.assign(static_cast<size_t>(seriesCount), blank);
    for (auto& v : d->values) v.detach();  // each series its own points
    d->ranges.resize(static_cast<size_t>(seriesCount));
    d->labels.assign(static_cast<size_t>(pointCount), QString());
}

CChartPoints::CChartPoints(CChartPoints&&) noexcept = default;
CChartPoints& CChartPoints::operator=(CChartPoints&&) noexcept = default;
CChartPoints::~CChartPoints() = default;

int CChartPoints::SeriesCount() const { return d ? static_cast<int>(d->values.size()) : 0; }
int CChartPoints::PointCount() const { return d ? static_cast<int>(d->labels.size()) : 0; }

void CChartPoints::SetValue(int series, int point, double value) {
    if (series < 0 || series >= SeriesCount() || point < 0 || point >= PointCount()) return;
    double& v = d->values[static_cast<size_t>(series)].data()[point].value;
    d->ranges[static_cast<size_t>(series)].Forget(v);
    v = value;
    d->ranges[static_cast<size_t>(series)].Extend(value);
}

void CChartPoints::SetLabel(int point, QString text) {
    if (point >= 0 && point < PointCount()) d->labels[static_cast<size_t>(point)] = std::move(text);
}

void CChartCtrl::TakePoints(CChartPoints& points) {
    if (!points.d) points = CChartPoints();
    CChartPoints::Data& in = *points.d;
    const int seriesCount = points.SeriesCount();
    while (SeriesCount() < seriesCount) AddSeries();
    while (SeriesCount() > seriesCount) {
        m_plot->removeGraph(m_series.back()->graph);
        m_series.pop_back();
    }
    m_firstKey = 0;
    const bool cut = points.PointCount() > m_nBuffer;
    if (cut) {
        in.labels.resize(static_cast<size_t>(m_nBuffer));
        for (auto& v : in.values) v.resize(m_nBuffer);
    }
    for (int s = 0; s < seriesCount; ++s) {
        Series& series = *m_series[static_cast<size_t>(s)];
        QSharedPointer<QCPGraphDataContainer> former =
            std::exchange(series.full, QSharedPointer<QCPGraphDataContainer>::create());
        series.full->set(in.values[static_cast<size_t>(s)], true);  // shared, not copied
        if (series.graph->data() == former) series.graph->setData(series.full);
        in.former.push_back(std::move(former));
        in.values[static_cast<size_t>(s)] = {};
        static_cast<ValueRange&>(series) = in.ranges[static_cast<size_t>(s)];
        series.stale = series.stale || cut;
    }
    m_labels.swap(in.labels);
    ++m_nGeneration;
}

void CChartCtrl::AppendPoint(const QString& label, const std::vector<double>& values) {
    const double key = m_firstKey + PointCount();
    for (int s = 0; s < SeriesCount(); ++s) {
        const double v = s < static_cast<int>(values.size()) ? values[s] : NOT_A_NUMBER;
        m_series[s]->full->add(QCPGraphData(key, v));
        m_series[s]->Extend(v);
    }
    m_labels.push_back(label);
    ++m_nGeneration;
    if (PointCount() > m_nBuffer) DropOldestPoint();
}

void CChartCtrl::SetValue(int series, int point, double value) {
    Series* s = SeriesAt(series);
    if (s == nullptr || point < 0 || point >= s->full->size()) return;
    double& v = (s->full->begin() + point)->value;
    ++m_nGeneration;
    s->Forget(v);
    v = value;
    s->Extend(value);
}

double CChartCtrl::GetValue(int series, int point) const {
    const Series* s = SeriesAt(series);
    if (s == nullptr || point < 0 || point >= s->full->size()) return NOT_A_NUMBER;
    return s->full->at(point)->value;
}

void CChartCtrl::SetLabel(int point, const QString& text) {
    if (point >= 0 && point < PointCount()) m_labels[point] = text;
}

QString CChartCtrl::GetLabel(int point) const {
    if (point < 0 || point >= PointCount()) return {};
    return m_labels[point];
}

void CChartCtrl::SetSeriesText(int series, const QString& text) {
    if (Series* s = SeriesAt(series)) {
        s->text = text;
        s->graph->setName(text);
        FitLegend();
    }
}

QString CChartCtrl::SeriesText(int series) const {
    const Series* s = SeriesAt(series);
    return s ? s->text : QString();
}

void CChartCtrl::SetSeriesVisible(int series, bool visible) {
    if (Series* s = SeriesAt(series)) {
        s->graph->setVisible(visible);
        // A hidden series has no entry in the legend.
        if (visible) s->graph->addToLegend();
        else s->graph->removeFromLegend();
        FitLegend();
    }
}

void CChartCtrl::FitLegend() {
    QCPLegend* legend = m_plot->legend;
    int widest = 0;
    for (int i = 0; i < legend->itemCount(); ++i)
        if (QCPAbstractLegendItem* item = legend->item(i)) widest = std::max(widest, item->minimumOuterSizeHint().width());
    const QMargins margins = legend->margins();
    const int room = std::max(1, m_plot->width() - margins.left() - margins.right() - 8);
    const int columns = widest > 0 ? std::max(1, (room + legend->columnSpacing()) / (widest + legend->columnSpacing())) : 1;
    legend->setWrap(columns);
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst, true);  // lays the entries out anew
}

void CChartCtrl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FitLegend();
    m_plot->replot(QCustomPlot::rpQueuedReplot);  // the axis rectangle follows the new size
}

bool CChartCtrl::SeriesVisible(int series) const {
    const Series* s = SeriesAt(series);
    return s && s->graph->visible();
}

QColor CChartCtrl::SeriesColor(int series) const {
    const Series* s = SeriesAt(series);
    return s ? s->graph->pen().color() : QColor();
}

void CChartCtrl::SetSeriesColor(int series, const QColor& colour) {
    if (Series* s = SeriesAt(series)) {
        QPen pen = s->graph->pen();
        pen.setColor(colour);
        s->graph->setPen(pen);
    }
}

void CChartCtrl::SetSeriesStyle(int series, int style) {
    if (Series* s = SeriesAt(series)) {
        QPen pen = s->graph->pen();
        pen.setWidth(std::clamp(style, 1, 8));
        s->graph->setPen(pen);
    }
}

void CChartCtrl::SetAxisYSection(double from, double to, const QColor& fill, const QColor& line) {
    static const char* const SECTION = "axisYSection";
    QCPItemRect* rect = nullptr;
    for (int i = 0; i < m_plot->itemCount(); ++i)
        if (m_plot->item(i)->objectName() == QLatin1String(SECTION)) rect = qobject_cast<QCPItemRect*>(m_plot->item(i));
    if (rect == nullptr) {
        rect = new QCPItemRect(m_plot);
        rect->setObjectName(QLatin1String(SECTION));
        rect->setLayer(QStringLiteral("grid"));
        rect->setClipToAxisRect(true);
        for (QCPItemPosition* p : {rect->topLeft, rect->bottomRight}) {
            p->setTypeX(QCPItemPosition::ptAxisRectRatio);
            p->setTypeY(QCPItemPosition::ptPlotCoords);
        }
    }
    rect->topLeft->setCoords(0, std::max(from, to));
    rect->bottomRight->setCoords(1, std::min(from, to));
    rect->setBrush(QBrush(fill));
    rect->setPen(QPen(line));
}

void CChartCtrl::SetSeriesAxis(int series, int axis) {
    if (Series* s = SeriesAt(series)) {
        s->axis = axis == 1 ? 1 : 0;
        s->graph->setValueAxis(s->axis == 1 ? m_plot->yAxis2 : m_plot->yAxis);
    }
}

int CChartCtrl::SeriesAxis(int series) const {
    const Series* s = SeriesAt(series);
    return s ? s->axis : 0;
}

double CChartCtrl::AxisYMin(int axis) const { return (axis == 1 ? m_plot->yAxis2 : m_plot->yAxis)->range().lower; }
double CChartCtrl::AxisYMax(int axis) const { return (axis == 1 ? m_plot->yAxis2 : m_plot->yAxis)->range().upper; }
bool CChartCtrl::AxisYVisible(int axis) const { return (axis == 1 ? m_plot->yAxis2 : m_plot->yAxis)->visible(); }

void CChartCtrl::SetSetupFlag(int flag) {
    m_nSetupFlag = flag;
    if (flag != 0) Refresh();
}

int CChartCtrl::LabelPixelWidth() const {
    const QFontMetrics metrics(m_plot->xAxis->tickLabelFont());
    const int count = PointCount();
    int widest = 0;
    const int samples = std::min(count, LABEL_SAMPLES);
    for (int i = 0; i < samples; ++i) {
        const int p = samples > 1 ? static_cast<int>(static_cast<int64_t>(i) * (count - 1) / (samples - 1)) : 0;
        widest = std::max(widest, metrics.horizontalAdvance(m_labels[p]));
    }
    return widest;
}

void CChartCtrl::Refresh() {
    if (m_nSetupFlag == 0) return;
    const int count = PointCount();
    m_plot->xAxis->setRange(m_firstKey, m_firstKey + std::max(1, count - 1));
    m_nLabelWidth = LabelPixelWidth();
    // A label at either end of the point axis stands half outside the plot area,
    // and the plot leaves out a label the chart's edge would cut: the sides keep
    // room for half the widest label (and at least the margin kept above).
    const QMargins kept = m_plot->axisRect()->minimumMargins();
    const int side = std::max(kept.top(), (m_nLabelWidth + LABEL_GAP + 1) / 2);
    m_plot->axisRect()->setMinimumMargins(QMargins(side, kept.top(), side, kept.bottom()));

    // Markers where the points lie far enough apart to be told apart.
    const bool markers = count > 0 && m_plot->axisRect()->width() / static_cast<double>(count) >= MARKER_SPACING;
    for (const auto& s : m_series)
        s->graph->setScatterStyle(markers ? QCPScatterStyle(QCPScatterStyle::ssDisc, MARKER_SIZE)
                                          : QCPScatterStyle(QCPScatterStyle::ssNone));

    for (int axis = 0; axis < 2; ++axis) {
        bool any = false;
        double lo = 0, hi = 0;
        for (const auto& s : m_series) {
            if (s->axis != axis || !s->graph->visible()) continue;
            if (s->stale) s->Rescan();
            if (!s->any) continue;
            lo = any ? std::min(lo, s->lo) : s->lo;
            hi = any ? std::max(hi, s->hi) : s->hi;
            any = true;
        }
        QCPAxis* valueAxis = axis == 0 ? m_plot->yAxis : m_plot->yAxis2;
        if (axis == 1) {
            bool shown = false;
            for (const auto& s : m_series) shown = shown || (s->axis == 1 && s->graph->visible());
            valueAxis->setVisible(shown);
        }
        if (any) {
            double margin = (hi - lo) * 0.05;
            if (margin <= 0) margin = std::max(1.0, std::fabs(hi) * 0.05);
            valueAxis->setRange(lo - margin, hi + margin);
        }
    }
    // The point axis' ticks depend on the axis rectangle's width, which the
    // value axes' labels change: the layout is settled first, so that a long
    // series is drawn once.
    auto* plot = static_cast<LayoutPlot*>(m_plot);
    m_bSettlingLayout = true;
    plot->updateLayout();
    if (plot->axisRect()->width() != m_nTickPixels) plot->updateLayout();
    m_bSettlingLayout = false;
    m_plot->replot(QCustomPlot::rpImmediateRefresh);
    if (m_plot->axisRect()->width() != m_nTickPixels) m_plot->replot(QCustomPlot::rpImmediateRefresh);
}

void CChartCtrl::UpdateDrawnPoints() {
    if (m_bSettlingLayout) return;  // the plot area may still change; drawing comes after
    const QCPRange range = m_plot->xAxis->range();
    DrawnFor now;
    now.generation = m_nGeneration;
    now.lower = range.lower;
    now.upper = range.upper;
    now.left = m_plot->axisRect()->left();
    now.width = m_plot->axisRect()->width();
    // The envelopes of long series are made side by side, one thread each.
    std::vector<Series*> enveloped;
    int64_t pointsToScan = 0;
    for (const auto& s : m_series) {
        if (!s->graph->visible() || s->drawnFor == now) continue;
        s->drawnFor = now;
        const QCPGraphDataContainer& full = *s->full;
        const auto inView = full.findEnd(range.upper, false) - full.findBegin(range.lower, false);
        if (inView <= static_cast<int64_t>(ENVELOPE_POINTS_PER_COLUMN) * std::max(0, now.width)) {
            if (!s->DrawsAllPoints()) s->graph->setData(s->full);
            continue;
        }
        if (s->DrawsAllPoints()) s->graph->setData(QSharedPointer<QCPGraphDataContainer>::create());
        enveloped.push_back(s.get());
        pointsToScan += inView;
    }
    std::vector<QVector<QCPGraphData>> envelopes(enveloped.size());
    auto build = [&](size_t i) { BuildEnvelope(*enveloped[i]->full, range.lower, range.upper, now.width, envelopes[i]); };
    if (enveloped.size() > 1 && pointsToScan >= ENVELOPE_THREADED_POINTS) {
        std::vector<std::future<void>> work;
        for (size_t i = 1; i < enveloped.size(); ++i) {
            try {
                work.push_back(std::async(std::launch::async, build, i));
            } catch (const std::system_error&) {
                build(i);  // no thread to be had: made here
            }
        }
        build(0);
        for (auto& w : work) w.get();
    } else {
        for (size_t i = 0; i < enveloped.size(); ++i) build(i);
    }
    for (size_t i = 0; i < enveloped.size(); ++i) enveloped[i]->graph->data()->set(envelopes[i], true);
}

QWidget* CChartCtrl::PlotArea() const { return m_plot; }

QPoint CChartCtrl::PointPosition(int series, int point) const {
    const Series* s = SeriesAt(series);
    if (s == nullptr || point < 0 || point >= PointCount() || std::isnan(GetValue(series, point))) return {};
    const double x = m_plot->xAxis->coordToPixel(m_firstKey + point);
    const double y = s->graph->valueAxis()->coordToPixel(GetValue(series, point));
    return QPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
}

bool CChartCtrl::SeriesMarkers(int series) const {
    const Series* s = SeriesAt(series);
    return s && s->graph->scatterStyle().shape() != QCPScatterStyle::ssNone;
}

namespace {
const QString ANNOTATION_LAYER = QStringLiteral("annotation");
}

bool CChartCtrl::CreateAnnotationObject() {
    if (HasAnnotation()) return true;
    return m_plot->addLayer(ANNOTATION_LAYER, m_plot->layer(m_plot->layerCount() - 1), QCustomPlot::limAbove);
}

bool CChartCtrl::HasAnnotation() const { return m_plot->layer(ANNOTATION_LAYER) != nullptr; }

void CChartCtrl::SetAnnotationVisible(bool visible) {
    if (QCPLayer* layer = m_plot->layer(ANNOTATION_LAYER)) layer->setVisible(visible);
}

QPixmap CChartCtrl::Grab() { return m_plot->toPixmap(); }
