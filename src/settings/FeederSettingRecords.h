#pragma once
// Feeder setting records of the 3500/3512 (20 registers, 54 feeders from 20240) and
// of the 3600 (30 registers, 72 feeders from 20196), their codecs and choice lists.

#include <array>
#include <cstdint>
#include <string>

#include "records/SettingText.h"

namespace orvi {

constexpr int REG_3500_FEEDER_SETTINGS = 20240;
constexpr int FEEDER_3500_SETTING_REGS = 20;
constexpr int FEEDER_3500_SETTING_COUNT = 54;
constexpr int REG_3600_FEEDER_SETTINGS = 20196;
constexpr int FEEDER_3600_SETTING_REGS = 30;
constexpr int FEEDER_3600_SETTING_COUNT = 72;

constexpr int FeederSetting3500FirstRegister(int i) { return REG_3500_FEEDER_SETTINGS + FEEDER_3500_SETTING_REGS * i; }
constexpr int FeederSetting3600FirstRegister(int i) { return REG_3600_FEEDER_SETTINGS + FEEDER_3600_SETTING_REGS * i; }

using FeederSetting3500Block = std::array<uint16_t, FEEDER_3500_SETTING_REGS>;
using FeederSetting3600Block = std::array<uint16_t, FEEDER_3600_SETTING_REGS>;

// One 3500/3512 feeder record with its target demand as a host integer.
struct FeederSetting3500Record {
    uint16_t wiring;            // 0, wiring list
    uint16_t ctPrimary;         // 1, amperes
    uint16_t ctSecondary;       // 2, CT secondary list
    uint16_t turns;             // 3, the number of turns itself
    uint16_t channel[3];        // 4-6, 0 none, 1-54
    uint16_t startingCurrent;   // 7, thousandths
    uint16_t ocLevel;           // 8, percent
    uint16_t ratedCurrent;      // 9, percent
    uint32_t targetDemand;      // 10-11, kW, high word first in the registers
    uint16_t demandAlarm;       // 12, demand alarm list
    uint16_t demandDoId;        // 13
    uint16_t demandDoPoint;     // 14
    uint16_t ctType;            // 15, CT type list
    uint16_t wireLength;        // 16, wire length list
    uint16_t direction[3];      // 17-19, direction list
};
static_assert(sizeof(FeederSetting3500Record) == FEEDER_3500_SETTING_REGS * 2);

FeederSetting3500Record DecodeFeederSetting3500(const FeederSetting3500Block& registers);
FeederSetting3500Block EncodeFeederSetting3500(const FeederSetting3500Record& record);  // register order
FeederSetting3500Record ReadFeederSetting3500(int device, int feeder);   // feeder 0-53; outside: all 0
void WriteFeederSetting3500(int device, int feeder, const FeederSetting3500Record& record);

// "None" for 0, "%02d-1", "%02d-2" or "%02d-3" of the group for 1..maxChannel, else "None".
std::string FeederChannelText(int channel, int maxChannel);

// The channel fields a wiring index uses, #1, #2 and #3 as bits 0, 1 and 2; an index
// beyond the table uses none. The 3100 feeder page and the older 3500 feeder view
// share one table.
extern const std::array<uint8_t, 12> kFeederChannels3100;
extern const std::array<uint8_t, 8> kFeederChannels3600;

namespace choices {
extern const ChoiceList kFeederWiring3500;      // "not used" ... "ZCT C" (12)
extern const ChoiceList kFeederCtSecondary3500; // "100mA/333mV" ... "5A(JC10F)"
extern const ChoiceList kFeederTurns;           // "1" ... "10"
extern const ChoiceList kFeederTurnNumbers;     // the same, storing the number itself
extern const ChoiceList kFeederDemandAlarm3500; // "0:not used", "1:Internal DO use", "2:External DO use"
extern const ChoiceList kFeederCtType3500;      // "Ring CT", "Clamp CT(mA)", "Rogowski Coil", "Clamp CT(mV)"
extern const ChoiceList kFeederWireLength;      // "10m", "50m", "100m"
extern const ChoiceList kFeederDirection;       // "+", "-"
extern const ChoiceList kFeederWiring3600;      // "not used" ... "1P3w(2CT)" (8)
extern const ChoiceList kFeederCtType3600;      // "Ring CT", "Clamp CT(mA)", "Clamp CT(mV)", "Rogowski Coil"
extern const ChoiceList kFeederCtSecondary3600; // "100mA", "5A"
}  // namespace choices

// One 3600 feeder record as it lies in the register image (floats low half first).
struct FeederSetting3600Record {
    enum : int {
        WIRING = 0, TURN_RATIO = 1, CT_TYPE = 2, CT_PRIMARY = 4, CT_SECONDARY = 6, CHANNEL = 7,
        DIRECTION = 10, WIRE_LENGTH = 13, STARTING_CURRENT = 14, TRIP_LEVEL = 16, TARGET_DEMAND = 18,
        RATED_CURRENT = 20, TRIP_IG_LEVEL = 22,
    };
    FeederSetting3600Block regs{};

    uint16_t Word(int offset) const;
    void SetWord(int offset, uint16_t value);
    float Float(int offset) const;            // as stored, NaN included
    void SetFloat(int offset, float value);
};
static_assert(sizeof(FeederSetting3600Record) == FEEDER_3600_SETTING_REGS * 2);

FeederSetting3600Record ReadFeederSetting3600(int device, int feeder);   // feeder 0-71; outside: all 0
void WriteFeederSetting3600(int device, int feeder, const FeederSetting3600Record& record);
// Wire order: every register high byte first, floats low half first; a float whose
// value is not a number goes out as 0.
FeederSetting3600Block Encode3600FeederRecord(const FeederSetting3600Record& record);

}  // namespace orvi
