/*
 * Turns the register block of the diagnosis measurements into typed values and formats those that
 * are shown. Decoding and formatting both ask DiagnosticMeasurementKind, so they agree on which
 * array holds a field.
 */
#include "motor/DiagnosticMeasurementRecord.h"

#include "comm/ByteOrder.h"
#include "platform/Formatting.h"

MeasurementKind DiagnosticMeasurementKind(int field) {
    if ((field >= 30 && field <= 33) || (field >= 38 && field <= 41)) return MeasurementKind::Integer;
    if (field >= DIAG_MEASUREMENT_SHOWN) return MeasurementKind::Raw;
    return MeasurementKind::Real;
}

DiagnosticMeasurementRecord SwapDiagnosticMeasurementRecord(const uint16_t* registers) {
    DiagnosticMeasurementRecord record;
    for (int f = 0; f < DIAG_MEASUREMENT_FIELDS; ++f) {
        const uint16_t high = registers[2 * f];
        const uint16_t low = registers[2 * f + 1];
        switch (DiagnosticMeasurementKind(f)) {
        case MeasurementKind::Real:
            record.fReal[f] = SwapWordsToFloat(high, low);
            break;
        case MeasurementKind::Integer:
            // Widened to uint32_t first: a uint16_t would promote to int, and shifting a high word
            // of 0x8000 or more would reach its sign bit. Words 0xFFFF, 0xFFFE give -2.
            record.nInteger[f] = static_cast<int32_t>((static_cast<uint32_t>(high) << 16) | low);
            break;
        case MeasurementKind::Raw:
            record.wRaw[f][0] = high;
            record.wRaw[f][1] = low;
            break;
        }
    }
    return record;
}

std::string DiagnosticMeasurementText(const DiagnosticMeasurementRecord& record, int field) {
    // Also keeps Raw fields away from the fReal read below.
    if (field < 0 || field >= DIAG_MEASUREMENT_SHOWN) return {};
    if (DiagnosticMeasurementKind(field) == MeasurementKind::Integer)
        return orvi::FormatInteger(record.nInteger[field]);
    return orvi::FormatFixed(record.fReal[field], 1);
}
