/*
 * Turns the raw event registers of a motor monitor into records, and codes and times into text.
 * CopyMotorEventBlock takes one copy of the registers and hands it to DecodeMotorEventBlock, which
 * runs the same ring decoder over both logs. The decoder keeps the slots in storage order, empty
 * ones included; bringing them into display order is left to EventSlotsTopDown, which starts at
 * the index EffectiveRingIndex gives.
 */
#include "motor/MotorEventBlock.h"

#include <cstdio>
#include <ctime>

#include "comm/ByteOrder.h"
#include "comm/DeviceState.h"

namespace {

// The high word is widened before the shift so that no bit is lost: the words 1 and 2 give 65536 +
// 2 = 65538.
uint32_t U32(const MotorEventRegisters& r, int offset) {
    return (static_cast<uint32_t>(r[static_cast<size_t>(offset)]) << 16) | r[static_cast<size_t>(offset + 1)];
}

float F32(const MotorEventRegisters& r, int offset) {
    return SwapWordsToFloat(r[static_cast<size_t>(offset)], r[static_cast<size_t>(offset + 1)]);
}

}  // namespace

const std::array<const char*, PROTECTION_EVENT_NAME_COUNT> ProtectionEventNames{
    "Over Current",     "Stall",            "Under Current",    "Jam",              "Unbalance",
    "Reverse Phase(I)", "Reverse Phase(V)", "Ground Fault",     "Phase Loss A(I)",  "Phase Loss B(I)",
    "Phase Loss C(I)",  "Phase Loss A(V)",  "Phase Loss B(V)",  "Phase Loss C(V)",  "TCC Inverse",
};

const std::array<const char*, DIAGNOSTIC_CODE_NAME_COUNT> DiagnosticCodeNames{
    "STS_Busy",          "STS_In Check",       "MOT_NoData",         "MOT_OK",
    "MOT_Watch Line",    "MOT_Watch Load",     "MOT_Electrical Fault", "MOT_Mechanical Fault",
    "MOD_Idle",          "MOD_Check",          "MOD_Learn",          "MOD_Improve",
    "MOD_Monitor",       "MOD_Update",         "NEED_Cali",          "Need_Commi",
    "ERR_NONE",          "ERR_Memalloc",       "ERR_Unexpected",     "ERR_Zero_division",
    "ERR_Flash_write",   "ERR_Illegal_sqrt",   "ERR_Initialisation", "ERR_No_data",
    "ERR_DataCQ",        "ERR_Parameter",      "ERR_Flash_fail",     "ERR_Cluster_update",
    "ERR_Recovery",      "ERR_Stability",      "ERR_Voltage_range",  "WARN_None",
    "WARN_Freq_range",   "WARN_Residual",      "WARN_Datalength",    "WARN_Phase Ordering",
    "WARN_Unstable_system", "ALM_None",        "ALM_Vbalance",       "ALM_IBalance",
    "ALM_V0_RMS_HIGH",   "ALM_V1_RMS_HIGH",    "ALM_V2_RMS_HIGH",    "ALM_V0_RMS_LOW",
    "ALM_V1_RMS_LOW",    "ALM_V2_RMS_LOW",     "ALM_I0_RMS_HIGH",    "ALM_I1_RMS_HIGH",
    "ALM_I2_RMS_HIGH",   "ALM_MNot_running",   "ALM_MCon_fault",     "ALM_Line_fault",
    "ALM_Power_fault",   "ALM_Unstable_line",  "ALM_Gen_alarm",      "ALM_Phase_order",
    "ALM_Phase_error",   "ALM_Phase_angle",    "ALM_Cur_phase_err",  "ALM_DataCQ_err",
    "ALM_Range_error",   "ALM_Freq_range",     "ALM_Freq_tol",       "ALM_Noisy_data",
};

namespace {

// The slots of a ring from register offset first, stride registers each: the time
// and the code of every slot, then what more reads of it.
template <class Event, size_t N, class More>
void DecodeRing(std::array<Event, N>& ring, const MotorEventRegisters& regs, int first, int stride, More more) {
    // Offsets count from the start of the block, not from register 0. The last protection slot
    // starts at 2 + 12 * 7 = 86 and ends at 97, just before the diagnostic index at 98; the last
    // diagnostic slot starts at 100 + 4 * 29 = 216 and ends at 219, the last register of the
    // block.
    for (size_t i = 0; i < N; ++i) {
        const int o = first + stride * static_cast<int>(i);
        ring[i].dwTime = U32(regs, o);
        ring[i].dwCode = U32(regs, o + 2);
        more(ring[i], o);
    }
}

}  // namespace

MotorEventBlock DecodeMotorEventBlock(const MotorEventRegisters& regs) {
    MotorEventBlock b;
    b.wProtectionIndex = regs[0];
    b.wProtectionMark = regs[1];
    DecodeRing(b.ProtectionEvents, regs, 2, 12, [&regs](ProtectionEventRecord& e, int o) {
        e.fCurrentR = F32(regs, o + 4);
        e.fCurrentS = F32(regs, o + 6);
        e.fCurrentT = F32(regs, o + 8);
        e.fCurrentG = F32(regs, o + 10);
    });
    b.wDiagnosticIndex = regs[98];
    b.wDiagnosticMark = regs[99];
    // Time and code already fill the four registers of a diagnostic slot, so there is nothing more
    // to read.
    DecodeRing(b.DiagnosticEvents, regs, 100, 4, [](DiagnosticEventRecord&, int) {});
    return b;
}

MotorEventBlock CopyMotorEventBlock(int device) {
    // Both rings and their indexes are decoded from the same copy, so a later register update
    // cannot change one part of the result and not another.
    return DecodeMotorEventBlock(CopyBlock<MOTOR_EVENT_REGISTERS>(device, REG_MOTOR_EVENTS));
}

const char* ProtectionEventName(uint32_t code) {
    // The code is unsigned, so this one comparison covers the whole range: 14 gives "TCC Inverse",
    // 15 gives "Type Error".
    return code < ProtectionEventNames.size() ? ProtectionEventNames[code] : "Type Error";
}

const char* DiagnosticCodeName(uint32_t code) {
    return code < DiagnosticCodeNames.size() ? DiagnosticCodeNames[code] : "Type Error";
}

std::string FormatEventTime(uint32_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    // gmtime_r applies no local time zone and writes into the caller's tm, not a shared one. 86400
    // gives "1970-01-02 00:00:00".
    gmtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

// Negative values are turned away before the remainder is taken, since % would keep their sign.
// For a ring of 8, index 3 stays 3, while 8, 9 and -1 all give 0.
int EffectiveRingIndex(int index, int ringSize) { return (index < 0 || index > ringSize) ? 0 : index % ringSize; }
