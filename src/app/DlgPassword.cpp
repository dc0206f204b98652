/*
 * Prompts for a number in a fixed range and gives it back as an int. ParseEntry is the one place
 * that checks an entry: accept uses it to decide whether the dialog may close, and Ask uses it
 * again on the text that comes back from the dialog layer. Enter is caught on two ways, by an
 * event filter on the child widgets and by the dialog's own key handler.
 */
#include "app/DlgPassword.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include "platform/DialogLayer.h"

namespace {
// Qt reports the main Enter key and the keypad one as different keys, so both are tested.
bool IsEnter(const QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}
}  // namespace

CDlgPassword::CDlgPassword(const QString& title, QWidget* parent) : QDialog(parent), m_strTitle(title) {
    setWindowTitle(m_strTitle.isEmpty() ? QStringLiteral("LOGIN") : m_strTitle);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(new QLabel("Password :", this));
    m_editPassword = new QLineEdit(this);
    m_editPassword->setObjectName("IDC_EDIT_PASSWORD");
    m_editPassword->setEchoMode(QLineEdit::Password);
    m_editPassword->setText("0");
    layout->addWidget(m_editPassword, 1);
    m_btnOk = new QPushButton("Ok", this);
    m_btnCancel = new QPushButton("Cancel", this);
    for (QPushButton* button : {m_btnOk, m_btnCancel}) {
        // Otherwise QDialog could pick one of these buttons as its default button.
        button->setAutoDefault(false);
        button->setDefault(false);
        layout->addWidget(button);
    }
    connect(m_btnOk, &QPushButton::clicked, this, &CDlgPassword::accept);
    connect(m_btnCancel, &QPushButton::clicked, this, &CDlgPassword::reject);
    // Enter does nothing wherever the focus is.
    for (QWidget* child : {static_cast<QWidget*>(m_editPassword), static_cast<QWidget*>(m_btnOk),
                           static_cast<QWidget*>(m_btnCancel)})
        child->installEventFilter(this);
    m_editPassword->setFocus();
    // With the preset "0" selected, the first typed digit replaces it.
    m_editPassword->selectAll();
}

// Surrounding blanks are ignored: " 42 " gives 42. "12a" or an empty text fails the conversion and
// gets the first message, 10000 converts but gets the range message. message may be null.
std::optional<int> CDlgPassword::ParseEntry(const QString& text, QString* message) {
    bool ok = false;
    const int value = QLocale::c().toInt(text.trimmed(), &ok);
    if (!ok) {
        if (message) *message = "Please enter an integer.";
        return std::nullopt;
    }
    if (value < MIN_PASSWORD || value > MAX_PASSWORD) {
        if (message)
            *message = QStringLiteral("Please enter an integer between %1 and %2.").arg(MIN_PASSWORD).arg(MAX_PASSWORD);
        return std::nullopt;
    }
    return value;
}

void CDlgPassword::accept() {
    QString message;
    const std::optional<int> value = ParseEntry(m_editPassword->text(), &message);
    if (!value) {
        orvi::ShowMessage(message, this, orvi::MsgButtons::Ok, orvi::APP_CAPTION, orvi::MsgIcon::Warning);
        m_editPassword->setFocus();
        m_editPassword->selectAll();
        return;  // stays open
    }
    m_nPassword = *value;
    QDialog::accept();
}

bool CDlgPassword::eventFilter(QObject* watched, QEvent* event) {
    // Returning true stops the key before the child sees it; without this a line edit would act on
    // Enter and pass it on to the dialog.
    if (IsEnter(event)) {
        event->accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CDlgPassword::keyPressEvent(QKeyEvent* event) {
    // Covers key presses that arrive at the dialog itself, where QDialog would look for a default
    // button to press.
    if (IsEnter(event)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

std::optional<int> CDlgPassword::Ask(const QString& title, QWidget* parent) {
    orvi::PromptRequest request;
    request.title = title;
    request.label = "Password :";
    request.password = true;
    request.dialog = [title](QWidget* owner) -> std::optional<QString> {
        CDlgPassword dlg(title, owner);
        if (dlg.exec() != QDialog::Accepted) return std::nullopt;
        // The dialog layer carries text, so the number is written in the C locale, the same one
        // ParseEntry reads it with.
        return QLocale::c().toString(dlg.m_nPassword);
    };
    const std::optional<QString> entry = orvi::Dialogs().Prompt(request, parent);
    if (!entry) return std::nullopt;
    return ParseEntry(*entry);
}
