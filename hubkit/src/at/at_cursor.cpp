// The cursor over one AT answer text.
#include "hubkit/at_cursor.h"

#include <cstring>

#include "hubkit/at_lex.h"
#include "hubkit/hk_result.h"

namespace {

// Separators of the field reads: a field ends at a comma, lists nest in
// parentheses, a range joins its numbers with a hyphen.
const char kFieldSeps[] = ",()-";

bool isBlank(char c) { return c != '\0' && std::strchr(AT_LEX_BLANKS, c) != nullptr; }

// The position of the next character that is no blank.
int skipBlanks(const AtCursor *c, int pos) {
    while (pos < c->len && (c->text[pos] == '\0' || isBlank(c->text[pos]))) ++pos;
    return pos;
}

// One token from pos with the given separators; pos moves behind it.
int scanAt(const AtCursor *c, int *pos, const char *seps, int numbers, char *tok, int size,
           int *tokLen = nullptr) {
    return AtLex_scan(c->text, c->len, pos, seps, AT_LEX_BLANKS, numbers, tok, size, tokLen);
}

// Takes the "," that ends a field, when it is next.
void takeComma(AtCursor *c) {
    int p = skipBlanks(c, c->pos);
    if (p < c->len && c->text[p] == ',') c->pos = p + 1;
}

// The value of the digits text[0 .. len), saturated at cap (no overflow:
// digits stop counting once the value is above cap); -1 when a character
// is no digit.
long long digitsValue(const char *text, int len, long long cap) {
    long long v = 0;
    for (int i = 0; i < len; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        if (v <= cap) v = v * 10 + (text[i] - '0');
    }
    return v > cap ? cap : v;
}

// A number token at pos of value up to cap: the value, with pos behind it.
bool numberAt(const AtCursor *c, int *pos, int cap, int *value) {
    if (cap < 0) cap = 0;
    int p = *pos;
    int tokLen = 0;
    if (scanAt(c, &p, kFieldSeps, 1, nullptr, 0, &tokLen) != LEX_NUMBER) return false;
    // Saturated one above the cap, so a value above it shows.
    const long long v = digitsValue(c->text + p - tokLen, tokLen, static_cast<long long>(cap) + 1);
    if (v < 0 || v > cap) return false;
    if (value) *value = static_cast<int>(v);
    *pos = p;
    return true;
}

// The single character separator sep next: pos behind it.
bool charAt(const AtCursor *c, int *pos, char sep) {
    int p = skipBlanks(c, *pos);
    if (p >= c->len || c->text[p] != sep) return false;
    *pos = p + 1;
    return true;
}

}  // namespace

extern "C" {

void AtCursor_init(AtCursor *c, const char *text, int len) {
    if (!c) return;
    c->text = text ? text : "";
    c->len = text ? (len < 0 ? static_cast<int>(std::strlen(text)) : len) : 0;
    c->pos = 0;
    c->separators = ",";
    c->blanks = AT_LEX_BLANKS;
    c->numbers = 1;
}

void AtCursor_setLexer(AtCursor *c, const char *separators, const char *blanks, int numbers) {
    if (!c) return;
    c->separators = separators;
    c->blanks = blanks;
    c->numbers = numbers ? 1 : 0;
}

int AtCursor_next(AtCursor *c, char *tok, int size) {
    if (!c) {
        if (tok && size > 0) tok[0] = '\0';
        return HK_ERR_BAD_ARG;
    }
    return AtLex_scan(c->text, c->len, &c->pos, c->separators, c->blanks, c->numbers, tok, size,
                      nullptr);
}

int AtCursor_peek(const AtCursor *c) {
    if (!c) return HK_ERR_BAD_ARG;
    int p = c->pos;
    return AtLex_scan(c->text, c->len, &p, c->separators, c->blanks, c->numbers, nullptr, 0,
                      nullptr);
}

int AtCursor_atEnd(const AtCursor *c) {
    if (!c) return 1;
    return skipBlanks(c, c->pos) >= c->len ? 1 : 0;
}

int AtCursor_nextNumber(AtCursor *c, int cap, int *value) {
    if (!c) return HK_ERR_BAD_ARG;
    int p = c->pos;
    if (!numberAt(c, &p, cap, value)) return HK_ERR_MALFORMED;
    c->pos = p;
    takeComma(c);
    return 0;
}

int AtCursor_nextString(AtCursor *c, char *buf, int size) {
    if (buf && size > 0) buf[0] = '\0';
    if (!c) return HK_ERR_BAD_ARG;
    int p = skipBlanks(c, c->pos);
    if (p >= c->len) return HK_ERR_MALFORMED;
    const char first = c->text[p];
    if (first == ',' || first == ')' || first == '(') return HK_ERR_MALFORMED;
    int n = 0;
    if (first == '"') {
        if (scanAt(c, &p, nullptr, 0, buf, size, &n) != LEX_QUOTED) return HK_ERR_MALFORMED;
    } else {
        // A bare text runs to the next "," or ")", blanks inside it kept.
        const int begin = p;
        while (p < c->len && c->text[p] != ',' && c->text[p] != ')' && c->text[p] != '\0') ++p;
        int end = p;
        while (end > begin && isBlank(c->text[end - 1])) --end;
        n = end - begin;
        if (buf && size > 0) {
            const int copy = n < size - 1 ? n : size - 1;
            std::memcpy(buf, c->text + begin, static_cast<size_t>(copy));
            buf[copy] = '\0';
        }
    }
    c->pos = p;
    takeComma(c);
    return n;
}

int AtCursor_nextRange(AtCursor *c, int cap, int *first, int *last) {
    if (!c) return HK_ERR_BAD_ARG;
    int p = c->pos;
    const bool paren = charAt(c, &p, '(');
    int a = 0, b = 0;
    if (!numberAt(c, &p, cap, &a)) return HK_ERR_MALFORMED;
    b = a;
    if (charAt(c, &p, '-') && !numberAt(c, &p, cap, &b)) return HK_ERR_MALFORMED;
    if (paren && !charAt(c, &p, ')')) return HK_ERR_MALFORMED;
    if (first) *first = a;
    if (last) *last = b;
    c->pos = p;
    takeComma(c);
    return 0;
}

int AtCursor_openList(AtCursor *c) {
    if (!c) return HK_ERR_BAD_ARG;
    return charAt(c, &c->pos, '(') ? 0 : HK_ERR_MALFORMED;
}

int AtCursor_closeList(AtCursor *c) {
    if (!c) return HK_ERR_BAD_ARG;
    if (!charAt(c, &c->pos, ')')) return HK_ERR_MALFORMED;
    takeComma(c);
    return 0;
}

int AtCursor_skip(AtCursor *c) {
    if (!c) return HK_ERR_BAD_ARG;
    int p = c->pos;
    int depth = 0;
    bool any = false;
    for (;;) {
        int q = p;
        const int kind = scanAt(c, &q, kFieldSeps, 0, nullptr, 0);
        if (kind == LEX_END) break;  // the last field
        if (kind == ')' && depth == 0) break;
        p = q;
        if (kind == ',' && depth == 0) {
            c->pos = p;
            return 0;
        }
        any = true;
        if (kind == '(') ++depth;
        if (kind == ')') --depth;
    }
    if (!any) return HK_ERR_MALFORMED;
    c->pos = p;
    return 0;
}

int AtCursor_decimal(const char *text, int len, int cap, int *value) {
    if (value) *value = 0;
    if (!text) return 0;
    if (len < 0) len = static_cast<int>(std::strlen(text));
    if (cap < 0) cap = 0;
    int i = 0;
    bool neg = false;
    if (i < len && (text[i] == '+' || text[i] == '-')) {
        neg = text[i] == '-';
        ++i;
    }
    const int digits = i;
    long long v = 0;
    for (; i < len && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (v <= cap) v = v * 10 + (text[i] - '0');
    }
    if (i == digits) return 0;
    if (v > cap) v = cap;
    if (value) *value = static_cast<int>(neg ? -v : v);
    return i;
}

}  // extern "C"
