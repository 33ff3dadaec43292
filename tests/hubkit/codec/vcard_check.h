// Soundness of the vCard reader on any input: the input lies in a heap
// block of exactly its length (so the sanitizer build catches any read
// outside it); the records must be well formed and the reader must answer
// a count, a clear negative code, or a property per call, and never loop.
#pragma once

#include <cstring>
#include <memory>
#include <string>

#include "hubkit/abs_file_mem.h"
#include "hubkit/vcard.h"

namespace vcard_test {

inline bool wellFormedUtf8(const char *s, size_t room) {
    const void *z = std::memchr(s, 0, room);
    if (!z) return false;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(s);
    const size_t n = static_cast<const char *>(z) - s;
    for (size_t i = 0; i < n;) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        size_t need = 0;
        if (b >= 0xC2 && b <= 0xDF) need = 1;
        else if (b >= 0xE0 && b <= 0xEF) need = 2;
        else if (b >= 0xF0 && b <= 0xF4) need = 3;
        if (need == 0 || i + need >= n) return false;
        for (size_t k = 1; k <= need; ++k)
            if ((p[i + k] & 0xC0) != 0x80) return false;
        i += need + 1;
    }
    return true;
}

// Empty when sound, else what went wrong.
inline std::string checkDecode(const unsigned char *data, size_t size) {
    std::unique_ptr<unsigned char[]> block(new unsigned char[size ? size : 1]);
    if (size) std::memcpy(block.get(), data, size);
    AbsFileMem *mem = AbsFileMem_new(nullptr, 0);
    AbsFileMem_reset(mem, block.get(), static_cast<int>(size));
    AbsFile *f = AbsFileMem_file(mem);
    std::string why;
    VcardProp props[VCARD_MAX_PROPS];
    const int n = Vcard_dec(f, props, VCARD_MAX_PROPS);
    if (n != VCARD_ERR_FORMAT && (n < 0 || n > VCARD_MAX_PROPS)) why = "Vcard_dec answered " + std::to_string(n);
    for (int i = 0; why.empty() && i < n; ++i) {
        if (!std::memchr(props[i].name, 0, sizeof props[i].name) || !props[i].name[0]) why = "record name";
        else if (!wellFormedUtf8(props[i].value, sizeof props[i].value)) why = "record value not UTF-8";
    }
    f->seek(f, 0, ABSFILE_SEEK_SET);
    char name[16], value[256];
    for (size_t calls = 0; why.empty(); ++calls) {
        const int r = Vcard_get(f, name, sizeof name, value, sizeof value);
        if (r == 0 || r == VCARD_ERR_FORMAT) break;
        if (r != 1) why = "Vcard_get answered " + std::to_string(r);
        else if (!wellFormedUtf8(value, sizeof value)) why = "property value not UTF-8";
        else if (calls > size) why = "Vcard_get does not come to an end";
    }
    AbsFileMem_delete(mem);
    return why;
}

}  // namespace vcard_test
