// The simulator's link model: the time a line of a given rate takes for the
// bytes both ways and the phone's turns, on the virtual clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "hubkit/dax_sock.h"
#include "link_model.h"
#include "phone_sim.h"
#include "virtual_clock.h"

using qt_sim::LinkModel;
using qt_sim::LinkRate;
using qt_sim::PhoneSim;

namespace {

// Exact wire time in nanoseconds, computed apart from the model.
uint64_t wireNs(uint64_t bytes, int baud, int bits) {
    return bytes * static_cast<uint64_t>(bits) * 1000000000ull / static_cast<uint64_t>(baud);
}

int sendText(Sock *s, const std::string &t) {
    return s->send(s, t.data(), static_cast<int>(t.size()), 0);
}

// Reads until the bytes end with "OK\r\n" or a recv fails.
std::string readUntilOk(Sock *s, int max = 512) {
    std::string got;
    char buf[512];
    while (got.size() < 4 || got.compare(got.size() - 4, 4, "OK\r\n") != 0) {
        int n = s->recv(s, buf, max, 0);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

struct RateRow {
    int baud;
    int bits;
    uint32_t latencyMs;
};

class LinkRoundTrip : public ::testing::TestWithParam<RateRow> {};

}  // namespace

// One command and its answer take the bytes both ways at the line rate and
// one phone turn, to the microsecond.
TEST_P(LinkRoundTrip, CommandAndAnswerTakeWireTimeAndOneTurn) {
    const RateRow &r = GetParam();
    qt_test::VirtualClock clock;
    PhoneSim sim;
    LinkModel link(sim.sock(), LinkRate{r.baud, r.bits, r.latencyMs});
    Sock *s = link.sock();
    ASSERT_EQ(0, s->connect(s, 0, 0, 0));
    const uint64_t t0 = link.nowNs();
    const std::string cmd = "AT+CGMI\r";
    ASSERT_EQ(static_cast<int>(cmd.size()), sendText(s, cmd));
    EXPECT_EQ(t0 + wireNs(cmd.size(), r.baud, r.bits), link.nowNs());
    const std::string answer = readUntilOk(s);
    EXPECT_EQ("AT+CGMI\r\r\nQuintel\r\n\r\nOK\r\n", answer);
    const uint64_t expected = t0 + wireNs(cmd.size(), r.baud, r.bits) +
                              r.latencyMs * 1000000ull + wireNs(answer.size(), r.baud, r.bits);
    EXPECT_NEAR(static_cast<double>(expected), static_cast<double>(link.nowNs()), 1000.0);
    qt_sim::LinkStats st = link.stats();
    EXPECT_EQ(cmd.size(), st.bytesToPhone);
    EXPECT_EQ(answer.size(), st.bytesFromPhone);
    EXPECT_EQ(1u, st.sends);
    EXPECT_EQ(1u, st.turns);
}

INSTANTIATE_TEST_SUITE_P(Rates, LinkRoundTrip,
                         ::testing::Values(RateRow{115200, 10, 0}, RateRow{115200, 10, 20},
                                           RateRow{9600, 10, 5}, RateRow{19200, 11, 0}));

// A recv returns only bytes that have arrived: with a small maximum it waits
// for those bytes alone.
TEST(LinkModel, RecvWaitsOnlyForTheBytesItReturns) {
    qt_test::VirtualClock clock;
    PhoneSim sim;
    sim.state().echo = false;
    LinkModel link(sim.sock());
    Sock *s = link.sock();
    s->connect(s, 0, 0, 0);
    sendText(s, "AT\r");
    const uint64_t t1 = link.nowNs();
    char buf[16];
    ASSERT_EQ(2, s->recv(s, buf, 2, 0));
    EXPECT_EQ(t1 + wireNs(2, 115200, 10), link.nowNs());
    ASSERT_EQ(4, s->recv(s, buf, 16, 0));  // "OK\r\n", the rest of the run
    EXPECT_EQ(t1 + wireNs(6, 115200, 10), link.nowNs());
}

// Output that the phone sends later (an unsolicited line) starts at its own
// time; a recv does not run across the pause before it.
TEST(LinkModel, LaterOutputStartsAtItsOwnTime) {
    qt_test::VirtualClock clock;
    PhoneSim sim;
    sim.state().echo = false;
    LinkModel link(sim.sock());
    Sock *s = link.sock();
    s->connect(s, 0, 0, 0);
    sendText(s, "AT\r");
    sim.setReplyDelay(500);
    sim.queueUnsolicited("RING");
    const uint64_t t1 = link.nowNs();
    char buf[64];
    ASSERT_EQ(6, s->recv(s, buf, 64, 0));  // "\r\nOK\r\n" only
    EXPECT_EQ(std::string("\r\nOK\r\n"), std::string(buf, 6));
    ASSERT_EQ(8, s->recv(s, buf, 64, 0));
    EXPECT_EQ(std::string("\r\nRING\r\n"), std::string(buf, 8));
    EXPECT_NEAR(static_cast<double>(t1 + 500 * 1000000ull + wireNs(8, 115200, 10)),
                static_cast<double>(link.nowNs()), 1000000.0);
    EXPECT_EQ(1u, link.stats().turns);  // the unsolicited line is no turn
}

// Silence ends at the line's receive time-out: the option raised to 3000 ms,
// the direct setting as given.
TEST(LinkModel, SilenceEndsAtTheLinesTimeOut) {
    qt_test::VirtualClock clock;
    PhoneSim sim;
    LinkModel link(sim.sock());
    Sock *s = link.sock();
    s->connect(s, 0, 0, 0);
    int v = 1000;
    ASSERT_EQ(0, s->setsockopt(s, SOCK_SOL, SOCK_OPT_RX_TIMEOUT, &v, 4));
    char buf[8];
    uint64_t t = clock.now();
    EXPECT_EQ(HK_ERR_TIMEOUT, s->recv(s, buf, 8, 0));
    EXPECT_EQ(t + 3000, clock.now());
    ASSERT_EQ(3000, DaxSock_setRxTimeout(s, 200));
    t = clock.now();
    EXPECT_EQ(HK_ERR_TIMEOUT, s->recv(s, buf, 8, 0));
    EXPECT_EQ(t + 200, clock.now());
    // A phone answer that arrives after the time-out is not taken early.
    sim.setReplyDelay(400);
    sendText(s, "AT\r");
    t = clock.now();
    EXPECT_EQ(HK_ERR_TIMEOUT, s->recv(s, buf, 8, 0));
    EXPECT_EQ(t + 200, clock.now());
    DaxSock_setRxTimeout(s, 1000);
    EXPECT_GT(s->recv(s, buf, 8, 0), 0);
    EXPECT_EQ(t + 400, clock.now());
}

// The phone's link closing: the bytes before it still arrive, then recv
// reports the link down; a new connect starts afresh.
TEST(LinkModel, BytesBeforeALinkCloseArriveThenDown) {
    qt_test::VirtualClock clock;
    PhoneSim sim;
    sim.state().echo = false;
    LinkModel link(sim.sock());
    Sock *s = link.sock();
    s->connect(s, 0, 0, 0);
    sim.closeAfterBytes(4);
    sendText(s, "AT\r");
    char buf[16];
    ASSERT_EQ(4, s->recv(s, buf, 16, 0));
    EXPECT_EQ(0, s->recv(s, buf, 16, 0));
    EXPECT_EQ(0, s->send(s, "AT\r", 3, 0));
    sim.closeAfterBytes(-1);
    ASSERT_EQ(0, s->connect(s, 0, 0, 0));
    EXPECT_EQ(3, sendText(s, "AT\r"));
    const std::string rest = readUntilOk(s);  // the phone's left-over "\r\n" first
    EXPECT_EQ("\r\n\r\nOK\r\n", rest);
}

// The options other than the receive time-out belong to the endpoint.
TEST(LinkModel, OtherOptionsGoToTheEndpoint) {
    qt_test::VirtualClock clock;
    PhoneSim sim;
    LinkModel link(sim.sock());
    Sock *s = link.sock();
    int on = 1;
    ASSERT_EQ(0, s->setsockopt(s, SOCK_SOL, SOCK_OPT_TRACE_RX, &on, 4));
    EXPECT_TRUE(sim.traceRx());
    EXPECT_EQ(HK_ERR_UNKNOWN_OPTION, s->setsockopt(s, 1, SOCK_OPT_TRACE_RX, &on, 4));
    s->destroy(s);
    EXPECT_EQ(1, sim.destroyCount());
}
