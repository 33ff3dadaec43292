#include "hubkit/abs_file_mem.h"

#include "hubkit/hk_result.h"
#include "mem_file.h"

#include <cstddef>
#include <cstring>
#include <new>

struct AbsFileMem {
    MemFileHead head;          // first: an AbsFileMem pointer is its file pointer
    const char *rd = nullptr;  // the bytes
    char *wr = nullptr;        // the same bytes when writable, else null
    int cap = 0;
};

static_assert(offsetof(AbsFileMem, head) == 0, "the table begins the file");

namespace {

AbsFileMem *self(AbsFile *f) { return reinterpret_cast<AbsFileMem *>(f); }

void fRelease(AbsFile *f) { AbsFileMem_delete(self(f)); }

int fRead(AbsFile *f, void *buf, int max) {
    AbsFileMem *m = self(f);
    return MemFile_read(&m->head, m->rd, buf, max);
}

int fWrite(AbsFile *f, const void *buf, int count) {
    AbsFileMem *m = self(f);
    if (count < 0 || (count > 0 && !buf)) return HK_ERR_BAD_ARG;
    if (count == 0) return 0;
    if (!m->wr) return m->rd ? HK_ERR_WRONG_STATE : HK_ERR_NO_ROOM;  // read-only view, or no storage
    if (count > m->cap - m->head.pos) return HK_ERR_NO_ROOM;
    std::memmove(m->wr + m->head.pos, buf, static_cast<size_t>(count));
    m->head.pos += count;
    if (m->head.pos > m->head.len) m->head.len = m->head.pos;
    return count;
}

}  // namespace

AbsFileMem *AbsFileMem_new(void *buf, int capacity) {
    if (capacity < 0 || (!buf && capacity > 0)) return nullptr;
    AbsFileMem *m = new (std::nothrow) AbsFileMem;
    if (!m) return nullptr;
    MemFile_init(&m->head, m, fRelease, fRead, fWrite);
    m->wr = static_cast<char *>(buf);
    m->rd = m->wr;
    m->cap = capacity;
    return m;
}

void AbsFileMem_delete(AbsFileMem *f) { delete f; }

int AbsFileMem_reset(AbsFileMem *f, const void *bytes, int length) {
    if (!f || length < 0 || (!bytes && length > 0)) return HK_ERR_BAD_ARG;
    f->rd = static_cast<const char *>(bytes);
    f->wr = nullptr;
    f->cap = length;
    f->head.len = length;
    f->head.pos = 0;
    return 0;
}
