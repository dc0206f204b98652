/*
 * Turns calibration buttons and typed reference values into write requests and register words, and
 * computes the tolerance bands for readings. For a button, the control number picks a table row
 * and the model picks the register, value and command code; if the row or the value is absent, no
 * request is made. The block builders assemble words in host order and swap each one last, so
 * their results can go straight to MakeQuietBlockWrite, which does no swapping itself.
 */
#include "factory/CalibrationCommands.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "comm/ByteOrder.h"
#include "comm/Defs.h"
#include "comm/GuardWord.h"
#include "factory/EnergyPreset.h"
#include "records/SettingText.h"

namespace {

using T = CalibrationStep::Target;
// The value, not the register 0, marks a missing button: MakeCalibrationStepRequest tests only
// StepValue::None.
constexpr T NONE{0, StepValue::None};
constexpr T ONE(uint16_t r) { return {r, StepValue::One}; }
constexpr T GUARD(uint16_t r) { return {r, StepValue::Guard}; }

}  // namespace

// Each row holds the control, the two captions, then the targets in the order 3500, 3100, 3600.
// Rows need not be sorted by control (1042 follows 1035), but a control must appear once, as the
// lookup stops at the first match.
const std::array<CalibrationStep, 24> CalibrationCommandRegisters{{
    {1018, "ALL CLEAR", "ALL CLEAR", ONE(21410), ONE(24510), GUARD(22360)},
    {1019, "V Cali", "V Cali", ONE(21411), ONE(24511), GUARD(22390)},
    {1020, "V Init", "V Init", ONE(21412), ONE(24512), GUARD(22395)},
    {1022, "A Cali", "A Cali", ONE(21414), ONE(24514), GUARD(22391)},
    {1023, "A Init", "A Init", ONE(21415), ONE(24515), GUARD(22396)},
    {1024, "P Cali", "Phase Cali", ONE(21416), ONE(24516), GUARD(22392)},
    {1025, "P Init", "Phase Init", ONE(21417), ONE(24517), GUARD(22397)},
    {1026, "Q Cali", "Temp Cali", ONE(21418), ONE(24518), GUARD(22393)},
    {1027, "Q Init", "Temp Init", ONE(21419), ONE(24519), GUARD(22398)},
    {1028, "IN Cal", "IN Cal", NONE, NONE, GUARD(22394)},
    {1029, "In Clear", "In Clear", NONE, NONE, GUARD(22399)},
    {1030, "S Cali", "S Cali", ONE(21420), ONE(24520), NONE},
    {1031, "S Init", "S Init", ONE(21421), ONE(24521), NONE},
    {1032, "Phase Cali", "Phase Cali", ONE(21422), ONE(24522), NONE},
    {1033, "Phase Init", "Phase Init", ONE(21423), ONE(24523), NONE},
    {1035, "Power Cali", "Power Cali", NONE, NONE, GUARD(22400)},
    {1042, "Power Init", "Power Init", NONE, NONE, GUARD(22401)},
    {1036, "AI #1 Cali", "AI #1 Cali", GUARD(21424), ONE(24524), NONE},
    {1037, "AI #1 Init", "AI #1 Init", GUARD(21425), ONE(24525), NONE},
    {1038, "AI #2 Cali", "AI #2 Cali", GUARD(21426), ONE(24526), NONE},
    {1039, "AI #2 Init", "AI #2 Init", GUARD(21427), ONE(24527), NONE},
    {1034, "SAVE", "SAVE", GUARD(21428), ONE(24528), GUARD(22366)},
    {1040, "SD Save", "SD Save", GUARD(21431), GUARD(24533), GUARD(22368)},
    {1041, "SD Load", "SD Load", GUARD(21432), GUARD(24534), GUARD(22367)},
}};

const CalibrationStep* FindCalibrationStep(int control) {
    for (const auto& step : CalibrationCommandRegisters)
        if (step.nControl == control) return &step;
    // A found entry points into the constant table, so callers may keep the pointer and must not
    // free it.
    return nullptr;
}

std::optional<RequestRecord> MakeCalibrationStepRequest(CalibrationModel model, int control) {
    const CalibrationStep* step = FindCalibrationStep(control);
    if (step == nullptr) return std::nullopt;
    const CalibrationStep::Target& target = step->For(model);
    // Control 1028, for example, gives a request only on the 3600 (register 22394, guard word),
    // while 1030 gives none there.
    if (target.value == StepValue::None) return std::nullopt;
    const uint16_t command = model == CalibrationModel::M3500   ? CMD_WRITE_MULTI_20K
                             : model == CalibrationModel::M3100 ? CMD_WRITE_MULTI_10K
                                                                : CMD_WRITE_MULTI_SWAP;
    // The guard word is fetched when the request is built, not stored in the table, and is swapped
    // like the plain 1.
    const uint16_t word = SwapWord(target.value == StepValue::Guard ? GuardWord() : uint16_t{1});
    return FactoryRequest(command, target.nRegister, 1, EVT_QUIET, 0, std::span<const uint16_t>(&word, 1));
}

float ToSingle(double value) {
    constexpr double kMax = std::numeric_limits<float>::max();
    // Converting a double beyond the float range is undefined in C++, so both ends are caught
    // before the cast. NaN fails both comparisons and reaches the cast.
    if (value > kMax) return std::numeric_limits<float>::infinity();
    if (value < -kMax) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);  // NaN stays NaN
}

namespace {

// The rate is in percent: centre 220 and rate 2 give about 215.6 to 224.4. The centre must not be
// negative, or low and high change places.
void Proportional(float band[2], float centre, float rate) {
    band[0] = centre - centre / 100 * rate;
    band[1] = centre + centre / 100 * rate;
}

// Small powers get a fixed band of +/- 22.
void PowerBand(float band[2], float centre, float rate) {
    // A centre of 100 gives 78 to 122 whatever the rate. The comparison is signed, so negative
    // powers also take the fixed band, which keeps low below high.
    if (centre < 220) {
        band[0] = centre - 22;
        band[1] = centre + 22;
    } else {
        Proportional(band, centre, rate);
    }
}

}  // namespace

CalibrationBands ComputeCalibrationBands(double volt, double current, double errorRate, double phase) {
    const float v = ToSingle(volt);
    const float i = ToSingle(current);
    const float r = ToSingle(errorRate);
    const float ph = ToSingle(phase);
    // std::cos and std::sin take radians.
    const double a = static_cast<double>(ph) * std::numbers::pi / 180.0;
    CalibrationBands b{};
    Proportional(b.volt, v, r);
    Proportional(b.current, i, r);
    // The products are formed in double and narrowed only at the end. With 220 V, 5 A, 60 degrees
    // and rate 2, active power is 550 and its band about 539 to 561; apparent power is 1100.
    PowerBand(b.active, ToSingle(static_cast<double>(v) * i * std::cos(a)), r);
    PowerBand(b.reactive, ToSingle(static_cast<double>(v) * i * std::sin(a)), r);
    Proportional(b.apparent, ToSingle(static_cast<double>(v) * i), r);
    return b;
}

std::array<uint16_t, 8> BuildCalibrationReferenceBlock(const CalibrationReferenceTexts& t) {
    // Keeps only the low 16 bits, so a parsed 65537 becomes 1 and -1 becomes 0xFFFF; no range is
    // checked.
    const auto low16 = [](std::string_view text) {
        return static_cast<uint16_t>(static_cast<uint32_t>(orvi::ParseIntText(text)) & 0xFFFF);
    };
    const auto u32 = [](std::string_view text) { return static_cast<uint32_t>(orvi::ParseIntText(text)); };
    const uint32_t volt = u32(t.volt);
    const uint32_t current = u32(t.current);
    // The order of the entries is the register order. Voltage and current take two words each,
    // high word first: 220000 (0x00035B60) becomes 0x0003, 0x5B60.
    const std::array<uint16_t, 8> host{
        low16(t.start),
        low16(t.end),
        static_cast<uint16_t>(volt >> 16),
        static_cast<uint16_t>(volt & 0xFFFF),
        static_cast<uint16_t>(current >> 16),
        static_cast<uint16_t>(current & 0xFFFF),
        low16(t.temp1),
        low16(t.temp2),
    };
    std::array<uint16_t, 8> wire{};
    // Swapping works within each word, so the high word of a pair still comes first.
    for (size_t k = 0; k < host.size(); ++k) wire[k] = SwapWord(host[k]);
    return wire;
}

std::array<uint16_t, 4> BuildMacSerialBlock(std::string_view macText, std::string_view serialText) {
    const orvi::IPv4Octets mac = orvi::ParseIPv4Text(macText, orvi::MissingOctet::RepeatRest);
    const uint32_t serial = orvi::ParseHexText(serialText);
    const std::array<uint16_t, 4> host{
        static_cast<uint16_t>(mac.octet[0] << 8 | mac.octet[1]),
        static_cast<uint16_t>(mac.octet[2] << 8 | mac.octet[3]),
        static_cast<uint16_t>(serial >> 16),
        static_cast<uint16_t>(serial & 0xFFFF),
    };
    std::array<uint16_t, 4> wire{};
    for (size_t k = 0; k < host.size(); ++k) wire[k] = SwapWord(host[k]);
    return wire;
}

RequestRecord MakeQuietBlockWrite(uint16_t command, uint16_t start, std::span<const uint16_t> wireWords) {
    // Only the count is capped, at MAX_REQUEST_WORDS; a longer block has to be divided by the
    // caller into several writes, each with its own start register.
    const size_t n = std::min<size_t>(wireWords.size(), MAX_REQUEST_WORDS);
    return FactoryRequest(command, start, static_cast<int>(n), EVT_QUIET, 0, wireWords);
}
