#include "shell/DeviceMoves.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <algorithm>
#include <any>
#include <array>
#include <functional>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>

#include "app/AppGlobals.h"
#include "app/DeviceView.h"
#include "app/ORVI_UtilityDoc.h"
#include "app/ViewKinds.h"
#include "comm/DeviceState.h"
#include "comm/KnownRegisters.h"
#include "comm/PollTables.h"
#include "comm/Queues.h"
#include "platform/Clock.h"
#include "platform/DialogLayer.h"
#include "shell/MainFrame.h"
#include "settings/MainSetting3100.h"
#include "settings/SettingBlock3500.h"
#include "settings/SettingBlock3600.h"
#include "trends/TrendDatabase.h"
#include "trends/TrendRecording.h"


namespace {

using Clock = std::chrono::system_clock;

// One piece of state the program keeps by device index. take gives a device's
// value, put stores one, fresh is what a new device starts with. State that
// belongs to the link rather than to the device (queues, reply tags) has no
// take: it starts afresh at every index whose device changed.
struct DeviceStateEntry {
    const char* name;
    std::function<std::any(int)> take;
    std::function<void(int, const std::any&)> put;
    std::function<std::any(Clock::time_point)> fresh;
};

template <class T, std::size_t N>
DeviceStateEntry Plain(const char* name, T (&table)[N], T start) {
    return {name, [&table](int d) { return std::any(table[d]); },
            [&table](int d, const std::any& v) { table[d] = std::any_cast<const T&>(v); },
            [start](Clock::time_point) { return std::any(start); }};
}

template <class T, std::size_t N>
DeviceStateEntry Atomic(const char* name, std::atomic<T> (&table)[N], T start) {
    return {name, [&table](int d) { return std::any(table[d].load(std::memory_order_relaxed)); },
            [&table](int d, const std::any& v) { table[d].store(std::any_cast<T>(v), std::memory_order_relaxed); },
            [start](Clock::time_point) { return std::any(start); }};
}

template <class T, std::size_t N, std::size_t M>
DeviceStateEntry Rows(const char* name, T (&table)[N][M]) {
    using Row = std::array<T, M>;
    return {name,
            [&table](int d) {
                Row row;
                std::copy(std::begin(table[d]), std::end(table[d]), row.begin());
                return std::any(row);
            },
            [&table](int d, const std::any& v) {
                const Row& row = std::any_cast<const Row&>(v);
                std::copy(row.begin(), row.end(), std::begin(table[d]));
            },
            [](Clock::time_point) { return std::any(Row{}); }};
}

DeviceStateEntry Afresh(const char* name, std::function<void(int)> reset) {
    return {name, nullptr, [reset = std::move(reset)](int d, const std::any&) { reset(d); },
            [](Clock::time_point) { return std::any(); }};
}

// Everything kept by device index. Add/Remove walks this list: state kept by
// index that is not in it would stay behind at the old index.
std::vector<DeviceStateEntry> DeviceStateList(int* feederCounts) {
    std::vector<DeviceStateEntry> list = {
        {"register image",
         [](int d) {
             std::vector<uint16_t> image(REGS_PER_DEVICE);
             CopyRegisters(d, 0, REGS_PER_DEVICE, image.data());
             return std::any(std::move(image));
         },
         [](int d, const std::any& v) {
             const auto& image = std::any_cast<const std::vector<uint16_t>&>(v);
             StoreRegisters(d, 0, image.data(), REGS_PER_DEVICE);
         },
         [](Clock::time_point) { return std::any(std::vector<uint16_t>(REGS_PER_DEVICE, 0)); }},
        Atomic("setting file loaded", g_bSettingLoaded, 0),
        Atomic("connect state", g_nConnectState, static_cast<int>(CONN_IDLE)),
        Atomic("transaction id", g_wTransactionId, uint16_t{0}),
        {"last trend time", [](int d) { return std::any(g_LastTrendTime[d]); },
         [](int d, const std::any& v) { g_LastTrendTime[d] = std::any_cast<Clock::time_point>(v); },
         [](Clock::time_point now) { return std::any(now); }},
        Plain("alarm wave file", g_strAlarmWaveFile, std::string()),
        Plain("wave save state", g_nWaveSaveState, 0),
        Plain("alarm select", g_nAlarmSelect, 0),
        Plain("alarm", g_bAlarm, ALARM_FLAG_START),
        Plain("diagnosis", g_bDiagnosis, 0),
        Plain("login", g_bLogin, 0),
        Plain("watch state", g_nWatchState, 0),
        Plain("selected feeder", g_wSelectFeeder, uint16_t{0xFFFF}),
        Rows("main setting work", g_MainSettingWork),
        Plain("3500 settings cache", orvi::SettingCache3500, orvi::SettingBlock3500Main{}),
        Plain("3600 main settings cache", orvi::SettingCache3600Main, orvi::SettingBlock3600Main{}),
        Plain("3600 config cache", orvi::SettingCache3600Config, orvi::SettingBlock3600Config{}),
        Plain("3100 settings cache", orvi::SettingCache3100, orvi::MainSetting3100Record{}),
        // The slot's link starts over: nothing in it counts as read from this device.
        Afresh("known registers", [](int d) { ForgetKnownRegisters(d); }),
        Afresh("request queue", [](int d) { g_RequestQueue[d].Reset(); }),
        Afresh("result queue", [](int d) { g_ResultQueue[d].Reset(); }),
        Afresh("reply tags", [](int d) {
            for (auto& tag : g_nTagState[d]) tag.store(0, std::memory_order_relaxed);
        }),
    };
    if (feederCounts != nullptr) {
        list.push_back({"feeder count", [feederCounts](int d) { return std::any(feederCounts[d]); },
                        [feederCounts](int d, const std::any& v) { feederCounts[d] = std::any_cast<int>(v); },
                        [](Clock::time_point) { return std::any(FEEDER_COUNT_START); }});
    }
    return list;
}

// The old index whose record is now record j, or -1.
int OriginOf(const std::vector<int>& origins, int j, int oldCount) {
    if (j < 0 || static_cast<size_t>(j) >= origins.size()) return -1;
    const int o = origins[static_cast<size_t>(j)];
    return (o >= 0 && o < oldCount) ? o : -1;
}

}  // namespace

std::vector<int> MoveDeviceState(const std::vector<int>& origins, int newCount, int oldCount, int* feederCounts,
                                 std::chrono::system_clock::time_point now) {
    newCount = std::clamp(newCount, 0, MAX_DEVICE);
    oldCount = std::clamp(oldCount, 0, MAX_DEVICE);
    const int span = std::max(newCount, oldCount);

    std::vector<int> changed;
    for (int j = 0; j < span; ++j) {
        if (j >= newCount || OriginOf(origins, j, oldCount) != j) changed.push_back(j);
    }
    if (changed.empty()) return changed;

    const std::vector<DeviceStateEntry> list = DeviceStateList(feederCounts);
    for (const DeviceStateEntry& entry : list) {
        // Everything is taken before anything is put, whatever the order of the moves.
        std::map<int, std::any> taken;
        if (entry.take) {
            for (int j : changed) {
                const int o = j < newCount ? OriginOf(origins, j, oldCount) : -1;
                if (o >= 0 && taken.count(o) == 0) taken[o] = entry.take(o);
            }
        }
        const std::any fresh = entry.fresh(now);
        for (int j : changed) {
            const int o = j < newCount ? OriginOf(origins, j, oldCount) : -1;
            entry.put(j, o >= 0 && entry.take ? taken[o] : fresh);
        }
    }
    return changed;
}

namespace {

namespace fs = std::filesystem;

// "07" for device number 7, "123" for 123.
std::string NumberText(int number) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", number);
    return text;
}

// The files of device number n: the trend folder, the trend text files and the logs.
struct NumberedFiles {
    std::vector<fs::path> trendFolders;  // at most one
    std::vector<fs::path> trendTexts;
    std::vector<fs::path> logs;
};

void CollectPrefixed(const fs::path& folder, const std::string& prefix, std::vector<fs::path>& out) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0 && it->is_regular_file(ec)) out.push_back(it->path());
    }
}

NumberedFiles FilesOf(const fs::path& trend, const fs::path& log, int number) {
    NumberedFiles f;
    std::error_code ec;
    const std::string n = NumberText(number);
    if (fs::is_directory(trend / n, ec)) f.trendFolders.push_back(trend / n);
    CollectPrefixed(trend, n + "_Trend_", f.trendTexts);
    CollectPrefixed(log, n + "_Log_", f.logs);
    return f;
}

class Renamer {
public:
    explicit Renamer(std::string* error) : m_error(error) {}
    void Move(const fs::path& from, const fs::path& to) {
        std::error_code ec;
        fs::create_directories(to.parent_path(), ec);
        fs::rename(from, to, ec);
        if (ec) {
            m_ok = false;
            if (m_error != nullptr && m_error->empty())
                *m_error = from.generic_string() + " -> " + to.generic_string() + ": " + ec.message();
        }
    }
    bool Ok() const { return m_ok; }

private:
    std::string* m_error;
    bool m_ok = true;
};

// The name of a file of number `from` under number `to` ("03_Log_20240501.txt" -> "02_Log_20240501.txt").
std::string Renumbered(const fs::path& file, int from, int to) {
    return NumberText(to) + file.filename().string().substr(NumberText(from).size());
}

}  // namespace

bool MoveDeviceFiles(const std::vector<int>& origins, int newCount, int oldCount,
                     std::chrono::system_clock::time_point now, std::string* error) {
    newCount = std::clamp(newCount, 0, MAX_DEVICE);
    oldCount = std::clamp(oldCount, 0, MAX_DEVICE);
    const fs::path trend = orvi::TREND_FOLDER;
    const fs::path log = "Log";
    Renamer renamer(error);

    std::set<int> survivors;
    for (int j = 0; j < newCount; ++j) {
        const int o = OriginOf(origins, j, oldCount);
        if (o >= 0) survivors.insert(o);
    }
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "Removed_%Y%m%d_%H%M%S", &local);

    // Files at a number that a moved or added record takes, and that belong to no
    // record left, go aside.
    for (int j = 0; j < newCount; ++j) {
        if (OriginOf(origins, j, oldCount) == j || survivors.count(j) != 0) continue;
        const NumberedFiles f = FilesOf(trend, log, j + 1);
        for (const auto& p : f.trendFolders) renamer.Move(p, trend / stamp / p.filename());
        for (const auto& p : f.trendTexts) renamer.Move(p, trend / stamp / p.filename());
        for (const auto& p : f.logs) renamer.Move(p, log / stamp / p.filename());
    }
    // Moved records take their files along: first out of the way, then to the new number.
    const fs::path stageTrend = trend / (std::string(".moving_") + stamp);
    const fs::path stageLog = log / (std::string(".moving_") + stamp);
    std::vector<std::pair<int, int>> moves;  // from number, to number
    for (int j = 0; j < newCount; ++j) {
        const int o = OriginOf(origins, j, oldCount);
        if (o >= 0 && o != j) moves.emplace_back(o + 1, j + 1);
    }
    for (const auto& [from, to] : moves) {
        const NumberedFiles f = FilesOf(trend, log, from);
        const fs::path stage = stageTrend / NumberText(from);
        for (const auto& p : f.trendFolders) renamer.Move(p, stage / "folder");
        for (const auto& p : f.trendTexts) renamer.Move(p, stage / p.filename());
        for (const auto& p : f.logs) renamer.Move(p, stageLog / NumberText(from) / p.filename());
    }
    for (const auto& [from, to] : moves) {
        std::error_code ec;
        const fs::path stage = stageTrend / NumberText(from);
        for (fs::directory_iterator it(stage, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path p = it->path();
            renamer.Move(p, p.filename() == "folder" ? trend / NumberText(to) : trend / Renumbered(p, from, to));
        }
        const fs::path logStage = stageLog / NumberText(from);
        for (fs::directory_iterator it(logStage, ec), end; !ec && it != end; it.increment(ec))
            renamer.Move(it->path(), log / Renumbered(it->path(), from, to));
    }
    std::error_code ec;
    for (const fs::path& stage : {stageTrend, stageLog}) {
        // Only empty folders are removed: whatever failed to move stays where it is.
        for (fs::directory_iterator it(stage, ec), end; !ec && it != end; it.increment(ec)) fs::remove(it->path(), ec);
        fs::remove(stage, ec);
    }
    return renamer.Ok();
}


void ApplyDeviceMoves(const DeviceMoveContext& frame, const std::vector<int>& origins, int oldCount) {
    const int newCount = std::clamp(frame.deviceCount, 0, MAX_DEVICE);
    oldCount = std::clamp(oldCount, 0, MAX_DEVICE);
    bool moved = newCount != oldCount;
    for (int j = 0; j < newCount && !moved; ++j) moved = origins.at(static_cast<size_t>(j)) != j;
    if (!moved) return;

    // No trend sample of the old numbering is written while files move.
    if (frame.trendRecorder != nullptr) frame.trendRecorder->WaitIdle();
    const std::vector<int> changed =
        MoveDeviceState(origins, newCount, oldCount, frame.feederCounts, orvi::Now());
    // A view talks to the device of the index it was opened for: every window of
    // an index whose device changed closes, second windows and views that stay
    // out of the table of open views included.
    if (frame.childWindows != nullptr) {
        const std::set<int> gone(changed.begin(), changed.end());
        for (QMdiSubWindow* sub : frame.childWindows->subWindowList()) {
            const CDeviceView* view = CMainFrame::ViewOf(sub);
            if (view == nullptr || gone.count(view->m_nDevice) == 0) continue;
            QPointer<QMdiSubWindow> window(sub);
            window->close();
            delete window.data();  // at once: no timer of the view may run on the new device
        }
    }
    std::string error;
    if (!MoveDeviceFiles(origins, newCount, oldCount, orvi::Now(), &error))
        orvi::ShowMessage(QString::fromStdString("The files of a moved device could not all be renamed: " + error),
                          frame.parent);
}
