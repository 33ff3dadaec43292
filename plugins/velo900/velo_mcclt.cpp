// The Veloran Lumo family's IrMC requests.
#include "velo_mcclt.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hubkit/at_cursor.h"
#include "hubkit/cs_util.h"
#include "hubkit/hk_result.h"
#include "hubkit/stdout.h"
#include "velo_obxclt.h"

namespace {

constexpr int kGet = 3;
constexpr int kPut = 2;
constexpr int kTagMaxExpCc = 0x11;
constexpr int kWriteNameUnits = 2048;
constexpr int kDeleteName = 80;
constexpr int kNoDigit = HK_ERR_DEVICE_UNSUPPORTED;
constexpr int kNumberDigits = 19;  // the longest counter that is read
constexpr int kPieceDigits = 9;
constexpr int kPieceCap = 999999999;

const char kCcName[] = "telecom/pb/luid/cc.log";

std::string name2(const char *fmt, const char *a, const char *b) {
    char out[600];
    std::snprintf(out, sizeof out, fmt, a, b);
    return out;
}

int addName(ObxClt *obx, const std::string &name, int maxUnits) {
    std::vector<unsigned char> ucs2(2 * static_cast<size_t>(maxUnits + 1));
    const int n = CsUtil_utf8ToUcs2(name.c_str(), -1, ucs2.data(), maxUnits);
    if (n < 0) return HK_ERR_BAD_ARG;
    return ObxClt_txReqHdr(obx, OBX_HDR_NAME, ucs2.data(), 2 * n);
}

// One App-Parameters header with the maximum expected change counter.
int addCounter(ObxClt *obx, const char *digits) {
    const int n = static_cast<int>(std::strlen(digits));
    uint8_t app[2 + 24];
    app[0] = kTagMaxExpCc;
    app[1] = static_cast<uint8_t>(n);
    std::memcpy(app + 2, digits, static_cast<size_t>(n));
    return ObxClt_txReqHdr(obx, OBX_HDR_APP_PARAMS, app, n + 2);
}

// A failure while a request is built: a request none of whose packets
// went out ends here; one of which the phone has a part (also one the phone
// refused part way) is given up with an ABORT, so that the phone does not
// take the next request for its continuation.
int dropOpen(ObxClt *obx, int rc) {
    if (ObxClt_state(obx) == OBXCLT_REQ_OPEN && ObxClt_reqPackets(obx) == 0) ObxClt_endRequest(obx);
    else ObxClt_abandon(obx);
    return rc;
}

// The App-Parameters of every response header into the outputs; the
// last header result.
int readAppParams(ObxClt *obx, StrBuf *luid, int *cc, StrBuf *ts) {
    for (;;) {
        const uint8_t *v = nullptr;
        int n = 0;
        const int hi = ObxClt_rxRspHdr(obx, &v, &n);
        if (hi <= 0) return hi;
        if (hi == OBX_HDR_APP_PARAMS) VeloMcClt_parseAppParams(v, n, luid, cc, ts);
    }
}

// The phone's change counter text (its first 22 bytes; the last Body
// wins) with the App-Parameters of the answer in the outputs. A failure of
// the request is returned; one while its answer is read is not.
int readPhoneCc(ObxClt *obx, int nameUnits, std::string &ccText, StrBuf *luid, int *cc, StrBuf *ts) {
    int rc = ObxClt_txReqBeg(obx, kGet);
    if (rc < 0) return rc;
    rc = addName(obx, kCcName, nameUnits);
    if (rc < 0) return dropOpen(obx, rc);
    rc = ObxClt_txReqEnd(obx);
    if (rc < 0) return rc;
    for (;;) {
        const uint8_t *v = nullptr;
        int n = 0;
        const int hi = ObxClt_rxRspHdr(obx, &v, &n);
        if (hi <= 0) break;
        if (hi == OBX_HDR_BODY || hi == OBX_HDR_END_OF_BODY) {
            if (n > 0 || hi == OBX_HDR_BODY)
                ccText.assign(reinterpret_cast<const char *>(v), static_cast<size_t>(n < VELO_MCCLT_CC_TEXT ? n : VELO_MCCLT_CC_TEXT));
        } else if (hi == OBX_HDR_APP_PARAMS) {
            VeloMcClt_parseAppParams(v, n, luid, cc, ts);
        }
    }
    if (ObxClt_state(obx) == OBXCLT_RSP) ObxClt_endRequest(obx);
    return 0;
}

// The phone's counter plus one as "%d" text into out; kNoDigit when the
// text does not begin with a digit; "" when the phone gave none.
int nextCounter(const std::string &ccText, std::string &out) {
    out.clear();
    if (ccText.empty()) return 0;
    StrBuf *digits = StrBuf_new(VELO_MCCLT_CC_TEXT + 1);
    if (!digits) return HK_ERR_NO_MEMORY;
    int rc = 0;
    uint64_t v = 0;
    if (!VeloMcClt_copyDigits(ccText.c_str(), digits) || !VeloMcClt_parseNumber(StrBuf_str(digits), &v)) {
        rc = kNoDigit;
    } else {
        out = std::to_string(static_cast<int>(v + 1));
    }
    StrBuf_delete(digits);
    return rc;
}

// The phone's counter plus one as an App-Parameters header, when the phone
// gave a counter.
int addPhoneCounter(ObxClt *obx, const std::string &ccText) {
    std::string next;
    const int rc = nextCounter(ccText, next);
    if (rc < 0 || next.empty()) return rc;
    return addCounter(obx, next.c_str());
}

}  // namespace

Sock *VeloMcClt_getSock(McClt *clt) { return ObxClt_getSock(McClt_getObx(clt)); }

int VeloMcClt_parseAppParams(const uint8_t *value, int len, StrBuf *luid, int *cc, StrBuf *ts) {
    return McClt_decAppParams(value, len, luid, cc, ts);
}

int VeloMcClt_copyDigits(const char *text, StrBuf *out) {
    if (out) StrBuf_clear(out);
    if (!text || text[0] < '0' || text[0] > '9') return 0;
    const int n = AtCursor_decimal(text, -1, 0, nullptr);
    if (out) StrBuf_appendBuf(out, text, n);
    return 1;
}

int VeloMcClt_parseNumber(const char *text, uint64_t *out) {
    if (!text) return 0;
    while (*text && (*text < '0' || *text > '9')) ++text;
    const int n = AtCursor_decimal(text, -1, 0, nullptr);
    if (n == 0 || n > kNumberDigits) return 0;
    // Read in pieces of nine digits, each of which fits the cursor's value.
    uint64_t v = 0;
    for (int at = 0; at < n; at += kPieceDigits) {
        const int k = n - at < kPieceDigits ? n - at : kPieceDigits;
        int piece = 0;
        AtCursor_decimal(text + at, k, kPieceCap, &piece);
        uint64_t scale = 1;
        for (int i = 0; i < k; ++i) scale *= 10;
        v = v * scale + static_cast<uint64_t>(piece);
    }
    if (out) *out = v;
    return 1;
}

int VeloMcClt_getInfoLog(McClt *clt, int store, MemBuf *buf) {
    if (!clt || McClt_checkType(store) < 0) return HK_ERR_BAD_ARG;
    return VeloObxClt_get(McClt_getObx(clt), nullptr, name2("telecom/%s/info.log", McClt_storeName(store), "").c_str(), buf);
}

int VeloMcClt_getCurCc(McClt *clt, int store, MemBuf *buf) {
    if (!clt || McClt_checkType(store) < 0) return HK_ERR_BAD_ARG;
    return VeloObxClt_get(McClt_getObx(clt), nullptr, name2("telecom/%s/luid/cc.log", McClt_storeName(store), "").c_str(),
                          buf);
}

int VeloMcClt_getChgLog(McClt *clt, int store, const char *cc, MemBuf *buf) {
    if (!clt || !cc || McClt_checkType(store) < 0) return HK_ERR_BAD_ARG;
    Stdout_printf("McClt[%d]: modify rx-timeout to 60000ms\n", 171);
    Sock *s = VeloMcClt_getSock(clt);
    int saved = VELO_MCCLT_CHGLOG_TIMEOUT;
    s->getsockopt(s, 0xffff, SOCK_OPT_RX_TIMEOUT, &saved, 4);
    int raised = VELO_MCCLT_CHGLOG_TIMEOUT;
    s->setsockopt(s, 0xffff, SOCK_OPT_RX_TIMEOUT, &raised, 4);
    const int rc = VeloObxClt_get(McClt_getObx(clt), nullptr,
                                  name2("telecom/%s/luid/%s.log", McClt_storeName(store), cc).c_str(), buf);
    Stdout_printf("McClt[%d]: modify rx-timeout back to %dms\n", 179, saved);
    s->setsockopt(s, 0xffff, SOCK_OPT_RX_TIMEOUT, &saved, 4);
    return rc;
}

int VeloMcClt_read2(McClt *clt, int store, int *index, AbsFile *rec, int first) {
    if (!clt || !rec || McClt_checkType(store) < 0) return HK_ERR_BAD_ARG;
    if (first) {
        // The stream's first object (the owner's card) is not an entry; it
        // goes to a scratch file, so that none of its bytes stay in rec.
        MemBuf *skipped = MemBuf_new(1024, 0);
        if (!skipped) return HK_ERR_NO_MEMORY;
        MemBuf_ctrlDoubleExpand(skipped, 1);
        const int rc = McClt_skip2(clt, store, MemBuf_file(skipped));
        AbsFile_dbgOut(MemBuf_file(skipped));
        MemBuf_delete(skipped);
        if (rc <= 0) return rc;
        Stdout_printf("\nignore the first vcf\n");
        Stdout_printf("read another vcf\n");
    }
    const int rc = McClt_read2(clt, store, index, rec, 0);
    if (rc <= 0) return rc;
    AbsFile_dbgOut(rec);
    return 1;
}

int write4Gen(McClt *clt, int store, const char *luid, unsigned long maxExpCc, int, AbsFile *rec, StrBuf *outLuid,
              int *newCc, StrBuf *ts) {
    if (!clt || McClt_checkType(store) < 0) return HK_ERR_BAD_ARG;
    ObxClt *obx = McClt_getObx(clt);
    if (outLuid) StrBuf_clear(outLuid);
    if (ts) StrBuf_clear(ts);
    std::string ccText;
    int rc = readPhoneCc(obx, kWriteNameUnits, ccText, outLuid, newCc, ts);
    if (rc < 0) return rc;
    rc = ObxClt_txReqBeg(obx, kPut);
    if (rc < 0) return rc;
    const std::string name = name2("telecom/%s/luid/", McClt_storeName(store), "") + (luid ? luid : "") + "." +
                             McClt_storeExt(store);
    Stdout_printf("McClt(%d): write name=%s\n", 218, name.c_str());
    rc = addName(obx, name, kWriteNameUnits);
    if (rc < 0) return dropOpen(obx, rc);
    Stdout_printf("McClt[%d]: write4Gen, maxExpCc=%lu\n", 221, maxExpCc);
    if (maxExpCc != 0) {
        char caller[24];
        std::snprintf(caller, sizeof caller, "%lu", maxExpCc);
        rc = addCounter(obx, caller);
        if (rc < 0) return dropOpen(obx, rc);
    }
    rc = addPhoneCounter(obx, ccText);
    if (rc < 0) return dropOpen(obx, rc);
    int cont = 0;
    if (rec) {
        const long size = rec->size ? rec->size(rec) : 0;
        if (size > 0) {
            uint32_t len = static_cast<uint32_t>(size);
            rc = ObxClt_txReqHdr(obx, OBX_HDR_LENGTH, &len, 4);
            if (rc < 0) return dropOpen(obx, rc);
        }
        uint8_t piece[VELO_MCCLT_PIECE];
        for (;;) {
            const int n = rec->read(rec, piece, sizeof piece);
            if (n < 0) return dropOpen(obx, n);
            if (n == 0) break;
            rc = VeloObxClt_putBody(obx, OBX_HDR_BODY, piece, n, &cont);
            if (rc < 0) return dropOpen(obx, rc);
        }
    }
    rc = VeloObxClt_finish(obx, &cont);
    if (rc < 0) return dropOpen(obx, rc);
    return readAppParams(obx, outLuid, newCc, ts);
}

int VeloMcClt_write4(McClt *clt, int store, const char *luid, unsigned long maxExpCc, AbsFile *rec, int *newCc,
                     StrBuf *ts) {
    return write4Gen(clt, store, luid, maxExpCc, 0, rec, nullptr, newCc, ts);
}

int VeloMcClt_insert4(McClt *clt, int store, AbsFile *rec, StrBuf *luid, int *newCc, StrBuf *ts) {
    return write4Gen(clt, store, nullptr, 0, 0, rec, luid, newCc, ts);
}

int delete4Gen(McClt *clt, int store, const char *luid, int, int, int, StrBuf *outLuid, int *newCc, StrBuf *ts) {
    if (!clt || McClt_checkType(store) < 0) return HK_ERR_BAD_ARG;
    ObxClt *obx = McClt_getObx(clt);
    if (ts) StrBuf_clear(ts);
    std::string ccText;
    int rc = readPhoneCc(obx, kDeleteName, ccText, outLuid, newCc, ts);
    if (rc < 0) return rc;
    rc = ObxClt_txReqBeg(obx, kPut);
    if (rc < 0) return rc;
    char name[kDeleteName];
    std::snprintf(name, sizeof name, "telecom/pb/luid/%s.%s", luid ? luid : "", McClt_storeExt(store));
    rc = addName(obx, name, kDeleteName);
    if (rc < 0) return dropOpen(obx, rc);
    rc = addPhoneCounter(obx, ccText);
    if (rc < 0) return dropOpen(obx, rc);
    rc = ObxClt_txReqEnd(obx);
    if (rc < 0) return rc;
    return readAppParams(obx, nullptr, newCc, ts);
}

int VeloMcClt_clear4(McClt *clt, int store, const char *luid, unsigned long, int, int *newCc, StrBuf *ts) {
    return delete4Gen(clt, store, luid, 0, 0, 0, nullptr, newCc, ts);
}
