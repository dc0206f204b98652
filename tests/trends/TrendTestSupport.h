/*
 * Gives a trend test a known starting state and the means to feed and read it. SetUp prepares the
 * directory, time zone, registers and clock before each test, and TearDown puts back the directory
 * and the clock. The register writers split a 32-bit value over two neighbouring 16-bit registers
 * in either word order, and ReadAll fetches a written file for comparison.
 */
#pragma once
// Shared fixture of the trend tests: a fresh current directory, UTC, a fixed
// wall clock and a clean register image.

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "comm/DeviceState.h"
#include "platform/Clock.h"
#include "support/TempFolder.h"

namespace trendtest {

// timegm reads the fields as UTC whatever TZ says. May 2024 becomes tm_year 124 and tm_mon 4.
inline std::chrono::system_clock::time_point Utc(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return std::chrono::system_clock::from_time_t(timegm(&tm)) + std::chrono::milliseconds(ms);
}

// 1.0f is 0x3F800000, so reg gets 0x3F80 and reg + 1 gets 0; SetFloatLowFirst swaps the two.
inline void SetFloatHighFirst(int device, int reg, float f) {
    const uint32_t bits = std::bit_cast<uint32_t>(f);
    WriteRegister(device, reg, static_cast<uint16_t>(bits >> 16));
    WriteRegister(device, reg + 1, static_cast<uint16_t>(bits & 0xFFFF));
}

inline void SetFloatLowFirst(int device, int reg, float f) {
    const uint32_t bits = std::bit_cast<uint32_t>(f);
    WriteRegister(device, reg, static_cast<uint16_t>(bits & 0xFFFF));
    WriteRegister(device, reg + 1, static_cast<uint16_t>(bits >> 16));
}

inline void SetU32HighFirst(int device, int reg, uint32_t v) {
    WriteRegister(device, reg, static_cast<uint16_t>(v >> 16));
    WriteRegister(device, reg + 1, static_cast<uint16_t>(v & 0xFFFF));
}

inline std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        // TZ takes effect for local time conversions once tzset has run.
        setenv("TZ", "UTC", 1);
        tzset();
        m_oldDir = std::filesystem::current_path();
        m_dir = m_tmp.path;
        std::filesystem::current_path(m_dir);
        ResetDeviceState();
        SetNow(Utc(2024, 5, 10, 12, 0, 0));
    }
    void TearDown() override {
        // The installed clock captures this fixture, so it must be replaced before the fixture is
        // destroyed.
        orvi::SetWallClock({});
        std::filesystem::current_path(m_oldDir);
    }
    void SetNow(std::chrono::system_clock::time_point t) {
        m_now = t;
        orvi::SetWallClock([this] { return m_now; });
    }

    std::filesystem::path m_oldDir;
    testsupport::TempFolder m_tmp{"trendcore"};
    std::filesystem::path m_dir;
    std::chrono::system_clock::time_point m_now;
};

}  // namespace trendtest
