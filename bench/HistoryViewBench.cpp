// The "Historical Trend" view drawing a year of ten series (a 3500 with 54
// feeders, one-minute samples, the files of HistoryFiles.h): Search pressed on a
// shown view, up to the chart drawn with all points, then the form changed to
// the grid and drawn again. Measured is the longest stall of the GUI thread: the
// longest gap between two turns of the event loop, seen by a 1 ms timer that
// runs throughout. The goal is at most 100 ms.
//
// For scale the run also times, in the same run, one redraw of the view's chart
// and one of a bare QCustomPlot of the same size holding a copy of the same
// points (10 x 525,599), which any drawing of them costs at the least, and
// prints the stall beside it.
//
// Seven rounds; the median and range of each figure are printed.

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTimer>
#include <qcustomplot.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "HistoryFiles.h"
#include "platform/ChartCtrl.h"
#include "trends/DlgWaveFormVDK_History.h"

namespace {

constexpr int kSeries = 10;
constexpr int kPoints = 525599;  // minutes of 2023 from the first to the last

// Runs the event loop until done() holds (or a minute passed) and gives the
// longest gap between two turns of it, in milliseconds.
double LongestStall(const std::function<void()>& start, const std::function<bool()>& done) {
    QElapsedTimer clock;
    double longest = 0;
    qint64 last = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, (now - last) / 1e6);
        last = now;
    });
    ticker.start();
    clock.start();
    QTimer::singleShot(0, [&] {
        last = clock.nsecsElapsed();
        start();
    });
    while (clock.elapsed() < 60000) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (clock.elapsed() > 0 && last > 0 && done()) break;
    }
    // The turn that ended with the last stall counts too.
    longest = std::max(longest, (clock.nsecsElapsed() - last) / 1e6);
    return longest;
}

struct View {
    View() {
        view.resize(1200, 800);
        view.show();
        QApplication::processEvents();
        const int feeders[kSeries] = {0, 1, 5, 12, 20, 27, 33, 41, 48, 54};
        const int columns[kSeries] = {0, 0, 1, 2, 0, 3, 1, 4, 0, 5};
        view.m_nSeriesCount = kSeries;
        for (int s = 0; s < kSeries; ++s) {
            view.m_nSelect[s] = feeders[s];
            view.m_nSelect[HISTORY_MAX_SERIES + s] = columns[s];
            view.m_strSeriesNames << QStringLiteral("series %1").arg(s + 1);
        }
        view.m_dateStart->setDate(QDate(bench::kYear, 1, 1));
        view.m_timeStart->setTime(QTime(0, 0, 0));
        view.m_dateEnd->setDate(QDate(bench::kYear, 12, 31));
        view.m_timeEnd->setTime(QTime(23, 59, 0));
    }
    bool Shown() const { return !view.IsSearching() && !view.IsPlotting(); }
    CDlgWaveFormVDK_History view;
};

// A bare QCustomPlot of the chart's size holding a copy of the chart's points.
struct Reference {
    explicit Reference(const CChartCtrl& chart) {
        plot.resize(chart.PlotArea()->size());
        plot.show();
        plot.setPlottingHints(QCP::phFastPolylines | QCP::phCacheLabels);
        for (int s = 0; s < chart.SeriesCount(); ++s) {
            QCPGraph* g = plot.addGraph();
            g->setAdaptiveSampling(true);
            QVector<QCPGraphData> data(chart.PointCount());
            for (int p = 0; p < chart.PointCount(); ++p) data[p] = QCPGraphData(p, chart.GetValue(s, p));
            g->data()->set(data, true);
        }
        plot.rescaleAxes();
        plot.replot(QCustomPlot::rpImmediateRefresh);
    }
    double RedrawMs() {
        QElapsedTimer t;
        t.start();
        plot.replot(QCustomPlot::rpImmediateRefresh);
        QApplication::processEvents();
        return t.nsecsElapsed() / 1e6;
    }
    QCustomPlot plot;
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("history view drawing a year of ten series: longest GUI stall from Search to the drawn chart, "
                "and on changing the form\n");
    bench::PrepareFiles();
    std::unique_ptr<Reference> reference;
    std::vector<double> search, change, redraw, chart;
    for (int round = 0; round < 7; ++round) {
        View v;
        search.push_back(LongestStall([&] { v.view.m_btnSearch->click(); }, [&] { return v.Shown(); }));
        if (v.view.m_Chart->PointCount() != kPoints || v.view.m_Chart->SeriesCount() != kSeries)
            std::printf("drawn %d series of %d points, not %d of %d\n", v.view.m_Chart->SeriesCount(),
                        v.view.m_Chart->PointCount(), kSeries, kPoints);
        change.push_back(LongestStall(
            [&] {
                v.view.m_comboScale->setCurrentIndex(1);
                emit v.view.m_comboScale->activated(1);
            },
            [&] { return v.Shown(); }));
        {
            QElapsedTimer t;
            t.start();
            v.view.m_Chart->Refresh();
            chart.push_back(t.nsecsElapsed() / 1e6);
        }
        if (!reference) reference = std::make_unique<Reference>(*v.view.m_Chart);
        redraw.push_back(reference->RedrawMs());
        std::printf("round %d: stall after Search %.0f ms, after a form change %.0f ms; the view's chart redraw %.0f ms, "
                    "bare QCustomPlot redraw %.0f ms\n",
                    round + 1, search.back(), change.back(), chart.back(), redraw.back());
    }
    auto range = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return std::make_pair(v.front(), v.back());
    };
    const auto [s0, s1] = range(search);
    const auto [c0, c1] = range(change);
    const auto [r0, r1] = range(redraw);
    std::printf("longest GUI stall after Search: median %.0f ms (%.0f-%.0f, goal at most 100 ms)\n", Median(search), s0,
                s1);
    std::printf("longest GUI stall after a form change: median %.0f ms (%.0f-%.0f, goal at most 100 ms)\n",
                Median(change), c0, c1);
    const auto [h0, h1] = range(chart);
    std::printf("the view's chart redraw: median %.0f ms (%.0f-%.0f); bare QCustomPlot redraw of the same points: "
                "median %.0f ms (%.0f-%.0f); stall after Search / bare redraw %.2f\n",
                Median(chart), h0, h1, Median(redraw), r0, r1, Median(search) / Median(redraw));
    return 0;
}
