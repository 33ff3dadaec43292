// The AT query parsers (own number, battery, signal, clock, ranges, value
// lists, field splitting): 0 with outputs in their ranges, or the bad-answer
// code; texts terminated within their buffers.
#include <cstring>
#include <string>

#include "fuzz_target.h"
#include "hubkit/abs_file_mem.h"
#include "hubkit/at_info.h"

QT_FUZZ_TARGET(at_query) {
    if (size < 1 || size > 1024) return 0;
    const int mode = data[0] % 7;
    const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    const char *answer = text.c_str();  // the parsers read up to the first NUL
    switch (mode) {
    case 0: {
        char buf[24];
        std::memset(buf, 0x5A, sizeof buf);
        int r = AtInfo_parseOwnNumber(answer, buf, 16);
        QT_FUZZ_CHECK("at_query", r == AT_INFO_BAD_ANSWER || (r >= 0 && r <= 15), std::to_string(r));
        if (r >= 0) QT_FUZZ_CHECK("at_query", buf[r] == '\0', "number not terminated");
        QT_FUZZ_CHECK("at_query", buf[16] == 0x5A, "wrote past the buffer");
        break;
    }
    case 1: {
        int level = -7, status = -7;
        int r = AtInfo_parseBattery(answer, &level, &status);
        QT_FUZZ_CHECK("at_query", r == 0 || r == AT_INFO_BAD_ANSWER, std::to_string(r));
        break;
    }
    case 2: {
        int percent = -7;
        int r = AtInfo_parseSignal(answer, &percent);
        QT_FUZZ_CHECK("at_query", r == 0 || r == AT_INFO_BAD_ANSWER, std::to_string(r));
        if (r == 0) QT_FUZZ_CHECK("at_query", percent == -1 || (percent >= 0 && percent <= 100),
                                  std::to_string(percent));
        break;
    }
    case 3: {
        DateRec rec;
        int r = AtInfo_parseClock(answer, &rec);
        QT_FUZZ_CHECK("at_query", r == 0 || r == AT_INFO_BAD_ANSWER, std::to_string(r));
        if (r == 0) {
            char cmd[64];
            int n = AtInfo_formatClock(&rec, cmd, sizeof cmd);
            QT_FUZZ_CHECK("at_query", n == -81 || (n > 0 && n < static_cast<int>(sizeof cmd)), std::to_string(n));
        }
        break;
    }
    default: {
        AbsFileMem *f = AbsFileMem_new(nullptr, 0);
        AbsFileMem_reset(f, text.data(), static_cast<int>(text.size()));
        AbsFile *file = AbsFileMem_file(f);
        if (mode == 4) {
            int range[2] = {-7, -7};
            int r = parseRange(file, range);
            QT_FUZZ_CHECK("at_query", r == 0 || r == -1, std::to_string(r));
            if (r == 0) QT_FUZZ_CHECK("at_query", range[0] <= range[1], "first above last");
        } else if (mode == 5) {
            unsigned char map[17];
            std::memset(map, 0x5A, sizeof map);
            int r = parseValueList(file, map, 16);
            QT_FUZZ_CHECK("at_query", r == 0 || r == -1, std::to_string(r));
            QT_FUZZ_CHECK("at_query", map[16] == 0x5A, "wrote past the map");
        } else {
            AtField fields[5];
            int n = splitFields(file, fields, 4);
            QT_FUZZ_CHECK("at_query", n >= 0 && n <= 4, std::to_string(n));
            for (int i = 0; i < n; ++i) {
                QT_FUZZ_CHECK("at_query", fields[i].kind == 0 || fields[i].kind == 256 || fields[i].kind == 257,
                              std::to_string(fields[i].kind));
                QT_FUZZ_CHECK("at_query", std::memchr(fields[i].text, 0, sizeof fields[i].text) != nullptr,
                              "field not terminated");
            }
        }
        AbsFileMem_delete(f);
        break;
    }
    }
    return 0;
}
