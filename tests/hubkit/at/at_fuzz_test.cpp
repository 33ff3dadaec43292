// Bad input: seeded random byte streams from the phone give a line, a
// time-out or an error code, never a crash, an overrun or a wait past the
// time-out (run under AddressSanitizer in the sanitizer build).
#include <cstring>
#include <random>
#include <string>

#include "at_fixture.h"
#include "hubkit/abs_file_mem.h"
#include "hubkit/at_lex.h"
#include "hubkit/str_buf.h"

using qt_sim::Reply;

namespace {

// Random bytes biased towards the pieces AT answers are made of.
std::string randomStream(std::mt19937 &rng, size_t maxLen) {
    static const char *const kPieces[] = {"\r", "\n", "\r\n", "OK", "ERROR", "+CME ERROR: ",
                                          "+CMS ERROR:", "+CGMI:", "RING", "\"", ",", "> ",
                                          "AT+CGMI", "\x1a", "+CMT: ", "  "};
    std::uniform_int_distribution<size_t> len(0, maxLen);
    std::uniform_int_distribution<int> pick(0, 3);
    std::uniform_int_distribution<size_t> piece(0, sizeof kPieces / sizeof kPieces[0] - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string s;
    size_t n = len(rng);
    while (s.size() < n) {
        if (pick(rng) == 0) s += kPieces[piece(rng)];
        else s += static_cast<char>(byte(rng));
    }
    return s;
}

bool allowed(int r) { return r >= 0 || r == HK_ERR_REFUSED || r == HK_ERR_TIMEOUT || r == HK_ERR_LINK_CLOSED || r == HK_ERR_MALFORMED; }

}  // namespace

TEST(AtFuzz, RandomAnswersNeverBreakTheTerminal) {
    std::mt19937 rng(20261218);
    qt_test::VirtualClock clock;
    for (int round = 0; round < 1500; ++round) {
        qt_sim::PhoneSim sim;
        sim.state().echo = false;
        std::string bytes = randomStream(rng, 400);
        sim.setReply("+CGMI", Reply().raw(bytes));
        sim.setChunkSizes({static_cast<int>(rng() % 7) + 1, static_cast<int>(rng() % 50) + 1});
        if (rng() % 5 == 0) sim.closeAfterBytes(static_cast<int>(rng() % (bytes.size() + 1)));
        sim.sock()->connect(sim.sock(), 0, 0, 0);
        AtTe *at = AtTe_new(sim.sock());
        AtTe_regCeEventHandle(at, "RING", nullptr, nullptr);
        char buf[16];
        std::memset(buf, 'q', sizeof buf);
        if (round % 5 == 2 || round % 5 == 4) buf[0] = '\0';  // calls without a buffer
        int err = 0;
        uint64_t t0 = clock.now();
        int r;
        switch (round % 5) {
        case 0: r = AtTe_getAnyWordExt(at, "+CGMI", 1, "+CGMI:", "+CME", buf, 12, &err); break;
        case 1: r = AtTe_getAny(at, "+CGMI", "+CGMI:", "+CMS", buf, 12, &err); break;
        case 2: r = AtTe_setAny(at, "+CGMI", "+CME", &err); break;
        case 3:
            AtTe_sendCmd(at, "+CGMI");
            r = AtTe_recvRsp(at, "+CME", buf, 12, nullptr, &err);
            break;
        default:
            AtTe_sendCmd(at, "+CGMI");
            r = AtTe_waitUntil(at, "> ", "+CMS", &err);
            break;
        }
        uint64_t spent = clock.now() - t0;
        ASSERT_TRUE(allowed(r)) << "round " << round << " result " << r;
        // The answer fits its buffer and is terminated; bytes past it untouched.
        ASSERT_LT(std::strlen(buf), 12u) << "round " << round;
        ASSERT_EQ('q', buf[12]);
        // No wait beyond the terminal's time-out plus one transport wait.
        ASSERT_LE(spent, 3000u + 3000u) << "round " << round;
        // The line reader keeps working over what is left.
        char line[64];
        for (int i = 0; i < 200; ++i) {
            int k = AtTe_recvFrmLine(at, nullptr, line, sizeof line, nullptr, 0, nullptr);
            ASSERT_TRUE(k == 1 || k == 2 || k == HK_ERR_REFUSED || k == HK_ERR_TIMEOUT || k == HK_ERR_LINK_CLOSED) << k;
            ASSERT_LT(std::strlen(line), sizeof line);
            if (k < 0 && k != HK_ERR_REFUSED) break;
        }
        AtTe_delete(at);
    }
}

TEST(AtFuzz, RandomTextNeverBreaksTheLexers) {
    std::mt19937 rng(7);
    StrBuf *tok = StrBuf_new(8);
    AbsFileMem *mem = AbsFileMem_new(nullptr, 0);
    for (int round = 0; round < 3000; ++round) {
        std::string text = randomStream(rng, 120);
        AbsFileMem_reset(mem, text.data(), static_cast<int>(text.size()));
        AbsFile *f = AbsFileMem_file(mem);
        int tokens = 0;
        for (;;) {
            int k = round % 3 == 0 ? AtLex_do(f, tok)
                    : round % 3 == 1 ? AtLex_doExt(f, tok, ",;(-)", " \t\r\n")
                                     : BnfLex_get1(f, tok, ",");
            if (k < 0) {
                ASSERT_EQ(LEX_END, k);
                break;
            }
            ASSERT_TRUE(k == LEX_QUOTED || k == LEX_WORD || k == LEX_NUMBER || (k > 0 && k < 256));
            ASSERT_LE(StrBuf_len(tok), static_cast<int>(text.size()));
            ASSERT_LE(++tokens, static_cast<int>(text.size()));  // every token consumes input
        }
        // The scanner over the same text gives the same number of tokens.
        int pos = 0, scanned = 0;
        char small[4];
        const char *seps = round % 3 == 0 ? AT_LEX_SEPARATORS : round % 3 == 1 ? ",;(-)" : ",";
        while (AtLex_scan(text.data(), static_cast<int>(text.size()), &pos, seps, AT_LEX_BLANKS,
                          round % 3 != 2, small, sizeof small, nullptr) >= 0)
            ++scanned;
        ASSERT_EQ(tokens, scanned) << "round " << round;
    }
    AbsFileMem_delete(mem);
    StrBuf_delete(tok);
}
