#pragma once
// "Commision": the rated values of a motor for its commissioning, as texts the
// caller converts, and the motor connection (0 Star, 1 Delta).

#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;
class QPushButton;

class CDlgCommision : public QDialog {
    Q_OBJECT
public:
    explicit CDlgCommision(QWidget* parent = nullptr);

    QString m_strVoltage = "0.0";    // 1165
    QString m_strCurrent = "0.0";    // 1159
    QString m_strFrequency = "0.0";  // 1161
    QString m_strSpeed = "0";        // 1162
    QString m_strVtRatio = "0.0";    // 1163
    QString m_strCtRatio = "0.0";    // 1164
    int m_nConnection = 0;           // 1008: 0 Star, 1 Delta

    // The members into the controls (done when the dialog is first shown).
    void OnInitDialog();
    // "Ok": the controls into the members, texts as typed, and close with OK.
    void OnOK();

    QLineEdit* m_editVoltage = nullptr;
    QLineEdit* m_editCurrent = nullptr;
    QLineEdit* m_editFrequency = nullptr;
    QLineEdit* m_editSpeed = nullptr;
    QLineEdit* m_editVtRatio = nullptr;
    QLineEdit* m_editCtRatio = nullptr;
    QComboBox* m_comboConnection = nullptr;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_bInitialized = false;
};
