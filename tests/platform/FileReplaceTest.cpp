#include "platform/FileReplace.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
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
