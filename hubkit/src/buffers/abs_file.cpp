#include "hubkit/abs_file.h"

#include <cstdio>

#include "hubkit/hk_result.h"
#include "hubkit/stdout.h"

namespace {

constexpr int kChunk = 1024;

// Writes all of buf or fails: a short write is a failure.
int writeAll(AbsFile *dst, const void *buf, int n) {
    int w = dst->write(dst, buf, n);
    if (w < 0) return w;
    return w == n ? 0 : HK_ERR_IO;
}

}  // namespace

int AbsFile_fromFile(AbsFile *dst, const char *path) {
    if (!dst || !dst->write || !path) return HK_ERR_BAD_ARG;
    std::FILE *fp = std::fopen(path, "rb");
    if (!fp) return HK_ERR_NOT_FOUND;
    char buf[kChunk];
    int total = 0;
    int rc = 0;
    for (;;) {
        size_t got = std::fread(buf, 1, sizeof buf, fp);
        if (got > 0) {
            rc = writeAll(dst, buf, static_cast<int>(got));
            if (rc < 0) break;
            total += static_cast<int>(got);
        }
        if (got < sizeof buf) {
            if (std::ferror(fp)) rc = HK_ERR_IO;
            break;
        }
    }
    std::fclose(fp);
    return rc < 0 ? rc : total;
}

int AbsFile_copy(AbsFile *dst, AbsFile *src) {
    if (!dst || !dst->write || !src || !src->read) return HK_ERR_BAD_ARG;
    char buf[kChunk];
    int total = 0;
    for (;;) {
        int got = src->read(src, buf, kChunk);
        if (got < 0) return got;
        if (got == 0) return total;
        if (got > kChunk) return HK_ERR_IO;  // a reader that overstates its count
        int rc = writeAll(dst, buf, got);
        if (rc < 0) return rc;
        total += got;
    }
}

void AbsFile_dbgOut(AbsFile *f) {
    if (!f || !f->read || !f->seek || !f->position || !Stdout_isOn()) return;
    long pos = f->position(f);
    if (f->seek(f, 0, ABSFILE_SEEK_SET) < 0) return;
    char buf[kChunk];
    char last = '\n';
    for (;;) {
        int got = f->read(f, buf, kChunk);
        if (got <= 0 || got > kChunk) break;
        for (int i = 0; i < got; ++i)
            if (buf[i] == '\0') buf[i] = '.';
        Stdout_printf("%.*s", got, buf);
        last = buf[got - 1];
    }
    if (last != '\n') Stdout_printf("\n");
    if (pos >= 0) f->seek(f, pos, ABSFILE_SEEK_SET);
}
