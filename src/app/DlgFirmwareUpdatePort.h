#pragma once
// "Frimware Update": asks for the TCP port of a firmware upload.

#include <QDialog>

class QLineEdit;
class QPushButton;

class CDlgFirmwareUpdatePort : public QDialog {
    Q_OBJECT
public:
    explicit CDlgFirmwareUpdatePort(QWidget* parent = nullptr);

    // The port shown when the dialog opens (the callers set 3500); the entered
    // port after OK.
    int m_nPort = 0;

    // m_nPort into the field (done when the dialog is first shown).
    void OnInitDialog();
    // "OK" (1220): the field into m_nPort and close with OK; a text that is
    // no integer is refused and the dialog stays open.
    void OnOK();

    QLineEdit* m_editPort = nullptr;     // 1088
    QPushButton* m_btnOk = nullptr;      // 1220
    QPushButton* m_btnCancel = nullptr;  // 1243 "Cancle"

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_bInitialized = false;
};
