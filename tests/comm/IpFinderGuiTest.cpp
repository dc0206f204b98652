// The "IP Finder" dialog against a responder, each case in a network namespace of
// its own: SCAN, CLEAR, the end of a search and closing during a search.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>

#include "FinderResponder.h"
#include "NetnsTestSupport.h"
#include "app/DlgIP_Finder.h"
#include "platform/GridCtrl.h"

using namespace std::chrono_literals;
using orvi::test::DevOneAnswer;
using orvi::test::FinderResponder;
using orvi::test::MakeFinderAnswer;

namespace {

// Tries pred over and over on the calling thread and handles Qt events between tries, so queued
// signals and timers of the dialog can run while a test waits. pred is tested before the clock: a
// condition that already holds succeeds at once, without any event being handled. The result is
// false once limit has passed, so callers wrap it in an assertion.
template <class Pred>
bool WaitWithEvents(Pred pred, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// The predicate is never true, so the wait lasts its full duration and its false result is
// dropped. This suits checks that something does not happen, where there is no condition to wait
// for.
void SpinEvents(std::chrono::milliseconds duration) {
    WaitWithEvents([] { return false; }, duration);
}

// Each test picks the duration by what it needs: 1500 ms where it waits for the end of the search,
// 30 s or more where the search must still be running when the test acts on it.
IpFinderSettings ShortSearch(std::chrono::milliseconds duration) {
    IpFinderSettings s;
    s.startDelay = 20ms;
    s.searchDuration = duration;
    return s;
}

// Reads as many columns as the grid has, so a comparison with a vector of four texts also checks
// the column count.
std::vector<QString> RowTexts(const CGridCtrl& grid, int row) {
    std::vector<QString> texts;
    for (int c = 0; c < grid.GetColumnCount(); ++c) texts.push_back(grid.GetItemText(row, c));
    return texts;
}

// The first number of the address is padded to three characters and each later one to four, so 7
// becomes three blanks and a 7. Comparing whole texts checks this padding too.
const std::vector<QString> kDevOneTexts{"192. 168.   7.  63", "502", "00:11:22:33:44:AA", "dev-one"};
const std::vector<QString> kDevTwoTexts{"192. 168.   7.  64", "503", "01:02:03:04:05:06", "dev-two"};

std::vector<uint8_t> DevTwoAnswer() {
    return MakeFinderAnswer({192, 168, 7, 64}, {1, 2, 3, 4, 5, 6}, "dev-two", 503);
}

// Each test declares its responder before its dialog. Locals are destroyed in reverse order, so
// the dialog goes first and the responder's socket outlives the search.
class IpFinderDialogTest : public ::testing::Test {
protected:
    void StartResponder(FinderResponder& responder) {
        const std::string error = responder.Start();
        ASSERT_TRUE(error.empty()) << error;
    }
};

// Nothing is scanned here, so this case needs neither a responder nor a network namespace.
TEST(IpFinderDialogLayout, GridHasTheHeadingRowOnlyAtStart) {
    CDlgIP_Finder dlg;
    EXPECT_EQ(dlg.windowTitle(), "IP Finder");
    EXPECT_EQ(dlg.m_btnScan->text(), "SCAN");
    EXPECT_EQ(dlg.m_btnClear->text(), "CLEAR");
    EXPECT_EQ(dlg.StatusText(), "");
    EXPECT_FALSE(dlg.IsSearching());
    const CGridCtrl& grid = *dlg.m_Grid;
    ASSERT_EQ(grid.GetRowCount(), 1);
    EXPECT_EQ(grid.GetFixedRowCount(), 1);
    EXPECT_EQ(grid.GetFixedColumnCount(), 0);
    EXPECT_EQ(RowTexts(grid, 0), (std::vector<QString>{"IP Address", "port", "Mac Address", "Host Name"}));
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(grid.GetColumnWidth(c), 200);
        // Only the bits of DT_CENTER are compared; other format flags may be set as well.
        EXPECT_EQ(grid.GetItemFormat(0, c) & DT_CENTER, DT_CENTER);
    }
    EXPECT_EQ(grid.GetRowHeight(0), 32);
}

TEST_F(IpFinderDialogTest, ScanListsTheAnswersAndTheSearchEndsWithEndOfSearch) {
    ORVI_RUN_IN_OWN_NETNS();
    FinderResponder responder({DevOneAnswer()});
    StartResponder(responder);
    CDlgIP_Finder dlg(nullptr, ShortSearch(1500ms));
    dlg.m_btnScan->click();
    EXPECT_EQ(dlg.StatusText(), "Searching for Orvi");
    EXPECT_TRUE(dlg.IsSearching());

    // Two rows are the heading row and one device. The search lasts 1500 ms, which leaves time to
    // see the row before the status changes.
    ASSERT_TRUE(WaitWithEvents([&] { return dlg.m_Grid->GetRowCount() == 2; }));
    EXPECT_EQ(RowTexts(*dlg.m_Grid, 1), kDevOneTexts);
    EXPECT_EQ(dlg.m_Grid->GetRowHeight(1), 32);

    ASSERT_TRUE(WaitWithEvents([&] { return dlg.StatusText() == "End of Search"; }));
    EXPECT_FALSE(dlg.IsSearching());
    EXPECT_EQ(dlg.m_Grid->GetRowCount(), 2) << "the rows stay after the end";
    const auto requests = responder.Requests();
    // ASSERT, not EXPECT: the lines below read requests[0], which must exist.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(std::string(requests[0].bytes.begin(), requests[0].bytes.end()), "*get_network_info*");
    EXPECT_EQ(requests[0].strTo, "238.0.100.1");
}

TEST_F(IpFinderDialogTest, ScanTwiceEmptiesTheGridTwiceButSendsOneRequest) {
    ORVI_RUN_IN_OWN_NETNS();
    FinderResponder responder({DevOneAnswer()});
    StartResponder(responder);
    CDlgIP_Finder dlg(nullptr, ShortSearch(1500ms));
    dlg.m_btnScan->click();
    ASSERT_TRUE(WaitWithEvents([&] { return dlg.m_Grid->GetRowCount() == 2; }));

    // Clicked while the first search still runs. The responder answers only when a request
    // arrives, so dev-one would come back by itself only if this click sent another request.
    dlg.m_btnScan->click();
    EXPECT_EQ(dlg.m_Grid->GetRowCount(), 1) << "the second SCAN empties the grid";
    EXPECT_EQ(dlg.StatusText(), "Searching for Orvi");
    EXPECT_TRUE(dlg.IsSearching());
    // The running search still lists what comes.
    ASSERT_TRUE(responder.SendToFinder(DevTwoAnswer()));
    ASSERT_TRUE(WaitWithEvents([&] { return dlg.m_Grid->GetRowCount() == 2; }));
    EXPECT_EQ(RowTexts(*dlg.m_Grid, 1), kDevTwoTexts);

    // The request count is read only after the search has ended, so a second request sent at any
    // time during it would be counted.
    ASSERT_TRUE(WaitWithEvents([&] { return dlg.StatusText() == "End of Search"; }));
    EXPECT_EQ(responder.RequestCount(), 1u) << "one search, one request";
    EXPECT_EQ(dlg.m_Grid->GetRowCount(), 2);
}

TEST_F(IpFinderDialogTest, ClearDuringASearchEmptiesTheGridAndLaterAnswersStillAppear) {
    ORVI_RUN_IN_OWN_NETNS();
    FinderResponder responder({DevOneAnswer()});
    StartResponder(responder);
    // With 30 s the search cannot end by itself within the steps below, so the status text checked
    // last must still be that of a running search.
    CDlgIP_Finder dlg(nullptr, ShortSearch(30s));
    dlg.m_btnScan->click();
    ASSERT_TRUE(WaitWithEvents([&] { return dlg.m_Grid->GetRowCount() == 2; }));

    dlg.m_btnClear->click();
    EXPECT_EQ(dlg.m_Grid->GetRowCount(), 1);
    EXPECT_EQ(RowTexts(*dlg.m_Grid, 0), (std::vector<QString>{"IP Address", "port", "Mac Address", "Host Name"}));
    EXPECT_TRUE(dlg.IsSearching());

    // CLEAR is not followed by a new request, so the test sends the answer itself, to the address
    // the first request came from.
    ASSERT_TRUE(responder.SendToFinder(DevTwoAnswer()));
    ASSERT_TRUE(WaitWithEvents([&] { return dlg.m_Grid->GetRowCount() == 2; }));
    EXPECT_EQ(RowTexts(*dlg.m_Grid, 1), kDevTwoTexts);
    EXPECT_EQ(dlg.StatusText(), "Searching for Orvi");
}

TEST_F(IpFinderDialogTest, ClosingDuringASearchEndsTheListenerAndAddsNoRow) {
    ORVI_RUN_IN_OWN_NETNS();
    FinderResponder responder({DevOneAnswer()});
    StartResponder(responder);
    {
        // The inner scope destroys this dialog before the second half starts, so that the thread
        // count there concerns the second dialog alone.
        CDlgIP_Finder dlg(nullptr, ShortSearch(30s));
        dlg.show();
        dlg.m_btnScan->click();
        ASSERT_TRUE(WaitWithEvents([&] { return dlg.m_Grid->GetRowCount() == 2; }));
        EXPECT_EQ(orvi::test::CountListenerThreads(), 1);

        dlg.close();  // the close box
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_FALSE(dlg.IsSearching());
        // The dialog object still exists here, so it is closing, not destruction, that has to end
        // the thread.
        EXPECT_TRUE(orvi::test::ListenerThreadsSettleAt(0)) << "the listener is gone";
        // The result is ignored, since the socket this goes to belonged to the ended search. What
        // counts is that the grid stays at two rows.
        responder.SendToFinder(DevTwoAnswer());
        SpinEvents(200ms);
        EXPECT_EQ(dlg.m_Grid->GetRowCount(), 2) << "no row after closing";
    }
    // Destroying the dialog during a search leaves no thread behind either.
    {
        CDlgIP_Finder dlg(nullptr, ShortSearch(30s));
        dlg.m_btnScan->click();
        // The count runs on from the first half: one request from the first dialog, one from this
        // one. Waiting for it makes sure the search is under way before the scope ends.
        ASSERT_TRUE(WaitWithEvents([&] { return responder.RequestCount() == 2; }));
        EXPECT_EQ(orvi::test::CountListenerThreads(), 1);
    }
    EXPECT_TRUE(orvi::test::ListenerThreadsSettleAt(0));
}

// The answer of flood device i: its own IP address and MAC address.
std::vector<uint8_t> FloodAnswer(int i) {
    const auto b1 = static_cast<uint8_t>(i >> 8), b0 = static_cast<uint8_t>(i & 0xFF);
    return MakeFinderAnswer({10, 9, b1, b0}, {0x02, 0, 0, 0, b1, b0}, "flood", 502, 128);
}

// Sends answers of new devices (each twice) until stop is set, in bursts.
void Flood(FinderResponder& responder, std::atomic<bool>& stop, std::atomic<int>& devicesSent) {
    // The limit of 60000 stays below 65536, the number of values two bytes can hold, so no device
    // address repeats within a flood.
    for (int i = 0; !stop.load() && i < 60000; ++i) {
        const auto answer = FloodAnswer(i);
        responder.SendToFinder(answer);
        responder.SendToFinder(answer);
        devicesSent = i + 1;
        // Pauses after every 50 devices, that is 100 datagrams. The full 60000 devices thus take
        // at least 1200 pauses of 10 ms, or 12 s.
        if (i % 50 == 49) std::this_thread::sleep_for(10ms);
    }
}

TEST_F(IpFinderDialogTest, AFloodListsEachDeviceOnceAtMostAThousandAndTheDialogKeepsAnswering) {
    ORVI_RUN_IN_OWN_NETNS();
    FinderResponder responder({DevOneAnswer()});
    StartResponder(responder);
    CDlgIP_Finder dlg(nullptr, ShortSearch(90s));
    dlg.show();
    dlg.m_btnScan->click();
    // The listed row proves that the responder has recorded a request. Without one SendToFinder
    // has no destination and returns false, so the flood must not start earlier.
    ASSERT_TRUE(WaitWithEvents([&] { return dlg.m_Grid->GetRowCount() == 2; }));

    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    std::thread flood([&] { Flood(responder, stop, sent); });
    // Holds the highest row count seen at any poll, so an overshoot that is gone again by the end
    // still fails the test.
    int most = 0;
    auto rows = [&] {
        most = std::max(most, dlg.m_Grid->GetRowCount());
        return dlg.m_Grid->GetRowCount();
    };
    // The grid fills up to the heading row and 1000 devices, and stays there
    // while 1000 further devices keep answering.
    const bool filled = WaitWithEvents([&] { return rows() == 1001; }, 60s);
    const int sentWhenFull = sent.load();
    // rows() is called only to keep most up to date; the condition itself is the sender's
    // progress. If the grid was full at 1200 devices sent, this waits for 2200.
    const bool goneOn = WaitWithEvents([&] { rows(); return sent.load() >= sentWhenFull + 1000; }, 60s);
    // EXPECT is used while the flood thread runs: an ASSERT would leave the function before
    // join(), and destroying a joinable std::thread terminates the process.
    EXPECT_TRUE(filled) << "rows: " << dlg.m_Grid->GetRowCount() << ", devices sent: " << sent.load();
    EXPECT_TRUE(goneOn);
    EXPECT_LE(most, 1001);
    EXPECT_EQ(dlg.m_Grid->GetRowCount(), 1001);

    // One row per device: no IP and MAC address twice.
    std::set<std::pair<QString, QString>> listed;
    // Starts at 1 to skip the heading row. The set merges equal pairs, so its size matches the
    // number of device rows only if no pair occurs twice.
    for (int r = 1; r < dlg.m_Grid->GetRowCount(); ++r)
        listed.emplace(dlg.m_Grid->GetItemText(r, 0), dlg.m_Grid->GetItemText(r, 2));
    EXPECT_EQ(listed.size(), static_cast<size_t>(dlg.m_Grid->GetRowCount() - 1));

    // During the flood the dialog still answers: a click on CLEAR empties the
    // grid, a queued call runs, and the list fills again within its bound.
    dlg.m_btnClear->click();
    EXPECT_EQ(dlg.m_Grid->GetRowCount(), 1);
    bool queuedCallRan = false;
    // A zero timer fires only when events are handled, so it shows that the flood does not starve
    // the event queue.
    QTimer::singleShot(0, &dlg, [&] { queuedCallRan = true; });
    EXPECT_TRUE(WaitWithEvents([&] { return queuedCallRan && rows() > 1; }, 30s));
    EXPECT_TRUE(dlg.IsSearching());

    // Closing ends the listener while the flood goes on.
    dlg.close();
    EXPECT_FALSE(dlg.IsSearching());
    EXPECT_TRUE(orvi::test::ListenerThreadsSettleAt(0));
    // The thread uses responder, stop and sent by reference, so it must be joined before these
    // locals go out of scope.
    stop = true;
    flood.join();
    EXPECT_LE(most, 1001);
}

}  // namespace
