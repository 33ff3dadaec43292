#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hubkit/hk_result.h"
#include "hubkit/octet_ring_queue.h"

namespace {

std::string take(OctetRingQueue *q, int max) {
    std::vector<char> buf(static_cast<size_t>(max) + 1);
    int n = OctetRingQueue_get(q, buf.data(), max);
    EXPECT_GE(n, 0);
    return std::string(buf.data(), static_cast<size_t>(n < 0 ? 0 : n));
}

TEST(OctetRingQueue, EmptyQueueGivesNothing) {
    OctetRingQueue *q = OctetRingQueue_new(10240);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(OctetRingQueue_count(q), 0);
    EXPECT_EQ(OctetRingQueue_room(q), 10240);
    EXPECT_EQ(take(q, 16), "");
    OctetRingQueue_delete(q);
}

TEST(OctetRingQueue, FullQueueStoresOnlyWhatFits) {
    OctetRingQueue *q = OctetRingQueue_new(8);
    EXPECT_EQ(OctetRingQueue_put(q, "0123456789", 10), 8);
    EXPECT_EQ(OctetRingQueue_count(q), 8);
    EXPECT_EQ(OctetRingQueue_room(q), 0);
    EXPECT_EQ(OctetRingQueue_put(q, "x", 1), 0);
    EXPECT_EQ(take(q, 3), "012");
    EXPECT_EQ(OctetRingQueue_put(q, "abcdef", 6), 3);
    EXPECT_EQ(take(q, 100), "34567abc");  // nothing unread was overwritten
    EXPECT_EQ(OctetRingQueue_count(q), 0);
    OctetRingQueue_delete(q);
}

TEST(OctetRingQueue, WrapsAroundInEveryPhase) {
    // Puts and gets of sizes that are prime to the queue size, so the split
    // across the end of the storage falls on every offset.
    const int size = 11;
    OctetRingQueue *q = OctetRingQueue_new(size);
    std::string model;
    unsigned char next = 0;
    for (int round = 0; round < 200; ++round) {
        int putN = 1 + round % 7, getN = 1 + (round * 5) % 6;
        std::string piece;
        for (int i = 0; i < putN; ++i) piece.push_back(static_cast<char>(next++));
        int stored = OctetRingQueue_put(q, piece.data(), putN);
        int expectStored = std::min(putN, size - static_cast<int>(model.size()));
        ASSERT_EQ(stored, expectStored) << "round " << round;
        model += piece.substr(0, static_cast<size_t>(stored));
        next = static_cast<unsigned char>(next - (putN - stored));  // unstored bytes come again
        std::string got = take(q, getN);
        ASSERT_EQ(got, model.substr(0, got.size())) << "round " << round;
        ASSERT_EQ(got.size(), std::min<size_t>(static_cast<size_t>(getN), model.size()));
        model.erase(0, got.size());
        ASSERT_EQ(OctetRingQueue_count(q), static_cast<int>(model.size()));
        ASSERT_EQ(OctetRingQueue_room(q), size - static_cast<int>(model.size()));
    }
    EXPECT_EQ(take(q, size), model);
    OctetRingQueue_delete(q);
}

TEST(OctetRingQueue, ClearDropsWaitingBytes) {
    OctetRingQueue *q = OctetRingQueue_new(4);
    OctetRingQueue_put(q, "abc", 3);
    take(q, 2);
    OctetRingQueue_put(q, "def", 3);  // wrapped
    OctetRingQueue_clear(q);
    EXPECT_EQ(OctetRingQueue_count(q), 0);
    EXPECT_EQ(take(q, 4), "");
    EXPECT_EQ(OctetRingQueue_put(q, "wxyz", 4), 4);
    EXPECT_EQ(take(q, 4), "wxyz");
    OctetRingQueue_delete(q);
}

TEST(OctetRingQueue, BadArguments) {
    EXPECT_EQ(OctetRingQueue_new(0), nullptr);
    EXPECT_EQ(OctetRingQueue_new(-1), nullptr);
    OctetRingQueue *q = OctetRingQueue_new(4);
    char b[4];
    EXPECT_EQ(OctetRingQueue_put(q, nullptr, 1), HK_ERR_BAD_ARG);
    EXPECT_EQ(OctetRingQueue_put(q, "a", -1), HK_ERR_BAD_ARG);
    EXPECT_EQ(OctetRingQueue_get(q, nullptr, 1), HK_ERR_BAD_ARG);
    EXPECT_EQ(OctetRingQueue_get(q, b, -1), HK_ERR_BAD_ARG);
    EXPECT_EQ(OctetRingQueue_put(nullptr, "a", 1), HK_ERR_BAD_ARG);
    EXPECT_EQ(OctetRingQueue_get(nullptr, b, 1), HK_ERR_BAD_ARG);
    EXPECT_EQ(OctetRingQueue_put(q, nullptr, 0), 0);
    EXPECT_EQ(OctetRingQueue_count(q), 0);
    EXPECT_EQ(OctetRingQueue_count(nullptr), 0);
    OctetRingQueue_delete(nullptr);
    OctetRingQueue_delete(q);
}

}  // namespace
