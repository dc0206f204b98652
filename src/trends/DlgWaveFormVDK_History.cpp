#include "trends/DlgWaveFormVDK_History.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimeEdit>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "comm/DeviceRecord.h"
#include "app/MainFrame.h"
#include "app/MainFrameAccess.h"
#include "app/ViewKinds.h"
#include "comm/Defs.h"
#include "platform/ChartCtrl.h"
#include "platform/Clock.h"
#include "platform/DialogLayer.h"
#include "platform/SqliteDb.h"
#include "status/CtlColor.h"
#include "trends/DlgWaveFormVDK_History_Select.h"
#include "trends/TrendDatabase.h"
#include "trends/TrendRecording.h"

namespace {

constexpr int CHART_ID = 112;
constexpr int32_t TIME_BEFORE_MONTH = 0;
constexpr int32_t TIME_AFTER_MONTH = 99999999;

const char* const SCALE_ITEMS[] = {"Linear Scale", "Non-Linear Scale"};
const char* const UNIT_ITEMS[] = {"Default", "Hour"};
const char* const HOUR_ITEMS[] = {"Average", "Last Value", "Min Value", "Max Value"};

// Date-times of the grid walk are counted in seconds of the calendar as shown
// (no time zone, no daylight saving), so a cycle is always C seconds apart.
int64_t CivilSeconds(int year, int month, int day, int hour, int minute, int second) {
    using namespace std::chrono;
    const sys_days d{std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(month)} /
                     std::chrono::day{static_cast<unsigned>(day)}};
    return static_cast<int64_t>(d.time_since_epoch().count()) * 86400 + hour * 3600 + minute * 60 + second;
}

uint16_t YearMonth(int year, int month) { return static_cast<uint16_t>((std::max(year, 2000) - 2000) * 100 + month); }

int32_t TimeOf(int day, int hour, int minute, int second) { return day * 1000000 + hour * 10000 + minute * 100 + second; }

// Year-month and `Time` of a calendar second.
void Stamp(int64_t civil, uint16_t& ym, int32_t& time) {
    using namespace std::chrono;
    int64_t days = civil / 86400;
    int64_t rest = civil % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    const year_month_day ymd{sys_days{std::chrono::days{days}}};
    ym = YearMonth(static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())));
    time = TimeOf(static_cast<int>(static_cast<unsigned>(ymd.day())), static_cast<int>(rest / 3600),
                  static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
}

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

void CDlgWaveFormVDK_History::SlotBuffer::Clear() {
    std::fill(fValue.begin(), fValue.end(), 0.0f);
    std::fill(nTime.begin(), nTime.end(), 0);
    std::fill(wYearMonth.begin(), wYearMonth.end(), 0);
}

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
    connect(m_comboUnit, &QComboBox::activated, this, [this](int) { OnUnitChange(); });
    connect(m_comboScale, &QComboBox::activated, this, [this](int) { OnStyleChange(); });
    connect(m_comboHourMode, &QComboBox::activated, this, [this](int) { OnStyleChange(); });

    resize(ChildWidthOf(VIEW_HISTORY), ChildHeightOf(VIEW_HISTORY));
    OnInitialUpdate();
}

CDlgWaveFormVDK_History::~CDlgWaveFormVDK_History() = default;

int CDlgWaveFormVDK_History::DeviceType() const {
    const CMainFrame* frame = TheMainFrame();
    return frame != nullptr ? frame->m_Device[ClampDeviceIndex(m_nDevice)].nType : DeviceRecord{}.nType;
}

int CDlgWaveFormVDK_History::CycleSeconds() const {
    const CMainFrame* frame = TheMainFrame();
    const DeviceRecord record = frame != nullptr ? frame->m_Device[ClampDeviceIndex(m_nDevice)] : DeviceRecord{};
    return static_cast<int>(std::min<int64_t>(orvi::TrendCycleSeconds(record), 86400 * 400));
}

void CDlgWaveFormVDK_History::UpdateData(bool save) {
    if (save) {
        m_dtStartDate = m_dateStart->date();
        m_dtStartTime = m_timeStart->time();
        m_dtEndDate = m_dateEnd->date();
        m_dtEndTime = m_timeEnd->time();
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
    m_dtStartTime = QTime(now.tm_hour, now.tm_min, std::min(now.tm_sec, 59));
    m_dtEndDate = m_dtStartDate;
    m_dtEndTime = m_dtStartTime;

    m_Chart = new CChartCtrl(CHART_ID, this);
    connect(m_Chart, &CChartCtrl::ChartClickEvent, this, [this](int, int, int) { OnHistoryChartEvent(); });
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

void CDlgWaveFormVDK_History::ClearResultCounts() {
    m_nRowCount = 0;
    m_nGridCount = 0;
    m_nRowHourCount = 0;
    m_nGridHourCount = 0;
    m_nSeriesRows.fill(0);
}

void CDlgWaveFormVDK_History::LayoutChart(int width, int height) {
    if (m_Chart == nullptr) return;
    int right = width - 30;
    int bottom = height - 20;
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
    CDlgWaveFormVDK_History_Select dialog(this);
    dialog.m_nType = DeviceType();
    if (!m_runSelectDialog(dialog)) return;
    m_nSeriesCount = std::clamp(dialog.m_nSeriesCount, 0, HISTORY_MAX_SERIES);
    for (int i = 0; i < 2 * HISTORY_MAX_SERIES; ++i) m_nSelect[i] = dialog.m_nSelect[i];
    m_strSeriesNames = dialog.m_strSeriesNames;
}

void CDlgWaveFormVDK_History::OnUnitChange() {
    UpdateData(true);
    UpdateData(false);
    m_comboHourMode->setEnabled(m_nUnit == 1);
    if (m_bSearched != 0) PlotHistory();
}

void CDlgWaveFormVDK_History::OnStyleChange() {
    if (m_bSearched == 0) return;
    UpdateData(true);
    UpdateData(false);
    PlotHistory();
}

void CDlgWaveFormVDK_History::OnHistoryChartEvent() { UpdateData(true); }

void CDlgWaveFormVDK_History::SetupHistoryLegend() {
    m_Chart->SetTextFont(QStringLiteral("Arial"), 12, 700);
    m_Chart->ResetData(m_nSeriesCount, 1);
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
    if (days < 0 || (days == 0 && seconds < 0)) {
        orvi::ShowMessage(QStringLiteral("다시 선택해 주세요."), this);
        return;
    }
    if (days > HISTORY_MAX_DAYS) {
        orvi::ShowMessage(QStringLiteral("The maximum period is one year."), this);
        return;
    }

    const int cycle = CycleSeconds();
    int64_t gridCount = (days * 86400 + seconds) / cycle;
    if (gridCount < 1) return;
    if (gridCount > HISTORY_SLOTS) {
        // A short cycle over a long period: the grid keeps what fits.
        orvi::ShowMessage(QStringLiteral("The maximum number of searches is 550000. Please set the search period again"),
                          this);
        gridCount = HISTORY_SLOTS;
    }

    const int startYear = std::max(m_dtStartDate.year(), 2000);
    const int endYear = std::max(m_dtEndDate.year(), 2000);
    const int firstMonth = startYear * 12 + m_dtStartDate.month() - 1;
    const int lastMonth = std::max(firstMonth, endYear * 12 + m_dtEndDate.month() - 1);
    const int32_t fromBound =
        TimeOf(m_dtStartDate.day(), m_dtStartTime.hour(), m_dtStartTime.minute(), m_dtStartTime.second());
    const int32_t toBound = TimeOf(m_dtEndDate.day(), m_dtEndTime.hour(), m_dtEndTime.minute(), m_dtEndTime.second());

    int rowCount = 0;
    for (int s = 0; s < m_nSeriesCount; ++s) {
        if (!ReadSeries(s, firstMonth, lastMonth, fromBound, toBound)) {
            ClearResultCounts();
            return;
        }
        rowCount = std::max(rowCount, m_nSeriesRows[s]);
    }
    m_nRowCount = rowCount;
    if (m_nRowCount == 0) return;

    m_nGridCount = static_cast<int>(gridCount);
    BuildTimeGrid(cycle);
    BuildHourlySummaries();
    PlotHistory();
}

bool CDlgWaveFormVDK_History::ReadSeries(int s, int firstMonth, int lastMonth, int32_t fromBound, int32_t toBound) {
    const int feeder = m_nSelect[s];
    const int column = m_nSelect[HISTORY_MAX_SERIES + s];
    const size_t base = static_cast<size_t>(s) * m_Rows.nCapacity;
    const int limit = std::clamp(m_nRowLimit, 0, m_Rows.nCapacity);
    int k = 0;
    m_nSeriesRows[s] = 0;
    for (int m = firstMonth; m <= lastMonth; ++m) {
        const int year = m / 12;
        const int month = m % 12 + 1;
        const std::filesystem::path file = orvi::TrendDatabase::MonthFile(m_nDevice, year, month);
        std::error_code ec;
        if (!std::filesystem::exists(file, ec)) continue;

        std::vector<orvi::TrendPoint> points;
        try {
            orvi::TrendDatabase db;
            db.Open(file, m_nBusyTimeoutMs, orvi::SqliteDb::Mode::ReadOnly);
            // A read transaction: every query of the file sees one state of it.
            db.Db().Exec("BEGIN TRANSACTION");
            if (db.TrendTableExists()) {
                const int32_t from = (m == firstMonth) ? fromBound : TIME_BEFORE_MONTH;
                const int32_t to = (m == lastMonth) ? toBound : TIME_AFTER_MONTH;
                db.SelectSeries(feeder, column, from, to, year, month, points);
            }
            db.Db().Exec("END TRANSACTION");
        } catch (const std::exception& e) {
            orvi::ShowMessage(QStringLiteral("Trend database error: %1\n%2")
                                  .arg(QString::fromStdString(file.generic_string()), QString::fromUtf8(e.what())),
                              this);
            return false;
        }

        const uint16_t ym = YearMonth(year, month);
        for (const orvi::TrendPoint& p : points) {
            if (k >= limit) {
                orvi::ShowMessage(
                    QStringLiteral("The maximum number of searches is 550000. Please set the search period again"), this);
                m_nSeriesRows[s] = k;
                return true;  // the remaining months of this series are not read
            }
            m_Rows.fValue[base + k] = static_cast<float>(p.dValue);
            m_Rows.nTime[base + k] = p.nTime;
            m_Rows.wYearMonth[base + k] = ym;
            ++k;
        }
    }
    m_nSeriesRows[s] = k;
    return true;
}

void CDlgWaveFormVDK_History::BuildTimeGrid(int cycleSeconds) {
    const int series = m_nSeriesCount;
    const size_t cap = static_cast<size_t>(m_Rows.nCapacity);
    std::array<float, HISTORY_MAX_SERIES> last{};
    std::array<uint16_t, HISTORY_MAX_SERIES> lastYm{};
    std::array<int32_t, HISTORY_MAX_SERIES> lastTime{};

    int64_t r = CivilSeconds(m_dtStartDate.year(), m_dtStartDate.month(), m_dtStartDate.day(), m_dtStartTime.hour(),
                             m_dtStartTime.minute(), m_dtStartTime.second());
    int64_t u = r + cycleSeconds;
    // The walk follows the rows of series 0; another series that lacks a row
    // there holds its last value.
    const int rows = m_nSeriesRows[0];
    int j = 0;
    int g = 0;
    auto takeRow = [&](int s) {
        const size_t i = static_cast<size_t>(s) * cap + j;
        if (j < m_nSeriesRows[s]) {
            last[s] = m_Rows.fValue[i];
            lastYm[s] = m_Rows.wYearMonth[i];
            lastTime[s] = m_Rows.nTime[i];
        } else {
            lastYm[s] = m_Rows.wYearMonth[j];
            lastTime[s] = m_Rows.nTime[j];
        }
    };
    auto writeSlot = [&](int slot, int s) {
        const size_t i = static_cast<size_t>(s) * cap + slot;
        m_Grid.fValue[i] = last[s];
        m_Grid.wYearMonth[i] = lastYm[s];
        m_Grid.nTime[i] = lastTime[s];
    };
    while (g < m_nGridCount) {
        const int64_t x = j < rows ? SlotSeconds(m_Rows.wYearMonth[j], m_Rows.nTime[j]) : 0;
        if (j >= rows || x > u) {
            uint16_t ym;
            int32_t time;
            Stamp(u, ym, time);
            for (int s = 0; s < series; ++s) {
                lastYm[s] = ym;
                lastTime[s] = time;
                writeSlot(g, s);
            }
            r = u;
            u += cycleSeconds;
            ++g;
        } else if (x > r) {
            for (int s = 0; s < series; ++s) {
                takeRow(s);
                writeSlot(g, s);
            }
            ++j;
            r = u;
            u += cycleSeconds;
            ++g;
        } else {
            // A second row within the slot just written replaces it; a row at or
            // before the start only sets the value the first slotBuf carry.
            for (int s = 0; s < series; ++s) {
                takeRow(s);
                if (g > 0) writeSlot(g - 1, s);
            }
            ++j;
        }
    }
}

void CDlgWaveFormVDK_History::BuildHourlySummaries() {
    const int series = m_nSeriesCount;
    auto build = [series](const SlotBuffer& in, int count, HourBuffer& out) {
        const size_t cap = static_cast<size_t>(in.nCapacity);
        int hours = 0;
        int first = 0;
        auto store = [&](int begin, int end) {
            if (hours >= HISTORY_HOURS) return;
            for (int s = 0; s < series; ++s) {
                const size_t b = static_cast<size_t>(s) * cap;
                double sum = 0;
                int nonZero = 0;
                float mn = in.fValue[b + begin];
                float mx = mn;
                for (int i = begin; i < end; ++i) {
                    const float v = in.fValue[b + i];
                    if (v != 0.0f) {
                        sum += v;
                        ++nonZero;
                        if (v < mn) mn = v;
                        if (v > mx) mx = v;
                    }
                }
                const size_t o = static_cast<size_t>(s) * HISTORY_HOURS + hours;
                out.fAverage[o] = nonZero > 0 ? static_cast<float>(sum / nonZero) : 0.0f;
                out.fLast[o] = in.fValue[b + end - 1];
                out.fMin[o] = mn;
                out.fMax[o] = mx;
            }
            const int32_t t = in.nTime[begin];
            out.wYearMonth[hours] = in.wYearMonth[begin];
            out.nTime[hours] = (t / 1000000) * 1000000 + (t / 10000 % 100) * 10000;
            ++hours;
        };
        for (int i = 1; i <= count; ++i) {
            if (i == count || in.nTime[i] / 10000 % 100 != in.nTime[first] / 10000 % 100) {
                store(first, i);
                first = i;
            }
        }
        return count > 0 ? hours : 0;
    };
    m_nRowHourCount = build(m_Rows, m_nRowCount, m_RowHours);
    m_nGridHourCount = build(m_Grid, m_nGridCount, m_GridHours);
}

void CDlgWaveFormVDK_History::PlotHistory() {
    const SlotBuffer* slotBuf = nullptr;
    const HourBuffer* hours = nullptr;
    int points = 0;
    if (m_nUnit == 0) {
        slotBuf = m_nScale == 0 ? &m_Rows : &m_Grid;
        points = m_nScale == 0 ? m_nRowCount : m_nGridCount;
    } else {
        hours = m_nScale == 0 ? &m_RowHours : &m_GridHours;
        points = m_nScale == 0 ? m_nRowHourCount : m_nGridHourCount;
    }
    m_Chart->ResetData(m_nSeriesCount, points);
    for (int p = 0; p < points; ++p) {
        const uint16_t ym = slotBuf ? slotBuf->wYearMonth[p] : hours->wYearMonth[p];
        const int32_t t = slotBuf ? slotBuf->nTime[p] : hours->nTime[p];
        char label[40];
        std::snprintf(label, sizeof label, "%02d-%02d-%02d %02d:%02d:%02d", ym / 100, ym % 100, t / 1000000,
                      t / 10000 % 100, t / 100 % 100, t % 100);
        m_Chart->SetLabel(p, QString::fromLatin1(label));
        for (int s = 0; s < m_nSeriesCount; ++s) {
            double v = 0;
            if (slotBuf) {
                v = slotBuf->fValue[static_cast<size_t>(s) * slotBuf->nCapacity + p];
            } else {
                const size_t i = static_cast<size_t>(s) * HISTORY_HOURS + p;
                switch (m_nHourMode) {
                case 1: v = hours->fLast[i]; break;
                case 2: v = hours->fMin[i]; break;
                case 3: v = hours->fMax[i]; break;
                default: v = hours->fAverage[i]; break;
                }
            }
            m_Chart->SetValue(s, p, v);
        }
    }
    m_Chart->Refresh();
}
