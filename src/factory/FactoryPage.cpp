#include "factory/FactoryPage.h"

#include <algorithm>

#include <QLabel>
#include <QPushButton>

#include "platform/GridCtrl.h"

void CFactoryPage::CreateButtons(const char* firstCaption, QPushButton*& first, QPushButton*& set) {
    first = new QPushButton(firstCaption, this);
    first->setGeometry(0, 0, PageDluX(32), PageDluY(28));
    set = new QPushButton("SET", this);
    set->setGeometry(0, PageDluY(29), PageDluX(32), PageDluY(28));
    m_fontSource = new QLabel(this);
    m_fontSource->hide();
    m_fontSource->setEnabled(false);
}

CGridCtrl* CFactoryPage::CreateGridRightOfButtons(const char* objectName) {
    auto* grid = new CGridCtrl(this);
    grid->setObjectName(objectName);
    grid->setGeometry(PageDluX(35), 0, PageDluX(40), PageDluY(15));
    return grid;
}

void ResizeControlTo(QWidget* control, int right, int bottom) {
    if (control == nullptr) return;
    const QRect g = control->geometry();
    control->setGeometry(g.left(), g.top(), std::max(0, right - g.left()), std::max(0, bottom - g.top()));
}

