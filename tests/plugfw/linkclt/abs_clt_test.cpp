// The common part of the link clients: connect with its retries and growing
// waits (every pause asserted on the virtual clock), disconnect, the
// receive time-out on each kind of transport and the mode.
#include <gtest/gtest.h>

#include <string>

#include "hubkit/hk_result.h"
#include "hubkit/dax_sock.h"
#include "hubkit/dax_ttp.h"
#include "linkclt/abs_clt.h"
#include "link_clt_fixture.h"

namespace link_clt_test {
namespace {

// A link client whose phone answers the link test from the given try on
// (0: never); each test costs no time.
class ScriptedClt : public AbsClt {
public:
    ScriptedClt(KivoConn *c, int answerFrom) : AbsClt(c), answerFrom_(answerFrom) {}
    int testLink(int timeoutMs, int tries) override {
        ++tests;
        lastTimeout = timeoutMs;
        lastTries = tries;
        return (answerFrom_ > 0 && tests >= answerFrom_) ? 0 : HK_ERR_TIMEOUT;
    }
    int tests = 0;
    int lastTimeout = 0, lastTries = 0;

private:
    int answerFrom_;
};

// The pauses of failed rounds 1..n: the wait, the 2000 ms of the
// disconnect, the wait less 900 ms.
Sleeps failedRounds(int n) {
    static const uint32_t kWaits[] = {1000, 1200, 1440, 1728, 2073, 2487, 2984, 3580, 4296, 5155};
    Sleeps s;
    for (int i = 0; i < n; ++i) {
        s.push_back(kWaits[i]);
        s.push_back(2000);
        s.push_back(kWaits[i] - 900);
    }
    return s;
}

using AbsCltTest = LinkCltTest;

TEST_F(AbsCltTest, TransportThatNeverConnects) {
    for (int i = 0; i < 12; ++i) sim.queueConnectResult(HK_ERR_LINK_CLOSED);
    const int connects = sim.connectCount(), disconnects = sim.disconnectCount();
    ScriptedClt clt(conn, 1);
    EXPECT_EQ(clt.connect(), HK_ERR_NOT_CONNECTED);
    Sleeps expected;
    for (int i = 0; i < 11; ++i) {
        expected.push_back(1000);
        expected.push_back(2000);
    }
    EXPECT_EQ(clock.sleeps(), expected);
    EXPECT_EQ(sim.connectCount() - connects, 11);
    EXPECT_EQ(sim.disconnectCount() - disconnects, 11);
    EXPECT_EQ(clt.tests, 0);
    EXPECT_TRUE(trace.contains("\nsock->connect error count = 11\n\n"));
    EXPECT_FALSE(trace.contains("count = 12"));
    EXPECT_TRUE(trace.contains("\nError end of absclt->connect()\n"));
}

TEST_F(AbsCltTest, PhoneThatNeverAnswers) {
    const int connects = sim.connectCount(), disconnects = sim.disconnectCount();
    ScriptedClt clt(conn, 0);
    EXPECT_EQ(clt.connect(), HK_ERR_NO_ANSWER);
    EXPECT_EQ(clock.sleeps(), failedRounds(10));
    EXPECT_EQ(clt.tests, 10);
    EXPECT_EQ(clt.lastTimeout, 1000);
    EXPECT_EQ(clt.lastTries, 1);
    EXPECT_EQ(sim.connectCount() - connects, 10);
    EXPECT_EQ(sim.disconnectCount() - disconnects, 10);
    EXPECT_TRUE(trace.contains("testLink Error\n"));
    EXPECT_TRUE(trace.contains("\n error end of connect\n"));
    EXPECT_FALSE(trace.contains("good end"));
}

TEST_F(AbsCltTest, PhoneThatAnswersAfterSomeTries) {
    for (int n : {1, 2, 4, 10}) {
        SCOPED_TRACE(n);
        clock.clearSleeps();
        trace.clear();
        ScriptedClt clt(conn, n);
        EXPECT_EQ(clt.connect(), 0);
        Sleeps expected = failedRounds(n - 1);
        expected.push_back(failedRounds(n).at(static_cast<size_t>(3 * (n - 1))));
        EXPECT_EQ(clock.sleeps(), expected);
        EXPECT_EQ(clt.tests, n);
        EXPECT_TRUE(trace.contains("testLink OK\n"));
        EXPECT_TRUE(trace.contains("\n good end of connect\n"));
    }
}

TEST_F(AbsCltTest, ConnectFailuresCountOverTheWholeCall) {
    // Five failed connects, a failed link test, then six more failures: the
    // eleventh in all ends the call.
    for (int i = 0; i < 5; ++i) sim.queueConnectResult(HK_ERR_CONN_REFUSED);
    sim.queueConnectResult(0);
    for (int i = 0; i < 6; ++i) sim.queueConnectResult(HK_ERR_CONN_REFUSED);
    ScriptedClt clt(conn, 0);
    EXPECT_EQ(clt.connect(), HK_ERR_NOT_CONNECTED);
    Sleeps expected;
    for (int i = 0; i < 5; ++i) expected.insert(expected.end(), {1000, 2000});
    expected.insert(expected.end(), {1000, 2000, 100});
    for (int i = 0; i < 6; ++i) expected.insert(expected.end(), {1000, 2000});
    EXPECT_EQ(clock.sleeps(), expected);
    EXPECT_EQ(clt.tests, 1);
}

TEST_F(AbsCltTest, DisconnectPausesAfterTheTransport) {
    ScriptedClt clt(conn, 1);
    EXPECT_EQ(clt.disconnect(), 0);
    EXPECT_FALSE(sim.connected());
    EXPECT_EQ(clock.sleeps(), (Sleeps{2000}));
}

TEST_F(AbsCltTest, TakesTheRecordsTransport) {
    ScriptedClt clt(conn, 1);
    EXPECT_EQ(clt.getSocket(), conn->sock);
    EXPECT_EQ(clt.getConn(), conn);
    EXPECT_EQ(clt.getLinkType(), 0);
    Sock other{};
    clt.setSocket(&other);
    EXPECT_EQ(clt.getSocket(), &other);
}

TEST_F(AbsCltTest, SetModeFiveOnlyReads) {
    ScriptedClt clt(conn, 1);
    EXPECT_EQ(clt.setMode(5), 0);
    EXPECT_EQ(clt.setMode(1), 0);
    EXPECT_EQ(clt.setMode(5), 1);
    EXPECT_EQ(clt.setMode(2), 1);
    EXPECT_EQ(clt.setMode(5), 2);
    EXPECT_EQ(clt.mode(), 2);
}

// ---- receive time-out ------------------------------------------------------

TEST_F(AbsCltTest, RxTimeoutLimitsOnEachTransport) {
    const struct {
        int linkType;
        int ms;
        int onTransport;  // what the simulator behind the transport keeps
    } rows[] = {
        {2, 100, 100},     // AT link: straight on the serial transport
        {2, 70000, 60000}, // above the limit
        {2, -5, 60000},    // below 0
        {2, 0, 0},
        {0, 100, 3000},    // plain link: the Sock option's floor
        {0, 70000, 60000},
        {0, -5, 60000},
        {0, 5000, 5000},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << r.linkType << " " << r.ms);
        ScriptedClt clt(conn, 1);
        clt.setLinkType(r.linkType);
        sim.setRxTimeout(4321);
        int prev = -1;
        EXPECT_EQ(clt.setRxTimeout(r.ms, &prev), 4321);
        EXPECT_EQ(prev, 4321);
        EXPECT_EQ(sim.rxTimeout(), r.onTransport);
    }
}

TEST_F(AbsCltTest, RxTimeoutOfTheTinyTpTransport) {
    qt_sim::PhoneSim obexSide;
    seam.setTtp(obexSide.sock());
    DaxTtp *ttp = DaxTtp_new(0, 2048, 2048);
    ASSERT_NE(ttp, nullptr);
    ScriptedClt clt(conn, 1);
    clt.setSocket(DaxTtp_toSock(ttp));
    clt.setLinkType(3);
    EXPECT_EQ(clt.setRxTimeout(1000), 3000);
    EXPECT_EQ(obexSide.rxTimeout(), 1000);
    EXPECT_EQ(DaxTtp_getRxTimeout(ttp), 1000);
    EXPECT_EQ(clt.setRxTimeout(-1), 1000);
    EXPECT_EQ(DaxTtp_getRxTimeout(ttp), 60000);
    EXPECT_EQ(sim.rxTimeout(), 3000);  // the AT side is untouched
    DaxTtp_delete(ttp);
}

// A transport with the socket options only (as the Bluetooth adapter).
struct OptionOnlySock {
    Sock sock{};
    int timeout = 3000;
    int getResult = 0, setResult = 0;
    static OptionOnlySock *of(Sock *s) { return static_cast<OptionOnlySock *>(s->obj); }
    static int get(Sock *s, int, int, int *v, int) {
        if (of(s)->getResult < 0) return of(s)->getResult;
        *v = of(s)->timeout;
        return 0;
    }
    static int set(Sock *s, int, int opt, int *v, int) {
        if (of(s)->setResult < 0) return of(s)->setResult;
        if (opt == SOCK_OPT_RX_TIMEOUT) of(s)->timeout = *v < 3000 ? 3000 : *v;
        return 0;
    }
    OptionOnlySock() {
        sock.obj = this;
        sock.getsockopt = &get;
        sock.setsockopt = &set;
    }
};

TEST_F(AbsCltTest, RxTimeoutOnATransportWithoutDirectSetting) {
    OptionOnlySock bt;
    ScriptedClt clt(conn, 1);
    clt.setSocket(&bt.sock);
    clt.setLinkType(2);
    EXPECT_EQ(clt.setRxTimeout(100), 3000);
    EXPECT_EQ(bt.timeout, 3000);  // the option's floor stays
    EXPECT_EQ(clt.setRxTimeout(8000), 3000);
    EXPECT_EQ(bt.timeout, 8000);
}

TEST_F(AbsCltTest, RxTimeoutFailuresLeaveItUnchanged) {
    OptionOnlySock bt;
    ScriptedClt clt(conn, 1);
    clt.setSocket(&bt.sock);
    bt.timeout = 7000;
    bt.getResult = HK_ERR_UNKNOWN_OPTION;
    int prev = 11;
    EXPECT_EQ(clt.setRxTimeout(4000, &prev), HK_ERR_UNKNOWN_OPTION);
    EXPECT_EQ(prev, 11);
    EXPECT_EQ(bt.timeout, 7000);
    bt.getResult = 0;
    bt.setResult = HK_ERR_UNKNOWN_OPTION;
    EXPECT_EQ(clt.setRxTimeout(4000, &prev), HK_ERR_UNKNOWN_OPTION);
    EXPECT_EQ(prev, 11);
    EXPECT_EQ(bt.timeout, 7000);
}

}  // namespace
}  // namespace link_clt_test
