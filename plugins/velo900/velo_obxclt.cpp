// The Veloran Lumo family's OBEX requests on the base library's client.
#include "velo_obxclt.h"

#include "hubkit/hk_result.h"
#include "hubkit/stdout.h"

namespace {

const char kSource[] = "velo_obxclt.cpp";
constexpr int kPutPiece = 64;  // a whole PUT reads its source in these

void traceStart(int line) { Stdout_printf("Trace: %s, %d\n", kSource, line); }

bool isBodyId(int hi) { return hi == OBX_HDR_BODY || hi == OBX_HDR_END_OF_BODY; }

int checkOpen(const ObxClt *c) {
    if (!ObxClt_isConn(c)) return HK_ERR_NOT_CONNECTED;
    return ObxClt_state(c) == OBXCLT_REQ_OPEN ? 0 : HK_ERR_WRONG_STATE;
}

// After a call that may have sent packets of the request.
void noteSent(const ObxClt *c, int *cont) {
    if (cont && ObxClt_reqPackets(c) > 0) *cont = 1;
}

}  // namespace

// ---- whole requests and transfer pieces -----------------------------------

int VeloObxClt_getData(ObxClt *c, void *buf, int max) {
    traceStart(31);
    if (!c) return HK_ERR_BAD_ARG;
    if (!ObxClt_getOpen(c)) return HK_ERR_WRONG_STATE;
    return ObxClt_getData(c, buf, max);
}

int VeloObxClt_putData(ObxClt *c, const void *bytes, int count) {
    traceStart(38);
    if (!c) return HK_ERR_BAD_ARG;
    return ObxClt_putData(c, bytes, count);
}

int VeloObxClt_get(ObxClt *c, const char *type, const char *name, MemBuf *dst) {
    traceStart(44);
    Stdout_printf("get %s \n", name ? name : "default");
    if (!c || !dst) return HK_ERR_BAD_ARG;
    // The body goes straight to the caller's buffer.
    return ObxClt_get(c, type, name, MemBuf_file(dst));
}

int VeloObxClt_put(ObxClt *c, const char *, const char *name, AbsFile *src) {
    traceStart(52);
    if (!c || (src && (!src->read || !src->size || !src->position))) return HK_ERR_BAD_ARG;
    long length = src ? src->size(src) - src->position(src) : 0;
    if (length < 0) length = 0;
    Stdout_printf("put %s (len=%ld)\n", name ? name : "", length);
    int rc = ObxClt_putBeg(c, nullptr, name, src ? length : -1);
    if (rc < 0) return rc;
    if (src) {
        uint8_t piece[kPutPiece];
        for (;;) {
            int n = src->read(src, piece, kPutPiece);
            if (n == 0) break;
            if (n < 0) {
                // A source that cannot be read must not leave the PUT open.
                ObxClt_abandon(c);
                return n;
            }
            rc = ObxClt_putData(c, piece, n);
            if (rc < 0) {
                // Part of the PUT may be with the phone.
                ObxClt_abandon(c);
                return rc;
            }
        }
    }
    rc = ObxClt_putEnd(c);
    if (rc < 0) ObxClt_abandon(c);  // ends a PUT refused before its final packet
    return rc;
}

// ---- packet builder --------------------------------------------------------

int VeloObxClt_putBody(ObxClt *c, int hi, const void *bytes, int count, int *cont) {
    int rc = checkOpen(c);
    if (rc < 0) return rc;
    if (!isBodyId(hi)) return VeloObxClt_putHdr(c, hi, bytes, count);
    if (!cont) return HK_ERR_BAD_ARG;
    ObxClt_sizeLaterAsFirst(c);
    rc = ObxClt_txReqHdr(c, hi, bytes, count);
    noteSent(c, cont);
    return rc;
}

int VeloObxClt_finish(ObxClt *c, int *cont) {
    int rc = checkOpen(c);
    if (rc < 0) return rc;
    if (!cont) return HK_ERR_BAD_ARG;
    ObxClt_sizeLaterAsFirst(c);
    rc = ObxClt_txReqEnd(c);
    *cont = 1;
    return rc;
}

int VeloObxClt_putHdr(ObxClt *c, int hi, const void *bytes, int count) {
    if (ObxClt_state(c) != OBXCLT_REQ_OPEN) return HK_ERR_FAILED;
    ObxClt_sizeLaterAsFirst(c);
    return ObxClt_txReqHdr(c, hi, bytes, count);
}

int VeloObxClt_flush(ObxClt *c, int final) {
    if (ObxClt_state(c) != OBXCLT_REQ_OPEN) return HK_ERR_FAILED;
    ObxClt_sizeLaterAsFirst(c);
    return final ? ObxClt_txReqEnd(c) : ObxClt_txReqFlush(c);
}

int VeloObxClt_rspToErr(int code) { return ObxPkt_rspToErr(code); }
