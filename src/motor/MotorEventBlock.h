#pragma once
// The event logs of a motor monitor: 220 registers from register 460 hold a ring
// of the last 8 protection trips (with the phase currents at the trip) and a ring
// of the last 30 diagnostic events. 32-bit values are two registers, high word
// first; floats that are NaN read as 0.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr int REG_MOTOR_EVENTS = 460;
constexpr int MOTOR_EVENT_REGISTERS = 220;
constexpr int PROTECTION_EVENT_SLOTS = 8;
constexpr int DIAGNOSTIC_EVENT_SLOTS = 30;
constexpr int PROTECTION_EVENT_NAME_COUNT = 15;
constexpr int DIAGNOSTIC_CODE_NAME_COUNT = 64;

struct ProtectionEventRecord {
    uint32_t dwTime = 0;  // seconds since 1970-01-01 00:00:00 UTC; 0 = empty slot
    uint32_t dwCode = 0;  // index into ProtectionEventNames
    float fCurrentR = 0.0f;
    float fCurrentS = 0.0f;
    float fCurrentT = 0.0f;
    float fCurrentG = 0.0f;  // amperes
};

struct DiagnosticEventRecord {
    uint32_t dwTime = 0;
    uint32_t dwCode = 0;  // index into DiagnosticCodeNames
};

struct MotorEventBlock {
    uint16_t wProtectionIndex = 0;  // 460: ring position, 0..8
    uint16_t wProtectionMark = 0;   // 461
    std::array<ProtectionEventRecord, PROTECTION_EVENT_SLOTS> ProtectionEvents{};  // 462 + 12 i
    uint16_t wDiagnosticIndex = 0;  // 558: ring position, 0..30
    uint16_t wDiagnosticMark = 0;   // 559
    std::array<DiagnosticEventRecord, DIAGNOSTIC_EVENT_SLOTS> DiagnosticEvents{};  // 560 + 4 i
};

using MotorEventRegisters = std::array<uint16_t, MOTOR_EVENT_REGISTERS>;

MotorEventBlock DecodeMotorEventBlock(const MotorEventRegisters& regs);
// Copies registers 460..679 of a device once and decodes the copy.
MotorEventBlock CopyMotorEventBlock(int device);

extern const std::array<const char*, PROTECTION_EVENT_NAME_COUNT> ProtectionEventNames;
extern const std::array<const char*, DIAGNOSTIC_CODE_NAME_COUNT> DiagnosticCodeNames;

// The name of a code, or "Type Error" for a code outside the table.
const char* ProtectionEventName(uint32_t code);
const char* DiagnosticCodeName(uint32_t code);

// "%04d-%02d-%02d %02d:%02d:%02d" of a device time, read as UTC.
std::string FormatEventTime(uint32_t seconds);

// The ring index a list starts from: the index itself, or 0 when it lies above
// the ring size (an index equal to the ring size names the same start as 0).
int EffectiveRingIndex(int index, int ringSize);

// The slots of a ring as the list shows them from the top row down: the visit
// goes from slot index - 1 backwards and puts every event at the top, so the
// list reads index, index + 1, ... (wrapping). Slots without a time are left out.
template <typename Record, size_t N>
std::vector<int> EventSlotsTopDown(const std::array<Record, N>& ring, int index) {
    std::vector<int> shown;
    const int n = static_cast<int>(N);
    const int start = EffectiveRingIndex(index, n);
    for (int k = 0; k < n; ++k) {
        const int slot = (start + k) % n;
        if (ring[static_cast<size_t>(slot)].dwTime != 0) shown.push_back(slot);
    }
    return shown;
}
