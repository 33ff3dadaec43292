// A virtual clock for tests: pauses advance it at once and are recorded, so
// a test asserts the exact pauses a piece of the system made.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "hubkit/hk_thread.h"
#include <vector>

#include "hubkit/dax_vos.h"

namespace qt_test {

class VirtualClock {
public:
    // Installs itself as the process clock; the destructor restores the
    // system clock.
    explicit VirtualClock(uint64_t startMs = 1000000);
    ~VirtualClock();
    VirtualClock(const VirtualClock &) = delete;
    VirtualClock &operator=(const VirtualClock &) = delete;

    uint64_t now() const;
    // Moves time forward without recording a pause (time spent elsewhere).
    void advance(uint64_t ms);
    // Pauses made through DaxVos_delay or a time-out wait, in order.
    std::vector<uint32_t> sleeps() const;
    void clearSleeps();
    // Sum of all recorded pauses.
    uint64_t sleptMs() const;
    // Called after every pause has moved the clock, on the pausing thread
    // (a simulated peer delivers what fell due meanwhile); empty: none.
    void setSleepHook(std::function<void()> hook);

private:
    static uint64_t nowThunk(void *ctx);
    static void sleepThunk(void *ctx, uint32_t ms);

    mutable hk::Mutex lock_;
    uint64_t now_;
    std::vector<uint32_t> sleeps_;
    DaxClock table_;
    hk::Mutex hookLock_;
    std::shared_ptr<std::function<void()>> hook_;
};

}  // namespace qt_test
