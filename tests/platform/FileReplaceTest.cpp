#include "platform/FileReplace.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class FileReplace : public ::testing::Test {
protected:
    void SetUp() override {
        oldMask = ::umask(027);
    }
    void TearDown() override {
        ::umask(oldMask);
    }
    static mode_t ModeOf(const fs::path& p) {
        struct stat st {};
        EXPECT_EQ(::stat(p.c_str(), &st), 0);
        return st.st_mode & 07777;
    }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    testsupport::TempFolder tmp{"filereplace"};
    const fs::path dir = tmp.path;
    mode_t oldMask = 022;
};

TEST_F(FileReplace, ModesOfNewAndReplacedFiles) {
    struct Case {
        const char* name;
        int existingMode;  // -1: no file yet
        mode_t expected;
    };
    const Case cases[] = {
        {"new file follows the umask", -1, 0640},
        {"owner-only file stays owner-only", 0600, 0600},
        {"readable file stays readable", 0644, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / (std::string(c.name) + ".ini");
        if (c.existingMode >= 0) {
            std::ofstream(file) << "old";
            ::chmod(file.c_str(), static_cast<mode_t>(c.existingMode));
        }
        ASSERT_TRUE(orvi::ReplaceFileContents(file.string(), "new text"));
        EXPECT_EQ(Read(file), "new text");
        EXPECT_EQ(ModeOf(file), c.expected);
    }
    // No temporary file is left beside them.
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir)) files += e.path().filename().string()[0] == '.' ? 100 : 1;
    EXPECT_EQ(files, 3);
}

}  // namespace

namespace {

// A process of this same program that stays until it is killed, as one killed
// while saving would have been.
pid_t StartSibling() {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[1]);
        char c;
        while (::read(fds[0], &c, 1) != 0) {
        }
        ::_exit(0);
    }
    ::close(fds[0]);
    return pid;  // the write end stays open in the parent until the child is killed
}

void Kill(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

}  // namespace

// A save removes the temporary files of its own target that a program killed
// while saving left behind, and only those: not those of another file, not
// those of a writer that still runs, not files that merely look alike.
TEST_F(FileReplace, LeftoversOfAKilledSaveGoAtTheNextSave) {
    const fs::path target = dir / "TZR_Config.ini";
    ASSERT_TRUE(orvi::ReplaceFileContents(target.string(), "old"));
    auto touch = [&](const std::string& name) {
        std::ofstream(dir / name) << "partial";
        return dir / name;
    };
    auto temporaryOf = [](const std::string& file, pid_t pid, int n) {
        return "." + file + "." + std::to_string(pid) + "-" + std::to_string(n) + ".tmp";
    };

    const pid_t killed = StartSibling();
    const pid_t running = StartSibling();
    ASSERT_GT(killed, 0);
    ASSERT_GT(running, 0);
    const fs::path left1 = touch(temporaryOf("TZR_Config.ini", killed, 0));
    const fs::path left2 = touch(temporaryOf("TZR_Config.ini", killed, 7));
    const fs::path live = touch(temporaryOf("TZR_Config.ini", running, 0));
    const fs::path ours = touch(temporaryOf("TZR_Config.ini", ::getpid(), 99999));
    const fs::path other = touch(temporaryOf("Other.ini", killed, 0));
    const fs::path alike = touch(".TZR_Config.ini.backup.tmp");
    const fs::path prefixed = touch(temporaryOf("TZR_Config.ini.bak", killed, 0));
    Kill(killed);

    ASSERT_TRUE(orvi::ReplaceFileContents(target.string(), "new"));
    EXPECT_EQ(Read(target), "new");
    EXPECT_FALSE(fs::exists(left1));
    EXPECT_FALSE(fs::exists(left2));
    for (const fs::path& kept : {live, ours, other, alike, prefixed}) EXPECT_TRUE(fs::exists(kept)) << kept;

    // Once the other writer is gone too, its file goes at the next save.
    Kill(running);
    ASSERT_TRUE(orvi::ReplaceFileContents(target.string(), "newer"));
    EXPECT_FALSE(fs::exists(live));
    EXPECT_TRUE(fs::exists(ours));
}
