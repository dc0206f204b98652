// The tick of the 3600 "Status All" page (72 feeders x 55 value cells, shown at
// 1600 x 1000) against a plain QTableWidget of the same size and cells showing
// texts prepared beforehand, each followed by the event loop's repaint:
//  - nothing changed: the register image stays, the table is given the same texts;
//  - 10% changed: between two ticks one value cell in ten changes (a different
//    tenth each tick), in the image and in the prepared texts alike.
// Our tick copies both blocks of every feeder out of the register image, finds
// what changed, formats it and repaints; the table sets every cell's text and
// repaints what it was told changed. The prepared texts are the page's own, read
// back from its grid, so both show the same texts in the same cells.
//
// After the benchmarks one interleaved run prints the ratio page / table of each
// case (goal: at most 1.5).

#include "BenchSupport.h"

#include <QHeaderView>
#include <QTableWidget>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/AppGlobals.h"
#include "comm/DeviceState.h"
#include "platform/GridCtrl.h"
#include "status/DlgStatusAllORVI3600_SheetAll.h"
#include "records/RecordConverters.h"

namespace {

constexpr int kDevice = 0;
constexpr int kFeeders = StatusAll3600Data::FEEDERS;
constexpr int kRows = kFeeders + 1;  // with the heading row
constexpr int kCols = 56;            // NUM and 55 value cells
// Value cells of a feeder: 39 floats (registers 2..79) and 15 energy counters.
constexpr int kFloats = 39;
constexpr int kCounters = 15;
constexpr int kValues = kFloats + kCounters;
// Ticks after which the image repeats: a cell changes every tenth tick, between
// two values, so every 20 ticks all cells are back where they started.
constexpr int kPeriod = 20;

// Whether value k of feeder i changes on entering tick t (one in ten per tick).
bool ChangesAt(int i, int k, int t) { return (i * 7 + k * 3 + t) % 10 == 0; }

// Changes of value k of feeder i up to tick t, modulo 2 (the value it shows).
int Phase(int i, int k, int t) {
    int n = 0;
    for (int u = 1; u <= t % kPeriod; ++u) n += ChangesAt(i, k, u);
    return n & 1;
}

// The register image of tick t.
void FillImage(int t) {
    for (int i = 0; i < kFeeders; ++i) {
        const int base = Feeder3600FirstRegister(i);
        WriteRegister(kDevice, base, static_cast<uint16_t>(1 + i % 7));
        for (int f = 0; f < kFloats; ++f) {
            const float v = static_cast<float>(i * 100 + f) / 7.0f + (Phase(i, f, t) ? 1.25f : 0.0f);
            const uint32_t bits = std::bit_cast<uint32_t>(v);
            WriteRegister(kDevice, base + 2 + 2 * f, static_cast<uint16_t>(bits & 0xFFFF));
            WriteRegister(kDevice, base + 3 + 2 * f, static_cast<uint16_t>(bits >> 16));
        }
        const int energy = FeederEnergy3600FirstRegister(i);
        for (int k = 0; k < kCounters; ++k) {
            const uint32_t v = static_cast<uint32_t>(i * 100000 + k * 977 + (Phase(i, kFloats + k, t) ? 5 : 0));
            WriteRegister(kDevice, energy + 2 * k, static_cast<uint16_t>(v & 0xFFFF));
            WriteRegister(kDevice, energy + 2 * k + 1, static_cast<uint16_t>(v >> 16));
        }
    }
}

using Texts = std::vector<QString>;  // row-major, kRows x kCols

struct Page {
    Page() {
        g_nSelectDevice = kDevice;
        page.resize(1600, 1000);
        page.OnInitDialog();
        page.show();
        QApplication::processEvents();
    }
    void Tick() {
        page.UpdateGrids();
        QApplication::processEvents();
    }
    Texts Shown() const {
        Texts out;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) out.push_back(page.m_Grid->GetItemText(r, c));
        return out;
    }
    CDlgStatusAllORVI3600_SheetAll page;
};

// The texts of every tick of the period, as the page shows them.
std::array<Texts, kPeriod> PrepareTexts() {
    std::array<Texts, kPeriod> texts;
    Page p;
    for (int t = 0; t < kPeriod; ++t) {
        FillImage(t);
        p.Tick();
        texts[t] = p.Shown();
    }
    return texts;
}

const std::array<Texts, kPeriod>& PreparedTexts() {
    static const std::array<Texts, kPeriod> texts = PrepareTexts();
    return texts;
}

// A QTableWidget of the page's cells: headings in the header, one item per cell.
struct Table {
    Table() {
        const Texts& first = PreparedTexts()[0];
        widget.setRowCount(kRows - 1);
        widget.setColumnCount(kCols);
        QStringList headings;
        for (int c = 0; c < kCols; ++c) headings << first[c];
        widget.setHorizontalHeaderLabels(headings);
        widget.verticalHeader()->hide();
        widget.setFont(QApplication::font());
        for (int r = 1; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c)
                widget.setItem(r - 1, c, new QTableWidgetItem(first[static_cast<size_t>(r * kCols + c)]));
        widget.resizeColumnsToContents();
        widget.resize(1600, 1000);
        widget.show();
        QApplication::processEvents();
    }
    // Every cell given its text of tick t, then the repaint.
    void Tick(int t) {
        const Texts& texts = PreparedTexts()[static_cast<size_t>(t % kPeriod)];
        for (int r = 1; r < kRows; ++r)
            for (int c = 1; c < kCols; ++c) widget.item(r - 1, c)->setText(texts[static_cast<size_t>(r * kCols + c)]);
        QApplication::processEvents();
    }
    QTableWidget widget;
};

// changing: one value in ten changes each tick; else nothing changes.
void BM_Page(benchmark::State& state) {
    const bool changing = state.range(0) != 0;
    PreparedTexts();
    FillImage(0);
    Page p;
    int t = 0;
    for (auto _ : state) {
        if (changing) {
            state.PauseTiming();
            FillImage(++t);
            state.ResumeTiming();
        }
        p.Tick();
    }
    state.SetItemsProcessed(state.iterations() * kFeeders * kValues);
}
BENCHMARK(BM_Page)->ArgName("ten_percent_changed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PlainTable(benchmark::State& state) {
    const bool changing = state.range(0) != 0;
    Table table;
    int t = 0;
    for (auto _ : state) table.Tick(changing ? ++t : 0);
    state.SetItemsProcessed(state.iterations() * kFeeders * kValues);
}
BENCHMARK(BM_PlainTable)->ArgName("ten_percent_changed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Median time of one tick over `ticks` ticks; the image of the next tick is
// written outside the time.
template <class Tick, class Before>
double MedianMs(int ticks, Before before, Tick tick) {
    std::vector<double> ms;
    for (int i = 0; i < ticks; ++i) {
        before();
        const auto t0 = std::chrono::steady_clock::now();
        tick();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
    return ms[ms.size() / 2];
}

void PrintRatios() {
    Page p;
    Table table;
    for (const bool changing : {false, true}) {
        std::vector<double> ratios;
        double ours = 0, theirs = 0;
        int t = 0, u = 0;
        FillImage(0);
        for (int round = 0; round < 7; ++round) {
            ours = MedianMs(
                40, [&] { if (changing) FillImage(++t); }, [&] { p.Tick(); });
            theirs = MedianMs(40, [] {}, [&] { table.Tick(changing ? ++u : 0); });
            ratios.push_back(ours / theirs);
        }
        std::sort(ratios.begin(), ratios.end());
        std::printf("status page tick, %s: page %.3f ms, plain table %.3f ms (last round); ratio median %.2f "
                    "(%.2f-%.2f over 7 rounds, goal at most 1.5)\n",
                    changing ? "10% of cells changed" : "nothing changed", ours, theirs, ratios[3], ratios.front(),
                    ratios.back());
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::printf("3600 \"Status All\" tick (72 x 55 value cells) against a QTableWidget given prepared texts; "
                "both repaint\n");
    benchmark::RunSpecifiedBenchmarks();
    PrintRatios();
    benchmark::Shutdown();
    return 0;
}
