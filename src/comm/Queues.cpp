/*
 * Carries requests to the communication threads and results back, through fixed rings kept per
 * device. A push writes at the head and a pop reads at the tail, both wrapping at the ring's size,
 * and the count tells a full ring from an empty one. The methods take the ring's own mutex, so
 * callers hold no lock around them.
 */
#include "comm/Queues.h"

#include <cstring>

#include "platform/Clock.h"

CMemobjControlNew g_RequestQueue[MAX_DEVICE];
CMemobjControl g_ResultQueue[MAX_DEVICE];

// The waker stays registered across a reset.
void CMemobjControlNew::Reset() {
    std::lock_guard<std::mutex> lock(m_cs);
    m_count = m_head = m_tail = 0;
    for (auto& s : m_slot) s = RequestRecord{};
}

int CMemobjControlNew::PushRequest(const RequestRecord& record) {
    std::lock_guard<std::mutex> lock(m_cs);
    if (m_count >= MAX_PENDING) return -1;
    m_slot[m_head] = record;
    m_queuedAt[m_head] = orvi::TickMs();
    m_head = static_cast<uint16_t>((m_head + 1) % SLOTS);
    ++m_count;
    WakeAfterPush();
    return 0;
}

int CMemobjControlNew::PushRequests(const RequestRecord* records, int count) {
    std::lock_guard<std::mutex> lock(m_cs);
    // The batch is checked before the first store: with 98 pending, 3 more are refused and the
    // ring stays as it was, while 2 still fit.
    if (count < 0 || m_count + count > MAX_PENDING) return -1;
    const uint64_t now = orvi::TickMs();
    for (int i = 0; i < count; ++i) {
        m_slot[m_head] = records[i];
        m_queuedAt[m_head] = now;
        m_head = static_cast<uint16_t>((m_head + 1) % SLOTS);
        ++m_count;
    }
    // One wake serves the whole batch. It runs with m_cs held, so a waker must not call back into
    // this queue: the mutex is not recursive.
    if (count > 0) WakeAfterPush();
    return 0;
}

void CMemobjControlNew::SetPushWaker(const void* owner, std::function<void()> waker) {
    std::lock_guard<std::mutex> lock(m_cs);
    m_wakerOwner = owner;
    m_waker = std::move(waker);
}

// Shares its lock with the pushes, so after the current owner clears its waker here, no push is
// still running it. An owner already replaced leaves its successor's waker in place.
void CMemobjControlNew::ClearPushWaker(const void* owner) {
    std::lock_guard<std::mutex> lock(m_cs);
    if (m_wakerOwner != owner) return;
    m_wakerOwner = nullptr;
    m_waker = nullptr;
}

int CMemobjControlNew::PopRequest(RequestRecord& out) {
    std::lock_guard<std::mutex> lock(m_cs);
    if (m_count == 0) return -1;
    out = m_slot[m_tail];
    m_tail = static_cast<uint16_t>((m_tail + 1) % SLOTS);
    --m_count;
    return 1;
}

int CMemobjControlNew::PopExpired(RequestRecord& out, int maxAgeMs) {
    std::lock_guard<std::mutex> lock(m_cs);
    // The tail is the oldest request, so testing it alone is enough. The signed difference keeps a
    // clock reading below the stored time from looking like a huge age.
    if (m_count == 0 || static_cast<int64_t>(orvi::TickMs() - m_queuedAt[m_tail]) < maxAgeMs) return -1;
    out = m_slot[m_tail];
    m_tail = static_cast<uint16_t>((m_tail + 1) % SLOTS);
    --m_count;
    return 1;
}

int CMemobjControlNew::Pending() const {
    std::lock_guard<std::mutex> lock(m_cs);
    return m_count;
}

void CMemobjControl::Ring::Reset() {
    std::lock_guard<std::mutex> lock(cs);
    count = head = tail = 0;
    std::memset(bytes, 0, sizeof bytes);
}

int CMemobjControl::Ring::Push(const CommEventRecord& record) {
    std::lock_guard<std::mutex> lock(cs);
    // The count can reach 101 records, which is 606 of the 2000 bytes, so the head cannot run into
    // unread data.
    if (count > MAX_PENDING) return -1;
    uint8_t raw[sizeof(CommEventRecord)];
    std::memcpy(raw, &record, sizeof raw);
    for (uint8_t b : raw) {
        bytes[head] = b;
        head = static_cast<uint16_t>((head + 1) % RING_BYTES);
    }
    ++count;
    return static_cast<int>(sizeof raw);
}

int CMemobjControl::Ring::Pop(CommEventRecord& out) {
    std::lock_guard<std::mutex> lock(cs);
    if (count == 0) return -1;
    uint8_t raw[sizeof(CommEventRecord)] = {};
    int copied = 0;
    while (copied < static_cast<int>(sizeof raw) && tail != head) {
        raw[copied++] = bytes[tail];
        tail = static_cast<uint16_t>((tail + 1) % RING_BYTES);
    }
    --count;
    std::memcpy(&out, raw, sizeof raw);
    return copied;
}

int CMemobjControl::Ring::Pending() const {
    std::lock_guard<std::mutex> lock(cs);
    return count;
}

void CMemobjControl::Reset() {
    m_events.Reset();
    m_tags.Reset();
}
int CMemobjControl::PushEvent(const CommEventRecord& r) { return m_events.Push(r); }
int CMemobjControl::PopEvent(CommEventRecord& out) { return m_events.Pop(out); }
int CMemobjControl::PushTag(const CommEventRecord& r) { return m_tags.Push(r); }
int CMemobjControl::PopTag(CommEventRecord& out) { return m_tags.Pop(out); }
int CMemobjControl::PendingEvents() const { return m_events.Pending(); }
int CMemobjControl::PendingTags() const { return m_tags.Pending(); }

void ResetAllQueues() {
    for (auto& q : g_RequestQueue) q.Reset();
    for (auto& q : g_ResultQueue) q.Reset();
}
