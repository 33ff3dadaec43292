// Selection of the operating-system table.
#include "link_os.h"

#include <atomic>

namespace {
std::atomic<const LinkOs *> g_os{nullptr};
}

const LinkOs *LinkOs_get() {
    const LinkOs *os = g_os.load();
    return os ? os : LinkOs_system();
}

void LinkOs_set(const LinkOs *os) { g_os.store(os); }
