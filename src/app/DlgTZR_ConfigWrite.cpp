/*
 * Runs a small modal dialog that edits one text value. The caller sets m_strLabel and m_strValue
 * before showing it and reads m_strValue after it was accepted; cancelling leaves that member
 * unchanged.
 */
#include "app/DlgTZR_ConfigWrite.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CDlgTZR_ConfigWrite::CDlgTZR_ConfigWrite(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Diagnosis Setup");
    setModal(true);

    m_staticLabel = new QLabel(this);
    m_staticLabel->setObjectName("IDC_STATIC_LABEL");
    m_editValue = new QLineEdit(this);
    m_editValue->setObjectName("IDC_EDIT_VALUE");
    m_btnWrite = new QPushButton("WRITE", this);
    m_btnWrite->setObjectName("IDC_BUTTON_WRITE");
    m_btnWrite->setDefault(true);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_staticLabel);
    layout->addWidget(m_editValue, 1);
    layout->addWidget(m_btnWrite);
    resize(447, 50);  // 298 x 31 dialog units

    connect(m_btnWrite, &QPushButton::clicked, this, &CDlgTZR_ConfigWrite::OnOK);
}

// The members are copied into the controls at the first show only, so later changes to them need
// another OnInitDialog call.
void CDlgTZR_ConfigWrite::showEvent(QShowEvent* event) {
    if (!m_bInitialized) OnInitDialog();
    QDialog::showEvent(event);
}

void CDlgTZR_ConfigWrite::OnInitDialog() {
    m_bInitialized = true;
    m_staticLabel->setText(m_strLabel);
    m_editValue->setText(m_strValue);
    // With everything selected, typing replaces the old value at once.
    m_editValue->selectAll();
    m_editValue->setFocus();
}

void CDlgTZR_ConfigWrite::OnOK() {
    m_strValue = m_editValue->text();
    accept();
}
