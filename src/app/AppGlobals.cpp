/*
 * Defines the shared shell state and the function that resets it. Static initialization zeroes the
 * arrays, a file-local object then sets the feeder selections, and ResetShellState later writes
 * the start values for all devices in one pass.
 */
#include "app/AppGlobals.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>

#include "comm/DeviceState.h"
#include "comm/PollTables.h"
#include "comm/Queues.h"

int g_nSelectDevice = 0;
uint16_t g_wSelectFeeder[MAX_DEVICE] = {};
int g_nAdminLevel = LOGIN_NONE;
std::chrono::system_clock::time_point g_LastTrendTime[MAX_DEVICE] = {};
std::string g_strAlarmWaveFile[MAX_DEVICE];
int g_nWaveSaveState[MAX_DEVICE] = {};
int g_nAlarmSelect[MAX_DEVICE] = {};
int g_bAlarm[MAX_DEVICE] = {};
int g_bDiagnosis[MAX_DEVICE] = {};
int g_bLogin[MAX_DEVICE] = {};
int g_nWatchState[MAX_DEVICE] = {};
uint8_t g_MainSettingWork[MAX_DEVICE][MAIN_SETTING_WORK_BYTES] = {};

namespace {
// The start value of g_wSelectFeeder holds before any code runs.
struct FeederInit {
    FeederInit() {
        for (auto& f : g_wSelectFeeder) f = 0xFFFF;
    }
} g_feederInit;
}  // namespace

// Leaves g_nSelectDevice and g_strAlarmWaveFile as they are.
void ResetShellState(std::chrono::system_clock::time_point now) {
    g_nAdminLevel = LOGIN_NONE;
    for (int i = 0; i < MAX_DEVICE; ++i) {
        g_nWaveSaveState[i] = 0;
        g_nAlarmSelect[i] = 0;
        g_bDiagnosis[i] = 0;
        g_bLogin[i] = 0;
        g_bAlarm[i] = ALARM_FLAG_START;
        // Relaxed stores are enough while no communication thread is running yet.
        g_bThreadRunning[i].store(0, std::memory_order_relaxed);
        g_wSelectFeeder[i] = 0xFFFF;
        g_nWatchState[i] = 0;
        g_LastTrendTime[i] = now;
        g_bSettingLoaded[i].store(0, std::memory_order_relaxed);
    }
    // sizeof covers the work areas of all devices, because the name is an array here and not a
    // pointer.
    std::memset(g_MainSettingWork, 0, sizeof(g_MainSettingWork));
}
