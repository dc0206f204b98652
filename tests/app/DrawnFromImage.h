#pragma once
// Waiting in view tests until a view has shown the register image.

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "app/DeviceView.h"
#include "app/ViewKinds.h"
#include "support/GuiWait.h"

// Points a chart holds over all its graphs.
inline int PlottedPoints(const QCustomPlot* plot) {
    int points = 0;
    for (int g = 0; g < plot->graphCount(); ++g) points += plot->graph(g)->dataCount();
    return points;
}

// Runs the event loop until the view has drawn the image: a view that redraws on
// its own timers says so (Redrawn), and its trend charts then hold a point each.
// A view that draws the image only as it is built, or on a reply to its own
// request, has drawn it once it is shown. The bound is far beyond the longest
// period (5 s); the test never waits for a time of its own.
inline void WaitUntilDrawnFromImage(CDeviceView* view) {
    if (!view->RedrawsFromImage()) {
        ASSERT_TRUE(WaitFor([view] { return view->isVisible(); }, std::chrono::seconds(30)))
            << FindViewKind(view->m_nViewKind)->szClass << " was never shown";
        QCoreApplication::processEvents();
        return;
    }
    const int before = view->RedrawCount();
    const QList<QCustomPlot*> plots = view->findChildren<QCustomPlot*>();
    auto drawn = [&] {
        if (view->RedrawCount() <= before) return false;
        return std::all_of(plots.begin(), plots.end(), [](const QCustomPlot* p) { return PlottedPoints(p) > 0; });
    };
    ASSERT_TRUE(WaitFor(drawn, std::chrono::seconds(30)))
        << FindViewKind(view->m_nViewKind)->szClass << " redrew " << view->RedrawCount() - before
        << " times; its charts hold no points";
}

// The current folder for a test's time: the real-time trends write their files
// under it.
class InFolder {
public:
    explicit InFolder(const std::string& folder) : m_old(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(m_old); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    std::filesystem::path m_old;
};
