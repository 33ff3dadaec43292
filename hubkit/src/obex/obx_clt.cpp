// OBEX client exchanges: CONNECT, DISCONNECT, SETPATH, GET, PUT, ABORT and
// request packets built header by header.
#include "hubkit/obx_clt.h"

#include <cstring>
#include <new>
#include <vector>

#include "hubkit/byte_order.h"
#include "hubkit/cs_util.h"
#include "hubkit/dax_sock.h"
#include "hubkit/dax_vos.h"
#include "hubkit/hk_result.h"
#include "hubkit/stdout.h"
#include "obex/obx_clt_state.h"

namespace {

constexpr int kHead = 3;          // opcode or code, 2-byte length
constexpr int kConnHead = 7;      // CONNECT: head, version, flags, size
constexpr int kConnIdSize = 5;
constexpr int kDefaultRxTimeout = 3000;
constexpr int kPutPiece = 4096;
constexpr int kQuietMs = 100;     // silence that ends the dropping of stray bytes

int clampSize(int size) {
    if (size <= 0 || size > OBX_MAX_PACKET) return OBX_MAX_PACKET;
    return size < OBX_MIN_PACKET ? OBX_MIN_PACKET : size;
}

void dropRequest(ObxClt *c) {
    SkBuf_delete(c->reqPkt);
    c->reqPkt = nullptr;
    c->lastHdr = -1;
    c->bodyStarted = 0;
    c->bodyEnded = 0;
    c->putNoBody = 0;
    c->pktSent = 0;
    c->laterAsFirst = 0;
}

void dropGetBody(ObxClt *c) {
    MemBuf_delete(c->getBody);
    c->getBody = nullptr;
}

// Back to the unconnected client: no Connection-Id, sends of 255 bytes.
void resetClient(ObxClt *c) {
    dropRequest(c);
    dropGetBody(c);
    SkBuf_delete(c->connIdHdr);
    c->connIdHdr = nullptr;
    SkBuf_reset(c->rspPkt);
    c->rspCode = 0;
    c->rspPos = 0;
    c->reqOpcode = 0;
    c->leftOpen = 0;
    c->txSize = c->txMax < OBX_MIN_PACKET ? c->txMax : OBX_MIN_PACKET;
    c->state = OBXCLT_DOWN;
}

// The session cannot be trusted after a failed exchange (time-out, failed
// send, malformed answer): the operation is over on this side, and the
// next use renews the session. A closed link has reset the client already.
void markBroken(ObxClt *c, int rc) {
    if (rc == HK_ERR_LINK_CLOSED) return;
    if (!c->broken) Stdout_printf("ObxClt: session broken (%d)\n", rc);
    c->broken = 1;
    c->leftOpen = 0;  // the renewal ends whatever the server holds
    if (c->state != OBXCLT_DOWN) c->state = OBXCLT_IDLE;
    dropRequest(c);
    dropGetBody(c);
}

int rxTimeoutOf(Sock *s) {
    int ms = 0;
    if (s->getsockopt && s->getsockopt(s, SOCK_SOL, SOCK_OPT_RX_TIMEOUT, &ms, 4) == 0 && ms > 0) return ms;
    return kDefaultRxTimeout;
}

int sendBytes(ObxClt *c, const uint8_t *p, int n) {
    Sock *s = c->sock;
    while (n > 0) {
        int r = s->send ? s->send(s, p, n, 0) : HK_ERR_TIMEOUT;
        if (r < 0) return r;
        if (r == 0) {
            resetClient(c);
            return HK_ERR_LINK_CLOSED;
        }
        p += r;
        n -= r;
    }
    return 0;
}

// Reads `want` more bytes into the response packet before the deadline.
// Where the transport lets its receive time-out be set directly, a receive
// waits no longer than the time left; elsewhere the receive under way ends
// at the transport's own time-out.
int recvInto(ObxClt *c, int want, uint64_t deadline, int fullMs) {
    Sock *s = c->sock;
    while (want > 0) {
        uint8_t *at = c->rspPkt->tail;
        int left = static_cast<int>(DaxVos_remaining(deadline));
        if (left <= 0) return HK_ERR_TIMEOUT;
        int r = left < fullMs ? DaxSock_recvWithin(s, at, want, left)
                              : (s->recv ? s->recv(s, at, want, 0) : HK_ERR_TIMEOUT);
        if (r == 0) {
            resetClient(c);
            return HK_ERR_LINK_CLOSED;
        }
        if (r < 0) return r;
        if (r > want) r = want;
        SkBuf_put(c->rspPkt, r);
        want -= r;
        if (want > 0 && DaxVos_now() >= deadline) return HK_ERR_TIMEOUT;
    }
    return 0;
}

// Receives one response packet into rspPkt and keeps its code.
int recvPacket(ObxClt *c) {
    SkBuf_reset(c->rspPkt);
    c->rspPos = 0;
    int fullMs = rxTimeoutOf(c->sock);
    uint64_t deadline = DaxVos_now() + static_cast<uint64_t>(fullMs);
    int rc = recvInto(c, kHead, deadline, fullMs);
    if (rc < 0) return rc;
    int len = uint16_get(c->rspPkt->data + 1);
    if (len < kHead || len > c->rxSize) {
        Stdout_printf("ObxClt: fault err, len=%d, tailroom=%d\n", len, SkBuf_tailroom(c->rspPkt));
        Stdout_printf("ObxClt: mru=%d, mtu=%d\n", c->rxSize, c->txSize);
        Stdout_dump(c->rspPkt->data, c->rspPkt->len);
        return HK_ERR_MALFORMED;
    }
    rc = recvInto(c, len - kHead, deadline, fullMs);
    if (rc < 0) return rc;
    c->rspCode = c->rspPkt->data[0] & 0x7F;
    c->rspPos = kHead;
    return 0;
}

// Sends pkt (length and final bit written here) and reads the answer.
int exchange(ObxClt *c, SkBuf *pkt, bool final) {
    if (final) pkt->data[0] |= OBX_FINAL;
    uint16_put(pkt->data + 1, static_cast<uint16_t>(pkt->len));
    int rc = sendBytes(c, pkt->data, pkt->len);
    if (rc < 0) {
        markBroken(c, rc);
        return rc;
    }
    ++c->pktSent;
    rc = recvPacket(c);
    if (rc < 0) markBroken(c, rc);
    return rc;
}

// Whether the headers of the response packet, from the read position on,
// end exactly at the packet's end.
bool headersWellFormed(const ObxClt *c) {
    const SkBuf *r = c->rspPkt;
    for (int pos = c->rspPos; pos < r->len;) {
        int hi, len;
        const uint8_t *v = nullptr;
        int n = ObxHdr_parse(r->data + pos, r->len - pos, &hi, &v, &len);
        if (n < 0) return false;
        pos += n;
    }
    return true;
}

// Drops what the link delivers until it has been quiet for a while (at most
// one receive time-out in all): answers of a broken session.
void discardPending(ObxClt *c) {
    Sock *s = c->sock;
    const uint64_t until = DaxVos_now() + static_cast<uint64_t>(rxTimeoutOf(s));
    uint8_t buf[512];
    long dropped = 0;
    for (;;) {
        int left = static_cast<int>(DaxVos_remaining(until));
        if (left <= 0) break;
        int r = DaxSock_recvWithin(s, buf, static_cast<int>(sizeof buf), left < kQuietMs ? left : kQuietMs);
        if (r <= 0) break;
        dropped += r;
    }
    Stdout_printf("ObxClt: %ld stray bytes dropped\n", dropped);
}

// Ends everything the broken session had in flight: drops the pending
// bytes, then disconnects the transport and connects it again. The client
// is unconnected afterwards; on a failed connect it stays broken.
int cleanLink(ObxClt *c) {
    Stdout_printf("ObxClt: dropping the broken session\n");
    discardPending(c);
    Sock *s = c->sock;
    if (s->disconnect) s->disconnect(s, 0, 0);
    int rc = s->connect ? s->connect(s, 0, 0, 0) : 0;
    resetClient(c);
    if (rc < 0) {
        Stdout_printf("ObxClt: transport connect failed (%d)\n", rc);
        return rc;
    }
    c->broken = 0;
    return 0;
}

// A new request packet of the open request: the head, then the
// Connection-Id when it is the request's first packet. A later packet
// sized as if it kept the Connection-Id leaves its room unused.
int newRequestPacket(ObxClt *c) {
    const bool later = c->connIdHdr && c->pktSent > 0;
    const int size = later && c->laterAsFirst ? c->txSize - kConnIdSize : c->txSize;
    if (!c->reqPkt || c->reqPkt->end - c->reqPkt->head != size) {
        SkBuf_delete(c->reqPkt);
        c->reqPkt = SkBuf_new(size);
        if (!c->reqPkt) return HK_ERR_FAILED;
    }
    SkBuf_reset(c->reqPkt);
    uint8_t *p = SkBuf_put(c->reqPkt, kHead);
    p[0] = static_cast<uint8_t>(c->reqOpcode);
    p[1] = p[2] = 0;
    if (c->connIdHdr && !later) std::memcpy(SkBuf_put(c->reqPkt, kConnIdSize), c->connIdHdr->data, kConnIdSize);
    c->lastHdr = -1;
    return 0;
}

// A failure answer to a request packet ends the request.
int failRequest(ObxClt *c, int rc) {
    if (c->state != OBXCLT_DOWN) c->state = OBXCLT_IDLE;
    dropRequest(c);
    dropGetBody(c);
    return rc;
}

// Sends the filled packet as a non-final one; the server must answer
// Continue. Then begins the next packet.
int flushPacket(ObxClt *c) {
    int rc = exchange(c, c->reqPkt, false);
    if (rc < 0) return failRequest(c, rc);
    if (!headersWellFormed(c)) {
        markBroken(c, HK_ERR_MALFORMED);
        return failRequest(c, HK_ERR_MALFORMED);
    }
    if (c->rspCode == OBX_RSP_SUCCESS) {
        // The server took the request as ended before its final packet: a
        // malformed answer, after which the session cannot be trusted.
        markBroken(c, HK_ERR_MALFORMED);
        return failRequest(c, HK_ERR_MALFORMED);
    }
    if (c->rspCode != OBX_RSP_CONTINUE) {
        rc = ObxPkt_rspToErr(c->rspCode);
        failRequest(c, rc);
        // The request is over here, but the server has its earlier packets
        // and may take the next request for their continuation.
        c->leftOpen = 1;
        return rc;
    }
    return newRequestPacket(c);
}

int checkOpen(const ObxClt *c) {
    if (!c) return HK_ERR_BAD_ARG;
    if (c->state == OBXCLT_DOWN) return HK_ERR_NOT_CONNECTED;
    return c->state == OBXCLT_REQ_OPEN ? 0 : HK_ERR_WRONG_STATE;
}

// Body or End-of-Body bytes, packed to the last byte of each packet.
int addBody(ObxClt *c, int hi, const uint8_t *data, int len) {
    if (c->bodyEnded) return HK_ERR_WRONG_STATE;
    c->bodyStarted = 1;
    SkBuf *pkt = c->reqPkt;
    uint8_t *last = c->lastHdr >= 0 ? pkt->data + c->lastHdr : nullptr;
    bool lastIsBody = last && (*last == OBX_HDR_BODY);
    if (len == 0) {
        if (lastIsBody) {
            if (hi == OBX_HDR_END_OF_BODY) {
                *last = OBX_HDR_END_OF_BODY;
                c->bodyEnded = 1;
            }
            return 0;
        }
        if (SkBuf_tailroom(pkt) < kHead) {
            int rc = flushPacket(c);
            if (rc < 0) return rc;
            pkt = c->reqPkt;
        }
        c->lastHdr = pkt->len;
        ObxHdrList_put(pkt, hi, nullptr, 0);
        if (hi == OBX_HDR_END_OF_BODY) c->bodyEnded = 1;
        return 0;
    }
    if (lastIsBody && SkBuf_tailroom(pkt) > 0) {
        int n = SkBuf_tailroom(pkt) < len ? SkBuf_tailroom(pkt) : len;
        std::memcpy(SkBuf_put(pkt, n), data, static_cast<size_t>(n));
        uint16_put(last + 1, static_cast<uint16_t>(uint16_get(last + 1) + n));
        data += n;
        len -= n;
        if (len == 0 && hi == OBX_HDR_END_OF_BODY) {
            *last = OBX_HDR_END_OF_BODY;
            c->bodyEnded = 1;
        }
    }
    while (len > 0) {
        if (SkBuf_tailroom(pkt) <= kHead) {
            int rc = flushPacket(c);
            if (rc < 0) return rc;
            pkt = c->reqPkt;
        }
        int room = SkBuf_tailroom(pkt) - kHead;
        int n = room < len ? room : len;
        int id = n < len ? OBX_HDR_BODY : hi;
        c->lastHdr = pkt->len;
        if (ObxHdrList_put(pkt, id, data, n) < 0) return HK_ERR_FAILED;
        if (id == OBX_HDR_END_OF_BODY) c->bodyEnded = 1;
        data += n;
        len -= n;
    }
    return 0;
}

// UCS-2 of a UTF-8 name without its ending unit: its bytes, or -81 for a
// name that no packet can carry.
int toUcs2(const char *utf8, std::vector<unsigned char> &out) {
    size_t n = std::strlen(utf8);
    if (n > OBX_MAX_PACKET) return HK_ERR_BAD_ARG;
    out.resize(2 * (n + 1));
    return 2 * CsUtil_utf8ToUcs2(utf8, -1, out.data(), static_cast<int>(n + 1));
}

// A UTF-8 name as a text header of the open request.
int addName(ObxClt *c, int hi, const char *utf8) {
    std::vector<unsigned char> ucs2;
    int n = toUcs2(utf8, ucs2);
    return n < 0 ? n : ObxClt_txReqHdr(c, hi, ucs2.data(), n);
}

// A UTF-8 name as the Name header of a packet of its own.
int addNameTo(SkBuf *pkt, const char *utf8) {
    std::vector<unsigned char> ucs2;
    int n = toUcs2(utf8, ucs2);
    int rc = n < 0 ? n : ObxHdrList_put(pkt, OBX_HDR_NAME, ucs2.data(), n);
    return rc == HK_ERR_FAILED ? HK_ERR_BAD_ARG : rc;
}

// A packet of its own (SETPATH, ABORT, DISCONNECT): head, the opcode's
// fields, the Connection-Id, then the given headers.
SkBuf *singlePacket(ObxClt *c, int opcode, const uint8_t *fields, int nFields, const SkBuf *hdrs, int *rc) {
    SkBuf *pkt = SkBuf_new(c->txSize);
    if (!pkt) {
        *rc = HK_ERR_FAILED;
        return nullptr;
    }
    uint8_t *p = SkBuf_put(pkt, kHead);
    p[0] = static_cast<uint8_t>(opcode);
    if (nFields > 0) std::memcpy(SkBuf_put(pkt, nFields), fields, static_cast<size_t>(nFields));
    if (c->connIdHdr) std::memcpy(SkBuf_put(pkt, kConnIdSize), c->connIdHdr->data, kConnIdSize);
    if (hdrs && hdrs->len > 0) {
        uint8_t *at = SkBuf_put(pkt, hdrs->len);
        if (!at) {
            SkBuf_delete(pkt);
            *rc = HK_ERR_BAD_ARG;
            return nullptr;
        }
        std::memcpy(at, hdrs->data, static_cast<size_t>(hdrs->len));
    }
    *rc = 0;
    return pkt;
}

// Sends a request of one packet and reads its answer: 0 for Success.
int singleExchange(ObxClt *c, SkBuf *pkt) {
    int saved = c->pktSent;
    int rc = exchange(c, pkt, false);  // the opcodes carry their final bit
    c->pktSent = saved;
    SkBuf_delete(pkt);
    if (rc < 0) return rc;
    // A Continue to a request of one packet leaves the server waiting for
    // more: its state is unknown, as after a header that runs past the end.
    if (!headersWellFormed(c) || c->rspCode == OBX_RSP_CONTINUE) {
        markBroken(c, HK_ERR_MALFORMED);
        return HK_ERR_MALFORMED;
    }
    return c->rspCode == OBX_RSP_SUCCESS ? 0 : ObxPkt_rspToErr(c->rspCode);
}

// A broken session is renewed before the next use.
int recoverFirst(ObxClt *c) {
    if (!c || !c->broken) return 0;
    int rc = ObxClt_recover(c);
    return rc < 0 ? rc : 0;
}

bool responseOpen(const ObxClt *c) { return c->state == OBXCLT_RSP && c->rspCode == OBX_RSP_CONTINUE; }

int checkIdle(const ObxClt *c) {
    if (!c) return HK_ERR_BAD_ARG;
    if (c->state == OBXCLT_DOWN) return HK_ERR_NOT_CONNECTED;
    if (c->state == OBXCLT_REQ_OPEN || responseOpen(c)) return HK_ERR_WRONG_STATE;
    return 0;
}

}  // namespace

extern "C" ObxClt *ObxClt_new(Sock *sock, int rxSize, int txSize) {
    if (!sock) return nullptr;
    ObxClt *c = new (std::nothrow) ObxClt;
    if (!c) return nullptr;
    std::memset(c, 0, sizeof *c);
    c->sock = sock;
    c->rxSize = clampSize(rxSize);
    c->txMax = clampSize(txSize);
    c->rspPkt = SkBuf_new(c->rxSize);
    if (!c->rspPkt) {
        delete c;
        return nullptr;
    }
    resetClient(c);
    return c;
}

extern "C" void ObxClt_delete(ObxClt *c) {
    if (!c) return;
    resetClient(c);
    SkBuf_delete(c->rspPkt);
    SkBuf_delete(c->connHdrs);
    delete c;
}

extern "C" int ObxClt_isConn(const ObxClt *c) { return c && c->state != OBXCLT_DOWN ? 1 : 0; }

extern "C" int ObxClt_connExt(ObxClt *c, int flags, const SkBuf *hdrs, int connFlag) {
    if (!c || flags < 0 || flags > 0xFF) return HK_ERR_BAD_ARG;
    if (c->broken) {
        int rc = cleanLink(c);
        if (rc < 0) return rc;
    }
    resetClient(c);
    // Kept for renewing the session after it broke.
    SkBuf *keep = nullptr;
    if (hdrs && hdrs->len > 0) {
        keep = SkBuf_new(hdrs->len);
        if (!keep) return HK_ERR_FAILED;
        std::memcpy(SkBuf_put(keep, hdrs->len), hdrs->data, static_cast<size_t>(hdrs->len));
    }
    SkBuf_delete(c->connHdrs);
    c->connHdrs = keep;
    c->connFlags = flags;
    c->connConfirm = connFlag;
    SkBuf *pkt = SkBuf_new(c->txSize);
    if (!pkt) return HK_ERR_FAILED;
    uint8_t *p = SkBuf_put(pkt, kConnHead);
    p[0] = OBX_OP_CONNECT;
    p[3] = OBX_VERSION;
    p[4] = static_cast<uint8_t>(flags);
    uint16_put(p + 5, static_cast<uint16_t>(c->rxSize));
    const uint8_t *target = nullptr;
    int targetLen = 0;
    if (hdrs && hdrs->len > 0) {
        uint8_t *at = SkBuf_put(pkt, hdrs->len);
        if (!at) {
            SkBuf_delete(pkt);
            return HK_ERR_BAD_ARG;
        }
        std::memcpy(at, hdrs->data, static_cast<size_t>(hdrs->len));
        for (int pos = 0; pos < hdrs->len;) {
            int hi, len;
            const uint8_t *v = nullptr;
            int n = ObxHdr_parse(hdrs->data + pos, hdrs->len - pos, &hi, &v, &len);
            if (n < 0) break;
            if (hi == OBX_HDR_TARGET) {
                target = v;
                targetLen = len;
            }
            pos += n;
        }
    }
    uint16_put(pkt->data + 1, static_cast<uint16_t>(pkt->len));
    int rc = sendBytes(c, pkt->data, pkt->len);
    SkBuf_delete(pkt);
    if (rc == 0) rc = recvPacket(c);
    if (rc < 0) {
        markBroken(c, rc);
        return rc;
    }
    const SkBuf *r = c->rspPkt;
    if (c->rspCode == OBX_RSP_CONTINUE || (c->rspCode == OBX_RSP_SUCCESS && (r->len < kConnHead || uint16_get(r->data + 5) < OBX_MIN_PACKET))) {
        markBroken(c, HK_ERR_MALFORMED);
        return HK_ERR_MALFORMED;
    }
    if (c->rspCode != OBX_RSP_SUCCESS) return ObxPkt_rspToErr(c->rspCode);
    int peerMax = uint16_get(r->data + 5);
    bool haveConnId = false, whoMatches = false;
    for (int pos = kConnHead; pos < r->len;) {
        int hi, len;
        const uint8_t *v = nullptr;
        int n = ObxHdr_parse(r->data + pos, r->len - pos, &hi, &v, &len);
        if (n < 0) {
            resetClient(c);
            markBroken(c, HK_ERR_MALFORMED);
            return HK_ERR_MALFORMED;
        }
        if (hi == OBX_HDR_CONN_ID) {
            SkBuf_delete(c->connIdHdr);
            c->connIdHdr = SkBuf_new(kConnIdSize);
            if (!c->connIdHdr) return HK_ERR_FAILED;
            std::memcpy(SkBuf_put(c->connIdHdr, kConnIdSize), r->data + pos, kConnIdSize);
            haveConnId = true;
        } else if (hi == OBX_HDR_WHO) {
            whoMatches = target && len == targetLen && std::memcmp(v, target, static_cast<size_t>(len)) == 0;
        }
        pos += n;
    }
    c->txSize = c->txMax < peerMax ? c->txMax : peerMax;
    c->state = OBXCLT_IDLE;
    ++c->sessionNo;
    if (connFlag && (!haveConnId || (target && !whoMatches))) {
        Stdout_printf("ObxClt: the server did not confirm the target\n");
        ObxClt_disc(c, nullptr);
        return HK_ERR_MALFORMED;
    }
    return 0;
}

extern "C" int ObxClt_disc(ObxClt *c, const SkBuf *hdrs) {
    if (!c) return HK_ERR_BAD_ARG;
    // A broken session gets no DISCONNECT (its answer could not be told
    // from a stray one): the transport is made clean instead.
    if (c->broken) return cleanLink(c);
    if (c->state == OBXCLT_DOWN) return 0;
    int rc;
    SkBuf *pkt = singlePacket(c, OBX_OP_DISCONNECT, nullptr, 0, hdrs, &rc);
    if (pkt) rc = singleExchange(c, pkt);
    resetClient(c);
    return rc;
}

extern "C" int ObxClt_setPath(ObxClt *c, int flags, const char *name) {
    int rc = recoverFirst(c);
    if (rc < 0) return rc;
    rc = checkIdle(c);
    if (rc < 0) return rc;
    if (flags < 0 || flags > 0xFF) return HK_ERR_BAD_ARG;
    const uint8_t fields[2] = {static_cast<uint8_t>(flags), 0};
    SkBuf *pkt = singlePacket(c, OBX_OP_SETPATH, fields, 2, nullptr, &rc);
    if (!pkt) return rc;
    if (name && (rc = addNameTo(pkt, name)) < 0) {
        SkBuf_delete(pkt);
        return rc;
    }
    c->state = OBXCLT_IDLE;
    c->leftOpen = 0;
    dropGetBody(c);
    return singleExchange(c, pkt);
}

extern "C" int ObxClt_abort(ObxClt *c, const SkBuf *hdrs) {
    if (!c) return HK_ERR_BAD_ARG;
    if (c->broken) return recoverFirst(c);  // the operation is over already
    if (c->state == OBXCLT_DOWN) return HK_ERR_NOT_CONNECTED;
    int rc;
    SkBuf *pkt = singlePacket(c, OBX_OP_ABORT, nullptr, 0, hdrs, &rc);
    if (!pkt) return rc;
    // The answer goes to a buffer of its own, so that a refused ABORT
    // leaves the operation with the response it was reading.
    SkBuf *aside = c->rspPkt;
    int savedCode = c->rspCode, savedPos = c->rspPos;
    c->rspPkt = SkBuf_new(c->rxSize);
    if (!c->rspPkt) {
        c->rspPkt = aside;
        SkBuf_delete(pkt);
        return HK_ERR_FAILED;
    }
    rc = singleExchange(c, pkt);
    SkBuf_delete(c->rspPkt);
    c->rspPkt = aside;
    if (c->state == OBXCLT_DOWN || c->broken) return rc;  // the link closed, or no answer
    c->rspCode = savedCode;
    c->rspPos = savedPos;
    if (rc == 0) {
        c->leftOpen = 0;
        return failRequest(c, 0);
    }
    return rc;
}

extern "C" int ObxClt_abandon(ObxClt *c) {
    if (!c) return HK_ERR_BAD_ARG;
    if (c->broken || c->state == OBXCLT_DOWN) return 0;
    if (c->state == OBXCLT_IDLE && !c->leftOpen) return 0;
    // Its response is complete: the server has nothing open.
    if (c->state == OBXCLT_RSP && !responseOpen(c)) {
        failRequest(c, 0);
        return 0;
    }
    const bool serverHasPart = c->leftOpen || c->state == OBXCLT_RSP || c->pktSent > 0;
    const int rc = ObxClt_abort(c, nullptr);
    if (rc < 0 && c->state != OBXCLT_DOWN && !c->broken) {
        if (serverHasPart) {
            Stdout_printf("ObxClt: abort refused (%d), the operation stays open on the server\n", rc);
            markBroken(c, rc);
        } else {
            failRequest(c, 0);  // nothing of it went out
        }
    }
    c->leftOpen = 0;
    return rc;
}

extern "C" int ObxClt_recover(ObxClt *c) {
    if (!c) return HK_ERR_BAD_ARG;
    if (!c->broken) return 0;
    const bool hadSession = c->state != OBXCLT_DOWN;
    SkBuf *hdrs = nullptr;
    if (hadSession && c->connHdrs) {
        hdrs = SkBuf_new(c->connHdrs->len);
        if (!hdrs) return HK_ERR_FAILED;
        std::memcpy(SkBuf_put(hdrs, c->connHdrs->len), c->connHdrs->data, static_cast<size_t>(c->connHdrs->len));
    }
    const int flags = c->connFlags, confirm = c->connConfirm;
    int rc = cleanLink(c);
    if (rc >= 0 && hadSession) {
        Stdout_printf("ObxClt: renewing the session\n");
        rc = ObxClt_connExt(c, flags, hdrs, confirm);
        if (rc >= 0) rc = 1;
        else Stdout_printf("ObxClt: session not renewed (%d)\n", rc);
    }
    SkBuf_delete(hdrs);
    return rc;
}

extern "C" void ObxClt_markBroken(ObxClt *c, int rc) {
    if (c) markBroken(c, rc);
}

extern "C" void ObxClt_linkReset(ObxClt *c) {
    if (!c) return;
    resetClient(c);
    c->broken = 0;
}

extern "C" int ObxClt_txReqBeg(ObxClt *c, int opcode) {
    int rc = recoverFirst(c);
    if (rc < 0) return rc;
    rc = checkIdle(c);
    if (rc < 0) return rc;
    if (opcode < 0 || opcode >= OBX_FINAL) return HK_ERR_BAD_ARG;
    dropRequest(c);
    dropGetBody(c);
    c->leftOpen = 0;
    c->reqOpcode = opcode;
    rc = newRequestPacket(c);
    if (rc < 0) return rc;
    c->state = OBXCLT_REQ_OPEN;
    return 0;
}

extern "C" int ObxClt_txReqHdr(ObxClt *c, int hi, const void *value, int len) {
    int rc = checkOpen(c);
    if (rc < 0) return rc;
    if (len < 0 || (len > 0 && !value)) return HK_ERR_BAD_ARG;
    if (hi == OBX_HDR_BODY || hi == OBX_HDR_END_OF_BODY) return addBody(c, hi, static_cast<const uint8_t *>(value), len);
    int size = ObxHdr_size(hi, len);
    if (size < 0 || size > c->txSize - kHead) return HK_ERR_BAD_ARG;
    if (SkBuf_tailroom(c->reqPkt) < size) {
        rc = flushPacket(c);
        if (rc < 0) return rc;
        if (SkBuf_tailroom(c->reqPkt) < size) return HK_ERR_BAD_ARG;
    }
    c->lastHdr = c->reqPkt->len;
    return ObxHdrList_put(c->reqPkt, hi, value, len);
}

extern "C" int ObxClt_txReqEnd(ObxClt *c) {
    int rc = checkOpen(c);
    if (rc < 0) return rc;
    if (c->bodyStarted && !c->bodyEnded) {
        rc = addBody(c, OBX_HDR_END_OF_BODY, nullptr, 0);
        if (rc < 0) return rc;
    }
    rc = exchange(c, c->reqPkt, true);
    if (rc < 0) return failRequest(c, rc);
    if (c->rspCode != OBX_RSP_CONTINUE && c->rspCode != OBX_RSP_SUCCESS)
        return failRequest(c, ObxPkt_rspToErr(c->rspCode));
    SkBuf_delete(c->reqPkt);
    c->reqPkt = nullptr;
    c->lastHdr = -1;
    c->state = OBXCLT_RSP;
    return 0;
}

extern "C" int ObxClt_rxRspHdr(ObxClt *c, const uint8_t **value, int *len) {
    if (!c) return HK_ERR_BAD_ARG;
    if (c->state == OBXCLT_DOWN) return HK_ERR_NOT_CONNECTED;
    if (c->state != OBXCLT_RSP) return HK_ERR_WRONG_STATE;
    for (;;) {
        SkBuf *r = c->rspPkt;
        while (c->rspPos < r->len) {
            int hi, n;
            const uint8_t *v = nullptr;
            int used = ObxHdr_parse(r->data + c->rspPos, r->len - c->rspPos, &hi, &v, &n);
            if (used < 0) {
                markBroken(c, HK_ERR_MALFORMED);
                return failRequest(c, HK_ERR_MALFORMED);
            }
            c->rspPos += used;
            if (hi == 0) continue;  // no header has id 0; skipped
            if (value) *value = v;
            if (len) *len = n;
            return hi;
        }
        if (c->rspCode == OBX_RSP_SUCCESS) {
            c->state = OBXCLT_IDLE;
            return 0;
        }
        // Continue: ask for the next packet of the response.
        int rc = newRequestPacket(c);
        if (rc < 0) return failRequest(c, rc);
        rc = exchange(c, c->reqPkt, true);
        if (rc < 0) return failRequest(c, rc);
        if (c->rspCode != OBX_RSP_CONTINUE && c->rspCode != OBX_RSP_SUCCESS)
            return failRequest(c, ObxPkt_rspToErr(c->rspCode));
    }
}

extern "C" int ObxClt_rxRspWhole(ObxClt *c) {
    int rc;
    while ((rc = ObxClt_rxRspHdr(c, nullptr, nullptr)) > 0) {
    }
    return rc;
}

extern "C" int ObxClt_getBeg(ObxClt *c, const char *type, const char *name) {
    int rc = ObxClt_txReqBeg(c, OBX_OP_GET);
    if (rc < 0) return rc;
    if (type) rc = ObxClt_txReqHdr(c, OBX_HDR_TYPE, type, static_cast<int>(std::strlen(type)) + 1);
    if (rc >= 0 && name) rc = addName(c, OBX_HDR_NAME, name);
    if (rc < 0) return failRequest(c, rc);
    rc = ObxClt_txReqEnd(c);
    if (rc < 0) return rc;
    c->getBody = MemBuf_new(4096, 0);
    if (!c->getBody) return failRequest(c, HK_ERR_FAILED);
    MemBuf_ctrlDoubleExpand(c->getBody, 1);
    return 0;
}

extern "C" int ObxClt_getData(ObxClt *c, void *buf, int max) {
    if (!c) return HK_ERR_BAD_ARG;
    if (!c->getBody) return HK_ERR_WRONG_STATE;
    if (!buf || max <= 0) return HK_ERR_BAD_ARG;
    AbsFile *f = MemBuf_file(c->getBody);
    int n = f->read(f, buf, max);
    if (n > 0) return n;
    MemBuf_clear(c->getBody);
    for (;;) {
        const uint8_t *v = nullptr;
        int len = 0;
        int hi = ObxClt_rxRspHdr(c, &v, &len);
        if (hi <= 0) {
            dropGetBody(c);
            return hi;
        }
        if ((hi == OBX_HDR_BODY || hi == OBX_HDR_END_OF_BODY) && len > 0) {
            if (len <= max) {  // straight to the caller
                std::memcpy(buf, v, static_cast<size_t>(len));
                return len;
            }
            int rc = f->write(f, v, len);
            if (rc < 0) return rc;
            f->seek(f, 0, ABSFILE_SEEK_SET);
            return f->read(f, buf, max);
        }
    }
}

extern "C" int ObxClt_get(ObxClt *c, const char *type, const char *name, AbsFile *dst) {
    if (!dst || !dst->write) return HK_ERR_BAD_ARG;
    int rc = ObxClt_getBeg(c, type, name);
    if (rc < 0) return rc;
    dropGetBody(c);
    for (;;) {
        const uint8_t *v = nullptr;
        int len = 0;
        int hi = ObxClt_rxRspHdr(c, &v, &len);
        if (hi <= 0) return hi;
        if ((hi == OBX_HDR_BODY || hi == OBX_HDR_END_OF_BODY) && len > 0) {
            rc = dst->write(dst, v, len);
            if (rc < 0) {
                ObxClt_abandon(c);
                return rc;
            }
        }
    }
}

extern "C" int ObxClt_putBeg(ObxClt *c, const char *type, const char *name, long length) {
    int rc = ObxClt_txReqBeg(c, OBX_OP_PUT);
    if (rc < 0) return rc;
    if (type) rc = ObxClt_txReqHdr(c, OBX_HDR_TYPE, type, static_cast<int>(std::strlen(type)) + 1);
    if (rc >= 0 && name) rc = addName(c, OBX_HDR_NAME, name);
    // The Length header carries 32 bits; a longer object goes without one.
    if (rc >= 0 && length >= 0 && static_cast<unsigned long>(length) <= 0xFFFFFFFFul) {
        uint32_t v = static_cast<uint32_t>(length);
        rc = ObxClt_txReqHdr(c, OBX_HDR_LENGTH, &v, 4);
    }
    if (rc < 0) return failRequest(c, rc);
    c->putNoBody = length < 0;
    return 0;
}

extern "C" int ObxClt_putData(ObxClt *c, const void *data, int count) {
    int rc = checkOpen(c);
    if (rc < 0) return rc;
    if (c->reqOpcode != OBX_OP_PUT) return HK_ERR_WRONG_STATE;
    if (count < 0 || (count > 0 && !data)) return HK_ERR_BAD_ARG;
    // No bytes add no body: a PUT begun as a delete stays one.
    if (count == 0) return 0;
    rc = ObxClt_txReqHdr(c, OBX_HDR_BODY, data, count);
    return rc < 0 ? rc : count;
}

extern "C" int ObxClt_putEnd(ObxClt *c) {
    int rc = checkOpen(c);
    if (rc < 0) return rc;
    if (!c->bodyStarted && !c->putNoBody) {
        rc = addBody(c, OBX_HDR_END_OF_BODY, nullptr, 0);
        if (rc < 0) return rc;
    }
    rc = ObxClt_txReqEnd(c);
    if (rc < 0) return rc;
    return ObxClt_rxRspWhole(c);
}

extern "C" int ObxClt_put(ObxClt *c, const char *type, const char *name, AbsFile *src) {
    if (src && (!src->read || !src->size || !src->position)) return HK_ERR_BAD_ARG;
    long length = src ? src->size(src) - src->position(src) : -1;
    if (length < -1) length = 0;
    int rc = ObxClt_putBeg(c, type, name, length);
    if (rc < 0) return rc;
    if (src) {
        std::vector<uint8_t> piece(kPutPiece);
        for (;;) {
            int n = src->read(src, piece.data(), kPutPiece);
            if (n == 0) break;
            if (n < 0) {
                ObxClt_abandon(c);
                return n;
            }
            rc = ObxClt_putData(c, piece.data(), n);
            if (rc < 0) return rc;
        }
    }
    return ObxClt_putEnd(c);
}

extern "C" int ObxClt_state(const ObxClt *c) { return c ? c->state : OBXCLT_DOWN; }

extern "C" Sock *ObxClt_getSock(const ObxClt *c) { return c ? c->sock : nullptr; }

extern "C" int ObxClt_rxSize(const ObxClt *c) { return c ? c->rxSize : 0; }

extern "C" int ObxClt_txSize(const ObxClt *c) { return c ? c->txSize : 0; }

extern "C" const uint8_t *ObxClt_connId(const ObxClt *c) { return c && c->connIdHdr ? c->connIdHdr->data : nullptr; }

extern "C" int ObxClt_isBroken(const ObxClt *c) { return c && c->broken ? 1 : 0; }

extern "C" int ObxClt_sessionNo(const ObxClt *c) { return c ? c->sessionNo : 0; }

extern "C" int ObxClt_getOpen(const ObxClt *c) { return c && c->getBody ? 1 : 0; }

extern "C" int ObxClt_reqPackets(const ObxClt *c) { return c ? c->pktSent : 0; }

extern "C" int ObxClt_sizeLaterAsFirst(ObxClt *c) {
    const int rc = checkOpen(c);
    if (rc < 0) return rc;
    c->laterAsFirst = 1;
    return 0;
}

extern "C" int ObxClt_txReqFlush(ObxClt *c) {
    const int rc = checkOpen(c);
    return rc < 0 ? rc : flushPacket(c);
}

extern "C" void ObxClt_endRequest(ObxClt *c) {
    if (c && (c->state == OBXCLT_REQ_OPEN || c->state == OBXCLT_RSP)) failRequest(c, 0);
}
