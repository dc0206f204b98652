// The "Historical Trend" view drawing a year of ten series (one-minute samples,
// 10 x 525,599 points). Measured is the longest stall of the GUI thread: the
// longest gap between two turns of the event loop, seen by a 1 ms timer that
// runs throughout, over three things a user does with a searched year:
// - the rows drawn (what a Search ends in: the points made off the GUI thread,
//   then taken and drawn by the chart);
// - the form changed to the grid ("Non-Linear Scale"), drawn again;
// - the view made larger, so the chart draws for its new width.
// The goal is at most 100 ms for each.
//
// The year is made in memory, in the view's result buffers, the way a search
// leaves them (each series' rows, merged, laid on the grid, summed up per
// hour), so the run needs no trend files; reading the files is measured by
// history_search_bench.
//
// The reference, in the same run, is one redraw of a bare QCustomPlot of the
// chart's size holding a copy of the same points, which drawing all of them
// costs at the least; the stalls are printed against it.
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

#include "platform/ChartCtrl.h"
#include "trends/DlgWaveFormVDK_History.h"

namespace {

constexpr int kSeries = 10;
constexpr int kYear = 2023;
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

// Calendar seconds of a date and time (no time zone), as the view counts them.
int64_t CivilSeconds(int year, int month, int day) {
    using namespace std::chrono;
    const sys_days d{std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                     std::chrono::day{static_cast<unsigned>(day)}};
    return static_cast<int64_t>(d.time_since_epoch().count()) * 86400;
}

// A measured value: a daily swing, noise, and now and then a spike of one sample.
float Sample(int series, int minute) {
    const double day = std::sin((minute / 1440.0 + series * 0.1) * 2 * M_PI);
    const unsigned hash = (static_cast<unsigned>(minute) * 2654435761u) ^ (static_cast<unsigned>(series) * 40503u);
    const double noise = (hash >> 20) % 100 / 10.0;
    const double spike = minute % (10007 + series) == 0 ? 150.0 : 0.0;
    return static_cast<float>(200 + series * 30 + 40 * day + noise + spike);
}

struct View {
    View() {
        view.resize(1200, 800);
        view.show();
        QApplication::processEvents();
        view.m_nSeriesCount = kSeries;
        for (int s = 0; s < kSeries; ++s) {
            view.m_nSelect[s] = s;
            view.m_nSelect[HISTORY_MAX_SERIES + s] = s % 6;
            view.m_strSeriesNames << QStringLiteral("series %1").arg(s + 1);
        }
        view.m_dateStart->setDate(QDate(kYear, 1, 1));
        view.m_timeStart->setTime(QTime(0, 0, 0));
        view.m_dateEnd->setDate(QDate(kYear, 12, 31));
        view.m_timeEnd->setTime(QTime(23, 59, 0));
        view.UpdateData(true);
        FillYear();
    }

    // The result buffers as a search of the year leaves them: each series' rows
    // (in the grid buffer, as read), merged into the rows, laid on the grid of
    // one minute and summed up per hour.
    void FillYear() {
        auto& raw = view.m_Grid;
        const int64_t start = CivilSeconds(kYear, 1, 1);
        for (int s = 0; s < kSeries; ++s) {
            const size_t base = static_cast<size_t>(s) * raw.nCapacity;
            for (int k = 0; k < kPoints; ++k) {
                const int64_t t = start + int64_t{k} * 60;
                const auto days = std::chrono::sys_days{std::chrono::days{t / 86400}};
                const std::chrono::year_month_day ymd{days};
                const int rest = static_cast<int>(t % 86400);
                raw.fValue[base + k] = Sample(s, k);
                raw.wYearMonth[base + k] = static_cast<uint16_t>((static_cast<int>(ymd.year()) - 2000) * 100 +
                                                                 static_cast<int>(static_cast<unsigned>(ymd.month())));
                raw.nTime[base + k] = static_cast<int32_t>(static_cast<unsigned>(ymd.day())) * 1000000 +
                                      rest / 3600 * 10000 + rest / 60 % 60 * 100;
            }
            view.m_nSeriesRows[s] = kPoints;
        }
        view.SetupHistoryLegend();
        view.MergeRows();
        view.m_nGridCount = kPoints;
        view.m_nGridCycle = 60;
        view.BuildTimeGrid(60, start);
        view.BuildHourlySummaries();
        view.m_bSearched = 1;
    }

    bool Shown() const { return !view.IsPlotting(); }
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

struct Figure {
    const char* what;
    std::vector<double> ms;

    double Median() const {
        std::vector<double> v = ms;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
    double Min() const { return *std::min_element(ms.begin(), ms.end()); }
    double Max() const { return *std::max_element(ms.begin(), ms.end()); }
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("history view with a year of ten series (10 x %d points): longest GUI stall, against one redraw "
                "of a bare QCustomPlot holding the same points\n",
                kPoints);
    std::unique_ptr<Reference> reference;
    Figure rows{"drawing the rows (as a Search ends)", {}}, grid{"changing the form to the grid", {}},
        resize{"making the view larger", {}}, bare{"bare QCustomPlot redraw (reference)", {}};
    for (int round = 0; round < 7; ++round) {
        View v;
        CChartCtrl& chart = *v.view.m_Chart;
        rows.ms.push_back(LongestStall([&] { v.view.PlotHistory(); }, [&] { return v.Shown(); }));
        if (chart.PointCount() != kPoints || chart.SeriesCount() != kSeries)
            std::printf("drawn %d series of %d points, not %d of %d\n", chart.SeriesCount(), chart.PointCount(), kSeries,
                        kPoints);
        grid.ms.push_back(LongestStall(
            [&] {
                v.view.m_comboScale->setCurrentIndex(1);
                emit v.view.m_comboScale->activated(1);
            },
            [&] { return v.Shown(); }));

        auto* plot = qobject_cast<QCustomPlot*>(chart.PlotArea());
        const int narrow = plot->axisRect()->width();
        bool redrawn = false;
        const QMetaObject::Connection drawn = QObject::connect(
            plot, &QCustomPlot::afterReplot, [&] { redrawn = redrawn || plot->axisRect()->width() > narrow; });
        resize.ms.push_back(LongestStall([&] { v.view.resize(1500, 900); }, [&] { return redrawn; }));
        QObject::disconnect(drawn);

        if (!reference) reference = std::make_unique<Reference>(chart);
        bare.ms.push_back(reference->RedrawMs());
        std::printf("round %d: stall drawing the rows %.0f ms, changing the form %.0f ms, resizing %.0f ms; "
                    "bare QCustomPlot redraw %.0f ms\n",
                    round + 1, rows.ms.back(), grid.ms.back(), resize.ms.back(), bare.ms.back());
    }
    std::printf("%s: median %.0f ms (%.0f-%.0f)\n", bare.what, bare.Median(), bare.Min(), bare.Max());
    for (const Figure* f : {&rows, &grid, &resize})
        std::printf("longest GUI stall %s: median %.0f ms (%.0f-%.0f, goal at most 100 ms); "
                    "against the reference %.3f\n",
                    f->what, f->Median(), f->Min(), f->Max(), f->Median() / bare.Median());
    return 0;
}
