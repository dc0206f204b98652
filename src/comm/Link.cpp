#include "comm/Link.h"

// The kernel's termios2 (arbitrary baud rates through BOTHER); the C library's
// <termios.h> declares a different struct termios and is not used here.
#include <asm/termbits.h>
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "comm/DeviceState.h"
#include "comm/KnownRegisters.h"
#include "comm/ProtocolLog.h"
#include "platform/Clock.h"
#include "platform/SerialPortName.h"

LinkHandle g_hSocket[MAX_DEVICE];
LinkHandle g_hComPort[MAX_DEVICE];
uint8_t g_RtuRxBuffer[MAX_DEVICE][MAX_FRAME_BYTES];

namespace {

constexpr int SLICE_MS = 50;             // longest single wait, so a cleared run flag is seen soon
constexpr int RECEIVE_WINDOW_MS = 300;   // one ReceiveAnswer call at most
constexpr int DRAIN_MS = 5;              // a call that may not wait still takes what has come
constexpr int CONNECT_TIMEOUT_MS = 6000;
constexpr int WRITE_TIMEOUT_MS = 1000;   // for the link to take the bytes of one frame
constexpr int MBAP_BYTES = 6;
constexpr int SILENCE_LIMIT_MS = 2000;   // longest wait for a silent line before a frame

// TCP bytes received but not yet handed on: the start of an answer, or what came
// after one. Per device, used only by the device's thread.
struct TcpReceiveBuffer {
    uint8_t bytes[MAX_FRAME_BYTES];
    int length = 0;
};
TcpReceiveBuffer g_tcpRx[MAX_DEVICE];

// Set when a send failed; the next receive reports the link lost.
std::atomic<bool> g_bSendFailed[MAX_DEVICE];

// When the serial line of a device last carried a byte (received, or the end of a
// frame we sent), in microseconds of the steady clock. Used only by the device's thread.
int64_t g_lineActivityUs[MAX_DEVICE];

// Silence the next serial frame of a device waits for, in microseconds, when it
// must be longer than 3.5 characters (HoldLineQuiet); 0 otherwise. Device's thread only.
int64_t g_quietBeforeSendUs[MAX_DEVICE];

// When the last byte of the device's last frame was handed to its link (orvi::TickMs).
std::atomic<uint64_t> g_sentAtMs[MAX_DEVICE];

int64_t NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Wire time of bytes at the device's baud rate (11 bits a character).
int64_t WireTimeUs(int bytes, int baudIndex) {
    int baud = BaudRateFromIndex(baudIndex);
    if (baud <= 0) baud = 9600;
    return static_cast<int64_t>(bytes) * 11 * 1000000 / baud;
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

int64_t Since(uint64_t start) { return static_cast<int64_t>(orvi::TickMs() - start); }

void Report(const CommObject& comm, int code, const char* fileText) {
    LogFrame(comm, nullptr, 0, code);
    WriteLogLine(comm, fileText);
}

void CloseHandle(LinkHandle& handle, bool serial) {
    const int fd = handle.exchange(-1);
    if (fd < 0) return;
    if (serial) ::ioctl(fd, TIOCNXCL);  // leave the port free for the next open
    ::close(fd);
}

// Waits for events on fd in slices until timeoutMs passed or the run flag is
// cleared. Returns the revents seen, 0 on time-out or stop, -1 on a poll error.
int WaitFor(int fd, short events, int timeoutMs, const CommObject& comm) {
    const uint64_t start = orvi::TickMs();
    for (;;) {
        if (!comm.m_bRun.load()) return 0;
        const int64_t left = timeoutMs - Since(start);
        if (left <= 0) return 0;
        pollfd p{fd, events, 0};
        const int rc = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left, SLICE_MS)));
        if (rc > 0) return p.revents;
        if (rc < 0 && errno != EINTR) return -1;
    }
}

// Writes all bytes to a non-blocking descriptor. Each device writes on its own
// link; no lock is shared with other devices.
bool WriteAll(int fd, const uint8_t* bytes, int length, bool socket, const CommObject& comm) {
    int done = 0;
    const uint64_t start = orvi::TickMs();
    while (done < length) {
        const ssize_t n = socket ? ::send(fd, bytes + done, length - done, MSG_NOSIGNAL | MSG_DONTWAIT)
                                 : ::write(fd, bytes + done, length - done);
        if (n > 0) {
            done += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        const int64_t left = WRITE_TIMEOUT_MS - Since(start);
        const int ev = left > 0 ? WaitFor(fd, POLLOUT, static_cast<int>(left), comm) : 0;
        if (ev <= 0 || (ev & (POLLERR | POLLHUP | POLLNVAL)) != 0) return false;
    }
    return true;
}

// ---- serial ----

int OpenSerial(int device, CommObject& comm) {
    const std::string path = orvi::SerialPortPath(comm.m_nComPort);
    const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        Report(comm, LOG_CONNECT_FAIL, "Connect Fail");
        return -1;
    }
    g_hComPort[device].store(fd);
    ::ioctl(fd, TIOCEXCL);  // no second open of the port while we have it

    // Line settings: raw bytes, 8 data bits, one stop bit, no input parity check,
    // no hardware flow control; the parity setting itself is kept as the port had it.
    termios2 t{};
    bool ok = ::ioctl(fd, TCGETS2, &t) == 0;
    if (ok) {
        t.c_cflag &= ~(CSIZE | CSTOPB | CRTSCTS);
        t.c_cflag |= CS8 | CREAD | CLOCAL;
        t.c_iflag &= ~(INPCK | IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
        t.c_oflag &= ~OPOST;
        t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        const int baud = BaudRateFromIndex(comm.m_nBaudIndex);
        if (baud > 0) {
            t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
            t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
            t.c_ispeed = static_cast<speed_t>(baud);
            t.c_ospeed = static_cast<speed_t>(baud);
        }
        ok = ::ioctl(fd, TCSETS2, &t) == 0;
    }
    if (!ok) {
        CloseHandle(g_hComPort[device], true);
        Report(comm, LOG_COMMSTATE_FAIL, "Connect Fail(CommState)");
        return -1;
    }
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd, TIOCMBIS, &lines);  // raise DTR and RTS where the port has them

    // Reads return at once with what has arrived.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (::ioctl(fd, TCSETS2, &t) != 0) {
        CloseHandle(g_hComPort[device], true);
        Report(comm, LOG_TIMEOUTS_FAIL, "Connect Fail(SetCommTimeouts)");
        return -1;
    }
    return 1;
}

// Reads and drops what the serial line brings until it has been silent for 3.5
// character times (FrameSilenceMicroseconds), so that no frame starts early and
// no late byte of an earlier answer is taken for the next one. Returns 1 once the
// line is silent, 0 when the run flag was cleared or bytes kept coming for longer
// than limitMs, -1 when the port failed or hung up.
int AwaitLineSilence(int fd, int device, const CommObject& comm, int limitMs) {
    const int64_t silence = std::max(FrameSilenceMicroseconds(comm.m_nBaudIndex), g_quietBeforeSendUs[device]);
    limitMs += static_cast<int>(g_quietBeforeSendUs[device] / 1000);
    const uint64_t begin = orvi::TickMs();
    uint8_t discard[256];
    for (;;) {
        if (!comm.m_bRun.load()) return 0;
        // Whatever is waiting arrived during the silence we counted: drop it.
        for (;;) {
            const ssize_t n = ::read(fd, discard, sizeof discard);
            if (n > 0) {
                g_lineActivityUs[device] = std::max(g_lineActivityUs[device], NowUs());
                if (n < static_cast<ssize_t>(sizeof discard)) break;
                if (Since(begin) >= limitMs) return 0;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return -1;
            break;
        }
        const int64_t quiet = NowUs() - g_lineActivityUs[device];
        if (quiet >= silence) {
            g_quietBeforeSendUs[device] = 0;
            return 1;
        }
        if (Since(begin) >= limitMs) return 0;
        // Wait out the rest of the silence, woken early by any byte.
        const int64_t rest = std::min<int64_t>(silence - quiet, SLICE_MS * 1000);
        timespec ts{static_cast<time_t>(rest / 1000000), static_cast<long>((rest % 1000000) * 1000)};
        pollfd p{fd, POLLIN, 0};
        const int rc = ::ppoll(&p, 1, &ts, nullptr);
        if (rc < 0 && errno != EINTR) return -1;
        if (rc > 0 && (p.revents & POLLIN) == 0) return -1;  // hung up
    }
}

int ReceiveSerial(int device, CommObject& comm, uint16_t start, int comType, int windowMs) {
    const int fd = g_hComPort[device].load();
    if (fd < 0) return ANSWER_LINK_LOST;
    const uint64_t begin = orvi::TickMs();
    bool hungUp = false;  // poll reported a hang-up or an error
    for (;;) {
        // Every pass: a line that never stops bringing bytes keeps neither the
        // request past its window nor the thread past Stop.
        if (!comm.m_bRun.load() || Since(begin) >= std::max(windowMs, DRAIN_MS)) return ANSWER_NOT_YET;
        uint8_t byte;
        const ssize_t n = ::read(fd, &byte, 1);
        if (n == 1) {
            g_lineActivityUs[device] = NowUs();
            const int result = AccumulateRtuByte(byte, device, comm, start, comType);
            if (result != -1) return result;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return ANSWER_LINK_LOST;
        // A hung-up port (the adapter pulled out, the far end of a pty closed) reads
        // as empty while poll keeps reporting it: the link is gone.
        if (hungUp) return ANSWER_LINK_LOST;
        const int64_t left = windowMs - Since(begin);
        if (left <= 0) return ANSWER_NOT_YET;
        const int ev = WaitFor(fd, POLLIN, static_cast<int>(left), comm);
        if (ev < 0) return ANSWER_LINK_LOST;
        if (ev == 0) return ANSWER_NOT_YET;
        if ((ev & POLLIN) == 0 && (ev & (POLLHUP | POLLERR | POLLNVAL)) != 0) return ANSWER_LINK_LOST;
        hungUp = (ev & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    }
}

// ---- TCP ----

int OpenTcp(int device, CommObject& comm) {
    Sleep(1);
    CloseHandle(g_hSocket[device], false);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    g_hSocket[device].store(fd);
    g_tcpRx[device].length = 0;

    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(comm.m_nTcpPort));
    bool ok = comm.m_nTcpPort > 0 && comm.m_nTcpPort <= 0xFFFF &&
              ::inet_pton(AF_INET, comm.m_strIp.c_str(), &addr.sin_addr) == 1;
    if (ok && ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        ok = errno == EINPROGRESS || errno == EINTR;
        if (ok) {
            const int ev = WaitFor(fd, POLLOUT, CONNECT_TIMEOUT_MS, comm);
            int error = 0;
            socklen_t len = sizeof error;
            ok = ev > 0 && (ev & POLLOUT) != 0 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 &&
                 error == 0;
        }
    }
    if (!ok) {
        CloseHandle(g_hSocket[device], false);
        Report(comm, LOG_DISCONNECT, "Connect Fail");
        return -1;
    }
    // The device counts as online once it has answered, not when it accepts.
    return 1;
}

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// A header that can start a Modbus TCP answer: protocol id 0 and a length that
// holds at least unit id, function and one byte, and fits the buffer.
bool PlausibleHeader(const uint8_t* p) {
    const int length = Word(p + 4);
    return Word(p + 2) == 0 && length >= 3 && length <= MAX_FRAME_BYTES - MBAP_BYTES;
}

// Takes complete answers off the front of the device's buffer and checks them.
// Returns a result, or -1 when more bytes are needed.
int TakeTcpAnswers(int device, CommObject& comm, uint16_t start) {
    TcpReceiveBuffer& rx = g_tcpRx[device];
    for (;;) {
        // Skip bytes that cannot start an answer (stray bytes, a broken frame).
        int skip = 0;
        while (rx.length - skip >= MBAP_BYTES && !PlausibleHeader(rx.bytes + skip)) ++skip;
        if (skip > 0) {
            std::memmove(rx.bytes, rx.bytes + skip, rx.length - skip);
            rx.length -= skip;
        }
        if (rx.length < MBAP_BYTES) return -1;
        const int total = Word(rx.bytes + 4) + MBAP_BYTES;
        if (rx.length < total) return -1;

        uint8_t frame[MAX_FRAME_BYTES];
        std::memcpy(frame, rx.bytes, total);
        std::memmove(rx.bytes, rx.bytes + total, rx.length - total);
        rx.length -= total;

        const uint16_t sent = g_wTransactionId[device].load();
        const uint16_t received = Word(frame);
        if (received != sent) {
            // An answer to an earlier request: drop it and read on.
            LogFrame(comm, nullptr, 0, LOG_SEQ_ERROR, static_cast<int8_t>(sent & 0xFF),
                     static_cast<int8_t>(received & 0xFF));
            continue;
        }
        LogFrame(comm, frame, total, LOG_RX);
        if (!CheckMbapHeader(device, frame, total)) return ANSWER_NOT_YET;
        return ValidateAnswer(comm, frame + MBAP_BYTES, total - MBAP_BYTES, start, COM_TCP);
    }
}

int ReceiveTcp(int device, CommObject& comm, uint16_t start, int windowMs) {
    const int fd = g_hSocket[device].load();
    if (fd < 0) return ANSWER_LINK_LOST;
    TcpReceiveBuffer& rx = g_tcpRx[device];
    const uint64_t begin = orvi::TickMs();
    for (;;) {
        // Every pass: a peer that streams bytes (stale answers, a flood) keeps neither
        // the request past its window nor the thread past Stop.
        if (!comm.m_bRun.load() || Since(begin) >= std::max(windowMs, DRAIN_MS)) return ANSWER_NOT_YET;
        const int result = TakeTcpAnswers(device, comm, start);
        if (result != -1) return result;

        const ssize_t n = ::recv(fd, rx.bytes + rx.length, sizeof rx.bytes - rx.length, MSG_DONTWAIT);
        if (n > 0) {
            rx.length += static_cast<int>(n);
            continue;
        }
        if (n == 0) return ANSWER_LINK_LOST;  // the peer closed the connection
        if (errno == EINTR) continue;
        if (errno == ECONNRESET) {
            CloseLink(device, comm, COM_TCP);
            return ANSWER_LINK_LOST;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) return ANSWER_LINK_LOST;

        const int64_t left = windowMs - Since(begin);
        if (left <= 0) return ANSWER_NOT_YET;
        const int ev = WaitFor(fd, POLLIN, static_cast<int>(left), comm);
        if (ev < 0) return ANSWER_LINK_LOST;
        if (ev == 0) return ANSWER_NOT_YET;
    }
}

}  // namespace

int64_t FrameSilenceMicroseconds(int baudIndex) {
    const int baud = BaudRateFromIndex(baudIndex);
    if (baud > 19200) return 1750;
    // 3.5 characters of 11 bits; an unknown rate counts as 9600 baud.
    const int64_t rate = baud > 0 ? baud : 9600;
    return (35 * 11 * 1000000 / 10 + rate - 1) / rate;
}

bool SendFailed(int device) { return g_bSendFailed[ClampDeviceIndex(device)].load(); }

uint64_t LastSendTickMs(int device) { return g_sentAtMs[ClampDeviceIndex(device)].load(); }

void HoldLineQuiet(int device, int quietMs) {
    device = ClampDeviceIndex(device);
    // The quiet time counts from now: the request's own window has just ended.
    g_lineActivityUs[device] = std::max(g_lineActivityUs[device], NowUs());
    g_quietBeforeSendUs[device] = std::max<int64_t>(static_cast<int64_t>(quietMs) * 1000, 0);
}

int BaudRateFromIndex(int index) {
    static constexpr int kRates[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                     19200, 38400, 56000, 57600, 115200, 128000, 256000};
    if (index < 0 || index >= static_cast<int>(std::size(kRates))) return 0;
    return kRates[index];
}

int OpenLink(int device, CommObject& comm, int comType) {
    device = ClampDeviceIndex(device);
    Report(comm, LOG_TRY_CONNECT, "Try Connect");
    g_nConnectState[device] = CONN_OFFLINE;
    // What was read over an earlier link may no longer be what the device holds.
    ForgetReadRegisters(device);
    g_bSendFailed[device] = false;
    g_lineActivityUs[device] = NowUs();
    if (comType == COM_SERIAL) {
        CloseHandle(g_hComPort[device], true);
        return OpenSerial(device, comm);
    }
    return OpenTcp(device, comm);
}

void CloseLink(int device, CommObject& comm, int comType) {
    device = ClampDeviceIndex(device);
    if (g_hComPort[device].load() >= 0) {
        Sleep(10);
        CloseHandle(g_hComPort[device], true);
    }
    CloseHandle(g_hSocket[device], false);
    g_tcpRx[device].length = 0;
    Report(comm, LOG_DISCONNECT, "Connect Fail");
    g_nConnectState[device] = CONN_OFFLINE;
    ForgetReadRegisters(device);
}

void InterruptLink(CommObject& comm) { comm.m_bRun = false; }

int SendFrame(int length, int device, uint8_t* frame, CommObject& comm, int comType) {
    device = ClampDeviceIndex(device);
    if (frame == nullptr || length <= 0 || length > MAX_FRAME_BYTES - MBAP_BYTES) return 0;

    uint8_t out[MAX_FRAME_BYTES];
    int total = 0;
    int fd;
    const bool serial = comType == COM_SERIAL;
    if (serial) {
        fd = g_hComPort[device].load();
        // A new request: whatever came before belongs to an earlier one. The frame
        // waits for 3.5 character times of silence; bytes that still arrive (a late
        // answer) are dropped. A line that never falls silent sends nothing.
        comm.m_bRxRestart = 1;
        const int line = fd >= 0 ? AwaitLineSilence(fd, device, comm, SILENCE_LIMIT_MS) : -1;
        if (line < 0) g_bSendFailed[device] = true;
        if (line <= 0) return 0;
        std::memcpy(out, frame, length);
        const uint16_t crc = ModbusCrc16(frame, length);
        out[length] = static_cast<uint8_t>(crc >> 8);
        out[length + 1] = static_cast<uint8_t>(crc & 0xFF);
        total = length + 2;
    } else {
        fd = g_hSocket[device].load();
        BuildMbapHeader(device, length, out);
        std::memcpy(out + MBAP_BYTES, frame, length);
        total = length + MBAP_BYTES;
    }

    if (fd < 0 || !WriteAll(fd, out, total, !serial, comm)) {
        g_bSendFailed[device] = true;
        return 0;
    }
    g_sentAtMs[device] = orvi::TickMs();
    // The line is busy until the frame's last byte is out.
    if (serial) g_lineActivityUs[device] = NowUs() + WireTimeUs(total, comm.m_nBaudIndex);
    SetTxFlag(device);
    LogFrame(comm, out, total, LOG_TX);
    return total;
}

int ReceiveAnswer(int device, int comType, CommObject& comm, uint16_t start, int maxWaitMs) {
    device = ClampDeviceIndex(device);
    if (g_bSendFailed[device].load()) return ANSWER_LINK_LOST;
    const int windowMs = std::clamp(maxWaitMs, 0, RECEIVE_WINDOW_MS);
    if (comType == COM_SERIAL) return ReceiveSerial(device, comm, start, comType, windowMs);
    return ReceiveTcp(device, comm, start, windowMs);
}

int AccumulateRtuByte(uint8_t byte, int device, CommObject& comm, uint16_t start, int comType) {
    device = ClampDeviceIndex(device);
    uint8_t* buffer = g_RtuRxBuffer[device];
    if (comm.m_bRxRestart != 0 || comm.m_nRxIndex < 0 || comm.m_nRxIndex >= MAX_FRAME_BYTES) {
        comm.m_nRxIndex = 0;
        comm.m_nRxExpected = 0;
        comm.m_bRxRestart = 0;
    }
    buffer[comm.m_nRxIndex++] = byte;

    const uint8_t unit = g_byLastUnit[device].load();
    const uint8_t function = g_byLastFunction[device].load();
    const uint8_t exception = static_cast<uint8_t>(function | 0x80);
    switch (comm.m_nRxIndex) {
        case 1:
            if (byte != unit) comm.m_bRxRestart = 1;
            return -1;
        case 2:
            if (byte != function && byte != exception) {
                // The byte may itself start the answer.
                if (byte == unit) {
                    buffer[0] = byte;
                    comm.m_nRxIndex = 1;
                } else {
                    comm.m_bRxRestart = 1;
                }
            }
            return -1;
        case 3:
            if (buffer[1] == exception) {
                comm.m_nRxExpected = 5;  // unit, function | 0x80, exception code, CRC
            } else if (function == 5 || function == 6 || function == 16) {
                comm.m_nRxExpected = 8;
            } else if (comm.m_nModbusMode == 1) {
                comm.m_nRxExpected = 0;  // the 16-bit byte count is complete after the next byte
            } else {
                comm.m_nRxExpected = static_cast<uint16_t>(byte + 5);
            }
            return -1;
        case 4:
            if (comm.m_nRxExpected == 0) {
                const int expected = Word(buffer + 2) + 6;
                if (expected > MAX_FRAME_BYTES) {
                    comm.m_bRxRestart = 1;
                    return -1;
                }
                comm.m_nRxExpected = static_cast<uint16_t>(expected);
            }
            break;
        default:
            break;
    }
    if (comm.m_nRxIndex < comm.m_nRxExpected) return -1;

    comm.m_bRxRestart = 1;
    LogFrame(comm, buffer, comm.m_nRxExpected, LOG_RX);
    return ValidateAnswer(comm, buffer, comm.m_nRxExpected, start, comType);
}
