#pragma once
// "Admin Login": one masked text entry. The caller upper-cases the entry and
// compares it with its own passwords; the dialog checks nothing.

#include <QDialog>
#include <QString>
#include <optional>

class QLineEdit;
class QPushButton;

class CDlgLoginAdmin : public QDialog {
    Q_OBJECT
public:
    explicit CDlgLoginAdmin(QWidget* parent = nullptr);

    QString m_strPassword;  // the entry after OK

    QLineEdit* m_editPassword = nullptr;  // 1223
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnCancel = nullptr;

    // Asks for a password through the dialog layer: the entry, nothing on Cancel.
    static std::optional<QString> Ask(QWidget* parent);

public slots:
    void accept() override;
};
