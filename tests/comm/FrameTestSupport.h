#pragma once
// Shared by the framing and protocol-log tests: a fixed wall clock and a scratch
// current directory for the Log folder.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "platform/Clock.h"

// 2024-01-15 14:03:07 UTC, a Monday (the tests run with TZ=UTC).
inline constexpr int64_t kFixedEpoch = 1705327387;

class ScratchDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_oldDir = std::filesystem::current_path();
        m_dir = std::filesystem::temp_directory_path() /
                ("orvi_frame_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        std::filesystem::current_path(m_dir);
        orvi::SetWallClock(
            [] { return std::chrono::system_clock::time_point(std::chrono::seconds(kFixedEpoch)); });
    }
    void TearDown() override {
        orvi::SetWallClock({});
        std::filesystem::current_path(m_oldDir);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    // Contents of a file below the scratch directory; empty when it does not exist.
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    std::filesystem::path m_oldDir;
    std::filesystem::path m_dir;
};
