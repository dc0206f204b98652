/*
 * Backs the settings GUI tests with device resets, a slave polled over loopback by a communication
 * thread, and register images made from random numbers. SlaveLink runs in its constructor as far
 * as the first idle scan; afterwards its waits go through PumpUntil, which moves queued results
 * into the reply tags and the event list. What a Write sent is then read from the slave's request
 * log and registers. Tags, queues and the idle flag are globals shared with the page and the
 * thread, so a device is cleared between tests.
 */
#include "support/SettingsTestSupport.h"

#include "comm/KnownRegisters.h"

#include <algorithm>
#include <bit>

#include "comm/DeviceRecord.h"
#include "comm/DeviceState.h"
#include "comm/Queues.h"
#include "settings/MainSetting3100.h"
#include "settings/SettingBlock3500.h"
#include "settings/SettingBlock3600.h"
#include "support/EngineTestSupport.h"
#include "support/GuiWait.h"
#include "support/ResultPump.h"

namespace settingstest {

// The known marks are dropped after the zeros are stored, so the zeros do not count as values read
// from the device. A test that needs them to count marks them itself.
void ClearDevice(int device) {
    static const std::vector<uint16_t> zeros(REGS_PER_DEVICE, 0);
    StoreRegisters(device, 0, zeros.data(), REGS_PER_DEVICE);
    ForgetKnownRegisters(device);
    for (auto& t : g_nTagState[device]) t = 0;
    orvi::SettingCache3500Entry(device) = {};
    orvi::SettingCache3100Entry(device) = {};
    orvi::SettingCache3600MainEntry(device) = {};
    orvi::SettingCache3600ConfigEntry(device) = {};
    ResetAllQueues();
}

// Two characters go into each register, so an odd chars rounds up to a whole register. "ABC" with
// chars 6 gives 0x4142, 0x4300, 0x0000; text past the field is cut off.
void PutImageText(int device, int reg, const std::string& text, int chars) {
    for (int i = 0; i < chars; i += 2) {
        const size_t k = static_cast<size_t>(i);
        const uint8_t hi = k < text.size() ? static_cast<uint8_t>(text[k]) : 0;
        // The cast to uint8_t matters where char is signed: a byte from 0x80 up would widen to a
        // negative number and overwrite the high byte in the OR below.
        const uint8_t lo = k + 1 < text.size() ? static_cast<uint8_t>(text[k + 1]) : 0;
        WriteRegister(device, reg + i / 2, static_cast<uint16_t>(hi << 8 | lo));
    }
}

// With start 1000 and blocks 3 the requests start at 1000, 1120 and 1240, and only the one at 1240
// carries lastEvent and lastTag. No blocks append nothing.
void AppendTableWrite(std::vector<Req>& requests, int command, int start, int blocks, int lastEvent, int lastTag) {
    for (int k = 0; k < blocks; ++k) {
        const bool last = k == blocks - 1;
        requests.push_back({command, start + 120 * k, 120, last ? lastEvent : EVT_QUIET, last ? lastTag : 0});
    }
}

ScriptedMessages::ScriptedMessages() {
    auto layer = std::make_unique<orvi::ScriptedDialogs>();
    // The plain pointer is taken before the move, which empties layer. It does not own the
    // dialogs, so it is usable only while this layer stays installed.
    m_dialogs = layer.get();
    orvi::SetDialogs(std::move(layer));
}

// Leaves no layer installed; one that was there before is not put back, so these objects should
// not be nested.
ScriptedMessages::~ScriptedMessages() { orvi::SetDialogs(nullptr); }

// Ends at the first push that does not return 0, so nothing may be draining the queue meanwhile.
void FillQueue(int device) {
    RequestRecord filler;
    filler.nCommand = CMD_READ_HOLDING;
    filler.nCount = 1;
    while (g_RequestQueue[device].PushRequest(filler) == 0) {
    }
}

SlaveLink::SlaveLink(int device, int deviceType, const std::function<void(peers::TestSlave&)>& prepare)
    : m_device(device), m_slave(peers::TestSlave::Kind::Tcp, 1) {
    // On this path m_comm stays null and Started() is false, which is why Stop checks the pointer.
    if (!m_slave.Start()) return;
    if (prepare) prepare(m_slave);
    m_comm = enginetest::LoopbackThread(device, deviceType, m_slave.Port(), 5000);
    // An earlier thread of the device may have left the flag up: the wait below must
    // see this thread's start list run, not that one's.
    g_bScanIdle[device] = 0;
    // Holds the thread's start result first, then the outcome of the wait, so a time-out also
    // leaves Started() false.
    m_started = m_comm->Start() == 1;
    // The start list reads setting blocks too: a test begins once it has run and the
    // thread waits for its next scan, so no start-list answer lands on a page's edits.
    if (m_started) m_started = WaitFor([&] { return g_bScanIdle[device] == 1; }, std::chrono::seconds(15));
}

// The thread polls m_slave, so it is stopped before any member is destroyed.
SlaveLink::~SlaveLink() { Stop(); }

// Can run twice, once from WriteAndStop and again from the destructor.
void SlaveLink::Stop() {
    if (m_comm) m_comm->Stop();
}

bool SlaveLink::PumpUntil(const std::function<bool()>& cond, std::chrono::milliseconds timeout) {
    return WaitFor(
        [&] {
            // Pumping comes before cond, so cond sees current tags and events, and even a zero
            // timeout pumps once.
            PumpResults(m_device, m_events);
            return cond();
        },
        timeout);
}

bool SlaveLink::WaitForControlEvent(std::chrono::milliseconds timeout) {
    return PumpUntil(
        [&] {
            // Only the last event counts, so a closing event left from an earlier Write would end
            // the wait at once; WriteAndStop clears the list for that reason.
            return !m_events.empty() &&
                   (m_events.back() == EVT_CONTROL || m_events.back() == EVT_CONTROL + EVT_FAIL_OFFSET);
        },
        timeout);
}

bool SlaveLink::WriteAndStop(const std::function<void()>& write) {
    m_slave.ClearRequests();
    m_events.clear();
    write();
    const bool closed = WaitForControlEvent();
    // Stops even when no closing event came, so polling no longer adds to the slave's log while
    // the test compares. Nothing here restarts the thread: a second Write needs a new link.
    Stop();
    return closed;
}

long SlaveLink::Count(int event) const { return std::count(m_events.begin(), m_events.end(), event); }

// Uses the same step of 120 as AppendTableWrite; start 2000 with 2 blocks adds (2000, 120) and
// (2120, 120).
std::vector<std::pair<int, int>> WithTable(std::vector<std::pair<int, int>> head, int start, int blocks) {
    for (int k = 0; k < blocks; ++k) head.push_back({start + 120 * k, 120});
    return head;
}

std::vector<std::pair<int, int>> WrittenBlocks(const peers::TestSlave& slave) {
    std::vector<std::pair<int, int>> writes;
    for (const auto& f : slave.Requests()) {
        // In a Modbus TCP frame byte 7 is the function, 8 and 9 the start, 10 and 11 the count,
        // high byte first: 07 D0 00 78 reads as (2000, 120). The size test must come first.
        if (f.size() < 12 || f[7] != 16) continue;
        writes.push_back({f[8] << 8 | f[9], f[10] << 8 | f[11]});
    }
    return writes;
}

// The filter sees only the start, so a block that begins before a range and reaches into it is
// judged by its first register.
std::vector<std::pair<int, int>> WritesWithin(const peers::TestSlave& slave, const std::function<bool(int)>& keep) {
    std::vector<std::pair<int, int>> kept;
    for (const auto& w : WrittenBlocks(slave))
        if (keep(w.first)) kept.push_back(w);
    return kept;
}

// count must not be negative, as it becomes the vector's size.
std::vector<uint16_t> HoldingBlock(const peers::TestSlave& slave, int start, int count) {
    std::vector<uint16_t> out(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) out[static_cast<size_t>(i)] = slave.HoldingRegister(start + i);
    return out;
}

std::vector<uint16_t> InputBlock(const peers::TestSlave& slave, int start, int count) {
    std::vector<uint16_t> out(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) out[static_cast<size_t>(i)] = slave.InputRegister(start + i);
    return out;
}

void FillRandom(std::span<uint16_t> registers, std::mt19937& rng) {
    std::uniform_int_distribution<int> any(0, 0xFFFF);
    for (uint16_t& r : registers) r = static_cast<uint16_t>(any(rng));
}

// Whole quarters from -100000 to 100000 are exact in a float: a draw of 10 gives 2.5, -3 gives
// -0.75.
float RandomShortFloat(std::mt19937& rng) {
    std::uniform_int_distribution<int> quarters(-400000, 400000);
    return static_cast<float>(quarters(rng)) / 4.0f;
}

namespace {

void PutDword(std::span<uint16_t> registers, int offset, uint32_t value, WordOrder order) {
    // Writes both words or neither. The sign is tested first because -1 as size_t plus 2 wraps to
    // 1 and would pass the size test.
    if (offset < 0 || static_cast<size_t>(offset) + 2 > registers.size()) return;
    const auto lo = static_cast<uint16_t>(value & 0xFFFF), hi = static_cast<uint16_t>(value >> 16);
    registers[static_cast<size_t>(offset)] = order == WordOrder::HighFirst ? hi : lo;
    registers[static_cast<size_t>(offset) + 1] = order == WordOrder::HighFirst ? lo : hi;
}

void PutWord(std::span<uint16_t> registers, int offset, uint16_t value) {
    if (offset >= 0 && static_cast<size_t>(offset) < registers.size()) registers[static_cast<size_t>(offset)] = value;
}

}  // namespace

// 1.0f is 0x3F800000, so LowFirst stores 0x0000 and then 0x3F80.
void PutFloat(std::span<uint16_t> registers, int offset, float value, WordOrder order) {
    PutDword(registers, offset, std::bit_cast<uint32_t>(value), order);
}

void FillInRange(std::span<uint16_t> registers, std::span<const orvi::SettingField> fields, WordOrder order,
                 std::mt19937& rng) {
    using K = orvi::SettingKind;
    std::uniform_int_distribution<int> any16(0, 0xFFFF);
    std::uniform_int_distribution<uint32_t> any32;
    std::uniform_int_distribution<int> high(0x80, 0xFF);
    std::uniform_int_distribution<int> octet(0, 255);
    for (const orvi::SettingField& f : fields) {
        switch (f.kind) {
            case K::Integer16:
            case K::Signed16:
            case K::Scaled16:
                // The limit itself can be drawn; without one, all 16 bits are used, so a signed
                // field may turn negative.
                PutWord(registers, f.offset,
                        static_cast<uint16_t>(f.limit > 0 ? std::uniform_int_distribution<int>(0, f.limit)(rng)
                                                          : any16(rng)));
                break;
            case K::Scaled32:  // tenths of a percent or a level: below 2^31
                PutDword(registers, f.offset, any32(rng) >> 1, order);
                break;
            case K::Unsigned32:
            case K::Signed32:
            case K::Hex32:
            case K::IPv4Pair:
                PutDword(registers, f.offset, any32(rng), order);
                break;
            // The upper word is always zero, since the value is widened from 16 unsigned bits.
            case K::Scaled16In32: PutDword(registers, f.offset, static_cast<uint16_t>(any16(rng)), order); break;
            case K::Float: PutFloat(registers, f.offset, RandomShortFloat(rng), order); break;
            case K::Scaled32High:  // shown as its signed reading: below 2^31
                // Ignores order, as ChoiceHigh32 does below: these kinds keep the high word first
                // in every record.
                PutDword(registers, f.offset, any32(rng) >> 1, WordOrder::HighFirst);
                break;
            case K::Choice:
            case K::SignedChoice:
            case K::ChoiceHigh32: {
                // An empty list would give the distribution the invalid range 0 to -1, so the
                // field keeps its registers.
                if (f.choices == nullptr || f.choices->size() == 0) break;
                const int index = std::uniform_int_distribution<int>(0, f.choices->size() - 1)(rng);
                // A list without values stores the position itself; with values 1, 4, 8, position
                // 2 stores 8.
                const int value = f.choices->values.empty() ? index : f.choices->values[static_cast<size_t>(index)];
                if (f.kind == K::ChoiceHigh32)
                    PutDword(registers, f.offset, static_cast<uint32_t>(value), WordOrder::HighFirst);
                else
                    PutWord(registers, f.offset, static_cast<uint16_t>(value));
                break;
            }
            case K::IPv4Quad:
                for (int k = 0; k < 4; ++k) PutWord(registers, f.offset + k, static_cast<uint16_t>(octet(rng)));
                break;
            case K::Text:
                // No byte is zero, so the text fills its field without an early end.
                for (int k = 0; k < f.Words(); ++k)
                    PutWord(registers, f.offset + k, static_cast<uint16_t>(high(rng) << 8 | high(rng)));
                break;
            case K::FloatHigh:
            case K::WholeFloatHigh:
            case K::Signed32High:
            case K::Bit:
            case K::Bounded16:
            case K::MotorAddress:
            case K::Duration:
                // Fails the test but lets the loop go on; the field's registers stay as they were.
                ADD_FAILURE() << "no meter page has a field of kind " << static_cast<int>(f.kind) << " (" << f.label
                              << ")";
                break;
        }
    }
}

}  // namespace settingstest
