#pragma once
// "Diagnosis Setup": shows the name of one value and lets the user edit its
// text; "WRITE" (and Enter) confirms, Escape and the close box cancel.

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

class CDlgTZR_ConfigWrite : public QDialog {
    Q_OBJECT
public:
    explicit CDlgTZR_ConfigWrite(QWidget* parent = nullptr);

    QString m_strLabel;  // name of the value (static 1156)
    QString m_strValue;  // the value as text (edit 1157); the caller converts it

    // The members into the controls (done when the dialog is first shown).
    void OnInitDialog();
    // "WRITE" (1161): the edit into m_strValue and close with OK.
    void OnOK();

    QLabel* m_staticLabel = nullptr;   // 1156
    QLineEdit* m_editValue = nullptr;  // 1157
    QPushButton* m_btnWrite = nullptr; // 1161

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_bInitialized = false;
};
