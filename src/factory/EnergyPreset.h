#pragma once
// The requests of the factory pages: single requests, blocks split into writes of
// at most 120 registers, and guarded block writes (the guard word to the meter's
// guard register, the data in writes that report nothing, and a closing guard
// write that reports "Control Success" / "Control Fail"). And the energy counter
// presets of the 3500 and 3512 built on them. Qt-free.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "comm/Queues.h"
#include "records/RecordConverters.h"

// One request; wireData (wire order) fills the data words from the first.
RequestRecord FactoryRequest(uint16_t command, int start, int count, uint16_t event, uint16_t tag = 0,
                             std::span<const uint16_t> wireData = {});
// The guard word to one register.
RequestRecord GuardWordWrite(uint16_t command, int reg, uint16_t event, uint16_t tag = 0);
// wireBlock in writes of at most 120 registers from start, appended to out: tag 0,
// EVT_QUIET but the last, which reports lastEvent.
void AppendBlockWrites(std::vector<RequestRecord>& out, uint16_t command, int start,
                       std::span<const uint16_t> wireBlock, uint16_t lastEvent = EVT_QUIET);

// Where a guarded block write goes.
struct GuardedBlockWrite {
    uint16_t nOpenRegister;   // guard word in 32-bit form ('n')
    uint16_t nDataCommand;    // command of the data writes
    uint16_t nDataStart;      // first register of the data
    uint16_t nCloseRegister;  // closing guard word ('n'), EVT_CONTROL
    uint16_t nCloseTag;       // reply tag of the closing write
};

// The requests of a preset, in queue order. wireBlock holds the data in wire order.
std::vector<RequestRecord> BuildGuardedBlockWrite(const GuardedBlockWrite& where,
                                                  std::span<const uint16_t> wireBlock);

// Queues the requests all or none on the device's queue. When the queue cannot take
// them all, nothing is sent and a "Control Fail" event is posted for the device,
// so the user never sees a half-written preset pass for a whole one. True when queued.
bool QueueGuardedBlockWrite(int device, const std::vector<RequestRecord>& requests);

// A counter typed in 0.1 units: the text read as a decimal fraction, times 10,
// truncated toward zero, its low 32 bits ("1234.5" gives 12345, "-1" 4294967286).
// A text that is no number gives 0.
uint32_t CounterFromText(std::string_view text);

// The counters of feeders in wire order, each as two registers high word first.
// counters holds counterCount values per feeder, feeder 1 first.
std::vector<uint16_t> EncodeCounters(std::span<const uint32_t> counters);

// One feeder's nine import counters in wire order (18 registers, each counter high
// word first, each register high byte first).
std::array<uint16_t, 18> EncodeFeederEnergyRecord(const FeederEnergyRecord& record);

// The six export counters of a feeder (kWh total, this month, last month, kVarh
// total, this month, last month), 0.1 units.
using FeederExportCounters = std::array<uint32_t, 6>;
// From the 12 registers at firstRegister of the device's image, high word first.
FeederExportCounters SwapFeederExportEnergyRecord(int device, int firstRegister);
// In wire order (12 registers).
std::array<uint16_t, 12> EncodeFeederExportEnergyRecord(const FeederExportCounters& counters);

// The 3500/3512 energy presets.
constexpr int ENERGY_FEEDERS = 54;
constexpr int IMPORT_COUNTERS = 9;   // FeederEnergyRecord
constexpr int EXPORT_COUNTERS = 6;   // export record
constexpr int IMPORT_IMAGE_START = 8000;        // 18 registers per feeder
constexpr int EXPORT_IMAGE_START = 22978;       // 12 registers per feeder
constexpr int EXPORT_READ_COUNT = 648;
constexpr int EXPORT_REPLY_TAG = 50;
constexpr int IMPORT_CLOSE_TAG = 39;

// The import preset: guard at 2000, data 'u' from 22002, close at 2974, tag 39.
inline constexpr GuardedBlockWrite IMPORT_PRESET{2000, 'u', 22002, 2974, IMPORT_CLOSE_TAG};
// The export preset: guard at 2976, data 'u' from 22978, close right after its
// block at 3626 (wire), tag 50.
inline constexpr GuardedBlockWrite EXPORT_PRESET{2976, 'u', 22978, 3626, EXPORT_REPLY_TAG};
