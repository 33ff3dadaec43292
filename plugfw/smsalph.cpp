#include "smsalph.h"

#include "hubkit/dax_assert.h"
#include "hubkit/stdout.h"

namespace {

// The default alphabet by code. Position 0x1B holds U+00B9: the decoder
// gives it for an escape that introduces no extension character; no
// character is ever encoded as a lone 0x1B.
const unsigned short kMain[128] = {
    0x0040, 0x00A3, 0x0024, 0x00A5, 0x00E8, 0x00E9, 0x00F9, 0x00EC,  // 00
    0x00F2, 0x00C7, 0x000A, 0x00D8, 0x00F8, 0x000D, 0x00C5, 0x00E5,  // 08
    0x0394, 0x005F, 0x03A6, 0x0393, 0x039B, 0x03A9, 0x03A0, 0x03A8,  // 10
    0x03A3, 0x0398, 0x039E, 0x00B9, 0x00C6, 0x00E6, 0x00DF, 0x00C9,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x00A4, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x00A1, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x00C4, 0x00D6, 0x00D1, 0x00DC, 0x00A7,  // 58
    0x00BF, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x00E4, 0x00F6, 0x00F1, 0x00FC, 0x00E0,  // 78
};

const int kEscape = 0x1B;

// The extension table in its search order.
struct ExtEntry {
    unsigned char code;
    unsigned short ch;
};
const ExtEntry kExt[10] = {
    {0x14, 0x005E}, {0x28, 0x007B}, {0x29, 0x007D}, {0x2F, 0x005C}, {0x3C, 0x005B},
    {0x3D, 0x007E}, {0x3E, 0x005D}, {0x40, 0x007C}, {0x0A, 0x000C}, {0x65, 0x20AC},
};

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
int extCodeOf(unsigned u) {
    for (const ExtEntry &e : kExt)
        if (e.ch == u) return e.code;
    return -1;
}

// Main-table position of a character (0x1B excluded), or -1.
int mainCodeOf(unsigned u) {
    for (int c = 0; c < 128; ++c)
        if (c != kEscape && kMain[c] == u) return c;
    return -1;
}

// Character of an extension code, or 0 when it has none.
unsigned extCharOf(unsigned char code) {
    for (const ExtEntry &e : kExt)
        if (e.code == code) return e.ch;
    return 0;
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
                unsigned ch = extCharOf(codes[i + 1]);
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
                putUnit(out, n++, kMain[c]);
            }
            ++i;
        }
    }
    if (size >= 1) putUnit(out, n, 0);
    if (codes && i < length) Stdout_printf("Trace: %s, %d\n", "smsalph", 230);
    return n;
}
