#pragma once
// Tables of registers: values put into a device's register image, and what a test
// slave must hold after a Write, checked register by register.

#include <initializer_list>
#include <span>

#include <gtest/gtest.h>

#include "comm/DeviceState.h"
#include "peers/TestSlave.h"

// A register and its value.
struct RegValue {
    int reg;
    int value;
};

// Puts each value (its low 16 bits) into the device's register image.
inline void PutRegisters(int device, std::initializer_list<RegValue> values) {
    for (const RegValue& v : values) WriteRegister(device, v.reg, static_cast<uint16_t>(v.value));
}

inline void ExpectHoldingRegisters(const peers::TestSlave& slave, std::span<const RegValue> expected) {
    for (const RegValue& e : expected) EXPECT_EQ(slave.HoldingRegister(e.reg), e.value) << "register " << e.reg;
}

inline void ExpectHoldingRegisters(const peers::TestSlave& slave, std::initializer_list<RegValue> expected) {
    ExpectHoldingRegisters(slave, std::span<const RegValue>(expected.begin(), expected.size()));
}
