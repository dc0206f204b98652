#pragma once
// Failed writes of the files the program keeps on its own (trend databases,
// trend text files, motor wave files), said once: one message per device, file
// kind and cause until a write of that kind for that device succeeds again.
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
    // A write failed for cause (a short key such as "errno 28"): message is
    // queued unless the same device, kind and cause was reported since the last
    // success.
    void Failed(WrittenFile kind, int device, const std::string& cause, const std::string& message);
    // A write succeeded: the next failure of any cause is said again.
    void Succeeded(WrittenFile kind, int device);
    // The messages queued since the last call, oldest first.
    std::vector<std::string> TakeMessages();
    // Forgets everything (a fresh start).
    void Clear();

    // Queued messages kept at most; later ones wait for their cause to be
    // reported again.
    static constexpr size_t MAX_PENDING = 1000;

private:
    std::mutex m_lock;
    std::map<std::pair<int, int>, std::set<std::string>> m_reported;  // (kind, device) -> causes
    std::vector<std::string> m_pending;
};

// The program's one log.
WriteFailureLog& WriteFailures();

// The cause key and the text of an errno value: "errno 28", "No space left on device".
std::string ErrnoCause(int error);
std::string ErrnoText(int error);

}  // namespace orvi
