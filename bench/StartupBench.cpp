// Start-up with 200 TCP devices on loopback: half of them on closed ports, half on
// libmodbus servers (one server a device, in a child process of their own).
//  - the program's start-up (the main frame as main() builds it, with the device
//    list read from its configuration file): time from start until the main
//    window is shown and painted, resident memory once every device had its
//    first poll, and when the last device's first answer came;
//  - the headless engine with the same 200 devices: resident memory;
//  - the device tree's share: a tree of the same items painted with one icon made
//    per image and shared, beside one asked from the style for every item.
// Each start-up runs in a fresh child process, so that its time and memory are its
// own. Every wait is bounded; all traffic stays on 127.0.0.1.

#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QStyle>
#include <QScrollBar>
#include <QTreeWidget>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/Application.h"
#include "app/DeviceList.h"
#include "shell/MainFrame.h"
#include "comm/ConnectionControl.h"
#include "comm/DeviceState.h"
#include "comm/PollTables.h"
#include "comm/Queues.h"
#include "SlaveProcess.h"
#include "peers/TestSlave.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kDevices = MAX_DEVICE;           // 200
constexpr int kStaggerMs = 50;                 // the connection control's default stagger
constexpr int kFirstAttemptMs = 1000;          // a thread's first connection attempt after its start
constexpr auto kFirstPollLimit = 30s;          // bound of every wait for the last device
std::vector<int> g_ports;                      // per device: a server's port or a closed one

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Resident memory of this process in MB (VmRSS).
double ResidentMb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
        std::getline(status, key);
    }
    return 0;
}

// A loopback port nothing listens on: bound once to learn a free number, then closed.
int ClosedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(fd);
    return port;
}

DeviceRecord Device(int d) {
    DeviceRecord r;
    r.strName = "bench" + std::to_string(d + 1);
    r.nType = DEV_3500;
    r.nComType = COM_TCP;
    r.strIp = "127.0.0.1";
    r.nTcpPort = g_ports[static_cast<size_t>(d)];
    return r;
}

// The results a measuring child sends back through its pipe.
struct Figures {
    double shownS = -1;      // start to the main window shown and painted
    double lastPollS = -1;   // start to the last device's first answer
    double residentMb = -1;  // once every device was polled
    int answered = 0;        // devices on a server that answered
};

// Runs measure() in a fresh child process and returns what it reports.
template <class Measure>
bool InChild(Measure measure, Figures& out) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const Figures f = measure();
        const bool ok = write(fds[1], &f, sizeof f) == static_cast<ssize_t>(sizeof f);
        close(fds[1]);
        _exit(ok ? 0 : 1);
    }
    close(fds[1]);
    const bool ok = pid > 0 && read(fds[0], &out, sizeof out) == static_cast<ssize_t>(sizeof out);
    close(fds[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    return ok;
}

// Watches the last device (on a server) for its first validated answer and every
// device on a server for an answer, from start.
class PollWatch {
public:
    explicit PollWatch(Clock::time_point start) : m_start(start), m_thread([this] { Run(); }) {}
    ~PollWatch() {
        m_stop = true;
        m_thread.join();
    }
    // Waits until every device on a server answered once (bounded).
    void WaitAll() {
        const auto end = Clock::now() + kFirstPollLimit;
        while (m_answered.load() < kDevices / 2 && Clock::now() < end) std::this_thread::sleep_for(10ms);
    }
    double LastPollS() const { return m_lastPollS.load(); }
    int Answered() const { return m_answered.load(); }

private:
    void Run() {
        std::array<bool, kDevices> seen{};
        while (!m_stop) {
            for (int d = 1; d < kDevices; d += 2) {
                if (seen[static_cast<size_t>(d)] || g_bRxFlag[d].load() != 1) continue;
                seen[static_cast<size_t>(d)] = true;
                ++m_answered;
                if (d == kDevices - 1) m_lastPollS = Seconds(Clock::now() - m_start);
            }
            std::this_thread::sleep_for(1ms);
        }
    }
    const Clock::time_point m_start;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_answered{0};
    std::atomic<double> m_lastPollS{-1};
    std::thread m_thread;
};

std::string WriteConfig() {
    char dir[] = "/tmp/orvi_startup_XXXXXX";
    if (mkdtemp(dir) == nullptr) return {};
    CDeviceList list;
    list.ApplyConstructorDefaults();
    for (int d = 0; d < kDevices; ++d) list.m_Device[static_cast<size_t>(d)] = Device(d);
    list.m_nDeviceCount = kDevices;
    const std::string path = std::string(dir) + "/TZR_Config.ini";
    return list.SaveConfig(path) ? path : std::string();
}

// The program's start-up as main() runs it, timed from before the application object.
Figures GuiStartup(const std::string& config) {
    Figures f;
    const auto start = Clock::now();
    PollWatch watch(start);
    int argc = 1;
    char name[] = "orvi";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    RegisterViewFactories();
    MainFrameOptions options;
    options.configFile = config;
    CMainFrame frame(options);
    frame.show();
    QApplication::processEvents();  // shown and painted
    f.shownS = Seconds(Clock::now() - start);
    const auto end = Clock::now() + kFirstPollLimit;
    while (watch.Answered() < kDevices / 2 && Clock::now() < end) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(10ms);
    }
    for (int k = 0; k < 50; ++k) {  // one more second of the running program
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(20ms);
    }
    f.residentMb = ResidentMb();
    f.lastPollS = watch.LastPollS();
    f.answered = watch.Answered();
    return f;
}

// The engine alone with the same devices and the same stagger.
Figures Headless() {
    Figures f;
    const auto start = Clock::now();
    PollWatch watch(start);
    ResetAllQueues();
    BuildPollTables();
    std::vector<DeviceRecord> records;
    for (int d = 0; d < kDevices; ++d) records.push_back(Device(d));
    CConnectionControl control;
    control.ConnectAll(records.data(), kDevices);
    control.StartWatchdog();
    watch.WaitAll();
    std::this_thread::sleep_for(1s);
    f.residentMb = ResidentMb();
    f.lastPollS = watch.LastPollS();
    f.answered = watch.Answered();
    return f;
}

void BM_StartupWith200TcpDevices(benchmark::State& state) {
    if (g_ports.size() != static_cast<size_t>(kDevices)) {
        state.SkipWithError("no server process");
        return;
    }
    const std::string config = WriteConfig();
    if (config.empty()) {
        state.SkipWithError("configuration not written");
        return;
    }
    for (auto _ : state) {
        Figures gui, engine;
        if (!InChild([&] { return GuiStartup(config); }, gui) || !InChild(Headless, engine)) {
            state.SkipWithError("a measuring process failed");
            return;
        }
        // The last device's thread starts after 199 staggers and makes its first
        // attempt 1 s later; the target allows 1 s beyond that.
        const double staggerLimitS = ((kDevices - 1) * kStaggerMs + kFirstAttemptMs) / 1000.0 + 1.0;
        const double memoryLimitMb = 1.5 * engine.residentMb + 40.0;
        state.counters["window_shown_s"] = gui.shownS;
        state.counters["last_first_poll_s"] = gui.lastPollS;
        state.counters["last_first_poll_limit_s"] = staggerLimitS;
        state.counters["resident_mb"] = gui.residentMb;
        state.counters["engine_resident_mb"] = engine.residentMb;
        state.counters["resident_limit_mb"] = memoryLimitMb;
        state.counters["answered"] = gui.answered;
        std::printf("start-up, %d devices (%d on servers): window shown %.2f s (target 1 s); last device's first "
                    "answer %.2f s (limit %.2f s); resident %.1f MB, engine alone %.1f MB (limit %.1f MB); "
                    "headless engine's last first answer %.2f s\n",
                    kDevices, gui.answered, gui.shownS, gui.lastPollS, staggerLimitS, gui.residentMb,
                    engine.residentMb, memoryLimitMb, engine.lastPollS);
    }
}
BENCHMARK(BM_StartupWith200TcpDevices)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// The items of the 200-device tree (a 3500 node: its root, the feeder folder, 54
// feeders and five screens), each with its icon, painted once.
Figures TreeFill(bool shared) {
    Figures f;
    int argc = 1;
    char name[] = "orvi";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QTreeWidget tree;
    tree.resize(300, 900);
    tree.show();
    QApplication::processEvents();
    const double before = ResidentMb();
    const QStyle* style = tree.style();
    const QIcon once = style->standardIcon(QStyle::SP_FileIcon);
    const auto start = Clock::now();
    for (int d = 0; d < kDevices; ++d) {
        auto* root = new QTreeWidgetItem(&tree, QStringList{QString("%1 Hask TZR (bench)").arg(d + 1)});
        for (int k = 0; k < 60; ++k) {
            auto* item = new QTreeWidgetItem(root, QStringList{QString("%1 Feeder").arg(k + 1)});
            item->setIcon(0, shared ? once : style->standardIcon(QStyle::SP_FileIcon));
        }
        root->setExpanded(true);
    }
    // Paint the whole tree, page by page, as a user scrolling through it would.
    for (int y = 0; y < tree.verticalScrollBar()->maximum(); y += tree.viewport()->height()) {
        tree.verticalScrollBar()->setValue(y);
        tree.viewport()->repaint();
    }
    f.shownS = Seconds(Clock::now() - start);
    f.residentMb = ResidentMb() - before;
    return f;
}

void BM_TreeIcons(benchmark::State& state) {
    for (auto _ : state) {
        Figures shared, perItem;
        if (!InChild([] { return TreeFill(true); }, shared) || !InChild([] { return TreeFill(false); }, perItem)) {
            state.SkipWithError("a measuring process failed");
            return;
        }
        state.counters["shared_s"] = shared.shownS;
        state.counters["per_item_s"] = perItem.shownS;
        state.counters["shared_mb"] = shared.residentMb;
        state.counters["per_item_mb"] = perItem.residentMb;
        state.counters["time_ratio"] = perItem.shownS > 0 ? shared.shownS / perItem.shownS : 0;
        std::printf("tree of %d items filled and painted: shared icons %.3f s / %.1f MB, an icon per item %.3f s / "
                    "%.1f MB\n",
                    kDevices * 61, shared.shownS, shared.residentMb, perItem.shownS, perItem.residentMb);
    }
}
BENCHMARK(BM_TreeIcons)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// The servers live in a child process (one libmodbus server a device on odd
// indexes); even indexes get closed ports.
pid_t StartServers() {
    std::vector<int> served;
    const pid_t pid = bench::StartSlavesInChild(kDevices / 2, 54, served);
    if (served.size() == static_cast<size_t>(kDevices / 2))
        for (int d = 0; d < kDevices; ++d) g_ports.push_back(d % 2 == 1 ? served[static_cast<size_t>(d / 2)] : ClosedPort());
    return pid;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const pid_t child = StartServers();  // before any thread of this process exists
    return bench::RunBenchmarksThenStop(argc, argv, child);
}
