// The marks of the register image: which registers came from the device or a file.

#include <gtest/gtest.h>

#include <optional>

#include "comm/Defs.h"
#include "comm/KnownRegisters.h"

namespace {

constexpr int kDevice = 7;

class KnownRegistersTest : public ::testing::Test {
protected:
    void SetUp() override { ForgetKnownRegisters(kDevice); }
    void TearDown() override { ForgetKnownRegisters(kDevice); }
};

TEST_F(KnownRegistersTest, OnlyMarkedRegistersAreKnownAndTheFirstGapIsNamed) {
    MarkRegistersKnown(kDevice, 100, 10);   // a read of 100..109
    MarkRegistersLoaded(kDevice, 110, 5);   // a file's 110..114
    constexpr std::optional<int> kAll = std::nullopt;
    struct Case {
        int start, count;
        std::optional<int> firstUnknown;
    } const cases[] = {
        {100, 15, kAll},  // read and loaded side by side
        {99, 3, 99},      // one before the read
        {105, 11, 115},   // runs past the file's part
        {63, 2, 63},      // across a word of the marks, nothing marked
        {100, 0, kAll},   // an empty block
        {REGS_PER_DEVICE - 1, 2, REGS_PER_DEVICE - 1},
        {-1, 2, -1},      // before the image: never known
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirstUnknownRegister(kDevice, c.start, c.count), c.firstUnknown) << c.start << " x " << c.count;
    EXPECT_FALSE(RegistersKnown(kDevice + 1, 100, 1)) << "marks are per device";
    EXPECT_FALSE(RegistersKnown(MAX_DEVICE, 100, 1));
}

TEST_F(KnownRegistersTest, ANewLinkForgetsTheReadsButNotTheFile) {
    MarkRegistersKnown(kDevice, 200, 4);
    MarkRegistersLoaded(kDevice, 300, 4);
    ForgetReadRegisters(kDevice);
    EXPECT_EQ(FirstUnknownRegister(kDevice, 200, 4), 200);
    EXPECT_TRUE(RegistersKnown(kDevice, 300, 4));

    // A later store of values from neither source forgets both kinds.
    MarkRegistersKnown(kDevice, 200, 4);
    ForgetKnownRegisters(kDevice, 201, 100);
    EXPECT_TRUE(RegistersKnown(kDevice, 200, 1));
    EXPECT_EQ(FirstUnknownRegister(kDevice, 200, 4), 201);
    EXPECT_EQ(FirstUnknownRegister(kDevice, 300, 4), 300) << "the loaded mark went too";
    EXPECT_TRUE(RegistersKnown(kDevice, 301, 3));
}

TEST_F(KnownRegistersTest, TheGenerationMovesWhenSomethingBecomesKnown) {
    const uint32_t before = KnownRegistersGeneration(kDevice);
    MarkRegistersKnown(kDevice, 10, 1);
    const uint32_t afterRead = KnownRegistersGeneration(kDevice);
    EXPECT_NE(afterRead, before);
    MarkRegistersLoaded(kDevice, 10, 1);
    EXPECT_NE(KnownRegistersGeneration(kDevice), afterRead);
}

}  // namespace
