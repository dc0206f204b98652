#include "shell/DeviceMoves.h"

#include <QMdiSubWindow>
#include <algorithm>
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
#include "settings/SettingBlock3500.h"
#include "settings/SettingBlock3600.h"
#include "trends/TrendDatabase.h"
#include "trends/TrendRecording.h"


namespace {

// What is kept by device index, besides the register image.
struct DeviceSlotState {
    int settingLoaded = 0;
    int connectState = CONN_IDLE;
    uint16_t transactionId = 0;
    std::chrono::system_clock::time_point lastTrend;
    std::string alarmWaveFile;
    int waveSaveState = 0;
    int alarmSelect = 0;
    int alarm = ALARM_FLAG_START;
    int diagnosis = 0;
    int login = 0;
    int watchState = 0;
    uint16_t selectFeeder = 0xFFFF;
    int feederCount = FEEDER_COUNT_START;
    uint8_t mainSettingWork[MAIN_SETTING_WORK_BYTES] = {};
    orvi::SettingBlock3500Main cache3500{};
    orvi::SettingBlock3600Main cache3600Main{};
    orvi::SettingBlock3600Config cache3600Config{};
};

DeviceSlotState TakeSlot(int d, const int* feederCounts) {
    DeviceSlotState s;
    s.settingLoaded = g_bSettingLoaded[d].load(std::memory_order_relaxed);
    s.connectState = g_nConnectState[d].load(std::memory_order_relaxed);
    s.transactionId = g_wTransactionId[d].load(std::memory_order_relaxed);
    s.lastTrend = g_LastTrendTime[d];
    s.alarmWaveFile = g_strAlarmWaveFile[d];
    s.waveSaveState = g_nWaveSaveState[d];
    s.alarmSelect = g_nAlarmSelect[d];
    s.alarm = g_bAlarm[d];
    s.diagnosis = g_bDiagnosis[d];
    s.login = g_bLogin[d];
    s.watchState = g_nWatchState[d];
    s.selectFeeder = g_wSelectFeeder[d];
    if (feederCounts != nullptr) s.feederCount = feederCounts[d];
    std::memcpy(s.mainSettingWork, g_MainSettingWork[d], MAIN_SETTING_WORK_BYTES);
    s.cache3500 = orvi::SettingCache3500[d];
    s.cache3600Main = orvi::SettingCache3600Main[d];
    s.cache3600Config = orvi::SettingCache3600Config[d];
    return s;
}

void PutSlot(int d, const DeviceSlotState& s, int* feederCounts) {
    g_bSettingLoaded[d].store(s.settingLoaded, std::memory_order_relaxed);
    g_nConnectState[d].store(s.connectState, std::memory_order_relaxed);
    g_wTransactionId[d].store(s.transactionId, std::memory_order_relaxed);
    g_LastTrendTime[d] = s.lastTrend;
    g_strAlarmWaveFile[d] = s.alarmWaveFile;
    g_nWaveSaveState[d] = s.waveSaveState;
    g_nAlarmSelect[d] = s.alarmSelect;
    g_bAlarm[d] = s.alarm;
    g_bDiagnosis[d] = s.diagnosis;
    g_bLogin[d] = s.login;
    g_nWatchState[d] = s.watchState;
    g_wSelectFeeder[d] = s.selectFeeder;
    if (feederCounts != nullptr) feederCounts[d] = s.feederCount;
    std::memcpy(g_MainSettingWork[d], s.mainSettingWork, MAIN_SETTING_WORK_BYTES);
    orvi::SettingCache3500[d] = s.cache3500;
    orvi::SettingCache3600Main[d] = s.cache3600Main;
    orvi::SettingCache3600Config[d] = s.cache3600Config;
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

    // Everything is read before anything is written, whatever the order of the moves.
    std::vector<DeviceSlotState> before;
    before.reserve(static_cast<size_t>(span));
    for (int d = 0; d < span; ++d) before.push_back(TakeSlot(d, feederCounts));
    std::map<int, std::vector<uint16_t>> images;
    for (int j : changed) {
        const int o = j < newCount ? OriginOf(origins, j, oldCount) : -1;
        if (o < 0 || images.count(o) != 0) continue;
        std::vector<uint16_t>& image = images[o];
        image.resize(REGS_PER_DEVICE);
        CopyRegisters(o, 0, REGS_PER_DEVICE, image.data());
    }

    DeviceSlotState fresh;
    fresh.lastTrend = now;
    const std::vector<uint16_t> zeros(REGS_PER_DEVICE, 0);
    for (int j : changed) {
        const int o = j < newCount ? OriginOf(origins, j, oldCount) : -1;
        PutSlot(j, o >= 0 ? before[static_cast<size_t>(o)] : fresh, feederCounts);
        StoreRegisters(j, 0, o >= 0 ? images[o].data() : zeros.data(), REGS_PER_DEVICE);
        // The slot's link starts over: nothing in it counts as read from this device.
        ForgetKnownRegisters(j);
        // Nothing queued for the device that was here goes to the one that is here now.
        g_RequestQueue[j].Reset();
        g_ResultQueue[j].Reset();
        for (auto& tag : g_nTagState[j]) tag.store(0, std::memory_order_relaxed);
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
    // A view shows the device of its index: the views of those that changed close.
    for (int d : changed) {
        for (int kind = 0; kind < VIEW_KIND_COUNT; ++kind) {
            CDeviceView* view = TheDocument().View(d, kind);
            for (QWidget* w = view; w != nullptr; w = w->parentWidget()) {
                if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
                    sub->close();
                    break;
                }
            }
        }
    }
    std::string error;
    if (!MoveDeviceFiles(origins, newCount, oldCount, orvi::Now(), &error))
        orvi::ShowMessage(QString::fromStdString("The files of a moved device could not all be renamed: " + error),
                          frame.parent);
}
