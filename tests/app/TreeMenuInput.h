#pragma once
// The user at the device tree's context menus: a right click on an item, the menu
// key, the menu on the screen, a click on one of its commands (in a submenu too).

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

#include "shell/ORVI_TreeView.h"
#include "support/UserInput.h"

namespace treeinput {

// The centre of an item in the tree's viewport, the item scrolled into sight (its
// folders opened) first.
inline QPoint PlaceOf(CORVI_TreeView& tree, QTreeWidgetItem* item) {
    CViewTree* t = tree.m_wndDeviceTree;
    t->scrollToItem(item);
    QApplication::processEvents();
    return t->visualItemRect(item).center();
}

// A click with the right button on an item: the press and release, then the
// context menu request the window system sends after them.
inline void RightClickItem(CORVI_TreeView& tree, QTreeWidgetItem* item) {
    QWidget* vp = tree.m_wndDeviceTree->viewport();
    const QPoint pos = PlaceOf(tree, item);
    userinput::ClickAt(vp, pos, Qt::RightButton);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, pos, vp->mapToGlobal(pos));
    QApplication::sendEvent(vp, &menu);
    QApplication::processEvents();
}

// The menu key on the keyboard, with the tree focused.
inline void PressMenuKey(CORVI_TreeView& tree) {
    CViewTree* t = tree.m_wndDeviceTree;
    const QPoint pos = t->visualItemRect(t->currentItem()).center();
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, pos, t->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(t->viewport(), &menu);
    QApplication::processEvents();
}

// The context menu on the screen, or its id 0 when none is.
inline int ShownMenu(CORVI_TreeView& tree) {
    int shown = 0;
    for (int id : {204, 209, 210, 211, 212}) {
        if (tree.ContextMenu(id)->isVisible()) {
            EXPECT_EQ(shown, 0) << "two menus at once";
            shown = id;
        }
    }
    return shown;
}

// The command entry with the id in the menu or its submenus; into is the menu
// that holds it.
inline QAction* FindCommand(QMenu* menu, int commandId, QMenu*& into) {
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        if (a->menu() != nullptr) {
            if (QAction* found = FindCommand(a->menu(), commandId, into)) return found;
        } else if (a->data().toInt() == commandId) {
            into = menu;
            return a;
        }
    }
    return nullptr;
}

// The pointer onto a menu's entry, then a click on it.
inline void ClickAction(QMenu* menu, QAction* action) {
    userinput::MoveAndClick(menu, QRectF(menu->actionGeometry(action)).center());
}

// A click on the command with the id in the menu on the screen; a command in a
// submenu is reached by a click on the submenu's entry first.
inline void ChooseInMenu(CORVI_TreeView& tree, int commandId) {
    const int shown = ShownMenu(tree);
    ASSERT_NE(shown, 0) << "no menu on the screen";
    QMenu* menu = tree.ContextMenu(shown);
    QMenu* into = menu;
    QAction* action = FindCommand(menu, commandId, into);
    ASSERT_NE(action, nullptr) << "no command " << commandId << " in menu " << shown;
    if (into != menu) {
        ClickAction(menu, into->menuAction());
        ASSERT_TRUE(into->isVisible()) << "the submenu did not open";
    }
    ClickAction(into, action);
    EXPECT_FALSE(menu->isVisible()) << "the menu closes on its command";
}

// The command chosen from the context menu of a device's root item, as the user
// does: a right click on the item, a click on the command.
inline void Command(CORVI_TreeView& tree, int device, int commandId) {
    RightClickItem(tree, tree.DeviceRoot(device));
    ChooseInMenu(tree, commandId);
}

}  // namespace treeinput
