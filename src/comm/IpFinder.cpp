/*
 * Sends one multicast request from a listener thread and turns the datagrams that come back into
 * rows of text. Start launches Listen, which parses each datagram and passes the row to Offer, and
 * TakeRows moves the queued rows out to the caller. The queue and the set of listed devices share
 * m_rowsLock, while the flags are atomics. Start and Stop both use m_thread without a lock, so
 * calls to them must not overlap.
 */
#include "comm/IpFinder.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <pthread.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

std::optional<IpFinderRow> ParseFinderAnswer(const uint8_t* data, std::size_t length) {
    // Only the first 128 bytes of a longer datagram are read; the fields lie in its first 44.
    if (data == nullptr || length < IP_FINDER_ANSWER_MIN) return std::nullopt;
    IpFinderRow row;
    char text[64];

    std::snprintf(text, sizeof(text), "%3d. %3d. %3d. %3d", data[0], data[1], data[2], data[3]);
    row.strIp = text;

    std::snprintf(text, sizeof(text), "%02X:%02X:%02X:%02X:%02X:%02X", data[4], data[5], data[6],
                  data[7], data[8], data[9]);
    row.strMac = text;

    // The name lies in bytes 10 to 41 and needs no closing zero when it fills all 32. An
    // unprintable byte is skipped and the loop goes on.
    for (std::size_t i = 0; i < IP_FINDER_HOST_NAME_LEN; ++i) {
        const uint8_t c = data[10 + i];
        if (c == 0) break;
        if (c >= 0x20 && c <= 0x7E) row.strHostName.push_back(static_cast<char>(c));
    }

    // The port comes low byte first: 0xBA then 0x13 gives 0x13BA, shown as 5050.
    const unsigned port = static_cast<unsigned>(data[42]) | (static_cast<unsigned>(data[43]) << 8);
    std::snprintf(text, sizeof(text), "%u", port);
    row.strPort = text;
    return row;
}

CIpFinder::CIpFinder(IpFinderSettings settings) : m_settings(std::move(settings)) {}

CIpFinder::~CIpFinder() { Stop(); }

bool CIpFinder::Start() {
    if (m_bSearching.load()) return false;
    // A listener that ended by itself is still joinable, and assigning a new thread over a
    // joinable one would terminate the program.
    if (m_thread.joinable()) m_thread.join();  // the last search has ended already
    m_bRequestSent = false;
    {
        std::lock_guard<std::mutex> lock(m_rowsLock);
        m_listed.clear();  // a new search lists every device afresh
    }
    // Both flags are set before the thread exists, because Listen gives up when m_bRun is false
    // and clears m_bSearching when it ends.
    m_bSearching = true;
    m_bRun = true;
    m_thread = std::thread(&CIpFinder::Listen, this);
    return true;
}

void CIpFinder::Stop() {
    // The flag must fall before the join, or the join would last until the search time is over.
    m_bRun = false;
    if (m_thread.joinable()) m_thread.join();
    m_bSearching = false;
}

std::vector<IpFinderRow> CIpFinder::TakeRows() {
    std::lock_guard<std::mutex> lock(m_rowsLock);
    std::vector<IpFinderRow> rows(std::make_move_iterator(m_rows.begin()),
                                  std::make_move_iterator(m_rows.end()));
    m_rows.clear();
    return rows;
}

void CIpFinder::DiscardRows() {
    std::lock_guard<std::mutex> lock(m_rowsLock);
    m_rows.clear();
    m_listed.clear();
}

void CIpFinder::Offer(IpFinderRow row) {
    std::lock_guard<std::mutex> lock(m_rowsLock);
    // The limit counts listed devices, not queued rows, so TakeRows makes no room for more.
    if (m_listed.size() >= IP_FINDER_MAX_ROWS) return;
    // emplace copies the two texts, so the row is still whole for the move below. The same IP with
    // another MAC counts as another device.
    if (!m_listed.emplace(row.strIp, row.strMac).second) return;  // listed already
    m_rows.push_back(std::move(row));
}

// Sleeps in slices of at most pollInterval so that Stop is noticed early. Returns true when the
// full time has passed, false when the run flag fell.
bool CIpFinder::SleepWhileRunning(std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    while (m_bRun.load()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) return true;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            end - now, m_settings.pollInterval));
    }
    return false;
}

void CIpFinder::Listen() {
    pthread_setname_np(pthread_self(), IP_FINDER_THREAD_NAME);
    // Taken before the start delay, so with the defaults about 29 of the 30 seconds are left for
    // answers.
    const auto deadline = std::chrono::steady_clock::now() + m_settings.searchDuration;
    int sock = -1;
    bool joined = false;
    ip_mreq membership{};

    // The lambda lets each early return still reach the clean-up below it.
    [&] {
        if (!SleepWhileRunning(m_settings.startDelay)) return;

        in_addr group{};
        in_addr iface{};
        iface.s_addr = htonl(INADDR_ANY);
        if (inet_pton(AF_INET, m_settings.strGroup.c_str(), &group) != 1) return;
        if (!m_settings.strInterface.empty() &&
            inet_pton(AF_INET, m_settings.strInterface.c_str(), &iface) != 1) {
            return;
        }

        sock = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (sock < 0) return;

        const int on = 1;
        if (setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0) return;

        membership.imr_multiaddr = group;
        membership.imr_interface = iface;
        if (setsockopt(sock, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof(membership)) != 0) {
            return;
        }
        // Set as soon as the group is joined, so a failure in the later steps still drops the
        // membership.
        joined = true;
        if (!m_settings.strInterface.empty() &&
            setsockopt(sock, IPPROTO_IP, IP_MULTICAST_IF, &iface, sizeof(iface)) != 0) {
            return;
        }

        const int flags = fcntl(sock, F_GETFL, 0);
        if (flags < 0 || fcntl(sock, F_SETFL, flags | O_NONBLOCK) != 0) return;

        // Not bound: the answers come back to the port the request leaves from.
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr = group;
        to.sin_port = htons(m_settings.nPort);
        if (::sendto(sock, IP_FINDER_REQUEST, IP_FINDER_REQUEST_LEN, 0,
                     reinterpret_cast<const sockaddr*>(&to), sizeof(to)) ==
            static_cast<ssize_t>(IP_FINDER_REQUEST_LEN)) {
            m_bRequestSent = true;
        }

        while (m_bRun.load() && std::chrono::steady_clock::now() < deadline) {
            // A bounded number per look, so a flood cannot hold off the run flag;
            // what comes faster overflows the socket's buffer and is dropped there.
            for (int taken = 0; taken < IP_FINDER_TAKE_PER_LOOK && m_bRun.load(); ++taken) {
                uint8_t buffer[IP_FINDER_ANSWER_MAX] = {};
                // At most 128 bytes are read; the rest of a longer datagram is dropped.
                const ssize_t n = ::recv(sock, buffer, sizeof(buffer), MSG_DONTWAIT);
                if (n < 0) break;  // nothing more waiting (or an error: look again later)
                // An empty datagram gives n = 0, which is no error; the parser turns it away as
                // too short.
                if (auto row = ParseFinderAnswer(buffer, static_cast<std::size_t>(n))) Offer(std::move(*row));
            }
            // With the defaults, 64 datagrams per look and 10 ms between looks cap the intake at
            // about 6400 a second.
            std::this_thread::sleep_for(m_settings.pollInterval);
        }
    }();

    if (sock >= 0) {
        if (joined) setsockopt(sock, IPPROTO_IP, IP_DROP_MEMBERSHIP, &membership, sizeof(membership));
        ::close(sock);
    }
    // Cleared last, after the socket is closed, so IsSearching stays true while the listener still
    // holds it.
    m_bSearching = false;
}
