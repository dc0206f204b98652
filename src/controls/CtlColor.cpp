/*
 * Sets the Window role of a widget's own palette, either to white or to the application's colour
 * for that widget's class, and lets Qt fill the background with it.
 */
#include "controls/CtlColor.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

void WhitePageCtlColor(QWidget* page) {
    if (page == nullptr) return;
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, Qt::white);
    page->setPalette(pal);
    page->setAutoFillBackground(true);
}

void DefaultSheetCtlColor(QWidget* sheet) {
    if (sheet == nullptr) return;
    QPalette pal = sheet->palette();
    pal.setColor(QPalette::Window, QApplication::palette(sheet).color(QPalette::Window));
    sheet->setPalette(pal);
    sheet->setAutoFillBackground(true);
}
