#pragma once
// "Historical Trend": up to ten series (a feeder and a column of the monthly
// trend databases) of one device over a period of at most one year, drawn in one
// chart. A search reads each month file once for all series and keeps three
// forms of the result: the rows, the rows laid on a regular grid of the device's
// trend cycle, and hourly summaries of both. The combo boxes choose which one is
// drawn; changing them redraws from the buffers without reading again.
//
// Every form pairs the series by time, never by position:
// - rows: one point per time at which any series has a row; a series without a
//   row at that time has a gap there;
// - grid: one point per cycle; a cycle takes each series' row in it, and a cycle
//   without a row holds the series' last value, but only between the series'
//   first row and its last (a series that ends before the others ends there);
//   outside that it is a gap;
// - hourly: per hour of the calendar (date and hour), the series' values in it;
//   an hour in which a series has no value is a gap.
// Labels are always the real times of the points.
//
// The points of a drawn form (up to ten series of 550,000 points and their
// labels) are made off the GUI thread: by the search thread at the end of a
// search, and by a thread of their own when the form is changed; the chart
// takes them in one step once made.
//
// The search runs on a thread of its own with its progress (months done of
// months to do) and Cancel on the form; closing the view cancels it. The
// databases are only read: files are opened read-write without create, so
// SQLite can roll back the journal of a writer killed mid-transaction.

#include <QDate>
#include <QStringList>
#include <QTime>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/DeviceView.h"
#include "platform/ChartCtrl.h"

class CChartCtrl;
class CDlgWaveFormVDK_History_Select;
class QComboBox;
class QDateEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QTimeEdit;

constexpr int HISTORY_MAX_SERIES = 10;
constexpr int HISTORY_SLOTS = 550000;        // slots per series, rows and grid
constexpr int HISTORY_MAX_ROWS = HISTORY_SLOTS - 1;  // rows a series keeps
constexpr int HISTORY_HOURS = 10000;         // hourly summaries per series
constexpr int HISTORY_MAX_DAYS = 366;
// A month file locked by another program is waited for this long before the
// search gives up, so the screen never hangs on it for a minute.
constexpr int HISTORY_BUSY_TIMEOUT_MS = 5000;

class CDlgWaveFormVDK_History : public CDeviceView {
    Q_OBJECT
public:
    // One form of the result: values, `Time` (DDHHMMSS) and year-month
    // ((year - 2000) * 100 + month) per series and slot (slot = s * capacity + k).
    // A value that is not a number is a gap.
    struct SlotBuffer {
        explicit SlotBuffer(int capacity);
        void Clear();
        int nCapacity;
        std::vector<float> fValue;
        std::vector<int32_t> nTime;
        std::vector<uint16_t> wYearMonth;
    };
    // Hourly summaries of one form: per series and hour, labelled per hour.
    struct HourBuffer {
        HourBuffer();
        void Clear();
        std::vector<float> fAverage, fLast, fMin, fMax;  // s * HISTORY_HOURS + h
        std::vector<uint16_t> wYearMonth;                 // per hour
        std::vector<int32_t> nTime;                       // day * 1000000 + hour * 10000
    };

    explicit CDlgWaveFormVDK_History(QWidget* parent = nullptr);
    ~CDlgWaveFormVDK_History() override;

    // Controls of the form.
    QPushButton* m_btnSelect = nullptr;  // 1002
    QPushButton* m_btnSearch = nullptr;  // 1001
    QDateEdit* m_dateStart = nullptr;    // 1246
    QTimeEdit* m_timeStart = nullptr;    // 1247
    QDateEdit* m_dateEnd = nullptr;      // 1248
    QTimeEdit* m_timeEnd = nullptr;      // 1249
    QComboBox* m_comboScale = nullptr;   // 1008
    QComboBox* m_comboUnit = nullptr;    // 1009
    QComboBox* m_comboHourMode = nullptr;  // 1010
    QLabel* m_labelStyle = nullptr;      // 1242
    CChartCtrl* m_Chart = nullptr;       // 112
    QProgressBar* m_progressSearch = nullptr;  // months done of months to do, while searching
    QPushButton* m_btnCancel = nullptr;        // "Cancel", while searching

    // The period: dates from the date pickers, times of day from the time pickers.
    QDate m_dtStartDate, m_dtEndDate;
    QTime m_dtStartTime, m_dtEndTime;
    int m_nScale = 0;
    int m_nUnit = 0;
    int m_nHourMode = 0;

    int m_nSeriesCount = 0;
    // Feeders of series 0-9, then their columns (0 = Data01); -1 where none.
    std::array<int, 2 * HISTORY_MAX_SERIES> m_nSelect{};
    QStringList m_strSeriesNames;
    int m_bSearched = 0;

    SlotBuffer m_Rows;
    SlotBuffer m_Grid;
    HourBuffer m_RowHours;
    HourBuffer m_GridHours;
    int m_nRowCount = 0;
    int m_nGridCount = 0;
    int m_nRowHourCount = 0;
    int m_nGridHourCount = 0;
    std::array<int, HISTORY_MAX_SERIES> m_nSeriesRows{};  // rows of each series
    // Grid cycle of the last search, in seconds.
    int m_nGridCycle = 0;

    // Rows a series keeps, and how long a locked file is waited for.
    int m_nRowLimit = HISTORY_MAX_ROWS;
    int m_nBusyTimeoutMs = HISTORY_BUSY_TIMEOUT_MS;

    // Runs the point selection; true on OK. Tests replace it to drive the dialog.
    std::function<bool(CDlgWaveFormVDK_History_Select&)> m_runSelectDialog;

    // save: controls into the members; else the members into the controls.
    void UpdateData(bool save);
    void OnInitialUpdate();
    void OnSelect();
    // Starts the search; it ends in OnSearchDone (or at once on a bad period).
    void OnSearch();
    void OnCancelSearch();
    bool IsSearching() const { return m_bSearching; }
    void OnUnitChange();
    void OnStyleChange();
    void OnHistoryChartEvent();
    void LayoutChart(int width, int height);

    void SetupHistoryLegend();
    void MergeRows();
    // The grid from startSeconds (calendar seconds of the period's start).
    void BuildTimeGrid(int cycleSeconds, int64_t startSeconds);
    void BuildHourlySummaries();
    // Draws the chosen form of the last search; its points are made on a thread
    // and drawn when ready (IsPlotting until then).
    void PlotHistory();
    bool IsPlotting() const { return m_bPlotting; }

    // The device's trend cycle in seconds; a cycle of 0 takes the recording's.
    int CycleSeconds() const;
    int DeviceType() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // What is drawn: the form chosen in the combo boxes and the series count.
    struct PlotForm {
        int unit = 0, scale = 0, hourMode = 0, series = 0;
        bool operator==(const PlotForm&) const = default;
    };
    PlotForm CurrentForm() const { return {m_nUnit, m_nScale, m_nHourMode, m_nSeriesCount}; }
    // The points of a form from the result buffers; stops early (with part of
    // them) when stop is requested.
    CChartPoints BuildPoints(const PlotForm& form, std::stop_token stop) const;
    // The chart takes the made points and draws them.
    void ShowReadyPoints();
    void OnPlotDone(int generation);
    // Posted by the thread that made the points, which hands over its generation
    // through m_nDoneGeneration: nothing the thread made is read before the join.
    Q_INVOKABLE void OnPlotFinished();
    void StopPlot();

    struct SearchJob {
        int firstMonth = 0, lastMonth = 0;
        int32_t fromBound = 0, toBound = 0;
        int cycle = 0;
        int gridCount = 0;
        int64_t start = 0;  // calendar seconds of the period's start
        PlotForm form;      // the form chosen when the search started
    };
    // The search thread's work: reads, merges, builds the grid and the summaries.
    void RunSearch(const SearchJob& job, std::stop_token stop);
    void OnSearchProgress();
    void OnSearchDone();
    void SetSearching(bool searching);
    void StopSearch();
    void ClearResultCounts();
    int m_nFirstPointCounter = 0;

    bool m_bSearching = false;
    std::jthread m_searchThread;
    QTimer* m_searchTimer = nullptr;
    std::atomic<int> m_nMonthsDone{0};
    std::atomic<int> m_nMonthsTotal{0};
    std::atomic<bool> m_bSearchFinished{false};
    // Results of the thread, read once it has ended.
    bool m_bSearchStopped = false;
    std::string m_strSearchErrorFile, m_strSearchError;
    int m_nCappedSeries = 0;  // series that met the row cap (one message each)

    // Points made by the search thread or the plot thread, for m_readyForm.
    CChartPoints m_readyPoints;
    PlotForm m_readyForm;
    // The chart's former points, freed by the next thread that makes points.
    CChartPoints m_spentPoints;
    std::jthread m_plotThread;
    bool m_bPlotting = false;
    int m_nPlotGeneration = 0;  // a thread's result counts only for the latest plot
    std::atomic<int> m_nDoneGeneration{0};
};
