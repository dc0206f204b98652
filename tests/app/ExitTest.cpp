// The built program as a child process, offscreen, with one Modbus TCP meter on a
// libmodbus slave: whatever is open, File > Exit and the window's close request
// end the process with exit code 0, and the slave sees no request afterwards.
// The child is driven by its ORVI_TEST_STEPS hook (see Application.cpp). Every
// case runs in a network namespace of its own, so the IP finder's multicast
// stays on its loopback.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "app/DeviceList.h"
#include "app/ViewKinds.h"
#include "comm/NetnsTestSupport.h"
#include "peers/TestSlave.h"
#include "support/EngineTestSupport.h"
#include "support/TempFolder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct ExitCase {
    const char* name;
    std::string steps;  // the child's commands, the last one ends it
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

std::string View(int kind) { return "view:" + std::to_string(kind) + ","; }

// A folder of its own holding the program (hard link) and its TZR_Config.ini.
class ProgramFolder : public testsupport::TempFolder {
public:
    ProgramFolder() : TempFolder("orvi_exit") {}
    bool PlaceProgram() {
        std::error_code ec;
        fs::create_hard_link(ORVI_PROGRAM, program(), ec);
        if (ec) fs::copy_file(ORVI_PROGRAM, program(), ec);
        return !ec;
    }
    fs::path program() const { return path / "orvi_Utility"; }
};

// Starts the program in its folder with the steps; returns its pid or -1.
pid_t StartProgram(const ProgramFolder& folder, const std::string& steps) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("QT_QPA_PLATFORM=", 0) == 0 || entry.rfind("ORVI_TEST_STEPS=", 0) == 0) continue;
        env.push_back(entry);
    }
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("ORVI_TEST_STEPS=" + steps);
    if (std::getenv("ASAN_OPTIONS") == nullptr) env.push_back("ASAN_OPTIONS=detect_leaks=0");
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string exe = folder.program().string();
    std::string dir = folder.path.string();
    char* argv[] = {exe.data(), nullptr};

    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        ::execve(exe.c_str(), argv, envp.data());
        ::_exit(127);
    }
    return pid;
}

// Waits for the child; false (and the child killed) when it is still running
// after the limit: the program hangs instead of ending.
bool WaitForExit(pid_t pid, std::chrono::seconds limit, int* status) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (::waitpid(pid, status, WNOHANG) == pid) return true;
        if (std::chrono::steady_clock::now() > end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

class ProgramExit : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ProgramExit, EndsTheProcessAndTheSlaveHearsNothingMore) {
    ORVI_RUN_IN_OWN_NETNS();
    peers::TestSlave slave(peers::TestSlave::Kind::Tcp, 1);
    ASSERT_TRUE(slave.Start()) << slave.Error();

    ProgramFolder folder;
    ASSERT_FALSE(folder.path.empty());
    ASSERT_TRUE(folder.PlaceProgram());
    CDeviceList list;
    list.m_nDeviceCount = 1;
    list.m_Device[0] = enginetest::TcpDevice(DEV_3500, slave.Port(), 1, "Meter A");
    list.m_Device[0].nCommWait = 10;
    ASSERT_TRUE(list.SaveConfig((folder.path / "TZR_Config.ini").string()));

    const pid_t pid = StartProgram(folder, "online," + GetParam().steps);
    ASSERT_GT(pid, 0);
    // The device polls while the program runs ...
    EXPECT_TRUE(slave.WaitForRequests(1, std::chrono::seconds(30)));
    // ... and the program ends after its last step (a hang is killed, not waited out).
    int status = 0;
    ASSERT_TRUE(WaitForExit(pid, std::chrono::seconds(60), &status)) << "the program did not end";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);

    const size_t requests = slave.RequestCount();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(slave.RequestCount(), requests) << "a request reached the slave after the program ended";
}

// The window's close request at random moments of the first 40 s after start,
// to programs that run side by side with one Modbus TCP meter each while every
// core of the machine is kept busy: each one ends, with exit code 0, and its
// slave hears nothing more. The moments are drawn from a seed that a failure
// names, so a failing draw can be run again (ORVI_CLOSE_SEED).
TEST(ProgramClose, EveryCloseRequestInTheFirst40sEndsTheProgramOnABusyMachine) {
    ORVI_RUN_IN_OWN_NETNS();
    constexpr int PROGRAMS = 12;
    constexpr double STEP_S = 0.7;  // the program's pause between test steps
    const char* seedText = std::getenv("ORVI_CLOSE_SEED");
    const unsigned seed = seedText != nullptr ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10))
                                              : std::random_device{}();
    SCOPED_TRACE("ORVI_CLOSE_SEED=" + std::to_string(seed));
    std::mt19937 draw(seed);
    std::uniform_int_distribution<int> pauses(0, static_cast<int>(40 / STEP_S));

    // Busy loops on every core for as long as the programs run.
    std::atomic<bool> busy{true};
    std::vector<std::thread> load;
    for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i)
        load.emplace_back([&busy] {
            volatile unsigned long spin = 0;
            while (busy.load(std::memory_order_relaxed)) ++spin;
        });
    struct Program {
        std::unique_ptr<peers::TestSlave> slave;
        std::unique_ptr<ProgramFolder> folder;
        int pauses = 0;
        pid_t pid = -1;
    };
    std::vector<Program> programs(PROGRAMS);
    for (Program& p : programs) {
        p.slave = std::make_unique<peers::TestSlave>(peers::TestSlave::Kind::Tcp, 1);
        ASSERT_TRUE(p.slave->Start()) << p.slave->Error();
        p.folder = std::make_unique<ProgramFolder>();
        ASSERT_TRUE(p.folder->PlaceProgram());
        CDeviceList list;
        list.m_nDeviceCount = 1;
        list.m_Device[0] = enginetest::TcpDevice(DEV_3500, p.slave->Port(), 1, "Meter A");
        list.m_Device[0].nCommWait = 10;
        ASSERT_TRUE(list.SaveConfig((p.folder->path / "TZR_Config.ini").string()));
        // Steps the program does not know are pauses.
        p.pauses = pauses(draw);
        std::string steps;
        for (int i = 0; i < p.pauses; ++i) steps += "pause,";
        p.pid = StartProgram(*p.folder, steps + "close");
        ASSERT_GT(p.pid, 0);
    }
    for (Program& p : programs) {
        SCOPED_TRACE("close after " + std::to_string(p.pauses) + " pauses");
        int status = 0;
        // Twice the time the close comes at, and 30 s more for a slow start.
        const auto limit = std::chrono::seconds(30 + static_cast<int>(2 * STEP_S * (p.pauses + 1)));
        EXPECT_TRUE(WaitForExit(p.pid, limit, &status)) << "the close request was not followed";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    }
    busy = false;
    for (std::thread& t : load) t.join();
    std::vector<size_t> requests;
    for (Program& p : programs) requests.push_back(p.slave->RequestCount());
    std::this_thread::sleep_for(std::chrono::seconds(2));
    for (size_t i = 0; i < programs.size(); ++i)
        EXPECT_EQ(programs[i].slave->RequestCount(), requests[i]) << "program " << i << " still polls";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramExit,
    ::testing::Values(ExitCase{"NothingOpenCloseBox", "close"},
                      ExitCase{"NothingOpenFileExit", "exit"},
                      ExitCase{"ViewerAndStatusViewCloseBox", "viewer,status,close"},
                      ExitCase{"ViewerAndStatusViewFileExit", "viewer,status,exit"},
                      ExitCase{"LiveViewAndSettingsView", View(VIEW_STATUS_3500) + View(VIEW_SHEET_3500) + "close"},
                      ExitCase{"AlarmPopUpAndViews", "alarm,status," + View(VIEW_STATUS_3500) + "exit"},
                      ExitCase{"IpFinderDuringSearch", "viewer,finder,close"}),
    [](const ::testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

}  // namespace
