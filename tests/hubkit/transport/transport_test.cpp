// Transports: Sock options, direct receive time-outs, failures without a
// device, the IrDA option word, the simulator seam, the fault table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hubkit/at_te.h"
#include "hubkit/dax232.h"
#include "hubkit/dax_irda.h"
#include "hubkit/dax_sock.h"
#include "hubkit/dax_ttp.h"
#include "hubkit/net_util.h"
#include "phone_sim.h"
#include "sim_transports.h"
#include "virtual_clock.h"

namespace {

// readBack is compared only in rows whose result is 0; in the refused rows its 0 is a filler.
struct OptRow {
    int level, opt, value, result, readBack;
};

// Runs the same rows against the serial, IrDA and TinyTP transports. It leaves a receive time-out
// of 45000 behind, set by the last accepted 0x1006 row, and callers that then expect 45000 as the
// previous value depend on that.
void checkOptions(Sock *s) {
    const OptRow rows[] = {
        {0xFFFF, 0x1006, 100, 0, 3000},    // raised to 3000
        {0xFFFF, 0x1006, 45000, 0, 45000},
        {0xFFFF, 0x1005, 1, 0, 0},         // accepted, ignored
        {0xFFFF, 1, 1, 0, 1},              // trace received data
        {0xFFFF, 0x1007, 1, -94, 0},
        {0, 0x1006, 5000, -94, 0},
    };
    for (const OptRow &r : rows) {
        int v = r.value;
        EXPECT_EQ(r.result, s->setsockopt(s, r.level, r.opt, &v, 4)) << r.level << "/" << r.opt;
        if (r.result == 0) {
            int back = -1;
            EXPECT_EQ(0, s->getsockopt(s, r.level, r.opt, &back, 4));
            EXPECT_EQ(r.readBack, back) << r.opt;
        } else {
            // A pair that cannot be written cannot be read either, and both calls give -94.
            int back = 0;
            EXPECT_EQ(-94, s->getsockopt(s, r.level, r.opt, &back, 4));
        }
    }
}

}  // namespace

TEST(Dax232, OptionsAndDirectTimeout) {
    Dax232 *p = Dax232_new(200, 115200, 2048, 2048);
    ASSERT_NE(nullptr, p);
    Sock *s = Dax232_toSock(p);
    EXPECT_EQ(p, s->obj);
    EXPECT_EQ(0, s->w3(s));
    EXPECT_EQ(nullptr, s->w2);
    checkOptions(s);
    // The direct setting has no lower bound of 3000.
    EXPECT_EQ(45000, Dax232_setRxTimeout(p, 100));
    EXPECT_EQ(100, Dax232_getRxTimeout(p));
    EXPECT_EQ(100, DaxSock_setRxTimeout(s, 250));
    EXPECT_EQ(250, DaxSock_getRxTimeout(s));
    int v = 0;
    // The option reads the same value that the direct calls set. It shows 250, so the floor of
    // 3000 applies when the option is written, not when it is read.
    EXPECT_EQ(0, s->getsockopt(s, 0xFFFF, 0x1006, &v, 4));
    EXPECT_EQ(250, v);
    // A negative time is stored as 60000; the call itself still returns the old 250.
    EXPECT_EQ(250, Dax232_setRxTimeout(p, -5));
    EXPECT_EQ(60000, Dax232_getRxTimeout(p));
    s->destroy(s);
}

TEST(Dax232, MissingDeviceFailsAsLinkFault) {
    // The mapping belongs to the port number and not to a Dax232: it is made before the object and
    // must be taken back after the delete, or port 201 would keep this path.
    ASSERT_EQ(0, Dax232_mapPort(201, "/nonexistent/tty-of-no-phone"));
    Dax232 *p = Dax232_new(201, 115200, 2048, 2048);
    Sock *s = Dax232_toSock(p);
    int r = s->connect(s, 0, 0, 0);
    EXPECT_EQ(-71, r);
    EXPECT_TRUE(NetUtil_isFaultErr(r));
    // Not connected: send gives 0, recv gives 0.
    char b[4];
    EXPECT_EQ(0, s->send(s, "AT\r", 3, 0));
    EXPECT_EQ(0, s->recv(s, b, sizeof b, 0));
    EXPECT_EQ(0, s->disconnect(s, 0, 0));
    Dax232_delete(p);
    EXPECT_EQ(0, Dax232_mapPort(201, nullptr));
}

// Ports 0 and 256 lie just outside the accepted range; a baud rate of 0 and a buffer size of 10
// are refused too. Constructors report this with null, the setters with -81, and deleting null is
// allowed.
TEST(Dax232, BadArguments) {
    EXPECT_EQ(nullptr, Dax232_new(0, 115200, 2048, 2048));
    EXPECT_EQ(nullptr, Dax232_new(256, 115200, 2048, 2048));
    EXPECT_EQ(nullptr, Dax232_new(1, 0, 2048, 2048));
    EXPECT_EQ(nullptr, Dax232_new(1, 115200, 10, 2048));
    EXPECT_EQ(-81, Dax232_mapPort(0, "x"));
    EXPECT_EQ(-81, Dax232_setRxTimeout(nullptr, 5));
    EXPECT_EQ(nullptr, Dax232_toSock(nullptr));
    EXPECT_EQ(-81, DaxSock_setRxTimeout(nullptr, 5));
    Dax232_delete(nullptr);
}

TEST(DaxIrda, OptionWordAndCleanFailure) {
    DaxIrda *d = DaxIrda_new(0, 2048, 2048);
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(1, DaxIrda_getRetryDiscovery(d));
    DaxIrda_setRetryDiscovery(d, 0);
    EXPECT_EQ(0, DaxIrda_getRetryDiscovery(d));
    // The raw word is looked at only where pointers have 4 bytes, since the fixed offset holds for
    // that layout. memcpy reads it without an alignment or aliasing problem. The block ends with
    // the option at 0, so the connect below runs with the same setting on both pointer sizes.
    if (sizeof(void *) == 4) {
        int word;
        std::memcpy(&word, reinterpret_cast<char *>(d) + DAX_IRDA_OPT_OFFSET, 4);
        EXPECT_EQ(0, word);
        DaxIrda_setRetryDiscovery(d, 1);
        std::memcpy(&word, reinterpret_cast<char *>(d) + DAX_IRDA_OPT_OFFSET, 4);
        EXPECT_EQ(1, word);
        DaxIrda_setRetryDiscovery(d, 0);
    }
    Sock *s = DaxIrda_toSock(d);
    checkOptions(s);
    EXPECT_EQ(45000, DaxIrda_setRxTimeout(d, 100));
    // No IrDA stack or no device in range: a link error, no crash.
    int r = s->connect(s, 0, 0, 0);
    EXPECT_TRUE(r == -71 || r == -8) << r;
    char b[4];
    EXPECT_EQ(0, s->recv(s, b, 4, 0));
    s->destroy(s);
}

TEST(DaxTtp, ClassNameAndCleanFailure) {
    DaxTtp *t = DaxTtp_new(0, 2048, 2048);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(0, DaxTtp_setClassName(t, "OBEX"));
    EXPECT_EQ(-81, DaxTtp_setClassName(t, ""));
    // A class name has 1 to 60 characters: 61 is refused, 60 is taken.
    EXPECT_EQ(-81, DaxTtp_setClassName(t, std::string(61, 'c').c_str()));
    EXPECT_EQ(0, DaxTtp_setClassName(t, std::string(60, 'c').c_str()));
    EXPECT_EQ(3000, DaxTtp_setRxTimeout(t, 200));
    EXPECT_EQ(200, DaxTtp_getRxTimeout(t));
    Sock *s = DaxTtp_toSock(t);
    checkOptions(s);
    int r = s->connect(s, 0, 0, 0);
    EXPECT_TRUE(r == -71 || r == -8) << r;
    DaxTtp_delete(t);
}

TEST(DaxSockSeam, TransportDrivesTheSimulator) {
    qt_test::VirtualClock clock;
    qt_sim::PhoneSim sim;
    Dax232 *p;
    {
        // The seam lives only while Dax232_new runs. The transport has taken the simulator's Sock
        // by then, so connect and the later calls still reach the simulator after the block.
        qt_sim::SimTransports seam(sim.sock());
        p = Dax232_new(3, 19200, 2048, 2048);
        ASSERT_EQ(1u, seam.requests().size());
        EXPECT_EQ(DAX_KIND_SERIAL, seam.requests()[0].kind);
        EXPECT_EQ(3, seam.requests()[0].port);
        EXPECT_EQ(19200, seam.requests()[0].baud);
    }
    ASSERT_NE(nullptr, p);
    Sock *s = Dax232_toSock(p);
    ASSERT_EQ(0, s->connect(s, 0, 0, 0));
    EXPECT_TRUE(sim.connected());
    AtTe *at = AtTe_new(s);
    char buf[32];
    EXPECT_EQ(7, AtTe_getAnyWordExt(at, "+CGMI", 1, "+CGMI:", "+CME", buf, sizeof buf, 0));
    EXPECT_STREQ("Quintel", buf);
    // Options and the direct time-out reach the simulator.
    int v = 1;
    EXPECT_EQ(0, s->setsockopt(s, 0xFFFF, 1, &v, 4));
    EXPECT_TRUE(sim.traceRx());
    EXPECT_EQ(3000, Dax232_setRxTimeout(p, 150));
    EXPECT_EQ(150, sim.rxTimeout());
    EXPECT_EQ(150, Dax232_getRxTimeout(p));
    // The terminal goes first because it was built on s, which destroy ends further down.
    AtTe_delete(at);
    EXPECT_EQ(0, s->disconnect(s, 0, 0));
    EXPECT_FALSE(sim.connected());
    s->destroy(s);
    EXPECT_EQ(1, sim.destroyCount());
}

TEST(DaxSockSeam, TinyTpTransportDrivesItsOwnEndpoint) {
    qt_test::VirtualClock clock;
    qt_sim::PhoneSim atSide, obexSide;
    // The first simulator stands for the serial side and the third argument for TinyTP. Traffic,
    // time-out and destroy must show up on obexSide, while atSide stays unconnected and
    // undestroyed.
    qt_sim::SimTransports seam(atSide.sock(), nullptr, obexSide.sock());
    DaxTtp *t = DaxTtp_new(0, 2048, 2048);
    ASSERT_NE(nullptr, t);
    ASSERT_EQ(1u, seam.requests(DAX_KIND_TTP).size());
    EXPECT_EQ(0, seam.requests(DAX_KIND_TTP)[0].port);
    Sock *s = DaxTtp_toSock(t);
    ASSERT_EQ(0, s->connect(s, 0, 0, 0));
    EXPECT_TRUE(obexSide.connected());
    EXPECT_FALSE(atSide.connected());
    EXPECT_EQ(3, s->send(s, "AT\r", 3, 0));
    EXPECT_EQ(std::vector<std::string>{"AT"}, obexSide.commands());
    EXPECT_EQ(3000, DaxTtp_setRxTimeout(t, 200));
    EXPECT_EQ(200, obexSide.rxTimeout());
    EXPECT_EQ(200, DaxSock_getRxTimeout(s));
    DaxTtp_delete(t);
    EXPECT_EQ(1, obexSide.destroyCount());
    EXPECT_EQ(0, atSide.destroyCount());
}

TEST(NetUtil, FaultTable) {
    // Four codes count as link faults: -12, -71, -202 and -7. A failed connect is not enough: -8
    // is in the table as no fault. The result is compared with 0 first because callers may rely
    // only on zero or non-zero.
    const struct {
        int code, fault;
    } rows[] = {{-12, 1}, {-71, 1}, {-202, 1}, {-7, 1}, {0, 0}, {5, 0}, {-9, 0},
                {-92, 0}, {-94, 0}, {-81, 0}, {-1, 0}, {-8, 0}, {-300, 0}, {-221, 0}};
    for (const auto &r : rows) EXPECT_EQ(r.fault, NetUtil_isFaultErr(r.code) != 0) << r.code;
}

namespace {

// A transport without a direct time-out setting: each recv waits 3000 ms.
int slowRecv(Sock *, void *, int, int) {
    DaxVos_delay(3000);
    return -12;
}

}  // namespace

// A recv within a time: shortened where the transport's own time-out is
// longer and can be set, the transport's own otherwise; the own time-out is
// back afterwards.
TEST(SockRecvWithin, WaitsTheShorterWhereTheTransportAllows) {
    qt_test::VirtualClock clock;
    qt_sim::PhoneSim sim;
    Sock *s = sim.sock();
    s->connect(s, 0, 0, 0);
    sim.setSilent(true);
    char buf[8];
    // own is the transport's time-out and within the caller's limit; the wait is the smaller one.
    // With 3000 and 250 the clock moves 250, with 100 and 250 it moves 100, and with a limit of 0
    // it does not move.
    struct Row {
        int own, within;
        uint64_t waited;
    } rows[] = {{3000, 250, 250}, {3000, 0, 0}, {100, 250, 100}, {3000, 3000, 3000}};
    for (const Row &r : rows) {
        sim.setRxTimeout(r.own);
        const uint64_t t0 = clock.now();
        EXPECT_EQ(-12, DaxSock_recvWithin(s, buf, sizeof buf, r.within));
        EXPECT_EQ(r.waited, clock.now() - t0) << r.own << " " << r.within;
        EXPECT_EQ(r.own, sim.rxTimeout());
    }
    sim.setSilent(false);
    s->send(s, "AT\r", 3, 0);
    EXPECT_GT(DaxSock_recvWithin(s, buf, sizeof buf, 0), 0);  // what is there is taken
    // The braces set the other members to null, so this Sock offers recv and no way to change its
    // time-out. The limit of 250 cannot be applied and the full 3000 pass.
    Sock plain{};
    plain.recv = &slowRecv;
    const uint64_t t0 = clock.now();
    EXPECT_EQ(-12, DaxSock_recvWithin(&plain, buf, sizeof buf, 250));
    EXPECT_EQ(3000u, clock.now() - t0);
    // Without even a recv the call answers -12 instead of calling through a null pointer.
    Sock none{};
    EXPECT_EQ(-12, DaxSock_recvWithin(&none, buf, sizeof buf, 250));
}
