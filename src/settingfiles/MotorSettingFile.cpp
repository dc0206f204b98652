#include "settingfiles/MotorSettingFile.h"

#include "platform/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "comm/Defs.h"
#include "comm/DeviceState.h"
#include "comm/KnownRegisters.h"
#include "motor/MotorSettingRecords.h"
#include "motor/MotorSetupRows.h"
#include "motor/ProtectionRows.h"
#include "settingfiles/MeterSettingFiles.h"
#include "records/SettingText.h"
#include "platform/Formatting.h"

namespace {

enum class Kind {
    Choice,     // u16 index into a list
    Float,      // "%.1f" float
    Class,      // u16, 0 when above 30
    U16,        // "%d"
    AutoReset,  // i32 thousandths
    Bit73,      // bit of register 73
    Bit94,      // bit of register 94 (bits 3-15 cleared on reading)
    Duration,   // u16 thousandths, written in tenths
    Tenths,     // u16 / 10
    I32,        // "%d" 32-bit
    Zero,       // always 0.0, ignored
};

enum class List { None, Frequency, Tcc, ResetType, Enable };

struct ProtLine {
    const char* key;
    Kind kind;
    int reg;    // first register
    int bit = 0;
    List list = List::None;
};

const ProtLine kProtLines[36] = {
    {"Frequency", Kind::Choice, 69, 0, List::Frequency},
    {"TCC", Kind::Choice, 72, 0, List::Tcc},
    {"CT ratio", Kind::Float, 70},
    {"Class", Kind::Class, 99},
    {"Time to Run", Kind::U16, 92},
    {"Reset Type", Kind::Choice, 93, 0, List::ResetType},
    {"Restart Limit", Kind::U16, 95},
    {"AutoResetTime", Kind::AutoReset, 100},
    {"Fail Safe", Kind::Bit73, 73, 0},
    {"Current Reverse Phase", Kind::Bit73, 73, 1},
    {"Voltage Reverse Phase", Kind::Bit73, 73, 2},
    {"AlerMode #1", Kind::Bit94, 94, 0},
    {"AlerMode #2", Kind::Bit94, 94, 1},
    {"AlerMode #3", Kind::Bit94, 94, 2},
    {"OverCurrent Threshold", Kind::Float, 102},
    {"OverCurrent Duration", Kind::Duration, 82},
    {"UnderCurrent", Kind::Bit73, 73, 5},
    {"UnderCurrent Threshold", Kind::Float, 104},
    {"UnderCurrent Duration", Kind::Duration, 84},
    {"Stall", Kind::Bit73, 73, 6},
    {"Stall Threshold", Kind::Tenths, 97},
    {"Stall Duration", Kind::Duration, 86},
    {"Jam", Kind::Bit73, 73, 7},
    {"Jam Threshold", Kind::Tenths, 98},
    {"Jam Duration", Kind::Duration, 85},
    {"GroundFault", Kind::Bit73, 73, 8},
    {"GroundFault Threshold", Kind::I32, 106},
    {"GroundFault Duration", Kind::Zero, 0},
    {"GroundFault Delay Time", Kind::Zero, 0},
    {"Unbalance Threshold", Kind::U16, 96},
    {"Unbalance Duration", Kind::Duration, 87},
    {"Current Phase Loss", Kind::Bit73, 73, 3},
    {"Current Phase Loss Duration", Kind::Duration, 88},
    {"Voltage PhaseLoss", Kind::Bit73, 73, 4},
    {"Voltage PhaseLoss Duration", Kind::Duration, 89},
    {"Delay Time", Kind::Duration, 83},
};

constexpr int kFirstDiagnosticLine = 36;
constexpr int kFirstComLine = 88;

const std::vector<std::string>& ListOf(const MotorSettingLists& lists, List list) {
    static const std::vector<std::string> none;
    switch (list) {
    case List::Frequency: return lists.frequency;
    case List::Tcc: return lists.tcc;
    case List::ResetType: return lists.resetType;
    case List::Enable: return lists.enable;
    case List::None: break;
    }
    return none;
}

std::string Entry(const std::vector<std::string>& list, int index) {
    if (list.empty()) return {};
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return list[0];
    return list[static_cast<size_t>(index)];
}

// The image blocks as flat register arrays, indexed by register number.
struct Image {
    MotorProtectionSettingBlock prot;
    MotorComSettingBlock com;
    MotorDiagnosticSettingBlock diag;

    uint16_t& Prot(int reg) { return prot[static_cast<size_t>(reg - REG_MOTOR_PROTECTION)]; }
    uint16_t& Com(int reg) { return com[static_cast<size_t>(reg - REG_MOTOR_COM)]; }
    uint32_t Prot32(int reg) { return (static_cast<uint32_t>(Prot(reg)) << 16) | Prot(reg + 1); }
    void SetProt32(int reg, uint32_t v) {
        Prot(reg) = static_cast<uint16_t>(v >> 16);
        Prot(reg + 1) = static_cast<uint16_t>(v & 0xFFFF);
    }
};

// The three blocks of the device, each passed once through its record so that a
// float pair that decodes as NaN comes back as two zero registers.
Image Load(int device) {
    Image image;
    image.prot = SwapMotorProtectionSettingRecord(ReadMotorProtectionSetting(device));
    image.com = SwapMotorComSettingRecord(ReadMotorComSetting(device));
    image.diag = SwapMotorDiagnosticSettingRecord(ReadMotorDiagnosticSetting(device));
    return image;
}

float ProtFloat(const Image& image, int reg) {
    const MotorProtectionSettingRecord rec = SwapMotorProtectionSettingRecord(image.prot);
    switch (reg) {
    case 70: return rec.ctRatio;
    case 102: return rec.overCurrentThreshold;
    case 104: return rec.underCurrentThreshold;
    default: return 0.0f;
    }
}

bool IntegerParameter(int k) {
    for (DiagGrid grid : {DiagGrid::Thresholds, DiagGrid::Signal, DiagGrid::LoadSensor})
        for (const DiagnosisRow& row : DiagnosisRows(grid))
            if ((row.reg - 284) / 2 == k) return row.integer;
    return false;
}

std::string Tenths1(double value) { return orvi::FormatFixed(value, 1); }

std::string ProtValueText(const ProtLine& line, Image& image, const MotorSettingLists& lists) {
    switch (line.kind) {
    case Kind::Choice: return Entry(ListOf(lists, line.list), image.Prot(line.reg));
    case Kind::Float: return Tenths1(ProtFloat(image, line.reg));
    case Kind::Class: return orvi::IntText(image.Prot(line.reg) > 30 ? 0 : image.Prot(line.reg));
    case Kind::U16: return orvi::IntText(image.Prot(line.reg));
    case Kind::AutoReset: return Tenths1(static_cast<int32_t>(image.Prot32(line.reg)) / 100 / 10.0);
    case Kind::Bit73:
    case Kind::Bit94: return Entry(lists.enable, (image.Prot(line.reg) >> line.bit) & 1);
    case Kind::Duration: return Tenths1(image.Prot(line.reg) / 100 / 10.0);
    case Kind::Tenths: return Tenths1(image.Prot(line.reg) / 10.0);
    case Kind::I32: return orvi::IntText(static_cast<int32_t>(image.Prot32(line.reg)));
    case Kind::Zero: return "0.0";
    }
    return {};
}

void SetProtFloat(Image& image, int reg, float value) {
    MotorProtectionSettingRecord rec = SwapMotorProtectionSettingRecord(image.prot);
    switch (reg) {
    case 70: rec.ctRatio = value; break;
    case 102: rec.overCurrentThreshold = value; break;
    case 104: rec.underCurrentThreshold = value; break;
    default: return;
    }
    image.prot = SwapMotorProtectionSettingRecord(rec);
}

void ApplyProt(const ProtLine& line, std::string_view value, Image& image, const MotorSettingLists& lists) {
    switch (line.kind) {
    case Kind::Choice:
        image.Prot(line.reg) = static_cast<uint16_t>(FindOptionIndex(value, ListOf(lists, line.list)));
        break;
    case Kind::Float: SetProtFloat(image, line.reg, static_cast<float>(orvi::ParseRealText(value))); break;
    case Kind::Class: {
        const auto v = static_cast<uint16_t>(orvi::ParseIntText(value));
        image.Prot(line.reg) = v > 30 ? 0 : v;
        break;
    }
    case Kind::U16: image.Prot(line.reg) = static_cast<uint16_t>(orvi::ParseIntText(value)); break;
    case Kind::AutoReset:
        image.SetProt32(line.reg, static_cast<uint32_t>(TruncateToInt(orvi::ParseRealText(value) * 1000.0)));
        break;
    case Kind::Bit73: {
        const uint16_t mask = static_cast<uint16_t>(1u << line.bit);
        const bool on = FindOptionIndex(value, lists.enable) > 0;
        image.Prot(line.reg) = static_cast<uint16_t>((image.Prot(line.reg) & ~mask) | (on ? mask : 0));
        break;
    }
    case Kind::Bit94: {
        const uint16_t mask = static_cast<uint16_t>(1u << line.bit);
        const bool on = FindOptionIndex(value, lists.enable) > 0;
        image.Prot(line.reg) = static_cast<uint16_t>((image.Prot(line.reg) & 0x7 & ~mask) | (on ? mask : 0));
        break;
    }
    case Kind::Duration: {
        const auto tenths = static_cast<uint16_t>(TruncateToInt(orvi::ParseRealText(value) * 10.0));
        image.Prot(line.reg) = static_cast<uint16_t>(tenths * 100u);
        break;
    }
    case Kind::Tenths:
        image.Prot(line.reg) = static_cast<uint16_t>(TruncateToInt(orvi::ParseRealText(value) * 10.0));
        break;
    case Kind::I32: image.SetProt32(line.reg, static_cast<uint32_t>(orvi::ParseIntText(value))); break;
    case Kind::Zero: break;
    }
}

constexpr int kComRegs[3] = {126, 128, 130};
const char* const kComAddressKeys[3] = {"ethernet_IP", "ethernet_Subnet", "ethernet_Gateway"};

// Takes the next part of a line (or an address) as the reader splits it.
std::string_view NextPart(std::string_view& rest, char separator) {
    const size_t at = rest.find(separator);
    if (at == std::string_view::npos) return rest;  // the rest stays for the next part
    std::string_view part = rest.substr(0, at);
    rest.remove_prefix(at + 1);
    return part;
}

std::string_view ValueOf(std::string_view line) {
    std::string_view rest = line;
    std::string_view part;
    for (int i = 0; i < 3; ++i) part = NextPart(rest, ',');
    return part;
}

void ApplyLine(int number, std::string_view value, Image& image, MotorDiagnosticSettingRecord& diag,
               const MotorSettingLists& lists) {
    if (number < kFirstDiagnosticLine) {
        ApplyProt(kProtLines[number], value, image, lists);
    } else if (number < kFirstComLine) {
        const int k = number - kFirstDiagnosticLine;
        diag.parameters[k] = IntegerParameter(k) ? static_cast<float>(orvi::ParseIntText(value))
                                                 : static_cast<float>(orvi::ParseRealText(value));
    } else if (number == 88) {
        image.Com(118) = static_cast<uint16_t>(orvi::ParseIntText(value));
    } else if (number == 89) {
        image.Com(120) = static_cast<uint16_t>(FindOptionIndex(value, lists.baudrate));
    } else if (number == 90) {
        image.Com(122) = static_cast<uint16_t>(orvi::ParseIntText(value));
    } else if (number < MOTOR_SETTING_FILE_LINES) {
        std::string_view rest = value;
        uint8_t octet[4];
        for (uint8_t& o : octet) o = static_cast<uint8_t>(orvi::ParseIntText(NextPart(rest, '.')));
        const std::array<uint16_t, 2> regs = MotorIpRegisters(MotorIpv4{octet[0], octet[1], octet[2], octet[3]});
        const int reg = kComRegs[number - 91];
        image.Com(reg) = regs[0];
        image.Com(reg + 1) = regs[1];
    }
}

}  // namespace

int FindOptionIndex(std::string_view text, const std::vector<std::string>& list) {
    auto upper = [](std::string_view s) {
        std::string out(s);
        for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return out;
    };
    const std::string wanted = upper(text);
    for (size_t i = 0; i < list.size(); ++i)
        if (upper(list[i]) == wanted) return static_cast<int>(i);
    return 0;
}

std::string MotorSettingFileText(int device, const MotorSettingLists& lists) {
    device = ClampDeviceIndex(device);
    Image image = Load(device);
    const MotorDiagnosticSettingRecord diag = SwapMotorDiagnosticSettingRecord(image.diag);
    std::string text;
    auto line = [&text](const char* group, const std::string& key, const std::string& value) {
        text += group;
        text += ',';
        text += key;
        text += ',';
        text += value;
        text += "\r\n";
    };
    for (const ProtLine& p : kProtLines) line("Protection", p.key, ProtValueText(p, image, lists));
    for (int k = 0; k < MOTOR_DIAGNOSTIC_PARAMETERS; ++k) {
        const float v = diag.parameters[k];
        line("Diagnostic", MotorDiagnosticParameterName(k),
             IntegerParameter(k) ? orvi::IntText(TruncateToInt(v)) : Tenths1(v));
    }
    line("com setting", "Modbus 485_ID", orvi::IntText(image.Com(118)));
    line("com setting", "Modbus 485_Baudrate", Entry(lists.baudrate, image.Com(120)));
    line("com setting", "Modbus TCP_ID", orvi::IntText(image.Com(122)));
    for (int i = 0; i < 3; ++i)
        line("com setting", kComAddressKeys[i], AddressText(image.Com(kComRegs[i]), image.Com(kComRegs[i] + 1)));
    return text;
}

namespace {

// The lines of a setting file applied over the three blocks.
Image ApplyText(Image image, std::string_view text, const MotorSettingLists& lists) {
    MotorDiagnosticSettingRecord diag = SwapMotorDiagnosticSettingRecord(image.diag);
    int number = 0;
    while (!text.empty() && number < MOTOR_SETTING_FILE_MAX_LINES) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        ApplyLine(number, ValueOf(line), image, diag, lists);
        ++number;
    }
    image.diag = SwapMotorDiagnosticSettingRecord(diag);
    // Once more through the records, so that the stored blocks are what the converters give.
    image.prot = SwapMotorProtectionSettingRecord(SwapMotorProtectionSettingRecord(image.prot));
    image.com = SwapMotorComSettingRecord(SwapMotorComSettingRecord(image.com));
    return image;
}

Image FilledImage(uint16_t word) {
    Image image;
    image.prot.fill(word);
    image.com.fill(word);
    image.diag.fill(word);
    return image;
}

// The registers the file sets whatever the device held count as known: applied over
// two different images they come out the same. The others keep what they were.
template <size_t N>
void MarkCarried(int device, int first, const std::array<uint16_t, N>& a, const std::array<uint16_t, N>& b) {
    for (size_t k = 0; k < N; ++k)
        if (a[k] == b[k]) MarkRegistersLoaded(device, first + static_cast<int>(k), 1);
}

}  // namespace

void LoadMotorSettingText(int device, std::string_view text, const MotorSettingLists& lists) {
    device = ClampDeviceIndex(device);
    const Image image = ApplyText(Load(device), text, lists);
    const Image a = ApplyText(FilledImage(0x5A5A), text, lists);
    const Image b = ApplyText(FilledImage(0xA5A5), text, lists);
    StoreRegisters(device, REG_MOTOR_PROTECTION, image.prot.data(), MOTOR_PROTECTION_REGISTERS);
    StoreRegisters(device, REG_MOTOR_DIAGNOSTIC, image.diag.data(), MOTOR_DIAGNOSTIC_REGISTERS);
    StoreRegisters(device, REG_MOTOR_COM, image.com.data(), MOTOR_COM_REGISTERS);
    MarkCarried(device, REG_MOTOR_PROTECTION, a.prot, b.prot);
    MarkCarried(device, REG_MOTOR_DIAGNOSTIC, a.diag, b.diag);
    MarkCarried(device, REG_MOTOR_COM, a.com, b.com);
    for (int tag : {PROTECTION_TAG, DIAGNOSIS_TAG, COM_SETTING_TAG})
        g_nTagState[device][tag].store(3, std::memory_order_relaxed);
}

bool WriteMotorSettingFile(const std::string& path, int device, const MotorSettingLists& lists) {
    std::error_code ec;
    if (path.empty() || std::filesystem::is_directory(path, ec)) return false;
    return orvi::ReplaceFileContents(path, MotorSettingFileText(device, lists));
}

bool ReadMotorSettingFile(const std::string& path, int device, const MotorSettingLists& lists) {
    // A missing file, and one that is there but cannot be read whole, change nothing.
    const orvi::FileReadResult file = orvi::ReadWholeFile(path, orvi::MAX_SETTING_FILE_BYTES);
    if (file.status != orvi::FileReadResult::Status::Read) return false;
    LoadMotorSettingText(device, file.text, lists);
    return true;
}
