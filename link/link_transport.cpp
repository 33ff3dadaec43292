// The base library's transports for the phone link.
#include "link_transport.h"

#include <atomic>

#include "hubkit/dax232.h"
#include "hubkit/dax_irda.h"

namespace {

const int kBufSize = 2048;

Sock *newSerial(void *, int port, int baud) {
    Dax232 *t = Dax232_new(port, baud, kBufSize, kBufSize);
    return t ? Dax232_toSock(t) : nullptr;
}

Sock *newIrda(void *, int baud) {
    DaxIrda *t = DaxIrda_new(baud, kBufSize, kBufSize);
    if (!t) return nullptr;
    // One discovery round per connect: the caller decides about repeats.
    DaxIrda_setRetryDiscovery(t, 0);
    return DaxIrda_toSock(t);
}

const LinkTransports kHubkit = {newSerial, newIrda, nullptr};
std::atomic<const LinkTransports *> g_transports{nullptr};

}  // namespace

const LinkTransports *LinkTransports_get() {
    const LinkTransports *t = g_transports.load();
    return t ? t : &kHubkit;
}

void LinkTransports_set(const LinkTransports *t) { g_transports.store(t); }
