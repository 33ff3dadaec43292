#include "hubkit/gsm_util.h"

#include <string.h>

#include "hubkit/cs_util.h"
#include "hubkit/gsm_alphabet.h"
#include "hubkit/hk_result.h"

namespace {


const int kMaxName = 160;  // characters of an alphanumeric address we convert

// Digits of a number text: "0"-"9", "*", "#", "a", "b", "c" as semi-octet
// values 0-14; -1 for a visual separator; -2 for anything else.
int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    switch (c) {
    case '*': return 10;
    case '#': return 11;
    case 'a': return 12;
    case 'b': return 13;
    case 'c': return 14;
    case ' ': case '-': case '.': case '(': case ')': return -1;
    default: return -2;
    }
}

const char kDigitChars[] = "0123456789*#abc";

// Is the text a number (optional leading "+", digits and separators)?
bool isNumber(const char *s, bool *plus) {
    *plus = false;
    if (*s == '+') {
        *plus = true;
        ++s;
    }
    for (; *s; ++s)
        if (digitValue(*s) == -2) return false;
    return true;
}

// Text to GSM codes (escape pairs for extension characters); returns count.
int textToCodes(const char *text, unsigned char *codes, int room) {
    unsigned char ucs[2 * (kMaxName + 1)];
    int units = CsUtil_utf8ToUcs2(text, -1, ucs, kMaxName + 1);
    int n = 0;
    for (int i = 0; i < units; ++i) {
        unsigned u = (unsigned(ucs[2 * i]) << 8) | ucs[2 * i + 1];
        short code = hk::gsm::codeOf(u);
        if (code >= 0 && (code & hk::gsm::kExtFlag)) {
            if (n + 2 > room) break;
            codes[n++] = hk::gsm::kEscape;
            codes[n++] = static_cast<unsigned char>(code & 0x7F);
            continue;
        }
        if (code < 0) code = 0x3F;  // "?"
        if (n + 1 > room) break;
        codes[n++] = static_cast<unsigned char>(code);
    }
    return n;
}

// GSM codes to UTF-8 (an escape before an unknown code is dropped).
void codesToText(const unsigned char *codes, int n, char *out, int size) {
    unsigned char ucs[2 * (kMaxName + 1)];
    int units = 0;
    for (int i = 0; i < n && units < kMaxName; ++i) {
        unsigned u;
        if (codes[i] == 0x1B) {
            if (i + 1 >= n) break;
            u = hk::gsm::extChar(codes[i + 1]);
            if (!u) continue;  // the next code reads as itself
            ++i;
        } else {
            u = hk::gsm::kMain[codes[i] & 0x7F];
        }
        ucs[2 * units] = static_cast<unsigned char>(u >> 8);
        ucs[2 * units + 1] = static_cast<unsigned char>(u & 0xFF);
        ++units;
    }
    CsUtil_ucs2ToUtf8(ucs, units, out, size);
}

inline unsigned char toBcd(int v) {
    if (v < 0) v = 0;
    if (v > 99) v = 99;
    return static_cast<unsigned char>(((v % 10) << 4) | (v / 10));
}

inline int fromBcd(unsigned char o) { return (o & 0x0F) * 10 + (o >> 4); }

}  // namespace

int GsmUtil_encNo(const char *number, int mode, unsigned char *out, int size) {
    if (mode != GSMUTIL_NO_SCA && mode != GSMUTIL_NO_TP) return HK_ERR_BAD_ARG;
    if (!out || size < 1) return HK_ERR_BAD_ARG;
    if (!number) number = "";
    bool plus;
    if (isNumber(number, &plus)) {
        unsigned char digits[256];
        int n = 0;
        for (const char *s = number + (plus ? 1 : 0); *s; ++s) {
            int v = digitValue(*s);
            if (v < 0) continue;
            if (n == 255) return HK_ERR_BAD_ARG;  // the length octet cannot say more
            digits[n++] = static_cast<unsigned char>(v);
        }
        if (mode == GSMUTIL_NO_SCA && n == 0) {
            out[0] = 0;
            return 1;
        }
        int octets = (n + 1) / 2;
        int total = 2 + octets;
        if (total > size) return HK_ERR_BAD_ARG;
        if (mode == GSMUTIL_NO_SCA && octets + 1 > 255) return HK_ERR_BAD_ARG;
        out[0] = static_cast<unsigned char>(mode == GSMUTIL_NO_TP ? n : octets + 1);
        out[1] = plus ? GSMUTIL_TOA_INTERNATIONAL : GSMUTIL_TOA_UNKNOWN;
        for (int i = 0; i < octets; ++i) {
            int lo = digits[2 * i];
            int hi = 2 * i + 1 < n ? digits[2 * i + 1] : 0x0F;
            out[2 + i] = static_cast<unsigned char>((hi << 4) | lo);
        }
        return total;
    }
    unsigned char codes[kMaxName];
    int septets = textToCodes(number, codes, kMaxName);
    if (septets > 145) septets = 145;  // 255 semi-octets at most
    if (septets > 0 && codes[septets - 1] == 0x1B) --septets;  // no cut escape pair
    int octets = (7 * septets + 7) / 8;
    int total = 2 + octets;
    if (total > size) return HK_ERR_BAD_ARG;
    out[0] = static_cast<unsigned char>(mode == GSMUTIL_NO_TP ? (7 * septets + 3) / 4 : octets + 1);
    out[1] = GSMUTIL_TOA_ALPHANUMERIC;
    GsmUtil_enc7BitStr(codes, septets, out + 2, octets, 0);
    return total;
}

int GsmUtil_getNoPduLen(const unsigned char *field, int len, int mode) {
    if (!field || len < 1) return HK_ERR_BAD_ARG;
    if (mode == GSMUTIL_NO_SCA) return 1 + field[0];
    if (mode == GSMUTIL_NO_TP) return 2 + (field[0] + 1) / 2;
    return HK_ERR_BAD_ARG;
}

int GsmUtil_decNo(const unsigned char *field, int len, int mode, char *out, int size) {
    int total = GsmUtil_getNoPduLen(field, len, mode);
    if (total < 0) return total;
    if (total > len) return HK_ERR_BAD_ARG;
    if (out && size > 0) out[0] = 0;
    if (mode == GSMUTIL_NO_SCA && field[0] == 0) return 1;  // no number
    if (total < 2) return HK_ERR_BAD_ARG;  // a type octet is missing
    if (!out || size <= 0) return total;
    unsigned char type = field[1];
    int octets = total - 2;
    int semi = mode == GSMUTIL_NO_TP ? field[0] : 2 * octets;
    int ton = (type >> 4) & 7;
    if (ton == 5) {  // alphanumeric
        unsigned char codes[kMaxName + 1];
        int septets = GsmUtil_dec7BitStr(field + 2, octets, codes, sizeof codes, 0);
        int wanted = semi * 4 / 7;
        if (septets > wanted) septets = wanted;
        codesToText(codes, septets, out, size);
        return total;
    }
    int at = 0;
    if (ton == 1 && at < size - 1) out[at++] = '+';
    for (int i = 0; i < semi && at < size - 1; ++i) {
        int v = (field[2 + i / 2] >> (4 * (i & 1))) & 0x0F;
        if (v == 0x0F) continue;
        out[at++] = kDigitChars[v];
    }
    out[at] = 0;
    return total;
}

int GsmUtil_enc7BitStr(const unsigned char *codes, int count, unsigned char *out, int size,
                       int fillBits) {
    if (!out || size <= 0 || fillBits < 0 || fillBits > 6) return 0;
    if (!codes || count < 0) count = 0;
    // Whole codes that fit: ceil((7n + F) / 8) <= size.
    long maxCodes = (8L * size - fillBits) / 7;
    if (count > maxCodes) count = static_cast<int>(maxCodes);
    int octets = (7 * count + fillBits + 7) / 8;
    memset(out, 0, static_cast<size_t>(octets));
    int bit = fillBits;
    for (int i = 0; i < count; ++i) {
        unsigned v = codes[i] & 0x7F;
        int at = bit / 8, shift = bit % 8;
        out[at] = static_cast<unsigned char>(out[at] | (v << shift));
        if (shift > 1) out[at + 1] = static_cast<unsigned char>(out[at + 1] | (v >> (8 - shift)));
        bit += 7;
    }
    return octets;
}

int GsmUtil_dec7BitStr(const unsigned char *in, int len, unsigned char *out, int size,
                       int fillBits) {
    if (!out || size <= 0) return 0;
    int n = 0;
    if (in && len > 0 && fillBits >= 0 && fillBits <= 6) {
        long septets = (8L * len - fillBits) / 7;
        int bit = fillBits;
        for (long i = 0; i < septets && n < size - 1; ++i) {
            int at = bit / 8, shift = bit % 8;
            unsigned v = in[at] >> shift;
            if (shift > 1) v |= unsigned(in[at + 1]) << (8 - shift);
            out[n++] = static_cast<unsigned char>(v & 0x7F);
            bit += 7;
        }
    }
    out[n] = 0;
    return n;
}

int GsmUtil_encObsTime(const GsmObsTime *t, unsigned char *out, int size) {
    if (!t || !out || size < 7) return HK_ERR_BAD_ARG;
    int year = t->year % 100;
    out[0] = toBcd(year < 0 ? 0 : year);
    out[1] = toBcd(t->month);
    out[2] = toBcd(t->day);
    out[3] = toBcd(t->hour);
    out[4] = toBcd(t->minute);
    out[5] = toBcd(t->second);
    int tz = t->timeZone;
    bool west = tz < 0;
    if (west) tz = -tz;
    if (tz > 79) tz = 79;
    out[6] = static_cast<unsigned char>(toBcd(tz) | (west ? 0x08 : 0));
    return 7;
}

int GsmUtil_decObsTime(const unsigned char *in, int len, GsmObsTime *t) {
    if (!in || !t || len < 7) return HK_ERR_BAD_ARG;
    t->year = 2000 + fromBcd(in[0]);
    t->month = fromBcd(in[1]);
    t->day = fromBcd(in[2]);
    t->hour = fromBcd(in[3]);
    t->minute = fromBcd(in[4]);
    t->second = fromBcd(in[5]);
    int tz = (in[6] & 0x07) * 10 + (in[6] >> 4);
    t->timeZone = (in[6] & 0x08) ? -tz : tz;
    return 7;
}

const char *GsmUtil_csToStr(int cs) {
    switch (cs) {
    case 0: return "GSM";
    case 1: return "UCS2";
    case 2: return "UTF-8";
    default: return "";
    }
}
