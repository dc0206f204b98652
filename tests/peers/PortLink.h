#pragma once
// A serial port number for tests: the link "ports/COMn" in the test program's
// folder, pointing at a pty (or any path), removed again on destruction.
//
//   peers::ScopedPortLink com(slave.MasterPath());
//   comm.m_nComPort = com.Port();   // opens the pty through the normal port mapping

#include <string>

namespace peers {

class ScopedPortLink {
public:
    // Links a free port number of 100 or more (or the number given) to target.
    explicit ScopedPortLink(const std::string& target, int port = 0);
    ~ScopedPortLink();
    ScopedPortLink(const ScopedPortLink&) = delete;
    ScopedPortLink& operator=(const ScopedPortLink&) = delete;

    bool Ok() const { return m_port > 0; }
    int Port() const { return m_port; }           // n of COMn; 0 when the link failed
    const std::string& Path() const { return m_path; }  // the link itself

private:
    int m_port = 0;
    std::string m_path;
};

}  // namespace peers
