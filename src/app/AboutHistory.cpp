/*
 * Builds a small modal dialog from code. The constructor creates the widgets, places them in a
 * grid and then fills the labels from the two static text functions, which need no dialog and can
 * be called alone. The release history is loaded into an edit that stays hidden and outside the
 * grid.
 */
#include "app/AboutHistory.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

namespace {

// Release history, newest first. Kept with the program, not shown.
const char* const RELEASE_HISTORY[] = {
    "Ver(2.18) : Linux and Qt release",
};

}  // namespace

QString CAboutHistory::VersionText() { return QString("Hask TZR Utility, Version ") + APP_VERSION; }

// The date and time macros expand when this source file is compiled, so a build that does not
// recompile it keeps the earlier stamp.
QString CAboutHistory::BuildStampText() {
    // The template text doubles the ampersand for the dialog; it shows as one.
    QString stamp = QString::asprintf("Compile Date && Time : %s %s", __DATE__, __TIME__);
    stamp.replace("&&", "&");
    return stamp;
}

CAboutHistory::CAboutHistory(QWidget* parent) : QDialog(parent) {
    setWindowTitle("About Utility");
    setModal(true);

    auto* icon = new QLabel(this);
    // Without an application icon the style's computer icon stands in, so the corner is not left
    // blank.
    QIcon appIcon = QApplication::windowIcon();
    if (appIcon.isNull()) appIcon = style()->standardIcon(QStyle::SP_ComputerIcon);
    icon->setPixmap(appIcon.pixmap(32, 32));

    m_staticVersion = new QLabel(this);
    m_staticVersion->setObjectName("IDC_STATIC_VERSION");
    m_staticVersion->setTextFormat(Qt::PlainText);
    m_staticBuild = new QLabel(this);
    m_staticBuild->setObjectName("IDC_STATIC_BUILD");
    m_staticBuild->setTextFormat(Qt::PlainText);
    m_staticCompatible = new QLabel("Compatible Version", this);
    m_staticCompatibleValue = new QLabel(this);
    m_editHistory = new QPlainTextEdit(this);
    m_editHistory->setReadOnly(true);
    // Child widgets appear together with their parent unless hidden explicitly; this call keeps
    // the history out of sight.
    m_editHistory->setVisible(false);
    m_btnOk = new QPushButton("OK", this);
    m_btnOk->setDefault(true);
    connect(m_btnOk, &QPushButton::clicked, this, &QDialog::accept);

    auto* grid = new QGridLayout(this);
    // The icon spans the version and build rows; column 1 takes the spare width.
    grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(m_staticVersion, 0, 1);
    grid->addWidget(m_btnOk, 0, 2, Qt::AlignTop);
    grid->addWidget(m_staticBuild, 1, 1);
    grid->addWidget(m_staticCompatible, 2, 1);
    grid->addWidget(m_staticCompatibleValue, 3, 1);
    grid->setColumnStretch(1, 1);

    m_staticVersion->setText(VersionText());
    m_staticBuild->setText(BuildStampText());
    m_staticCompatibleValue->setText(QString());
    m_editHistory->clear();
    for (const char* line : RELEASE_HISTORY) m_editHistory->appendPlainText(line);
    m_btnOk->setFocus();
}
