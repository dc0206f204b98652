#pragma once
// The request plan of a settings page: the Read blocks with their reply tags and
// events, and the Write blocks (guard word, admin-only blocks, long tables cut into
// writes of at most 120 registers with the closing event and tag on the last one).
// A plan is queued all or nothing: a half-queued Read would redraw from half-read
// blocks, and a half-queued Write would let its last "Control Success" stand for
// blocks the queue refused. A refused plan shows "Control Fail".

#include <cstdint>
#include <span>
#include <vector>

#include "comm/Queues.h"

class QWidget;

namespace orvi {

// Registers one write request may carry.
constexpr int kSettingWriteChunk = 120;

// One block of a plan; data (count words in wire order) for writes.
struct SettingRequest {
    uint16_t command;
    int start;
    int count;
    uint16_t event;
    uint16_t tag = 0;
    const uint16_t* data = nullptr;
    bool adminOnly = false;  // queued only at administrator level 1
};

// The request record of one block (no data when the block has none).
RequestRecord MakeSettingRequest(const SettingRequest& request);

// Queues count requests on the device all or nothing; "Control Fail" (a message
// box over parent) when the queue refuses them. True when queued.
bool QueueSettingRequests(int device, const RequestRecord* requests, int count, QWidget* parent, bool fromTimer = false);

class SettingRequestPlan {
public:
    // Adds the block unless it is admin-only and the user is not logged in as administrator.
    SettingRequestPlan& Add(const SettingRequest& request);
    SettingRequestPlan& Add(std::span<const SettingRequest> requests);
    // A table of count registers in writes of kSettingWriteChunk: every write but
    // the last with quietEvent and no tag, the last with lastEvent and lastTag.
    SettingRequestPlan& AddChunked(uint16_t command, int start, int count, const uint16_t* data, uint16_t lastEvent,
                                   uint16_t lastTag, uint16_t quietEvent);

    const std::vector<RequestRecord>& Requests() const { return m_requests; }
    // Queues the whole plan on the device, or nothing and "Control Fail" (parent of
    // the message box). True when queued.
    bool Queue(int device, QWidget* parent, bool fromTimer = false) const;  // from a timer the box does not block

private:
    std::vector<RequestRecord> m_requests;
};

}  // namespace orvi
