#include "hubkit/hk_result.h"
#include "hubkit/str_util.h"

#include <cstring>

namespace {

inline unsigned char fold(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

inline const char *orEmpty(const char *s) { return s ? s : ""; }

// Compares at most n characters; n < 0 means no limit.
int compare(const char *a, const char *b, long n) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(orEmpty(a));
    const unsigned char *q = reinterpret_cast<const unsigned char *>(orEmpty(b));
    for (long i = 0; n < 0 || i < n; ++i) {
        int d = fold(p[i]) - fold(q[i]);
        if (d != 0 || p[i] == 0) return d;
    }
    return 0;
}

}  // namespace

int StrUtil_stricmp(const char *a, const char *b) { return compare(a, b, -1); }

int StrUtil_strnicmp(const char *a, const char *b, int n) {
    return n <= 0 ? 0 : compare(a, b, n);
}

char *StrUtil_stristr(const char *text, const char *needle) {
    if (!text) return nullptr;
    needle = orEmpty(needle);
    size_t n = std::strlen(needle);
    for (const char *p = text;; ++p) {
        size_t i = 0;
        while (i < n && p[i] && fold(static_cast<unsigned char>(p[i])) ==
                                    fold(static_cast<unsigned char>(needle[i])))
            ++i;
        if (i == n) return const_cast<char *>(p);
        if (!*p) return nullptr;
    }
}

int StrUtil_strxfrm(char *dst, const char *src, int size) {
    if (!dst || size < 1) return HK_ERR_BAD_ARG;
    src = orEmpty(src);
    int i = 0;
    while (i < size - 1 && src[i]) {
        dst[i] = src[i];
        ++i;
    }
    dst[i] = '\0';
    return i;
}

int StrUtil_strnxfrm(char *dst, int size, const char *src, int n) {
    if (!dst || size < 1) return 0;
    if (n > size - 1) n = size - 1;
    if (n < 0 || !src) n = 0;
    if (n > 0) std::memcpy(dst, src, static_cast<size_t>(n));
    dst[n] = '\0';
    return n;
}

int StrUtil_startsWithNoCase(const char *text, int len, const char *prefix) {
    text = orEmpty(text);
    prefix = orEmpty(prefix);
    for (int i = 0; prefix[i]; ++i) {
        if ((len >= 0 && i >= len) || !text[i]) return 0;
        if (fold(static_cast<unsigned char>(text[i])) != fold(static_cast<unsigned char>(prefix[i])))
            return 0;
    }
    return 1;
}

char *StrUtil_strlwr(char *s) {
    if (s)
        for (char *p = s; *p; ++p)
            if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
    return s;
}

char *StrUtil_strupr(char *s) {
    if (s)
        for (char *p = s; *p; ++p)
            if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
    return s;
}

int StrUtil_isAllAscii(const char *s) {
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(orEmpty(s)); *p; ++p)
        if (*p >= 0x80) return 0;
    return 1;
}
