/*
 * Checks two fixed-size queues: one hands over whole request records, the other keeps events and
 * tags as 6-byte records. Push and pop report their outcome in the return value, 0 or 1 for
 * requests and 6 for events and tags, with -1 when full or empty. Single-threaded tests fix
 * capacity, order and wrap-around; the last one runs a producer thread against a consumer.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "comm/Queues.h"

namespace {
// The number goes into nStart and into wData[149], so a record copied only in part shows up as a
// mismatch.
RequestRecord Req(uint16_t n) {
    RequestRecord r;
    r.nCommand = CMD_READ_HOLDING;
    r.nStart = n;
    r.nCount = 1;
    r.wData[149] = n;
    return r;
}
}  // namespace

// Entries 0 to 99 fill the queue and the next is refused with nothing lost. Popping 0 makes room
// for 100, so 1 to 100 must follow in order.
TEST(RequestQueue, RefusesTheHundredAndFirstAndKeepsOrder) {
    auto q = std::make_unique<CMemobjControlNew>();
    q->Reset();
    for (uint16_t i = 0; i < 100; ++i) ASSERT_EQ(q->PushRequest(Req(i)), 0);
    EXPECT_EQ(q->PushRequest(Req(999)), -1);
    EXPECT_EQ(q->Pending(), 100);

    RequestRecord out;
    ASSERT_EQ(q->PopRequest(out), 1);
    EXPECT_EQ(out.nStart, 0);
    EXPECT_EQ(q->PushRequest(Req(100)), 0);  // room again after one pop
    for (uint16_t i = 1; i <= 100; ++i) {
        ASSERT_EQ(q->PopRequest(out), 1);
        EXPECT_EQ(out.nStart, i);
        EXPECT_EQ(out.wData[149], i);
    }
}

TEST(RequestQueue, PopOfEmptyQueueLeavesRecordUntouched) {
    auto q = std::make_unique<CMemobjControlNew>();
    q->Reset();
    RequestRecord out = Req(77);
    EXPECT_EQ(q->PopRequest(out), -1);
    EXPECT_EQ(out.nStart, 77);
    EXPECT_EQ(out.wData[149], 77);
}

TEST(RequestQueue, WrapsAroundItsSlots) {
    auto q = std::make_unique<CMemobjControlNew>();
    q->Reset();
    RequestRecord out;
    for (uint16_t i = 0; i < 450; ++i) {
        ASSERT_EQ(q->PushRequest(Req(i)), 0);
        ASSERT_EQ(q->PopRequest(out), 1);
        ASSERT_EQ(out.nStart, i);
    }
}

TEST(ResultQueue, RefusesTheHundredAndSecondEvent) {
    CMemobjControl q;
    q.Reset();
    for (uint16_t i = 0; i < 101; ++i) ASSERT_EQ(q.PushEvent({2, 0, i}), 6);
    EXPECT_EQ(q.PushEvent({2, 0, 999}), -1);
    CommEventRecord out;
    for (uint16_t i = 0; i < 101; ++i) {
        ASSERT_EQ(q.PopEvent(out), 6);
        EXPECT_EQ(out.nTag, i);
    }
    EXPECT_EQ(q.PopEvent(out), -1);
}

TEST(ResultQueue, RecordsStraddlingTheRingEndReadBackIntact) {
    CMemobjControl q;
    q.Reset();
    // 2000 is not a multiple of 6: after 333 records the next one straddles the end.
    CommEventRecord out;
    // The first 333 records take 1998 bytes, so the next has 2 bytes at the end and 4 at the
    // start. Events and tags are pushed together to show that neither disturbs the other.
    for (uint16_t i = 0; i < 400; ++i) {
        const CommEventRecord in{static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i % 200),
                                 static_cast<uint16_t>(0xABCD ^ i)};
        ASSERT_EQ(q.PushEvent(in), 6);
        ASSERT_EQ(q.PushTag(in), 6);
        ASSERT_EQ(q.PopEvent(out), 6);
        EXPECT_EQ(out.nEvent, in.nEvent);
        EXPECT_EQ(out.nDevice, in.nDevice);
        EXPECT_EQ(out.nTag, in.nTag);
        ASSERT_EQ(q.PopTag(out), 6);
        EXPECT_EQ(out.nTag, in.nTag);
    }
}

TEST(ResultQueue, EmptyPopLeavesRecordUntouched) {
    CMemobjControl q;
    q.Reset();
    CommEventRecord out{7, 8, 9};
    EXPECT_EQ(q.PopTag(out), -1);
    EXPECT_EQ(out.nEvent, 7);
    EXPECT_EQ(out.nTag, 9);
}

TEST(Queues, OneProducerAndOneConsumerExchangeRecordsInOrder) {
    auto rq = std::make_unique<CMemobjControlNew>();
    auto eq = std::make_unique<CMemobjControl>();
    rq->Reset();
    eq->Reset();
    constexpr int N = 100000;
    // Every wait below gives up at this deadline, so a broken queue fails instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto timedOut = [&] { return std::chrono::steady_clock::now() > deadline; };
    std::atomic<bool> stop{false};
    std::thread producer([&] {
        // A full queue makes the push fail, so i advances only on success and no record is
        // skipped.
        for (int i = 0; i < N && !stop;) {
            if (rq->PushRequest(Req(static_cast<uint16_t>(i))) == 0) ++i;
            else std::this_thread::yield();
        }
        for (int i = 0; i < N && !stop;) {
            if (eq->PushEvent({2, 0, static_cast<uint16_t>(i)}) == 6) ++i;
            else std::this_thread::yield();
        }
    });
    int bad = 0;
    int requests = 0;
    RequestRecord out;
    while (requests < N && !timedOut()) {
        if (rq->PopRequest(out) == 1) {
            // Only 16 bits of the counter travel: request 65536 arrives as 0, so the expected
            // value is cut the same way.
            bad += out.nStart != static_cast<uint16_t>(requests);
            ++requests;
        } else {
            std::this_thread::yield();
        }
    }
    int events = 0;
    CommEventRecord ev;
    while (events < N && !timedOut()) {
        if (eq->PopEvent(ev) == 6) {
            bad += ev.nTag != static_cast<uint16_t>(events);
            ++events;
        } else {
            std::this_thread::yield();
        }
    }
    // Must come before join: after a timeout the producer may still be retrying on a full queue
    // and would never return.
    stop = true;
    producer.join();
    EXPECT_EQ(requests, N);
    EXPECT_EQ(events, N);
    EXPECT_EQ(bad, 0);
}
