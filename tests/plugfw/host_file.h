// A file object as the host hands it in: the AbsFile table over a string in
// memory. Writes go to the current position (the file grows at its end).
// And a text buffer as the host hands it in.
#pragma once

#include <string>

#include "hubkit/abs_file.h"
#include "hubkit/str_buf.h"

namespace qt_test {

class HostFile {
public:
    HostFile();
    explicit HostFile(const std::string &content);
    HostFile(const HostFile &) = delete;
    HostFile &operator=(const HostFile &) = delete;

    AbsFile *file() { return &table_; }
    const std::string &text() const { return data_; }
    // Calls of the write and printf words.
    int writes() const { return writes_; }
    int printfs() const { return printfs_; }

private:
    static HostFile *of(AbsFile *f) { return static_cast<HostFile *>(f->obj); }
    static void release(AbsFile *f);
    static int read(AbsFile *f, void *buf, int max);
    static int write(AbsFile *f, const void *buf, int count);
    static int printf(AbsFile *f, const char *fmt, ...);
    static int seek(AbsFile *f, long offset, int origin);
    static long position(AbsFile *f);
    static long size(AbsFile *f);

    AbsFile table_;
    std::string data_;
    size_t pos_ = 0;
    int writes_ = 0;
    int printfs_ = 0;
};

// A text buffer as the host hands it in (StrBuf), freed with the object.
struct HostText {
    HostText() : sb(StrBuf_new(16)) {}
    ~HostText() { StrBuf_delete(sb); }
    HostText(const HostText &) = delete;
    HostText &operator=(const HostText &) = delete;
    std::string str() const { return StrBuf_str(sb); }
    StrBuf *sb;
};

}  // namespace qt_test
