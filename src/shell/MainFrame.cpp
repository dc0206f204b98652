/*
 * Builds and runs the application's main window: menus, tool bar, status lamps, the device tree
 * dock and the MDI area holding the device views. The constructor fills the shared per-device
 * tables first, then loads the configuration, fills the tree from it, and starts the timers and
 * communication threads last, because these work on the loaded records. After that, control comes
 * in through menu actions and through frame timers, which share one map by id and one dispatcher,
 * OnTimer. Commands that change the device records take the connections down and bring them up
 * again through m_connection, which also runs the watchdog. Shutdown goes the other way: timers
 * stop before the threads are joined, so no timer can reconnect.
 */
#include "shell/MainFrame.h"

#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QWindow>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <xcb/xcb.h>

#include "app/AboutHistory.h"
#include "app/AlarmMessageBox.h"
#include "app/AppGlobals.h"
#include "app/Application.h"
#include "app/DeviceView.h"
#include "shell/ORVI_TreeView.h"
#include "app/SecuritySettings.h"
#include "app/DlgFontSize.h"
#include "app/DlgORVI_Device_Status.h"
#include "app/DlgOrviComSetting.h"
#include "shell/DeviceMoves.h"
#include "app/DlgSingleComSetting.h"
#include "app/ViewKinds.h"
#include "comm/DeviceState.h"
#include "app/DlgIP_Finder.h"
#include "app/Dlg_ORVI_Com_View.h"
#include "comm/PollTables.h"
#include "comm/ProtocolLog.h"
#include "comm/Queues.h"
#include "platform/Clock.h"
#include "platform/DialogLayer.h"
#include "settingfiles/SettingFileCommands.h"
#include "trends/MotorWaveFile.h"
#include "trends/TrendRecording.h"

namespace {

// A 16 x 16 status-bar lamp.
QPixmap MakeLamp(const QColor& color) {
    QPixmap pixmap(16, 16);
    // A new QPixmap holds undefined pixels, so it is cleared before the circle is drawn; the
    // corners then show the status bar behind it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color.darker(160), 1));
    painter.setBrush(color);
    // The circle spans 2.5 to 13.5 in both directions, which centres it in the 16 pixels and
    // leaves room for the 1 pixel outline and its smoothing.
    painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    return pixmap;
}

// A status-bar pane with a lamp and its text.
QWidget* MakeLampPane(QWidget* parent, const QString& text, QLabel** lamp) {
    // The label that shows the lamp is handed back through lamp, so the caller can change its
    // picture later. The pane owns that label; the pointer is valid only as long as the pane
    // lives.
    auto* pane = new QWidget(parent);
    auto* layout = new QHBoxLayout(pane);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(4);
    *lamp = new QLabel(pane);
    layout->addWidget(*lamp);
    layout->addWidget(new QLabel(text, pane));
    layout->addStretch();
    pane->setFixedWidth(50);
    return pane;
}

// Qt drops the window system's close request (WM_DELETE_WINDOW) for a window
// that a modal dialog blocks, so with the IP finder, Add/Remove or any message
// box open the close box of the main window would do nothing while polling goes
// on. This filter sees the request before Qt drops it and closes the frame
// itself; without a modal dialog it leaves the request to Qt.
class CloseRequestFilter : public QAbstractNativeEventFilter {
public:
    explicit CloseRequestFilter(QWidget* frame) : m_frame(frame) {}

    // Returning false passes the event on to Qt unchanged. The checks run from general to
    // specific, and the casts depend on them: the message is read as an xcb event only after the
    // event type string matched, and as a client message only after the response type did.
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t" || message == nullptr || !m_frame) return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit of response_type marks an event sent by another client rather than by the X
        // server, as close requests from a window manager are. Masking it off lets both forms
        // match: 33 (client message) arrives as 161 when sent, and 161 & 0x7f is 33 again.
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
        const auto* request = static_cast<const xcb_client_message_event_t*>(message);
        const QWindow* window = m_frame->windowHandle();
        // Format 32 means the payload is 32-bit words, which reading data32 below requires. The
        // window comparison leaves close requests for dialogs and other top-level windows to Qt.
        if (request->format != 32 || window == nullptr || request->window != window->winId()) return false;
        // The modal test comes before the atoms, so the X server is asked for them only when a
        // client message reaches the frame while a modal window is open.
        if (QGuiApplication::modalWindow() == nullptr || !InternAtoms()) return false;
        if (request->type != m_protocols || request->data.data32[0] != m_deleteWindow) return false;
        // Closed from the event loop, not from inside the window system's dispatch.
        QMetaObject::invokeMethod(
            m_frame,
            [frame = m_frame] {
                // The lambda holds a copy of the QPointer, which turns null if the frame is
                // destroyed before the queued call runs. Closing the QWindow rather than calling
                // the widget directly sends the request through the normal close path, ending in
                // closeEvent.
                if (frame && frame->windowHandle() != nullptr) frame->windowHandle()->close();
            },
            Qt::QueuedConnection);
        // The event ends here, so Qt does not handle the same request a second time.
        return true;
    }

private:
    // Looks the two atoms up at first need and keeps them, because each lookup waits for a reply
    // from the X server. Without an X11 connection it returns false and the filter lets the event
    // through.
    bool InternAtoms() {
        if (m_protocols != XCB_ATOM_NONE) return true;
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
        if (connection == nullptr) return false;
        m_protocols = InternAtom(connection, "WM_PROTOCOLS");
        m_deleteWindow = InternAtom(connection, "WM_DELETE_WINDOW");
        return m_protocols != XCB_ATOM_NONE && m_deleteWindow != XCB_ATOM_NONE;
    }

    static xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name) {
        // The 1 asks for the atom only if it already exists on the server; otherwise the reply
        // carries XCB_ATOM_NONE instead of a newly made atom.
        const xcb_intern_atom_cookie_t cookie =
            xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        // xcb hands over the reply as malloc memory that the caller must free. A failed request
        // gives null, for which free does nothing.
        std::free(reply);
        return atom;
    }

    QPointer<QWidget> m_frame;
    xcb_atom_t m_protocols = XCB_ATOM_NONE;
    xcb_atom_t m_deleteWindow = XCB_ATOM_NONE;
};

}  // namespace

// The order of the steps matters. Tables get their start values before LoadConfig can overwrite
// them, the MDI area exists before the menus connect to it, and the queues are emptied before
// ConnectAll starts anything that uses them.
CMainFrame::CMainFrame(const MainFrameOptions& options) : m_options(options) {
    // Start-up state of the shared per-device tables.
    m_nFontSize = 8;
    m_nDeviceCount = 0;
    g_nMonitorDevice = -1;
    ResetShellState(orvi::Now());

    g_pAlarmBox = new CAlarmMessageBox(this);
    g_pAlarmBox->hide();
    SetMainFrame(this);

    ApplyConstructorDefaults();
    // 54 is the same start value that MoveDeviceState gives to an added record or a slot no longer
    // in use; change both together.
    for (int& count : m_nFeederCount) count = 54;

    g_bComViewCreated = 0;
    g_bComViewVisible = 0;

    BuildPollTables();

    m_saFrequency = {"60 Hz", "50 Hz"};
    m_saTccCurve = {"Definite", "Inverse", "Thermal"};
    m_saResetType = {"electrical", "Manual", "Auto"};
    m_saEnable = {"Disable", "Enable"};
    m_saBaudrate = {"1200", "2400", "4800", "9600", "14400", "19200", "38400", "57600", "115200"};

    // Window, bars and panes.
    setWindowTitle("Hask TZR Utility");
    resize(1024, 768);
    m_mdi = new QMdiArea(this);
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdi);
    // The query is kept outside the frame and may be asked after the MDI area is gone, so it holds
    // a QPointer and then answers false.
    SetChildWindowActiveQuery([mdi = QPointer<QMdiArea>(m_mdi)] { return mdi && mdi->activeSubWindow() != nullptr; });
    connect(m_mdi, &QMdiArea::subWindowActivated, this, &CMainFrame::UpdateMenus);

    // Cascade and Tile connect straight to m_mdi, so the menus can only be built after it.
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();

    m_strConfigFile = m_options.configFile.empty() ? ConfigPathBesideExe() : m_options.configFile;
    // A failed load is reported but does not stop start-up; the window opens with whatever the
    // tables hold at that point.
    if (!LoadConfig(m_strConfigFile)) orvi::ShowMessage(QString::fromStdString(m_strConfigProblem), this);
    // Passwords and the guard word, beside the configuration file.
    SecuritySettings().Load(SecurityPathBeside(m_strConfigFile));
    LoadDeviceSettingFiles();

    CreateTreePane();
    // The tree shows the device records, so it is filled only after the configuration has been
    // loaded.
    FillDeviceTree();

    if (m_options.startTimers) {
        StartFrameTimer(TIMER_MOTOR_STATE, PERIOD_MOTOR_STATE);
        StartFrameTimer(TIMER_WAVE_SAVE, PERIOD_WAVE_SAVE);
        StartFrameTimer(TIMER_RESULT_EVENTS, PERIOD_RESULT_EVENTS);
        StartFrameTimer(TIMER_REPLY_TAGS, PERIOD_REPLY_TAGS);
        StartFrameTimer(TIMER_LOGIN_TEXT, PERIOD_LOGIN_TEXT);
        StartFrameTimer(TIMER_FEEDER_COUNT, PERIOD_FEEDER_COUNT);
    }

    ResetAllQueues();

    if (m_options.connectAtStart) {
        ConnectAll();
        StartWatchdog();
    }

    // The filter reads events as xcb structures, so it is installed only on the xcb platform, and
    // only where closing the frame is meant to end the program.
    if (m_options.endProgramOnClose && QGuiApplication::platformName() == "xcb") {
        m_closeRequests = std::make_unique<CloseRequestFilter>(this);
        // The application keeps a plain pointer and does not own the filter. The destructor must
        // therefore remove it before m_closeRequests is released.
        QCoreApplication::instance()->installNativeEventFilter(m_closeRequests.get());
    }

    SetLampsOff();

    if (m_options.startTimers) {
        StartFrameTimer(TIMER_LAMPS, PERIOD_LAMPS);
        StartFrameTimer(TIMER_IDLE, PERIOD_IDLE);
        StartFrameTimer(TIMER_TREND, PERIOD_TREND);
    }
    // No child window has been activated yet, so no signal has set the menus. This call hides the
    // Window menu and picks the About entry for the empty state.
    UpdateMenus();
}

// Tears down in dependency order: event filter, timers, child windows, alarm box, then the
// threads. StopWatchdog and DisconnectAll run here even after EndProgram, because the frame can
// also be destroyed without passing through it.
CMainFrame::~CMainFrame() {
    if (m_closeRequests) QCoreApplication::instance()->removeNativeEventFilter(m_closeRequests.get());
    // The communication threads stop writing into the viewer first.
    g_bComViewDisplay = 0;
    for (auto& [id, timer] : m_timers) timer->stop();
    // Deleting the child windows here, rather than leaving them to QObject's child clean-up, runs
    // the views' destructors while the frame's own members still exist.
    qDeleteAll(m_mdi->subWindowList());

    delete g_pAlarmBox;
    g_pAlarmBox = nullptr;

    // Every thread is joined before the frame's state goes away.
    StopWatchdog();
    DisconnectAll();
    ClearMainFrame(this);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    g_bComViewDisplay = 0;
    QMainWindow::closeEvent(event);
    // The base class decides whether the close is accepted; if it was ignored, the program keeps
    // running.
    if (event->isAccepted() && m_options.endProgramOnClose) EndProgram();
}

void CMainFrame::EndProgram() {
    // The viewer and the Status View only hide when closed, and an open modal
    // dialog (IP finder, Add/Remove) would keep its own event loop: none of them
    // may keep the program alive. The timers stop first so nothing reconnects,
    // then every communication thread and the watchdog are joined, then every
    // event loop, nested ones included, is left.
    for (auto& [id, timer] : m_timers) timer->stop();
    // The windows are only hidden, not deleted, since this may run from inside a dialog's own
    // event loop, where that dialog is still on the call stack.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != this && window->isVisible()) window->hide();
    }
    StopWatchdog();
    DisconnectAll();
    QCoreApplication::exit(0);
}

// ---- bars and panes ----

QAction* CMainFrame::AddCommand(QMenu* menu, int id, const QString& text) {
    // The action belongs to the frame, not the menu, so a command without a menu works the same
    // way. It is also entered in m_actions under its id; using an id twice would make the later
    // action replace the earlier one there.
    auto* action = new QAction(text, this);
    action->setData(id);
    if (menu != nullptr) menu->addAction(action);
    m_actions[id] = action;
    return action;
}

// Gives null for an id that AddCommand never saw. UpdateMenus uses the result without a test, so
// the ids it asks for must be created in CreateMenus.
QAction* CMainFrame::Action(int id) const {
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void CMainFrame::CreateMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    connect(AddCommand(file, ID_CONFIG_WRITE, "Config Write"), &QAction::triggered, this, &CMainFrame::OnConfigWrite);
    connect(AddCommand(file, ID_CONFIG_READ, "Config Read"), &QAction::triggered, this, &CMainFrame::OnConfigRead);
    connect(AddCommand(file, ID_FONT_SIZE_CHANGE, "Font Size Change"), &QAction::triggered, this,
            &CMainFrame::OnFontSizeChange);
    file->addSeparator();
    connect(AddCommand(file, ID_APP_EXIT, "E&xit"), &QAction::triggered, this, &QWidget::close);

    // The Device menu's dialogs join with their own screens.
    QMenu* device = menuBar()->addMenu("&Device");
    connect(AddCommand(device, ID_DEVICE_ADD_REMOVE, "Add/Remove"), &QAction::triggered, this,
            &CMainFrame::OnDeviceAddRemove);
    connect(AddCommand(device, ID_STATUS_VIEW, "Status View"), &QAction::triggered, this, &CMainFrame::OnStatusView);
    connect(AddCommand(device, ID_IP_FINDER, "IP Finder"), &QAction::triggered, this, &CMainFrame::OnIpFinder);
    // Run from the device tree's menu; not on the menu bar.
    connect(AddCommand(nullptr, ID_CONNECT_SETUP, "Connect Setup"), &QAction::triggered, this,
            &CMainFrame::OnConnectSetup);

    QMenu* view = menuBar()->addMenu("&View");
    connect(AddCommand(view, ID_COMMUNICATION_FRAME, "Communication Frame"), &QAction::triggered, this,
            &CMainFrame::OnCommunicationFrame);

    m_menuWindow = menuBar()->addMenu("&Window");
    connect(AddCommand(m_menuWindow, ID_WINDOW_NEW, "&New Window"), &QAction::triggered, this,
            &CMainFrame::OnWindowNew);
    connect(AddCommand(m_menuWindow, ID_WINDOW_CASCADE, "&Cascade"), &QAction::triggered, m_mdi,
            &QMdiArea::cascadeSubWindows);
    connect(AddCommand(m_menuWindow, ID_WINDOW_TILE_HORZ, "&Tile"), &QAction::triggered, m_mdi,
            &QMdiArea::tileSubWindows);
    // The MDI area keeps minimized windows lined up along its bottom edge by itself.
    AddCommand(m_menuWindow, ID_WINDOW_ARRANGE, "&Arrange Icons");

    QMenu* help = menuBar()->addMenu("&Help");
    connect(AddCommand(help, ID_USER_MANUAL, "User Manual"), &QAction::triggered, this, &CMainFrame::OnUserManual);
    connect(AddCommand(help, ID_ABOUT, "&About"), &QAction::triggered, this, &CMainFrame::OnAbout);
    connect(AddCommand(help, ID_APP_ABOUT, "&About..."), &QAction::triggered, this, &CMainFrame::OnAbout);
}

void CMainFrame::CreateToolBar() {
    m_toolBar = addToolBar("Standard");
    m_toolBar->setObjectName("Standard");
    // The toolbar's About button stays while the Help menu swaps its About entries.
    auto* about = new QAction(style()->standardIcon(QStyle::SP_MessageBoxQuestion), "&About...", this);
    // This action bypasses AddCommand on purpose of the lookup: Action(ID_APP_ABOUT) must find the
    // Help menu's entry, which UpdateMenus hides and shows, and not this button.
    about->setData(ID_APP_ABOUT);
    about->setToolTip("About");
    connect(about, &QAction::triggered, this, &CMainFrame::OnAbout);
    m_toolBar->addAction(about);
}

void CMainFrame::CreateStatusBar() {
    // The four pictures are drawn once and swapped on the labels afterwards, so a lamp change
    // costs no painting of a new pixmap.
    m_hBmpTxOn = MakeLamp(QColor(230, 0, 0));
    m_hBmpTxOff = MakeLamp(QColor(160, 160, 160));
    m_hBmpRxOn = MakeLamp(QColor(0, 200, 0));
    m_hBmpRxOff = MakeLamp(QColor(160, 160, 160));

    m_paneLogin = new QLabel(this);
    m_paneLogin->setFixedWidth(200);
    statusBar()->addWidget(m_paneLogin);
    statusBar()->addPermanentWidget(MakeLampPane(this, "TX", &m_lampTx));
    statusBar()->addPermanentWidget(MakeLampPane(this, "RX", &m_lampRx));
}

void CMainFrame::CreateTreePane() {
    m_wndTreeView = new CORVI_TreeView(this);
    m_dockTree = m_wndTreeView;
    m_dockTree->setAllowedAreas(Qt::AllDockWidgetAreas);
    m_dockTree->setMinimumWidth(200);
    addDockWidget(Qt::LeftDockWidgetArea, m_dockTree);
    // A dock takes a size only once it is in the window, so this follows addDockWidget. It sets
    // the starting width; the user can widen the dock but not go below the 200 minimum.
    resizeDocks({m_dockTree}, {200}, Qt::Horizontal);
}

void CMainFrame::ShowLamp(QLabel* lamp, const QPixmap& pixmap) { lamp->setPixmap(pixmap); }

void CMainFrame::ToggleTxLamp() {
    m_bTxLamp = !m_bTxLamp;
    ShowLamp(m_lampTx, m_bTxLamp ? m_hBmpTxOn : m_hBmpTxOff);
}

void CMainFrame::ToggleRxLamp() {
    m_bRxLamp = !m_bRxLamp;
    ShowLamp(m_lampRx, m_bRxLamp ? m_hBmpRxOn : m_hBmpRxOff);
}

void CMainFrame::SetLampsOff() {
    ShowLamp(m_lampTx, m_hBmpTxOff);
    ShowLamp(m_lampRx, m_hBmpRxOff);
}

void CMainFrame::SetLoginText(const QString& text) { m_paneLogin->setText(text); }
QString CMainFrame::LoginText() const { return m_paneLogin->text(); }

// ---- hooks filled by the setting files and the device tree ----

// LoadDeviceSettingFiles and the setting-file commands: settingfiles/SettingFileCommands.cpp

void CMainFrame::FillDeviceTree() {
    // The tree does not exist until CreateTreePane has run; a call before that does nothing.
    if (m_wndTreeView != nullptr) m_wndTreeView->FillDeviceTree();
}

// SaveTrendsIfDue and SaveMotorWaveFiles: MainFrameTimers.cpp

// ---- connections ----

void CMainFrame::ConnectAll() { m_connection.ConnectAll(m_Device.data(), m_nDeviceCount); }
void CMainFrame::DisconnectAll() { m_connection.DisconnectAll(); }

void CMainFrame::ConnectDevice() {
    const int device = g_nSelectDevice;
    // The limit is the table size, not the number of devices in use: the test keeps the index
    // inside m_Device, and a selection of -1 is ignored.
    if (device < 0 || device >= MAX_DEVICE) return;
    m_connection.ConnectDevice(device, m_Device[device]);
}

void CMainFrame::DisconnectDevice() {
    const int device = g_nSelectDevice;
    if (device < 0 || device >= MAX_DEVICE) return;
    m_connection.DisconnectDevice(device);
}

void CMainFrame::StartWatchdog() { m_connection.StartWatchdog(); }
void CMainFrame::StopWatchdog() { m_connection.StopWatchdog(); }

// ---- timers ----

void CMainFrame::StartFrameTimer(int id, int periodMs, bool once) {
    // The reference points into the map, so a timer created here is stored under its id at once.
    // An id seen before reuses its timer and keeps a single connection; starting a running timer
    // begins its period anew, with the new period and mode.
    QTimer*& timer = m_timers[id];
    if (timer == nullptr) {
        timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, id] { OnTimer(id); });
    }
    timer->setSingleShot(once);
    timer->start(periodMs);
}

// The timer stays in the map, stopped, ready for the next StartFrameTimer with this id. An id
// never started is ignored.
void CMainFrame::StopFrameTimer(int id) {
    const auto it = m_timers.find(id);
    if (it != m_timers.end()) it->second->stop();
}

bool CMainFrame::IsFrameTimerActive(int id) const {
    const auto it = m_timers.find(id);
    return it != m_timers.end() && it->second->isActive();
}

// Runs in the GUI thread for every frame timer. An id without a case, such as TIMER_IDLE, does
// nothing.
void CMainFrame::OnTimer(int id) {
    switch (id) {
    case TIMER_RECONNECT:
        // Reconnecting blocks this thread for the pause between the two steps, so the window does
        // not respond during it. All connections are down before the first one is opened again
        // with the current records.
        StopFrameTimer(TIMER_RECONNECT);
        DisconnectAll();
        std::this_thread::sleep_for(std::chrono::milliseconds(RECONNECT_PAUSE_MS));
        ConnectAll();
        break;
    case TIMER_LAMPS: OnLampTimer(); break;
    case TIMER_WAVE_SAVE: OnWaveSaveTimer(); break;
    case TIMER_MOTOR_STATE: OnMotorStateTimer(); break;
    case TIMER_LOGIN_TEXT: OnLoginTextTimer(); break;
    case TIMER_FEEDER_COUNT: OnFeederCountTimer(); break;
    case TIMER_TREND: SaveTrendsIfDue(); break;
    case TIMER_RESULT_EVENTS: OnResultEventTimer(); break;
    case TIMER_REPLY_TAGS: OnReplyTagTimer(); break;
    default:
        break;
    }
}

// ---- child windows ----

void CMainFrame::AddChildView(CDeviceView* view, const std::string& title, int width, int height) {
    // The view fills its window and scrolls in it when the window is smaller
    // than what the view shows.
    auto* scroller = new QScrollArea;
    scroller->setFrameShape(QFrame::NoFrame);
    // The scroll area stretches the view to fill the window, but never below the view's minimum
    // size. The setMinimumSize call further down is therefore what makes scroll bars appear.
    scroller->setWidgetResizable(true);
    scroller->setWidget(view);
    QMdiSubWindow* sub = m_mdi->addSubWindow(scroller);
    // Closing the window deletes it together with the scroll area and the view, so pointers to a
    // view must not be kept beyond that.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(QString::fromStdString(title));
    sub->resize(width, height);
    // Queued, so that UpdateMenus counts the windows after the destruction has finished and the
    // closed one has left the list. If the frame itself goes first, Qt drops the pending call.
    connect(sub, &QObject::destroyed, this, &CMainFrame::UpdateMenus, Qt::QueuedConnection);
    sub->show();
    // Laid out at the window's size, the view's content gives its minimum.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Captions are fitted before the size is read, because fitting them can change how much room
    // the content needs.
    FitButtonCaptions(view);
    view->setMinimumSize(view->ContentSize());
    m_mdi->setActiveSubWindow(sub);
    UpdateMenus();
}

// Finds the view whether it sits directly in the sub-window or inside the scroll area that
// AddChildView puts around it. Null comes back for a null window or one holding something else, so
// callers must test the result.
CDeviceView* CMainFrame::ViewOf(QMdiSubWindow* sub) {
    if (sub == nullptr) return nullptr;
    if (auto* view = qobject_cast<CDeviceView*>(sub->widget())) return view;
    auto* scroller = qobject_cast<QScrollArea*>(sub->widget());
    return scroller != nullptr ? qobject_cast<CDeviceView*>(scroller->widget()) : nullptr;
}

void CMainFrame::ActivateView(CDeviceView* view) {
    if (QMdiSubWindow* sub = ChildWindowOf(view)) m_mdi->setActiveSubWindow(sub);
}

// With at least one child window open, the Window menu and the "&About..." entry show; with none,
// the plain "&About" entry shows instead. It reads the current window list each time, so extra
// calls do no harm.
void CMainFrame::UpdateMenus() {
    const bool childOpen = !m_mdi->subWindowList().isEmpty();
    m_menuWindow->menuAction()->setVisible(childOpen);
    Action(ID_ABOUT)->setVisible(!childOpen);
    Action(ID_APP_ABOUT)->setVisible(childOpen);
}

void CMainFrame::OnWindowNew() {
    // Another window on the active child's view kind, for the selected device.
    QMdiSubWindow* active = m_mdi->activeSubWindow();
    CDeviceView* view = ViewOf(active);
    if (view == nullptr) return;
    // The factory for a view kind can be empty, and it can also return null; in either case no
    // window is opened.
    const ViewFactory& factory = GetViewFactory(view->m_nViewKind);
    if (!factory) return;
    CDeviceView* copy = factory();
    if (copy == nullptr) return;
    // The new window takes title and size from the active one; a 600 x 400 window gets a second
    // one of 600 x 400.
    AddChildView(copy, active->windowTitle().toStdString(), active->width(), active->height());
}

// ---- File menu ----

namespace {

// The "DB Write" (save) or "DB Open" dialog of a configuration file, starting in
// the current directory.
std::optional<QString> AskConfigPath(bool save, QWidget* parent) {
    return orvi::AskFileInCurrentFolder(save, save ? "DB Write" : "DB Open", "ini", save, parent);
}

}  // namespace

void CMainFrame::OnConfigWrite() {
    const std::optional<QString> path = AskConfigPath(true, this);
    // A cancelled dialog gives no value; an empty path is treated the same way, and the current
    // configuration path stays as it was.
    if (!path || path->isEmpty()) return;
    // The chosen file becomes the current configuration: later saves after a font, device or
    // connection change go to it as well.
    m_strConfigFile = path->toStdString();
    if (!SaveConfig(m_strConfigFile)) orvi::ShowMessage("Create a file fails", this);
}

void CMainFrame::OnConfigRead() {
    const std::optional<QString> path = AskConfigPath(false, this);
    if (!path || path->isEmpty()) return;
    m_strConfigFile = path->toStdString();
    if (!LoadConfig(m_strConfigFile)) orvi::ShowMessage(QString::fromStdString(m_strConfigProblem), this);
    FillDeviceTree();
    // Reconnecting is left to a single-shot timer, so this command returns first. Reading another
    // file before it fires restarts the wait, giving one reconnect instead of two.
    StartFrameTimer(TIMER_RECONNECT, PERIOD_RECONNECT, true);
}

void CMainFrame::OnFontSizeChange() {
    if (m_nFontSize < 5) m_nFontSize = 5;
    CDlgFontSize dlg(this);
    dlg.m_nSize = m_nFontSize;
    if (dlg.exec() != QDialog::Accepted) return;
    m_nFontSize = dlg.m_nSize;
    if (!SaveConfig(m_strConfigFile)) orvi::ShowMessage("Create a file fails", this);
}

// ---- Device menu ----

void CMainFrame::OnDeviceAddRemove() {
    // Taken before the dialog opens, because the dialog works on this frame's records and the
    // count may differ once it returns.
    const int oldCount = m_nDeviceCount;
    CDlgOrviComSetting dlg(*this, this);
    if (dlg.exec() != QDialog::Accepted) return;
    // ApplyDeviceMoves needs every device disconnected, since it moves state and files that the
    // communication threads use. The order is disconnect, move, refill the tree, save, then
    // connect with the new records.
    DisconnectAll();
    ApplyDeviceMoves({m_nDeviceCount, m_nFeederCount, &TrendRecorder(), this, m_mdi}, dlg.DeviceOrigins(),
                     oldCount);  // state follows moved records
    FillDeviceTree();
    if (!SaveConfig(m_strConfigFile)) orvi::ShowMessage("Create a file fails", this);
    std::this_thread::sleep_for(std::chrono::milliseconds(RECONNECT_PAUSE_MS));
    ConnectAll();
}

void CMainFrame::OnConnectSetup() {
    // The clamp turns a selection outside the table into a valid index, so the reference is good
    // even with nothing selected. Accepted settings are saved, but no connection is restarted
    // here.
    DeviceRecord& record = m_Device[static_cast<size_t>(ClampDeviceIndex(g_nSelectDevice))];
    if (!EditConnectionSettings(record, this)) return;
    if (!SaveConfig(m_strConfigFile)) orvi::ShowMessage("Create a file fails", this);
}

void CMainFrame::OnStatusView() { ShowDeviceStatusView(*this, this); }

void CMainFrame::OnIpFinder() {
    CDlgIP_Finder dlg(this);
    dlg.exec();
}

// ---- View and Help menus ----

CDlg_ORVI_Com_View* CMainFrame::ComView() const { return g_pComView; }

void CMainFrame::OnCommunicationFrame() {
    // The viewer is created at first use and kept; later calls only show it again.
    if (g_pComView == nullptr) {
        QStringList names;
        // The count is limited to 0 through MAX_DEVICE before it indexes the table; a count of -1
        // gives 0 and an empty name list.
        const int count = std::min(std::max(m_nDeviceCount, 0), MAX_DEVICE);
        for (int i = 0; i < count; ++i) names << QString::fromStdString(ShownDeviceName(m_Device[i]));
        g_pComView = new CDlg_ORVI_Com_View(names, this);
        g_bComViewCreated = 1;
    }
    g_pComView->ShowViewer();
}

void CMainFrame::OnUserManual() {
    // Opened by the desktop's handler for its type; a missing file shows nothing.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::current().absoluteFilePath("UserManual.pdf")));
}

void CMainFrame::OnAbout() {
    CAboutHistory about(this);
    about.exec();
}

// Hands out the choice texts filled in the constructor as one bundle, so the receiver needs no
// access to the frame's members.
MotorSettingLists CMainFrame::MotorLists() const {
    MotorSettingLists lists;
    lists.frequency = m_saFrequency;
    lists.tcc = m_saTccCurve;
    lists.resetType = m_saResetType;
    lists.enable = m_saEnable;
    lists.baudrate = m_saBaudrate;
    return lists;
}
