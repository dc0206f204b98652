/*
 * Runs a Modbus slave on one background thread that polls either a TCP listener with its clients
 * or one end of a pseudo-terminal pair. Start builds the libmodbus context and launches the
 * thread. Serve waits for input, lets libmodbus read one frame and passes it to Handle, which logs
 * it and then chooses between silence, a long read, an exception and the ordinary reply. Setters
 * and getters share one mutex with Handle, so a change falls between two requests. Stop must join
 * the thread before it releases descriptors, because Serve uses the context and listener without
 * the lock.
 */
#include "peers/TestSlave.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <modbus.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "peers/SocatPtyPair.h"

namespace peers {

namespace {
constexpr int ADDRESSES = 65536;
// Longest idle wait before Serve looks at the running flag again, so it also sets how long Stop
// may have to wait.
constexpr int POLL_SLICE_MS = 50;
constexpr int LISTEN_BACKLOG = 128;

// A register request (PDU from the function code on) with a number of values a
// Modbus slave refuses: a read of 0 or more than 125 registers, a write of 0 or
// more than 123, or a byte count that does not match. libmodbus refuses these too,
// but first sleeps its response time-out (500 ms) and flushes the connection: the
// server, one thread for every client, would stand still for each such request
// (a motor monitor's poll list reads 126 registers at 264 every scan). A slave
// answers them at once with exception 3 instead.
bool IllegalCount(const uint8_t* pdu, int length) {
    // Function, address and count fill five bytes; a shorter request is left to libmodbus.
    if (length < 5) return false;
    const int function = pdu[0];
    // Modbus sends the high byte first: 00 7E gives 126, one more than a read may ask for.
    const int count = pdu[3] << 8 | pdu[4];
    switch (function) {
        case MODBUS_FC_READ_HOLDING_REGISTERS:
        case MODBUS_FC_READ_INPUT_REGISTERS:
            return count < 1 || count > MODBUS_MAX_READ_REGISTERS;
        case MODBUS_FC_WRITE_MULTIPLE_REGISTERS:
            // The length test comes before pdu[5] is read, as a cut request may end at the count.
            // For 123 registers the byte count has to be 246.
            return count < 1 || count > MODBUS_MAX_WRITE_REGISTERS || length < 6 || pdu[5] != 2 * count;
        default:
            return false;
    }
}
}  // namespace

// The context, listener and client list belong to the server thread while it runs; Start sets them
// up before the launch and Stop takes them down after the join.
struct TestSlave::Impl {
    modbus_mapping_t* map = nullptr;
    modbus_t* ctx = nullptr;
    int listenFd = -1;
    std::vector<int> clients;
    std::atomic<bool> running{false};
    std::string error;

    // Registers exStart..exStart+exCount-1 answer with exCode; a count of 0 means that no range is
    // set.
    int exStart = 0;
    int exCount = 0;
    uint8_t exCode = 2;
    bool silent = false;
    int readLimit = MODBUS_MAX_READ_REGISTERS;
    std::vector<std::vector<uint8_t>> requests;
};

namespace {
// With 128 registers the count would be 256, which no longer fits the single byte.
constexpr int MAX_READ_LIMIT = 127;  // the byte count of an answer holds at most 254 bytes

// Answers a read of more registers than libmodbus serves (TCP): the MBAP header of
// the request with its length, the function, the byte count and the registers.
// False when the request is not such a read.
bool ReplyLongRead(int fd, const uint8_t* request, int length, int limit, const modbus_mapping_t* map) {
    constexpr int header = 7;
    if (length < header + 5) return false;
    const int function = request[header];
    if (function != MODBUS_FC_READ_HOLDING_REGISTERS && function != MODBUS_FC_READ_INPUT_REGISTERS) return false;
    const int address = request[header + 1] << 8 | request[header + 2];
    const int count = request[header + 3] << 8 | request[header + 4];
    // A count up to 125 is left to libmodbus. A read past the end of the table is refused here as
    // well: 126 registers at 65500 would end at 65626, so the caller answers it with an exception.
    if (count <= MODBUS_MAX_READ_REGISTERS || count > limit || address + count > ADDRESSES) return false;
    const uint16_t* table = function == MODBUS_FC_READ_HOLDING_REGISTERS ? map->tab_registers : map->tab_input_registers;
    // Copying the header keeps the transaction and unit ids by which the master matches the
    // answer; only the length in bytes 4 and 5 changes.
    std::vector<uint8_t> reply(request, request + header);
    // For 126 registers this is 255 (00 FF), for 127 it is 257 (01 01), so both length bytes are
    // needed.
    const int follows = 3 + 2 * count;  // unit, function, byte count, registers
    reply[4] = static_cast<uint8_t>(follows >> 8);
    reply[5] = static_cast<uint8_t>(follows & 0xFF);
    reply.push_back(static_cast<uint8_t>(function));
    reply.push_back(static_cast<uint8_t>(2 * count));
    for (int i = 0; i < count; ++i) {
        reply.push_back(static_cast<uint8_t>(table[address + i] >> 8));
        reply.push_back(static_cast<uint8_t>(table[address + i] & 0xFF));
    }
    // MSG_NOSIGNAL turns a connection closed by the master into an error result; without it
    // SIGPIPE could end the test program.
    return ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(reply.size());
}
}  // namespace

TestSlave::TestSlave(Kind kind, int unitId, int tcpPort)
    : m_kind(kind), m_unitId(unitId), m_port(tcpPort), m_impl(std::make_unique<Impl>()) {
    // Coils, holding and input registers get full tables, discrete inputs none. The allocation may
    // fail, which Start reports.
    m_impl->map = modbus_mapping_new(ADDRESSES, 0, ADDRESSES, ADDRESSES);
}

// The thread has to end first, since it reads and writes the map that is freed last.
TestSlave::~TestSlave() {
    Stop();
    if (m_pair) m_pair->Stop();
    modbus_mapping_free(m_impl->map);
}

// Everything Serve uses is ready before the thread begins. A failed attempt frees its context, so
// Start can be tried again; a pair that did start is kept for that.
bool TestSlave::Start() {
    if (Running()) return true;
    Impl& s = *m_impl;
    std::lock_guard<std::mutex> lock(m_lock);
    s.error.clear();
    if (s.map == nullptr) {
        s.error = "no register map";
        return false;
    }
    if (m_kind == Kind::Tcp) {
        s.ctx = modbus_new_tcp("127.0.0.1", m_port);
        s.listenFd = s.ctx != nullptr ? modbus_tcp_listen(s.ctx, LISTEN_BACKLOG) : -1;
        if (s.listenFd < 0) {
            // The text is made before modbus_free, which could change errno.
            s.error = std::string("listen failed: ") + modbus_strerror(errno);
            if (s.ctx != nullptr) modbus_free(s.ctx);
            s.ctx = nullptr;
            return false;
        }
        // For port 0 the kernel picks the port. Reading it back into m_port lets Port() tell it
        // and makes a later Start ask for the same one.
        sockaddr_in addr{};
        socklen_t len = sizeof addr;
        ::getsockname(s.listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        ::fcntl(s.listenFd, F_SETFL, ::fcntl(s.listenFd, F_GETFL) | O_NONBLOCK);  // accept until none is left
    } else {
        if (!m_pair) {
            m_pair = std::make_unique<SocatPtyPair>();
            if (!m_pair->Start()) {
                s.error = m_pair->Error();
                m_pair.reset();
                return false;
            }
        }
        s.ctx = modbus_new_rtu(m_pair->FirstPath().c_str(), 9600, 'N', 8, 1);
        if (s.ctx == nullptr || modbus_set_slave(s.ctx, m_unitId) != 0 || modbus_connect(s.ctx) != 0) {
            s.error = std::string("rtu open failed: ") + modbus_strerror(errno);
            if (s.ctx != nullptr) modbus_free(s.ctx);
            s.ctx = nullptr;
            return false;
        }
        // Drops bytes that came in while nobody was serving; they would otherwise be taken for the
        // start of the first frame.
        modbus_flush(s.ctx);
    }
    // Must be set before the thread starts, or Serve could find it false and return at once.
    s.running = true;
    m_thread = std::thread([this] { Serve(); });
    return true;
}

// A repeated call finds no thread, client or context left and changes nothing.
void TestSlave::Stop() {
    Impl& s = *m_impl;
    s.running = false;
    // Joined without holding m_lock: the thread may be waiting for that lock in Handle, and both
    // would then wait forever.
    if (m_thread.joinable()) m_thread.join();
    std::lock_guard<std::mutex> lock(m_lock);
    for (int fd : s.clients) ::close(fd);
    s.clients.clear();
    if (s.listenFd >= 0) ::close(s.listenFd);
    s.listenFd = -1;
    if (s.ctx != nullptr) {
        if (m_kind == Kind::Tcp) {
            modbus_set_socket(s.ctx, -1);  // the client sockets are closed above
        } else {
            modbus_close(s.ctx);
        }
        modbus_free(s.ctx);
        s.ctx = nullptr;
    }
}

bool TestSlave::Running() const { return m_impl->running; }

// Empty for TCP, and for RTU until a Start has created the pair.
std::string TestSlave::MasterPath() const { return m_pair ? m_pair->SecondPath() : std::string(); }

std::string TestSlave::Error() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_impl->error;
}

void TestSlave::Serve() {
    Impl& s = *m_impl;
    uint8_t query[MODBUS_MAX_ADU_LENGTH];
    while (s.running) {
        // Built anew each round because clients come and go. Entry 0 is the listener or the pty,
        // and clients follow from 1.
        std::vector<pollfd> fds;
        if (m_kind == Kind::Tcp) {
            fds.push_back({s.listenFd, POLLIN, 0});
            for (int fd : s.clients) fds.push_back({fd, POLLIN, 0});
        } else {
            fds.push_back({modbus_get_socket(s.ctx), POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), POLL_SLICE_MS) <= 0) continue;

        if (m_kind == Kind::Rtu) {
            // A hang-up makes poll return at once each time, so without the sleep this loop would
            // spin.
            if ((fds[0].revents & POLLIN) == 0) {
                ::usleep(POLL_SLICE_MS * 1000);  // the far end is gone; nothing to read
                continue;
            }
            // A result of 0 is a frame for another unit and is passed over. After an error the
            // flush drops the rest of the broken frame, so that reading resumes with a new one.
            const int n = modbus_receive(s.ctx, query);
            if (n > 0) {
                Handle(query, n);
            } else if (n < 0) {
                modbus_flush(s.ctx);
            }
            continue;
        }

        if (fds[0].revents & POLLIN) {
            // Every connection waiting: a hundred masters may connect at once.
            for (;;) {
                // The loop relies on the non-blocking listener: accept4 fails once the queue is
                // empty instead of waiting. SOCK_CLOEXEC keeps the connection from being inherited
                // by programs started later, which would hold it open.
                const int fd = ::accept4(s.listenFd, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0) break;
                std::lock_guard<std::mutex> lock(m_lock);
                s.clients.push_back(fd);
            }
        }
        // Walks the list made before the accepts, so new clients get their turn in the next round
        // and erasing from s.clients does not shift the index.
        for (size_t i = 1; i < fds.size(); ++i) {
            // Hang-ups and errors go on to modbus_receive too; it fails on them, which leads to
            // the close below.
            if (fds[i].revents == 0) continue;
            // One context serves all clients, so it is pointed at this socket for both the read
            // and the reply in Handle.
            modbus_set_socket(s.ctx, fds[i].fd);
            const int n = modbus_receive(s.ctx, query);
            if (n > 0) {
                Handle(query, n);
            } else if (n < 0) {  // closed by the master, or a frame libmodbus cannot read
                std::lock_guard<std::mutex> lock(m_lock);
                ::close(fds[i].fd);
                std::erase(s.clients, fds[i].fd);
            }
        }
    }
}

// The request is logged before it is answered, so a master that has its reply can count on finding
// the request in the log. The lock is held until the reply is sent, and a waiter woken here
// returns only after that.
void TestSlave::Handle(const uint8_t* request, int length) {
    Impl& s = *m_impl;
    std::lock_guard<std::mutex> lock(m_lock);
    s.requests.emplace_back(request, request + length);
    m_requestArrived.notify_all();
    if (s.silent) return;

    // The function code follows the header, 7 bytes over TCP and 1 over RTU.
    const int off = modbus_get_header_length(s.ctx);
    if (m_kind == Kind::Tcp && s.exCount == 0 && s.readLimit > MODBUS_MAX_READ_REGISTERS &&
        ReplyLongRead(modbus_get_socket(s.ctx), request, length, s.readLimit, s.map))
        return;
    if (IllegalCount(request + off, length - off)) {
        modbus_reply_exception(s.ctx, request, MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE);
        return;
    }
    if (s.exCount > 0 && length >= off + 5) {
        const int function = request[off];
        const int address = request[off + 1] << 8 | request[off + 2];
        // Stays 0 for other functions, such as those for coils, which the exception range
        // therefore does not touch.
        int count = 0;
        if (function == 3 || function == 4 || function == 16) count = request[off + 3] << 8 | request[off + 4];
        if (function == 6) count = 1;
        // Overlap of two ranges. With registers 10..14 set, a read of 4 at 8 ends at 11 and is
        // refused (8 < 15, 12 > 10); a read of 2 at 8 ends at 9 and passes.
        if (count > 0 && address < s.exStart + s.exCount && address + count > s.exStart) {
            modbus_reply_exception(s.ctx, request, s.exCode);
            return;
        }
    }
    // Writes by the master land in the map here, where the getters then see them.
    modbus_reply(s.ctx, request, length, s.map);
}

namespace {
// Outside the range the setters do nothing and the getters return 0 or false.
bool ValidAddress(int address) { return address >= 0 && address < ADDRESSES; }
}  // namespace

void TestSlave::SetHoldingRegister(int address, uint16_t value) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (ValidAddress(address)) m_impl->map->tab_registers[address] = value;
}

// One lock covers the whole block, so a master never reads it half written. Values that would fall
// beyond 65535 are dropped and the others stored.
void TestSlave::SetHoldingRegisters(int address, const std::vector<uint16_t>& values) {
    std::lock_guard<std::mutex> lock(m_lock);
    for (size_t i = 0; i < values.size(); ++i) {
        const int a = address + static_cast<int>(i);
        if (ValidAddress(a)) m_impl->map->tab_registers[a] = values[i];
    }
}

uint16_t TestSlave::HoldingRegister(int address) const {
    std::lock_guard<std::mutex> lock(m_lock);
    return ValidAddress(address) ? m_impl->map->tab_registers[address] : 0;
}

void TestSlave::SetInputRegister(int address, uint16_t value) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (ValidAddress(address)) m_impl->map->tab_input_registers[address] = value;
}

uint16_t TestSlave::InputRegister(int address) const {
    std::lock_guard<std::mutex> lock(m_lock);
    return ValidAddress(address) ? m_impl->map->tab_input_registers[address] : 0;
}

void TestSlave::SetCoil(int address, bool on) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (ValidAddress(address)) m_impl->map->tab_bits[address] = on ? 1 : 0;
}

bool TestSlave::Coil(int address) const {
    std::lock_guard<std::mutex> lock(m_lock);
    return ValidAddress(address) && m_impl->map->tab_bits[address] != 0;
}

void TestSlave::SetExceptionRange(int start, int count, uint8_t code) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_impl->exStart = start;
    m_impl->exCount = count;
    m_impl->exCode = code;
}

void TestSlave::ClearExceptionRange() { SetExceptionRange(0, 0); }

void TestSlave::SetReadLimit(int registers) {
    std::lock_guard<std::mutex> lock(m_lock);
    // Values outside 125..127 are moved to the nearer limit: 100 becomes 125, 200 becomes 127.
    m_impl->readLimit = std::clamp(registers, MODBUS_MAX_READ_REGISTERS, MAX_READ_LIMIT);
}

void TestSlave::SetSilent(bool silent) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_impl->silent = silent;
}

std::vector<std::vector<uint8_t>> TestSlave::Requests() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_impl->requests;
}

size_t TestSlave::RequestCount() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_impl->requests.size();
}

void TestSlave::ClearRequests() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_impl->requests.clear();
}

// Counts from the last ClearRequests and returns at once if enough are already logged.
bool TestSlave::WaitForRequests(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_requestArrived.wait_for(lock, timeout, [&] { return m_impl->requests.size() >= count; });
}

}  // namespace peers
