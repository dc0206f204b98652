/*
 * Builds the parameter tables of the diagnosis grids at compile time and the Modbus requests of
 * the diagnosis and communication pages. A value going out is first split into registers, high
 * word first, then byte-swapped by WireWords, and only then handed to a request function. The
 * requests carry a pointer to those words, so the caller keeps the buffer alive for as long as the
 * request is in use; ComWrite does this for its own four. The remaining functions turn registers
 * or typed text into values for display.
 */
#include "motor/MotorSetupRows.h"

#include <algorithm>
#include <array>
#include <bit>
#include <iterator>

#include "comm/ByteOrder.h"
#include "records/SettingText.h"
#include "platform/Formatting.h"

namespace {

// The parameters that are whole numbers, by their first register.
constexpr int kIntegerParameters[] = {298, 316, 318, 320, 322, 330, 332, 338,
                                      340, 342, 344, 346, 358, 360, 362, 374};

// The integer flag comes from the register and not from the caller, so a parameter listed in both
// a detail grid and the summary grid has the same format in both. Register 298 is in the list and
// shows as an integer; 290 is not.
constexpr DiagnosisRow Parameter(const char* label, int reg) {
    return {label, reg, std::ranges::find(kIntegerParameters, reg) != std::end(kIntegerParameters)};
}

// A detail grid: one row a parameter, in register order from the first.
template <size_t N>
constexpr std::array<DiagnosisRow, N> Consecutive(int first, const char* const (&labels)[N]) {
    std::array<DiagnosisRow, N> rows{};
    // Each parameter is a single of two registers, hence the step of 2. The position of a label
    // decides its register: in the threshold grid, index 3 gives 284 + 6 = 290. Inserting or
    // removing a label moves every later row to another register.
    for (size_t i = 0; i < N; ++i) rows[i] = Parameter(labels[i], first + 2 * static_cast<int>(i));
    return rows;
}

// The 17 labels cover registers 284 to 317, and the signal grid carries on at 318.
constexpr auto kThresholdRows = Consecutive(284, {
    "Input thr.", "Freq thr.", "Mag thr.", "Motor Nominal Voltage", "Motor Nominal Current", "Mesh pf tolerance",
    "Mesh gain tolerance", "conncection type (star/delta)", "V balance thr.", "I balance thr.", "Voltage range",
    "Max current limit", "Low voltage level", "Low current level", "initial variance", "threshold",
    "default cluster size",
});

// "Update iterations" stands here twice, for registers 330 and 342, so a label alone does not
// identify a row.
constexpr auto kSignalRows = Consecutive(318, {
    "Window length", "Signal select", "Calculate harmonics", "PSD init. tolerance", "PSD threshold",
    "Residual thr.", "Update iterations", "Local lockout", "Nominal frequency", "Nominal freq. thr.",
    "Learn iterations", "Improve iterations", "Update iterations", "Subsampling index", "Min ss time", "Vb thr.",
    "V range thr.",
});

// The 18 labels start at 352 and the last one takes registers 386 and 387. "Load thr." names both
// 352 and 372.
constexpr auto kLoadSensorRows = Consecutive(352, {
    "Load thr.", "Line thr. high", "Line thr. low", "windowbackmultiplier", "windowreleasemultiplier",
    "winfreqlongmultiplier", "Newthresh[0]", "Newthresh[1]", "Newthresh[2]", "Newthresh[3]", "Load thr.",
    "Motor RPM", "sensor_calibration[0]", "sensor_calibration[1]", "sensor_calibration[2]",
    "sensor_calibration[3]", "sensor_calibration[4]", "sensor_calibration[5]",
});

// The basic grid: key parameters of the detail grids, some under shorter names.
constexpr DiagnosisRow kSummaryRows[] = {
    Parameter("Motor Nominal Voltage", 290), Parameter("Motor Nominal Current", 292),
    Parameter("Motor RPM", 374),             Parameter("Nominal frequency", 334),
    Parameter("Learn iteration", 338),       Parameter("Improve iteration", 340),
    Parameter("Update iteration", 342),      Parameter("conncection type (star/delta)", 298),
};

}  // namespace

std::vector<uint16_t> WireWords(std::span<const uint16_t> regs) {
    // The result is a new buffer and the input stays in host order. Swapping turns 0x1234 into
    // 0x3412, so applying this twice would undo it.
    std::vector<uint16_t> out(regs.size());
    for (size_t i = 0; i < regs.size(); ++i)
        out[i] = SwapWord(regs[i]);
    return out;
}

// The spans view constant tables that live as long as the program, so callers may keep them.
std::span<const DiagnosisRow> DiagnosisRows(DiagGrid grid) {
    switch (grid) {
    case DiagGrid::Thresholds: return kThresholdRows;
    case DiagGrid::Signal: return kSignalRows;
    case DiagGrid::LoadSensor: return kLoadSensorRows;
    case DiagGrid::Summary: return kSummaryRows;
    }
    // Reached only for a value outside the enumeration; the caller then sees a grid without rows.
    return {};
}

int32_t TruncateToInt(double value) { return orvi::TruncateToInt32(value); }

orvi::SettingRequest DiagnosisWriteRequest(int reg, const uint16_t* wire) {
    // The count is 2 because a parameter is always written as a whole single; wire must hold both
    // words.
    return {CMD_WRITE_MULTI, reg, 2, EVT_CONTROL, 0, wire};
}

orvi::SettingRequest CoilRequest(int coil, int event, int tag) {
    // No data pointer is given, and event and tag are narrowed to 16 bits.
    return {CMD_COIL_ON, coil, 1, static_cast<uint16_t>(event), static_cast<uint16_t>(tag)};
}

orvi::SettingRequest DiagnosisReadRequest() {
    // Covers registers 264 to 389, which includes every row of the detail grids. It starts at 264
    // because the rows' field offsets count from there.
    return {CMD_READ_HOLDING, 264, 126, EVT_NONE, DIAGNOSIS_TAG};
}

CommissioningValues CommissioningOf(const MotorDiagnosticSettingRecord& record) {
    CommissioningValues v;
    v.voltage = record.voltage;
    v.current = record.current;
    v.frequency = record.frequency;
    v.speed = record.speed;
    v.vtRatio = record.vtRatio;
    v.ctRatio = record.ctRatio;
    // The high word is widened to unsigned before the shift, so its top bit cannot act as a sign.
    const uint32_t connection = (static_cast<uint32_t>(record.motorConnection[0]) << 16) | record.motorConnection[1];
    // Only the exact 32-bit value 1 means Delta. Everything else reads as Star, including 65536,
    // where the 1 sits in the high word.
    v.connection = connection == 1 ? 1 : 0;
    return v;
}

std::array<uint16_t, 14> CommissioningRegisters(const CommissioningValues& values) {
    std::array<uint16_t, 14> regs{};
    // The order of this list is the register layout from 270 on, two registers for each value.
    const float reals[] = {values.voltage, values.current, values.frequency,
                           values.speed,   values.vtRatio, values.ctRatio};
    for (int i = 0; i < 6; ++i) {
        // The bit pattern is copied, not the number converted. A frequency of 60.0 is 0x42700000,
        // so regs[4] is 0x4270 and regs[5] is 0, for registers 274 and 275.
        const uint32_t bits = std::bit_cast<uint32_t>(reals[i]);
        regs[2 * i] = static_cast<uint16_t>(bits >> 16);
        regs[2 * i + 1] = static_cast<uint16_t>(bits & 0xFFFF);
    }
    const uint32_t connection = static_cast<uint32_t>(values.connection);
    regs[12] = static_cast<uint16_t>(connection >> 16);
    regs[13] = static_cast<uint16_t>(connection & 0xFFFF);
    // Still in host order: these go through WireWords before CommissioningWriteRequest.
    return regs;
}

orvi::SettingRequest CommissioningWriteRequest(const uint16_t* wire) {
    return {CMD_WRITE_MULTI, 270, 14, EVT_CONTROL, 0, wire};
}

std::string AddressText(uint16_t first, uint16_t second) {
    // The field below has offset 0, so the two registers must lie next to each other, in this
    // order.
    const uint16_t regs[] = {first, second};
    return orvi::FormatSetting(regs, {"", 0, orvi::SettingKind::MotorAddress});
}

int BaudrateIndex(std::string_view text) {
    // The position in this table is the returned index: 9600 gives 3. Reordering it changes the
    // meaning of every index.
    static constexpr int kRates[] = {1200, 2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200};
    const int32_t rate = orvi::ParseIntText(text);
    for (int i = 0; i < 9; ++i)
        if (kRates[i] == rate) return i;
    return -1;
}

// The four vectors are declared before requests, so they are filled first and the data() pointers
// taken here are valid. The pointers refer to this object's own buffers, which is why copying is
// deleted: a copy's requests would still point into the original.
ComWrite::ComWrite(uint16_t moduleId, std::span<const uint16_t, 4> sntpRegs,
                   std::span<const uint16_t, MOTOR_COM_REGISTERS> comRegs,
                   std::span<const uint16_t, 28> serverRegs)
    : module(WireWords(std::span<const uint16_t>(&moduleId, 1))), sntp(WireWords(sntpRegs)),
      com(WireWords(comRegs)),
      server(WireWords(serverRegs)), requests{{{CMD_WRITE_SINGLE, 388, 1, EVT_CONTROL, 0, module.data()},
                                               {CMD_WRITE_MULTI, 142, 4, EVT_QUIET, 0, sntp.data()},
                                               {CMD_WRITE_MULTI, REG_MOTOR_COM, MOTOR_COM_REGISTERS,
                                                EVT_QUIET, 0, com.data()},
                                               {CMD_WRITE_MULTI, 390, 28, EVT_QUIET, 0, server.data()}}} {}

orvi::SettingRequest ComReadRequest() {
    return {CMD_READ_HOLDING, 114, 18, EVT_CONTROL, COM_SETTING_TAG};
}
