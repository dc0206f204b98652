#pragma once
// Test helpers for the firmware upload: temporary folders, files of known
// bytes, and a real FTP server (Debian's pyftpdlib) on 127.0.0.1 with an
// ephemeral port, started as a child process with an argument vector.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "settings/FirmwareUpload.h"
#include "support/TempFolder.h"

extern char** environ;

namespace ftptest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using TempDir = testsupport::TempFolder;

inline std::string WriteFile(const fs::path& path, std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

inline std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A TCP socket bound to a port of 127.0.0.1 the system chose; closed with the object.
class LoopbackSocket {
public:
    LoopbackSocket() : m_fd(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_bound = ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        socklen_t len = sizeof addr;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
    }
    ~LoopbackSocket() { ::close(m_fd); }
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    bool Bound() const { return m_bound; }
    int Port() const { return m_port; }
    // Accepts connections from now on (into the backlog) and never answers them.
    bool Listen() { return ::listen(m_fd, 1) == 0; }

private:
    int m_fd;
    bool m_bound = false;
    int m_port = 0;
};

// A TCP port on 127.0.0.1 that nothing listens on right now.
inline int FreePort() { return LoopbackSocket().Port(); }

// A server on 127.0.0.1 that takes connections and never answers them.
class SilentServer : public LoopbackSocket {
public:
    SilentServer() : m_ready(Bound() && Listen()) {}
    bool Ready() const { return m_ready; }

private:
    bool m_ready;
};

inline bool PortOpen(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// pyftpdlib serving root with write access for one user, started with an
// argument vector; its output goes to /dev/null.
class FtpServer {
public:
    FtpServer(const fs::path& root, const FtpLogin& login) {
        port = FreePort();
        const std::string portText = std::to_string(port);
        const std::string rootText = root.string();
        std::vector<std::string> args = {"/usr/bin/python3", "-m", "pyftpdlib", "-i", "127.0.0.1", "-p", portText,
                                         "-w", "-d", rootText, "-u", login.user, "-P", login.password};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        for (auto end = std::chrono::steady_clock::now() + 10s; pid > 0 && std::chrono::steady_clock::now() < end;
             std::this_thread::sleep_for(20ms)) {
            if (PortOpen(port)) {
                ready = true;
                break;
            }
        }
    }
    ~FtpServer() { Kill(); }
    void Kill() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }

    pid_t pid = -1;
    int port = 0;
    bool ready = false;
};

}  // namespace ftptest
