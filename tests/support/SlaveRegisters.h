#pragma once
// Tables of registers: values to prepare, and what a test slave must hold after a
// Write, checked register by register.

#include <initializer_list>
#include <span>

#include <gtest/gtest.h>

#include "peers/TestSlave.h"

// A register and its value.
struct RegValue {
    int reg;
    int value;
};

inline void ExpectHoldingRegisters(const peers::TestSlave& slave, std::span<const RegValue> expected) {
    for (const RegValue& e : expected) EXPECT_EQ(slave.HoldingRegister(e.reg), e.value) << "register " << e.reg;
}

inline void ExpectHoldingRegisters(const peers::TestSlave& slave, std::initializer_list<RegValue> expected) {
    ExpectHoldingRegisters(slave, std::span<const RegValue>(expected.begin(), expected.size()));
}
