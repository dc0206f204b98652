/*
 * Searches a device's alarms between two days and plots one value per alarm. UpdateData moves the
 * type and dates between controls and members, SearchAlarmWaves reads the rows through the
 * replaceable AlarmDatabase, and the alarm names become the point labels. Those labels are also
 * the data path onward: a click reads the label back and hands it to the alarm waveform view
 * through a global. A timer follows the alarm type selected elsewhere for the device and searches
 * again when it changes.
 */
#include "trends/DlgWaveFormVDK.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <algorithm>
#include <vector>

#include "app/AppGlobals.h"
#include "app/MainFrameAccess.h"
#include "app/ViewKinds.h"
#include "comm/Defs.h"
#include "platform/ChartCtrl.h"
#include "platform/Clock.h"
#include "platform/DialogLayer.h"
#include "trends/AlarmDatabase.h"

// The position is the combo index, m_nAlarmType and the index into AlarmRow::values all at once:
// "V High Alarm" is 8 and shows values[8], table column 9. Reordering the names would therefore
// mislabel the data.
const char* const ALARM_TYPE_NAMES[ALARM_TYPE_COUNT] = {
    "Drive bearing",     "Anti drive bearing", "Mechanical Unbalance", "Stator Electrical",
    "V Unbalance Alarm", "I Unbalance Alarm",  "V THD Alarm",          "I THD Alarm",
    "V High Alarm",      "V Low Alarm",        "I High Alarm",         "I Low Alarm",
};

// The chart must exist before the first search, which draws into it. Starting the timer earlier
// does no harm, as its ticks need the event loop and cannot arrive inside the constructor.
CDlgWaveFormVDK::CDlgWaveFormVDK(QWidget* parent)
    : CDeviceView(VIEW_WAVE_VDK, parent), m_pDatabase(std::make_unique<orvi::MdbAlarmDatabase>()) {
    setObjectName(QStringLiteral("CDlgWaveFormVDK"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    const std::tm now = orvi::LocalTime(orvi::Now());
    // The tm fields count years from 1900 and months from 0. Both dates start as today, so the
    // first search covers the current day.
    m_dtStart = QDate(now.tm_year + 1900, now.tm_mon + 1, now.tm_mday);
    m_dtEnd = m_dtStart;

    m_comboType = new QComboBox(this);
    m_comboType->setObjectName(QStringLiteral("IDC_COMBO_1008"));
    m_comboType->setEditable(true);
    // The user may type in the box, but NoInsert keeps typed text out of the list, so the indices
    // still match ALARM_TYPE_NAMES.
    m_comboType->setInsertPolicy(QComboBox::NoInsert);
    for (const char* name : ALARM_TYPE_NAMES) m_comboType->addItem(QString::fromLatin1(name));
    m_comboType->setGeometry(10, 10, 165, 24);

    // The date fields are as wide as their text needs in the view's font, the
    // buttons follow them.
    m_dateStart = new QDateEdit(this);
    m_dateStart->setObjectName(QStringLiteral("IDC_DATETIMEPICKER_1011"));
    m_dateEnd = new QDateEdit(this);
    m_dateEnd->setObjectName(QStringLiteral("IDC_DATETIMEPICKER_1012"));
    int x = 185;
    for (QDateEdit* d : {m_dateStart, m_dateEnd}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        const int width = std::max(90, d->sizeHint().width());
        d->setGeometry(x, 10, width, 24);
        // x ends up 10 px right of the second field: two fields of the minimum 90 px leave it at
        // 185 + 100 + 100 = 385.
        x += width + 10;
    }

    m_btnSearch = new QPushButton(QStringLiteral("Search"), this);
    m_btnSearch->setObjectName(QStringLiteral("IDC_BUTTON_1001"));
    m_btnClear = new QPushButton(QStringLiteral("Clear"), this);
    m_btnClear->setObjectName(QStringLiteral("IDC_BUTTON_1000"));
    // The buttons share what is left of the row up to the chart's right edge,
    // up to 130 px each.
    const int buttonWidth = std::clamp((ChildWidthOf(VIEW_WAVE_VDK) - 25 - x) / 2, 80, 130);
    m_btnSearch->setGeometry(x + 5, 10, buttonWidth, 26);
    m_btnClear->setGeometry(x + 15 + buttonWidth, 10, buttonWidth, 26);

    // Stays hidden and serves only as the rectangle that CreateAlarmSearchChart gives to the
    // chart.
    m_placeholder = new QLabel(this);
    m_placeholder->setGeometry(10, 48, ChildWidthOf(VIEW_WAVE_VDK) - 20, ChildHeightOf(VIEW_WAVE_VDK) - 58);
    m_placeholder->hide();

    connect(m_btnSearch, &QPushButton::clicked, this, &CDlgWaveFormVDK::SearchAlarmWaves);
    connect(m_btnClear, &QPushButton::clicked, this, &CDlgWaveFormVDK::ResetAlarmSearchChart);
    m_timer.setInterval(ALARM_SEARCH_PERIOD_MS);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(TIMER_ALARM_SEARCH); });

    UpdateData(false);
    resize(ChildWidthOf(VIEW_WAVE_VDK), ChildHeightOf(VIEW_WAVE_VDK));

    // Initial update.
    m_timer.start();
    CreateAlarmSearchChart();
    SearchAlarmWaves();
}

CDlgWaveFormVDK::~CDlgWaveFormVDK() { m_timer.stop(); }

// Takes ownership and destroys the previous database. The new one is used from the next search on;
// null is accepted and makes searches find nothing.
void CDlgWaveFormVDK::SetAlarmDatabase(std::unique_ptr<orvi::AlarmDatabase> database) {
    m_pDatabase = std::move(database);
}

void CDlgWaveFormVDK::UpdateData(bool saveAndValidate) {
    if (saveAndValidate) {
        // Text that matches no item exactly gives -1, which the other methods treat as an unknown
        // type.
        m_nAlarmType = m_comboType->findText(m_comboType->currentText(), Qt::MatchExactly);
        m_dtStart = m_dateStart->date();
        m_dtEnd = m_dateEnd->date();
    } else {
        m_comboType->setCurrentIndex(m_nAlarmType >= 0 && m_nAlarmType < ALARM_TYPE_COUNT ? m_nAlarmType : -1);
        m_dateStart->setDate(m_dtStart);
        m_dateEnd->setDate(m_dtEnd);
    }
}

void CDlgWaveFormVDK::CreateAlarmSearchChart() {
    m_Chart = new CChartCtrl(ALARM_SEARCH_CHART_ID, this);
    m_Chart->setGeometry(m_placeholder->geometry());
    m_Chart->show();
    connect(m_Chart, &CChartCtrl::ChartClickEvent, this,
            [this](int hit, int point, int) { OpenAlarmWaveOnClick(hit, point); });
}

// Also the handler of the Clear button. The legend follows the stored m_nAlarmType, not a combo
// choice that no UpdateData(true) has picked up yet.
void CDlgWaveFormVDK::ResetAlarmSearchChart() {
    m_Chart->SetTextFont(QStringLiteral("Arial"), 12, 700);
    m_Chart->ResetData(1, 1);
    m_Chart->SetValue(0, 0, 0.0);
    const bool known = m_nAlarmType >= 0 && m_nAlarmType < ALARM_TYPE_COUNT;
    m_Chart->SetSeriesText(0, known ? QString::fromLatin1(ALARM_TYPE_NAMES[m_nAlarmType]) : QString());
    m_Chart->SetSeriesVisible(0, true);
    m_Chart->SetSeriesStyle(0, 4);
    if (!m_Chart->HasAnnotation()) {
        if (m_Chart->CreateAnnotationObject())
            m_Chart->SetAnnotationVisible(true);
        else
            orvi::ShowMessage(QStringLiteral("Failed to create Annotation Object"), this, orvi::MsgButtons::Ok, QString());
    }
    m_Chart->SetAxisYSection(15.0, 45.0, QColor(0xD2, 0xD2, 0xFF), QColor(0x64, 0x64, 0xFF));
    m_Chart->Refresh();
}

// The chart is reset before the read, so a failed or empty search shows no alarms of an earlier
// one.
void CDlgWaveFormVDK::SearchAlarmWaves() {
    UpdateData(true);
    ResetAlarmSearchChart();

    // The period covers both days in full: 5 March 2024 alone runs from 2403050000 to 2403052359.
    const uint32_t from = orvi::AlarmTimeNumber(m_dtStart.year(), m_dtStart.month(), m_dtStart.day(), 0, 0);
    const uint32_t to = orvi::AlarmTimeNumber(m_dtEnd.year(), m_dtEnd.month(), m_dtEnd.day(), 23, 59);
    std::vector<orvi::AlarmRow> rows;
    // A missing or unreadable database, or one that ends the read early, leaves
    // the chart as reset.
    if (!m_pDatabase || !m_pDatabase->ReadAlarms(m_nDevice, from, to, rows) || rows.empty()) {
        if (m_pDatabase && !m_pDatabase->Problem().empty())
            orvi::ShowMessage(QString::fromStdString(m_pDatabase->Problem()), this);
        UpdateData(false);
        return;
    }

    // One point per row, in the ascending time order of the rows. Points are spaced by row number,
    // not by the time between alarms.
    m_Chart->ResetData(1, static_cast<int>(rows.size()));
    const bool known = m_nAlarmType >= 0 && m_nAlarmType < ALARM_TYPE_COUNT;
    for (size_t r = 0; r < rows.size(); ++r) {
        const int point = static_cast<int>(r);
        m_Chart->SetLabel(point, QString::fromStdString(orvi::AlarmWaveName(rows[r].aTime)));
        // With an unknown type the points keep their labels but are given no value; values[-1]
        // must not be read.
        if (known) m_Chart->SetValue(0, point, static_cast<double>(rows[r].values[m_nAlarmType]));
    }
    m_Chart->Refresh();
    UpdateData(false);
}

void CDlgWaveFormVDK::OnTimer(int id) {
    if (id != TIMER_ALARM_SEARCH) return;
    const int select = g_nAlarmSelect[m_nDevice];
    if (select == m_nAlarmType) return;
    // Saves the dates from the controls first, because UpdateData(false) would otherwise put the
    // older stored dates back. The type is then overwritten, so the selection made elsewhere wins
    // over the combo box.
    UpdateData(true);
    m_nAlarmType = select;
    UpdateData(false);
    ResetAlarmSearchChart();
    SearchAlarmWaves();
}

void CDlgWaveFormVDK::OpenAlarmWaveOnClick(int hit, int point) {
    if (hit != CChartCtrl::HIT_POINT) return;
    // The name has to be stored before OpenView, since the alarm waveform view reads its file name
    // from this global.
    g_strAlarmWaveFile[m_nDevice] = m_Chart->GetLabel(point).toStdString();
    // The alarm view is made for this view's device, whichever device the tree
    // selected last.
    g_nSelectDevice = m_nDevice;
    if (MainFrameAccess* frame = TheMainFrame()) frame->OpenView(VIEW_ALARMWAVE_VDK, m_nDevice + 1);
    UpdateData(true);
}

void CDlgWaveFormVDK::resizeEvent(QResizeEvent* event) {
    CDeviceView::resizeEvent(event);
    // The constructor sizes the view before it creates the chart, so there may be nothing to place
    // yet.
    if (m_Chart == nullptr) return;
    const QRect r = m_Chart->geometry();
    // The top left corner stays put and the chart grows to 10 px from the right and bottom edges;
    // a very small view gives size 0, not a negative one.
    const int w = std::max(0, event->size().width() - 10 - r.left());
    const int h = std::max(0, event->size().height() - 10 - r.top());
    m_Chart->setGeometry(r.left(), r.top(), w, h);
}
