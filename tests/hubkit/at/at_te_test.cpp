// AT terminal against the phone simulator: commands, answers, errors,
// echo, unsolicited lines, time-outs on the virtual clock, link faults.
#include <cstring>
#include <string>
#include <vector>

#include "at_fixture.h"
#include "hubkit/dax_sock.h"
#include "hubkit/gdc_te.h"
#include "hubkit/net_util.h"

using at_test::Seen;
using at_test::SimTerminal;
using qt_sim::AtCommand;
using qt_sim::PhoneSim;
using qt_sim::Reply;

namespace {

// Picks the getter by how much of the line survives: Whole keeps the blank after the colon, Trim
// cuts blanks at both ends, Word stops at the first blank. From "+CGMI: Quintel Mobile" they give
// " Quintel Mobile", "Quintel Mobile" and "Quintel".
enum class Kind { Whole, Trim, Word };

// One identity query and its answer. cmd stands without the leading "AT", which the terminal adds;
// the length of expected is also the return value the test asks for.
struct IdentityRow {
    const char *cmd;
    const char *prefix;
    Kind kind;
    bool phonePrefix;  // the phone answers "+CGMI: ..." rather than plain
    bool echo;
    const char *expected;
};

// SimTerminal is already a gtest fixture, so only the parameter interface is added. TestWithParam
// would bring in a second Test base class.
class IdentityTest : public SimTerminal, public ::testing::WithParamInterface<IdentityRow> {};

// Passes AT_FLAG_PREFIX_OPTIONAL whichever getter is chosen, so a row may name a prefix even when
// its phonePrefix is false and the phone sends the bare text.
int getExt(AtTe *at, const IdentityRow &r, char *buf, int size, int *err) {
    switch (r.kind) {
    case Kind::Whole:
        return AtTe_getAnyExt(at, r.cmd, AT_FLAG_PREFIX_OPTIONAL, r.prefix, "+CME", buf, size, err);
    case Kind::Trim:
        return AtTe_getAnyTrimExt(at, r.cmd, AT_FLAG_PREFIX_OPTIONAL, r.prefix, "+CME", buf, size,
                                  err);
    // Takes Kind::Word. Being the default, it also gives the function a return on each path.
    default:
        return AtTe_getAnyWordExt(at, r.cmd, AT_FLAG_PREFIX_OPTIONAL, r.prefix, "+CME", buf, size,
                                  err);
    }
}

}  // namespace

TEST_P(IdentityTest, AnswerAfterOptionalPrefix) {
    const IdentityRow &r = GetParam();
    sim.state().identityPrefix = r.phonePrefix;
    sim.state().echo = r.echo;
    sim.state().manufacturer = "Quintel Mobile";
    // The blanks at both ends are there for the Trim rows: "QT-100 Pro" must come back without
    // them, but with its inner blank.
    sim.state().model = "  QT-100 Pro  ";
    int n = getExt(at, r, buf, sizeof buf, &lastError);
    EXPECT_STREQ(r.expected, buf);
    // The return value counts the characters stored, without the terminating NUL.
    EXPECT_EQ(static_cast<int>(std::strlen(r.expected)), n);
    EXPECT_EQ(0, lastError);
    // Exactly one command may go out: the optional prefix is settled on the received answer, not
    // by asking a second time. The ASSERT also guards the index below.
    ASSERT_EQ(1u, sim.commands().size());
    EXPECT_EQ(std::string("AT") + r.cmd, sim.commands()[0]);
}

// The two Whole rows differ by one blank. With the phone's prefix on, only "+CGMI:" is removed and
// the blank after it stays; with it off, there is no blank to keep.
INSTANTIATE_TEST_SUITE_P(
    Table, IdentityTest,
    ::testing::Values(
        IdentityRow{"+CGMI", "+CGMI:", Kind::Word, false, true, "Quintel"},
        IdentityRow{"+CGMI", "+CGMI:", Kind::Word, true, true, "Quintel"},
        IdentityRow{"+CGMI", "+CGMI:", Kind::Trim, true, false, "Quintel Mobile"},
        IdentityRow{"+CGMI", "+CGMI:", Kind::Whole, true, false, " Quintel Mobile"},
        IdentityRow{"+CGMI", "+CGMI:", Kind::Whole, false, false, "Quintel Mobile"},
        IdentityRow{"+CGMM", "+CGMM:", Kind::Trim, false, true, "QT-100 Pro"},
        IdentityRow{"+CGMM", "+CGMM:", Kind::Trim, true, false, "QT-100 Pro"},
        IdentityRow{"+CGMR", "+CGMR:", Kind::Word, false, false, "R1A/01"},
        IdentityRow{"+CGSN", "+CGSN:", Kind::Word, true, true, "351234567890123"},
        IdentityRow{"+CGSN", "+CGSN:", Kind::Word, false, false, "351234567890123"},
        IdentityRow{"+CIMI", "+CIMI:", Kind::Word, false, true, "262011234567890"}));

TEST_F(SimTerminal, PrefixRequiredWithoutExtFlag) {
    // The phone answers without "+CGSN:"; the plain form insists on it.
    EXPECT_EQ(HK_ERR_MALFORMED, AtTe_getAnyWord(at, "+CGSN", "+CGSN:", "+CME", buf, sizeof buf, &lastError));
    EXPECT_STREQ("", buf);
    // An answer of the wrong form still shows that the phone is talking, so it does not count as a
    // fault, unlike the time-out and the closed link in the tests below.
    EXPECT_FALSE(NetUtil_isFaultErr(HK_ERR_MALFORMED));
}

TEST_F(SimTerminal, WordTakesQuotedTextAndStopsAtComma) {
    // The word is taken from inside the quotes and the ",145" is left out: "+" and 12 digits make
    // the 13 returned.
    sim.setReply("+CSCA?", Reply().line("+CSCA: \"+491710760000\",145").ok());
    EXPECT_EQ(13, AtTe_getAnyWord(at, "+CSCA?", "+CSCA:", "+CMS", buf, sizeof buf, nullptr));
    EXPECT_STREQ("+491710760000", buf);
    // The same rule without quotes: the comma alone ends the first field, leaving one character.
    EXPECT_EQ(1, AtTe_getAnyWord(at, "+CBC", "+CBC:", "+CME", buf, sizeof buf, nullptr));
    EXPECT_STREQ("0", buf);
}

TEST_F(SimTerminal, AnswerIsCutToTheBuffer) {
    char small[6];
    // Fills the array with non-zero bytes, so the terminator found below must have been written by
    // the call.
    std::memset(small, 'x', sizeof small);
    // The size includes the terminator: 6 bytes hold 5 of the 15 digits and a NUL. The result is
    // the stored length 5, not the full 15, so a caller cannot learn from it how much was cut.
    EXPECT_EQ(5, AtTe_getAnyWordExt(at, "+CGSN", 1, "+CGSN:", "+CME", small, sizeof small, 0));
    EXPECT_STREQ("35123", small);
    // With size 0 there is no room even for the terminator, so this is a bad argument rather than
    // an empty answer.
    EXPECT_EQ(HK_ERR_BAD_ARG, AtTe_getAny(at, "+CGSN", "+CGSN:", "+CME", small, 0, nullptr));
}

TEST_F(SimTerminal, AtiWithoutAnyPrefix) {
    // With a null prefix the first information line is the answer, whatever it starts with.
    EXPECT_EQ(14, AtTe_getAnyTrim(at, "I", nullptr, nullptr, buf, 256, 0));
    EXPECT_STREQ("Quintel QT-100", buf);
}

TEST_F(SimTerminal, MultiLineAnswerTakesFirstPrefixedLine) {
    sim.setReply("+CNUM", Reply()
                              .line("+CNUM: \"Voice\",\"+4917011\",145")
                              .line("+CNUM: \"Fax\",\"+4917022\",145")
                              .ok());
    // The first line with the prefix wins and the second "+CNUM:" line is read but ignored. This
    // getter leaves the leading blank, the quotes and the commas for the caller to parse.
    EXPECT_GT(AtTe_getAny(at, "+CNUM", "+CNUM:", "+CME", buf, sizeof buf, &lastError), 0);
    EXPECT_STREQ(" \"Voice\",\"+4917011\",145", buf);
    // Nothing of the answer is left behind for the next command.
    EXPECT_EQ(0, AtTe_setAny(at, "", nullptr, nullptr));
}

// result and lastError are what AtTe_setAny gives for the reply. The outcome of AtTe_getAny is
// derived from them in the test, so a row needs no second pair.
struct ErrorRow {
    const char *cmd;
    const char *errPrefix;
    Reply reply;
    int result;
    int lastError;
};

class ErrorTest : public SimTerminal, public ::testing::WithParamInterface<ErrorRow> {};

TEST_P(ErrorTest, FinalFailureAndDetail) {
    const ErrorRow &r = GetParam();
    // The reply stays installed for both calls below, so the setter and the getter are judged on
    // the same bytes.
    sim.setReply(r.cmd, r.reply);
    EXPECT_EQ(r.result, AtTe_setAny(at, r.cmd, r.errPrefix, &lastError));
    EXPECT_EQ(r.lastError, lastError);
    // A value no row expects: if the getter failed to write lastError, 777 would remain. This
    // matters most for the successful rows, where 0 must be written too.
    lastError = 777;
    // No reply in the table holds a "+X:" line. A reply that satisfies the setter (0) therefore
    // lacks the getter's answer and becomes HK_ERR_MALFORMED, while a negative result is passed on
    // unchanged.
    EXPECT_EQ(r.result < 0 ? r.result : HK_ERR_MALFORMED,
              AtTe_getAny(at, r.cmd, "+X:", r.errPrefix, buf, sizeof buf, &lastError));
    EXPECT_EQ(r.lastError, lastError);
    // A failed getter leaves an empty string, so the answer of an earlier call cannot be mistaken
    // for this one.
    EXPECT_STREQ("", buf);
    EXPECT_FALSE(NetUtil_isFaultErr(r.result));
}

// The detail is the number after the error prefix, as in "+CME ERROR: 4" giving 4. It is -1 when
// the phone gives none, as with plain ERROR, "SIM busy" or BUSY. CONNECT ends a command
// successfully even with text behind it.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrorTest,
    ::testing::Values(ErrorRow{"+CPBS", "+CME", Reply().ok(), 0, 0},
                      ErrorRow{"+CPBS", "+CME", Reply().error(), HK_ERR_REFUSED, -1},
                      ErrorRow{"+CPBS", "+CME", Reply().cme(4), HK_ERR_REFUSED, 4},
                      ErrorRow{"+CPBS", "+CME", Reply().line("+CME ERROR: SIM busy"), HK_ERR_REFUSED, -1},
                      ErrorRow{"+CMGS", "+CMS", Reply().cms(330), HK_ERR_REFUSED, 330},
                      // The other family's error still ends the command.
                      ErrorRow{"+CMGS", "+CME", Reply().cms(500), HK_ERR_REFUSED, 500},
                      ErrorRow{"+CPBS", "+CMS", Reply().cme(10), HK_ERR_REFUSED, 10},
                      ErrorRow{"+CPBS", "ERROR:", Reply().line("ERROR: 17"), HK_ERR_REFUSED, 17},
                      ErrorRow{"D", nullptr, Reply().line("NO CARRIER"), HK_ERR_REFUSED, -1},
                      ErrorRow{"D", nullptr, Reply().line("BUSY"), HK_ERR_REFUSED, -1},
                      ErrorRow{"+CPBS", nullptr, Reply().line("CONNECT 115200"), 0, 0}));

TEST_F(SimTerminal, UnknownCommandIsRefused) {
    EXPECT_EQ(HK_ERR_REFUSED, AtTe_setAny(at, "+XYZ", "+CME", &lastError));
    EXPECT_EQ(-1, lastError);
}

TEST_F(SimTerminal, CharsetSelectionAndCmeDetail) {
    EXPECT_EQ(0, AtTe_setAnyExt(at, "+CSCS=\"UCS2\"", 1, "+CME", &lastError));
    // Looks at the phone's own state, since a result of 0 alone would not show that the quoted
    // argument arrived intact.
    EXPECT_EQ("UCS2", sim.state().charset);
    EXPECT_EQ(HK_ERR_REFUSED, AtTe_setAnyExt(at, "+CSCS=\"KOI8\"", 1, "+CME", &lastError));
    EXPECT_EQ(4, lastError);
    EXPECT_EQ(HK_ERR_REFUSED, AtTe_setAny(at, "+CNMI=x", "+CMS", &lastError));
    EXPECT_EQ(303, lastError);
}

TEST_F(SimTerminal, EchoSwitch) {
    EXPECT_EQ(0, AtTe_setEcho(at, 0));
    EXPECT_FALSE(sim.state().echo);
    EXPECT_EQ(0, AtTe_setEcho(at, 1));
    EXPECT_TRUE(sim.state().echo);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ((std::vector<std::string>{"ATE0", "ATE1"}), sim.commands());
}

TEST_F(SimTerminal, EchoOfAnswerLikeCommandIsNotTheAnswer) {
    // With a null prefix the first information line is the answer: the echo
    // "ATI" must not be taken for it.
    sim.state().echo = true;
    EXPECT_GT(AtTe_getAnyTrim(at, "I", nullptr, nullptr, buf, sizeof buf, nullptr), 0);
    EXPECT_STREQ("Quintel QT-100", buf);
}

TEST_F(SimTerminal, UnsolicitedLinesDuringACommand) {
    Seen ring, cmti, cmt;
    // Registration returns the slot it used, counted from 0. "+CMTI" goes in ahead of "+CMT"
    // because the shorter prefix also fits the start of a "+CMTI" line.
    ASSERT_EQ(0, AtTe_regCeEventHandle(at, "RING", &ring, &Seen::handler));
    ASSERT_EQ(1, AtTe_regCeEventHandle(at, "+CMTI", &cmti, &Seen::handler));
    ASSERT_EQ(2, AtTe_regCeEventHandle(at, "+CMT", &cmt, &Seen::handler));
    // RING comes ahead of the answer on purpose. The prefix is optional here, so an undispatched
    // RING would itself be the first information line and be returned instead of "Quintel".
    sim.setReply("+CGMI", Reply()
                              .line("RING")
                              .line("Quintel")
                              .line("+CMTI: \"SM\",3")
                              .line("+CMT: ,24")
                              .ok());
    EXPECT_EQ(7, AtTe_getAnyWordExt(at, "+CGMI", 1, "+CGMI:", "+CME", buf, sizeof buf, 0));
    EXPECT_STREQ("Quintel", buf);
    EXPECT_EQ(std::vector<std::string>{"RING"}, ring.lines);
    EXPECT_EQ(std::vector<std::string>{"+CMTI: \"SM\",3"}, cmti.lines);
    // Handlers get the whole line, prefix included, not just the part after it.
    EXPECT_EQ(std::vector<std::string>{"+CMT: ,24"}, cmt.lines);
}

TEST_F(SimTerminal, UnsolicitedPrefixIgnoresCaseAndUnregisteredLinesStay) {
    Seen ring;
    AtTe_regCeEventHandle(at, "ring", &ring, &Seen::handler);
    sim.queueUnsolicited("RING");
    sim.queueUnsolicited("+CREG: 1");
    // One call takes both lines: RING goes to its handler and reading goes on, then "+CREG: 1" has
    // no registration and is returned as data.
    EXPECT_EQ(AT_LINE_DATA, AtTe_recvFrmLine(at, nullptr, buf, sizeof buf, nullptr, 0, nullptr));
    EXPECT_STREQ("+CREG: 1", buf);
    EXPECT_EQ(std::vector<std::string>{"RING"}, ring.lines);
}

TEST_F(SimTerminal, NoDispatchFlagReturnsUnsolicitedAsData) {
    Seen ring;
    AtTe_regCeEventHandle(at, "RING", &ring, &Seen::handler);
    sim.queueUnsolicited("RING");
    int len = -1;
    // With the flag set even a line with a registered handler comes back to the caller. The length
    // 4 leaves out the terminator.
    EXPECT_EQ(AT_LINE_DATA,
              AtTe_recvFrmLine(at, nullptr, buf, sizeof buf, &len, AT_LINE_NO_DISPATCH, nullptr));
    EXPECT_STREQ("RING", buf);
    EXPECT_EQ(4, len);
    EXPECT_TRUE(ring.lines.empty());
}

namespace {

// Handler context for a message that spans two lines. It keeps the header it was called with, then
// reads the following line itself through the same terminal.
struct PduReader {
    AtTe *at;
    std::string header, pdu;
    int kind = 0;
    int running = -1;
    // Static because it is registered as a plain function pointer. The object travels in ctx, so
    // it must stay alive as long as it is registered and lines can arrive.
    static int handler(void *ctx, const char *line) {
        PduReader *r = static_cast<PduReader *>(ctx);
        // Copied before the nested read, so the header does not depend on the line's storage
        // staying unchanged while another line is received.
        r->header = line;
        r->running = AtTe_isHandlerRunning(r->at);
        char b[512];
        // Consumes the PDU line, so the command that is under way does not see it among its own
        // lines.
        r->kind = AtTe_recvFrmLine(r->at, nullptr, b, sizeof b, nullptr, 0, nullptr);
        r->pdu = b;
        // Reports that the handler did its own reading. The interrupted command then carries on
        // and still finds its answer.
        return HK_ERR_RX_HANDLED;
    }
};

}  // namespace

TEST_F(SimTerminal, HandlerReadsTheFollowingLineInsideACommand) {
    PduReader reader{at};
    AtTe_regCeEventHandle(at, "+CMT", &reader, &PduReader::handler);
    // The event's two lines stand between the command and its answer. The test passes only if the
    // handler takes precisely the second one: with one line more it would swallow "+CSQ: 17,99".
    sim.setReply("+CSQ", Reply()
                             .line("+CMT: ,24")
                             .line("07911326040000F0040B911346610089F60000208062917314080CC8F71D14969741F977FD07")
                             .line("+CSQ: 17,99")
                             .ok());
    EXPECT_EQ(2, AtTe_getAnyWord(at, "+CSQ", "+CSQ:", "+CME", buf, sizeof buf, nullptr));
    EXPECT_STREQ("17", buf);
    EXPECT_EQ("+CMT: ,24", reader.header);
    EXPECT_EQ(AT_LINE_DATA, reader.kind);
    // The flag is sampled inside the handler, where it is 1, and must be 0 again once the command
    // has returned.
    EXPECT_EQ(1, reader.running);
    EXPECT_EQ(0, AtTe_isHandlerRunning(at));
    EXPECT_EQ(0u, reader.pdu.find("07911326"));
}

TEST_F(SimTerminal, RegistrationTable) {
    Seen s;
    // A prefix holds at most 7 characters: "+ABCDEFG" has 8 and is refused, while "+ABCDEF" below
    // fits.
    EXPECT_EQ(HK_ERR_BAD_ARG, AtTe_regCeEventHandle(at, "+ABCDEFG", &s, &Seen::handler));  // 8 chars
    EXPECT_EQ(HK_ERR_BAD_ARG, AtTe_regCeEventHandle(at, "", &s, &Seen::handler));
    const char *prefixes[] = {"+A", "+B", "+C", "+D", "+E", "+F", "+G", "+ABCDEF"};
    // Slots are handed out in order from 0, and these eight fill the table, so a ninth prefix
    // finds no room.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(i, AtTe_regCeEventHandle(at, prefixes[i], &s, &Seen::handler));
    EXPECT_EQ(HK_ERR_NO_ROOM, AtTe_regCeEventHandle(at, "+H", &s, &Seen::handler));
    // Registering again replaces in place.
    EXPECT_EQ(3, AtTe_regCeEventHandle(at, "+d", nullptr, nullptr));
    const char *p = nullptr;
    // ctx and h start out non-null, so the nulls checked below must come from the call.
    void *ctx = &s;
    AtTeEventHandler h = &Seen::handler;
    EXPECT_EQ(0, AtTe_getCeEventHandle(at, 3, &p, &ctx, &h));
    // "+d" found the entry "+D" regardless of case and changed its handler and context, but the
    // stored spelling stayed.
    EXPECT_STREQ("+D", p);
    EXPECT_EQ(nullptr, ctx);
    EXPECT_EQ(nullptr, h);
    EXPECT_EQ(HK_ERR_BAD_ARG, AtTe_getCeEventHandle(at, 8, &p, &ctx, &h));
    // Removing an entry leaves its slot free without moving the others. That is why "+H" gets
    // index 1 below and "+D" is still found.
    EXPECT_EQ(0, AtTe_unregCeEventHandle(at, "+B"));
    EXPECT_EQ(HK_ERR_NOT_FOUND, AtTe_unregCeEventHandle(at, "+B"));
    EXPECT_EQ(1, AtTe_regCeEventHandle(at, "+H", &s, &Seen::handler));
    // A registration without handler still takes (drops) its lines.
    EXPECT_EQ(1, AtTe_dispatchCeEvent(at, "+D: 1"));
    // The result tells whether a registration claimed the line: 0 here, since no prefix fits "+Z",
    // against 1 for the handlerless "+D" above.
    EXPECT_EQ(0, AtTe_dispatchCeEvent(at, "+Z: 1"));
    EXPECT_TRUE(s.lines.empty());
    // The match is a plain comparison of the start, with no separator needed after it: "+Hello"
    // belongs to "+H".
    EXPECT_EQ(1, AtTe_dispatchCeEvent(at, "+Hello"));
    EXPECT_EQ(std::vector<std::string>{"+Hello"}, s.lines);
}

TEST_F(SimTerminal, LongerPrefixFirstTakesItsLines) {
    Seen cmti, cmt, cdsi, cds;
    // Each longer prefix is registered before the shorter one it begins with. One line of each
    // sort then has to reach its own handler, so a count of 2 beside a 0 would show a wrong match.
    AtTe_regCeEventHandle(at, "+CMTI", &cmti, &Seen::handler);
    AtTe_regCeEventHandle(at, "+CMT", &cmt, &Seen::handler);
    AtTe_regCeEventHandle(at, "+CDSI", &cdsi, &Seen::handler);
    AtTe_regCeEventHandle(at, "+CDS", &cds, &Seen::handler);
    for (const char *l : {"+CMTI: \"ME\",1", "+CMT: ,20", "+CDSI: \"SM\",2", "+CDS: 25"})
        sim.queueUnsolicited(l);
    // Clearing the input does not lose events: complete unsolicited lines still reach their
    // handlers.
    EXPECT_EQ(0, AtTe_clearRx(at));
    EXPECT_EQ(1u, cmti.lines.size());
    EXPECT_EQ(1u, cmt.lines.size());
    EXPECT_EQ(1u, cdsi.lines.size());
    EXPECT_EQ(1u, cds.lines.size());
    EXPECT_EQ("+CDS: 25", cds.lines[0]);
}

TEST_F(SimTerminal, SilenceTimesOutOnTheVirtualClock) {
    sim.setSilent(true);
    // elapsed measures virtual time, so the wait has to be the default 3000 ms exactly. For a link
    // fault lastError holds the fault code itself instead of a number from the phone.
    EXPECT_EQ(3000u, elapsed([&] { EXPECT_EQ(HK_ERR_TIMEOUT, AtTe_setAny(at, "", nullptr, &lastError)); }));
    EXPECT_EQ(HK_ERR_TIMEOUT, lastError);
    EXPECT_TRUE(NetUtil_isFaultErr(HK_ERR_TIMEOUT));
    // The setter returns the previous value, which lets a caller put it back later.
    EXPECT_EQ(3000, AtTe_setRxTimeout(at, 30000));
    EXPECT_EQ(30000u, elapsed([&] {
        EXPECT_EQ(HK_ERR_TIMEOUT, AtTe_getAny(at, "+CGMI", "+CGMI:", "+CME", buf, sizeof buf, nullptr));
    }));
    EXPECT_EQ(30000, AtTe_getRxTimeout(at));
}

TEST_F(SimTerminal, ShortTransportTimeoutGivesExactWait) {
    sim.setSilent(true);
    // One transport read now waits 100 ms at most, so the terminal has to repeat it, ten times for
    // its 1000 ms, before it may report a time-out.
    sim.setRxTimeout(100);
    AtTe_setRxTimeout(at, 1000);
    EXPECT_EQ(1000u, elapsed([&] { EXPECT_EQ(HK_ERR_TIMEOUT, AtTe_recvFrmLineExt(at, "+CME", buf, 64, 0)); }));
}

TEST_F(SimTerminal, TestLinkTriesAndWaits) {
    EXPECT_EQ(0, AtTe_testLink(at, 1000, 3));
    // The number of tries is an upper limit: the first answer ends the test, so one "AT" is sent,
    // not three.
    EXPECT_EQ(std::vector<std::string>{"AT"}, sim.commands());
    sim.clearCommands();
    sim.setSilent(true);
    sim.setRxTimeout(1000);
    // Each try sends its own "AT" and waits the given time: 3 tries of 1000 ms make 3000 ms.
    EXPECT_EQ(3000u, elapsed([&] { EXPECT_EQ(HK_ERR_TIMEOUT, AtTe_testLink(at, 1000, 3)); }));
    EXPECT_EQ((std::vector<std::string>{"AT", "AT", "AT"}), sim.commands());
    // The terminal's own time-out is back after the test.
    EXPECT_EQ(AT_TE_DEFAULT_RX_TIMEOUT, AtTe_getRxTimeout(at));
}

TEST_F(SimTerminal, TestLinkAnswersLate) {
    // Replies arrive 2500 ms late: a 1000 ms test fails, a 3000 ms one not.
    sim.setReplyDelay(2500);
    // Short transport reads let the terminal check its own limit often enough to give up near 1000
    // ms. The second test allows 3000 ms, 500 ms more than the delay.
    sim.setRxTimeout(500);
    EXPECT_EQ(HK_ERR_TIMEOUT, AtTe_testLink(at, 1000, 1));
    AtTe_clearRx(at);
    EXPECT_EQ(0, AtTe_testLink(at, 3000, 1));
}

TEST_F(SimTerminal, LinkClosingInTheMiddleOfAnAnswer) {
    // With echo on, the first six bytes would be "AT+CGM" and the link would close before any of
    // the answer was sent.
    sim.state().echo = false;
    sim.closeAfterBytes(6);  // "\r\nQuin" and then nothing
    EXPECT_EQ(HK_ERR_LINK_CLOSED, AtTe_getAnyWordExt(at, "+CGMI", 1, "+CGMI:", "+CME", buf, sizeof buf, &lastError));
    EXPECT_EQ(HK_ERR_LINK_CLOSED, lastError);
    EXPECT_TRUE(NetUtil_isFaultErr(HK_ERR_LINK_CLOSED));
    // The received "Quin" is not handed out: without a line end it is no answer.
    EXPECT_STREQ("", buf);
    // The link stays closed for every later read.
    EXPECT_EQ(HK_ERR_LINK_CLOSED, AtTe_recvFrmLineExt(at, nullptr, buf, sizeof buf, nullptr));
    EXPECT_EQ(AT_TE_LINK_CLOSED, AtTe_readChar(at));
}

TEST_F(SimTerminal, SendOnAClosedLink) {
    sim.closeLink();
    // An empty command still sends the bare "AT", so the failure already shows while sending.
    EXPECT_EQ(HK_ERR_LINK_CLOSED, AtTe_setAny(at, "", nullptr, nullptr));
    EXPECT_EQ(HK_ERR_LINK_CLOSED, AtTe_sendCmd(at, "+CGMI"));
    EXPECT_EQ(HK_ERR_LINK_CLOSED, AtTe_sendData(at, "x", 1));
}

TEST_F(SimTerminal, ByteByByteDelivery) {
    sim.setChunkSizes({1});
    EXPECT_EQ(15, AtTe_getAnyWordExt(at, "+CGSN", 1, "+CGSN:", "+CME", buf, sizeof buf, nullptr));
    EXPECT_STREQ("351234567890123", buf);
    sim.setChunkSizes({3, 1, 7});
    // The error path must survive split delivery as well, including the number at the end of the
    // line.
    EXPECT_EQ(HK_ERR_REFUSED, AtTe_setAny(at, "+CSCS=\"X\"", "+CME", &lastError));
    EXPECT_EQ(4, lastError);
}

TEST_F(SimTerminal, RecvRspCollectsAllLines) {
    // The reply is registered up to the "=", so it serves the command whatever argument follows.
    sim.setReply("+CMSS=", Reply().line("+CMSS: 12").ok());
    ASSERT_EQ(0, AtTe_sendCmd(at, "+CMSS=3"));
    int len = 0;
    EXPECT_EQ(0, AtTe_recvRsp(at, "+CMS", buf, sizeof buf, &len, &lastError));
    // The lines are joined by CR LF, the blank ones between them are left out and the final result
    // is included: 9 + 2 + 2 gives the length 13.
    EXPECT_STREQ("+CMSS: 12\r\nOK", buf);
    EXPECT_EQ(13, len);
    sim.setReply("+CMSS=", Reply().cms(330));
    ASSERT_EQ(0, AtTe_sendCmd(at, "+CMSS=3"));
    EXPECT_EQ(HK_ERR_REFUSED, AtTe_recvRsp(at, "+CMS", buf, sizeof buf, &len, &lastError));
    EXPECT_STREQ("+CMS ERROR: 330", buf);
    EXPECT_EQ(330, lastError);
    // A small buffer is filled and terminated, the whole answer consumed.
    sim.setReply("+CMSS=", Reply().line("+CMSS: 123456789").ok());
    ASSERT_EQ(0, AtTe_sendCmd(at, "+CMSS=3"));
    char small[8];
    // Eight bytes hold 7 characters and the terminator, so the text stops just before the digits.
    // The cut is not reported as an error: the phone said OK and the result is 0.
    EXPECT_EQ(0, AtTe_recvRsp(at, "+CMS", small, sizeof small, &len, nullptr));
    EXPECT_STREQ("+CMSS: ", small);
    EXPECT_EQ(0, AtTe_setAny(at, "", nullptr, nullptr));
}

TEST_F(SimTerminal, RecvFrmLineKinds) {
    sim.setReply("+CPBR=", Reply().line("+CPBR: 1,\"123\",129,\"Ann\"").line("+CPBR: 2,\"456\",129,\"Bob\"").ok());
    ASSERT_EQ(0, AtTe_sendCmd(at, "+CPBR=1,2"));
    int len = 0;
    // Reading line by line leaves it to the caller to go on until something other than
    // AT_LINE_DATA comes back: here two data lines, then the final one.
    EXPECT_EQ(AT_LINE_DATA, AtTe_recvFrmLine(at, "+CME", buf, sizeof buf, &len, 0, &lastError));
    EXPECT_STREQ("+CPBR: 1,\"123\",129,\"Ann\"", buf);
    EXPECT_EQ(static_cast<int>(std::strlen(buf)), len);
    EXPECT_EQ(AT_LINE_DATA, AtTe_recvFrmLineExt(at, "+CME", buf, sizeof buf, &lastError));
    EXPECT_EQ(AT_LINE_FINAL, AtTe_recvFrmLineExt(at, "+CME", buf, sizeof buf, &lastError));
    EXPECT_STREQ("OK", buf);
    EXPECT_EQ(0, lastError);
    sim.setReply("+CPBR=", Reply().cme(21));
    ASSERT_EQ(0, AtTe_sendCmd(at, "+CPBR=300"));
    // A failing final result is returned as the negative error, not as AT_LINE_FINAL. The text of
    // the line is still stored for the caller.
    EXPECT_EQ(HK_ERR_REFUSED, AtTe_recvFrmLineExt(at, "+CME", buf, sizeof buf, &lastError));
    EXPECT_EQ(21, lastError);
    EXPECT_STREQ("+CME ERROR: 21", buf);
}

namespace {

// A phone that prompts for the PDU of +CMGS and answers after Ctrl-Z.
void installSubmit(PhoneSim &sim, std::string *data) {
    // Two stages: the command only brings the prompt and arms the simulator for data, and the data
    // handler then supplies the real response. The string behind data must outlive the simulator's
    // use of it.
    sim.setHandler("+CMGS=", [data](PhoneSim &p, const AtCommand &) {
        p.expectData([data](PhoneSim &, const std::string &d) {
            *data = d;
            return Reply().line("+CMGS: 7").ok();
        });
        // Sent raw because the prompt has no line end. A reader of lines would wait for one until
        // its time-out, which is why the tests use AtTe_waitUntil here.
        return Reply().raw("\r\n> ");
    });
}

}  // namespace

TEST_F(SimTerminal, PromptThenDataThenResponse) {
    std::string data;
    installSubmit(sim, &data);
    Seen ring;
    AtTe_regCeEventHandle(at, "RING", &ring, &Seen::handler);
    // Queued ahead of the command, so RING arrives before the prompt and the wait has to hand it
    // on rather than skip it.
    sim.queueUnsolicited("RING");
    ASSERT_EQ(0, AtTe_sendCmd(at, "+CMGS=12"));
    EXPECT_EQ(0, AtTe_waitUntil(at, "> ", "+CMS", &lastError));
    EXPECT_EQ(std::vector<std::string>{"RING"}, ring.lines);
    // The Ctrl-Z at the end is what completes the submit. sizeof also counts the literal's NUL,
    // hence the - 1 when sending, and the phone's copy below lacks the Ctrl-Z.
    const char pdu[] = "0011000B916407281553F80000AA0AE8329BFD4697D9EC37\x1a";
    EXPECT_EQ(static_cast<int>(sizeof pdu - 1), AtTe_sendData(at, pdu, sizeof pdu - 1));
    EXPECT_EQ(0, AtTe_recvRsp(at, "+CMS", buf, sizeof buf, nullptr, &lastError));
    EXPECT_STREQ("+CMGS: 7\r\nOK", buf);
    EXPECT_EQ("0011000B916407281553F80000AA0AE8329BFD4697D9EC37", data);
}

TEST_F(SimTerminal, PromptRefusedOrMissing) {
    sim.setReply("+CMGS=", Reply().cms(304));
    ASSERT_EQ(0, AtTe_sendCmd(at, "+CMGS=12"));
    EXPECT_EQ(HK_ERR_REFUSED, AtTe_waitUntil(at, "> ", "+CMS", &lastError));
    EXPECT_EQ(304, lastError);
    sim.setReply("+CMGS=", Reply().ok());
    ASSERT_EQ(0, AtTe_sendCmd(at, "+CMGS=12"));
    // The command ended successfully but the prompt never came. This is HK_ERR_MALFORMED and
    // returns at once, whereas silence below costs the full 3000 ms.
    EXPECT_EQ(HK_ERR_MALFORMED, AtTe_waitUntil(at, "> ", "+CMS", &lastError));
    sim.setReply("+CMGS=", Reply::none());
    ASSERT_EQ(0, AtTe_sendCmd(at, "+CMGS=12"));
    EXPECT_EQ(3000u, elapsed([&] { EXPECT_EQ(HK_ERR_TIMEOUT, AtTe_waitUntil(at, "> ", "+CMS", &lastError)); }));
    EXPECT_EQ(HK_ERR_BAD_ARG, AtTe_waitUntil(at, "", "+CMS", &lastError));
}

TEST_F(SimTerminal, RecvUntilAndRecvBin) {
    sim.state().echo = false;
    sim.queueRaw("abc<END>rest");
    char chunk[64];
    // The marker is found regardless of case and is kept in the result: 3 + 5 = 8 characters.
    // Reading stops right behind it, so "rest" is still there for the binary read.
    EXPECT_EQ(8, AtTe_recvUntil(at, "<end>", chunk, sizeof chunk));
    EXPECT_STREQ("abc<END>", chunk);
    unsigned char bin[4];
    // Binary data gets no terminator, so a 4-byte array is enough for 4 bytes.
    EXPECT_EQ(4, AtTe_recvBin(at, bin, 4));
    EXPECT_EQ(0, std::memcmp(bin, "rest", 4));
    // Nothing more: time-out; with a part only: the part.
    EXPECT_EQ(HK_ERR_TIMEOUT, AtTe_recvBin(at, bin, 4));
    sim.queueRaw("xy");
    EXPECT_EQ(2, AtTe_recvBin(at, bin, 4));
    sim.queueRaw("no marker here");
    // When the marker never arrives, the text received up to the time-out is returned with its
    // length, 14 here. A caller must look for the marker itself to tell this from success.
    EXPECT_EQ(14, AtTe_recvUntil(at, "<END>", chunk, sizeof chunk));
    // A full buffer ends the read.
    sim.queueRaw("0123456789");
    // Room for 5 means 4 characters and the terminator. The remaining "456789" stays unread.
    EXPECT_EQ(4, AtTe_recvUntil(at, "<END>", chunk, 5));
    EXPECT_STREQ("0123", chunk);
}

TEST_F(SimTerminal, ClearRxDropsPendingInput) {
    sim.queueRaw("garbage\r\nOK\r\npartial");
    EXPECT_EQ(0, AtTe_clearRx(at));
    // The last piece has no line end and must go as well, otherwise it would be glued to the front
    // of the next answer.
    EXPECT_EQ(0u, sim.pendingBytes());
    EXPECT_EQ(7, AtTe_getAnyWordExt(at, "+CGMI", 1, "+CGMI:", "+CME", buf, sizeof buf, 0));
    EXPECT_STREQ("Quintel", buf);
    sim.closeLink();
    EXPECT_EQ(HK_ERR_LINK_CLOSED, AtTe_clearRx(at));
}

// A link that never falls silent: every recv waits 100 ms and brings bytes
// without a line end (noise on a wrong baud rate). It gives up (recv 0)
// after a virtual hour so a terminal that keeps reading ends anyway.
struct NoisyLink {
    // Value-initialised, so members the constructor does not set start out as zero instead of
    // holding random pointers.
    Sock sock{};
    int recvs = 0;
    static int recv(Sock *s, void *buf, int max, int) {
        NoisyLink *n = static_cast<NoisyLink *>(s->obj);
        // 36000 reads of 100 ms each make 3,600,000 ms, the virtual hour. Without this limit a
        // terminal that ignored its time-out would hang the test run.
        if (++n->recvs > 36000) return 0;
        // Moves the virtual clock. If time stood still here, no time-out measured on it could ever
        // expire.
        DaxVos_delay(100);
        // At most 16 bytes at a time, and never more than the caller's buffer takes.
        const int len = max < 16 ? max : 16;
        std::memset(buf, 'x', static_cast<size_t>(len));
        return len;
    }
    static int send(Sock *, const void *, int len, int) { return len; }
    NoisyLink() {
        // The callbacks find their object through this pointer, so a NoisyLink must not be copied
        // or moved: the copy's socket would still point to the first object.
        sock.obj = this;
        sock.recv = &NoisyLink::recv;
        sock.send = &NoisyLink::send;
    }
};

TEST(ClearRx, EndsAtItsTimeoutOnALinkThatNeverFallsSilent) {
    qt_test::VirtualClock clock;
    NoisyLink link;
    AtTe *at = AtTe_new(&link.sock);
    ASSERT_NE(nullptr, at);
    const uint64_t t0 = clock.now();
    // Running into the time limit is not an error for the drain. It returns 0 although the noise
    // goes on.
    EXPECT_EQ(0, AtTe_clearRx(at));
    const uint64_t spent = clock.now() - t0;
    // The terminal's 3000 ms, and at most the one recv under way then.
    EXPECT_GE(spent, 3000u);
    EXPECT_LE(spent, 3100u);
    AtTe_delete(at);
}

TEST_F(SimTerminal, StaleFinalResultBeforeACommandIsDrainedByClearRx) {
    // Without a drain a stale "OK" would answer the next command; the
    // documented cure is AtTe_clearRx before it.
    sim.queueRaw("\r\nOK\r\n");
    AtTe_clearRx(at);
    // An unknown command makes the mix-up visible: the stale OK would give 0, the phone's own
    // answer gives a refusal.
    EXPECT_EQ(HK_ERR_REFUSED, AtTe_setAny(at, "+XYZ", nullptr, nullptr));
}

TEST_F(SimTerminal, GdcModelPrefersGmm) {
    sim.state().model = "QT-200";
    sim.setReply("+GMM", Reply().line("+GMM: QT-200 GMM").ok());
    char model[256];
    // "+GMM" is asked first and its answer is used although the phone also knows a model for
    // "+CGMM".
    EXPECT_EQ(10, GdcTe_getModel(at, model, sizeof model));
    EXPECT_STREQ("QT-200 GMM", model);
    sim.removeHandler("+GMM");
    sim.clearCommands();
    // "+GMM" is now refused, so the second command supplies the model. The list of commands below
    // fixes both the order and that there is no third attempt.
    EXPECT_EQ(6, GdcTe_getModel(at, model, sizeof model));
    EXPECT_STREQ("QT-200", model);
    EXPECT_EQ((std::vector<std::string>{"AT+GMM", "AT+CGMM"}), sim.commands());
    sim.removeHandler("+CGMM");
    EXPECT_EQ(HK_ERR_REFUSED, GdcTe_getModel(at, model, sizeof model));
    EXPECT_STREQ("", model);
    sim.clearCommands();
    sim.setSilent(true);
    // Only a refusal leads on to "+CGMM". After a time-out the second command is not sent, so a
    // dead link costs one wait instead of two.
    EXPECT_EQ(HK_ERR_TIMEOUT, GdcTe_getModel(at, model, sizeof model));
    EXPECT_EQ(std::vector<std::string>{"AT+GMM"}, sim.commands());
}

TEST_F(SimTerminal, InnerReaderPieces) {
    sim.state().echo = false;
    sim.queueRaw("AB");
    EXPECT_EQ('A', AtTe_readChar(at));
    EXPECT_EQ(0, AtTe_putBackChar(at, 'A'));
    // Characters put back are read last in, first out and before new input: 'A' then 'Z' go back,
    // so 'Z', 'A' and then the untouched 'B' come out.
    EXPECT_EQ(0, AtTe_putBackChar(at, 'Z'));
    EXPECT_EQ('Z', AtTe_readChar(at));
    EXPECT_EQ('A', AtTe_readChar(at));
    EXPECT_EQ('B', AtTe_readChar(at));
    // One recv of the transport: its own time-out, not the terminal's.
    sim.setRxTimeout(100);
    EXPECT_EQ(100u, elapsed([&] { EXPECT_EQ(HK_ERR_TIMEOUT, AtTe_readChar(at)); }));
    // The put-back store takes 16 characters and the 17th is refused. Resetting the reader empties
    // it, so the read after that finds nothing and times out.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(0, AtTe_putBackChar(at, 'x'));
    EXPECT_EQ(HK_ERR_NO_ROOM, AtTe_putBackChar(at, 'x'));
    EXPECT_EQ(0, AtTe_resetReader(at));
    EXPECT_EQ(HK_ERR_TIMEOUT, AtTe_readChar(at));

    AtTe_lineClear(at);
    // The last place of the buffer is kept for the terminator, so it takes AT_TE_LINE_SIZE - 1
    // characters. The append after that is refused and leaves the text as it was.
    for (int i = 0; i < AT_TE_LINE_SIZE - 1; ++i) ASSERT_EQ(0, AtTe_lineAppend(at, 'a'));
    EXPECT_EQ(HK_ERR_NO_ROOM, AtTe_lineAppend(at, 'b'));
    EXPECT_EQ(AT_TE_LINE_SIZE - 1, AtTe_lineLength(at));
    EXPECT_EQ(static_cast<size_t>(AT_TE_LINE_SIZE - 1), std::strlen(AtTe_lineText(at)));
    AtTe_lineClear(at);
    EXPECT_STREQ("", AtTe_lineText(at));

    EXPECT_EQ(0, AtTe_setKeepPartialLines(at, 1));
    EXPECT_EQ(1, AtTe_getKeepPartialLines(at));
    // Any non-zero value switches this on and reads back as 1.
    EXPECT_EQ(0, AtTe_setNoResetOnTimeout(at, 5));
    EXPECT_EQ(1, AtTe_getNoResetOnTimeout(at));
    AtTe_setHandlerRunning(at, 1);
    EXPECT_EQ(1, AtTe_isHandlerRunning(at));

    sim.closeLink();
    EXPECT_EQ(AT_TE_LINK_CLOSED, AtTe_readChar(at));
    // Reconnecting the socket is not enough: the terminal remembers the closed link until
    // AtTe_clearReaderFault. The 'C' waits unread in between and is then delivered.
    sim.sock()->connect(sim.sock(), 0, 0, 0);
    sim.queueRaw("C");
    EXPECT_EQ(AT_TE_LINK_CLOSED, AtTe_readChar(at));  // sticky
    AtTe_clearReaderFault(at);
    EXPECT_EQ('C', AtTe_readChar(at));
}

// The line readers' syntax: bytes fed one by one, the lines it completes
// (joined by "|"), and what stays in the buffer after the last byte.
TEST_F(SimTerminal, LineFeedEndsLinesAtCrLfOnly) {
    const struct {
        const char *bytes;
        // Decides what a CR without LF does to the text before it: with 0, "ABC" is thrown away
        // and "DEF" remains; with 1, only the CR goes and the line becomes "ABCDEF".
        int keepPartial;
        // Blank lines are not reported: the CR LF pairs around "OK" complete nothing.
        const char *lines;
        // A CR as the last byte leaves the text in place in both modes, since only the next byte
        // shows whether it begins a line end.
        const char *rest;
    } rows[] = {
        {"\r\nOK\r\n", 0, "OK", ""},
        {"+CSQ: 20,99\r\n\r\nOK\r\n", 0, "+CSQ: 20,99|OK", ""},
        {"\r\r\nX\r\n", 0, "X", ""},
        {"ABC\rDEF\r\n", 0, "DEF", ""},
        {"ABC\rDEF\r\n", 1, "ABCDEF", ""},
        {"A\r\rB\r\n", 0, "B", ""},
        {"\nA\r\n", 0, "\nA", ""},        // a lone LF belongs to the line
        {"A\n\nB\r\n", 0, "A\n\nB", ""},
        {"+CMTI: \"SM\",3", 0, "", "+CMTI: \"SM\",3"},  // no line end yet
        {"partial\r", 0, "", "partial"},
        {"partial\r", 1, "", "partial"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.bytes);
        AtTe_setKeepPartialLines(at, r.keepPartial);
        AtTe_lineClear(at);
        std::string lines;
        for (const char *p = r.bytes; *p; ++p) {
            // The cast keeps bytes from 0x80 up positive where char is signed.
            const int done = AtTe_lineFeed(at, static_cast<unsigned char>(*p));
            ASSERT_GE(done, 0);
            if (done == 1) {
                if (!lines.empty()) lines += '|';
                lines += AtTe_lineText(at);
                // A completed line stays in the buffer until it is cleared here, so its text can
                // be read first.
                AtTe_lineClear(at);
            }
        }
        EXPECT_EQ(r.lines, lines);
        EXPECT_STREQ(r.rest, AtTe_lineText(at));
    }
    // A line longer than the buffer is cut; its end still ends it.
    AtTe_lineClear(at);
    // Unlike AtTe_lineAppend, feeding a full buffer returns 0 and drops the byte. Of these
    // characters the last 11 are lost, and CR LF still completes the line.
    for (int i = 0; i < AT_TE_LINE_SIZE + 10; ++i) ASSERT_EQ(0, AtTe_lineFeed(at, 'a'));
    EXPECT_EQ(0, AtTe_lineFeed(at, '\r'));
    EXPECT_EQ(1, AtTe_lineFeed(at, '\n'));
    EXPECT_EQ(AT_TE_LINE_SIZE - 1, AtTe_lineLength(at));
    EXPECT_EQ(HK_ERR_BAD_ARG, AtTe_lineFeed(nullptr, 'a'));
}

TEST_F(SimTerminal, HandlerRunningSuppressesNestedDispatch) {
    Seen ring;
    AtTe_regCeEventHandle(at, "RING", &ring, &Seen::handler);
    // Sets by hand the state a running handler has. Lines are then returned as data instead of
    // calling a handler from within a handler, which is what PduReader relies on for its nested
    // read.
    AtTe_setHandlerRunning(at, 1);
    sim.queueUnsolicited("RING");
    EXPECT_EQ(AT_LINE_DATA, AtTe_recvFrmLineExt(at, nullptr, buf, sizeof buf, nullptr));
    EXPECT_STREQ("RING", buf);
    EXPECT_TRUE(ring.lines.empty());
}

TEST_F(SimTerminal, BadArguments) {
    EXPECT_EQ(nullptr, AtTe_new(nullptr));
    // lastError is written even when there is no terminal to work with.
    EXPECT_EQ(HK_ERR_BAD_ARG, AtTe_setAny(nullptr, "", nullptr, &lastError));
    EXPECT_EQ(HK_ERR_BAD_ARG, lastError);
    EXPECT_EQ(HK_ERR_BAD_ARG, AtTe_setAny(at, nullptr, nullptr, nullptr));
    EXPECT_EQ(HK_ERR_BAD_ARG, AtTe_getAny(at, "+CGMI", nullptr, nullptr, nullptr, 10, nullptr));
    EXPECT_EQ(HK_ERR_BAD_ARG, AtTe_recvFrmLineExt(at, nullptr, buf, 0, nullptr));
    EXPECT_EQ(HK_ERR_BAD_ARG, AtTe_recvBin(at, nullptr, 3));
    // One character over the limit is enough to be refused.
    std::string longCmd(AT_TE_MAX_CMD + 1, 'A');
    EXPECT_EQ(HK_ERR_BAD_ARG, AtTe_sendCmd(at, longCmd.c_str()));
    // Arguments are checked before anything is sent, so the bad calls above left no trace on the
    // phone.
    EXPECT_TRUE(sim.commands().empty());
    EXPECT_EQ(sim.sock(), AtTe_getSock(at));
    AtTe_delete(nullptr);
}

TEST_F(SimTerminal, DirectTimeoutReachesTheSimulator) {
    EXPECT_EQ(3000, DaxSock_setRxTimeout(sim.sock(), 100));
    EXPECT_EQ(100, sim.rxTimeout());
    EXPECT_EQ(100, DaxSock_getRxTimeout(sim.sock()));
    // Values above 60000 are limited to 60000. The result is the previous setting, 100, so it does
    // not tell the caller about the limit.
    EXPECT_EQ(100, DaxSock_setRxTimeout(sim.sock(), 70000));
    EXPECT_EQ(60000, sim.rxTimeout());
    int v = 100;
    // The same 100 set through the plain socket option ends up as 3000, whereas
    // DaxSock_setRxTimeout above gave exactly 100. For short waits the two ways are not
    // interchangeable.
    EXPECT_EQ(0, sim.sock()->setsockopt(sim.sock(), SOCK_SOL, SOCK_OPT_RX_TIMEOUT, &v, 4));
    EXPECT_EQ(3000, sim.rxTimeout());
}
