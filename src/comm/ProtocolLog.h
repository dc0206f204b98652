#pragma once
// The protocol log: every frame sent and received and the milestones of each
// connection go to a daily file per device (when the device's file-save flag is set)
// and to a feed that the protocol viewer drains on the GUI thread.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "comm/CommObject.h"
#include "comm/Defs.h"

// Locks shared by the communication threads, each held only for a short step that
// does no device I/O: g_csLogText keeps the viewer lines of a frame together and
// g_csLogFile one log-file line (g_csLogText before g_csLogFile). Each device
// builds, sends and receives its frames on its own, under no shared lock.
extern std::mutex g_csLogText;
extern std::mutex g_csLogFile;

// Report codes of LogFrame.
enum : int {
    LOG_RX = 0,
    LOG_TX = 1,
    LOG_TRY_CONNECT = 2,
    LOG_DISCONNECT = 3,
    LOG_CONNECT_FAIL = 7,
    LOG_THREAD_START = 8,
    LOG_COMMSTATE_FAIL = 9,
    LOG_TIMEOUTS_FAIL = 10,
    LOG_SEQ_ERROR = 11,
};

// Viewer state, written by the GUI thread.
extern std::atomic<int> g_nMonitorDevice;    // -1 until the viewer chose one
extern std::atomic<int> g_bComViewVisible;
extern std::atomic<int> g_bComViewDisplay;
extern std::atomic<int> g_bComViewCreated;

// Reports bytes (codes LOG_RX, LOG_TX: hex lines to the viewer and the file; while
// comm.m_bMaskData is set the data bytes after the register address show as "**")
// or a milestone (other codes: viewer only). For LOG_SEQ_ERROR, seqSent and seqReceived
// fill the text.
void LogFrame(const CommObject& comm, const uint8_t* bytes, int length, int code, int seqSent = 0,
              int seqReceived = 0);

// Appends "hh:mm:ss - text" CR LF to Log/NN_Log_YYYYMMDD.txt under the current
// directory when the device's file-save flag is set. A line is written whole or
// not at all: one cut short (a full disk) is taken back out of the file.
void WriteLogLine(const CommObject& comm, std::string_view text);

// State of the log file writes, for the frame to poll and show. The error number
// of the failing write, 0 while writing works. TakeProtocolLogMessage gives the
// message once per cause: once when writing starts failing, again only after a
// write succeeded or the cause changed. ResetProtocolLogState is for tests.
int ProtocolLogFileError();
bool TakeProtocolLogMessage(std::string& message);
void ResetProtocolLogState();

// Lines for the viewer: produced by any thread, drained by the GUI thread.
struct ViewerLine {
    int device = 0;
    std::string text;  // empty text = an empty line
};
void PushViewerLine(int device, std::string text);
std::vector<ViewerLine> DrainViewerLines();
