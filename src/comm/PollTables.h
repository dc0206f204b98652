#pragma once
// Poll lists: the register blocks a device's communication thread reads between
// queued requests, once per scan period.
//
// A list is written in the order its blocks go out (entry 0 first) by every
// function here that returns one. The thread's active list is taken from its end;
// LoadActivePollList stores a list that way round and TakeLastPollBlock takes the
// next block from it.
//
// Fixed tables (g_PollTable 0..9, g_MotorPollTable 0..1):
//   start lists: a meter whose setting file was not loaded starts with table 7
//   (3500), 8 (3512), 9 (3100) or 5 (3600) in stored order; every other device
//   starts with table number nType, its blocks from the last to the first.
//   scan lists of the motor monitors: g_MotorPollTable nType, last to first.
// The meters' scan lists are built before every scan from the feeder count held
// in the register image (g_PollTable 20 + device).

#include <array>
#include <atomic>
#include <cstdint>

#include "comm/Defs.h"

constexpr int MAX_POLL_BLOCKS = 200;  // blocks of one list
constexpr int POLL_TABLE_COUNT = 220; // lists in g_PollTable
constexpr int POLL_TABLE_BUILT = 20;  // g_PollTable 20 + d: the list built for device d
constexpr int MOTOR_POLL_TABLE_COUNT = 2;

// One poll list of at most 200 blocks. Entry i: read wCount[i] registers from
// wStart[i] with request command wCommand[i] (CMD_*). No event, no reply tag.
struct PollTableRecord {
    uint8_t nBlocks = 0;
    uint16_t wStart[MAX_POLL_BLOCKS] = {};
    uint16_t wCount[MAX_POLL_BLOCKS] = {};
    uint16_t wCommand[MAX_POLL_BLOCKS] = {};
};

// One block of a list.
struct PollBlock {
    uint16_t wCommand = 0;
    uint16_t wStart = 0;
    uint16_t wCount = 0;
    friend bool operator==(const PollBlock&, const PollBlock&) = default;
};

// Appends a block; false (and nothing added) when the list already holds 200.
constexpr bool AddPollBlock(PollTableRecord& list, uint16_t command, uint16_t start, uint16_t count) {
    if (list.nBlocks >= MAX_POLL_BLOCKS) return false;
    list.wCommand[list.nBlocks] = command;
    list.wStart[list.nBlocks] = start;
    list.wCount[list.nBlocks] = count;
    ++list.nBlocks;
    return true;
}

// Entry i of a list (an empty block for an index outside the list).
PollBlock PollBlockAt(const PollTableRecord& list, int i);

// The fixed tables and the lists built per device. The fixed entries hold their
// contents from program start; BuildPollTables fills them again (the main frame
// calls it once before any thread starts). g_PollTable 20 + d is written only by
// device d's communication thread.
extern std::array<PollTableRecord, POLL_TABLE_COUNT> g_PollTable;
extern std::array<PollTableRecord, MOTOR_POLL_TABLE_COUNT> g_MotorPollTable;

// 1 once a CSV setting file of the meter was read into the device's part of the
// register image; 0 at start, never cleared while the program runs. Read by the
// communication thread when it starts to choose the start list.
extern std::atomic<int> g_bSettingLoaded[MAX_DEVICE];

// Fills g_PollTable 0..5 and 7..9 and g_MotorPollTable 0 and 1.
void BuildPollTables();

// Fixed table n in stored order (0..19; empty for the unused ones and outside).
PollTableRecord FixedPollTable(int n);
// g_MotorPollTable n in stored order (0 = DEV_5000, 1 = DEV_5200; empty outside).
PollTableRecord FixedMotorPollTable(int n);

// Feeder count used by the builders. The register holding it (20122 for the 3500
// and 3512, 20144 for the 3600, 10001 for the 3100; -1 for other types), its
// maximum (54, 12, 72, 99; 0 for other types), and the count taken from a
// register value: 0 or a value above the maximum counts as the maximum.
int FeederCountRegister(int type);
int MaxPollFeederCount(int type);
int LimitPollFeederCount(int type, int value);

// The scan list of a meter for feeder count F, in the order the blocks go out. The
// count is limited as above first, so any register value gives a sound list.
// viewMode is used by the 3100 only: 0 Full, anything else Simple.
PollTableRecord MakePollList3500(int feeders);
PollTableRecord MakePollList3512(int feeders);
PollTableRecord MakePollList3600(int feeders);
PollTableRecord MakePollList3100(int feeders, int viewMode);

// The start list of a device type in the order the blocks go out, chosen by the
// device's setting-loaded flag. Empty for an unknown type.
PollTableRecord StartPollList(int type, int settingLoaded);

// The list of a later scan in the order the blocks go out: the motor monitors'
// scan table (last to first), or the meter's list for the feeder count (limited
// as above). Empty for an unknown type.
PollTableRecord ScanPollList(int type, int viewMode, int feeders);

// Overwrite g_PollTable 20 + device with the meter's list built from the feeder
// count the register image holds now. A device index outside 0..199 builds
// nothing.
void BuildPollList3500(int device);
void BuildPollList3512(int device);
void BuildPollList3600(int device);
void BuildPollList3100(int device, int viewMode);

// What the communication thread runs. LoadStartPollList loads the start list of
// the device (by its g_bSettingLoaded entry, read now); LoadScanPollList copies
// the motor scan table or calls the meter's builder and loads g_PollTable
// 20 + device. Both store the list so that its first block is taken first by
// TakeLastPollBlock. An unknown type or device index loads an empty list.
void LoadActivePollList(PollTableRecord& active, const PollTableRecord& inSendOrder);
void LoadStartPollList(int device, int type, PollTableRecord& active);
void LoadScanPollList(int device, int type, int viewMode, PollTableRecord& active);

// Takes the last block of the active list; false when the list is empty.
bool TakeLastPollBlock(PollTableRecord& active, PollBlock& block);
