#pragma once
// Waiting in GUI tests: runs the event loop while a condition is polled, bounded.

#include <QCoreApplication>
#include <chrono>
#include <thread>

// Polls cond while the event loop runs, for at most timeout.
template <typename Cond>
bool WaitFor(Cond cond, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
