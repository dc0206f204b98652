// The chart control: series, the point buffer, labels and the value axis.

#include <gtest/gtest.h>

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

}  // namespace
