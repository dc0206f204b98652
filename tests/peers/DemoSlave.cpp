// A Modbus TCP slave on 127.0.0.1 to try the program with, without a device:
//   orvi_demo_slave [port]        (port 5020 when not given)
// Its holding registers hold a few settings of a 3500 (two feeders, Modbus ID 1,
// TCP port, nominal values, the device name "DEMO 3500"); every other register
// is 0. It answers any unit id and runs until Ctrl+C or SIGTERM.

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <signal.h>

#include "peers/TestSlave.h"
#include "settings/SettingBlock3500.h"

namespace {

// Wire address of a register of the 3500's main settings block.
int MainSetting(int offset) { return orvi::REG_3500_SETTING_MAIN - 20000 + offset; }

void PutText(peers::TestSlave& slave, int address, const std::string& text) {
    for (size_t i = 0; i < text.size(); i += 2) {
        const auto hi = static_cast<uint8_t>(text[i]);
        const auto lo = static_cast<uint8_t>(i + 1 < text.size() ? text[i + 1] : 0);
        slave.SetHoldingRegister(address + static_cast<int>(i / 2), static_cast<uint16_t>(hi << 8 | lo));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int port = argc > 1 ? std::atoi(argv[1]) : 5020;
    if (port < 1 || port > 65535) {
        std::fprintf(stderr, "usage: %s [port]\n", argv[0]);
        return 2;
    }
    peers::TestSlave slave(peers::TestSlave::Kind::Tcp, 1, port);
    using namespace orvi::s3500;
    slave.SetHoldingRegister(MainSetting(FEEDER_COUNT), 2);
    slave.SetHoldingRegister(MainSetting(MODBUS_ID), 1);
    slave.SetHoldingRegister(MainSetting(TCP_PORT), static_cast<uint16_t>(port));
    slave.SetHoldingRegister(MainSetting(DATA_UPDATE), 1);
    slave.SetHoldingRegister(MainSetting(NOMINAL_FREQ), 60);
    slave.SetHoldingRegister(MainSetting(NOMINAL_VOLT), 380);
    slave.SetHoldingRegister(MainSetting(NOMINAL_CURR), 5);
    PutText(slave, MainSetting(DEVICE_NAME), "DEMO 3500");
    // Blocked before the server thread starts, so only sigwait below takes them.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    if (!slave.Start()) {
        std::fprintf(stderr, "Cannot listen on 127.0.0.1:%d: %s\n", port, slave.Error().c_str());
        return 1;
    }
    std::printf("Modbus TCP slave on 127.0.0.1:%d; Ctrl+C ends it.\n", slave.Port());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stop, &signal);
    slave.Stop();
    return 0;
}
