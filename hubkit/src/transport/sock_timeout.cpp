// Direct receive time-out of the transports behind a Sock.
#include "hubkit/dax_sock.h"
#include "hubkit/hk_result.h"

#include <mutex>

#include "hubkit/hk_thread.h"

namespace {

struct Entry {
    void (*destroy)(Sock *);
    DaxSockRxTimeoutFn fn;
};

constexpr int kMax = 8;
hk::Mutex g_lock;
Entry g_table[kMax];

DaxSockRxTimeoutFn find(Sock *sock) {
    std::lock_guard<hk::Mutex> g(g_lock);
    for (const Entry &e : g_table)
        if (e.destroy && e.destroy == sock->destroy) return e.fn;
    return nullptr;
}

}  // namespace

extern "C" {

int DaxSock_registerTransport(void (*destroyFn)(Sock *), DaxSockRxTimeoutFn fn) {
    if (!destroyFn || !fn) return HK_ERR_BAD_ARG;
    std::lock_guard<hk::Mutex> g(g_lock);
    for (Entry &e : g_table) {
        if (e.destroy == destroyFn) {
            e.fn = fn;
            return 0;
        }
    }
    for (Entry &e : g_table) {
        if (!e.destroy) {
            e.destroy = destroyFn;
            e.fn = fn;
            return 0;
        }
    }
    return HK_ERR_NO_MEMORY;
}

int DaxSock_setRxTimeout(Sock *sock, int ms) {
    if (!sock) return HK_ERR_BAD_ARG;
    DaxSockRxTimeoutFn fn = find(sock);
    if (!fn) return HK_ERR_UNKNOWN_OPTION;
    if (ms < 0 || ms > 60000) ms = 60000;
    return fn(sock, ms, 1);
}

int DaxSock_getRxTimeout(Sock *sock) {
    if (!sock) return HK_ERR_BAD_ARG;
    DaxSockRxTimeoutFn fn = find(sock);
    if (!fn) return HK_ERR_UNKNOWN_OPTION;
    return fn(sock, 0, 0);
}

int DaxSock_recvWithin(Sock *sock, void *buf, int max, int ms) {
    if (!sock || !sock->recv) return HK_ERR_TIMEOUT;
    if (ms < 0) ms = 0;
    DaxSockRxTimeoutFn fn = find(sock);
    const int own = fn ? fn(sock, 0, 0) : HK_ERR_UNKNOWN_OPTION;
    if (own <= ms) return sock->recv(sock, buf, max, 0);
    fn(sock, ms, 1);
    int r = sock->recv(sock, buf, max, 0);
    fn(sock, own, 1);
    return r;
}

}  // extern "C"
