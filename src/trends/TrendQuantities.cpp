/*
 * Turns raw device registers into the texts and numbers that the live trend panels draw. Constant
 * tables give each quantity its item name, register block, offset and form; TrendQuantityText
 * checks the list index, the meter's own text function checks the feeder and copies the block, and
 * Format decodes the words at the offset. TrendTextValue then makes a number of that text. The
 * position in the item list is the key between TrendQuantityItems and TrendQuantityText, so both
 * must be called for the same meter.
 */
#include "trends/TrendQuantities.h"

#include <charconv>
#include <cstdint>

#include "comm/DeviceState.h"
#include "platform/Formatting.h"
#include "records/RecordConverters.h"

namespace orvi {

namespace {

// How a quantity is read from its block and shown.
enum class Form {
    LeakageTenths,     // bits 0-14 of a 3500/3512 leakage word (bit 15: its flag) / 10, "%.1f"
    U32Tenths,         // 32-bit unsigned / 10, "%.1f"
    U32Hundredths,     // 32-bit unsigned / 100, "%.2f"
    U32HundredthsOne,  // 32-bit unsigned / 100, "%.1f"
    S32,               // 32-bit signed, "%d"
    Float1,            // 3600 float, "%.1f"
    Float2,            // 3600 float, "%.2f"
    FloatInt,          // 3600 float truncated, "%d"
    LowU32Tenths,      // 3600 32-bit unsigned (low word first) / 10, "%.1f"
};

// Decides both the base register and the length of the copy; each meter's text function picks them
// for its own layout.
enum class Block { Measure, Energy };

struct Source {
    Block block;
    int offset;  // register offset in the block
    Form form;
};

struct Quantity3500 {
    const char* item;
    Source feeder;
};

struct Quantity3100 {
    const char* item;
    Source input;   // offsets from register 120 (Measure) or 8000 (Energy)
    Source feeder;
};

using B = Block;
using F = Form;

// The order here is the list order and the index that callers pass, and SOURCES_3600 follows it
// entry by entry, so add, move or remove an entry in both tables together. The phases lie 16
// registers apart: V1 at 16, V2 at 32, V3 at 48.
const Quantity3500 QUANTITIES_3500[] = {
    {"TOTAL:a leakage current", {B::Measure, 1, F::LeakageTenths}},
    {"TOTAL:current", {B::Measure, 2, F::U32Hundredths}},
    {"TOTAL:W", {B::Measure, 4, F::S32}},
    {"TOTAL:VAR", {B::Measure, 6, F::S32}},
    {"TOTAL:VA", {B::Measure, 8, F::S32}},
    {"V1", {B::Measure, 16, F::U32Hundredths}},
    {"I1", {B::Measure, 18, F::U32Hundredths}},
    {"W1", {B::Measure, 20, F::S32}},
    {"VAR1", {B::Measure, 22, F::S32}},
    {"VA1", {B::Measure, 24, F::S32}},
    {"V2", {B::Measure, 32, F::U32Hundredths}},
    {"I2", {B::Measure, 34, F::U32Hundredths}},
    {"W2", {B::Measure, 36, F::S32}},
    {"VAR2", {B::Measure, 38, F::S32}},
    {"VA2", {B::Measure, 40, F::S32}},
    {"V3", {B::Measure, 48, F::U32Hundredths}},
    {"I3", {B::Measure, 50, F::U32Hundredths}},
    {"W3", {B::Measure, 52, F::S32}},
    {"VAR3", {B::Measure, 54, F::S32}},
    {"VA3", {B::Measure, 56, F::S32}},
    {"KwhSum", {B::Energy, 0, F::U32Tenths}},
    {"KwhThisMonth", {B::Energy, 2, F::U32Tenths}},
    {"KwhLastMonth", {B::Energy, 4, F::U32Tenths}},
};
constexpr int QUANTITY_COUNT_3500 = static_cast<int>(std::size(QUANTITIES_3500));

// The 3600 view offers the 3500 list, read from the 3600's own feeder blocks (the
// ones its poll list fills): measurements 50 + 90 (f - 1) and energy 6532 + 30 (f - 1),
// low word first, measurements as floats.
using R6 = Feeder3600Record;
// Entry i must describe the same quantity as QUANTITIES_3500[i]. Too many entries fail to compile,
// but a missing one is filled with zeros, which reads as Measure, offset 0, LeakageTenths. A float
// takes two registers, so + 0, + 2 and + 4 step through the three phases.
const Source SOURCES_3600[QUANTITY_COUNT_3500] = {
    {B::Measure, R6::IG, F::Float1},
    {B::Measure, R6::CURRENT_TOTAL, F::Float2},
    {B::Measure, R6::ACTIVE_POWER_TOTAL, F::FloatInt},
    {B::Measure, R6::REACTIVE_POWER_TOTAL, F::FloatInt},
    {B::Measure, R6::APPARENT_POWER_TOTAL, F::FloatInt},
    {B::Measure, R6::VOLTAGE + 0, F::Float2},
    {B::Measure, R6::CURRENT + 0, F::Float2},
    {B::Measure, R6::ACTIVE_POWER + 0, F::FloatInt},
    {B::Measure, R6::REACTIVE_POWER + 0, F::FloatInt},
    {B::Measure, R6::APPARENT_POWER + 0, F::FloatInt},
    {B::Measure, R6::VOLTAGE + 2, F::Float2},
    {B::Measure, R6::CURRENT + 2, F::Float2},
    {B::Measure, R6::ACTIVE_POWER + 2, F::FloatInt},
    {B::Measure, R6::REACTIVE_POWER + 2, F::FloatInt},
    {B::Measure, R6::APPARENT_POWER + 2, F::FloatInt},
    {B::Measure, R6::VOLTAGE + 4, F::Float2},
    {B::Measure, R6::CURRENT + 4, F::Float2},
    {B::Measure, R6::ACTIVE_POWER + 4, F::FloatInt},
    {B::Measure, R6::REACTIVE_POWER + 4, F::FloatInt},
    {B::Measure, R6::APPARENT_POWER + 4, F::FloatInt},
    {B::Energy, 0, F::LowU32Tenths},   // import kWh, total
    {B::Energy, 10, F::LowU32Tenths},  // import kWh, this month
    {B::Energy, 20, F::LowU32Tenths},  // import kWh, last month
};

// INPUT and the feeders share item names but not layout: "kwh this" is at energy offset 6 on INPUT
// and 2 on a feeder. The form can differ too: a raw Total Current of 1234 shows as 12.34 on INPUT
// but 12.3 on a feeder, and the chart gets that rounded value. The differences "- 120" hold only
// while the input copy starts at register 120.
const Quantity3100 QUANTITIES_3100[] = {
    {"Total Current", {B::Measure, 204 - 120, F::U32Hundredths}, {B::Measure, 42, F::U32HundredthsOne}},
    {"Total W", {B::Measure, 206 - 120, F::S32}, {B::Measure, 44, F::S32}},
    {"Total VAR", {B::Measure, 208 - 120, F::S32}, {B::Measure, 46, F::S32}},
    {"Total VA", {B::Measure, 210 - 120, F::S32}, {B::Measure, 48, F::S32}},
    {"R volt", {B::Measure, 150 - 120, F::U32Hundredths}, {B::Measure, 0, F::U32Hundredths}},
    {"R current", {B::Measure, 154 - 120, F::U32Hundredths}, {B::Measure, 2, F::U32Hundredths}},
    {"R act Power", {B::Measure, 156 - 120, F::S32}, {B::Measure, 4, F::S32}},
    {"R rac Power", {B::Measure, 158 - 120, F::S32}, {B::Measure, 6, F::S32}},
    {"R rea cur", {B::Measure, 160 - 120, F::S32}, {B::Measure, 8, F::S32}},
    {"S volt", {B::Measure, 168 - 120, F::U32Hundredths}, {B::Measure, 14, F::U32Hundredths}},
    {"S current", {B::Measure, 172 - 120, F::U32Hundredths}, {B::Measure, 16, F::U32Hundredths}},
    {"S act Power", {B::Measure, 174 - 120, F::S32}, {B::Measure, 18, F::S32}},
    {"S rac Power", {B::Measure, 176 - 120, F::S32}, {B::Measure, 20, F::S32}},
    {"S rea cur", {B::Measure, 178 - 120, F::S32}, {B::Measure, 22, F::S32}},
    {"T volt", {B::Measure, 186 - 120, F::U32Hundredths}, {B::Measure, 28, F::U32Hundredths}},
    {"T current", {B::Measure, 190 - 120, F::U32Hundredths}, {B::Measure, 30, F::U32Hundredths}},
    {"T act Power", {B::Measure, 192 - 120, F::S32}, {B::Measure, 32, F::S32}},
    {"T rac Power", {B::Measure, 194 - 120, F::S32}, {B::Measure, 34, F::S32}},
    {"T rea cur", {B::Measure, 196 - 120, F::S32}, {B::Measure, 36, F::S32}},
    // Energies in tenths of a kWh, as the Status All pages and the live view show
    // the same counters.
    {"kwh sum", {B::Energy, 0, F::U32Tenths}, {B::Energy, 0, F::U32Tenths}},
    {"kwh this", {B::Energy, 6, F::U32Tenths}, {B::Energy, 2, F::U32Tenths}},
    {"kwh last", {B::Energy, 8, F::U32Tenths}, {B::Energy, 4, F::U32Tenths}},
};
constexpr int QUANTITY_COUNT_3100 = static_cast<int>(std::size(QUANTITIES_3100));

template <size_t N>
uint32_t HighWordFirst(const std::array<uint16_t, N>& b, int o) {
    // A value needs two words, so the last usable offset is N - 2; anything outside gives 0
    // instead of a read past the array. Words 0x0001 and 0x86A0 give 100000, which U32Hundredths
    // shows as 1000.00.
    if (o < 0 || static_cast<size_t>(o) + 1 >= N) return 0;
    return (static_cast<uint32_t>(b[o]) << 16) | b[o + 1];
}

template <size_t N>
uint32_t LowWordFirst(const std::array<uint16_t, N>& b, int o) {
    // Same bounds as HighWordFirst, with the words the other way round: 0x0000 then 0x4348 make
    // 0x43480000, which the float forms read as 200.
    if (o < 0 || static_cast<size_t>(o) + 1 >= N) return 0;
    return LowWordFirstU32(b[o], b[o + 1]);
}

template <size_t N>
std::string Format(const std::array<uint16_t, N>& b, int o, Form form) {
    switch (form) {
        case F::LeakageTenths:
            // The mask drops the flag, so a word of 0x8019 counts as 25 and shows as 2.5.
            return FormatScaled(o >= 0 && static_cast<size_t>(o) < N ? (b[o] & 0x7FFF) : 0, 10, 1);
        case F::U32Tenths: return FormatScaled(HighWordFirst(b, o), 10, 1);
        case F::U32Hundredths: return FormatScaled(HighWordFirst(b, o), 100, 2);
        case F::U32HundredthsOne: return FormatScaled(HighWordFirst(b, o), 100, 1);
        // The cast brings back the sign: words 0xFFFF and 0xFF38 make 0xFFFFFF38, shown as -200.
        case F::S32: return FormatInteger(static_cast<int32_t>(HighWordFirst(b, o)));
        // bit_cast keeps the 32 bits and reads them as a float; a numeric conversion would turn
        // 0x43480000 into over a billion.
        case F::Float1: return FormatFixed(std::bit_cast<float>(LowWordFirst(b, o)), 1);
        case F::Float2: return FormatFixed(std::bit_cast<float>(LowWordFirst(b, o)), 2);
        // A plain cast of a NaN or out-of-range float to an integer is undefined in C++, so the
        // conversion is left to TruncateToInt32.
        case F::FloatInt: return FormatInteger(TruncateToInt32(std::bit_cast<float>(LowWordFirst(b, o))));
        case F::LowU32Tenths: return FormatScaled(LowWordFirst(b, o), 10, 1);
    }
    // Reached only by a form without a case above; a new enumerator needs its own case or its
    // texts come out empty.
    return {};
}

std::string Text3500(int device, int quantity, int feeder) {
    // The quantity is not checked here because TrendQuantityText has done so. Feeders count from 1
    // while the register helpers take a zero-based number, hence feeder - 1 below.
    if (feeder < 1 || feeder > TREND_FEEDERS_3500) return {};
    const Source& s = QUANTITIES_3500[quantity].feeder;
    if (s.block == B::Measure) return Format(CopyBlock<64>(device, Feeder3500FirstRegister(feeder - 1)), s.offset, s.form);
    return Format(CopyBlock<18>(device, FeederEnergy3500FirstRegister(feeder - 1)), s.offset, s.form);
}

std::string Text3600(int device, int quantity, int feeder) {
    // The 3600 shares the 3500's limit, so feeder 55 gives an empty text.
    if (feeder < 1 || feeder > TREND_FEEDERS_3500) return {};
    const Source& s = SOURCES_3600[quantity];
    // The copy lengths equal the spacing of the feeders, so each copy holds exactly one: feeder 2
    // has measurements from register 140 and energies from 6562.
    if (s.block == B::Measure) return Format(CopyBlock<90>(device, Feeder3600FirstRegister(feeder - 1)), s.offset, s.form);
    return Format(CopyBlock<30>(device, FeederEnergy3600FirstRegister(feeder - 1)), s.offset, s.form);
}

std::string Text3100(int device, int quantity, int feeder) {
    if (feeder < TREND_INPUT || feeder > TREND_FEEDERS_3100) return {};
    const Quantity3100& q = QUANTITIES_3100[quantity];
    // INPUT must branch off before feeder - 1 is formed, which would be -1 for it.
    if (feeder == TREND_INPUT) {
        if (q.input.block == B::Measure)
            return Format(CopyBlock<110>(device, REG_3100_INPUT_BLOCK), q.input.offset, q.input.form);
        return Format(CopyBlock<22>(device, 8000), q.input.offset, q.input.form);
    }
    if (q.feeder.block == B::Measure)
        return Format(CopyBlock<60>(device, Feeder3100FirstRegister(feeder - 1)), q.feeder.offset, q.feeder.form);
    return Format(CopyBlock<18>(device, FeederEnergy3100FirstRegister(feeder - 1)), q.feeder.offset, q.feeder.form);
}

}  // namespace

const std::vector<std::string>& TrendQuantityItems(TrendMeter meter) {
    // C++ runs a local static's initialiser once, even when several threads arrive together, and
    // the vectors last until the program ends, so callers may keep the returned reference.
    static const std::vector<std::string> items3500 = [] {
        std::vector<std::string> v;
        for (const auto& q : QUANTITIES_3500) v.emplace_back(q.item);
        return v;
    }();
    static const std::vector<std::string> items3100 = [] {
        std::vector<std::string> v;
        for (const auto& q : QUANTITIES_3100) v.emplace_back(q.item);
        return v;
    }();
    // The 3600 falls to the 3500 list, which matches the index range that TrendQuantityText allows
    // it.
    return meter == TrendMeter::M3100 ? items3100 : items3500;
}

std::string TrendQuantityText(TrendMeter meter, int device, int quantity, int feeder) {
    switch (meter) {
        case TrendMeter::M3500:
            // The text functions index their tables directly, so a bad index has to be stopped
            // here.
            if (quantity < 0 || quantity >= QUANTITY_COUNT_3500) return {};
            return Text3500(device, quantity, feeder);
        case TrendMeter::M3600:
            if (quantity < 0 || quantity >= QUANTITY_COUNT_3500) return {};
            return Text3600(device, quantity, feeder);
        case TrendMeter::M3100:
            if (quantity < 0 || quantity >= QUANTITY_COUNT_3100) return {};
            return Text3100(device, quantity, feeder);
    }
    return {};
}

double TrendTextValue(const std::string& text) {
    double value = 0;
    // from_chars ignores the locale, so the decimal sign is a point everywhere. Only the error
    // code is tested, so a number followed by other text still counts: "12.3 A" gives 12.3. A
    // leading space or plus sign does not match and gives 0, as does a value too large for a
    // double.
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() ? value : 0;
}

}  // namespace orvi
