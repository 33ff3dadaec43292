#include "hubkit/hk_result.h"
#include "hubkit/sk_buf.h"

#include <cstdlib>
#include <new>

SkBuf *SkBuf_new(int size) {
    if (size < 1) return nullptr;
    SkBuf *sb = new (std::nothrow) SkBuf;
    if (!sb) return nullptr;
    sb->head = static_cast<uint8_t *>(std::malloc(static_cast<size_t>(size)));
    if (!sb->head) {
        delete sb;
        return nullptr;
    }
    sb->end = sb->head + size;
    SkBuf_reset(sb);
    return sb;
}

void SkBuf_delete(SkBuf *sb) {
    if (!sb) return;
    std::free(sb->head);
    delete sb;
}

int SkBuf_headroom(const SkBuf *sb) { return sb ? static_cast<int>(sb->data - sb->head) : 0; }

int SkBuf_tailroom(const SkBuf *sb) { return sb ? static_cast<int>(sb->end - sb->tail) : 0; }

int SkBuf_reserve(SkBuf *sb, int n) {
    if (!sb || n < 0 || sb->len != 0 || n > SkBuf_tailroom(sb)) return HK_ERR_BAD_ARG;
    sb->data += n;
    sb->tail = sb->data;
    return 0;
}

uint8_t *SkBuf_put(SkBuf *sb, int n) {
    if (!sb || n < 0 || n > SkBuf_tailroom(sb)) return nullptr;
    uint8_t *at = sb->tail;
    sb->tail += n;
    sb->len += n;
    return at;
}

uint8_t *SkBuf_push(SkBuf *sb, int n) {
    if (!sb || n < 0 || n > SkBuf_headroom(sb)) return nullptr;
    sb->data -= n;
    sb->len += n;
    return sb->data;
}

uint8_t *SkBuf_pull(SkBuf *sb, int n) {
    if (!sb || n < 0 || n > sb->len) return nullptr;
    sb->data += n;
    sb->len -= n;
    return sb->data;
}

int SkBuf_trim(SkBuf *sb, int len) {
    if (!sb || len < 0 || len > sb->len) return HK_ERR_BAD_ARG;
    sb->tail = sb->data + len;
    sb->len = len;
    return 0;
}

void SkBuf_reset(SkBuf *sb) {
    if (!sb) return;
    sb->data = sb->head;
    sb->tail = sb->head;
    sb->len = 0;
}
