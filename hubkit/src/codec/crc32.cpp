#include "hubkit/crc32.h"

#include <array>

namespace {

constexpr std::array<uint32_t, 256> makeTable() {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}

constexpr std::array<uint32_t, 256> kTable = makeTable();

}  // namespace

int Crc32_init(void) { return 0; }

void Crc32_cleanup(void) {}

uint32_t Crc32_update(uint32_t crc, const void *bytes, int count) {
    if (!bytes || count < 1) return crc;
    const unsigned char *p = static_cast<const unsigned char *>(bytes);
    uint32_t c = crc ^ 0xFFFFFFFFu;
    for (int i = 0; i < count; ++i) c = kTable[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}
