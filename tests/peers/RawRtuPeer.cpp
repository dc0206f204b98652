/*
 * Cuts Modbus RTU requests out of a serial byte stream and answers them from one background
 * thread. Start opens the pty and launches Loop, which gathers bytes, checks frames, calls the
 * handler and queues replies until they are due, so that reading goes on in between. Loop and the
 * test thread share the flood bytes and the request list under m_lock; handler, baud rate and
 * descriptor are set before the thread exists and need no lock.
 */
#include "peers/RawRtuPeer.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <deque>

#include "peers/SocatPtyPair.h"

namespace peers {

namespace {

using Clock = std::chrono::steady_clock;

int64_t Us(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

bool CrcOk(const Bytes& frame) {
    if (frame.size() < 4) return false;
    const Bytes body(frame.begin(), frame.end() - 2);
    return RtuFrame(body) == frame;
}

// Length of the request starting the buffer: 0 when more bytes are needed, -1 when
// its first bytes cannot start a request.
int RequestLength(const Bytes& b) {
    if (b.size() < 2) return 0;
    switch (b[1]) {
        case 3:
        case 4:
        case 5:
        case 6: return 8;
        // A write of several registers names its data size in byte 6: 7 bytes of head, the data, 2
        // of CRC. Two registers give b[6] = 4 and a frame of 13 bytes.
        case 16: return b.size() < 7 ? 0 : 9 + b[6];
        default: return -1;
    }
}

}  // namespace

Bytes RtuReadAnswer(uint8_t unit, uint8_t function, const std::vector<uint16_t>& registers) {
    Bytes body{unit, function, static_cast<uint8_t>(registers.size() * 2)};
    for (uint16_t r : registers) {
        body.push_back(static_cast<uint8_t>(r >> 8));
        body.push_back(static_cast<uint8_t>(r & 0xFF));
    }
    return RtuFrame(body);
}

RawRtuPeer::RawRtuPeer() : m_pair(std::make_unique<SocatPtyPair>()) {}

RawRtuPeer::~RawRtuPeer() { Stop(); }

bool RawRtuPeer::Start(Handler handler, int baud) {
    if (!m_pair->Start()) return false;
    m_fd = SocatPtyPair::OpenRaw(m_pair->FirstPath());
    if (m_fd < 0) return false;
    m_handler = std::move(handler);
    m_baud = baud;
    m_running = true;
    m_thread = std::thread([this] { Loop(); });
    return true;
}

void RawRtuPeer::Flood(Bytes flood) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_flood = std::move(flood);
}

void RawRtuPeer::Stop() {
    m_running = false;
    // Joined before the descriptor is closed, since Loop polls and reads it until it ends.
    if (m_thread.joinable()) m_thread.join();
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_pair->Stop();
}

std::string RawRtuPeer::MasterPath() const { return m_pair->SecondPath(); }

std::vector<RawRtuPeer::Seen> RawRtuPeer::Requests() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_requests;
}

size_t RawRtuPeer::RequestCount() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_requests.size();
}

bool RawRtuPeer::WaitForRequests(size_t count, std::chrono::milliseconds timeout) const {
    const auto end = Clock::now() + timeout;
    // The count is checked before the time, so requests already recorded succeed even with a zero
    // timeout.
    while (RequestCount() < count) {
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void RawRtuPeer::Loop() {
    struct Pending {
        Clock::time_point due;
        Bytes bytes;
    };
    std::deque<Pending> pending;
    Bytes rx;
    Clock::time_point lastActivity = Clock::now();  // last byte on the line, either way
    int64_t startSilenceUs = 0;  // silence before the first byte of the frame in rx
    // At 11 bits a character 9600 baud gives 11000000 / 9600 = 1145 us a byte. Zero means that
    // replies go out unpaced.
    const auto charTime = std::chrono::microseconds(m_baud > 0 ? 11'000'000 / m_baud : 0);

    while (m_running) {
        Bytes flood;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            flood = m_flood;
        }
        if (!flood.empty()) {
            ssize_t n = ::write(m_fd, flood.data(), flood.size());
            (void)n;
            // Requests that arrive during a flood are thrown away, neither recorded nor answered.
            // The descriptor is non-blocking, so the loop ends when nothing is waiting.
            uint8_t sink[512];
            while (::read(m_fd, sink, sizeof sink) > 0) {
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }

        // Replies that are due, byte by byte at the baud rate when paced.
        const auto now = Clock::now();
        // Only the front is looked at, so replies keep the order of their requests: one due sooner
        // waits behind an earlier one with a longer delay.
        while (!pending.empty() && pending.front().due <= Clock::now()) {
            const Bytes bytes = std::move(pending.front().bytes);
            pending.pop_front();
            // The line's last activity is stamped just before the last write: the
            // master cannot have read the byte earlier, so a pause of this thread
            // after the write never makes the silence before the next request
            // look shorter than the master kept it.
            if (charTime.count() == 0) {
                lastActivity = Clock::now();
                SocatPtyPair::WriteBytes(m_fd, bytes);
            } else {
                auto slot = Clock::now();
                for (uint8_t b : bytes) {
                    std::this_thread::sleep_until(slot);
                    lastActivity = Clock::now();
                    SocatPtyPair::WriteBytes(m_fd, {b});
                    // Slots advance from the first byte's time, not from the last write, so late
                    // wake-ups do not add up.
                    slot += charTime;
                }
            }
        }

        // At most 5 ms, so that Stop and Flood are noticed soon on a quiet line.
        int waitMs = 5;
        if (!pending.empty()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(pending.front().due - now).count();
            waitMs = static_cast<int>(std::clamp<int64_t>(left, 0, 5));
        }
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, waitMs) <= 0) continue;
        uint8_t buf[512];
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n <= 0) continue;
        const auto arrived = Clock::now();
        if (rx.empty()) startSilenceUs = Us(arrived) - Us(lastActivity);
        rx.insert(rx.end(), buf, buf + n);
        lastActivity = arrived;

        for (;;) {
            const int length = RequestLength(rx);
            // A stray 00 before 01 03 reads as function 1, which is not accepted, so one byte goes
            // and the next try starts at 01. A wrong CRC also costs just one byte, as a true frame
            // may begin inside the rejected one.
            if (length < 0 || (length > 0 && static_cast<int>(rx.size()) >= length && !CrcOk(Bytes(rx.begin(), rx.begin() + length)))) {
                rx.erase(rx.begin());  // resynchronise on the next byte
                continue;
            }
            if (length == 0 || static_cast<int>(rx.size()) < length) break;
            Bytes frame(rx.begin(), rx.begin() + length);
            rx.erase(rx.begin(), rx.begin() + length);
            // Runs on this thread without the lock, so the handler may call Requests(), which does
            // not hold this frame yet. Nothing is read meanwhile.
            Reply reply = m_handler ? m_handler(frame) : Reply{};
            {
                std::lock_guard<std::mutex> lock(m_lock);
                m_requests.push_back(Seen{frame, startSilenceUs});
            }
            // The delay counts from the read that completed the frame, so time spent in the
            // handler is part of it.
            if (!reply.bytes.empty())
                pending.push_back(Pending{arrived + std::chrono::milliseconds(reply.delayMs), std::move(reply.bytes)});
            startSilenceUs = 0;  // a frame right behind it had no silence
        }
    }
}

}  // namespace peers
