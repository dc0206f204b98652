#pragma once
// Base of every device view: takes the selected device at creation, registers in
// the document's table of open views under its kind and clears its slot when it
// is destroyed.

#include <QWidget>

class QMdiSubWindow;
class QTabWidget;

class CDeviceView : public QWidget {
    Q_OBJECT
public:
    // viewKind: the kind the view is known under in the table.
    explicit CDeviceView(int viewKind, QWidget* parent = nullptr);
    ~CDeviceView() override;

    const int m_nDevice;    // g_nSelectDevice at creation, 0 when out of range
    const int m_nViewKind;

    // The size the view needs to show everything on it (every page of its tabs
    // included), as it is laid out now: its children's extent, grown by what
    // their own children need, and at least its layout's minimum. Grids and
    // other scroll areas count with their own size: they scroll themselves.
    QSize ContentSize() const;
    // Takes the content size as the view's minimum again, so that the child
    // window scrolls to what a view shows after it rebuilt its screen.
    void UpdateContentSize();

    // Whether the view redraws from the register image on its own timers and
    // says so through Redrawn.
    virtual bool RedrawsFromImage() const { return false; }
    // How many times the view has redrawn from the image since it was made.
    int RedrawCount() const { return m_nRedraws; }
    // Called by the view, or by a page on it, after each redraw from the image.
    void NotifyRedrawn();
    // The same for the view that holds w (nothing when none does).
    static void NotifyRedrawnFrom(const QWidget* w);

signals:
    // The view (or a page of it) has just shown the register image again.
    void Redrawn();

private:
    int m_nRedraws = 0;
};

// The tab control of a view of pages ("IDC_TAB"): tabs on top, fixed in place.
QTabWidget* NewViewTabs(QWidget* view);

// The main frame's child window that shows the view (null when none).
QMdiSubWindow* ChildWindowOf(const QWidget* view);

// The same for any widget.
QSize NeededSize(const QWidget* widget);

// Push buttons whose caption is wider than the button become wide enough where
// their layout or the free space beside them allows, else take a smaller font:
// a caption is never cut.
void FitButtonCaptions(QWidget* root);
