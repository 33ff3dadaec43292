// IrMC info log: sizes, levels, sync anchor and field descriptions.
#include "hubkit/mc_info.h"
#include "hubkit/hk_result.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "hubkit/at_cursor.h"
#include "hubkit/at_lex.h"
#include "irmc/irmc_lines.h"

namespace {

using hk::irmc::Line;
using hk::irmc::keyIs;

const char kFieldsKey[] = "X-IRMC-FIELDS";
const int kMaxDigits = 9;

struct Name {
    const char *text;
    int code;
};

const Name kTypes[] = {{"N", 3},   {"BDAY", 4}, {"TEL", 5},  {"EMAIL", 6},  {"URL", 7},
                       {"ADR", 8}, {"FN", 9},   {"ORG", 10}, {"TITLE", 11}, {"NOTE", 12}};
const Name kParams[] = {{"HOME", 1},     {"WORK", 2},   {"CELL", 0x100},
                        {"PAGER", 0x200}, {"FAX", 0x400}, {"MSG", 0x2000}};

bool pieceIs(const char *p, int n, const char *name) {
    Line l{p, n, nullptr, 0, false};
    return keyIs(l, name);
}

int codeOf(const Name *table, size_t count, const char *p, int n) {
    for (size_t i = 0; i < count; ++i)
        if (pieceIs(p, n, table[i].text)) return table[i].code;
    return 0;
}

// A decimal number of up to 9 digits after optional blanks, the whole
// piece; -1 otherwise.
int number(const char *p, int n) {
    AtCursor c;
    AtCursor_init(&c, p, n);
    AtCursor_setLexer(&c, nullptr, " \t", 1);
    char digits[kMaxDigits + 2];  // one more shows a longer number
    if (AtCursor_next(&c, digits, sizeof digits) != LEX_NUMBER ||
        std::strlen(digits) > static_cast<size_t>(kMaxDigits) || !AtCursor_atEnd(&c))
        return -1;
    int v = 0;
    AtCursor_decimal(digits, -1, INT_MAX, &v);
    return v;
}

// IEL: "0x0A" hexadecimal or a decimal number; -1 unreadable.
int levelNumber(const char *p, int n) {
    if (n > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        if (n - 2 > 7) return -1;
        int v = 0;
        for (int i = 2; i < n; ++i) {
            const int c = hk::irmc::lower(static_cast<unsigned char>(p[i]));
            int d;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else return -1;
            v = v * 16 + d;
        }
        return v;
    }
    return number(p, n);
}

// One field description: "NAME;PARAM;PARAM:len;len..." (the line's key is
// the name with its parameters).
McInfoField parseField(const Line &l) {
    McInfoField f{};
    for (int &len : f.len) len = -1;
    int pos = 0;
    bool first = true;
    while (pos <= l.keyLen) {
        int end = pos;
        while (end < l.keyLen && l.key[end] != ';') ++end;
        const char *p = l.key + pos;
        int n = end - pos;
        while (n > 0 && hk::irmc::isBlank(*p)) ++p, --n;
        while (n > 0 && hk::irmc::isBlank(p[n - 1])) --n;
        if (first) f.type = codeOf(kTypes, sizeof kTypes / sizeof kTypes[0], p, n);
        else f.attrs |= codeOf(kParams, sizeof kParams / sizeof kParams[0], p, n);
        first = false;
        pos = end + 1;
    }
    int i = 0;
    pos = 0;
    while (l.hasColon && pos <= l.valueLen && i < MC_FIELD_LENGTHS) {
        int end = pos;
        while (end < l.valueLen && l.value[end] != ';') ++end;
        f.len[i++] = number(l.value + pos, end - pos);
        pos = end + 1;
    }
    return f;
}

}  // namespace

extern "C" {

McInfoLog *McInfo_new(int maxFields) {
    if (maxFields < 1) return nullptr;
    McInfoLog *log = static_cast<McInfoLog *>(std::calloc(1, sizeof(McInfoLog)));
    if (!log) return nullptr;
    log->fields = static_cast<McInfoField *>(std::calloc(static_cast<size_t>(maxFields), sizeof(McInfoField)));
    if (!log->fields) {
        std::free(log);
        return nullptr;
    }
    log->fieldMax = maxFields;
    return log;
}

void McInfo_delete(McInfoLog *log) {
    if (!log) return;
    std::free(log->fields);
    std::free(log);
}

int McInfo_dec(McInfoLog *log, MemBuf *buf) {
    if (!log || !buf) return HK_ERR_BAD_ARG;
    McInfoField *fields = log->fields;
    const int fieldMax = log->fieldMax;
    std::memset(log, 0, sizeof *log);
    log->fields = fields;
    log->fieldMax = fieldMax;
    bool any = false, inFields = false;
    int freeRecords = -1;
    hk::irmc::forEachLine(MemBuf_buf(buf), MemBuf_len(buf), [&](const Line &l) {
        if (inFields) {
            if (log->fieldCount < log->fieldMax) log->fields[log->fieldCount++] = parseField(l);
            return true;
        }
        if (!l.hasColon) return true;
        any = true;
        if (keyIs(l, kFieldsKey)) {
            inFields = true;
        } else if (keyIs(l, "Total-Records")) {
            log->used = number(l.value, l.valueLen) < 0 ? 0 : number(l.value, l.valueLen);
        } else if (keyIs(l, "Maximum-Records")) {
            log->total = number(l.value, l.valueLen) < 0 ? 0 : number(l.value, l.valueLen);
        } else if (keyIs(l, "Free-Records")) {
            freeRecords = number(l.value, l.valueLen);
        } else if (keyIs(l, "IEL")) {
            const int v = levelNumber(l.value, l.valueLen);
            log->levels = v < 0 ? 0 : (v & (MC_LEVEL_2 | MC_LEVEL_3 | MC_LEVEL_4));
        } else if (keyIs(l, "SAT")) {
            if (pieceIs(l.value, l.valueLen, "YES")) log->anchor = MC_ANCHOR_CC;
            else if (pieceIs(l.value, l.valueLen, "NO")) log->anchor = MC_ANCHOR_TS;
        }
        return true;
    });
    if (!any) return HK_ERR_MALFORMED;
    if (freeRecords >= 0) log->free = freeRecords;
    else log->free = log->total > log->used ? log->total - log->used : 0;
    return 0;
}

int McInfo_find(MemBuf *buf, const char *key, char *value, int size) {
    if (!buf || !key || !value || size < 1) return HK_ERR_BAD_ARG;
    value[0] = '\0';
    int found = HK_ERR_NOT_FOUND;
    hk::irmc::forEachLine(MemBuf_buf(buf), MemBuf_len(buf), [&](const Line &l) {
        if (l.hasColon && keyIs(l, kFieldsKey)) return false;
        if (l.hasColon && keyIs(l, key)) {
            found = hk::irmc::copyValue(value, size, l.value, l.valueLen);
            return false;
        }
        return true;
    });
    return found;
}

}  // extern "C"
