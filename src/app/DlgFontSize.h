#pragma once
// "Font Size": asks for the point size of the grids' font.

#include <QDialog>

class QLineEdit;
class QPushButton;

class CDlgFontSize : public QDialog {
    Q_OBJECT
public:
    explicit CDlgFontSize(QWidget* parent = nullptr);

    // The size shown when the dialog opens; the entered size after OK. Any
    // integer is taken, 0 and negative ones too.
    int m_nSize = 0;

    // m_nSize into the field (done when the dialog is first shown).
    void OnInitDialog();
    // The field into m_nSize and close with OK; a text that is no integer is
    // refused and the dialog stays open.
    void OnOK();

    QLineEdit* m_editSize = nullptr;  // 1007
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_bInitialized = false;
};
