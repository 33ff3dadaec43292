// Buffers of the IrMC store suites: a memory file with its text, a text
// buffer, and a whole listing of a record store.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "hubkit/mem_buf.h"
#include "hubkit/str_buf.h"

namespace irmc_test {

// A memory buffer that owns its bytes; text() reads them back.
struct Buf {
    Buf() : mb(MemBuf_new(64, 0)) { MemBuf_ctrlDoubleExpand(mb, 1); }
    explicit Buf(const std::string &s) : Buf() {
        file()->write(file(), s.data(), static_cast<int>(s.size()));
        file()->seek(file(), 0, ABSFILE_SEEK_SET);
    }
    ~Buf() { MemBuf_delete(mb); }
    Buf(const Buf &) = delete;
    Buf &operator=(const Buf &) = delete;
    AbsFile *file() { return MemBuf_file(mb); }
    std::string text() { return std::string(MemBuf_buf(mb), static_cast<size_t>(MemBuf_len(mb))); }
    MemBuf *mb;
};

struct Str {
    Str() : sb(StrBuf_new(16)) {}
    ~Str() { StrBuf_delete(sb); }
    Str(const Str &) = delete;
    Str &operator=(const Str &) = delete;
    std::string text() const { return StrBuf_str(sb); }
    StrBuf *sb;
};

// Every entry of a whole listing by LUID (LUID and card); last receives
// the result that ended it.
template <typename Store>
std::vector<std::pair<std::string, std::string>> listAll(Store &store, int &last) {
    std::vector<std::pair<std::string, std::string>> out;
    for (int first = 1;; first = 0) {
        Str luid;
        Buf rec;
        last = store.list(luid.sb, rec.file(), first);
        if (last != 1) break;
        out.push_back({luid.text(), rec.text()});
    }
    return out;
}

}  // namespace irmc_test
