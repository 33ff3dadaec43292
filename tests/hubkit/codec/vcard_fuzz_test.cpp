// Seeded random mutation of the phone vCards against the vCard reader, the
// writer's round trip of what it reads, and (every 16th input) the stream
// splitter, for a bounded time. Every input lies in a heap block of exactly its length,
// so the sanitizer build catches any read outside it.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "hubkit/dax_vos.h"
#include "vcard_check.h"

namespace {

// Compared with a difference of DaxVos_now() readings, so both must be in the same unit.
const uint64_t kBudgetMs = 3000;
const long kMaxRuns = 2000000;

// Adjacent literals join into one card text, and only a comma starts the next seed. Line ends are
// mixed on purpose of coverage: CRLF, bare LF and bare CR all occur, as do folded lines and a card
// nested under AGENT. In the last seed, =45 is quoted-printable for E, so an encoded END:VCARD
// follows a soft line break. A \x escape takes all hex digits after it; \xFCn works because n is
// not one.
const char *const kSeeds[] = {
    "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=B6rg\r\n"
    "TEL;PREF;CELL:+491701234567\r\nNOTE;ENCODING=QUOTED-PRINTABLE:one=0D=0Atwo =\r\nthree\r\nEND:VCARD\r\n",
    "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1:Gr\xFCn;Anna\r\nEMAIL;INTERNET;PREF:a@b.c\r\n"
    "item1.TEL;TYPE=CELL,VOICE:+331\r\nADR;HOME:;;Main 1;Town;;123;DE\r\nEND:VCARD\r\n",
    "begin:vcard\nnote:folded\n line\n\tagain\nPHOTO;BASE64:\n /9j/4AAQ\n\ntel:1\nend:vcard\n",
    "BEGIN:VCARD\r\nN:Owner\r\nEND:VCARD\r\nBEGIN:VCARD\r\nAGENT:\r\nBEGIN:VCARD\r\nN:Agent\r\nEND:VCARD\r\n"
    "TEL:1\r\nEND:VCARD\rBEGIN:VCARD\nADR:;;a\\;b;c;;;\nEND:VCARD",
    "BEGIN:VCARD\r\nVERSION:3.0\r\nN:O\\;Brien;Pat\r\nNOTE:Un\r\n specified\\nsecond\\, line\\\\\r\n"
    "TEL;TYPE=\r\n CELL:+1\r\nORG:Acme\\, Inc.;Sales\r\nEND:VCARD\r\n",
    "BEGIN:VCARD\r\nVERSION:2.1\r\nN;PREF:Doe;Jane\r\nNOTE;CHARSET=UTF-8;ENCODING=8bit:Call me\\\r\n"
    "TEL:+19005551234\r\nX-VELORAN-CUSTOM;1;Custom1;ENCODING=8bit;CHARSET=UTF-8:x\\\r\nEND:VCARD y\r\n"
    "TITLE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C3=A9AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=\r\n"
    "=45ND:VCARD tail\r\nEND:VCARD\r\n",
};

// Inserted as C strings, so a piece cannot carry a NUL. \xC3 alone is an unfinished UTF-8
// sequence, and \xFF never occurs in valid UTF-8.
const char *const kPieces[] = {"\r\n", "\r\n ", "=", "=\r\n", ";", ":", "\\;", "=C3", "\xC3", "\xFF",
                               "END:VCARD", "BEGIN:VCARD\r\n", "QUOTED-PRINTABLE", "CHARSET=UTF-8", "\n", "\r",
                               "\\", "\\\r\n", "ENCODING=8BIT", "VERSION:3.0\r\n", "\\n", "\\,", "TEL:", ";PREF"};

void mutate(std::string &s, std::mt19937 &rng) {
    // n must not be 0, hence the empty checks or the size() + 1 at the callers.
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    const int steps = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < steps; ++k) {
        switch (rng() % 6) {
        case 0:
            if (!s.empty()) s[pick(s.size())] = static_cast<char>(rng());
            break;
        case 1:
            // Only shortens: the new length runs from 0 to the current size, so later steps must
            // cope with an empty string.
            s.resize(pick(s.size() + 1));
            break;
        case 2:
            s.insert(pick(s.size() + 1), kPieces[pick(sizeof kPieces / sizeof kPieces[0])]);
            break;
        case 3:
            // erase stops at the end of the string, so fewer than the drawn 1 to 8 bytes may go.
            if (!s.empty()) s.erase(pick(s.size()), 1 + pick(8));
            break;
        case 4: {
            const size_t at = pick(s.size() + 1);
            s.insert(at, std::string(pick(600), static_cast<char>('A' + pick(26))));
            break;
        }
        default:
            // Flips one bit: bit 5 turns E into e, or a space into NUL.
            if (!s.empty()) s[pick(s.size())] ^= static_cast<char>(1u << (rng() % 8));
            break;
        }
    }
    if (s.size() > 8000) s.resize(8000);
}

TEST(VcardFuzz, MutatedCardsAreReadSoundly) {
    // The fixed seed makes a reported run repeatable, but the generator carries on between runs,
    // so reaching run N means replaying those before it.
    std::mt19937 rng(20261219u);
    const uint64_t start = DaxVos_now();
    long runs = 0;
    for (; runs < kMaxRuns; ++runs) {
        // Reads the clock only at runs 0, 64, 128 and so on.
        if ((runs & 63) == 0 && DaxVos_now() - start >= kBudgetMs) break;
        std::string input = kSeeds[rng() % (sizeof kSeeds / sizeof kSeeds[0])];
        mutate(input, rng);
        const unsigned char *bytes = reinterpret_cast<const unsigned char *>(input.data());
        // An empty string means success; later checks are skipped after a failure, so the first
        // reason is kept.
        std::string why = vcard_test::checkDecode(bytes, input.size());
        if (why.empty()) why = vcard_test::checkRoundTrips(bytes, input.size());
        if (why.empty() && (runs & 15) == 0) why = vcard_test::checkStream(bytes, input.size());
        ASSERT_EQ(why, "") << "run " << runs;
    }
    // With the clock read at multiples of 64, stopping at 64 fails here and 128 passes.
    EXPECT_GT(runs, 100);
}

}  // namespace
