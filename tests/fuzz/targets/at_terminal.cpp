// The AT terminal fed a byte stream through a scripted link: every call
// ends with one of its codes, within its deadline plus one transport step,
// with its outputs terminated, whatever the bytes and however the link cuts
// them. Input: one byte choosing the calls, one the piece sizes, then the
// bytes the phone sends.
#include <cstring>
#include <string>

#include "fuzz_target.h"
#include "hubkit/at_te.h"
#include "hubkit/dax_sock.h"
#include "hubkit/dax_vos.h"
#include "virtual_clock.h"

namespace {

// A link that hands out the script in pieces of the sizes given and then
// stays silent (or closes); each recv of silence waits its time-out.
struct ScriptLink {
    Sock sock{};
    const uint8_t *data = nullptr;
    size_t len = 0, pos = 0;
    unsigned pieces = 0;
    bool closeAtEnd = false;
    int timeout = 3000;
    int steps = 0;

    static ScriptLink *of(Sock *s) { return static_cast<ScriptLink *>(s->obj); }
    static void destroy(Sock *) {}
    static int send(Sock *, const void *, int len, int) { return len; }
    static int recv(Sock *s, void *buf, int max, int) {
        ScriptLink *l = of(s);
        ++l->steps;
        if (l->pos >= l->len) {
            if (l->closeAtEnd) return 0;
            DaxVos_delay(l->timeout);
            return -12;
        }
        // A pause of 0 to 3 x 100 ms before each piece (a slow phone).
        DaxVos_delay(static_cast<int>((l->pieces >> (l->steps % 4 * 2)) & 3) * 100);
        size_t n = 1 + ((l->pieces >> (l->steps % 5)) & 0x3F);
        if (n > static_cast<size_t>(max)) n = static_cast<size_t>(max);
        if (n > l->len - l->pos) n = l->len - l->pos;
        std::memcpy(buf, l->data + l->pos, n);
        l->pos += n;
        return static_cast<int>(n);
    }
    static int rxTimeout(Sock *s, int ms, int set) {
        int prev = of(s)->timeout;
        if (set) of(s)->timeout = ms;
        return prev;
    }
    ScriptLink() {
        sock.obj = this;
        sock.destroy = &ScriptLink::destroy;
        sock.send = &ScriptLink::send;
        sock.recv = &ScriptLink::recv;
        DaxSock_registerTransport(&ScriptLink::destroy, &ScriptLink::rxTimeout);
    }
};

struct Nested {
    AtTe *at;
    int calls = 0;
};

// An unsolicited handler that reads the line after its own, as the SMS
// transport does after "+CMT:".
int readsOn(void *ctx, const char *) {
    Nested *n = static_cast<Nested *>(ctx);
    ++n->calls;
    char line[64];
    AtTe_recvFrmLine(n->at, nullptr, line, sizeof line, nullptr, 0, nullptr);
    return 0;
}

int plain(void *ctx, const char *) {
    ++static_cast<Nested *>(ctx)->calls;
    return 0;
}

bool lineCode(int r) { return r == AT_LINE_DATA || r == AT_LINE_FINAL || r == -9 || r == -12 || r == -71; }
bool commandCode(int r) { return r >= 0 || r == -9 || r == -12 || r == -71 || r == -92; }

}  // namespace

QT_FUZZ_TARGET(at_terminal) {
    if (size < 2 || size > 8192) return 0;
    static qt_test::VirtualClock clock;
    clock.clearSleeps();  // the record of pauses would only grow
    ScriptLink link;
    link.data = data + 2;
    link.len = size - 2;
    link.pieces = data[1] * 0x01010101u;
    link.closeAtEnd = (data[0] & 0x80) != 0;
    AtTe *at = AtTe_new(&link.sock);
    Nested ctx{at};
    AtTe_regCeEventHandle(at, "+CMT:", &ctx, &readsOn);
    AtTe_regCeEventHandle(at, "RING", &ctx, &plain);
    AtTe_regCeEventHandle(at, "+CREG", &ctx, &plain);
    const int timeout = 1000 + (data[0] & 3) * 1000;
    AtTe_setRxTimeout(at, timeout);
    // The longest a call may take: its deadline, the pauses of one piece and
    // one recv that cannot be shortened (none here), for each of its waits.
    char buf[128];
    for (int step = 0; step < 6 && link.steps < 100000; ++step) {
        const int which = (data[0] >> 2 ^ step * 7) % 10;
        std::memset(buf, 0x5A, sizeof buf);
        const uint64_t t0 = clock.now();
        uint64_t limit = static_cast<uint64_t>(timeout) + 300;
        int r = 0;
        bool line = false;
        switch (which) {
        case 0: r = AtTe_setAny(at, "+CFUN=1", "+CME", nullptr); break;
        case 1: r = AtTe_getAny(at, "+CGMI", "+CGMI:", "+CME", buf, 100, nullptr); break;
        case 2: r = AtTe_getAnyWordExt(at, "+CGSN", AT_FLAG_PREFIX_OPTIONAL, "+CGSN:", "+CME", buf, 100, nullptr); break;
        case 3: r = AtTe_recvRsp(at, "+CMS", buf, 100, nullptr, nullptr); break;
        case 4:
            r = AtTe_recvFrmLine(at, "+CMS", buf, 100, nullptr, step & 1, nullptr);
            line = true;
            break;
        case 5: r = AtTe_waitUntil(at, "> ", "+CMS", nullptr); break;
        case 6: r = AtTe_recvUntil(at, "OK", buf, 100); break;
        case 7: r = AtTe_recvBin(at, buf, 100); break;
        case 8: r = AtTe_clearRx(at); break;
        default:
            r = AtTe_testLink(at, 1000, 2);
            limit = 2 * (1000 + 300);
            break;
        }
        const uint64_t spent = clock.now() - t0;
        // A handler's own read takes one more wait.
        const uint64_t allowed = limit * static_cast<uint64_t>(1 + ctx.calls);
        QT_FUZZ_CHECK("at_terminal", spent <= allowed,
                      "call " + std::to_string(which) + " took " + std::to_string(spent) + " ms");
        ctx.calls = 0;
        if (line) QT_FUZZ_CHECK("at_terminal", lineCode(r), std::to_string(r));
        else QT_FUZZ_CHECK("at_terminal", commandCode(r), "call " + std::to_string(which) + ": " + std::to_string(r));
        QT_FUZZ_CHECK("at_terminal", std::memchr(buf, 0, 101) != nullptr || which == 7 || which == 0 ||
                                         which == 5 || which >= 8,
                      "buffer not terminated");
        QT_FUZZ_CHECK("at_terminal", buf[100] == 0x5A, "wrote past the buffer");
        if (r == -71) break;
    }
    AtTe_delete(at);
    return 0;
}
