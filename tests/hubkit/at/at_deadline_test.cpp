// Every wait of the AT terminal ends at its deadline, whatever the phone
// sends meanwhile, and a recv waits no longer than the time left where the
// transport's time-out can be shortened.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "at_fixture.h"
#include "commanding_handler.h"
#include "hubkit/at_te.h"
#include "hubkit/dax_sock.h"
#include "hubkit/dax_vos.h"
#include "link_model.h"
#include "phone_sim.h"
#include "virtual_clock.h"

using at_test::Seen;
using at_test::SimTerminal;

namespace {

// One terminal call that reads the answer of a command or a line.
struct CallRow {
    const char *name;
    std::function<int(AtTe *, char *, int)> call;
};

const std::vector<CallRow> &calls() {
    static const std::vector<CallRow> rows = {
        {"setAny", [](AtTe *at, char *, int) { return AtTe_setAny(at, "+CFUN=1", "+CME", nullptr); }},
        {"getAny",
         [](AtTe *at, char *b, int n) { return AtTe_getAny(at, "+CGMI", "+CGMI:", "+CME", b, n, nullptr); }},
        {"getAnyWordExt",
         [](AtTe *at, char *b, int n) {
             return AtTe_getAnyWordExt(at, "+CGSN", AT_FLAG_PREFIX_OPTIONAL, "+CGSN:", "+CME", b, n,
                                       nullptr);
         }},
        {"recvRsp",
         [](AtTe *at, char *b, int n) {
             AtTe_sendCmd(at, "+CPBR=1,250");
             return AtTe_recvRsp(at, "+CME", b, n, nullptr, nullptr);
         }},
        {"recvFrmLine",
         [](AtTe *at, char *b, int n) {
             AtTe_sendCmd(at, "+CMGL=4");
             return AtTe_recvFrmLine(at, "+CMS", b, n, nullptr, 0, nullptr);
         }},
        {"waitUntil",
         [](AtTe *at, char *, int) {
             AtTe_sendCmd(at, "+CMGS=23");
             return AtTe_waitUntil(at, "> ", "+CMS", nullptr);
         }},
    };
    return rows;
}

class ChattyPhone : public SimTerminal, public ::testing::WithParamInterface<size_t> {};

std::string rowName(const ::testing::TestParamInfo<size_t> &i) { return calls()[i.param].name; }

}  // namespace

// A phone that sends "+CREG: 1" every 500 ms (from 250 ms on) and never a
// final result: the call ends with -12 at the terminal's 2000 ms, not at the
// transport's 3000 ms nor never, and the handler saw the four lines of that
// time.
TEST_P(ChattyPhone, CallEndsAtItsDeadlineAndHandlersRun) {
    const CallRow &row = calls()[GetParam()];
    sim.setSilent(true);
    for (int k = 0; k < 120; ++k) {
        sim.setReplyDelay(static_cast<uint32_t>(250 + 500 * k));
        sim.queueUnsolicited("+CREG: 1");
    }
    sim.setReplyDelay(0);
    Seen creg;
    ASSERT_GE(AtTe_regCeEventHandle(at, "+CREG", &creg, &Seen::handler), 0);
    AtTe_setRxTimeout(at, 2000);
    int r = 0;
    EXPECT_EQ(2000u, elapsed([&] { r = row.call(at, buf, sizeof buf); }));
    EXPECT_EQ(HK_ERR_TIMEOUT, r);
    EXPECT_EQ(4u, creg.lines.size());
    // The transport's own time-out is back after the shortened recvs.
    EXPECT_EQ(3000, sim.rxTimeout());
}

INSTANTIATE_TEST_SUITE_P(Calls, ChattyPhone, ::testing::Range<size_t>(0, calls().size()), rowName);

// The raw readers end at the deadline with what came.
TEST_F(SimTerminal, RawReadersEndAtTheDeadlineOnAChattyLink) {
    for (int k = 0; k < 40; ++k) {
        sim.setReplyDelay(static_cast<uint32_t>(250 + 500 * k));
        sim.queueRaw("+CREG: 1\r\n");
    }
    AtTe_setRxTimeout(at, 2000);
    char big[4096];
    EXPECT_EQ(2000u, elapsed([&] { EXPECT_EQ(40, AtTe_recvUntil(at, "OK", big, sizeof big)); }));
    EXPECT_EQ(2000u, elapsed([&] { EXPECT_EQ(40, AtTe_recvBin(at, big, sizeof big)); }));
}

// A silent phone: each try of a link test waits its 1000 ms, not the
// transport's 3000 ms.
TEST_F(SimTerminal, TestLinkOfASilentPhoneWaitsItsOwnTime) {
    sim.setSilent(true);
    ASSERT_EQ(3000, sim.rxTimeout());
    EXPECT_EQ(3000u, elapsed([&] { EXPECT_EQ(HK_ERR_TIMEOUT, AtTe_testLink(at, 1000, 3)); }));
    EXPECT_EQ(3u, sim.commands().size());
    EXPECT_EQ(3000, sim.rxTimeout());
}

// A final result that arrives right at the deadline is still taken.
TEST_F(SimTerminal, FinalResultAtTheDeadlineIsTaken) {
    sim.setReplyDelay(1000);
    AtTe_setRxTimeout(at, 1000);
    EXPECT_EQ(1000u, elapsed([&] { EXPECT_EQ(0, AtTe_setAny(at, "", nullptr, &lastError)); }));
    EXPECT_EQ(0, lastError);
}

// Line reads that share the caller's deadline end there, 2000 ms after the
// step began although the terminal's time-out is 3000 ms and lines keep
// coming; a final result that has arrived by the deadline is still taken.
TEST_F(SimTerminal, LineReadsByOneDeadlineEndThere) {
    struct Row {
        const char *what;
        bool finalAtDeadline;  // an OK right at the deadline
        int last;              // result of the read that ends the step
        size_t lines;          // data lines read before it
    };
    const Row rows[] = {{"chatty", false, HK_ERR_TIMEOUT, 4}, {"OK at the deadline", true, AT_LINE_FINAL, 4}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        qt_sim::PhoneSim fresh;
        ASSERT_EQ(0, fresh.sock()->connect(fresh.sock(), 0, 0, 0));
        AtTe *t = AtTe_new(fresh.sock());
        ASSERT_NE(nullptr, t);
        const uint64_t t0 = clock.now();
        // Bytes leave in the order they are queued: the OK goes after the
        // lines before it.
        for (int k = 0; k < (row.finalAtDeadline ? 4 : 20); ++k) {
            fresh.setReplyDelay(static_cast<uint32_t>(250 + 500 * k));
            fresh.queueRaw("\r\n+CREG: 1\r\n");
        }
        if (row.finalAtDeadline) {
            fresh.setReplyDelay(2000);
            fresh.queueRaw("\r\nOK\r\n");
        }
        fresh.setReplyDelay(0);
        const uint64_t deadline = AtTe_stepDeadline(t) - 1000;
        EXPECT_EQ(t0 + 2000, deadline);
        size_t lines = 0;
        int r = 0;
        while ((r = AtTe_recvFrmLineBy(t, "+CME", buf, sizeof buf, nullptr, 0, deadline, &lastError)) ==
               AT_LINE_DATA)
            ++lines;
        EXPECT_EQ(row.last, r);
        EXPECT_EQ(row.lines, lines);
        EXPECT_EQ(2000u, clock.now() - t0);
        EXPECT_EQ(AT_TE_DEFAULT_RX_TIMEOUT, AtTe_getRxTimeout(t));
        AtTe_delete(t);
    }
}

namespace {

// An unsolicited handler that sends a command and records how it went.
using qt_test::CommandingHandler;

// The phone answers "AT+CIND?" with answer 1500 ms after it, and a
// commanding handler is registered for "+CIEV" lines.
void answerCindLate(qt_sim::PhoneSim &sim, AtTe *at, CommandingHandler &h, const std::string &answer) {
    sim.setInterceptor([answer](qt_sim::PhoneSim &p, const qt_sim::AtCommand &c, qt_sim::Reply &r) {
        if (c.line != "AT+CIND?") return false;
        p.setReplyDelay(1500);
        p.queueRaw(answer);
        p.setReplyDelay(0);
        r = qt_sim::Reply();
        return true;
    });
    h.at = at;
    ASSERT_GE(AtTe_regCeEventHandle(at, "+CIEV", &h, &CommandingHandler::handler), 0);
}

}  // namespace

// A command that a handler sends during a read by a deadline 500 ms away
// waits the terminal's whole time-out for its answer; the read itself ends
// with -12 when the handler returns past its deadline.
TEST_F(SimTerminal, AHandlersCommandDuringADeadlineReadHasTheWholeTimeOut) {
    CommandingHandler h;
    answerCindLate(sim, at, h, "\r\nOK\r\n");
    sim.setReplyDelay(100);
    sim.queueUnsolicited("+CIEV: 2,3");
    sim.setReplyDelay(0);
    const uint64_t deadline = clock.now() + 500;
    EXPECT_EQ(1600u, elapsed([&] {
                  EXPECT_EQ(HK_ERR_TIMEOUT,
                            AtTe_recvFrmLineBy(at, "+CME", buf, sizeof buf, nullptr, 0, deadline, nullptr));
              }));
    EXPECT_EQ(0, h.result);
    EXPECT_EQ(1500u, h.waited);
    EXPECT_EQ(AT_TE_DEFAULT_RX_TIMEOUT, AtTe_getRxTimeout(at));
}

// A clear of the input bounded by a deadline 100 ms away: late lines of an
// abandoned answer are dropped, and a handler that sends a command on an
// unsolicited line met on the way has the terminal's whole time-out; the
// clear ends when the handler returns past its deadline.
TEST_F(SimTerminal, AClearByADeadlineDropsLateLinesAndLeavesHandlersTheWholeTimeOut) {
    CommandingHandler h;
    answerCindLate(sim, at, h, "\r\n+CIND: 1,2\r\n\r\nOK\r\n");
    sim.queueRaw("\r\n+CPBR: 5,\"555\",129,\"Eve\"\r\n");
    sim.setReplyDelay(50);
    sim.queueUnsolicited("+CIEV: 2,3");
    sim.setReplyDelay(0);
    EXPECT_EQ(1550u, elapsed([&] {
                  EXPECT_EQ(0, AtTe_clearRxBy(at, clock.now() + AT_TE_CLEAR_SILENCE));
              }));
    EXPECT_EQ(0, h.result);
    EXPECT_EQ(1500u, h.waited);
    EXPECT_EQ(AT_TE_DEFAULT_RX_TIMEOUT, AtTe_getRxTimeout(at));
    EXPECT_EQ(0u, sim.pendingBytes());
    EXPECT_EQ(0, AtTe_setAny(at, "", nullptr, nullptr));  // the next command's own OK
}

namespace {

// A transport whose receive time-out cannot be shortened (it is not one of
// the base library's transports): each recv waits its 3000 ms.
struct FixedTimeoutLink {
    Sock sock{};
    static int recv(Sock *, void *, int, int) {
        DaxVos_delay(3000);
        return HK_ERR_TIMEOUT;
    }
    static int send(Sock *, const void *, int len, int) { return len; }
    FixedTimeoutLink() {
        sock.obj = this;
        sock.recv = &FixedTimeoutLink::recv;
        sock.send = &FixedTimeoutLink::send;
    }
};

struct StreamRow {
    const char *name;
    std::string unit;  // repeated without a pause on the wire
};

class BrokenPhone : public ::testing::TestWithParam<StreamRow> {};

}  // namespace

// Such a transport keeps its own time-out: the wait ends at the first
// transport step after the deadline.
TEST(AtDeadline, TransportWithoutShorterTimeoutKeepsItsOwn) {
    qt_test::VirtualClock clock;
    FixedTimeoutLink link;
    AtTe *at = AtTe_new(&link.sock);
    ASSERT_NE(nullptr, at);
    uint64_t t0 = clock.now();
    EXPECT_EQ(HK_ERR_TIMEOUT, AtTe_testLink(at, 1000, 1));
    EXPECT_EQ(3000u, clock.now() - t0);
    AtTe_delete(at);
}

// A broken phone that streams without a pause at 115200 baud (a line
// repeated, or bytes without any line end): the command ends with -12 at
// its deadline, within the millisecond that the line's clock carries.
TEST_P(BrokenPhone, StreamingPhoneEndsTheCommandAtItsDeadline) {
    qt_test::VirtualClock clock;
    qt_sim::PhoneSim sim;
    sim.setSilent(true);
    qt_sim::LinkModel line(sim.sock());
    Sock *s = line.sock();
    ASSERT_EQ(0, s->connect(s, 0, 0, 0));
    std::string flood;
    while (flood.size() < 200000) flood += GetParam().unit;  // about 17 s of wire time
    sim.queueRaw(flood);
    AtTe *at = AtTe_new(s);
    ASSERT_NE(nullptr, at);
    AtTe_setRxTimeout(at, 2000);
    char buf[256];
    const uint64_t t0 = clock.now();
    EXPECT_EQ(HK_ERR_TIMEOUT, AtTe_getAny(at, "+CGMI", "+CGMI:", "+CME", buf, sizeof buf, nullptr));
    const uint64_t spent = clock.now() - t0;
    EXPECT_GE(spent, 2000u);
    EXPECT_LE(spent, 2001u);
    AtTe_delete(at);
}

INSTANTIATE_TEST_SUITE_P(Streams, BrokenPhone,
                         ::testing::Values(StreamRow{"RepeatedLine", "\r\nGARBAGE 0x7f\r\n"},
                                           StreamRow{"NoLineEnd", "xyzzy"}),
                         [](const ::testing::TestParamInfo<StreamRow> &i) { return i.param.name; });

// The discard of pending input ends after 100 ms of silence: at once on a
// quiet link, 100 ms after the last of lines that come 50 ms apart, and at
// the terminal's time-out on a link that never falls silent that long.
TEST_F(SimTerminal, ClearRxEndsAfterShortSilence) {
    EXPECT_EQ(100u, elapsed([&] { EXPECT_EQ(0, AtTe_clearRx(at)); }));
    Seen ring;
    AtTe_regCeEventHandle(at, "RING", &ring, &Seen::handler);
    for (int k = 1; k <= 5; ++k) {
        sim.setReplyDelay(static_cast<uint32_t>(50 * k));
        sim.queueUnsolicited("RING");
    }
    EXPECT_EQ(350u, elapsed([&] { EXPECT_EQ(0, AtTe_clearRx(at)); }));
    EXPECT_EQ(5u, ring.lines.size());
    for (int k = 1; k <= 100; ++k) {
        sim.setReplyDelay(static_cast<uint32_t>(50 * k));
        sim.queueUnsolicited("RING");
    }
    EXPECT_EQ(3000u, elapsed([&] { EXPECT_EQ(0, AtTe_clearRx(at)); }));
}
