/*
 * Runs socat as a child process that joins two pseudo-terminals, so bytes written to one come out
 * of the other. Start forks it, learns both device names from its log on stderr, then holds both
 * devices open and keeps the log drained from a thread. Stop ends and reaps the child, joins the
 * thread and closes the descriptors, in that order. The static helpers give raw, non-blocking
 * access with bounded waits.
 */
#include "peers/SocatPtyPair.h"

#include "peers/Deadline.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace peers {

namespace {

using Clock = std::chrono::steady_clock;

// The socat program, looked up before forking (nothing but exec runs in the child).
std::string FindSocat() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // An empty entry in PATH stands for the current directory.
        const std::string candidate = (dir.empty() ? "." : dir) + "/socat";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

// "... N PTY is /dev/pts/7" -> "/dev/pts/7"
std::string PtyName(const std::string& line) {
    const auto at = line.find("PTY is ");
    if (at == std::string::npos) return {};
    std::string name = line.substr(at + 7);
    while (!name.empty() && (name.back() == '\r' || name.back() == ' ')) name.pop_back();
    return name;
}

}  // namespace

SocatPtyPair::~SocatPtyPair() { Stop(); }

bool SocatPtyPair::Start() {
    if (Running()) return true;
    m_error.clear();
    const std::string socat = FindSocat();
    if (socat.empty()) {
        m_error = "socat not found";
        return false;
    }
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        m_error = "pipe failed";
        return false;
    }
    // Two -d raise the log level to notices, among them the pty names. The array is built before
    // the fork, because the child of a threaded program should do little but exec.
    const char* argv[] = {socat.c_str(), "-d", "-d", "pty,raw,echo=0", "pty,raw,echo=0", nullptr};
    const pid_t pid = ::fork();
    // If exec fails the child leaves with 127 and its end of the pipe closes, so the parent's read
    // returns 0 and Start fails without waiting out the 5 s.
    if (pid == 0) {
        ::dup2(pipeFds[1], STDERR_FILENO);  // dup2 clears close-on-exec on the copy
        ::close_range(3, ~0U, 0);             // socat holds none of the test's sockets or ports
        ::execv(argv[0], const_cast<char* const*>(argv));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    if (pid < 0) {
        ::close(pipeFds[0]);
        m_error = "fork failed";
        return false;
    }
    // Stored before the wait below, so that Stop can clean up when the names do not come.
    m_pid = pid;
    m_stderr = pipeFds[0];

    // Both names, within 5 s.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    // A read may end in the middle of a line; the rest stays here until its newline arrives.
    std::string pending;
    std::vector<std::string> names;
    while (names.size() < 2) {
        pollfd p{m_stderr, POLLIN, 0};
        const int left = MsLeft(deadline);
        if (left == 0 || ::poll(&p, 1, left) <= 0) break;
        char chunk[512];
        const ssize_t n = ::read(m_stderr, chunk, sizeof chunk);
        if (n <= 0) break;
        pending.append(chunk, static_cast<size_t>(n));
        size_t eol;
        while ((eol = pending.find('\n')) != std::string::npos) {
            const std::string name = PtyName(pending.substr(0, eol));
            pending.erase(0, eol + 1);
            if (!name.empty()) names.push_back(name);
        }
    }
    if (names.size() < 2) {
        m_error = "socat named no pty pair: " + pending;
        Stop();
        return false;
    }
    m_first = names[0];
    m_second = names[1];
    // With no descriptor left open on a pty device, socat's read on the other side fails with an
    // I/O error. These two let a master close and reopen its end without that.
    m_holdFirst = ::open(m_first.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    m_holdSecond = ::open(m_second.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);

    m_draining = true;
    // A full pipe would block socat on its next log line, so the log is read and dropped. The 50
    // ms poll lets the thread notice Stop.
    m_drain = std::thread([this] {
        char sink[512];
        while (m_draining) {
            pollfd p{m_stderr, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0 && ::read(m_stderr, sink, sizeof sink) <= 0) break;
        }
    });
    return true;
}

void SocatPtyPair::Stop() {
    // kill with -1 would signal every process it may reach, so the pid is checked here and reset
    // below. SIGTERM gets 2 s before SIGKILL, and waitpid leaves no zombie.
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        const auto deadline = Clock::now() + std::chrono::seconds(2);
        bool reaped = false;
        while (!reaped && Clock::now() < deadline) {
            reaped = ::waitpid(m_pid, nullptr, WNOHANG) == m_pid;
            if (!reaped) ::usleep(10000);
        }
        if (!reaped) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }
    m_draining = false;
    // The thread polls m_stderr, so it must end before that descriptor is closed.
    if (m_drain.joinable()) m_drain.join();
    for (int* fd : {&m_stderr, &m_holdFirst, &m_holdSecond}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

int SocatPtyPair::OpenRaw(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    termios t{};
    if (::tcgetattr(fd, &t) == 0) {
        ::cfmakeraw(&t);
        // Reads return at once, possibly with 0 when nothing has come; ReadBytes therefore takes 0
        // as a reason to wait and not as the end.
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        ::tcsetattr(fd, TCSANOW, &t);
    }
    return fd;
}

bool SocatPtyPair::WriteBytes(int fd, const std::vector<uint8_t>& bytes) {
    // The 2 s cover the whole call, not each write. On false, part of the bytes may already be
    // out.
    const auto deadline = Clock::now() + std::chrono::seconds(2);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        pollfd p{fd, POLLOUT, 0};
        const int left = MsLeft(deadline);
        if (left == 0 || ::poll(&p, 1, left) <= 0) return false;
    }
    return true;
}

std::vector<uint8_t> SocatPtyPair::ReadBytes(int fd, size_t count, std::chrono::milliseconds timeout) {
    std::vector<uint8_t> out;
    const auto deadline = Clock::now() + timeout;
    while (out.size() < count) {
        uint8_t chunk[256];
        // Asks for no more than is still wanted, so later bytes stay for the next call. After a
        // time-out the caller gets what has come so far.
        const ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, count - out.size()));
        if (n > 0) {
            out.insert(out.end(), chunk, chunk + n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) break;
        pollfd p{fd, POLLIN, 0};
        const int left = MsLeft(deadline);
        if (left == 0 || ::poll(&p, 1, left) <= 0) break;
    }
    return out;
}

}  // namespace peers
