// Redrawing a chart of ten series of 550,000 points each (a long trend or a
// waveform capture), and appending one point to a full real-time trend panel.

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/ChartCtrl.h"

namespace {

constexpr int kSeries = 10;
constexpr int kPoints = 550000;

void Fill(CChartCtrl& chart) {
    chart.resize(800, 500);
    chart.show();
    chart.SetPointBuffer(kPoints);
    chart.ResetData(kSeries, kPoints);
    for (int s = 0; s < kSeries; ++s)
        for (int p = 0; p < kPoints; ++p) chart.SetValue(s, p, 1000.0 * s + 400.0 * std::sin(p / 900.0 + s));
    chart.Refresh();
    QApplication::processEvents();
}

void BM_ChartRedrawTenSeries550k(benchmark::State& state) {
    CChartCtrl chart(112);
    Fill(chart);
    for (auto _ : state) {
        chart.Refresh();
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * kSeries * kPoints);
}
BENCHMARK(BM_ChartRedrawTenSeries550k)->Unit(benchmark::kMillisecond);

void BM_ChartAppendAndRedrawFullPanel(benchmark::State& state) {
    CChartCtrl chart(113);
    chart.resize(400, 250);
    chart.show();
    chart.SetPointBuffer(17280);
    chart.ResetData(kSeries, 0);
    std::vector<double> values(kSeries);
    for (int p = 0; p < 17280; ++p) {
        for (int s = 0; s < kSeries; ++s) values[s] = s * 10.0 + std::sin(p / 50.0);
        chart.AppendPoint(QStringLiteral("00:00:00"), values);
    }
    int p = 0;
    for (auto _ : state) {
        for (int s = 0; s < kSeries; ++s) values[s] = s * 10.0 + std::sin(++p / 50.0);
        chart.AppendPoint(QStringLiteral("12:34:56"), values);
        chart.Refresh();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ChartAppendAndRedrawFullPanel)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
