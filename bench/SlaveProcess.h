// libmodbus TCP servers in a child process of a benchmark, so that the CPU time
// and memory measured are the program's alone.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdint>
#include <memory>
#include <vector>

#include "peers/TestSlave.h"

namespace bench {

// Starts `count` servers on 127.0.0.1, each holding `feederCount` at register
// 122, and returns their ports (fewer when one failed) and the child's pid (-1
// when none could be made). Call it before this process starts any thread. The
// child ends when this process ends (it waits on a pipe this process never
// writes to).
inline pid_t StartSlavesInChild(int count, uint16_t feederCount, std::vector<int>& ports) {
    int toParent[2], toChild[2];
    if (pipe(toParent) != 0 || pipe(toChild) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(toParent[0]);
        close(toChild[1]);
        {
            std::vector<std::unique_ptr<peers::TestSlave>> slaves;
            for (int i = 0; i < count; ++i) {
                slaves.push_back(std::make_unique<peers::TestSlave>(peers::TestSlave::Kind::Tcp));
                slaves.back()->SetHoldingRegister(122, feederCount);
                const int port = slaves.back()->Start() ? slaves.back()->Port() : 0;
                if (write(toParent[1], &port, sizeof port) != sizeof port) _exit(1);
            }
            close(toParent[1]);
            char c;
            while (read(toChild[0], &c, 1) > 0) {
            }
        }
        _exit(0);
    }
    close(toParent[1]);
    close(toChild[0]);
    for (int i = 0; i < count; ++i) {
        int port = 0;
        if (read(toParent[0], &port, sizeof port) != sizeof port || port <= 0) break;
        ports.push_back(port);
    }
    close(toParent[0]);
    // toChild[1] stays open until this process ends.
    return pid;
}

// Runs the benchmarks named on the command line, then ends the slaves' child
// (when there is one) and waits for it.
inline int RunBenchmarksThenStop(int argc, char** argv, pid_t child) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (child > 0) {
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
    }
    return 0;
}

}  // namespace bench
