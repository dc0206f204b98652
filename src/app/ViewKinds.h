#pragma once
// View kinds: the index of a view class in the application's table of view
// factories and in the document's table of open views.

#include <array>

enum : int {
    VIEW_STATUS_BNX = 0,
    VIEW_STATUS_VDK = 1,
    VIEW_STATUS_TRELKOD = 2,
    VIEW_SETTING_BNX = 3,
    VIEW_SETTING_VDK = 4,
    VIEW_SETTING_TRELKOD = 5,
    VIEW_WAVE_BNX = 6,
    VIEW_WAVE_VDK = 7,
    VIEW_WAVE_TRELKOD = 8,
    VIEW_ALARMWAVE_VDK = 9,
    VIEW_EVENTLIST_BNX = 10,
    VIEW_EVENTLIST_VDK = 11,
    VIEW_EVENTLIST_TRELKOD = 12,
    VIEW_ALARM_BNX = 13,
    VIEW_ALARM_VDK = 14,
    VIEW_ALARM_TRELKOD = 15,
    VIEW_STATUS_3500 = 16,
    VIEW_STATUSALL_3500 = 17,
    VIEW_CALIB_3500 = 18,
    VIEW_SETTING_3500 = 19,
    VIEW_FEEDER_3500 = 20,
    VIEW_DEMAND_3500 = 21,
    VIEW_TREND_3500 = 22,
    VIEW_STATUS_3100 = 24,
    VIEW_STATUSALL_3100 = 25,
    VIEW_FACTORY_3100_SPARE = 26,
    VIEW_SHEET_3100 = 27,
    VIEW_TREND_3100 = 29,
    VIEW_SHEET_3500 = 31,
    VIEW_FACTORY_3500 = 37,
    VIEW_SHEET_3512 = 41,
    VIEW_STATUSALL_3512 = 42,
    VIEW_FACTORY_3100 = 43,
    VIEW_HISTORY = 49,
    VIEW_FACTORY_3600 = 54,
    VIEW_STATUSALL_3600 = 59,
    VIEW_STATUS_3600 = 60,
    VIEW_TREND_3600 = 61,
    VIEW_CALIB_3600 = 62,
    VIEW_SHEET_3600 = 63,
    VIEW_VOLTAGE_3600 = 64,
};

constexpr int VIEW_KIND_COUNT = 70;  // slots per device in the table of open views

// One kind that has a view class: the kind its view registers under (differs
// for the shared classes) and the class name.
struct ViewKindInfo {
    int nKind;
    int nRegisterKind;
    const char* szClass;
};

// The kinds with a view class, in the order the application sets them up.
inline constexpr std::array<ViewKindInfo, 41> VIEW_KIND_TABLE{{
    {VIEW_STATUS_BNX, VIEW_STATUS_BNX, "CDlgStatusBNX"},
    {VIEW_STATUS_VDK, VIEW_STATUS_VDK, "CDlgStatusVDK"},
    {VIEW_STATUS_TRELKOD, VIEW_STATUS_TRELKOD, "CDlgStatusTRELKOD"},
    {VIEW_SETTING_BNX, VIEW_SETTING_BNX, "CDlgSettingBNX"},
    {VIEW_SETTING_VDK, VIEW_SETTING_VDK, "CDlgSettingVDK"},
    {VIEW_SETTING_TRELKOD, VIEW_SETTING_TRELKOD, "CDlgSettingTRELKOD"},
    {VIEW_WAVE_BNX, VIEW_WAVE_BNX, "CDlgWaveFormBNX"},
    {VIEW_WAVE_VDK, VIEW_WAVE_VDK, "CDlgWaveFormVDK"},
    {VIEW_WAVE_TRELKOD, VIEW_WAVE_BNX, "CDlgWaveFormTRELKOD"},
    {VIEW_ALARMWAVE_VDK, VIEW_ALARMWAVE_VDK, "CDlgWaveFormVDK_AlarmWave"},
    {VIEW_EVENTLIST_BNX, VIEW_EVENTLIST_BNX, "CDlgEventListBNX"},
    {VIEW_EVENTLIST_VDK, VIEW_EVENTLIST_VDK, "CDlgEventListVDK"},
    {VIEW_EVENTLIST_TRELKOD, VIEW_EVENTLIST_TRELKOD, "CDlgEventListTRELKOD"},
    {VIEW_ALARM_BNX, VIEW_ALARM_BNX, "CDlgAlarmBNX"},
    {VIEW_ALARM_VDK, VIEW_ALARM_VDK, "CDlgAlarmVDK"},
    {VIEW_ALARM_TRELKOD, VIEW_ALARM_TRELKOD, "CDlgAlarmTRELKOD"},
    {VIEW_HISTORY, VIEW_HISTORY, "CDlgWaveFormVDK_History"},
    {VIEW_STATUS_3500, VIEW_STATUS_3500, "CDlgStatusORVI3500"},
    {VIEW_STATUSALL_3500, VIEW_STATUSALL_3500, "CDlgStatusAllORVI3500_Sheet"},
    {VIEW_CALIB_3500, VIEW_CALIB_3500, "CDlgCalibrationORVI3500"},
    {VIEW_SETTING_3500, VIEW_SETTING_3500, "CDlgSettingORVI3500"},
    {VIEW_FEEDER_3500, VIEW_FEEDER_3500, "CDlgSettingFeederORVI3500"},
    {VIEW_DEMAND_3500, VIEW_DEMAND_3500, "CDlgSettingDEMAND_ORVI3500"},
    {VIEW_TREND_3500, VIEW_TREND_3500, "CDlgWaveFormORVI3500"},
    {VIEW_SHEET_3500, VIEW_SHEET_3500, "CDlgSettingORVI3500_Sheet"},
    {VIEW_STATUS_3100, VIEW_STATUS_3100, "CDlgStatusORVI3100"},
    {VIEW_STATUSALL_3100, VIEW_STATUSALL_3100, "CDlgStatusAllORVI3100_Sheet"},
    {VIEW_FACTORY_3100_SPARE, VIEW_FACTORY_3100, "CDlgSettingORVI3100_QUON_Sheet"},
    {VIEW_SHEET_3100, VIEW_SHEET_3100, "CDlgSettingORVI3100_Sheet"},
    {VIEW_TREND_3100, VIEW_TREND_3100, "CDlgWaveFormORVI3100"},
    {VIEW_FACTORY_3500, VIEW_FACTORY_3500, "CDlgSettingORVI3500_QUON_Sheet"},
    {VIEW_SHEET_3512, VIEW_SHEET_3512, "CDlgSettingORVI3512_Sheet"},
    {VIEW_STATUSALL_3512, VIEW_STATUSALL_3512, "CDlgStatusAllORVI3512_Sheet"},
    {VIEW_FACTORY_3100, VIEW_FACTORY_3100, "CDlgSettingORVI3100_QUON_Sheet"},
    {VIEW_STATUS_3600, VIEW_STATUS_3600, "CDlgStatusORVI3600"},
    {VIEW_STATUSALL_3600, VIEW_STATUSALL_3600, "CDlgStatusAllORVI3600_Sheet"},
    {VIEW_CALIB_3600, VIEW_CALIB_3600, "CDlgCalibrationORVI3600"},
    {VIEW_SHEET_3600, VIEW_SHEET_3600, "CDlgSettingORVI3600_Sheet"},
    {VIEW_TREND_3600, VIEW_TREND_3600, "CDlgWaveFormORVI3600"},
    {VIEW_VOLTAGE_3600, VIEW_VOLTAGE_3600, "CDlgVoltageORVI3600"},
    {VIEW_FACTORY_3600, VIEW_FACTORY_3600, "CDlgSettingORVI3600_QUON_Sheet"},
}};

// The entry of a kind; nullptr for a kind without a view class.
constexpr const ViewKindInfo* FindViewKind(int kind) {
    for (const auto& info : VIEW_KIND_TABLE)
        if (info.nKind == kind) return &info;
    return nullptr;
}

// The factory views that need the administrator login.
constexpr bool IsFactoryViewKind(int kind) {
    return kind == VIEW_FACTORY_3500 || kind == VIEW_FACTORY_3100 || kind == VIEW_FACTORY_3600;
}

// Child window size of a kind (height, width in pixels).
constexpr int ChildHeightOf(int kind) { return kind == VIEW_STATUS_BNX ? 580 : 550; }
constexpr int ChildWidthOf(int kind) { return kind == VIEW_FACTORY_3600 ? 800 : 700; }
