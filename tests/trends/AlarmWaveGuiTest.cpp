// The alarm waveform search and the alarm waveform view: rows given in memory over
// a date range, the chart they draw, the click that opens the alarm's waveforms,
// the four charts drawn from sample files, zoom and restore, and the quiet
// handling of a missing database or file.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QApplication>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "app/AppGlobals.h"
#include "app/Application.h"
#include "app/DeviceList.h"
#include "shell/MainFrame.h"
#include "app/ORVI_UtilityDoc.h"
#include "app/ViewKinds.h"
#include "comm/DeviceState.h"
#include "platform/ChartCtrl.h"
#include "platform/DialogLayer.h"
#include "trends/AlarmDatabase.h"
#include "trends/DlgWaveFormVDK.h"
#include "trends/DlgWaveFormVDK_AlarmWave.h"
#include "trends/MotorWaveFile.h"
#include "trends/TrendTestSupport.h"
#include "support/FrameTestSupport.h"
#include "support/UserInput.h"

namespace {

using trendtest::Utc;
namespace fs = std::filesystem;

// Rows held in memory, answered as the database answers: the range, ascending.
struct MemoryAlarms : orvi::AlarmDatabase {
    std::vector<orvi::AlarmRow> table;
    bool fail = false;
    int calls = 0;
    int device = -1;
    uint32_t from = 0, to = 0;
    bool ReadAlarms(int d, uint32_t f, uint32_t t, std::vector<orvi::AlarmRow>& rows) override {
        ++calls;
        device = d;
        from = f;
        to = t;
        rows.clear();
        if (fail) return false;
        for (const auto& r : table)
            if (r.aTime >= f && r.aTime <= t) rows.push_back(r);
        std::stable_sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.aTime < b.aTime; });
        return true;
    }
};

orvi::AlarmRow Row(uint32_t aTime, uint16_t base) {
    orvi::AlarmRow r;
    r.aTime = aTime;
    for (int c = 0; c < orvi::ALARM_VALUE_COLUMNS; ++c) r.values[c] = static_cast<uint16_t>(base + c);
    return r;
}

void ExpectResetState(const CChartCtrl& chart) {
    ASSERT_EQ(chart.PointCount(), 1);
    EXPECT_EQ(chart.GetValue(0, 0), 0.0);
    EXPECT_TRUE(chart.HasAnnotation());
}

class AlarmSearch : public trendtest::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        dialogs = new orvi::ScriptedDialogs;
        orvi::SetDialogs(std::unique_ptr<orvi::DialogLayer>(dialogs));
        for (auto& s : g_strAlarmWaveFile) s.clear();
        std::fill(std::begin(g_nAlarmSelect), std::end(g_nAlarmSelect), 0);
    }
    void TearDown() override {
        orvi::SetDialogs(nullptr);
        TempDirTest::TearDown();
    }
    // A search view of device index 99 over memory rows (no main frame).
    std::unique_ptr<CDlgWaveFormVDK> MakeView() {
        g_nSelectDevice = 99;
        auto view = std::make_unique<CDlgWaveFormVDK>();
        auto db = std::make_unique<MemoryAlarms>();
        db->table = {Row(2403080001u, 900), Row(2403072359u, 300), Row(2403050907u, 100), Row(2403041200u, 0),
                     Row(2403050000u, 50),  Row(2403061530u, 200), Row(2403061530u, 250)};
        alarms = db.get();
        view->SetAlarmDatabase(std::move(db));
        return view;
    }
    orvi::ScriptedDialogs* dialogs = nullptr;
    MemoryAlarms* alarms = nullptr;
};

TEST_F(AlarmSearch, MissingDatabaseLeavesTheResetChartQuietly) {
    g_nSelectDevice = 3;
    CDlgWaveFormVDK view;  // searches DB/ORVI.mdb at once: there is none
    EXPECT_EQ(view.m_nViewKind, VIEW_WAVE_VDK);
    ExpectResetState(*view.m_Chart);
    EXPECT_EQ(view.m_Chart->SeriesText(0), "Drive bearing");
    EXPECT_TRUE(view.IsTimerRunning());

    // A file that is no database is met the same way.
    fs::create_directories("DB");
    std::ofstream("DB/ORVI.mdb") << "not an Access file";
    view.SearchAlarmWaves();
    ExpectResetState(*view.m_Chart);
    EXPECT_TRUE(dialogs->messages.empty());
}

TEST_F(AlarmSearch, ListsAndDrawsTheRowsOfTheRange) {
    auto view = MakeView();
    struct Case {
        QDate first, last;
        int type;
        std::vector<QString> labels;
        std::vector<double> values;
    };
    const Case cases[] = {
        {QDate(2024, 3, 5), QDate(2024, 3, 7), 3,
         {"2024-03-05_00-00", "2024-03-05_09-07", "2024-03-06_15-30", "2024-03-06_15-30", "2024-03-07_23-59"},
         {53, 103, 203, 253, 303}},
        {QDate(2024, 3, 5), QDate(2024, 3, 5), 11, {"2024-03-05_00-00", "2024-03-05_09-07"}, {61, 111}},
        {QDate(2024, 3, 8), QDate(2024, 3, 8), 0, {"2024-03-08_00-01"}, {900}},
    };
    for (const Case& c : cases) {
        view->m_dateStart->setDate(c.first);
        view->m_dateEnd->setDate(c.last);
        view->m_comboType->setCurrentIndex(c.type);
        view->SearchAlarmWaves();
        EXPECT_EQ(alarms->device, 99);
        EXPECT_EQ(alarms->from, orvi::AlarmTimeNumber(c.first.year(), c.first.month(), c.first.day(), 0, 0));
        EXPECT_EQ(alarms->to, orvi::AlarmTimeNumber(c.last.year(), c.last.month(), c.last.day(), 23, 59));
        EXPECT_EQ(view->m_Chart->SeriesText(0), ALARM_TYPE_NAMES[c.type]);
        ASSERT_EQ(view->m_Chart->PointCount(), static_cast<int>(c.labels.size()));
        for (size_t i = 0; i < c.labels.size(); ++i) {
            EXPECT_EQ(view->m_Chart->GetLabel(static_cast<int>(i)), c.labels[i]);
            EXPECT_EQ(view->m_Chart->GetValue(0, static_cast<int>(i)), c.values[i]);
        }
    }
    EXPECT_EQ(alarms->from, 2403080000u);
    EXPECT_EQ(alarms->to, 2403082359u);

    // A last day before the first finds nothing; a failed read leaves the reset chart.
    view->m_dateStart->setDate(QDate(2024, 3, 7));
    view->m_dateEnd->setDate(QDate(2024, 3, 5));
    view->SearchAlarmWaves();
    ExpectResetState(*view->m_Chart);
    view->m_dateEnd->setDate(QDate(2024, 3, 8));
    alarms->fail = true;
    view->SearchAlarmWaves();
    ExpectResetState(*view->m_Chart);

    // A typed type that is no item draws no values, but the points are listed.
    alarms->fail = false;
    view->m_comboType->setEditText("Bearing?");
    view->SearchAlarmWaves();
    EXPECT_EQ(view->m_nAlarmType, -1);
    ASSERT_EQ(view->m_Chart->PointCount(), 2);
    EXPECT_TRUE(std::isnan(view->m_Chart->GetValue(0, 0)));
    EXPECT_EQ(view->m_Chart->GetLabel(1), "2024-03-08_00-01");
}

TEST_F(AlarmSearch, TimerFollowsTheStatusSelectionAndClicksPickTheAlarm) {
    auto view = MakeView();
    view->m_dateStart->setDate(QDate(2024, 3, 6));
    view->m_dateEnd->setDate(QDate(2024, 3, 7));
    view->m_comboType->setCurrentIndex(2);
    view->SearchAlarmWaves();
    const int calls = alarms->calls;

    // The combo's own choice lasts until the tick, which goes back to the selection.
    g_nAlarmSelect[99] = 5;
    view->OnTimer(TIMER_ALARM_SEARCH);
    EXPECT_EQ(view->m_nAlarmType, 5);
    EXPECT_EQ(view->m_comboType->currentIndex(), 5);
    EXPECT_EQ(view->m_Chart->SeriesText(0), "I Unbalance Alarm");
    ASSERT_EQ(view->m_Chart->PointCount(), 3);
    EXPECT_EQ(view->m_Chart->GetValue(0, 2), 305.0);
    EXPECT_GT(alarms->calls, calls);
    const int after = alarms->calls;
    view->OnTimer(TIMER_ALARM_SEARCH);  // unchanged: no new search
    EXPECT_EQ(alarms->calls, after);

    // The alarms are drawn as markers. Only a click on one picks an alarm (a
    // click with the mouse in the plot area beside them does not); both
    // same-minute points name it.
    view->resize(700, 550);
    view->show();
    view->m_Chart->Refresh();
    CChartCtrl& chart = *view->m_Chart;
    EXPECT_TRUE(chart.SeriesMarkers(0));
    const QPoint p1 = chart.PointPosition(0, 1), p2 = chart.PointPosition(0, 2);
    QTest::mouseClick(chart.PlotArea(), Qt::LeftButton, {}, QPoint((p1.x() + p2.x()) / 2, std::max(p1.y(), p2.y()) + 25));
    EXPECT_EQ(g_strAlarmWaveFile[99], "");
    QTest::mouseClick(chart.PlotArea(), Qt::LeftButton, {}, chart.PointPosition(0, 1) + QPoint(1, 1));
    EXPECT_EQ(g_strAlarmWaveFile[99], "2024-03-06_15-30");
    g_strAlarmWaveFile[99].clear();
    QTest::qWait(QApplication::doubleClickInterval() + 50);  // a new click, not a double-click
    QTest::mouseClick(chart.PlotArea(), Qt::LeftButton, {}, chart.PointPosition(0, 0) + QPoint(-1, 2));
    EXPECT_EQ(g_strAlarmWaveFile[99], "2024-03-06_15-30");
}

// With a main frame: device 0 "M1" and sample files captured at 2024-03-05 09:07.
class AlarmWaveView : public AlarmSearch {
protected:
    void SetUp() override {
        AlarmSearch::SetUp();
        CDeviceList list;
        list.m_nDeviceCount = 2;
        list.m_Device[0].strName = "M1";
        list.m_Device[1].strName = "M2";
        list.SaveConfig((m_dir / "TZR_Config.ini").string());
        frame = frametest::OfflineFrame((m_dir / "TZR_Config.ini").string());
        RegisterViewFactories();

        for (int r = 2300; r < 4220; ++r) WriteRegister(0, r, static_cast<uint16_t>(r * 7));
        for (int r = 10000; r < 42768; ++r) WriteRegister(0, r, static_cast<uint16_t>(r ^ 0x5A5A));
        WriteRegister(0, 10000, 0x9000);
        ASSERT_EQ(orvi::SaveMotorWaveFiles(0, "M1", Utc(2024, 3, 5, 9, 7, 0)), 15);
    }
    void TearDown() override {
        frame.reset();
        frametest::ClearViewFactories();
        AlarmSearch::TearDown();
    }
    // The search view of device 1 opens the alarm view of its device after a click,
    // whichever device was selected last.
    CDlgWaveFormVDK_AlarmWave* OpenFromSearch() {
        g_nSelectDevice = 0;
        auto* search = dynamic_cast<CDlgWaveFormVDK*>(OpenDeviceView(VIEW_WAVE_VDK, frame.get(), 1));
        if (search == nullptr) return nullptr;
        auto db = std::make_unique<MemoryAlarms>();
        db->table = {Row(2403050907u, 10)};
        search->SetAlarmDatabase(std::move(db));
        search->m_dateStart->setDate(QDate(2024, 3, 5));
        search->m_dateEnd->setDate(QDate(2024, 3, 5));
        search->SearchAlarmWaves();
        g_nSelectDevice = 1;
        search->OpenAlarmWaveOnClick(CChartCtrl::HIT_POINT, 0);
        return dynamic_cast<CDlgWaveFormVDK_AlarmWave*>(TheDocument().View(0, VIEW_ALARMWAVE_VDK));
    }
    // Sample i of a read kind as the image held it.
    static double Expected(int kind, int i) {
        for (const auto& w : orvi::kMotorWaveWriteKinds)
            if (std::strcmp(w.szFolder, orvi::kMotorWaveReadKinds[kind].szFolder) == 0)
                return static_cast<double>(static_cast<int16_t>(ReadRegister(0, w.nSourceRegister + i)));
        return NAN;
    }
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(AlarmWaveView, ChosenKindsDrawTheAlarmFilesInTheirOwnCharts) {
    CDlgWaveFormVDK_AlarmWave* view = OpenFromSearch();
    ASSERT_NE(view, nullptr);
    // The user picks a kind from a chart's drop-down.
    auto Pick = [&](int chart, int kind) {
        userinput::PickInCombo(view->m_comboKind[chart], view->m_comboKind[chart]->itemText(kind));
    };
    EXPECT_EQ(view->m_nDevice, 0);
    EXPECT_EQ(g_strAlarmWaveFile[0], "2024-03-05_09-07");
    for (CChartCtrl* chart : view->m_Chart) {
        EXPECT_EQ(chart->PointCount(), 1);  // nothing read until a kind is chosen
        EXPECT_EQ(chart->SeriesText(0), "Drive Bearing");
    }

    struct Case {
        int chart, kind, points;
    };
    const Case cases[] = {{2, 0, 16384}, {3, 4, 50}, {0, 9, 280}, {1, 12, 70}, {3, 5, 50}};
    for (const Case& c : cases) {
        Pick(c.chart, c.kind);
        EXPECT_EQ(view->m_nChartKind[c.chart], c.kind);
        const CChartCtrl& chart = *view->m_Chart[c.chart];
        ASSERT_EQ(chart.PointCount(), c.points) << "kind " << c.kind;
        for (int i : {0, 1, c.points / 2, c.points - 1})
            EXPECT_EQ(chart.GetValue(0, i), Expected(c.kind, i)) << "kind " << c.kind << " sample " << i;
    }
    EXPECT_LT(Expected(0, 0), 0.0);  // samples above 0x7FFF are drawn negative

    // A kind never written, or an alarm without files, keeps the chart's curve.
    Pick(2, 3);
    EXPECT_EQ(view->m_Chart[2]->PointCount(), 16384);
    EXPECT_EQ(view->m_Chart[2]->GetValue(0, 1), Expected(0, 1));
    g_strAlarmWaveFile[0] = "2024-03-06_10-00";
    Pick(1, 6);
    EXPECT_EQ(view->m_Chart[1]->PointCount(), 70);
    EXPECT_EQ(view->m_Chart[1]->GetValue(0, 3), Expected(12, 3));
    g_strAlarmWaveFile[0].clear();
    Pick(1, 6);  // the same entry once more
    EXPECT_EQ(view->m_Chart[1]->PointCount(), 70);
    EXPECT_EQ(view->m_Chart[1]->GetValue(0, 3), Expected(12, 3));
    EXPECT_TRUE(dialogs->messages.empty());
}

TEST_F(AlarmWaveView, ZoomAndDoubleClickRestoreTheQuadrants) {
    g_nSelectDevice = 1;
    CDlgWaveFormVDK_AlarmWave view;
    view.resize(700, 550);
    const int W = 350, H = 275;
    const QRect quadrants[4] = {QRect(30, 40, W - 60, H - 50), QRect(W + 30, 40, W - 60, H - 50),
                                QRect(30, H + 40, W - 60, H - 50), QRect(W + 30, H + 40, W - 60, H - 50)};
    for (int c = 0; c < 4; ++c) EXPECT_EQ(view.m_Chart[c]->geometry(), quadrants[c]) << c;
    EXPECT_EQ(view.m_comboKind[3]->geometry().topLeft(), QPoint(W + 30, H + 10));

    // A click on a data point is not the zoom click; a click in the plot area
    // beside the curve is. Real mouse clicks.
    view.show();
    for (CChartCtrl* chart : view.m_Chart) {
        chart->SetValue(0, 0, 5.0);
        chart->Refresh();
    }
    QTest::mouseClick(view.m_Chart[1]->PlotArea(), Qt::LeftButton, {}, view.m_Chart[1]->PointPosition(0, 0));
    EXPECT_EQ(view.m_Chart[1]->geometry(), quadrants[1]);

    QTest::qWait(QApplication::doubleClickInterval() + 50);
    auto* plot3 = view.m_Chart[3]->PlotArea();
    const QPoint beside = view.m_Chart[3]->PointPosition(0, 0) + QPoint(60, -40);
    ASSERT_TRUE(plot3->rect().contains(beside));
    QTest::mouseClick(plot3, Qt::LeftButton, {}, beside);
    EXPECT_EQ(view.m_Chart[3]->geometry(), QRect(30, 40, 640, 500));
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(view.m_Chart[c]->geometry().size(), QSize(0, 0)) << c;
        EXPECT_TRUE(view.m_comboKind[c]->isHidden()) << c;
    }
    EXPECT_FALSE(view.m_comboKind[3]->isHidden());

    QTest::mouseDClick(&view, Qt::LeftButton, {}, QPoint(5, 5));
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(view.m_Chart[c]->geometry(), quadrants[c]) << c;
        EXPECT_FALSE(view.m_comboKind[c]->isHidden()) << c;
    }

    // Too small a view: negative edges are put at 10.
    view.resize(40, 40);
    EXPECT_EQ(view.m_Chart[0]->geometry().topLeft(), QPoint(30, 40));
    EXPECT_GE(view.m_Chart[3]->geometry().width(), 0);
}

}  // namespace
