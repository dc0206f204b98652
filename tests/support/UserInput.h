#pragma once
// What a user does with the mouse and keyboard, as events sent to the widgets: a
// click on a widget, a tab, a column heading or a grid cell, a double click on a
// grid cell or a tree item, a text typed into a cell, an entry picked from a
// drop-down, a key, a text pasted with Ctrl+V.

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/GridCtrl.h"

namespace userinput {

// A click at pos (the target's coordinates), with the left button unless told;
// the events it posts run.
inline void ClickAt(QWidget* target, const QPointF& pos, Qt::MouseButton button = Qt::LeftButton) {
    const QPointF global = target->mapToGlobal(pos);
    QMouseEvent press(QEvent::MouseButtonPress, pos, global, button, button, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, pos, global, button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
    QApplication::processEvents();
}

// The pointer moved onto pos, then a click there: how a list or menu marks the
// entry under the pointer before it takes the click.
inline void MoveAndClick(QWidget* target, const QPointF& pos) {
    QMouseEvent move(QEvent::MouseMove, pos, target->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    ClickAt(target, pos);
}

// A double click with the left button at pos: press, release, double click, release.
inline void DoubleClickAt(QWidget* target, const QPointF& pos) {
    const QPointF global = target->mapToGlobal(pos);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, pos, global, Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
    QApplication::processEvents();
}

// A window on the screen at the size the user gave it: shown, then resized, so
// the resize reaches it as the window system delivers one.
inline void ShowSized(QWidget* window, int width, int height) {
    window->show();
    window->resize(width, height);
    QApplication::processEvents();
}

// A click at the widget's centre.
inline void ClickWidget(QWidget* widget) { ClickAt(widget, QRectF(widget->rect()).center()); }

// A key pressed and released on the widget; the events it posts run.
inline void PressKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(target, &release);
    QApplication::processEvents();
}

// An entry picked from a drop-down: its list opened, the entry with the text
// clicked in it. Nothing when the list holds no such entry.
inline void PickInCombo(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text);
    if (index < 0) return;
    // The list must open and its drop-down stay: a cell editor that closed as
    // its list opened would leave the user nothing to pick from.
    QPointer<QComboBox> alive(combo);
    combo->showPopup();
    QApplication::processEvents();
    if (alive.isNull() || !combo->view()->isVisible()) {
        ADD_FAILURE() << "the list of the drop-down did not open for \"" << text.toStdString() << "\"";
        return;
    }
    QAbstractItemView* list = combo->view();
    const QModelIndex item = combo->model()->index(index, combo->modelColumn(), combo->rootModelIndex());
    list->scrollTo(item);
    MoveAndClick(list->viewport(), QRectF(list->visualRect(item)).center());
    // A list may let a click pass as the end of the press that opened it and
    // stay open (seen for a dialog run from a button's handler); the user then
    // walks to the entry with the arrow keys and takes it with Enter.
    if (alive.isNull() || !list->isVisible()) return;
    list->setCurrentIndex(item);
    PressKey(list, Qt::Key_Return);
}

// A click on the tab of the given index; nothing when there is no such tab.
inline void ClickTab(QTabWidget* tabs, int index) {
    QTabBar* bar = tabs->tabBar();
    if (index < 0 || index >= bar->count() || tabs->currentIndex() == index) return;
    ClickAt(bar, QRectF(bar->tabRect(index)).center());
}

// A double click at the centre of rect (grid coordinates) on the grid's viewport.
inline void DoubleClickInGrid(CGridCtrl& grid, const QRect& rect) {
    QWidget* vp = grid.View()->viewport();
    DoubleClickAt(vp, vp->mapFrom(&grid, rect.center()));
}

inline QModelIndex CellIndex(const CGridCtrl& grid, int row, int col) {
    return grid.Model()->index(row - grid.GetFixedRowCount(), col - grid.GetFixedColumnCount());
}

// A double click on a cell of a grid, scrolled into sight first (the view must be
// shown); nothing when the cell has no place on the screen.
inline void DoubleClickCell(CGridCtrl& grid, int row, int col) {
    grid.View()->scrollTo(CellIndex(grid, row, col));
    QApplication::processEvents();
    QRect rect;
    if (grid.GetCellRect(row, col, rect)) DoubleClickInGrid(grid, rect);
}

// The text typed over the old one in an open cell editor, then Enter; nothing
// when the editor has no text line.
inline void TypeIntoEditor(QWidget* editor, const QString& text) {
    QLineEdit* edit = qobject_cast<QLineEdit*>(editor);
    if (edit == nullptr && editor != nullptr) edit = editor->findChild<QLineEdit*>();
    if (edit == nullptr) return;
    edit->selectAll();
    edit->insert(text);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor, &enter);
    QApplication::processEvents();
}

// An edit of a text cell: double click, the text typed over the old one, Enter.
inline void TypeIntoCell(CGridCtrl& grid, int row, int col, const QString& text) {
    DoubleClickCell(grid, row, col);
    TypeIntoEditor(grid.View()->indexWidget(CellIndex(grid, row, col)), text);
}

// Picks an entry of a drop-down cell as the user does: the cell's editor opens on
// a double click and the entry with the text is chosen from it.
inline void ChooseInCell(CGridCtrl& grid, int row, int col, const QString& text) {
    DoubleClickCell(grid, row, col);
    auto* combo = qobject_cast<QComboBox*>(grid.View()->indexWidget(CellIndex(grid, row, col)));
    if (combo != nullptr) PickInCombo(combo, text);
}

// A single click on a cell of a shown grid: it becomes the focused cell.
inline void ClickCell(CGridCtrl& grid, int row, int col) {
    grid.View()->scrollTo(CellIndex(grid, row, col));
    QApplication::processEvents();
    QRect rect;
    if (!grid.GetCellRect(row, col, rect)) return;
    QWidget* vp = grid.View()->viewport();
    ClickAt(vp, vp->mapFrom(&grid, rect.center()));
}

// The text put on the clipboard, the cell clicked unless it is the selected
// focused cell already (a click on that one would open its editor), Ctrl+V.
inline void PasteIntoCell(CGridCtrl& grid, int row, int col, const QString& text) {
    QApplication::clipboard()->setText(text);
    const QModelIndex index = CellIndex(grid, row, col);
    QTableView* view = grid.View();
    if (view->currentIndex() != index || !view->selectionModel()->isSelected(index)) ClickCell(grid, row, col);
    PressKey(view, Qt::Key_V, Qt::ControlModifier);
}

// A text entered in a cell of a shown grid the way a user gets it there: picked
// from the list of a drop-down cell, typed into a text cell, and pasted through
// the clipboard when a drop-down cell's list does not hold it (the only way such
// a text reaches that cell). A cell that opens no editor takes nothing, as for
// the user.
inline void EnterInCell(CGridCtrl& grid, int row, int col, const QString& text) {
    DoubleClickCell(grid, row, col);
    QWidget* editor = grid.View()->indexWidget(CellIndex(grid, row, col));
    if (editor == nullptr) return;
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        if (combo->findText(text) >= 0) {
            PickInCombo(combo, text);
            return;
        }
        PressKey(combo, Qt::Key_Escape);  // leaves the list as it was
        PasteIntoCell(grid, row, col, text);
        return;
    }
    TypeIntoEditor(editor, text);
}

// A click on the heading of a column of a shown grid (its fixed top row).
inline void ClickHeading(CGridCtrl& grid, int col) {
    QHeaderView* header = grid.View()->horizontalHeader();
    const int section = col - grid.GetFixedColumnCount();
    if (section < 0 || section >= header->count()) return;
    QWidget* vp = header->viewport();
    ClickAt(vp, QPointF(header->sectionViewportPosition(section) + header->sectionSize(section) / 2.0,
                        vp->height() / 2.0));
}

// A double click on an item of a shown tree, scrolled into sight (its folders
// opened) first.
inline void DoubleClickItem(QTreeWidget* tree, QTreeWidgetItem* item) {
    if (item == nullptr) return;
    tree->scrollToItem(item);
    QApplication::processEvents();
    DoubleClickAt(tree->viewport(), QRectF(tree->visualItemRect(item)).center());
}

// The entry of the index picked from a drop-down list; nothing when the list is
// disabled or has no such entry.
inline void ChooseInList(QComboBox* combo, int index) {
    if (!combo->isEnabled() || index < 0 || index >= combo->count()) return;
    PickInCombo(combo, combo->itemText(index));
}

}  // namespace userinput
