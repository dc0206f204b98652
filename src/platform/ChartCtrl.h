#pragma once
// The chart control of the trend and waveform views: numbered series of points that
// share one point axis, each point with a text label, drawn as lines. The chart
// keeps at most its point buffer's count of points: appending beyond it drops the
// oldest. Nothing is drawn until Refresh.
//
// Points are numbered from 0 (the oldest kept point). A value that is not a number
// leaves a gap in its series. Each series keeps its value range as its points
// change, so a redraw never scans the points for it. Points are drawn as markers
// too where they lie far enough apart to be seen one by one (sparse series), and
// time labels are spaced by their own width so they never overlap.
//
// A click on the chart gives ChartClickEvent: HIT_POINT with the point when it
// lands on a data point (within a few pixels of it), HIT_CHART anywhere else in
// the chart (the plot area, an axis, the legend).

#include <QColor>
#include <QFont>
#include <QString>
#include <QPoint>
#include <QWidget>
#include <deque>
#include <memory>
#include <vector>

class QCustomPlot;
class QMouseEvent;

// The points of a whole chart: series values and point labels, filled on any
// thread and taken by a chart in one step (CChartCtrl::TakePoints), so that
// filling long series never holds the GUI thread.
class CChartPoints {
public:
    CChartPoints();
    // seriesCount series of pointCount points: values not a number, labels empty.
    CChartPoints(int seriesCount, int pointCount);
    CChartPoints(CChartPoints&&) noexcept;
    CChartPoints& operator=(CChartPoints&&) noexcept;
    ~CChartPoints();

    int SeriesCount() const;
    int PointCount() const;
    // Out-of-range calls are ignored, as the chart's own.
    void SetValue(int series, int point, double value);
    void SetLabel(int point, QString text);

private:
    friend class CChartCtrl;
    struct Data;
    std::unique_ptr<Data> d;
};

class CChartCtrl : public QWidget {
    Q_OBJECT
public:
    // What a click hit (first argument of ChartClickEvent).
    static constexpr int HIT_NOTHING = 0;
    static constexpr int HIT_CHART = 1;   // the chart, not on a data point
    static constexpr int HIT_POINT = 3;   // a data point

    explicit CChartCtrl(int id = 0, QWidget* parent = nullptr);
    ~CChartCtrl() override;

    int GetDlgCtrlID() const { return m_nId; }

    // The newest count points are kept (at least 1).
    void SetPointBuffer(int count);
    int PointBuffer() const { return m_nBuffer; }

    // Font of the chart's texts (axis labels and legend); a family that is not
    // installed is drawn in the nearest one that is.
    void SetTextFont(const QString& family, int points, int weight);
    QFont TextFont() const { return m_font; }

    // Replaces the data by seriesCount series of pointCount points: values not a
    // number, labels empty. Series texts, colours and styles are kept.
    void ResetData(int seriesCount, int pointCount);

    // Appends one point: values[s] for series s (missing ones not a number). The
    // oldest point goes when the buffer is full.
    void AppendPoint(const QString& label, const std::vector<double>& values);

    // Replaces the data by the points' series and labels, as ResetData and a
    // SetValue and SetLabel for each point would (series looks are kept, points
    // beyond the point buffer are left out). The points are left holding the
    // chart's former labels and values, to be freed where the caller likes.
    void TakePoints(CChartPoints& points);

    int SeriesCount() const { return static_cast<int>(m_series.size()); }
    int PointCount() const { return static_cast<int>(m_labels.size()); }

    // Values and labels by point; out-of-range calls are ignored (reads give NaN or "").
    void SetValue(int series, int point, double value);
    double GetValue(int series, int point) const;
    void SetLabel(int point, const QString& text);
    QString GetLabel(int point) const;

    // Series look; out-of-range series are ignored.
    void SetSeriesText(int series, const QString& text);
    QString SeriesText(int series) const;
    void SetSeriesVisible(int series, bool visible);
    bool SeriesVisible(int series) const;
    QColor SeriesColor(int series) const;
    void SetSeriesColor(int series, const QColor& colour);
    void SetSeriesStyle(int series, int style);  // line width in pixels, 1..8
    // Value axis of a series: 0 the left one, 1 a second one on the right (for
    // series of another unit). The right axis shows while a series on it is visible.
    void SetSeriesAxis(int series, int axis);
    int SeriesAxis(int series) const;

    // First section of the value axis: the band between two limits is filled with
    // the first colour and outlined with the second.
    void SetAxisYSection(double from, double to, const QColor& fill, const QColor& line);

    // The value axis' range after the last Refresh (axis 1: the right one).
    double AxisYMin(int axis = 0) const;
    double AxisYMax(int axis = 0) const;
    bool AxisYVisible(int axis) const;

    // 0 holds the drawing, 1 takes the set-up again and redraws.
    void SetSetupFlag(int flag);
    int SetupFlag() const { return m_nSetupFlag; }

    // Scales both axes to the kept points and draws them.
    void Refresh();

    // The annotation extension: a layer above the series on which annotation items
    // are drawn. A chart carries at most one; a second call keeps the first. False
    // when the layer cannot be added.
    bool CreateAnnotationObject();
    bool HasAnnotation() const;
    void SetAnnotationVisible(bool visible);

    // Picture of the chart as drawn at the last Refresh.
    QPixmap Grab();

    // The drawing widget, where mouse events land, and where a point is drawn
    // in its coordinates (for a click on it; (0, 0) for a point without value).
    QWidget* PlotArea() const;
    QPoint PointPosition(int series, int point) const;
    // Whether a series' points are drawn as markers at the last Refresh.
    bool SeriesMarkers(int series) const;

signals:
    // A click on the chart: what was hit, the point index (-1 when no point), and the series.
    void ChartClickEvent(int hit, int point, int series);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The legend's entries wrapped into as many columns as the chart's width takes.
    void FitLegend();
    static constexpr int LEGEND_MAX_POINTS = 8;

    struct Series;
    struct DrawnFor;
    class LabelTicker;

    // Gives each visible series the points to draw in the plot area as laid
    // out: its own points, or their envelope where they are far more than the
    // pixel columns (made again when the points, the point axis' range or the
    // plot area changed).
    void UpdateDrawnPoints();

    void AddSeries();
    Series* SeriesAt(int series) const;
    void DropOldestPoint();
    void OnPlotPress(QMouseEvent* event);
    void OnPlotRelease(QMouseEvent* event);
    int LabelPixelWidth() const;

    const int m_nId;
    QCustomPlot* m_plot = nullptr;
    std::vector<std::unique_ptr<Series>> m_series;
    std::deque<QString> m_labels;
    double m_firstKey = 0;   // key of point 0
    int m_nBuffer = 5000;
    int m_nSetupFlag = 1;
    QFont m_font;
    QPoint m_pressPos;
    bool m_bPressed = false;
    int m_nLabelWidth = 0;  // widest time label at the last Refresh, in pixels
    mutable int m_nTickPixels = 0;  // axis width the ticks were last laid out for
    quint64 m_nGeneration = 0;      // counts changes of the points
    bool m_bSettlingLayout = false; // Refresh lays the plot out before it draws
};
