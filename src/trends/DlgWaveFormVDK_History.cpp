/*
 * Searches a device's recorded trend rows over a chosen period and plots them in one chart.
 * OnSearch checks the pickers, packs the period into a SearchJob and starts a thread: RunSearch
 * reads the months into m_Grid, merges them into m_Rows, refills m_Grid as a time grid, sums both
 * up by hour and makes the chart points. A timer on the form watches that thread, and OnSearchDone
 * joins it and shows the points. Later changes of unit or scale only make new points, on a second
 * thread. The buffers have no lock, so one thread is joined before the other starts.
 */
#include "trends/DlgWaveFormVDK_History.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimeEdit>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "comm/DeviceRecord.h"
#include "app/MainFrameAccess.h"
#include "app/ViewKinds.h"
#include "comm/Defs.h"
#include "platform/ChartCtrl.h"
#include "platform/Clock.h"
#include "platform/DialogLayer.h"
#include "platform/SqliteDb.h"
#include "controls/CtlColor.h"
#include "trends/DlgWaveFormVDK_History_Select.h"
#include "trends/TrendDatabase.h"
#include "trends/TrendRecording.h"

namespace {

constexpr int CHART_ID = 112;
// How often the form shows the search's progress.
constexpr int SEARCH_PROGRESS_MS = 100;

// The position in these lists is what m_nScale, m_nUnit and m_nHourMode hold. BuildPoints tests
// the bare numbers (scale 0 takes the merged rows, unit 0 the single slots, hour mode 1 the last
// value), so a new order here needs the same change there.
const char* const SCALE_ITEMS[] = {"Linear Scale", "Non-Linear Scale"};
const char* const UNIT_ITEMS[] = {"Default", "Hour"};
const char* const HOUR_ITEMS[] = {"Average", "Last Value", "Min Value", "Max Value"};

// Date-times of the grid walk are counted in seconds of the calendar as shown
// (no time zone, no daylight saving), so a cycle is always C seconds apart.
int64_t CivilSeconds(int year, int month, int day, int hour, int minute, int second) {
    using namespace std::chrono;
    const sys_days d{std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                     std::chrono::day{static_cast<unsigned>(day)}};
    // Days since 1970-01-01 times 86400, plus the time of day: 1970-01-02 00:01:00 gives 86460.
    // The cast comes before the multiplication because 32 bits would overflow for dates after
    // January 2038.
    return static_cast<int64_t>(d.time_since_epoch().count()) * 86400 + hour * 3600 + minute * 60 + second;
}

// 2024 and 3 give 2403. Years before 2000 count as 2000, which keeps the difference from going
// negative in an unsigned type.
uint16_t YearMonth(int year, int month) { return static_cast<uint16_t>((std::max(year, 2000) - 2000) * 100 + month); }

// Day and time of day as decimal digits: the 5th at 13:07:09 gives 5130709. The largest value,
// 31235959, fits an int32_t, and within a month a later moment gives a larger number, which
// TimeKey relies on.
int32_t TimeOf(int day, int hour, int minute, int second) { return day * 1000000 + hour * 10000 + minute * 100 + second; }

// Year-month and `Time` of a calendar second.
void Stamp(int64_t civil, uint16_t& ym, int32_t& time) {
    using namespace std::chrono;
    int64_t days = civil / 86400;
    int64_t rest = civil % 86400;
    // Division truncates toward zero, so a moment before 1970 leaves a negative rest. One day is
    // borrowed to make it a time of day again: -1 becomes day -1 with 86399 seconds.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    const year_month_day ymd{sys_days{std::chrono::days{days}}};
    ym = YearMonth(static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())));
    time = TimeOf(static_cast<int>(static_cast<unsigned>(ymd.day())), static_cast<int>(rest / 3600),
                  static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
}

// Reverses Stamp for years from 2000 on: 2403 with 5130709 is split by division and remainder into
// 2024-03-05 13:07:09 and counted in calendar seconds again.
int64_t SlotSeconds(uint16_t ym, int32_t time) {
    return CivilSeconds(ym / 100 + 2000, ym % 100, time / 1000000, time / 10000 % 100, time / 100 % 100, time % 100);
}

void SetItems(QComboBox* combo, std::initializer_list<const char*> items) {
    for (const char* item : items) combo->addItem(QString::fromUtf8(item));
}

}  // namespace

// ---------------------------------------------------------------------------
// Buffers

CDlgWaveFormVDK_History::SlotBuffer::SlotBuffer(int capacity)
    : nCapacity(capacity),
      fValue(static_cast<size_t>(HISTORY_MAX_SERIES) * capacity),
      nTime(static_cast<size_t>(HISTORY_MAX_SERIES) * capacity),
      wYearMonth(static_cast<size_t>(HISTORY_MAX_SERIES) * capacity) {}

// Zeroes the contents but keeps the sizes, so the index rule series * nCapacity + slot stays
// valid.
void CDlgWaveFormVDK_History::SlotBuffer::Clear() {
    std::fill(fValue.begin(), fValue.end(), 0.0f);
    std::fill(nTime.begin(), nTime.end(), 0);
    std::fill(wYearMonth.begin(), wYearMonth.end(), 0);
}

// Values have one run of HISTORY_HOURS per series, stamps a single run, because all series share
// the same time at a slot. The other value arrays take their size from fAverage, which must
// therefore be declared before them in the class.
CDlgWaveFormVDK_History::HourBuffer::HourBuffer()
    : fAverage(static_cast<size_t>(HISTORY_MAX_SERIES) * HISTORY_HOURS),
      fLast(fAverage.size()),
      fMin(fAverage.size()),
      fMax(fAverage.size()),
      wYearMonth(HISTORY_HOURS),
      nTime(HISTORY_HOURS) {}

void CDlgWaveFormVDK_History::HourBuffer::Clear() {
    for (auto* v : {&fAverage, &fLast, &fMin, &fMax}) std::fill(v->begin(), v->end(), 0.0f);
    std::fill(wYearMonth.begin(), wYearMonth.end(), 0);
    std::fill(nTime.begin(), nTime.end(), 0);
}

// ---------------------------------------------------------------------------
// View

CDlgWaveFormVDK_History::CDlgWaveFormVDK_History(QWidget* parent)
    : CDeviceView(VIEW_HISTORY, parent), m_Rows(HISTORY_SLOTS), m_Grid(HISTORY_SLOTS) {
    WhitePageCtlColor(this);
    setWindowTitle(QStringLiteral("Historical Trend"));
    // The dialog runs through a replaceable function; OnSelect takes over the choice only if it
    // returns true.
    m_runSelectDialog = [](CDlgWaveFormVDK_History_Select& dialog) { return dialog.exec() == QDialog::Accepted; };

    m_btnSelect = new QPushButton(QStringLiteral("Select"), this);
    m_btnSearch = new QPushButton(QStringLiteral("Search"), this);
    m_dateStart = new QDateEdit(this);
    m_timeStart = new QTimeEdit(this);
    m_dateEnd = new QDateEdit(this);
    m_timeEnd = new QTimeEdit(this);
    for (QDateEdit* d : {m_dateStart, m_dateEnd}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    for (QTimeEdit* t : {m_timeStart, m_timeEnd}) t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    m_labelStyle = new QLabel(QStringLiteral("Trend Style"), this);
    m_comboScale = new QComboBox(this);
    SetItems(m_comboScale, {SCALE_ITEMS[0], SCALE_ITEMS[1]});
    m_comboUnit = new QComboBox(this);
    SetItems(m_comboUnit, {UNIT_ITEMS[0], UNIT_ITEMS[1]});
    m_comboHourMode = new QComboBox(this);
    SetItems(m_comboHourMode, {HOUR_ITEMS[0], HOUR_ITEMS[1], HOUR_ITEMS[2], HOUR_ITEMS[3]});
    // Fits the unit shown at first, Default; OnUnitChange enables the list when Hour is chosen.
    m_comboHourMode->setEnabled(false);

    // Form layout (dialog units of the form, scaled roughly to pixels).
    m_btnSelect->setGeometry(30, 10, 80, 26);
    m_btnSearch->setGeometry(115, 10, 80, 26);
    m_dateStart->setGeometry(205, 10, 110, 26);
    m_timeStart->setGeometry(320, 10, 90, 26);
    m_dateEnd->setGeometry(205, 42, 110, 26);
    m_timeEnd->setGeometry(320, 42, 90, 26);
    m_labelStyle->setGeometry(425, 14, 80, 20);
    m_comboScale->setGeometry(425, 42, 130, 26);
    m_comboUnit->setGeometry(560, 42, 80, 26);
    m_comboHourMode->setGeometry(645, 42, 100, 26);

    connect(m_btnSelect, &QPushButton::clicked, this, &CDlgWaveFormVDK_History::OnSelect);
    connect(m_btnSearch, &QPushButton::clicked, this, &CDlgWaveFormVDK_History::OnSearch);
    // activated is emitted for a choice by the user and not for setCurrentIndex, so the
    // UpdateData(false) inside these handlers cannot call them again.
    connect(m_comboUnit, &QComboBox::activated, this, [this](int) { OnUnitChange(); });
    connect(m_comboScale, &QComboBox::activated, this, [this](int) { OnStyleChange(); });
    connect(m_comboHourMode, &QComboBox::activated, this, [this](int) { OnStyleChange(); });

    // While a search runs: its progress in months and its Cancel, below the buttons.
    m_progressSearch = new QProgressBar(this);
    m_progressSearch->setObjectName(QStringLiteral("SearchProgress"));
    m_progressSearch->setFormat(QStringLiteral("%v / %m"));
    m_progressSearch->setGeometry(30, 42, 80, 26);
    m_progressSearch->hide();
    m_btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_btnCancel->setGeometry(115, 42, 80, 26);
    m_btnCancel->hide();
    connect(m_btnCancel, &QPushButton::clicked, this, &CDlgWaveFormVDK_History::OnCancelSearch);
    m_searchTimer = new QTimer(this);
    m_searchTimer->setInterval(SEARCH_PROGRESS_MS);
    connect(m_searchTimer, &QTimer::timeout, this, &CDlgWaveFormVDK_History::OnSearchProgress);

    resize(ChildWidthOf(VIEW_HISTORY), ChildHeightOf(VIEW_HISTORY));
    // Comes last because it fills the pickers and lists made above and places the chart by the
    // size just set.
    OnInitialUpdate();
}

// Closing the view cancels its search; the thread ends before the buffers go.
CDlgWaveFormVDK_History::~CDlgWaveFormVDK_History() {
    StopPlot();
    StopSearch();
}

int CDlgWaveFormVDK_History::DeviceType() const {
    return MainFrameDevice(m_nDevice).nType;
}

int CDlgWaveFormVDK_History::CycleSeconds() const {
    const DeviceRecord record = MainFrameDevice(m_nDevice);
    // Widened to 64 bits before the multiplication so that a very large minute count cannot
    // overflow. 2 minutes and 30 seconds give 150.
    int64_t cycle = static_cast<int64_t>(record.nTrendMin) * 60 + record.nTrendSec;
    // Both parts 0 (or a damaged negative one): the cycle the recording uses then.
    if (cycle <= 0) cycle = orvi::TrendCycleSeconds(record);
    // At least 1, because OnSearch divides by the cycle; at most 400 days (34560000 seconds),
    // which fits an int.
    return static_cast<int>(std::clamp<int64_t>(cycle, 1, 86400 * 400));
}

// With save true the controls are copied into the members, with false the members into the
// controls. The members are what the rest of the class works with, so a handler has to save before
// it uses a new choice.
void CDlgWaveFormVDK_History::UpdateData(bool save) {
    if (save) {
        m_dtStartDate = m_dateStart->date();
        m_dtStartTime = m_timeStart->time();
        m_dtEndDate = m_dateEnd->date();
        m_dtEndTime = m_timeEnd->time();
        // currentIndex is -1 when nothing is chosen; the first entry counts then.
        m_nScale = std::max(0, m_comboScale->currentIndex());
        m_nUnit = std::max(0, m_comboUnit->currentIndex());
        m_nHourMode = std::max(0, m_comboHourMode->currentIndex());
    } else {
        m_dateStart->setDate(m_dtStartDate);
        m_timeStart->setTime(m_dtStartTime);
        m_dateEnd->setDate(m_dtEndDate);
        m_timeEnd->setTime(m_dtEndTime);
        m_comboScale->setCurrentIndex(m_nScale);
        m_comboUnit->setCurrentIndex(m_nUnit);
        m_comboHourMode->setCurrentIndex(m_nHourMode);
    }
}

void CDlgWaveFormVDK_History::OnInitialUpdate() {
    m_bSearched = 0;
    m_nSelect.fill(-1);
    m_nSeriesCount = 0;
    m_strSeriesNames.clear();
    // The buffers are zeroed when they are made with the view.
    ClearResultCounts();

    // Start and end both show the moment of opening.
    const std::tm now = orvi::LocalTime(orvi::Now());
    m_dtStartDate = QDate(now.tm_year + 1900, now.tm_mon + 1, now.tm_mday);
    // tm_sec may be 60 in a leap second. QTime would be invalid with it, and OnSearch refuses an
    // invalid time.
    m_dtStartTime = QTime(now.tm_hour, now.tm_min, std::min(now.tm_sec, 59));
    m_dtEndDate = m_dtStartDate;
    m_dtEndTime = m_dtStartTime;

    m_Chart = new CChartCtrl(CHART_ID, this);
    connect(m_Chart, &CChartCtrl::ChartClickEvent, this, [this](int, int, int) { OnHistoryChartEvent(); });
    // Placed explicitly, since LayoutChart does nothing as long as there is no chart.
    LayoutChart(width(), height());
    // The chart keeps every slot a search can fill.
    m_Chart->SetPointBuffer(HISTORY_SLOTS);

    m_Chart->SetSetupFlag(1);
    m_Chart->SetTextFont(QStringLiteral("Arial"), 12, 700);
    m_Chart->ResetData(1, 0);
    m_Chart->SetSeriesText(0, QString());
    m_Chart->SetSeriesVisible(0, false);
    m_Chart->SetSeriesStyle(0, 0);

    // One first point, labelled with the time of opening.
    char label[16];
    std::snprintf(label, sizeof label, "%02d:%02d:%02d", now.tm_hour, now.tm_min, now.tm_sec);
    m_Chart->AppendPoint(QString::fromLatin1(label), {static_cast<double>(++m_nFirstPointCounter)});
    m_Chart->Refresh();

    UpdateData(false);
}

// Empties the result through its counts alone: the buffers keep their old contents, but the loops
// over them stop at these counts. m_nSeriesRows has to be 0 before a search, because RunSearch
// appends each series' rows from that count on.
void CDlgWaveFormVDK_History::ClearResultCounts() {
    m_nRowCount = 0;
    m_nGridCount = 0;
    m_nRowHourCount = 0;
    m_nGridHourCount = 0;
    m_nSeriesRows.fill(0);
    m_nGridCycle = 0;
}

void CDlgWaveFormVDK_History::LayoutChart(int width, int height) {
    if (m_Chart == nullptr) return;
    int right = width - 30;
    int bottom = height - 20;
    // A view smaller than the margins still gives the chart a size of at least 1. At 800 x 600 the
    // chart is 740 x 500; at a width of 20, right goes from -10 to 10 and the chart's width
    // becomes 1.
    if (right < 0) right = 10;
    if (bottom < 0) bottom = 10;
    m_Chart->setGeometry(30, 80, std::max(1, right - 30), std::max(1, bottom - 80));
}

void CDlgWaveFormVDK_History::resizeEvent(QResizeEvent* event) {
    CDeviceView::resizeEvent(event);
    QSize size = event->size();
    if (size.isEmpty()) size = this->size();
    LayoutChart(size.width(), size.height());
}

void CDlgWaveFormVDK_History::OnSelect() {
    // The search thread reads m_nSeriesCount and m_nSelect without a lock, so they must not change
    // while it runs.
    if (m_bSearching) return;
    CDlgWaveFormVDK_History_Select dialog(this);
    dialog.m_nType = DeviceType();
    if (!m_runSelectDialog(dialog)) return;
    m_nSeriesCount = std::clamp(dialog.m_nSeriesCount, 0, HISTORY_MAX_SERIES);
    // Two numbers per series, kept in two halves: series s has m_nSelect[s] and
    // m_nSelect[HISTORY_MAX_SERIES + s]. RunSearch pairs them again for its request.
    for (int i = 0; i < 2 * HISTORY_MAX_SERIES; ++i) m_nSelect[i] = dialog.m_nSelect[i];
    m_strSeriesNames = dialog.m_strSeriesNames;
}

void CDlgWaveFormVDK_History::OnUnitChange() {
    UpdateData(true);
    UpdateData(false);
    m_comboHourMode->setEnabled(m_nUnit == 1);
    // During a search the choice is only stored. OnSearchDone compares the form then current with
    // the one the points were made for and plots anew if they differ.
    if (m_bSearched != 0 && !m_bSearching) PlotHistory();
}

void CDlgWaveFormVDK_History::OnStyleChange() {
    if (m_bSearching) {
        // The search's result is drawn with the scale the list shows.
        m_nScale = std::max(0, m_comboScale->currentIndex());
        return;
    }
    // Before the first search there is nothing to redraw; OnSearch reads the lists itself when it
    // starts.
    if (m_bSearched == 0) return;
    UpdateData(true);
    UpdateData(false);
    PlotHistory();
}

void CDlgWaveFormVDK_History::OnHistoryChartEvent() { UpdateData(true); }

void CDlgWaveFormVDK_History::SetupHistoryLegend() {
    m_Chart->SetTextFont(QStringLiteral("Arial"), 12, 700);
    m_Chart->ResetData(m_nSeriesCount, 1);
    // Names are used only if there is exactly one per series. With any other count the index below
    // could run past the list, so every series gets the placeholder.
    const bool named = m_strSeriesNames.size() == m_nSeriesCount;
    for (int s = 0; s < m_nSeriesCount; ++s) {
        m_Chart->SetSeriesText(s, named ? m_strSeriesNames[s] : QStringLiteral("NO Name"));
        m_Chart->SetSeriesVisible(s, true);
        m_Chart->SetSeriesStyle(s, 0);
    }
    m_Chart->SetSetupFlag(1);
    m_Chart->Refresh();
}

void CDlgWaveFormVDK_History::OnSearch() {
    if (m_bSearching) return;
    StopPlot();  // its thread reads the buffers the search writes
    m_bSearched = 1;
    UpdateData(true);
    SetupHistoryLegend();

    // A result of an earlier search is no longer drawn once a new one starts.
    ClearResultCounts();

    if (!m_dtStartDate.isValid() || !m_dtEndDate.isValid() || !m_dtStartTime.isValid() || !m_dtEndTime.isValid()) {
        orvi::ShowMessage(QStringLiteral("다시 선택해 주세요."), this);
        return;
    }
    const int64_t days = m_dtStartDate.daysTo(m_dtEndDate);
    const int64_t seconds = m_dtStartTime.secsTo(m_dtEndTime);
    // A negative time difference is fine when the end lies on a later day. Equal moments pass here
    // too and end at the slot count below.
    if (days < 0 || (days == 0 && seconds < 0)) {
        orvi::ShowMessage(QStringLiteral("다시 선택해 주세요."), this);
        return;
    }
    if (days > HISTORY_MAX_DAYS) {
        orvi::ShowMessage(QStringLiteral("The maximum period is one year."), this);
        return;
    }

    SearchJob job;
    job.cycle = CycleSeconds();
    // The time difference may be negative when the period crosses midnight, and the days make up
    // for it: 23:00 to 01:00 the next day is 86400 - 79200 = 7200 seconds, or 120 slots at a cycle
    // of 60. A rest shorter than a cycle gets no slot.
    int64_t gridCount = (days * 86400 + seconds) / job.cycle;
    // A period shorter than one cycle ends here without a message; the earlier result is already
    // cleared.
    if (gridCount < 1) return;
    if (gridCount > HISTORY_SLOTS) {
        // A short cycle over a long period: the grid keeps what fits.
        orvi::ShowMessage(QStringLiteral("The maximum number of searches is 550000. Please set the search period again"),
                          this);
        gridCount = HISTORY_SLOTS;
    }
    job.gridCount = static_cast<int>(gridCount);

    const int startYear = std::max(m_dtStartDate.year(), 2000);
    const int endYear = std::max(m_dtEndDate.year(), 2000);
    // Months are numbered in one running count so that the turn of a year needs no special case:
    // November 2023 is 24286 and February 2024 is 24289, which makes 4 months with both ends
    // included.
    job.firstMonth = startYear * 12 + m_dtStartDate.month() - 1;
    job.lastMonth = std::max(job.firstMonth, endYear * 12 + m_dtEndDate.month() - 1);
    // The bounds hold only day and time; the months they belong to are firstMonth and lastMonth.
    job.fromBound = TimeOf(m_dtStartDate.day(), m_dtStartTime.hour(), m_dtStartTime.minute(), m_dtStartTime.second());
    job.toBound = TimeOf(m_dtEndDate.day(), m_dtEndTime.hour(), m_dtEndTime.minute(), m_dtEndTime.second());
    // The thread takes the period from here: the pickers may change meanwhile.
    job.start = CivilSeconds(m_dtStartDate.year(), m_dtStartDate.month(), m_dtStartDate.day(), m_dtStartTime.hour(),
                             m_dtStartTime.minute(), m_dtStartTime.second());
    // Without a chosen series no thread is started and the form stays ready for input.
    if (m_nSeriesCount == 0) return;
    // The form is fixed here because the user can change unit and scale while the thread runs.
    job.form = CurrentForm();

    // All that the form and the thread share is reset before the thread exists. A leftover true in
    // m_bSearchFinished would make the first timer tick call OnSearchDone, which would block the
    // form in join until the search ended.
    m_nMonthsDone = 0;
    m_nMonthsTotal = job.lastMonth - job.firstMonth + 1;
    m_bSearchFinished = false;
    m_bSearchStopped = false;
    m_strSearchErrorFile.clear();
    m_strSearchError.clear();
    m_nCappedSeries = 0;
    SetSearching(true);
    // The job is captured by copy, since the local one is gone when this method returns. The
    // finish flag is set as the last step, so whoever sees it true finds the results complete.
    m_searchThread = std::jthread([this, job](std::stop_token stop) {
        RunSearch(job, stop);
        m_bSearchFinished = true;
    });
}

void CDlgWaveFormVDK_History::SetSearching(bool searching) {
    m_bSearching = searching;
    m_btnSearch->setEnabled(!searching);
    m_btnSelect->setEnabled(!searching);
    m_progressSearch->setVisible(searching);
    m_btnCancel->setVisible(searching);
    if (searching) {
        // A QProgressBar with the range 0 to 0 shows a busy bar instead of a share, so the maximum
        // is kept at 1 or more.
        m_progressSearch->setRange(0, std::max(1, m_nMonthsTotal.load()));
        m_progressSearch->setValue(0);
        m_searchTimer->start();
    } else {
        m_searchTimer->stop();
    }
}

// Called by the timer on the form's thread. The search thread thus needs to touch no widget; it
// stores a month count and a flag, and they are read here.
void CDlgWaveFormVDK_History::OnSearchProgress() {
    m_progressSearch->setValue(m_nMonthsDone.load());
    if (m_bSearchFinished.load()) OnSearchDone();
}

// Only asks for the stop and returns. Search and Select stay disabled until a timer tick sees the
// thread's end and OnSearchDone runs.
void CDlgWaveFormVDK_History::OnCancelSearch() {
    if (m_bSearching) m_searchThread.request_stop();
}

// Asks for the stop and waits, without showing a result. The joinable test is needed because
// joining a thread that never ran or was already joined throws.
void CDlgWaveFormVDK_History::StopSearch() {
    if (m_searchThread.joinable()) {
        m_searchThread.request_stop();
        m_searchThread.join();
    }
}

void CDlgWaveFormVDK_History::OnSearchDone() {
    // The finish flag is already set, so this wait is short. The timer is stopped right after it,
    // before a message is shown, because another tick would join the thread a second time.
    m_searchThread.join();
    SetSearching(false);
    for (int i = 0; i < m_nCappedSeries; ++i)
        orvi::ShowMessage(QStringLiteral("The maximum number of searches is 550000. Please set the search period again"),
                          this);
    // An error goes before a cancel, and a cancel before an empty result. Each of them clears the
    // counts, since RunSearch may have left some from the part it had read.
    if (!m_strSearchError.empty()) {
        ClearResultCounts();
        orvi::ShowMessage(QStringLiteral("Trend database error: %1\n%2")
                              .arg(QString::fromStdString(m_strSearchErrorFile), QString::fromStdString(m_strSearchError)),
                          this);
        return;
    }
    if (m_bSearchStopped) {
        // A cancelled search draws nothing of what it had read.
        ClearResultCounts();
        return;
    }
    if (m_nRowCount == 0) {
        ClearResultCounts();
        return;
    }
    // The search thread made the points of the form chosen when it started.
    if (m_readyForm == CurrentForm()) ShowReadyPoints();
    else PlotHistory();
}

// Runs on the search thread. The order of the steps is fixed: MergeRows must be done with the raw
// rows before BuildTimeGrid overwrites them in m_Grid, and the hourly summaries need both buffers
// complete. A stop or an error returns early and leaves the counts for OnSearchDone to clear.
void CDlgWaveFormVDK_History::RunSearch(const SearchJob& job, std::stop_token stop) {
    // The rows as read go to the grid buffer first, one run per series in its
    // own slots; MergeRows lays them on the common time line of the rows buffer,
    // and the grid is built from that.
    const int limit = std::clamp(m_nRowLimit, 0, m_Rows.nCapacity);
    orvi::TrendSearchRequest request;
    request.nDevice = m_nDevice;
    request.nFirstMonth = job.firstMonth;
    request.nLastMonth = job.lastMonth;
    request.nFromBound = job.fromBound;
    request.nToBound = job.toBound;
    request.nBusyTimeoutMs = m_nBusyTimeoutMs;
    for (int s = 0; s < m_nSeriesCount; ++s) request.series.push_back({m_nSelect[s], m_nSelect[HISTORY_MAX_SERIES + s]});
    SlotBuffer& raw = m_Grid;
    int capped = 0;
    const orvi::TrendSearchOutcome outcome = orvi::SearchTrendMonths(
        request, stop,
        [&](int s, int year, int month, const std::vector<orvi::TrendSample>& rows) {
            const size_t base = static_cast<size_t>(s) * raw.nCapacity;
            // A reference, so that the count goes on from one month's rows to the next.
            int& k = m_nSeriesRows[s];
            const uint16_t ym = YearMonth(year, month);
            for (const orvi::TrendSample& p : rows) {
                // Tested before the write: with a limit of 3, slots 0 to 2 are filled and only a
                // fourth row counts the series as capped.
                if (k >= limit) {
                    ++capped;  // the remaining months of this series are not read
                    return false;
                }
                raw.fValue[base + k] = p.fValue;
                raw.nTime[base + k] = p.nTime;
                raw.wYearMonth[base + k] = ym;
                ++k;
            }
            return true;
        },
        [this](int done, int) { m_nMonthsDone = done; });
    m_nCappedSeries = capped;
    m_bSearchStopped = outcome.bStopped;
    m_strSearchErrorFile = outcome.strErrorFile;
    m_strSearchError = outcome.strError;
    if (outcome.bStopped || !outcome.strError.empty()) return;

    MergeRows();
    if (m_nRowCount == 0) return;
    // Set before the call, because BuildTimeGrid writes slots until this count is reached.
    m_nGridCount = job.gridCount;
    m_nGridCycle = job.cycle;
    BuildTimeGrid(job.cycle, job.start);
    BuildHourlySummaries();
    // The points the chart gave back are freed first, so that they and the new set are not held at
    // the same time.
    m_spentPoints = CChartPoints();
    m_readyForm = job.form;
    m_readyPoints = BuildPoints(job.form, stop);
    // On a stop BuildPoints returns only a part of the points; this flag makes OnSearchDone drop
    // them.
    if (stop.stop_requested()) m_bSearchStopped = true;
}

namespace {

// Order of a row's time over months: year-month, then `Time`.
int64_t TimeKey(uint16_t ym, int32_t time) { return static_cast<int64_t>(ym) * 100000000 + time; }

// NaN equals nothing, not even itself, so a gap has to be tested with std::isnan. Zero cannot mark
// a gap because it is a possible value.
constexpr float GAP = std::numeric_limits<float>::quiet_NaN();

}  // namespace

// With series A at 10:00 and 10:02 and series B at 10:01 and 10:02 this gives three points: A with
// a gap for B, a gap for A with B, then both. A series gives at most one row to a point, so two of
// its rows with the same time become two points.
void CDlgWaveFormVDK_History::MergeRows() {
    // Each series' rows (in the grid buffer, ascending time) are walked side by
    // side: the next point is the earliest time of any series; every series with
    // a row at that time takes it, the others get a gap.
    const SlotBuffer& raw = m_Grid;
    // One capacity serves both buffers, since the constructor makes them with the same
    // HISTORY_SLOTS.
    const size_t cap = static_cast<size_t>(m_Rows.nCapacity);
    const int series = m_nSeriesCount;
    std::array<int, HISTORY_MAX_SERIES> next{};
    int k = 0;
    bool capped = false;
    for (;;) {
        int64_t earliest = std::numeric_limits<int64_t>::max();
        int source = -1;
        for (int s = 0; s < series; ++s) {
            if (next[s] >= m_nSeriesRows[s]) continue;
            const size_t i = s * cap + next[s];
            const int64_t key = TimeKey(raw.wYearMonth[i], raw.nTime[i]);
            // On equal times the first series stays the source. Which one it is makes no
            // difference, as the loop below takes the row of every series with that time.
            if (key < earliest) {
                earliest = key;
                source = s;
            }
        }
        if (source < 0) break;
        // The merged line can outgrow the limit even if each series fits: two series of 10 rows
        // with no common time make 20 points.
        if (k >= m_nRowLimit || k >= m_Rows.nCapacity) {
            capped = true;
            break;
        }
        const size_t from = source * cap + next[source];
        const int32_t time = raw.nTime[from];
        const uint16_t ym = raw.wYearMonth[from];
        for (int s = 0; s < series; ++s) {
            const size_t o = s * cap + k;
            m_Rows.nTime[o] = time;
            m_Rows.wYearMonth[o] = ym;
            const size_t i = s * cap + next[s];
            // The count is tested before the key is read: once a series is used up, its index
            // points at a slot without a row of this search, or past the array for the last
            // series.
            if (next[s] < m_nSeriesRows[s] && TimeKey(raw.wYearMonth[i], raw.nTime[i]) == earliest) {
                m_Rows.fValue[o] = raw.fValue[i];
                ++next[s];
            } else {
                m_Rows.fValue[o] = GAP;
            }
        }
        ++k;
    }
    // Counts as one more capped series, so OnSearchDone shows its message once more for the merged
    // rows.
    if (capped) ++m_nCappedSeries;
    m_nRowCount = k;
}

// Walks rows and slots together; every pass takes a row or fills a slot, so the loop ends. With
// start 0, cycle 60 and one series' rows at 0, 70, 90 and 200, row 0 only sets the carried value
// and slot 0 gets it at time 60. Slot 1 takes row 70, then row 90 replaces it. Slot 2 carries row
// 90's value at time 180, and slot 3 takes row 200.
void CDlgWaveFormVDK_History::BuildTimeGrid(int cycleSeconds, int64_t startSeconds) {
    const int series = m_nSeriesCount;
    const size_t cap = static_cast<size_t>(m_Rows.nCapacity);
    const int rows = m_nRowCount;
    // Where each series' own rows begin and end on the merged rows.
    std::array<int, HISTORY_MAX_SERIES> firstRow{}, lastRow{};
    for (int s = 0; s < series; ++s) {
        // rows and -1 stand for a series without a value; held then gives a gap for it at every
        // position.
        firstRow[s] = rows;
        lastRow[s] = -1;
        for (int j = 0; j < rows; ++j)
            if (!std::isnan(m_Rows.fValue[s * cap + j])) {
                if (firstRow[s] == rows) firstRow[s] = j;
                lastRow[s] = j;
            }
    }
    std::array<float, HISTORY_MAX_SERIES> last{};
    last.fill(GAP);

    // With the rows before j taken: a series holds its last value from its
    // first row on, and after its last row only when that is the last row of
    // all (a series that ends early ends there); elsewhere it has a gap.
    auto held = [&](int s, int j) {
        // Of 10 merged rows, a series with values at rows 0 and 3 holds its first value while row
        // 3 is still to come (j up to 3) and has a gap from j = 4 on. If its last value were at
        // row 9, it would be carried to the end of the grid.
        const bool started = firstRow[s] < j;
        const bool going = lastRow[s] >= j || lastRow[s] == rows - 1;
        return started && going ? last[s] : GAP;
    };

    // The current slot covers the time after r up to and including u. Both move on by one cycle
    // whenever a slot is filled, whatever time the row in it had.
    int64_t r = startSeconds;
    int64_t u = r + cycleSeconds;
    int j = 0;
    int g = 0;
    auto stampSlot = [&](int slot, uint16_t ym, int32_t time) {
        for (int s = 0; s < series; ++s) {
            m_Grid.wYearMonth[s * cap + slot] = ym;
            m_Grid.nTime[s * cap + slot] = time;
        }
    };
    // Row j's values become the series' last values; a series without a row
    // there keeps its own (or has a gap outside its rows).
    auto takeRow = [&](int slot) {
        for (int s = 0; s < series; ++s) {
            const float v = m_Rows.fValue[s * cap + j];
            if (!std::isnan(v)) last[s] = v;
            // last is updated first and held is asked with j + 1, because row j now counts as
            // taken. When a second row replaces a slot, a series missing from it therefore keeps
            // the value the first row gave.
            if (slot >= 0) m_Grid.fValue[s * cap + slot] = std::isnan(v) ? held(s, j + 1) : v;
        }
        // A slot with a row shows the row's own time; only slots without a row show the end of
        // their cycle.
        if (slot >= 0) stampSlot(slot, m_Rows.wYearMonth[j], m_Rows.nTime[j]);
    };
    while (g < m_nGridCount) {
        // The 0 is only a filler: with no row left, the first test below decides without looking
        // at x.
        const int64_t x = j < rows ? SlotSeconds(m_Rows.wYearMonth[j], m_Rows.nTime[j]) : 0;
        // No row falls into this slot, so it gets the held values; j stays, and the same row is
        // tested against the next slot.
        if (j >= rows || x > u) {
            uint16_t ym;
            int32_t time;
            Stamp(u, ym, time);
            for (int s = 0; s < series; ++s) m_Grid.fValue[s * cap + g] = held(s, j);
            stampSlot(g, ym, time);
            r = u;
            u += cycleSeconds;
            ++g;
        } else if (x > r) {
            takeRow(g);
            ++j;
            r = u;
            u += cycleSeconds;
            ++g;
        } else {
            // A second row within the slot just written replaces it; a row at or
            // before the start only sets the value the first slots carry.
            takeRow(g - 1);
            // Only the row moves on, as no new slot was used. Before the first slot g - 1 is -1,
            // which takeRow treats as no slot to write.
            ++j;
        }
    }
}

// Applies the same grouping to the merged rows and to the grid, so it has to run after both are
// built.
void CDlgWaveFormVDK_History::BuildHourlySummaries() {
    const int series = m_nSeriesCount;
    auto build = [series](const SlotBuffer& in, int count, HourBuffer& out) {
        const size_t cap = static_cast<size_t>(in.nCapacity);
        int hours = 0;
        int first = 0;
        auto store = [&](int begin, int end) {
            // Hours beyond the buffer's room are left out, and the count stays at HISTORY_HOURS.
            if (hours >= HISTORY_HOURS) return;
            for (int s = 0; s < series; ++s) {
                const size_t b = static_cast<size_t>(s) * cap;
                double sum = 0;
                int nonZero = 0;
                float mn = GAP, mx = GAP, lastValue = GAP;
                for (int i = begin; i < end; ++i) {
                    const float v = in.fValue[b + i];
                    if (std::isnan(v)) continue;  // a gap is no value
                    lastValue = v;
                    if (std::isnan(mn)) {
                        mn = mx = v;  // the hour's first value
                    }
                    if (v != 0.0f) {
                        sum += v;
                        ++nonZero;
                        if (v < mn) mn = v;
                        if (v > mx) mx = v;
                    }
                }
                const size_t o = static_cast<size_t>(s) * HISTORY_HOURS + hours;
                const bool none = std::isnan(lastValue);
                // Zeros are left out of the average: 0, 4 and 8 give 6, not 4. An hour with
                // nothing but zeros gives 0, one with nothing but gaps gives a gap.
                out.fAverage[o] = none ? GAP : (nonZero > 0 ? static_cast<float>(sum / nonZero) : 0.0f);
                out.fLast[o] = lastValue;
                out.fMin[o] = mn;
                out.fMax[o] = mx;
            }
            // Read from the run of series 0, which is enough because every series is stamped with
            // the same time at a slot.
            const int32_t t = in.nTime[begin];
            out.wYearMonth[hours] = in.wYearMonth[begin];
            // Minutes and seconds are cut off: 5130709 becomes 5130000, the 5th at 13:00:00.
            out.nTime[hours] = (t / 1000000) * 1000000 + (t / 10000 % 100) * 10000;
            ++hours;
        };
        // An hour is one hour of the calendar: the same month, day and hour.
        auto hourOf = [&](int i) { return TimeKey(in.wYearMonth[i], in.nTime[i] / 10000); };
        // Runs one step past the last slot to store the final hour; the test i == count comes
        // first so that hourOf does not read that slot. With a count of 0 the loop body is not
        // entered.
        for (int i = 1; i <= count; ++i) {
            if (i == count || hourOf(i) != hourOf(first)) {
                store(first, i);
                first = i;
            }
        }
        return count > 0 ? hours : 0;
    };
    m_nRowHourCount = build(m_Rows, m_nRowCount, m_RowHours);
    m_nGridHourCount = build(m_Grid, m_nGridCount, m_GridHours);
}

// Makes the points again from the buffers of the last search, without reading the database. The
// earlier plot thread is joined first, since it may still be writing m_readyPoints.
void CDlgWaveFormVDK_History::PlotHistory() {
    StopPlot();
    const PlotForm form = CurrentForm();
    const int generation = ++m_nPlotGeneration;
    m_bPlotting = true;
    // The old points are moved into the thread so that freeing a large set does not hold up the
    // form.
    m_plotThread = std::jthread([this, form, generation, spent = std::move(m_spentPoints)](std::stop_token stop) mutable {
        spent = CChartPoints();
        CChartPoints points = BuildPoints(form, stop);
        // A stopped thread publishes nothing, so the partial points are dropped with the local
        // variable.
        if (stop.stop_requested()) return;
        m_readyPoints = std::move(points);
        m_readyForm = form;
        // Written after the points and their form; with the acquire load in OnPlotFinished,
        // whoever reads this number also sees both of them.
        m_nDoneGeneration.store(generation, std::memory_order_release);
        // Queued, so the chart is touched only on the form's thread. The method is found by its
        // name as text, so a rename has to be made here too, and it must stay known to Qt's
        // meta-object system.
        QMetaObject::invokeMethod(this, "OnPlotFinished", Qt::QueuedConnection);
    });
}

void CDlgWaveFormVDK_History::OnPlotFinished() { OnPlotDone(m_nDoneGeneration.load(std::memory_order_acquire)); }

void CDlgWaveFormVDK_History::OnPlotDone(int generation) {
    // A queued call can arrive late. If a new plot has started meanwhile, the finished number is
    // still the old one and the call is ignored; if the plot was shown or stopped already,
    // m_bPlotting is false.
    if (generation != m_nPlotGeneration || !m_bPlotting) return;
    m_plotThread.join();
    m_bPlotting = false;
    ShowReadyPoints();
}

// Waits for the thread, so the buffers and m_readyPoints are free for use after it returns.
// Clearing m_bPlotting makes OnPlotDone ignore a finish call that is still queued.
void CDlgWaveFormVDK_History::StopPlot() {
    if (m_plotThread.joinable()) {
        m_plotThread.request_stop();
        m_plotThread.join();
    }
    m_bPlotting = false;
}

// Both callers join the thread that filled m_readyPoints first, so nothing else is using them
// here.
void CDlgWaveFormVDK_History::ShowReadyPoints() {
    m_Chart->TakePoints(m_readyPoints);
    // What the chart held before is freed by the next thread that makes points.
    m_spentPoints = std::move(m_readyPoints);
    m_readyPoints = CChartPoints();
    m_Chart->Refresh();
}

// Runs on the search thread or the plot thread, so it takes unit, scale and hour mode from the
// form passed in, not from members the user can change. Exactly one of slotBuf and hours is set
// and tells the later steps where to read.
CChartPoints CDlgWaveFormVDK_History::BuildPoints(const PlotForm& form, std::stop_token stop) const {
    const SlotBuffer* slotBuf = nullptr;
    const HourBuffer* hours = nullptr;
    int points = 0;
    if (form.unit == 0) {
        slotBuf = form.scale == 0 ? &m_Rows : &m_Grid;
        points = form.scale == 0 ? m_nRowCount : m_nGridCount;
    } else {
        hours = form.scale == 0 ? &m_RowHours : &m_GridHours;
        points = form.scale == 0 ? m_nRowHourCount : m_nGridHourCount;
    }
    CChartPoints out(form.series, points);
    for (int p = 0; p < points; ++p) {
        // Looking for a stop only every 4096 points keeps the test cheap in a long loop. The
        // points after a break are unfilled, so callers must check the stop before they use the
        // result.
        if (p % 4096 == 0 && stop.stop_requested()) break;
        const uint16_t ym = slotBuf ? slotBuf->wYearMonth[p] : hours->wYearMonth[p];
        const int32_t t = slotBuf ? slotBuf->nTime[p] : hours->nTime[p];
        char label[40];
        // 2403 with 5130709 gives the label "24-03-05 13:07:09".
        std::snprintf(label, sizeof label, "%02d-%02d-%02d %02d:%02d:%02d", ym / 100, ym % 100, t / 1000000,
                      t / 10000 % 100, t / 100 % 100, t % 100);
        out.SetLabel(p, QString::fromLatin1(label));
        for (int s = 0; s < form.series; ++s) {
            double v = 0;
            if (slotBuf) {
                v = slotBuf->fValue[static_cast<size_t>(s) * slotBuf->nCapacity + p];
            } else {
                const size_t i = static_cast<size_t>(s) * HISTORY_HOURS + p;
                switch (form.hourMode) {
                case 1: v = hours->fLast[i]; break;
                case 2: v = hours->fMin[i]; break;
                case 3: v = hours->fMax[i]; break;
                default: v = hours->fAverage[i]; break;
                }
            }
            // A gap is passed on to the chart's points as NaN.
            out.SetValue(s, p, v);
        }
    }
    return out;
}
