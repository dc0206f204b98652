/*
 * Puts m_nPort into an edit field on the first show and takes it back on OK, closing only when the
 * text is an integer.
 */
#include "app/DlgFirmwareUpdatePort.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/DialogExchange.h"

CDlgFirmwareUpdatePort::CDlgFirmwareUpdatePort(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Frimware Update");
    setModal(true);

    m_editPort = new QLineEdit(this);
    m_editPort->setObjectName("IDC_EDIT_UPDATE_PORT");
    m_btnOk = new QPushButton("OK", this);
    m_btnOk->setObjectName("IDC_BUTTON_UPDATE_OK");
    m_btnOk->setDefault(true);
    m_btnCancel = new QPushButton("Cancle", this);
    m_btnCancel->setObjectName("IDC_BUTTON_UPDATE_CANCEL");
    m_btnCancel->setAutoDefault(false);

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel("Frimware Update Port", this), 0, 0);
    layout->addWidget(m_editPort, 0, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnCancel);
    layout->addLayout(buttons, 1, 0, 1, 2);
    resize(254, 85);  // 169 x 52 dialog units

    // OK is tied to OnOK rather than to accept, so that a refused text can keep the dialog open.
    connect(m_btnOk, &QPushButton::clicked, this, &CDlgFirmwareUpdatePort::OnOK);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CDlgFirmwareUpdatePort::showEvent(QShowEvent* event) {
    // Filling waits for the first show because callers set m_nPort after construction; later shows
    // keep the typed text.
    if (!m_bInitialized) OnInitDialog();
    QDialog::showEvent(event);
}

void CDlgFirmwareUpdatePort::OnInitDialog() {
    m_bInitialized = true;
    m_editPort->setText(orvi::IntText(m_nPort));
}

void CDlgFirmwareUpdatePort::OnOK() {
    // ExchangeInt has already shown the message here; with "35x0" typed, m_nPort keeps its former
    // value.
    if (!orvi::ExchangeInt(m_editPort, m_nPort, this)) return;
    accept();
}
