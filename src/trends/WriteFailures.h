#pragma once
// Failed writes of the files the program keeps on its own (trend databases,
// trend text files, motor wave files), said once per device, file kind and
// cause until a write of that kind for that device succeeds again; the devices
// that fail alike before the messages are taken share one message that lists
// them.
// Writers on any thread report here; the GUI thread takes the messages and
// shows them.

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace orvi {

enum class WrittenFile { TrendDatabase, TrendText, MotorWave };

class WriteFailureLog {
public:
    // A write failed for cause (a short key such as "errno 28"): unless the same
    // device, kind and cause was reported since the last success, the message
    // is queued, or the device is listed in the waiting message of its kind and
    // cause.
    void Failed(WrittenFile kind, int device, const std::string& cause, const std::string& message);
    // A write succeeded: the next failure of any cause is said again.
    void Succeeded(WrittenFile kind, int device);
    // The messages queued since the last call, oldest first: one per kind and
    // cause, naming the other devices (by number) that failed alike.
    std::vector<std::string> TakeMessages();
    // Forgets everything (a fresh start).
    void Clear();

    // Messages waiting at most (one per kind and cause, so never reached in practice).
    static constexpr size_t MAX_PENDING = 1000;

private:
    using Group = std::pair<int, std::string>;  // kind, cause
    struct Pending {
        Group group;
        std::string message;
        std::vector<int> others;  // devices after the first, in the order they failed
    };
    std::mutex m_lock;
    std::map<std::pair<int, int>, std::set<std::string>> m_reported;  // (kind, device) -> causes
    std::vector<Pending> m_pending;
};

// The program's one log.
WriteFailureLog& WriteFailures();

// The cause key and the text of an errno value: "errno 28", "No space left on device".
std::string ErrnoCause(int error);
std::string ErrnoText(int error);

}  // namespace orvi
