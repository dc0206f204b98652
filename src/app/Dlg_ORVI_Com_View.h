#pragma once
// The "Protocol Viewer": the live traffic of one chosen device. The
// communication threads put their lines into the protocol log's feed; this
// window drains the feed on the GUI thread. Closing it only hides it.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QTimer>

class QComboBox;
class QPlainTextEdit;
class QPushButton;

class CDlg_ORVI_Com_View : public QDialog {
    Q_OBJECT
public:
    static constexpr int TIMER_START = 2848;   // one tick after creation
    static constexpr int START_DELAY_MS = 500;
    static constexpr int FEED_PERIOD_MS = 100;  // drain of the protocol log's feed
    static constexpr int MAX_LINES = 400;       // the text starts over empty at this many

    // deviceNames: the names of the configured devices in list order.
    explicit CDlg_ORVI_Com_View(const QStringList& deviceNames, QWidget* parent = nullptr);
    ~CDlg_ORVI_Com_View() override;

    // Appends "[<device name>] text" (an empty text gives an empty line) while the
    // window is shown and display is on.
    virtual void AddLog(const QString& text);

    // The start tick: empties the text, monitors the selected device, display on.
    void OnStartTimer();
    // The feed tick: adds the lines of the monitored device that arrived.
    void DrainFeed();

    // Shows the window and marks it shown (display itself is left as it is).
    void ShowViewer();

    QComboBox* m_cboDevice = nullptr;    // 1008
    QPushButton* m_btnClear = nullptr;   // 1000 "Display Clear"
    QPushButton* m_btnStart = nullptr;   // 1153 "Display START"
    QPushButton* m_btnStop = nullptr;    // 1154 "Display STOP"
    QPlainTextEdit* m_editLog = nullptr; // 1155

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTimer m_startTimer;
    QTimer m_feedTimer;
};

// The viewer window; null until it is first opened.
extern CDlg_ORVI_Com_View* g_pComView;
