/*
 * Sorts write failures into news and repeats under one mutex, using two stores: the causes already
 * reported per kind and device, and the queue of waiting messages. Failed adds to both when a
 * failure is news, Succeeded clears only the first, and TakeMessages empties only the second.
 * Reporters and the taker meet in the single log that WriteFailures returns.
 */
#include "trends/WriteFailures.h"

#include <cstring>

namespace orvi {

void WriteFailureLog::Failed(WrittenFile kind, int device, const std::string& cause, const std::string& message) {
    std::lock_guard<std::mutex> lock(m_lock);
    // The insert both tests and marks the cause.
    if (!m_reported[{static_cast<int>(kind), device}].insert(cause).second) return;  // said already
    const Group group{static_cast<int>(kind), cause};
    for (Pending& p : m_pending) {
        if (p.group == group) {  // listed in the message of the first device that failed alike
            p.others.push_back(device);
            return;
        }
    }
    if (m_pending.size() >= MAX_PENDING) return;
    m_pending.push_back({group, message, {}});
}

void WriteFailureLog::Succeeded(WrittenFile kind, int device) {
    std::lock_guard<std::mutex> lock(m_lock);
    // A message already queued stays and is still handed out.
    m_reported.erase({static_cast<int>(kind), device});
}

std::vector<std::string> WriteFailureLog::TakeMessages() {
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<std::string> out;
    for (const Pending& p : m_pending) {
        std::string text = p.message;
        if (!p.others.empty()) {
            text += p.others.size() == 1 ? "\nThe same for device " : "\nThe same for devices ";
            for (size_t i = 0; i < p.others.size(); ++i) {
                if (i > 0) text += ", ";
                // Indexes count from 0, the text from 1: others {4, 6} reads "devices 5, 7."
                text += std::to_string(p.others[i] + 1);
            }
            text += ".";
        }
        out.push_back(std::move(text));
    }
    // m_reported is kept, so a lasting failure is not queued again after its message was taken.
    m_pending.clear();
    return out;
}

void WriteFailureLog::Clear() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_reported.clear();
    m_pending.clear();
}

WriteFailureLog& WriteFailures() {
    static WriteFailureLog log;
    return log;
}

std::string ErrnoCause(int error) { return "errno " + std::to_string(error); }

std::string ErrnoText(int error) {
    char buffer[256] = {};
    // The GNU form returns the text, which may or may not be the buffer.
    const char* text = strerror_r(error, buffer, sizeof buffer);
    return text != nullptr ? std::string(text) : std::string();
}

}  // namespace orvi
