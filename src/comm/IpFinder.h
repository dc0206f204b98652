#pragma once
// Device discovery on the LAN: one UDP multicast request "*get_network_info*" to
// 238.0.100.1 port 5050, then a listener thread that collects the answers for the
// length of a search (30 s). The answers are turned into the four texts of a
// finder row and queued; the GUI thread takes them with TakeRows and never shares
// a widget with the listener.
//
// Answers come from anyone on the LAN: only the parsed fields are shown, a
// datagram shorter than 44 bytes is ignored, of a longer one only the first 128
// bytes are read, and the host name keeps only its printable ASCII characters.
// A search lists each device (IP address and MAC address) once, at most
// IP_FINDER_MAX_ROWS of them; what comes faster than the listener takes it in
// is dropped by the socket.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The discovery request: 18 ASCII bytes, sent without a terminating zero.
inline constexpr char IP_FINDER_REQUEST[] = "*get_network_info*";
inline constexpr std::size_t IP_FINDER_REQUEST_LEN = sizeof(IP_FINDER_REQUEST) - 1;
inline constexpr const char* IP_FINDER_GROUP = "238.0.100.1";
inline constexpr uint16_t IP_FINDER_PORT = 5050;

// Name of the listener thread, as the system shows it.
inline constexpr const char* IP_FINDER_THREAD_NAME = "IpFinderListen";

// Layout of an answer.
inline constexpr std::size_t IP_FINDER_ANSWER_MIN = 44;   // up to and including the port
inline constexpr std::size_t IP_FINDER_ANSWER_MAX = 128;  // the largest answer read
inline constexpr std::size_t IP_FINDER_HOST_NAME_LEN = 32;
// Devices one search lists at most (until SCAN or CLEAR starts the list afresh).
inline constexpr std::size_t IP_FINDER_MAX_ROWS = 1000;
// Datagrams the listener takes in per look at the socket.
inline constexpr int IP_FINDER_TAKE_PER_LOOK = 64;

// One answer as the grid shows it.
struct IpFinderRow {
    std::string strIp;        // "%3d. %3d. %3d. %3d"
    std::string strPort;      // "%d"
    std::string strMac;       // "%02X:%02X:%02X:%02X:%02X:%02X"
    std::string strHostName;  // up to the first zero, at most 32 printable characters

    bool operator==(const IpFinderRow&) const = default;
};

// The row of one received datagram (its first 128 bytes), or nothing when the
// datagram is shorter than an answer.
std::optional<IpFinderRow> ParseFinderAnswer(const uint8_t* data, std::size_t length);

// Where and how long a search runs. The defaults are the program's; tests inject
// their own addresses and shorter times.
struct IpFinderSettings {
    std::string strGroup = IP_FINDER_GROUP;  // multicast group the request goes to
    uint16_t nPort = IP_FINDER_PORT;         // destination port of the request
    std::string strInterface;                // IPv4 address of the interface; empty = default
    std::chrono::milliseconds startDelay{1000};       // before the socket is made
    std::chrono::milliseconds pollInterval{10};       // between two looks at the socket
    std::chrono::milliseconds searchDuration{30000};  // a search ends this long after its start
};

class CIpFinder {
public:
    explicit CIpFinder(IpFinderSettings settings = {});
    ~CIpFinder();  // Stop

    CIpFinder(const CIpFinder&) = delete;
    CIpFinder& operator=(const CIpFinder&) = delete;

    // Starts a search unless one is running. Returns false (nothing sent, the
    // running search keeps its end time) while a search runs.
    bool Start();

    // Ends a running search: clears the run flag and joins the listener, which
    // looks at the flag at least every poll interval. No row is queued afterwards.
    void Stop();

    // 1 from Start until the listener ends (search time over, Stop, or the socket
    // could not be set up).
    bool IsSearching() const { return m_bSearching.load(); }

    // Whether the last search sent its request (false when the socket could not
    // be made or the group could not be joined).
    bool RequestSent() const { return m_bRequestSent.load(); }

    // The rows queued since the last call, oldest first.
    std::vector<IpFinderRow> TakeRows();
    // Drops the rows not yet taken and starts the list afresh: a device already
    // listed is listed again when it answers again.
    void DiscardRows();

    const IpFinderSettings& Settings() const { return m_settings; }

private:
    void Listen();
    bool SleepWhileRunning(std::chrono::milliseconds duration);

    IpFinderSettings m_settings;
    std::atomic<bool> m_bRun{false};
    std::atomic<bool> m_bSearching{false};
    std::atomic<bool> m_bRequestSent{false};
    std::thread m_thread;

    // Queues the row of a device not yet listed, while fewer than
    // IP_FINDER_MAX_ROWS are.
    void Offer(IpFinderRow row);

    std::mutex m_rowsLock;
    std::deque<IpFinderRow> m_rows;
    std::set<std::pair<std::string, std::string>> m_listed;  // IP and MAC texts
};
