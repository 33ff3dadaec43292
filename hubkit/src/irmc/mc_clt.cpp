// IrMC client: the OBEX session with the IrMC target and the device
// information.
#include "hubkit/mc_clt.h"
#include "hubkit/hk_result.h"

#include <cstddef>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hubkit/at_cursor.h"
#include "hubkit/cs_util.h"

#include "hubkit/mem_buf.h"
#include "hubkit/sk_buf.h"
#include "irmc/irmc_lines.h"
#include "irmc/mc_clt_state.h"


namespace {

const char kTarget[] = "IRMC-SYNC";
const char kDevInfoName[] = "telecom/devinfo.txt";
constexpr int kHdrListSize = 64;
constexpr int kDevInfoInitial = 1024;

struct TextField {
    const char *key;
    size_t offset;
    int size;
};

const TextField kTexts[] = {
    {"MANU", offsetof(McDevInfo, manu), MC_DEVINFO_TEXT},
    {"MOD", offsetof(McDevInfo, model), MC_DEVINFO_TEXT},
    {"OEM", offsetof(McDevInfo, oem), MC_DEVINFO_TEXT},
    {"SN", offsetof(McDevInfo, serial), MC_DEVINFO_TEXT},
    {"FW-VERSION", offsetof(McDevInfo, version1), MC_DEVINFO_VERSION},
    {"SW-VERSION", offsetof(McDevInfo, version2), MC_DEVINFO_VERSION},
    {"HW-VERSION", offsetof(McDevInfo, version3), MC_DEVINFO_VERSION},
    {"IRMC-VERSION", offsetof(McDevInfo, version4), MC_DEVINFO_VERSION},
};

struct DateField {
    const char *key;
    size_t offset;
};

const DateField kDates[] = {
    {"FW-DATE", offsetof(McDevInfo, date1)},
    {"SW-DATE", offsetof(McDevInfo, date2)},
    {"HW-DATE", offsetof(McDevInfo, date3)},
};

struct Store {
    const char *name;
    const char *ext;
};

const Store kStores[] = {{"pb", "vcf"}, {"cal", "vcs"}, {"msg", "vmg"}, {"nt", "vnt"}};

constexpr int kTagMaxExpCc = 0x11;
constexpr int kTagLuid = 1;
constexpr int kTagCc = 2;
constexpr int kTagTs = 3;
constexpr int kCounterDigits = 9;  // a decimal answer is read up to here
constexpr int kCounterCap = 999999999;

// The decimal number at the start of text[0 .. len) (its first nine
// digits, no sign): 1 with the value, 0 when text does not begin with a
// digit.
bool readCounter(const char *text, int len, int *value) {
    if (len <= 0 || text[0] < '0' || text[0] > '9') return false;
    return AtCursor_decimal(text, len < kCounterDigits ? len : kCounterDigits, kCounterCap, value) > 0;
}

// "telecom/<store>" followed by rest.
std::string storePath(int store, const std::string &rest) { return std::string("telecom/") + McClt_storeName(store) + rest; }
// "telecom/<store>/luid/<luid>.<ext>".
std::string luidPath(int store, const std::string &luid) {
    return storePath(store, "/luid/" + luid + "." + McClt_storeExt(store));
}
std::string indexPath(int store, const std::string &index) {
    return storePath(store, "/" + index + "." + McClt_storeExt(store));
}
std::string wholePath(int store) { return storePath(store, std::string(".") + McClt_storeExt(store)); }

int getWhole(McClt *c, int store, const std::string &name, MemBuf *buf) {
    if (!c || !buf) return HK_ERR_BAD_ARG;
    if (McClt_checkType(store) < 0) return HK_ERR_BAD_ARG;
    return ObxClt_get(c->obx, nullptr, name.c_str(), MemBuf_file(buf));
}

// The rest of a file from its position.
int readAll(AbsFile *f, std::vector<char> &out) {
    char piece[4096];
    for (;;) {
        const int n = f->read(f, piece, sizeof piece);
        if (n < 0) return n;
        if (n == 0) return 0;
        out.insert(out.end(), piece, piece + n);
    }
}

// A failure while a request is built: the client becomes idle again; a
// request of which the phone has a part is given up with an ABORT.
int dropOpen(McClt *c, int rc) {
    if (ObxClt_state(c->obx) == OBXCLT_REQ_OPEN && ObxClt_reqPackets(c->obx) == 0) ObxClt_endRequest(c->obx);
    else ObxClt_abandon(c->obx);
    return rc;
}

int addName(McClt *c, const std::string &name) {
    std::vector<unsigned char> ucs2(2 * (name.size() + 1));
    const int n = CsUtil_utf8ToUcs2(name.c_str(), -1, ucs2.data(), static_cast<int>(name.size() + 1));
    if (n < 0) return HK_ERR_BAD_ARG;
    return ObxClt_txReqHdr(c->obx, OBX_HDR_NAME, ucs2.data(), 2 * n);
}

int addMaxExpCc(McClt *c, unsigned long cc) {
    if (cc == 0) return 0;
    char digits[24];
    const int n = std::snprintf(digits, sizeof digits, "%lu", cc);
    uint8_t app[2 + sizeof digits];
    app[0] = kTagMaxExpCc;
    app[1] = static_cast<uint8_t>(n);
    std::memcpy(app + 2, digits, static_cast<size_t>(n));
    return ObxClt_txReqHdr(c->obx, OBX_HDR_APP_PARAMS, app, n + 2);
}

// A PUT of name with the counter and, when given, the record as its body
// (without one the PUT deletes); the response's application parameters go
// into the outputs and its body (when asked for) into body.
int putRecord(McClt *c, const std::string &name, unsigned long maxExpCc, AbsFile *rec, StrBuf *luid, int *newCc,
              StrBuf *ts, std::string *body) {
    std::vector<char> data;
    if (rec) {
        const int r = readAll(rec, data);
        if (r < 0) return r;
    }
    int rc = ObxClt_txReqBeg(c->obx, 2);
    if (rc < 0) return rc;
    rc = addName(c, name);
    if (rc >= 0) rc = addMaxExpCc(c, maxExpCc);
    if (rc >= 0 && rec) {
        uint32_t len = static_cast<uint32_t>(data.size());
        if (len) rc = ObxClt_txReqHdr(c->obx, OBX_HDR_LENGTH, &len, 4);
        if (rc >= 0) rc = ObxClt_txReqHdr(c->obx, OBX_HDR_END_OF_BODY, data.data(), static_cast<int>(data.size()));
    }
    if (rc < 0) return dropOpen(c, rc);
    rc = ObxClt_txReqEnd(c->obx);
    if (rc < 0) return rc;
    if (luid) StrBuf_clear(luid);
    if (ts) StrBuf_clear(ts);
    for (;;) {
        const uint8_t *v = nullptr;
        int n = 0;
        rc = ObxClt_rxRspHdr(c->obx, &v, &n);
        if (rc <= 0) return rc;
        if (rc == OBX_HDR_APP_PARAMS) McClt_decAppParams(v, n, luid, newCc, ts);
        if (body && (rc == OBX_HDR_BODY || rc == OBX_HDR_END_OF_BODY)) body->append(reinterpret_cast<const char *>(v), static_cast<size_t>(n));
    }
}

}  // namespace

extern "C" {

const char *McClt_storeName(int store) { return McClt_checkType(store) < 0 ? nullptr : kStores[store - 1].name; }
const char *McClt_storeExt(int store) { return McClt_checkType(store) < 0 ? nullptr : kStores[store - 1].ext; }

int McClt_decAppParams(const uint8_t *v, int len, StrBuf *luid, int *cc, StrBuf *ts) {
    if (!v && len > 0) return HK_ERR_BAD_ARG;
    int pos = 0;
    while (pos < len) {
        if (pos + 2 > len) return HK_ERR_MALFORMED;
        const int tag = v[pos];
        const int n = v[pos + 1];
        if (pos + 2 + n > len) return HK_ERR_MALFORMED;
        const char *val = reinterpret_cast<const char *>(v + pos + 2);
        StrBuf *text = tag == kTagLuid ? luid : tag == kTagTs ? ts : nullptr;
        if (text) {
            StrBuf_clear(text);
            StrBuf_appendBuf(text, val, n);
        } else if (tag == kTagCc && cc) {
            int number = 0;
            if (readCounter(val, n, &number)) *cc = number;
        }
        pos += 2 + n;
    }
    return 0;
}

int McClt_getInfoLog(McClt *c, int store, MemBuf *buf) {
    if (McClt_checkType(store) < 0) return HK_ERR_BAD_ARG;
    return getWhole(c, store, storePath(store, "/info.log"), buf);
}

int McClt_getCurCc(McClt *c, int store, MemBuf *buf) {
    if (McClt_checkType(store) < 0) return HK_ERR_BAD_ARG;
    return getWhole(c, store, storePath(store, "/luid/cc.log"), buf);
}

int McClt_getChgLog(McClt *c, int store, const char *cc, MemBuf *buf) {
    if (McClt_checkType(store) < 0 || !cc) return HK_ERR_BAD_ARG;
    return getWhole(c, store, storePath(store, "/luid/" + std::string(cc) + ".log"), buf);
}

int McClt_read2(McClt *c, int store, int *index, AbsFile *rec, int first) {
    if (!c || !rec || McClt_checkType(store) < 0) return HK_ERR_BAD_ARG;
    if (first) {
        // The GET of a listing given up is ended first, so that the phone
        // takes the new GET for a new request and none of the old stream's
        // answers is read as the new stream's.
        if (c->streamOpen) ObxClt_abandon(c->obx);
        c->streamOpen = 0;
        c->streamEnded = 0;
        c->streamCut = 0;
        c->objCount = 0;
        VpiStrmDec_reset(c->strm);
        AbsFileMem_reset(c->piece, nullptr, 0);
        const std::string name = wholePath(store);
        const int rc = ObxClt_getBeg(c->obx, nullptr, name.c_str());
        if (rc < 0) {
            c->streamCut = 1;
            return rc;
        }
        c->streamOpen = 1;
    } else if (c->streamCut) {
        return MCCLT_STREAM_CUT;
    }
    for (;;) {
        int rc = VpiStrmDec_do(c->strm, AbsFileMem_file(c->piece), rec);
        if (rc == 1) break;
        if (rc < 0 && rc != VCARD_ERR_FORMAT) return rc;
        if (!c->streamOpen || c->streamEnded) {
            c->streamOpen = 0;
            return 0;
        }
        rc = ObxClt_getData(c->obx, c->chunk, sizeof c->chunk);
        if (rc < 0) {
            // The stream is lost: its rest is not read, and the listing
            // does not end as if the store had no more.
            ObxClt_abandon(c->obx);
            c->streamOpen = 0;
            c->streamCut = 1;
            AbsFileMem_reset(c->piece, nullptr, 0);
            return rc;
        }
        if (rc == 0) c->streamEnded = 1;
        AbsFileMem_reset(c->piece, c->chunk, rc);
    }
    if (index) *index = c->objCount;
    ++c->objCount;
    return 1;
}

int McClt_skip2(McClt *c, int store, AbsFile *skipped) {
    const int rc = McClt_read2(c, store, nullptr, skipped, 1);
    if (rc > 0) c->objCount = 0;
    return rc;
}

void McClt_endStream(McClt *c) {
    if (!c || !c->streamOpen) return;
    c->streamOpen = 0;
    c->streamCut = 1;
}

int McClt_clear2(McClt *c, int store) {
    if (!c || McClt_checkType(store) < 0) return HK_ERR_BAD_ARG;
    const std::string name = wholePath(store);
    return putRecord(c, name, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
}

int McClt_read3(McClt *c, int store, int index, AbsFile *rec) {
    if (!c || !rec || McClt_checkType(store) < 0 || index < 0) return HK_ERR_BAD_ARG;
    return ObxClt_get(c->obx, nullptr, indexPath(store, std::to_string(index)).c_str(), rec);
}

int McClt_write3(McClt *c, int store, int index, AbsFile *rec) {
    if (!c || !rec || McClt_checkType(store) < 0 || index < 0) return HK_ERR_BAD_ARG;
    return putRecord(c, indexPath(store, std::to_string(index)), 0, rec, nullptr, nullptr,
                     nullptr, nullptr);
}

int McClt_insert3(McClt *c, int store, int *index, AbsFile *rec) {
    if (!c || !rec || !index || McClt_checkType(store) < 0) return HK_ERR_BAD_ARG;
    std::string body;
    const int rc = putRecord(c, indexPath(store, "new"), 0, rec, nullptr, nullptr, nullptr, &body);
    if (rc < 0) return rc;
    int v = 0;
    if (!readCounter(body.data(), static_cast<int>(body.size()), &v)) return HK_ERR_MALFORMED;
    *index = v;
    return rc;
}

int McClt_clear3(McClt *c, int store, int index) {
    if (!c || McClt_checkType(store) < 0 || index < 0) return HK_ERR_BAD_ARG;
    return putRecord(c, indexPath(store, std::to_string(index)), 0, nullptr, nullptr, nullptr,
                     nullptr, nullptr);
}

int McClt_read4(McClt *c, int store, const char *luid, AbsFile *rec) {
    if (!c || !rec || !luid || McClt_checkType(store) < 0) return HK_ERR_BAD_ARG;
    return ObxClt_get(c->obx, nullptr, luidPath(store, luid).c_str(), rec);
}

int McClt_write4(McClt *c, int store, const char *luid, unsigned long maxExpCc, AbsFile *rec, int *newCc,
                 StrBuf *ts) {
    if (!c || !rec || !luid || McClt_checkType(store) < 0) return HK_ERR_BAD_ARG;
    return putRecord(c, luidPath(store, luid), maxExpCc, rec, nullptr, newCc, ts, nullptr);
}

int McClt_insert4(McClt *c, int store, AbsFile *rec, StrBuf *luid, int *newCc, StrBuf *ts) {
    if (!c || !rec || McClt_checkType(store) < 0) return HK_ERR_BAD_ARG;
    return putRecord(c, luidPath(store, ""), 0, rec, luid, newCc, ts, nullptr);
}

int McClt_clear4(McClt *c, int store, const char *luid, unsigned long maxExpCc, int, int *newCc, StrBuf *ts) {
    if (!c || !luid || McClt_checkType(store) < 0) return HK_ERR_BAD_ARG;
    return putRecord(c, luidPath(store, luid), maxExpCc, nullptr, nullptr, newCc, ts, nullptr);
}

McClt *McClt_new(Sock *sock, int rxSize, int txSize) {
    if (!sock) return nullptr;
    McClt *c = static_cast<McClt *>(std::calloc(1, sizeof(McClt)));
    if (!c) return nullptr;
    c->obx = ObxClt_new(sock, rxSize, txSize);
    c->strm = VpiStrmDec_new();
    c->piece = AbsFileMem_new(nullptr, 0);
    if (!c->obx || !c->strm || !c->piece) {
        McClt_delete(c);
        return nullptr;
    }
    return c;
}

void McClt_delete(McClt *c) {
    if (!c) return;
    ObxClt_delete(c->obx);
    VpiStrmDec_delete(c->strm);
    AbsFileMem_delete(c->piece);
    std::free(c);
}

int McClt_conn(McClt *c) {
    if (!c) return HK_ERR_BAD_ARG;
    SkBuf *hdrs = SkBuf_new(kHdrListSize);
    if (!hdrs) return HK_ERR_FAILED;
    int r = ObxHdrList_put(hdrs, OBX_HDR_TARGET, kTarget, static_cast<int>(sizeof kTarget - 1));
    if (r >= 0) r = ObxClt_connExt(c->obx, 0, hdrs, 1);
    SkBuf_delete(hdrs);
    return r;
}

int McClt_disc(McClt *c) { return c ? ObxClt_disc(c->obx, nullptr) : HK_ERR_BAD_ARG; }

int McClt_checkType(int store) { return (store >= MC_STORE_PB && store <= MC_STORE_NOTE) ? 0 : HK_ERR_BAD_ARG; }

ObxClt *McClt_getObx(McClt *c) { return c ? c->obx : nullptr; }

int McClt_decDevInfo(const char *text, int len, McDevInfo *rec) {
    if (!text || !rec || len < 0) return HK_ERR_BAD_ARG;
    std::memset(rec, 0, sizeof *rec);
    bool any = false;
    char *base = reinterpret_cast<char *>(rec);
    hk::irmc::forEachLine(text, len, [&](const hk::irmc::Line &l) {
        if (!l.hasColon) return true;
        any = true;
        for (const TextField &f : kTexts) {
            if (hk::irmc::keyIs(l, f.key)) {
                hk::irmc::copyValue(base + f.offset, f.size, l.value, l.valueLen);
                return true;
            }
        }
        for (const DateField &f : kDates) {
            if (hk::irmc::keyIs(l, f.key)) {
                char date[40];
                if (l.valueLen < static_cast<int>(sizeof date)) {
                    hk::irmc::copyValue(date, sizeof date, l.value, l.valueLen);
                    Iso8601Date_dec(reinterpret_cast<DateRec *>(base + f.offset), date);
                }
                return true;
            }
        }
        return true;
    });
    return any ? 0 : HK_ERR_MALFORMED;
}

int McClt_getDevInfo(McClt *c, McDevInfo *rec) {
    if (!c || !rec) return HK_ERR_BAD_ARG;
    std::memset(rec, 0, sizeof *rec);
    MemBuf *buf = MemBuf_new(kDevInfoInitial, 0);
    if (!buf) return HK_ERR_FAILED;
    MemBuf_ctrlDoubleExpand(buf, 1);
    int r = ObxClt_get(c->obx, nullptr, kDevInfoName, MemBuf_file(buf));
    if (r >= 0) r = McClt_decDevInfo(MemBuf_buf(buf), MemBuf_len(buf), rec);
    MemBuf_delete(buf);
    return r;
}

}  // extern "C"
