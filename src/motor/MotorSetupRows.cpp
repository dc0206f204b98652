#include "motor/MotorSetupRows.h"

#include <bit>
#include <cctype>
#include <cmath>
#include <limits>

#include "comm/ByteOrder.h"
#include "motor/MotorValueRange.h"
#include "settings/SettingText.h"
#include "platform/Formatting.h"

namespace {

const DiagnosisRow kThresholdRows[] = {
    {"Input thr.", 284, false, true},
    {"Freq thr.", 286, false, true},
    {"Mag thr.", 288, false, true},
    {"Motor Nominal Voltage", 290, false, true},
    {"Motor Nominal Current", 292, false, true},
    {"Mesh pf tolerance", 294, false, true},
    {"Mesh gain tolerance", 296, false, true},
    {"conncection type (star/delta)", 298, true, true},
    {"V balance thr.", 300, false, true},
    {"I balance thr.", 302, false, true},
    {"Voltage range", 304, false, true},
    {"Max current limit", 306, false, true},
    {"Low voltage level", 308, false, true},
    {"Low current level", 310, false, true},
    {"initial variance", 312, false, true},
    {"threshold", 314, false, true},
    {"default cluster size", 316, true, true},
};

const DiagnosisRow kSignalRows[] = {
    {"Window length", 318, true, false},
    {"Signal select", 320, true, false},
    {"Calculate harmonics", 322, true, false},
    {"PSD init. tolerance", 324, false, false},
    {"PSD threshold", 326, false, false},
    {"Residual thr.", 328, false, false},
    {"Update iterations", 330, true, false},
    {"Local lockout", 332, true, false},
    {"Nominal frequency", 334, false, false},
    {"Nominal freq. thr.", 336, false, false},
    {"Learn iterations", 338, true, false},
    {"Improve iterations", 340, true, false},
    {"Update iterations", 342, true, false},
    {"Subsampling index", 344, true, false},
    {"Min ss time", 346, true, false},
    {"Vb thr.", 348, false, false},
    {"V range thr.", 350, false, false},
};

const DiagnosisRow kLoadSensorRows[] = {
    {"Load thr.", 352, false, false},
    {"Line thr. high", 354, false, false},
    {"Line thr. low", 356, false, false},
    {"windowbackmultiplier", 358, true, false},
    {"windowreleasemultiplier", 360, true, false},
    {"winfreqlongmultiplier", 362, true, false},
    {"Newthresh[0]", 364, false, false},
    {"Newthresh[1]", 366, false, false},
    {"Newthresh[2]", 368, false, false},
    {"Newthresh[3]", 370, false, false},
    {"Load thr.", 372, false, false},
    {"Motor RPM", 374, true, false},
    {"sensor_calibration[0]", 376, false, false},
    {"sensor_calibration[1]", 378, false, false},
    {"sensor_calibration[2]", 380, false, false},
    {"sensor_calibration[3]", 382, false, false},
    {"sensor_calibration[4]", 384, false, false},
    {"sensor_calibration[5]", 386, false, false},
};

const DiagnosisRow kSummaryRows[] = {
    {"Motor Nominal Voltage", 290, false, true},
    {"Motor Nominal Current", 292, false, true},
    {"Motor RPM", 374, true, false},
    {"Nominal frequency", 334, false, false},
    {"Learn iteration", 338, true, false},
    {"Improve iteration", 340, true, false},
    {"Update iteration", 342, true, false},
    {"conncection type (star/delta)", 298, true, true},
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

float DiagnosisValue(const MotorDiagnosticSettingRecord& record, int reg) {
    const int index = (reg - 284) / 2;
    if (reg < 284 || index >= MOTOR_DIAGNOSTIC_PARAMETERS) return 0.0f;
    return record.parameters[index];
}

int32_t TruncateToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

std::string DiagnosisValueText(const MotorDiagnosticSettingRecord& record, const DiagnosisRow& row) {
    const float value = DiagnosisValue(record, row.reg);
    if (row.integer) return orvi::IntText(TruncateToInt(value));
    return orvi::FormatFixed(value, 3);
}

std::string DiagnosisTextError(const DiagnosisRow& row, std::string_view text) {
    const motor::ValueRange range = row.integer ? motor::ValueRange::Whole(INT32_MIN, INT32_MAX)
                                                : motor::ValueRange::Single();
    return motor::RangeError(row.label, "", range, text);
}

float DiagnosisValueFromText(const DiagnosisRow& row, std::string_view text) {
    if (!DiagnosisTextError(row, text).empty()) return 0.0f;
    if (row.integer) return static_cast<float>(orvi::ParseIntText(text));
    return static_cast<float>(orvi::ParseRealText(text));
}

std::array<uint16_t, 2> FloatRegisters(float value) {
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    return {static_cast<uint16_t>(bits >> 16), static_cast<uint16_t>(bits & 0xFFFF)};
}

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
        const std::array<uint16_t, 2> pair = FloatRegisters(reals[i]);
        regs[2 * i] = pair[0];
        regs[2 * i + 1] = pair[1];
    }
    const uint32_t connection = static_cast<uint32_t>(values.connection);
    regs[12] = static_cast<uint16_t>(connection >> 16);
    regs[13] = static_cast<uint16_t>(connection & 0xFFFF);
    return regs;
}

orvi::SettingRequest CommissioningWriteRequest(const uint16_t* wire) {
    return {CMD_WRITE_MULTI, 270, 14, EVT_CONTROL, 0, wire};
}

namespace {
std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}
}  // namespace

int FindChoiceIndex(std::string_view text, std::span<const char* const> list) {
    const std::string wanted = Upper(text);
    for (size_t i = 0; i < list.size(); ++i)
        if (Upper(list[i]) == wanted) return static_cast<int>(i);
    return 0;
}

const char* ChoiceText(std::span<const char* const> list, int index) {
    if (list.empty()) return "";
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return list[0];
    return list[static_cast<size_t>(index)];
}

std::string AddressText(uint16_t first, uint16_t second) {
    return MotorIpText((static_cast<uint32_t>(first) << 16) | second);
}

std::array<uint16_t, 2> AddressRegisters(std::string_view text) {
    const orvi::IPv4Octets o = orvi::ParseIPv4Text(text, orvi::MissingOctet::RepeatRest);
    return MotorIpRegisters(MotorIpv4{o.octet[0], o.octet[1], o.octet[2], o.octet[3]});
}

std::string DomainNameText(std::span<const uint16_t, DOMAIN_NAME_REGISTERS> regs) {
    std::string name;
    for (uint16_t reg : regs) {
        for (char c : {static_cast<char>(reg & 0xFF), static_cast<char>(reg >> 8)}) {
            if (c == '\0') return name;
            name.push_back(c);
        }
    }
    return name;
}

bool EncodeDomainName(std::string_view text, std::span<uint16_t, DOMAIN_NAME_REGISTERS> regs) {
    const std::string_view name = orvi::TrimTrailingBlanks(text);
    if (name.size() > DOMAIN_NAME_REGISTERS * 2) return false;
    for (int i = 0; i < DOMAIN_NAME_REGISTERS; ++i) {
        const size_t lo = static_cast<size_t>(2 * i), hi = lo + 1;
        const uint8_t l = lo < name.size() ? static_cast<uint8_t>(name[lo]) : 0;
        const uint8_t h = hi < name.size() ? static_cast<uint8_t>(name[hi]) : 0;
        regs[static_cast<size_t>(i)] = static_cast<uint16_t>(l | (h << 8));
    }
    return true;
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
