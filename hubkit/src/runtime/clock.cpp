#include "hubkit/dax_vos.h"

#include <atomic>

#include "os/os.h"

namespace {

uint64_t systemNow(void *) { return hk::os::monotonicMs(); }
void systemSleep(void *, uint32_t ms) { hk::os::sleepMs(ms); }

const DaxClock kSystemClock = {systemNow, systemSleep, nullptr};
std::atomic<const DaxClock *> g_clock{&kSystemClock};

}  // namespace

void DaxVos_setClock(const DaxClock *clock) { g_clock.store(clock ? clock : &kSystemClock); }

int DaxVos_isVirtualClock(void) { return g_clock.load() != &kSystemClock; }

uint64_t DaxVos_now(void) {
    const DaxClock *c = g_clock.load();
    return c->now(c->ctx);
}

void DaxVos_delay(int ms) {
    if (ms <= 0) return;
    const DaxClock *c = g_clock.load();
    c->sleep(c->ctx, uint32_t(ms));
}

uint32_t DaxVos_remaining(uint64_t deadline) {
    uint64_t now = DaxVos_now();
    if (now >= deadline) return 0;
    uint64_t left = deadline - now;
    return left > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(left);
}
