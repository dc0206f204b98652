#pragma once
// A device as the finder sees it: joins 238.0.100.1 on port 5050, records every
// request with the address it was sent to, and answers each request with the
// datagrams it was given. Used only inside a test's own network namespace.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "comm/IpFinder.h"

namespace orvi::test {

// A discovery answer: address, MAC, host name and port (low byte first), padded
// with zeros to totalLength bytes.
inline std::vector<uint8_t> MakeFinderAnswer(const std::array<uint8_t, 4>& ip,
                                             const std::array<uint8_t, 6>& mac,
                                             const std::string& host, uint16_t port,
                                             std::size_t totalLength = IP_FINDER_ANSWER_MIN) {
    std::vector<uint8_t> d(std::max<std::size_t>(totalLength, IP_FINDER_ANSWER_MIN), 0);
    std::memcpy(d.data(), ip.data(), 4);
    std::memcpy(d.data() + 4, mac.data(), 6);
    std::memcpy(d.data() + 10, host.data(), std::min<std::size_t>(host.size(), 32));
    d[42] = static_cast<uint8_t>(port & 0xFF);
    d[43] = static_cast<uint8_t>(port >> 8);
    d.resize(totalLength);
    return d;
}

// The answer of the device of the examples: 192.168.7.63, 00:11:22:33:44:AA, "dev-one", 502.
inline std::vector<uint8_t> DevOneAnswer() {
    return MakeFinderAnswer({192, 168, 7, 63}, {0x00, 0x11, 0x22, 0x33, 0x44, 0xAA}, "dev-one", 502);
}

inline IpFinderRow DevOneRow() { return {"192. 168.   7.  63", "502", "00:11:22:33:44:AA", "dev-one"}; }

class FinderResponder {
public:
    struct Request {
        std::vector<uint8_t> bytes;
        std::string strTo;  // destination address of the datagram
        sockaddr_in from{};
    };

    explicit FinderResponder(std::vector<std::vector<uint8_t>> answers = {})
        : m_answers(std::move(answers)) {}
    ~FinderResponder() { Stop(); }

    // Returns an empty string or what failed.
    std::string Start() {
        m_sock = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (m_sock < 0) return "socket";
        const int on = 1;
        setsockopt(m_sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        setsockopt(m_sock, IPPROTO_IP, IP_PKTINFO, &on, sizeof(on));
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        local.sin_port = htons(IP_FINDER_PORT);
        if (::bind(m_sock, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) return "bind 5050";
        ip_mreq membership{};
        inet_pton(AF_INET, IP_FINDER_GROUP, &membership.imr_multiaddr);
        membership.imr_interface.s_addr = htonl(INADDR_LOOPBACK);
        if (setsockopt(m_sock, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof(membership)) != 0) {
            return "join 238.0.100.1 on lo";
        }
        m_bRun = true;
        m_thread = std::thread([this] { Serve(); });
        return {};
    }

    void Stop() {
        m_bRun = false;
        if (m_thread.joinable()) m_thread.join();
        if (m_sock >= 0) ::close(m_sock);
        m_sock = -1;
    }

    std::vector<Request> Requests() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_requests;
    }
    std::size_t RequestCount() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_requests.size();
    }

    // Sends a datagram to the sender of the last request (the finder's socket).
    bool SendToFinder(const std::vector<uint8_t>& datagram) {
        sockaddr_in to{};
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_requests.empty()) return false;
            to = m_requests.back().from;
        }
        return ::sendto(m_sock, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to),
                        sizeof(to)) == static_cast<ssize_t>(datagram.size());
    }

private:
    void Serve() {
        while (m_bRun) {
            pollfd p{m_sock, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0) continue;
            uint8_t buffer[512];
            char control[256];
            sockaddr_in from{};
            iovec iov{buffer, sizeof(buffer)};
            msghdr msg{};
            msg.msg_name = &from;
            msg.msg_namelen = sizeof(from);
            msg.msg_iov = &iov;
            msg.msg_iovlen = 1;
            msg.msg_control = control;
            msg.msg_controllen = sizeof(control);
            const ssize_t n = ::recvmsg(m_sock, &msg, MSG_DONTWAIT);
            if (n < 0) continue;
            Request request;
            request.bytes.assign(buffer, buffer + n);
            request.from = from;
            for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
                if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                    in_pktinfo info{};
                    std::memcpy(&info, CMSG_DATA(c), sizeof(info));
                    char text[INET_ADDRSTRLEN] = {};
                    inet_ntop(AF_INET, &info.ipi_addr, text, sizeof(text));
                    request.strTo = text;
                }
            }
            {
                std::lock_guard<std::mutex> lock(m_lock);
                m_requests.push_back(request);
            }
            for (const auto& answer : m_answers) {
                ::sendto(m_sock, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from),
                         sizeof(from));
            }
        }
    }

    std::vector<std::vector<uint8_t>> m_answers;
    int m_sock = -1;
    std::atomic<bool> m_bRun{false};
    std::thread m_thread;
    std::mutex m_lock;
    std::vector<Request> m_requests;
};

// Listener threads of this process (threads named IP_FINDER_THREAD_NAME).
inline int CountListenerThreads() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name == IP_FINDER_THREAD_NAME) ++count;
    }
    return count;
}

// True once n listener threads are left. A joined thread can stay in the
// kernel's list for a moment after its join; one still running never leaves.
inline bool ListenerThreadsSettleAt(int n) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (CountListenerThreads() != n) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace orvi::test
