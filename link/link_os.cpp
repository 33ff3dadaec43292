// Selection of the operating-system table, and the rules that answer its
// questions from Windows facts.
#include "link_os.h"

#include <atomic>

namespace {
std::atomic<const LinkOs *> g_os{nullptr};

const char kStackKey1[] =
    "System\\CurrentControlSet\\Services\\Class\\{95C7A0A0-3094-11D7-A202-00508B9D7D5A}";
const char kStackKey2[] =
    "System\\CurrentControlSet\\Control\\Class\\{95C7A0A0-3094-11D7-A202-00508B9D7D5A}";
}  // namespace

const LinkOs *LinkOs_get() {
    const LinkOs *os = g_os.load();
    return os ? os : LinkOs_system();
}

void LinkOs_set(const LinkOs *os) { g_os.store(os); }

LinkIrdaSetup LinkOs_irdaSetupOfWindows(int major) {
    return major < 5 ? LINK_IRDA_COM4 : LINK_IRDA_SOCKETS;
}

int LinkOs_widcommInRegistry(int (*keyExists)(const char *path)) {
    return keyExists(kStackKey1) || keyExists(kStackKey2) ? 1 : 0;
}
