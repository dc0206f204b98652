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
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/ChildTestRun.h"

namespace orvi::test {

inline constexpr const char* TMPFS_ENV = "ORVI_TEST_ON_SMALL_TMPFS";

enum class TmpfsRun { Inside, Passed, Failed, Unavailable };

struct TmpfsMount {
    const char* folder;
    const char* options;
};

// In the child: a mount namespace of its own with the tmpfs on the folder.
inline bool MountSmallTmpfs(const void* context) {
    const auto* m = static_cast<const TmpfsMount*>(context);
    if (::unshare(CLONE_NEWNS) != 0) return false;
    // Nothing mounted here is seen outside the child.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    return ::mount("tmpfs", m->folder, "tmpfs", MS_NOSUID | MS_NODEV, m->options) == 0;
}

inline TmpfsRun RunCurrentTestOnSmallTmpfs(int kilobytes, std::string& folder) {
    if (const char* inside = std::getenv(TMPFS_ENV); inside != nullptr && *inside != '\0') {
        folder = inside;
        return TmpfsRun::Inside;
    }
    char dir[] = "/tmp/orvi_tmpfs_XXXXXX";
    if (::mkdtemp(dir) == nullptr) return TmpfsRun::Unavailable;
    const std::string options = "size=" + std::to_string(kilobytes) + "k,mode=0755";
    const TmpfsMount mount{dir, options.c_str()};
    const ChildRun run = RunCurrentTestInChild(TMPFS_ENV, dir, MountSmallTmpfs, &mount);
    ::rmdir(dir);
    return run == ChildRun::Passed ? TmpfsRun::Passed
                                   : run == ChildRun::Unavailable ? TmpfsRun::Unavailable : TmpfsRun::Failed;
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
