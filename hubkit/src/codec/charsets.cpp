#include "hubkit/cs_util.h"

namespace {

const unsigned kReplacement = 0xFFFD;

inline bool isCont(unsigned char c) { return (c & 0xC0) == 0x80; }

// Reads one character of UTF-8 at src[i] (n bytes in all). Stores the code
// point (U+FFFD for a malformed sequence) and returns the bytes it took:
// for a malformed sequence that is its maximal valid beginning, at least 1.
int readUtf8(const unsigned char *src, int n, int i, unsigned *cp) {
    unsigned char b = src[i];
    if (b < 0x80) {
        *cp = b;
        return 1;
    }
    int need;
    unsigned value;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1;
        value = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 2;
        value = b & 0x0F;
        if (b == 0xE0) lo = 0xA0;        // no overlong forms
        else if (b == 0xED) hi = 0x9F;   // no encoded surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3;
        value = b & 0x07;
        if (b == 0xF0) lo = 0x90;
        else if (b == 0xF4) hi = 0x8F;   // nothing above U+10FFFF
    } else {
        *cp = kReplacement;
        return 1;
    }
    int used = 1;
    for (int k = 0; k < need; ++k) {
        if (i + used >= n) break;
        unsigned char c = src[i + used];
        if (k == 0 ? (c < lo || c > hi) : !isCont(c)) break;
        value = (value << 6) | (c & 0x3F);
        ++used;
    }
    if (used != need + 1) {
        *cp = kReplacement;
        return used;
    }
    *cp = value;
    return used;
}

inline void putUnit(unsigned char *dst, int at, unsigned u) {
    dst[2 * at] = static_cast<unsigned char>(u >> 8);
    dst[2 * at + 1] = static_cast<unsigned char>(u & 0xFF);
}

inline unsigned getUnit(const unsigned char *src, int at) {
    return (unsigned(src[2 * at]) << 8) | src[2 * at + 1];
}

int utf8Len(unsigned cp) {
    if (cp < 0x80) return 1;
    if (cp < 0x800) return 2;
    if (cp < 0x10000) return 3;
    return 4;
}

void writeUtf8(char *dst, unsigned cp) {
    unsigned char *d = reinterpret_cast<unsigned char *>(dst);
    if (cp < 0x80) {
        d[0] = static_cast<unsigned char>(cp);
    } else if (cp < 0x800) {
        d[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
        d[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        d[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
        d[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        d[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    } else {
        d[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
        d[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
        d[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
        d[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

int CsUtil_utf8ToUcs2(const char *src, int len, unsigned char *dst, int units) {
    if (!dst || units <= 0) return 0;
    int out = 0;
    if (src) {
        const unsigned char *s = reinterpret_cast<const unsigned char *>(src);
        int n = len;
        if (n < 0) {
            n = 0;
            while (s[n]) ++n;
        }
        int i = 0;
        while (i < n && s[i]) {
            unsigned cp;
            int used = readUtf8(s, n, i, &cp);
            int need = cp >= 0x10000 ? 2 : 1;
            if (out + need > units - 1) break;
            if (need == 2) {
                unsigned v = cp - 0x10000;
                putUnit(dst, out++, 0xD800 | (v >> 10));
                putUnit(dst, out++, 0xDC00 | (v & 0x3FF));
            } else {
                putUnit(dst, out++, cp);
            }
            i += used;
        }
    }
    putUnit(dst, out, 0);
    return out;
}

int CsUtil_ucs2ToUtf8(const unsigned char *src, int units, char *dst, int size) {
    if (!dst || size <= 0) return 0;
    int out = 0;
    if (src) {
        for (int i = 0; units < 0 || i < units; ++i) {
            unsigned u = getUnit(src, i);
            if (u == 0) break;
            unsigned cp = u;
            int take = 1;
            if (u >= 0xD800 && u <= 0xDBFF) {
                unsigned next = (units < 0 || i + 1 < units) ? getUnit(src, i + 1) : 0;
                if (next >= 0xDC00 && next <= 0xDFFF) {
                    cp = 0x10000 + (((u - 0xD800) << 10) | (next - 0xDC00));
                    take = 2;
                } else {
                    cp = kReplacement;
                }
            } else if (u >= 0xDC00 && u <= 0xDFFF) {
                cp = kReplacement;
            }
            int n = utf8Len(cp);
            if (out + n > size - 1) break;
            writeUtf8(dst + out, cp);
            out += n;
            i += take - 1;
        }
    }
    dst[out] = 0;
    return out;
}
