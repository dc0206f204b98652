#pragma once
// Shared by the fuzz targets: a request made from the first input bytes, and the
// check that an answer changed no register of the device outside that request.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "comm/CommObject.h"
#include "comm/Defs.h"
#include "comm/DeviceState.h"
#include "comm/ModbusFrame.h"

namespace fuzz {

constexpr int kDevice = 3;
constexpr uint16_t kSentinel = 0xA55A;

struct Request {
    uint16_t command = CMD_READ_HOLDING;
    uint16_t start = 0;
    uint16_t count = 1;
    int modbusMode = 0;
};

// Takes 6 bytes off the front of the input: command, start, count, Modbus mode.
// Returns false when the input is too short.
inline bool TakeRequest(const uint8_t*& data, size_t& size, Request& r) {
    if (size < 6) return false;
    static constexpr uint16_t kCommands[] = {CMD_READ_HOLDING, CMD_READ_INPUT,  CMD_READ_HOLDING_20K,
                                             CMD_COIL_ON,      CMD_WRITE_SINGLE, CMD_WRITE_MULTI};
    r.command = kCommands[data[0] % std::size(kCommands)];
    r.start = static_cast<uint16_t>(data[1] << 8 | data[2]);
    r.count = static_cast<uint16_t>(1 + (data[3] | (data[4] & 1) << 8) % 125);  // 1 .. 125
    r.modbusMode = data[5] & 1;
    data += 6;
    size -= 6;
    return true;
}

// The registers watched around a request: every register an answer for it could
// reach (a 16-bit byte count reaches 2,048 registers) and some before it.
inline int WatchFirst(const Request& r) { return r.start >= 256 ? r.start - 256 : 0; }
inline int WatchEnd(const Request& r) { return std::min(r.start + 4096, REGS_PER_DEVICE); }

// Fills the watched registers with the sentinel; the engine stores answers there.
inline void FillSlot(const Request& r) {
    static std::vector<uint16_t> sentinel(4352, kSentinel);
    StoreRegisters(kDevice, WatchFirst(r), sentinel.data(), WatchEnd(r) - WatchFirst(r));
}

// Aborts when a watched register outside [start, start + count) changed.
inline void CheckOutside(const Request& r) {
    static std::vector<uint16_t> slot(4352);
    const int first = WatchFirst(r);
    CopyRegisters(kDevice, first, WatchEnd(r) - first, slot.data());
    for (int reg = first; reg < WatchEnd(r); ++reg) {
        if (reg >= r.start && reg < r.start + r.count) continue;
        if (slot[reg - first] != kSentinel) {
            std::fprintf(stderr, "register %d outside %d..%d changed to %04x\n", reg, int(r.start),
                         r.start + r.count - 1, slot[reg - first]);
            std::abort();
        }
    }
}

// Readies a request: fills the watched registers, sets up the communication
// object for the link and builds the request so that the device expects its
// answer. The protocol log writes no file and shows nothing.
inline void Begin(const Request& r, CommObject& comm, int comType) {
    FillSlot(r);
    comm.m_nDevice = kDevice;
    comm.m_nComType = comType;
    comm.m_nModbusMode = r.modbusMode;
    comm.m_nFileSave = 0;
    uint16_t data[128] = {};
    uint8_t frame[MAX_FRAME_BYTES];
    BuildRequestFrame(data, frame, kDevice, 1, r.start, r.count, r.command);
}

// Aborts unless result is one of ReceiveAnswer's and ValidateAnswer's answers.
inline void CheckResult(int result) {
    if (result != ANSWER_GOOD && result != ANSWER_NOT_YET && result != ANSWER_EXCEPTION && result != ANSWER_LINK_LOST)
        std::abort();
}

}  // namespace fuzz
