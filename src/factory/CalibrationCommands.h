#pragma once
// What the meters' calibration pages send and how they judge a reading: the table
// of calibration step buttons of the three meter families, the tolerance bands
// around the reference values, and the reference and MAC/serial blocks of the
// 3500 and 3512. Qt-free.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "comm/Queues.h"

// Meter family of a calibration page.
enum class CalibrationModel { M3500, M3100, M3600 };

// The value a step register receives: 1, or the guard word.
enum class StepValue : uint8_t { None, One, Guard };

// One step button: one register per model (0 = the model has no such button).
struct CalibrationStep {
    struct Target {
        uint16_t nRegister;
        StepValue value;
    };
    int nControl;
    const char* szCaption;         // caption of the 3500/3512 and 3100 pages
    const char* szCaption3600;     // caption on the 3600 page
    Target m3500;
    Target m3100;
    Target m3600;

    const Target& For(CalibrationModel model) const {
        return model == CalibrationModel::M3500 ? m3500 : model == CalibrationModel::M3100 ? m3100 : m3600;
    }
};

extern const std::array<CalibrationStep, 24> CalibrationCommandRegisters;

// The entry of a button control; nullptr for another control.
const CalibrationStep* FindCalibrationStep(int control);

// The write of one step: one register with its fixed value, EVT_QUIET, tag 0, with
// the model's command code. Nothing when the model has no such button.
std::optional<RequestRecord> MakeCalibrationStepRequest(CalibrationModel model, int control);

// Pass bands of the calibration grid: (low, high) per measured quantity.
struct CalibrationBands {
    float volt[2];
    float current[2];
    float active[2];
    float reactive[2];
    float apparent[2];
};

// Bands around the reference voltage V, current I and phase angle PH (degrees) for
// an error rate R in percent. Active and reactive power below 220 get a band of
// +/- 22, otherwise +/- R percent like the others.
CalibrationBands ComputeCalibrationBands(double volt, double current, double errorRate, double phase);

// low <= value <= high, both ends included.
inline bool InBand(const float band[2], float value) { return band[0] <= value && value <= band[1]; }

// A double kept as single precision; beyond the float range gives the infinity of
// its sign instead of undefined behaviour.
float ToSingle(double value);

// The texts of the reference edits, read as typed.
struct CalibrationReferenceTexts {
    std::string_view start, end, volt, current, temp1, temp2;
};

// The 8 words of the reference block (21400 on a 3500/3512), in wire order.
std::array<uint16_t, 8> BuildCalibrationReferenceBlock(const CalibrationReferenceTexts& texts);

// The 4 words of the MAC tail and serial number block (21396), in wire order.
std::array<uint16_t, 4> BuildMacSerialBlock(std::string_view macText, std::string_view serialText);

// A write of the words of a block ('u' of the 3500/3512), EVT_QUIET and tag 0.
RequestRecord MakeQuietBlockWrite(uint16_t command, uint16_t start, std::span<const uint16_t> wireWords);

// The reference block of the 3100 calibration page.
constexpr int CAL3100_REFERENCE_START = 24500;

// Registers of the 3500/3512 calibration page.
constexpr int CAL3500_REFERENCE_START = 21400;
constexpr int CAL3500_MAC_SERIAL_START = 21396;
constexpr int CAL3500_MAC_REGISTER = 20145;      // and 20146
constexpr int CAL3500_SERIAL_REGISTER = 20184;   // and 20185, high word first
