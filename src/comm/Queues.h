#pragma once
// The request queue of a device (screens -> communication thread) and its result
// queue (communication thread -> main frame). Fixed rings with their own locks;
// a full queue refuses, nothing ever waits for space.

#include <cstdint>
#include <functional>
#include <mutex>

#include "comm/Defs.h"

// One queued request; all fields 16-bit. wData holds the data words of a write in
// wire byte order (high byte first).
struct RequestRecord {
    uint16_t nCommand = 0;  // CMD_*; 0 = no request
    uint16_t nStart = 0;    // first register as the program numbers it
    uint16_t nCount = 0;    // number of registers
    uint16_t nSpare = 0;    // REQUEST_* flags
    uint16_t nEvent = 0;    // EVT_* to report; 0 = nothing
    uint16_t nTag = 0;      // reply tag 0..69; 0 = none
    uint16_t wData[MAX_REQUEST_WORDS] = {};
};
static_assert(sizeof(RequestRecord) == 312);

// A read whose answer fills only the registers that have no source yet: those a
// setting file loaded and those read since the link came up stay as they are. The
// Write gate reads what it lacks without losing what the user loaded or edited.
constexpr uint16_t REQUEST_KEEP_LOADED = 0x0001;

// One result event.
struct CommEventRecord {
    uint16_t nEvent = 0;
    uint16_t nDevice = 0;
    uint16_t nTag = 0;
};
static_assert(sizeof(CommEventRecord) == 6);

// Request queue of one device: a ring of 200 records that refuses while 100 wait.
class CMemobjControlNew {
public:
    static constexpr int SLOTS = 200;
    static constexpr int MAX_PENDING = 100;

    void Reset();
    // 0 when stored, -1 when 100 or more requests are pending (nothing stored).
    int PushRequest(const RequestRecord& record);
    // Stores all count records in order, or none: 0 when stored, -1 when they
    // would not all fit under the limit of 100 pending.
    int PushRequests(const RequestRecord* records, int count);
    // 1 with the oldest request in out; -1 when empty (out untouched).
    int PopRequest(RequestRecord& out);
    // 1 with the oldest request in out (taken off the queue) when it was queued
    // maxAgeMs or more ago; -1 otherwise (out untouched).
    int PopExpired(RequestRecord& out, int maxAgeMs);
    int Pending() const;
    // waker is called, under the queue's lock, after every push that stored
    // something: the device's thread sets it to be woken from a pause by a new
    // request, and clears it before it ends (only its own: owner says whose).
    void SetPushWaker(const void* owner, std::function<void()> waker);
    void ClearPushWaker(const void* owner);

private:
    void WakeAfterPush() const {
        if (m_waker) m_waker();
    }
    const void* m_wakerOwner = nullptr;
    std::function<void()> m_waker;
    mutable std::mutex m_cs;
    uint16_t m_count = 0;
    uint16_t m_head = 0;
    uint16_t m_tail = 0;
    RequestRecord m_slot[SLOTS];
    uint64_t m_queuedAt[SLOTS] = {};  // orvi::TickMs when each slot was queued
};

// Result queue of one device: an event ring and a tag ring of 2,000 bytes each.
// Records are copied byte by byte and may straddle the end of the ring.
class CMemobjControl {
public:
    static constexpr int RING_BYTES = 2000;
    static constexpr int MAX_PENDING = 100;  // a push is refused while more than this wait

    void Reset();
    // 6 when stored; -1 when more than 100 records are pending.
    int PushEvent(const CommEventRecord& record);
    // Bytes copied (6); -1 when empty (out untouched).
    int PopEvent(CommEventRecord& out);
    // The tag ring: the first word of the record is the reply tag.
    int PushTag(const CommEventRecord& record);
    int PopTag(CommEventRecord& out);
    int PendingEvents() const;
    int PendingTags() const;

private:
    struct Ring {
        mutable std::mutex cs;
        uint16_t count = 0;
        uint16_t head = 0;
        uint16_t tail = 0;
        uint8_t bytes[RING_BYTES] = {};

        void Reset();
        int Push(const CommEventRecord& record);
        int Pop(CommEventRecord& out);
        int Pending() const;
    };
    Ring m_events;
    Ring m_tags;
};

extern CMemobjControlNew g_RequestQueue[MAX_DEVICE];
extern CMemobjControl g_ResultQueue[MAX_DEVICE];

// Empties every queue; done once before any communication thread starts.
void ResetAllQueues();
