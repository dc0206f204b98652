// The finder's answer parser (no network) and its listener against a responder in
// a network namespace of the test's own.

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "FinderResponder.h"
#include "comm/IpFinder.h"
#include "NetnsTestSupport.h"

using namespace std::chrono_literals;
using orvi::test::DevOneAnswer;
using orvi::test::DevOneRow;
using orvi::test::FinderResponder;
using orvi::test::MakeFinderAnswer;

namespace {

// Tries pred every 5 ms without handling Qt events, as the finder is used here without a dialog.
// pred runs once per try and may have side effects: TakeRowsUntil collects rows inside it. It is
// tested before the clock, so it runs at least once even with a limit of zero.
template <class Pred>
bool WaitUntil(Pred pred, std::chrono::milliseconds limit = 5s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Takes the finder's new rows into rows until it holds at least n of them.
bool TakeRowsUntil(CIpFinder& finder, std::vector<IpFinderRow>& rows, size_t n) {
    // Rows may arrive spread over several tries, so they are appended rather than replaced. After
    // a timeout, rows still holds what came, which lets the caller print the count.
    return WaitUntil([&] {
        for (auto& r : finder.TakeRows()) rows.push_back(r);
        return rows.size() >= n;
    });
}

std::optional<IpFinderRow> Parse(const std::vector<uint8_t>& d) { return ParseFinderAnswer(d.data(), d.size()); }

// ---- parser -------------------------------------------------------------------

TEST(IpFinderParse, AnswersGiveTheirRowInTheShownFormats) {
    // 26 letters and 6 digits fill the host name field, bytes 10 to 41, completely. No zero
    // follows the name, so the parser has to stop by length, or the port bytes would run into it.
    const std::string name32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
    struct Case {
        const char* what;
        std::vector<uint8_t> datagram;
        IpFinderRow row;
    };
    // The port is stored low byte first: 0x0201 is sent as 01 02 and read as 1 + 2 * 256 = 513.
    // The name with an inner zero is built with an explicit length of 5, because a string made
    // from the bare literal would already end at that zero.
    const Case cases[] = {
        {"example device", DevOneAnswer(), DevOneRow()},
        {"largest answer with trailing bytes",
         MakeFinderAnswer({10, 0, 0, 1}, {0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x02}, "m", 0xFFFF, 128),
         {" 10.   0.   0.   1", "65535", "DE:AD:BE:EF:01:02", "m"}},
        {"host name of 32 characters stops before the port",
         MakeFinderAnswer({255, 255, 255, 255}, {}, name32, 0x0201),
         {"255. 255. 255. 255", "513", "00:00:00:00:00:00", name32}},
        {"host name ends at its first zero",
         MakeFinderAnswer({0, 0, 0, 0}, {}, std::string("ab\0cd", 5), 1),
         {"  0.   0.   0.   0", "1", "00:00:00:00:00:00", "ab"}},
        {"non-printable characters are dropped from the host name",
         MakeFinderAnswer({1, 2, 3, 4}, {}, "de\x01v\x7f-\x1bo\xffne\t", 502),
         {"  1.   2.   3.   4", "502", "00:00:00:00:00:00", "dev-one"}},
        // Longer answers are read for their first 128 bytes and parsed.
        {"answer of 129 bytes", MakeFinderAnswer({10, 1, 2, 3}, {0xA0, 1, 2, 3, 4, 5}, "long", 502, 129),
         {" 10.   1.   2.   3", "502", "A0:01:02:03:04:05", "long"}},
        {"answer of 200 bytes", MakeFinderAnswer({10, 1, 2, 4}, {0xA0, 1, 2, 3, 4, 6}, "longer", 503, 200),
         {" 10.   1.   2.   4", "503", "A0:01:02:03:04:06", "longer"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto row = Parse(c.datagram);
        // Must be an ASSERT, as the next line dereferences the optional.
        ASSERT_TRUE(row.has_value());
        EXPECT_EQ(*row, c.row);
    }
}

TEST(IpFinderParse, ShortDatagramsGiveNoRow) {
    const auto answer = DevOneAnswer();
    // 18 is the length of the finder's own request, and 43 is one byte less than the shortest
    // accepted answer of 44.
    for (std::size_t length : {0u, 1u, 18u, 43u}) {
        SCOPED_TRACE(length);
        std::vector<uint8_t> d(length, 0x41);
        // The bytes are the beginning of a valid answer, so the length is the only reason left to
        // refuse them.
        std::copy(answer.begin(), answer.begin() + std::min(length, answer.size()), d.begin());
        EXPECT_FALSE(Parse(d).has_value());
    }
    const std::vector<uint8_t> request(IP_FINDER_REQUEST, IP_FINDER_REQUEST + IP_FINDER_REQUEST_LEN);
    EXPECT_FALSE(Parse(request).has_value()) << "the request itself is no answer";
    // A length of 44 would be accepted with real data, so here the null pointer alone must lead to
    // no row.
    EXPECT_FALSE(ParseFinderAnswer(nullptr, 44).has_value());
}

// The fixed seed gives the same sequence of datagrams in each run with the same library; how far
// the loop gets depends on the two-second limit. Lengths from 0 to 300 cover both sides of the
// minimum.
TEST(IpFinderParse, RandomDatagramsGiveOnlyWellFormedRows) {
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<std::size_t> length(0, 300);
    const auto end = std::chrono::steady_clock::now() + 2s;
    int rows = 0;
    for (int i = 0; i < 2'000'000 && std::chrono::steady_clock::now() < end; ++i) {
        std::vector<uint8_t> d(length(random));
        for (auto& b : d) b = static_cast<uint8_t>(byte(random));
        const auto row = Parse(d);
        // The length alone decides: from the minimum upwards, whatever the bytes are, a row is
        // expected.
        const bool inRange = d.size() >= IP_FINDER_ANSWER_MIN;
        ASSERT_EQ(row.has_value(), inRange) << "length " << d.size();
        if (!row) continue;
        ++rows;
        // The address always has 18 characters: 3 for the first number, 4 for each of the other
        // three, and 3 dots. The MAC has 17: six pairs of digits and five colons.
        ASSERT_EQ(row->strIp.size(), 18u);
        ASSERT_EQ(row->strMac.size(), 17u);
        ASSERT_LE(row->strHostName.size(), IP_FINDER_HOST_NAME_LEN);
        for (char c : row->strHostName) ASSERT_TRUE(c >= 0x20 && c <= 0x7E) << int(c);
        // Works the port out again from the raw bytes: F6 01 gives 246 + 1 * 256 = 502.
        ASSERT_EQ(std::to_string(d[42] | (d[43] << 8)), row->strPort);
    }
    // Makes sure that the checks in the loop ran at all and did not pass merely because no row was
    // produced.
    EXPECT_GT(rows, 0);
}

// ---- listener, inside a network namespace of the test's own ------------------

IpFinderSettings ShortSearch(std::chrono::milliseconds duration) {
    IpFinderSettings s;
    s.startDelay = 20ms;
    s.searchDuration = duration;
    return s;
}

// The tests declare the responder before the finder, so the finder is destroyed first, while the
// responder can still receive.
class IpFinderNetTest : public ::testing::Test {
protected:
    void StartResponder(FinderResponder& responder) {
        const std::string error = responder.Start();
        ASSERT_TRUE(error.empty()) << error;
    }
};

TEST_F(IpFinderNetTest, SearchSendsTheRequestToTheGroupAndListsEachDeviceOnce) {
    ORVI_RUN_IN_OWN_NETNS();
    // The device answers twice, then a second device with the same IP address
    // but another MAC: one row per IP and MAC address.
    auto sameIpOtherMac = MakeFinderAnswer({192, 168, 7, 63}, {0x00, 0x11, 0x22, 0x33, 0x44, 0xAB}, "dev-b", 502);
    // All three datagrams answer one request, in this order, so the repeated one reaches the
    // finder before the second device does.
    FinderResponder responder({DevOneAnswer(), DevOneAnswer(), sameIpOtherMac});
    StartResponder(responder);
    CIpFinder finder(ShortSearch(10s));
    ASSERT_TRUE(finder.Start());

    std::vector<IpFinderRow> rows;
    ASSERT_TRUE(TakeRowsUntil(finder, rows, 2)) << "rows: " << rows.size() << ", requests: " << responder.RequestCount();
    ASSERT_TRUE(responder.SendToFinder(DevOneAnswer()));
    // A row that must not appear cannot be waited for, so the test allows 100 ms for the datagram
    // to be handled and then looks.
    std::this_thread::sleep_for(100ms);
    for (auto& r : finder.TakeRows()) rows.push_back(r);
    EXPECT_EQ(rows, (std::vector<IpFinderRow>{DevOneRow(), {"192. 168.   7.  63", "502", "00:11:22:33:44:AB", "dev-b"}}));

    // Discarding starts the list afresh: the device is listed again.
    finder.DiscardRows();
    ASSERT_TRUE(responder.SendToFinder(DevOneAnswer()));
    // Each try takes the new rows away, so one single try has to return exactly this one row.
    ASSERT_TRUE(WaitUntil([&] { return finder.TakeRows() == std::vector<IpFinderRow>{DevOneRow()}; }));

    const auto requests = responder.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(std::string(requests[0].bytes.begin(), requests[0].bytes.end()), "*get_network_info*");
    EXPECT_EQ(requests[0].bytes.size(), 18u);
    EXPECT_EQ(requests[0].strTo, "238.0.100.1");
    EXPECT_TRUE(finder.RequestSent());
    finder.Stop();
}

TEST_F(IpFinderNetTest, SearchEndsAfterItsDurationAndASecondStartMeanwhileSendsNothing) {
    ORVI_RUN_IN_OWN_NETNS();
    FinderResponder responder;
    StartResponder(responder);
    CIpFinder finder(ShortSearch(400ms));
    ASSERT_TRUE(finder.Start());
    // Called directly after the first Start, well within the 400 ms of the running search.
    EXPECT_FALSE(finder.Start()) << "a running search is not started again";
    ASSERT_TRUE(WaitUntil([&] { return responder.RequestCount() >= 1; }));
    EXPECT_TRUE(finder.IsSearching());

    // Stop has not been called yet, so only the search's own duration can end it.
    ASSERT_TRUE(WaitUntil([&] { return !finder.IsSearching(); })) << "the search did not end by itself";
    EXPECT_EQ(responder.RequestCount(), 1u);
    // The listener's socket is gone: a late answer is listed nowhere.
    responder.SendToFinder(DevOneAnswer());
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(finder.TakeRows().empty());
    finder.Stop();
    EXPECT_TRUE(orvi::test::ListenerThreadsSettleAt(0));

    // The next search starts afresh.
    ASSERT_TRUE(finder.Start());
    // The responder's count is never reset, so the second request in total is the first one of the
    // new search.
    ASSERT_TRUE(WaitUntil([&] { return responder.RequestCount() >= 2; }));
    finder.Stop();
}

TEST_F(IpFinderNetTest, StopDuringASearchEndsTheListenerAndNoRowFollows) {
    ORVI_RUN_IN_OWN_NETNS();
    FinderResponder responder({DevOneAnswer()});
    StartResponder(responder);
    CIpFinder finder(ShortSearch(30s));
    ASSERT_TRUE(finder.Start());
    // The predicate also takes the row it finds. The list is therefore empty before Stop, and the
    // check at the end can only fail on a row added later.
    ASSERT_TRUE(WaitUntil([&] { return !finder.TakeRows().empty(); }));
    EXPECT_EQ(orvi::test::CountListenerThreads(), 1);

    finder.Stop();
    EXPECT_FALSE(finder.IsSearching());
    EXPECT_TRUE(orvi::test::ListenerThreadsSettleAt(0));
    // Goes to the address of the search just stopped; the result does not matter, only that no row
    // comes of it.
    responder.SendToFinder(DevOneAnswer());
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(finder.TakeRows().empty());
}

TEST_F(IpFinderNetTest, ShortAnswersAddNoRowWhileOthersStillDo) {
    ORVI_RUN_IN_OWN_NETNS();
    auto shortAnswer = DevOneAnswer();
    shortAnswer.resize(43);
    // Every byte is 0x41, which is 65 or the letter A. The address becomes four times 65, the port
    // 65 + 65 * 256 = 16705, and the name 32 letters, since no zero ends it earlier.
    std::vector<uint8_t> oversized(4000, 0x41);
    auto second = MakeFinderAnswer({192, 168, 7, 64}, {1, 2, 3, 4, 5, 6}, "dev-two", 503, 128);
    // The valid answer comes last. Once its row is there, the three datagrams sent before it have
    // had their turn, so a row from the short or the empty one would show up in the comparison.
    FinderResponder responder({shortAnswer, oversized, {}, second});
    StartResponder(responder);
    CIpFinder finder(ShortSearch(10s));
    ASSERT_TRUE(finder.Start());
    std::vector<IpFinderRow> rows;
    ASSERT_TRUE(TakeRowsUntil(finder, rows, 2));
    // The listener is stopped before the last rows are taken, so nothing can be added between
    // taking and comparing.
    finder.Stop();
    for (auto& r : finder.TakeRows()) rows.push_back(r);
    // The short and the empty datagram give nothing; the oversized one its first 128 bytes.
    const IpFinderRow fromOversized{" 65.  65.  65.  65", "16705", "41:41:41:41:41:41", std::string(32, 'A')};
    EXPECT_EQ(rows, (std::vector<IpFinderRow>{fromOversized,
                                              {"192. 168.   7.  64", "503", "01:02:03:04:05:06", "dev-two"}}));
}

}  // namespace
