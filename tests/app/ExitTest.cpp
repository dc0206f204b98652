// The built program as a child process, offscreen, with one Modbus TCP meter on a
// libmodbus slave: whatever is open, File > Exit and the window's close request
// end the process with exit code 0, and the slave sees no request afterwards.
// The child is driven by its ORVI_TEST_STEPS hook (see ShellApplication.cpp).
// The close requests at random moments come the way a window manager sends
// them: WM_DELETE_WINDOW through an X server (Xvfb) the test starts. Every case
// runs in a network namespace of its own, so the IP finder's multicast stays on
// its loopback.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <cstring>
#include <optional>
#include <utility>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <xcb/xcb.h>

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

// Starts the program in its folder with the steps, offscreen or on the X server
// display (":N"); returns its pid or -1.
pid_t StartProgram(const ProgramFolder& folder, const std::string& steps, const std::string& display = {}) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("QT_QPA_PLATFORM=", 0) == 0 || entry.rfind("ORVI_TEST_STEPS=", 0) == 0 ||
            entry.rfind("DISPLAY=", 0) == 0 || (!display.empty() && entry.rfind("LSAN_OPTIONS=", 0) == 0))
            continue;
        env.push_back(entry);
    }
    if (display.empty()) {
        env.push_back("QT_QPA_PLATFORM=offscreen");
    } else {
        env.push_back("QT_QPA_PLATFORM=xcb");
        env.push_back("DISPLAY=" + display);
        // On a real X server Qt talks to D-Bus, whose library keeps a buffer until
        // the process ends; the leak checker is told it is not ours.
        const fs::path suppressions = folder.path / "lsan.supp";
        if (std::FILE* f = std::fopen(suppressions.c_str(), "w")) {
            std::fputs("leak:libdbus-1.so\n", f);
            std::fclose(f);
        }
        env.push_back("LSAN_OPTIONS=suppressions=" + suppressions.string());
    }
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

// An X server of the test's own (Xvfb, no window manager), ended with the object.
class XServer {
public:
    XServer() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        std::fflush(nullptr);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1280x1024x24",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        // Xvfb writes its display number once it accepts clients.
        char text[16] = {};
        size_t got = 0;
        while (got + 1 < sizeof text) {
            const ssize_t n = ::read(fds[0], text + got, sizeof text - 1 - got);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
            if (std::strchr(text, '\n') != nullptr) break;
        }
        ::close(fds[0]);
        if (got > 0) display = ":" + std::string(text, std::strcspn(text, "\n"));
    }
    ~XServer() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    std::string display;  // empty when the server did not start

private:
    pid_t m_pid = -1;
};

// The window system's close request, as a window manager sends it when the
// close box is clicked: WM_DELETE_WINDOW to the program's main window.
class CloseSender {
public:
    explicit CloseSender(const std::string& display) : m_connection(xcb_connect(display.c_str(), nullptr)) {
        if (xcb_connection_has_error(m_connection) != 0) return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_protocols = Atom("WM_PROTOCOLS");
        m_delete = Atom("WM_DELETE_WINDOW");
        m_pidAtom = Atom("_NET_WM_PID");
    }
    ~CloseSender() { xcb_disconnect(m_connection); }
    bool Ok() const { return xcb_connection_has_error(m_connection) == 0 && m_delete != XCB_ATOM_NONE; }

    // The shown top-level windows of the process and their titles.
    std::vector<std::pair<xcb_window_t, std::string>> ShownWindows(pid_t pid) {
        std::vector<std::pair<xcb_window_t, std::string>> shown;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr);
        if (tree == nullptr) return shown;
        const xcb_window_t* windows = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            if (Property(windows[i], m_pidAtom, XCB_ATOM_CARDINAL) != std::string(reinterpret_cast<const char*>(&pid), 4))
                continue;
            xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(
                m_connection, xcb_get_window_attributes(m_connection, windows[i]), nullptr);
            if (a != nullptr && a->map_state == XCB_MAP_STATE_VIEWABLE)
                shown.emplace_back(windows[i], Property(windows[i], XCB_ATOM_WM_NAME, XCB_ATOM_ANY));
            std::free(a);
        }
        std::free(tree);
        return shown;
    }

    void Close(xcb_window_t window) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = m_protocols;
        event.data.data32[0] = m_delete;
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(m_connection);
    }

private:
    xcb_atom_t Atom(const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = r != nullptr ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(r);
        return atom;
    }
    std::string Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, property, type, 0, 64), nullptr);
        std::string value;
        if (r != nullptr)
            value.assign(static_cast<const char*>(xcb_get_property_value(r)),
                         static_cast<size_t>(xcb_get_property_value_length(r)));
        std::free(r);
        return value;
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    xcb_atom_t m_protocols = XCB_ATOM_NONE;
    xcb_atom_t m_delete = XCB_ATOM_NONE;
    xcb_atom_t m_pidAtom = XCB_ATOM_NONE;
};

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

// The window system's close request at random moments of the first 40 s after
// start, to programs that run side by side with one Modbus TCP meter each while
// every core of the machine is kept busy: each one ends, with exit code 0, and
// its slave hears nothing more. Every other program has the IP finder (a modal
// dialog) open when its close comes: Qt itself drops a close request for a
// window that a modal dialog blocks. The moments are drawn from a seed that a
// failure names, so a failing draw can be run again (ORVI_CLOSE_SEED).
TEST(ProgramClose, EveryCloseRequestInTheFirst40sEndsTheProgramOnABusyMachine) {
#if defined(__SANITIZE_THREAD__)
    // On a real X server the program runs Qt's X11 plugin, whose reader thread hands
    // events over under locks ThreadSanitizer cannot see; the close path itself is
    // the same in every build, and the AddressSanitizer pass runs this test.
    GTEST_SKIP() << "not under ThreadSanitizer";
#endif
    ORVI_RUN_IN_OWN_NETNS();
    constexpr int PROGRAMS = 12;
    constexpr int STEP_MS = 700;  // the program's pause between test steps
    const char* seedText = std::getenv("ORVI_CLOSE_SEED");
    const unsigned seed = seedText != nullptr ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10))
                                              : std::random_device{}();
    SCOPED_TRACE("ORVI_CLOSE_SEED=" + std::to_string(seed));
    std::mt19937 draw(seed);

    XServer x;
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not start";
    CloseSender sender(x.display);
    ASSERT_TRUE(sender.Ok()) << "no connection to " << x.display;

    // Busy loops on every core for as long as the programs run. They take the
    // lowest priority: every core stays busy, yet the programs, and whatever
    // else runs beside this test, get the processor first.
    std::atomic<bool> busy{true};
    std::vector<std::thread> load;
    for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i)
        load.emplace_back([&busy] {
            setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19);
            volatile unsigned long spin = 0;
            while (busy.load(std::memory_order_relaxed)) spin = spin + 1;
        });
    struct Program {
        std::unique_ptr<peers::TestSlave> slave;
        std::unique_ptr<ProgramFolder> folder;
        int closeMs = 0;
        int finderMs = -1;  // when the IP finder opens; -1: never
        pid_t pid = -1;
        std::string Trace() const {
            return "close at " + std::to_string(closeMs) + " ms" +
                   (finderMs < 0 ? std::string() : ", IP finder open from " + std::to_string(finderMs) + " ms");
        }
    };
    std::vector<Program> programs(PROGRAMS);
    for (size_t i = 0; i < programs.size(); ++i) {
        Program& p = programs[i];
        p.slave = std::make_unique<peers::TestSlave>(peers::TestSlave::Kind::Tcp, 1);
        ASSERT_TRUE(p.slave->Start()) << p.slave->Error();
        p.folder = std::make_unique<ProgramFolder>();
        ASSERT_TRUE(p.folder->PlaceProgram());
        CDeviceList list;
        list.m_nDeviceCount = 1;
        list.m_Device[0] = enginetest::TcpDevice(DEV_3500, p.slave->Port(), 1, "Meter A");
        list.m_Device[0].nCommWait = 10;
        ASSERT_TRUE(list.SaveConfig((p.folder->path / "TZR_Config.ini").string()));
        std::string steps;
        if (i % 2 == 0) {
            p.closeMs = std::uniform_int_distribution<int>(0, 40000)(draw);
        } else {
            // The finder opens some time before the close comes.
            p.closeMs = std::uniform_int_distribution<int>(2 * STEP_MS, 40000)(draw);
            const int pauses = std::uniform_int_distribution<int>(0, p.closeMs / STEP_MS - 2)(draw);
            p.finderMs = (pauses + 1) * STEP_MS;
            // Steps the program does not know are pauses.
            for (int k = 0; k < pauses; ++k) steps += "pause,";
            steps += "finder";
        }
        p.pid = StartProgram(*p.folder, steps, x.display);
        ASSERT_GT(p.pid, 0);
    }
    const auto start = std::chrono::steady_clock::now();
    std::vector<size_t> order(programs.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return programs[a].closeMs < programs[b].closeMs; });
    for (size_t i : order) {
        Program& p = programs[i];
        SCOPED_TRACE(p.Trace());
        std::this_thread::sleep_until(start + std::chrono::milliseconds(p.closeMs));
        // A program slow to start gets its close once its window is shown, and
        // once the IP finder is shown beside it where it opens one.
        std::optional<xcb_window_t> window;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            const auto shown = sender.ShownWindows(p.pid);
            for (const auto& [id, title] : shown)
                if (title == "Hask TZR Utility") window = id;
            if (window && (p.finderMs < 0 || shown.size() >= 2)) break;
            window.reset();
            if (std::chrono::steady_clock::now() > giveUp) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(window.has_value()) << "the program did not show its windows";
        if (window) sender.Close(*window);
    }
    for (Program& p : programs) {
        SCOPED_TRACE(p.Trace());
        int status = 0;
        EXPECT_TRUE(WaitForExit(p.pid, std::chrono::seconds(30), &status)) << "the close request was not followed";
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
