/*
 * Shows the traffic lines of one selected device in a window that stays alive when closed. A
 * periodic timer takes the lines waiting in the feed, DrainFeed keeps those of the monitored
 * device, and AddLog writes them if the window is marked shown and display is on. Both conditions
 * are global flags, set by the buttons, the start timer, ShowViewer and closeEvent.
 */
#include "app/Dlg_ORVI_Com_View.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include "app/DialogExchange.h"
#include "comm/ProtocolLog.h"

CDlg_ORVI_Com_View* g_pComView = nullptr;

CDlg_ORVI_Com_View::CDlg_ORVI_Com_View(const QStringList& deviceNames, QWidget* parent)
    : QDialog(parent, Qt::Window) {
    setWindowTitle("Protocol Viewer");
    setModal(false);

    auto* label = new QLabel("Device Name", this);
    m_cboDevice = new QComboBox(this);
    m_cboDevice->setObjectName("IDC_COMBO_DEVICE");
    m_cboDevice->addItems(deviceNames);
    m_btnClear = new QPushButton("Display Clear", this);
    m_btnStart = new QPushButton("Display START", this);
    m_btnStop = new QPushButton("Display STOP", this);
    for (QPushButton* b : {m_btnClear, m_btnStart, m_btnStop}) b->setAutoDefault(false);
    m_editLog = new QPlainTextEdit(this);
    m_editLog->setObjectName("IDC_EDIT_LOG");
    m_editLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_editLog->setFont(QFont("Monospace"));

    auto* top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(m_cboDevice, 1);
    top->addWidget(m_btnClear);
    top->addWidget(m_btnStart);
    top->addWidget(m_btnStop);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_editLog, 1);
    resize(640, 480);

    connect(m_btnClear, &QPushButton::clicked, m_editLog, &QPlainTextEdit::clear);
    connect(m_btnStart, &QPushButton::clicked, this, [] { g_bComViewDisplay = 1; });
    connect(m_btnStop, &QPushButton::clicked, this, [] { g_bComViewDisplay = 0; });
    // The list position is the device number that DrainFeed compares with, so the names must be in
    // device order.
    connect(m_cboDevice, &QComboBox::currentIndexChanged, this, [](int index) { g_nMonitorDevice = index; });

    if (m_cboDevice->count() > 0) m_cboDevice->setCurrentIndex(0);

    m_startTimer.setSingleShot(true);
    m_startTimer.setInterval(START_DELAY_MS);
    connect(&m_startTimer, &QTimer::timeout, this, &CDlg_ORVI_Com_View::OnStartTimer);
    m_startTimer.start();

    m_feedTimer.setInterval(FEED_PERIOD_MS);
    connect(&m_feedTimer, &QTimer::timeout, this, &CDlg_ORVI_Com_View::DrainFeed);
    m_feedTimer.start();
}

// Resets the flags along with the pointer, which is cleared only if it still refers to this
// window.
CDlg_ORVI_Com_View::~CDlg_ORVI_Com_View() {
    g_bComViewVisible = 0;
    g_bComViewDisplay = 0;
    g_bComViewCreated = 0;
    if (g_pComView == this) g_pComView = nullptr;
}

// Display goes on only after the old text is gone and the selected device is the monitored one.
void CDlg_ORVI_Com_View::OnStartTimer() {
    m_startTimer.stop();
    m_editLog->clear();
    g_nMonitorDevice = m_cboDevice->currentIndex();
    g_bComViewDisplay = 1;
}

void CDlg_ORVI_Com_View::DrainFeed() {
    const int monitored = g_nMonitorDevice.load();
    // Takes the lines of all devices and drops the others, also while AddLog refuses text, so
    // lines from a hidden or stopped period are not shown later.
    for (const ViewerLine& line : DrainViewerLines()) {
        if (line.device == monitored) AddLog(QString::fromStdString(line.text));
    }
}

// The text is emptied before the entry that would exceed the limit: 400 written lines give a
// blockCount of 401, so the next entry starts a fresh text.
void CDlg_ORVI_Com_View::AddLog(const QString& text) {
    if (g_bComViewDisplay.load() != 1 || g_bComViewVisible.load() != 1) return;
    // Every entry ends its line, so the last line is the empty one new entries go
    // into, and blockCount() - 1 counts the lines written.
    if (m_editLog->blockCount() - 1 >= MAX_LINES) m_editLog->clear();
    const QString entry =
        text.isEmpty() ? QStringLiteral("\n") : QStringLiteral("[%1] %2\n").arg(m_cboDevice->currentText(), text);
    // textCursor returns a copy, so the insertion point is independent of where the user clicked;
    // setTextCursor then moves the visible cursor there and drops any selection.
    QTextCursor cursor = m_editLog->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.movePosition(QTextCursor::StartOfBlock);
    cursor.insertText(entry);
    m_editLog->setTextCursor(cursor);
}

void CDlg_ORVI_Com_View::ShowViewer() {
    show();
    raise();
    activateWindow();
    g_bComViewVisible = 1;
}

// Ignoring the event keeps the window, its text and its timers. The display flag is untouched, so
// ShowViewer resumes the output if it was on.
void CDlg_ORVI_Com_View::closeEvent(QCloseEvent* event) {
    event->ignore();
    hide();
    g_bComViewVisible = 0;
}

void CDlg_ORVI_Com_View::keyPressEvent(QKeyEvent* event) {
    if (!orvi::TakeDialogEndKey(event)) QDialog::keyPressEvent(event);
}
