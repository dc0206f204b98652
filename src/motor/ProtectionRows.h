#pragma once
// The rows of the protection settings page as data: each row of the two grids is a
// setting field of the protection block (registers 68..113) or of the individual
// ratio block (418..431); which rows a switch governs; the requests of Read and
// Write. Everything here is free of the screen so that it is tested on its own.
//
// Texts are made and read in the C locale. A text that is no number gives 0,
// decimal scalings truncate toward zero, a choice text in no list entry gives index
// 0. A number that does not fit its row is refused, never wrapped: "Class" takes
// 0..30, every other row what its registers hold (a 16-bit register 0..65535 after
// its scaling, a duration what both of its registers hold, a float a finite single).

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "comm/Queues.h"
#include "motor/MotorSettingRecords.h"
#include "records/SettingField.h"
#include "app/SettingRequests.h"

constexpr int PROTECTION_GRID_ROWS = 26;  // row 0 is the heading row
constexpr int PROTECTION_TAG = 3;
// The read of the individual ratio block marks a slot of its own, so that the page
// knows when that block has come in.
constexpr int PROTECTION_RATIO_TAG = 4;
// The individual ratio block exists from this firmware number on.
constexpr int FIRMWARE_INDIVIDUAL_RATIO = 155;

enum class ProtectionGrid { Basic, Protect };  // the left grid (1128), the right grid (1129)

// A row of a grid: a setting field of the protection block (offsets from register
// 68) or of the ratio block (offsets from register 418) and its unit. A duration is
// kept in thousandths (field) and in tenths (tenths), each field mirroring the other
// register; the firmware decides which one the page shows and checks.
struct ProtectionRow {
    const char* name;
    const char* unit;
    orvi::SettingField field;
    bool ratio = false;                            // a field of the ratio block
    orvi::SettingField tenths{nullptr, -1, orvi::SettingKind::Duration};  // a duration's tenths (offset -1: none)
};

// The page's two blocks as the register image holds them.
struct ProtectionBlocks {
    MotorProtectionSettingBlock prot{};  // registers 68..113
    IndividualRatioBlock ratio{};        // registers 418..431
};
ProtectionBlocks ProtectionBlocksOf(const MotorProtectionSettingRecord& prot, const IndividualRatioRecord& ratio);

// Row r (1..25) of a grid; rows outside give nullptr.
const ProtectionRow* ProtectionRowAt(ProtectionGrid grid, int row);
bool IsEnableRow(const ProtectionRow& row);  // a row over the Disable/Enable list

// Firmware number of register 59: high byte x 100 + low byte (0x0137 gives 155).
int MotorFirmwareNumber(uint16_t reg59);
// Durations are shown from the tenths registers when the high byte of register 59
// is at least 1 and its low byte at least 22 (the low byte alone: 2.05 is old).
bool DurationsInTenths(uint16_t reg59);

// The value text of a row (a duration from its tenths register when tenths).
std::string ProtectionValueText(const ProtectionRow& row, const ProtectionBlocks& blocks, bool tenths);
std::string ProtectionValueText(const ProtectionRow& row, const MotorProtectionSettingRecord& prot,
                                const IndividualRatioRecord& ratio, bool tenths);
// The field a typed value of the row is checked against and put into first: a
// duration's tenths register when tenths (the firmware keeps durations there), else
// the row's own field.
const orvi::SettingField& ProtectionTypedField(const ProtectionRow& row, bool tenths);
// The message for a typed text that does not fit the row ("Out of range: Time to
// Run (0 ~ 65535 Hour)"); empty when it fits.
std::string ProtectionTextError(const ProtectionRow& row, std::string_view text, bool tenths = false);
// Puts a typed text into the row's field or fields; every other field is left alone
// (a bit row changes only its bit; register 94 keeps only bits 0-2). A text that
// does not fit the row changes nothing and gives false (with the message in error).
// A duration's other register takes the time too when it can hold it, else keeps
// what it held. typed (when given) gets the register ranges put (start, count), in
// image numbering.
bool ApplyProtectionText(const ProtectionRow& row, std::string_view text, ProtectionBlocks& blocks,
                         std::string* error = nullptr, bool tenths = false,
                         std::vector<std::pair<int, int>>* typed = nullptr);
bool ApplyProtectionText(const ProtectionRow& row, std::string_view text, MotorProtectionSettingRecord& prot,
                         IndividualRatioRecord& ratio, std::string* error = nullptr);

// Rows of the right grid that the switch in row switchRow governs (empty for rows
// that are no switch).
std::span<const int> ProtectDependants(int switchRow);

// Rows of the left grid governed by the PT/CT rule.
inline constexpr int kBasicRowCtRatio = 3;
inline constexpr int kBasicRowPtRatio = 4;
inline constexpr int kBasicRowUsePt = 18;
inline constexpr int kBasicRowUseCt = 22;

// Read: the block at 69 (45 registers), and from firmware 155 on the block at 418
// (marking PROTECTION_RATIO_TAG).
std::vector<orvi::SettingRequest> ProtectionReadRequests(int firmwareNumber);
orvi::SettingRequest ProtectionRatioReadRequest();
// The two blocks of Write in wire byte order: registers 69..113 of the record (68 is
// not sent) and the ratio block 418..431.
struct ProtectionWire {
    std::array<uint16_t, MOTOR_PROTECTION_REGISTERS - 1> protection{};
    std::array<uint16_t, MOTOR_INDIVIDUAL_RATIO_REGISTERS> ratio{};
};
ProtectionWire ProtectionWireWords(const ProtectionBlocks& blocks);
ProtectionWire ProtectionWireWords(const MotorProtectionSettingRecord& prot,
                                   const IndividualRatioRecord& ratio);
// Write: the protection block with EVT_CONTROL, and from firmware 155 on, when
// withRatio, the ratio block with EVT_NONE; the requests point into wire.
std::vector<orvi::SettingRequest> ProtectionWriteRequests(const ProtectionWire& wire, int firmwareNumber,
                                                          bool withRatio = true);
