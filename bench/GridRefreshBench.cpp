// Full refresh of a status grid of 99 rows x 40 columns, as a page does it on
// every timer tick: every cell text set, one change notification, one paint.
#include "platform/GridCtrl.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 99;
constexpr int kCols = 40;

void BuildGrid(CGridCtrl& grid) {
    grid.SetRowCount(kRows + 1);
    grid.SetColumnCount(kCols + 1);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    for (int c = 0; c <= kCols; ++c) {
        grid.SetItemText(0, c, QString("Col %1").arg(c));
        grid.SetItemText(1, c, "0000000.00");
    }
    for (int r = 1; r <= kRows; ++r)
        grid.SetItemText(r, 0, QString("#%1").arg(r));
    grid.AutoSize();
    grid.resize(1600, 1000);
    grid.show();
    QApplication::processEvents();
}

void SetAllTexts(CGridCtrl& grid, int tick) {
    grid.BeginUpdate();
    for (int r = 1; r <= kRows; ++r)
        for (int c = 1; c <= kCols; ++c)
            grid.SetItemText(r, c, QString::number((r * 1000 + c + tick) / 100.0, 'f', 2));
    grid.EndUpdate();
}

// Setting the texts and announcing them, without painting.
void BM_GridSetTexts(benchmark::State& state) {
    CGridCtrl grid;
    BuildGrid(grid);
    int tick = 0;
    for (auto _ : state)
        SetAllTexts(grid, ++tick);
    state.SetItemsProcessed(state.iterations() * kRows * kCols);
}
BENCHMARK(BM_GridSetTexts)->Unit(benchmark::kMillisecond);

// The whole refresh: texts, notification and the event loop's repaint.
void BM_GridFullRefresh(benchmark::State& state) {
    CGridCtrl grid;
    BuildGrid(grid);
    int tick = 0;
    for (auto _ : state) {
        SetAllTexts(grid, ++tick);
        grid.Refresh();
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * kRows * kCols);
}
BENCHMARK(BM_GridFullRefresh)->Unit(benchmark::kMillisecond);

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
