/*
 * Ties each device view to the document's table for its lifetime, counts its redraws and works out
 * the room its contents need. The helpers walk the Qt widget tree: upwards to find the view or
 * child window that holds a widget, downwards to gather sizes and button captions. Sizes and
 * captions are judged by the current geometry, so they depend on the layout at the time of the
 * call.
 */
#include "app/DeviceView.h"

#include "app/AppGlobals.h"
#include "app/ORVI_UtilityDoc.h"

#include <QAbstractScrollArea>
#include <QLayout>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStyle>
#include <QStackedWidget>
#include <QTabWidget>

#include <algorithm>

CDeviceView::CDeviceView(int viewKind, QWidget* parent)
    : QWidget(parent), m_nDevice(ClampDeviceIndex(g_nSelectDevice)), m_nViewKind(viewKind) {
    // Device and kind are const, so the destructor unregisters with the same pair even when
    // g_nSelectDevice has changed since.
    TheDocument().Register(this, m_nDevice, m_nViewKind);
}

CDeviceView::~CDeviceView() { TheDocument().Unregister(this, m_nDevice, m_nViewKind); }

void CDeviceView::NotifyRedrawn() {
    // Counted before the signal, so a slot on Redrawn already reads the new RedrawCount.
    ++m_nRedraws;
    emit Redrawn();
}

void CDeviceView::NotifyRedrawnFrom(const QWidget* w) {
    // The climb starts at the parent, so w itself is not considered, and it ends at the nearest
    // view: one redraw counts for one view.
    for (QWidget* p = w != nullptr ? w->parentWidget() : nullptr; p != nullptr; p = p->parentWidget()) {
        if (auto* view = qobject_cast<CDeviceView*>(p)) {
            view->NotifyRedrawn();
            return;
        }
    }
}

QSize NeededSize(const QWidget* widget) {
    QSize need = widget->minimumSize();
    if (widget->layout() != nullptr) need = need.expandedTo(widget->minimumSizeHint());
    if (qobject_cast<const QAbstractScrollArea*>(widget) != nullptr) return need;
    const bool stacked = qobject_cast<const QStackedWidget*>(widget) != nullptr;
    for (const QObject* object : widget->children()) {
        const auto* child = qobject_cast<const QWidget*>(object);
        // Children that are windows of their own, such as dialogs, take no room inside this
        // widget.
        if (child == nullptr || child->isWindow()) continue;
        // A sheet's pages are hidden but for the one in front; each counts.
        if (child->isHidden() && !stacked) continue;
        const QSize inner = NeededSize(child);
        const QRect g = child->geometry();
        // The larger of the present and the needed width counts: a child at x 10 that is 100 wide
        // but needs 150 asks for 160.
        const int right = g.x() + std::max(g.width(), inner.width());
        const int bottom = g.y() + std::max(g.height(), inner.height());
        need = need.expandedTo(QSize(right, bottom));
    }
    return need;
}

QSize CDeviceView::ContentSize() const { return NeededSize(this); }

void CDeviceView::UpdateContentSize() {
    if (ChildWindowOf(this) != nullptr) setMinimumSize(ContentSize());
}

namespace {

// The text plus the style's button margin and a frame on both sides: 60 + 8 + 2 * 2 gives 72.
int CaptionWidth(const QPushButton* button, const QString& caption) {
    const QStyle* style = button->style();
    return button->fontMetrics().horizontalAdvance(caption) +
           style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
           2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
}

}  // namespace

void FitButtonCaptions(QWidget* root) {
    for (QPushButton* button : root->findChildren<QPushButton*>()) {
        QString caption = button->text();
        // The ampersand marks the shortcut letter and takes no width, so "&Scan" is measured as
        // "Scan".
        caption.remove(QLatin1Char('&'));
        if (caption.isEmpty() || CaptionWidth(button, caption) <= button->width()) continue;
        QWidget* parent = button->parentWidget();
        const bool laidOut = parent != nullptr && parent->layout() != nullptr && parent->layout()->indexOf(button) >= 0;
        // Wider when a layout places it or nothing beside it is in the way ...
        QRect wider = button->geometry();
        wider.setWidth(CaptionWidth(button, caption));
        bool free = parent == nullptr || parent->rect().contains(wider);
        if (!laidOut && parent != nullptr) {
            for (QObject* object : parent->children()) {
                auto* sibling = qobject_cast<QWidget*>(object);
                if (sibling == nullptr || sibling == button || sibling->isWindow() || sibling->isHidden()) continue;
                // Only a sibling that the growth would newly touch blocks it; one that overlaps
                // the button already does not count.
                if (sibling->geometry().intersects(wider) && !sibling->geometry().intersects(button->geometry()))
                    free = false;
            }
        }
        if (laidOut || free) {
            // Raising the minimum, rather than just resizing, also keeps a layout from making the
            // button narrower again later.
            button->setMinimumWidth(wider.width());
            continue;
        }
        // ... else in a smaller font, and wider still when even that is too wide:
        // the caption stays whole.
        QFont font = button->font();
        // Goes down in half points and stops at the first size that fits: 9, 8.5, 8 and so on to
        // 6. A font set in pixels reports -1 points, so it skips the loop and the button is
        // widened below.
        while (CaptionWidth(button, caption) > button->width() && font.pointSizeF() > 6.0) {
            font.setPointSizeF(font.pointSizeF() - 0.5);
            button->setFont(font);
        }
        if (CaptionWidth(button, caption) > button->width()) button->setMinimumWidth(CaptionWidth(button, caption));
    }
}

QMdiSubWindow* ChildWindowOf(const QWidget* view) {
    for (QWidget* w = view != nullptr ? view->parentWidget() : nullptr; w != nullptr; w = w->parentWidget()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) return sub;
    }
    return nullptr;
}

QTabWidget* NewViewTabs(QWidget* view) {
    auto* tabs = new QTabWidget(view);
    tabs->setObjectName("IDC_TAB");
    tabs->setTabPosition(QTabWidget::North);
    tabs->setTabsClosable(false);
    tabs->setMovable(false);
    return tabs;
}
