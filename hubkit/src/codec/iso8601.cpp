// ISO 8601 date and time text to and from the phone's date record.
#include "hubkit/hk_result.h"
#include "hubkit/iso8601.h"

#include <cstdio>
#include <cstring>

namespace {


// Reads exactly n decimal digits at *p; advances *p.
bool digits(const char *&p, int n, int &value) {
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9') return false;
        v = v * 10 + (p[i] - '0');
    }
    p += n;
    value = v;
    return true;
}

bool isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysIn(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : days[month - 1];
}

bool parse(DateRec &rec, const char *p) {
    int year, month, day;
    if (!digits(p, 4, year)) return false;
    // Years 0 to 99 would read back as 2000 to 2099.
    if (year < 100) return false;
    bool ext = *p == '-';
    if (ext) ++p;
    if (!digits(p, 2, month)) return false;
    if (ext && *p++ != '-') return false;
    if (!digits(p, 2, day)) return false;
    if (month < 1 || month > 12 || day < 1 || day > daysIn(year, month)) return false;

    int hour = 0, minute = 0, second = 0, zone = 0;
    if (*p == 'T' || *p == 't') {
        ++p;
        if (!digits(p, 2, hour)) return false;
        bool colon = *p == ':';
        if (colon) ++p;
        if (!digits(p, 2, minute)) return false;
        if ((colon && *p == ':') || (!colon && *p >= '0' && *p <= '9')) {
            if (colon) ++p;
            if (!digits(p, 2, second)) return false;
            if (*p == '.' || *p == ',') {
                ++p;
                if (*p < '0' || *p > '9') return false;
                while (*p >= '0' && *p <= '9') ++p;
            }
        }
        if (hour > 23 || minute > 59 || second > 59) return false;

        if (*p == 'Z' || *p == 'z') {
            ++p;
        } else if (*p == '+' || *p == '-') {
            int sign = *p++ == '-' ? -1 : 1;
            int zh, zm = 0;
            if (!digits(p, 2, zh)) return false;
            if (*p == ':') {
                ++p;
                if (!digits(p, 2, zm)) return false;
            } else if (*p >= '0' && *p <= '9') {
                if (!digits(p, 2, zm)) return false;
            }
            if (zm > 59 || zm % 15 != 0 || zh * 60 + zm > 14 * 60) return false;
            zone = sign * (zh * 4 + zm / 15);
        }
    }
    if (*p != '\0') return false;

    rec.year = (year >= 2000 && year <= 2099) ? year - 2000 : year;
    rec.month = month;
    rec.day = day;
    rec.hour = hour;
    rec.minute = minute;
    rec.second = second;
    rec.zone = zone;
    return true;
}

}  // namespace

HK_API int Iso8601Date_enc(const DateRec *rec, char *buf, int size, int extended) {
    if (!buf || size < 1) return HK_ERR_BAD_ARG;
    buf[0] = '\0';
    if (!rec) return HK_ERR_BAD_ARG;
    // A zone the phone gave out of range still prints; only its sign and
    // magnitude are split here.
    long zone = rec->zone;
    char sign = zone < 0 ? '-' : '+';
    long quarters = zone < 0 ? -zone : zone;
    long zh = quarters / 4, zm = (quarters % 4) * 15;
    long year = rec->year >= 0 && rec->year < 100 ? 2000L + rec->year : static_cast<long>(rec->year);
    const char *fmt = extended ? "%04ld-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld"
                               : "%04ld%02d%02dT%02d%02d%02d%c%02ld%02ld";
    char text[128];
    int n = std::snprintf(text, sizeof text, fmt, year, static_cast<int>(rec->month), static_cast<int>(rec->day),
                          static_cast<int>(rec->hour), static_cast<int>(rec->minute),
                          static_cast<int>(rec->second), sign, zh, zm);
    if (n < 0 || n >= size) return HK_ERR_BAD_ARG;
    std::memcpy(buf, text, static_cast<size_t>(n) + 1);
    return n;
}

HK_API int Iso8601Date_dec(DateRec *rec, const char *text) {
    if (!rec) return HK_ERR_BAD_ARG;
    std::memset(rec, 0, sizeof *rec);
    if (!text) return HK_ERR_BAD_ARG;
    DateRec parsed{};
    if (!parse(parsed, text)) return HK_ERR_BAD_ARG;
    *rec = parsed;
    return 0;
}
