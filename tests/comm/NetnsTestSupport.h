#pragma once
// Runs one test inside a network namespace of its own, so that the finder's
// multicast never leaves the machine.
//
// A test starts with ORVI_RUN_IN_OWN_NETNS(). In the ordinary test process that
// forks a child which makes a fresh network namespace (unshare(CLONE_NEWNET),
// which needs root) and executes this test binary again with a filter for just
// this test (RunCurrentTestInChild); the ordinary process reports the child's result. In the child the
// macro brings lo up, switches multicast on and routes 224.0.0.0/4 to lo, checks
// that lo is the only interface, and lets the test body run.

#include <gtest/gtest.h>

#include "support/ChildTestRun.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>


namespace orvi::test {

inline constexpr const char* NETNS_ENV = "ORVI_TEST_IN_OWN_NETNS";
inline constexpr int NETNS_UNAVAILABLE_EXIT = CHILD_UNAVAILABLE_EXIT;

enum class NetnsRun {
    InsideNamespace,  // this process is the child: run the test body
    Passed,           // the child ran the test and it passed
    Failed,           // the child ran the test and it failed (or overran)
    Unavailable,      // no namespace could be made here
};

// Sets up lo inside a fresh namespace. Returns an empty string or what failed.
inline std::string PrepareLoopbackForMulticast() {
    // Only lo exists in a fresh namespace. Anything else means this is not a
    // namespace of our own: change nothing and send nothing.
    std::string error;
    if (struct if_nameindex* names = if_nameindex()) {
        for (struct if_nameindex* n = names; n->if_index != 0; ++n) {
            if (std::strcmp(n->if_name, "lo") != 0) error = std::string("foreign interface ") + n->if_name;
        }
        if_freenameindex(names);
    } else {
        error = "if_nameindex";
    }
    if (!error.empty()) return error;

    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return "socket for ioctl";
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    if (ioctl(fd, SIOCGIFFLAGS, &ifr) != 0) {
        error = "SIOCGIFFLAGS lo";
    } else {
        ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP | IFF_MULTICAST);
        if (ioctl(fd, SIOCSIFFLAGS, &ifr) != 0) error = "SIOCSIFFLAGS lo";
    }
    if (error.empty()) {
        rtentry route{};
        auto* dst = reinterpret_cast<sockaddr_in*>(&route.rt_dst);
        auto* mask = reinterpret_cast<sockaddr_in*>(&route.rt_genmask);
        dst->sin_family = AF_INET;
        dst->sin_addr.s_addr = htonl(0xE0000000u);  // 224.0.0.0
        mask->sin_family = AF_INET;
        mask->sin_addr.s_addr = htonl(0xF0000000u);  // /4
        route.rt_flags = RTF_UP;
        char dev[] = "lo";
        route.rt_dev = dev;
        if (ioctl(fd, SIOCADDRT, &route) != 0 && errno != EEXIST) error = "SIOCADDRT 224.0.0.0/4 dev lo";
    }
    ::close(fd);
    return error;
}

inline NetnsRun RunCurrentTestInOwnNetns() {
    const char* inside = std::getenv(NETNS_ENV);
    if (inside != nullptr && std::strcmp(inside, "1") == 0) {
        const std::string error = PrepareLoopbackForMulticast();
        if (!error.empty()) {
            ADD_FAILURE() << "network namespace set-up failed: " << error;
            std::fflush(nullptr);
            std::_Exit(NETNS_UNAVAILABLE_EXIT);
        }
        return NetnsRun::InsideNamespace;
    }

    const ChildRun run = RunCurrentTestInChild(
        NETNS_ENV, "1", [](const void*) { return ::unshare(CLONE_NEWNET) == 0; }, nullptr);
    return run == ChildRun::Passed ? NetnsRun::Passed
                                   : run == ChildRun::Unavailable ? NetnsRun::Unavailable : NetnsRun::Failed;
}

}  // namespace orvi::test

// First statement of a test that sends or joins multicast.
#define ORVI_RUN_IN_OWN_NETNS()                                                                  \
    do {                                                                                         \
        const auto netnsRun_ = ::orvi::test::RunCurrentTestInOwnNetns();                         \
        if (netnsRun_ == ::orvi::test::NetnsRun::Unavailable)                                    \
            GTEST_SKIP() << "cannot make a network namespace here (needs root and unshare -n); " \
                            "the multicast test does not run outside one";                       \
        if (netnsRun_ != ::orvi::test::NetnsRun::InsideNamespace) {                              \
            EXPECT_EQ(netnsRun_, ::orvi::test::NetnsRun::Passed)                                 \
                << "the test failed inside its own network namespace (output above)";            \
            return;                                                                              \
        }                                                                                        \
    } while (0)
