// Threads, locks and conditions of the base library (dax_thread.h and its
// C++ forms).
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "hubkit/dax_thread.h"
#include "hubkit/hk_result.h"
#include "hubkit/hk_thread.h"

namespace {

TEST(DaxThread, RunsItsFunctionAndJoinSeesWhatItWrote) {
    struct Job {
        int value = 0;
        unsigned long id = 0;
    } job;
    DaxThread *t = DaxThread_start(
        [](void *ctx) {
            Job *j = static_cast<Job *>(ctx);
            j->value = 42;
            j->id = DaxThread_selfId();
        },
        &job);
    ASSERT_NE(t, nullptr);
    DaxThread_join(t);
    EXPECT_EQ(job.value, 42);
    EXPECT_NE(job.id, 0u);
    EXPECT_NE(job.id, DaxThread_selfId());
}

TEST(DaxThread, NullArgumentsAreRefused) {
    EXPECT_EQ(DaxThread_start(nullptr, nullptr), nullptr);
    DaxThread_join(nullptr);
    DaxLock *l = DaxLock_new();
    DaxCond *c = DaxCond_new();
    ASSERT_NE(l, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(DaxCond_wait(nullptr, l, 0), HK_ERR_BAD_ARG);
    EXPECT_EQ(DaxCond_wait(c, nullptr, 0), HK_ERR_BAD_ARG);
    DaxCond_delete(c);
    DaxLock_delete(l);
}

TEST(DaxThread, LiveThreadsHaveDistinctIds) {
    hk::Mutex m;
    hk::CondVar cv;
    int started = 0;
    bool release = false;
    std::vector<unsigned long> ids(3);
    std::vector<hk::Thread> threads;
    for (int i = 0; i < 3; ++i) {
        threads.emplace_back([&, i] {
            std::unique_lock<hk::Mutex> l(m);
            ids[static_cast<size_t>(i)] = hk::thisThreadId();
            ++started;
            cv.notify_all();
            cv.wait(l, [&] { return release; });
        });
    }
    {
        std::unique_lock<hk::Mutex> l(m);
        cv.wait(l, [&] { return started == 3; });
        release = true;
        cv.notify_all();
    }
    for (hk::Thread &t : threads) t.join();
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[0], ids[2]);
    EXPECT_NE(ids[1], ids[2]);
    for (unsigned long id : ids) EXPECT_NE(id, hk::thisThreadId());
}

TEST(DaxLock, KeepsCountersOfManyThreadsExact) {
    hk::Mutex m;
    long counter = 0;
    std::vector<hk::Thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            for (int k = 0; k < 20000; ++k) {
                std::lock_guard<hk::Mutex> g(m);
                long v = counter;
                if ((k & 63) == 0) std::this_thread::yield();
                counter = v + 1;
            }
        });
    }
    for (hk::Thread &t : threads) t.join();
    EXPECT_EQ(counter, 4 * 20000);
}

TEST(DaxCond, SignalWakesTheWaiter) {
    hk::Mutex m;
    hk::CondVar cv;
    bool ready = false;
    std::atomic<bool> woke{false};
    hk::Thread waiter([&] {
        std::unique_lock<hk::Mutex> l(m);
        cv.wait(l, [&] { return ready; });
        woke = true;
    });
    {
        std::lock_guard<hk::Mutex> g(m);
        ready = true;
    }
    cv.notify_one();
    waiter.join();
    EXPECT_TRUE(woke.load());
}

TEST(DaxCond, BroadcastWakesEveryWaiter) {
    hk::Mutex m;
    hk::CondVar cv;
    int waiting = 0;
    bool go = false;
    std::atomic<int> woke{0};
    std::vector<hk::Thread> threads;
    for (int i = 0; i < 3; ++i) {
        threads.emplace_back([&] {
            std::unique_lock<hk::Mutex> l(m);
            ++waiting;
            cv.notify_all();
            while (!go) cv.wait(l);
            ++woke;
        });
    }
    {
        std::unique_lock<hk::Mutex> l(m);
        cv.wait(l, [&] { return waiting == 3; });
        go = true;
    }
    cv.notify_all();
    for (hk::Thread &t : threads) t.join();
    EXPECT_EQ(woke.load(), 3);
}

TEST(DaxCond, WaitThatRanOutLeavesNoTraceForTheNextSignal) {
    DaxLock *l = DaxLock_new();
    DaxCond *c = DaxCond_new();
    ASSERT_NE(l, nullptr);
    ASSERT_NE(c, nullptr);
    DaxLock_acquire(l);
    EXPECT_EQ(DaxCond_wait(c, l, 0), HK_ERR_TIMEOUT);  // nobody signals: runs out at once
    DaxLock_release(l);

    // The next signal goes to a waiter that is still there, not to the one
    // that gave up.
    struct Shared {
        DaxLock *l;
        DaxCond *c;
        bool waiting = false;
        bool ready = false;
        int rc = 1;
    } s{l, c};
    DaxThread *t = DaxThread_start(
        [](void *ctx) {
            Shared *sh = static_cast<Shared *>(ctx);
            DaxLock_acquire(sh->l);
            sh->waiting = true;
            while (!sh->ready) sh->rc = DaxCond_wait(sh->c, sh->l, -1);
            DaxLock_release(sh->l);
        },
        &s);
    ASSERT_NE(t, nullptr);
    for (;;) {
        DaxLock_acquire(l);
        bool waiting = s.waiting;
        if (waiting) {
            s.ready = true;
            DaxCond_signal(c);
        }
        DaxLock_release(l);
        if (waiting) break;
        std::this_thread::yield();
    }
    DaxThread_join(t);
    EXPECT_EQ(s.rc, 0);
    DaxCond_delete(c);
    DaxLock_delete(l);
}

TEST(DaxCond, WaitForAnswersThePredicate) {
    hk::Mutex m;
    hk::CondVar cv;
    std::unique_lock<hk::Mutex> l(m);
    EXPECT_TRUE(cv.wait_for(l, std::chrono::milliseconds(0), [] { return true; }));
    EXPECT_FALSE(cv.wait_for(l, std::chrono::milliseconds(0), [] { return false; }));
    EXPECT_TRUE(l.owns_lock());
}

}  // namespace
