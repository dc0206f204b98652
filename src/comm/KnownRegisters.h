#pragma once
// Which registers of the image hold a value with a known source: stored from the
// device's answer to a read since its link came up, or loaded from a setting file
// that carries them. A register the program only ever set itself (start-up zeros, a
// page's own bookkeeping) is not known, and a Write must not send it unless the user
// typed it.
//
// The communication thread marks registers after it stored them; the screens ask.
// Marks are kept apart from the values: storing a value never marks it.

#include <cstdint>
#include <optional>

// Marks count registers from start of device as read from the device; what a file
// loaded there is no longer marked (the device's values replaced it). Outside the
// image nothing is marked.
void MarkRegistersKnown(int device, int start, int count);
// Marks count registers from start of device as loaded from a setting file. They stay
// known when the link starts over: the file still holds them.
void MarkRegistersLoaded(int device, int start, int count);

// True when reg of device holds what a setting file loaded (not read since).
bool RegisterLoaded(int device, int reg);

// Forgets the marks of what was read from the device: its link went down or came up
// again. What a file loaded stays known.
void ForgetReadRegisters(int device);
// Forgets every mark of the device: another device took its slot.
void ForgetKnownRegisters(int device);
// Forgets every mark of count registers from start: the image there now holds a
// value that came neither from the device nor from a file.
void ForgetKnownRegisters(int device, int start, int count);

// The first register of start..start+count-1 that is not known; none when all are.
// A register outside the image is never known.
std::optional<int> FirstUnknownRegister(int device, int start, int count);

inline bool RegistersKnown(int device, int start, int count) {
    return !FirstUnknownRegister(device, start, count).has_value();
}

// Goes up each time registers of the device become known, so a screen can tell
// that the image brought something new without comparing values.
uint32_t KnownRegistersGeneration(int device);
