#include "hubkit/abs_file_mem.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

struct AbsFileMem {
    AbsFile file;  // first: an AbsFileMem pointer is its file pointer
    const char *rd = nullptr;  // the bytes
    char *wr = nullptr;        // the same bytes when writable, else null
    int cap = 0;
    int len = 0;
    int pos = 0;
};

static_assert(offsetof(AbsFileMem, file) == 0, "the table begins the file");

namespace {

AbsFileMem *self(AbsFile *f) { return reinterpret_cast<AbsFileMem *>(f); }

void fRelease(AbsFile *f) { AbsFileMem_delete(self(f)); }

int fRead(AbsFile *f, void *buf, int max) {
    AbsFileMem *m = self(f);
    if (max < 0 || (max > 0 && !buf)) return -81;
    int n = m->len - m->pos;
    if (n > max) n = max;
    if (n <= 0) return 0;
    std::memmove(buf, m->rd + m->pos, static_cast<size_t>(n));
    m->pos += n;
    return n;
}

int fWrite(AbsFile *f, const void *buf, int count) {
    AbsFileMem *m = self(f);
    if (count < 0 || (count > 0 && !buf)) return -81;
    if (count == 0) return 0;
    if (!m->wr) return m->rd ? -23 : -2;  // read-only view, or no storage
    if (count > m->cap - m->pos) return -2;
    std::memmove(m->wr + m->pos, buf, static_cast<size_t>(count));
    m->pos += count;
    if (m->pos > m->len) m->len = m->pos;
    return count;
}

int fPrintf(AbsFile *f, const char *fmt, ...) {
    if (!fmt) return -81;
    va_list ap;
    va_start(ap, fmt);
    va_list ap2;
    va_copy(ap2, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, ap2);
    va_end(ap2);
    int rc;
    if (n < 0) {
        rc = -51;
    } else {
        char *tmp = static_cast<char *>(std::malloc(static_cast<size_t>(n) + 1));
        if (!tmp) {
            rc = -2;
        } else {
            std::vsnprintf(tmp, static_cast<size_t>(n) + 1, fmt, ap);
            rc = fWrite(f, tmp, n);
            std::free(tmp);
        }
    }
    va_end(ap);
    return rc;
}

int fSeek(AbsFile *f, long offset, int origin) {
    AbsFileMem *m = self(f);
    long long base;
    switch (origin) {
    case ABSFILE_SEEK_SET: base = 0; break;
    case ABSFILE_SEEK_CUR: base = m->pos; break;
    case ABSFILE_SEEK_END: base = m->len; break;
    default: return -81;
    }
    long long to = base + offset;
    if (to < 0 || to > m->len) return -81;
    m->pos = static_cast<int>(to);
    return 0;
}

long fPosition(AbsFile *f) { return self(f)->pos; }
long fSize(AbsFile *f) { return self(f)->len; }

}  // namespace

AbsFileMem *AbsFileMem_new(void *buf, int capacity) {
    if (capacity < 0 || (!buf && capacity > 0)) return nullptr;
    AbsFileMem *m = new (std::nothrow) AbsFileMem;
    if (!m) return nullptr;
    std::memset(&m->file, 0, sizeof m->file);
    m->file.obj = m;
    m->file.release = fRelease;
    m->file.read = fRead;
    m->file.write = fWrite;
    m->file.printf = fPrintf;
    m->file.seek = fSeek;
    m->file.position = fPosition;
    m->file.size = fSize;
    m->wr = static_cast<char *>(buf);
    m->rd = m->wr;
    m->cap = capacity;
    return m;
}

void AbsFileMem_delete(AbsFileMem *f) { delete f; }

int AbsFileMem_reset(AbsFileMem *f, const void *bytes, int length) {
    if (!f || length < 0 || (!bytes && length > 0)) return -81;
    f->rd = static_cast<const char *>(bytes);
    f->wr = nullptr;
    f->cap = length;
    f->len = length;
    f->pos = 0;
    return 0;
}
