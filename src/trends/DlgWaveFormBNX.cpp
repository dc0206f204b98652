/*
 * Plots nine waveform blocks of one motor monitor as traces in a single chart. The READ button,
 * the continuous-read box and the repeat timer lead to ReadMotorWave, which puts the requests in
 * the device's queue and starts a wait. The tag timer polls the shared reply state for the end of
 * that wait, then DrawMotorWave copies the blocks from the register image into the chart. One
 * series number indexes the trace table, check boxes, colour keys and chart series alike, so these
 * must stay in the same order.
 */
#include "trends/DlgWaveFormBNX.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QStyleOptionButton>
#include <cstdio>

#include "app/SettingRequests.h"
#include "app/ViewKinds.h"
#include "comm/Defs.h"
#include "comm/DeviceState.h"
#include "comm/Queues.h"
#include "platform/ChartCtrl.h"
#include "platform/DialogLayer.h"

// The row index is the series number: TraceMember lists its members in this order, and rows from
// WAVE_BNX_FIRST_VOLTAGE on use the second value axis. Start registers lie at least
// WAVE_BNX_POINTS apart, so the blocks do not overlap. The scale applies to the distance from the
// mean: 100 counts above it in row 0 plot as 0.24.
const std::array<WaveTrace, WAVE_BNX_SERIES> WAVE_BNX_TRACES{{
    {"Ir(Low)", 680, 0.0024f, 1137, 1146},
    {"Is(Low)", 760, 0.0024f, 1138, 1147},
    {"It(Low)", 840, 0.0024f, 1139, 1148},
    {"Ir(High)", 1000, 0.0185f, 1140, 1149},
    {"Is(High)", 1080, 0.0185f, 1141, 1150},
    {"It(High)", 1160, 0.0185f, 1142, 1151},
    {"Vr", 1240, 0.3518f, 1134, 1143},
    {"Vs", 1320, 0.3518f, 1135, 1144},
    {"Vt", 1400, 0.3518f, 1136, 1145},
}};

namespace {

const QColor kFrameLight(0xC8, 0xC8, 0xC8);
const QColor kFrameDark(0x14, 0x14, 0x14);

QCheckBox* MakeCheck(const char* text, int id, QWidget* parent) {
    auto* box = new QCheckBox(QString::fromLatin1(text), parent);
    box->setObjectName(QStringLiteral("IDC_CHECK_%1").arg(id));
    return box;
}

}  // namespace

// Paints the whole button without calling the base class, so the style draws neither its own frame
// nor a label.
void CWaveColourKey::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect r = rect();
    // 3-D frame, then the series colour, then the edge: sunken while pressed.
    painter.setPen(kFrameLight);
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(kFrameDark);
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
    // One pixel is taken off each side so that the bevel lines below fall inside the outer frame
    // instead of over it.
    const QRect inner = r.adjusted(1, 1, -1, -1);
    painter.fillRect(inner, m_colour);
    const bool sunken = isDown();
    painter.setPen(sunken ? kFrameDark : Qt::white);
    painter.drawLine(inner.topLeft(), inner.topRight());
    painter.drawLine(inner.topLeft(), inner.bottomLeft());
    painter.setPen(sunken ? Qt::white : kFrameDark.lighter(300));
    painter.drawLine(inner.bottomLeft(), inner.bottomRight());
    painter.drawLine(inner.topRight(), inner.bottomRight());
}

// Controls come first and the chart last, because SetupMotorWaveChart writes the series colours
// into the keys made here.
CDlgWaveFormBNX::CDlgWaveFormBNX(QWidget* parent) : CDeviceView(VIEW_WAVE_BNX, parent) {
    setObjectName(QStringLiteral("CDlgWaveFormBNX"));
    resize(ChildWidthOf(VIEW_WAVE_BNX), ChildHeightOf(VIEW_WAVE_BNX));

    // Right-hand column: READ, then the three trace groups.
    const int left = 520;
    auto* readGroup = new QGroupBox(QStringLiteral("READ"), this);
    readGroup->setObjectName(QStringLiteral("IDC_STATIC_1152"));
    readGroup->setGeometry(left, 5, 170, 90);
    m_btnRead = new QPushButton(QStringLiteral("READ"), readGroup);
    m_btnRead->setObjectName(QStringLiteral("IDC_BUTTON_1162"));
    m_btnRead->setGeometry(10, 20, 150, 30);
    m_checkContinuous = MakeCheck("Continuous Read", 1133, readGroup);
    m_checkContinuous->setGeometry(10, 58, 150, 22);

    struct Group {
        const char* title;
        int first;  // first series of the group
        const char* names[3];
    };
    const Group groups[] = {
        {"CURRENT(LOW)", 0, {"Ir", "Is", "It"}},
        {"CURRENT(HIGH)", 3, {"Ir", "Is", "It"}},
        {"VOLTAGE", 6, {"Vr", "Vs", "Vt"}},
    };
    int top = 105;
    for (const Group& g : groups) {
        auto* box = new QGroupBox(QString::fromLatin1(g.title), this);
        box->setGeometry(left, top, 170, 115);
        for (int k = 0; k < 3; ++k) {
            // Turns group and row into the series number: VOLTAGE starts at 6, so its second row
            // (k = 1) is series 7, Vs.
            const int s = g.first + k;
            m_checkTrace[s] = MakeCheck(g.names[k], WAVE_BNX_TRACES[s].nCheckId, box);
            m_checkTrace[s]->setGeometry(10, 22 + 30 * k, 80, 22);
            m_key[s] = new CWaveColourKey(WAVE_BNX_TRACES[s].nKeyId, box);
            m_key[s]->setObjectName(QStringLiteral("IDC_KEY_%1").arg(WAVE_BNX_TRACES[s].nKeyId));
            m_key[s]->setGeometry(100, 24 + 30 * k, 50, 18);
            // The clicked signal comes from the user only. The setChecked calls in UpdateData do
            // not raise it, so the handler cannot call itself.
            connect(m_checkTrace[s], &QCheckBox::clicked, this, [this, s] { OnTraceCheck(s); });
        }
        top += 125;
    }
    connect(m_btnRead, &QPushButton::clicked, this, &CDlgWaveFormBNX::ReadMotorWave);
    connect(m_checkContinuous, &QCheckBox::clicked, this, &CDlgWaveFormBNX::OnContinuousRead);

    // The tag timer runs for the life of the view and does nothing unless a READ is waiting; the
    // repeat timer runs only while continuous read is checked.
    m_tagTimer.setInterval(WAVE_BNX_TAG_PERIOD_MS);
    m_repeatTimer.setInterval(WAVE_BNX_REPEAT_PERIOD_MS);
    connect(&m_tagTimer, &QTimer::timeout, this, [this] { OnTimer(TIMER_WAVE_BNX_TAG); });
    connect(&m_repeatTimer, &QTimer::timeout, this, [this] { OnTimer(TIMER_WAVE_BNX_REPEAT); });

    UpdateData(false);
    // Initial update: the chart, then the tag watch.
    SetupMotorWaveChart();
    m_tagTimer.stop();
    m_tagTimer.start();
}

CDlgWaveFormBNX::~CDlgWaveFormBNX() {
    m_tagTimer.stop();
    m_repeatTimer.stop();
}

// Returns a reference so that UpdateData can write through it. A series outside 0..8 falls back to
// series 0, the m_bIrLow member.
int& CDlgWaveFormBNX::TraceMember(int series) {
    int* members[WAVE_BNX_SERIES] = {&m_bIrLow, &m_bIsLow, &m_bItLow, &m_bIrHigh, &m_bIsHigh,
                                     &m_bItHigh, &m_bVr,    &m_bVs,    &m_bVt};
    return *members[(series >= 0 && series < WAVE_BNX_SERIES) ? series : 0];
}

void CDlgWaveFormBNX::UpdateData(bool saveAndValidate) {
    for (int s = 0; s < WAVE_BNX_SERIES; ++s) {
        if (saveAndValidate)
            TraceMember(s) = m_checkTrace[s]->isChecked() ? 1 : 0;
        else
            m_checkTrace[s]->setChecked(TraceMember(s) != 0);
    }
    if (saveAndValidate)
        m_bContinuousRead = m_checkContinuous->isChecked() ? 1 : 0;
    else
        m_checkContinuous->setChecked(m_bContinuousRead != 0);
}

// Called once, at the end of the constructor; a second call would create another chart on top of
// the first.
void CDlgWaveFormBNX::SetupMotorWaveChart() {
    m_Chart = new CChartCtrl(WAVE_BNX_CHART_ID, this);
    m_Chart->setGeometry(5, 5, 505, ChildHeightOf(VIEW_WAVE_BNX) - 40);
    m_Chart->SetSetupFlag(0);  // nothing is drawn until the legends are set
    connect(m_Chart, &CChartCtrl::ChartClickEvent, this, [this](int, int, int) { OnChartEvent(); });

    m_Chart->ResetData(WAVE_BNX_SERIES, 0);
    for (int s = 0; s < WAVE_BNX_SERIES; ++s) m_Chart->SetSeriesText(s, QString::fromLatin1(WAVE_BNX_TRACES[s].szLegend));
    for (int s = WAVE_BNX_FIRST_VOLTAGE; s < WAVE_BNX_SERIES; ++s) m_Chart->SetSeriesAxis(s, 1);
    m_Chart->SetSetupFlag(1);

    for (int s = 0; s < WAVE_BNX_SERIES; ++s) {
        m_Chart->SetSeriesVisible(s, true);
        m_Chart->SetSeriesStyle(s, 0);
        // The keys copy the chart's own colours, so key and trace match without a second colour
        // table.
        m_key[s]->m_colour = m_Chart->SeriesColor(s);
        m_key[s]->update();
    }
    m_Chart->Refresh();

    // Hides series 3 to 8 to match the member defaults, where only the three low-range currents
    // are 1. A changed default needs a matching change here.
    for (int s = 3; s < WAVE_BNX_SERIES; ++s) m_Chart->SetSeriesVisible(s, false);
    // Draws whatever the register image holds when the view opens, before any READ has been
    // queued.
    DrawMotorWave();
}

// Only queues and returns; the drawing happens later in OnTimer. A call during a wait queues a
// further set of requests and starts the wait again.
void CDlgWaveFormBNX::ReadMotorWave() {
    // The blocks and the trigger go to the device this view shows, in order, so the
    // blocks are in the image before the trigger's answer marks the tag.
    for (int s = 0; s < WAVE_BNX_SERIES; ++s)
        g_RequestQueue[m_nDevice].PushRequest(
            orvi::MakeSettingRequest({CMD_READ_HOLDING, WAVE_BNX_TRACES[s].nStart, WAVE_BNX_POINTS, EVT_MARK}));
    g_RequestQueue[m_nDevice].PushRequest(
        orvi::MakeSettingRequest({CMD_COIL_ON, WAVE_BNX_TRIGGER_COIL, 1, EVT_PAUSE, WAVE_BNX_TAG}));

    // A mark left over from an earlier, given-up READ must not draw this one early.
    g_nTagState[m_nDevice][WAVE_BNX_TAG].store(0, std::memory_order_relaxed);
    m_bWaiting = true;
    // Each READ restarts the count. Continuous read issues one about every 12 ticks while the
    // device is online, so the limit of 40 is reached only once the READs stop.
    m_nWaitTicks = 0;
}

// Checking the box reads at once, since the repeat timer first fires a full period later.
// Unchecking stops further READs but leaves a pending one waiting, so its answer is still drawn.
void CDlgWaveFormBNX::OnContinuousRead() {
    UpdateData(true);
    if (m_bContinuousRead) {
        ReadMotorWave();
        m_repeatTimer.start();
    } else {
        m_repeatTimer.stop();
    }
    UpdateData(false);
}

void CDlgWaveFormBNX::OnTraceCheck(int series) {
    UpdateData(true);
    m_Chart->SetSeriesVisible(series, TraceMember(series) != 0);
    m_Chart->Refresh();
    UpdateData(false);
}

void CDlgWaveFormBNX::OnTimer(int id) {
    if (id == TIMER_WAVE_BNX_TAG) {
        if (!m_bWaiting) return;
        if (g_nTagState[m_nDevice][WAVE_BNX_TAG].load(std::memory_order_relaxed) == 3) {
            // Taking the mark back to 0 uses up the answer, so one trigger leads to one redraw.
            g_nTagState[m_nDevice][WAVE_BNX_TAG].store(0, std::memory_order_relaxed);
            m_bWaiting = false;
            DrawMotorWave();
            NotifyRedrawn();
        } else if (++m_nWaitTicks >= WAVE_BNX_WAIT_TICKS) {
            m_bWaiting = false;  // no answer: keep the chart, the next READ asks again
        }
    } else if (id == TIMER_WAVE_BNX_REPEAT) {
        // An offline device skips the tick but the timer goes on, so reading resumes by itself
        // once the device is online again.
        if (g_nConnectState[m_nDevice].load(std::memory_order_relaxed) == CONN_ONLINE) ReadMotorWave();
    }
}

void CDlgWaveFormBNX::OnChartEvent() {
    m_Chart->SetSetupFlag(0);
    m_Chart->SetSetupFlag(1);
}

void CDlgWaveFormBNX::ResetMotorWaveChart() {
    m_Chart->SetTextFont(QStringLiteral("Arial"), 12, 700);
    // The chart holds a fixed number of points: the whole trace length is opened.
    m_Chart->ResetData(WAVE_BNX_SERIES, WAVE_BNX_POINTS);
    // The annotation is created only if the chart has none, because this runs before every redraw.
    if (!m_Chart->HasAnnotation()) {
        if (m_Chart->CreateAnnotationObject())
            m_Chart->SetAnnotationVisible(true);
        else
            orvi::ShowMessage(QStringLiteral("Failed to create Annotation Object"), this, orvi::MsgButtons::Ok, QString());
    }
}

// Every 16th point gets the short form. With register value 0, i = 5 gives "5/1/60 s", i = 16
// gives "1/60 s", i = 17 gives "1/2/60 s" and i = 80 gives "5/60 s".
QString CDlgWaveFormBNX::PointLabel(int i, uint16_t frequencyRegister) {
    const int hz = frequencyRegister == 0 ? 60 : 50;
    char buf[32];
    if (i % 16 == 0)
        std::snprintf(buf, sizeof buf, "%d/%d s", i / 16, hz);
    else
        std::snprintf(buf, sizeof buf, "%d/%d/%d s", i % 16, i / 16 + 1, hz);
    return QString::fromLatin1(buf);
}

void CDlgWaveFormBNX::DrawMotorWave() {
    ResetMotorWaveChart();
    const int d = m_nDevice;
    const uint16_t frequency = ReadRegister(d, WAVE_BNX_FREQ_REGISTER);
    std::array<std::array<uint16_t, WAVE_BNX_POINTS>, WAVE_BNX_SERIES> samples{};
    std::array<uint32_t, WAVE_BNX_SERIES> mean{};
    // Each mean needs its complete block, so all blocks are copied and averaged before the first
    // point is plotted.
    for (int s = 0; s < WAVE_BNX_SERIES; ++s) {
        samples[s] = CopyBlock<WAVE_BNX_POINTS>(d, WAVE_BNX_TRACES[s].nStart);
        uint32_t sum = 0;
        for (uint16_t v : samples[s]) sum += v;
        // The sum cannot overflow: 80 samples of 65535 make 5242800. The division drops the
        // fraction, so a sum of 163879 gives a mean of 2048.
        mean[s] = sum / WAVE_BNX_POINTS;
    }
    for (int j = 0; j < WAVE_BNX_POINTS; ++j)
        for (int s = 0; s < WAVE_BNX_SERIES; ++s) {
            // Both sides are made signed first; otherwise a sample below the unsigned mean would
            // wrap to a huge value. With mean 2048, a sample of 2000 gives -48, plotted as -0.1152
            // in series 0.
            const int diff = static_cast<int>(samples[s][j]) - static_cast<int>(mean[s]);
            m_Chart->SetValue(s, j, static_cast<double>(diff) * static_cast<double>(WAVE_BNX_TRACES[s].fScale));
        }
    // The voltages (hundreds of volts) on a value axis of their own at the
    // right, so the currents (amperes) stay readable beside them.
    for (int s = WAVE_BNX_FIRST_VOLTAGE; s < WAVE_BNX_SERIES; ++s) m_Chart->SetSeriesAxis(s, 1);
    for (int i = 1; i <= WAVE_BNX_POINTS; ++i) m_Chart->SetLabel(i - 1, PointLabel(i, frequency));
    m_Chart->SetSeriesVisible(0, m_bIrLow != 0);
    m_Chart->Refresh();
}
