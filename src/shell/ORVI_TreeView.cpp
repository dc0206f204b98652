/*
 * Builds and runs the docking device tree. A device's top-level label starts with its one-based
 * number, and the handlers recover the device from that text instead of from data stored in the
 * item. Picking an item sets g_nSelectDevice, which the menu commands use to choose a request
 * queue. A double click maps device type and item text to a view kind and opens that view. Menu
 * clicks go through OnCommand, which finds the table row by id and runs its handler. Text colours
 * are worked out while painting from shared device state, and a timer repaints for the blink.
 */
#include "shell/ORVI_TreeView.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QVBoxLayout>
#include <cstring>

#include "app/AppGlobals.h"
#include "app/Application.h"
#include "app/DLG_ORVI_5200_SYSTEM_INFO.h"
#include "app/DlgLoginAdmin.h"
#include "app/DlgPassword.h"
#include "app/DeviceList.h"
#include "app/SecuritySettings.h"
#include "app/SettingRequests.h"
#include "app/ViewKinds.h"
#include "comm/DeviceState.h"
#include "comm/GuardWord.h"
#include "platform/DialogLayer.h"
#include "settingfiles/MotorSettingFile.h"
#include "settingfiles/MotorSettingFileCommands.h"
#include "settingfiles/SettingFileCommands.h"
#include "shell/TreeHost.h"

// Blink phase of the tree, flipped by CORVI_TreeView::OnTimer and read while painting. In phase 0
// the Alarm and Status rows take their own colour.
int g_bBlink = 0;

namespace {

// This text is a label and a key at once: selection and double click recognise the folder by it,
// and it is also the second word of the numbered items such as "7 Feeder". A change here must keep
// the text built in AddDeviceNode in step.
const QString FEEDER_FOLDER = QStringLiteral("Feeder");
const QString INPUT_STATUS = QStringLiteral("Input Status");

// Image indexes of the items.
enum : int { IMG_DEVICE = 0, IMG_STATUS = 1, IMG_SETUP = 2, IMG_TREND = 3, IMG_EVENT = 4, IMG_ALARM = 5 };

// The style's standard icon of each image index.
constexpr QStyle::StandardPixmap TREE_IMAGES[] = {
    QStyle::SP_DirIcon,                  // IMG_DEVICE
    QStyle::SP_FileIcon,                 // IMG_STATUS
    QStyle::SP_FileDialogDetailedView,   // IMG_SETUP
    QStyle::SP_FileDialogContentsView,   // IMG_TREND
    QStyle::SP_FileDialogInfoView,       // IMG_EVENT
    QStyle::SP_MessageBoxWarning,        // IMG_ALARM
};

// A 16-bit value laid out in wire order (high byte first) in memory.
uint16_t WireWord(uint16_t value) {
    // For 0x1234 the bytes in memory become 12 34 on any host; on a little-endian one the returned
    // word therefore reads as 0x3412. Going through memory keeps the code free of a test for the
    // host's byte order.
    const uint8_t bytes[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value & 0xFF)};
    uint16_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

using TV = CORVI_TreeView;

// Draws each item's text in the colour the tree gives it.
class TreeItemDelegate : public QStyledItemDelegate {
public:
    explicit TreeItemDelegate(CViewTree* tree) : QStyledItemDelegate(tree), m_tree(tree) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        // The base call fills the palette from the model first, so the colour has to be set after
        // it or it would be overwritten.
        QStyledItemDelegate::initStyleOption(option, index);
        const QColor color = m_tree->ItemTextColor(m_tree->ItemOfIndex(index));
        if (color.isValid()) option->palette.setColor(QPalette::Text, color);
    }

private:
    CViewTree* m_tree;
};

// A device node is level 0, its children such as "Setup" or the Feeder folder are level 1, and the
// items inside the folder are level 2. The item must not be null.
int Level(const QTreeWidgetItem* item) {
    int level = 0;
    for (const QTreeWidgetItem* p = item->parent(); p != nullptr; p = p->parent()) ++level;
    return level;
}

const QTreeWidgetItem* RootOf(const QTreeWidgetItem* item) {
    while (item->parent() != nullptr) item = item->parent();
    return item;
}

}  // namespace

// ---- the tree control ----

CViewTree::CViewTree(CORVI_TreeView* pane) : QTreeWidget(pane), m_pane(pane) {
    setObjectName("IDC_DEVICE_TREE");
    setColumnCount(1);
    header()->hide();
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // This opens and closes device nodes and the Feeder folder; OnDblClk returns early for both,
    // so a double click on them opens no view.
    setExpandsOnDoubleClick(true);
    // setItemDelegate does not take ownership, so the delegate is made a child of the tree and is
    // deleted with it.
    setItemDelegate(new TreeItemDelegate(this));
}

// Nothing is stored in the items, so a repaint is enough to show a changed state. An invalid
// colour means that the item keeps the normal text colour.
QColor CViewTree::ItemTextColor(const QTreeWidgetItem* item) const {
    if (item == nullptr) return {};
    const int level = Level(item);
    // Children take the device of their own root.
    const int device = ClampDeviceIndex(CORVI_TreeView::NumberBeforeBlank(RootOf(item)->text(0)) - 1);
    const QString text = item->text(0);
    switch (level) {
    case 0:
        m_nDrawDevice = device;
        // A relaxed load is enough here: a colour that lags behind the connection is put right by
        // the next repaint of the blink timer.
        switch (g_nConnectState[device].load(std::memory_order_relaxed)) {
        case CONN_ONLINE: return QColor(TREE_ONLINE);
        case CONN_OFFLINE: return QColor(TREE_OFFLINE);
        default: return QColor(TREE_NEVER);
        }
    case 1:
        // In this phase the level-1 rows fall back to the normal text colour. An active alarm thus
        // alternates between TREE_ALARM and the normal colour with each tick of the timer.
        if (g_bBlink != 0) return {};
        // The match is on the exact label. AddDeviceNode gives "Alarm" and "Status" to the 5000
        // and 5200 types; the meters have "Status All" instead, which gets no colour here.
        if (text == "Alarm") return QColor(g_bAlarm[device] == 1 ? TREE_ALARM : TREE_NEVER);
        if (text == "Status") {
            const int watch = g_nWatchState[device];
            return QColor(watch >= 2 && watch <= 5 ? TREE_ALARM : TREE_NEVER);
        }
        return {};
    case 2:
        // "7 Feeder" gives 7 and is coloured when feeder 7 was chosen last. "Input Status" gives
        // 0, so it takes the colour while the selected feeder is 0, the value a double click on it
        // stores.
        if (CORVI_TreeView::NumberBeforeBlank(text) == g_wSelectFeeder[device]) return QColor(TREE_SELECTED_FEEDER);
        return {};
    default:
        return {};
    }
}

void CViewTree::contextMenuEvent(QContextMenuEvent* event) {
    // A menu opened from the keyboard has no meaningful mouse position, so the pane is told not to
    // look for an item under the point and uses the current one.
    m_pane->OnContextMenu(event->globalPos(), event->reason() != QContextMenuEvent::Keyboard);
    event->accept();
}

// ---- the pane ----

CORVI_TreeView::CORVI_TreeView(CTreeHost* host) : QDockWidget("Tree", host->HostWidget()), m_pHost(host) {
    // Device 0 counts as selected until an item is picked, which gives the commands a valid index
    // from the start.
    g_nSelectDevice = 0;
    setObjectName("Tree");

    // The index is the IMG_ value of an item, so TREE_IMAGES must keep the order of that enum and
    // have an entry for each element of m_images.
    for (size_t i = 0; i < m_images.size(); ++i) m_images[i] = style()->standardIcon(TREE_IMAGES[i]);

    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(1, 0, 1, 1);
    layout->setSpacing(1);

    m_wndTreeToolBar = new QToolBar(body);
    m_wndTreeToolBar->setIconSize(QSize(16, 16));
    m_wndTreeToolBar->setMovable(false);
    m_wndTreeToolBar->setFloatable(false);
    // Its one button has no command behind it.
    QAction* button = m_wndTreeToolBar->addAction(style()->standardIcon(QStyle::SP_FileDialogListView), QString());
    button->setData(ID_TREE_TOOLBAR_BUTTON);
    button->setEnabled(false);
    layout->addWidget(m_wndTreeToolBar);

    m_wndDeviceTree = new CViewTree(this);
    layout->addWidget(m_wndDeviceTree, 1);
    setWidget(body);

    // Runs for a pick by mouse or keyboard and also for setCurrentItem, which is how a right click
    // selects its device before the menu opens.
    connect(m_wndDeviceTree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { OnSelChanged(current); });
    connect(m_wndDeviceTree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int) { OnDblClk(item); });

    // The menus must exist before the first context menu event, because OnContextMenu fetches them
    // with at(), which throws when an id is missing.
    BuildMenus();

    m_blinkTimer.setInterval(BLINK_PERIOD_MS);
    connect(&m_blinkTimer, &QTimer::timeout, this, &CORVI_TreeView::OnTimer);
    m_blinkTimer.start();
}

// Reads the number that the tree labels begin with: "12 TZR 3600 (Name)" gives 12, while "Setup"
// has no blank and "Event History" no leading digits, so both give 0. Real device and feeder
// numbers start at 1, which leaves 0 free to mean that there is none.
int CORVI_TreeView::NumberBeforeBlank(const QString& text) {
    const int blank = text.indexOf(' ');
    if (blank < 0) return 0;
    // Leading digits (with an optional sign) of the part before the blank.
    const QString part = text.left(blank).trimmed();
    int i = 0;
    bool negative = false;
    if (i < part.size() && (part[i] == '-' || part[i] == '+')) negative = part[i++] == '-';
    long long value = 0;
    // isDigit() also accepts the digits of other scripts, for which subtracting '0' would give a
    // wrong number, hence the extra test for ASCII.
    for (; i < part.size() && part[i].isDigit() && part[i].unicode() < 128; ++i) {
        value = value * 10 + (part[i].unicode() - '0');
        if (value > 1000000) break;  // far beyond any device or feeder number
    }
    // The loop stops at the first value above 1000000, so at most 10000009 arrives here and the
    // cast to int cannot overflow.
    return static_cast<int>(negative ? -value : value);
}

// Limits the feeder items to what each type can have. The frame starts with a count of 54 for each
// device, so a 3512 shows 12 items until its real count is read. Types without feeders give 0.
int CORVI_TreeView::FeederItemCount(int type, int feederCount) {
    const int count = std::max(feederCount, 0);
    switch (type) {
    case DEV_3500: return std::min(count, 54);
    case DEV_3100: return std::min(count, 99);
    case DEV_3512: return std::min(count, 12);
    case DEV_3600: return std::min(count, 72);
    default: return 0;
    }
}

void CORVI_TreeView::FillDeviceTree() {
    ++m_nFillCount;
    // This deletes all items, and with them the current item and the expanded state. Item pointers
    // kept from before a refill are invalid afterwards.
    m_wndDeviceTree->clear();
    // The old pointer refers to a deleted item, and it stays null if device 0 gets no node below.
    m_hFirstDeviceItem = nullptr;
    // The count is clamped because it bounds the index into m_Device.
    const int count = std::clamp(m_pHost->DeviceList().m_nDeviceCount, 0, MAX_DEVICE);
    for (int i = 0; i < count; ++i) AddDeviceNode(i, m_pHost->DeviceList().m_Device[i].nType);
    if (m_hFirstDeviceItem != nullptr) m_wndDeviceTree->scrollToItem(m_hFirstDeviceItem);
}

void CORVI_TreeView::AddDeviceNode(int device, int type) {
    if (device < 0 || device >= MAX_DEVICE) return;
    const char* model = nullptr;
    switch (type) {
    case DEV_5000: model = "TZR 5000"; break;
    case DEV_5200: model = "TZR 5200"; break;
    case DEV_3500: model = "Hask TZR"; break;
    case DEV_3100: model = "TZR 3100"; break;
    case DEV_3512: model = "TZR 3512"; break;
    case DEV_3600: model = "TZR 3600"; break;
    // A device of another type gets no node, so a row in the tree need not equal the device index:
    // if device 0 is skipped, the first row is labelled "2 ...". Look nodes up with DeviceRoot,
    // not by row.
    default: return;
    }
    const QString name = QString::fromStdString(ShownDeviceName(m_pHost->DeviceList().m_Device[device]));
    // Device 2 of type DEV_3100 becomes "3 TZR 3100 (Name)". The number and the blank must stay in
    // front, as NumberBeforeBlank reads them back, and the C locale supplies the plain digits it
    // needs. The arg() call with three arguments replaces in one pass, so a "%1" inside a device
    // name is left as it is.
    const QString rootText = QStringLiteral("%1 %2 (%3)").arg(QLocale::c().toString(device + 1), model, name);

    // Every item shares the icon made once for its image: a 200-device tree holds
    // thousands of items, and a fresh icon per item would decode its images anew.
    auto add = [this](QTreeWidgetItem* parent, const QString& text, int image) {
        // The constructor appends the item to its parent, which then owns it, so the order of the
        // add calls is the order in the tree.
        auto* item = new QTreeWidgetItem(parent, QStringList{text});
        item->setIcon(0, m_images[static_cast<size_t>(image)]);
        return item;
    };
    QFont bold = m_wndDeviceTree->font();
    bold.setBold(true);

    auto* root = new QTreeWidgetItem(m_wndDeviceTree, QStringList{rootText});
    root->setIcon(0, m_images[IMG_DEVICE]);
    root->setFont(0, bold);
    if (device == 0) m_hFirstDeviceItem = root;

    if (type == DEV_5000 || type == DEV_5200) {
        // The labels are also keys: OnDblClk compares them with its table and ItemTextColor looks
        // for "Status" and "Alarm". A label changed here must be changed there too, or its view no
        // longer opens.
        add(root, "Status", IMG_STATUS);
        add(root, "Setup", IMG_SETUP);
        add(root, "Waveform", IMG_TREND);
        add(root, "Historical Trend", IMG_TREND);
        add(root, "Event History", IMG_EVENT);
        add(root, "Alarm", IMG_ALARM);
    } else {
        QTreeWidgetItem* folder = add(root, FEEDER_FOLDER, IMG_DEVICE);
        folder->setFont(0, bold);
        if (type == DEV_3100) add(folder, INPUT_STATUS, IMG_STATUS);
        // The frame refills the whole tree when a meter reports a new feeder count, so the number
        // read here need not be followed up later.
        const int feeders = FeederItemCount(type, m_pHost->FeederCount(device));
        for (int n = 1; n <= feeders; ++n)
            add(folder, QStringLiteral("%1 Feeder").arg(QLocale::c().toString(n)), IMG_STATUS);
        add(root, "Status All", IMG_STATUS);
        add(root, "Calibration", IMG_EVENT);
        if (type == DEV_3600) {
            add(root, "Voltage", IMG_EVENT);
            add(root, "Setup", IMG_SETUP);
        } else {
            add(root, "Setup", IMG_SETUP);
            add(root, "RealTime Trend", IMG_TREND);
            add(root, "Historical Trend", IMG_TREND);
        }
        folder->setExpanded(false);
    }
    root->setExpanded(true);
}

// Gives -1 for no item, 0 for a root without a number, and otherwise the zero-based index, so "3
// TZR 3100 (Name)" gives 2. It works for an item at any depth, since it climbs to the root first.
int CORVI_TreeView::DeviceOfItem(const QTreeWidgetItem* item) const {
    if (item == nullptr) return -1;
    const int n = NumberBeforeBlank(RootOf(item)->text(0));
    return n < 1 ? 0 : ClampDeviceIndex(n - 1);
}

QTreeWidgetItem* CORVI_TreeView::DeviceRoot(int device) const {
    for (int i = 0; i < m_wndDeviceTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* root = m_wndDeviceTree->topLevelItem(i);
        // Compares the number in the label, because skipped devices shift the rows. The result is
        // null when the device has no node.
        if (NumberBeforeBlank(root->text(0)) == device + 1) return root;
    }
    return nullptr;
}

QTreeWidgetItem* CORVI_TreeView::ChildByText(QTreeWidgetItem* parent, const QString& text) {
    // A null parent is accepted, so the result of DeviceRoot can be passed on without a test.
    if (parent == nullptr) return nullptr;
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == text) return parent->child(i);
    return nullptr;
}

void CORVI_TreeView::OnSelChanged(QTreeWidgetItem* item) {
    // The item is null when the tree has no current item any more, as after a clear. In that case,
    // and for the Feeder folder, the selected device stays as it was.
    if (item == nullptr || item->text(0) == FEEDER_FOLDER) return;
    QString text;
    if (QTreeWidgetItem* parent = item->parent()) {
        text = parent->text(0);
        // A feeder item hangs below the folder, so the device label is one level further up than
        // for the other children.
        if (text == FEEDER_FOLDER) text = parent->parent() != nullptr ? parent->parent()->text(0) : QString();
    } else {
        text = item->text(0);
    }
    const int n = NumberBeforeBlank(text);
    g_nSelectDevice = n < 1 ? 0 : ClampDeviceIndex(n - 1);
}

// Finds the device label above the item, makes that device the selected one, then derives the view
// kind from the item. Device nodes and the Feeder folder end early, as they stand for no view.
void CORVI_TreeView::OnDblClk(QTreeWidgetItem* item) {
    if (item == nullptr) return;
    const QString t = item->text(0);
    if (t == FEEDER_FOLDER) return;
    QTreeWidgetItem* parent = item->parent();
    if (parent == nullptr) return;  // a device node
    QString p = parent->text(0);
    bool feederItem = false;
    if (p == FEEDER_FOLDER) {
        p = parent->parent() != nullptr ? parent->parent()->text(0) : QString();
        feederItem = true;
    }
    if (p.isEmpty()) return;

    const int n = NumberBeforeBlank(p);
    // Unlike OnSelChanged, which falls back to a valid device, a number out of range ends the call
    // here, so no view is opened for the wrong device.
    if (n < 1 || n > MAX_DEVICE) return;
    const int device = n - 1;
    const DeviceRecord& record = m_pHost->DeviceList().m_Device[device];
    const int type = record.nType;
    g_nSelectDevice = device;
    // Gives for example "Name_Setup", the caption handed to the new view.
    std::string title = ShownDeviceName(record) + "_" + t.toStdString();

    int kind = -1;
    if (feederItem) {
        const int f = NumberBeforeBlank(t);
        // Stored as the selected feeder of this device before the view opens. "7 Feeder" stores 7
        // and "Input Status" stores 0.
        g_wSelectFeeder[device] = static_cast<uint16_t>(f);
        // The second word of "7 Feeder" is "Feeder". "Input Status" has another second word and is
        // let through by its full text.
        const QString word = t.section(' ', 1, 1);
        if (word != FEEDER_FOLDER && t != INPUT_STATUS) return;
        switch (type) {
        case DEV_3500:
        case DEV_3512: kind = VIEW_STATUS_3500; break;
        case DEV_3100: kind = VIEW_STATUS_3100; break;
        case DEV_3600: kind = VIEW_STATUS_3600; break;
        default: return;
        }
        // A 3100 keeps the item in the caption, as in "Name_7 Feeder"; the other meters show the
        // device name alone, whichever feeder was chosen.
        if (type != DEV_3100) title = ShownDeviceName(record);
        // The chosen feeder is drawn in its colour from now on.
        m_wndDeviceTree->viewport()->update();
    } else if (t == "Historical Trend") {
        // One view kind serves all device types here, so this item is settled before the table,
        // which goes by type.
        kind = VIEW_HISTORY;
    } else {
        struct Row {
            int type;
            const char* text;
            int kind;
        };
        // A view is found by type and label together. The 5000 and 5200 share their views, and the
        // 3512 uses the calibration and trend views of the 3500 but has its own sheet and overall
        // status. A new device type needs its rows here as well as its node in AddDeviceNode.
        static constexpr Row ROWS[] = {
            {DEV_5000, "Status", VIEW_STATUS_BNX},        {DEV_5000, "Setup", VIEW_SETTING_BNX},
            {DEV_5000, "Waveform", VIEW_WAVE_BNX},        {DEV_5000, "Event History", VIEW_EVENTLIST_BNX},
            {DEV_5000, "Alarm", VIEW_ALARM_BNX},          {DEV_5200, "Status", VIEW_STATUS_BNX},
            {DEV_5200, "Setup", VIEW_SETTING_BNX},        {DEV_5200, "Waveform", VIEW_WAVE_BNX},
            {DEV_5200, "Event History", VIEW_EVENTLIST_BNX}, {DEV_5200, "Alarm", VIEW_ALARM_BNX},
            {DEV_3500, "Status All", VIEW_STATUSALL_3500}, {DEV_3500, "Calibration", VIEW_FACTORY_3500},
            {DEV_3500, "Setup", VIEW_SHEET_3500},         {DEV_3500, "RealTime Trend", VIEW_TREND_3500},
            {DEV_3512, "Status All", VIEW_STATUSALL_3512}, {DEV_3512, "Calibration", VIEW_FACTORY_3500},
            {DEV_3512, "Setup", VIEW_SHEET_3512},         {DEV_3512, "RealTime Trend", VIEW_TREND_3500},
            {DEV_3100, "Status All", VIEW_STATUSALL_3100}, {DEV_3100, "Calibration", VIEW_FACTORY_3100},
            {DEV_3100, "Setup", VIEW_SHEET_3100},         {DEV_3100, "RealTime Trend", VIEW_TREND_3100},
            {DEV_3600, "Status All", VIEW_STATUSALL_3600}, {DEV_3600, "Calibration", VIEW_FACTORY_3600},
            {DEV_3600, "Setup", VIEW_SHEET_3600},         {DEV_3600, "Voltage", VIEW_VOLTAGE_3600},
            {DEV_3600, "RealTime Trend", VIEW_TREND_3600},
        };
        for (const Row& row : ROWS)
            if (row.type == type && t == row.text) kind = row.kind;
    }
    if (kind < 0) return;
    // The view gets the one-based number n, not the zero-based index used for the arrays above.
    OpenDeviceView(kind, m_pHost->Frame(), n, title);
}

// Returns the id of the menu shown, or 0 when none is. Only device nodes have a menu.
int CORVI_TreeView::OnContextMenu(const QPoint& globalPos, bool fromMouse) {
    if (fromMouse) {
        const QPoint at = m_wndDeviceTree->viewport()->mapFromGlobal(globalPos);
        // The item under the mouse becomes current before the menu opens. That runs OnSelChanged
        // at once, so g_nSelectDevice already names the clicked device when a command is chosen. A
        // click beside the items keeps the current one.
        if (QTreeWidgetItem* item = m_wndDeviceTree->itemAt(at)) m_wndDeviceTree->setCurrentItem(item);
    }
    m_wndDeviceTree->setFocus();
    QTreeWidgetItem* selected = m_wndDeviceTree->currentItem();
    if (selected == nullptr || selected->parent() != nullptr) return 0;

    const int n = NumberBeforeBlank(selected->text(0));
    const int type = m_pHost->DeviceList().m_Device[ClampDeviceIndex(n - 1)].nType;
    // The motor menu is the default and serves the 5000 and 5200 types, which have no case of
    // their own.
    int menuId = MENU_MOTOR;
    switch (type) {
    case DEV_3500: menuId = MENU_3500; break;
    case DEV_3100: menuId = MENU_3100; break;
    case DEV_3512: menuId = MENU_3512; break;
    case DEV_3600: menuId = MENU_3600; break;
    default: break;
    }
    // The menu pops up without a nested event loop; its command runs when chosen.
    m_menus.at(menuId)->popup(globalPos);
    return menuId;
}

void CORVI_TreeView::OnTimer() {
    g_bBlink = !g_bBlink;
    // The colours are asked for again in this repaint, so it also brings changed connection, alarm
    // and watch states to the screen, not just the blink.
    m_wndDeviceTree->viewport()->update();
}

// ---- context menus ----

QMenu* CORVI_TreeView::ContextMenu(int menuId) const {
    const auto it = m_menus.find(menuId);
    return it == m_menus.end() ? nullptr : it->second;
}

// The context menus as one table, in menu order. Each row names the menus it
// stands in; a separator row has no command, the DO Control rows of the 3500 and
// 3512 menus go into that submenu.
struct CORVI_TreeView::MenuEntry {
    // One bit for each menu, so a row can stand in several. M35 below is 2 + 4 = 6 and matches
    // both the 3500 bit and the 3512 bit in BuildMenu.
    enum Menus : unsigned { MOTOR = 1, M3500 = 2, M3512 = 4, M3100 = 8, M3600 = 16 };
    static constexpr unsigned METERS = M3500 | M3512 | M3100 | M3600;
    static constexpr unsigned ALL = MOTOR | METERS;
    using Handler = void (*)(CORVI_TreeView& tree, int id);

    unsigned menus;
    int id;              // 0: a separator
    const char* label;
    const char* prompt;  // "status-bar prompt\ntooltip"; null: none
    Handler handler;
    const char* submenu = nullptr;  // the submenu the command goes into

    // A separator has id 0 and a null handler, so code that walks the table must test the id
    // before calling the handler.
    static constexpr MenuEntry Separator(unsigned menus) { return {menus, 0, nullptr, nullptr, nullptr}; }
};

// The order of the rows is the order in each menu. An id may stand in more than one row, as
// ID_CONNECT_SETUP does, but then its rows need the same handler, because OnCommand runs the first
// row with that id whichever menu was used.
std::span<const CORVI_TreeView::MenuEntry> CORVI_TreeView::MenuEntries() {
    using E = MenuEntry;
    constexpr unsigned M35 = E::M3500 | E::M3512;
    // The result of FindMeterCommand is dereferenced without a test, so each row with this handler
    // needs an entry of the same id in COMMANDS. The lambdas capture nothing, which is what lets
    // them convert to plain function pointers; they get the tree as an argument.
    const E::Handler meter = [](TV& t, int id) { t.RunMeterCommand(*FindMeterCommand(id)); };
    const E::Handler motor = [](TV& t, int id) { t.RunMotorCommand(id); };
    const E::Handler motorFile = [](TV& t, int id) { t.OnSettingFile(id); };
    const E::Handler read3500 = [](TV& t, int) { ReadSettingFileCommand(t.m_pHost->MeterSettingFiles(), DEV_3500, &t); };
    const E::Handler read3100 = [](TV& t, int) { ReadSettingFileCommand(t.m_pHost->MeterSettingFiles(), DEV_3100, &t); };
    const E::Handler read3600 = [](TV& t, int) { ReadSettingFileCommand(t.m_pHost->MeterSettingFiles(), DEV_3600, &t); };
    const E::Handler write3500 = [](TV& t, int) { t.m_pHost->SaveSettingFile3500(); };
    const E::Handler write3100 = [](TV& t, int) { t.m_pHost->SaveSettingFile3100(); };
    const E::Handler write3600 = [](TV& t, int) { t.m_pHost->SaveSettingFile3600(); };
    const E::Handler connect = [](TV& t, int) { t.OnConnect(); };
    const E::Handler setup = [](TV& t, int) { t.OnConnectSetup(); };
    const E::Handler admin = [](TV& t, int) { t.OnAdminLogin(); };
    // Static storage keeps the returned span valid after the call, and the table is filled once,
    // on the first call.
    static const E ENTRIES[] = {
        {E::MOTOR, ID_LOGIN, "LOGIN", "Login\nLogin", motor},
        {E::MOTOR, ID_LOGOFF, "LOGOFF", "Log Off\nLogoff", motor},
        {E::MOTOR, ID_CHANGE_PASSWORD, "ChangePassword", "Change PassWord\nChangePassWord", motor},
        E::Separator(E::MOTOR),
        {E::MOTOR, ID_SYSTEM_INFO, "System Info", "System Info\nSystemInfo", [](TV& t, int) { t.OnSystemInfo(); }},
        E::Separator(E::MOTOR),
        {E::ALL, ID_CONNECT, "&Connect", "communication Connect\nConnect", connect},
        {E::ALL, ID_DISCONNECT, "&DisConnect", "communication Disconnect\nDisconnect",
         [](TV& t, int) { t.OnDisconnect(); }},
        E::Separator(E::ALL),
        {E::MOTOR, ID_READ_MOTOR_FILE, "Read Setting File", "ReadSettingFile(CSV)\nRead CSV", motorFile},
        {E::MOTOR, ID_WRITE_MOTOR_FILE, "Write Setting File", "WriteSettingFile(CSV)\nWrite CSV", motorFile},
        E::Separator(E::MOTOR),
        {E::MOTOR, ID_CONNECT_SETUP, "Connect &Setup", "communication Setup\nComSetup", setup},
        {E::METERS, ID_CONNECT_SETUP, "&Connect Setup", "communication Setup\nComSetup", setup},
        E::Separator(E::METERS),
        // 3500 and 3512
        {M35, ID_RESET_3500, "Reset", "Reset\nReset", meter},
        {M35, ID_ROMSAVE_3500, "RomSave", "RomSave\nRomSave", meter},
        E::Separator(M35),
        {M35, ID_SD_READ_3500, "SD Memory Read", "SD Memory Read Address Write\nSD Memory Read", meter},
        {E::M3500, ID_SD_SAVE_3500, "SD Memory Save", nullptr, meter},
        {E::M3512, ID_SD_SAVE_3512, "SD Memory Save", nullptr, meter},
        E::Separator(M35),
        {E::M3500, ID_WH_CLEAR_3500, "WH Clear", nullptr, meter},
        {E::M3512, ID_WH_CLEAR_3512, "WH Clear", nullptr, meter},
        {E::M3500, ID_EVENT_CLEAR_3500, "Event Clear", nullptr, meter},
        {E::M3512, ID_EVENT_CLEAR_3512, "Event Clear", nullptr, meter},
        {M35, ID_DEMAND_CLEAR_3500, "DEMAND Clear", "Demand clear Address Write\nDemand Clear", meter},
        E::Separator(M35),
        {M35, ID_DO_ON, "DO ON", "DO Control\nDO On", meter, "DO Control"},
        {M35, ID_DO_OFF, "DO OFF", "DO Control\nDO Off", meter, "DO Control"},
        E::Separator(M35),
        {M35, ID_READ_CSV_3500, "Read Setting File (CSV)", "ReadSettingFile(CSV)\nRead CSV", read3500},
        {M35, ID_WRITE_CSV_3500, "Write Setting File (CSV)", "WriteSettingFile(CSV)\nWrite CSV", write3500},
        // 3100
        {E::M3100, ID_RESET_3100, "Reset", "Reset\nReset", meter},
        {E::M3100, ID_ROMSAVE_3100, "RomSave", "RomSave\nRomSave", meter},
        E::Separator(E::M3100),
        {E::M3100, ID_SD_READ_3100, "SD Memory Read", "SD Memory Read Address Write\nSD Memory Read", meter},
        {E::M3100, ID_SD_SAVE_3100, "SD Memory Save", "SD Memory Save Address Write\nSD Memory Save", meter},
        E::Separator(E::M3100),
        {E::M3100, ID_WH_CLEAR_3100, "WH Clear", "Wh clear Address Write\nWH Clear", meter},
        {E::M3100, ID_EVENT_CLEAR_3100, "Event Clear", "Event clear Write\nEvent Clear", meter},
        E::Separator(E::M3100),
        {E::M3100, ID_LED_ON, "LED ON", "LedOn\nLedOn", meter},
        {E::M3100, ID_LED_OFF, "LED OFF", "LedOff\nLedOff", meter},
        E::Separator(E::M3100),
        {E::M3100, ID_READ_CSV_3100, "Read Setting File (CSV)", "ReadSettingFile(CSV)\nRead CSV", read3100},
        {E::M3100, ID_WRITE_CSV_3100, "Write Setting File (CSV)", "WriteSettingFile(CSV)\nWrite CSV", write3100},
        // 3600
        {E::M3600, ID_DEMAND_RESET_3600, "Demand Reset", nullptr, meter},
        {E::M3600, ID_DO_RESET_3600, "DO Reset", nullptr, meter},
        {E::M3600, ID_WH_RESET_3600, "WH Reset", nullptr, meter},
        {E::M3600, ID_HW_RESET_3600, "HW Reset", nullptr, meter},
        {E::M3600, ID_EVENT_RESET_3600, "Event Reset", nullptr, meter},
        {E::M3600, ID_DB_RESET_3600, "DB Reset", nullptr, meter},
        E::Separator(E::M3600),
        {E::M3600, ID_DB_SAVE_3600, "DB Save", nullptr, meter},
        {E::M3600, ID_TF_SAVE_3600, "TF Save", nullptr, meter},
        E::Separator(E::M3600),
        {E::M3600, ID_READ_CSV_3600, "Read Setting File (CSV)", nullptr, read3600},
        {E::M3600, ID_WRITE_CSV_3600, "Write Setting File (CSV)", nullptr, write3600},
        // every meter
        E::Separator(E::METERS),
        {E::METERS, ID_ADMIN_LOGIN, "Admin Login", "Admin Login\nAdminLogin", admin},
    };
    return ENTRIES;
}

QMenu* CORVI_TreeView::BuildMenu(int menuId) {
    unsigned bit = MenuEntry::MOTOR;
    switch (menuId) {
    case MENU_3500: bit = MenuEntry::M3500; break;
    case MENU_3512: bit = MenuEntry::M3512; break;
    case MENU_3100: bit = MenuEntry::M3100; break;
    case MENU_3600: bit = MenuEntry::M3600; break;
    default: break;
    }
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("IDR_POPUP_%1").arg(menuId));
    std::map<QString, QMenu*> submenus;
    for (const MenuEntry& entry : MenuEntries()) {
        // Separators carry menu bits too, so a menu gets just the dividers meant for it.
        if ((entry.menus & bit) == 0) continue;
        if (entry.id == 0) {
            menu->addSeparator();
            continue;
        }
        QMenu* into = menu;
        if (entry.submenu != nullptr) {
            // The reference points into the map, so assigning to it stores the new menu. "DO ON"
            // creates the "DO Control" submenu at its own place in the menu, and "DO OFF" finds it
            // there and joins it.
            QMenu*& sub = submenus[QString::fromLatin1(entry.submenu)];
            if (sub == nullptr) sub = menu->addMenu(QString::fromLatin1(entry.submenu));
            into = sub;
        }
        QAction* action = into->addAction(QString::fromLatin1(entry.label));
        action->setData(entry.id);
        if (entry.prompt != nullptr) {
            const QString both = QString::fromLatin1(entry.prompt);
            // For "Demand clear Address Write\nDemand Clear" the part before the line break goes
            // to the status bar and the part after it becomes the tooltip.
            action->setStatusTip(both.section('\n', 0, 0));
            action->setToolTip(both.section('\n', 1));
        }
        const int id = entry.id;
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }
    return menu;
}

void CORVI_TreeView::BuildMenus() {
    for (int id : {MENU_MOTOR, MENU_3500, MENU_3100, MENU_3512, MENU_3600}) m_menus[id] = BuildMenu(id);
}

// ---- device commands ----

// One meter control command: its question (none when question is null), the
// password and guard steps, and the request it queues with EVT_CONTROL.
struct CORVI_TreeView::MeterCommand {
    // Says which value the command writes: GUARD the result of GuardWord(), ONE and ZERO the plain
    // numbers. COIL carries 0, because its command code already says on or off.
    enum Value { GUARD, ONE, ZERO, COIL };
    int id;
    const char* caption;
    // When this is null the command runs without asking, as the two LED commands do.
    const char* question;
    bool password;
    // When set, a write to GUARD_REGISTER is queued directly ahead of the command.
    bool guard;
    uint16_t command;
    uint16_t reg;
    Value value;
};

// Returns null for an id without an entry. The 3512 has ids of its own for some commands, yet they
// write the same registers as the 3500, for example 170 for the SD save. LED on and off share
// register 24529 and differ in the value, 1 or 0.
const CORVI_TreeView::MeterCommand* CORVI_TreeView::FindMeterCommand(int id) {
    using M = MeterCommand;
    static constexpr M COMMANDS[] = {
        // 3500 and 3512
        {ID_RESET_3500, "Reset", "Are you sure want to Reset?", false, true, CMD_WRITE_MULTI, 1430, M::GUARD},
        {ID_ROMSAVE_3500, "ROM Save", "Are you sure want to ROM Save?", false, false, CMD_WRITE_MULTI, 1320, M::GUARD},
        {ID_SD_READ_3500, "SD Memory Read", "Are you sure want to SD Memory Read?", false, true, CMD_WRITE_MULTI, 169,
         M::GUARD},
        {ID_SD_SAVE_3500, "SM Save", "Are you sure want to SD Memory Save?", true, true, CMD_WRITE_MULTI, 170, M::GUARD},
        {ID_SD_SAVE_3512, "SM Save", "Are you sure want to SD Memory Save?", true, true, CMD_WRITE_MULTI, 170, M::GUARD},
        {ID_WH_CLEAR_3500, "WH Clear", "Are you sure want to WH Clear?", true, true, CMD_WRITE_MULTI, 171, M::GUARD},
        {ID_WH_CLEAR_3512, "WH Clear", "Are you sure want to WH Clear?", true, true, CMD_WRITE_MULTI, 171, M::GUARD},
        {ID_EVENT_CLEAR_3500, "Event Reset", "Are you sure want to Event Reset?", true, true, CMD_WRITE_MULTI, 173,
         M::GUARD},
        {ID_EVENT_CLEAR_3512, "Event Reset", "Are you sure want to Event Reset?", true, true, CMD_WRITE_MULTI, 173,
         M::GUARD},
        {ID_DEMAND_CLEAR_3500, "Demand Clear", "Are you sure want to Demand Clear?", false, true, CMD_WRITE_MULTI, 120,
         M::GUARD},
        {ID_DO_ON, "DO ON", "Are you sure want to Do On?", false, false, CMD_COIL_ON, 0, M::COIL},
        {ID_DO_OFF, "DO OFF", "Are you sure want to Do Off?", false, false, CMD_COIL_OFF, 0, M::COIL},
        // 3100
        {ID_RESET_3100, "Reset", "Are you sure want to Reset?", false, false, CMD_WRITE_MULTI_10K, 24530, M::ONE},
        {ID_ROMSAVE_3100, "ROM Save", "Are you sure want to ROM Save?", false, false, CMD_WRITE_MULTI_10K, 24531,
         M::ONE},
        {ID_SD_READ_3100, "SD Memory Read", "Are you sure want to SD Memory Read?", false, false, CMD_WRITE_MULTI_10K,
         20054, M::GUARD},
        {ID_SD_SAVE_3100, "SM Save", "Are you sure want to SD Memory Save?", true, false, CMD_WRITE_MULTI_10K, 20055,
         M::GUARD},
        {ID_WH_CLEAR_3100, "WH Clear", "Are you sure want to WH Clear?", true, false, CMD_WRITE_MULTI_10K, 20060,
         M::GUARD},
        {ID_EVENT_CLEAR_3100, "Event Reset", "Are you sure want to Event Reset?", true, false, CMD_WRITE_MULTI_10K,
         20062, M::GUARD},
        {ID_LED_ON, "LED ON", nullptr, false, false, CMD_WRITE_MULTI_10K, 24529, M::ONE},
        {ID_LED_OFF, "LED OFF", nullptr, false, false, CMD_WRITE_MULTI_10K, 24529, M::ZERO},
        // 3600
        {ID_DEMAND_RESET_3600, "Demand Reset", "Are you sure want to Demand Reset?", false, false, CMD_WRITE_MULTI,
         22356, M::GUARD},
        {ID_DO_RESET_3600, "Do Reset", "Are you sure want to Do Reset?", false, false, CMD_WRITE_MULTI, 22357,
         M::GUARD},
        {ID_WH_RESET_3600, "WH Reset", "Are you sure want to WH Reset?", false, false, CMD_WRITE_MULTI, 22358,
         M::GUARD},
        {ID_HW_RESET_3600, "HW Reset", "Are you sure want to HW Reset?", false, false, CMD_WRITE_MULTI, 22359,
         M::GUARD},
        {ID_EVENT_RESET_3600, "Event Reset", "Are you sure want to Event Reset?", false, false, CMD_WRITE_MULTI, 22361,
         M::GUARD},
        {ID_DB_RESET_3600, "DB Reset", "Are you sure want to DB Reset?", false, false, CMD_WRITE_MULTI, 22362,
         M::GUARD},
        {ID_DB_SAVE_3600, "DB Save", "Are you sure want to DB Save?", false, false, CMD_WRITE_MULTI, 22365, M::GUARD},
        {ID_TF_SAVE_3600, "TF Save", "Are you sure want to TF Save?", false, false, CMD_WRITE_MULTI, 22366, M::GUARD},
    };
    for (const M& command : COMMANDS)
        if (command.id == id) return &command;
    return nullptr;
}

// Builds a request for a single register. Callers pass the value as a plain number, since the
// change to wire order happens here; converting it beforehand would swap the bytes twice on a
// little-endian host.
RequestRecord CORVI_TreeView::MakeCommand(uint16_t command, uint16_t reg, uint16_t value, uint16_t event) {
    const uint16_t word = WireWord(value);
    return orvi::MakeSettingRequest({command, reg, 1, event, 0, &word});
}

RequestRecord CORVI_TreeView::MakeGuardWrite() {
    // This write carries EVT_QUIET, so of the pair only the command itself has EVT_CONTROL, the
    // event for which the frame reports "Control Success".
    return MakeCommand(CMD_WRITE_MULTI, GUARD_REGISTER, GuardWord(), EVT_QUIET);
}

void CORVI_TreeView::OnCommand(int id) {
    for (const MenuEntry& entry : MenuEntries())
        if (entry.id == id && entry.id != 0) {
            entry.handler(*this, id);
            return;
        }
}

void CORVI_TreeView::RunMeterCommand(const MeterCommand& command) {
    // The password comes before the question, and nothing is built or queued until both have
    // passed, so leaving either dialog has no effect on the device.
    if (command.password && AskCommandPassword() != PasswordResult::Accepted) return;
    if (command.question != nullptr && !orvi::AskYesNo(command.question, command.caption, this)) return;

    uint16_t value = 0;
    switch (command.value) {
    case MeterCommand::GUARD: value = GuardWord(); break;
    case MeterCommand::ONE: value = 1; break;
    case MeterCommand::ZERO:
    case MeterCommand::COIL: value = 0; break;
    }
    RequestRecord record = MakeCommand(command.command, command.reg, value, EVT_CONTROL);
    if (command.value == MeterCommand::COIL) record.wData[0] = 0;  // the command itself says on or off

    CMemobjControlNew& queue = g_RequestQueue[ClampDeviceIndex(g_nSelectDevice)];
    if (command.guard) {
        // The guard write and its command go together or not at all: a guard
        // write left alone would unlock the meter for nothing.
        const RequestRecord pair[2] = {MakeGuardWrite(), record};
        // A nonzero result means that neither request was queued. No reply can follow to report
        // the failure, so the message is shown here.
        if (queue.PushRequests(pair, 2) != 0) orvi::ShowMessage("Control Fail", this);
        return;
    }
    queue.PushRequest(record);  // a full queue drops it, as any refused request
}

void CORVI_TreeView::RunMotorCommand(int id) {
    // The selected device is clamped because it indexes the array of queues.
    CMemobjControlNew& queue = g_RequestQueue[ClampDeviceIndex(g_nSelectDevice)];
    switch (id) {
    case ID_LOGIN:
        // A cancelled dialog gives no number and queues nothing. The result comes back later as an
        // event, and EVT_LOGIN makes the frame show "Login OK!" or "Login Fail".
        if (const std::optional<int> number = CDlgPassword::Ask("LogOn", this))
            queue.PushRequest(MakeCommand(CMD_WRITE_SINGLE, 138, static_cast<uint16_t>(*number), EVT_LOGIN));
        break;
    case ID_LOGOFF:
        if (orvi::AskYesNo("Are you sure want to LogOff?", "LogOff", this))
            queue.PushRequest(MakeCommand(CMD_WRITE_SINGLE, 139, 0xFFFF, EVT_LOGOUT));
        break;
    case ID_CHANGE_PASSWORD:
        if (const std::optional<int> number = CDlgPassword::Ask("Password Write", this))
            queue.PushRequest(MakeCommand(CMD_WRITE_SINGLE, 68, static_cast<uint16_t>(*number), EVT_PASSWORD));
        break;
    default:
        break;
    }
}

void CORVI_TreeView::OnConnect() {
    // Disconnecting first lets the same command serve as a reconnect for a device that is already
    // connected.
    m_pHost->DisconnectDevice();
    m_pHost->ConnectDevice();
}

void CORVI_TreeView::OnDisconnect() { m_pHost->DisconnectDevice(); }

void CORVI_TreeView::OnConnectSetup() {
    m_pHost->OnConnectSetup();
}

void CORVI_TreeView::OnSystemInfo() {
    CDLG_ORVI_5200_SYSTEM_INFO dlg(this);
    // exec() returns when the dialog is closed, so the dialog can live on the stack.
    dlg.exec();
}

void CORVI_TreeView::OnAdminLogin() {
    const std::optional<QString> entry = CDlgLoginAdmin::Ask(this);
    // Cancelling leaves the present level as it is, whereas a wrong password below resets it to
    // LOGIN_NONE.
    if (!entry) return;
    // The entry is put in upper case before the comparison, so "abc" and "ABC" count as the same
    // entry.
    const std::string upper = entry->toUpper().toStdString();
    const CSecuritySettings& security = SecuritySettings();
    if (security.Matches(PasswordSetting::Admin, upper)) {
        g_nAdminLevel = LOGIN_ADMIN;
    } else if (security.Matches(PasswordSetting::AdminLimited, upper)) {
        g_nAdminLevel = LOGIN_ADMIN_LIMITED;
    } else {
        g_nAdminLevel = LOGIN_NONE;
        orvi::ShowMessage("Login Password Fail", this);
    }
}

// Keeps a cancelled dialog apart from a wrong password. The message for the wrong one is shown
// here, so the caller just stops on anything but Accepted.
CORVI_TreeView::PasswordResult CORVI_TreeView::AskCommandPassword() {
    const std::optional<QString> entry = CDlgLoginAdmin::Ask(this);
    if (!entry) return PasswordResult::Cancelled;
    if (SecuritySettings().IsCommandPassword(entry->toUpper().toStdString())) return PasswordResult::Accepted;
    orvi::ShowMessage("Password Fail", this);
    return PasswordResult::Refused;
}

void CORVI_TreeView::OnSettingFile(int id) {
    const MotorSettingLists lists = m_pHost->MotorLists();
    // Any id other than ID_READ_MOTOR_FILE leads to a write, so this handler suits just the two
    // motor file rows of the menu table.
    if (id == ID_READ_MOTOR_FILE) ReadMotorSettingFileCommand(lists, this);
    else WriteMotorSettingFileCommand(lists, this);
}
