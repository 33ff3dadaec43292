// The Veloran Lumo family's OBEX requests on the base library's client.
#include "velo_obxclt.h"

#include <cstring>

#include "hubkit/byte_order.h"
#include "hubkit/dax_sock.h"
#include "hubkit/dax_vos.h"
#include "hubkit/hk_result.h"
#include "hubkit/stdout.h"

namespace {

const char kSource[] = "velo_obxclt.cpp";
constexpr int kHead = 3;         // opcode or code, 2-byte length
constexpr int kConnIdSize = 5;   // 0xCB and a 32-bit id
constexpr int kPutPiece = 64;    // a whole PUT reads its source in these
constexpr int kDefaultRxTimeout = 3000;  // where the link's cannot be read

void traceStart(int line) { Stdout_printf("Trace: %s, %d\n", kSource, line); }

bool isBodyId(int hi) { return hi == OBX_HDR_BODY || hi == OBX_HDR_END_OF_BODY; }

int checkOpen(const ObxClt *c) {
    if (!ObxClt_isConn(c)) return HK_ERR_NOT_CONNECTED;
    return c->state == OBXCLT_REQ_OPEN ? 0 : HK_ERR_WRONG_STATE;
}

// A later packet of a request carries no Connection-Id: the caller's flag
// says a packet went out, and so does the client's own count (a packet
// that a leading header pushed out).
bool laterPacket(const ObxClt *c, const int *cont) { return (cont && *cont == 1) || c->pktSent > 0; }

}  // namespace

// ---- whole requests and transfer pieces -----------------------------------

int VeloObxClt_getData(ObxClt *c, void *buf, int max) {
    traceStart(__LINE__);
    if (!c) return HK_ERR_BAD_ARG;
    VeloConnIdAside aside(c);
    if (!c->getBody) return HK_ERR_WRONG_STATE;
    return ObxClt_getData(c, buf, max);
}

int VeloObxClt_putData(ObxClt *c, const void *bytes, int count) {
    traceStart(__LINE__);
    if (!c) return HK_ERR_BAD_ARG;
    VeloConnIdAside aside(c);
    return ObxClt_putData(c, bytes, count);
}

int VeloObxClt_get(ObxClt *c, const char *type, const char *name, MemBuf *dst) {
    traceStart(__LINE__);
    Stdout_printf("get %s \n", name ? name : "default");
    if (!c || !dst) return HK_ERR_BAD_ARG;
    int rc = ObxClt_getBeg(c, type, name);
    if (rc < 0) return rc;
    // The body goes straight to the caller's buffer.
    MemBuf_delete(c->getBody);
    c->getBody = nullptr;
    VeloConnIdAside aside(c);
    AbsFile *out = MemBuf_file(dst);
    for (;;) {
        const uint8_t *v = nullptr;
        int len = 0;
        int hi = ObxClt_rxRspHdr(c, &v, &len);
        if (hi <= 0) return hi;
        if (isBodyId(hi) && len > 0) {
            rc = out->write(out, v, len);
            if (rc < 0) {
                // The buffer takes no more: end the GET on the phone too.
                if (c->state == OBXCLT_RSP && c->rspCode == OBX_RSP_CONTINUE) ObxClt_abort(c, nullptr);
                if (c->state == OBXCLT_RSP) c->state = OBXCLT_IDLE;
                return rc;
            }
        }
    }
}

int VeloObxClt_put(ObxClt *c, const char *, const char *name, AbsFile *src) {
    traceStart(__LINE__);
    if (!c || (src && (!src->read || !src->size || !src->position))) return HK_ERR_BAD_ARG;
    long length = src ? src->size(src) - src->position(src) : 0;
    if (length < 0) length = 0;
    Stdout_printf("put %s (len=%ld)\n", name ? name : "", length);
    int rc = ObxClt_putBeg(c, nullptr, name, src ? length : -1);
    if (rc < 0) return rc;
    if (src) {
        VeloConnIdAside aside(c);
        uint8_t piece[kPutPiece];
        for (;;) {
            int n = src->read(src, piece, kPutPiece);
            if (n == 0) break;
            if (n < 0) {
                // A source that cannot be read must not leave the PUT open.
                ObxClt_abort(c, nullptr);
                if (c->state == OBXCLT_REQ_OPEN) c->state = OBXCLT_IDLE;
                return n;
            }
            rc = ObxClt_putData(c, piece, n);
            if (rc < 0) return rc;
        }
    }
    return ObxClt_putEnd(c);
}

// ---- packet builder --------------------------------------------------------

int VeloObxClt_putBody(ObxClt *c, int hi, const void *bytes, int count, int *cont) {
    int rc = checkOpen(c);
    if (rc < 0) return rc;
    if (!isBodyId(hi)) return VeloObxClt_putHdr(c, hi, bytes, count);
    if (c->bodyEnded) return HK_ERR_WRONG_STATE;
    if (count < 0 || (count > 0 && !bytes) || !cont) return HK_ERR_BAD_ARG;
    if (!c->reqPkt) return HK_ERR_FAILED;
    const bool started = c->bodyStarted != 0;
    c->bodyStarted = 1;
    SkBuf *pkt = c->reqPkt;
    uint8_t *last = c->lastHdr >= kHead ? pkt->data + c->lastHdr : nullptr;
    const bool lastIsBody = last && isBodyId(*last);
    if (count == 0) {
        if (started && lastIsBody) {
            if (hi == OBX_HDR_END_OF_BODY) {
                *last = OBX_HDR_END_OF_BODY;
                c->bodyEnded = 1;
            }
            return 0;
        }
        rc = VeloObxClt_putHdr(c, hi, nullptr, 0);
        if (rc == 0 && hi == OBX_HDR_END_OF_BODY) c->bodyEnded = 1;
        return rc;
    }
    const uint8_t *p = static_cast<const uint8_t *>(bytes);
    int left = count;
    if (lastIsBody) {
        int n = SkBuf_tailroom(pkt) < left ? SkBuf_tailroom(pkt) : left;
        if (n > 0) {
            std::memcpy(SkBuf_put(pkt, n), p, static_cast<size_t>(n));
            uint16_put(last + 1, static_cast<uint16_t>(uint16_get(last + 1) + n));
            p += n;
            left -= n;
        }
        if (left == 0 && hi == OBX_HDR_END_OF_BODY) {
            *last = OBX_HDR_END_OF_BODY;
            c->bodyEnded = 1;
        }
    }
    while (left > 0) {
        if (SkBuf_tailroom(c->reqPkt) <= kHead) {
            if (laterPacket(c, cont)) VeloObxClt_dropConnId(c);
            rc = VeloObxClt_flush(c, 0);
            if (rc < 0) return rc;
            *cont = 1;
        }
        pkt = c->reqPkt;
        int room = SkBuf_tailroom(pkt) - kHead;
        int n = room < left ? room : left;
        int id = n < left ? OBX_HDR_BODY : hi;
        int at = pkt->len;
        if (ObxHdrList_put(pkt, id, p, n) < 0) return HK_ERR_FAILED;
        c->lastHdr = at;
        if (id == OBX_HDR_END_OF_BODY) c->bodyEnded = 1;
        p += n;
        left -= n;
    }
    return 0;
}

int VeloObxClt_finish(ObxClt *c, int *cont) {
    int rc = checkOpen(c);
    if (rc < 0) return rc;
    if (!cont) return HK_ERR_BAD_ARG;
    if (c->bodyStarted && !c->bodyEnded) {
        rc = VeloObxClt_putBody(c, OBX_HDR_END_OF_BODY, nullptr, 0, cont);
        if (rc < 0) return rc;
    }
    const bool later = laterPacket(c, cont);
    if (later) VeloObxClt_dropConnId(c);
    {
        VeloConnIdAside aside(c);
        if (!later) aside.restore();
        rc = VeloObxClt_flush(c, 1);
        *cont = 1;
    }
    if (c->state != OBXCLT_DOWN) c->state = rc < 0 ? OBXCLT_IDLE : OBXCLT_RSP;
    return rc;
}

void VeloObxClt_dropConnId(ObxClt *c) {
    SkBuf *pkt = c ? c->reqPkt : nullptr;
    if (!pkt || pkt->len < kHead + kConnIdSize || pkt->data[kHead] != OBX_HDR_CONN_ID) return;
    std::memmove(pkt->data + kHead, pkt->data + kHead + kConnIdSize,
                 static_cast<size_t>(pkt->len - kHead - kConnIdSize));
    SkBuf_trim(pkt, pkt->len - kConnIdSize);
    if (c->lastHdr >= kHead + kConnIdSize) c->lastHdr -= kConnIdSize;
    else c->lastHdr = -1;
}

int VeloObxClt_putHdr(ObxClt *c, int hi, const void *bytes, int count) {
    if (!c || !c->reqPkt) return HK_ERR_FAILED;
    int at = c->reqPkt->len;
    int rc = ObxHdrList_put(c->reqPkt, hi, bytes, count);
    if (rc == HK_ERR_FAILED) {
        rc = VeloObxClt_flush(c, 0);
        if (rc < 0) return rc;
        at = c->reqPkt->len;
        rc = ObxHdrList_put(c->reqPkt, hi, bytes, count);
        if (rc == HK_ERR_FAILED) return HK_ERR_BAD_ARG;
    }
    if (rc < 0) return rc;
    c->lastHdr = at;
    return 0;
}

int VeloObxClt_flush(ObxClt *c, int final) {
    if (!c || !c->reqPkt) return HK_ERR_FAILED;
    // Whoever fills a later packet of the request, it goes without the
    // Connection-Id.
    if (c->pktSent > 0) VeloObxClt_dropConnId(c);
    SkBuf *pkt = c->reqPkt;
    if (final) pkt->data[0] |= OBX_FINAL;
    uint16_put(pkt->data + 1, static_cast<uint16_t>(pkt->len));
    int rc = VeloObxClt_sendPkt(c, pkt);
    if (rc < 0) return rc;
    ++c->pktSent;
    rc = VeloObxClt_newReqPkt(c, nullptr, 0);
    if (rc < 0) return rc;
    SkBuf *rsp = VeloObxClt_newRspBuf(c);
    if (!rsp) return HK_ERR_FAILED;
    rc = VeloObxClt_recvPkt(c, rsp);
    if (rc < 0) {
        // No answer, or one that cannot be read whole: the session cannot
        // be trusted (a closed link has reset the client already).
        if (c->state != OBXCLT_DOWN) ObxClt_markBroken(c, rc);
        return rc;
    }
    int code = rsp->data[0] & 0x7F;
    if (!SkBuf_pull(rsp, kHead)) return HK_ERR_FAILED;
    c->rspCode = code;
    c->rspPos = 0;  // the head is off: the headers begin at the data
    // The headers of a Continue are judged here, those of the final answer
    // when they are read; one that runs past the packet breaks the session.
    if (code == OBX_RSP_CONTINUE && !final) {
        for (int pos = 0; pos < rsp->len;) {
            int hi, len;
            const uint8_t *v = nullptr;
            int n = ObxHdr_parse(rsp->data + pos, rsp->len - pos, &hi, &v, &len);
            if (n < 0) {
                ObxClt_markBroken(c, HK_ERR_MALFORMED);
                return HK_ERR_MALFORMED;
            }
            pos += n;
        }
    }
    if (code == OBX_RSP_CONTINUE || code == OBX_RSP_SUCCESS) return 0;
    c->state = OBXCLT_IDLE;
    return VeloObxClt_rspToErr(code);
}

// ---- link ------------------------------------------------------------------

int VeloObxClt_recvPkt(ObxClt *c, SkBuf *pkt) {
    if (!c || !pkt) return HK_ERR_FAILED;
    Sock *s = c->sock;
    // The whole packet must be in within the link's receive time-out, so
    // that a phone sending a byte now and then cannot hold the client.
    int fullMs = 0;
    if (!s->getsockopt || s->getsockopt(s, SOCK_SOL, SOCK_OPT_RX_TIMEOUT, &fullMs, 4) != 0 || fullMs <= 0)
        fullMs = kDefaultRxTimeout;
    const uint64_t deadline = DaxVos_now() + static_cast<uint64_t>(fullMs);
    int have = pkt->len;
    int want = kHead;
    for (int pass = 0; pass < 2; ++pass) {
        while (have < want) {
            int left = static_cast<int>(DaxVos_remaining(deadline));
            if (left <= 0) return HK_ERR_TIMEOUT;
            int r = DaxSock_recvWithin(s, pkt->tail, want - have, left);
            if (r == 0) {
                VeloObxClt_reset(c);
                c->state = OBXCLT_DOWN;
                return HK_ERR_LINK_CLOSED;
            }
            if (r < 0) return r;
            if (r > want - have) r = want - have;
            SkBuf_put(pkt, r);
            have += r;
        }
        if (pass == 1) break;
        want = uint16_get(pkt->data + 1);
        if (want < kHead || want > pkt->len + SkBuf_tailroom(pkt)) {
            Stdout_printf("ObxClt: fault err, len=%d, tailroom=%d\n", want, SkBuf_tailroom(pkt));
            Stdout_printf("ObxClt: mru=%d, mtu=%d\n", c->rxSize, c->txSize);
            Stdout_dump(pkt->data, pkt->len);
            return HK_ERR_MALFORMED;
        }
    }
    return 0;
}

int VeloObxClt_sendPkt(ObxClt *c, SkBuf *pkt) {
    if (!c || !pkt) return HK_ERR_FAILED;
    Sock *s = c->sock;
    const uint8_t *p = pkt->data;
    int left = pkt->len;
    int r = 0;
    while (left > 0) {
        r = s->send ? s->send(s, p, left, 0) : HK_ERR_TIMEOUT;
        if (r == 0) r = HK_ERR_LINK_CLOSED;  // nothing taken: the link is gone
        if (r < 0) break;
        p += r;
        left -= r;
    }
    if (r == HK_ERR_LINK_CLOSED || r == HK_ERR_NOT_CONNECTED) {
        VeloObxClt_reset(c);
        c->state = OBXCLT_DOWN;
    } else if (r < 0) {
        ObxClt_markBroken(c, r);  // part of the packet may have gone out
    }
    return r < 0 ? r : pkt->len;
}

int VeloObxClt_newReqPkt(ObxClt *c, const uint8_t *extra, int count) {
    if (!c) return HK_ERR_FAILED;
    SkBuf_delete(c->reqPkt);
    c->lastHdr = -1;
    c->reqPkt = SkBuf_new(c->txSize);
    if (!c->reqPkt) return HK_ERR_FAILED;
    uint8_t *p = SkBuf_put(c->reqPkt, kHead);
    p[0] = static_cast<uint8_t>(c->reqOpcode);
    p[1] = p[2] = 0;
    if (extra && count > 0) {
        uint8_t *at = SkBuf_put(c->reqPkt, count);
        if (!at) return HK_ERR_FAILED;
        std::memcpy(at, extra, static_cast<size_t>(count));
    }
    if (c->connIdHdr) {
        uint8_t *at = SkBuf_put(c->reqPkt, kConnIdSize);
        if (!at) return HK_ERR_FAILED;
        std::memcpy(at, c->connIdHdr->data, kConnIdSize);
    }
    return 0;
}

SkBuf *VeloObxClt_newRspBuf(ObxClt *c) {
    if (!c) return nullptr;
    // The client always keeps a response buffer: the old one goes only
    // when the new one is there.
    SkBuf *fresh = SkBuf_new(c->rxSize);
    if (!fresh) return nullptr;
    SkBuf_delete(c->rspPkt);
    c->rspPkt = fresh;
    c->rspPos = 0;
    return fresh;
}

void VeloObxClt_reset(ObxClt *c) {
    if (!c) return;
    SkBuf_delete(c->connIdHdr);
    c->connIdHdr = nullptr;
    c->txSize = c->txMax < OBX_MIN_PACKET ? c->txMax : OBX_MIN_PACKET;
    SkBuf_delete(c->reqPkt);
    c->reqPkt = nullptr;
    c->reqOpcode = 0;
    c->lastHdr = -1;
    c->bodyStarted = 0;
    c->bodyEnded = 0;
    c->putNoBody = 0;
    c->pktSent = 0;
    SkBuf_reset(c->rspPkt);
    c->rspPos = 0;
    c->rspCode = 0;
    // A reset client has no GET in progress.
    MemBuf_delete(c->getBody);
    c->getBody = nullptr;
}

int VeloObxClt_rspToErr(int code) { return ObxPkt_rspToErr(code); }
