#pragma once
// The guard word: the one 16-bit value written to a meter's guard register before
// protected writes and commands, as the value of command writes and as the first
// word of the 3500/3512 clock write. Devices in the field may need another value,
// so it is a setting; this is the one place that holds its default.

#include <atomic>
#include <cstdint>

constexpr uint16_t DEFAULT_GUARD_WORD = 0x5AA5;

uint16_t GuardWord();
void SetGuardWord(uint16_t value);
