#include "motor/MotorSetupRows.h"

#include <bit>

#include "comm/ByteOrder.h"
#include "settings/SettingText.h"
#include "platform/Formatting.h"

namespace {

const DiagnosisRow kThresholdRows[] = {
    {"Input thr.", 284, false},
    {"Freq thr.", 286, false},
    {"Mag thr.", 288, false},
    {"Motor Nominal Voltage", 290, false},
    {"Motor Nominal Current", 292, false},
    {"Mesh pf tolerance", 294, false},
    {"Mesh gain tolerance", 296, false},
    {"conncection type (star/delta)", 298, true},
    {"V balance thr.", 300, false},
    {"I balance thr.", 302, false},
    {"Voltage range", 304, false},
    {"Max current limit", 306, false},
    {"Low voltage level", 308, false},
    {"Low current level", 310, false},
    {"initial variance", 312, false},
    {"threshold", 314, false},
    {"default cluster size", 316, true},
};

const DiagnosisRow kSignalRows[] = {
    {"Window length", 318, true},
    {"Signal select", 320, true},
    {"Calculate harmonics", 322, true},
    {"PSD init. tolerance", 324, false},
    {"PSD threshold", 326, false},
    {"Residual thr.", 328, false},
    {"Update iterations", 330, true},
    {"Local lockout", 332, true},
    {"Nominal frequency", 334, false},
    {"Nominal freq. thr.", 336, false},
    {"Learn iterations", 338, true},
    {"Improve iterations", 340, true},
    {"Update iterations", 342, true},
    {"Subsampling index", 344, true},
    {"Min ss time", 346, true},
    {"Vb thr.", 348, false},
    {"V range thr.", 350, false},
};

const DiagnosisRow kLoadSensorRows[] = {
    {"Load thr.", 352, false},
    {"Line thr. high", 354, false},
    {"Line thr. low", 356, false},
    {"windowbackmultiplier", 358, true},
    {"windowreleasemultiplier", 360, true},
    {"winfreqlongmultiplier", 362, true},
    {"Newthresh[0]", 364, false},
    {"Newthresh[1]", 366, false},
    {"Newthresh[2]", 368, false},
    {"Newthresh[3]", 370, false},
    {"Load thr.", 372, false},
    {"Motor RPM", 374, true},
    {"sensor_calibration[0]", 376, false},
    {"sensor_calibration[1]", 378, false},
    {"sensor_calibration[2]", 380, false},
    {"sensor_calibration[3]", 382, false},
    {"sensor_calibration[4]", 384, false},
    {"sensor_calibration[5]", 386, false},
};

const DiagnosisRow kSummaryRows[] = {
    {"Motor Nominal Voltage", 290, false},
    {"Motor Nominal Current", 292, false},
    {"Motor RPM", 374, true},
    {"Nominal frequency", 334, false},
    {"Learn iteration", 338, true},
    {"Improve iteration", 340, true},
    {"Update iteration", 342, true},
    {"conncection type (star/delta)", 298, true},
};

}  // namespace

std::vector<uint16_t> WireWords(std::span<const uint16_t> regs) {
    std::vector<uint16_t> out(regs.size());
    for (size_t i = 0; i < regs.size(); ++i)
        out[i] = SwapWord(regs[i]);
    return out;
}

std::span<const DiagnosisRow> DiagnosisRows(DiagGrid grid) {
    switch (grid) {
    case DiagGrid::Thresholds: return kThresholdRows;
    case DiagGrid::Signal: return kSignalRows;
    case DiagGrid::LoadSensor: return kLoadSensorRows;
    case DiagGrid::Summary: return kSummaryRows;
    }
    return {};
}

int32_t TruncateToInt(double value) { return orvi::TruncateToInt32(value); }

orvi::SettingRequest DiagnosisWriteRequest(int reg, const uint16_t* wire) {
    return {CMD_WRITE_MULTI, reg, 2, EVT_CONTROL, 0, wire};
}

orvi::SettingRequest CoilRequest(int coil, int event, int tag) {
    return {CMD_COIL_ON, coil, 1, static_cast<uint16_t>(event), static_cast<uint16_t>(tag)};
}

orvi::SettingRequest DiagnosisReadRequest() {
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
    const uint32_t connection = (static_cast<uint32_t>(record.motorConnection[0]) << 16) | record.motorConnection[1];
    v.connection = connection == 1 ? 1 : 0;
    return v;
}

std::array<uint16_t, 14> CommissioningRegisters(const CommissioningValues& values) {
    std::array<uint16_t, 14> regs{};
    const float reals[] = {values.voltage, values.current, values.frequency,
                           values.speed,   values.vtRatio, values.ctRatio};
    for (int i = 0; i < 6; ++i) {
        const uint32_t bits = std::bit_cast<uint32_t>(reals[i]);
        regs[2 * i] = static_cast<uint16_t>(bits >> 16);
        regs[2 * i + 1] = static_cast<uint16_t>(bits & 0xFFFF);
    }
    const uint32_t connection = static_cast<uint32_t>(values.connection);
    regs[12] = static_cast<uint16_t>(connection >> 16);
    regs[13] = static_cast<uint16_t>(connection & 0xFFFF);
    return regs;
}

orvi::SettingRequest CommissioningWriteRequest(const uint16_t* wire) {
    return {CMD_WRITE_MULTI, 270, 14, EVT_CONTROL, 0, wire};
}

std::string AddressText(uint16_t first, uint16_t second) {
    const uint16_t regs[] = {first, second};
    return orvi::FormatSetting(regs, {"", 0, orvi::SettingKind::MotorAddress});
}

int BaudrateIndex(std::string_view text) {
    static constexpr int kRates[] = {1200, 2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200};
    const int32_t rate = orvi::ParseIntText(text);
    for (int i = 0; i < 9; ++i)
        if (kRates[i] == rate) return i;
    return -1;
}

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
