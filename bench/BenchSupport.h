// Scaffolding shared by the status page benchmarks: a shown page, the refresh
// loop with or without the event loop's repaint, and the benchmark main.
#pragma once

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdint>

namespace bench {

// Initialises the page for the device, sizes it and shows it once painted.
template <class Page>
Page* ShowPage(Page* page, int device) {
    page->m_nDevice = device;
    page->OnInitDialog();
    page->resize(1600, 1000);
    page->show();
    QApplication::processEvents();
    return page;
}

// Each iteration writes a new register image outside the timing (fillImage(tick)),
// then times the page's refresh and, with repaint, the event loop's repaint.
template <class Page, class FillImage>
void RunRefresh(benchmark::State& state, Page* page, FillImage fillImage, int64_t cellsPerRefresh, bool repaint) {
    int tick = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fillImage(++tick);
        state.ResumeTiming();
        page->UpdateGrids();
        if (repaint) QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * cellsPerRefresh);
    delete page;
}

// The benchmark main of a GUI benchmark: offscreen unless QT_QPA_PLATFORM says otherwise.
inline int RunMain(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
