/*
 * Offers m_nSize for editing on the first show and stores the typed integer on OK; Cancel leaves
 * the member unchanged.
 */
#include "app/DlgFontSize.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/DialogExchange.h"

CDlgFontSize::CDlgFontSize(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Font Size");
    setModal(true);

    m_editSize = new QLineEdit(this);
    m_editSize->setObjectName("IDC_EDIT_FONT_SIZE");
    m_btnOk = new QPushButton("OK", this);
    m_btnOk->setDefault(true);
    m_btnCancel = new QPushButton("Cancel", this);
    m_btnCancel->setAutoDefault(false);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(new QLabel("FontSize", this));
    layout->addWidget(m_editSize, 1);
    layout->addWidget(m_btnOk);
    layout->addWidget(m_btnCancel);
    resize(348, 45);  // 232 x 28 dialog units

    connect(m_btnOk, &QPushButton::clicked, this, &CDlgFontSize::OnOK);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CDlgFontSize::showEvent(QShowEvent* event) {
    // Runs once, so showing the dialog again does not replace the typed text.
    if (!m_bInitialized) OnInitDialog();
    QDialog::showEvent(event);
}

void CDlgFontSize::OnInitDialog() {
    m_bInitialized = true;
    m_editSize->setText(orvi::IntText(m_nSize));
    // Selected and focused, the old size is replaced by the first digit typed.
    m_editSize->selectAll();
    m_editSize->setFocus();
}

void CDlgFontSize::OnOK() {
    // A refusal returns before accept, leaving m_nSize unchanged and the dialog open for another
    // try.
    if (!orvi::ExchangeInt(m_editSize, m_nSize, this)) return;
    accept();
}
