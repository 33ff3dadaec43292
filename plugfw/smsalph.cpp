#include "smsalph.h"

#include "hubkit/dax_assert.h"
#include "hubkit/gsm_alphabet.h"
#include "hubkit/stdout.h"

namespace {

using hk::gsm::kEscape;

// The decoder reads a lone escape, one that introduces no extension
// character, as U+00B9; no character is ever encoded as a lone 0x1B.
inline unsigned mainChar(unsigned char c) { return c == kEscape ? 0x00B9 : hk::gsm::kMain[c]; }

inline unsigned unitAt(const unsigned char *text, int i) {
    return (unsigned(text[2 * i]) << 8) | text[2 * i + 1];
}

inline void putUnit(unsigned char *out, int i, unsigned u) {
    out[2 * i] = static_cast<unsigned char>(u >> 8);
    out[2 * i + 1] = static_cast<unsigned char>(u & 0xFF);
}

// Does unit i exist? (count exhausted, or the 0x0000 of a zero-terminated
// text, ends the input)
inline bool hasUnit(const unsigned char *text, int count, int i) {
    if (count >= 0) return i < count;
    return unitAt(text, i) != 0;
}

// Extension code of a character, or -1.
inline int extCodeOf(unsigned u) {
    short code = hk::gsm::codeOf(u);
    return code >= 0 && (code & hk::gsm::kExtFlag) ? (code & 0x7F) : -1;
}

// Main-table position of a character (0x1B excluded), or -1.
inline int mainCodeOf(unsigned u) {
    short code = hk::gsm::codeOf(u);
    return code >= 0 && !(code & hk::gsm::kExtFlag) ? code : -1;
}

}  // namespace

int SmsAlph_isGsm(const unsigned char *text, int count, int *septets) {
    int n = 0;
    if (text) {
        for (int i = 0; hasUnit(text, count, i); ++i) {
            unsigned u = unitAt(text, i);
            if (extCodeOf(u) >= 0)
                n += 2;
            else if (mainCodeOf(u) >= 0)
                n += 1;
            else
                return 0;
        }
    }
    if (septets) *septets = n;
    return 1;
}

int SmsAlph_fromUcs2(const unsigned char *text, int count, unsigned char *out, int size) {
    int n = 0;
    int i = 0;
    bool left = false;
    if (text) {
        for (; hasUnit(text, count, i); ++i) {
            if (n + 1 >= size) {  // no room beside the terminating 0
                left = true;
                break;
            }
            unsigned u = unitAt(text, i);
            int ext = extCodeOf(u);
            if (ext >= 0) {
                if (n + 2 >= size) {
                    left = true;
                    break;
                }
                out[n++] = kEscape;
                out[n++] = static_cast<unsigned char>(ext);
                continue;
            }
            int code = mainCodeOf(u);
            out[n++] = static_cast<unsigned char>(code >= 0 ? code : 0x3F);
        }
    }
    if (size >= 1) out[n] = 0;
    if (left) Stdout_printf("Trace: %s, %d\n", "smsalph", 185);
    return n;
}

int SmsAlph_toUcs2(const unsigned char *codes, int length, unsigned char *out, int size) {
    int n = 0;
    int i = 0;
    if (codes) {
        while (i < length && n + 1 < size) {
            unsigned char c = codes[i];
            if (c == kEscape && i + 1 < length) {
                unsigned ch = hk::gsm::extChar(codes[i + 1]);
                if (ch) {
                    putUnit(out, n++, ch);
                    i += 2;
                    continue;
                }
            }
            if (c & 0x80) {
                _dax_assert("(src[i] & 0x80) == 0", "smsalph", 203);
                putUnit(out, n++, 0x003F);  // outside the alphabet
            } else {
                putUnit(out, n++, mainChar(c));
            }
            ++i;
        }
    }
    if (size >= 1) putUnit(out, n, 0);
    if (codes && i < length) Stdout_printf("Trace: %s, %d\n", "smsalph", 230);
    return n;
}
