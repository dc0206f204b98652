// The owner-painted label, checked on its painted pixels.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include "controls/StaticST.h"

namespace {

// Renders the label into an image and judges it by its pixels. The painting tests set a label up
// with Prepare, render it with Paint, then sample single pixels or count text pixels in a range of
// columns with InkIn. Prepare replaces the font of the whole application, so these tests need the
// fixture, which puts the old one back. The last test paints nothing: it sends mouse events and
// records what reaches a target object.
const QColor kBk(200, 30, 30);
const QColor kText(0, 0, 255);

QImage Paint(QWidget& w) {
    // RGB32 makes every pixel opaque, so image.pixel() can be compared directly with
    // QColor::rgb(), which has full alpha.
    QImage image = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(1.0);
    return image;
}

// The thresholds leave room for smoothed glyph edges: three quarters of text colour over kBk gives
// about (50, 8, 199) and counts, an even mix of about (100, 15, 142) does not.
bool IsInk(const QColor& c) { return c.blue() > 150 && c.red() < 120; }

// Columns [from, to) of the image with text-coloured pixels.
int InkIn(const QImage& image, int from, int to) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = from; x < to; ++x) count += IsInk(image.pixelColor(x, y)) ? 1 : 0;
    return count;
}

void Prepare(CStaticST& label, const QString& text) {
    label.setText(text);
    // The fixed coordinates in the tests rest on this size: 239, 29 is the last pixel, and three
    // ranges of 80 columns make up the width.
    label.resize(240, 30);
    label.SetBkColor(kBk);
    label.SetTextColor(kText);
    QFont bold;
    bold.setPointSize(14);
    bold.setBold(true);
    QApplication::setFont(bold);  // the label draws in the default font
}

class StaticSTTest : public ::testing::Test {
protected:
    void SetUp() override { savedFont = QApplication::font(); }
    void TearDown() override { QApplication::setFont(savedFont); }
    QFont savedFont;
};

TEST_F(StaticSTTest, PaintsItsTextColourOnItsBackgroundColour) {
    CStaticST label;
    Prepare(label, "III");
    const QImage image = Paint(label);
    EXPECT_EQ(image.pixelColor(239, 29), kBk);
    EXPECT_EQ(image.pixelColor(120, 15), kBk);
    EXPECT_GT(InkIn(image, 0, 60), 0) << "text in the text colour at the left";
}

TEST_F(StaticSTTest, AlignmentPlacesTheTextLeftCentredOrRight) {
    struct Case {
        int align;
        bool left, middle, right;
    };
    const Case cases[] = {
        {ST_ALIGN_LEFT, true, false, false},   {ST_ALIGN_CENTER, false, true, false},
        {ST_ALIGN_CENTER_IMAGE, false, true, false}, {ST_ALIGN_RIGHT, false, false, true},
        {7, false, false, true},  // any other value: right
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.align);
        CStaticST label;
        // Two narrow letters fit into one third of the 240 pixels, so just one of the ranges
        // 0..79, 80..159 and 160..239 may hold ink.
        Prepare(label, "II");
        label.SetAlign(c.align);
        const QImage image = Paint(label);
        EXPECT_EQ(InkIn(image, 0, 80) > 0, c.left);
        EXPECT_EQ(InkIn(image, 80, 160) > 0, c.middle);
        EXPECT_EQ(InkIn(image, 160, 240) > 0, c.right);
    }
}

TEST_F(StaticSTTest, TextIsDrawnOnTheTopLine) {
    CStaticST label;
    Prepare(label, "II");
    // Three times the height set by Prepare: text centred vertically would lie across row 45 and
    // put ink in both halves.
    label.resize(240, 90);
    const QImage image = Paint(label);
    int top = 0, bottom = 0;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 80; ++x) (y < 45 ? top : bottom) += IsInk(image.pixelColor(x, y)) ? 1 : 0;
    EXPECT_GT(top, 0);
    EXPECT_EQ(bottom, 0);
}

TEST_F(StaticSTTest, SunkenEdgeAndClientEdgeFrameTheLabel) {
    CStaticST label;
    // Without text, the frame and the fill are left to sample: an outer ring, dark at the top left
    // and light at the bottom right, a black ring inside it, and the fill from pixel 2 on.
    Prepare(label, "");
    label.SetFrameStyles(SS_SUNKEN, WS_EX_CLIENTEDGE);
    const QImage image = Paint(label);
    EXPECT_EQ(image.pixel(0, 0), label.palette().color(QPalette::Dark).rgb());
    EXPECT_EQ(image.pixel(100, 0), label.palette().color(QPalette::Dark).rgb());
    EXPECT_EQ(image.pixel(239, 29), label.palette().color(QPalette::Light).rgb());
    EXPECT_EQ(image.pixel(100, 29), label.palette().color(QPalette::Light).rgb());
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(238, 28), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(2, 2), kBk);
}

TEST_F(StaticSTTest, SeeThroughLabelShowsTheParentSavedAtItsFirstPaint) {
    QWidget parent;
    parent.resize(300, 60);
    parent.setAutoFillBackground(true);
    QPalette palette = parent.palette();
    palette.setColor(QPalette::Window, QColor(0, 160, 0));
    parent.setPalette(palette);
    auto* label = new CStaticST(&parent);
    Prepare(*label, "II");
    label->move(20, 10);
    label->SetTransparent(true);

    // Grabbing the parent paints the label for the first time, so it keeps the green background
    // and the text "II".
    QImage image = Paint(parent);
    EXPECT_EQ(image.pixelColor(20 + 200, 10 + 20), QColor(0, 160, 0)) << "the parent shows through";
    EXPECT_GT(InkIn(image.copy(20, 10, 80, 30), 0, 80), 0);

    // The saved image stays, and so does the text read at the first paint.
    palette.setColor(QPalette::Window, QColor(250, 250, 0));
    parent.setPalette(palette);
    label->setText("");
    image = Paint(parent);
    EXPECT_EQ(image.pixelColor(20 + 200, 10 + 20), QColor(0, 160, 0));
    // Pixel 5, 5 lies outside the label, which starts at 20, 10, and proves that the parent did
    // repaint in its new colour.
    EXPECT_EQ(image.pixelColor(5, 5), QColor(250, 250, 0));
    EXPECT_GT(InkIn(image.copy(20, 10, 80, 30), 0, 80), 0);
}

TEST_F(StaticSTTest, IconSitsInALeftColumnBeforeTheTextOrCentredAlone) {
    QPixmap red(16, 16);
    red.fill(QColor(255, 0, 0));
    CStaticST label;
    Prepare(label, "II");
    label.SetIcon(QIcon(red), 16, 16);
    QImage image = Paint(label);
    // Column of 16 + 8 pixels: the icon at x 4..19, y 7..22; the text from x 24 on.
    EXPECT_EQ(image.pixelColor(4, 7), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(19, 22), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(2, 15), kBk);
    EXPECT_EQ(InkIn(image, 0, 24), 0);
    EXPECT_GT(InkIn(image, 24, 80), 0);

    // The opaque label does take up a text changed after its first paint. The icon now starts at
    // (240 - 16) / 2 = 112 and covers x 112..127.
    label.setText("");
    image = Paint(label);
    EXPECT_EQ(image.pixelColor(120, 15), QColor(255, 0, 0)) << "centred in the whole label";
    EXPECT_EQ(image.pixelColor(10, 15), kBk);
}

TEST_F(StaticSTTest, ClicksPostTheStoredEventToTheTarget) {
    struct Target : QObject {
        std::vector<int> types;
        bool event(QEvent* e) override {
            // Qt sends objects events of its own, with types below QEvent::User; they are left out
            // of the record.
            if (e->type() >= QEvent::User) types.push_back(e->type());
            return QObject::event(e);
        }
    } target;
    CStaticST label;
    label.resize(50, 20);
    const QPointF at(5, 5);
    QMouseEvent release(QEvent::MouseButtonRelease, at, label.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&label, &release);  // no target yet: nothing
    label.SetClickNotify(&target, QEvent::User + 1);
    label.SetDblClickNotify(&target, QEvent::User + 2);
    QApplication::sendEvent(&label, &release);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, label.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(&label, &dbl);
    // Posted events wait in the queue until this call delivers them, in the order they were
    // posted.
    QApplication::processEvents();
    EXPECT_EQ(target.types, (std::vector<int>{QEvent::User + 1, QEvent::User + 2}));
}

}  // namespace
