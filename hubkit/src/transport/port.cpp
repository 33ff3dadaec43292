// Sock table and settings shared by the serial, IrDA and TinyTP transports.
#include "transport/port.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "hubkit/hk_thread.h"

#include "hubkit/dax232.h"
#include "hubkit/dax_sock.h"
#include "hubkit/dax_vos.h"
#include "hubkit/hk_result.h"
#include "hubkit/stdout.h"
#include "os/os.h"

namespace {

constexpr int kDefaultRxTimeout = 3000;
constexpr int kMaxRxTimeout = 60000;
constexpr int kMaxPort = 255;
constexpr int kPathSize = 256;

hk::Mutex g_lock;
DaxSockFactory g_factory = nullptr;
void *g_factoryCtx = nullptr;
char g_portPath[kMaxPort + 1][kPathSize];

DaxPort *portOf(Sock *s) { return s ? static_cast<DaxPort *>(s->obj) : nullptr; }

void closeLink(DaxPort *p) {
    if (p->serial) hk::os::serialClose(p->serial);
    if (p->irda) hk::os::irdaClose(p->irda);
    p->serial = nullptr;
    p->irda = nullptr;
    p->connected = 0;
}

void portPath(int port, char *out, int size) {
    {
        std::lock_guard<hk::Mutex> g(g_lock);
        if (port >= 1 && port <= kMaxPort && g_portPath[port][0]) {
            std::strncpy(out, g_portPath[port], static_cast<size_t>(size) - 1);
            out[size - 1] = '\0';
            return;
        }
    }
    char name[32];
    std::snprintf(name, sizeof name, "HUBKIT_COM%d", port);
    const char *v = hk::os::getSetting(name);
    if (v && *v && std::strlen(v) < static_cast<size_t>(size)) {
        std::strcpy(out, v);
        return;
    }
    hk::os::serialDefaultPath(port, out, size);
}

void sDestroy(Sock *s) { DaxPort_free(portOf(s)); }

int sW3(Sock *) { return 0; }

int sConnect(Sock *s, int a, int b, int c) {
    DaxPort *p = portOf(s);
    if (!p) return HK_ERR_BAD_ARG;
    if (p->substitute) return p->substitute->connect(p->substitute, a, b, c);
    if (p->connected) return 0;
    int r;
    switch (p->kind) {
    case DAX_KIND_SERIAL: {
        char path[kPathSize];
        portPath(p->port, path, sizeof path);
        r = hk::os::serialOpen(path, p->baud, p->rxTimeout, &p->serial);
        if (r < 0) Stdout_printf("Dax232: cannot open %s (%d)\n", path, r);
        break;
    }
    case DAX_KIND_IRDA:
        r = hk::os::irdaOpen("IrDA:IrCOMM", 0, p->option ? 3 : 1, &p->irda);
        break;
    default:
        r = hk::os::irdaOpen(p->className, static_cast<uint32_t>(p->port), 1, &p->irda);
        break;
    }
    if (r < 0) return r;
    p->connected = 1;
    return 0;
}

int sDisconnect(Sock *s, int a, int b) {
    DaxPort *p = portOf(s);
    if (!p) return HK_ERR_BAD_ARG;
    if (p->substitute) return p->substitute->disconnect(p->substitute, a, b);
    closeLink(p);
    return 0;
}

int sSend(Sock *s, const void *buf, int len, int flags) {
    DaxPort *p = portOf(s);
    if (!p || len < 0 || (!buf && len > 0)) return HK_ERR_TIMEOUT;
    if (p->substitute) return p->substitute->send(p->substitute, buf, len, flags);
    if (!p->connected) return 0;
    if (len == 0) return 0;
    return p->serial ? hk::os::serialWrite(p->serial, buf, len)
                     : hk::os::irdaWrite(p->irda, buf, len);
}

int sRecv(Sock *s, void *buf, int max, int flags) {
    DaxPort *p = portOf(s);
    if (!p || !buf || max <= 0) return HK_ERR_TIMEOUT;
    if (p->substitute) return p->substitute->recv(p->substitute, buf, max, flags);
    if (!p->connected) return 0;
    uint64_t deadline = DaxVos_now() + static_cast<uint64_t>(p->rxTimeout);
    int r = p->serial ? hk::os::serialRead(p->serial, buf, max, deadline)
                      : hk::os::irdaRead(p->irda, buf, max, deadline);
    if (r > 0 && p->traceRx) Stdout_dump(buf, r);
    return r;
}

int sGetOpt(Sock *s, int level, int opt, int *value, int len) {
    DaxPort *p = portOf(s);
    if (!p) return HK_ERR_BAD_ARG;
    if (p->substitute) return p->substitute->getsockopt(p->substitute, level, opt, value, len);
    if (!value || len < 4) return HK_ERR_BAD_ARG;
    if (level != SOCK_SOL) return HK_ERR_UNKNOWN_OPTION;
    switch (opt) {
    case SOCK_OPT_TRACE_RX: *value = p->traceRx; return 0;
    case SOCK_OPT_IGNORED: *value = 0; return 0;
    case SOCK_OPT_RX_TIMEOUT: *value = p->rxTimeout; return 0;
    default: return HK_ERR_UNKNOWN_OPTION;
    }
}

int sSetOpt(Sock *s, int level, int opt, int *value, int len) {
    DaxPort *p = portOf(s);
    if (!p) return HK_ERR_BAD_ARG;
    if (p->substitute) return p->substitute->setsockopt(p->substitute, level, opt, value, len);
    if (!value || len < 4) return HK_ERR_BAD_ARG;
    if (level != SOCK_SOL) return HK_ERR_UNKNOWN_OPTION;
    switch (opt) {
    case SOCK_OPT_TRACE_RX: p->traceRx = *value ? 1 : 0; return 0;
    case SOCK_OPT_IGNORED: return 0;
    case SOCK_OPT_RX_TIMEOUT: {
        int v = *value < SOCK_MIN_RX_TIMEOUT ? SOCK_MIN_RX_TIMEOUT : *value;
        DaxPort_setRxTimeout(p, v);
        return 0;
    }
    default: return HK_ERR_UNKNOWN_OPTION;
    }
}

int sRxTimeoutFn(Sock *s, int ms, int set) {
    DaxPort *p = portOf(s);
    if (!p) return HK_ERR_UNKNOWN_OPTION;
    if (set) return DaxPort_setRxTimeout(p, ms);
    if (p->substitute) return DaxSock_getRxTimeout(p->substitute);
    return p->rxTimeout;
}

}  // namespace

DaxPort *DaxPort_make(int kind, int port, int baud, int rxBufSize, int txBufSize) {
    if (rxBufSize < 64 || txBufSize < 64 || baud < 0) return nullptr;
    if (kind == DAX_KIND_SERIAL && (port < 1 || port > kMaxPort)) return nullptr;
    DaxPort *p = static_cast<DaxPort *>(std::calloc(1, sizeof(DaxPort)));
    if (!p) return nullptr;
    p->sock.obj = p;
    p->sock.destroy = &sDestroy;
    p->sock.w3 = &sW3;
    p->sock.connect = &sConnect;
    p->sock.disconnect = &sDisconnect;
    p->sock.send = &sSend;
    p->sock.recv = &sRecv;
    p->sock.getsockopt = &sGetOpt;
    p->sock.setsockopt = &sSetOpt;
    p->kind = kind;
    p->rxTimeout = kDefaultRxTimeout;
    p->option = 1;
    p->port = port;
    p->baud = baud;
    p->rxBufSize = rxBufSize;
    p->txBufSize = txBufSize;
    std::strcpy(p->className, kind == DAX_KIND_IRDA ? "IrDA:IrCOMM" : "OBEX");
    DaxSock_registerTransport(&sDestroy, &sRxTimeoutFn);
    DaxSockFactory f;
    void *ctx;
    {
        std::lock_guard<hk::Mutex> g(g_lock);
        f = g_factory;
        ctx = g_factoryCtx;
    }
    if (f) p->substitute = f(ctx, kind, port, baud);
    return p;
}

void DaxPort_free(DaxPort *p) {
    if (!p) return;
    closeLink(p);
    if (p->substitute && p->substitute->destroy) p->substitute->destroy(p->substitute);
    std::free(p);
}

int DaxPort_setRxTimeout(DaxPort *p, int ms) {
    if (!p) return HK_ERR_BAD_ARG;
    if (ms < 0 || ms > kMaxRxTimeout) ms = kMaxRxTimeout;
    if (p->substitute) {
        int prev = DaxSock_setRxTimeout(p->substitute, ms);
        if (prev != HK_ERR_UNKNOWN_OPTION) return prev;
    }
    int prev = p->rxTimeout;
    p->rxTimeout = ms;
    if (p->serial) hk::os::serialSetRxTimeout(p->serial, ms);
    return prev;
}

extern "C" {

void DaxSock_setFactory(DaxSockFactory fn, void *ctx) {
    std::lock_guard<hk::Mutex> g(g_lock);
    g_factory = fn;
    g_factoryCtx = ctx;
}

int Dax232_mapPort(int port, const char *path) {
    if (port < 1 || port > kMaxPort) return HK_ERR_BAD_ARG;
    if (path && std::strlen(path) >= kPathSize) return HK_ERR_BAD_ARG;
    std::lock_guard<hk::Mutex> g(g_lock);
    if (path) std::strcpy(g_portPath[port], path);
    else g_portPath[port][0] = '\0';
    return 0;
}

}  // extern "C"
