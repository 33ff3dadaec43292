#include "hubkit/hk_result.h"
#include "host_file.h"

#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>

namespace qt_test {

HostFile::HostFile() : table_{} {
    table_.obj = this;
    table_.release = &HostFile::release;
    table_.read = &HostFile::read;
    table_.write = &HostFile::write;
    table_.printf = &HostFile::printf;
    table_.seek = &HostFile::seek;
    table_.position = &HostFile::position;
    table_.size = &HostFile::size;
}

HostFile::HostFile(const std::string &content) : HostFile() { data_ = content; }

// The test owns the object; release only forgets the content.
void HostFile::release(AbsFile *f) { of(f)->data_.clear(); }

int HostFile::read(AbsFile *f, void *buf, int max) {
    HostFile *h = of(f);
    if (max <= 0 || h->pos_ >= h->data_.size()) return 0;
    size_t n = std::min(static_cast<size_t>(max), h->data_.size() - h->pos_);
    std::memcpy(buf, h->data_.data() + h->pos_, n);
    h->pos_ += n;
    return static_cast<int>(n);
}

int HostFile::write(AbsFile *f, const void *buf, int count) {
    HostFile *h = of(f);
    ++h->writes_;
    if (count < 0) return HK_ERR_BAD_ARG;
    const char *b = static_cast<const char *>(buf);
    size_t n = static_cast<size_t>(count);
    if (h->pos_ + n > h->data_.size()) h->data_.resize(h->pos_ + n);
    h->data_.replace(h->pos_, n, b, n);
    h->pos_ += n;
    return count;
}

int HostFile::printf(AbsFile *f, const char *fmt, ...) {
    ++of(f)->printfs_;
    va_list ap;
    va_start(ap, fmt);
    va_list ap2;
    va_copy(ap2, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    if (n < 0) {
        va_end(ap2);
        return n;
    }
    std::vector<char> text(static_cast<size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), fmt, ap2);
    va_end(ap2);
    --of(f)->writes_;  // counted as a printf, not as a write
    return write(f, text.data(), n);
}

int HostFile::seek(AbsFile *f, long offset, int origin) {
    HostFile *h = of(f);
    long base = origin == ABSFILE_SEEK_CUR ? static_cast<long>(h->pos_)
                : origin == ABSFILE_SEEK_END ? static_cast<long>(h->data_.size())
                                             : 0;
    long to = base + offset;
    if (to < 0 || to > static_cast<long>(h->data_.size())) return HK_ERR_BAD_ARG;
    h->pos_ = static_cast<size_t>(to);
    return 0;
}

long HostFile::position(AbsFile *f) { return static_cast<long>(of(f)->pos_); }

long HostFile::size(AbsFile *f) { return static_cast<long>(of(f)->data_.size()); }

}  // namespace qt_test
