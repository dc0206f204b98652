// The main frame against real Modbus TCP slaves on 127.0.0.1: start-up connects
// every configured device, closing the frame joins every thread.

#include <QApplication>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

#include "ShellTestSupport.h"
#include "comm/DeviceState.h"
#include "peers/TestSlave.h"
#include "support/GuiWait.h"

namespace {


// Takes two devices through a whole session: the slaves start first so that their ports can go
// into the configuration file, the frame built from that file must start, poll and bring both
// online, and destroying it must clear both thread flags.
class ShellConnect : public ::testing::Test, public ShellFixture {};

}  // namespace

TEST_F(ShellConnect, StartUpPollsEveryDeviceAndClosingJoinsEveryThread) {
    peers::TestSlave first(peers::TestSlave::Kind::Tcp, 1);
    peers::TestSlave second(peers::TestSlave::Kind::Tcp, 1);
    ASSERT_TRUE(first.Start()) << first.Error();
    ASSERT_TRUE(second.Start()) << second.Error();
    WriteConfig(configPath, {{"Meter A", DEV_3500, "127.0.0.1", first.Port()},
                             {"Meter B", DEV_3100, "127.0.0.1", second.Port()}});

    auto frame = MakeFrame(/*connect=*/true);
    EXPECT_TRUE(frame->Connections().IsStarted(0));
    EXPECT_TRUE(frame->Connections().IsStarted(1));
    // Index 2 lies just past the two configured devices, so nothing may have been started for it.
    EXPECT_FALSE(frame->Connections().IsStarted(2));

    EXPECT_TRUE(first.WaitForRequests(3, std::chrono::seconds(10)));
    EXPECT_TRUE(second.WaitForRequests(3, std::chrono::seconds(10)));
    EXPECT_TRUE(WaitFor([] { return g_nConnectState[0] == CONN_ONLINE && g_nConnectState[1] == CONN_ONLINE; },
                        std::chrono::seconds(5)));
    EXPECT_EQ(g_bThreadRunning[0], 1);
    EXPECT_EQ(g_bThreadRunning[1], 1);

    frame->close();
    // The flags are read only after the frame's destructor has run, not merely after the window
    // has closed.
    frame.reset();
    EXPECT_EQ(g_bThreadRunning[0], 0);
    EXPECT_EQ(g_bThreadRunning[1], 0);
}
