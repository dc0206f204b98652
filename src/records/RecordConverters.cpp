/*
 * Turns fixed-size register blocks into typed records and maps wiring codes to display texts. The
 * record functions that take a block each pass a list of register runs to one shared template,
 * which copies the whole block and then overwrites those runs with assembled 32-bit values. The
 * run lists must therefore agree with the field offsets of the record structs. The sag and swell
 * times need no assembly and are copied straight from the device's registers. The wiring functions
 * share one bounds-checked table lookup.
 */
#include "records/RecordConverters.h"

#include <initializer_list>

#include "comm/ByteOrder.h"

namespace {

// How a run of registers becomes record fields. Registers outside every run are
// copied unchanged, one 16-bit field each.
enum class Assemble { Dword, Float };

// Dwords(2, 8) covers registers 2 to 9 and yields four fields, at offsets 2, 4, 6 and 8.
struct Run {
    int first;  // register offset in the block
    int count;  // registers, an even number
    Assemble kind;
};

// Builds a record that mirrors the block word for word: each run's register pairs
// become 32-bit fields (high word first), everything else keeps its 16-bit value.
template <class Rec, size_t N>
Rec Convert(const std::array<uint16_t, N>& block, std::initializer_list<Run> runs) {
    static_assert(std::is_trivially_copyable_v<Rec>);
    // Catches padding or a missing field, but not two fields of equal size in the wrong order.
    static_assert(sizeof(Rec) == N * sizeof(uint16_t), "a record mirrors its block");
    unsigned char bytes[sizeof(Rec)];
    // The full copy comes first so that registers outside the runs already hold their final value.
    std::memcpy(bytes, block.data(), sizeof bytes);
    for (const Run& run : runs) {
        // Both registers of a pair must lie inside the run and the block. For {32, 10}, n takes
        // 32, 34, 36, 38 and 40; an odd last register would stay as copied.
        for (int n = run.first; n + 1 < run.first + run.count && n + 1 < static_cast<int>(N); n += 2) {
            const uint16_t high = block[n];
            const uint16_t low = block[n + 1];
            if (run.kind == Assemble::Dword) {
                // High 0x0001 and low 0x86A0 give 0x000186A0, which is 100000.
                const uint32_t v = (static_cast<uint32_t>(high) << 16) | low;
                // A register takes two bytes, so offset 21 lands on byte 42. That is not 4-byte
                // aligned, hence the memcpy.
                std::memcpy(bytes + n * 2, &v, sizeof v);
            } else {
                const float f = SwapWordsToFloat(high, low);
                std::memcpy(bytes + n * 2, &f, sizeof f);
            }
        }
    }
    Rec rec;
    std::memcpy(&rec, bytes, sizeof rec);
    return rec;
}

constexpr Run Dwords(int first, int count) { return {first, count, Assemble::Dword}; }
constexpr Run Floats(int first, int count) { return {first, count, Assemble::Float}; }

template <size_t N>
const char* Pick(const char* const (&table)[N], int code) {
    // The range test must precede the table access. A null entry marks a code without a text, and
    // it gives the same result as a code out of range.
    return (code >= 0 && static_cast<size_t>(code) < N && table[code] != nullptr) ? table[code] : "not used";
}

}  // namespace

// --- 3100 and 3500/3512 meters ------------------------------------------------

InputEnergyRecord SwapInputEnergyRecord(InputEnergyBlock block) {
    return Convert<InputEnergyRecord>(block, {Dwords(0, 22)});
}
FeederEnergyRecord SwapFeederEnergyRecord(FeederEnergyBlock block) {
    return Convert<FeederEnergyRecord>(block, {Dwords(0, 18)});
}
// The first run holds the four totals. The other three start 16 registers apart, one per phase,
// and stop after 10 registers because the last six of a phase are 16-bit fields.
Feeder3500Record SwapFeeder3500Record(Feeder3500Block block) {
    return Convert<Feeder3500Record>(block, {Dwords(2, 8), Dwords(16, 10), Dwords(32, 10), Dwords(48, 10)});
}
Feeder3100Record SwapFeeder3100Record(Feeder3100Block block) {
    return Convert<Feeder3100Record>(block, {Dwords(0, 10), Dwords(14, 10), Dwords(28, 10), Dwords(42, 8)});
}
// Phase groups start at odd offset 21 and repeat every 18 registers, with six 32-bit fields in
// each.
Simple3100Record SwapSimple3100Record(Simple3100Block block) {
    return Convert<Simple3100Record>(block, {Dwords(0, 8), Dwords(21, 12), Dwords(39, 12), Dwords(57, 12)});
}
SimpleFeeder3100Record SwapSimpleFeeder3100Record(SimpleFeeder3100Block block) {
    return Convert<SimpleFeeder3100Record>(block, {Dwords(2, 8), Dwords(18, 4), Dwords(28, 4), Dwords(38, 4)});
}
// Each 40-register interval has 18 voltages in its first 36 registers; the last four, temperatures
// included, stay 16-bit.
MinMaxRecord SwapMinMaxRecord(MinMaxBlock block) {
    return Convert<MinMaxRecord>(block, {Dwords(0, 36), Dwords(40, 36)});
}
FeederDemandRecord SwapFeederDemandRecord(FeederDemandBlock block) {
    return Convert<FeederDemandRecord>(block, {Dwords(0, 34)});
}
ExportSumRecord SwapExportSum(ExportSumBlock block) {
    // Two counters of their own, not one 64-bit value.
    return Convert<ExportSumRecord>(block, {Dwords(0, 4)});
}
// Registers 2 to 5 and 8 to 11 are left out on purpose: the record declares them as 16-bit pairs,
// so a reader must combine them itself.
ExportEnergyRecord SwapExportEnergyRecord(ExportEnergyBlock block) {
    return Convert<ExportEnergyRecord>(block, {Dwords(0, 2), Dwords(6, 2)});
}
// A dword index doubles to a register offset: dword 15 is offset 30, which is register 150, the
// first phase.
Input3100Record Decode3100Block(Input3100Block block) {
    // Dwords 15-20, 24-29, 33-38, 42-45 and 49-52 of the block.
    return Convert<Input3100Record>(block, {Dwords(30, 12), Dwords(48, 12), Dwords(66, 12), Dwords(84, 8),
                                            Dwords(98, 8)});
}
// --- Motor monitors ------------------------------------------------------------

MotorStatusRecord SwapMotorStatusRecord(MotorStatusBlock block) {
    return Convert<MotorStatusRecord>(block, {Dwords(0, 2), Floats(2, 10), Dwords(12, 2), Floats(14, 18),
                                              Dwords(32, 16), Floats(48, 8)});
}
MotorPhysicalRecord SwapMotorPhysicalRecord(MotorPhysicalBlock block) {
    // Offsets from register 160: only the counters 162-169.
    return Convert<MotorPhysicalRecord>(block, {Dwords(2, 8)});
}
// The float run ends at offset 83, so offsets 84 and 85, two 16-bit fields, stay as copied between
// the runs.
MotorPhysicalFloatRecord SwapMotorPhysicalFloatRecord(MotorPhysicalBlock block) {
    // Offsets from register 160: counters 162-169 and 246-253, floats 170-243.
    return Convert<MotorPhysicalFloatRecord>(block, {Dwords(2, 8), Floats(10, 74), Dwords(86, 8)});
}
// --- 3600 ----------------------------------------------------------------------

SagSwellTimes3600 CopySagSwellTimes3600(int device) {
    const auto block = CopyBlock<12>(device, REG_3600_SAG_SWELL);
    SagSwellTimes3600 t{};
    std::memcpy(&t, block.data(), sizeof t);
    return t;
}

// --- Wiring texts ------------------------------------------------------------------

const char* Wiring3100InputText(int code) {
    static const char* const kTexts[] = {"3P4W", "3P3W", "1P3W"};
    return Pick(kTexts, code);
}

const char* Wiring3100FeederText(int code) {
    static const char* const kTexts[] = {nullptr,     "1P R", "1P S",      "1P T",      "3P3W(2CT)", "3P4W",
                                         "ZCT",       "3P3W(3CT)", "1P3W(2CT)", "ZCT A", "ZCT B",     "ZCT C"};
    return Pick(kTexts, code);
}

const char* Wiring3500StatusAllText(int code) {
    static const char* const kTexts[] = {nullptr, "1P_R",     "1P_S",     "1P_T",  "3P3W_2CT", "3P4W",
                                         "ZCT",   "3P3W_3CT", "1P3W_2CT", "ZCT A", "ZCT B",    "ZCT C"};
    return Pick(kTexts, code);
}

const char* Wiring3500LiveText(int code) {
    static const char* const kTexts[] = {nullptr,     "1P2w R(1P3w RN)", "1P2w S(1P3w RS)", "1P2w T(1P3w SN)",
                                         "3P3w(2CT)", "3P4W",            "ZCT",             "3P3w(3CT)",
                                         "1P3w(2CT)", "ZCT A",           "ZCT B",           "ZCT C"};
    return Pick(kTexts, code);
}

// The numbering differs from the 3500 tables: code 6 is a three-CT wiring here but "ZCT" there, so
// the tables can't be swapped.
const char* Wiring3600StatusAllText(int code) {
    static const char* const kTexts[] = {nullptr, "1P R", "1P S", "1P T", "3P3w(2CT)", "3P4w", "3P3w(3CT)", "1P3w"};
    return Pick(kTexts, code);
}

// Differs from the "Status All" table only in the text of code 7.
const char* Wiring3600LiveText(int code) {
    static const char* const kTexts[] = {nullptr, "1P R", "1P S", "1P T", "3P3w(2CT)", "3P4w", "3P3w(3CT)",
                                         "1P3w(2CT)"};
    return Pick(kTexts, code);
}
