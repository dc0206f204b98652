#pragma once
// A real Modbus slave for integration tests: libmodbus's server in a background
// thread, over TCP on 127.0.0.1 or over RTU on one end of a socat pty pair.
//
//   peers::TestSlave slave(peers::TestSlave::Kind::Tcp, /*unitId=*/1);
//   ASSERT_TRUE(slave.Start()) << slave.Error();
//   slave.SetHoldingRegister(5, 0x1234);
//   ... point the master at 127.0.0.1:slave.Port()  (RTU: at slave.MasterPath())
//   ASSERT_TRUE(slave.WaitForRequests(1, std::chrono::seconds(2)));
//   EXPECT_EQ(slave.Requests()[0], (std::vector<uint8_t>{...}));  // raw wire frame
//
// Registers, coils and input registers cover all addresses 0..65535 and start at 0.
// Every setter and getter is thread-safe. Every wait is bounded.
//
// One thread serves every connection, so no request may stall it: a register
// request with a number of values Modbus does not allow (a read of more than 125
// registers, unless SetReadLimit allows more, a write of more than 123) is answered
// at once with exception 3, where libmodbus would sleep 500 ms and flush first. Over TCP it serves a hundred
// masters and more, connecting at the same moment.
//
// TCP: the first Start listens on the given port of 127.0.0.1, or an ephemeral one; a later Start
// listens on the same port again. Stop closes the listener and every connection
// (the master sees the peer close). The slave answers any unit id over TCP.
// RTU: the first Start spawns socat; the slave serves FirstPath of the pair, the
// master opens MasterPath (the other end). Stop closes the slave's end only; a
// later Start reopens it, so MasterPath stays valid for the object's life. The
// slave answers only its unit id. socat is killed by the destructor.
//
// Requests() holds every request the slave read completely: the whole frame as it
// came off the wire (TCP with its MBAP header, RTU with its CRC), also the ones it
// did not answer (silent, exception). Requests for another unit id over RTU and
// frames with a bad CRC are not recorded (libmodbus drops them).

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace peers {

class SocatPtyPair;

class TestSlave {
public:
    enum class Kind { Tcp, Rtu };

    // tcpPort 0: an ephemeral port, chosen at the first Start.
    explicit TestSlave(Kind kind, int unitId = 1, int tcpPort = 0);
    ~TestSlave();
    TestSlave(const TestSlave&) = delete;
    TestSlave& operator=(const TestSlave&) = delete;

    // Starts serving; false (with Error()) when the port or pty cannot be set up.
    bool Start();
    // Stops serving and joins the server thread (at most about 100 ms).
    void Stop();
    bool Running() const;

    Kind GetKind() const { return m_kind; }
    int UnitId() const { return m_unitId; }
    int Port() const { return m_port; }            // TCP: the listening port (after Start)
    std::string MasterPath() const;                // RTU: the pty end the master opens
    std::string Error() const;

    // Data of the slave.
    void SetHoldingRegister(int address, uint16_t value);
    void SetHoldingRegisters(int address, const std::vector<uint16_t>& values);
    uint16_t HoldingRegister(int address) const;
    void SetInputRegister(int address, uint16_t value);
    uint16_t InputRegister(int address) const;
    void SetCoil(int address, bool on);
    bool Coil(int address) const;

    // Answers every register request (functions 3, 4, 6, 16) that touches
    // start..start+count-1 with the exception code instead (2: illegal address).
    void SetExceptionRange(int start, int count, uint8_t code = 2);
    void ClearExceptionRange();
    // While silent, requests are read and recorded but not answered.
    void SetSilent(bool silent);
    // The most registers one read (function 3 or 4) may ask for: 125 (a standard
    // slave, the default) up to 127, as a device whose firmware reads more at once.
    // TCP only; an RTU slave keeps 125.
    void SetReadLimit(int registers);

    // Raw request frames received so far (see above).
    std::vector<std::vector<uint8_t>> Requests() const;
    size_t RequestCount() const;
    void ClearRequests();
    // Waits until at least count requests were recorded; false after the time-out.
    bool WaitForRequests(size_t count, std::chrono::milliseconds timeout) const;

private:
    struct Impl;
    void Serve();
    void Handle(const uint8_t* request, int length);

    const Kind m_kind;
    const int m_unitId;
    int m_port = 0;
    std::unique_ptr<Impl> m_impl;
    std::unique_ptr<SocatPtyPair> m_pair;
    std::thread m_thread;
    mutable std::mutex m_lock;  // data, behaviour, request log, libmodbus replies
    mutable std::condition_variable m_requestArrived;
};

}  // namespace peers
