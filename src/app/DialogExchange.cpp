/*
 * Reads numbers from edit fields in layers: ParseWholeInt judges the text, ExchangeInt adds the
 * refusal message and ExchangeIntRange the limits. Each assigns the caller's value last, so
 * refused input leaves it unchanged.
 */
#include "app/DialogExchange.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <charconv>
#include <string>

#include "platform/DialogLayer.h"

namespace orvi {

bool ParseWholeInt(const QString& text, int& value) {
    std::string s = text.trimmed().toStdString();
    // std::from_chars takes a minus but no plus, so a plus is dropped first: " +42 " gives 42.
    if (!s.empty() && s.front() == '+') {
        s.erase(0, 1);
        // One sign only: "+-5" and "++5" are no integers.
        if (!s.empty() && (s.front() == '+' || s.front() == '-')) return false;
    }
    if (s.empty()) return false;
    int parsed = 0;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    const auto [end, ec] = std::from_chars(first, last, parsed);
    // The error code covers missing digits and overflow; the end check refuses a rest, as in
    // "12a".
    if (ec != std::errc() || end != last) return false;
    value = parsed;
    return true;
}

namespace {

void Refuse(QLineEdit* edit, const QString& text, QWidget* parent) {
    ShowMessage(text, parent, MsgButtons::Ok, APP_CAPTION, MsgIcon::Warning);
    edit->setFocus();
    // With the text selected, the next key typed replaces the refused entry.
    edit->selectAll();
}

}  // namespace

bool ExchangeInt(QLineEdit* edit, int& value, QWidget* parent) {
    int parsed = 0;
    if (!ParseWholeInt(edit->text(), parsed)) {
        Refuse(edit, QStringLiteral("Please enter an integer."), parent);
        return false;
    }
    value = parsed;
    return true;
}

bool ExchangeIntRange(QLineEdit* edit, int& value, int min, int max, QWidget* parent) {
    // A local takes the number first, so one out of range never reaches value.
    int parsed = 0;
    if (!ExchangeInt(edit, parsed, parent)) return false;
    if (parsed < min || parsed > max) {
        Refuse(edit, QStringLiteral("Please enter an integer between %1 and %2.").arg(IntText(min), IntText(max)),
               parent);
        return false;
    }
    value = parsed;
    return true;
}

QString IntText(int value) { return QString::number(value); }

bool TakeDialogEndKey(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->accept();
        return true;
    default:
        return false;
    }
}

}  // namespace orvi
