#include "hubkit/hk_result.h"
#include "hubkit/ira_util.h"

namespace {

int digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

int IraUtil_bufToIra(const void *bytes, int count, char *text, int size) {
    if (!text || size < 1) return HK_ERR_BAD_ARG;
    text[0] = '\0';
    if (count < 0 || (count > 0 && !bytes)) return HK_ERR_BAD_ARG;
    if (static_cast<long long>(count) * 2 + 1 > size) return HK_ERR_BAD_ARG;
    static const char kHex[] = "0123456789ABCDEF";
    const unsigned char *b = static_cast<const unsigned char *>(bytes);
    for (int i = 0; i < count; ++i) {
        text[2 * i] = kHex[b[i] >> 4];
        text[2 * i + 1] = kHex[b[i] & 0x0F];
    }
    text[2 * count] = '\0';
    return 2 * count;
}

int IraUtil_iraToBuf(const char *text, void *buf, int max) {
    if (!text || max < 0 || (max > 0 && !buf)) return HK_ERR_BAD_ARG;
    unsigned char *out = static_cast<unsigned char *>(buf);
    int stored = 0;
    for (const char *p = text; *p; p += 2) {
        int hi = digit(p[0]);
        if (hi < 0) return HK_ERR_MALFORMED;
        int lo = p[1] ? digit(p[1]) : -1;
        if (lo < 0) return HK_ERR_MALFORMED;
        if (stored < max) out[stored++] = static_cast<unsigned char>((hi << 4) | lo);
    }
    return stored;
}
