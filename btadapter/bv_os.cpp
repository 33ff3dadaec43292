#include <atomic>

#include "bv_os.h"

namespace {
std::atomic<const BvOs *> g_os{nullptr};
}

const BvOs *BvOs_get() {
    const BvOs *os = g_os.load();
    return os ? os : BvOs_system();
}

void BvOs_set(const BvOs *os) { g_os.store(os); }
