#pragma once
// The request plan of a settings page: the Read blocks with their reply tags and
// events, and the Write blocks (guard word, admin-only blocks, long tables cut into
// writes of at most 120 registers with the closing event and tag on the last one).
// A plan is queued all or nothing: a half-queued Read would redraw from half-read
// blocks, and a half-queued Write would let its last "Control Success" stand for
// blocks the queue refused. A refused plan shows "Control Fail".
//
// Every register a Write sends needs a source: read from the device since its link
// came up (or loaded from a setting file that carries it), typed by the user, or set
// by the program on purpose (the guard word). A Write that would send a register
// without one is not sent: the page's Read goes out instead and the user is told.

#include <cstdint>
#include <span>
#include <string>
#include <utility>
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

// Registers in image numbering (the numbering of the blocks a page reads).
class RegisterSet {
public:
    void Add(int start, int count);
    void Add(const RegisterSet& other);
    bool Contains(int reg) const;
    bool Empty() const { return m_ranges.empty(); }
    void Clear() { m_ranges.clear(); }

private:
    std::vector<std::pair<int, int>> m_ranges;  // start, end (exclusive)
};

// The image register the words of a write request land on: the register the read
// of the same block stores its answer at.
int ImageRegisterOfWrite(uint16_t command, int start);

// True for the requests that carry words to the device (function 6 and 16 with data
// from the page); clock writes and coils carry none of the device's settings.
bool CarriesSettingWords(const RequestRecord& request);

// What the gate found in a plan's writes.
struct WriteGateResult {
    std::vector<std::pair<int, int>> unsourced;  // blocks (start, count) holding a register without a source
    bool Passed() const { return unsourced.empty(); }
};

// The message a refused Write shows; readQueued: the page's Read went out.
std::string UnsourcedWriteMessage(bool readQueued);

class SettingRequestPlan {
public:
    // Adds the block unless it is admin-only and the user is not logged in as administrator.
    SettingRequestPlan& Add(const SettingRequest& request);
    SettingRequestPlan& Add(std::span<const SettingRequest> requests);
    // A table of count registers in writes of kSettingWriteChunk: every write but
    // the last with quietEvent and no tag, the last with lastEvent and lastTag.
    SettingRequestPlan& AddChunked(uint16_t command, int start, int count, const uint16_t* data, uint16_t lastEvent,
                                   uint16_t lastTag, uint16_t quietEvent);

    // Registers the user typed or pasted (each checked by its field): they go out as the
    // plan carries them, read or not.
    SettingRequestPlan& Typed(const RegisterSet& registers);
    SettingRequestPlan& Typed(int start, int count);
    // Registers the program writes on purpose whatever the device holds (the guard word).
    SettingRequestPlan& OnPurpose(int start, int count);
    // Every other register of a write goes out as the image holds it: a value nobody
    // changed goes back exactly as read, whatever the page's cells show.
    SettingRequestPlan& FromImage();
    // What goes out in place of the writes when a register has no source. These reads
    // fill only the registers without a source: what a setting file loaded stays
    // loaded, and what was read since the link came up stays as the image holds it
    // (the user's own Read replaces both).
    SettingRequestPlan& ReadFirst(std::span<const SettingRequest> reads);

    // The gate over the writes, for the device (nothing is queued).
    WriteGateResult Check(int device) const;

    const std::vector<RequestRecord>& Requests() const { return m_requests; }
    // Queues the whole plan on the device, or nothing and "Control Fail" (parent of
    // the message box). True when queued.
    // A Write without a source for some register queues nothing of it: the ReadFirst
    // requests go out instead and the user is told. False then.
    bool Queue(int device, QWidget* parent, bool fromTimer = false) const;  // from a timer the box does not block

    // The requests as Queue would send them: with FromImage, the unmarked registers
    // replaced by the image's values.
    std::vector<RequestRecord> Outgoing(int device) const;

private:
    std::vector<RequestRecord> m_requests;
    std::vector<RequestRecord> m_readFirst;
    RegisterSet m_sourced;  // typed or on purpose
    bool m_fromImage = false;
};

}  // namespace orvi
