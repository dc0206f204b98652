// The motor waveform views: the READ requests, the wait for reply tag 6, the
// drawing from the register image, continuous read, the bounded wait and one full
// cycle against a real Modbus slave; the Trelkod view's test pattern.

#include <gtest/gtest.h>

#include <QTest>

#include <QCheckBox>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "app/AppGlobals.h"
#include "app/Application.h"
#include "app/ORVI_UtilityDoc.h"
#include "app/ViewKinds.h"
#include "comm/CommThread.h"
#include "comm/DeviceState.h"
#include "comm/PollTables.h"
#include "comm/Queues.h"
#include "peers/TestSlave.h"
#include "platform/ChartCtrl.h"
#include "platform/DialogLayer.h"
#include "support/EngineTestSupport.h"
#include "support/GuiWait.h"
#include "trends/DlgWaveFormBNX.h"
#include "trends/DlgWaveFormTRELKOD.h"

namespace {

using namespace std::chrono_literals;

// Drives two waveform views by clicking their buttons and calling their handlers, then compares
// the chart with values worked out here from one sample formula. The data goes from Sample into
// the register image, or first into a slave's registers, and the view draws it on its chart, where
// Expected gives the reference. The image, the queues, the tag marks and the selected device are
// globals, so the fixture resets or sets them before a view is built. The tests stand in for the
// main frame: they write mark 3 themselves and call OnTimer instead of waiting for real timers.
constexpr int kDevice = 9;

// Pops until PopRequest stops returning 1, so the queue is empty afterwards and a later Pending()
// counts just the newer requests. The order of the records is the order of popping, which lets a
// test check that the trigger comes last.
std::vector<RequestRecord> DrainRequests(int device) {
    std::vector<RequestRecord> out;
    RequestRecord r;
    while (g_RequestQueue[device].PopRequest(r) == 1) out.push_back(r);
    return out;
}

// Sample j of series s in the prepared image: a different shape per series, one
// flat series (It(High)) and samples above 0x7FFF in Vr.
uint16_t Sample(int s, int j) {
    // The % 41 is applied to the product before 100 * s is added: series 2 at point 10 gives 200 +
    // 50 % 41 = 209. Series 6 runs from 32768 to 32768 + 79 * 7 = 33321, which is negative if read
    // as a signed 16-bit value but does not wrap in uint16_t.
    switch (s) {
    case 5: return 1234;                                          // flat
    case 6: return static_cast<uint16_t>(0x8000 + j * 7);         // large unsigned values
    default: return static_cast<uint16_t>(100 * s + (j * (s + 3)) % 41);
    }
}

// Writes straight into the image, with no request or thread involved. reg69 changes the point
// labels and not the values, so a drawing made after this call must satisfy ExpectDrawnFromImage
// whatever reg69 is.
void PrepareImage(int device, uint16_t reg69) {
    WriteRegister(device, WAVE_BNX_FREQ_REGISTER, reg69);
    for (int s = 0; s < WAVE_BNX_SERIES; ++s)
        for (int j = 0; j < WAVE_BNX_POINTS; ++j) WriteRegister(device, WAVE_BNX_TRACES[s].nStart + j, Sample(s, j));
}

// The value the chart must show for point j of series s.
double Expected(int s, int j) {
    uint32_t sum = 0;
    for (int k = 0; k < WAVE_BNX_POINTS; ++k) sum += Sample(s, k);
    // The integer division cuts the fraction off. Series 6 sums to 2643560 over 80 points, so
    // 33044.5 becomes 33044, and its points run from -276 to 277 before scaling. A floating-point
    // mean would shift the trace by half a count and fail the comparison.
    const int mean = static_cast<int>(sum / WAVE_BNX_POINTS);
    return static_cast<double>(Sample(s, j) - mean) * static_cast<double>(WAVE_BNX_TRACES[s].fScale);
}

// The counts are checked first because the loops index the chart by them. A failed ASSERT leaves
// this helper but not the calling test, which carries on with its next statement.
void ExpectDrawnFromImage(const CChartCtrl& chart) {
    ASSERT_EQ(chart.SeriesCount(), WAVE_BNX_SERIES);
    ASSERT_EQ(chart.PointCount(), WAVE_BNX_POINTS);
    for (int s = 0; s < WAVE_BNX_SERIES; ++s)
        for (int j = 0; j < WAVE_BNX_POINTS; ++j)
            ASSERT_DOUBLE_EQ(chart.GetValue(s, j), Expected(s, j)) << "series " << s << " point " << j;
}

class MotorWaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDeviceState();
        ResetAllQueues();
        // A view takes its device from g_nSelectDevice while it is constructed, so this must be
        // set before a test creates one.
        g_nSelectDevice = kDevice;
        // The unique_ptr on the next line hands the object over; this raw pointer stays behind
        // just to read the recorded messages and must not be used once TearDown has replaced the
        // layer.
        dialogs = new orvi::ScriptedDialogs;
        orvi::SetDialogs(std::unique_ptr<orvi::DialogLayer>(dialogs));
    }
    void TearDown() override {
        orvi::SetDialogs(nullptr);
        ResetAllQueues();
    }
    orvi::ScriptedDialogs* dialogs = nullptr;
};

TEST_F(MotorWaveTest, ViewRegistersUnderKind6AndStartsWithTheLowCurrents) {
    CDlgWaveFormBNX view;
    EXPECT_EQ(view.m_nDevice, kDevice);
    EXPECT_EQ(TheDocument().View(kDevice, VIEW_WAVE_BNX), &view);
    EXPECT_TRUE(view.IsTagTimerRunning());
    EXPECT_FALSE(view.IsWaiting());
    const CChartCtrl& chart = *view.m_Chart;
    EXPECT_EQ(chart.GetDlgCtrlID(), WAVE_BNX_CHART_ID);
    const char* legends[] = {"Ir(Low)", "Is(Low)", "It(Low)", "Ir(High)", "Is(High)", "It(High)", "Vr", "Vs", "Vt"};
    for (int s = 0; s < WAVE_BNX_SERIES; ++s) {
        EXPECT_EQ(chart.SeriesText(s), QString::fromLatin1(legends[s]));
        EXPECT_EQ(chart.SeriesVisible(s), s < 3) << s;
        EXPECT_EQ(view.m_checkTrace[s]->isChecked(), s < 3) << s;
        EXPECT_EQ(view.m_key[s]->m_colour, chart.SeriesColor(s)) << s;
    }
    EXPECT_TRUE(chart.HasAnnotation());
    EXPECT_TRUE(dialogs->messages.empty());
}

TEST_F(MotorWaveTest, FactoriesOfKinds6And8MakeTheViewsInSlot6) {
    RegisterViewFactories();
    for (int kind : {VIEW_WAVE_BNX, VIEW_WAVE_TRELKOD}) {
        std::unique_ptr<CDeviceView> made(GetViewFactory(kind)());
        ASSERT_NE(made, nullptr);
        // Both kinds report the same kind and take the same document slot. Leaving the loop body
        // destroys the view and frees the slot before the next kind is built, and the check after
        // the loop relies on that too.
        EXPECT_EQ(made->m_nViewKind, VIEW_WAVE_BNX) << kind;
        EXPECT_EQ(TheDocument().View(kDevice, VIEW_WAVE_BNX), made.get()) << kind;
        if (kind == VIEW_WAVE_BNX)
            EXPECT_NE(dynamic_cast<CDlgWaveFormBNX*>(made.get()), nullptr);
        else
            EXPECT_NE(dynamic_cast<CDlgWaveFormTRELKOD*>(made.get()), nullptr);
    }
    EXPECT_EQ(TheDocument().View(kDevice, VIEW_WAVE_BNX), nullptr);
}

TEST_F(MotorWaveTest, ReadQueuesNineBlocksThenTheTrigger) {
    CDlgWaveFormBNX view;
    view.m_btnRead->click();
    const auto queued = DrainRequests(kDevice);
    ASSERT_EQ(queued.size(), 10u);
    // The starts step by 80 except after 840: registers 920 to 999 are not asked for, so the nine
    // blocks cannot be merged into one continuous range.
    const int starts[] = {680, 760, 840, 1000, 1080, 1160, 1240, 1320, 1400};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(queued[i].nCommand, CMD_READ_HOLDING) << i;
        EXPECT_EQ(queued[i].nStart, starts[i]) << i;
        EXPECT_EQ(queued[i].nCount, 80) << i;
        EXPECT_EQ(queued[i].nEvent, EVT_MARK) << i;
        EXPECT_EQ(queued[i].nTag, 0) << i;
    }
    // The trigger goes last and is the one request with tag 6; the reads carry tag 0. A mark on
    // tag 6 therefore refers to the end of the whole sequence and not to one of the blocks.
    EXPECT_EQ(queued[9].nCommand, CMD_COIL_ON);
    EXPECT_EQ(queued[9].nStart, 7);
    EXPECT_EQ(queued[9].nCount, 1);
    EXPECT_EQ(queued[9].nEvent, EVT_PAUSE);
    EXPECT_EQ(queued[9].nTag, 6);
    for (const RequestRecord& r : queued) {
        EXPECT_EQ(r.nSpare, 0);
        for (uint16_t w : r.wData) ASSERT_EQ(w, 0);
    }
    // The view's own device is asked even when the tree has moved on.
    g_nSelectDevice = kDevice + 1;
    view.ReadMotorWave();
    EXPECT_EQ(g_RequestQueue[kDevice].Pending(), 10);
    EXPECT_EQ(g_RequestQueue[kDevice + 1].Pending(), 0);
}

TEST_F(MotorWaveTest, DrawsOnlyOnceTag6Reads3) {
    CDlgWaveFormBNX view;
    view.ReadMotorWave();
    PrepareImage(kDevice, 0);
    // Marks other than 3 (and tag 3 of another device) draw nothing.
    for (int mark : {0, 1, 2}) {
        g_nTagState[kDevice][WAVE_BNX_TAG] = mark;
        // The neighbour's mark is set to 3 to catch a view that looks at the wrong device. A
        // premature drawing would show: series 0 has the mean 1567 / 80 = 19, so its point 0 would
        // be -19 times the scale instead of 0.
        g_nTagState[kDevice + 1][WAVE_BNX_TAG] = 3;
        view.OnTimer(TIMER_WAVE_BNX_TAG);
        EXPECT_TRUE(view.IsWaiting());
        EXPECT_DOUBLE_EQ(view.m_Chart->GetValue(0, 0), 0.0) << mark;
    }
    g_nTagState[kDevice][WAVE_BNX_TAG] = 3;
    view.OnTimer(TIMER_WAVE_BNX_TAG);
    // The mark is consumed by the drawing. If it stayed at 3, a later tick could take it for the
    // answer to a new READ.
    EXPECT_EQ(g_nTagState[kDevice][WAVE_BNX_TAG].load(), 0);
    EXPECT_FALSE(view.IsWaiting());
    ExpectDrawnFromImage(*view.m_Chart);
    for (int j = 0; j < WAVE_BNX_POINTS; ++j) ASSERT_EQ(view.m_Chart->GetValue(5, j), 0.0);  // flat trace
    EXPECT_EQ(view.m_Chart->GetLabel(0), "1/1/60 s");
    EXPECT_EQ(view.m_Chart->GetLabel(79), "5/60 s");
    // One annotation, however often the chart is drawn.
    EXPECT_TRUE(view.m_Chart->HasAnnotation());
    EXPECT_TRUE(dialogs->messages.empty());
}

TEST_F(MotorWaveTest, PointLabelsFollowRegister69) {
    // i counts from 1, so chart label 0 is the text for i = 1. Sixteen points make one period: 80
    // / 16 gives "5/60 s", while 79 leaves the remainder 15 in the fifth period and gives "15/5/50
    // s". Register value 0 selects 60; the values 1, 2 and 7 select 50.
    struct Case {
        int i;
        uint16_t reg69;
        const char* text;
    } cases[] = {
        {1, 0, "1/1/60 s"},  {15, 0, "15/1/60 s"}, {16, 0, "1/60 s"}, {17, 0, "1/2/60 s"}, {80, 0, "5/60 s"},
        {1, 1, "1/1/50 s"},  {80, 1, "5/50 s"},    {48, 7, "3/50 s"}, {79, 2, "15/5/50 s"},
    };
    for (const Case& c : cases) EXPECT_EQ(CDlgWaveFormBNX::PointLabel(c.i, c.reg69), c.text) << c.i << " " << c.reg69;
    CDlgWaveFormBNX view;
    PrepareImage(kDevice, 1);
    view.DrawMotorWave();
    EXPECT_EQ(view.m_Chart->GetLabel(0), "1/1/50 s");
    EXPECT_EQ(view.m_Chart->GetLabel(79), "5/50 s");
}

TEST_F(MotorWaveTest, TraceBoxesShowAndHideTheirSeries) {
    CDlgWaveFormBNX view;
    view.m_checkTrace[0]->click();  // Ir of CURRENT(LOW) off
    EXPECT_EQ(view.m_bIrLow, 0);
    EXPECT_FALSE(view.m_Chart->SeriesVisible(0));
    // A redraw fills the series again and must not bring a hidden one back; the same holds the
    // other way round for Vs below.
    view.DrawMotorWave();
    EXPECT_FALSE(view.m_Chart->SeriesVisible(0));
    view.m_checkTrace[0]->click();
    view.m_checkTrace[7]->click();  // Vs on
    EXPECT_EQ(view.m_bVs, 1);
    EXPECT_TRUE(view.m_Chart->SeriesVisible(7));
    view.DrawMotorWave();
    EXPECT_TRUE(view.m_Chart->SeriesVisible(0));
    EXPECT_TRUE(view.m_Chart->SeriesVisible(7));
}

// The voltages are drawn on their own value axis at the right, so the
// currents keep the left axis at their own scale while a voltage is shown.
TEST_F(MotorWaveTest, VoltagesHaveTheirOwnValueAxis) {
    PrepareImage(kDevice, 0);
    CDlgWaveFormBNX view;
    view.show();
    view.DrawMotorWave();
    CChartCtrl& chart = *view.m_Chart;
    for (int s = 0; s < WAVE_BNX_SERIES; ++s) EXPECT_EQ(chart.SeriesAxis(s), s >= 6 ? 1 : 0) << s;
    // The right axis stays hidden as long as none of the voltages is shown, which is the state a
    // new view starts in.
    EXPECT_FALSE(chart.AxisYVisible(1));
    const double currentSpan = chart.AxisYMax(0) - chart.AxisYMin(0);

    // Vr on, clicked on its box.
    QTest::mouseClick(view.m_checkTrace[6], Qt::LeftButton, {}, QPoint(8, view.m_checkTrace[6]->height() / 2));
    EXPECT_TRUE(chart.SeriesVisible(6));
    EXPECT_TRUE(chart.AxisYVisible(1));
    EXPECT_DOUBLE_EQ(chart.AxisYMax(0) - chart.AxisYMin(0), currentSpan) << "the currents keep their scale";
    double lo = 0, hi = 0;
    for (int j = 0; j < WAVE_BNX_POINTS; ++j) {
        lo = std::min(lo, Expected(6, j));
        hi = std::max(hi, Expected(6, j));
    }
    EXPECT_LE(chart.AxisYMin(1), lo);
    EXPECT_GE(chart.AxisYMax(1), hi);
    // Makes the check of the current span meaningful: the voltage range is over ten times larger,
    // so sharing one axis would have visibly stretched the left scale.
    EXPECT_GT(hi - lo, 10 * currentSpan);
    view.DrawMotorWave();
    EXPECT_EQ(chart.SeriesAxis(6), 1);
    EXPECT_TRUE(chart.AxisYVisible(1));
}

TEST_F(MotorWaveTest, ContinuousReadRepeatsWhileOnline) {
    CDlgWaveFormBNX view;
    view.m_checkContinuous->click();
    EXPECT_EQ(view.m_bContinuousRead, 1);
    EXPECT_TRUE(view.IsRepeatRunning());
    EXPECT_EQ(DrainRequests(kDevice).size(), 10u);  // one READ at once

    g_nConnectState[kDevice] = CONN_OFFLINE;
    view.OnTimer(TIMER_WAVE_BNX_REPEAT);
    EXPECT_EQ(g_RequestQueue[kDevice].Pending(), 0);
    g_nConnectState[kDevice] = CONN_ONLINE;
    view.OnTimer(TIMER_WAVE_BNX_REPEAT);
    view.OnTimer(TIMER_WAVE_BNX_REPEAT);
    // Two ticks queue two full READs of ten requests, although the first has had no answer. The
    // repeat does not hold back while the view is waiting.
    EXPECT_EQ(g_RequestQueue[kDevice].Pending(), 20);

    view.m_checkContinuous->click();
    EXPECT_EQ(view.m_bContinuousRead, 0);
    EXPECT_FALSE(view.IsRepeatRunning());
}

TEST_F(MotorWaveTest, AnUnansweredReadStopsWaitingAndKeepsTheChart) {
    CDlgWaveFormBNX view;
    PrepareImage(kDevice, 0);
    view.DrawMotorWave();
    view.ReadMotorWave();
    WriteRegister(kDevice, 680, 60000);  // would change the drawing
    int ticks = 0;
    // The limit of 1000 turns a view that waits forever into a failed count instead of a hanging
    // test.
    while (view.IsWaiting() && ticks < 1000) {
        view.OnTimer(TIMER_WAVE_BNX_TAG);
        ++ticks;
    }
    EXPECT_EQ(ticks, WAVE_BNX_WAIT_TICKS);
    // A late mark after giving up draws nothing; the next READ clears it first.
    g_nTagState[kDevice][WAVE_BNX_TAG] = 3;
    view.OnTimer(TIMER_WAVE_BNX_TAG);
    WriteRegister(kDevice, 680, Sample(0, 0));
    // Expected works from Sample and not from the registers, so it still describes the first
    // drawing. Had the late mark drawn the 60000, the mean of series 0 would have gone from 19 to
    // 769 and shifted the whole trace.
    ExpectDrawnFromImage(*view.m_Chart);
    view.ReadMotorWave();
    EXPECT_EQ(g_nTagState[kDevice][WAVE_BNX_TAG].load(), 0);
    view.OnTimer(TIMER_WAVE_BNX_TAG);
    EXPECT_TRUE(view.IsWaiting());
}

TEST_F(MotorWaveTest, OneReadCycleAgainstASlaveFillsTheImageAndDraws) {
    peers::TestSlave slave(peers::TestSlave::Kind::Tcp);
    ASSERT_TRUE(slave.Start()) << slave.Error();
    for (int s = 0; s < WAVE_BNX_SERIES; ++s)
        for (int j = 0; j < WAVE_BNX_POINTS; ++j)
            slave.SetHoldingRegister(WAVE_BNX_TRACES[s].nStart + j, Sample(s, j));
    BuildPollTables();

    CDlgWaveFormBNX view;
    // The ten requests are queued before the thread exists, so it finds the complete sequence as
    // soon as it starts.
    view.m_btnRead->click();

    const auto thread = enginetest::LoopbackThread(kDevice, DEV_5000, slave.Port(), 2000, "motor");
    ASSERT_EQ(thread->Start(), 1);

    // The main frame's part: the trigger's answer marks tag 6 with 3.
    bool answered = false;
    // Each poll empties the result queue, so the tag is found even when other results arrive ahead
    // of it. The captured flag keeps the finding, because popped records are gone.
    ASSERT_TRUE(WaitFor(
        [&] {
            CommEventRecord tag;
            while (g_ResultQueue[kDevice].PopTag(tag) >= 0)
                if (tag.nEvent == WAVE_BNX_TAG) answered = true;
            return answered;
        },
        10s));
    thread->Stop();
    EXPECT_TRUE(slave.Coil(WAVE_BNX_TRIGGER_COIL));

    EXPECT_TRUE(view.IsWaiting());
    EXPECT_DOUBLE_EQ(view.m_Chart->GetValue(6, 0), 0.0);  // nothing drawn before the mark
    // The test pops the result itself, so nobody else turns it into a mark; without this line the
    // tick would leave the view waiting.
    g_nTagState[kDevice][WAVE_BNX_TAG] = 3;
    view.OnTimer(TIMER_WAVE_BNX_TAG);
    EXPECT_FALSE(view.IsWaiting());
    // Compares the image with the slave's values before looking at the chart, which separates a
    // block stored at the wrong address from a drawing error.
    for (int s = 0; s < WAVE_BNX_SERIES; ++s)
        for (int j = 0; j < WAVE_BNX_POINTS; ++j)
            ASSERT_EQ(ReadRegister(kDevice, WAVE_BNX_TRACES[s].nStart + j), Sample(s, j));
    ExpectDrawnFromImage(*view.m_Chart);
}

TEST_F(MotorWaveTest, TrelkodClearAndTestPattern) {
    CDlgWaveFormTRELKOD view;
    EXPECT_EQ(view.m_Chart->GetDlgCtrlID(), WAVE_TRELKOD_CHART_ID);
    view.m_btnClear->click();
    EXPECT_EQ(view.m_Chart->SeriesCount(), 1);
    EXPECT_EQ(view.m_Chart->PointCount(), 1);
    EXPECT_DOUBLE_EQ(view.m_Chart->GetValue(0, 0), 0.0);
    EXPECT_EQ(view.m_Chart->SeriesText(0), "#0");
    EXPECT_TRUE(view.m_Chart->HasAnnotation());

    // The pattern climbs from 1 to 20 over points 0 to 19, falls from 19 to 0 over points 20 to
    // 39, repeats that up to point 79, climbs once more to 20 at point 99 and then stays flat. The
    // chosen points are the turns and the ends.
    struct Point {
        int i;
        double v;
    } points[] = {{0, 1}, {19, 20}, {20, 19}, {39, 0}, {59, 20}, {79, 0}, {99, 20}, {100, 20}, {4999, 20}};
    for (int round = 0; round < 2; ++round) {  // READ twice draws the same pattern
        view.m_btnRead->click();
        // The same count in the second round shows that READ replaces the points instead of
        // appending to them.
        ASSERT_EQ(view.m_Chart->PointCount(), WAVE_TRELKOD_TEST_POINTS);
        for (const Point& p : points) EXPECT_DOUBLE_EQ(view.m_Chart->GetValue(0, p.i), p.v) << p.i;
        for (int i = 100; i < WAVE_TRELKOD_TEST_POINTS; ++i) ASSERT_DOUBLE_EQ(view.m_Chart->GetValue(0, i), 20.0);
    }
    // This view's READ draws its pattern locally and puts no request in the device's queue.
    EXPECT_EQ(g_RequestQueue[kDevice].Pending(), 0);
    EXPECT_TRUE(dialogs->messages.empty());
}

}  // namespace
