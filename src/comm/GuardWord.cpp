/*
 * Keeps one 16-bit setting in an atomic that threads share without a lock.
 */
#include "comm/GuardWord.h"

namespace {
std::atomic<uint16_t> g_guardWord{DEFAULT_GUARD_WORD};
}

uint16_t GuardWord() { return g_guardWord.load(std::memory_order_relaxed); }
void SetGuardWord(uint16_t value) { g_guardWord.store(value, std::memory_order_relaxed); }
