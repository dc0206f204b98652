#include "platform/ChartCtrl.h"

#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include <qcustomplot.h>

namespace {

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// Colours of series 0, 1, ... (repeating).
const QColor SERIES_COLOURS[] = {
    QColor(0, 0, 255),   QColor(255, 0, 0),   QColor(0, 160, 0),   QColor(255, 128, 0), QColor(128, 0, 160),
    QColor(0, 160, 160), QColor(160, 96, 0),  QColor(255, 0, 160), QColor(96, 96, 96),  QColor(128, 160, 0),
};

}  // namespace

struct CChartCtrl::Series {
    QCPGraph* graph = nullptr;
    QString text;
};

// Point axis: ticks on whole point numbers, labelled with the points' label texts.
class CChartCtrl::LabelTicker : public QCPAxisTicker {
public:
    explicit LabelTicker(const CChartCtrl* chart) : m_chart(chart) {}

protected:
    double getTickStep(const QCPRange& range) override {
        return std::max(1.0, std::round(QCPAxisTicker::getTickStep(range)));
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
    m_plot = new QCustomPlot(this);
    layout->addWidget(m_plot);
    m_plot->setNoAntialiasingOnDrag(true);
    m_plot->setPlottingHints(QCP::phFastPolylines | QCP::phCacheLabels);

    m_plot->xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new LabelTicker(this)));
    m_plot->xAxis->ticker()->setTickCount(4);
    m_plot->xAxis->setRange(0, 1);
    m_plot->yAxis->setRange(0, 1);

    // The legend to the right of the axis rectangle.
    m_plot->legend->setVisible(true);
    m_plot->plotLayout()->addElement(0, 1, m_plot->legend);
    m_plot->plotLayout()->setColumnStretchFactor(1, 0.001);
    m_plot->legend->setRowSpacing(0);
    QFont small = font();
    small.setPointSize(8);
    m_plot->legend->setFont(small);
    m_plot->legend->setIconSize(14, 8);
    m_plot->xAxis->setTickLabelFont(small);
    m_plot->yAxis->setTickLabelFont(small);

    connect(m_plot, &QCustomPlot::plottableClick, this, [this](QCPAbstractPlottable* plottable, int index, QMouseEvent*) {
        for (int s = 0; s < SeriesCount(); ++s)
            if (m_series[s]->graph == plottable) emit ChartClickEvent(HIT_POINT, index, s);
    });
    connect(m_plot, &QCustomPlot::legendClick, this,
            [this](QCPLegend*, QCPAbstractLegendItem*, QMouseEvent*) { emit ChartClickEvent(HIT_CHART, -1, -1); });
    connect(m_plot, &QCustomPlot::axisClick, this,
            [this](QCPAxis*, QCPAxis::SelectablePart, QMouseEvent*) { emit ChartClickEvent(HIT_CHART, -1, -1); });
}

CChartCtrl::~CChartCtrl() = default;

void CChartCtrl::SetPointBuffer(int count) {
    m_nBuffer = std::max(1, count);
    while (PointCount() > m_nBuffer) {
        m_labels.pop_front();
        m_firstKey += 1;
        for (auto& s : m_series) s->graph->data()->removeBefore(m_firstKey);
    }
}

void CChartCtrl::SetTextFont(const QString& family, int points, int weight) {
    m_font = QFont(family, points);
    m_font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 100, 900)));
}

void CChartCtrl::AddSeries() {
    auto s = std::make_unique<Series>();
    s->graph = m_plot->addGraph();
    const int n = SeriesCount();
    s->graph->setPen(QPen(SERIES_COLOURS[n % std::size(SERIES_COLOURS)], 1));
    s->graph->setAdaptiveSampling(true);
    m_series.push_back(std::move(s));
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
    for (auto& s : m_series) s->graph->data()->set(blank, true);
}

void CChartCtrl::AppendPoint(const QString& label, const std::vector<double>& values) {
    const double key = m_firstKey + PointCount();
    for (int s = 0; s < SeriesCount(); ++s)
        m_series[s]->graph->addData(key, s < static_cast<int>(values.size()) ? values[s] : NOT_A_NUMBER);
    m_labels.push_back(label);
    if (PointCount() > m_nBuffer) {
        m_labels.pop_front();
        m_firstKey += 1;
        for (auto& s : m_series) s->graph->data()->removeBefore(m_firstKey);
    }
}

void CChartCtrl::SetValue(int series, int point, double value) {
    Series* s = SeriesAt(series);
    if (s == nullptr || point < 0 || point >= s->graph->data()->size()) return;
    (s->graph->data()->begin() + point)->value = value;
}

double CChartCtrl::GetValue(int series, int point) const {
    const Series* s = SeriesAt(series);
    if (s == nullptr || point < 0 || point >= s->graph->data()->size()) return NOT_A_NUMBER;
    return s->graph->data()->at(point)->value;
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
    }
}

QString CChartCtrl::SeriesText(int series) const {
    const Series* s = SeriesAt(series);
    return s ? s->text : QString();
}

void CChartCtrl::SetSeriesVisible(int series, bool visible) {
    if (Series* s = SeriesAt(series)) s->graph->setVisible(visible);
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

double CChartCtrl::AxisYMin() const { return m_plot->yAxis->range().lower; }
double CChartCtrl::AxisYMax() const { return m_plot->yAxis->range().upper; }

void CChartCtrl::SetSetupFlag(int flag) {
    m_nSetupFlag = flag;
    if (flag != 0) Refresh();
}

void CChartCtrl::Refresh() {
    if (m_nSetupFlag == 0) return;
    const int count = PointCount();
    m_plot->xAxis->setRange(m_firstKey, m_firstKey + std::max(1, count - 1));
    // About one time label per 90 pixels, so the labels never overlap.
    m_plot->xAxis->ticker()->setTickCount(std::max(1, m_plot->axisRect()->width() / 90));

    bool any = false;
    QCPRange range;
    for (const auto& s : m_series) {
        if (!s->graph->visible()) continue;
        bool found = false;
        const QCPRange r = s->graph->getValueRange(found);
        if (!found) continue;
        range = any ? QCPRange(std::min(range.lower, r.lower), std::max(range.upper, r.upper)) : r;
        any = true;
    }
    if (any) {
        double margin = (range.upper - range.lower) * 0.05;
        if (margin <= 0) margin = std::max(1.0, std::fabs(range.upper) * 0.05);
        m_plot->yAxis->setRange(range.lower - margin, range.upper + margin);
    }
    m_plot->replot(QCustomPlot::rpImmediateRefresh);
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
