#include <gtest/gtest.h>

#include <atomic>

#include "hubkit/dax_mutex.h"
#include "hubkit/hk_result.h"
#include "hubkit/hk_thread.h"

namespace {

TEST(DaxMutex, HolderMayLockAgain) {
    DaxMutex *m = DaxMutex_new();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(DaxMutex_lock(m, -1), 0);
    EXPECT_EQ(DaxMutex_lock(m, -1), 0);
    EXPECT_EQ(DaxMutex_lock(m, 0), 0);
    EXPECT_EQ(DaxMutex_unlock(m), 0);
    EXPECT_EQ(DaxMutex_unlock(m), 0);
    EXPECT_EQ(DaxMutex_unlock(m), 0);
    EXPECT_EQ(DaxMutex_unlock(m), HK_ERR_WRONG_STATE);  // no longer held
    DaxMutex_delete(m);
}

TEST(DaxMutex, OtherThreadWaitsUntilEveryLockIsUndone) {
    DaxMutex *m = DaxMutex_new();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(DaxMutex_lock(m, -1), 0);
    ASSERT_EQ(DaxMutex_lock(m, -1), 0);

    std::atomic<int> tryResult{1}, unlockResult{1};
    hk::Thread t([&] {
        tryResult = DaxMutex_lock(m, 0);
        unlockResult = DaxMutex_unlock(m);  // not the holder
    });
    t.join();
    EXPECT_EQ(tryResult.load(), HK_ERR_TIMEOUT);
    EXPECT_EQ(unlockResult.load(), HK_ERR_WRONG_STATE);

    ASSERT_EQ(DaxMutex_unlock(m), 0);
    hk::Thread t2([&] { tryResult = DaxMutex_lock(m, 0); });
    t2.join();
    EXPECT_EQ(tryResult.load(), HK_ERR_TIMEOUT);  // still held once

    std::atomic<bool> got{false};
    hk::Thread t3([&] {
        if (DaxMutex_lock(m, -1) == 0) {
            got = true;
            DaxMutex_unlock(m);
        }
    });
    ASSERT_EQ(DaxMutex_unlock(m), 0);
    t3.join();
    EXPECT_TRUE(got.load());
    DaxMutex_delete(m);
}

TEST(DaxMutex, BoundedWaitRunsOutWhileHeldElsewhere) {
    DaxMutex *m = DaxMutex_new();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(DaxMutex_lock(m, -1), 0);
    std::atomic<int> r{1};
    hk::Thread t([&] { r = DaxMutex_lock(m, 20); });
    t.join();
    EXPECT_EQ(r.load(), HK_ERR_TIMEOUT);
    EXPECT_EQ(DaxMutex_unlock(m), 0);
    DaxMutex_delete(m);
}

TEST(DaxMutex, GuardsACounterAcrossThreads) {
    DaxMutex *m = DaxMutex_new();
    ASSERT_NE(m, nullptr);
    // Each lock is a system call that Wine answers through its server, so
    // the rounds are few; the spin between reading and writing the counter
    // widens the window in which an unguarded update would be lost.
    const int kRounds = 2000;
    long counter = 0;
    auto work = [&] {
        for (int i = 0; i < kRounds; ++i) {
            DaxMutex_lock(m, -1);
            DaxMutex_lock(m, -1);
            long v = counter;
            for (volatile int spin = 0; spin < 200; ++spin) {
            }
            counter = v + 1;
            DaxMutex_unlock(m);
            DaxMutex_unlock(m);
        }
    };
    hk::Thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 2L * kRounds);
    DaxMutex_delete(m);
}

TEST(DaxMutex, NullIsRefused) {
    EXPECT_EQ(DaxMutex_lock(nullptr, -1), HK_ERR_BAD_ARG);
    EXPECT_EQ(DaxMutex_unlock(nullptr), HK_ERR_BAD_ARG);
    DaxMutex_delete(nullptr);
}

}  // namespace
