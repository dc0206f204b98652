#pragma once
// "System Info" of a motor monitor: four labelled texts and an OK button. The
// texts are fixed; the dialog reads nothing from the device.

#include <QDialog>

#include "controls/StaticST.h"

class QLabel;
class QPushButton;

class CDLG_ORVI_5200_SYSTEM_INFO : public QDialog {
    Q_OBJECT
public:
    explicit CDLG_ORVI_5200_SYSTEM_INFO(QWidget* parent = nullptr);
    ~CDLG_ORVI_5200_SYSTEM_INFO() override;

    QLabel* m_staticHwInfo = nullptr;       // 1216
    QLabel* m_staticFwInfo = nullptr;       // 1217
    QLabel* m_staticProductInfo = nullptr;  // 1218
    QLabel* m_staticVersionInfo = nullptr;  // 1219
    QPushButton* m_btnOk = nullptr;         // 1220

private:
    // Owner-painted labels that belong to the dialog but are attached to none
    // of its controls, so they never show.
    CStaticST m_stLabel[8];
};
