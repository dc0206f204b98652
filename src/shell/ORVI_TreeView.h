#pragma once
// The device tree: the docking pane "Tree" with one node per configured device
// and the screens of that device as its children. Selecting an item selects its
// device (g_nSelectDevice); double-clicking opens or activates the item's view;
// right-clicking a device node shows the context menu of the device's model,
// whose commands act on the selected device. Item texts are coloured by the
// connection state, and for the motor monitors by the alarm and watch states,
// which blink every 3 s.
//
// The device of any item is the 1-based number at the start of its root's text;
// nothing else is stored in the items.

#include <QDockWidget>
#include <QIcon>
#include <QTimer>
#include <QTreeWidget>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>

#include "comm/Defs.h"
#include "comm/Queues.h"

class CMainFrame;
class CTreeHost;
class CORVI_TreeView;
class QMenu;
class QToolBar;

// 0 while the alarm and watch colours are shown, 1 while they are hidden;
// flipped every 3 s by the tree's timer.
extern int g_bBlink;

// Colours of the item texts.
inline constexpr QRgb TREE_ONLINE = qRgb(0, 128, 64);
inline constexpr QRgb TREE_OFFLINE = qRgb(255, 0, 0);
inline constexpr QRgb TREE_NEVER = qRgb(0, 0, 0);
inline constexpr QRgb TREE_ALARM = qRgb(255, 0, 128);
inline constexpr QRgb TREE_SELECTED_FEEDER = qRgb(0, 128, 255);

// The register a meter takes the guard word in before protected commands.
constexpr uint16_t GUARD_REGISTER = 121;

// The tree control: draws each item in the colour of its device's state.
class CViewTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit CViewTree(CORVI_TreeView* pane);

    // The colour an item's text is drawn in now; invalid for the default colour.
    QColor ItemTextColor(const QTreeWidgetItem* item) const;

    QTreeWidgetItem* ItemOfIndex(const QModelIndex& index) const { return itemFromIndex(index); }

    // Device index of the device node drawn last.
    mutable int m_nDrawDevice = 0;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    CORVI_TreeView* m_pane;
};

class CORVI_TreeView : public QDockWidget {
    Q_OBJECT
public:
    // Context menus of the tree, by device model.
    enum : int {
        MENU_MOTOR = 204,  // motor monitors and every type without a menu of its own
        MENU_3500 = 209,
        MENU_3100 = 210,
        MENU_3512 = 211,
        MENU_3600 = 212,
    };

    // Commands of the context menus.
    enum : int {
        ID_TREE_TOOLBAR_BUTTON = 135,
        ID_CONNECT = 32777,
        ID_DISCONNECT = 32778,
        ID_CONNECT_SETUP = 32779,
        ID_RESET_3500 = 32790,
        ID_ROMSAVE_3500 = 32791,
        ID_LOGIN = 32794,
        ID_LOGOFF = 32795,
        ID_CHANGE_PASSWORD = 32796,
        ID_SYSTEM_INFO = 32801,
        ID_SD_READ_3500 = 32805,
        ID_DEMAND_CLEAR_3500 = 32809,
        ID_DO_ON = 32811,
        ID_DO_OFF = 32812,
        ID_ADMIN_LOGIN = 32813,
        ID_WRITE_CSV_3500 = 32821,
        ID_READ_CSV_3500 = 32822,
        ID_READ_MOTOR_FILE = 32823,
        ID_WRITE_MOTOR_FILE = 32824,
        ID_RESET_3100 = 32826,
        ID_ROMSAVE_3100 = 32827,
        ID_SD_SAVE_3100 = 32828,
        ID_SD_READ_3100 = 32829,
        ID_WH_CLEAR_3100 = 32830,
        ID_EVENT_CLEAR_3100 = 32831,
        ID_LED_ON = 32838,
        ID_LED_OFF = 32839,
        ID_READ_CSV_3100 = 32840,
        ID_WRITE_CSV_3100 = 32841,
        ID_SD_SAVE_3500 = 32844,
        ID_SD_SAVE_3512 = 32845,
        ID_WH_CLEAR_3512 = 32846,
        ID_WH_CLEAR_3500 = 32847,
        ID_EVENT_CLEAR_3500 = 32848,
        ID_EVENT_CLEAR_3512 = 32849,
        ID_DO_RESET_3600 = 32850,
        ID_WH_RESET_3600 = 32851,
        ID_HW_RESET_3600 = 32852,
        ID_EVENT_RESET_3600 = 32854,
        ID_DB_RESET_3600 = 32855,
        ID_DB_SAVE_3600 = 32858,
        ID_TF_SAVE_3600 = 32859,
        ID_DEMAND_RESET_3600 = 32860,
        ID_READ_CSV_3600 = 32861,
        ID_WRITE_CSV_3600 = 32862,
    };

    static constexpr int TIMER_BLINK = 100;
    static constexpr int BLINK_PERIOD_MS = 3000;

    explicit CORVI_TreeView(CTreeHost* host);

    CViewTree* m_wndDeviceTree = nullptr;        // 101
    QToolBar* m_wndTreeToolBar = nullptr;        // 169
    QTreeWidgetItem* m_hFirstDeviceItem = nullptr;  // root of device 1

    // Rebuilds the whole tree from the frame's device list and feeder counts.
    void FillDeviceTree();
    // Adds the node of one device (nothing for an unknown type).
    void AddDeviceNode(int device, int type);
    // How often the tree was rebuilt.
    int FillCount() const { return m_nFillCount; }

    // Feeder items a device node shows for a feeder count.
    static int FeederItemCount(int type, int feederCount);
    // The number before the first blank of an item text; 0 when there is none.
    static int NumberBeforeBlank(const QString& text);

    // The device index of an item (from its root's number); -1 for none.
    int DeviceOfItem(const QTreeWidgetItem* item) const;
    // The root of a device index; null when it has none.
    QTreeWidgetItem* DeviceRoot(int device) const;
    // A child of an item by its text (direct children only); null when missing.
    static QTreeWidgetItem* ChildByText(QTreeWidgetItem* parent, const QString& text);

    // Handlers.
    void OnSelChanged(QTreeWidgetItem* item);
    void OnDblClk(QTreeWidgetItem* item);
    // Right-click at a screen point (fromMouse: selects the item there first);
    // pops up the device's menu when the selected item is a device node and
    // returns its menu id, else 0.
    int OnContextMenu(const QPoint& globalPos, bool fromMouse);
    void OnTimer();

    // The context menu of a menu id (null for an unknown id).
    QMenu* ContextMenu(int menuId) const;
    // Runs a command of the context menus.
    void OnCommand(int id);

    // Commands.
    void OnConnect();
    void OnDisconnect();
    void OnConnectSetup();
    void OnSystemInfo();
    void OnAdminLogin();
    enum class PasswordResult { Accepted, Refused, Cancelled };
    PasswordResult AskCommandPassword();
    void OnSettingFile(int id);

    // The guard write that goes before a guarded command.
    static RequestRecord MakeGuardWrite();
    // A one-register command request with its value in the first data word.
    static RequestRecord MakeCommand(uint16_t command, uint16_t reg, uint16_t value, uint16_t event);

private:
    struct MeterCommand;
    static const MeterCommand* FindMeterCommand(int id);
    void RunMeterCommand(const MeterCommand& command);
    void RunMotorCommand(int id);
    struct MenuEntry;
    static std::span<const MenuEntry> MenuEntries();
    void BuildMenus();
    QMenu* BuildMenu(int menuId);

    CTreeHost* m_pHost;
    std::array<QIcon, 6> m_images;  // by image index, made once
    QTimer m_blinkTimer;
    std::map<int, QMenu*> m_menus;
    int m_nFillCount = 0;
};
