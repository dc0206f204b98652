/*
 * Shows the state of every device slot as coloured grid cells in a modeless window. The
 * constructor builds the grid, fills it once and starts a timer that repaints the colours from the
 * device list and the global state arrays. Closing, by whatever route, only hides the window, and
 * the timer keeps running meanwhile. ShowDeviceStatusView holds the single instance and brings it
 * back to the front.
 */
#include "app/DlgORVI_Device_Status.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/AppGlobals.h"
#include "app/DialogExchange.h"
#include "app/DeviceList.h"
#include "comm/DeviceState.h"
#include "platform/GridCtrl.h"

namespace {

const char* const HEADINGS[] = {"DeviceName", "DeviceStatus", "Alarm", "DiagnosisStatus", "Login"};
constexpr int COLUMNS = 5;
// One heading row plus one row per slot, so grid row r belongs to slot r - 1.
constexpr int ROWS = MAX_DEVICE + 1;

// A range test, so it depends on the numeric order of the DEV_ constants.
bool IsMeter(int type) { return type >= DEV_3500 && type <= DEV_3600; }

}  // namespace

CDlgORVI_Device_Status::CDlgORVI_Device_Status(const CDeviceList& devices, QWidget* parent)
    : QDialog(parent, Qt::Window), m_devices(devices) {
    setWindowTitle("Device Status View");
    setModal(false);

    m_btnFont = new QPushButton(this);
    m_btnFont->setObjectName("IDC_BUTTON_FONT");
    m_btnFont->setAutoDefault(false);
    m_btnFont->hide();
    m_Grid = new CGridCtrl(this);
    m_Grid->setObjectName("IDC_GRID_STATUS");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_Grid);
    resize(522, 364);  // 348 x 224 dialog units

    SetupGrid();
    Refresh();
    m_timer.setInterval(REFRESH_PERIOD_MS);
    connect(&m_timer, &QTimer::timeout, this, &CDlgORVI_Device_Status::Refresh);
    m_timer.start();
}

CDlgORVI_Device_Status::~CDlgORVI_Device_Status() = default;

void CDlgORVI_Device_Status::SetupGrid() {
    QFont font = m_btnFont->font();
    // A size of 0 or less keeps the button font's own size.
    if (m_devices.m_nFontSize > 0) font.setPointSize(m_devices.m_nFontSize);
    m_Grid->setFont(font);

    m_Grid->BeginUpdate();
    m_Grid->SetRowCount(ROWS);
    m_Grid->SetColumnCount(COLUMNS);
    m_Grid->SetFixedRowCount(1);
    m_Grid->SetFixedColumnCount(1);
    m_Grid->SetFixedBkColor(FIXED_BK);
    m_Grid->SetGridBkColor(Qt::white);
    m_Grid->SetListMode(false);
    for (int c = 0; c < COLUMNS; ++c) m_Grid->SetItemText(0, c, HEADINGS[c]);
    for (int r = 1; r < ROWS; ++r) {
        const DeviceRecord& record = m_devices.m_Device[r - 1];
        m_Grid->SetItemText(r, 0, record.strName.empty() ? QStringLiteral("Not Allocation")
                                                         : QString::fromStdString(ShownDeviceName(record)));
        // Adds the read-only bit to whatever state the cell already has.
        for (int c = 0; c < COLUMNS; ++c) m_Grid->SetItemState(r, c, m_Grid->GetItemState(r, c) | GVIS_READONLY);
    }
    m_Grid->EndUpdate();
    m_Grid->AutoSize();
    // Comes after AutoSize so that the fixed widths are the ones that remain.
    for (int c = 0; c < COLUMNS; ++c) m_Grid->SetColumnWidth(c, COLUMN_WIDTH);
}

void CDlgORVI_Device_Status::Refresh() {
    m_Grid->BeginUpdate();
    for (int r = 1; r < ROWS; ++r) {
        const int d = r - 1;
        const DeviceRecord& record = m_devices.m_Device[d];
        // An empty slot or a meter has no states to show. White is set on every pass, so a slot
        // that becomes empty or turns into a meter loses its old colours.
        if (record.strName.empty() || IsMeter(record.nType)) {
            for (int c = 1; c < COLUMNS; ++c) m_Grid->SetItemBkColour(r, c, Qt::white);
            continue;
        }
        // Only CONN_ONLINE is green; every other connection state is red.
        m_Grid->SetItemBkColour(r, 1, g_nConnectState[d].load() == CONN_ONLINE ? STATE_ON : STATE_OFF);
        // The colours are swapped here: an alarm value of 1 is red and any other value green,
        // while 1 means green for diagnosis and login.
        m_Grid->SetItemBkColour(r, 2, g_bAlarm[d] == 1 ? STATE_OFF : STATE_ON);
        m_Grid->SetItemBkColour(r, 3, g_bDiagnosis[d] == 1 ? STATE_ON : STATE_OFF);
        m_Grid->SetItemBkColour(r, 4, g_bLogin[d] == 1 ? STATE_ON : STATE_OFF);
    }
    m_Grid->EndUpdate();
    m_Grid->Refresh();
}

void CDlgORVI_Device_Status::accept() { hide(); }

void CDlgORVI_Device_Status::reject() { hide(); }

void CDlgORVI_Device_Status::closeEvent(QCloseEvent* event) {
    // The event is ignored so that Qt does not go on to close the window itself; the instance
    // stays usable for the next call.
    event->ignore();
    hide();
}

void CDlgORVI_Device_Status::keyPressEvent(QKeyEvent* event) {
    if (!orvi::TakeDialogEndKey(event)) QDialog::keyPressEvent(event);
}

CDlgORVI_Device_Status* ShowDeviceStatusView(const CDeviceList& devices, QWidget* owner) {
    // QPointer turns null when the owner destroys the window, so a later call makes a new one
    // instead of using a dangling pointer. While the window exists, devices and owner of later
    // calls are not used.
    static QPointer<CDlgORVI_Device_Status> window;
    if (window.isNull()) window = new CDlgORVI_Device_Status(devices, owner);
    window->show();
    window->raise();
    window->activateWindow();
    return window.data();
}
