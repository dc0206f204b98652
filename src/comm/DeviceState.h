#pragma once
// The register image and the per-device state that the communication threads
// publish and the screens read.
//
// The image and the state arrays are shared between the GUI thread and the
// communication threads. Every access goes through relaxed atomic operations, so
// the program stays race-free and a register is never torn. A block stored by
// StoreRegisters and a copy by CopyRegisters never cross: the copy holds the
// registers of a store all old or all new, so a 32-bit value read through
// CopyRegisters (or ReadRegisterPair) is never half updated.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "comm/Defs.h"

// 200 slots of 150,000 registers in host byte order; register r of device d is
// element d * 150,000 + r. Read and write it through the functions below.
extern uint16_t m_ORVI_Memory[MAX_DEVICE * REGS_PER_DEVICE];

// One register of a device; 0 for an index outside the image.
uint16_t ReadRegister(int device, int reg);

// Writes one register; an index outside the image writes nothing.
void WriteRegister(int device, int reg, uint16_t value);

// Copies count registers from register start of device into out, consistent with
// every store into the device's slot. Registers past the end of the slot read as
// 0, so a caller never reads outside its device.
void CopyRegisters(int device, int start, int count, uint16_t* out);

// The 32-bit value of two registers, high word first, copied consistently.
uint32_t ReadRegisterPair(int device, int reg);

// Stores count registers at register start of device, all at once for any copy;
// only the part that fits the slot is stored. Returns the number of registers stored.
int StoreRegisters(int device, int start, const uint16_t* values, int count);

// A block of the image copied once, for decoding without touching the live image.
template <size_t N>
std::array<uint16_t, N> CopyBlock(int device, int start) {
    std::array<uint16_t, N> block{};
    CopyRegisters(device, start, static_cast<int>(N), block.data());
    return block;
}

// Per-device state, indexed by device index.
extern std::atomic<int> g_nConnectState[MAX_DEVICE];   // CONN_*
extern std::atomic<int> g_bTxFlag[MAX_DEVICE];         // 1 after a frame was sent
extern std::atomic<int> g_bRxFlag[MAX_DEVICE];         // 1 after a validated answer
extern std::mutex g_csDevice[MAX_DEVICE];              // guards the TX and RX flags together
extern std::atomic<int> g_bScanIdle[MAX_DEVICE];       // 1 while waiting for the next scan
extern std::atomic<uint16_t> g_wTransactionId[MAX_DEVICE];
extern std::atomic<int> g_bThreadRunning[MAX_DEVICE];
extern std::atomic<uint8_t> g_byLastUnit[MAX_DEVICE];
extern std::atomic<uint8_t> g_byLastFunction[MAX_DEVICE];
// The two words after the function code of the last request (address, then count
// or value): what an answer must match (a read's byte count, a write's echo).
extern std::atomic<uint16_t> g_wLastAddress[MAX_DEVICE];
extern std::atomic<uint16_t> g_wLastWord[MAX_DEVICE];

// Reply tags: 3 when an answer to a request with that tag arrived, 1 after event 4,
// set back to 0 by the page that waits for it.
extern std::atomic<int> g_nTagState[MAX_DEVICE][MAX_TAG];

// Sets the TX or RX flag of a device under its lock.
void SetTxFlag(int device);
void SetRxFlag(int device);

// Clears everything above: image, state arrays, tags. For tests and start-up.
void ResetDeviceState();
