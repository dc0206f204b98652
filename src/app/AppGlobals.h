#pragma once
// Program-wide state of the application shell that the tree, the views and the
// main frame share. GUI thread only.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "comm/Defs.h"

// Device index selected in the tree (0 at start); new views, queued requests and
// device commands use it.
extern int g_nSelectDevice;

// Item of each meter chosen last in the tree: 0 = the input, n = feeder n;
// 0xFFFF at start.
extern uint16_t g_wSelectFeeder[MAX_DEVICE];

// Administrator login level: LOGIN_NONE, LOGIN_ADMIN or LOGIN_ADMIN_LIMITED.
extern int g_nAdminLevel;

// Time of each device's last trend sample (the zero time until the main frame
// sets every entry to the current time).
extern std::chrono::system_clock::time_point g_LastTrendTime[MAX_DEVICE];

// Alarm waveform file chosen per device (empty at start).
extern std::string g_strAlarmWaveFile[MAX_DEVICE];

// Motor waveform save state per device; the wave-save timer acts on 2.
extern int g_nWaveSaveState[MAX_DEVICE];

// Alarm type (0..11) last clicked in a motor monitor's status grid.
extern int g_nAlarmSelect[MAX_DEVICE];

// Motor monitor alarm, diagnosis, login and watch states, written by the main
// frame's timers and read by the tree and the Status View.
// g_bAlarm starts with every byte 1 (0x01010101): nonzero, yet not the value 1
// that the tree draws as an alarm, so no device shows an alarm before its
// first report.
constexpr int ALARM_FLAG_START = 0x01010101;
extern int g_bAlarm[MAX_DEVICE];
extern int g_bDiagnosis[MAX_DEVICE];
extern int g_bLogin[MAX_DEVICE];
extern int g_nWatchState[MAX_DEVICE];

// Work areas of the 3500 and 3512 main settings pages, one per device.
constexpr int MAIN_SETTING_WORK_BYTES = 128;
extern uint8_t g_MainSettingWork[MAX_DEVICE][MAIN_SETTING_WORK_BYTES];

// Puts the shared per-device state into its start-up values (what the main
// frame's constructor does): login level none, feeders 0xFFFF, alarm flags
// ALARM_FLAG_START, thread-running and setting-loaded flags and every other
// state cleared, trend times = now. Called before any communication thread runs.
void ResetShellState(std::chrono::system_clock::time_point now);

// Start value of a meter's feeder count.
constexpr int FEEDER_COUNT_START = 54;

