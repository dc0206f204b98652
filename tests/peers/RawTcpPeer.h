#pragma once
// A hand-driven Modbus TCP peer on 127.0.0.1 for the answers libmodbus cannot
// produce: answers split over several segments or merged into one, stray bytes,
// stale transaction ids, a connection closed under the master. Test-only.
//
// Two ways to drive it:
//  - step by step from the test thread: Listen, Accept, ReadRequest, Send,
//    CloseClient;
//  - in the background: Serve(handler) accepts connections and answers each
//    request with what the handler returns (segments, a pause between them, and
//    whether to close afterwards), for masters that run in their own thread.
// Every wait is bounded.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace peers {

using Bytes = std::vector<uint8_t>;

class RawTcpPeer {
public:
    RawTcpPeer() = default;
    ~RawTcpPeer();
    RawTcpPeer(const RawTcpPeer&) = delete;
    RawTcpPeer& operator=(const RawTcpPeer&) = delete;

    // Listens on 127.0.0.1 with an ephemeral port (backlog as given); false on failure.
    bool Listen(int backlog = 4);
    int Port() const { return m_port; }

    // Step by step.
    bool Accept(std::chrono::milliseconds timeout);
    // One request: the 6-byte MBAP header and the length it names; empty after
    // the time-out or when the master closed.
    Bytes ReadRequest(std::chrono::milliseconds timeout);
    bool Send(const Bytes& bytes);
    void CloseClient();

    // In the background.
    struct Reply {
        std::vector<Bytes> segments;  // sent one after the other
        int gapMs = 0;                // pause between two segments
        bool close = false;           // close the connection after the last one
    };
    using Handler = std::function<Reply(const Bytes& request)>;
    void Serve(Handler handler);
    Bytes LastRequest() const;        // the last request the background peer read
    size_t RequestCount() const;

    // Stops serving, closes the connection and the listener.
    void Close();

private:
    void ServeLoop();

    int m_listen = -1;
    int m_client = -1;
    int m_port = 0;
    Handler m_handler;
    std::atomic<bool> m_serving{false};
    std::thread m_thread;
    mutable std::mutex m_lock;
    Bytes m_lastRequest;
    size_t m_requestCount = 0;
};

// A Modbus TCP answer to request: its transaction id and unit id, then pdu.
Bytes TcpAnswer(const Bytes& request, const Bytes& pdu);
// The same with the transaction id given.
Bytes TcpAnswerWithId(uint16_t transactionId, uint8_t unit, const Bytes& pdu);
// The pdu of a read answer: function, byte count, registers high byte first.
Bytes ReadAnswerPdu(uint8_t function, const std::vector<uint16_t>& registers);
// An RTU frame: body followed by its CRC (low byte first).
Bytes RtuFrame(const Bytes& body);

}  // namespace peers
