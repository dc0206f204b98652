#pragma once
// The choice lists of the meter settings grids, in the order the meters number them.

#include "records/SettingText.h"

namespace orvi::choices {

extern const ChoiceList kFrequency;          // "60Hz", "50Hz"
extern const ChoiceList kVoltageType3500;    // "3P4w" ... "ZCT"
extern const ChoiceList kVoltageType3100;    // "3P4w", "3P3w", "1P3w"
extern const ChoiceList kDoAlarm;            // "not used" ... "Remote Control"
extern const ChoiceList kDoReset;            // "Status Change", "DI input", "comm"
extern const ChoiceList kDoControl3100;      // "Internal(orvi)", "External(host)"
extern const ChoiceList kPfSign;             // "IEC", "IEEE"
extern const ChoiceList kVaType;             // "rms", "Vector"
extern const ChoiceList kChannelType3500;    // values 1, 3, 4
extern const ChoiceList kProtocol;           // "standard", "Zorap"
extern const ChoiceList kPort485;            // "not used", "Ext IO", "modbus slave", "Ext ZCT"
extern const ChoiceList kBaudRate485;        // "9600" ... "115200"
extern const ChoiceList kTempAiType;         // "NTC", "4~20mA"
extern const ChoiceList kDemandTime;         // values 15, 30, 60; a text in no entry stores 15
extern const ChoiceList kUsedNotUsed;        // "Used", "Not Used"
extern const ChoiceList kNotUsedUsed;        // "Not Used", "Used"
extern const ChoiceList kCloudDataFormat;    // "Total data Send", "Ch Data send"
extern const ChoiceList kCloudUse;           // "Not Used " (trailing blank), "pimtorex", "JSON", "MQTT"
extern const ChoiceList kWifiMode3512;       // "Not Used", "station", "ap mode"
extern const ChoiceList kTimeZone;           // TimeZoneTable: values are minutes
extern const ChoiceList kOrviType3100;       // "None", "18Ch", "36Ch", "99Ch", "ZCT"
extern const ChoiceList kIncomingMode3100;   // "Measurement", "Calculation"
extern const ChoiceList kWiringMode3600;     // "3P4W" ... "1P3W"
extern const ChoiceList kDoSelect3600;       // "not used", "Ig alarm"
extern const ChoiceList kEnable3600;         // "not used", "used"
extern const ChoiceList kDataUpdate3600;     // "0.5", "1"

}  // namespace orvi::choices
