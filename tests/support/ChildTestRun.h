#pragma once
// Runs the current test once more in a child process that first changes
// something only it should see (a network namespace, a mount namespace): the
// child runs `prepare` after the fork, then executes this test binary for just
// this test with envName=envValue in its environment. The caller's test body
// runs in the child when it finds that variable; the parent reports the child's
// result. Every wait is bounded.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace orvi::test {

inline constexpr int CHILD_UNAVAILABLE_EXIT = 77;

enum class ChildRun { Passed, Failed, Unavailable };

// prepare: called in the child after the fork (system calls only); false when
// what it needs cannot be had here.
inline ChildRun RunCurrentTestInChild(const char* envName, const std::string& envValue, bool (*prepare)(const void*),
                                      const void* context) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    char exe[4096] = {};
    if (::readlink("/proc/self/exe", exe, sizeof(exe) - 1) <= 0) return ChildRun::Unavailable;

    // Everything the child needs is built before the fork.
    std::vector<std::string> envStrings;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, envName, std::strlen(envName)) != 0) envStrings.emplace_back(*e);
    }
    envStrings.push_back(std::string(envName) + "=" + envValue);
    std::vector<char*> envp;
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string arg0 = exe;
    std::string arg1 = filter;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};

    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return ChildRun::Unavailable;
    if (pid == 0) {
        if (!prepare(context)) ::_exit(CHILD_UNAVAILABLE_EXIT);
        ::execve(exe, argv, envp.data());
        ::_exit(CHILD_UNAVAILABLE_EXIT);
    }

    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0) return ChildRun::Failed;
        if (std::chrono::steady_clock::now() > limit) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ADD_FAILURE() << "the test in its child process overran 120 s";
            return ChildRun::Failed;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return ChildRun::Passed;
    if (WIFEXITED(status) && WEXITSTATUS(status) == CHILD_UNAVAILABLE_EXIT) return ChildRun::Unavailable;
    return ChildRun::Failed;
}

}  // namespace orvi::test
