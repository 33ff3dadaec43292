// The listing that a folder service hands the host for a path, taken out
// of its memory buffer and released as the host does.
#pragma once

#include <string>

#include "hubkit/mem_buf.h"
#include "kivo/itf_table.h"

namespace qt_test {

inline std::string fldListing(FldItfTable *t, const char *path, int *rc = nullptr) {
    MemBuf *mb = nullptr;
    int r = t->dir(t, path, &mb);
    if (rc) *rc = r;
    if (!mb) return std::string();
    std::string s(MemBuf_buf(mb), static_cast<size_t>(MemBuf_len(mb)));
    AbsFile *f = MemBuf_file(mb);
    f->release(f);
    return s;
}

}  // namespace qt_test
