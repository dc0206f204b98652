/*
 * Paints the phasor diagram into an off-screen image and copies that image into the widget's
 * client area. ChartPhasorLayout turns the public values into vectors, and the chart_paint
 * functions draw them without computing angles or lengths themselves. Create must succeed first,
 * because without an image both drawing and copying do nothing. A paint event then redraws the
 * diagram from the current values before the copy.
 */
#include "controls/Chart.h"

#include <QColor>
#include <QFont>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QPolygon>

namespace chart_paint {

namespace {

QColor ToColor(uint32_t rgb) { return QColor::fromRgb(rgb); }

// ChartRect keeps right and bottom just outside the area, while QRect is built from a width and a
// height.
QRect ToQRect(const ChartRect& rc) { return QRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top); }

QPoint ToQPoint(const ChartPoint& p) { return QPoint(p.x, p.y); }

// The ellipse inscribed in `rc` (right and bottom outside), as a 1-pixel pen
// draws it; a rectangle shrunk to nothing draws nothing.
void DrawInscribedEllipse(QPainter& painter, const ChartRect& rc) {
    // A 1-pixel outline covers one pixel more than the rectangle given to Qt. For left 0 and right
    // 240 the width passed is 239, so the line stays within pixels 0 to 239.
    const int w = rc.right - rc.left - 1;
    const int h = rc.bottom - rc.top - 1;
    if (w <= 0 || h <= 0) return;
    painter.drawEllipse(QRect(rc.left, rc.top, w, h));
}

// Black text on an opaque white box, as wide as the text and clipped to `rc`.
void DrawOpaqueText(QPainter& painter, const ChartRect& rc, int flags, std::string_view text, const QColor& colour) {
    if (text.empty()) return;
    painter.save();
    // Crisp text in a single colour, as on a plain device context.
    QFont font = painter.font();
    font.setStyleStrategy(QFont::NoAntialias);
    painter.setFont(font);
    painter.setPen(colour);
    // The opaque background hides grid lines and arrows under the letters.
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(Qt::white);
    painter.drawText(ToQRect(rc), flags | Qt::TextSingleLine,
                     QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    painter.restore();
}

}  // namespace

// Adds the width instead of using QRect::right(), which is one less than left plus width.
ChartRect ToChartRect(const QRect& rect) {
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

bool CreateMemDC(QFrame& control, QWidget* parent, const QRect& rect, QRect& rcClient, std::unique_ptr<QImage>& image) {
    if (image) return false;
    // A sunken two-pixel client edge around the drawing area.
    control.setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    // setParent hides the widget, which is why show() follows once the image exists.
    control.setParent(parent);
    control.setGeometry(rect);
    // Read after the frame style and geometry are set, since both decide the contents size. The
    // origin is moved to 0, 0 because the image has no frame of its own.
    rcClient = QRect(QPoint(0, 0), control.contentsRect().size());
    if (rcClient.isEmpty()) return false;
    auto bitmap = std::make_unique<QImage>(rcClient.size(), QImage::Format_RGB32);
    if (bitmap->isNull()) return false;
    bitmap->fill(Qt::white);
    // Handed over only after the checks pass, so a failed call leaves the pointer empty and a
    // later call can still create the image.
    image = std::move(bitmap);
    if (parent != nullptr) control.show();
    control.update();
    return true;
}

void DrawBackground(QPainter& painter, const ChartRect& client) {
    const ChartGrid grid = ChartGridOf(client);
    painter.fillRect(ToQRect(client), Qt::white);
    painter.setBrush(Qt::white);
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    DrawInscribedEllipse(painter, grid.outer);
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    // The ellipses are filled white, so they go from the largest to the smallest; a larger one
    // drawn later would cover those inside it. The spokes come last for the same reason.
    for (const ChartRect& rc : grid.inner) DrawInscribedEllipse(painter, rc);
    const ChartFrame frame = ChartFrameOf(client);
    for (const ChartPoint& tip : grid.spokeTips) painter.drawLine(QPoint(frame.cx, frame.cy), ToQPoint(tip));
}

void DrawArrow(QPainter& painter, const ChartVector& vector, ChartLabelStyle style, std::string_view label) {
    if (vector.tip == vector.start) return;
    const QColor colour = ToColor(vector.colour);
    const ChartArrowHead head = ChartArrowHeadOf(vector.start, vector.tip);
    painter.save();
    painter.setPen(QPen(colour, 1, Qt::SolidLine));
    painter.drawLine(ToQPoint(vector.start), ToQPoint(vector.tip));
    painter.setBrush(colour);
    const QPolygon triangle({ToQPoint(vector.tip), ToQPoint(head.p1), ToQPoint(head.p2)});
    painter.drawPolygon(triangle);
    painter.restore();
    const ChartRect rc = ChartLabelRect(style, vector.labelSlot, vector.tip, head);
    // An empty label draws nothing here, which lets CChart2 draw its arrows alone and place the
    // labels itself.
    DrawOpaqueText(painter, rc, Qt::AlignHCenter | Qt::AlignTop, label, Qt::black);
}

void DrawLabel(QPainter& painter, const ChartRect& rc, std::string_view label) {
    DrawOpaqueText(painter, rc, Qt::AlignHCenter | Qt::AlignTop, label, Qt::black);
}

void DrawReversePhase(QPainter& painter, const ChartRect& client) {
    DrawOpaqueText(painter, client, Qt::AlignCenter, CHART_REVERSE_PHASE, QColor::fromRgb(CHART_RED));
}

void CopyToWindow(QFrame& control, const QImage* image, const QRect& rcClient) {
    if (image == nullptr) return;
    // This painter ends with the function, before the callers let QFrame open its own on the same
    // widget; two cannot be active there at once.
    QPainter painter(&control);
    painter.drawImage(control.contentsRect().topLeft(), *image, rcClient);
}

}  // namespace chart_paint

CChart::CChart(QWidget* parent) : QFrame(parent) {}

CChart::~CChart() = default;

bool CChart::Create(QWidget* parent, const QRect& rect, int id) {
    m_nID = id;
    if (!chart_paint::CreateMemDC(*this, parent, rect, m_rcClient, m_pBitmap)) return false;
    DrawKind();
    return true;
}

// Copies the public members into one value set, so the layout code needs no widget. Currents are
// drawn after the voltages and the phase text, and so lie on top of them.
void CChart::DrawKind() {
    if (!m_pBitmap) return;
    ChartPhasorValues values;
    values.kind = m_nKind;
    for (int i = 0; i < 3; ++i) {
        values.volt[i] = m_fVolt[i];
        values.curr[i] = m_fCurr[i];
        values.currAngle[i] = m_fCurrAngle[i];
        values.voltAngle[i] = m_wVoltAngle[i];
    }
    // Uses the rectangle taken at creation, which matches the image size even if the widget is
    // resized later.
    const ChartRect client = chart_paint::ToChartRect(m_rcClient);
    const ChartLayout layout = ChartPhasorLayout(client, values);
    if (!layout.drawn) return;

    QPainter painter(m_pBitmap.get());
    chart_paint::DrawBackground(painter, client);
    for (const ChartVector& v : layout.voltages)
        chart_paint::DrawArrow(painter, v, ChartLabelStyle::Phasor, ChartPhasorLabel(m_nKind, v.labelSlot));
    if (layout.reversePhase) chart_paint::DrawReversePhase(painter, client);
    for (const ChartVector& v : layout.currents)
        chart_paint::DrawArrow(painter, v, ChartLabelStyle::Phasor, ChartPhasorLabel(m_nKind, v.labelSlot));
}

void CChart::paintEvent(QPaintEvent* event) {
    DrawKind();
    chart_paint::CopyToWindow(*this, m_pBitmap.get(), m_rcClient);
    QFrame::paintEvent(event);  // the client edge
}
