/*
 * Paints a one-line label by hand in a fixed order: background, edges, icon, text, with the edges
 * and the icon narrowing the space left for the text. Setters that affect the picture store their
 * value and call update(), so a change shows at the next paint. The parent's pixels and the text
 * of a see-through label are saved once and reused. Clicks are posted as events, so the target
 * handles them later from its event loop and not inside the mouse handler.
 */
#include "controls/StaticST.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

CStaticST::CStaticST(QWidget* parent) : QLabel(parent) {
    // Both colours are read from the palette once, here; a later palette change does not reach
    // them, only the setters do.
    m_crTextColor = palette().color(QPalette::ButtonText);
    m_crBkColor = palette().color(QPalette::Button);
    // The label paints every pixel of itself; Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CStaticST::~CStaticST() = default;

void CStaticST::SetAlign(int align) {
    m_nAlign = align;
    update();
}

void CStaticST::SetTransparent(bool transparent) {
    m_bTransparent = transparent;
    update();
}

void CStaticST::SetTextColor(const QColor& colour) {
    m_crTextColor = colour;
    update();
}

void CStaticST::SetBkColor(const QColor& colour) {
    m_crBkColor = colour;
    update();
}

void CStaticST::SetIcon(const QIcon& icon, uint8_t width, uint8_t height) {
    m_hIcon = icon;
    m_cxIcon = width;
    m_cyIcon = height;
    update();
}

void CStaticST::SetFrameStyles(unsigned style, unsigned exStyle) {
    m_nStyle = style;
    m_nExStyle = exStyle;
    update();
}

void CStaticST::SetTooltipText(const QString& text) { m_strTooltip = text; }

// Switching off also hides a tip already on screen; switching on shows nothing until Qt next sends
// a ToolTip event.
void CStaticST::ActivateTooltip(bool activate) {
    m_bTooltipActive = activate;
    if (!activate) QToolTip::hideText();
}

// The target is held in a QPointer, which turns null when the object is destroyed, so a click
// after that posts nothing.
void CStaticST::SetClickNotify(QObject* target, int eventType) {
    m_pClickTarget = target;
    m_nClickEvent = eventType;
}

void CStaticST::SetDblClickNotify(QObject* target, int eventType) {
    m_pDblClickTarget = target;
    m_nDblClickEvent = eventType;
}

void CStaticST::OnDrawBackground(QPainter& painter, const QRect& rect) { painter.fillRect(rect, m_crBkColor); }

void CStaticST::PaintBk(QPainter& painter) {
    QWidget* parent = parentWidget();
    if (m_bkCopy.isNull() && parent != nullptr) {
        // The parent's own pixels under the label, without its child windows.
        QPixmap copy(size());
        // A new pixmap has undefined contents, so it is cleared for the places the parent leaves
        // unpainted.
        copy.fill(Qt::transparent);
        // Leaving out DrawChildren also keeps this label from being rendered from within its own
        // paint event.
        parent->render(&copy, QPoint(), QRegion(geometry()), QWidget::DrawWindowBackground);
        m_bkCopy = copy;
    }
    if (!m_bkCopy.isNull()) {
        painter.drawPixmap(0, 0, m_bkCopy);
    } else {
        OnDrawBackground(painter, rect());  // a label without a parent has nothing to see through
    }
}

void CStaticST::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    QRect rc = rect();

    if (m_bTransparent) {
        PaintBk(painter);
    } else {
        OnDrawBackground(painter, rc);
    }

    if (m_nStyle & SS_SUNKEN) {
        const QColor shadow = palette().color(QPalette::Dark);
        const QColor highlight = palette().color(QPalette::Light);
        painter.fillRect(QRect(rc.left(), rc.top(), rc.width(), 1), shadow);
        painter.fillRect(QRect(rc.left(), rc.top(), 1, rc.height()), shadow);
        // QRect::bottom() and right() are the last pixels inside, so these lines stay within the
        // label. Drawn after the dark ones, they own the corners they share.
        painter.fillRect(QRect(rc.left(), rc.bottom(), rc.width(), 1), highlight);
        painter.fillRect(QRect(rc.right(), rc.top(), 1, rc.height()), highlight);
        rc.adjust(1, 1, -1, -1);
    }
    if (m_nExStyle & WS_EX_CLIENTEDGE) {
        painter.setPen(Qt::black);
        painter.setBrush(Qt::NoBrush);
        // A 1-pixel pen outlines one pixel beyond the width and height, hence the -1 on the right
        // and bottom.
        painter.drawRect(rc.adjusted(0, 0, -1, -1));
        rc.adjust(1, 1, -1, -1);
    }

    if (!m_bTextCached) {
        m_strText = text();
        m_bTextCached = true;
    }
    // A see-through label keeps the text of its first paint; a solid one reads the current text
    // each time.
    const QString shown = m_bTransparent ? m_strText : text();

    QRect textRect = rc;
    if (!m_hIcon.isNull()) {
        const QPixmap pixmap = m_hIcon.pixmap(QSize(m_cxIcon, m_cyIcon));
        QRect column = rc;
        if (!shown.isEmpty()) {
            // With text, a 16-pixel icon gets a 24-pixel column: it starts 4 pixels in and the
            // text starts at pixel 24. Without text the column stays the whole area and the icon
            // is centred in it.
            column.setWidth(m_cxIcon + 8);
            textRect.setLeft(column.right() + 1);
        }
        const int x = column.left() + (column.width() - m_cxIcon) / 2;
        const int y = column.top() + (column.height() - m_cyIcon) / 2;
        painter.drawPixmap(QRect(x, y, m_cxIcon, m_cyIcon), pixmap);
    }

    int horizontal = Qt::AlignRight;
    if (m_nAlign == ST_ALIGN_LEFT) {
        horizontal = Qt::AlignLeft;
    } else if (m_nAlign == ST_ALIGN_CENTER || m_nAlign == ST_ALIGN_CENTER_IMAGE) {
        horizontal = Qt::AlignHCenter;
    }
    painter.setFont(QFont());
    painter.setPen(m_crTextColor);
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.drawText(textRect, horizontal | Qt::AlignTop | Qt::TextSingleLine, shown);
}

bool CStaticST::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (m_bTooltipActive && !m_strTooltip.isEmpty()) {
            QToolTip::showText(help->globalPos(), m_strTooltip, this);
        } else {
            QToolTip::hideText();
        }
        // Handled in either case, so QLabel's own tooltip does not appear.
        return true;
    }
    return QLabel::event(event);
}

void CStaticST::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && m_pClickTarget) {
        // postEvent takes ownership of the event and deletes it, so it must be on the heap. Qt
        // reports a double click as press, release, double click, release, so the click event is
        // posted both before and after the double-click one.
        QCoreApplication::postEvent(m_pClickTarget, new QEvent(static_cast<QEvent::Type>(m_nClickEvent)));
    }
}

void CStaticST::mouseDoubleClickEvent(QMouseEvent* event) {
    QLabel::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && m_pDblClickTarget) {
        QCoreApplication::postEvent(m_pDblClickTarget,
                                    new QEvent(static_cast<QEvent::Type>(m_nDblClickEvent)));
    }
}
