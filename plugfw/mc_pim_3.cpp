// IrMC record store.
#include "mc_pim_3.h"

#include <cstdlib>
#include <cstring>

#include "hubkit/at_lex.h"
#include "hubkit/hk_result.h"
#include "hubkit/net_util.h"
#include "hubkit/stdout.h"
#include "hubkit/str_buf.h"
#include "hubkit/str_util.h"
#include "hubkit/vcard.h"

namespace {

constexpr int kNoLevel = HK_ERR_DEVICE_UNSUPPORTED;
constexpr int kNoLuid = HK_ERR_MALFORMED;
constexpr int kNoProp = HK_ERR_NOT_FOUND;
constexpr int kNoListing = HK_ERR_WRONG_STATE;
constexpr int kAbortRefused = HK_ERR_REFUSED;
constexpr int kLuidSize = 256;
constexpr int kIndexSize = 64;
constexpr int kChgLogInitial = 8192;
constexpr int kCcSize = 32;
constexpr int kWord = 257;

int sizeOr(int size, int fallback) { return (size & 0xFFFF) == 0 ? fallback : size; }

}  // namespace

McPim3::McPim3(ItfMng *mng, Sock *s, int managed, int rxSize, int txSize, int st)
    : ItfMngItem(mng),
      AbsPim(),
      sock(s),
      mcClt(McClt_new(s, sizeOr(rxSize, 192), sizeOr(txSize, 208))),
      linkManaged(managed),
      store(st),
      infoBuf(MemBuf_new(MC_PIM_3_INFO_SIZE, 0)),
      infoLog(McInfo_new(MC_PIM_3_FIELDS)) {
    if (infoBuf) MemBuf_ctrlDoubleExpand(infoBuf, 1);
}

McPim3::~McPim3() {
    MemBuf_delete(infoBuf);
    McInfo_delete(infoLog);
    McClt_delete(mcClt);
}

int McPim3::trace(int line, int rc) const {
    Stdout_printf("Trace: %s, %d\n", source, line);
    return rc;
}

int McPim3::turn() {
    const int r = exec();
    if (r < 0) return trace(57, r);
    const int s = resync();
    return s < 0 ? s : r;
}

int McPim3::resync() {
    ObxClt *obx = McClt_getObx(mcClt);
    if (!obx) return 0;
    // Closed while holding the link (a renewal failed): open again.
    if (!connected) return activate();
    const int r = ObxClt_recover(obx);
    if (r < 0) {
        Stdout_printf("McPim3[%d]: IrMC session lost (%d)\n", 69, r);
        connected = 0;
        listing = 0;
        McClt_endStream(mcClt);
        if (!linkManaged) {
            sock->disconnect(sock, 0, 0);
            ObxClt_linkReset(obx);
        }
        return trace(77, r);
    }
    if (ObxClt_sessionNo(obx) != sessionSeen) {
        Stdout_printf("McPim3[%d]: IrMC session renewed\n", 80);
        sessionSeen = ObxClt_sessionNo(obx);
        listing = 0;
        McClt_endStream(mcClt);
    }
    return 0;
}

bool McPim3::hasLevels(int bits) const { return infoLog && (infoLog->levels & bits) == bits; }

int McPim3::activate() {
    if (connected) return 0;
    if (!mcClt || !infoBuf || !infoLog) return trace(92, HK_ERR_NO_MEMORY);
    if (!linkManaged) {
        const int r = sock->connect(sock, 0, 0, 0);
        if (r < 0) return trace(95, r);
    }
    int r = McClt_conn(mcClt);
    if (r < 0) {
        trace(99, r);
        McClt_disc(mcClt);
        if (!linkManaged) {
            sock->disconnect(sock, 0, 0);
            ObxClt_linkReset(McClt_getObx(mcClt));
        }
        return r;
    }
    connected = 1;
    sessionSeen = ObxClt_sessionNo(McClt_getObx(mcClt));
    r = loadInfoLog(0);
    if (r < 0) return trace(110, r);
    return 0;
}

int McPim3::deactivate() {
    if (!connected) return 0;
    connected = 0;
    const int r = McClt_disc(mcClt);
    if (r < 0 && NetUtil_isFaultErr(r)) return r;
    if (!linkManaged) return sock->disconnect(sock, 0, 0);
    return 0;
}

int McPim3::decodeInfoLog(int decodeLine) {
    infoLoaded = 1;
    AbsFile *f = MemBuf_file(infoBuf);
    f->seek(f, 0, ABSFILE_SEEK_SET);
    int r = McInfo_dec(infoLog, infoBuf);
    if (r < 0) return trace(decodeLine, r);
    AbsFile_dbgOut(f);
    f->seek(f, 0, ABSFILE_SEEK_SET);
    char value[64];
    if (McInfo_find(infoBuf, "L3WI", value, sizeof value) >= 0 && StrUtil_stricmp(value, "NO") == 0)
        noInsertById = 0;
    for (int i = 0; i < infoLog->fieldCount; ++i)
        if (infoLog->fields[i].len[0] < 0) infoLog->fields[i].len[0] = defFieldLen;
    return 0;
}

void McPim3::clearInfoLog() {
    MemBuf_clear(infoBuf);
    infoLog->fieldCount = 0;
}

void McPim3::noteListingSession() { sessionSeen = ObxClt_sessionNo(McClt_getObx(mcClt)); }

int McPim3::loadInfoLog(int force) {
    if (infoLoaded && !force) return 0;
    clearInfoLog();
    const int r = McClt_getInfoLog(mcClt, store, infoBuf);
    if (r < 0) return trace(150, r);
    return decodeInfoLog(151);
}

int McPim3::findVcardProp(AbsFile *rec, const char *name, char *value, int size, int kind) {
    rec->seek(rec, 0, ABSFILE_SEEK_SET);
    char prop[64];
    char val[VCARD_MAX_LINE + 1];
    for (;;) {
        int k = VCARD_KIND_OTHER;
        const int r = Vcard_getk(rec, prop, sizeof prop, val, sizeof val, &k);
        if (r <= 0) return kNoProp;
        if (StrUtil_stricmp(prop, name) == 0 && (kind < 0 || k == kind)) {
            StrUtil_strxfrm(value, val, size);
            return 1;
        }
    }
}

unsigned long McPim3::counterOf(const char *cc) {
    if (!cc || !*cc) return 0;
    return std::strtoul(cc, nullptr, 10);
}

void McPim3::appendCounter(StrBuf *out, int cc) {
    if (out && StrBuf_len(out) == 0) StrBuf_appendUint32(out, static_cast<uint32_t>(cc));
}

int McPim3::list(StrBuf *luid, AbsFile *rec, int first) {
    int r = turn();
    if (r < 0) return r;
    if (!hasLevels(MC_LEVEL_2 | MC_LEVEL_4)) return trace(181, kNoLevel);
    int index = 0;
    r = McClt_read2(mcClt, store, &index, rec, first);
    // A session renewed inside the read (its restart's ABORT unanswered)
    // is the one the new listing runs on.
    noteListingSession();
    if (r > 0) {
        char value[kLuidSize];
        if (findVcardProp(rec, "X-IRMC-LUID", value, sizeof value, -1) < 0) {
            listing = 0;
            return trace(191, kNoLuid);
        }
        if (luid) StrBuf_appendChars(luid, value);
    }
    listing = r > 0 ? 1 : 0;
    if (r < 0) trace(196, r);
    return r;
}

int McPim3::read(const char *luid, AbsFile *rec) {
    int r = turn();
    if (r < 0) return r;
    if (!hasLevels(MC_LEVEL_4)) return trace(203, kNoLevel);
    r = McClt_read4(mcClt, store, luid, rec);
    return r < 0 ? trace(205, r) : r;
}

int McPim3::insert(AbsFile *src, StrBuf *luid, StrBuf *cc) {
    int r = turn();
    if (r < 0) return r;
    if (!hasLevels(MC_LEVEL_4)) return trace(211, kNoLevel);
    Stdout_printf("insert\n");
    int newCc = 0;
    r = McClt_insert4(mcClt, store, src, luid, &newCc, cc);
    if (r < 0) return trace(215, r);
    appendCounter(cc, newCc);
    return r;
}

int McPim3::write(const char *luid, const char *cc, AbsFile *src, StrBuf *result) {
    int r = turn();
    if (r < 0) return r;
    if (!hasLevels(MC_LEVEL_4)) return trace(223, kNoLevel);
    Stdout_printf("write\n");
    int newCc = 0;
    r = McClt_write4(mcClt, store, luid, counterOf(cc), src, &newCc, result);
    if (r < 0) return trace(227, r);
    appendCounter(result, newCc);
    return r;
}

int McPim3::remove(const char *luid, const char *cc, StrBuf *result) {
    int r = turn();
    if (r < 0) return r;
    if (!hasLevels(MC_LEVEL_4)) return trace(235, kNoLevel);
    int newCc = 0;
    r = McClt_clear4(mcClt, store, luid, counterOf(cc), 1, &newCc, result);
    if (r < 0) return trace(238, r);
    appendCounter(result, newCc);
    return r;
}

int McPim3::fetchChgLog(const char *cc, MemBuf **log, ChgLogFetch fetch, int failLine, int traceLine) {
    if (!log) return trace(244, HK_ERR_BAD_ARG);
    MemBuf *buf = MemBuf_new(kChgLogInitial, 0);
    if (!buf) return trace(246, HK_ERR_NO_MEMORY);
    MemBuf_ctrlDoubleExpand(buf, 1);
    *log = buf;
    const int r = fetch(mcClt, store, cc, buf);
    if (r >= 0) return r;
    Stdout_printf("McPim3[%d]: get change-log fail (ret=%d)\n", failLine, r);
    MemBuf_delete(buf);
    *log = nullptr;
    return trace(traceLine, r);
}

int McPim3::getChgLog(const char *cc, MemBuf **log) {
    if (log) *log = nullptr;
    const int r = turn();
    if (r < 0) return r;
    if (!hasLevels(MC_LEVEL_4)) return trace(261, kNoLevel);
    return fetchChgLog(cc, log, McClt_getChgLog, 262, 262);
}

int McPim3::fetchNewCc(int *cc, CcFetch fetch) {
    MemBuf *buf = MemBuf_new(kCcSize, 0);
    StrBuf *tok = StrBuf_new(kCcSize);
    int r = HK_ERR_NO_MEMORY;
    if (buf && tok) {
        MemBuf_ctrlDoubleExpand(buf, 1);
        r = fetch(mcClt, store, buf);
        if (r >= 0) {
            AbsFile *f = MemBuf_file(buf);
            f->seek(f, 0, ABSFILE_SEEK_SET);
            if (BnfLex_get1(f, tok, nullptr) == kWord) {
                if (cc) *cc = static_cast<int>(std::strtoul(StrBuf_str(tok), nullptr, 10));
            } else {
                r = kNoLuid;
            }
        }
    }
    MemBuf_delete(buf);
    StrBuf_delete(tok);
    return r < 0 ? trace(284, r) : r;
}

int McPim3::getNewCc(int *cc) {
    const int r = turn();
    if (r < 0) return r;
    if (!hasLevels(MC_LEVEL_4)) return trace(290, kNoLevel);
    return fetchNewCc(cc, McClt_getCurCc);
}

int McPim3::listById(int *index, AbsFile *rec, int first) {
    int r = turn();
    if (r < 0) return r;
    if (!hasLevels(MC_LEVEL_2 | MC_LEVEL_3)) return trace(297, kNoLevel);
    r = McClt_read2(mcClt, store, index, rec, first);
    // As for list: a session renewed inside the read carries this listing.
    noteListingSession();
    if (r > 0) {
        char value[kIndexSize];
        if (findVcardProp(rec, "X-IRMC-INDEX", value, sizeof value, -1) > 0 && index)
            *index = std::atoi(value);
    }
    return r < 0 ? trace(304, r) : r;
}

int McPim3::readById(int index, AbsFile *rec) {
    int r = turn();
    if (r < 0) return r;
    if (!hasLevels(MC_LEVEL_3)) return trace(310, kNoLevel);
    r = McClt_read3(mcClt, store, index, rec);
    return r < 0 ? trace(312, r) : r;
}

int McPim3::writeById(int index, AbsFile *src) {
    int r = turn();
    if (r < 0) return r;
    if (!hasLevels(MC_LEVEL_3)) return trace(318, kNoLevel);
    Stdout_printf("writeById: %d\n", index);
    r = McClt_write3(mcClt, store, index, src);
    return r < 0 ? trace(321, r) : r;
}

int McPim3::insertById(int *index, AbsFile *src) {
    int r = turn();
    if (r < 0) return r;
    if (!hasLevels(MC_LEVEL_3) || noInsertById) return trace(327, kNoLevel);
    Stdout_printf("insertById\n");
    r = McClt_insert3(mcClt, store, index, src);
    if (r < 0) return trace(330, r);
    Stdout_printf("index=%d\n", index ? *index : -1);
    return r;
}

int McPim3::removeById(int index) {
    int r = turn();
    if (r < 0) return r;
    if (!hasLevels(MC_LEVEL_3)) return trace(338, kNoLevel);
    r = McClt_clear3(mcClt, store, index);
    return r < 0 ? trace(340, r) : r;
}

int McPim3::clear() {
    int r = turn();
    if (r < 0) return r;
    if (!hasLevels(MC_LEVEL_2)) return trace(346, kNoLevel);
    r = McClt_clear2(mcClt, store);
    return r < 0 ? trace(348, r) : r;
}

namespace {

const char *placeLetter(int attrs) {
    if (attrs & 2) return "W";
    if (attrs & 1) return "H";
    return "P";
}

const char *kindLetter(int attrs) {
    if (attrs & 0x400) return "F";
    if (attrs & 0x100) return "C";
    if (attrs & 0x200) return "P";
    if (attrs & 0x2000) return "M";
    return "V";
}

// One field line of the profile, every length at twice its value; false
// for a type without a line.
bool fieldLine(AbsFile *p, const McInfoField &f) {
    int l[MC_FIELD_LENGTHS];
    for (int i = 0; i < MC_FIELD_LENGTHS; ++i) l[i] = 2 * f.len[i];
    switch (f.type) {
    case 3:
        if (f.len[1] > 0 && f.len[2] > 0) p->printf(p, "(N)(%d|%d|%d)(UNICODE)=\r\n", l[0], l[1], l[2]);
        else p->printf(p, "(N)(%d)(UNICODE)=\r\n", l[0]);
        return true;
    case 4: p->printf(p, "(B)(%d)(UNICODE)=\r\n", l[0]); return true;
    case 5: p->printf(p, "(T%s%s)(%d)(UNICODE)=\r\n", placeLetter(f.attrs), kindLetter(f.attrs), l[0]); return true;
    case 6: p->printf(p, "(E%s)(%d)(UNICODE)=\r\n", placeLetter(f.attrs), l[0]); return true;
    case 7: p->printf(p, "(W%s)(%d)(UNICODE)=\r\n", placeLetter(f.attrs), l[0]); return true;
    case 8: {
        bool more = false;
        for (int i = 1; i < MC_FIELD_LENGTHS; ++i) more = more || f.len[i] > 0;
        if (more)
            p->printf(p, "(A%s)(%d|%d|%d|%d|%d|%d|%d|%d)(UNICODE)=\r\n", placeLetter(f.attrs), l[0], l[1], l[2],
                      l[3], l[4], l[5], l[6], l[7]);
        else p->printf(p, "(A%s)(%d)(UNICODE)=\r\n", placeLetter(f.attrs), l[0]);
        return true;
    }
    case 10: p->printf(p, "(O)(%d)(UNICODE)=\r\n", l[0]); return true;
    case 11: p->printf(p, "(L)(%d)(UNICODE)=\r\n", l[0]); return true;
    case 12: p->printf(p, "(M)(%d)(UNICODE)=\r\n", l[0]); return true;
    default: return false;
    }
}

}  // namespace

int McPim3::getProf(AbsFile *prof) {
    int r = turn();
    if (r < 0) return r;
    r = loadInfoLog(0);
    if (r < 0) return r;
    if (hasLevels(MC_LEVEL_2 | MC_LEVEL_4)) {
        const char *anchor = (infoLog->anchor & MC_ANCHOR_CC) ? "CC" : (infoLog->anchor & MC_ANCHOR_TS) ? "TS" : nullptr;
        if (!anchor) {
            Stdout_printf("McPim3[%d]: the data source NOT supp Level2 and Level4\n", 407);
            return trace(408, kNoLevel);
        }
        prof->printf(prof, "[Base]\r\n");
        prof->printf(prof, "OpSupp=list,read,write,insert,remove,getChgLog,getNewCc,clear\r\n");
        prof->printf(prof, "SyncSupp=true\r\n");
        prof->printf(prof, "AnchorType=%s\r\n", anchor);
    } else if (hasLevels(MC_LEVEL_2 | MC_LEVEL_3)) {
        prof->printf(prof, "[Base]\r\n");
        prof->printf(prof, "OpSupp=listById,readById,writeById,removeById,clear");
        if (!noInsertById) prof->printf(prof, ",insertById");
        prof->printf(prof, "\r\n");
    } else {
        Stdout_printf("McPim3[%d]: NOT supp Level2 and (Level4 | level3)\n", 420);
        return trace(421, kNoLevel);
    }
    if (store != MC_STORE_PB) return 0;
    prof->printf(prof, "\r\n");
    prof->printf(prof, "[FieldList]\r\n");
    for (int i = 0; i < infoLog->fieldCount; ++i)
        if (!fieldLine(prof, infoLog->fields[i])) Stdout_printf("McPim3[%d]: unknown field!!!!!!!!!!\n", 427);
    AbsFile_dbgOut(prof);
    return 0;
}

int McPim3::getInfo(void *, int *capacity, int *used, int *free_, int *i4, int *i5, int *i6) {
    int r = turn();
    if (r < 0) return r;
    r = loadInfoLog(1);
    if (r < 0) return r;
    if (capacity) *capacity = infoLog->total;
    if (used) *used = infoLog->used;
    if (free_) *free_ = infoLog->free;
    if (i4) *i4 = 0;
    if (i5) *i5 = infoLog->total;
    if (i6) *i6 = 0;
    Stdout_printf("McPim3[%d]: capa=%d, used=%d, freed=%d\n", 443, infoLog->total, infoLog->used,
                  infoLog->free);
    return 0;
}

int McPim3::setOpt(int opt, void *, void *) {
    if (opt != MC_PIM_3_OPT_ABORT) return trace(449, kNoLevel);
    if (!listing) return trace(450, kNoListing);
    const int r = ObxClt_abort(McClt_getObx(mcClt), nullptr);
    if (r < 0 && !NetUtil_isFaultErr(r)) {
        Stdout_printf("McPim3[%d]: abort req fail(%d)\n", 453, r);
        return kAbortRefused;
    }
    listing = 0;
    McClt_endStream(mcClt);
    if (r < 0) {
        Stdout_printf("McPim3[%d]: abort req fault err(%d)\n", 459, r);
        return r;
    }
    return 0;
}
