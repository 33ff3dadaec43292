// The AT link client on the phone simulator: the character-set choice, the
// drains before commands with the unsolicited result codes they hand on,
// the line reader and its two switches, the reads until a marker.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hubkit/hk_result.h"
#include "linkclt/at_link_clt.h"
#include "link_clt_fixture.h"

namespace link_clt_test {
namespace {

class AtLinkCltTest : public LinkCltTest {
protected:
    AtLinkCltTest() : clt(conn) {
        clt.setLinkType(ABS_CLT_LINK_AT);
        AtTe_regCeEventHandle(conn->atTe, "+CMTI", this, &AtLinkCltTest::onEvent);
        AtTe_regCeEventHandle(conn->atTe, "RI", this, &AtLinkCltTest::onEvent);
    }
    static int onEvent(void *ctx, const char *line) {
        auto *self = static_cast<AtLinkCltTest *>(ctx);
        self->events.push_back(line);
        self->runningInHandler = AtTe_isHandlerRunning(self->conn->atTe);
        return 0;
    }
    std::string line() const { return AtTe_lineText(conn->atTe); }

    AtLinkClt clt;
    std::vector<std::string> events;
    int runningInHandler = -1;
};

TEST_F(AtLinkCltTest, Construction) {
    EXPECT_EQ(clt.getSocket(), conn->sock);
    EXPECT_EQ(clt.terminal(), conn->atTe);
    EXPECT_STREQ(clt.errorPrefix(), "ERROR:");
    EXPECT_TRUE(trace.contains("\nsetErrorPrefix = ERROR:"));
    clt.setErrorPrefix("+CME-a-very-long-prefix-text");
    EXPECT_STREQ(clt.errorPrefix(), "+CME-a-very-long-pr");
}

TEST_F(AtLinkCltTest, SelectCharsetByPreference) {
    const struct {
        std::vector<std::string> offered;
        int mode;
        const char *selected;
    } rows[] = {
        {{"GSM", "IRA", "UCS2", "UTF-8"}, 2, "UTF-8"},
        {{"GSM", "UCS2"}, 1, "UCS2"},
        {{"GSM"}, 0, "GSM"},
        {{"UTF8", "UCS2", "GSM"}, 2, "UTF8"},
        {{"utf-8", "GSM"}, 2, "UTF-8"},
        {{"ucs2"}, 1, "UCS2"},
        {{"IRA", "8859-1"}, 0, "GSM"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.selected);
        sim.state().charsets = r.offered;
        sim.state().charsets.push_back("GSM");
        sim.clearCommands();
        EXPECT_EQ(clt.selectCharset(), 0);
        EXPECT_EQ(clt.queryMode(), r.mode);
        const auto cmds = sim.commands();
        ASSERT_EQ(cmds.size(), 2u);
        EXPECT_EQ(cmds[0], "AT+CSCS=?");
        EXPECT_EQ(cmds[1], std::string("AT+CSCS=\"") + r.selected + "\"");
    }
}

TEST_F(AtLinkCltTest, SelectCharsetRefusalsAreNoErrors) {
    clt.setMode(1);
    sim.setReply("+CSCS=?", qt_sim::Reply::errorReply());
    EXPECT_EQ(clt.selectCharset(), 0);
    EXPECT_EQ(clt.queryMode(), 1);  // nothing changed
    EXPECT_EQ(sim.commands().size(), 1u);

    sim.removeHandler("+CSCS=?");
    sim.setReply("+CSCS=?", qt_sim::Reply().line("+CSCS: (\"GSM\",\"UCS2\")").ok());
    sim.setReply("+CSCS=", qt_sim::Reply().cme(4));
    clt.setMode(0);
    EXPECT_EQ(clt.selectCharset(), 0);
    EXPECT_EQ(clt.queryMode(), 1);  // the choice stays
}

TEST_F(AtLinkCltTest, SelectCharsetPassesLinkFaultsOn) {
    sim.setSilent(true);
    EXPECT_EQ(clt.selectCharset(), HK_ERR_TIMEOUT);
    EXPECT_EQ(clt.queryMode(), 0);
}

TEST_F(AtLinkCltTest, PendingNewMessageIndicationReachesItsHandlerBeforeACommand) {
    sim.queueUnsolicited("+CMTI: \"SM\",3");
    sim.queueUnsolicited("+CREG: 1");  // no handler: dropped
    EXPECT_EQ(clt.setAny("+CSQ"), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"+CMTI: \"SM\",3"}));
    EXPECT_EQ(runningInHandler, 1);
    EXPECT_EQ(AtTe_isHandlerRunning(conn->atTe), 0);
    EXPECT_EQ(sim.commands(), (std::vector<std::string>{"AT+CSQ"}));
    EXPECT_EQ(sim.pendingBytes(), 0u);
}

TEST_F(AtLinkCltTest, ShortLinesAreNeverOfferedToTheHandlers) {
    sim.queueUnsolicited("RING");   // 4 characters
    sim.queueUnsolicited("RINGS");  // 5
    EXPECT_EQ(clt.readLine(), 1);
    EXPECT_EQ(line(), "RING");
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(clt.readLine(), HK_ERR_TIMEOUT);  // "RINGS" went to its handler
    EXPECT_EQ(events, (std::vector<std::string>{"RINGS"}));
}

TEST_F(AtLinkCltTest, DrainKeepsThePreviousResponse) {
    sim.state().identityPrefix = true;
    ASSERT_EQ(clt.getAny("+CGMI", "+CGMI:"), 8);
    EXPECT_STREQ(clt.response(), " Quintel");
    sim.queueUnsolicited("+CMTI: \"ME\",1");
    sim.queueUnsolicited("some text");
    clock.clearSleeps();
    EXPECT_EQ(clt.drain(1), HK_ERR_TIMEOUT);
    EXPECT_STREQ(clt.response(), " Quintel");
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(sim.pendingBytes(), 0u);
    // The drain waits 100 ms for more and puts the time-out back.
    EXPECT_EQ(clock.sleeps(), (Sleeps{100}));
    EXPECT_EQ(sim.rxTimeout(), 3000);
}

TEST_F(AtLinkCltTest, DrainWithAnotherFlagReadsOneLine) {
    sim.queueUnsolicited("first");
    sim.queueUnsolicited("second");
    EXPECT_EQ(clt.drain(0), 1);
    EXPECT_EQ(clt.readLine(), 1);
    EXPECT_EQ(line(), "second");
}

TEST_F(AtLinkCltTest, TestLinkDrainsFirst) {
    sim.queueUnsolicited("+CMTI: \"SM\",9");
    EXPECT_EQ(clt.testLink(1000, 1), 0);
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(sim.commands(), (std::vector<std::string>{"AT"}));
}

TEST_F(AtLinkCltTest, ReadLineFromRawInput) {
    const struct {
        const char *bytes;
        bool keepPartial;
        const char *line;
    } rows[] = {
        {"\r\nOK\r\n", false, "OK"},
        {"OK\r\n", false, "OK"},
        {"\r\n\r\n+CSQ: 20,99\r\n", false, "+CSQ: 20,99"},
        {"\r\r\nX\r\n", false, "X"},
        {"ABC\rDEF\r\n", false, "DEF"},
        {"ABC\rDEF\r\n", true, "ABCDEF"},
        {"A\rB\rC\r\n", false, "C"},
        {"\nA\r\n", false, "\nA"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.bytes);
        AtTe_setKeepPartialLines(conn->atTe, r.keepPartial ? 1 : 0);
        sim.queueRaw(r.bytes);
        EXPECT_EQ(clt.readLine(), 1);
        EXPECT_EQ(line(), r.line);
        EXPECT_EQ(clt.readLine(), HK_ERR_TIMEOUT);
    }
}

TEST_F(AtLinkCltTest, ReadLineEndsOnTimeOutAndClosedLink) {
    sim.queueRaw("+CSQ: 2");
    EXPECT_EQ(clt.readLine(), HK_ERR_TIMEOUT);
    sim.queueRaw("partial\r");
    EXPECT_EQ(clt.readLine(), HK_ERR_TIMEOUT);
    sim.closeLink();
    EXPECT_EQ(clt.readLine(), HK_ERR_LINK_CLOSED);
    EXPECT_EQ(clt.readChar(), HK_ERR_LINK_CLOSED);
}

TEST_F(AtLinkCltTest, TimeOutResetsTheTerminalsReaderUnlessSwitchedOff) {
    const struct {
        int noReset;
        const char *line;
    } rows[] = {{0, "0,99"}, {1, "+CSQ: 20,99"}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.line);
        AtTe_setNoResetOnTimeout(conn->atTe, r.noReset);
        // The terminal's own reader holds a partial line when its read ends.
        sim.queueRaw("+CSQ: 2");
        char buf[64];
        EXPECT_EQ(AtTe_recvFrmLine(conn->atTe, nullptr, buf, sizeof buf, nullptr, 0, nullptr), HK_ERR_TIMEOUT);
        EXPECT_EQ(clt.readChar(), HK_ERR_TIMEOUT);
        sim.queueRaw("0,99\r\n");
        EXPECT_EQ(AtTe_recvFrmLine(conn->atTe, nullptr, buf, sizeof buf, nullptr, 0, nullptr),
                  AT_LINE_DATA);
        EXPECT_STREQ(buf, r.line);
    }
}

TEST_F(AtLinkCltTest, RecvUntilMarker) {
    sim.queueRaw("\r\n> ");
    EXPECT_EQ(clt.recvUntil("> "), 0);
    EXPECT_STREQ(clt.response(), "\r\n> \r\n");

    sim.queueRaw("no marker here");
    EXPECT_EQ(clt.recvUntil("#END"), HK_ERR_TIMEOUT);
    EXPECT_STREQ(clt.response(), "no marker here\r\n");
}

TEST_F(AtLinkCltTest, RecvUntilKeepsToItsBuffers) {
    sim.queueRaw(std::string(30000, 'x'));
    EXPECT_EQ(clt.recvUntil("#"), HK_ERR_TIMEOUT);
    EXPECT_EQ(std::string(clt.response()).size(), static_cast<size_t>(AT_LINK_CLT_RESP_SIZE - 1));
}

TEST_F(AtLinkCltTest, RecvLinesUntilMarker) {
    sim.queueRaw("\r\n+CPBR: 1,\"123\",129,\"A\"\r\n\r\nOK\r\n");
    EXPECT_EQ(clt.recvLinesUntil("OK"), 0);
    EXPECT_STREQ(clt.response(), "+CPBR: 1,\"123\",129,\"A\"\r\nOK\r\n");

    sim.queueRaw("\r\n+CME ERROR: 21\r\n");
    EXPECT_EQ(clt.recvLinesUntil("OK"), HK_ERR_REFUSED);
}

TEST_F(AtLinkCltTest, WrappersEndWithTheTerminalsResult) {
    EXPECT_EQ(clt.sendCmd("+CGMR"), 0);
    int len = 0;
    EXPECT_EQ(clt.recvRsp(&len), 0);
    EXPECT_NE(std::string(clt.response()).find("R1A/01"), std::string::npos);
    sim.setReply("+CPIN?", qt_sim::Reply().cme(10));
    EXPECT_EQ(clt.setAny("+CPIN?"), HK_ERR_REFUSED);
    EXPECT_EQ(clt.getLastError(), 10);
}

}  // namespace
}  // namespace link_clt_test
