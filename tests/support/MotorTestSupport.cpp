#include "support/MotorTestSupport.h"

#include "app/AppGlobals.h"
#include "comm/ByteOrder.h"
#include "comm/CommThread.h"
#include "comm/PollTables.h"
#include "peers/TestSlave.h"
#include "support/EngineTestSupport.h"
#include "support/GuiWait.h"

using namespace std::chrono_literals;

namespace motortest {

std::vector<uint16_t> Registers(const RequestRecord& r) {
    std::vector<uint16_t> regs;
    for (int i = 0; i < r.nCount; ++i) regs.push_back(SwapWord(r.wData[i]));
    return regs;
}

namespace {
// Write frames (functions 5, 6, 16) the slave has taken so far.
size_t WriteFrames(const peers::TestSlave& slave) {
    size_t n = 0;
    for (const auto& f : slave.Requests())
        if (f.size() > 7 && (f[7] == 16 || f[7] == 6 || f[7] == 5)) ++n;
    return n;
}

// The communication thread of a 5200 motor monitor on 127.0.0.1:port, quick to connect.
std::unique_ptr<CCommThread> MotorThread(int device, int port) {
    return enginetest::LoopbackThread(device, DEV_5200, port, 2000, "motor");
}
}  // namespace

struct SlaveLink::Thread {
    std::unique_ptr<CCommThread> thread;
};

SlaveLink::SlaveLink(int device)
    : m_device(device), m_slave(std::make_unique<peers::TestSlave>(peers::TestSlave::Kind::Tcp)),
      m_thread(std::make_unique<Thread>()) {}

SlaveLink::~SlaveLink() { Disconnect(); }

bool SlaveLink::StartSlave() { return m_slave->Running() || m_slave->Start(); }

bool SlaveLink::Connect() {
    if (!StartSlave()) return false;
    BuildPollTables();
    m_thread->thread = MotorThread(m_device, m_slave->Port());
    if (m_thread->thread->Start() != 1) return false;
    // Every block of both poll lists has been read once when the start list's blocks
    // match. libmodbus answers at most 125 registers: after its refusal of the 126
    // of the diagnosis block (264..389) the thread reads that block in two parts.
    // The start list has run once it was followed by a scan: the block at 0 is read
    // once by the start list and twice in every scan.
    auto readsAt = [this](int start) {
        int n = 0;
        for (const auto& f : m_slave->Requests())
            if (f.size() > 9 && f[7] == 3 && (f[8] << 8 | f[9]) == start) ++n;
        return n;
    };
    auto polled = [&] {
        if (readsAt(0) < 3 || readsAt(264) < 1) return false;
        for (int reg : {0, 59, 67, 69, 113, 114, 131, 140, 142, 151, 160, 263, 264, 389, 390, 417})
            if (ReadRegister(m_device, reg) != m_slave->HoldingRegister(reg)) return false;
        return true;
    };
    return WaitUntil(polled);
}

void SlaveLink::Disconnect() {
    if (m_thread->thread) m_thread->thread->Stop();
    m_thread->thread.reset();
}

void SlaveLink::Pump() {
    CommEventRecord r;
    while (g_ResultQueue[m_device].PopTag(r) >= 0)
        if (r.nEvent < MAX_TAG) {
            g_nTagState[m_device][r.nEvent] = 3;
            ++m_tags[r.nEvent];
        }
    while (g_ResultQueue[m_device].PopEvent(r) >= 0) m_events.push_back(r.nEvent);
}

bool SlaveLink::WaitUntil(const std::function<bool()>& cond, std::chrono::milliseconds timeout) {
    return WaitFor(
        [&] {
            Pump();
            return cond();
        },
        timeout);
}

size_t SlaveLink::Writes() const { return WriteFrames(*m_slave); }

bool SlaveLink::WroteAt(int start) const {
    for (const auto& f : m_slave->Requests())
        if (f.size() > 9 && (f[7] == 16 || f[7] == 6) && (f[8] << 8 | f[9]) == start) return true;
    return false;
}

bool SendQueuedRequests(int device, peers::TestSlave& slave, size_t writes) {
    BuildPollTables();
    const std::unique_ptr<CCommThread> thread = MotorThread(device, slave.Port());
    if (thread->Start() != 1) return false;
    WaitFor([&] { return WriteFrames(slave) >= writes; }, 5s);
    thread->Stop();
    return WriteFrames(slave) >= writes;
}

void SelectDevice(int device) { g_nSelectDevice = device; }

std::optional<QString> AcceptingDialogs::Prompt(const orvi::PromptRequest& request, QWidget* parent) {
    if (!promptAnswers.empty()) return ScriptedDialogs::Prompt(request, parent);
    prompts.push_back(request);
    return request.initial;
}

}  // namespace motortest
