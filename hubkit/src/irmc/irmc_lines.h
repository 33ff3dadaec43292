// The "KEY:value" lines of the IrMC text objects (device information, info
// logs): lines end at CR or LF, the key ends at the first colon, blanks
// around key and value are dropped.
#pragma once

#include <cstring>

namespace hk::irmc {

struct Line {
    const char *key;
    int keyLen;
    const char *value;
    int valueLen;
    bool hasColon;
};

inline bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Walks the lines of text (len bytes) and calls fn(line) for each non-empty
// one; fn returns false to stop.
template <typename Fn>
void forEachLine(const char *text, int len, Fn fn) {
    int pos = 0;
    while (pos < len) {
        int end = pos;
        while (end < len && text[end] != '\r' && text[end] != '\n' && text[end] != '\0') ++end;
        int a = pos, b = end;
        while (a < b && isBlank(text[a])) ++a;
        while (b > a && isBlank(text[b - 1])) --b;
        if (b > a) {
            Line l{text + a, 0, nullptr, 0, false};
            const char *colon = static_cast<const char *>(std::memchr(text + a, ':', static_cast<size_t>(b - a)));
            if (colon) {
                int k = static_cast<int>(colon - (text + a));
                while (k > 0 && isBlank(text[a + k - 1])) --k;
                l.keyLen = k;
                int v = static_cast<int>(colon - text) + 1;
                while (v < b && isBlank(text[v])) ++v;
                l.value = text + v;
                l.valueLen = b - v;
                l.hasColon = true;
            } else {
                l.keyLen = b - a;
                l.value = text + b;
            }
            if (!fn(l)) return;
        }
        pos = end + 1;
    }
}

inline int lower(int c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

// Does the key of l equal name, ignoring case?
inline bool keyIs(const Line &l, const char *name) {
    const int n = static_cast<int>(std::strlen(name));
    if (n != l.keyLen) return false;
    for (int i = 0; i < n; ++i)
        if (lower(static_cast<unsigned char>(l.key[i])) != lower(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

// Bounded copy of n bytes into dst (size bytes, terminated); the length.
inline int copyValue(char *dst, int size, const char *src, int n) {
    if (!dst || size < 1) return 0;
    if (n > size - 1) n = size - 1;
    if (n > 0) std::memcpy(dst, src, static_cast<size_t>(n));
    dst[n] = '\0';
    return n;
}

}  // namespace hk::irmc
