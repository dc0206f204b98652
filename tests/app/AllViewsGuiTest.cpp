// Every view kind that has a factory, opened as the program opens it (a child
// window of the main frame at its default size), offscreen: every widget of the
// view can be reached (it lies within the view, which scrolls when its window is
// smaller), no button's caption is wider than the button, no field (line edit,
// date/time edit, combo box) or single-line label shows a text wider than it has
// room for, no column group's caption is wider than its columns, and the grids whose rows fit the size they
// are given show all their rows and columns without scroll bars.

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QStyleOptionComboBox>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTabWidget>
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <algorithm>

#include <map>
#include <string>
#include <vector>

#include "DrawnFromImage.h"
#include "ShellTestSupport.h"
#include "app/AppGlobals.h"
#include "app/ViewKinds.h"
#include "comm/DeviceState.h"
#include "support/GuiWait.h"
#include "platform/GridCtrl.h"
#include "status/DlgStatusORVI3100.h"
#include "status/DlgStatusORVI3500.h"
#include "status/DlgStatusORVI3600.h"
#include "controls/Chart2.h"
#include "platform/ChartCtrl.h"
#include "trends/RealTimeTrendView.h"

namespace {

class AllViews : public ::testing::TestWithParam<int>, public ShellFixture {};

std::string Path(const QWidget* w, const QWidget* top) {
    std::string path;
    for (const QWidget* p = w; p != nullptr && p != top; p = p->parentWidget())
        path = std::string(p->metaObject()->className()) +
               (p->objectName().isEmpty() ? "" : "(" + p->objectName().toStdString() + ")") +
               (path.empty() ? "" : "/" + path);
    return path;
}

// Whether the widget is the content of a scroll area inside the view (a grid's
// cells, a list's rows): those scroll within their own area.
bool InsideInnerScrollArea(const QWidget* w, const QWidget* view) {
    for (const QWidget* p = w->parentWidget(); p != nullptr && p != view; p = p->parentWidget()) {
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget()))
            if (area->viewport() == p) return true;
    }
    return false;
}

QString Caption(const QAbstractButton* b) {
    QString text = b->text();
    text.remove(QLatin1Char('&'));
    return text;
}

// The width the caption needs inside the button.
int NeededWidth(const QAbstractButton* b) {
    if (qobject_cast<const QCheckBox*>(b) != nullptr || qobject_cast<const QRadioButton*>(b) != nullptr)
        return b->sizeHint().width();
    const QStyle* style = b->style();
    return b->fontMetrics().horizontalAdvance(Caption(b)) + style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b) +
           2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
}

// The text a field shows and the width it has for it; an empty text when the
// widget shows none of its own.
struct ShownText {
    QString text;
    int room = 0;
};

ShownText TextOf(QWidget* w) {
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        // A line edit keeps 2 px free on each side of its text, inside its
        // frame and text margins (also the field of a spin box or a combo box).
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
        const QRect r = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        const QMargins m = edit->textMargins();
        return {edit->displayText(), r.width() - m.left() - m.right() - 2 * 2};
    }
    if (auto* combo = qobject_cast<QComboBox*>(w); combo != nullptr && !combo->isEditable()) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = false;
        option.frame = combo->hasFrame();
        const QRect r =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        return {combo->currentText(), r.width()};
    }
    if (auto* label = qobject_cast<QLabel*>(w)) {
        // Plain single-line captions; pictures, rich and wrapped texts lay
        // themselves out.
        if (label->wordWrap() || label->text().contains(QLatin1Char('\n')) ||
            Qt::mightBeRichText(label->text()) || label->textFormat() == Qt::RichText)
            return {};
        QString text = label->text();
        if (label->buddy() != nullptr) text.remove(QLatin1Char('&'));
        const int indent = label->indent() > 0 ? label->indent() : 0;
        return {text, label->contentsRect().width() - 2 * label->margin() - indent};
    }
    return {};
}

// The grids that must show every row and column without scroll bars.
std::vector<const CGridCtrl*> FullGrids(CDeviceView* view) {
    if (auto* v = dynamic_cast<CDlgStatusORVI3500*>(view)) return {v->m_GridValues, v->m_GridPhase};
    if (auto* v = dynamic_cast<CDlgStatusORVI3100*>(view)) return {v->m_GridValues, v->m_GridPhase};
    if (auto* v = dynamic_cast<CDlgStatusORVI3600*>(view))
        return {v->m_GridCommon, v->m_GridMeasure, v->m_GridEnergy, v->m_GridFundamental};
    return {};
}

void CheckWidgets(QWidget* view, const QWidget* tab) {
    // Every widget lies within the view.
    const QRect area = view->rect();
    for (QWidget* w : view->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(view) || w->isWindow() || InsideInnerScrollArea(w, view)) continue;
        const QRect r(w->mapTo(view, QPoint(0, 0)), w->size());
        if (r.isEmpty()) continue;
        EXPECT_TRUE(area.contains(r)) << Path(w, view) << " at " << r.x() << "," << r.y() << " " << r.width() << "x"
                                      << r.height() << " lies outside the view's " << area.width() << "x"
                                      << area.height() << (tab ? " (tab shown)" : "");
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            if (!Caption(b).isEmpty()) {
                EXPECT_LE(NeededWidth(b), b->width()) << Path(w, view) << " cuts its caption \""
                                                      << Caption(b).toStdString() << "\"";
            }
        }
        if (const ShownText shown = TextOf(w); !shown.text.isEmpty()) {
            EXPECT_LE(w->fontMetrics().horizontalAdvance(shown.text), shown.room)
                << Path(w, view) << " cuts its text \"" << shown.text.toStdString() << "\" (" << shown.room
                << " px for it)";
        }
        if (auto* grid = qobject_cast<CGridCtrl*>(w)) {
            const QFontMetrics fm(grid->font());
            for (const auto& group : grid->m_ColGroupList) {
                if (!group || group->m_arCols.empty()) continue;
                int width = 0;
                for (uint32_t col : group->m_arCols) width += grid->GetColumnWidth(static_cast<int>(col));
                EXPECT_LE(fm.horizontalAdvance(group->m_strCaption), width)
                    << Path(w, view) << " cuts its group caption \"" << group->m_strCaption.toStdString() << "\"";
            }
        }
    }
}

TEST_P(AllViews, OpensAtItsDefaultSizeWithEverythingReachable) {
    const int kind = GetParam();
    auto frame = MakeFrame();
    g_nAdminLevel = LOGIN_ADMIN;
    g_nSelectDevice = 0;
    CDeviceView* view = OpenDeviceView(kind, frame.get(), 1, "view");
    ASSERT_NE(view, nullptr) << FindViewKind(kind)->szClass;
    QApplication::processEvents();
    QApplication::processEvents();

    // The window is the size the kind opens with; the view scrolls inside it.
    QMdiSubWindow* sub = nullptr;
    for (QWidget* w = view; w != nullptr && sub == nullptr; w = w->parentWidget()) sub = qobject_cast<QMdiSubWindow*>(w);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->size(), QSize(ChildWidthOf(kind), ChildHeightOf(kind)));
    QScrollArea* scroller = nullptr;
    for (QWidget* w = view->parentWidget(); w != nullptr && w != sub && scroller == nullptr; w = w->parentWidget())
        scroller = qobject_cast<QScrollArea*>(w);
    ASSERT_NE(scroller, nullptr) << "the view does not scroll in its window";

    // Every tab of a sheet in turn.
    const QList<QTabWidget*> tabs = view->findChildren<QTabWidget*>();
    CheckWidgets(view, nullptr);
    for (QTabWidget* tab : tabs) {
        for (int i = 0; i < tab->count(); ++i) {
            SCOPED_TRACE("tab " + tab->tabText(i).toStdString());
            tab->setCurrentIndex(i);
            QApplication::processEvents();
            CheckWidgets(view, tab);
        }
    }

    for (const CGridCtrl* grid : FullGrids(view)) {
        SCOPED_TRACE(grid->objectName().toStdString());
        EXPECT_EQ(grid->View()->verticalScrollBar()->maximum(), 0) << "rows hidden";
        EXPECT_EQ(grid->View()->horizontalScrollBar()->maximum(), 0) << "columns hidden";
    }
    g_nAdminLevel = LOGIN_NONE;
}

// ---------------------------------------------------------------------------
// Every view filled from an image of large plausible values, at the grid font
// sizes users pick most (8 and 9): every grid cell's text and every column
// group's caption fits its cell (a heading under a group in its half of the
// heading row), every chart keeps at least half of its area for
// its plot, and the fonts in use hold every character shown.

struct FilledCase {
    int kind;
    int fontSize;
};

class FilledViews : public ::testing::TestWithParam<FilledCase>, public ShellFixture {};

bool IsFloatKind(int kind) {
    // The 3600 and the motor monitors keep their readings as floats.
    switch (kind) {
        case VIEW_STATUS_3600: case VIEW_STATUSALL_3600: case VIEW_TREND_3600: case VIEW_CALIB_3600:
        case VIEW_SHEET_3600: case VIEW_VOLTAGE_3600: case VIEW_FACTORY_3600:
        case VIEW_STATUS_BNX: case VIEW_STATUS_VDK: case VIEW_STATUS_TRELKOD: case VIEW_SETTING_BNX:
        case VIEW_SETTING_VDK: case VIEW_SETTING_TRELKOD: case VIEW_ALARM_BNX: case VIEW_ALARM_VDK:
        case VIEW_ALARM_TRELKOD:
            return true;
        default: return false;
    }
}

// Every register of the device one word: 0x3039 reads 12345 on its own, 80905426.5
// as a 32-bit tenth (an eight-digit energy); 0x4701 reads 18177, and as a float
// 33095 (a five-digit voltage), whichever word comes first.
void FillImage(int device, int kind) {
    const uint16_t word = IsFloatKind(kind) ? 0x4701 : 0x3039;
    std::vector<uint16_t> all(REGS_PER_DEVICE, word);
    StoreRegisters(device, 0, all.data(), REGS_PER_DEVICE);
    for (int tag = 0; tag < MAX_TAG; ++tag) g_nTagState[device][tag] = 3;
}

// The grid draws a cell's text 3 px in from either side.
constexpr int kCellMargin = 3;

// Text as drawn: the blanks at its end show nothing.
QString Drawn(QString text) {
    while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
    return text;
}

void ExpectFontHolds(const QFontMetrics& fm, const QString& text, const std::string& where) {
    for (const uint ch : text.toUcs4()) {
        if (QChar::isSpace(ch) || ch < 0x20) continue;
        EXPECT_TRUE(fm.inFontUcs4(ch)) << where << " draws U+" << std::hex << ch << " as a box in \""
                                       << text.toStdString() << "\"";
    }
}

// Under a column group the heading row is split: the group's caption box above
// and the column's own heading below, each (h - 1) / 2 px short of the row's h.
int GroupBandHeight(int rowHeight) { return rowHeight - (rowHeight - 1) / 2 - 1; }

bool InColGroup(const CGridCtrl* grid, int col) {
    int first = 0, last = 0;
    QString caption;
    return FindColGroup(grid, col, first, last, caption);
}

void CheckGridCells(const CGridCtrl* grid, const std::string& where) {
    const QFontMetrics fm(grid->font());
    const bool headed = grid->GetFixedRowCount() > 0;
    for (int r = 0; r < grid->GetRowCount(); ++r) {
        const int rowHeight = grid->GetRowHeight(r);
        if (rowHeight <= 0) continue;  // a row hidden on purpose
        for (int c = 0; c < grid->GetColumnCount(); ++c) {
            const int height = headed && r == 0 && InColGroup(grid, c) ? GroupBandHeight(rowHeight) : rowHeight;
            const int width = grid->GetColumnWidth(c);
            const QString text = Drawn(grid->GetItemText(r, c));
            if (width <= 0 || text.isEmpty()) continue;
            const QStringList lines = text.split(QLatin1Char('\n'));
            int widest = 0;
            for (const QString& line : lines) widest = std::max(widest, fm.horizontalAdvance(Drawn(line)));
            const std::string cell = where + " cell " + std::to_string(r) + "," + std::to_string(c) + " \"" +
                                     text.toStdString() + "\"";
            EXPECT_LE(widest, width - 2 * kCellMargin) << cell << " is cut: " << width << " px wide";
            EXPECT_LE(static_cast<int>(lines.size()) * fm.height(), height) << cell << " is cut: " << height
                                                                           << " px high";
            ExpectFontHolds(fm, text, cell);
        }
    }
    for (const auto& group : grid->m_ColGroupList) {
        if (!group || group->m_arCols.empty()) continue;
        int width = 0;
        for (uint32_t col : group->m_arCols) width += grid->GetColumnWidth(static_cast<int>(col));
        EXPECT_LE(fm.horizontalAdvance(Drawn(group->m_strCaption)), width)
            << where << " cuts its group caption \"" << group->m_strCaption.toStdString() << "\"";
        if (headed) {
            const int band = GroupBandHeight(grid->GetRowHeight(0));
            EXPECT_LE(fm.height(), band) << where << " cuts its group caption \""
                                         << group->m_strCaption.toStdString() << "\": " << band << " px high";
        }
    }
}

void CheckFilledView(QWidget* view) {
    for (const CGridCtrl* grid : view->findChildren<CGridCtrl*>()) {
        if (!grid->isVisibleTo(view)) continue;
        CheckGridCells(grid, Path(grid, view));
    }
    for (QCustomPlot* plot : view->findChildren<QCustomPlot*>()) {
        if (!plot->isVisibleTo(view) || plot->width() <= 0 || plot->height() <= 0) continue;
        plot->replot();  // the layout a repaint shows
        // The plot with its axes and their labels, all but the legend.
        const QRect area = plot->axisRect()->outerRect();
        const long long plotArea = static_cast<long long>(area.width()) * area.height();
        const long long chartArea = static_cast<long long>(plot->width()) * plot->height();
        EXPECT_GE(2 * plotArea, chartArea) << Path(plot, view) << ": the plot keeps " << area.width() << "x"
                                           << area.height() << " of " << plot->width() << "x" << plot->height();
    }
    for (QWidget* w : view->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(view)) continue;
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w)) text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w)) text = button->text();
        else if (auto* combo = qobject_cast<QComboBox*>(w)) text = combo->currentText();
        else if (auto* edit = qobject_cast<QLineEdit*>(w)) text = edit->text();
        if (!text.isEmpty()) ExpectFontHolds(w->fontMetrics(), text, Path(w, view));
    }
}

TEST_P(FilledViews, ShowEveryValueWholeInFontsThatHoldIt) {
    const FilledCase c = GetParam();
    const InFolder inScratch(dir.path().toStdString());
    auto frame = MakeFrame();
    frame->m_nFontSize = c.fontSize;
    g_nAdminLevel = LOGIN_ADMIN;
    g_nSelectDevice = 0;
    const std::string title = "\xEC\xA0\x9C" "1" "\xEB\xB3\x80\xEC\xA0\x84\xEC\x86\x8C";  // 제1변전소
    FillImage(0, c.kind);
    CDeviceView* view = OpenDeviceView(c.kind, frame.get(), 1, title);
    ASSERT_NE(view, nullptr) << FindViewKind(c.kind)->szClass;
    WaitUntilDrawnFromImage(view);

    // ORVI_GRAB_DIR names a folder for pictures of every tab at the default size.
    const QString grabDir = qEnvironmentVariable("ORVI_GRAB_DIR");
    QWidget* window = view;
    while (window->parentWidget() != nullptr && qobject_cast<QMdiSubWindow*>(window) == nullptr)
        window = window->parentWidget();
    auto grab = [&](int tab) {
        if (grabDir.isEmpty()) return;
        QApplication::processEvents();
        window->grab().save(QStringLiteral("%1/%2_font%3_tab%4.png")
                                .arg(grabDir, FindViewKind(c.kind)->szClass)
                                .arg(c.fontSize)
                                .arg(tab));
    };
    const QList<QTabWidget*> tabs = view->findChildren<QTabWidget*>();
    CheckFilledView(view);
    grab(0);
    int shown = 0;
    for (QTabWidget* tab : tabs) {
        for (int i = 0; i < tab->count(); ++i) {
            SCOPED_TRACE("tab " + tab->tabText(i).toStdString());
            tab->setCurrentIndex(i);
            QApplication::processEvents();
            CheckFilledView(view);
            grab(++shown);
        }
    }
    g_nAdminLevel = LOGIN_NONE;
    std::vector<uint16_t> zeros(REGS_PER_DEVICE, 0);
    StoreRegisters(0, 0, zeros.data(), REGS_PER_DEVICE);
    for (int tag = 0; tag < MAX_TAG; ++tag) g_nTagState[0][tag] = 0;
}

// ---------------------------------------------------------------------------
// The views that have room for all they show at the default size and font, filled
// as above: the view does not scroll sideways, every grid shows all its columns
// (lamp labels, item names and values whole in sight), the alarm lamps all show
// without scrolling, the vector diagram's labels lie whole inside the diagram
// without covering one another, and a trend shows at least one time label whole
// once it has points.

// What the image holds: large values as above, zeros, or readings of a few tens
// (each 32-bit reading's first word 0, its second 0, 10, ... 80 by register), so
// that a trend's value labels are one or two digits, narrower than a time label.
enum class Fill { Large, Zeros, Tens };

struct RoomCase {
    int kind;
    Fill fill;
    bool viewFits;  // false: one of its pages is wider than the window
    int fontSize = 8;
};

void FillTens(int device) {
    std::vector<uint16_t> all(REGS_PER_DEVICE, 0);
    for (int r = 1; r < REGS_PER_DEVICE; r += 2) all[r] = static_cast<uint16_t>(r % 9 * 10);
    StoreRegisters(device, 0, all.data(), REGS_PER_DEVICE);
}

const char* FillName(Fill fill) {
    switch (fill) {
        case Fill::Large: return "filled";
        case Fill::Zeros: return "zeros";
        case Fill::Tens: return "tens";
    }
    return "";
}

class RoomyViews : public ::testing::TestWithParam<RoomCase>, public ShellFixture {};

QScrollArea* WindowScroller(QWidget* view) {
    for (QWidget* w = view->parentWidget(); w != nullptr; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w)) return area;
    return nullptr;
}

// Grids that may scroll sideways in a view that otherwise has room: the 3600
// setting grid holds three groups of settings side by side, its feeder grid a
// column for every setting of a feeder.
bool MayScrollSideways(const CGridCtrl* grid) {
    return grid->objectName() == QLatin1String("IDC_GRID_SETTING") || grid->objectName() == QLatin1String("IDC_GRID_FEEDER");
}

void CheckRoom(QWidget* view, int kind, bool viewFits) {
    QScrollArea* scroller = WindowScroller(view);
    ASSERT_NE(scroller, nullptr);
    QApplication::processEvents();
    if (viewFits) {
        EXPECT_EQ(scroller->horizontalScrollBar()->maximum(), 0)
            << "the view scrolls sideways: it needs " << view->minimumWidth() << " px of "
            << scroller->viewport()->width();
        // Nor does a page that scrolls on its own inside the view.
        for (const QScrollArea* inner : view->findChildren<QScrollArea*>()) {
            if (!inner->isVisibleTo(view)) continue;
            EXPECT_EQ(inner->horizontalScrollBar()->maximum(), 0)
                << Path(inner, view) << " scrolls sideways: " << inner->widget()->width() << " px of "
                << inner->viewport()->width();
        }
    }
    for (const CGridCtrl* grid : view->findChildren<CGridCtrl*>()) {
        if (!grid->isVisibleTo(view) || MayScrollSideways(grid)) continue;
        const std::string where = Path(grid, view);
        int columns = 0;
        for (int c = 0; c < grid->GetColumnCount(); ++c) columns += std::max(0, grid->GetColumnWidth(c));
        EXPECT_LE(columns, grid->View()->viewport()->width())
            << where << ": its columns (" << columns << " px) are wider than the grid shows";
        EXPECT_EQ(grid->View()->horizontalScrollBar()->maximum(), 0) << where << " scrolls sideways";
        if (kind == VIEW_ALARM_BNX) {
            EXPECT_EQ(grid->View()->verticalScrollBar()->maximum(), 0) << where << " hides lamps below";
        }
    }
    for (const CChart2* chart : view->findChildren<CChart2*>()) {
        if (!chart->isVisibleTo(view)) continue;
        const std::string where = Path(chart, view);
        const QFontMetrics fm(chart->font());
        const std::vector<CChart2::DrawnLabel>& labels = chart->DrawnLabels();
        EXPECT_EQ(labels.size(), 6u) << where;
        for (size_t i = 0; i < labels.size(); ++i) {
            const CChart2::DrawnLabel& l = labels[i];
            const std::string name = where + " label \"" + l.text.toStdString() + "\"";
            EXPECT_TRUE(chart->m_rcClient.contains(l.rect)) << name << " is clipped by the diagram's edge";
            EXPECT_LE(fm.horizontalAdvance(l.text), l.rect.width()) << name << " is cut";
            EXPECT_LE(fm.height(), l.rect.height()) << name << " is cut";
            for (size_t k = 0; k < i; ++k)
                EXPECT_FALSE(labels[k].rect.intersects(l.rect))
                    << name << " covers \"" << labels[k].text.toStdString() << "\"";
        }
    }
    for (CChartCtrl* chart : view->findChildren<CChartCtrl*>()) {
        if (!chart->isVisibleTo(view) || chart->PointCount() == 0) continue;
        QCustomPlot* plot = chart->findChild<QCustomPlot*>();
        ASSERT_NE(plot, nullptr);
        plot->replot();
        QCPAxis* axis = plot->xAxis;
        const QFontMetrics fm(axis->tickLabelFont());
        const QVector<double> ticks = axis->tickVector();
        const QVector<QString> texts = axis->tickVectorLabels();
        int whole = 0;
        for (int i = 0; i < ticks.size() && i < texts.size(); ++i) {
            if (texts[i].isEmpty()) continue;
            const double x = axis->coordToPixel(ticks[i]);
            const int half = (fm.horizontalAdvance(texts[i]) + 1) / 2;
            const int top = axis->axisRect()->bottom() + axis->tickLengthOut() + axis->tickLabelPadding();
            if (x - half >= 0 && x + half <= plot->width() && top + fm.height() <= plot->height()) ++whole;
        }
        EXPECT_GE(whole, 1) << Path(chart, view) << " shows no time label whole (" << texts.size() << " ticks)";
    }
}

TEST_P(RoomyViews, ShowEverythingWithoutScrollingSideways) {
    const int kind = GetParam().kind;
    auto frame = MakeFrame();
    frame->m_nFontSize = GetParam().fontSize;
    g_nAdminLevel = LOGIN_ADMIN;
    g_nSelectDevice = 0;
    if (GetParam().fill == Fill::Large) FillImage(0, kind);
    if (GetParam().fill == Fill::Tens) FillTens(0);
    CDeviceView* view = OpenDeviceView(kind, frame.get(), 1, "view");
    ASSERT_NE(view, nullptr) << FindViewKind(kind)->szClass;
    // A trend takes a point on its panel timer: two points on every chart.
    const QList<CChartCtrl*> trends = view->findChildren<CChartCtrl*>();
    const bool pointsIn = WaitFor(
        [&] {
            for (const CChartCtrl* chart : trends)
                if (chart->PointCount() < 2) return false;
            return true;
        },
        std::chrono::milliseconds(4 * TREND_SLOW_PERIOD_MS));
    EXPECT_TRUE(pointsIn) << "the trend took no points";
    // The other views redraw on their own timers.
    if (trends.isEmpty()) WaitUntilDrawnFromImage(view);

    const QString grabDir = qEnvironmentVariable("ORVI_GRAB_DIR");
    auto grab = [&](int tab) {
        if (grabDir.isEmpty()) return;
        QApplication::processEvents();
        ChildWindowOf(view)->grab().save(
            QStringLiteral("%1/room_%2%3_tab%4.png")
                .arg(grabDir, FindViewKind(kind)->szClass,
                     QLatin1String("_") + FillName(GetParam().fill) + QStringLiteral("_font%1").arg(GetParam().fontSize))
                .arg(tab));
    };
    CheckRoom(view, kind, GetParam().viewFits);
    grab(0);
    int shown = 0;
    for (QTabWidget* tab : view->findChildren<QTabWidget*>()) {
        for (int i = 0; i < tab->count(); ++i) {
            SCOPED_TRACE("tab " + tab->tabText(i).toStdString());
            tab->setCurrentIndex(i);
            QApplication::processEvents();
            CheckRoom(view, kind, GetParam().viewFits);
            grab(++shown);
        }
    }
    g_nAdminLevel = LOGIN_NONE;
    std::vector<uint16_t> zeros(REGS_PER_DEVICE, 0);
    StoreRegisters(0, 0, zeros.data(), REGS_PER_DEVICE);
    for (int tag = 0; tag < MAX_TAG; ++tag) g_nTagState[0][tag] = 0;
}

INSTANTIATE_TEST_SUITE_P(NamedKinds, RoomyViews,
                         ::testing::Values(RoomCase{VIEW_ALARM_BNX, Fill::Large, true},
                                           RoomCase{VIEW_STATUS_BNX, Fill::Large, true},
                                           RoomCase{VIEW_STATUS_BNX, Fill::Large, true, 9},
                                           RoomCase{VIEW_TREND_3500, Fill::Large, true},
                                           RoomCase{VIEW_TREND_3500, Fill::Zeros, true},
                                           RoomCase{VIEW_TREND_3500, Fill::Tens, true},
                                           RoomCase{VIEW_TREND_3100, Fill::Large, true},
                                           RoomCase{VIEW_TREND_3100, Fill::Zeros, true},
                                           RoomCase{VIEW_TREND_3100, Fill::Tens, true},
                                           RoomCase{VIEW_TREND_3600, Fill::Large, true},
                                           RoomCase{VIEW_TREND_3600, Fill::Zeros, true},
                                           RoomCase{VIEW_SHEET_3600, Fill::Large, true}),
                         [](const ::testing::TestParamInfo<RoomCase>& info) {
                             return std::string(FindViewKind(info.param.kind)->szClass) + "_" +
                                    std::to_string(info.param.kind) + "_" + FillName(info.param.fill) +
                                    (info.param.fontSize != 8 ? "_font" + std::to_string(info.param.fontSize) : "");
                         });

std::vector<int> KindsWithFactory() {
    RegisterViewFactories();
    std::vector<int> kinds;
    for (const ViewKindInfo& info : VIEW_KIND_TABLE)
        if (GetViewFactory(info.nKind)) kinds.push_back(info.nKind);
    return kinds;
}

INSTANTIATE_TEST_SUITE_P(EveryKind, AllViews, ::testing::ValuesIn(KindsWithFactory()),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(FindViewKind(info.param)->szClass) + "_" +
                                    std::to_string(info.param);
                         });

std::vector<FilledCase> FilledCases() {
    std::vector<FilledCase> cases;
    for (int kind : KindsWithFactory())
        for (int size : {8, 9}) cases.push_back({kind, size});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryKind, FilledViews, ::testing::ValuesIn(FilledCases()),
                         [](const ::testing::TestParamInfo<FilledCase>& info) {
                             return std::string(FindViewKind(info.param.kind)->szClass) + "_" +
                                    std::to_string(info.param.kind) + "_font" + std::to_string(info.param.fontSize);
                         });

}  // namespace
