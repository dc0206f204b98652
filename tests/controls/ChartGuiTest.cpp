/*
 * Drives the two chart widgets through real Qt painting and checks the pixels they show against
 * positions worked out by the geometry functions. A test creates a chart on a shared host window,
 * writes its public value members, asks for a repaint and takes an image of the client area. The
 * expected vectors come from ChartPhasorLayout or ChartVectorLayout, called with the same client
 * rectangle and the same values, so drawing and geometry are held to one another. Values have to
 * be written before the image is taken, because the charts get no other notice of them. Further
 * tests compare whole images, or the label rectangles the chart recorded while painting.
 */
#include <gtest/gtest.h>

#include "controls/Chart.h"
#include "controls/Chart2.h"
#include "controls/ChartGeometry.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QWidget>

#include <limits>

namespace {

// The drawing area of a control as it shows on screen, client coordinates.
QImage ClientImage(QFrame& control) {
    QApplication::processEvents();
    // Cropping to contentsRect() removes the frame, so pixel (0, 0) of the result is the client
    // origin that the layout functions count from. The rectangle is in widget units and copy()
    // counts image pixels, which agree at a device pixel ratio of 1.
    return control.grab().toImage().convertToFormat(QImage::Format_RGB32).copy(control.contentsRect());
}

// True when a pixel of `rgb` lies within one pixel of `p`.
bool ColourNear(const QImage& img, ChartPoint p, uint32_t rgb) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const QPoint q(p.x + dx, p.y + dy);
            // The bounds test comes first because QImage::pixel() must not be asked for a point
            // outside the image. The mask drops the alpha byte, which the colour constants do not
            // carry.
            if (img.rect().contains(q) && (img.pixel(q) & 0xFFFFFFu) == rgb) return true;
        }
    return false;
}

// The offset is cut towards zero: from y 108 to y 20 at 0.05 it is -4.4, which becomes -4 and
// gives 104. The error stays under one pixel on both axes, within the reach of ColourNear.
ChartPoint Along(const ChartVector& v, double fraction) {
    return {v.start.x + static_cast<int>((v.tip.x - v.start.x) * fraction),
            v.start.y + static_cast<int>((v.tip.y - v.start.y) * fraction)};
}

// QRect's right() and bottom() are inclusive, so both loops use <=. There is no bounds check: the
// area has to lie inside the image.
int CountColour(const QImage& img, const QRect& area, uint32_t rgb) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFFu) == rgb) ++n;
    return n;
}

// Writes the members directly, which does not trigger a repaint, hence the update() at the end.
// The voltage angles are left as they are; a test that needs others sets m_wVoltAngle itself.
void SetValues(CChart& chart, int kind, std::array<float, 3> volt, std::array<float, 3> curr,
               std::array<float, 3> angle) {
    chart.m_nKind = kind;
    for (int i = 0; i < 3; ++i) {
        chart.m_fVolt[i] = volt[i];
        chart.m_fCurr[i] = curr[i];
        chart.m_fCurrAngle[i] = angle[i];
    }
    chart.update();
}

ChartPhasorValues ValuesOf(const CChart& chart) {
    ChartPhasorValues v;
    v.kind = chart.m_nKind;
    for (int i = 0; i < 3; ++i) {
        v.volt[i] = chart.m_fVolt[i];
        v.curr[i] = chart.m_fCurr[i];
        v.currAngle[i] = chart.m_fCurrAngle[i];
        v.voltAngle[i] = chart.m_wVoltAngle[i];
    }
    return v;
}

// The host outlives the charts, which are locals of the test bodies: they are destroyed first and
// take themselves out of the host's children. In the other order the host would delete objects
// that live on the stack.
class ChartGui : public ::testing::Test {
protected:
    void SetUp() override { host.resize(600, 600); }
    QWidget host;
};

}  // namespace

TEST_F(ChartGui, CreateMakesAChildWithAClientEdge) {
    CChart chart;
    ASSERT_TRUE(chart.Create(&host, QRect(0, 0, 220, 220), 109));
    EXPECT_EQ(chart.parentWidget(), &host);
    EXPECT_EQ(chart.geometry(), QRect(0, 0, 220, 220));
    EXPECT_EQ(chart.m_rcClient, QRect(0, 0, 216, 216));
    EXPECT_EQ(chart.GetDlgCtrlID(), 109);
    // isHidden() is false once the child itself has been shown, even though the host is not.
    // isVisible() would still be false here.
    EXPECT_FALSE(chart.isHidden());
    // The off-screen image exists once: a second Create fails.
    EXPECT_FALSE(chart.Create(&host, QRect(0, 0, 220, 220), 109));

    CChart empty;
    // A fresh chart is used, so this failure comes from the empty rectangle and not from an
    // earlier Create.
    EXPECT_FALSE(empty.Create(&host, QRect(0, 0, 0, 0), 102));
}

TEST_F(ChartGui, Kind7ShowsReversePhaseBetweenVoltagesAndCurrents) {
    CChart chart;
    ASSERT_TRUE(chart.Create(&host, QRect(0, 0, 220, 220), 102));
    host.show();
    SetValues(chart, 7, {220, 220, 220}, {5, 4, 3.5f}, {-60, 10, 20});
    const QImage img = ClientImage(chart);
    if (const QByteArray path = qgetenv("ORVI_CHART_SNAPSHOT"); !path.isEmpty()) {
        EXPECT_TRUE(chart.grab().save(QString::fromLocal8Bit(path)));
    }

    const ChartLayout layout = ChartPhasorLayout(ChartRect{0, 0, 216, 216}, ValuesOf(chart));
    // Without these checks an empty list would let the loops below pass with nothing tested.
    ASSERT_EQ(layout.voltages.size(), 3u);
    ASSERT_EQ(layout.currents.size(), 3u);
    ASSERT_TRUE(layout.reversePhase);
    // Every vector shows in its colour wherever no label and not the centred
    // text lies over it; the currents are drawn last and show through the text.
    const QRect textBand(108 - 60, 108 - 12, 121, 25);
    // The label rectangle is widened because ColourNear looks one pixel around its point. A label
    // from 10 to 20 counts as covering 9 to 20.
    auto labelled = [&](ChartPoint p) {
        for (const auto* list : {&layout.voltages, &layout.currents})
            for (const ChartVector& v : *list) {
                const ChartRect rc = ChartLabelRect(ChartLabelStyle::Phasor, v.labelSlot, v.tip,
                                                    ChartArrowHeadOf(v.start, v.tip));
                if (QRect(rc.left - 1, rc.top - 1, rc.right - rc.left + 2, rc.bottom - rc.top + 2).contains(p.x, p.y))
                    return true;
            }
        return false;
    };
    for (const auto* list : {&layout.voltages, &layout.currents})
        for (const ChartVector& v : *list) {
            int checked = 0;
            // Sampling stops before 0.9 of the length, short of the tip.
            for (double f = 0.05; f < 0.9; f += 0.05) {
                const ChartPoint p = Along(v, f);
                if (labelled(p) || (v.colour == CHART_BLACK && textBand.contains(p.x, p.y))) continue;
                EXPECT_TRUE(ColourNear(img, p, v.colour)) << "slot " << v.labelSlot << " at " << f;
                ++checked;
            }
            // Guards against skipping too much: a vector almost wholly under labels or text would
            // otherwise pass unchecked.
            EXPECT_GE(checked, 2) << "slot " << v.labelSlot;
        }
    // The red text sits left and right of the centre, where no current runs ...
    EXPECT_GT(CountColour(img, QRect(108 - 45, 108 - 8, 35, 16), CHART_RED), 10);
    // ... and its opaque box hides the voltages and spokes behind it.
    EXPECT_EQ(CountColour(img, QRect(108 - 20, 108 - 3, 41, 7), CHART_BLACK), 0);
    // Outside the circle the diagram is white.
    EXPECT_EQ(img.pixel(3, 3) & 0xFFFFFFu, CHART_WHITE);
}

TEST_F(ChartGui, AnUnknownKindKeepsTheLastImage) {
    CChart chart;
    ASSERT_TRUE(chart.Create(&host, QRect(0, 0, 220, 220), 102));
    SetValues(chart, 0, {230, 230, 230}, {2, 2, 2}, {10, 130, 250});
    // Setting these after update() still works, since update() paints nothing by itself; the
    // painting happens in ClientImage.
    chart.m_wVoltAngle[1] = 120;
    chart.m_wVoltAngle[2] = 240;
    const QImage before = ClientImage(chart);
    // The values change along with the kind, so a chart that drew anything new would no longer
    // match the earlier image.
    SetValues(chart, 9, {100, 0, 0}, {1, 0, 0}, {45, 0, 0});
    EXPECT_EQ(ClientImage(chart), before);
    // A known kind must change the image again, which shows that the equality above was not due to
    // a chart that had stopped painting.
    SetValues(chart, 1, {100, 0, 0}, {0, 0, 0}, {90, 0, 0});
    const QImage kind1 = ClientImage(chart);
    EXPECT_NE(kind1, before);
    // Kind 1 draws its current even when it is 0: straight up at R - 20.
    EXPECT_TRUE(ColourNear(kind1, {108, 40}, CHART_RED));
    EXPECT_TRUE(ColourNear(kind1, {180, 108}, CHART_BLACK));  // the fixed voltage axis
}

TEST_F(ChartGui, NonFiniteValuesDrawLikeZeros) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    CChart dirty, clean;
    ASSERT_TRUE(dirty.Create(&host, QRect(0, 0, 220, 220), 102));
    ASSERT_TRUE(clean.Create(&host, QRect(230, 0, 220, 220), 109));
    for (int kind = 0; kind < CHART_KIND_COUNT; ++kind) {
        SetValues(dirty, kind, {nan, 220, inf}, {-inf, 3, nan}, {nan, inf, -inf});
        // Non-finite entries become 0 at the same index while 220 and 3 stay, so one bad value
        // must not disturb its neighbours.
        SetValues(clean, kind, {0, 220, 0}, {0, 3, 0}, {0, 0, 0});
        EXPECT_EQ(ClientImage(dirty), ClientImage(clean)) << "kind " << kind;
    }
    // A cosine beyond 1 draws as 1.
    SetValues(dirty, 6, {0, 0, 0}, {0, 0, 0}, {3.5f, 0, 0});
    SetValues(clean, 6, {0, 0, 0}, {0, 0, 0}, {1, 0, 0});
    EXPECT_EQ(ClientImage(dirty), ClientImage(clean));
}

TEST_F(ChartGui, VectorDiagramDrawsWhereTheGeometrySays) {
    CChart2 chart;
    ASSERT_TRUE(chart.Create(&host, QRect(10, 10, 500, 500)));
    EXPECT_EQ(chart.geometry(), QRect(10, 10, 500, 500));
    EXPECT_EQ(chart.m_rcClient, QRect(0, 0, 496, 496));
    EXPECT_EQ(chart.GetDlgCtrlID(), 102);
    host.show();

    // The six angles are all different and at least 30 degrees apart, so no vector hides another
    // at the sampled fractions.
    const int volt[3] = {0, 120, 240};
    const int curr[3] = {30, 150, 270};
    for (int i = 0; i < 3; ++i) {
        chart.m_nVoltAngle[i] = volt[i];
        chart.m_nCurrAngle[i] = curr[i];
    }
    chart.update();
    QImage img = ClientImage(chart);
    const ChartLayout layout = ChartVectorLayout(ChartRect{0, 0, 496, 496}, volt, curr);
    for (const auto* list : {&layout.voltages, &layout.currents})
        for (const ChartVector& v : *list) {
            for (double f : {0.3, 0.6, 0.85})
                EXPECT_TRUE(ColourNear(img, Along(v, f), v.colour)) << "slot " << v.labelSlot << " at " << f;
        }

    // All angles 0: the currents lie over the voltages up to 80 % of the radius.
    for (int i = 0; i < 3; ++i) chart.m_nVoltAngle[i] = chart.m_nCurrAngle[i] = 0;
    chart.update();
    img = ClientImage(chart);
    // The centre is 496 / 2 = 248. The radius can be at most 248, so 80 % of it is at most 198:
    // 100 pixels out the red currents cover the blue voltages, and 225 pixels out blue is left.
    EXPECT_EQ(img.pixel(248 + 100, 248) & 0xFFFFFFu, CHART_RED);
    EXPECT_EQ(img.pixel(248 + 225, 248) & 0xFFFFFFu, CHART_BLUE);
    EXPECT_EQ(CountColour(img, QRect(249, 0, 247, 240), CHART_BLUE), 0);  // nothing points up
}

// Whatever the angles, every label of the vector diagram shows whole inside the
// diagram and covers no other: at the edge (Vb, Vc at 265 degrees), all six
// together, a usual motor and vectors in pairs.
TEST_F(ChartGui, VectorLabelsShowWholeAndApart) {
    const struct {
        const char* what;
        int volt[3];
        int curr[3];
    } cases[] = {
        {"a motor", {0, 240, 120}, {20, 260, 140}},
        {"on the edge", {0, 265, 265}, {335, 335, 335}},
        {"all together", {0, 0, 0}, {0, 0, 0}},
        {"in pairs", {0, 90, 270}, {90, 90, 270}},
        {"upward", {0, 90, 90}, {80, 80, 100}},
    };
    CChart2 chart;
    ASSERT_TRUE(chart.Create(&host, QRect(10, 10, 500, 500)));
    host.show();
    const QFontMetrics fm(chart.font());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 3; ++i) {
            chart.m_nVoltAngle[i] = c.volt[i];
            chart.m_nCurrAngle[i] = c.curr[i];
        }
        // repaint() paints at once, where update() would wait for the event loop, so DrawnLabels()
        // belongs to these angles. It needs a visible widget, hence the show() above.
        chart.repaint();
        const auto& labels = chart.DrawnLabels();
        ASSERT_EQ(labels.size(), 6u);
        for (size_t i = 0; i < labels.size(); ++i) {
            const std::string name = labels[i].text.toStdString();
            EXPECT_TRUE(chart.m_rcClient.contains(labels[i].rect)) << name << " is clipped";
            EXPECT_GE(labels[i].rect.width(), fm.horizontalAdvance(labels[i].text)) << name << " is cut";
            EXPECT_GE(labels[i].rect.height(), fm.height()) << name << " is cut";
            // Comparing with earlier labels alone covers each pair once, 15 pairs for six labels.
            for (size_t k = 0; k < i; ++k)
                EXPECT_FALSE(labels[k].rect.intersects(labels[i].rect))
                    << name << " covers " << labels[k].text.toStdString();
        }
    }
}
