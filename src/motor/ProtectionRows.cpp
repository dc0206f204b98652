/*
 * Describes the rows of the two protection grids as data and moves values between text, register
 * blocks and requests. A row knows its field and which of two blocks it belongs to, the protection
 * block or the individual-ratio block. Text is made from a block by ProtectionValueText and stored
 * back by ApplyProtectionText, which checks it first. For sending, ProtectionWireWords byte-swaps
 * the blocks into a ProtectionWire, and ProtectionWriteRequests points into that. Overloads taking
 * records convert them to blocks and call the block versions.
 */
#include "motor/ProtectionRows.h"

#include "comm/ByteOrder.h"
#include "motor/MotorValueRange.h"

namespace {

using orvi::SettingField;
using orvi::SettingKind;

const orvi::ChoiceList kFreq{kMotorFrequencyTexts};
const orvi::ChoiceList kTcc{kMotorTccCurveTexts};
const orvi::ChoiceList kReset{kMotorResetTypeTexts};
// IsEnableRow recognises on/off rows by the address of this very object, so they must point here
// and not to an equal list.
const orvi::ChoiceList kEnable{kMotorEnableTexts};

// P and R turn register numbers into offsets within a block. A row made with R must also have
// ratio set, otherwise BlockOf would apply its offset to the protection block.
constexpr int P(int reg) { return reg - REG_MOTOR_PROTECTION; }
constexpr int R(int reg) { return reg - REG_MOTOR_INDIVIDUAL_RATIO; }

ProtectionRow Row(const char* name, const char* unit, SettingField field) {
    // The builders below pass nullptr as the label, and it is filled in here, so row and field
    // carry the same name.
    field.label = name;
    return {name, unit, field};
}
ProtectionRow Choice(const char* name, int reg, const orvi::ChoiceList& list) {
    return Row(name, "", {nullptr, P(reg), SettingKind::Choice, &list});
}
ProtectionRow Real(const char* name, const char* unit, int reg, int decimals) {
    return Row(name, unit, {nullptr, P(reg), SettingKind::FloatHigh, nullptr, 1, decimals});
}
ProtectionRow Whole(const char* name, const char* unit, int reg) {
    return Row(name, unit, {nullptr, P(reg), SettingKind::Integer16});
}
ProtectionRow Scaled(const char* name, const char* unit, int reg, int scale, int decimals) {
    // The register holds the value times scale: with scale 10, a threshold of 1.5 is stored as 15.
    return Row(name, unit, {nullptr, P(reg), SettingKind::Scaled16, nullptr, scale, decimals});
}
// A switch: one bit of register 73, or of register 94, of which a write keeps bits 0-2 only.
ProtectionRow Switch(const char* name, int reg, int bit) {
    // The mask is 1 << bit, so bit 9 is 0x0200. Bits 0 to 10 of register 73 are spread over both
    // grids, so a row may change only its own bit.
    return Row(name, "", {nullptr, P(reg), SettingKind::Bit, &kEnable, 1 << bit, 0, 0, reg == 94 ? 0x0007 : 0});
}
// A time in tenths and in thousandths of a second, both written; shown "%.1f".
ProtectionRow Duration(const char* name, const char* unit, int tenthsReg, int thousandthsReg) {
    // The main field is the register in thousandths, with the one in tenths as its mirror.
    // row.tenths is the same pair the other way round, for when the tenths register is the one to
    // read. For registers 76 and 82, a time of 2.5 s is 25 in 76 and 2500 in 82.
    ProtectionRow row = Row(name, unit, {nullptr, P(thousandthsReg), SettingKind::Duration, nullptr, 1000, 1});
    row.field.mirror = P(tenthsReg);
    row.field.mirrorScale = 10;
    row.tenths = {name, P(tenthsReg), SettingKind::Duration, nullptr, 10, 1};
    row.tenths.mirror = P(thousandthsReg);
    row.tenths.mirrorScale = 1000;
    return row;
}
ProtectionRow RatioSwitch(const char* name, int reg) {
    ProtectionRow row = Row(name, "", {nullptr, R(reg), SettingKind::Choice, &kEnable});
    // Sends BlockOf to the ratio block, to which the R offset belongs.
    row.ratio = true;
    return row;
}
ProtectionRow RatioReal(const char* name, int reg) {
    ProtectionRow row = Row(name, "", {nullptr, R(reg), SettingKind::FloatHigh, nullptr, 1, 2});
    row.ratio = true;
    return row;
}

// Grid row n is element n - 1, so the order here is the order on screen.
const ProtectionRow kBasicRows[PROTECTION_GRID_ROWS - 1] = {
    Choice("Frequency", 69, kFreq),
    Choice("TCC", 72, kTcc),
    Real("CT ratio", "", 70, 2),
    Real("PT ratio", "", 74, 1),
    Row("Class", "", {nullptr, P(99), SettingKind::Bounded16, nullptr, 1, 0, 0, 30}),
    Whole("Time to Run", "Hour   ", 92),
    Choice("Reset Type", 93, kReset),
    Whole("Restart Limit", "", 95),
    Row("AutoResetTime", "sec", {nullptr, P(100), SettingKind::Signed32High, nullptr, 1000, 1}),
    Switch("Fail Safe", 73, 0),
    Switch("Current Reverse Phase", 73, 1),
    Switch("Voltage Reverse Phase", 73, 2),
    Switch("AlerMode #1", 94, 0),
    Switch("AlerMode #2", 94, 1),
    Switch("AlerMode #3", 94, 2),
    Whole("Min Opr Voltage", "", 112),
    Scaled("Min Opr Current", "", 113, 100, 2),
    RatioSwitch("Use Individual PT", 418),
    RatioReal("PT Ratio(R)", 420),
    RatioReal("PT Ratio(S)", 422),
    RatioReal("PT Ratio(T)", 424),
    RatioSwitch("Use Individual CT", 419),
    RatioReal("CT Ratio(R)", 426),
    RatioReal("CT Ratio(S)", 428),
    RatioReal("CT Ratio(T)", 430),
};

// Same indexing as the basic table. ProtectDependants and its lists refer to these rows by number,
// so inserting or moving a row means renumbering them: OverCurrent is row 1, and its threshold and
// duration are rows 2 and 3.
const ProtectionRow kProtectRows[PROTECTION_GRID_ROWS - 1] = {
    Switch("OverCurrent", 73, 9),
    Real("OverCurrent Threshold", "A", 102, 1),
    Duration("OverCurrent Duration", "sec         ", 76, 82),
    Switch("UnderCurrent", 73, 5),
    Real("UnderCurrent Threshold", "A", 104, 1),
    Duration("UnderCurrent Duration", "sec", 78, 84),
    Switch("Stall", 73, 6),
    Scaled("Stall Threshold", "xOC", 97, 10, 1),
    Duration("Stall Duration", "sec", 80, 86),
    Switch("Jam", 73, 7),
    Scaled("Jam Threshold", "xOC", 98, 10, 1),
    Duration("Jam Duration", "sec", 79, 85),
    Switch("GroundFault", 73, 8),
    Row("GroundFault Threshold", "mA", {nullptr, P(106), SettingKind::Signed32High}),
    Scaled("GroundFault Duration", "sec", 90, 1000, 3),
    Scaled("GroundFault Delay Time", "sec", 91, 1000, 3),
    Whole("GroundFault Alarm Threshold", "mA", 110),
    Switch("Unbalance", 73, 10),
    Whole("Unbalance Threshold", "%", 96),
    Duration("Unbalance Duration", "sec", 81, 87),
    Switch("Current Phase Loss", 73, 3),
    Duration("Current Phase Loss Duration", "sec", 108, 88),
    Switch("Voltage PhaseLoss", 73, 4),
    Duration("Voltage PhaseLoss Duration", "sec", 109, 89),
    Duration("Delay Time", "sec", 77, 83),
};

// The span views the caller's blocks, so ParseSetting writes straight into them. The const
// overload below serves formatting.
std::span<uint16_t> BlockOf(const ProtectionRow& row, ProtectionBlocks& blocks) {
    return row.ratio ? std::span<uint16_t>(blocks.ratio) : std::span<uint16_t>(blocks.prot);
}
std::span<const uint16_t> BlockOf(const ProtectionRow& row, const ProtectionBlocks& blocks) {
    return row.ratio ? std::span<const uint16_t>(blocks.ratio) : std::span<const uint16_t>(blocks.prot);
}

// These lists hold grid row numbers counted from 1, not indexes into kProtectRows.
const int kDependOver[] = {2, 3};
const int kDependUnder[] = {5, 6};
const int kDependStall[] = {8, 9};
const int kDependJam[] = {11, 12};
const int kDependGround[] = {14, 15, 16};
const int kDependUnbalance[] = {19, 20};
const int kDependCurrentLoss[] = {22};
const int kDependVoltageLoss[] = {24};

}  // namespace

const ProtectionRow* ProtectionRowAt(ProtectionGrid grid, int row) {
    // Row 0 and rows past the end have no entry; callers must be ready for nullptr.
    if (row < 1 || row >= PROTECTION_GRID_ROWS) return nullptr;
    return grid == ProtectionGrid::Basic ? &kBasicRows[row - 1] : &kProtectRows[row - 1];
}

// True for the bit switches as well as for the two "Use Individual" rows, which share the list.
bool IsEnableRow(const ProtectionRow& row) { return row.field.choices == &kEnable; }

// Gives one comparable number: 0x0116 is major 1, minor 22, and becomes 122. The request functions
// compare this number with FIRMWARE_INDIVIDUAL_RATIO.
int MotorFirmwareNumber(uint16_t reg59) { return (reg59 >> 8) * 100 + (reg59 & 0xFF); }

bool DurationsInTenths(uint16_t reg59) { return (reg59 >> 8) >= 1 && (reg59 & 0xFF) >= 22; }

ProtectionBlocks ProtectionBlocksOf(const MotorProtectionSettingRecord& prot, const IndividualRatioRecord& ratio) {
    // Here the swap functions turn records into registers; ApplyProtectionText for records uses
    // the same names for the way back.
    return {SwapMotorProtectionSettingRecord(prot), SwapIndividualRatioRecord(ratio)};
}

std::string ProtectionValueText(const ProtectionRow& row, const ProtectionBlocks& blocks, bool tenths) {
    // A negative tenths offset marks a row without a tenths form, so the flag has no effect on it.
    const bool fromTenths = tenths && row.tenths.offset >= 0;
    return orvi::FormatSetting(BlockOf(row, blocks), fromTenths ? row.tenths : row.field);
}

std::string ProtectionValueText(const ProtectionRow& row, const MotorProtectionSettingRecord& prot,
                                const IndividualRatioRecord& ratio, bool tenths) {
    return ProtectionValueText(row, ProtectionBlocksOf(prot, ratio), tenths);
}

const orvi::SettingField& ProtectionTypedField(const ProtectionRow& row, bool tenths) {
    // The same choice as in ProtectionValueText, so text is checked and stored through the field
    // it was shown from. The reference points into row and lives as long as it does.
    return tenths && row.tenths.offset >= 0 ? row.tenths : row.field;
}

std::string ProtectionTextError(const ProtectionRow& row, std::string_view text, bool tenths) {
    return motor::FieldRangeError(ProtectionTypedField(row, tenths), row.unit, text);
}

bool ApplyProtectionText(const ProtectionRow& row, std::string_view text, ProtectionBlocks& blocks,
                         std::string* error, bool tenths, std::vector<std::pair<int, int>>* typed) {
    // The check comes before anything is written: refused text leaves the blocks and the typed
    // list unchanged and is reported through error, which may be null.
    const std::string refused = ProtectionTextError(row, text, tenths);
    if (!refused.empty()) {
        if (error != nullptr) *error = refused;
        return false;
    }
    // Field offsets count from the start of their block; adding its first register gives register
    // numbers again for the typed list.
    const int first = row.ratio ? REG_MOTOR_INDIVIDUAL_RATIO : REG_MOTOR_PROTECTION;
    const SettingField& used = ProtectionTypedField(row, tenths);
    orvi::ParseSetting(BlockOf(row, blocks), used, text);
    if (typed != nullptr) {
        // Entries are pairs of first register and count, appended to what the list already holds.
        // For a duration the main register is listed first, and its mirror follows as a single
        // register if MirrorTakes accepts the text.
        typed->emplace_back(first + used.offset, used.Words());
        if (orvi::MirrorTakes(used, text)) typed->emplace_back(first + used.mirror, 1);
    }
    return true;
}

bool ApplyProtectionText(const ProtectionRow& row, std::string_view text, MotorProtectionSettingRecord& prot,
                         IndividualRatioRecord& ratio, std::string* error) {
    // Works on a copy of the registers, so refused text leaves both records as they were. After a
    // success both are rebuilt, whichever block the row belongs to.
    ProtectionBlocks blocks = ProtectionBlocksOf(prot, ratio);
    if (!ApplyProtectionText(row, text, blocks, error)) return false;
    prot = SwapMotorProtectionSettingRecord(blocks.prot);
    ratio = SwapIndividualRatioRecord(blocks.ratio);
    return true;
}

std::span<const int> ProtectDependants(int switchRow) {
    // The cases are the row numbers of the switches in kProtectRows. Any other row gives an empty
    // span, so callers can loop over the result without a check.
    switch (switchRow) {
    case 1: return kDependOver;
    case 4: return kDependUnder;
    case 7: return kDependStall;
    case 10: return kDependJam;
    case 13: return kDependGround;
    case 18: return kDependUnbalance;
    case 21: return kDependCurrentLoss;
    case 23: return kDependVoltageLoss;
    default: return {};
    }
}

std::vector<orvi::SettingRequest> ProtectionReadRequests(int firmwareNumber) {
    // The block's first register is left out: the read starts one later and is one shorter.
    // ProtectionWireWords and the write request use the same shift.
    std::vector<orvi::SettingRequest> out{{CMD_READ_HOLDING, REG_MOTOR_PROTECTION + 1,
                                           MOTOR_PROTECTION_REGISTERS - 1, EVT_NONE, PROTECTION_TAG}};
    // The ratio registers are requested only from firmware that has reached the required number,
    // and after the protection block.
    if (firmwareNumber >= FIRMWARE_INDIVIDUAL_RATIO) out.push_back(ProtectionRatioReadRequest());
    return out;
}

orvi::SettingRequest ProtectionRatioReadRequest() {
    return {CMD_READ_HOLDING, REG_MOTOR_INDIVIDUAL_RATIO, MOTOR_INDIVIDUAL_RATIO_REGISTERS, EVT_NONE,
            PROTECTION_RATIO_TAG};
}

ProtectionWire ProtectionWireWords(const ProtectionBlocks& blocks) {
    ProtectionWire wire;
    // Block element i goes to wire element i - 1, because element 0 is not sent. Without the shift
    // every value would land one register too high. The ratio block below is sent from its first
    // element.
    for (int i = 1; i < MOTOR_PROTECTION_REGISTERS; ++i)
        wire.protection[static_cast<size_t>(i - 1)] = SwapWord(blocks.prot[static_cast<size_t>(i)]);
    for (int i = 0; i < MOTOR_INDIVIDUAL_RATIO_REGISTERS; ++i)
        wire.ratio[static_cast<size_t>(i)] = SwapWord(blocks.ratio[static_cast<size_t>(i)]);
    return wire;
}

ProtectionWire ProtectionWireWords(const MotorProtectionSettingRecord& prot,
                                   const IndividualRatioRecord& ratio) {
    return ProtectionWireWords(ProtectionBlocksOf(prot, ratio));
}

std::vector<orvi::SettingRequest> ProtectionWriteRequests(const ProtectionWire& wire, int firmwareNumber,
                                                          bool withRatio) {
    // The requests point into wire, so it must outlive them; passing a temporary would leave them
    // dangling.
    std::vector<orvi::SettingRequest> out{{CMD_WRITE_MULTI, REG_MOTOR_PROTECTION + 1,
                                           MOTOR_PROTECTION_REGISTERS - 1, EVT_CONTROL, 0,
                                           wire.protection.data()}};
    // Both conditions are needed: the caller asks for the ratio block, and the firmware number
    // allows it.
    if (withRatio && firmwareNumber >= FIRMWARE_INDIVIDUAL_RATIO)
        out.push_back({CMD_WRITE_MULTI, REG_MOTOR_INDIVIDUAL_RATIO, MOTOR_INDIVIDUAL_RATIO_REGISTERS,
                       EVT_NONE, 0, wire.ratio.data()});
    return out;
}
