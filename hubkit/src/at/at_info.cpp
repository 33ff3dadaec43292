// AT query functions and answer parsers.
#include "hubkit/at_info.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "hubkit/at_cursor.h"
#include "hubkit/at_lex.h"
#include "hubkit/net_util.h"
#include "hubkit/stdout.h"
#include "hubkit/str_buf.h"
#include "hubkit/str_util.h"

namespace {

const char kErrPrefix[] = "+CME";

// Identity answers come with or without their prefix, depending on the phone.
const int kIdentityFlags = AT_FLAG_PREFIX_OPTIONAL;

// A cursor over an answer text that reads tokens the way the BNF lexer
// does (digit runs are words) with the separators of each read.
class AnswerCursor {
public:
    explicit AnswerCursor(const char *text) { AtCursor_init(&cursor_, text, -1); }

    // The next token with the given separators.
    int next(const char *separators) {
        AtCursor_setLexer(&cursor_, separators, AT_LEX_BLANKS, 0);
        return AtCursor_next(&cursor_, tok_, sizeof tok_);
    }
    const char *text() const { return tok_; }

private:
    AtCursor cursor_;
    char tok_[AT_TE_LINE_SIZE];  // as long as an answer line can be
};

// A token that carries a value: a word (or a number of the AT lexers).
bool isWord(int kind) { return kind == LEX_WORD || kind == LEX_NUMBER; }

// Decimal value of a word: optional sign, then digits up to the first other
// character; saturates at the int range.
int intValue(const char *s) {
    int v = 0;
    AtCursor_decimal(s, -1, INT_MAX, &v);
    return v;
}

// The decimal value cut to 16 bits with sign, as the clock fields are kept.
int32_t value16(const char *s) {
    const uint16_t low = static_cast<uint16_t>(static_cast<unsigned int>(intValue(s)) & 0xFFFFu);
    return static_cast<int16_t>(low);
}

// Sends one probe command and turns the answer into the flag.
int probeStore(AtTe *at, const char *fmt, const char *store, bool twice, int *flag) {
    char cmd[64];
    if (twice) {
        std::snprintf(cmd, sizeof cmd, fmt, store, store);
    } else {
        std::snprintf(cmd, sizeof cmd, fmt, store);
    }
    *flag = 0;
    const int r = AtTe_setAny(at, cmd, kErrPrefix, nullptr);
    if (r >= 0) {
        *flag = 1;
        return 0;
    }
    return NetUtil_isFaultErr(r) ? r : 0;
}

int probeStores(AtTe *at, const char *fmt, bool twice, int *simOk, int *phoneOk) {
    if (simOk) {
        const int r = probeStore(at, fmt, "SM", twice, simOk);
        if (r < 0) return r;
    }
    if (phoneOk) {
        const int r = probeStore(at, fmt, "ME", twice, phoneOk);
        if (r < 0) return r;
    }
    return 0;
}

const char *const kMemNames[] = {"CUR", "SM", "ME", "OTHER"};

}  // namespace

// ---- identity and settings ----------------------------------------------

int AtInfo_getManu(AtTe *at, char *buf, int size) {
    return AtTe_getAnyWordExt(at, "+CGMI", kIdentityFlags, "+CGMI:", kErrPrefix, buf, size,
                              nullptr);
}

int AtInfo_getModel(AtTe *at, char *buf, int size) {
    return AtTe_getAnyTrimExt(at, "+CGMM", kIdentityFlags, "+CGMM:", kErrPrefix, buf, size,
                              nullptr);
}

int AtInfo_getRevision(AtTe *at, char *buf, int size) {
    return AtTe_getAnyWordExt(at, "+CGMR", kIdentityFlags, "+CGMR:", kErrPrefix, buf, size,
                              nullptr);
}

int AtInfo_getImei(AtTe *at, char *buf, int size) {
    const int r = AtTe_getAnyWordExt(at, "+CGSN", kIdentityFlags, "+CGSN:", kErrPrefix, buf,
                                     size, nullptr);
    if (r < 0 || !buf) return r;
    if (StrUtil_strnicmp(buf, "IMEI", 4) == 0 && std::strlen(buf) >= 4) {
        std::memmove(buf, buf + 4, std::strlen(buf + 4) + 1);
        Stdout_printf("MOTO IMEI: %s\n", buf);
        return r - 4;
    }
    return r;
}

int AtInfo_getImsi(AtTe *at, char *buf, int size) {
    return AtTe_getAnyWordExt(at, "+CIMI", kIdentityFlags, "+CIMI:", kErrPrefix, buf, size,
                              nullptr);
}

int AtInfo_getCharsets(AtTe *at, char *buf, int size) {
    char answer[256];
    answer[0] = '\0';
    const int r = AtTe_getAnyTrimExt(at, "+CSCS=?", 0, "+CSCS:", kErrPrefix, answer,
                                     sizeof answer, nullptr);
    if (r < 0) return r;
    return StrUtil_strxfrm(buf, answer, size);
}

int AtInfo_setCharset(AtTe *at, const char *name) {
    if (!name || std::strlen(name) > 24) return HK_ERR_BAD_ARG;
    char cmd[40];
    std::snprintf(cmd, sizeof cmd, "+CSCS=\"%s\"", name);
    return AtTe_setAnyExt(at, cmd, 0, kErrPrefix, nullptr);
}

// ---- values --------------------------------------------------------------

int AtInfo_parseOwnNumber(const char *answer, char *buf, int size) {
    AnswerCursor lex(answer);
    // Alpha, comma, number; quoted texts count as words here, as phones
    // quote both fields.
    const int a = lex.next(",");
    if (!isWord(a) && a != LEX_QUOTED) return AT_INFO_BAD_ANSWER;
    if (lex.next(",") != ',') return AT_INFO_BAD_ANSWER;
    const int n = lex.next(",");
    if (!isWord(n) && n != LEX_QUOTED) return AT_INFO_BAD_ANSWER;
    if (!buf) return 0;
    return StrUtil_strxfrm(buf, lex.text(), size);
}

int AtInfo_getOwnNumber(AtTe *at, char *buf, int size) {
    char answer[256];
    answer[0] = '\0';
    const int r = AtTe_getAnyExt(at, "+CNUM", 0, "+CNUM:", kErrPrefix, answer, sizeof answer,
                                 nullptr);
    if (r < 0) return r;
    return AtInfo_parseOwnNumber(answer, buf, size);
}

int AtInfo_parseBattery(const char *answer, int *level, int *status) {
    AnswerCursor lex(answer);
    if (!isWord(lex.next(","))) return AT_INFO_BAD_ANSWER;
    const int bcs = intValue(lex.text());
    if (lex.next(",") != ',') return AT_INFO_BAD_ANSWER;
    if (status) *status = bcs;
    if (!isWord(lex.next(","))) return AT_INFO_BAD_ANSWER;
    if (level) *level = intValue(lex.text());
    return 0;
}

int AtInfo_getBattery(AtTe *at, int *level, int *status) {
    char answer[64];
    answer[0] = '\0';
    const int r = AtTe_getAnyExt(at, "+CBC", 0, "+CBC:", kErrPrefix, answer, sizeof answer,
                                 nullptr);
    if (r < 0) return r;
    return AtInfo_parseBattery(answer, level, status);
}

int AtInfo_parseSignal(const char *answer, int *percent) {
    AnswerCursor lex(answer);
    if (!isWord(lex.next(","))) return AT_INFO_BAD_ANSWER;
    const int rssi = intValue(lex.text());
    if (percent) {
        *percent = (rssi == 99 || rssi < 0 || rssi > 31) ? -1 : rssi * 100 / 31;
    }
    return 0;
}

int AtInfo_getSignal(AtTe *at, int *percent) {
    char answer[64];
    answer[0] = '\0';
    const int r = AtTe_getAnyExt(at, "+CSQ", 0, "+CSQ:", kErrPrefix, answer, sizeof answer,
                                 nullptr);
    if (r < 0) return r;
    return AtInfo_parseSignal(answer, percent);
}

int AtInfo_parseClock(const char *answer, DateRec *rec) {
    // Without a record only the query's result counts.
    if (!rec) return 0;
    std::memset(rec, 0, sizeof *rec);
    AnswerCursor outer(answer);
    if (outer.next(",") != LEX_QUOTED) return AT_INFO_BAD_ANSWER;

    AnswerCursor lex(outer.text());
    DateRec r{};
    // A word, then (when sep is given) the separator character.
    auto field = [&lex](const char *seps, int32_t *out, char sep) {
        if (!isWord(lex.next(seps))) return false;
        *out = value16(lex.text());
        return sep == '\0' || lex.next(seps) == sep;
    };
    if (!field("/", &r.year, '/') || !field("/", &r.month, '/')) return AT_INFO_BAD_ANSWER;
    if (!field(",", &r.day, ',')) return AT_INFO_BAD_ANSWER;
    if (!field(":", &r.hour, ':') || !field(":", &r.minute, ':')) return AT_INFO_BAD_ANSWER;
    if (!field("+-", &r.second, '\0')) return AT_INFO_BAD_ANSWER;
    if (isWord(lex.next(nullptr))) r.zone = value16(lex.text());
    *rec = r;
    return 0;
}

int AtInfo_getClock(AtTe *at, DateRec *rec) {
    if (rec) std::memset(rec, 0, sizeof *rec);
    char answer[80];
    answer[0] = '\0';
    const int r = AtTe_getAnyExt(at, "+CCLK?", 0, "+CCLK:", kErrPrefix, answer, sizeof answer,
                                 nullptr);
    if (r < 0) return r;
    return AtInfo_parseClock(answer, rec);
}

int AtInfo_formatClock(const DateRec *rec, char *cmd, int size) {
    if (!rec || !cmd || size < 1) return HK_ERR_BAD_ARG;
    const long long zone = rec->zone;
    const long long mag = zone < 0 ? -zone : zone;
    const int n = std::snprintf(cmd, static_cast<size_t>(size),
                                "+CCLK=\"%02d/%02d/%02d,%02d:%02d:%02d%s%02lld\"",
                                static_cast<int>(rec->year), static_cast<int>(rec->month),
                                static_cast<int>(rec->day), static_cast<int>(rec->hour),
                                static_cast<int>(rec->minute), static_cast<int>(rec->second),
                                zone < 0 ? "-" : "+", mag);
    if (n < 0 || n >= size) {
        cmd[0] = '\0';
        return HK_ERR_BAD_ARG;
    }
    return n;
}

int AtInfo_setClock(AtTe *at, const DateRec *rec) {
    char cmd[128];
    const int n = AtInfo_formatClock(rec, cmd, sizeof cmd);
    if (n < 0) return n;
    return AtTe_setAnyExt(at, cmd, 0, kErrPrefix, nullptr);
}

// ---- storage probes ------------------------------------------------------

int AtInfo_probePbStores(AtTe *at, int *simOk, int *phoneOk) {
    return probeStores(at, "+CPBS=\"%s\"", false, simOk, phoneOk);
}

int AtInfo_probeSmsStores(AtTe *at, int *simOk, int *phoneOk) {
    return probeStores(at, "+CPMS=\"%s\",\"%s\"", true, simOk, phoneOk);
}

// ---- storage names -------------------------------------------------------

const char *memName(int code) {
    if (code < 0 || code > 3) return "UNKNOWN";
    return kMemNames[code];
}

int memCode(const char *name) {
    for (int i = 0; i < 4; ++i) {
        if (StrUtil_stricmp(name, kMemNames[i]) == 0) return i;
    }
    return 0;
}

// ---- answer text parsers -------------------------------------------------

int parseRange(AbsFile *file, int range[2]) {
    StrBuf *tok = StrBuf_new(32);
    if (!tok) return HK_ERR_NO_MEMORY;
    const char seps[] = ",;(-)";
    const char blanks[] = " \t\r\n";
    int result = -1;
    do {
        int t = AtLex_doExt(file, tok, seps, blanks);
        if (t < 0) break;
        const bool paren = t == '(';
        if (paren) t = AtLex_doExt(file, tok, seps, blanks);
        if (t != LEX_NUMBER) break;
        int first = intValue(StrBuf_str(tok));
        if (AtLex_doExt(file, tok, seps, blanks) != '-') break;
        if (AtLex_doExt(file, tok, seps, blanks) != LEX_NUMBER) break;
        const int last = intValue(StrBuf_str(tok));
        if (paren && AtLex_doExt(file, tok, seps, blanks) != ')') break;
        if (last < first) first = last;
        if (range) {
            range[0] = first;
            range[1] = last;
        }
        result = 0;
    } while (false);
    StrBuf_delete(tok);
    return result;
}

int parseValueList(AbsFile *file, unsigned char *map, int len) {
    if (map && len > 0) std::memset(map, 0, static_cast<size_t>(len));
    if (!map) len = 0;
    StrBuf *tok = StrBuf_new(32);
    if (!tok) return HK_ERR_NO_MEMORY;
    auto mark = [map, len](long long from, long long to) {
        if (from > to) {
            const long long t = from;
            from = to;
            to = t;
        }
        if (from < 0) from = 0;
        for (long long v = from; v <= to && v < len; ++v) map[v] = 0xFF;
    };
    int result = -1;
    if (AtLex_do(file, tok) == '(') {
        int t = AtLex_do(file, tok);
        for (;;) {
            if (t < 0) break;
            if (t == ')') {
                result = 0;
                break;
            }
            if (t != LEX_NUMBER) {  // "," and anything else
                t = AtLex_do(file, tok);
                continue;
            }
            const long long n = intValue(StrBuf_str(tok));
            const int u = AtLex_do(file, tok);
            if (u == '-') {
                const int v = AtLex_do(file, tok);
                if (v == LEX_NUMBER) {
                    mark(n, intValue(StrBuf_str(tok)));
                    t = AtLex_do(file, tok);
                } else {
                    t = v;  // n is not marked; v is looked at next
                }
                continue;
            }
            mark(n, n);
            t = u;
        }
    }
    StrBuf_delete(tok);
    return result;
}

int splitFields(AbsFile *file, AtField *fields, int count) {
    if (!fields || count < 1) return 0;
    std::memset(fields, 0, sizeof(AtField) * static_cast<size_t>(count));
    StrBuf *tok = StrBuf_new(96);
    if (!tok) return HK_ERR_NO_MEMORY;
    int filled = 0;
    int stop = 0;
    while (filled < count) {
        const int t = BnfLex_get1(file, tok, ",");
        if (t < 0) {
            stop = t;
            break;
        }
        if (t == ',') {
            ++filled;  // an empty field
            continue;
        }
        if (t == LEX_QUOTED || t == LEX_WORD) {
            fields[filled].kind = t;
            StrUtil_strxfrm(fields[filled].text, StrBuf_str(tok), sizeof fields[filled].text);
            ++filled;
            const int after = BnfLex_get1(file, tok, ",");  // the separating ","
            if (after < 0) {
                stop = after;
                break;
            }
        }
    }
    StrBuf_delete(tok);
    if (stop < 0 && NetUtil_isFaultErr(stop)) return stop;
    return filled;
}
