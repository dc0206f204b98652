#pragma once
// A connected pair of pseudo-terminals made by socat
// (`socat -d -d pty,raw,echo=0 pty,raw,echo=0`): bytes written to one end come out
// of the other, as on a null-modem cable. Both ends are held open by the pair for
// its whole life, so either side may close and reopen its end without socat
// ending the transfer. Test-only.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace peers {

class SocatPtyPair {
public:
    SocatPtyPair() = default;
    ~SocatPtyPair();
    SocatPtyPair(const SocatPtyPair&) = delete;
    SocatPtyPair& operator=(const SocatPtyPair&) = delete;

    // Starts socat and waits (at most 5 s) for the names of both ends. False, with
    // Error() set, when socat cannot be started or names no ends in time.
    bool Start();
    // Ends socat (SIGTERM, then SIGKILL after 2 s) and releases both ends.
    void Stop();

    bool Running() const { return m_pid > 0; }
    const std::string& FirstPath() const { return m_first; }   // e.g. /dev/pts/5
    const std::string& SecondPath() const { return m_second; }
    const std::string& Error() const { return m_error; }

    // Raw access to an end, for bytes libmodbus cannot produce.
    // Opens a path read/write, non-blocking, raw; -1 on failure.
    static int OpenRaw(const std::string& path);
    // Writes all bytes (at most 2 s); false on failure.
    static bool WriteBytes(int fd, const std::vector<uint8_t>& bytes);
    // Reads until count bytes arrived or the time-out passed; returns what arrived.
    static std::vector<uint8_t> ReadBytes(int fd, size_t count, std::chrono::milliseconds timeout);

private:
    pid_t m_pid = -1;
    int m_stderr = -1;       // read end of socat's stderr
    int m_holdFirst = -1;    // keep both ends open for the pair's life
    int m_holdSecond = -1;
    std::atomic<bool> m_draining{false};
    std::thread m_drain;     // reads socat's stderr so it never blocks on a full pipe
    std::string m_first, m_second, m_error;
};

}  // namespace peers
