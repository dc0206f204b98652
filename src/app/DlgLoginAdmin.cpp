/*
 * Runs a one-field modal password prompt whose text reaches the caller unchecked. Ask gives the
 * dialog layer a description of the prompt and a callback that can run the real dialog; accept
 * stores the entry in a member, and the callback reads it there once exec() has returned.
 */
#include "app/DlgLoginAdmin.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/DialogLayer.h"

CDlgLoginAdmin::CDlgLoginAdmin(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Admin Login");
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(new QLabel("Password :", this));
    m_editPassword = new QLineEdit(this);
    m_editPassword->setObjectName("IDC_EDIT_PASSWORD");
    m_editPassword->setEchoMode(QLineEdit::Password);
    layout->addWidget(m_editPassword, 1);
    m_btnOk = new QPushButton("Ok", this);
    m_btnOk->setDefault(true);
    m_btnCancel = new QPushButton("Cancel", this);
    layout->addWidget(m_btnOk);
    layout->addWidget(m_btnCancel);
    connect(m_btnOk, &QPushButton::clicked, this, &CDlgLoginAdmin::accept);
    connect(m_btnCancel, &QPushButton::clicked, this, &CDlgLoginAdmin::reject);
    m_editPassword->setFocus();
}

void CDlgLoginAdmin::accept() {
    // Copied before QDialog::accept() ends exec(), because the callback in Ask reads this member
    // right afterwards. An empty entry is accepted too and stays distinct from Cancel, which gives
    // nullopt.
    m_strPassword = m_editPassword->text();
    QDialog::accept();
}

std::optional<QString> CDlgLoginAdmin::Ask(QWidget* parent) {
    orvi::PromptRequest request;
    request.title = "Admin Login";
    request.label = "Password :";
    request.password = true;
    request.dialog = [](QWidget* owner) -> std::optional<QString> {
        CDlgLoginAdmin dlg(owner);
        if (dlg.exec() != QDialog::Accepted) return std::nullopt;
        return dlg.m_strPassword;
    };
    return orvi::Dialogs().Prompt(request, parent);
}
