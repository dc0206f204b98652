/*
 * Builds the shared ChoiceList objects from constant tables of display texts. The position of a
 * text in its table carries meaning, so reordering or inserting entries changes what a stored
 * setting stands for. Three lists (channel type, demand time, time zone) pair texts with separate
 * values at the same position and also pass fallbacks for input that matches no entry. The tables
 * have internal linkage; other sources reach them through the lists.
 */
#include "settings/SettingChoices.h"

#include "settings/TimeZoneTable.h"

namespace orvi::choices {

namespace {
constexpr const char* kFrequencyTexts[] = {"60Hz", "50Hz"};
constexpr const char* kVoltageType3500Texts[] = {"3P4w", "3P3w", "1P3w", "1PDC", "DIM", "ZCT"};
// Same texts at the same positions as the first three of kVoltageType3500Texts.
constexpr const char* kVoltageType3100Texts[] = {"3P4w", "3P3w", "1P3w"};
constexpr const char* kDoAlarmTexts[] = {"not used", "temp alarm", "sag,swell,temp alarm", "Demand Alarm",
                                         "Remote Control"};
constexpr const char* kDoResetTexts[] = {"Status Change", "DI input", "comm"};
constexpr const char* kDoControlTexts[] = {"Internal(orvi)", "External(host)"};
constexpr const char* kPfSignTexts[] = {"IEC", "IEEE"};
constexpr const char* kVaTypeTexts[] = {"rms", "Vector"};
constexpr const char* kChannelTypeTexts[] = {"Hask TZR 9", "Hask TZR 15", "Hask TZR 18"};
// Paired by position with kChannelTypeTexts. The values skip 2, so a position cannot serve as the
// value: "Hask TZR 15" is at position 1 but stands for 3.
constexpr int kChannelTypeValues[] = {1, 3, 4};
constexpr const char* kProtocolTexts[] = {"standard", "Zorap"};
constexpr const char* kPort485Texts[] = {"not used", "Ext IO", "modbus slave", "Ext ZCT"};
constexpr const char* kBaudRateTexts[] = {"9600", "19200", "38400", "57600", "115200"};
constexpr const char* kTempAiTypeTexts[] = {"NTC", "4~20mA"};
constexpr const char* kDemandTimeTexts[] = {"15", "30", "60"};
constexpr int kDemandTimeValues[] = {15, 30, 60};
constexpr const char* kUsedNotUsedTexts[] = {"Used", "Not Used"};
// Reverse order of kUsedNotUsedTexts: position 0 is "Used" there and "Not Used" here, so picking
// the wrong list inverts the setting.
constexpr const char* kNotUsedUsedTexts[] = {"Not Used", "Used"};
constexpr const char* kCloudDataFormatTexts[] = {"Total data Send", "Ch Data send"};
constexpr const char* kCloudUseTexts[] = {"Not Used ", "pimtorex", "JSON", "MQTT"};
constexpr const char* kWifiModeTexts[] = {"Not Used", "station", "ap mode"};
constexpr const char* kOrviTypeTexts[] = {"None", "18Ch", "36Ch", "99Ch", "ZCT"};
constexpr const char* kIncomingModeTexts[] = {"Measurement", "Calculation"};
// Not interchangeable with the voltage type tables: "1P3W" is at position 4 here, "1P3w" at
// position 2 there, and the case differs.
constexpr const char* kWiringMode3600Texts[] = {"3P4W", "3P3W 2CT", "3P3W 3CT", "1P2W", "1P3W"};
constexpr const char* kDoSelect3600Texts[] = {"not used", "Ig alarm"};
constexpr const char* kEnable3600Texts[] = {"not used", "used"};
constexpr const char* kDataUpdate3600Texts[] = {"0.5", "1"};
}  // namespace

const ChoiceList kFrequency{kFrequencyTexts};
const ChoiceList kVoltageType3500{kVoltageType3500Texts};
const ChoiceList kVoltageType3100{kVoltageType3100Texts};
const ChoiceList kDoAlarm{kDoAlarmTexts};
const ChoiceList kDoReset{kDoResetTexts};
const ChoiceList kDoControl3100{kDoControlTexts};
const ChoiceList kPfSign{kPfSignTexts};
const ChoiceList kVaType{kVaTypeTexts};
// The last argument, stored for a text in no entry, is 0 here, which is none of the values 1, 3
// and 4.
const ChoiceList kChannelType3500{kChannelTypeTexts, kChannelTypeValues, 0, 0};
const ChoiceList kProtocol{kProtocolTexts};
const ChoiceList kPort485{kPort485Texts};
const ChoiceList kBaudRate485{kBaudRateTexts};
const ChoiceList kTempAiType{kTempAiTypeTexts};
const ChoiceList kDemandTime{kDemandTimeTexts, kDemandTimeValues, 0, 15};
const ChoiceList kUsedNotUsed{kUsedNotUsedTexts};
const ChoiceList kNotUsedUsed{kNotUsedUsedTexts};
const ChoiceList kCloudDataFormat{kCloudDataFormatTexts};
const ChoiceList kCloudUse{kCloudUseTexts};
const ChoiceList kWifiMode3512{kWifiModeTexts};
// Both tables behind these calls are constexpr, so they are ready whichever source file is
// initialised first.
const ChoiceList kTimeZone{TimeZoneTable::Labels(), TimeZoneTable::Minutes(), TimeZoneTable::kUnknownMinutesIndex,
                           TimeZoneTable::Minutes()[0]};
const ChoiceList kOrviType3100{kOrviTypeTexts};
const ChoiceList kIncomingMode3100{kIncomingModeTexts};
const ChoiceList kWiringMode3600{kWiringMode3600Texts};
const ChoiceList kDoSelect3600{kDoSelect3600Texts};
const ChoiceList kEnable3600{kEnable3600Texts};
const ChoiceList kDataUpdate3600{kDataUpdate3600Texts};

}  // namespace orvi::choices
