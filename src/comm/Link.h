#pragma once
// The byte links of the devices: a serial port (Modbus RTU, termios) or a TCP
// connection (Modbus TCP, POSIX sockets). A device's communication thread opens
// its link, sends each frame, collects the answer and closes the link when it ends.
//
// Every wait here is bounded and sliced: it gives up within one slice (50 ms) once
// the device's run flag is cleared, and every receive pass checks its window and
// the run flag, so no stream of bytes holds a thread. No lock shared between
// devices is taken around I/O: each device sends and receives on its own link.

#include <atomic>
#include <cstdint>

#include "comm/CommObject.h"
#include "comm/Defs.h"
#include "comm/ModbusFrame.h"

// A per-device link handle (file descriptor); -1 means none.
struct LinkHandle : std::atomic<int> {
    LinkHandle() : std::atomic<int>(-1) {}
};

// Handles of every device, written and closed only by the device's own thread.
extern LinkHandle g_hSocket[MAX_DEVICE];   // TCP socket
extern LinkHandle g_hComPort[MAX_DEVICE];  // serial port

// Bytes of the serial answer being assembled, per device.
extern uint8_t g_RtuRxBuffer[MAX_DEVICE][MAX_FRAME_BYTES];

// Baud rate of a baud index: 0 110, 1 300, 2 600, 3 1200, 4 2400, 5 4800, 6 9600,
// 7 14400, 8 19200, 9 38400, 10 56000, 11 57600, 12 115200, 13 128000, 14 256000.
// 0 for any other index (the port's rate is then left as it is).
int BaudRateFromIndex(int index);

// Opens the device's link: "Try Connect", then the serial port named by
// orvi::SerialPortPath(comm.m_nComPort) set to raw 8 data bits, one stop bit, or a
// TCP connection to comm.m_strIp:comm.m_nTcpPort (at most 6 s; gives up once
// comm.m_bRun is cleared). Returns 1, or -1 when the attempt failed (the handle is
// then closed again). The device stays CONN_OFFLINE until its first good answer,
// on either link: a peer that accepts and never answers is not online.
int OpenLink(int device, CommObject& comm, int comType);

// Closes whatever link the device has open (each handle once), reports
// "DisConnect" / "Connect Fail" and sets the device CONN_OFFLINE.
void CloseLink(int device, CommObject& comm, int comType);

// Makes the device's pending link waits give up within one slice: clears the run
// flag. Safe from any thread; the handles stay with the device's thread.
void InterruptLink(CommObject& comm);

// Silence a serial line keeps before every frame: 3.5 character times of 11 bits
// at the baud rate of the index (an unknown index counts as 9600 baud), 1,750 us
// above 19200 baud.
int64_t FrameSilenceMicroseconds(int baudIndex);

// Sends a request of length bytes (unit id onwards): serial with its CRC after a
// reset of the answer assembly, once the line has been silent for
// FrameSilenceMicroseconds, or for the quiet time HoldLineQuiet asked (bytes
// arriving meanwhile are dropped; a line that stays busy for 2 s past that, or
// Stop, sends nothing and returns 0), TCP behind the MBAP
// header (which advances the transaction id). Sets the TX flag and logs "TX :".
// Returns the number of bytes handed to the link; an empty request sends nothing
// and returns 0. A failed send marks the link lost: the next ReceiveAnswer
// returns ANSWER_LINK_LOST.
int SendFrame(int length, int device, uint8_t* frame, CommObject& comm, int comType);

// True when the last send of the device failed on its link (the link is lost).
bool SendFailed(int device);

// orvi::TickMs when the last byte of the device's last frame was handed to its
// link: the answer window counts from here.
uint64_t LastSendTickMs(int device);

// A serial request of the device ended without its answer: from now on the line
// counts as busy, and the next frame waits until it has been silent for quietMs,
// dropping whatever arrives meanwhile (a late answer carries no address and would
// be taken for the answer of the next request of the same size).
void HoldLineQuiet(int device, int quietMs);

// Waits up to about 300 ms, and never longer than maxWaitMs, for the answer to
// the last request and checks it. The wait blocks in poll() until bytes arrive (or
// the run flag is cleared); it returns before then only with a result for bytes
// that came; with maxWaitMs 0 it takes only what has already arrived.
// Returns ANSWER_GOOD (stored), ANSWER_NOT_YET (nothing acceptable yet),
// ANSWER_EXCEPTION or ANSWER_LINK_LOST. TCP answers are assembled across calls by
// their MBAP length; bytes beyond one answer are kept for the next call; an answer
// with another transaction id is dropped ("Seq Error ...") and reading goes on.
int ReceiveAnswer(int device, int comType, CommObject& comm, uint16_t start, int maxWaitMs = 300);

// Adds one received serial byte to the answer being assembled. Returns -1 while the
// frame is incomplete, else the result of ValidateAnswer over the whole frame.
// Bytes that cannot start the expected answer are skipped; an exception answer
// (function | 0x80) is complete after 5 bytes.
int AccumulateRtuByte(uint8_t byte, int device, CommObject& comm, uint16_t start, int comType);
