#include "hubkit/hk_result.h"
#include "hubkit/str_buf.h"

#include <cstdlib>
#include <cstring>
#include <new>

struct StrBuf {
    char *text = nullptr;  // room + 1 bytes
    int len = 0;
    int room = 0;
};

namespace {

constexpr int kDefaultRoom = 32;

bool grow(StrBuf *sb, long long need) {
    if (need <= sb->room) return true;
    if (need > STRBUF_MAX_LEN) return false;
    long long room = sb->room > 0 ? sb->room : kDefaultRoom;
    while (room < need) room *= 2;
    if (room > STRBUF_MAX_LEN) room = STRBUF_MAX_LEN;
    char *p = static_cast<char *>(std::realloc(sb->text, static_cast<size_t>(room) + 1));
    if (!p) return false;
    sb->text = p;
    sb->room = static_cast<int>(room);
    return true;
}

}  // namespace

StrBuf *StrBuf_new(int initialSize) {
    StrBuf *sb = new (std::nothrow) StrBuf;
    if (!sb) return nullptr;
    int room = initialSize > 0 ? initialSize : kDefaultRoom;
    if (room > STRBUF_MAX_LEN) room = STRBUF_MAX_LEN;
    sb->text = static_cast<char *>(std::malloc(static_cast<size_t>(room) + 1));
    if (!sb->text) {
        delete sb;
        return nullptr;
    }
    sb->text[0] = '\0';
    sb->room = room;
    return sb;
}

void StrBuf_delete(StrBuf *sb) {
    if (!sb) return;
    std::free(sb->text);
    delete sb;
}

void StrBuf_clear(StrBuf *sb) {
    if (!sb) return;
    sb->len = 0;
    sb->text[0] = '\0';
}

int StrBuf_len(const StrBuf *sb) { return sb ? sb->len : 0; }

const char *StrBuf_str(const StrBuf *sb) { return sb ? sb->text : ""; }

int StrBuf_appendBuf(StrBuf *sb, const void *bytes, int count) {
    if (!sb || count < 0 || (count > 0 && !bytes)) return HK_ERR_BAD_ARG;
    if (count == 0) return sb->len;
    // The bytes may be part of this text: find them again after growing.
    const char *src = static_cast<const char *>(bytes);
    bool inside = src >= sb->text && src <= sb->text + sb->room;
    long long at = inside ? src - sb->text : 0;
    if (!grow(sb, static_cast<long long>(sb->len) + count)) return HK_ERR_NO_ROOM;
    if (inside) src = sb->text + at;
    std::memmove(sb->text + sb->len, src, static_cast<size_t>(count));
    sb->len += count;
    sb->text[sb->len] = '\0';
    return sb->len;
}

int StrBuf_appendChar(StrBuf *sb, int c) {
    char ch = static_cast<char>(static_cast<unsigned char>(c));
    return StrBuf_appendBuf(sb, &ch, 1);
}

int StrBuf_appendChars(StrBuf *sb, const char *text) {
    if (!sb) return HK_ERR_BAD_ARG;
    if (!text) return sb->len;
    size_t n = std::strlen(text);
    if (n > static_cast<size_t>(STRBUF_MAX_LEN)) return HK_ERR_NO_ROOM;
    return StrBuf_appendBuf(sb, text, static_cast<int>(n));
}

int StrBuf_appendUint32(StrBuf *sb, uint32_t value) {
    char digits[10];
    int n = 0;
    do {
        digits[sizeof digits - 1 - static_cast<size_t>(n)] = static_cast<char>('0' + value % 10);
        value /= 10;
        ++n;
    } while (value != 0);
    return StrBuf_appendBuf(sb, digits + sizeof digits - n, n);
}
