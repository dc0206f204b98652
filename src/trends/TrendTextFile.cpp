/*
 * Appends lines of comma-separated texts to hourly text files, one for each device and panel.
 * AppendTrendTextLine builds the file name and the line from the same local time, hands them to
 * AppendWhole and reports the outcome to WriteFailures. The folder has to exist already, as only
 * the file is created here.
 */
#include "trends/TrendTextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "comm/Defs.h"
#include "trends/TrendDatabase.h"
#include "trends/WriteFailures.h"

namespace orvi {

// Device 0, panel 3 on 7 May 2024 at 14:05 gives 01_Trend_03_20240507_14.txt.
std::filesystem::path TrendTextFileName(int device, int panel, const std::tm& local) {
    // The empty path is the sign for a bad panel that AppendTrendTextLine tests for.
    if (panel < 1 || panel > TREND_TEXT_PANELS) return {};
    char name[64];
    std::snprintf(name, sizeof name, "%02d_Trend_%02d_%04d%02d%02d_%02d.txt", ClampDeviceIndex(device) + 1, panel,
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour);
    return std::filesystem::path(TREND_FOLDER) / name;
}

std::string TrendTextLine(const std::tm& local, const std::array<std::string, TREND_TEXT_FIELDS>& texts) {
    char time[16];
    std::snprintf(time, sizeof time, "%02d%02d%02d", local.tm_hour, local.tm_min, local.tm_sec);
    std::string line = time;
    for (const std::string& text : texts) {
        line += ',';
        line += text;
    }
    line += "\r\n";
    return line;
}

namespace {

// Appends data whole or not at all: a write cut short (a full disk) is taken
// back to the file's old end. Returns 0 or the errno of the failure.
int AppendWhole(const std::filesystem::path& path, const std::string& data) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    // The size before the write is what ftruncate goes back to.
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    int error = 0;
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno, so EIO stands in for it.
            error = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // Needed only when part of the data got in. If the cut fails too, its error replaces the
    // first.
    if (error != 0 && done > 0 && ::ftruncate(fd, st.st_size) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    return error;
}

}  // namespace

bool AppendTrendTextLine(int device, int panel, const std::tm& local,
                         const std::array<std::string, TREND_TEXT_FIELDS>& texts) {
    const auto path = TrendTextFileName(device, panel, local);
    if (path.empty()) return false;
    // Clamped as in the file name, so the report names the same device.
    device = ClampDeviceIndex(device);
    const int error = AppendWhole(path, TrendTextLine(local, texts));
    if (error != 0) {
        WriteFailures().Failed(WrittenFile::TrendText, device, ErrnoCause(error),
                               "Trend text file not written: " + path.generic_string() + ": " + ErrnoText(error));
        return false;
    }
    WriteFailures().Succeeded(WrittenFile::TrendText, device);
    return true;
}

}  // namespace orvi
