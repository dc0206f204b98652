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
#include "support/TempFolder.h"

// 2024-01-15 14:03:07 UTC, a Monday (the tests run with TZ=UTC).
inline constexpr int64_t kFixedEpoch = 1705327387;

class ScratchDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_oldDir = std::filesystem::current_path();
        m_dir = m_tmp.path;
        std::filesystem::current_path(m_dir);
        orvi::SetWallClock(
            [] { return std::chrono::system_clock::time_point(std::chrono::seconds(kFixedEpoch)); });
    }
    void TearDown() override {
        orvi::SetWallClock({});
        std::filesystem::current_path(m_oldDir);
    }

    // Contents of a file below the scratch directory; empty when it does not exist.
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    std::filesystem::path m_oldDir;
    testsupport::TempFolder m_tmp{"orvi_frame"};
    std::filesystem::path m_dir;
};
