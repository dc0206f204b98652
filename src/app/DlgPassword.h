#pragma once
// The numeric device password of the motor monitors: a masked entry of a number
// 0..9999. OK with anything else shows the validation message and keeps the
// dialog open; Enter is swallowed, so only the "Ok" button accepts.

#include <QDialog>
#include <QString>
#include <optional>

class QLineEdit;
class QPushButton;

class CDlgPassword : public QDialog {
    Q_OBJECT
public:
    static constexpr int MIN_PASSWORD = 0;
    static constexpr int MAX_PASSWORD = 9999;

    explicit CDlgPassword(const QString& title = {}, QWidget* parent = nullptr);

    int m_nPassword = 0;   // the number after OK
    QString m_strTitle;    // the window caption

    QLineEdit* m_editPassword = nullptr;  // 1014
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnCancel = nullptr;

    // Asks for the number through the dialog layer under the caption title: the
    // number, nothing on Cancel (or on a scripted answer that is no valid number).
    static std::optional<int> Ask(const QString& title, QWidget* parent);

    // The number of an entry, or nothing with the validation message to show.
    static std::optional<int> ParseEntry(const QString& text, QString* message = nullptr);

public slots:
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
