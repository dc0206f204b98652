#pragma once
// Modbus framing: request frames from request commands, the RTU CRC, the MBAP
// header of Modbus TCP and the checks of an answer.

#include <cstdint>

#include "comm/CommObject.h"
#include "comm/Defs.h"

constexpr int MAX_FRAME_BYTES = 4096;

// Fills frame with the request (unit id, function code and what follows, no CRC or
// MBAP header) for the command and returns its length; records the unit id, the
// function code and the two words after it (address; count or value) of the device,
// which the answer is checked against. A command outside the table builds nothing, records
// function code 3 and returns 0. data holds count words in wire order (writes);
// clock writes take their words from the program's clock.
int BuildRequestFrame(const uint16_t* data, uint8_t* frame, int device, uint8_t unit, uint16_t start,
                      uint16_t count, uint16_t command);

// The CRC-16 of the Modbus standard with its two bytes exchanged: the frame carries
// the high byte of the returned value first (01 03 00 00 00 01 -> 84 0A).
uint16_t ModbusCrc16(const uint8_t* bytes, int length);

// Writes the 6-byte MBAP header for a request of requestLength bytes and advances
// the device's transaction id (1, 2, ..., 0xFFFE, 0, 1, ...).
void BuildMbapHeader(int device, int requestLength, uint8_t* header);

// The MBAP check of a received TCP answer of receivedLength bytes: the current
// transaction id, protocol id 0 and length + 6 == receivedLength.
bool CheckMbapHeader(int device, const uint8_t* answer, int receivedLength);

enum : int { ANSWER_GOOD = 1, ANSWER_NOT_YET = 2, ANSWER_EXCEPTION = 3, ANSWER_LINK_LOST = 4 };

// Checks an answer (bytes from the unit id on; length: whole serial frame with its
// CRC, or the MBAP length field over TCP) and stores the data of a read answer at
// register start of the device. Returns ANSWER_GOOD, ANSWER_NOT_YET or ANSWER_EXCEPTION.
int ValidateAnswer(const CommObject& comm, const uint8_t* answer, int length, uint16_t start, int comType);

// The exception code (the byte after function | 0x80) of the device's last
// exception answer that ValidateAnswer saw.
uint8_t LastExceptionCode(int device);

// The function, byte-count and CRC tests of ValidateAnswer; true when they pass. A
// read answer must carry exactly the registers the last request asked (byte count
// = 2 x count) on either link; on a serial line a write's echo must repeat the
// request's address and count (16) or value (5, 6). Anything else is not the
// request's answer: nothing is stored.
bool CheckAnswerHeader(const CommObject& comm, const uint8_t* answer, int length, int comType);
