/*
 * Builds the lists of register blocks that are read from each device and hands them out one at a
 * time. Fixed tables are computed at compile time; a meter's scan list is instead computed from
 * the feeder count in the register image and kept in g_PollTable from entry POLL_TABLE_BUILT on.
 * The list makers return blocks in sending order, the Load functions reverse that into the
 * caller's active list, and TakeLastPollBlock then pops from the end. A start list comes before
 * the scans because, for a meter without a loaded setting file, it fetches the register that holds
 * the feeder count.
 */
#include "comm/PollTables.h"

#include "comm/DeviceState.h"

namespace {

constexpr uint16_t R = CMD_READ_INPUT;
constexpr uint16_t S = CMD_READ_HOLDING_20K;
constexpr uint16_t D = CMD_READ_HOLDING;

// Narrows int arithmetic to the 16-bit fields of a block. The result of AddPollBlock is dropped,
// so a block past MAX_POLL_BLOCKS would vanish without notice; the longest list built here, the
// 3100 in Simple view with 99 feeders, has 139 blocks.
constexpr void Add(PollTableRecord& l, uint16_t command, int start, int count) {
    AddPollBlock(l, command, static_cast<uint16_t>(start), static_cast<uint16_t>(count));
}

// n blocks of count registers at start, start + count, ...
constexpr void AddRun(PollTableRecord& l, uint16_t command, int start, int count, int n) {
    for (int i = 0; i < n; ++i)
        Add(l, command, start + i * count, count);
}

// The blocks of a per-feeder area: perBlock feeders of regsPerFeeder registers in
// each block from base on, ceil(feeders / perBlock) blocks; the last block holds
// only the rest when feeders is not a multiple of perBlock.
constexpr void AddFeederRun(PollTableRecord& l, uint16_t command, int base, int feeders, int perBlock,
                            int regsPerFeeder) {
    // In every call here this product is at most 120 registers, below the 125 that one Modbus read
    // can return. Keep to that when changing perBlock or regsPerFeeder.
    const int blockRegs = perBlock * regsPerFeeder;
    // Rounds up: 10 feeders at 3 per block give (10 + 2) / 3 = 4 blocks. With 34 registers each
    // from base 6000 these are 6000, 6102 and 6204 with 102 registers, then 6306 with 34 for the
    // one feeder left over.
    const int n = (feeders + perBlock - 1) / perBlock;
    for (int i = 0; i < n; ++i) {
        const bool shortLast = (i == n - 1) && (feeders % perBlock != 0);
        Add(l, command, base + i * blockRegs, shortLast ? (feeders % perBlock) * regsPerFeeder : blockRegs);
    }
}

// Shared by fixed tables 0 and 1. StartPollList reverses them, so the block at 142 goes out first
// and the one at 1548 last. Registers 68 and 141 fall in no block.
constexpr void AddMotorStart(PollTableRecord& l) {
    Add(l, D, 1548, 70);
    Add(l, D, 1700, 12);
    Add(l, D, 1500, 48);
    Add(l, D, 558, 122);
    Add(l, D, 460, 98);
    Add(l, D, 390, 28);
    Add(l, D, 264, 126);
    Add(l, D, 160, 104);
    Add(l, D, 114, 18);
    Add(l, D, 69, 45);
    Add(l, D, 0, 68);
    Add(l, D, 140, 1);
    Add(l, D, 142, 10);
}

// The case number doubles as the device type for 0 to 5, since StartPollList passes the type
// straight in. Those tables are written last block first, except that table 5 is also sent as
// stored when no setting file is loaded; 7 to 9 are sent as stored. Any other number gives an
// empty table.
constexpr PollTableRecord MakeFixedPollTable(int n) {
    PollTableRecord l{};
    switch (n) {
    case 0: // DEV_5000 start
    case 1: // DEV_5200 start
        AddMotorStart(l);
        break;
    case 2: // DEV_3500 start, setting file loaded: the main settings block 20120
            // stays out, so the loaded values stay in the image until written; the
            // names block 20010, which no setting file carries, is read from the meter
        Add(l, R, 2300, 120);
        Add(l, R, 0, 64);
        Add(l, R, 5920, 80);
        Add(l, S, 20010, 64);
        break;
    case 3: // DEV_3100 start, setting file loaded
        // The settings from 10000 on, which table 9 reads, are left out here, so values taken from
        // the setting file are not overwritten by the meter's own.
        Add(l, R, 8000, 22);
        Add(l, R, 120, 110);
        Add(l, R, 0, 120);
        break;
    case 4: // DEV_3512 start, setting file loaded (without 20120, as table 2)
        Add(l, R, 2300, 120);
        Add(l, R, 0, 64);
        Add(l, S, 5920, 80);
        Add(l, S, 20010, 64);
        break;
    case 5: // DEV_3600 start
        AddRun(l, R, 20196, 120, 18);
        Add(l, R, 8690, 8);
        Add(l, R, 20142, 40);
        Add(l, R, 20014, 120);
        Add(l, R, 20000, 14);
        Add(l, R, 0, 50);
        break;
    case 7: // DEV_3500 start, settings read from the meter
        Add(l, S, 20010, 64);
        // The settings blocks join without a gap: 20120 + 25 = 20145, + 2 = 20147, + 33 = 20180, +
        // 60 = 20240, and nine blocks of 120 then end at 21319. When one block is resized, the
        // next start must move with it. The first of them brings in 20122, the feeder count that
        // the scan list needs.
        Add(l, S, 20120, 25);
        Add(l, S, 20145, 2);
        Add(l, S, 20147, 33);
        Add(l, S, 20180, 60);
        AddRun(l, S, 20240, 120, 9);
        Add(l, R, 5920, 80);
        Add(l, R, 2300, 120);
        Add(l, R, 0, 64);
        break;
    case 8: // DEV_3512 start, settings read from the meter
        Add(l, S, 20010, 64);
        Add(l, S, 20120, 25);
        Add(l, S, 20145, 2);
        Add(l, S, 20147, 33);
        Add(l, S, 20180, 60);
        AddRun(l, S, 20240, 120, 2);
        Add(l, R, 5920, 80);
        Add(l, R, 2300, 120);
        Add(l, R, 0, 64);
        break;
    case 9: // DEV_3100 start, settings read from the meter
        // Contiguous from 10000 to 14079: the four single blocks end at 10119 and the run adds 33
        // x 120 registers. The first block contains 10001, the feeder count.
        Add(l, R, 10000, 19);
        Add(l, R, 10019, 2);
        Add(l, R, 10021, 69);
        Add(l, R, 10090, 30);
        AddRun(l, R, 10120, 120, 33);
        Add(l, R, 0, 120);
        Add(l, R, 120, 110);
        Add(l, R, 8000, 22);
        break;
    default:
        break;
    }
    return l;
}

// Stored last block first, like the motor start tables. The blocks at 1500, 114 and 69 appear in
// the start table but in neither scan table, so later scans do not refresh them.
constexpr PollTableRecord MakeFixedMotorPollTable(int n) {
    PollTableRecord l{};
    if (n == 0) { // DEV_5000 scans
        Add(l, D, 1700, 12);
        Add(l, D, 558, 122);
        Add(l, D, 460, 98);
        Add(l, D, 0, 68);
        Add(l, D, 160, 104);
        Add(l, D, 0, 68);
        Add(l, D, 140, 1);
        Add(l, D, 142, 10);
        Add(l, D, 390, 28);
    } else if (n == 1) { // DEV_5200 scans
        Add(l, D, 1548, 70);
        Add(l, D, 1700, 12);
        Add(l, D, 558, 122);
        Add(l, D, 460, 98);
        Add(l, D, 264, 126);
        Add(l, D, 160, 104);
        Add(l, D, 0, 68);
        Add(l, D, 140, 1);
        Add(l, D, 142, 10);
        Add(l, D, 390, 28);
    }
    return l;
}

constexpr std::array<PollTableRecord, POLL_TABLE_COUNT> MakeAllPollTables() {
    std::array<PollTableRecord, POLL_TABLE_COUNT> a{};
    // Numbers without a case (6 and 10 to 19) come out empty, and the per-device entries after
    // them stay empty until a meter's builder fills them.
    for (int n = 0; n < POLL_TABLE_BUILT; ++n)
        a[n] = MakeFixedPollTable(n);
    return a;
}

constexpr std::array<PollTableRecord, MOTOR_POLL_TABLE_COUNT> MakeAllMotorPollTables() {
    return {MakeFixedMotorPollTable(0), MakeFixedMotorPollTable(1)};
}

// Builds into a separate record, so the result may be assigned back to the list it was made from.
// An empty list stays empty, because the loop starts at -1.
PollTableRecord Reversed(const PollTableRecord& in) {
    PollTableRecord out{};
    for (int i = in.nBlocks - 1; i >= 0; --i)
        Add(out, in.wCommand[i], in.wStart[i], in.wCount[i]);
    return out;
}

bool IsMeter(int type) {
    return type == DEV_3500 || type == DEV_3512 || type == DEV_3600 || type == DEV_3100;
}

// Guards every index of g_bSettingLoaded and the per-device part of g_PollTable, which begins at
// POLL_TABLE_BUILT.
bool ValidDevice(int device) {
    return device >= 0 && device < MAX_DEVICE;
}

} // namespace

// constinit makes the compiler reject an initializer that would have to run at startup, so code
// running during static initialization already finds the tables filled.
constinit std::array<PollTableRecord, POLL_TABLE_COUNT> g_PollTable = MakeAllPollTables();
constinit std::array<PollTableRecord, MOTOR_POLL_TABLE_COUNT> g_MotorPollTable = MakeAllMotorPollTables();
std::atomic<int> g_bSettingLoaded[MAX_DEVICE] = {};

PollBlock PollBlockAt(const PollTableRecord& list, int i) {
    if (i < 0 || i >= list.nBlocks) return {};
    return {list.wCommand[i], list.wStart[i], list.wCount[i]};
}

// Rewrites only the fixed entries; lists already built for devices are left alone. It takes no
// lock, so it must not run while another thread reads these tables.
void BuildPollTables() {
    for (int n = 0; n < POLL_TABLE_BUILT; ++n)
        g_PollTable[n] = MakeFixedPollTable(n);
    for (int n = 0; n < MOTOR_POLL_TABLE_COUNT; ++n)
        g_MotorPollTable[n] = MakeFixedMotorPollTable(n);
}

PollTableRecord FixedPollTable(int n) {
    return MakeFixedPollTable(n);
}

PollTableRecord FixedMotorPollTable(int n) {
    return MakeFixedMotorPollTable(n);
}

// Each register lies inside a block of the start list used when no setting file is loaded: 20122
// in 20120..20144, 20144 in 20142..20181, 10001 in 10000..10018. Dropping that block would leave
// the scan builders without the meter's own count.
int FeederCountRegister(int type) {
    switch (type) {
    case DEV_3500:
    case DEV_3512:
        return 20122;
    case DEV_3600:
        return 20144;
    case DEV_3100:
        return 10001;
    default:
        return -1;
    }
}

int MaxPollFeederCount(int type) {
    switch (type) {
    case DEV_3500:
        return 54;
    case DEV_3512:
        return 12;
    case DEV_3600:
        return 72;
    case DEV_3100:
        return 99;
    default:
        return 0;
    }
}

int LimitPollFeederCount(int type, int value) {
    const int max = MaxPollFeederCount(type);
    // For a 3500, 20 stays 20, while 0 and 55 both become 54. An image register still at zero
    // therefore leads to reading all feeders rather than none. For a type without a maximum the
    // result is 0.
    return (value <= 0 || value > max) ? max : value;
}

// The maximum of 54 keeps the areas apart: the 64-register feeder blocks from 2420 end at 5875,
// below the block at 5920, and a 55th feeder would reach 5939.
PollTableRecord MakePollList3500(int feeders) {
    const int f = LimitPollFeederCount(DEV_3500, feeders);
    PollTableRecord l{};
    Add(l, R, 0, 64);
    Add(l, R, 2300, 120);
    Add(l, R, 5920, 80);
    AddFeederRun(l, R, 6000, f, 3, 34);
    AddFeederRun(l, R, 8000, f, 6, 18);
    AddFeederRun(l, R, 9000, f, 28, 4);
    AddFeederRun(l, R, 2420, f, 1, 64);
    return l;
}

PollTableRecord MakePollList3512(int feeders) {
    const int f = LimitPollFeederCount(DEV_3512, feeders);
    PollTableRecord l{};
    Add(l, R, 0, 64);
    Add(l, R, 2300, 120);
    Add(l, R, 5920, 80);
    AddFeederRun(l, R, 6000, f, 3, 34);
    AddFeederRun(l, R, 8000, f, 6, 18);
    AddFeederRun(l, R, 2420, f, 1, 64);
    const int n = (f + 9) / 10;
    for (int i = 0; i < n; ++i)
        Add(l, S, 22978 + i * 120, i == n - 1 ? 32 : 120);
    return l;
}

// The feeder areas are packed for exactly 72 feeders: 50 + 72 x 90 = 6530, 6532 + 72 x 30 = 8692,
// and 8700 + 72 x 40 = 11580, where the next block starts. A higher maximum would run one area
// into another.
PollTableRecord MakePollList3600(int feeders) {
    const int f = LimitPollFeederCount(DEV_3600, feeders);
    PollTableRecord l{};
    Add(l, R, 0, 50);
    Add(l, R, 20000, 14);
    Add(l, R, 11580, 12);
    Add(l, R, 8692, 8);
    Add(l, R, 8692, 8);
    AddFeederRun(l, R, 50, f, 1, 90);
    AddFeederRun(l, R, 6532, f, 4, 30);
    AddFeederRun(l, R, 8700, f, 3, 40);
    return l;
}

PollTableRecord MakePollList3100(int feeders, int viewMode) {
    const int f = LimitPollFeederCount(DEV_3100, feeders);
    const bool simple = viewMode != 0;
    PollTableRecord l{};
    Add(l, R, 0, 120);
    Add(l, R, 120, 110);
    // Simple view adds one contiguous area: 15000 + 117 = 15117, + 98 = 15215, where the
    // per-feeder part below begins with 44 registers for each feeder.
    if (simple) {
        Add(l, R, 15000, 117);
        Add(l, R, 15117, 98);
    }
    Add(l, R, 8000, 22);
    AddFeederRun(l, R, 8022, f, 6, 18);
    AddFeederRun(l, R, 230, f, 2, 60);
    if (simple) AddFeederRun(l, R, 15215, f, 2, 44);
    AddFeederRun(l, R, 8000, f, 6, 18);
    return l;
}

PollTableRecord StartPollList(int type, int settingLoaded) {
    if (settingLoaded == 0) {
        switch (type) {
        case DEV_3500:
            return MakeFixedPollTable(7);
        case DEV_3512:
            return MakeFixedPollTable(8);
        case DEV_3100:
            return MakeFixedPollTable(9);
        case DEV_3600:
            return MakeFixedPollTable(5);
        default:
            break;
        }
    }
    // Motor types, and meters with a loaded setting file, arrive here. The type is used as the
    // table number, so this range check also keeps a stray type of 7 to 9 from picking a meter's
    // settings table. A 3500 gets table 2 reversed: 20010, 5920, 0, 2300.
    if (type < DEV_5000 || type > DEV_3600) return {};
    return Reversed(MakeFixedPollTable(type));
}

PollTableRecord ScanPollList(int type, int viewMode, int feeders) {
    switch (type) {
    case DEV_5000:
    case DEV_5200:
        // Relies on DEV_5000 and DEV_5200 having the values 0 and 1, the numbers of their scan
        // tables.
        return Reversed(MakeFixedMotorPollTable(type));
    case DEV_3500:
        return MakePollList3500(feeders);
    case DEV_3512:
        return MakePollList3512(feeders);
    case DEV_3600:
        return MakePollList3600(feeders);
    case DEV_3100:
        return MakePollList3100(feeders, viewMode);
    default:
        return {};
    }
}

void BuildPollList3500(int device) {
    if (!ValidDevice(device)) return;
    // Replaces the whole record, so no blocks of a longer earlier list remain. The count is read
    // from the image at each call, which lets a changed feeder count take effect at the next scan.
    g_PollTable[POLL_TABLE_BUILT + device] =
        MakePollList3500(ReadRegister(device, FeederCountRegister(DEV_3500)));
}

void BuildPollList3512(int device) {
    if (!ValidDevice(device)) return;
    g_PollTable[POLL_TABLE_BUILT + device] =
        MakePollList3512(ReadRegister(device, FeederCountRegister(DEV_3512)));
}

void BuildPollList3600(int device) {
    if (!ValidDevice(device)) return;
    g_PollTable[POLL_TABLE_BUILT + device] =
        MakePollList3600(ReadRegister(device, FeederCountRegister(DEV_3600)));
}

void BuildPollList3100(int device, int viewMode) {
    if (!ValidDevice(device)) return;
    g_PollTable[POLL_TABLE_BUILT + device] =
        MakePollList3100(ReadRegister(device, FeederCountRegister(DEV_3100)), viewMode);
}

// Reverses the sending order because blocks are popped from the end. For tables stored last to
// first this undoes the earlier reversal, and the active list ends up in stored order.
void LoadActivePollList(PollTableRecord& active, const PollTableRecord& inSendOrder) {
    active = Reversed(inSendOrder);
}

void LoadStartPollList(int device, int type, PollTableRecord& active) {
    if (!ValidDevice(device)) {
        active = {};
        return;
    }
    LoadActivePollList(active, StartPollList(type, g_bSettingLoaded[device].load(std::memory_order_relaxed)));
}

void LoadScanPollList(int device, int type, int viewMode, PollTableRecord& active) {
    if (!ValidDevice(device)) {
        active = {};
        return;
    }
    // Motor types ignore the feeder count, hence the 0. An unknown type also takes this way and
    // gets an empty list from ScanPollList.
    if (!IsMeter(type)) {
        LoadActivePollList(active, ScanPollList(type, viewMode, 0));
        return;
    }
    switch (type) {
    case DEV_3500:
        BuildPollList3500(device);
        break;
    case DEV_3512:
        BuildPollList3512(device);
        break;
    case DEV_3600:
        BuildPollList3600(device);
        break;
    // Only DEV_3100 can get here, since IsMeter let just four types through. A meter type added to
    // IsMeter needs its own case, or it would be polled with the 3100 list.
    default:
        BuildPollList3100(device, viewMode);
        break;
    }
    LoadActivePollList(active, g_PollTable[POLL_TABLE_BUILT + device]);
}

bool TakeLastPollBlock(PollTableRecord& active, PollBlock& block) {
    // Must come before the decrement: nBlocks is an unsigned byte and would wrap from 0 to 255. On
    // false, block keeps its former contents.
    if (active.nBlocks == 0) return false;
    --active.nBlocks;
    block = {active.wCommand[active.nBlocks], active.wStart[active.nBlocks], active.wCount[active.nBlocks]};
    return true;
}
