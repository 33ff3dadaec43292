// The phonebook entry-line parser: 0 with terminated texts, or -92, in
// every character-set mode.
#include <cstring>
#include <string>

#include "fuzz_target.h"
#include "te/pb_te_3.h"

QT_FUZZ_TARGET(pb_entry) {
    if (size < 1 || size > 2048) return 0;
    const int charset = data[0] % 3;
    const int hexUtf8 = (data[0] >> 2) & 1;
    const std::string line(reinterpret_cast<const char *>(data + 1), size - 1);
    PbEntry entry;
    std::memset(&entry, 0x5A, sizeof entry);
    int index = -7;
    int r = PbTe3_parseEntry(line.c_str(), static_cast<int>(line.size()), charset, hexUtf8, &index, &entry);
    QT_FUZZ_CHECK("pb_entry", r == 0 || r == -92, std::to_string(r));
    QT_FUZZ_CHECK("pb_entry", std::memchr(entry.name, 0, sizeof entry.name) != nullptr, "name");
    QT_FUZZ_CHECK("pb_entry", std::memchr(entry.number, 0, sizeof entry.number) != nullptr, "number");
    QT_FUZZ_CHECK("pb_entry", std::memchr(entry.email, 0, sizeof entry.email) != nullptr, "email");
    return 0;
}
