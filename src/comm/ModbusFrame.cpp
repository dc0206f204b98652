#include "comm/ModbusFrame.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "comm/ByteOrder.h"
#include "comm/DeviceState.h"
#include "comm/GuardWord.h"
#include "comm/KnownRegisters.h"
#include "comm/ProtocolLog.h"
#include "platform/Clock.h"

namespace {

// Largest register count of a write whose byte count still fits its one byte.
constexpr int MAX_WRITE_WORDS = 127;

// Seconds added to UNIX time for the devices that keep Korean standard time.
constexpr int64_t UNIX_TIME_OFFSET = 32400;

constexpr std::array<uint16_t, 256> MakeCrcTable() {
    std::array<uint16_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        uint16_t crc = static_cast<uint16_t>(i);
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
        table[i] = crc;
    }
    return table;
}
constexpr std::array<uint16_t, 256> kCrcTable = MakeCrcTable();

void PutWord(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v & 0xFF);
}

uint16_t GetWord(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// The clock words of a clock write, in host order; returns how many.
int ClockWords(uint16_t command, uint16_t* words) {
    const auto now = orvi::Now();
    const std::tm tm = orvi::LocalTime(now);
    const auto year = static_cast<uint16_t>(tm.tm_year + 1900);
    const auto month = static_cast<uint16_t>(tm.tm_mon + 1);
    const auto day = static_cast<uint16_t>(tm.tm_mday);
    const auto wday = static_cast<uint16_t>(tm.tm_wday);
    const auto hour = static_cast<uint16_t>(tm.tm_hour);
    const auto minute = static_cast<uint16_t>(tm.tm_min);
    const auto second = static_cast<uint16_t>(tm.tm_sec);
    switch (command) {
        case CMD_TIME_SET6: {
            const uint16_t w[] = {year, month, day, hour, minute, second};
            std::memcpy(words, w, sizeof w);
            return 6;
        }
        case CMD_TIME_SET8: {
            const uint16_t w[] = {GuardWord(), year, month, day, wday, hour, minute, second};
            std::memcpy(words, w, sizeof w);
            return 8;
        }
        case CMD_TIME_SET7: {
            const uint16_t w[] = {year, month, day, wday, hour, minute, second};
            std::memcpy(words, w, sizeof w);
            return 7;
        }
        default: {  // CMD_TIME_UNIX
            const int64_t secs =
                std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count() + UNIX_TIME_OFFSET;
            const auto value = static_cast<uint32_t>(secs);
            words[0] = static_cast<uint16_t>(value >> 16);
            words[1] = static_cast<uint16_t>(value & 0xFFFF);
            return 2;
        }
    }
}

// Function 16: count, byte count and count words of data (wire order when wireData,
// else host order). Returns the request length, 0 when the byte count cannot hold it.
int BuildWriteMulti(uint8_t* frame, uint16_t count, const uint16_t* words, int available, bool wireData) {
    if (count > MAX_WRITE_WORDS) return 0;
    PutWord(frame + 4, count);
    frame[6] = static_cast<uint8_t>(count * 2);
    uint8_t* out = frame + 7;
    for (int i = 0; i < count; ++i, out += 2) {
        if (words == nullptr || i >= available) {
            out[0] = out[1] = 0;
        } else if (wireData) {
            std::memcpy(out, &words[i], 2);
        } else {
            PutWord(out, words[i]);
        }
    }
    return count * 2 + 7;
}

void LogLine(const CommObject& comm, const char* format) {
    if (comm.m_nFileSave == 0) return;  // no file log: the line is not even made (once per answer)
    char line[96];
    std::snprintf(line, sizeof line, format, comm.m_nDevice);
    WriteLogLine(comm, line);
}

bool IsWriteFunction(uint8_t function) { return function == 5 || function == 6 || function == 16; }

// Where the data of a read answer begin: after unit, function and the byte count.
int ReadHeaderLength(const CommObject& comm) { return comm.m_nModbusMode == 1 ? 4 : 3; }

// Stores a read's answer in the image and marks it read. With keepLoaded the read
// fills only what has no source yet: the registers a setting file loaded keep the
// file's values (and their mark), and those read since the link came up keep what
// the image holds (a page may have stored the user's edit there); only the runs
// between them take the device's.
void StoreAnswer(int device, int start, const uint16_t* registers, int count, bool keepLoaded) {
    const auto kept = [&](int i) { return keepLoaded && RegistersKnown(device, start + i, 1); };
    for (int i = 0; i < count;) {
        if (kept(i)) {
            ++i;
            continue;
        }
        int end = i + 1;
        while (end < count && !kept(end)) ++end;
        MarkRegistersKnown(device, start + i, StoreRegisters(device, start + i, registers + i, end - i));
        i = end;
    }
}

}  // namespace

int BuildRequestFrame(const uint16_t* data, uint8_t* frame, int device, uint8_t unit, uint16_t start,
                      uint16_t count, uint16_t command) {
    // Everything written here is the device's own (its atomics and the caller's
    // frame): no lock shared with other devices is needed.
    device = ClampDeviceIndex(device);

    uint8_t function = 3;
    uint16_t address = start;
    int length = 0;
    switch (command) {
        case CMD_READ_HOLDING:
        case CMD_READ_INPUT:
        case CMD_READ_HOLDING_20K:
            function = command == CMD_READ_INPUT ? 4 : 3;
            if (command == CMD_READ_HOLDING_20K && start >= 20000) address = static_cast<uint16_t>(start - 20000);
            PutWord(frame + 4, count);
            length = 6;
            break;
        case CMD_COIL_ON:
        case CMD_COIL_OFF:
            function = 5;
            PutWord(frame + 4, command == CMD_COIL_ON ? 0xFF00 : 0x0000);
            length = 6;
            break;
        case CMD_WRITE_SINGLE:
            function = 6;
            if (data != nullptr) {
                std::memcpy(frame + 4, &data[0], 2);
            } else {
                frame[4] = frame[5] = 0;
            }
            length = 6;
            break;
        case CMD_WRITE_MULTI:
        case CMD_WRITE_MULTI_SWAP:
        case CMD_WRITE_MULTI_20K:
        case CMD_WRITE_MULTI_10K:
            function = 16;
            if (command == CMD_WRITE_MULTI_20K && start >= 20000) address = static_cast<uint16_t>(start - 20000);
            if (command == CMD_WRITE_MULTI_10K && start >= 10000) address = static_cast<uint16_t>(start - 10000);
            length = BuildWriteMulti(frame, count, data, count, true);
            break;
        case CMD_TIME_SET6:
        case CMD_TIME_SET8:
        case CMD_TIME_SET7:
        case CMD_TIME_UNIX: {
            function = 16;
            uint16_t words[8];
            const int n = ClockWords(command, words);
            length = BuildWriteMulti(frame, count, words, n, false);
            break;
        }
        default:
            break;  // nothing to build; function 3 recorded
    }
    if (length > 0) {
        frame[0] = unit;
        frame[1] = function;
        PutWord(frame + 2, address);
    }
    g_byLastUnit[device].store(unit, std::memory_order_relaxed);
    g_byLastFunction[device].store(function, std::memory_order_relaxed);
    g_wLastAddress[device].store(length > 0 ? address : 0, std::memory_order_relaxed);
    g_wLastWord[device].store(length > 0 ? GetWord(frame + 4) : 0, std::memory_order_relaxed);
    return length;
}

uint16_t ModbusCrc16(const uint8_t* bytes, int length) {
    uint16_t crc = 0xFFFF;
    for (int i = 0; i < length; ++i) crc = static_cast<uint16_t>((crc >> 8) ^ kCrcTable[(crc ^ bytes[i]) & 0xFF]);
    return SwapWord(crc);
}

void BuildMbapHeader(int device, int requestLength, uint8_t* header) {
    device = ClampDeviceIndex(device);
    uint16_t id = static_cast<uint16_t>(g_wTransactionId[device].load(std::memory_order_relaxed) + 1);
    if (id == 0xFFFF) id = 0;
    g_wTransactionId[device].store(id, std::memory_order_relaxed);
    PutWord(header, id);
    PutWord(header + 2, 0);
    PutWord(header + 4, static_cast<uint16_t>(requestLength));
}

bool CheckMbapHeader(int device, const uint8_t* answer, int receivedLength) {
    if (answer == nullptr || receivedLength < 6) return false;
    device = ClampDeviceIndex(device);
    return GetWord(answer) == g_wTransactionId[device].load(std::memory_order_relaxed) && GetWord(answer + 2) == 0 &&
           GetWord(answer + 4) + 6 == receivedLength;
}

bool CheckAnswerHeader(const CommObject& comm, const uint8_t* answer, int length, int comType) {
    const int device = ClampDeviceIndex(comm.m_nDevice);
    const bool serial = comType == COM_SERIAL;
    const int crcLength = serial ? 2 : 0;
    if (answer == nullptr || length < 2) return false;

    const uint8_t function = answer[1];
    if (function != g_byLastFunction[device].load(std::memory_order_relaxed)) return false;

    if (function == 3 || function == 4) {
        const int header = ReadHeaderLength(comm);
        if (length < header + crcLength) return false;
        const int byteCount = comm.m_nModbusMode == 1 ? GetWord(answer + 2) : answer[2];
        if (byteCount > 512 || byteCount % 2 != 0) return false;
        if (length != header + byteCount + crcLength) return false;  // the data present must match the count
        // Exactly the registers asked: an answer to another read (a late one on a
        // serial line) or one with extra registers is not this request's answer.
        if (byteCount != 2 * g_wLastWord[device].load(std::memory_order_relaxed)) return false;
    } else if (IsWriteFunction(function)) {
        // The echo of a write: unit, function, address and value or count.
        if (length != 6 + crcLength) return false;
        // A serial line has no transaction id: the echo itself must be this write's
        // (address and count for function 16, address and value for 5 and 6).
        if (serial && (GetWord(answer + 2) != g_wLastAddress[device].load(std::memory_order_relaxed) ||
                       GetWord(answer + 4) != g_wLastWord[device].load(std::memory_order_relaxed)))
            return false;
    } else {
        return false;
    }

    if (serial) {
        const uint16_t crc = ModbusCrc16(answer, length - 2);
        if (answer[length - 2] != (crc >> 8) || answer[length - 1] != (crc & 0xFF)) return false;
    }
    return true;
}

namespace {
// The exception code of the device's last exception answer.
std::atomic<uint8_t> g_byLastException[MAX_DEVICE];
}  // namespace

uint8_t LastExceptionCode(int device) { return g_byLastException[ClampDeviceIndex(device)].load(); }

int ValidateAnswer(const CommObject& comm, const uint8_t* answer, int length, uint16_t start, int comType) {
    const int device = ClampDeviceIndex(comm.m_nDevice);
    const uint8_t lastFunction = g_byLastFunction[device].load(std::memory_order_relaxed);

    if (answer != nullptr && length >= 2 && answer[1] == (lastFunction | 0x80)) {
        if (comType == COM_SERIAL && length >= 5) {
            const uint16_t crc = ModbusCrc16(answer, 3);
            if (answer[3] != (crc >> 8) || answer[4] != (crc & 0xFF)) {
                LogLine(comm, "%d isValidateOK_WORD 실패");
                return ANSWER_NOT_YET;
            }
        }
        g_byLastException[device].store(length >= 3 ? answer[2] : 0, std::memory_order_relaxed);
        return ANSWER_EXCEPTION;
    }

    if (answer == nullptr || length < 2 || answer[0] != g_byLastUnit[device].load(std::memory_order_relaxed) ||
        !CheckAnswerHeader(comm, answer, length, comType)) {
        LogLine(comm, "%d isValidateOK_WORD 실패");
        return ANSWER_NOT_YET;
    }

    SetRxFlag(device);
    const uint8_t function = answer[1];
    if (function == 3 || function == 4) {
        const int header = ReadHeaderLength(comm);
        const int byteCount = comm.m_nModbusMode == 1 ? GetWord(answer + 2) : answer[2];
        uint16_t registers[256];
        const int count = byteCount / 2;
        for (int i = 0; i < count; ++i) registers[i] = GetWord(answer + header + 2 * i);
        LogLine(comm, "%d m_ORVI_Memory 에 쓰기");
        StoreAnswer(device, start, registers, count, comm.m_bKeepLoaded);
    }
    return ANSWER_GOOD;
}
