// ISO 8601 text to and from the phone's date record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hubkit/hk_result.h"
#include "hubkit/iso8601.h"

namespace {

// Years 2000 to 2099 are kept as 0 to 99, so 5 stands for 2005; the zone z counts quarter hours,
// so 8 is +02:00.
DateRec rec(int y, int mo, int d, int h, int mi, int s, int z) { return DateRec{y, mo, d, h, mi, s, z}; }

// Compares raw bytes, so a field that was left unset shows as well; this holds as long as the
// record has no padding.
bool same(const DateRec &a, const DateRec &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The length check also runs after a failure, so the encoder has to leave buf terminated even
// then.
std::string enc(const DateRec &r, int extended) {
    char buf[64];
    int n = Iso8601Date_enc(&r, buf, sizeof buf, extended);
    EXPECT_EQ(n, static_cast<int>(std::strlen(buf)));
    // An error code comes back in angle brackets, which matches no expected date and names the
    // code in the failure message.
    return n < 0 ? "<" + std::to_string(n) + ">" : std::string(buf);
}

struct RoundTrip {
    DateRec r;
    const char *extended;
    const char *basic;
};

TEST(Iso8601, EncodesAndDecodesBackWithTimeZones) {
    const RoundTrip cases[] = {
        // A +CCLK answer 05/08/30,10:11:53+08 (zone in quarters: UTC+2).
        {rec(5, 8, 30, 10, 11, 53, 8), "2005-08-30T10:11:53+02:00", "20050830T101153+0200"},
        {rec(5, 8, 30, 10, 11, 53, -4), "2005-08-30T10:11:53-01:00", "20050830T101153-0100"},
        {rec(5, 8, 30, 10, 11, 53, 0), "2005-08-30T10:11:53+00:00", "20050830T101153+0000"},
        // Quarter-hour zones: India +05:30, Nepal +05:45, Newfoundland -03:30.
        {rec(7, 1, 1, 0, 0, 0, 22), "2007-01-01T00:00:00+05:30", "20070101T000000+0530"},
        {rec(7, 12, 31, 23, 59, 59, 23), "2007-12-31T23:59:59+05:45", "20071231T235959+0545"},
        {rec(9, 2, 28, 12, 30, 0, -14), "2009-02-28T12:30:00-03:30", "20090228T123000-0330"},
        {rec(8, 2, 29, 6, 7, 8, 56), "2008-02-29T06:07:08+14:00", "20080229T060708+1400"},
        {rec(0, 1, 1, 0, 0, 0, -48), "2000-01-01T00:00:00-12:00", "20000101T000000-1200"},
        {rec(99, 6, 15, 1, 2, 3, 1), "2099-06-15T01:02:03+00:15", "20990615T010203+0015"},
    };
    for (const RoundTrip &c : cases) {
        SCOPED_TRACE(c.extended);
        EXPECT_EQ(enc(c.r, 1), c.extended);
        EXPECT_EQ(enc(c.r, 0), c.basic);
        // The decoder gets no flag for the form: it has to tell the two apart by the separators
        // and give the same record for both. A zone of 22 quarters is 5 hours and 2 quarters, so
        // +05:30 or +0530.
        for (const char *text : {c.extended, c.basic}) {
            DateRec back{};
            ASSERT_EQ(Iso8601Date_dec(&back, text), 0) << text;
            EXPECT_TRUE(same(back, c.r)) << text;
        }
    }
}

// Only 2000 to 2099 are shortened to two digits. 1999 and 2100 lie just outside and keep all four,
// or they would read back as 2099 and 2000.
TEST(Iso8601, FullYearsOutsideTheTwoDigitRangeStayFull) {
    EXPECT_EQ(enc(rec(1999, 12, 31, 23, 59, 59, 0), 1), "1999-12-31T23:59:59+00:00");
    DateRec back{};
    ASSERT_EQ(Iso8601Date_dec(&back, "1999-12-31T23:59:59+00:00"), 0);
    EXPECT_EQ(back.year, 1999);
    ASSERT_EQ(Iso8601Date_dec(&back, "2100-01-01T00:00:00Z"), 0);
    EXPECT_EQ(back.year, 2100);
}

// What a text leaves out becomes zero: a missing zone, missing seconds, or the whole time after a
// bare date. A fraction may follow a point or a comma and is dropped, not rounded, and a zone may
// have hours alone.
TEST(Iso8601, DecodesTheOtherAcceptedForms) {
    struct Case {
        const char *text;
        DateRec want;
    } cases[] = {
        {"2005-08-30T10:11:53Z", rec(5, 8, 30, 10, 11, 53, 0)},
        {"2005-08-30T10:11:53", rec(5, 8, 30, 10, 11, 53, 0)},
        {"2005-08-30T10:11:53+02", rec(5, 8, 30, 10, 11, 53, 8)},
        {"2005-08-30T10:11:53.250-01:00", rec(5, 8, 30, 10, 11, 53, -4)},
        {"2005-08-30T10:11:53,5+0100", rec(5, 8, 30, 10, 11, 53, 4)},
        {"2005-08-30T10:11", rec(5, 8, 30, 10, 11, 0, 0)},
        {"20050830T1011", rec(5, 8, 30, 10, 11, 0, 0)},
        {"2005-08-30t10:11:53z", rec(5, 8, 30, 10, 11, 53, 0)},
        {"2005-08-30", rec(5, 8, 30, 0, 0, 0, 0)},
        {"20050830", rec(5, 8, 30, 0, 0, 0, 0)},
    };
    for (const Case &c : cases) {
        DateRec got{};
        ASSERT_EQ(Iso8601Date_dec(&got, c.text), 0) << c.text;
        EXPECT_TRUE(same(got, c.want)) << c.text;
    }
}

TEST(Iso8601, RefusesNearMissesAndZeroesTheRecord) {
    // Each entry differs from an accepted form in one respect, so a failure points at one rule.
    // Year 0050 is refused because 50 in the record already means 2050.
    const char *bad[] = {
        "",
        "tomorrow",
        "05/08/30,10:11:53+08",       // the phone's own form is no ISO date
        "2005-8-30T10:11:53",         // one-digit month
        "2005-08-3",                  // one-digit day
        "2005-0830",                  // mixed separators
        "2005-13-01T00:00:00",        // month 13
        "2005-00-10",                 // month 0
        "2005-02-29T00:00:00",        // not a leap year
        "2100-02-29",                 // not a leap year either
        "2005-04-31",                 // April has 30 days
        "2005-08-30T24:00:00",        // hour 24
        "2005-08-30T10:60:00",        // minute 60
        "2005-08-30T10:11:60",        // second 60
        "2005-08-30T10:11:53+02:10",  // not whole quarters of an hour
        "2005-08-30T10:11:53+15:00",  // beyond 14 hours
        "2005-08-30T10:11:53+2",      // one-digit zone
        "2005-08-30T10:11:53.",       // fraction without digits
        "2005-08-30T10:11:53 ",       // trailing blank
        " 2005-08-30T10:11:53",       // leading blank
        "2005-08-30T",                // T without time
        "2005-08-30+02:00",           // zone without time
        "2005-08-30T10:11:53+02:00x", // trailing text
        "2005-08-30T1011:53",         // mixed time separators
        "0050-01-01T00:00:00",        // a year the record cannot keep
    };
    for (const char *text : bad) {
        // Filled with nonzero values first, so that a record left as it was cannot pass for one
        // that was zeroed.
        DateRec got = rec(1, 2, 3, 4, 5, 6, 7);
        EXPECT_EQ(Iso8601Date_dec(&got, text), HK_ERR_BAD_ARG) << text;
        EXPECT_TRUE(same(got, DateRec{})) << text;
    }
    DateRec got{};
    EXPECT_EQ(Iso8601Date_dec(&got, nullptr), HK_ERR_BAD_ARG);
    EXPECT_EQ(Iso8601Date_dec(nullptr, "2005-08-30"), HK_ERR_BAD_ARG);
}

TEST(Iso8601, EncodeNeverWritesPastTheBuffer) {
    DateRec r = rec(5, 8, 30, 10, 11, 53, 8);
    char buf[40];
    // "2005-08-30T10:11:53+02:00" is 25 characters: 26 bytes fit, 25 do not.
    std::memset(buf, 'x', sizeof buf);
    // The result counts characters without the terminator, which needs the 26th byte.
    EXPECT_EQ(Iso8601Date_enc(&r, buf, 26, 1), 25);
    EXPECT_STREQ(buf, "2005-08-30T10:11:53+02:00");
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(Iso8601Date_enc(&r, buf, 25, 1), HK_ERR_BAD_ARG);
    // A refused call leaves an empty string and no partial date: the first byte is zero and the
    // next still holds the fill.
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(buf[1], 'x');
    EXPECT_EQ(Iso8601Date_enc(&r, buf, 0, 1), HK_ERR_BAD_ARG);
    EXPECT_EQ(buf[1], 'x');
    EXPECT_EQ(Iso8601Date_enc(nullptr, buf, 40, 1), HK_ERR_BAD_ARG);
    EXPECT_EQ(Iso8601Date_enc(&r, nullptr, 40, 1), HK_ERR_BAD_ARG);
}

TEST(Iso8601, OutOfRangeValuesFromAPhoneStillEncodeBounded) {
    // The clock query keeps what the phone said, cut to 16 bits with sign.
    DateRec r = rec(-32768, 32767, -1, 99, 99, 99, -32768);
    char buf[128];
    int n = Iso8601Date_enc(&r, buf, sizeof buf, 1);
    ASSERT_GT(n, 0);
    EXPECT_EQ(n, static_cast<int>(std::strlen(buf)));
    char small[20];
    EXPECT_EQ(Iso8601Date_enc(&r, small, sizeof small, 1), HK_ERR_BAD_ARG);
}

}  // namespace

namespace {

// Any text either is refused or gives a record in range that encodes to a
// text that decodes to the same record.
TEST(Iso8601, AnyTextIsRefusedOrRoundTrips) {
    const char alphabet[] = "0123456789-:T+Z.,tz ";
    // Leaves out the terminating zero, which would otherwise get into a text and cut it short at
    // c_str().
    const size_t alphabetLen = sizeof alphabet - 1;
    const char *seeds[] = {"2005-08-30T10:11:53+02:00", "20050830T101153+0200", "2008-02-29", "2005-08-30T10:11"};
    uint32_t seed = 777;
    // A linear congruential generator that wraps at 32 bits. The low bits of such a generator
    // repeat after a few steps, so they are shifted out before callers take a small remainder. The
    // fixed seed gives the same texts on each run.
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text = seeds[next() % 4];
        int edits = 1 + static_cast<int>(next() % 3);
        for (int e = 0; e < edits; ++e) {
            // The position may be one past the end, where an insertion appends; erasing and
            // replacing are skipped there.
            size_t at = next() % (text.size() + 1);
            switch (next() % 3) {
                case 0: text.insert(at, 1, alphabet[next() % alphabetLen]); break;
                case 1: if (at < text.size()) text.erase(at, 1); break;
                default: if (at < text.size()) text[at] = alphabet[next() % alphabetLen]; break;
            }
        }
        DateRec r{};
        int rc = Iso8601Date_dec(&r, text.c_str());
        if (rc != 0) {
            ASSERT_EQ(rc, HK_ERR_BAD_ARG) << text;
            continue;
        }
        ++accepted;
        ASSERT_TRUE(r.month >= 1 && r.month <= 12 && r.day >= 1 && r.day <= 31) << text;
        ASSERT_TRUE(r.hour >= 0 && r.hour <= 23 && r.minute >= 0 && r.minute <= 59) << text;
        ASSERT_TRUE(r.second >= 0 && r.second <= 59 && r.zone >= -56 && r.zone <= 56) << text;
        char buf[64];
        // Odd rounds write the extended form and even rounds the basic one, so both are read back.
        ASSERT_GT(Iso8601Date_enc(&r, buf, sizeof buf, static_cast<int>(round & 1)), 0);
        DateRec back{};
        ASSERT_EQ(Iso8601Date_dec(&back, buf), 0) << buf;
        ASSERT_EQ(std::memcmp(&back, &r, sizeof r), 0) << text << " -> " << buf;
    }
    // Without this the loop would also pass if the decoder refused everything.
    EXPECT_GT(accepted, 100);  // the mutations keep many texts valid
}

}  // namespace
