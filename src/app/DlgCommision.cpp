/*
 * Builds the dialog in code, copies the members into the controls on the first show and copies
 * them back on Ok. A caller sets the members before showing the dialog and reads them once it is
 * accepted; Cancel leaves them as they were. The texts are passed on unchecked.
 */
#include "app/DlgCommision.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CDlgCommision::CDlgCommision(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Commision");
    setModal(true);

    auto* layout = new QGridLayout(this);
    int row = 0;
    // Captures row by reference, so each call fills the next grid line; the combo and the buttons
    // carry on from the same counter.
    auto addEdit = [&](const char* label, const char* name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        layout->addWidget(new QLabel(label, this), row, 0);
        layout->addWidget(edit, row, 1);
        ++row;
        return edit;
    };
    m_editVoltage = addEdit("Voltage", "IDC_EDIT_VOLTAGE");
    m_editCurrent = addEdit("Current", "IDC_EDIT_CURRENT");
    m_editFrequency = addEdit("Frequnecy", "IDC_EDIT_FREQUENCY");
    m_editSpeed = addEdit("Speed", "IDC_EDIT_SPEED");
    m_editVtRatio = addEdit("VT Ratio", "IDC_EDIT_VT_RATIO");
    m_editCtRatio = addEdit("CT Ratio", "IDC_EDIT_CT_RATIO");

    m_comboConnection = new QComboBox(this);
    m_comboConnection->setObjectName("IDC_COMBO_CONNECTION");
    // The item order is the meaning of m_nConnection: index 0 is Star, 1 is Delta. Reordering them
    // would change what callers get.
    m_comboConnection->addItems({"Star", "Delta"});
    layout->addWidget(new QLabel("Motor Connection", this), row, 0);
    layout->addWidget(m_comboConnection, row, 1);
    ++row;

    m_btnOk = new QPushButton("Ok", this);
    m_btnOk->setDefault(true);
    m_btnCancel = new QPushButton("Cancel", this);
    // An auto-default button becomes the default while it has the focus; without this, Enter on
    // Cancel would cancel instead of confirming.
    m_btnCancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnCancel);
    layout->addLayout(buttons, row, 0, 1, 2);
    resize(305, 275);  // 203 x 169 dialog units

    connect(m_btnOk, &QPushButton::clicked, this, &CDlgCommision::OnOK);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CDlgCommision::showEvent(QShowEvent* event) {
    // Show events can come again, for example after hiding; the flag keeps a later one from
    // overwriting what the user typed.
    if (!m_bInitialized) OnInitDialog();
    QDialog::showEvent(event);
}

void CDlgCommision::OnInitDialog() {
    m_bInitialized = true;
    m_editVoltage->setText(m_strVoltage);
    m_editCurrent->setText(m_strCurrent);
    m_editFrequency->setText(m_strFrequency);
    m_editSpeed->setText(m_strSpeed);
    m_editVtRatio->setText(m_strVtRatio);
    m_editCtRatio->setText(m_strCtRatio);
    // A connection that is neither Star nor Delta shows no choice.
    m_comboConnection->setCurrentIndex(m_nConnection >= 0 && m_nConnection < m_comboConnection->count() ? m_nConnection
                                                                                                         : -1);
}

void CDlgCommision::OnOK() {
    m_strVoltage = m_editVoltage->text();
    m_strCurrent = m_editCurrent->text();
    m_strFrequency = m_editFrequency->text();
    m_strSpeed = m_editSpeed->text();
    m_strVtRatio = m_editVtRatio->text();
    m_strCtRatio = m_editCtRatio->text();
    // With no choice shown the connection stays as the caller set it.
    if (m_comboConnection->currentIndex() >= 0) m_nConnection = m_comboConnection->currentIndex();
    // Closing comes last, so code that reacts to the acceptance finds the members already filled.
    accept();
}
