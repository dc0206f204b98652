#pragma once
// The program's main window: an MDI frame with the menus, the "Standard"
// toolbar, the status bar with the login text and the TX/RX lamps, and the
// docking device tree. It owns the device list and the connections of the
// devices; its creation loads the configuration, prepares the queues, connects
// every device, starts the reconnect watchdog and the frame's timers.

#include <QMainWindow>
#include <QPixmap>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QAbstractNativeEventFilter;

#include "app/DeviceList.h"
#include "app/MainFrameAccess.h"
#include "comm/ConnectionControl.h"
#include "comm/Defs.h"
#include "settingfiles/MeterSettingFiles.h"
#include "settingfiles/MotorSettingFile.h"
#include "shell/TreeHost.h"

class CDeviceView;
class CORVI_TreeView;
class CDlg_ORVI_Com_View;
class QAction;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTimer;
class QToolBar;
namespace orvi {
class TrendRecorder;
}

struct MainFrameOptions {
    std::string configFile;     // empty: "TZR_Config.ini" beside the executable
    bool connectAtStart = true;  // connect every device and start the watchdog
    bool startTimers = true;     // start the frame's timers
    // Closing the window ends the program: every thread joined, the event loops
    // left. The program's own frame sets it; frames made by tests do not.
    bool endProgramOnClose = false;
};

// Command ids of the menus and the toolbar.
enum : int {
    ID_DEVICE_ADD_REMOVE = 32773,
    ID_CONNECT_SETUP = 32779,  // the device tree's "Connect Setup"
    ID_COMMUNICATION_FRAME = 32781,
    ID_STATUS_VIEW = 32797,
    ID_FONT_SIZE_CHANGE = 32816,
    ID_CONFIG_WRITE = 32817,
    ID_CONFIG_READ = 32818,
    ID_ABOUT = 32825,
    ID_IP_FINDER = 32843,
    ID_USER_MANUAL = 32864,
    ID_WINDOW_NEW = 57648,
    ID_WINDOW_ARRANGE = 57649,
    ID_WINDOW_CASCADE = 57650,
    ID_WINDOW_TILE_HORZ = 57651,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
};

// Timers of the main frame and their periods (ms).
enum : int {
    TIMER_LAMPS = 9312,           // TX and RX lamps of the selected device
    TIMER_WAVE_SAVE = 21001,      // motor waveform save trigger
    TIMER_RECONNECT = 21005,      // once: reconnect all devices after Config Read
    TIMER_MOTOR_STATE = 21101,    // motor monitor states and the alarm pop-up
    TIMER_LOGIN_TEXT = 21201,     // login text of the selected device
    TIMER_FEEDER_COUNT = 21301,   // feeder counts of the meters
    TIMER_TREND = 21401,          // trend trigger
    TIMER_RESULT_EVENTS = 22001,  // result events
    TIMER_REPLY_TAGS = 22002,     // reply tags
    TIMER_IDLE = 23301,           // runs, does nothing
};
enum : int {
    PERIOD_LAMPS = 300,
    PERIOD_WAVE_SAVE = 500,
    PERIOD_RECONNECT = 500,
    PERIOD_MOTOR_STATE = 1000,
    PERIOD_LOGIN_TEXT = 1000,
    PERIOD_FEEDER_COUNT = 3000,
    PERIOD_TREND = 3000,
    PERIOD_RESULT_EVENTS = 500,
    PERIOD_REPLY_TAGS = 500,
    PERIOD_IDLE = 10000,
};
constexpr int RECONNECT_PAUSE_MS = 500;  // between disconnect all and connect all

// Watch states of a motor monitor: bits 4 to 7 of its register 160.
enum : int {
    WATCH_NONE = 0,
    WATCH_LINE = 2,
    WATCH_LOAD = 3,
    WATCH_ELEC_FAULT = 4,
    WATCH_MECH_FAULT = 5,
    WATCH_ELEC_MECH_FAULT = 6,
};

class CMainFrame : public QMainWindow, public CDeviceList, public CTreeHost, public MainFrameAccess {
    Q_OBJECT
public:
    explicit CMainFrame(const MainFrameOptions& options = {});
    ~CMainFrame() override;

    // What the views read of the frame, and their way to open another view.
    int FontSize() const override { return m_nFontSize; }
    DeviceRecord Device(int device) const override { return m_Device[ClampDeviceIndex(device)]; }
    std::string ConfigFile() const override { return m_strConfigFile; }
    CDeviceView* OpenView(int kind, int deviceNumber) override;

    // Feeder count of every meter (54 at start).
    int m_nFeederCount[MAX_DEVICE];

    // Choice texts read by the motor-monitor setting file.
    std::vector<std::string> m_saFrequency;
    std::vector<std::string> m_saTccCurve;
    std::vector<std::string> m_saResetType;
    std::vector<std::string> m_saEnable;
    std::vector<std::string> m_saBaudrate;

    // Phase of the blinking lamps (1 = lit).
    int m_bTxLamp = 0;
    int m_bRxLamp = 0;

    // Connections of the devices.
    void ConnectAll();
    void DisconnectAll();
    void ConnectDevice() override;     // the selected device
    void DisconnectDevice() override;  // the selected device
    void StartWatchdog();
    void StopWatchdog();
    CConnectionControl& Connections() { return m_connection; }

    // Loads the CSV setting file of every meter whose record asks for it.
    void LoadDeviceSettingFiles();
    // Meter setting files (CSV): the readers fill the device's register image,
    // the saves ask for a file and write the selected device's settings. A file
    // that cannot be created shows "Create a file fails".
    void ReadSettingFile3500(const std::string& path, int device);
    void ReadSettingFile3100(const std::string& path, int device);
    void ReadSettingFile3600(const std::string& path, int device);
    void SaveSettingFile3500() override;
    void SaveSettingFile3100() override;
    void SaveSettingFile3600() override;
    // Scratch records of the setting files, one set for all devices.
    orvi::CMeterSettingFiles m_csvFiles;
    // Rebuilds the device tree from the list.
    void FillDeviceTree();
    CORVI_TreeView* TreeView() const { return m_wndTreeView; }

    // What the tree asks of its host.
    const CDeviceList& DeviceList() const override { return *this; }
    int FeederCount(int device) const override { return m_nFeederCount[ClampDeviceIndex(device)]; }
    orvi::CMeterSettingFiles& MeterSettingFiles() override { return m_csvFiles; }
    MotorSettingLists MotorLists() const override;
    CMainFrame* Frame() override { return this; }
    QWidget* HostWidget() override { return this; }

    // Takes the trend samples that are due and hands them to the trend
    // recorder's worker; shows the file-write failures said since the last tick.
    void SaveTrendsIfDue();
    orvi::TrendRecorder& TrendRecorder();
    // Writes the motor waveform files of a device, stamped with time.
    void SaveMotorWaveFiles(int device, std::chrono::system_clock::time_point time);

    // Lamps in the status bar.
    void ToggleTxLamp();
    void ToggleRxLamp();
    void SetLampsOff();
    // Whether a lamp shows its lit bitmap now.
    bool TxLampLit() const;
    bool RxLampLit() const;
    // Text of status-bar pane 0 (login state of the selected device).
    void SetLoginText(const QString& text);
    QString LoginText() const;

    // A tick of one of the frame's timers.
    void OnTimer(int id);
    // The work of the timers, one tick per call.
    void OnLampTimer();
    void OnResultEventTimer();
    void OnReplyTagTimer();
    void OnMotorStateTimer();
    void OnLoginTextTimer();
    void OnFeederCountTimer();
    void OnWaveSaveTimer();
    void StartFrameTimer(int id, int periodMs, bool once = false);
    void StopFrameTimer(int id);
    bool IsFrameTimerActive(int id) const;

    // Child windows.
    QMdiArea* MdiArea() const { return m_mdi; }
    // Puts a new view into a child window of that caption and size, and
    // activates it.
    void AddChildView(CDeviceView* view, const std::string& title, int width, int height);
    // The caption of the last view opened with one: views opened from other
    // views get it too.
    std::string m_strChildTitle;
    // The view a child window shows (null for none).
    static CDeviceView* ViewOf(QMdiSubWindow* sub);
    // Brings the child window of an open view to the front.
    void ActivateView(CDeviceView* view);

    QAction* Action(int id) const;
    QMenu* WindowMenu() const { return m_menuWindow; }
    QDockWidget* TreeDock() const { return m_dockTree; }
    QToolBar* StandardToolBar() const { return m_toolBar; }
    CDlg_ORVI_Com_View* ComView() const;

public slots:
    void OnConfigWrite();
    void OnConfigRead();
    void OnFontSizeChange();
    void OnDeviceAddRemove();
    // Connection settings of the selected device; saved, not reconnected.
    void OnConnectSetup() override;
    void OnStatusView();
    void OnIpFinder();
    void OnCommunicationFrame();
    void OnUserManual();
    void OnAbout();
    void OnWindowNew();
    void UpdateMenus();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The end of the program when its window closes (File > Exit or the close
    // box), whatever else is open.
    void EndProgram();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void CreateTreePane();
    QAction* AddCommand(QMenu* menu, int id, const QString& text);
    void ShowLamp(QLabel* lamp, const QPixmap& pixmap);

    MainFrameOptions m_options;
    CConnectionControl m_connection;

    QMdiArea* m_mdi = nullptr;
    QMenu* m_menuWindow = nullptr;
    QToolBar* m_toolBar = nullptr;
    QDockWidget* m_dockTree = nullptr;
    CORVI_TreeView* m_wndTreeView = nullptr;  // the same pane as m_dockTree
    QLabel* m_paneLogin = nullptr;
    QLabel* m_lampTx = nullptr;
    QLabel* m_lampRx = nullptr;
    std::map<int, QAction*> m_actions;
    std::map<int, QTimer*> m_timers;
    std::unique_ptr<orvi::TrendRecorder> m_trendRecorder;  // joined when the frame goes
    // Follows the window system's close request while a modal dialog is open.
    std::unique_ptr<QAbstractNativeEventFilter> m_closeRequests;

    QPixmap m_hBmpTxOn, m_hBmpTxOff, m_hBmpRxOn, m_hBmpRxOff;
};
