// The motor-monitor views of every kind, made through the factories that
// RegisterMotorViews sets: each kind makes its own class, and the form-only views
// of the other families show their template's controls empty, stay empty whatever
// the device holds, send nothing and stay out of the table of open views.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTabWidget>
#include <memory>

#include "app/AppGlobals.h"
#include "app/Application.h"
#include "app/ORVI_UtilityDoc.h"
#include "app/ViewKinds.h"
#include "comm/DeviceState.h"
#include "comm/Queues.h"
#include "motor/DlgSettingBNX.h"
#include "motor/DlgStatusSheetMain.h"
#include "motor/MotorFormViews.h"
#include "platform/GridCtrl.h"
#include "support/GuiWait.h"
#include "support/MotorTestSupport.h"

namespace {

using namespace std::chrono_literals;

constexpr int kDevice = 9;

class MotorViews : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDeviceState();
        ResetAllQueues();
        g_nSelectDevice = kDevice;
        RegisterMotorViews();
    }
    void TearDown() override { ResetAllQueues(); }
};

TEST_F(MotorViews, EveryMotorKindMakesItsOwnClass) {
    const int kinds[] = {VIEW_STATUS_BNX,    VIEW_STATUS_VDK,     VIEW_STATUS_TRELKOD, VIEW_SETTING_BNX,
                         VIEW_SETTING_VDK,   VIEW_SETTING_TRELKOD, VIEW_EVENTLIST_BNX, VIEW_EVENTLIST_VDK,
                         VIEW_EVENTLIST_TRELKOD, VIEW_ALARM_BNX,   VIEW_ALARM_VDK,     VIEW_ALARM_TRELKOD};
    for (int kind : kinds) {
        SCOPED_TRACE(kind);
        const ViewFactory& factory = GetViewFactory(kind);
        ASSERT_TRUE(factory);
        std::unique_ptr<CDeviceView> view(factory());
        ASSERT_NE(view, nullptr);
        EXPECT_STREQ(view->metaObject()->className(), FindViewKind(kind)->szClass);
        EXPECT_EQ(view->m_nViewKind, kind);
        EXPECT_EQ(view->m_nDevice, kDevice);
    }
}

struct FormCase {
    int kind;
    std::vector<const char*> shown;   // empty grids or tab controls on the form
    std::vector<const char*> hidden;  // hidden, disabled controls
};

TEST_F(MotorViews, FormViewsShowTheirEmptyControlsWhateverTheDeviceHolds) {
    const char* alarmGrids[] = {"IDC_GRID_1128", "IDC_GRID_1129", "IDC_GRID_1130", "IDC_GRID_1131",
                                "IDC_GRID_1132", "IDC_GRID_1133", "IDC_GRID_1134"};
    const FormCase cases[] = {
        {VIEW_STATUS_TRELKOD, {"IDC_GRID_1120", "IDC_GRID_1054"}, {"IDC_STATIC_1121"}},
        {VIEW_SETTING_TRELKOD, {"IDC_TAB_1127"}, {}},
        {VIEW_EVENTLIST_VDK, {}, {}},
        {VIEW_EVENTLIST_TRELKOD, {}, {}},
        {VIEW_ALARM_VDK, {std::begin(alarmGrids), std::end(alarmGrids)}, {"IDC_BTN_1161"}},
        {VIEW_ALARM_TRELKOD, {std::begin(alarmGrids), std::end(alarmGrids)}, {"IDC_BTN_1161"}},
    };
    // A device full of values, with every reply tag of the motor pages marked.
    for (int r = 0; r < motortest::kImageEnd; ++r) WriteRegister(kDevice, r, static_cast<uint16_t>(r + 1));
    for (int t : {3, 4, 6, 23, 24, 25, 30}) g_nTagState[kDevice][t] = 3;

    for (const FormCase& c : cases) {
        SCOPED_TRACE(FindViewKind(c.kind)->szClass);
        std::unique_ptr<CDeviceView> view(GetViewFactory(c.kind)());
        view->resize(700, 550);
        view->show();
        QApplication::processEvents();
        EXPECT_EQ(TheDocument().View(kDevice, c.kind), nullptr) << "not in the table of open views";

        // The user clicks every control; a second of timers runs.
        std::vector<QWidget*> shown;
        for (const char* name : c.shown) {
            auto* w = view->findChild<QWidget*>(name);
            ASSERT_NE(w, nullptr) << name;
            EXPECT_TRUE(w->isVisible()) << name;
            shown.push_back(w);
            motortest::ClickWidget(w);
            motortest::ClickWidget(w);
        }
        for (const char* name : c.hidden) {
            auto* w = view->findChild<QWidget*>(name);
            ASSERT_NE(w, nullptr) << name;
            EXPECT_FALSE(w->isVisible()) << name;
            EXPECT_FALSE(w->isEnabled()) << name;
        }
        WaitFor([] { return false; }, 1200ms);

        // What the form shows: its controls, empty.
        int grids = 0, tabs = 0;
        for (QWidget* w : shown) {
            if (auto* grid = qobject_cast<CGridCtrl*>(w)) {
                ++grids;
                EXPECT_EQ(grid->GetRowCount(), 0);
                EXPECT_EQ(grid->GetColumnCount(), 0);
            } else if (auto* tab = qobject_cast<QTabWidget*>(w)) {
                ++tabs;
                EXPECT_EQ(tab->count(), 0);
            }
        }
        EXPECT_EQ(grids + tabs, static_cast<int>(c.shown.size()));
        EXPECT_EQ(view->findChildren<CGridCtrl*>().size(), static_cast<qsizetype>(grids));
        if (c.kind == VIEW_EVENTLIST_TRELKOD) {
            auto* form = dynamic_cast<CDlgEventListTRELKOD*>(view.get());
            ASSERT_NE(form, nullptr);
            ASSERT_NE(form->m_gridProtection, nullptr);
            EXPECT_FALSE(form->m_gridProtection->isVisible());
            EXPECT_FALSE(form->m_gridDiagnostic->isVisible());
        }
        EXPECT_EQ(g_RequestQueue[kDevice].Pending(), 0) << "sends nothing";
        for (int t : {3, 23, 30}) EXPECT_EQ(g_nTagState[kDevice][t], 3) << "takes no reply tag";

        // Opened again: another window, as nothing finds the first.
        std::unique_ptr<CDeviceView> second(GetViewFactory(c.kind)());
        EXPECT_NE(second.get(), view.get());
        EXPECT_EQ(TheDocument().View(kDevice, c.kind), nullptr);
    }
}

// At the size a view opens with, every button of every page shows its whole
// caption and no two buttons of a page lie over each other; the CURRENT STATUS
// page's grids show all their rows and columns.
TEST_F(MotorViews, PagesShowWholeCaptionsAndWholeGridsAtTheDefaultSize) {
    const int kinds[] = {VIEW_STATUS_BNX, VIEW_SETTING_BNX, VIEW_SETTING_VDK};
    for (int kind : kinds) {
        SCOPED_TRACE(FindViewKind(kind)->szClass);
        std::unique_ptr<CDeviceView> base(GetViewFactory(kind)());
        auto* view = dynamic_cast<CMotorTabView*>(base.get());
        ASSERT_NE(view, nullptr);
        view->resize(ChildWidthOf(kind), ChildHeightOf(kind));
        view->show();
        for (int tab = 0; tab < view->PageCount(); ++tab) {
            view->m_wndTab->setCurrentIndex(tab);
            QApplication::processEvents();
            std::vector<QPushButton*> buttons;
            for (QPushButton* b : view->Page(tab)->findChildren<QPushButton*>())
                if (b->isVisible()) buttons.push_back(b);
            for (QPushButton* b : buttons) {
                EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
                for (QPushButton* other : buttons) {
                    if (other == b) continue;
                    EXPECT_FALSE(b->geometry().intersects(other->geometry()))
                        << b->text().toStdString() << " over " << other->text().toStdString();
                }
            }
        }
        if (kind != VIEW_STATUS_BNX) continue;
        auto* page = dynamic_cast<CDlgStatusSheetMain*>(view->Page(0));
        ASSERT_NE(page, nullptr);
        view->m_wndTab->setCurrentIndex(0);
        QApplication::processEvents();
        for (CGridCtrl* grid : page->findChildren<CGridCtrl*>()) {
            SCOPED_TRACE(grid->objectName().toStdString());
            EXPECT_FALSE(grid->View()->verticalScrollBar()->isVisible());
            EXPECT_FALSE(grid->View()->horizontalScrollBar()->isVisible());
            QRect last;
            ASSERT_TRUE(grid->GetCellRect(grid->GetRowCount() - 1, grid->GetColumnCount() - 1, last));
            EXPECT_TRUE(grid->rect().contains(last)) << "the last cell lies inside the grid";
        }
        // "Leakage Max" and the diagnosis version line are shown whole.
        bool leakageMax = false;
        for (CGridCtrl* grid : page->findChildren<CGridCtrl*>())
            for (int r = 0; r < grid->GetRowCount(); ++r)
                for (int c = 0; c < grid->GetColumnCount(); ++c) {
                    const QString text = grid->GetItemText(r, c);
                    if (text == "Leakage Max") leakageMax = true;
                    if (!text.startsWith("Diagnosis version")) continue;
                    EXPECT_LE(grid->View()->fontMetrics().horizontalAdvance(text), grid->GetColumnWidth(c));
                }
        EXPECT_TRUE(leakageMax);
    }
}

// Texts longer than the CURRENT STATUS page kept room for when it was built (the
// longest diagnosis line with the largest version, a thirteen-digit leakage, the
// longest running time) arrive with a later refresh: the grids grow to them and
// still show every column whole, and the page does not scroll sideways.
TEST_F(MotorViews, CurrentStatusMakesRoomForLongerTextsThatArriveLater) {
    motortest::ClearDevice(kDevice);
    std::unique_ptr<CDeviceView> base(GetViewFactory(VIEW_STATUS_BNX)());
    auto* view = dynamic_cast<CMotorTabView*>(base.get());
    ASSERT_NE(view, nullptr);
    view->resize(ChildWidthOf(VIEW_STATUS_BNX), ChildHeightOf(VIEW_STATUS_BNX));
    view->show();
    QApplication::processEvents();
    auto* page = dynamic_cast<CDlgStatusSheetMain*>(view->Page(0));
    ASSERT_NE(page, nullptr);

    WriteRegister(kDevice, 167, 0x8100);            // Intermediate Inverter
    motortest::PutU32(kDevice, 168, 0xFFFFFFFF);    // version 255.255.65535
    motortest::PutFloat(kDevice, 26, 2.5e9f);       // Leakage Current, A
    motortest::PutU32(kDevice, 34, 0xFFFFFFFF);     // Running Time, s
    page->OnTimer(TIMER_CURRENT_STATUS);
    QApplication::processEvents();

    struct Shown {
        const CGridCtrl* grid;
        int row, col;
        const char* text;
    };
    const Shown longest[] = {
        {page->m_gridInfo, 3, 0, "Diagnosis version : Intermediate Inverter 255.255.65535"},
        {page->m_gridMeasure, 9, 1, "2500000000000.00"},
        {page->m_gridPower, 8, 1, "1193046H 28M"},
    };
    for (const Shown& s : longest) EXPECT_EQ(s.grid->GetItemText(s.row, s.col), s.text);
    for (const CGridCtrl* grid : page->findChildren<CGridCtrl*>()) {
        SCOPED_TRACE(grid->objectName().toStdString());
        EXPECT_EQ(grid->View()->horizontalScrollBar()->maximum(), 0);
        EXPECT_EQ(grid->View()->verticalScrollBar()->maximum(), 0);
        const QFontMetrics fm(grid->font());
        for (int r = 0; r < grid->GetRowCount(); ++r)
            for (int c = 0; c < grid->GetColumnCount(); ++c) {
                const QString text = grid->GetItemText(r, c).trimmed();
                // The grid draws a text 3 px in from either side of its cell.
                EXPECT_LE(fm.horizontalAdvance(text) + 2 * 3, grid->GetColumnWidth(c)) << text.toStdString();
            }
    }
    const QList<QScrollArea*> areas = page->findChildren<QScrollArea*>();
    ASSERT_FALSE(areas.isEmpty());
    for (const QScrollArea* area : areas)
        EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0) << "the page scrolls sideways";
}

}  // namespace
