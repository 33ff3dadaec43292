// vCard codec: what its parts share (structured value parts, the one write).
#include "codec/vcard_shared.h"

#include <cstring>

#include "codec/code_page.h"
#include "hubkit/hk_result.h"

namespace hk::codec::vcard {

int flush(AbsFile *file, const std::string &text) {
    if (!file || !file->write) return VCARD_ERR_ARG;
    const int n = static_cast<int>(text.size());
    const int r = file->write(file, text.data(), n);
    if (r < 0) return r;
    return r == n ? n : HK_ERR_IO;
}

std::string escapePart(const char *part, size_t room) {
    std::string s;
    for (size_t i = 0; i < room && part[i]; ++i) {
        if (part[i] == ';' || part[i] == '\\') s += '\\';
        s += part[i];
    }
    return s;
}

std::string joinParts(const std::string *parts, int n, bool dropTrailing) {
    int used = n;
    while (dropTrailing && used > 1 && parts[used - 1].empty()) --used;
    std::string value = n > 0 ? parts[0] : std::string();
    for (int i = 1; i < used; ++i) value += ";" + parts[i];
    return value;
}

int copyJoined(const std::string &value, char *out, int size) {
    int n = hk::codec::copyUtf8(value, out, size);
    int backslashes = 0;
    while (backslashes < n && out[n - 1 - backslashes] == '\\') ++backslashes;
    if (backslashes % 2) out[--n] = '\0';
    return n;
}

std::vector<std::string> splitParts(const char *value, size_t max, bool keepRest) {
    std::vector<std::string> parts(1);
    if (!value) return parts;
    bool dropping = false;
    for (const char *p = value; *p; ++p) {
        if (*p == '\\' && (p[1] == ';' || p[1] == '\\')) {
            if (!dropping) parts.back() += p[1];
            ++p;
        } else if (*p == ';') {
            if (parts.size() < max) parts.emplace_back();
            else if (keepRest) parts.back() += ';';
            else dropping = true;
        } else if (!dropping) {
            parts.back() += *p;
        }
    }
    return parts;
}

std::string partText(const char *part, size_t room) {
    const void *z = std::memchr(part, 0, room);
    return std::string(part, z ? static_cast<const char *>(z) - part : room);
}

}  // namespace hk::codec::vcard
