/*
 * Checks how register bytes from a device become host values and how the register image keeps
 * devices apart. The plain tests pass constants to the swap, float and clamp functions. The
 * RegisterImage tests share one global image, m_ORVI_Memory, which the fixture resets first, so an
 * expected 0 means that nothing was stored there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "comm/ByteOrder.h"
#include "comm/DeviceState.h"

TEST(ByteOrder, SwapsWordsAndDwords) {
    EXPECT_EQ(SwapWord(0xA51C), 0x1CA5);
    EXPECT_EQ(SwapDword(0x11223344u), 0x44332211u);
}

TEST(ByteOrder, SwapRegisterBytesExchangesEachPair) {
    uint8_t b[] = {0x01, 0x02, 0x03, 0x04};
    SwapRegisterBytes(b, sizeof b);
    const uint8_t expected[] = {0x02, 0x01, 0x04, 0x03};
    EXPECT_EQ(0, std::memcmp(b, expected, 4));
    SwapRegisterBytes(b, 0);
    EXPECT_EQ(0, std::memcmp(b, expected, 4));
}

TEST(ByteOrder, FloatsFromTwoRegisters) {
    EXPECT_FLOAT_EQ(SwapWordsToFloat(0x43C8, 0x0000), 400.0f);
    // Here the bytes inside each register are swapped first: 0xC843 becomes 0x43C8, and 0x43C80000
    // is 400.0.
    EXPECT_FLOAT_EQ(SwapBytesToFloat(0xC843, 0x0000), 400.0f);
    EXPECT_EQ(SwapWordsToFloat(0x7FC0, 0x0000), 0.0f);  // NaN gives 0
    EXPECT_TRUE(std::isinf(SwapWordsToFloat(0x7F80, 0x0000)));
}

class RegisterImage : public ::testing::Test {
protected:
    void SetUp() override { ResetDeviceState(); }
};

TEST_F(RegisterImage, AnswerBytesLandInHostOrderAtTheRequestRegister) {
    uint8_t answer[] = {0x5F, 0x12, 0xA3, 0x04};
    // The answer has the high byte first; turning 5F 12 into 12 5F makes the copied word 0x5F12 on
    // a little-endian host.
    SwapRegisterBytes(answer, sizeof answer);
    uint16_t regs[2];
    std::memcpy(regs, answer, sizeof regs);
    EXPECT_EQ(StoreRegisters(3, 20012, regs, 2), 2);
    EXPECT_EQ(ReadRegister(3, 20012), 0x5F12);
    EXPECT_EQ(ReadRegister(3, 20013), 0xA304);
    EXPECT_EQ(ReadRegister(2, 20012), 0);
}

TEST_F(RegisterImage, SlotsAreContiguousAndStoresNeverLeaveTheirSlot) {
    WriteRegister(0, REGS_PER_DEVICE - 1, 0x1111);
    WriteRegister(1, 0, 0x2222);
    EXPECT_EQ(m_ORVI_Memory[REGS_PER_DEVICE - 1], 0x1111);
    EXPECT_EQ(m_ORVI_Memory[REGS_PER_DEVICE], 0x2222);

    const uint16_t values[4] = {1, 2, 3, 4};
    // Two registers remain in the slot, so values 3 and 4 are dropped and the result is the number
    // stored.
    EXPECT_EQ(StoreRegisters(0, REGS_PER_DEVICE - 2, values, 4), 2);
    EXPECT_EQ(ReadRegister(1, 0), 0x2222);  // device 1 untouched
    EXPECT_EQ(StoreRegisters(200, 0, values, 4), 0);
    EXPECT_EQ(StoreRegisters(-1, 0, values, 4), 0);
    EXPECT_EQ(ReadRegister(200, 0), 0);
    EXPECT_EQ(ReadRegister(0, REGS_PER_DEVICE), 0);
}

TEST_F(RegisterImage, CopyBlockReadsZerosPastTheSlotEnd) {
    WriteRegister(5, REGS_PER_DEVICE - 1, 7);
    // A non-zero neighbour, so that reading on into device 6 would show up as 9.
    WriteRegister(6, 0, 9);
    auto block = CopyBlock<3>(5, REGS_PER_DEVICE - 1);
    EXPECT_EQ(block[0], 7);
    EXPECT_EQ(block[1], 0);
    EXPECT_EQ(block[2], 0);
}

TEST(DeviceIndex, OutOfRangeBecomesZero) {
    EXPECT_EQ(ClampDeviceIndex(-1), 0);
    EXPECT_EQ(ClampDeviceIndex(0), 0);
    EXPECT_EQ(ClampDeviceIndex(199), 199);
    EXPECT_EQ(ClampDeviceIndex(200), 0);
}
