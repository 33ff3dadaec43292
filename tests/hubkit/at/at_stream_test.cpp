// The terminal over scripted byte streams: every answer is also delivered
// split at every byte boundary, and byte by byte.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "at_fixture.h"

using at_test::Seen;
using qt_sim::Reply;

namespace {

struct StreamRow {
    const char *name;
    std::string bytes;     // what the phone sends for AT+CGMI
    int result;            // of AtTe_getAnyWordExt
    const char *answer;
    int lastError;
    int rings;             // RING lines handed to the handler
    int cmti;              // +CMTI lines handed to the handler
};

class StreamTest : public ::testing::TestWithParam<StreamRow> {
protected:
    // Runs the command with the answer delivered in chunks; reports all.
    void run(const std::vector<int> &chunks) {
        const StreamRow &r = GetParam();
        qt_test::VirtualClock clock;
        qt_sim::PhoneSim sim;
        sim.state().echo = false;  // echo bytes, when any, are in the script
        sim.setReply("+CGMI", Reply().raw(r.bytes));
        sim.setChunkSizes(chunks);
        sim.sock()->connect(sim.sock(), 0, 0, 0);
        AtTe *at = AtTe_new(sim.sock());
        Seen ring, cmti;
        AtTe_regCeEventHandle(at, "RING", &ring, &Seen::handler);
        AtTe_regCeEventHandle(at, "+CMTI", &cmti, &Seen::handler);
        char buf[64];
        int err = 999;
        std::string where = std::string(r.name) + " chunks " + std::to_string(chunks[0]);
        EXPECT_EQ(r.result, AtTe_getAnyWordExt(at, "+CGMI", AT_FLAG_PREFIX_OPTIONAL, "+CGMI:",
                                               "+CME", buf, sizeof buf, &err))
            << where;
        EXPECT_STREQ(r.answer, buf) << where;
        EXPECT_EQ(r.lastError, err) << where;
        EXPECT_EQ(static_cast<size_t>(r.rings), ring.lines.size()) << where;
        EXPECT_EQ(static_cast<size_t>(r.cmti), cmti.lines.size()) << where;
        // Whatever the split, the next command starts clean.
        sim.setReply("+CGMR", Reply().line("R9").ok());
        EXPECT_EQ(2, AtTe_getAnyWordExt(at, "+CGMR", 1, "+CGMR:", "+CME", buf, sizeof buf, 0))
            << where;
        AtTe_delete(at);
    }
};

}  // namespace

TEST_P(StreamTest, SplitAtEveryByteBoundary) {
    const int len = static_cast<int>(GetParam().bytes.size());
    for (int k = 1; k < len; ++k) run({k, 1 << 20});
}

TEST_P(StreamTest, ByteByByte) { run({1}); }

TEST_P(StreamTest, OddChunks) { run({3, 5, 2}); }

INSTANTIATE_TEST_SUITE_P(
    Scripts, StreamTest,
    ::testing::Values(
        StreamRow{"plain", "\r\n+CGMI: Quintel\r\n\r\nOK\r\n", 7, "Quintel", 0, 0, 0},
        StreamRow{"echo", "AT+CGMI\r\r\n+CGMI: Quintel\r\n\r\nOK\r\n", 7, "Quintel", 0, 0, 0},
        StreamRow{"echo lower case", "at+cgmi\r\r\nQuintel Mobile\r\n\r\nOK\r\n", 7, "Quintel", 0,
                  0, 0},
        StreamRow{"no prefix", "\r\nQuintel\r\n\r\nOK\r\n", 7, "Quintel", 0, 0, 0},
        StreamRow{"unsolicited around", "\r\nRING\r\n\r\n+CGMI: Quintel\r\n\r\n+CMTI: \"SM\",1\r\n\r\nRING\r\n\r\nOK\r\n",
                  7, "Quintel", 0, 2, 1},
        StreamRow{"unsolicited before echo", "\r\n+CMTI: \"ME\",4\r\nAT+CGMI\r\r\nQuintel\r\n\r\nOK\r\n", 7,
                  "Quintel", 0, 0, 1},
        StreamRow{"LF only", "+CGMI: Quintel\nOK\n", 7, "Quintel", 0, 0, 0},
        StreamRow{"CR only", "\r+CGMI: Quintel\rOK\r", 7, "Quintel", 0, 0, 0},
        StreamRow{"quoted", "\r\n+CGMI: \"Quintel AG\"\r\n\r\nOK\r\n", 10, "Quintel AG", 0, 0, 0},
        StreamRow{"cme", "AT+CGMI\r\r\n+CME ERROR: 10\r\n", HK_ERR_REFUSED, "", 10, 0, 0},
        StreamRow{"cme text", "\r\n+CME ERROR: SIM not inserted\r\n", HK_ERR_REFUSED, "", -1, 0, 0},
        StreamRow{"error", "\r\nRING\r\n\r\nERROR\r\n", HK_ERR_REFUSED, "", -1, 1, 0},
        StreamRow{"only ok", "\r\nOK\r\n", HK_ERR_MALFORMED, "", 0, 0, 0},
        StreamRow{"nul bytes", std::string("\r\n+CGMI: Qui\0ntel\r\n\r\nOK\r\n", 25), 7, "Quintel", 0,
                  0, 0},
        // Inside quotes a lone LF, or a CR without LF, belongs to the field;
        // CR LF ends the line wherever it stands.
        StreamRow{"quoted lone LF", "\r\n+CGMI: \"\x0E\x04\n\xA1Q\"\r\n\r\nOK\r\n", 5,
                  "\x0E\x04\n\xA1Q", 0, 0, 0},
        StreamRow{"quoted lone CR", "\r\n+CGMI: \"Qui\rntel\"\r\n\r\nOK\r\n", 8, "Qui\rntel", 0, 0,
                  0},
        StreamRow{"quoted CR CR LF", "\r\n+CGMI: \"Q\r\r\n\r\nOK\r\n", 2, "Q\r", 0, 0, 0},
        StreamRow{"quoted LF CR LF", "\r\n+CGMI: \"Q\n\"\n\r\nOK\r\n", 2, "Q\n", 0, 0, 0},
        StreamRow{"quoted CR LF", "\r\n+CGMI: \"Qui\r\nntel\"\r\nOK\r\n", 3, "Qui", 0, 0, 0},
        StreamRow{"LF after the quotes", "\r\n+CGMI: \"Quintel\"\nOK\n", 7, "Quintel", 0, 0, 0},
        StreamRow{"unclosed quote", "\r\n+CGMI: \"Quintel\r\n\r\nOK\r\n", 7, "Quintel", 0, 0, 0},
        StreamRow{"echo then LF after the field", "AT+CGMI\r\r\n+CGMI: \"A\n\",B\nOK\r\n", 2, "A\n", 0,
                  0, 0}),
    [](const ::testing::TestParamInfo<StreamRow> &i) {
        std::string n = i.param.name;
        for (char &c : n)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

TEST(StreamLimits, OverlongLineIsCutNotOverrun) {
    qt_test::VirtualClock clock;
    qt_sim::PhoneSim sim;
    sim.state().echo = false;
    std::string huge(3 * AT_TE_LINE_SIZE, 'x');
    sim.setReply("+CGMI", Reply().line("+CGMI: " + huge).ok());
    sim.sock()->connect(sim.sock(), 0, 0, 0);
    AtTe *at = AtTe_new(sim.sock());
    std::vector<char> buf(2 * AT_TE_LINE_SIZE, 'z');
    int n = AtTe_getAnyExt(at, "+CGMI", 0, "+CGMI:", "+CME", buf.data(), static_cast<int>(buf.size()), 0);
    // The line buffer keeps AT_TE_LINE_SIZE - 1 characters; the rest of the
    // line is dropped and the final result still ends the command.
    EXPECT_EQ(AT_TE_LINE_SIZE - 1 - 6, n);
    EXPECT_EQ(static_cast<size_t>(n), std::strlen(buf.data()));
    EXPECT_EQ(0, AtTe_setAny(at, "", nullptr, nullptr));
    AtTe_delete(at);
}
