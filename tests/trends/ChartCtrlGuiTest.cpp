// The chart control: series, the point buffer, labels, the value axes kept as
// points change, markers and clicks through real mouse events, time labels
// that never overlap, the text font as drawn, and long series drawn by their
// envelope with every column's extremes.

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "platform/ChartCtrl.h"
#include "support/GuiWait.h"

namespace {

TEST(ChartCtrl, KeepsTheNewestPointsOfTheBufferWithTheirLabels) {
    CChartCtrl chart(112);
    chart.SetPointBuffer(3);
    chart.ResetData(2, 0);
    EXPECT_EQ(chart.SeriesCount(), 2);
    EXPECT_EQ(chart.PointCount(), 0);

    for (int i = 0; i < 5; ++i) chart.AppendPoint(QStringLiteral("t%1").arg(i), {double(i), 10.0 * i});
    ASSERT_EQ(chart.PointCount(), 3);
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(chart.GetLabel(p), QStringLiteral("t%1").arg(p + 2));
        EXPECT_DOUBLE_EQ(chart.GetValue(0, p), p + 2);
        EXPECT_DOUBLE_EQ(chart.GetValue(1, p), 10.0 * (p + 2));
    }

    // A point with fewer values leaves the other series without one.
    chart.AppendPoint(QStringLiteral("t5"), {7.5});
    EXPECT_DOUBLE_EQ(chart.GetValue(0, 2), 7.5);
    EXPECT_TRUE(std::isnan(chart.GetValue(1, 2)));
    EXPECT_EQ(chart.GetLabel(0), QStringLiteral("t3"));

    // Shrinking the buffer drops the oldest points.
    chart.SetPointBuffer(1);
    ASSERT_EQ(chart.PointCount(), 1);
    EXPECT_EQ(chart.GetLabel(0), QStringLiteral("t5"));

    // Values and labels by point; calls outside the data change nothing.
    chart.SetValue(1, 0, -4.25);
    chart.SetLabel(0, QStringLiteral("relabelled"));
    chart.SetValue(2, 0, 1.0);
    chart.SetValue(0, 1, 1.0);
    chart.SetLabel(1, QStringLiteral("x"));
    EXPECT_DOUBLE_EQ(chart.GetValue(1, 0), -4.25);
    EXPECT_EQ(chart.GetLabel(0), QStringLiteral("relabelled"));
    EXPECT_TRUE(std::isnan(chart.GetValue(5, 0)));
    EXPECT_EQ(chart.GetLabel(-1), QString());

    // A reset empties the chart and keeps the series' texts.
    chart.SetSeriesText(0, QStringLiteral("3 Feeder"));
    chart.SetPointBuffer(10);
    chart.ResetData(2, 4);
    EXPECT_EQ(chart.PointCount(), 4);
    EXPECT_TRUE(std::isnan(chart.GetValue(0, 3)));
    EXPECT_EQ(chart.SeriesText(0), QStringLiteral("3 Feeder"));
    chart.AppendPoint(QStringLiteral("next"), {1.0, 2.0});
    EXPECT_EQ(chart.GetLabel(4), QStringLiteral("next"));
}

TEST(ChartCtrl, SeriesLookAndValueAxis) {
    CChartCtrl chart(113);
    chart.resize(400, 300);
    chart.ResetData(10, 0);
    std::set<QRgb> colours;
    for (int s = 0; s < 10; ++s) colours.insert(chart.SeriesColor(s).rgb());
    EXPECT_EQ(colours.size(), 10u) << "each of ten series has a colour of its own";
    EXPECT_FALSE(chart.SeriesColor(10).isValid());

    chart.SetSeriesText(1, QStringLiteral("Spare"));
    chart.SetSeriesColor(1, Qt::magenta);
    chart.SetSeriesStyle(1, 3);
    chart.SetSeriesVisible(2, false);
    EXPECT_EQ(chart.SeriesText(1), QStringLiteral("Spare"));
    EXPECT_EQ(chart.SeriesColor(1), QColor(Qt::magenta));
    EXPECT_FALSE(chart.SeriesVisible(2));
    EXPECT_TRUE(chart.SeriesVisible(1));

    // The value axis spans the visible series only.
    chart.AppendPoint(QStringLiteral("a"), {100.0, 120.0, 5000.0});
    chart.AppendPoint(QStringLiteral("b"), {80.0, 110.0, -5000.0});
    chart.Refresh();
    EXPECT_LE(chart.AxisYMin(), 80.0);
    EXPECT_GE(chart.AxisYMax(), 120.0);
    EXPECT_GT(chart.AxisYMin(), 0.0);
    EXPECT_LT(chart.AxisYMax(), 200.0);

    chart.SetSeriesVisible(2, true);
    chart.Refresh();
    EXPECT_LE(chart.AxisYMin(), -5000.0);
    EXPECT_GE(chart.AxisYMax(), 5000.0);

    // A held chart is not redrawn until the flag is back at 1.
    chart.SetSetupFlag(0);
    chart.SetSeriesVisible(2, false);
    chart.Refresh();
    EXPECT_LE(chart.AxisYMin(), -5000.0);
    chart.SetSetupFlag(1);
    EXPECT_GT(chart.AxisYMin(), 0.0);

    chart.SetTextFont(QStringLiteral("Arial"), 12, 700);
    EXPECT_EQ(chart.TextFont().family(), QStringLiteral("Arial"));
    EXPECT_EQ(chart.TextFont().pointSize(), 12);
    EXPECT_EQ(chart.TextFont().weight(), QFont::Bold);
    chart.SetAxisYSection(90, 110, QColor(255, 255, 200), Qt::gray);
    EXPECT_FALSE(chart.Grab().isNull());
}

// The kept range follows a changed extreme, a dropped oldest point and a
// reset, per axis.
TEST(ChartCtrl, ValueRangeFollowsChangedAndDroppedPoints) {
    CChartCtrl chart(114);
    chart.resize(400, 300);
    chart.SetPointBuffer(4);
    chart.ResetData(2, 0);
    chart.SetSeriesAxis(1, 1);
    for (double v : {10.0, 50.0, 20.0, 30.0}) chart.AppendPoint(QString(), {v, v * 100});
    chart.Refresh();
    EXPECT_LE(chart.AxisYMin(0), 10.0);
    EXPECT_GE(chart.AxisYMax(0), 50.0);
    EXPECT_LT(chart.AxisYMax(0), 100.0) << "the second series is on the right axis";
    EXPECT_GE(chart.AxisYMax(1), 5000.0);
    EXPECT_TRUE(chart.AxisYVisible(1));

    chart.SetValue(0, 1, 25.0);  // the maximum goes
    chart.Refresh();
    EXPECT_LT(chart.AxisYMax(0), 40.0);
    chart.AppendPoint(QString(), {22.0, 2200.0});  // drops 10 (the minimum) and 1000
    chart.Refresh();
    EXPECT_GT(chart.AxisYMin(0), 15.0);
    EXPECT_LE(chart.AxisYMin(0), 20.0);
    EXPECT_GT(chart.AxisYMin(1), 1500.0);
    EXPECT_LE(chart.AxisYMin(1), 2000.0);
    chart.SetSeriesVisible(1, false);
    chart.Refresh();
    EXPECT_FALSE(chart.AxisYVisible(1));
    chart.ResetData(2, 2);
    chart.SetValue(0, 0, -7.0);
    chart.SetValue(0, 1, -3.0);
    chart.Refresh();
    EXPECT_LE(chart.AxisYMin(0), -7.0);
    EXPECT_LT(chart.AxisYMax(0), 0.0);
}

// Sparse points show as markers and a click on one gives the point; a click
// elsewhere in the plot area gives the chart (1). Real mouse events.
TEST(ChartCtrl, MarkersAndClicks) {
    CChartCtrl chart(116);
    chart.resize(500, 300);
    chart.show();
    chart.ResetData(1, 5);
    for (int p = 0; p < 5; ++p) {
        chart.SetValue(0, p, 10.0 * (p % 2) + 20);
        chart.SetLabel(p, QStringLiteral("2024-03-0%1_10-00").arg(p + 1));
    }
    chart.Refresh();
    EXPECT_TRUE(chart.SeriesMarkers(0));
    QSignalSpy spy(&chart, &CChartCtrl::ChartClickEvent);
    for (int p : {0, 3, 4}) {
        QTest::mouseClick(chart.PlotArea(), Qt::LeftButton, {}, chart.PointPosition(0, p) + QPoint(2, -2));
        ASSERT_EQ(spy.count(), 1) << p;
        const QList<QVariant> args = spy.takeFirst();
        EXPECT_EQ(args[0].toInt(), CChartCtrl::HIT_POINT);
        EXPECT_EQ(args[1].toInt(), p);
        EXPECT_EQ(args[2].toInt(), 0);
    }
    // Half-way between two points, above the line: the chart.
    const QPoint a = chart.PointPosition(0, 1), b = chart.PointPosition(0, 2);
    QTest::mouseClick(chart.PlotArea(), Qt::LeftButton, {}, QPoint((a.x() + b.x()) / 2, std::min(a.y(), b.y()) - 30));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.takeFirst()[0].toInt(), CChartCtrl::HIT_CHART);

    // Dense points are drawn as a line only.
    chart.ResetData(1, 5000);
    for (int p = 0; p < 5000; ++p) chart.SetValue(0, p, std::sin(p / 100.0));
    chart.Refresh();
    EXPECT_FALSE(chart.SeriesMarkers(0));
}

// Time labels are spaced by their own width, at any chart width and count,
// and the text font is the one drawn (the nearest installed to Arial, 12
// points, bold).
TEST(ChartCtrl, TimeLabelsNeverOverlapAndTheTextFontIsDrawn) {
    const struct {
        int width, points;
        const char* format;
    } cases[] = {{260, 60, "24-03-15 10:%1:00"}, {500, 5000, "24-03-15 10:%1:00"}, {1200, 550, "24-03-15 10:%1:00"},
                 {300, 80, "%1/3/60 s"},         {700, 17280, "12:%1:00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " " << c.points << " " << c.format);
        CChartCtrl chart(117);
        chart.resize(c.width, 250);
        chart.show();
        chart.SetPointBuffer(c.points);
        chart.SetTextFont(QStringLiteral("Arial"), 12, 700);
        chart.ResetData(1, c.points);
        for (int p = 0; p < c.points; ++p) {
            chart.SetValue(0, p, p % 7);
            chart.SetLabel(p, QString::fromLatin1(c.format).arg(p % 60, 2, 10, QLatin1Char('0')));
        }
        chart.Refresh();
        auto* plot = qobject_cast<QCustomPlot*>(chart.PlotArea());
        ASSERT_NE(plot, nullptr);
        const QFont font = plot->xAxis->tickLabelFont();
        const QFontMetrics metrics(font);
        const QVector<double> ticks = plot->xAxis->tickVector();
        const QVector<QString> labels = plot->xAxis->tickVectorLabels();
        ASSERT_GE(ticks.size(), c.width >= 500 ? 2 : 1);
        for (int i = 1; i < ticks.size(); ++i) {
            const double gap = plot->xAxis->coordToPixel(ticks[i]) - plot->xAxis->coordToPixel(ticks[i - 1]);
            const double room = (metrics.horizontalAdvance(labels[i - 1]) + metrics.horizontalAdvance(labels[i])) / 2.0;
            EXPECT_GE(gap, room) << labels[i - 1].toStdString() << " / " << labels[i].toStdString();
        }
        const QFontInfo drawn(font);
        EXPECT_TRUE(drawn.bold());
        EXPECT_EQ(drawn.pointSize(), 12);
        EXPECT_TRUE(QFontDatabase::families().contains(drawn.family())) << drawn.family().toStdString();
    }

    // The picture carries the bold 12-point labels: more ink under the axis
    // than the same chart in its small font.
    auto ink = [](int points, int weight) {
        CChartCtrl chart(118);
        chart.resize(400, 250);
        chart.show();
        if (points > 0) chart.SetTextFont(QStringLiteral("Arial"), points, weight);
        chart.ResetData(1, 10);
        for (int p = 0; p < 10; ++p) {
            chart.SetValue(0, p, p);
            chart.SetLabel(p, QStringLiteral("10:%1").arg(p, 2, 10, QLatin1Char('0')));
        }
        chart.Refresh();
        auto* plot = qobject_cast<QCustomPlot*>(chart.PlotArea());
        const QImage image = chart.Grab().toImage();
        const int top = plot->axisRect()->bottom() + 2;
        int dark = 0;
        for (int y = top; y < image.height(); ++y)
            for (int x = plot->axisRect()->left(); x < plot->axisRect()->right(); ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        return dark;
    };
    EXPECT_GT(ink(12, 700), ink(0, 0) * 3 / 2);
}

// Lowest and highest value of a pixel column.
struct Extremes {
    double lo = INFINITY, hi = -INFINITY;
    void Take(double v) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
};

// The points the plot draws for a series.
std::vector<QCPGraphData> Drawn(const QCustomPlot& plot, int series = 0) {
    const QSharedPointer<QCPGraphDataContainer> data = plot.graph(series)->data();
    return {data->constBegin(), data->constEnd()};
}

// Column of a key in the plot area as laid out.
int ColumnOf(const QCustomPlot& plot, double key) {
    return static_cast<int>(std::floor(plot.xAxis->coordToPixel(key)));
}

// The points the plot draws for a series hold, per pixel column in view, the
// same lowest and highest value as the chart's own points there, every drawn
// point is one of the chart's points, and a gap lies between two drawn points
// exactly where the chart's points have one.
void ExpectDrawnColumnsHoldTheExtremes(const CChartCtrl& chart, const QCustomPlot& plot, int series = 0) {
    SCOPED_TRACE(testing::Message() << "series " << series);
    const QCPRange range = plot.xAxis->range();
    const std::vector<QCPGraphData> drawn = Drawn(plot, series);
    std::map<int, Extremes> truth, shown;
    std::vector<int> gapsBefore(chart.PointCount() + 1, 0);  // gaps among points 0..p-1
    for (int p = 0; p < chart.PointCount(); ++p) {
        const double v = chart.GetValue(series, p);
        gapsBefore[p + 1] = gapsBefore[p] + (std::isnan(v) ? 1 : 0);
        if (!std::isnan(v) && p >= range.lower && p <= range.upper) truth[ColumnOf(plot, p)].Take(v);
    }
    int previous = -1;     // the last drawn point with a value
    bool drawnGap = false;  // a drawn gap since then
    for (const QCPGraphData& d : drawn) {
        const int p = static_cast<int>(std::lround(d.key));
        ASSERT_DOUBLE_EQ(d.key, p) << "drawn at a point's own key";
        if (std::isnan(d.value)) {
            ASSERT_TRUE(std::isnan(chart.GetValue(series, p))) << "a drawn gap is a gap of the points, at " << p;
            drawnGap = true;
            continue;
        }
        ASSERT_EQ(d.value, chart.GetValue(series, p)) << "a drawn point is the chart's own point " << p;
        if (previous >= 0) {
            ASSERT_EQ(drawnGap, gapsBefore[p] > gapsBefore[previous + 1]) << "gap between points " << previous << " and " << p;
        }
        previous = p;
        drawnGap = false;
        if (d.key >= range.lower && d.key <= range.upper) shown[ColumnOf(plot, d.key)].Take(d.value);
    }
    ASSERT_EQ(shown.size(), truth.size());
    for (const auto& [column, t] : truth) {
        SCOPED_TRACE(testing::Message() << "column " << column);
        ASSERT_TRUE(shown.count(column));
        EXPECT_EQ(shown[column].lo, t.lo);
        EXPECT_EQ(shown[column].hi, t.hi);
    }
}

// A long series is drawn by its envelope: a few points per pixel column that
// keep each column's lowest and highest value (a spike of one sample, a flat
// run, a step, gaps), at every width; a click on a drawn extreme gives that
// point; a narrow range of the point axis shows the points themselves.
TEST(ChartCtrl, LongSeriesDrawEveryColumnsExtremes) {
    constexpr int kPoints = 120000;
    const struct Shape {
        const char* name;
        std::function<double(int, std::mt19937&)> value;
        int clickPoint;  // a point that stands out of its neighbours (-1: none)
    } shapes[] = {
        {"spikes of one sample",
         [](int p, std::mt19937& rng) {
             if (p == 40001) return 900.0;
             if (p == 77777) return -700.0;
             return 100.0 + std::uniform_real_distribution<double>(-5, 5)(rng);
         },
         40001},
        {"flat", [](int, std::mt19937&) { return 42.5; }, -1},
        {"steps", [](int p, std::mt19937&) { return p < 30011 ? 10.0 : p < 30012 ? 55.0 : p < 90007 ? 20.0 : -3.0; }, 30011},
        {"gaps",
         [](int p, std::mt19937& rng) {
             if ((p >= 5000 && p < 5003) || (p >= 60000 && p < 61234) || p % 997 == 0) return std::nan("");
             return std::sin(p / 3000.0) * 50 + std::uniform_real_distribution<double>(-1, 1)(rng);
         },
         -1},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        std::mt19937 rng(7);
        CChartCtrl chart(119);
        chart.resize(640, 320);
        chart.show();
        chart.SetPointBuffer(kPoints);
        // Handed over in one step, as the history view does.
        CChartPoints points(1, kPoints);
        for (int p = 0; p < kPoints; ++p) points.SetValue(0, p, shape.value(p, rng));
        chart.TakePoints(points);
        chart.Refresh();
        auto* plot = qobject_cast<QCustomPlot*>(chart.PlotArea());
        ASSERT_NE(plot, nullptr);
        const int width = plot->axisRect()->width();
        EXPECT_LE(plot->graph(0)->data()->size(), 8 * (width + 2)) << "a few points per column are drawn";
        ExpectDrawnColumnsHoldTheExtremes(chart, *plot);

        if (shape.clickPoint >= 0) {
            // The picture shows the lone extreme (any blue ink a pixel or two from it)...
            const QPoint at = chart.PointPosition(0, shape.clickPoint);
            const QImage image = chart.Grab().toImage();
            bool inked = false;
            for (int dx = -2; dx <= 2; ++dx)
                for (int dy = -2; dy <= 2; ++dy) {
                    const QColor c = image.pixelColor(at.x() + dx, at.y() + dy);
                    inked = inked || (c.blue() > 200 && c.red() < 160 && c.green() < 160);
                }
            EXPECT_TRUE(inked) << "ink at " << at.x() << "," << at.y();
            // ...and a click on it gives the point itself.
            QSignalSpy spy(&chart, &CChartCtrl::ChartClickEvent);
            QTest::mouseClick(chart.PlotArea(), Qt::LeftButton, {}, at);
            ASSERT_EQ(spy.count(), 1);
            const QList<QVariant> args = spy.takeFirst();
            EXPECT_EQ(args[0].toInt(), CChartCtrl::HIT_POINT);
            EXPECT_EQ(args[1].toInt(), shape.clickPoint);
        }

        // A wider chart draws the columns it has now.
        chart.resize(1000, 320);
        ASSERT_TRUE(WaitFor([&] { return plot->axisRect()->width() > width; }, std::chrono::seconds(10)));
        ExpectDrawnColumnsHoldTheExtremes(chart, *plot);

        // A range of a few hundred points shows each of them.
        plot->xAxis->setRange(29900, 30250);
        plot->replot();
        std::vector<double> inView;
        for (const QCPGraphData& d : Drawn(*plot))
            if (d.key >= 29900 && d.key <= 30250) inView.push_back(d.value);
        ASSERT_EQ(inView.size(), 351u);
        for (int p = 29900; p <= 30250; ++p) {
            const double v = inView[static_cast<size_t>(p - 29900)];
            EXPECT_TRUE(v == chart.GetValue(0, p) || (std::isnan(v) && std::isnan(chart.GetValue(0, p)))) << p;
        }
        // Back to the whole range: the envelope again.
        chart.Refresh();
        EXPECT_LE(plot->graph(0)->data()->size(), 8 * (plot->axisRect()->width() + 2));
        ExpectDrawnColumnsHoldTheExtremes(chart, *plot);
    }
}

// Ten long series at once (their envelopes are made side by side): each keeps
// its own columns' extremes, and hiding one leaves the others as drawn.
TEST(ChartCtrl, TenLongSeriesEachDrawTheirOwnExtremes) {
    constexpr int kSeries = 10, kPoints = 110000;
    CChartCtrl chart(120);
    chart.resize(700, 320);
    chart.show();
    chart.SetPointBuffer(kPoints);
    CChartPoints points(kSeries, kPoints);
    std::mt19937 rng(11);
    for (int s = 0; s < kSeries; ++s)
        for (int p = 0; p < kPoints; ++p)
            points.SetValue(s, p, p == 1000 * (s + 1) + 7 ? 500.0 + s : std::uniform_real_distribution<double>(s, s + 3)(rng));
    chart.TakePoints(points);
    chart.Refresh();
    auto* plot = qobject_cast<QCustomPlot*>(chart.PlotArea());
    ASSERT_NE(plot, nullptr);
    for (int s = 0; s < kSeries; ++s) {
        EXPECT_LE(plot->graph(s)->data()->size(), 8 * (plot->axisRect()->width() + 2));
        ExpectDrawnColumnsHoldTheExtremes(chart, *plot, s);
    }
    chart.SetSeriesVisible(3, false);
    chart.Refresh();
    for (int s : {0, 9}) ExpectDrawnColumnsHoldTheExtremes(chart, *plot, s);
}

}  // namespace
