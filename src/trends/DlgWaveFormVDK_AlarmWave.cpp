/*
 * Shows up to four recordings of one alarm in a two by two grid, each chart with a combo box that
 * picks the kind of data. The alarm's name comes from the global that the alarm search view fills;
 * together with the device name and the kind it gives the file path. Choosing a kind loads that
 * one chart. A click on a chart enlarges it to the whole view, and a left double click brings the
 * grid back.
 */
#include "trends/DlgWaveFormVDK_AlarmWave.h"

#include <QComboBox>
#include <QMouseEvent>
#include <QResizeEvent>
#include <algorithm>

#include "app/AppGlobals.h"
#include "app/MainFrameAccess.h"
#include "app/ViewKinds.h"
#include "comm/Defs.h"
#include "platform/ChartCtrl.h"
#include "trends/MotorWaveFile.h"

// The position is the kind number handed to BuildAlarmWavePath and ReadMotorWaveFile, so the order
// is fixed by the files. The assertion below checks only the count.
const char* const ALARM_WAVE_KIND_NAMES[14] = {
    "Low speed FFT output data", "High speed FFT output data", "Low speed FFT Log data",
    "High speed FFT Log data",   "low speed I1 Sample",        "low speed I1 RMS Sample",
    "High speed V1 Sample",      "High speed V2 Sample",       "High speed V3 Sample",
    "High speed I1 Sample",      "High speed I2 Sample",       "High speed I3 Sample",
    "V Harmonics, Phase 1",      "I Harmonics, Phase 1",
};
static_assert(std::size(ALARM_WAVE_KIND_NAMES) == orvi::MOTOR_WAVE_READ_KINDS);

namespace {

// An edge that would come out negative in a small view is put at 10.
QRect Place(int left, int top, int right, int bottom) {
    // In a view 50 px wide W is 25, so the right edge W - 30 = -5 becomes 10. That is left of the
    // left edge 30, and the width is then held at 0.
    auto fix = [](int v) { return v < 0 ? 10 : v; };
    left = fix(left);
    top = fix(top);
    right = fix(right);
    bottom = fix(bottom);
    return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

}  // namespace

// Combo boxes and charts must all exist before the layout call at the end, which places every one
// of them.
CDlgWaveFormVDK_AlarmWave::CDlgWaveFormVDK_AlarmWave(QWidget* parent) : CDeviceView(VIEW_ALARMWAVE_VDK, parent) {
    setObjectName(QStringLiteral("CDlgWaveFormVDK_AlarmWave"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    for (int c = 0; c < ALARM_WAVE_CHARTS; ++c) {
        m_comboKind[c] = new QComboBox(this);
        m_comboKind[c]->setObjectName(QStringLiteral("IDC_COMBO_%1").arg(ALARM_WAVE_COMBO_IDS[c]));
        for (const char* name : ALARM_WAVE_KIND_NAMES) m_comboKind[c]->addItem(QString::fromLatin1(name));
        // The activated signal reports user choices only, so UpdateData(false) loads nothing. It
        // also comes when the current item is picked again, which reads the file anew.
        connect(m_comboKind[c], &QComboBox::activated, this, [this, c](int) { OnAlarmWaveKindChange(c); });
    }
    UpdateData(false);

    // Initial update: the four charts, each empty until a kind is chosen.
    for (int c = 0; c < ALARM_WAVE_CHARTS; ++c) CreateAlarmWaveChart(c);
    for (int c = 0; c < ALARM_WAVE_CHARTS; ++c) SetupAlarmWaveChart(c);
    resize(ChildWidthOf(VIEW_ALARMWAVE_VDK), ChildHeightOf(VIEW_ALARMWAVE_VDK));
    // Qt holds back the resize event of a widget that is not shown yet, so the layout is done here
    // directly.
    LayoutAlarmWaveCharts(width(), height());
}

CDlgWaveFormVDK_AlarmWave::~CDlgWaveFormVDK_AlarmWave() = default;

std::string CDlgWaveFormVDK_AlarmWave::DeviceName() const {
    return MainFrameDevice(m_nDevice).strName;
}

void CDlgWaveFormVDK_AlarmWave::UpdateData(bool saveAndValidate) {
    for (int c = 0; c < ALARM_WAVE_CHARTS; ++c) {
        if (saveAndValidate)
            m_nChartKind[c] = m_comboKind[c]->currentIndex();
        else
            m_comboKind[c]->setCurrentIndex(m_nChartKind[c]);
    }
}

void CDlgWaveFormVDK_AlarmWave::CreateAlarmWaveChart(int c) {
    m_Chart[c] = new CChartCtrl(ALARM_WAVE_CHART_IDS[c], this);
    m_Chart[c]->show();
    connect(m_Chart[c], &CChartCtrl::ChartClickEvent, this,
            [this, c](int hit, int, int) { OnAlarmWaveChartEvent(c, hit); });
}

void CDlgWaveFormVDK_AlarmWave::SetupAlarmWaveChart(int c) {
    CChartCtrl* chart = m_Chart[c];
    chart->SetTextFont(QStringLiteral("Arial"), 12, 700);
    chart->ResetData(1, 1);
    chart->SetSeriesText(0, QStringLiteral("Drive Bearing"));
    chart->SetSeriesVisible(0, true);
    chart->SetSeriesStyle(0, 0);
    chart->Refresh();
}

// Stores the kinds of all four combo boxes but reloads only the chart whose box was used.
void CDlgWaveFormVDK_AlarmWave::OnAlarmWaveKindChange(int c) {
    if (c < 0 || c >= ALARM_WAVE_CHARTS) return;
    UpdateData(true);
    LoadAlarmWaveChart(c, m_nChartKind[c]);
    UpdateData(false);
}

// Every early return comes before the chart is touched, so a bad kind, no chosen alarm or an empty
// file leaves the previous curve in place.
void CDlgWaveFormVDK_AlarmWave::LoadAlarmWaveChart(int c, int kind) {
    if (c < 0 || c >= ALARM_WAVE_CHARTS || kind < 0 || kind >= orvi::MOTOR_WAVE_READ_KINDS) return;
    // Read at load time: an alarm chosen later affects the next load, while charts already drawn
    // keep the earlier alarm.
    const std::string& alarm = g_strAlarmWaveFile[m_nDevice];
    if (alarm.empty()) return;
    const std::filesystem::path path = orvi::BuildAlarmWavePath(DeviceName(), alarm, kind);
    if (path.empty()) return;
    // With an error code the check reports failure as false instead of throwing out of the slot.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return;  // a missing file keeps the chart
    const std::vector<int16_t> samples = orvi::ReadMotorWaveFile(path, kind);
    if (samples.empty()) return;

    CChartCtrl* chart = m_Chart[c];
    const int n = static_cast<int>(samples.size());
    // The buffer only grows, and does so before the points are opened: at 80, a file of 512
    // samples raises it to 512, and a later one of 200 leaves it there.
    chart->SetPointBuffer(std::max(chart->PointBuffer(), n));
    chart->ResetData(1, n);
    for (int i = 0; i < n; ++i) chart->SetValue(0, i, static_cast<double>(samples[static_cast<size_t>(i)]));
    chart->Refresh();
}

void CDlgWaveFormVDK_AlarmWave::OnAlarmWaveChartEvent(int c, int hit) {
    if (hit == CChartCtrl::HIT_CHART) ZoomAlarmWaveChart(c);
    UpdateData(true);
}

// Splits the view into quarters. At 1000 x 800, W is 500 and H is 400, so the first chart spans
// 30..470 by 40..390 and the last 530..970 by 440..790, both 440 x 350.
void CDlgWaveFormVDK_AlarmWave::LayoutAlarmWaveCharts(int cx, int cy) {
    const int W = cx / 2;
    const int H = cy / 2;
    const QRect combos[ALARM_WAVE_CHARTS] = {
        Place(30, 10, W - 30, 260), Place(W + 30, 10, cx - 30, 260),
        Place(30, H + 10, W - 30, H + 260), Place(W + 30, H + 10, cx - 30, H + 260)};
    const QRect charts[ALARM_WAVE_CHARTS] = {
        Place(30, 40, W - 30, H - 10), Place(W + 30, 40, cx - 30, H - 10),
        Place(30, H + 40, W - 30, cy - 10), Place(W + 30, H + 40, cx - 30, cy - 10)};
    for (int c = 0; c < ALARM_WAVE_CHARTS; ++c) {
        // A closed combo box shows one line; the drop-down list opens below it.
        const QRect& r = combos[c];
        // Only left, top and width of the combo rectangle are used; the height comes from the size
        // hint.
        m_comboKind[c]->setGeometry(r.left(), r.top(), r.width(), m_comboKind[c]->sizeHint().height());
        m_Chart[c]->setGeometry(charts[c]);
    }
}

// The other combo boxes are hidden, but the other charts are only shrunk to nothing.
// RestoreAlarmWaveLayout relies on this difference.
void CDlgWaveFormVDK_AlarmWave::ZoomAlarmWaveChart(int c) {
    if (c < 0 || c >= ALARM_WAVE_CHARTS) return;
    for (int k = 0; k < ALARM_WAVE_CHARTS; ++k) {
        m_comboKind[k]->setVisible(k == c);
        if (k != c) m_Chart[k]->setGeometry(0, 0, 0, 0);
    }
    const int w = width();
    const int b = height();
    m_comboKind[c]->setGeometry(30, 10, std::max(0, w - 60), m_comboKind[c]->sizeHint().height());
    m_Chart[c]->setGeometry(30, 40, std::max(0, w - 60), std::max(0, b - 50));
    UpdateData(true);
}

void CDlgWaveFormVDK_AlarmWave::RestoreAlarmWaveLayout() {
    // Only the combo boxes need showing again; the charts return as soon as the layout gives them
    // a size.
    for (QComboBox* combo : m_comboKind) combo->show();
    LayoutAlarmWaveCharts(width(), height());
}

void CDlgWaveFormVDK_AlarmWave::resizeEvent(QResizeEvent* event) {
    CDeviceView::resizeEvent(event);
    // The charts are created together in the constructor, so testing the first tells whether there
    // is anything to lay out.
    if (m_Chart[0] != nullptr) LayoutAlarmWaveCharts(event->size().width(), event->size().height());
}

void CDlgWaveFormVDK_AlarmWave::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) RestoreAlarmWaveLayout();
    CDeviceView::mouseDoubleClickEvent(event);
}
