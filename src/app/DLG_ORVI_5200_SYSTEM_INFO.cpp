/*
 * Builds a modal dialog of four caption and value rows with an OK button below. One loop creates
 * the rows from three parallel arrays and stores each value label in its member.
 */
#include "app/DLG_ORVI_5200_SYSTEM_INFO.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

CDLG_ORVI_5200_SYSTEM_INFO::CDLG_ORVI_5200_SYSTEM_INFO(QWidget* parent) : QDialog(parent) {
    setWindowTitle("System Info");
    setModal(true);

    const char* const texts[] = {"BNX HW Info", "BNX FW Info", "Product Info", "Version Info"};
    // Pointers to the members let the loop assign them. The index ties the arrays together: i = 2
    // joins "Product Info", m_staticProductInfo and IDC_STATIC_PRODUCT_INFO in row 2.
    QLabel** values[] = {&m_staticHwInfo, &m_staticFwInfo, &m_staticProductInfo, &m_staticVersionInfo};
    const char* const names[] = {"IDC_STATIC_HW_INFO", "IDC_STATIC_FW_INFO", "IDC_STATIC_PRODUCT_INFO",
                                 "IDC_STATIC_VERSION_INFO"};
    auto* layout = new QGridLayout(this);
    for (int i = 0; i < 4; ++i) {
        layout->addWidget(new QLabel(texts[i], this), i, 0);
        *values[i] = new QLabel(texts[i], this);
        (*values[i])->setObjectName(names[i]);
        layout->addWidget(*values[i], i, 1);
    }
    m_btnOk = new QPushButton("OK", this);
    m_btnOk->setObjectName("IDC_BUTTON_OK");
    m_btnOk->setDefault(true);
    // Row 4 follows rows 0 to 3 and spans both columns; a further row means moving it and raising
    // the loop bound.
    layout->addWidget(m_btnOk, 4, 0, 1, 2);
    connect(m_btnOk, &QPushButton::clicked, this, &QDialog::accept);
    resize(522, 231);  // 348 x 142 dialog units
}

CDLG_ORVI_5200_SYSTEM_INFO::~CDLG_ORVI_5200_SYSTEM_INFO() = default;
