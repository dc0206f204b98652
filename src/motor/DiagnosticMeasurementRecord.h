#pragma once
// The diagnosis measurements of the older motor monitors: 60 32-bit fields from
// registers 200..319, each high word first. Most are IEEE singles, fields 30..33 and
// 38..41 signed integers (bearing frequencies), fields 56..59 are kept as read.

#include <cstdint>
#include <string>

constexpr int REG_DIAG_MEASUREMENT = 200;
constexpr int DIAG_MEASUREMENT_REGISTERS = 120;
constexpr int DIAG_MEASUREMENT_FIELDS = 60;
constexpr int DIAG_MEASUREMENT_SHOWN = 56;  // fields 0..55 are shown

enum class MeasurementKind { Real, Integer, Raw };

// How field (0..59) is stored.
MeasurementKind DiagnosticMeasurementKind(int field);

struct DiagnosticMeasurementRecord {
    float fReal[DIAG_MEASUREMENT_FIELDS] = {};       // real fields; NaN reads as 0
    int32_t nInteger[DIAG_MEASUREMENT_FIELDS] = {};  // integer fields
    uint16_t wRaw[DIAG_MEASUREMENT_FIELDS][2] = {};  // fields 56..59, registers as read
};

// Builds the record from the 120 registers 200..319.
DiagnosticMeasurementRecord SwapDiagnosticMeasurementRecord(const uint16_t* registers);

// The shown text of field 0..55: "%d" for the integer fields, "%.1f" otherwise
// (C locale). Empty for the fields that are not shown.
std::string DiagnosticMeasurementText(const DiagnosticMeasurementRecord& record, int field);
