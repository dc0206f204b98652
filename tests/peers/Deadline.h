#pragma once
// Waits of the raw peers, bounded by a deadline on the steady clock.

#include <chrono>

namespace peers {

// Milliseconds left until the deadline, 0 once it has passed (a poll timeout).
inline int MsLeft(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace peers
