/*
 * Keeps one modeless window alive and shows or hides it as needed. Text reaches the label only
 * through m_strText, which the timer copies once per TEXT_PERIOD_MS, so a newly shown box can
 * display its earlier text until the next tick.
 */
#include "app/AlarmMessageBox.h"

#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "app/DialogExchange.h"

CAlarmMessageBox* g_pAlarmBox = nullptr;

CAlarmMessageBox::CAlarmMessageBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setWindowTitle("Alarm Message");
    setModal(false);

    m_label = new QLabel(m_strText, this);
    m_label->setObjectName("IDC_ALARM_TEXT");
    m_label->setAlignment(Qt::AlignCenter);
    QFont font("Tahoma");
    font.setPixelSize(40);
    font.setBold(true);
    m_label->setFont(font);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 11, 0, 0);
    layout->addWidget(m_label);
    layout->addStretch();

    setFixedSize(WIDTH, HEIGHT);
    hide();

    m_timer.setInterval(TEXT_PERIOD_MS);
    connect(&m_timer, &QTimer::timeout, this, &CAlarmMessageBox::OnTimer);
    // Runs from construction on, so the label is kept current while the box is hidden.
    m_timer.start();
}

void CAlarmMessageBox::ShowAlarm(const QString& text) {
    m_strText = text;
    show();
    raise();
    activateWindow();
}

void CAlarmMessageBox::OnTimer() { m_label->setText(m_strText); }

void CAlarmMessageBox::keyPressEvent(QKeyEvent* event) {
    // Keys not taken here go to QDialog for its default handling.
    if (orvi::TakeDialogEndKey(event))
        hide();
    else
        QDialog::keyPressEvent(event);
}
