#include "comm/ProtocolLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>

#include "platform/Clock.h"

std::mutex g_csLogText;
std::mutex g_csLogFile;

std::atomic<int> g_nMonitorDevice{-1};
std::atomic<int> g_bComViewVisible{0};
std::atomic<int> g_bComViewDisplay{0};
std::atomic<int> g_bComViewCreated{0};

namespace {

// Lines the viewer has not taken yet; the oldest are dropped beyond this, so a
// hidden or busy viewer never lets the feed grow without bound.
constexpr size_t MAX_VIEWER_LINES = 2000;

std::mutex g_feedLock;
std::deque<ViewerLine> g_feed;

// The state of the log file writes, under g_csLogFile: the error of the failing
// write (0 while writing works) and the message for it, until taken.
int g_logFileError = 0;
bool g_logMessagePending = false;
std::string g_logMessage;

// Appends line to path whole or not at all; 0, or the error that stopped it.
int AppendWholeLine(const char* path, const std::string& line) {
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    struct stat st {};
    int error = ::fstat(fd, &st) == 0 ? 0 : errno;
    size_t done = 0;
    while (error == 0 && done < line.size()) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            error = n < 0 ? errno : ENOSPC;
        }
    }
    // A line cut short (a full disk) is taken back: the file keeps whole lines only.
    if (error != 0 && done > 0 && ::ftruncate(fd, st.st_size) != 0) error = errno;
    ::close(fd);
    return error;
}

// Masked data bytes of a secret request: from after the register address (serial)
// or after the MBAP header and address (TCP) to the end, CRC included.
bool MaskedByte(const CommObject& comm, int index) {
    if (!comm.m_bMaskData) return false;
    const int first = comm.m_nComType == COM_SERIAL ? 4 : 10;
    return index >= first;
}

bool IsShown(int device) {
    return device == g_nMonitorDevice.load(std::memory_order_relaxed) &&
           g_bComViewVisible.load(std::memory_order_relaxed) == 1 &&
           g_bComViewDisplay.load(std::memory_order_relaxed) == 1;
}

// Received frames get 20 bytes a line; sent frames 28 in the first line, 18 in each later one.
bool LineEndsAfter(int code, int index) {
    if (code == LOG_RX) return (index + 1) % 20 == 0;
    return index >= 27 && (index - 27) % 18 == 0;
}

std::string MilestoneText(int code, int seqSent, int seqReceived) {
    switch (code) {
        case LOG_TRY_CONNECT: return "Try Connect";
        case LOG_DISCONNECT: return "DisConnect";
        case LOG_CONNECT_FAIL: return "connect Fail";
        case LOG_THREAD_START: return "Thread Start";
        case LOG_COMMSTATE_FAIL: return "SetCommState fail";
        case LOG_TIMEOUTS_FAIL: return "SetCommTimeouts fail";
        case LOG_SEQ_ERROR: {
            char text[80];
            std::snprintf(text, sizeof text, "Seq Error   send Seq : %d, recv Seq : %d", seqSent, seqReceived);
            return text;
        }
        default: return {};
    }
}

}  // namespace

void LogFrame(const CommObject& comm, const uint8_t* bytes, int length, int code, int seqSent, int seqReceived) {
    const int device = comm.m_nDevice;
    const bool toFile = comm.m_nFileSave != 0;
    // Nothing shown and nothing written: no text is made and no shared lock taken.
    if (!toFile && !IsShown(device)) return;
    std::vector<std::string> fileLines;
    {
        std::lock_guard<std::mutex> lock(g_csLogText);
        const bool shown = IsShown(device);
        if (code == LOG_RX || code == LOG_TX) {
            static constexpr char kHex[] = "0123456789abcdef";
            const char* prefix = code == LOG_RX ? "RX :" : "TX :";
            std::string line = prefix;
            auto pass = [&] {
                if (shown) PushViewerLine(device, line);
                if (toFile) fileLines.push_back(line);
            };
            for (int i = 0; bytes != nullptr && i < length; ++i) {
                line += ' ';
                if (MaskedByte(comm, i)) {
                    line += "**";
                } else {
                    line += kHex[bytes[i] >> 4];
                    line += kHex[bytes[i] & 0x0F];
                }
                if (LineEndsAfter(code, i)) {
                    pass();
                    line = prefix;
                }
            }
            pass();
            if (shown) PushViewerLine(device, {});
        } else {
            std::string text = MilestoneText(code, seqSent, seqReceived);
            if (!text.empty() && shown) {
                PushViewerLine(device, std::move(text));
                PushViewerLine(device, {});
            }
        }
    }
    // The file lines are written after the viewer text is released.
    for (const auto& line : fileLines) WriteLogLine(comm, line);
}

void WriteLogLine(const CommObject& comm, std::string_view text) {
    const int device = comm.m_nDevice;
    if (comm.m_nFileSave == 0 || device < 0 || device > 199) return;

    const std::tm tm = orvi::LocalTime(orvi::Now());
    char path[64];
    std::snprintf(path, sizeof path, "Log/%02d_Log_%04d%02d%02d.txt", device + 1, tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d - ", tm.tm_hour, tm.tm_min, tm.tm_sec);
    std::string line = stamp;
    line.append(text);
    line += "\r\n";

    std::lock_guard<std::mutex> lock(g_csLogFile);
    std::error_code ec;
    if (!std::filesystem::is_directory("Log", ec)) std::filesystem::create_directory("Log", ec);
    const int error = AppendWholeLine(path, line);
    if (error == 0) {
        g_logFileError = 0;  // writing works (again): a later failure is said anew
        return;
    }
    if (error != g_logFileError) {
        g_logFileError = error;
        g_logMessage = std::string("The protocol log cannot be written (") + path + "): " + std::strerror(error) +
                       ". Lines are lost until writing works again.";
        g_logMessagePending = true;
    }
}

int ProtocolLogFileError() {
    std::lock_guard<std::mutex> lock(g_csLogFile);
    return g_logFileError;
}

bool TakeProtocolLogMessage(std::string& message) {
    std::lock_guard<std::mutex> lock(g_csLogFile);
    if (!g_logMessagePending) return false;
    g_logMessagePending = false;
    message = g_logMessage;
    return true;
}

void ResetProtocolLogState() {
    std::lock_guard<std::mutex> lock(g_csLogFile);
    g_logFileError = 0;
    g_logMessagePending = false;
    g_logMessage.clear();
}

void PushViewerLine(int device, std::string text) {
    std::lock_guard<std::mutex> lock(g_feedLock);
    g_feed.push_back(ViewerLine{device, std::move(text)});
    while (g_feed.size() > MAX_VIEWER_LINES) g_feed.pop_front();
}

std::vector<ViewerLine> DrainViewerLines() {
    std::lock_guard<std::mutex> lock(g_feedLock);
    std::vector<ViewerLine> lines(std::make_move_iterator(g_feed.begin()), std::make_move_iterator(g_feed.end()));
    g_feed.clear();
    return lines;
}
