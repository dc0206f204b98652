#pragma once
// Codes and limits shared by the whole program: request commands, result events,
// device and connection types, connection states and login levels.

#include <cstdint>

constexpr int MAX_DEVICE = 200;          // devices in the list, slots of the register image
constexpr int REGS_PER_DEVICE = 150000;  // registers in one device's slot of the image
constexpr int MAX_TAG = 70;              // reply tags per device
constexpr int MAX_REQUEST_WORDS = 150;   // data words of one queued request

// Request commands, coded by ASCII letters.
enum : uint16_t {
    CMD_READ_HOLDING = 'd',      // 3
    CMD_READ_INPUT = 'r',        // 4
    CMD_READ_HOLDING_20K = 's',  // 3, register - 20000 on the wire
    CMD_COIL_ON = 'o',           // 5, FF 00
    CMD_COIL_OFF = 'x',          // 5, 00 00
    CMD_WRITE_SINGLE = 'q',      // 6
    CMD_WRITE_MULTI = 'n',       // 16
    CMD_WRITE_MULTI_SWAP = '{',  // 16, same wire form as 'n'
    CMD_WRITE_MULTI_20K = 'u',   // 16, register - 20000 on the wire
    CMD_WRITE_MULTI_10K = 'w',   // 16, register - 10000 on the wire
    CMD_TIME_SET6 = 'p',         // 16, 6 clock words
    CMD_TIME_SET8 = 't',         // 16, guard word + 7 clock words
    CMD_TIME_SET7 = 'v',         // 16, 7 clock words
    CMD_TIME_UNIX = 'y',         // 16, UNIX time + 9 h in 2 words
};

// Result events (a Modbus exception answer adds EVT_FAIL_OFFSET).
enum : uint16_t {
    EVT_NONE = 0,
    EVT_CONTROL = 2,      // "Control Success" / 12 "Control Fail"
    EVT_MARK = 4,         // marks the request's reply tag with 1
    EVT_PASSWORD = 5,     // "Password Change Success" / 15
    EVT_LOGIN = 6,        // "Login OK!" / 16 "Login Fail"
    EVT_LOGOUT = 7,       // "LogOut OK!" / 17 "LogOut Fail"
    EVT_QUIET = 11,       // posted and shown nowhere
    EVT_PAUSE = 12,       // the thread pauses 300 ms after the answer
    EVT_READ = 20,        // "Read Ok"
    EVT_FAIL_OFFSET = 10,
};

// Device types.
enum : int {
    DEV_5000 = 0,
    DEV_5200 = 1,
    DEV_3500 = 2,
    DEV_3100 = 3,
    DEV_3512 = 4,
    DEV_3600 = 5,
};

// Connection types.
enum : int {
    COM_SERIAL = 0,  // Modbus RTU
    COM_TCP = 1,     // Modbus TCP
};

// Connection states in g_nConnectState.
enum : int {
    CONN_IDLE = 0,
    CONN_ONLINE = 1,
    CONN_OFFLINE = 2,
};

// Administrator login levels.
enum : int {
    LOGIN_NONE = 0,
    LOGIN_ADMIN = 1,
    LOGIN_ADMIN_LIMITED = 2,
};

// An index outside 0..199 becomes 0, so no table is ever read past its end.
constexpr int ClampDeviceIndex(int device) { return (device < 0 || device >= MAX_DEVICE) ? 0 : device; }
