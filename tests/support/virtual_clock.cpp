#include "virtual_clock.h"

namespace qt_test {

VirtualClock::VirtualClock(uint64_t startMs) : now_(startMs) {
    table_.now = &VirtualClock::nowThunk;
    table_.sleep = &VirtualClock::sleepThunk;
    table_.ctx = this;
    DaxVos_setClock(&table_);
}

VirtualClock::~VirtualClock() { DaxVos_setClock(nullptr); }

uint64_t VirtualClock::now() const {
    std::lock_guard<hk::Mutex> g(lock_);
    return now_;
}

void VirtualClock::advance(uint64_t ms) {
    std::lock_guard<hk::Mutex> g(lock_);
    now_ += ms;
}

std::vector<uint32_t> VirtualClock::sleeps() const {
    std::lock_guard<hk::Mutex> g(lock_);
    return sleeps_;
}

void VirtualClock::clearSleeps() {
    std::lock_guard<hk::Mutex> g(lock_);
    sleeps_.clear();
}

uint64_t VirtualClock::sleptMs() const {
    std::lock_guard<hk::Mutex> g(lock_);
    uint64_t sum = 0;
    for (uint32_t s : sleeps_) sum += s;
    return sum;
}

uint64_t VirtualClock::nowThunk(void *ctx) { return static_cast<VirtualClock *>(ctx)->now(); }

void VirtualClock::setSleepHook(std::function<void()> hook) {
    std::lock_guard<hk::Mutex> g(hookLock_);
    if (hook)
        hook_ = std::make_shared<std::function<void()>>(std::move(hook));
    else
        hook_.reset();
}

void VirtualClock::sleepThunk(void *ctx, uint32_t ms) {
    auto *self = static_cast<VirtualClock *>(ctx);
    {
        std::lock_guard<hk::Mutex> g(self->lock_);
        self->now_ += ms;
        self->sleeps_.push_back(ms);
    }
    std::shared_ptr<std::function<void()>> hook;
    {
        std::lock_guard<hk::Mutex> g(self->hookLock_);
        hook = self->hook_;
    }
    if (hook) (*hook)();
}

}  // namespace qt_test
