#pragma once
// The About box: program name and version, build stamp and the (hidden)
// release history.

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;

inline const char* const APP_VERSION = "2.18";

class CAboutHistory : public QDialog {
    Q_OBJECT
public:
    explicit CAboutHistory(QWidget* parent = nullptr);

    // "Hask TZR Utility, Version 2.18"
    static QString VersionText();
    // "Compile Date & Time : <build date> <build time>"
    static QString BuildStampText();

    QLabel* m_staticVersion = nullptr;     // 1232
    QLabel* m_staticBuild = nullptr;       // 1233
    QLabel* m_staticCompatible = nullptr;  // 1242 "Compatible Version"
    QLabel* m_staticCompatibleValue = nullptr;  // 1243
    QPlainTextEdit* m_editHistory = nullptr;    // 1234, never shown
    QPushButton* m_btnOk = nullptr;
};
