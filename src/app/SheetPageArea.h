#pragma once
// The room a tab control gives its pages.

#include <QRect>

class QTabWidget;

// The rectangle, in the tab control's coordinates, that the tab control gives
// its pages at its current size: below the tab row and inside the frame, as
// the style draws them. Right also while the tab control is hidden, when it has
// not yet moved its pages to their place.
QRect SheetPageArea(const QTabWidget* tab);
