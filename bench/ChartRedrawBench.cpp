// Redrawing a chart of ten series of 550,000 points each (a long trend or a
// waveform capture), against QCustomPlot itself with the same data and
// settings (the axes' ranges set once, as a plot that knows them would), and
// appending one point to a full real-time trend panel. After the benchmarks one
// interleaved run prints the ratio the chart must keep (at most 1.2).

#include <QApplication>
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/ChartCtrl.h"

namespace {

constexpr int kSeries = 10;
constexpr int kPoints = 550000;

// Series s stays within 1000·s ± 400, so neighbouring curves keep a gap of 200 and never overlap;
// ten series span at most -400 to 9400. Chart and reference both draw from this function, so they
// plot identical values.
double Value(int s, int p) { return 1000.0 * s + 400.0 * std::sin(p / 900.0 + s); }

void Fill(CChartCtrl& chart) {
    chart.resize(800, 500);
    chart.show();
    chart.SetPointBuffer(kPoints);
    chart.ResetData(kSeries, kPoints);
    for (int s = 0; s < kSeries; ++s)
        for (int p = 0; p < kPoints; ++p) chart.SetValue(s, p, Value(s, p));
    // The first paint happens here, so the one-time cost of showing the widget stays out of the
    // loops that time redraws after Fill.
    chart.Refresh();
    QApplication::processEvents();
}

void BM_ChartRedrawTenSeries550k(benchmark::State& state) {
    CChartCtrl chart(112);
    Fill(chart);
    for (auto _ : state) {
        chart.Refresh();
        // Handling the events inside the timed loop counts a repaint that is still queued when
        // Refresh returns.
        QApplication::processEvents();
    }
    // One redraw counts as 10 × 550,000 = 5,500,000 items, so the reported rate is points per
    // second.
    state.SetItemsProcessed(state.iterations() * kSeries * kPoints);
}
BENCHMARK(BM_ChartRedrawTenSeries550k)->Unit(benchmark::kMillisecond);

// The same picture drawn by a bare QCustomPlot: same size, legend, hints,
// adaptive sampling and pens; the ranges are set once.
struct Reference {
    QCustomPlot plot;
    Reference() {
        plot.resize(800, 500);
        plot.show();
        plot.setNoAntialiasingOnDrag(true);
        plot.setPlottingHints(QCP::phFastPolylines | QCP::phCacheLabels);
        plot.legend->setVisible(true);
        // Adding the legend to the outer grid takes it out of the axis rect's inset layout and
        // gives it a column of its own; the tiny stretch factor below leaves nearly all spare
        // width to the plot.
        plot.plotLayout()->addElement(0, 1, plot.legend);
        plot.plotLayout()->setColumnStretchFactor(1, 0.001);
        for (int s = 0; s < kSeries; ++s) {
            QCPGraph* g = plot.addGraph();
            g->setName(QStringLiteral("series %1").arg(s));
            g->setAdaptiveSampling(true);
            QVector<QCPGraphData> data(kPoints);
            for (int p = 0; p < kPoints; ++p) data[p] = QCPGraphData(p, Value(s, p));
            // The keys are the ascending indexes p, so passing true (already sorted) is valid and
            // spares a sort.
            g->data()->set(data, true);
        }
        // Ranges are computed once here, so Redraw never pays for a scan of the data to find them.
        plot.rescaleAxes();
        plot.replot(QCustomPlot::rpImmediateRefresh);
        QApplication::processEvents();
    }
    void Redraw() {
        plot.replot(QCustomPlot::rpImmediateRefresh);
        QApplication::processEvents();
    }
};

void BM_QCustomPlotRedrawTenSeries550k(benchmark::State& state) {
    Reference reference;
    for (auto _ : state) reference.Redraw();
    state.SetItemsProcessed(state.iterations() * kSeries * kPoints);
}
BENCHMARK(BM_QCustomPlotRedrawTenSeries550k)->Unit(benchmark::kMillisecond);

template <typename F>
double BestOf(int runs, F&& f) {
    // The start value is only a ceiling above any real time in milliseconds; with runs at 0 it
    // would be returned as it is. Keeping the minimum drops runs that other work on the machine
    // slowed down.
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

void PrintRatio() {
    CChartCtrl chart(112);
    Fill(chart);
    Reference reference;
    double ours = 1e9, theirs = 1e9;
    // Both plots stay alive while rounds alternate, four redraws of each per round, so a change in
    // load touches both. Each side's figure is its best of 20; 36 ms against 30 ms would print
    // 1.20. The result is only printed and doesn't affect the exit code.
    for (int round = 0; round < 5; ++round) {
        ours = std::min(ours, BestOf(4, [&] {
                            chart.Refresh();
                            QApplication::processEvents();
                        }));
        theirs = std::min(theirs, BestOf(4, [&] { reference.Redraw(); }));
    }
    std::printf("redraw of ten series of 550,000 points: chart %.1f ms, QCustomPlot %.1f ms, ratio %.2f (at most 1.2)\n",
                ours, theirs, ours / theirs);
}

void BM_ChartAppendAndRedrawFullPanel(benchmark::State& state) {
    CChartCtrl chart(113);
    chart.resize(400, 250);
    chart.show();
    chart.SetPointBuffer(17280);
    chart.ResetData(kSeries, 0);
    std::vector<double> values(kSeries);
    // Filling to the buffer size set above happens before timing, so each measured append meets a
    // panel already holding 17280 points.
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
    // Qt picks its platform plugin when QApplication is constructed, so the variable must be set
    // before that; a value set by the caller is kept.
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    // Runs whatever benchmark filter was given, and needs app still alive because it creates
    // widgets.
    PrintRatio();
    benchmark::Shutdown();
    return 0;
}
