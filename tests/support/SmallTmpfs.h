#pragma once
// Runs one test on a small file system of its own, to see what a full disk does.
//
// A test starts with ORVI_RUN_ON_SMALL_TMPFS(kilobytes, folder). In the ordinary
// test process that makes an empty folder and forks a child, which makes a mount
// namespace of its own (unshare(CLONE_NEWNS), which needs root), mounts a tmpfs
// of that size on the folder and executes this test binary again for just this
// test; the ordinary process reports the child's result and removes the folder.
// In the child the macro puts the folder's path into `folder` and the test runs.

#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace orvi::test {

inline constexpr const char* TMPFS_ENV = "ORVI_TEST_ON_SMALL_TMPFS";
inline constexpr int TMPFS_UNAVAILABLE_EXIT = 77;

enum class TmpfsRun { Inside, Passed, Failed, Unavailable };

inline TmpfsRun RunCurrentTestOnSmallTmpfs(int kilobytes, std::string& folder) {
    if (const char* inside = std::getenv(TMPFS_ENV); inside != nullptr && *inside != '\0') {
        folder = inside;
        return TmpfsRun::Inside;
    }
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    char exe[4096] = {};
    if (::readlink("/proc/self/exe", exe, sizeof(exe) - 1) <= 0) return TmpfsRun::Unavailable;
    char dir[] = "/tmp/orvi_tmpfs_XXXXXX";
    if (::mkdtemp(dir) == nullptr) return TmpfsRun::Unavailable;

    // Everything the child needs is built before the fork.
    std::vector<std::string> envStrings;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, TMPFS_ENV, std::strlen(TMPFS_ENV)) != 0) envStrings.emplace_back(*e);
    }
    envStrings.push_back(std::string(TMPFS_ENV) + "=" + dir);
    std::vector<char*> envp;
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string arg0 = exe;
    std::string arg1 = filter;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0755";

    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::rmdir(dir);
        return TmpfsRun::Unavailable;
    }
    if (pid == 0) {
        if (::unshare(CLONE_NEWNS) != 0) ::_exit(TMPFS_UNAVAILABLE_EXIT);
        // Nothing mounted here is seen outside the child.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(TMPFS_UNAVAILABLE_EXIT);
        if (::mount("tmpfs", dir, "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
            ::_exit(TMPFS_UNAVAILABLE_EXIT);
        ::execve(exe, argv, envp.data());
        ::_exit(TMPFS_UNAVAILABLE_EXIT);
    }
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int status = 0;
    TmpfsRun result = TmpfsRun::Failed;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) result = TmpfsRun::Passed;
            if (WIFEXITED(status) && WEXITSTATUS(status) == TMPFS_UNAVAILABLE_EXIT) result = TmpfsRun::Unavailable;
            break;
        }
        if (done < 0) break;
        if (std::chrono::steady_clock::now() > limit) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ADD_FAILURE() << "the test on its own tmpfs overran 120 s";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::rmdir(dir);
    return result;
}

// Fills the file system that holds path with a file at path until no byte
// more fits; returns the bytes written.
inline size_t FillDisk(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (f == nullptr) return 0;
    std::setvbuf(f, nullptr, _IONBF, 0);
    static const std::vector<char> chunk(4096, 'F');
    size_t total = 0;
    for (size_t step : {size_t(4096), size_t(512), size_t(1)}) {
        while (std::fwrite(chunk.data(), 1, step, f) == step) total += step;
        std::clearerr(f);
    }
    std::fclose(f);
    return total;
}

}  // namespace orvi::test

// First statement of a test that needs a small file system of its own.
#define ORVI_RUN_ON_SMALL_TMPFS(kilobytes, folder)                                                       \
    do {                                                                                                 \
        const auto tmpfsRun_ = ::orvi::test::RunCurrentTestOnSmallTmpfs((kilobytes), (folder));          \
        if (tmpfsRun_ == ::orvi::test::TmpfsRun::Unavailable)                                            \
            GTEST_SKIP() << "cannot mount a tmpfs in a mount namespace here (needs root and unshare -m)"; \
        if (tmpfsRun_ != ::orvi::test::TmpfsRun::Inside) {                                               \
            EXPECT_EQ(tmpfsRun_, ::orvi::test::TmpfsRun::Passed)                                         \
                << "the test failed on its own tmpfs (output above)";                                    \
            return;                                                                                      \
        }                                                                                                \
    } while (0)
