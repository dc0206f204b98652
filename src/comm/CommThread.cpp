#include "comm/CommThread.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "comm/ByteOrder.h"
#include "comm/DeviceState.h"
#include "comm/GuardWord.h"
#include "comm/Link.h"
#include "comm/ModbusFrame.h"
#include "comm/ProtocolLog.h"
#include "platform/Clock.h"

namespace {

bool IsReadCommand(uint16_t command) {
    return command == CMD_READ_HOLDING || command == CMD_READ_INPUT || command == CMD_READ_HOLDING_20K;
}

int64_t Since(uint64_t then) { return static_cast<int64_t>(orvi::TickMs() - then); }

void PushEvent(int device, uint16_t event, uint16_t tag) {
    CommEventRecord record;
    record.nEvent = event;
    record.nDevice = static_cast<uint16_t>(device);
    record.nTag = tag;
    g_ResultQueue[device].PushEvent(record);
}

void PushTag(int device, uint16_t tag) {
    CommEventRecord record;
    record.nEvent = tag;  // the first word of a reply-tag record is the tag
    record.nDevice = static_cast<uint16_t>(device);
    record.nTag = tag;
    g_ResultQueue[device].PushTag(record);
}

// Registers count from start of a request; only its last part reports the
// request's event and tag.
RequestPart PartOf(const RequestRecord& request, uint16_t start, uint16_t count, bool last) {
    RequestPart part;
    part.nCommand = request.nCommand;
    part.nStart = start;
    part.nCount = count;
    part.nTag = last ? request.nTag : 0;
    part.nEvent = last ? request.nEvent : 0;
    part.nRequestEvent = request.nEvent;
    part.nRequestTag = request.nTag;
    part.bLastPart = last;
    part.bKeepLoaded = (request.nSpare & REQUEST_KEEP_LOADED) != 0;
    return part;
}

}  // namespace

bool PushOneOffRequest(CommScheduleRecord& schedule, const RequestRecord& request) {
    schedule.nStack = 0;
    if (request.nCount <= READ_CHUNK_REGISTERS || !IsReadCommand(request.nCommand)) {
        OneOffEntry& e = schedule.entries[0];
        e = OneOffEntry{};
        static_cast<RequestPart&>(e) = PartOf(request, request.nStart, request.nCount, true);
        const int words = std::min<int>(request.nCount, MAX_REQUEST_WORDS);
        std::memcpy(e.wData, request.wData, static_cast<size_t>(words) * sizeof(uint16_t));
        schedule.nStack = 1;
        return true;
    }

    const int count = request.nCount;
    const int parts = (count + READ_CHUNK_REGISTERS - 1) / READ_CHUNK_REGISTERS;
    if (parts > ONE_OFF_STACK_SIZE || static_cast<int>(request.nStart) + count > 0x10000) return false;

    // The last part goes in first, so the first part ends up on top.
    for (int k = parts - 1; k >= 0; --k) {
        OneOffEntry& e = schedule.entries[schedule.nStack++];
        e = OneOffEntry{};
        const bool last = k == parts - 1;
        static_cast<RequestPart&>(e) =
            PartOf(request, static_cast<uint16_t>(request.nStart + READ_CHUNK_REGISTERS * k),
                   static_cast<uint16_t>(last ? count - READ_CHUNK_REGISTERS * k : READ_CHUNK_REGISTERS), last);
    }
    return true;
}

bool ClockWriteDue(int lastClockHour, const std::tm& localNow) {
    if (lastClockHour < 0) return true;
    return localNow.tm_hour != lastClockHour && localNow.tm_min >= 40;
}

int LinkWatchdogLimitMs(int commCycleSeconds, int shortestMs) {
    const int64_t cycle = static_cast<int64_t>(std::max(commCycleSeconds, 0)) * 1000;
    if (cycle < LINK_WATCHDOG_MS) return shortestMs;
    return static_cast<int>(std::min<int64_t>(cycle + 5000, INT32_MAX));
}

int ExpireQueuedRequests(int device, int maxAgeMs) {
    if (device < 0 || device >= MAX_DEVICE) return 0;
    if (g_nConnectState[device].load() == CONN_ONLINE) return 0;
    int dropped = 0;
    RequestRecord request;
    while (g_RequestQueue[device].PopExpired(request, maxAgeMs) == 1) {
        ++dropped;
        if (request.nEvent != 0)
            PushEvent(device, static_cast<uint16_t>(request.nEvent + EVT_FAIL_OFFSET), request.nTag);
    }
    return dropped;
}

CCommThread::CCommThread(int device, const DeviceRecord& record, const CommTiming& timing)
    : m_comm(device, record), m_timing(timing) {
    m_comm.m_bRun = false;
}

CCommThread::~CCommThread() { Stop(); }

int CCommThread::Start() {
    std::lock_guard<std::mutex> life(m_csLife);
    const int device = m_comm.m_nDevice;
    if (m_bAlive.load()) {
        m_comm.m_bRun = true;
        return 1;
    }
    if (m_thread.joinable()) m_thread.join();  // a run that has ended; nothing left to wait for

    if (device >= 0 && device < MAX_DEVICE) {
        g_wTransactionId[device] = 0;
        g_bThreadRunning[device] = 1;
    }
    {
        std::lock_guard<std::mutex> lock(m_csWait);
        m_comm.m_bRun = true;
    }
    m_bAlive = true;
    try {
        m_thread = std::thread([this] { CommThreadProc(); });
    } catch (const std::system_error&) {
        // No thread could be made: the run counts as ended, so the watchdog tries again.
        m_bAlive = false;
        if (device >= 0 && device < MAX_DEVICE) g_bThreadRunning[device] = 0;
        return -1;
    }
    return 1;
}

int CCommThread::Stop() {
    std::lock_guard<std::mutex> life(m_csLife);
    const int device = m_comm.m_nDevice;
    if (device >= 0 && device < MAX_DEVICE) g_bThreadRunning[device] = 0;
    {
        std::lock_guard<std::mutex> lock(m_csWait);
        m_comm.m_bRun = false;
    }
    m_cvWait.notify_all();
    if (m_thread.joinable()) {
        InterruptLink(m_comm);
        m_thread.join();
    }
    if (device >= 0 && device < MAX_DEVICE) g_bThreadRunning[device] = 0;
    return 1;
}

bool CCommThread::Wait(int ms) {
    std::unique_lock<std::mutex> lock(m_csWait);
    m_cvWait.wait_for(lock, std::chrono::milliseconds(std::max(ms, 0)), [this] { return !Running(); });
    return Running();
}

bool CCommThread::WaitForRequest(int ms) {
    std::unique_lock<std::mutex> lock(m_csWait);
    m_cvWait.wait_for(lock, std::chrono::milliseconds(std::max(ms, 0)),
                      [this] { return !Running() || m_bRequestArrived; });
    return Running();
}

void CCommThread::GetNextRequest(RequestRecord& out) {
    out = RequestRecord{};
    const int device = m_comm.m_nDevice;
    if (m_schedule.nStack != 0) return;
    {
        // A request pushed from here on wakes the thread from an idle pause.
        std::lock_guard<std::mutex> lock(m_csWait);
        m_bRequestArrived = false;
    }
    g_RequestQueue[device].PopRequest(out);
}

void CCommThread::CommThreadProc() {
    const int device = m_comm.m_nDevice;
    LogFrame(m_comm, nullptr, 0, LOG_THREAD_START);
    WriteLogLine(m_comm, "Thread Start");

    if (device >= 0 && device < MAX_DEVICE) {
        g_RequestQueue[device].SetPushWaker(this, [this] {
            {
                std::lock_guard<std::mutex> lock(m_csWait);
                m_bRequestArrived = true;
            }
            m_cvWait.notify_all();
        });
        m_bLinkLost = false;
        m_nCarriedPauseMs = 0;
        m_bScanStarted = false;
        m_nLastClockHour = -1;
        if (ConnectPhase()) {
            LoadStartPollList(device, m_comm.m_nType, m_schedule.active);
            if (Wait(1)) {
                while (TransactionCycle() && PauseAfterCycle()) {
                }
            }
        }
        CloseLink(device, m_comm, m_comm.m_nComType);
        g_RequestQueue[device].ClearPushWaker(this);
        g_bThreadRunning[device] = 0;
    }
    m_bAlive = false;
}

bool CCommThread::ConnectPhase() {
    const int device = m_comm.m_nDevice;
    const uint64_t phaseStart = orvi::TickMs();
    // The first attempt is due nFirstAttemptMs after the start.
    int64_t lastAttempt = static_cast<int64_t>(phaseStart) - m_timing.nRetryMs + m_timing.nFirstAttemptMs;
    for (;;) {
        if (!Running()) return false;
        const int64_t now = static_cast<int64_t>(orvi::TickMs());
        if (now - lastAttempt >= m_timing.nRetryMs) {
            if (OpenLink(device, m_comm, m_comm.m_nComType) != -1) {
                m_nLastGood = orvi::TickMs();  // the link watchdog counts from the open link
                return true;
            }
            lastAttempt = static_cast<int64_t>(orvi::TickMs());
        }
        const int64_t elapsed = Since(phaseStart);
        if (elapsed >= m_timing.nGiveUpMs) {
            g_nConnectState[device] = CONN_OFFLINE;
            return false;
        }
        // Sleep until the next attempt or the give-up, whichever comes first.
        const int64_t nextAttempt = lastAttempt + m_timing.nRetryMs - static_cast<int64_t>(orvi::TickMs());
        const int64_t giveUp = m_timing.nGiveUpMs - elapsed;
        // Requests queued meanwhile fail when they have waited too long.
        ExpireQueuedRequests(device, m_timing.nRequestExpiryMs);
        const int64_t pause = std::clamp<int64_t>(std::min(nextAttempt, giveUp), 1, 500);
        if (!Wait(static_cast<int>(pause))) return false;
    }
}

std::tm CCommThread::LocalNow() {
    // The local time changes once a second; converting it takes the C library's
    // time-zone lock, shared by all threads, so it is done once per second.
    const std::time_t now = std::chrono::system_clock::to_time_t(orvi::Now());
    if (now != m_tLocalCache) {
        m_tLocalCache = now;
        m_tmLocalCache = orvi::LocalTime(orvi::Now());
    }
    return m_tmLocalCache;
}

void CCommThread::MakeClockWrite(Transaction& t) {
    t = Transaction{};
    switch (m_comm.m_nType) {
        case DEV_5000:
        case DEV_5200:
            t.nCommand = CMD_TIME_SET6;
            t.nStart = 132;
            t.nCount = 6;
            break;
        case DEV_3500:
        case DEV_3512:
            t.nCommand = CMD_TIME_SET8;
            t.nStart = 0;
            t.nCount = 8;
            break;
        case DEV_3100:
            t.nCommand = CMD_TIME_SET7;
            t.nStart = 15001;
            t.nCount = 7;
            break;
        case DEV_3600: {
            t.nCommand = CMD_WRITE_MULTI_SWAP;
            t.nStart = 22364;
            t.nCount = 1;
            m_wClockGuard = SwapWord(GuardWord());
            t.pData = &m_wClockGuard;
            // The UNIX-time write follows as a queued request of the device.
            RequestRecord unix;
            unix.nCommand = CMD_TIME_UNIX;
            unix.nStart = 20012;
            unix.nCount = 2;
            unix.nEvent = EVT_QUIET;
            g_RequestQueue[m_comm.m_nDevice].PushRequest(unix);
            break;
        }
        default:
            break;
    }
}

bool CCommThread::PauseAfterCycle() {
    // Over TCP the pause before the next transaction (the scan delay) already parts
    // two frames; the extra pause stays for serial lines and for cycles that sent
    // nothing, so an idle device does not wake more often. After an idle TCP cycle
    // it is added to the next cycle's pause rather than slept on its own.
    if (m_comm.m_nComType == COM_TCP) {
        if (!m_bFrameSent) m_nCarriedPauseMs = 1;
        return Running();
    }
    return Wait(1);
}

bool CCommThread::TransactionCycle() {
    const int device = m_comm.m_nDevice;
    m_bFrameSent = false;
    const int scanDelay = m_comm.m_nCommWait < 10 ? 1 : m_comm.m_nCommWait;
    const int pause = scanDelay + m_nCarriedPauseMs;
    m_nCarriedPauseMs = 0;
    if (!Wait(pause)) return false;

    ExpireQueuedRequests(device, m_timing.nRequestExpiryMs);
    RequestRecord request;
    GetNextRequest(request);
    if (request.nCommand != 0 && request.nCount != 0 && !PushOneOffRequest(m_schedule, request) &&
        request.nEvent != 0) {
        PushEvent(device, static_cast<uint16_t>(request.nEvent + EVT_FAIL_OFFSET), request.nTag);
    }

    Transaction t;
    bool send = false;
    bool idle = false;  // nothing to send until the next scan
    const int64_t period = static_cast<int64_t>(std::max(m_comm.m_nCommCycle, 0)) * 1000;
    if (m_schedule.nStack > 0) {
        const OneOffEntry& e = m_schedule.entries[--m_schedule.nStack];
        static_cast<RequestPart&>(t) = e;
        t.bRequest = true;
        t.pData = e.wData;  // stays valid: nothing is pushed before the next cycle
        g_bScanIdle[device] = 0;
        send = true;
    } else if (m_schedule.active.nBlocks > 0) {
        const std::tm now = LocalNow();
        if (ClockWriteDue(m_nLastClockHour, now)) {
            MakeClockWrite(t);
            m_nLastClockHour = now.tm_hour;
            send = t.nCommand != 0;
        } else {
            send = TakePollBlock(t);
        }
    } else {
        if (m_bScanStarted && Since(m_nScanStart) < period) {
            g_bScanIdle[device] = 1;
            idle = true;
        } else {
            g_bScanIdle[device] = 0;
            m_nScanStart = orvi::TickMs();
            m_bScanStarted = true;
            LoadScanPollList(device, m_comm.m_nType, m_comm.m_nViewMode, m_schedule.active);
            send = TakePollBlock(t);
        }
    }

    if (send) RunTransaction(t);

    // Link check.
    if (m_bLinkLost || Since(m_nLastGood) >= LinkWatchdogLimitMs(m_comm.m_nCommCycle, m_timing.nLinkWatchdogMs)) {
        g_nConnectState[device] = CONN_OFFLINE;
        return false;
    }
    // Until the next scan is due only a request can give the thread work: it
    // sleeps until then, or until a request is pushed, instead of waking every
    // scan delay to look at an empty queue. The cycle that follows pauses its
    // scan delay as always before it sends.
    if (idle) {
        const int64_t untilScan = period - Since(m_nScanStart) - scanDelay;
        if (untilScan > 0 && !WaitForRequest(static_cast<int>(untilScan))) return false;
    }
    return Running();
}

bool CCommThread::TakePollBlock(Transaction& t) {
    PollBlock block;
    if (!TakeLastPollBlock(m_schedule.active, block)) return false;
    t.nCommand = block.wCommand;
    t.nStart = block.wStart;
    t.nCount = block.wCount;
    const bool split = std::find(m_splitReads.begin(), m_splitReads.begin() + m_nSplitReads, block) !=
                       m_splitReads.begin() + m_nSplitReads;
    // A block the device refused whole: its first part now, the rest as the next block.
    if (split) {
        const uint16_t first = static_cast<uint16_t>((block.wCount + 1) / 2);
        if (AddPollBlock(m_schedule.active, block.wCommand, static_cast<uint16_t>(block.wStart + first),
                         static_cast<uint16_t>(block.wCount - first)))
            t.nCount = first;
    }
    return true;
}

bool CCommThread::NoteRefusedLongRead(const Transaction& t) {
    const uint8_t code = LastExceptionCode(m_comm.m_nDevice);
    if (!IsReadCommand(t.nCommand) || t.nCount <= MAX_READ_REGISTERS || (code != 2 && code != 3)) return false;
    const PollBlock block{t.nCommand, t.nStart, t.nCount};
    const auto end = m_splitReads.begin() + m_nSplitReads;
    if (std::find(m_splitReads.begin(), end, block) != end) return true;
    if (m_nSplitReads >= static_cast<int>(m_splitReads.size())) return false;
    m_splitReads[m_nSplitReads++] = block;
    const int first = (t.nCount + 1) / 2;
    char line[160];
    std::snprintf(line, sizeof line,
                  "The device refuses to read %d registers at %d at once (exception %d): they are read as %d at %d "
                  "and %d at %d from now on",
                  t.nCount, t.nStart, code, first, t.nStart, t.nCount - first, t.nStart + first);
    WriteLogLine(m_comm, line);
    return true;
}

void CCommThread::FailRequest(const Transaction& t) {
    const int device = m_comm.m_nDevice;
    if (!t.bRequest) return;
    // A part before the last fails the whole read: its remaining parts are dropped.
    if (!t.bLastPart) m_schedule.nStack = 0;
    if (t.nRequestEvent != 0)
        PushEvent(device, static_cast<uint16_t>(t.nRequestEvent + EVT_FAIL_OFFSET), t.nRequestTag);
}

void CCommThread::RunTransaction(const Transaction& t) {
    const int device = m_comm.m_nDevice;
    const int comType = m_comm.m_nComType;
    uint8_t frame[MAX_FRAME_BYTES];
    const int length = BuildRequestFrame(t.pData, frame, device, static_cast<uint8_t>(m_comm.m_nId), t.nStart,
                                         t.nCount, t.nCommand);
    if (length <= 0) {
        FailRequest(t);  // nothing to send
        return;
    }

    // A flag of the link that holds for this transaction only.
    struct FlagScope {
        bool& flag;
        FlagScope(bool& f, bool on) : flag(f) { flag = on; }
        ~FlagScope() { flag = false; }
    };
    // A motor login or password change: its number never reaches the protocol log.
    const FlagScope mask(m_comm.m_bMaskData, t.nRequestEvent == EVT_LOGIN || t.nRequestEvent == EVT_PASSWORD);
    const FlagScope keepLoaded(m_comm.m_bKeepLoaded, t.bKeepLoaded);

    const int sent = SendFrame(length, device, frame, m_comm, comType);
    m_bFrameSent = true;
    if (sent <= 0) {
        // Not sent: the link failed, the line never fell silent, or Stop.
        if (SendFailed(device)) {
            m_bLinkLost = true;
            g_nConnectState[device] = CONN_OFFLINE;
        }
        FailRequest(t);
        return;
    }
    // The answer window counts from the frame's last byte handed to the link, and no
    // receive call runs past it.
    const bool serial = comType == COM_SERIAL;
    const uint64_t sendTime = LastSendTickMs(device);
    const int64_t window = m_timing.nAnswerWindowMs;
    bool settled = false;  // the request's outcome has been reported
    bool good = false;
    bool refused = false;  // an exception answer came
    while (Running()) {
        const uint64_t callStart = orvi::TickMs();
        const int64_t left = window - Since(sendTime);
        const int result = ReceiveAnswer(device, comType, m_comm, t.nStart, static_cast<int>(std::max<int64_t>(left, 0)));
        if (result == ANSWER_GOOD) {
            good = true;
            break;
        }
        if (result == ANSWER_LINK_LOST) {
            m_bLinkLost = true;
            g_nConnectState[device] = CONN_OFFLINE;
            break;
        }
        if (result == ANSWER_EXCEPTION) {
            refused = true;
            if (t.bRequest && !settled) {
                FailRequest(t);
                settled = true;
            }
            // A standard slave refuses a read of more than 125 registers: from now
            // on that block goes out in two parts, and its refusal is not waited out.
            if (!t.bRequest && NoteRefusedLongRead(t)) break;
        }
        if (Since(sendTime) >= window) break;
        // Calls start at least 10 ms apart after one that found nothing (1 ms
        // otherwise). A call that already waited that long in poll() for bytes
        // is followed at once; one that returned early (a rejected answer) is
        // not repeated in a tight loop.
        const int64_t pace = std::min<int64_t>(result == ANSWER_NOT_YET ? 10 : 1, window - Since(sendTime));
        const int64_t rest = pace - Since(callStart);
        if (!Wait(rest > 0 ? static_cast<int>(rest) : 0)) break;
    }

    // An answer may still come after its window: on a serial line it would be taken
    // for the answer of the next request, so the line is held quiet first.
    if (!good && !refused && serial && !m_bLinkLost) HoldLineQuiet(device, m_timing.nLateAnswerQuietMs);

    if (!good) {
        if (!settled) FailRequest(t);
        return;
    }

    if (!settled) {
        if (t.nTag != 0) PushTag(device, t.nTag);
        if (t.nEvent == EVT_PAUSE) {
            Wait(m_timing.nEventPauseMs);
        } else if (t.nEvent != 0) {
            PushEvent(device, t.nEvent, t.nTag);
        }
    }
    if (serial) Wait(1);
    m_nLastGood = orvi::TickMs();
    if (g_nConnectState[device] == CONN_OFFLINE) g_nConnectState[device] = CONN_ONLINE;
}
