#pragma once
// The one always-on-top pop-up that announces a motor monitor's change into a
// watch or fault state. The main frame owns it; it is created hidden, its text is
// set by the main frame's timer and shown by the pop-up's own timer within a
// second; Enter, Escape and the close box only hide it.

#include <QDialog>
#include <QString>
#include <QTimer>

class QLabel;

class CAlarmMessageBox : public QDialog {
    Q_OBJECT
public:
    static constexpr int TIMER_TEXT = 2848;        // label refresh
    static constexpr int TEXT_PERIOD_MS = 1000;
    static constexpr int WIDTH = 520;
    static constexpr int HEIGHT = 110;

    explicit CAlarmMessageBox(QWidget* parent = nullptr);

    // The text to show; the label takes it on the next tick.
    QString m_strText;

    // Sets the text and shows the pop-up (which also activates it).
    void ShowAlarm(const QString& text);

    // Tick of the refresh timer: the label takes m_strText, shown or not.
    void OnTimer();

    QLabel* Label() const { return m_label; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* m_label = nullptr;
    QTimer m_timer;
};

// The pop-up of the main frame; null while no frame exists.
extern CAlarmMessageBox* g_pAlarmBox;
