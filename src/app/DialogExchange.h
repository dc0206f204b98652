#pragma once
// Moving numbers between the dialogs' edit fields and their members: whole
// integers in the C locale, refused with the usual message when the text is
// no integer or lies outside a range (the dialog then stays open).

#include <QString>

class QKeyEvent;
class QLineEdit;
class QWidget;

namespace orvi {

// A whole integer with optional blanks around it and an optional sign; false
// for anything else, an empty text or a value outside int.
bool ParseWholeInt(const QString& text, int& value);

// The edit's text as an integer into value. On failure: "Please enter an
// integer.", the edit gets the focus, value is unchanged and false returned.
bool ExchangeInt(QLineEdit* edit, int& value, QWidget* parent);

// As ExchangeInt, and the value must lie in min..max, else "Please enter an
// integer between <min> and <max>." and the same refusal.
bool ExchangeIntRange(QLineEdit* edit, int& value, int min, int max, QWidget* parent);

// The decimal text of an integer in the C locale.
QString IntText(int value);

// Return, Enter and Escape, the keys that would end a dialog: true for them,
// with the event accepted, so the window that asks stays open.
bool TakeDialogEndKey(QKeyEvent* event);

}  // namespace orvi
