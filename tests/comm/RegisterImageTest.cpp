// The register image under a device thread storing blocks while screens copy them.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

#include "comm/DeviceState.h"

namespace {

// A device thread stores a 32-bit counter (high word first, as the meters send
// it) that crosses 0x0000FFFF -> 0x00010000 on every store, inside a block of 120
// registers stamped with the store's number. Readers copying the pair, and the
// whole block, must only ever see values that were stored together: never
// 0x0001FFFF or 0x00000000, never a block of two stamps.
TEST(RegisterImageStore, CopiesNeverSeeAStoreHalfDone) {
    ResetDeviceState();
    constexpr int kDevice = 7;
    constexpr int kStart = 20120;
    constexpr int kBlock = 120;
    constexpr int kCounter = kStart + 40;  // the pair's offset in the block: 40, 41
    constexpr int kStores = 400000;

    const auto store = [&](int i) {
        std::array<uint16_t, kBlock> block{};
        const uint32_t counter = (i & 1) ? 0x00010000u : 0x0000FFFFu;
        block.fill(static_cast<uint16_t>(i));
        block[40] = static_cast<uint16_t>(counter >> 16);
        block[41] = static_cast<uint16_t>(counter);
        StoreRegisters(kDevice, kStart, block.data(), kBlock);
    };
    store(0);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 1; i < kStores; ++i) store(i);
        done = true;
    });

    int pairsRead = 0, tornPairs = 0, blocksRead = 0, tornBlocks = 0;
    while (!done.load()) {
        const uint32_t pair = ReadRegisterPair(kDevice, kCounter);
        ++pairsRead;
        if (pair != 0x0000FFFFu && pair != 0x00010000u) ++tornPairs;

        std::array<uint16_t, kBlock> copy{};
        CopyRegisters(kDevice, kStart, kBlock, copy.data());
        ++blocksRead;
        bool same = true;
        for (int i = 0; i < kBlock; ++i)
            if (i != 40 && i != 41 && copy[i] != copy[0]) same = false;
        const uint32_t counter = static_cast<uint32_t>(copy[40]) << 16 | copy[41];
        const bool odd = (copy[0] & 1) != 0;
        if (!same || counter != (odd ? 0x00010000u : 0x0000FFFFu)) ++tornBlocks;
    }
    writer.join();

    EXPECT_GT(pairsRead, 1000) << "the reader hardly raced the writer";
    EXPECT_EQ(tornPairs, 0) << "of " << pairsRead << " pairs read";
    EXPECT_EQ(tornBlocks, 0) << "of " << blocksRead << " blocks copied";
    EXPECT_EQ(ReadRegisterPair(kDevice, kCounter), (kStores - 1) & 1 ? 0x00010000u : 0x0000FFFFu);
}

}  // namespace
