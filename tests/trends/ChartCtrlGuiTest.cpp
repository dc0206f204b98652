// The chart control: series, the point buffer, labels, the value axes kept as
// points change, markers and clicks through real mouse events, time labels
// that never overlap, and the text font as drawn.

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <qcustomplot.h>

#include <cmath>
#include <set>

#include "platform/ChartCtrl.h"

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

}  // namespace
