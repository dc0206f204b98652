// The "Device Status View" window and the "System Info" dialog.

#include <QFontMetrics>
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <memory>

#include "app/AppGlobals.h"
#include "app/DLG_ORVI_5200_SYSTEM_INFO.h"
#include "app/DeviceList.h"
#include "app/DlgORVI_Device_Status.h"
#include "comm/DeviceState.h"
#include "platform/GridCtrl.h"

namespace {

// Fills a device list and the global state arrays, builds the status window over them, and checks
// texts, colours and lifetime through its grid. State comes from two places: names and types sit
// in the fixture's list, while connection, alarm, diagnosis and login sit in globals indexed by
// device. The window reads both when it is built and again on Refresh(), so a case sets its state
// first, then builds or refreshes, then compares. Colours are checked twice, as stored in the
// cells and as painted pixels. The System Info dialog at the end needs none of this state.
const QColor kGreen(0, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kHeading(255, 201, 14);

// Puts the state arrays the window reads back to their start after each case.
class StatusViewTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // Runs before and after a case because the arrays are globals that outlive the fixture: a
    // value left behind would colour the rows of the next case. The alarm flag goes back to
    // ALARM_FLAG_START, not 0, since "not evaluated yet" is a state of its own.
    static void Reset() {
        for (int d = 0; d < MAX_DEVICE; ++d) {
            g_nConnectState[d] = CONN_IDLE;
            g_bAlarm[d] = ALARM_FLAG_START;
            g_bDiagnosis[d] = 0;
            g_bLogin[d] = 0;
        }
    }
    // Writes straight into the slot, so the caller picks the device number. A window that is
    // already open keeps its old name cell.
    void AddDevice(int d, const char* name, int type) {
        devices.m_Device[d].strName = name;
        devices.m_Device[d].nType = type;
    }
    // Device d sits in row d + 1 because row 0 holds the headings; device 3 is read from row 4.
    // Column 0, the name, is left out.
    std::vector<QColor> StateColours(const CDlgORVI_Device_Status& view, int device) const {
        std::vector<QColor> colours;
        for (int c = 1; c <= 4; ++c) colours.push_back(view.m_Grid->GetItemBkColour(device + 1, c));
        return colours;
    }
    // The colour at a point inside a cell, as painted.
    static QColor PaintedColour(CGridCtrl& grid, const QImage& image, int row, int col, int dx) {
        QRect rect;
        // A cell without a rectangle gives an invalid colour, which equals none of the expected
        // ones, so the comparison fails instead of reading a stray pixel.
        if (!grid.GetCellRect(row, col, rect)) return {};
        const QPoint p(rect.left() + dx, rect.center().y());
        // The cell rectangle is in logical pixels but the grabbed image is in device pixels. At a
        // ratio of 2, point (54, 30) is read at (108, 60).
        return image.pixelColor(p * image.devicePixelRatio());
    }

    // As a fixture member the list outlives a window made in the test body, which goes on reading
    // it at each refresh.
    CDeviceList devices;
};

TEST_F(StatusViewTest, ShowsAHeadingRowAndOneRowPerDeviceSlot) {
    AddDevice(0, "Motor-A", DEV_5200);
    AddDevice(1, "Meter-B", DEV_3100);
    devices.m_nFontSize = 11;
    CDlgORVI_Device_Status view(devices);
    EXPECT_EQ(view.windowTitle(), "Device Status View");
    const CGridCtrl& grid = *view.m_Grid;
    // One heading row plus 200 device slots, so the last slot, device 199, is row 200.
    ASSERT_EQ(grid.GetRowCount(), 201);
    ASSERT_EQ(grid.GetColumnCount(), 5);
    EXPECT_EQ(grid.GetFixedRowCount(), 1);
    EXPECT_EQ(grid.GetFixedColumnCount(), 1);
    EXPECT_EQ(grid.GetFixedBkColor(), kHeading);
    EXPECT_EQ(grid.GetGridBkColor(), kWhite);
    EXPECT_EQ(grid.font().pointSize(), 11);
    const char* headings[] = {"DeviceName", "DeviceStatus", "Alarm", "DiagnosisStatus", "Login"};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(grid.GetItemText(0, c), headings[c]);
        // 100 px, or wider where a text needs it at this font size.
        EXPECT_GE(grid.GetColumnWidth(c), 100);
        EXPECT_GE(grid.GetColumnWidth(c), QFontMetrics(grid.font()).horizontalAdvance(headings[c]) + 2 * 3);
    }
    EXPECT_EQ(grid.GetItemText(1, 0), "Motor-A");
    EXPECT_EQ(grid.GetItemText(2, 0), "Meter-B");
    EXPECT_EQ(grid.GetItemText(3, 0), "Not Allocation");
    EXPECT_EQ(grid.GetItemText(200, 0), "Not Allocation");
    // Two filled rows and the last empty one: an allocated slot and a free one both have blank
    // state cells, as the state is told by colour alone.
    for (int r : {1, 2, 200}) {
        for (int c = 0; c < 5; ++c) {
            EXPECT_FALSE(grid.IsCellEditable(r, c)) << r << "," << c;
            if (c > 0) {
                EXPECT_EQ(grid.GetItemText(r, c), "") << r << "," << c;
            }
        }
    }
}

TEST_F(StatusViewTest, StateCellsTakeTheColoursOfTheMotorMonitorStates) {
    struct Case {
        const char* what;
        const char* name;
        int type;
        int connect, alarm, diagnosis, login;
        std::vector<QColor> colours;  // columns 1 to 4
    };
    // The position in this table is the device number. Alarm runs opposite to the other three
    // columns: 0 is green and 1 is red, and the start value counts as no alarm. The meters and the
    // nameless monitor carry non-zero states on purpose, to show that these are ignored.
    const Case cases[] = {
        {"online, no alarm, diagnosis, no login", "M1", DEV_5200, CONN_ONLINE, 0, 1, 0,
         {kGreen, kGreen, kGreen, kRed}},
        {"offline with alarm and login", "M2", DEV_5000, CONN_OFFLINE, 1, 0, 1, {kRed, kRed, kRed, kGreen}},
        {"never connected, alarm flag at its start value", "M3", DEV_5200, CONN_IDLE, ALARM_FLAG_START, 0, 0,
         {kRed, kGreen, kRed, kRed}},
        {"a 3100 meter stays white", "Meter", DEV_3100, CONN_ONLINE, 1, 1, 1, {kWhite, kWhite, kWhite, kWhite}},
        {"a 3600 meter stays white", "Meter", DEV_3600, CONN_ONLINE, 1, 1, 1, {kWhite, kWhite, kWhite, kWhite}},
        {"a motor monitor without a name stays white", "", DEV_5200, CONN_ONLINE, 0, 1, 1,
         {kWhite, kWhite, kWhite, kWhite}},
    };
    int d = 0;
    for (const auto& c : cases) {
        AddDevice(d, c.name, c.type);
        g_nConnectState[d] = c.connect;
        g_bAlarm[d] = c.alarm;
        g_bDiagnosis[d] = c.diagnosis;
        g_bLogin[d] = c.login;
        ++d;
    }
    // Built after the states are set, so the first comparison covers the colours the constructor
    // gives, without a Refresh().
    CDlgORVI_Device_Status view(devices);
    d = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StateColours(view, d), c.colours);
        ++d;
    }
    EXPECT_EQ(view.m_Grid->GetItemText(4, 0), "Meter") << "a meter's row shows its name";

    // The next refresh follows the states.
    g_nConnectState[0] = CONN_OFFLINE;
    g_bLogin[0] = 1;
    view.Refresh();
    // Alarm 0 and diagnosis 1 remain from the first case, so columns 2 and 3 stay green while
    // connection turns red and login green.
    EXPECT_EQ(StateColours(view, 0), (std::vector<QColor>{kRed, kGreen, kGreen, kGreen}));
}

TEST_F(StatusViewTest, PaintsTheHeadingAndStateColours) {
    AddDevice(0, "Motor-A", DEV_5200);
    g_nConnectState[0] = CONN_ONLINE;
    g_bAlarm[0] = 1;
    CDlgORVI_Device_Status view(devices);
    view.resize(600, 400);
    view.show();
    // Lets the pending show, resize and layout events run before the grid is grabbed.
    QApplication::processEvents();
    const QImage image = view.m_Grid->grab().toImage();
    // Close to the left edge of a heading cell, clear of its centred text.
    EXPECT_EQ(PaintedColour(*view.m_Grid, image, 0, 3, 4), kHeading);
    EXPECT_EQ(PaintedColour(*view.m_Grid, image, 1, 1, 50), kGreen);
    EXPECT_EQ(PaintedColour(*view.m_Grid, image, 1, 2, 50), kRed);
    EXPECT_EQ(PaintedColour(*view.m_Grid, image, 2, 1, 50), kWhite);
}

TEST_F(StatusViewTest, EnterAndEscapeKeepItOpenAndClosingOnlyHidesIt) {
    AddDevice(0, "Motor-A", DEV_5200);
    auto owner = std::make_unique<QWidget>();
    // The guarded pointer turns null when the window is destroyed, which lets the test tell a
    // hidden window from a deleted one.
    QPointer<CDlgORVI_Device_Status> view = ShowDeviceStatusView(devices, owner.get());
    ASSERT_FALSE(view.isNull());
    QApplication::processEvents();
    EXPECT_TRUE(view->isVisible());

    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        // The key goes to the window and to the grid's inner view, since either may hold the focus
        // and a plain QDialog reacts to Enter and Escape.
        for (QWidget* target : {static_cast<QWidget*>(view.data()), static_cast<QWidget*>(view->m_Grid->View())}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(target, &press);
            QApplication::processEvents();
            EXPECT_TRUE(view->isVisible()) << "key " << key;
        }
    }

    view->close();  // the close box
    QApplication::processEvents();
    ASSERT_FALSE(view.isNull()) << "closing does not destroy the window";
    EXPECT_FALSE(view->isVisible());

    // A device added meanwhile keeps "Not Allocation"; its colours follow its state.
    AddDevice(1, "Late", DEV_5200);
    g_nConnectState[1] = CONN_ONLINE;
    EXPECT_EQ(ShowDeviceStatusView(devices, owner.get()), view.data()) << "the same window again";
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->m_Grid->GetItemText(1, 0), "Motor-A");
    view->Refresh();
    EXPECT_EQ(view->m_Grid->GetItemText(2, 0), "Not Allocation");
    // Diagnosis and login of device 1 are still 0, hence the two reds. The name cell is fixed when
    // the window is built, but type and state are read anew.
    EXPECT_EQ(StateColours(*view, 1), (std::vector<QColor>{kGreen, kGreen, kRed, kRed}));

    // Called directly, reject() still hides the window, although the Escape key does not lead to
    // it.
    view->reject();
    EXPECT_FALSE(view->isVisible());
    ASSERT_FALSE(view.isNull());
    owner.reset();
    EXPECT_TRUE(view.isNull()) << "the window goes with its owner";
}

TEST(SystemInfoDialog, ShowsItsFixedTextsAndClosesWithOk) {
    CDLG_ORVI_5200_SYSTEM_INFO dlg;
    EXPECT_EQ(dlg.windowTitle(), "System Info");
    EXPECT_EQ(dlg.m_staticHwInfo->text(), "BNX HW Info");
    EXPECT_EQ(dlg.m_staticFwInfo->text(), "BNX FW Info");
    EXPECT_EQ(dlg.m_staticProductInfo->text(), "Product Info");
    EXPECT_EQ(dlg.m_staticVersionInfo->text(), "Version Info");
    QStringList labels;
    for (QLabel* label : dlg.findChildren<QLabel*>()) labels << label->text();
    for (const char* text : {"BNX HW Info", "BNX FW Info", "Product Info", "Version Info"}) {
        // Each text appears twice because the caption and the value beside it read the same; a
        // count of 1 would mean one of them is missing.
        EXPECT_EQ(labels.count(text), 2) << text << ": its label and its value";
    }
    EXPECT_EQ(dlg.m_btnOk->text(), "OK");
    // Queued before exec(), which blocks in its own event loop; the click is delivered inside that
    // loop and ends it.
    QTimer::singleShot(0, dlg.m_btnOk, &QPushButton::click);
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
}

}  // namespace
