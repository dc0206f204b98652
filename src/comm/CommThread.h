#pragma once
// The communication object of one device and its worker thread: it opens the
// device's link, serves the requests the screens queue, writes the device's clock
// at start and once an hour, polls the device's register blocks once per scan
// period and ends when the device stops answering.
//
// Every wait of the worker is interruptible: Stop clears the run flag, wakes the
// worker and joins it. No thread is ever killed and the object outlives its
// thread: the destructor stops and joins first.

#include <array>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <thread>

#include "comm/DeviceRecord.h"
#include "comm/CommObject.h"
#include "comm/Defs.h"
#include "comm/PollTables.h"
#include "comm/Queues.h"

constexpr int ANSWER_TIMEOUT_MS = 2000;    // a transaction's own window, from the send
constexpr int EVT_PAUSE_MS = 300;          // pause after the answer to an event-12 request
constexpr int LINK_WATCHDOG_MS = 10000;    // without a good answer the thread ends
constexpr int READ_CHUNK_REGISTERS = 120;  // a larger read goes out in parts of this size
constexpr int REQUEST_EXPIRY_MS = 10000;   // a queued request of an unreachable device fails
constexpr int MAX_READ_REGISTERS = 125;    // the most registers a standard slave reads at once

// The engine's timings; the defaults are the program's. Tests shorten them.
struct CommTiming {
    int nFirstAttemptMs = 1000;  // first connection attempt after the thread starts
    int nRetryMs = 5000;         // pause after a failed attempt ended
    int nGiveUpMs = 20000;       // give up connecting after this long
    int nAnswerWindowMs = ANSWER_TIMEOUT_MS;    // from the last byte of a request written
    int nEventPauseMs = EVT_PAUSE_MS;
    int nLinkWatchdogMs = LINK_WATCHDOG_MS;     // the shortest link-watchdog limit
    int nRequestExpiryMs = REQUEST_EXPIRY_MS;
    // After a serial request ended without its answer, the line must have been
    // silent this long before the next frame, so that a late answer is dropped
    // and never taken for the answer of the next request.
    int nLateAnswerQuietMs = ANSWER_TIMEOUT_MS;
};
constexpr int ONE_OFF_STACK_SIZE = 200;
constexpr int ONE_OFF_DATA_WORDS = 250;    // 500 bytes

// One part of a queued request as the worker sends it. nEvent and nTag are
// reported by the part's own answer; a part of a split read carries them only in
// its last part, and every part carries the request's event in nRequestEvent so
// that a failed earlier part can report the request as failed (nRequestTag likewise).
struct RequestPart {
    uint16_t nCommand = 0;
    uint16_t nStart = 0;
    uint16_t nCount = 0;
    uint16_t nTag = 0;
    uint16_t nEvent = 0;
    uint16_t nRequestEvent = 0;
    uint16_t nRequestTag = 0;
    bool bLastPart = true;
    bool bKeepLoaded = false;  // REQUEST_KEEP_LOADED: the answer fills only registers without a source
};

// One entry of the one-off stack.
struct OneOffEntry : RequestPart {
    uint16_t wData[ONE_OFF_DATA_WORDS] = {};  // wire order
};

// The worker's work area: the active poll list (taken from its end) and the stack
// of one-off requests (taken from the top).
struct CommScheduleRecord {
    PollTableRecord active;
    uint8_t nStack = 0;
    OneOffEntry entries[ONE_OFF_STACK_SIZE];
};

// Puts a queued request onto the empty one-off stack: as it is up to 120 registers,
// a larger read as parts of 120 with the first part on top. Returns false (nothing
// pushed) when the request cannot be sent: a read that would run past register
// 65535 or need more parts than the stack holds.
bool PushOneOffRequest(CommScheduleRecord& schedule, const RequestRecord& request);

// Whether the clock is written now: at the first poll block of a run
// (lastClockHour < 0), then at the first poll block of a new hour once the minute
// is 40 or later.
bool ClockWriteDue(int lastClockHour, const std::tm& localNow);

// The link-watchdog limit for a scan period in seconds; shortestMs below a scan
// period of 10 s.
int LinkWatchdogLimitMs(int commCycleSeconds, int shortestMs = LINK_WATCHDOG_MS);

// While the device is not online (connecting, unreachable, silent since its link
// came up, or its thread ended), drops every request of the device that has waited
// maxAgeMs or more in its queue and posts its failure event (event + 10): a command
// for a device that cannot be reached fails within seconds and never acts later,
// unasked. A request waiting behind others on a working link does not expire, so a
// Write of many blocks goes out whole however slow the link. Safe from any thread;
// returns how many were dropped.
int ExpireQueuedRequests(int device, int maxAgeMs = REQUEST_EXPIRY_MS);

class CCommThread {
public:
    CCommThread(int device, const DeviceRecord& record, const CommTiming& timing = {});
    ~CCommThread();  // Stop

    CCommThread(const CCommThread&) = delete;
    CCommThread& operator=(const CCommThread&) = delete;

    // Starts a new run of the worker unless one is running: resets the device's
    // transaction id, sets the run flag and g_bThreadRunning. Returns 1, or -1 when
    // the system could make no thread.
    int Start();
    // Clears g_bThreadRunning and the run flag, wakes the worker and joins it.
    // Returns 1.
    int Stop();

    // True while a run of the worker has not ended.
    bool IsRunning() const { return m_bAlive.load(); }

    // Clears the record; when the one-off stack is empty, pops the next queued
    // request of the device into it.
    void GetNextRequest(RequestRecord& out);

    const CommObject& Comm() const { return m_comm; }

private:
    struct Transaction : RequestPart {
        bool bRequest = false;  // a one-off entry
        const uint16_t* pData = nullptr;
    };

    void CommThreadProc();
    bool ConnectPhase();
    // One transaction cycle; false when the thread must end.
    bool TransactionCycle();
    // The pause between two cycles; false when the run flag was cleared.
    bool PauseAfterCycle();
    // Sends t and waits for its answer within its own window.
    void RunTransaction(const Transaction& t);
    void FailRequest(const Transaction& t);
    // Takes the next block of the active poll list into t; a block the device
    // refused whole goes out in two parts. False when the list is empty.
    bool TakePollBlock(Transaction& t);
    // An exception answer to t: when t reads more than 125 registers and the
    // device refused it with exception 2 or 3, the block is read in two parts from
    // now on (said once in the log). True when t's block is read in parts.
    bool NoteRefusedLongRead(const Transaction& t);
    void MakeClockWrite(Transaction& t);
    // The local time of the wall clock, converted once per second.
    std::tm LocalNow();

    // Waits ms milliseconds or until Stop; false when the run flag was cleared.
    bool Wait(int ms);
    // Waits as Wait, or until a request was pushed since GetNextRequest last
    // looked at the queue.
    bool WaitForRequest(int ms);
    bool Running() const { return m_comm.m_bRun.load(); }

    CommObject m_comm;
    CommTiming m_timing;
    CommScheduleRecord m_schedule;
    // Poll blocks the device refused as too long; they go out in two parts.
    std::array<PollBlock, 8> m_splitReads{};
    int m_nSplitReads = 0;

    // Per-run thread state.
    bool m_bLinkLost = false;
    bool m_bFrameSent = false;  // the current cycle sent a frame
    // The pause after a TCP cycle that sent nothing, taken together with the next
    // cycle's pause before its transaction: the same time, one wake-up.
    int m_nCarriedPauseMs = 0;
    bool m_bRequestArrived = false;  // guarded by m_csWait
    uint64_t m_nLastGood = 0;
    uint64_t m_nScanStart = 0;
    bool m_bScanStarted = false;
    int m_nLastClockHour = -1;
    uint16_t m_wClockGuard = 0;  // data word of the 3600 guard write, wire order
    std::time_t m_tLocalCache = -1;
    std::tm m_tmLocalCache{};

    std::mutex m_csLife;  // serialises Start and Stop
    std::mutex m_csWait;
    std::condition_variable m_cvWait;
    std::thread m_thread;
    std::atomic<bool> m_bAlive{false};
};
