// The communication engine on loopback against libmodbus's server:
//  - one device at the shortest pause: our requests per second beside libmodbus's
//    own client doing the same reads with the same pause between frames (the
//    engine's shortest scan delay, 1 ms, waited the same way), as a ratio; both
//    rates are counted by the slave;
//  - 200 devices polled at once at the default pacing (100 ms scan delay, a scan
//    every 5 s) beside 200 libmodbus clients making the same traffic (the same
//    blocks, 100 ms apart, a scan every 5 s) against the same slaves: CPU time of
//    this process per second of wall time of each, as a ratio (the slaves run in
//    a child process);
//  - one good device's poll rate with a silent device beside it, over its rate
//    alone, as a ratio;
//  - 200 devices at the fastest pacing beside 200 libmodbus clients paced the same
//    way against the same slaves: requests per second per device, as a ratio.
// Every phase is bounded in time; all traffic stays on 127.0.0.1.

#include <benchmark/benchmark.h>
#include <modbus.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "comm/ConnectionControl.h"
#include "comm/DeviceState.h"
#include "comm/PollTables.h"
#include "comm/Queues.h"
#include "SlaveProcess.h"
#include "peers/TestSlave.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kFeeders = 7;
constexpr auto kWindow = 2s;
constexpr int kFarSlaves = 4;  // slaves of the 200-device run, in the child process
std::vector<int> g_farPorts;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double ProcessCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

template <class Pred>
bool WaitUntil(Pred pred, Clock::duration timeout) {
    const auto end = Clock::now() + timeout;
    while (!pred()) {
        if (Clock::now() >= end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

DeviceRecord Device(int port, int commWait, int commCycle) {
    DeviceRecord r;
    r.strName = "bench";
    r.nType = DEV_3500;
    r.nComType = COM_TCP;
    r.strIp = "127.0.0.1";
    r.nTcpPort = port;
    r.nCommWait = commWait;
    r.nCommCycle = commCycle;
    return r;
}

ConnectionTiming Timing() {
    ConnectionTiming t;
    t.nConnectStaggerMs = 0;
    t.comm.nFirstAttemptMs = 10;
    return t;
}

// Requests the slave received per second over the window; cpu (when given) gets
// the CPU time of this process per second of wall time over the same window.
double SlaveRate(const peers::TestSlave& slave, double* cpu = nullptr) {
    const size_t n0 = slave.RequestCount();
    const double cpu0 = ProcessCpuSeconds();
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(kWindow);
    const double wall = Seconds(Clock::now() - t0);
    if (cpu != nullptr) *cpu = (ProcessCpuSeconds() - cpu0) / wall;
    return static_cast<double>(slave.RequestCount() - n0) / wall;
}

// The engine's shortest pause before each transaction (scan delay below 10 ms).
constexpr auto kMinScanDelay = 1ms;

// libmodbus's read of one block of the scan list, as the engine sends it.
void ReadBlock(modbus_t* ctx, const PollBlock& b, uint16_t* regs) {
    const int address = (b.wCommand == CMD_READ_HOLDING_20K && b.wStart >= 20000) ? b.wStart - 20000 : b.wStart;
    if (b.wCommand == CMD_READ_INPUT)
        modbus_read_input_registers(ctx, address, b.wCount, regs);
    else
        modbus_read_registers(ctx, address, b.wCount, regs);
}

// 200 libmodbus clients, one thread each, against the slaves of the child
// process. Each connected client runs body(ctx, device, stop) until stop holds;
// measure() runs once all have connected, then stopping() and the clients end.
template <class Body, class Measure, class Stopping>
double WithTwoHundredClients(Body body, Measure measure, Stopping stopping) {
    std::atomic<bool> stop{false};
    std::atomic<int> ready{0};
    std::vector<std::thread> clients;
    for (int d = 0; d < MAX_DEVICE; ++d) {
        clients.emplace_back([&, d] {
            modbus_t* ctx = modbus_new_tcp("127.0.0.1", g_farPorts[d % kFarSlaves]);
            const bool ok = ctx != nullptr && modbus_connect(ctx) == 0;
            ++ready;
            if (ok) body(ctx, d, stop);
            if (ctx) {
                modbus_close(ctx);
                modbus_free(ctx);
            }
        });
    }
    WaitUntil([&] { return ready.load() == MAX_DEVICE; }, 30s);
    const double result = measure();
    stopping(stop);
    for (auto& t : clients) t.join();
    return result;
}

// libmodbus's client reading the same blocks as the engine's scan list, pausing
// before every frame as the engine does at its shortest scan delay (a condition
// variable wait, like the engine's). Requests the slave received per second.
double LibmodbusRate(peers::TestSlave& slave) {
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", slave.Port());
    if (ctx == nullptr || modbus_connect(ctx) != 0) {
        if (ctx) modbus_free(ctx);
        return 0;
    }
    const PollTableRecord list = ScanPollList(DEV_3500, 0, kFeeders);
    std::mutex m;
    std::condition_variable cv;
    const bool stop = false;
    uint16_t regs[128];
    const size_t n0 = slave.RequestCount();
    const auto t0 = Clock::now();
    while (Clock::now() - t0 < kWindow) {
        for (int i = 0; i < list.nBlocks; ++i) {
            {
                std::unique_lock<std::mutex> lock(m);
                cv.wait_for(lock, kMinScanDelay, [&] { return stop; });
            }
            ReadBlock(ctx, PollBlockAt(list, i), regs);
        }
    }
    const double rate = static_cast<double>(slave.RequestCount() - n0) / Seconds(Clock::now() - t0);
    modbus_close(ctx);
    modbus_free(ctx);
    return rate;
}

void BM_OneDeviceAgainstLibmodbusClient(benchmark::State& state) {
    peers::TestSlave slave(peers::TestSlave::Kind::Tcp);
    if (!slave.Start()) {
        state.SkipWithError("slave did not start");
        return;
    }
    slave.SetHoldingRegister(122, kFeeders);
    for (auto _ : state) {
        double ours = 0;
        {
            CConnectionControl control(Timing());
            control.ConnectDevice(0, Device(slave.Port(), /*commWait=*/0, /*commCycle=*/0));
            if (!slave.WaitForRequests(200, 10s)) {
                state.SkipWithError("device did not poll");
                return;
            }
            ours = SlaveRate(slave);
        }
        const double theirs = LibmodbusRate(slave);
        state.counters["ours_req_per_s"] = ours;
        state.counters["libmodbus_req_per_s"] = theirs;
        state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
        std::printf("one device, 1 ms between frames: engine %.0f req/s, libmodbus client %.0f req/s, ratio %.3f\n",
                    ours, theirs, theirs > 0 ? ours / theirs : 0);
    }
}
BENCHMARK(BM_OneDeviceAgainstLibmodbusClient)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

void BM_SilentDeviceBesideGoodDevice(benchmark::State& state) {
    peers::TestSlave good(peers::TestSlave::Kind::Tcp);
    peers::TestSlave silent(peers::TestSlave::Kind::Tcp);
    if (!good.Start() || !silent.Start()) {
        state.SkipWithError("slave did not start");
        return;
    }
    good.SetHoldingRegister(122, kFeeders);
    silent.SetSilent(true);
    for (auto _ : state) {
        CConnectionControl control(Timing());
        control.ConnectDevice(1, Device(good.Port(), 0, 0));
        if (!good.WaitForRequests(200, 10s)) {
            state.SkipWithError("device did not poll");
            return;
        }
        double cpuAlone = 0;
        const double alone = SlaveRate(good, &cpuAlone);
        control.ConnectDevice(2, Device(silent.Port(), 0, 0));
        if (!silent.WaitForRequests(1, 10s)) {
            state.SkipWithError("silent device did not connect");
            return;
        }
        double cpuBeside = 0;
        const double beside = SlaveRate(good, &cpuBeside);
        state.counters["alone_req_per_s"] = alone;
        state.counters["beside_silent_req_per_s"] = beside;
        state.counters["ratio"] = alone > 0 ? beside / alone : 0;
        // CPU of the process (engine and both slaves) per wall second; the
        // difference is what the silent device costs.
        state.counters["cpu_alone_s_per_wall_s"] = cpuAlone;
        state.counters["cpu_beside_silent_s_per_wall_s"] = cpuBeside;
    }
}
BENCHMARK(BM_SilentDeviceBesideGoodDevice)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// CPU time of this process per second of wall time over `window`.
double CpuPerWallSecond(Clock::duration window) {
    const double cpu0 = ProcessCpuSeconds();
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(window);
    return (ProcessCpuSeconds() - cpu0) / Seconds(Clock::now() - t0);
}

// Two whole scan periods of the default pacing.
constexpr auto kCpuWindow = 10s;
constexpr int kDefaultScanDelayMs = 100;
constexpr int kDefaultScanPeriodS = 5;

// 200 devices at the default pacing, then 200 libmodbus clients making the same
// traffic, alternated for five rounds: CPU per wall second of each and the ratio
// of each round.
void BM_TwoHundredDevicesDefaultPacingAgainstLibmodbusClients(benchmark::State& state) {
    if (g_farPorts.size() != kFarSlaves) {
        state.SkipWithError("no slave process");
        return;
    }
    std::vector<DeviceRecord> records;
    for (int d = 0; d < MAX_DEVICE; ++d)
        records.push_back(Device(g_farPorts[d % kFarSlaves], kDefaultScanDelayMs, kDefaultScanPeriodS));
    int online = 0;
    const auto engineCpu = [&] {
        CConnectionControl control(Timing());
        control.ConnectAll(records.data(), MAX_DEVICE);
        auto count = [] {
            int n = 0;
            for (int d = 0; d < MAX_DEVICE; ++d) n += g_nConnectState[d].load() == CONN_ONLINE;
            return n;
        };
        WaitUntil([&] { return count() == MAX_DEVICE; }, 30s);
        std::this_thread::sleep_for(6s);  // past the start lists and the first scan
        const double cpu = CpuPerWallSecond(kCpuWindow);
        online = count();
        return cpu;
    };
    // One thread per client: a scan every 5 s, its blocks 100 ms apart (a
    // condition variable wait, like the engine's), then a sleep until the next.
    const auto libmodbusCpu = [&] {
        std::mutex m;
        std::condition_variable cv;
        return WithTwoHundredClients(
            [&](modbus_t* ctx, int, const std::atomic<bool>& stop) {
                const PollTableRecord list = ScanPollList(DEV_3500, 0, kFeeders);
                uint16_t regs[128];
                std::unique_lock<std::mutex> lock(m, std::defer_lock);
                while (!stop) {
                    const auto scanStart = Clock::now();
                    for (int i = 0; i < list.nBlocks && !stop; ++i) {
                        lock.lock();
                        cv.wait_for(lock, std::chrono::milliseconds(kDefaultScanDelayMs), [&] { return stop.load(); });
                        lock.unlock();
                        ReadBlock(ctx, PollBlockAt(list, i), regs);
                    }
                    lock.lock();
                    cv.wait_until(lock, scanStart + std::chrono::seconds(kDefaultScanPeriodS), [&] { return stop.load(); });
                    lock.unlock();
                }
            },
            [] {
                std::this_thread::sleep_for(6s);
                return CpuPerWallSecond(kCpuWindow);
            },
            [&](std::atomic<bool>& stop) {
                {
                    std::lock_guard<std::mutex> lock(m);
                    stop = true;
                }
                cv.notify_all();
            });
    };

    for (auto _ : state) {
        std::vector<double> ratios;
        double ours = 0, theirs = 0;
        for (int round = 0; round < 5; ++round) {
            ours = engineCpu();
            theirs = libmodbusCpu();
            ratios.push_back(theirs > 0 ? ours / theirs : 0);
            std::printf("200 devices, default pacing, round %d: engine %.4f CPU s per s (%d online), libmodbus clients "
                        "%.4f, ratio %.2f\n",
                        round + 1, ours, online, theirs, ratios.back());
            std::fflush(stdout);
        }
        std::sort(ratios.begin(), ratios.end());
        state.counters["online"] = online;
        state.counters["ratio_median"] = ratios[2];
        std::printf("200 devices at the default pacing, CPU against libmodbus clients: median %.2f (%.2f-%.2f, at most "
                    "1.5)\n",
                    ratios[2], ratios.front(), ratios.back());
    }
}
BENCHMARK(BM_TwoHundredDevicesDefaultPacingAgainstLibmodbusClients)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// 200 devices at the fastest pacing (scan delay below 10 ms, scan period 0) against
// the slave process, then 200 libmodbus clients paced the same way against the
// same slaves: requests per second per device of each, and their ratio. The
// engine's requests are counted by its transaction ids (one per TCP request).
void BM_TwoHundredDevicesFastestAgainstLibmodbusClients(benchmark::State& state) {
    if (g_farPorts.size() != kFarSlaves) {
        state.SkipWithError("no slave process");
        return;
    }
    std::vector<DeviceRecord> records;
    for (int d = 0; d < MAX_DEVICE; ++d) records.push_back(Device(g_farPorts[d % kFarSlaves], 0, 0));
    const auto sentIds = [] {
        std::vector<uint16_t> ids(MAX_DEVICE);
        for (int d = 0; d < MAX_DEVICE; ++d) ids[d] = g_wTransactionId[d].load();
        return ids;
    };
    const auto engineRate = [&] {
        CConnectionControl control(Timing());
        control.ConnectAll(records.data(), MAX_DEVICE);
        WaitUntil(
            [] {
                for (int d = 0; d < MAX_DEVICE; ++d)
                    if (g_nConnectState[d].load() != CONN_ONLINE) return false;
                return true;
            },
            30s);
        std::this_thread::sleep_for(1s);  // past the start lists
        const std::vector<uint16_t> before = sentIds();
        const auto t0 = Clock::now();
        std::this_thread::sleep_for(kWindow);
        const std::vector<uint16_t> after = sentIds();
        const double wall = Seconds(Clock::now() - t0);
        double sent = 0;
        for (int d = 0; d < MAX_DEVICE; ++d) sent += (after[d] - before[d] + 0xFFFF) % 0xFFFF;  // ids wrap at 0xFFFF
        return sent / wall / MAX_DEVICE;
    };

    // The same pacing with libmodbus: one client thread per device.
    const auto libmodbusRate = [&] {
        std::vector<std::atomic<long>> counts(MAX_DEVICE);
        return WithTwoHundredClients(
            [&](modbus_t* ctx, int d, const std::atomic<bool>& stop) {
                const PollTableRecord list = ScanPollList(DEV_3500, 0, kFeeders);
                std::mutex m;
                std::condition_variable cv;
                uint16_t regs[128];
                while (!stop) {
                    for (int i = 0; i < list.nBlocks && !stop; ++i) {
                        {
                            std::unique_lock<std::mutex> lock(m);
                            cv.wait_for(lock, kMinScanDelay, [&] { return false; });
                        }
                        ReadBlock(ctx, PollBlockAt(list, i), regs);
                        counts[d].fetch_add(1, std::memory_order_relaxed);
                    }
                }
            },
            [&] {
                std::this_thread::sleep_for(1s);
                long c0 = 0, c1 = 0;
                for (auto& c : counts) c0 += c.load();
                const auto t0 = Clock::now();
                std::this_thread::sleep_for(kWindow);
                for (auto& c : counts) c1 += c.load();
                return static_cast<double>(c1 - c0) / Seconds(Clock::now() - t0) / MAX_DEVICE;
            },
            [](std::atomic<bool>& stop) { stop = true; });
    };

    for (auto _ : state) {
        // Alternated twice, so that a change of the machine's load meanwhile weighs on both.
        double ours = 0, theirs = 0;
        for (int round = 0; round < 2; ++round) {
            ours += engineRate() / 2;
            theirs += libmodbusRate() / 2;
        }
        state.counters["ours_req_per_s_per_device"] = ours;
        state.counters["libmodbus_req_per_s_per_client"] = theirs;
        state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
        std::printf("200 devices, fastest pacing: engine %.1f req/s per device, libmodbus %.1f req/s per client, "
                    "ratio %.3f\n",
                    ours, theirs, theirs > 0 ? ours / theirs : 0);
    }
}
BENCHMARK(BM_TwoHundredDevicesFastestAgainstLibmodbusClients)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// The slaves of the 200-device run live in a child process, so that the CPU time
// measured is the engine's alone; the engine polls the same list as the clients.
pid_t StartFarSlaves() { return bench::StartSlavesInChild(kFarSlaves, kFeeders, g_farPorts); }

}  // namespace

int main(int argc, char** argv) {
    const pid_t child = StartFarSlaves();  // before any thread of this process exists
    ResetAllQueues();
    BuildPollTables();
    return bench::RunBenchmarksThenStop(argc, argv, child);
}
