/*
 * Draws six direction vectors into an off-screen image with the chart_paint functions and copies
 * it to the widget on a paint event. Drawing runs in two passes, arrows first and labels second,
 * so that no arrow crosses a label drawn earlier. The label positions are kept for DrawnLabels
 * until the next drawing replaces them.
 */
#include "controls/Chart2.h"

#include <QPaintEvent>
#include <QFontMetrics>
#include <QPainter>

#include "controls/Chart.h"
#include "controls/ChartGeometry.h"

CChart2::CChart2(QWidget* parent) : QFrame(parent) {}

CChart2::~CChart2() = default;

bool CChart2::Create(QWidget* parent, const QRect& rect) {
    if (!chart_paint::CreateMemDC(*this, parent, rect, m_rcClient, m_pBitmap)) return false;
    DrawVectors();
    return true;
}

void CChart2::DrawVectors() {
    if (!m_pBitmap) return;
    const ChartRect client = chart_paint::ToChartRect(m_rcClient);
    const ChartLayout layout = ChartVectorLayout(client, m_nVoltAngle, m_nCurrAngle);
    QPainter painter(m_pBitmap.get());
    chart_paint::DrawBackground(painter, client);
    for (const auto* list : {&layout.voltages, &layout.currents})
        for (const ChartVector& v : *list) chart_paint::DrawArrow(painter, v, ChartLabelStyle::Vector, {});

    // The labels go where the label rectangles put them, moved inside the
    // diagram and off one another where vectors lie close together or at the edge.
    QFont font = painter.font();
    // Matches the font strategy used when the text is drawn, so the measured width fits the
    // painted text.
    font.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics fm(font, m_pBitmap.get());
    m_drawnLabels.clear();
    std::vector<ChartRect> taken;
    for (const auto* list : {&layout.voltages, &layout.currents})
        for (const ChartVector& v : *list) {
            // DrawArrow skips a vector without length, so its label is left out too.
            if (v.tip == v.start) continue;
            const std::string_view label = ChartVectorLabel(v.labelSlot);
            const QString text = QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()));
            const ChartRect slot = ChartLabelRect(ChartLabelStyle::Vector, v.labelSlot, v.tip, ChartArrowHeadOf(v.start, v.tip));
            // Labels placed earlier keep their position and later ones give way, so the voltage
            // labels take precedence over the current labels.
            const ChartRect rc = ChartPlaceLabel(slot, fm.horizontalAdvance(text), fm.height(), client, taken);
            taken.push_back(rc);
            chart_paint::DrawLabel(painter, rc, label);
            m_drawnLabels.push_back({QRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top), text});
        }
}

void CChart2::paintEvent(QPaintEvent* event) {
    DrawVectors();
    chart_paint::CopyToWindow(*this, m_pBitmap.get(), m_rcClient);
    QFrame::paintEvent(event);  // the client edge
}
