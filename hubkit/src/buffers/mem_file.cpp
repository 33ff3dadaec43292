#include "hubkit/hk_result.h"
#include "mem_file.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static_assert(offsetof(MemFileHead, file) == 0, "the table begins the file");

namespace {

MemFileHead *head(AbsFile *f) { return reinterpret_cast<MemFileHead *>(f); }

// The text is formatted on the stack when it is short, else in memory of
// its length, and written through the file's own write word.
int fPrintf(AbsFile *f, const char *fmt, ...) {
    if (!fmt) return HK_ERR_BAD_ARG;
    va_list ap;
    va_start(ap, fmt);
    char small[256];
    va_list ap2;
    va_copy(ap2, ap);
    int n = std::vsnprintf(small, sizeof small, fmt, ap2);
    va_end(ap2);
    int rc;
    if (n < 0) {
        rc = HK_ERR_FAILED;
    } else if (n < static_cast<int>(sizeof small)) {
        rc = f->write(f, small, n);
    } else {
        char *big = static_cast<char *>(std::malloc(static_cast<size_t>(n) + 1));
        if (!big) {
            rc = HK_ERR_NO_MEMORY;
        } else {
            std::vsnprintf(big, static_cast<size_t>(n) + 1, fmt, ap);
            rc = f->write(f, big, n);
            std::free(big);
        }
    }
    va_end(ap);
    return rc;
}

int fSeek(AbsFile *f, long offset, int origin) {
    MemFileHead *h = head(f);
    long long base;
    switch (origin) {
    case ABSFILE_SEEK_SET: base = 0; break;
    case ABSFILE_SEEK_CUR: base = h->pos; break;
    case ABSFILE_SEEK_END: base = h->len; break;
    default: return HK_ERR_BAD_ARG;
    }
    long long to = base + offset;
    if (to < 0 || to > h->len) return HK_ERR_BAD_ARG;
    h->pos = static_cast<int>(to);
    return 0;
}

long fPosition(AbsFile *f) { return head(f)->pos; }
long fSize(AbsFile *f) { return head(f)->len; }

}  // namespace

void MemFile_init(MemFileHead *h, void *obj, void (*release)(AbsFile *),
                  int (*read)(AbsFile *, void *, int), int (*write)(AbsFile *, const void *, int)) {
    std::memset(&h->file, 0, sizeof h->file);
    h->file.obj = obj;
    h->file.release = release;
    h->file.read = read;
    h->file.write = write;
    h->file.printf = fPrintf;
    h->file.seek = fSeek;
    h->file.position = fPosition;
    h->file.size = fSize;
    h->len = 0;
    h->pos = 0;
}

int MemFile_read(MemFileHead *h, const char *bytes, void *buf, int max) {
    if (max < 0 || (max > 0 && !buf)) return HK_ERR_BAD_ARG;
    int n = h->len - h->pos;
    if (n > max) n = max;
    if (n <= 0) return 0;
    std::memmove(buf, bytes + h->pos, static_cast<size_t>(n));
    h->pos += n;
    return n;
}
