/*
 * Keeps two bits for each register of the image, one for values read from the device and one for
 * values loaded from a file; a register is known when either is set. Bits change by atomic
 * operations on 64-bit words without a lock, so a range is not updated as one step. The generation
 * count is raised after the bits are changed, so a reader that sees the new count also sees those
 * changes.
 */
#include "comm/KnownRegisters.h"

#include <atomic>
#include <cstddef>

#include "comm/Defs.h"

namespace {

constexpr int kBitsPerWord = 64;
// Rounded up so the last registers get a word too: 150,000 / 64 = 2343.75 gives 2344.
constexpr int kWordsPerDevice = (REGS_PER_DEVICE + kBitsPerWord - 1) / kBitsPerWord;

using Marks = std::atomic<uint64_t>[MAX_DEVICE][kWordsPerDevice];
Marks g_read;    // stored from the device's answers
Marks g_loaded;  // stored from a setting file that carries them
std::atomic<uint32_t> g_generation[MAX_DEVICE];

bool ValidDevice(int device) { return device >= 0 && device < MAX_DEVICE; }

// Calls f(word, bits) for the words of the device's marks that start..start+count-1
// touches, clipped to the image.
template <typename F>
void ForRange(int start, int count, F f) {
    if (count <= 0) return;
    // Added in 64 bits so a large start plus count cannot overflow. Start -5 with count 10 ends at
    // 5 and covers registers 0 to 4.
    const long long end = static_cast<long long>(start) + count;
    const int first = start < 0 ? 0 : start;
    const int last = end > REGS_PER_DEVICE ? REGS_PER_DEVICE : static_cast<int>(end);
    // One call per register with a single bit set: register 130 is bit 2 of word 2.
    for (int r = first; r < last; ++r) f(r / kBitsPerWord, uint64_t{1} << (r % kBitsPerWord));
}

void Mark(Marks& marks, int device, int start, int count) {
    if (!ValidDevice(device)) return;
    ForRange(start, count, [&](int w, uint64_t bit) { marks[device][w].fetch_or(bit, std::memory_order_release); });
    g_generation[device].fetch_add(1, std::memory_order_release);
}

void Clear(Marks& marks, int device) {
    for (auto& word : marks[device]) word.store(0, std::memory_order_release);
}

}  // namespace

void MarkRegistersKnown(int device, int start, int count) {
    if (!ValidDevice(device)) return;
    // Dropping the loaded bit makes RegisterLoaded false here; the read bit set next keeps the
    // register known.
    ForRange(start, count,
             [&](int w, uint64_t bit) { g_loaded[device][w].fetch_and(~bit, std::memory_order_release); });
    Mark(g_read, device, start, count);
}

// A read mark already there stays, so a register can carry both marks.
void MarkRegistersLoaded(int device, int start, int count) { Mark(g_loaded, device, start, count); }

bool RegisterLoaded(int device, int reg) {
    if (!ValidDevice(device) || reg < 0 || reg >= REGS_PER_DEVICE) return false;
    const uint64_t bits = g_loaded[device][reg / kBitsPerWord].load(std::memory_order_acquire);
    return (bits >> (reg % kBitsPerWord) & 1) != 0;
}

void ForgetReadRegisters(int device) {
    if (!ValidDevice(device)) return;
    Clear(g_read, device);
    // Raised on forgetting too, so a new count does not prove that registers were added.
    g_generation[device].fetch_add(1, std::memory_order_release);
}

void ForgetKnownRegisters(int device) {
    if (!ValidDevice(device)) return;
    Clear(g_read, device);
    Clear(g_loaded, device);
    g_generation[device].fetch_add(1, std::memory_order_release);
}

// Unlike the whole-device form, this leaves the generation count as it is.
void ForgetKnownRegisters(int device, int start, int count) {
    if (!ValidDevice(device)) return;
    ForRange(start, count, [&](int w, uint64_t bit) {
        g_read[device][w].fetch_and(~bit, std::memory_order_release);
        g_loaded[device][w].fetch_and(~bit, std::memory_order_release);
    });
}

std::optional<int> FirstUnknownRegister(int device, int start, int count) {
    if (count <= 0) return std::nullopt;
    if (!ValidDevice(device) || start < 0) return start;
    for (long long r = start; r < static_cast<long long>(start) + count; ++r) {
        // Start 149,990 with count 20 returns 150,000 when the ten registers inside the image are
        // known.
        if (r >= REGS_PER_DEVICE) return static_cast<int>(r);
        const auto w = static_cast<size_t>(r / kBitsPerWord);
        const uint64_t bits = g_read[device][w].load(std::memory_order_acquire) |
                              g_loaded[device][w].load(std::memory_order_acquire);
        if ((bits >> (r % kBitsPerWord) & 1) == 0) return static_cast<int>(r);
    }
    return std::nullopt;
}

uint32_t KnownRegistersGeneration(int device) {
    // Compare counts for difference, not order, since the 32-bit value wraps to 0.
    return ValidDevice(device) ? g_generation[device].load(std::memory_order_acquire) : 0;
}
