#include "comm/DeviceState.h"

#include <algorithm>
#include <thread>

#include "comm/KnownRegisters.h"

uint16_t m_ORVI_Memory[MAX_DEVICE * REGS_PER_DEVICE];

std::atomic<int> g_nConnectState[MAX_DEVICE];
std::atomic<int> g_bTxFlag[MAX_DEVICE];
std::atomic<int> g_bRxFlag[MAX_DEVICE];
std::mutex g_csDevice[MAX_DEVICE];
std::atomic<int> g_bScanIdle[MAX_DEVICE];
std::atomic<uint16_t> g_wTransactionId[MAX_DEVICE];
std::atomic<int> g_bThreadRunning[MAX_DEVICE];
std::atomic<uint8_t> g_byLastUnit[MAX_DEVICE];
std::atomic<uint8_t> g_byLastFunction[MAX_DEVICE];
std::atomic<uint16_t> g_wLastAddress[MAX_DEVICE];
std::atomic<uint16_t> g_wLastWord[MAX_DEVICE];
std::atomic<int> g_nTagState[MAX_DEVICE][MAX_TAG];

namespace {
bool InImage(int device, int reg) {
    return device >= 0 && device < MAX_DEVICE && reg >= 0 && reg < REGS_PER_DEVICE;
}

std::atomic_ref<uint16_t> Cell(int device, int reg) {
    return std::atomic_ref<uint16_t>(m_ORVI_Memory[static_cast<size_t>(device) * REGS_PER_DEVICE + reg]);
}

// Consistency of a device's slot: every store into it bumps the slot's sequence
// number to odd before and to even after, under the slot's writer lock (the
// device's thread and a setting-file load may both store). A multi-register copy
// retries until it saw the same even number before and after, so it holds either
// all of a stored block or none of it, never a value half old and half new.
struct alignas(64) SlotSequence {
    std::atomic<uint32_t> seq{0};
    std::mutex writer;
};
SlotSequence g_slotSequence[MAX_DEVICE];

class SlotWrite {
public:
    explicit SlotWrite(int device) : m_slot(g_slotSequence[device]), m_lock(m_slot.writer) {
        m_slot.seq.store(m_slot.seq.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
    }
    ~SlotWrite() { m_slot.seq.store(m_slot.seq.load(std::memory_order_relaxed) + 1, std::memory_order_release); }
    SlotWrite(const SlotWrite&) = delete;
    SlotWrite& operator=(const SlotWrite&) = delete;

private:
    SlotSequence& m_slot;
    std::lock_guard<std::mutex> m_lock;
};
}  // namespace

uint16_t ReadRegister(int device, int reg) {
    if (!InImage(device, reg)) return 0;
    return Cell(device, reg).load(std::memory_order_relaxed);
}

void WriteRegister(int device, int reg, uint16_t value) {
    if (!InImage(device, reg)) return;
    SlotWrite write(device);
    Cell(device, reg).store(value, std::memory_order_relaxed);
}

void CopyRegisters(int device, int start, int count, uint16_t* out) {
    if (count <= 0) return;
    if (device < 0 || device >= MAX_DEVICE) {
        std::fill(out, out + count, uint16_t{0});
        return;
    }
    SlotSequence& slot = g_slotSequence[device];
    const auto copy = [&] {
        for (int i = 0; i < count; ++i) out[i] = ReadRegister(device, start + i);
    };
    for (int attempt = 0; attempt < 8; ++attempt) {
        const uint32_t before = slot.seq.load(std::memory_order_acquire);
        if ((before & 1) == 0) {
            copy();
            std::atomic_thread_fence(std::memory_order_acquire);
            if (slot.seq.load(std::memory_order_relaxed) == before) return;
        }
        std::this_thread::yield();  // a store is under way; it takes microseconds
    }
    // Stores keep crossing a long copy: hold them off while it runs.
    std::lock_guard<std::mutex> lock(slot.writer);
    copy();
}

uint32_t ReadRegisterPair(int device, int reg) {
    uint16_t pair[2];
    CopyRegisters(device, reg, 2, pair);
    return static_cast<uint32_t>(pair[0]) << 16 | pair[1];
}

int StoreRegisters(int device, int start, const uint16_t* values, int count) {
    if (device < 0 || device >= MAX_DEVICE || start < 0 || start >= REGS_PER_DEVICE || count <= 0) return 0;
    const int n = std::min(count, REGS_PER_DEVICE - start);
    SlotWrite write(device);
    for (int i = 0; i < n; ++i) Cell(device, start + i).store(values[i], std::memory_order_relaxed);
    return n;
}

void SetTxFlag(int device) {
    std::lock_guard<std::mutex> lock(g_csDevice[ClampDeviceIndex(device)]);
    g_bTxFlag[ClampDeviceIndex(device)].store(1, std::memory_order_relaxed);
}

void SetRxFlag(int device) {
    std::lock_guard<std::mutex> lock(g_csDevice[ClampDeviceIndex(device)]);
    g_bRxFlag[ClampDeviceIndex(device)].store(1, std::memory_order_relaxed);
}

void ResetDeviceState() {
    for (int d = 0; d < MAX_DEVICE; ++d) {
        for (int r = 0; r < REGS_PER_DEVICE; ++r) Cell(d, r).store(0, std::memory_order_relaxed);
        g_nConnectState[d] = CONN_IDLE;
        g_bTxFlag[d] = 0;
        g_bRxFlag[d] = 0;
        g_bScanIdle[d] = 0;
        g_wTransactionId[d] = 0;
        g_bThreadRunning[d] = 0;
        g_byLastUnit[d] = 0;
        g_byLastFunction[d] = 0;
        g_wLastAddress[d] = 0;
        g_wLastWord[d] = 0;
        for (auto& t : g_nTagState[d]) t = 0;
        ForgetKnownRegisters(d);
    }
}
