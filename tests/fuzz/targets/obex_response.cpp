// The OBEX client (with the family's requests over it) fed a server's byte
// stream through a scripted link: every call ends with 0, a count or one of
// the client's codes, within the receive time-out of each packet it waits
// for; a GET never gives more body bytes than the link carried nor more
// than asked; no call leaves a request open after it failed, nor a session
// that is still trusted after an answer that did not come or did not parse.
// Input: one byte choosing the sizes, the connect flag and the calls after
// the CONNECT, one the piece sizes, then the bytes the server sends.
#include <cstring>
#include <string>

#include "fuzz_target.h"
#include "hubkit/dax_sock.h"
#include "hubkit/dax_vos.h"
#include "hubkit/hk_result.h"
#include "hubkit/mem_buf.h"
#include "hubkit/obx_clt.h"
#include "hubkit/sk_buf.h"
#include "velo_obxclt.h"
#include "virtual_clock.h"

namespace {

constexpr int kTimeout = 3000;

// A link that takes every request and hands out the script in pieces; its
// end is silence (each recv waits its time-out) or, when closeAtEnd, a
// closed link.
struct ObexLink {
    Sock sock{};
    const uint8_t *data = nullptr;
    size_t len = 0, pos = 0;
    unsigned pieces = 0;
    bool closeAtEnd = false;
    int timeout = kTimeout;
    int steps = 0;
    int silences = 0;  // receives that waited out their time-out

    static ObexLink *of(Sock *s) { return static_cast<ObexLink *>(s->obj); }
    static void destroy(Sock *) {}
    static int connect(Sock *, int, int, int) { return 0; }
    static int disconnect(Sock *, int, int) { return 0; }
    static int send(Sock *, const void *, int len, int) { return len; }
    static int recv(Sock *s, void *buf, int max, int) {
        ObexLink *l = of(s);
        ++l->steps;
        if (l->pos >= l->len) {
            if (l->closeAtEnd) return 0;
            ++l->silences;
            DaxVos_delay(l->timeout);
            return HK_ERR_TIMEOUT;
        }
        DaxVos_delay(static_cast<int>((l->pieces >> (l->steps % 4 * 2)) & 3) * 100);
        size_t n = 1 + ((l->pieces >> (l->steps % 5)) & 0x7F);
        if (n > static_cast<size_t>(max)) n = static_cast<size_t>(max);
        if (n > l->len - l->pos) n = l->len - l->pos;
        std::memcpy(buf, l->data + l->pos, n);
        l->pos += n;
        return static_cast<int>(n);
    }
    static int getsockopt(Sock *s, int level, int opt, int *value, int) {
        if (level != SOCK_SOL || opt != SOCK_OPT_RX_TIMEOUT || !value) return HK_ERR_UNKNOWN_OPTION;
        *value = of(s)->timeout;
        return 0;
    }
    static int rxTimeout(Sock *s, int ms, int set) {
        int prev = of(s)->timeout;
        if (set) of(s)->timeout = ms;
        return prev;
    }
    ObexLink() {
        sock.obj = this;
        sock.destroy = &ObexLink::destroy;
        sock.connect = &ObexLink::connect;
        sock.disconnect = &ObexLink::disconnect;
        sock.send = &ObexLink::send;
        sock.recv = &ObexLink::recv;
        sock.getsockopt = &ObexLink::getsockopt;
        static const int reg = DaxSock_registerTransport(&ObexLink::destroy, &ObexLink::rxTimeout);
        (void)reg;
    }
};

bool clientCode(int r) {
    switch (r) {
    case HK_ERR_NOT_CONNECTED:
    case HK_ERR_OBEX_FAILED:
    case HK_ERR_TIMEOUT:
    case HK_ERR_OBEX_GONE:
    case HK_ERR_WRONG_STATE:
    case HK_ERR_NOT_FOUND:
    case HK_ERR_FAILED:
    case HK_ERR_OBEX_UNAUTHORIZED:
    case HK_ERR_OBEX_SERVER:
    case HK_ERR_OBEX_CONFLICT:
    case HK_ERR_OBEX_DB_FULL:
    case HK_ERR_LINK_CLOSED:
    case HK_ERR_MALFORMED: return true;
    default: return r >= 0;
    }
}

const char kTarget[] = "IRMC-SYNC";

}  // namespace

QT_FUZZ_TARGET(obex_response) {
    if (size < 2 || size > 16384) return 0;
    static qt_test::VirtualClock clock;
    clock.clearSleeps();
    ObexLink link;
    link.data = data + 2;
    link.len = size - 2;
    link.pieces = data[1] * 0x01010101u;
    link.closeAtEnd = (data[0] & 0x80) != 0;
    const int rxSize = (data[0] & 1) ? 255 : 2048;
    const int connFlag = (data[0] >> 1) & 1;
    ObxClt *c = ObxClt_new(&link.sock, rxSize, 255);
    SkBuf *target = SkBuf_new(64);
    QT_FUZZ_CHECK("obex_response", c && target, "no memory");
    ObxHdrList_put(target, OBX_HDR_TARGET, kTarget, static_cast<int>(sizeof kTarget - 1));

    MemBuf *body = MemBuf_new(64, 0);
    MemBuf_ctrlDoubleExpand(body, 1);
    uint8_t chunk[300];
    for (int step = 0; step < 8 && link.steps < 100000; ++step) {
        // An unconnected client connects again first.
        const int which = step == 0 || !ObxClt_isConn(c) ? 0 : ((data[0] >> 2) + step * 5) % 11;
        const size_t pos0 = link.pos;
        const int silences0 = link.silences;
        const uint64_t t0 = clock.now();
        int r = 0;
        bool request = true;  // a whole request: never left open on failure
        switch (which) {
        case 0: r = ObxClt_connExt(c, 0, target, connFlag); break;
        case 1: {
            MemBuf_clear(body);
            r = ObxClt_get(c, "x-obex/folder-listing", nullptr, MemBuf_file(body));
            if (r >= 0)
                QT_FUZZ_CHECK("obex_response", static_cast<size_t>(MemBuf_len(body)) <= link.pos - pos0,
                              "body of " + std::to_string(MemBuf_len(body)) + " bytes");
            break;
        }
        case 2: {
            r = ObxClt_getBeg(c, nullptr, "telecom/pb.vcf");
            size_t got = 0;
            for (int i = 0; r >= 0 && i < 64; ++i) {
                std::memset(chunk, 0x5A, sizeof chunk);
                r = ObxClt_getData(c, chunk, 256);
                if (r <= 0) break;
                QT_FUZZ_CHECK("obex_response", r <= 256, "getData gave " + std::to_string(r));
                QT_FUZZ_CHECK("obex_response", chunk[256] == 0x5A, "wrote past the buffer");
                got += static_cast<size_t>(r);
            }
            QT_FUZZ_CHECK("obex_response", got <= link.pos - pos0, "body of " + std::to_string(got) + " bytes");
            if (r > 0) r = ObxClt_abandon(c);
            break;
        }
        case 3: r = ObxClt_setPath(c, OBX_SETPATH_NO_CREATE, "User Data"); break;
        case 4: r = ObxClt_setPath(c, OBX_SETPATH_BACKUP | OBX_SETPATH_NO_CREATE, nullptr); break;
        case 5: {
            r = ObxClt_putBeg(c, nullptr, "a.txt", 600);
            std::memset(chunk, 'x', sizeof chunk);
            if (r >= 0) r = ObxClt_putData(c, chunk, 300);
            if (r >= 0) r = ObxClt_putData(c, chunk, 300);
            if (r >= 0) r = ObxClt_putEnd(c);
            else ObxClt_abandon(c);
            break;
        }
        case 6: {
            r = ObxClt_txReqBeg(c, OBX_OP_GET);
            if (r >= 0) r = ObxClt_txReqHdr(c, OBX_HDR_TYPE, "x-irmc/info.log", 16);
            if (r >= 0) r = ObxClt_txReqEnd(c);
            const uint8_t *value = nullptr;
            int len = 0;
            for (int i = 0; r > 0 || (r == 0 && i == 0); ++i) {
                if (i >= 200) break;
                r = ObxClt_rxRspHdr(c, &value, &len);
                if (r > 0) QT_FUZZ_CHECK("obex_response", len >= 0 && len <= rxSize, std::to_string(len));
            }
            if (r > 0) ObxClt_endRequest(c);
            break;
        }
        case 7: r = ObxClt_abort(c, nullptr); request = false; break;
        case 8: r = ObxClt_disc(c, nullptr); break;
        case 9: {  // the family's GET: continuation packets without Connection-Id
            MemBuf_clear(body);
            r = VeloObxClt_get(c, "x-obex/folder-listing", nullptr, body);
            if (r >= 0)
                QT_FUZZ_CHECK("obex_response", static_cast<size_t>(MemBuf_len(body)) <= link.pos - pos0,
                              "body of " + std::to_string(MemBuf_len(body)) + " bytes");
            break;
        }
        default: {  // the family's PUT, packed to the last byte of each packet
            MemBuf *src = MemBuf_new(700, 0);
            AbsFile *f = MemBuf_file(src);
            std::memset(chunk, 'y', sizeof chunk);
            f->write(f, chunk, 300);
            f->write(f, chunk, 300);
            f->seek(f, 0, ABSFILE_SEEK_SET);
            r = VeloObxClt_put(c, nullptr, "b.txt", f);
            MemBuf_delete(src);
            break;
        }
        }
        const uint64_t spent = clock.now() - t0;
        // Each packet waited for gets the time-out plus one piece's pause; a
        // renewal of the session (reconnect, CONNECT) waits for one more
        // packet, and a drain of what is pending one more time-out.
        const uint64_t packets = (link.pos - pos0) / 3 + 4;
        QT_FUZZ_CHECK("obex_response", spent <= packets * (kTimeout + 400),
                      "call " + std::to_string(which) + " took " + std::to_string(spent) + " ms");
        QT_FUZZ_CHECK("obex_response", clientCode(r), "call " + std::to_string(which) + ": " + std::to_string(r));
        if (r < 0 && request)
            QT_FUZZ_CHECK("obex_response", ObxClt_state(c) != OBXCLT_REQ_OPEN,
                          "call " + std::to_string(which) + " left its request open");
        // An answer that did not come or did not parse leaves a session
        // that no later request may trust: it is broken (or closed).
        const bool unanswered = r == HK_ERR_TIMEOUT && link.silences > silences0;
        if (which != 0 && (r == HK_ERR_MALFORMED || unanswered))
            QT_FUZZ_CHECK("obex_response", ObxClt_isBroken(c) || !ObxClt_isConn(c),
                          "call " + std::to_string(which) + " left a trusted session after " + std::to_string(r));
        if (r == HK_ERR_LINK_CLOSED) break;
    }
    MemBuf_delete(body);
    SkBuf_delete(target);
    ObxClt_delete(c);
    return 0;
}
