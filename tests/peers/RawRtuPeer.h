#pragma once
// A hand-driven Modbus RTU peer on one end of a socat pty pair, for what
// libmodbus's server cannot do: answers that come late, answers that do not match
// their request, answers paced byte by byte at a baud rate, and a line that never
// falls silent. Test-only.
//
//   peers::RawRtuPeer peer;
//   ASSERT_TRUE(peer.Start([](const Bytes& request) { return Reply{...}; }));
//   ... the master opens peer.MasterPath()
//
// Every complete request frame (CRC checked; functions 3, 4, 5, 6 and 16) is
// recorded with the silence the line had before its first byte, and handed to
// the handler; its reply goes out after the reply's delay while the peer goes on
// reading. Flood() makes the peer write bytes without pause until it stops.
// Every wait is bounded.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "peers/RawTcpPeer.h"

namespace peers {

class SocatPtyPair;

class RawRtuPeer {
public:
    struct Reply {
        Bytes bytes;       // empty: no answer
        int delayMs = 0;   // from the request's last byte
    };
    using Handler = std::function<Reply(const Bytes& request)>;

    struct Seen {
        Bytes frame;
        int64_t silenceUs = 0;  // line silent before the frame's first byte
    };

    RawRtuPeer();
    ~RawRtuPeer();
    RawRtuPeer(const RawRtuPeer&) = delete;
    RawRtuPeer& operator=(const RawRtuPeer&) = delete;

    // Starts socat and the peer; baud > 0 paces every byte of a reply at that rate
    // (11 bits a character). False when the pty pair cannot be made.
    bool Start(Handler handler, int baud = 0);
    // Writes flood (repeated) without pause instead of answering, until Stop.
    void Flood(Bytes flood);
    void Stop();

    std::string MasterPath() const;
    std::vector<Seen> Requests() const;
    size_t RequestCount() const;
    bool WaitForRequests(size_t count, std::chrono::milliseconds timeout) const;

private:
    void Loop();

    std::unique_ptr<SocatPtyPair> m_pair;
    int m_fd = -1;
    int m_baud = 0;
    Handler m_handler;
    Bytes m_flood;
    std::atomic<bool> m_running{false};
    std::thread m_thread;
    mutable std::mutex m_lock;
    std::vector<Seen> m_requests;
};

// A read answer of RTU: unit, function, byte count, registers, CRC.
Bytes RtuReadAnswer(uint8_t unit, uint8_t function, const std::vector<uint16_t>& registers);

}  // namespace peers
