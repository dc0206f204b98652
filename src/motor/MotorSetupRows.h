#pragma once
// The rows and requests of the diagnosis and communication settings pages, free of
// the screen so that they are tested on their own.
//
// Diagnosis: registers 284..387 hold 52 IEEE singles, high word first. Rows shown
// as integers hold the same single; an integer typed into such a row is written
// as a single too, so that reading, writing and the image agree. The motor
// connection of the commissioning block (registers 282-283) is a 32-bit integer,
// high word first: register 282 is 0 and register 283 the choice (0 Star, 1 Delta).
//
// Communication: the rows are setting fields of the page (DlgSettingSheetComSetting);
// here are its requests and the address text the setting file shares.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "comm/Queues.h"
#include "motor/MotorSettingRecords.h"
#include "records/SettingField.h"
#include "app/SettingRequests.h"

constexpr int DIAGNOSIS_TAG = 23;
constexpr int COM_SETTING_TAG = 30;

// The four grids of the diagnosis page.
enum class DiagGrid { Thresholds /*1128*/, Signal /*1130*/, LoadSensor /*1129*/, Summary /*1131*/ };

// A parameter of the diagnosis grids. Its value is the setting field Field() of the
// block from register 264: a single, shown "%.3f", or for an integer row shown "%d"
// of the single truncated toward zero and typed as an integer.
struct DiagnosisRow {
    const char* label;
    int reg;       // first of the two registers
    bool integer;

    constexpr orvi::SettingField Field() const {
        return {label, reg - REG_MOTOR_DIAGNOSTIC,
                integer ? orvi::SettingKind::WholeFloatHigh : orvi::SettingKind::FloatHigh, nullptr, 1, 3};
    }
    // A write also stores the value into the register image (the threshold parameters).
    constexpr bool StoresImage() const { return reg < 318; }
};

// Rows 1.. of a grid (index 0 is grid row 1).
std::span<const DiagnosisRow> DiagnosisRows(DiagGrid grid);
// Float truncated toward zero into int32 (NaN 0, beyond the range its nearest end).
int32_t TruncateToInt(double value);

// Registers as a write block carries them: each one's two bytes swapped.
std::vector<uint16_t> WireWords(std::span<const uint16_t> regs);

// Function 16 of one parameter: start reg, count 2, EVT_CONTROL, tag 0; wire holds
// its two registers in wire order.
orvi::SettingRequest DiagnosisWriteRequest(int reg, const uint16_t* wire);
// Function 5 (coil on) with count 1.
orvi::SettingRequest CoilRequest(int coil, int event, int tag);
// The re-read after GET SETTING: 126 registers from 264, tag 23.
orvi::SettingRequest DiagnosisReadRequest();

// The commissioning block, registers 270..283.
struct CommissioningValues {
    float voltage = 0, current = 0, frequency = 0, speed = 0, vtRatio = 0, ctRatio = 0;
    int connection = 0;  // 0 Star, 1 Delta
};
CommissioningValues CommissioningOf(const MotorDiagnosticSettingRecord& record);
std::array<uint16_t, 14> CommissioningRegisters(const CommissioningValues& values);
// Function 16 from 270, 14 registers, EVT_CONTROL, tag 0; wire holds the
// commissioning registers in wire order.
orvi::SettingRequest CommissioningWriteRequest(const uint16_t* wire);

// "a.b.c.d" of an address's two registers (c + 256 d, then a + 256 b).
std::string AddressText(uint16_t first, uint16_t second);

// Baud-rate text to index 0..8; -1 when it is none of the nine rates.
int BaudrateIndex(std::string_view text);

// The four requests of the communication page's WRITE: module id (388, function 6,
// EVT_CONTROL), SNTP block (142, 4), communication block (114, 18) and server block
// (390, 28), the last three EVT_QUIET; all tag 0. The blocks' registers in wire
// order, kept with the requests that point into them.
struct ComWrite {
    ComWrite(uint16_t moduleId, std::span<const uint16_t, 4> sntp,
             std::span<const uint16_t, MOTOR_COM_REGISTERS> com, std::span<const uint16_t, 28> server);
    ComWrite(const ComWrite&) = delete;
    ComWrite& operator=(const ComWrite&) = delete;

    std::vector<uint16_t> module, sntp, com, server;
    std::array<orvi::SettingRequest, 4> requests;
};
// READ: 18 registers from 114, EVT_CONTROL, tag 30.
orvi::SettingRequest ComReadRequest();
