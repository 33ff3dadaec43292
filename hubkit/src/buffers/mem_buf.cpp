#include "hubkit/mem_buf.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

struct MemBuf {
    AbsFile file;  // first: a MemBuf pointer is its file pointer
    char *data = nullptr;
    int len = 0;
    int room = 0;  // bytes usable for content; data holds room + 1
    int pos = 0;
    int step = 0;
    bool doubling = false;
};

static_assert(offsetof(MemBuf, file) == 0, "the table begins the buffer");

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
    if (max < 0 || (max > 0 && !buf)) return -81;
    int n = b->len - b->pos;
    if (n > max) n = max;
    if (n <= 0) return 0;
    std::memcpy(buf, b->data + b->pos, static_cast<size_t>(n));
    b->pos += n;
    return n;
}

int fWrite(AbsFile *f, const void *buf, int count) {
    MemBuf *b = self(f);
    if (count < 0 || (count > 0 && !buf)) return -81;
    if (count == 0) return 0;
    long long end = static_cast<long long>(b->pos) + count;
    // The bytes may come from this buffer itself: find them again after a
    // reallocation.
    const char *src = static_cast<const char *>(buf);
    bool inside = src >= b->data && src < b->data + b->room + 1;
    std::ptrdiff_t at = inside ? src - b->data : 0;
    if (!reserve(b, end)) return -2;
    if (inside) src = b->data + at;
    std::memmove(b->data + b->pos, src, static_cast<size_t>(count));
    b->pos = static_cast<int>(end);
    if (b->pos > b->len) {
        b->len = b->pos;
        b->data[b->len] = '\0';
    }
    return count;
}

int fPrintf(AbsFile *f, const char *fmt, ...) {
    if (!fmt) return -81;
    va_list ap;
    va_start(ap, fmt);
    char small[256];
    va_list ap2;
    va_copy(ap2, ap);
    int n = std::vsnprintf(small, sizeof small, fmt, ap2);
    va_end(ap2);
    int rc;
    if (n < 0) {
        rc = -51;
    } else if (n < static_cast<int>(sizeof small)) {
        rc = fWrite(f, small, n);
    } else {
        char *big = static_cast<char *>(std::malloc(static_cast<size_t>(n) + 1));
        if (!big) {
            rc = -2;
        } else {
            std::vsnprintf(big, static_cast<size_t>(n) + 1, fmt, ap);
            rc = fWrite(f, big, n);
            std::free(big);
        }
    }
    va_end(ap);
    return rc;
}

int fSeek(AbsFile *f, long offset, int origin) {
    MemBuf *b = self(f);
    long long base;
    switch (origin) {
    case ABSFILE_SEEK_SET: base = 0; break;
    case ABSFILE_SEEK_CUR: base = b->pos; break;
    case ABSFILE_SEEK_END: base = b->len; break;
    default: return -81;
    }
    long long to = base + offset;
    if (to < 0 || to > b->len) return -81;
    b->pos = static_cast<int>(to);
    return 0;
}

long fPosition(AbsFile *f) { return self(f)->pos; }
long fSize(AbsFile *f) { return self(f)->len; }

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
    std::memset(&b->file, 0, sizeof b->file);
    b->file.obj = b;
    b->file.release = fRelease;
    b->file.read = fRead;
    b->file.write = fWrite;
    b->file.printf = fPrintf;
    b->file.seek = fSeek;
    b->file.position = fPosition;
    b->file.size = fSize;
    return b;
}

void MemBuf_delete(MemBuf *buf) {
    if (!buf) return;
    std::free(buf->data);
    delete buf;
}

int MemBuf_ctrlDoubleExpand(MemBuf *buf, int on) {
    if (!buf) return -81;
    buf->doubling = on != 0;
    return 0;
}

char *MemBuf_buf(MemBuf *buf) { return buf ? buf->data : nullptr; }

int MemBuf_len(const MemBuf *buf) { return buf ? buf->len : 0; }

void MemBuf_clear(MemBuf *buf) {
    if (!buf) return;
    buf->len = 0;
    buf->pos = 0;
    buf->data[0] = '\0';
}
