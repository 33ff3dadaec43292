// The ISO 8601 reader: a text is a date with fields in their ranges, which
// writes back and reads again to the same record, or -81 with a zeroed
// record.
#include <cstring>
#include <string>

#include "fuzz_target.h"
#include "hubkit/iso8601.h"

QT_FUZZ_TARGET(iso8601) {
    if (size > 256) return 0;
    const std::string text(reinterpret_cast<const char *>(data), size);
    DateRec rec;
    std::memset(&rec, 0x5A, sizeof rec);
    int r = Iso8601Date_dec(&rec, text.c_str());
    if (r != 0) {
        QT_FUZZ_CHECK("iso8601", r == -81, std::to_string(r));
        DateRec zero;
        std::memset(&zero, 0, sizeof zero);
        QT_FUZZ_CHECK("iso8601", std::memcmp(&rec, &zero, sizeof rec) == 0, "record not zeroed");
        return 0;
    }
    QT_FUZZ_CHECK("iso8601", rec.month >= 1 && rec.month <= 12, std::to_string(rec.month));
    QT_FUZZ_CHECK("iso8601", rec.day >= 1 && rec.day <= 31, std::to_string(rec.day));
    QT_FUZZ_CHECK("iso8601", rec.hour >= 0 && rec.hour <= 23, std::to_string(rec.hour));
    QT_FUZZ_CHECK("iso8601", rec.minute >= 0 && rec.minute <= 59, std::to_string(rec.minute));
    QT_FUZZ_CHECK("iso8601", rec.second >= 0 && rec.second <= 59, std::to_string(rec.second));
    QT_FUZZ_CHECK("iso8601", rec.zone >= -56 && rec.zone <= 56, std::to_string(rec.zone));
    for (int extended = 0; extended <= 1; ++extended) {
        char buf[64];
        int n = Iso8601Date_enc(&rec, buf, sizeof buf, extended);
        QT_FUZZ_CHECK("iso8601", n > 0 && n < static_cast<int>(sizeof buf), std::to_string(n));
        DateRec again;
        QT_FUZZ_CHECK("iso8601", Iso8601Date_dec(&again, buf) == 0, buf);
        QT_FUZZ_CHECK("iso8601", std::memcmp(&again, &rec, sizeof rec) == 0, std::string("round trip ") + buf);
    }
    return 0;
}
