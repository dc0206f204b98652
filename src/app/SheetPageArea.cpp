#include "app/SheetPageArea.h"

#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabWidget>

namespace {

// Reaches the tab control's own style option (a protected member).
struct TabOptionAccess : QTabWidget {
    using QTabWidget::initStyleOption;
};

}  // namespace

QRect SheetPageArea(const QTabWidget* tab) {
    if (tab == nullptr) return {};
    QStyleOptionTabWidgetFrame option;
    (tab->*(&TabOptionAccess::initStyleOption))(&option);
    return tab->style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, tab);
}
