/*
 * Plays the slave's side of Modbus TCP connections and builds the frames that go over them. After
 * Listen there are two paths: Accept, ReadRequest and Send work on m_client in the caller's
 * thread, while Serve starts a thread whose loop keeps a connection of its own. Both read through
 * ReadMbapRequest and write through SendAll. They take connections from the same listener, so a
 * test uses one path at a time.
 */
#include "peers/RawTcpPeer.h"

#include "peers/Deadline.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace peers {

namespace {

using Clock = std::chrono::steady_clock;

bool WaitReadable(int fd, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // The time left is worked out again after a signal, so interruptions do not stretch the
        // wait. With the deadline passed, poll still reports data that is already there.
        const int rc = ::poll(&p, 1, MsLeft(deadline));
        if (rc > 0) return true;
        if (rc == 0 || errno != EINTR) return false;
    }
}

// Reads exactly count bytes; false after the deadline or when the peer closed.
bool ReadExactly(int fd, uint8_t* out, size_t count, Clock::time_point deadline) {
    size_t done = 0;
    while (done < count) {
        if (!WaitReadable(fd, deadline)) return false;
        // Does not block, so the poll above stays the one place that waits. A closed connection
        // also counts as readable there and shows here as 0.
        const ssize_t n = ::recv(fd, out + done, count - done, MSG_DONTWAIT);
        if (n == 0) return false;
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

Bytes ReadMbapRequest(int fd, Clock::time_point deadline) {
    Bytes request(6);
    if (!ReadExactly(fd, request.data(), 6, deadline)) return {};
    // Bytes 4 and 5 count what follows them: 00 06 makes a request of 12 bytes.
    const size_t length = static_cast<size_t>(request[4] << 8 | request[5]);
    request.resize(6 + length);
    if (!ReadExactly(fd, request.data() + 6, length, deadline)) return {};
    return request;
}

bool SendAll(int fd, const Bytes& bytes) {
    size_t done = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error; without it SIGPIPE
        // would by default end the test program.
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        pollfd p{fd, POLLOUT, 0};
        if (MsLeft(deadline) == 0 || ::poll(&p, 1, MsLeft(deadline)) <= 0) return false;
    }
    return true;
}

}  // namespace

RawTcpPeer::~RawTcpPeer() { Close(); }

bool RawTcpPeer::Listen(int backlog) {
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0) return false;
    const int on = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free one; getsockname below finds out which.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listen, backlog) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(m_listen);
        m_listen = -1;
        return false;
    }
    m_port = ntohs(addr.sin_port);
    return true;
}

bool RawTcpPeer::Accept(std::chrono::milliseconds timeout) {
    if (m_listen < 0 || !WaitReadable(m_listen, Clock::now() + timeout)) return false;
    // The old connection is dropped only once a new one is waiting; a time-out leaves it open.
    CloseClient();
    m_client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    return m_client >= 0;
}

Bytes RawTcpPeer::ReadRequest(std::chrono::milliseconds timeout) {
    if (m_client < 0) return {};
    return ReadMbapRequest(m_client, Clock::now() + timeout);
}

bool RawTcpPeer::Send(const Bytes& bytes) { return m_client >= 0 && SendAll(m_client, bytes); }

void RawTcpPeer::CloseClient() {
    if (m_client >= 0) ::close(m_client);
    m_client = -1;
}

void RawTcpPeer::Serve(Handler handler) {
    if (m_serving || m_listen < 0) return;
    m_handler = std::move(handler);
    // Set before the thread starts, or the loop would see false and end at once.
    m_serving = true;
    m_thread = std::thread([this] { ServeLoop(); });
}

void RawTcpPeer::ServeLoop() {
    int client = -1;
    while (m_serving) {
        // Waits are cut into 50 ms slices so that Close is noticed on an idle line. One connection
        // is served at a time; further masters wait in the backlog.
        const auto slice = Clock::now() + std::chrono::milliseconds(50);
        if (client < 0) {
            if (WaitReadable(m_listen, slice)) client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            continue;
        }
        if (!WaitReadable(client, slice)) continue;
        // A request cut off midway also comes back empty. The connection is then closed, as the
        // next read would start in the middle of a frame.
        const Bytes request = ReadMbapRequest(client, Clock::now() + std::chrono::seconds(1));
        if (request.empty()) {  // the master closed, or sent something that is no request
            ::close(client);
            client = -1;
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // Recorded before the handler runs, so the count already covers a request whose answer
            // is still to come.
            m_lastRequest = request;
            ++m_requestCount;
        }
        const Reply reply = m_handler(request);
        for (size_t i = 0; i < reply.segments.size() && m_serving; ++i) {
            // The pause comes before each segment but the first: three segments with gapMs 20 make
            // 40 ms of pauses.
            if (i > 0 && reply.gapMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(reply.gapMs));
            SendAll(client, reply.segments[i]);
        }
        if (reply.close) {
            ::close(client);
            client = -1;
        }
    }
    if (client >= 0) ::close(client);
}

Bytes RawTcpPeer::LastRequest() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lastRequest;
}

size_t RawTcpPeer::RequestCount() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_requestCount;
}

void RawTcpPeer::Close() {
    m_serving = false;
    // Joined before the listener is closed, since the loop still polls it.
    if (m_thread.joinable()) m_thread.join();
    CloseClient();
    if (m_listen >= 0) ::close(m_listen);
    m_listen = -1;
}

Bytes TcpAnswerWithId(uint16_t transactionId, uint8_t unit, const Bytes& pdu) {
    // The length field counts the unit id and the pdu: a read answer with two registers has a pdu
    // of 6 bytes, a length of 7 and 13 bytes in all.
    const size_t length = pdu.size() + 1;
    Bytes out = {static_cast<uint8_t>(transactionId >> 8), static_cast<uint8_t>(transactionId & 0xFF), 0, 0,
                 static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length & 0xFF), unit};
    out.insert(out.end(), pdu.begin(), pdu.end());
    return out;
}

Bytes TcpAnswer(const Bytes& request, const Bytes& pdu) {
    // The unit id is byte 6, so a shorter request gets an empty answer.
    if (request.size() < 7) return {};
    return TcpAnswerWithId(static_cast<uint16_t>(request[0] << 8 | request[1]), request[6], pdu);
}

Bytes ReadAnswerPdu(uint8_t function, const std::vector<uint16_t>& registers) {
    Bytes pdu = {function, static_cast<uint8_t>(registers.size() * 2)};
    for (uint16_t r : registers) {
        pdu.push_back(static_cast<uint8_t>(r >> 8));
        pdu.push_back(static_cast<uint8_t>(r & 0xFF));
    }
    return pdu;
}

Bytes RtuFrame(const Bytes& body) {
    uint16_t crc = 0xFFFF;
    for (uint8_t b : body) {
        crc ^= b;
        // The CRC-16 of Modbus, lowest bit first: 01 03 00 00 00 0A gives 0xCDC5, sent as C5 CD.
        for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    Bytes out = body;
    out.push_back(static_cast<uint8_t>(crc & 0xFF));
    out.push_back(static_cast<uint8_t>(crc >> 8));
    return out;
}

}  // namespace peers
