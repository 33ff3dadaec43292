// Common part of the link clients.
#include "linkclt/abs_clt.h"
#include "hubkit/hk_result.h"

#include <cstdlib>
#include <cstring>

#include "hubkit/dax_sock.h"
#include "hubkit/dax_vos.h"
#include "hubkit/stdout.h"

namespace {

constexpr int kFirstWaitMs = 1000;
constexpr int kConnectRetryPauseMs = 1000;
constexpr int kDisconnectPauseMs = 2000;
constexpr int kMaxConnectFailures = 10;  // the eleventh failure ends it
constexpr int kMaxTestRounds = 10;
constexpr int kTestTimeoutMs = 1000;
constexpr int kWaitShortening = 900;     // pause after a failed test: wait - 900
constexpr int kMaxRxTimeout = 60000;

}  // namespace

AbsClt::AbsClt(KivoConn *c) : conn(c), sock(c ? c->sock : nullptr) {}

AbsClt::~AbsClt() {
    std::free(scratchBuf);
    std::free(respBuf);
}

bool AbsClt::allocBuffers(int scratchBytes, int respBytes) {
    if (scratchBytes > 0) {
        scratchBuf = static_cast<char *>(std::calloc(1, static_cast<size_t>(scratchBytes)));
        if (!scratchBuf) return false;
        scratchSize = scratchBytes;
    }
    if (respBytes > 0) {
        respBuf = static_cast<char *>(std::calloc(1, static_cast<size_t>(respBytes)));
        if (!respBuf) return false;
        respSize = respBytes;
    }
    return true;
}

int AbsClt::setMode(int m) {
    const int prev = curMode;
    if (m != ABS_CLT_MODE_QUERY) curMode = m;
    return prev;
}

void AbsClt::clearBuffers() {
    if (scratchBuf) std::memset(scratchBuf, 0, static_cast<size_t>(scratchSize));
    if (respBuf) std::memset(respBuf, 0, static_cast<size_t>(respSize));
}

void AbsClt::reserved2() {}

void AbsClt::setLinkType(int t) { linkType = t; }

int AbsClt::getLinkType() { return linkType; }

int AbsClt::setRxTimeout(int ms, int *previous) {
    if (ms > kMaxRxTimeout || ms < 0) ms = kMaxRxTimeout;
    if (!sock || !sock->getsockopt || !sock->setsockopt) return HK_ERR_BAD_ARG;
    int prev = 0;
    int r = sock->getsockopt(sock, SOCK_SOL, SOCK_OPT_RX_TIMEOUT, &prev, 4);
    if (r < 0) return r;
    bool direct = false;
    if (linkType == ABS_CLT_LINK_AT || linkType == ABS_CLT_LINK_OBEX) {
        // Straight on the transport behind the Sock, below the option's
        // floor of 3000 ms. A transport without that setting (the Bluetooth
        // adapter) keeps the option's floor.
        direct = DaxSock_setRxTimeout(sock, ms) >= 0;
    }
    if (!direct) {
        int v = ms;
        r = sock->setsockopt(sock, SOCK_SOL, SOCK_OPT_RX_TIMEOUT, &v, 4);
        if (r < 0) return r;
    }
    if (previous) *previous = prev;
    return prev;
}

void AbsClt::setSocket(Sock *s) { sock = s; }

Sock *AbsClt::getSocket() { return sock; }

int AbsClt::connect() {
    if (!sock || !sock->connect) return HK_ERR_BAD_ARG;
    int wait = kFirstWaitMs;
    int failures = 0;
    for (int rounds = 0;;) {
        while (sock->connect(sock, 0, 0, 0) < 0) {
            ++failures;
            Stdout_printf("\nsock->connect error count = %d\n\n", failures);
            DaxVos_delay(kConnectRetryPauseMs);
            disconnect();
            if (failures > kMaxConnectFailures) {
                Stdout_printf("\nError end of absclt->connect()\n");
                return ABS_CLT_ERR_NO_TRANSPORT;
            }
        }
        Stdout_printf("\nsock->connect OK\n");
        DaxVos_delay(wait);
        if (testLink(kTestTimeoutMs, 1) >= 0) {
            Stdout_printf("testLink OK\n");
            break;
        }
        Stdout_printf("testLink Error\n");
        disconnect();
        DaxVos_delay(wait - kWaitShortening);
        wait = wait * 12 / 10;  // times 1.2, cut to whole milliseconds
        if (++rounds >= kMaxTestRounds) {
            Stdout_printf("\n error end of connect\n");
            return ABS_CLT_ERR_NO_ANSWER;
        }
    }
    Stdout_printf("\n good end of connect\n");
    return 0;
}

int AbsClt::disconnect() {
    int r = (sock && sock->disconnect) ? sock->disconnect(sock, 0, 0) : HK_ERR_BAD_ARG;
    DaxVos_delay(kDisconnectPauseMs);
    return r;
}

KivoConn *AbsClt::getConn() { return conn; }
