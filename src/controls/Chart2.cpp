#include "controls/Chart2.h"

#include <QPaintEvent>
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
    for (const ChartVector& v : layout.voltages)
        chart_paint::DrawArrow(painter, v, ChartLabelStyle::Vector, ChartVectorLabel(v.labelSlot));
    for (const ChartVector& v : layout.currents)
        chart_paint::DrawArrow(painter, v, ChartLabelStyle::Vector, ChartVectorLabel(v.labelSlot));
}

void CChart2::paintEvent(QPaintEvent* event) {
    DrawVectors();
    chart_paint::CopyToWindow(*this, m_pBitmap.get(), m_rcClient);
    QFrame::paintEvent(event);  // the client edge
}
