// C++ forms of the base library's threads, locks and waits (dax_thread.h):
// hk::Mutex works with std::lock_guard and std::unique_lock, hk::CondVar
// waits under a std::unique_lock<hk::Mutex>, hk::Thread runs a callable.
#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

#include "dax_thread.h"
#include "hk_result.h"

namespace hk {

// A lock; the holder may take it again (it counts).
class Mutex {
public:
    Mutex() : l_(DaxLock_new()) {
        if (!l_) throw std::bad_alloc();
    }
    ~Mutex() { DaxLock_delete(l_); }
    Mutex(const Mutex &) = delete;
    Mutex &operator=(const Mutex &) = delete;

    void lock() { DaxLock_acquire(l_); }
    void unlock() { DaxLock_release(l_); }
    DaxLock *native() { return l_; }

private:
    DaxLock *l_;
};

using RecursiveMutex = Mutex;

class CondVar {
public:
    CondVar() : c_(DaxCond_new()) {
        if (!c_) throw std::bad_alloc();
    }
    ~CondVar() { DaxCond_delete(c_); }
    CondVar(const CondVar &) = delete;
    CondVar &operator=(const CondVar &) = delete;

    void notify_one() { DaxCond_signal(c_); }
    void notify_all() { DaxCond_broadcast(c_); }

    void wait(std::unique_lock<Mutex> &l) { DaxCond_wait(c_, l.mutex()->native(), -1); }
    template <class Pred>
    void wait(std::unique_lock<Mutex> &l, Pred pred) {
        while (!pred()) wait(l);
    }
    // Waits at most ms milliseconds of the system's time; false when the
    // wait ran out.
    bool waitMs(std::unique_lock<Mutex> &l, int ms) {
        return DaxCond_wait(c_, l.mutex()->native(), ms) == 0;
    }
    // Waits until pred() holds, at most d of the system's time; pred()'s
    // last value.
    template <class Rep, class Period, class Pred>
    bool wait_for(std::unique_lock<Mutex> &l, std::chrono::duration<Rep, Period> d, Pred pred) {
        using namespace std::chrono;
        const auto until = steady_clock::now() + d;
        while (!pred()) {
            const auto left = duration_cast<milliseconds>(until - steady_clock::now()).count();
            if (left <= 0) return pred();
            waitMs(l, left > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(left) + 1);
        }
        return true;
    }

private:
    DaxCond *c_;
};

inline unsigned long thisThreadId() { return DaxThread_selfId(); }

// A thread that runs one callable; joined before it is destroyed.
class Thread {
public:
    Thread() = default;
    template <class F>
    explicit Thread(F f) {
        auto *job = new std::function<void()>(std::move(f));
        t_ = DaxThread_start(&Thread::run, job);
        if (!t_) {
            delete job;
            throw std::bad_alloc();
        }
    }
    Thread(Thread &&o) noexcept : t_(std::exchange(o.t_, nullptr)) {}
    Thread &operator=(Thread &&o) noexcept {
        if (this != &o) {
            if (t_) std::terminate();
            t_ = std::exchange(o.t_, nullptr);
        }
        return *this;
    }
    Thread(const Thread &) = delete;
    Thread &operator=(const Thread &) = delete;
    ~Thread() {
        if (t_) std::terminate();
    }

    bool joinable() const { return t_ != nullptr; }
    void join() {
        if (t_) DaxThread_join(std::exchange(t_, nullptr));
    }

private:
    static void run(void *ctx) {
        std::unique_ptr<std::function<void()>> job(static_cast<std::function<void()> *>(ctx));
        (*job)();
    }
    DaxThread *t_ = nullptr;
};

}  // namespace hk
