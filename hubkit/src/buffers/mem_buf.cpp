#include "hubkit/mem_buf.h"

#include "hubkit/hk_result.h"
#include "mem_file.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

struct MemBuf {
    MemFileHead head;  // first: a MemBuf pointer is its file pointer
    char *data = nullptr;
    int room = 0;  // bytes usable for content; data holds room + 1
    int step = 0;
    bool doubling = false;
};

static_assert(offsetof(MemBuf, head) == 0, "the table begins the buffer");

namespace {

MemBuf *self(AbsFile *f) { return reinterpret_cast<MemBuf *>(f); }

// Makes room for need bytes of content; false when that is not possible.
bool reserve(MemBuf *b, long long need) {
    if (need <= b->room) return true;
    if (need > MEMBUF_MAX_SIZE) return false;
    long long room;
    if (b->doubling) {
        room = b->room > 0 ? b->room : 16;
        while (room < need) room *= 2;
    } else if (b->step > 0) {
        long long steps = (need - b->room + b->step - 1) / b->step;
        room = b->room + steps * b->step;
    } else {
        room = need;
    }
    if (room > MEMBUF_MAX_SIZE) room = MEMBUF_MAX_SIZE;
    char *p = static_cast<char *>(std::realloc(b->data, static_cast<size_t>(room) + 1));
    if (!p) return false;
    b->data = p;
    b->room = static_cast<int>(room);
    return true;
}

void fRelease(AbsFile *f) { MemBuf_delete(self(f)); }

int fRead(AbsFile *f, void *buf, int max) {
    MemBuf *b = self(f);
    return MemFile_read(&b->head, b->data, buf, max);
}

int fWrite(AbsFile *f, const void *buf, int count) {
    MemBuf *b = self(f);
    if (count < 0 || (count > 0 && !buf)) return HK_ERR_BAD_ARG;
    if (count == 0) return 0;
    long long end = static_cast<long long>(b->head.pos) + count;
    // The bytes may come from this buffer itself: find them again after a
    // reallocation.
    const char *src = static_cast<const char *>(buf);
    bool inside = src >= b->data && src < b->data + b->room + 1;
    std::ptrdiff_t at = inside ? src - b->data : 0;
    if (!reserve(b, end)) return HK_ERR_NO_MEMORY;
    if (inside) src = b->data + at;
    std::memmove(b->data + b->head.pos, src, static_cast<size_t>(count));
    b->head.pos = static_cast<int>(end);
    if (b->head.pos > b->head.len) {
        b->head.len = b->head.pos;
        b->data[b->head.len] = '\0';
    }
    return count;
}

}  // namespace

MemBuf *MemBuf_new(int initialSize, int step) {
    if (initialSize < 0 || initialSize > MEMBUF_MAX_SIZE) return nullptr;
    MemBuf *b = new (std::nothrow) MemBuf;
    if (!b) return nullptr;
    b->data = static_cast<char *>(std::malloc(static_cast<size_t>(initialSize) + 1));
    if (!b->data) {
        delete b;
        return nullptr;
    }
    b->data[0] = '\0';
    b->room = initialSize;
    b->step = step > 0 ? step : 0;
    MemFile_init(&b->head, b, fRelease, fRead, fWrite);
    return b;
}

void MemBuf_delete(MemBuf *buf) {
    if (!buf) return;
    std::free(buf->data);
    delete buf;
}

int MemBuf_ctrlDoubleExpand(MemBuf *buf, int on) {
    if (!buf) return HK_ERR_BAD_ARG;
    buf->doubling = on != 0;
    return 0;
}

char *MemBuf_buf(MemBuf *buf) { return buf ? buf->data : nullptr; }

int MemBuf_len(const MemBuf *buf) { return buf ? buf->head.len : 0; }

void MemBuf_clear(MemBuf *buf) {
    if (!buf) return;
    buf->head.len = 0;
    buf->head.pos = 0;
    buf->data[0] = '\0';
}
