// Code pages of the codecs and the ANSI code page of the PC.
#include "codec/code_page.h"

#include <cstring>
#include <vector>

#include "hubkit/cs_util.h"
#include "os/codepage_os.h"

namespace hk::codec {

namespace {

// Windows-1252 at 0x80..0x9F; 0 marks the unassigned bytes.
const unsigned short kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

// UTF-16 units into UTF-8 through the base library's UCS-2 conversion.
std::string unitsToUtf8(const std::u16string &units) {
    std::vector<unsigned char> be(2 * units.size() + 2);
    for (size_t i = 0; i < units.size(); ++i) {
        be[2 * i] = static_cast<unsigned char>(units[i] >> 8);
        be[2 * i + 1] = static_cast<unsigned char>(units[i] & 0xFF);
    }
    std::string out(4 * units.size() + 1, '\0');
    const int n = CsUtil_ucs2ToUtf8(be.data(), static_cast<int>(units.size()), &out[0],
                                    static_cast<int>(out.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::u16string utf8ToUnits(const char *src) {
    const size_t len = std::strlen(src);
    std::vector<unsigned char> be(2 * len + 2);
    const int n = CsUtil_utf8ToUcs2(src, static_cast<int>(len), be.data(), static_cast<int>(len) + 1);
    std::u16string units;
    for (int i = 0; i < n; ++i)
        units += static_cast<char16_t>((be[2 * i] << 8) | be[2 * i + 1]);
    return units;
}

bool isUtf8(const std::string &bytes) {
    const unsigned char *s = reinterpret_cast<const unsigned char *>(bytes.data());
    const size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        size_t need;
        unsigned char lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        if (i + need >= n) return false;
        for (size_t k = 1; k <= need; ++k) {
            const unsigned char c = s[i + k];
            if (k == 1 ? (c < lo || c > hi) : (c & 0xC0) != 0x80) return false;
        }
        i += need + 1;
    }
    return true;
}

unsigned cp1252ToUnicode(unsigned char b) {
    if (b >= 0x80 && b <= 0x9F && kCp1252High[b - 0x80]) return kCp1252High[b - 0x80];
    return b;
}

std::string cp1252ToUtf8(const std::string &bytes) {
    std::u16string units;
    for (unsigned char b : bytes) units += static_cast<char16_t>(cp1252ToUnicode(b));
    return unitsToUtf8(units);
}

std::string latin1ToUtf8(const std::string &bytes) {
    std::u16string units;
    for (unsigned char b : bytes) units += static_cast<char16_t>(b);
    return unitsToUtf8(units);
}

int copyUtf8(const std::string &text, char *dst, int size) {
    if (!dst || size < 1) return 0;
    size_t n = text.size();
    if (n > static_cast<size_t>(size - 1)) {
        n = static_cast<size_t>(size - 1);
        // Back to the first byte of the character that does not fit whole.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    }
    std::memcpy(dst, text.data(), n);
    dst[n] = '\0';
    return static_cast<int>(n);
}

}  // namespace hk::codec

using hk::codec::copyUtf8;

int CsUtil_utf8ToLocal(const char *src, char *dst, int size) {
    if (!dst || size < 1) return 0;
    // A character beyond the 16-bit range is one character that no ANSI
    // code page holds: one "?".
    std::u16string units;
    const std::u16string all = hk::codec::utf8ToUnits(src ? src : "");
    for (size_t i = 0; i < all.size(); ++i) {
        const bool pair = all[i] >= 0xD800 && all[i] <= 0xDBFF && i + 1 < all.size() && all[i + 1] >= 0xDC00 &&
                          all[i + 1] <= 0xDFFF;
        units += pair ? u'?' : all[i];
        if (pair) ++i;
    }
    std::string local;
    if (!hk::os::wideToAnsi(units, local)) {
        for (const char16_t u : units) {
            char c = '?';
            if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
                c = static_cast<char>(u);
            } else {
                for (int k = 0; k < 32; ++k) {
                    const unsigned cp = hk::codec::cp1252ToUnicode(static_cast<unsigned char>(0x80 + k));
                    if (cp == u) {
                        c = static_cast<char>(0x80 + k);
                        break;
                    }
                }
            }
            local += c;
        }
    }
    size_t n = local.size() < static_cast<size_t>(size - 1) ? local.size() : static_cast<size_t>(size - 1);
    std::memcpy(dst, local.data(), n);
    dst[n] = '\0';
    return static_cast<int>(n);
}

int CsUtil_localToUtf8(const char *src, char *dst, int size) {
    if (!dst || size < 1) return 0;
    if (!src) src = "";
    std::u16string units;
    if (!hk::os::ansiToWide(src, units)) {
        for (const unsigned char *p = reinterpret_cast<const unsigned char *>(src); *p; ++p)
            units += static_cast<char16_t>(hk::codec::cp1252ToUnicode(*p));
    }
    return copyUtf8(hk::codec::unitsToUtf8(units), dst, size);
}
