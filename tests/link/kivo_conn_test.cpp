// The connection base against the simulated phone on the virtual clock:
// link types, identification, refusals against link faults, the pauses,
// the link check and the Bluetooth adapter binding.
#include <cstring>
#include <string>
#include <vector>

#include "hubkit/at_te.h"
#include "hubkit/dax232.h"
#include "hubkit/hk_result.h"
#include "hubkit/itf_mng.h"
#include "hubkit/net_util.h"
#include "kivo_conn_internal.h"
#include "link_fixture.h"

namespace link_test {
namespace {

using qt_sim::AtCommand;
using qt_sim::PhoneSim;
using qt_sim::Reply;
using Sleeps = std::vector<uint32_t>;

// The adjacent literals join into one string, which is compared character by character with what
// KivoConn_getProf returns. A changed line end or section order is enough to fail the test.
const char kProfileText[] =
    "[Base]\r\nClassName=MultType\r\nCommTypes=IrDA\r\n\r\n[MultType]\r\nVeloran(LUMO)=\r\n"
    "[Cable]\r\nPort=any\r\nBaud=any\r\n\r\n[IrDA]\r\nPort=none\r\nBaud=none\r\n\r\n"
    "[Bluetooth(Serial Port)]\r\nPort=any\r\nBaud=none\r\n";

// The host's three buffers as the fixture fills them.
void expectHostBuffersUnchanged(const char *manu, const char *m1, const char *m2) {
    // Called after failed connects: the results go to the host only when a connect succeeds, so
    // its display texts must still stand here after a failure, however late it came.
    EXPECT_STREQ(manu, "UiManu");
    EXPECT_STREQ(m1, "UiModel1");
    EXPECT_STREQ(m2, "UiModel2");
}

// ---- entry points without a connection -----------------------------------

TEST(KivoConnRecord, VersionAndProfile) {
    // The 7 is there to be overwritten: a call that left the argument alone would not give the
    // expected 0.
    int out = 7;
    const char *text = nullptr;
    EXPECT_EQ(KivoConn_getVer(&out, &text), 0);
    EXPECT_EQ(out, 0);
    EXPECT_STREQ(text, "5.0");
    out = 7;
    EXPECT_EQ(KivoConn_getProf(&out, &text), 0);
    EXPECT_EQ(out, 0);
    EXPECT_STREQ(text, kProfileText);
}

// A record that has not connected yet already counts as alive. KivoConn_alived reports the dead
// mark, which starts at 0, and says nothing about a transport being open; sock is still null here.
TEST(KivoConnRecord, NewRecordIsZeroedWithItsManager) {
    KivoConn *c = KivoConn_new();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->tag, KIVO_CONN_TAG);
    EXPECT_NE(c->itfMng, nullptr);
    EXPECT_EQ(KivoConn_getItfMng(c), c->itfMng);
    EXPECT_GE(c->regId, 0);
    EXPECT_EQ(c->sock, nullptr);
    EXPECT_EQ(KivoConn_getAt(c), nullptr);
    EXPECT_EQ(c->dead, 0);
    EXPECT_EQ(KivoConn_alived(c), 1);
    EXPECT_EQ(KivoConn_isIrttpUsed(c), 0);
    EXPECT_EQ(c->obxProbe, nullptr);
    EXPECT_STREQ(KivoConn_getCommType(c), "");
    EXPECT_STREQ(KivoConn_getCommPort(c), "");
    EXPECT_STREQ(KivoConn_getCommBaud(c), "");
    EXPECT_STREQ(KivoConn_getManu(c), "");
    // The manager has room for the plug-in's services beside the base.
    std::vector<int> ids;
    // The base took one place for its own regId, so these 19 bring the manager to 20
    // registrations. A smaller capacity would give a negative id in the loop below.
    for (int i = 0; i < 19; ++i) ids.push_back(ItfMng_reg(c->itfMng, nullptr, nullptr, nullptr));
    for (int id : ids) EXPECT_GE(id, 0);
    KivoConn_delete(c);
}

// ---- a successful connect -----------------------------------------------

TEST_F(LinkTest, CableConnectIdentifiesThePhone) {
    // The port text becomes a number and the baud text a rate: "COM3" and "57600" reach the serial
    // transport as 3 and 57600.
    ASSERT_EQ(connect("Cable", "COM3", "57600"), 0);
    ASSERT_EQ(transports.serial().size(), 1u);
    EXPECT_EQ(transports.serial()[0], std::make_pair(3, 57600));
    EXPECT_TRUE(transports.irda().empty());

    // The order matters: the first AT is the link check, ATE1 turns the echo on, three queries
    // identify the phone, +CNMI sets the indications, and the last AT is the second check. An
    // answered command is sent once.
    EXPECT_EQ(sim.commands(), (std::vector<std::string>{"AT", "ATE1", "AT+CGMI", "AT+CGMM",
                                                        "AT+GMM", "AT+CNMI=0,0,0,0,1", "AT"}));
    // The open wait, then the first check's discard of pending input (the
    // terminal's 100 ms of silence).
    EXPECT_EQ(sleeps(), (Sleeps{2000, 100}));

    EXPECT_STREQ(KivoConn_getManu(conn), "Quintel");
    EXPECT_STREQ(KivoConn_getModel1(conn), "QT-100");
    EXPECT_STREQ(KivoConn_getModel2(conn), "QT-100");
    // The host's buffers are input and output at once. The display texts they bring must be copied
    // into the record before the identification is written over them, or the three Ui getters
    // below would return the phone's names.
    EXPECT_STREQ(manuBuf, "Quintel");
    EXPECT_STREQ(model1Buf, "QT-100");
    EXPECT_STREQ(model2Buf, "QT-100");
    EXPECT_STREQ(KivoConn_getUiManu(conn), "UiManu");
    EXPECT_STREQ(KivoConn_getUiModel1(conn), "UiModel1");
    EXPECT_STREQ(KivoConn_getUiModel2(conn), "UiModel2");
    EXPECT_STREQ(KivoConn_getCommType(conn), "Cable");
    // The port and baud texts stay empty in the record although COM3 and 57600 were passed; only
    // the link type is kept.
    EXPECT_STREQ(KivoConn_getCommPort(conn), "");
    EXPECT_STREQ(KivoConn_getCommBaud(conn), "");
    ASSERT_NE(conn->sock, nullptr);
    EXPECT_TRUE(sim.connected());
    EXPECT_NE(KivoConn_getAt(conn), nullptr);
    EXPECT_EQ(KivoConn_alived(conn), 1);

    // The whole trace is compared, so wording and order are fixed. The identification line stands
    // between the two link checks, which shows that the second check runs after the phone is
    // known.
    EXPECT_EQ(trace.text(),
              "KivoConn_connect beg...\n"
              "OS ver: 5, 1\n"
              "KivoConn_isConn BEG...\n"
              "KivoConn_isConn END (link alived)\n"
              "Quintel(QT-100,QT-100)\n"
              "KivoConn_isConn BEG...\n"
              "KivoConn_isConn END (link alived)\n"
              "KivoConn_connect OK_END\n");

    // The RING handler is registered with the record as its context.
    bool found = false;
    // Goes through the complete handler table, because the slot of the RING handler is not fixed.
    // Unused slots must give a non-null prefix too, since std::string cannot be built from null.
    for (int i = 0; i < AT_TE_MAX_HANDLERS; ++i) {
        const char *prefix = nullptr;
        void *ctx = nullptr;
        AtTeEventHandler h = nullptr;
        ASSERT_EQ(AtTe_getCeEventHandle(conn->atTe, i, &prefix, &ctx, &h), 0);
        if (std::string(prefix) == "RING") {
            found = true;
            EXPECT_EQ(ctx, conn);
            EXPECT_EQ(h, &KivoConn_ringEvent);
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(LinkTest, IncomingCallIsTraced) {
    ASSERT_EQ(connect(), 0);
    trace.clear();
    // The line is queued before the check, so it arrives while the check waits for the OK. It must
    // go to the handler without being taken for the answer, and the check still returns 1.
    sim.queueUnsolicited("RING");
    EXPECT_EQ(KivoConn_isConn(conn), 1);
    EXPECT_TRUE(trace.contains("Incoming call detected (RING)\n")) << trace.text();
    // The handler also accepts a null context and returns 0.
    EXPECT_EQ(KivoConn_ringEvent(nullptr, "RING"), 0);
}

TEST_F(LinkTest, LinkTypesIgnoreCase) {
    // The rate depends on the type. A cable uses the given text, the Bluetooth serial port gets
    // 115200 whatever the text says, and IrDA takes the number in the text, so "none" gives 0 and
    // "9600" gives 9600.
    const struct {
        const char *type;
        const char *baud;
        bool irda;
        int rate;
    } cases[] = {
        {"cable", "9600", false, 9600},
        {"CABLE", "19200", false, 19200},
        {"bluetooth(serial port)", "9600", false, 115200},
        {"Bluetooth(Serial Port)", "none", false, 115200},
        {"IRDA", "none", true, 0},
        {"irda", "9600", true, 9600},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        // Cleared for each row so that the size checks below count this connect alone.
        transports.clear();
        ASSERT_EQ(connect(c.type, "com2", c.baud), 0);
        if (c.irda) {
            ASSERT_EQ(transports.irda().size(), 1u);
            EXPECT_EQ(transports.irda()[0], c.rate);
            EXPECT_TRUE(transports.serial().empty());
        } else {
            ASSERT_EQ(transports.serial().size(), 1u);
            EXPECT_EQ(transports.serial()[0], std::make_pair(2, c.rate));
            EXPECT_TRUE(transports.irda().empty());
        }
        // The comparison ignores case but the record keeps the host's own spelling.
        EXPECT_STREQ(KivoConn_getCommType(conn), c.type);
        KivoConn_disc(conn);
    }
}

TEST_F(LinkTest, PortNumberFollowsTheFirstThreeCharacters) {
    // The number is read from the fourth character on and ends at the first character that is not
    // a digit: "CoM7x" gives 7 and "com12" gives 12. Without a digit it is 0, as for "COM" and
    // "COMa".
    const struct {
        const char *port;
        int number;
    } cases[] = {{"COM1", 1}, {"com12", 12}, {"CoM7x", 7}, {"COM", 0}, {"COMa", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.port);
        transports.clear();
        const int r = connect("Cable", c.port, "115200");
        if (c.number == 0) {
            // No COM port 0: no transport is made.
            EXPECT_EQ(r, HK_ERR_FAILED);
            EXPECT_TRUE(transports.serial().empty());
            continue;
        }
        ASSERT_EQ(transports.serial().size(), 1u);
        EXPECT_EQ(transports.serial()[0].first, c.number);
        KivoConn_disc(conn);
    }
}

// IrDA needs one pause more than a cable: one before the transport is opened and one after it,
// ahead of the first check. Hence 2000 stands twice before the 100 of the discard.
TEST_F(LinkTest, IrdaOnNtOpensTheIrdaTransportAfterAWait) {
    ASSERT_EQ(connect("IrDA", "none", "none"), 0);
    ASSERT_EQ(transports.irda().size(), 1u);
    EXPECT_EQ(transports.irda()[0], 0);
    // 2000 before opening, 2000 before the first check, the discard.
    EXPECT_EQ(sleeps(), (Sleeps{2000, 2000, 100}));
    EXPECT_EQ(countOf(trace.text(), "OS ver: 5, 1\n"), 1);
    EXPECT_FALSE(trace.contains("COM4 in Win98"));
}

// On version 4.10 the IrDA type is redirected to the serial transport, with port 4 and rate 19200
// fixed, since the host gave "none" for both. The record still reports IrDA as the link type.
TEST_F(LinkTest, IrdaOnWindows98IsASerialLinkOnCom4) {
    os.major = 4;
    os.minor = 10;
    ASSERT_EQ(connect("IrDA", "none", "none"), 0);
    EXPECT_TRUE(transports.irda().empty());
    ASSERT_EQ(transports.serial().size(), 1u);
    EXPECT_EQ(transports.serial()[0], std::make_pair(4, 19200));
    EXPECT_STREQ(KivoConn_getCommType(conn), "IrDA");
    // 2000 after opening COM4, 2000 before the first check, the discard.
    EXPECT_EQ(sleeps(), (Sleeps{2000, 2000, 100}));
    // The version line appears twice on this path, against once on the path of the test above.
    EXPECT_EQ(countOf(trace.text(), "OS ver: 4, 10\n"), 2);
    EXPECT_TRUE(trace.contains("COM4 in Win98, IrDA yet, sleep 2000ms\n"));
}

TEST_F(LinkTest, Com4WaitOnlyOnOldWindows) {
    // The extra wait needs both a major version of 4 and the port COM4 in either case. COM40 is
    // listed because a comparison of the first four characters alone would wrongly match it.
    const struct {
        int major, minor;
        const char *port;
        bool waits;
    } cases[] = {{4, 10, "com4", true}, {4, 90, "COM4", true}, {5, 0, "COM4", false},
                 {4, 10, "COM3", false}, {4, 10, "COM40", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.port);
        os.major = c.major;
        os.minor = c.minor;
        clock.clearSleeps();
        trace.clear();
        ASSERT_EQ(connect("Cable", c.port, "115200"), 0);
        // The two lists differ by one 2000: the wait for the port comes on top of the usual wait
        // after opening.
        EXPECT_EQ(sleeps(), c.waits ? (Sleeps{2000, 2000, 100}) : (Sleeps{2000, 100}));
        EXPECT_EQ(trace.contains("COM4 in Win98, IrDA yet, sleep 2000ms\n"), c.waits);
        EXPECT_TRUE(trace.contains("OS ver: " + std::to_string(c.major) + ", " +
                                   std::to_string(c.minor) + "\n"));
        KivoConn_disc(conn);
    }
}

// ---- failures before identification ------------------------------------

TEST_F(LinkTest, PortWithoutComFailsAfterThePauses) {
    // A port text that does not start with COM is turned down before a transport is made. The
    // pause of 3000 belongs to this refusal; 500 and 1000 are the cleanup pauses that follow
    // failed connects in general.
    EXPECT_EQ(connect("Cable", "USB1", "115200"), HK_ERR_FAILED);
    EXPECT_EQ(sleeps(), (Sleeps{3000, 500, 1000}));
    EXPECT_TRUE(transports.serial().empty());
    EXPECT_STREQ(KivoConn_getCommType(conn), "Cable");
    EXPECT_EQ(trace.text(),
              "KivoConn_connect beg...\n"
              "No port selected, sleep 3000ms, and return!!!\n"
              "KivoConn_connect ERR_END (-51)\n");
    expectHostBuffersUnchanged(manuBuf, model1Buf, model2Buf);

    for (const char *port : {"", "co", "any", "none"}) {
        SCOPED_TRACE(port);
        clock.clearSleeps();
        EXPECT_EQ(connect("Bluetooth(Serial Port)", port, "9600"), HK_ERR_FAILED);
        EXPECT_EQ(sleeps(), (Sleeps{3000, 500, 1000}));
    }
    clock.clearSleeps();
    // A null port is handled like a text without COM, with the same three pauses, and null buffers
    // of length 0 are accepted.
    EXPECT_EQ(KivoConn_conn(conn, "Cable", nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, 0,
                            nullptr),
              HK_ERR_FAILED);
    EXPECT_EQ(sleeps(), (Sleeps{3000, 500, 1000}));
}

TEST_F(LinkTest, UnknownLinkTypeFailsAfterTheCleanupPauses) {
    // The type must match as a whole apart from case: a trailing blank, a shortened name or an
    // added digit makes it unknown. The port is a good one here, so the type alone causes the
    // refusal and the pause of 3000 does not occur.
    for (const char *type : {"USB", "", "Cable ", "Bluetooth", "IrDA2"}) {
        SCOPED_TRACE(type);
        clock.clearSleeps();
        trace.clear();
        EXPECT_EQ(connect(type, "COM1", "115200"), HK_ERR_BAD_LINK_TYPE);
        EXPECT_EQ(sleeps(), (Sleeps{500, 1000}));
        EXPECT_TRUE(trace.contains("KivoConn_connect ERR_END (-81)\n"));
        EXPECT_TRUE(transports.serial().empty());
        EXPECT_TRUE(transports.irda().empty());
        expectHostBuffersUnchanged(manuBuf, model1Buf, model2Buf);
    }
    // A null type gives the same result as an unknown one.
    EXPECT_EQ(KivoConn_conn(conn, nullptr, "COM1", "1", manuBuf, 80, model1Buf, 256, model2Buf,
                            256, nullptr),
              HK_ERR_BAD_LINK_TYPE);
}

TEST_F(LinkTest, TransportConnectFailureIsTheResult) {
    // The queued code is handed out by the simulator's next connect and must come back to the host
    // unchanged. The wait of 2000 after opening is absent from the sleeps because the opening
    // failed.
    sim.queueConnectResult(HK_ERR_NOT_CONNECTED);
    EXPECT_EQ(connect(), HK_ERR_NOT_CONNECTED);
    EXPECT_EQ(sleeps(), (Sleeps{500, 1000}));
    EXPECT_TRUE(trace.contains("Trace: VeloBase, "));
    EXPECT_TRUE(trace.contains("KivoConn_connect ERR_END (-7)\n"));
    // The transport is closed and destroyed; the record is not connected.
    EXPECT_EQ(sim.disconnectCount(), 1);
    EXPECT_EQ(sim.destroyCount(), 1);
    EXPECT_EQ(conn->sock, nullptr);
    EXPECT_EQ(KivoConn_getAt(conn), nullptr);
    expectHostBuffersUnchanged(manuBuf, model1Buf, model2Buf);
}

// A transport in front of the simulated phone that notes the pauses made
// so far when it is disconnected and destroyed.
struct WatchedSock {
    // The table handed to the connection. Slots the constructor does not fill stay null.
    Sock sock{};
    // Not owned by the wrapper. Calls are passed on with inner as their first argument, since its
    // functions expect their own Sock and not this one.
    Sock *inner = nullptr;
    const qt_test::VirtualClock *clock = nullptr;
    // Copies of the full sleep list at the moment of the call, so a test can tell which pauses
    // came earlier and which later.
    std::vector<uint32_t> atDisconnect, atDestroy;

    // Finds the wrapper again through obj, because the callbacks are plain functions that get
    // nothing but the Sock.
    static WatchedSock *of(Sock *s) { return static_cast<WatchedSock *>(s->obj); }
    static void destroy(Sock *s) {
        // The snapshot is taken before the call is passed on. The wrapper itself is not freed
        // here; it belongs to the test that declared it.
        of(s)->atDestroy = of(s)->clock->sleeps();
        of(s)->inner->destroy(of(s)->inner);
    }
    static int connect(Sock *s, int a, int b, int c) {
        return of(s)->inner->connect(of(s)->inner, a, b, c);
    }
    static int disconnect(Sock *s, int a, int b) {
        of(s)->atDisconnect = of(s)->clock->sleeps();
        return of(s)->inner->disconnect(of(s)->inner, a, b);
    }
    static int send(Sock *s, const void *buf, int len, int f) {
        return of(s)->inner->send(of(s)->inner, buf, len, f);
    }
    static int recv(Sock *s, void *buf, int max, int f) {
        return of(s)->inner->recv(of(s)->inner, buf, max, f);
    }
    static int getOpt(Sock *s, int level, int opt, int *v, int len) {
        return of(s)->inner->getsockopt(of(s)->inner, level, opt, v, len);
    }
    static int setOpt(Sock *s, int level, int opt, int *v, int len) {
        return of(s)->inner->setsockopt(of(s)->inner, level, opt, v, len);
    }
    WatchedSock(Sock *in, const qt_test::VirtualClock *c) : inner(in), clock(c) {
        // obj holds the address of this very object, so a WatchedSock must not be copied or moved
        // after construction: the callbacks of the copy would still reach the old one.
        sock.obj = this;
        sock.destroy = &destroy;
        sock.connect = &connect;
        sock.disconnect = &disconnect;
        sock.send = &send;
        sock.recv = &recv;
        sock.getsockopt = &getOpt;
        sock.setsockopt = &setOpt;
    }
};

TEST_F(LinkTest, CleanupClosesTheTransportBetweenItsTwoPauses) {
    WatchedSock watched(sim.sock(), &clock);
    // The seam now hands out the wrapper instead of the simulator's own Sock. The phone is silent,
    // so the link opens but the first check fails, and the cleanup has an open transport to close.
    transports.seam.setSerial(&watched.sock);
    sim.setSilent(true);
    ASSERT_EQ(connect(), HK_ERR_NO_ANSWER);
    const Sleeps all = sleeps();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(lastSleeps(2), (Sleeps{500, 1000}));
    // Disconnect and destroy come after the 500 ms pause, before the 1000 ms.
    const Sleeps before(all.begin(), all.end() - 1);
    EXPECT_EQ(watched.atDisconnect, before);
    EXPECT_EQ(watched.atDestroy, before);
    EXPECT_EQ(sim.disconnectCount(), 1);
    EXPECT_EQ(sim.destroyCount(), 1);
    EXPECT_EQ(conn->sock, nullptr);
}

TEST_F(LinkTest, IrdaConnectFailureHasNoFailureTrace) {
    sim.queueConnectResult(HK_ERR_NO_ANSWER);
    EXPECT_EQ(connect("IrDA", "none", "none"), HK_ERR_NO_ANSWER);
    // The 2000 is the pause before opening. The second one, which follows a successful opening,
    // does not occur because the connect was refused.
    EXPECT_EQ(sleeps(), (Sleeps{2000, 500, 1000}));
    EXPECT_FALSE(trace.contains("Trace: VeloBase"));
    EXPECT_EQ(sim.destroyCount(), 1);
}

TEST_F(LinkTest, TransportThatCannotBeMadeFails) {
    // Port numbers outside 1 to 255 make no serial transport.
    for (const char *port : {"COM0", "COM256", "COM"}) {
        SCOPED_TRACE(port);
        clock.clearSleeps();
        EXPECT_EQ(connect("Cable", port, "115200"), HK_ERR_FAILED);
        EXPECT_EQ(sleeps(), (Sleeps{500, 1000}));
        EXPECT_EQ(conn->sock, nullptr);
    }
    EXPECT_TRUE(transports.serial().empty());
}

TEST_F(LinkTest, SilentPhoneFailsTheFirstCheck) {
    sim.setSilent(true);
    EXPECT_EQ(connect(), HK_ERR_NO_ANSWER);
    const Sleeps s = sleeps();
    ASSERT_GE(s.size(), 3u);
    // The waits in the middle depend on the terminal's time-outs, so only the opening wait at the
    // front and the two cleanup pauses at the end are compared.
    EXPECT_EQ(s.front(), 2000u);
    EXPECT_EQ(lastSleeps(2), (Sleeps{500, 1000}));
    EXPECT_TRUE(trace.contains("KivoConn_isConn END (link disconnected)\n"));
    EXPECT_TRUE(trace.contains("Trace: VeloBase, "));
    EXPECT_TRUE(trace.contains("KivoConn_connect ERR_END (-8)\n"));
    // The failed check left the dead mark, and the cleanup of the connect does not take it away.
    EXPECT_EQ(KivoConn_alived(conn), 0);
    EXPECT_EQ(sim.destroyCount(), 1);
    // Nothing was asked beyond the link test.
    for (const auto &c : sim.commands()) EXPECT_EQ(c, "AT");
    expectHostBuffersUnchanged(manuBuf, model1Buf, model2Buf);
}

// ---- refusals against link faults ---------------------------------------

// Refuses the commands of one key (answering +CME ERROR) or closes the link
// when the command of that key arrives.
struct CommandFault {
    // The command without its AT, in the simulator's spelling: "E" stands for ATE1, and "+CNMI="
    // includes the equals sign.
    std::string key;
    bool closeLink = false;
    void install(PhoneSim &sim) {
        // The interceptor keeps a copy. The tests call install on a temporary that is gone at the
        // end of the statement, while the simulator goes on using the function through the
        // connect.
        CommandFault self = *this;
        sim.setInterceptor([self](PhoneSim &p, const AtCommand &c, Reply &r) {
            // Returning false leaves the command to the simulator's normal answer; true means r
            // holds the answer.
            if (c.key() != self.key) return false;
            if (self.closeLink) {
                p.closeLink();
                // Nothing is answered, as the link is already closed at this point.
                r = Reply::none();
            } else {
                r = Reply().cme(100);
            }
            return true;
        });
    }
};

TEST_F(LinkTest, RefusalsNeverFailAConnect) {
    // A +CME ERROR is an answer, so the link works and the connect goes on with what it has. The
    // "I" row changes nothing in the exchange, because ATI is sent only when both model queries
    // gave nothing.
    for (const char *key : {"E", "+CGMI", "+CGMM", "+GMM", "+CNMI=", "I"}) {
        SCOPED_TRACE(key);
        CommandFault{key}.install(sim);
        trace.clear();
        EXPECT_EQ(connect(), 0);
        EXPECT_TRUE(trace.contains("KivoConn_connect OK_END\n"));
        EXPECT_NE(conn->atTe, nullptr);
        KivoConn_disc(conn);
    }
}

TEST_F(LinkTest, LinkFaultsDuringIdentificationFailTheConnect) {
    // "I" is left out because these phones answer the model queries and ATI is then not sent; the
    // next test brings it about by refusing both.
    for (const char *key : {"E", "+CGMI", "+CGMM", "+GMM", "+CNMI="}) {
        SCOPED_TRACE(key);
        CommandFault{key, true}.install(sim);
        clock.clearSleeps();
        trace.clear();
        const int r = connect();
        // The kind of the code is tested and not its number, since it depends on where the
        // exchange breaks. The trace must still end with the same number that the host gets.
        EXPECT_TRUE(NetUtil_isFaultErr(r)) << r;
        EXPECT_EQ(lastSleeps(2), (Sleeps{500, 1000}));
        EXPECT_TRUE(trace.contains("Trace: VeloBase, "));
        EXPECT_TRUE(trace.contains("KivoConn_connect ERR_END (" + std::to_string(r) + ")\n"));
        EXPECT_FALSE(trace.contains("OK_END"));
        EXPECT_EQ(conn->sock, nullptr);
        EXPECT_EQ(conn->atTe, nullptr);
        expectHostBuffersUnchanged(manuBuf, model1Buf, model2Buf);
    }
}

TEST_F(LinkTest, AtiLinkFaultFailsTheConnect) {
    // Both model queries have to fail for ATI to be sent; with one model known the interceptor
    // would not be reached and the connect would succeed.
    sim.setReply("+CGMM", Reply().cme(4));
    sim.setReply("+GMM", Reply().error());
    CommandFault{"I", true}.install(sim);
    const int r = connect();
    EXPECT_TRUE(NetUtil_isFaultErr(r)) << r;
}

TEST_F(LinkTest, ManufacturerAskedTwiceOnARefusal) {
    int asked = 0;
    sim.setHandler("+CGMI", [&asked](PhoneSim &, const AtCommand &) {
        // The first query is refused and the second answered, so the name has to come from one
        // repetition.
        return ++asked == 1 ? Reply().cme(515) : Reply().line("Quintel").ok();
    });
    ASSERT_EQ(connect(), 0);
    EXPECT_EQ(asked, 2);
    EXPECT_STREQ(KivoConn_getManu(conn), "Quintel");
}

TEST_F(LinkTest, ManufacturerRefusedTwiceStaysEmpty) {
    sim.setReply("+CGMI", Reply().error());
    ASSERT_EQ(connect(), 0);
    // A second refusal ends the attempts. The connect succeeds with an empty name, and the empty
    // text is written to the host too, replacing its "UiManu".
    EXPECT_EQ(commandCount("AT+CGMI"), 2);
    EXPECT_STREQ(KivoConn_getManu(conn), "");
    EXPECT_STREQ(manuBuf, "");
    EXPECT_TRUE(trace.contains("(QT-100,QT-100)\n"));
}

TEST_F(LinkTest, SecondManufacturerQueryLinkFault) {
    int asked = 0;
    sim.setInterceptor([&asked](PhoneSim &p, const AtCommand &c, Reply &r) {
        if (c.key() != "+CGMI") return false;
        // The refusal of the first query is tolerated, the closed link at the second is not: the
        // repeated query has to look for faults as the first one does.
        if (++asked == 1) {
            r = Reply().cme(3);
        } else {
            p.closeLink();
            r = Reply::none();
        }
        return true;
    });
    const int r = connect();
    EXPECT_TRUE(NetUtil_isFaultErr(r)) << r;
    EXPECT_EQ(asked, 2);
}

// ---- identification rules -------------------------------------------------

TEST_F(LinkTest, ManufacturerNormalisation) {
    // An answer that contains "motorola" anywhere, in either case, is replaced as a whole by
    // "Motorola". "MOTO" is too short to match and stays, as do the other names.
    const struct {
        const char *answer;
        const char *manu;
    } cases[] = {
        {"MOTOROLA INC.", "Motorola"},
        {"\"Motorola CE, Copyright 2000\"", "Motorola"},
        {"motorola", "Motorola"},
        {"xMOTOROLAx", "Motorola"},
        {"Quintel", "Quintel"},
        {"MOTO", "MOTO"},
        {"SAMSUNG", "SAMSUNG"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        sim.state().manufacturer = c.answer;
        ASSERT_EQ(connect(), 0);
        EXPECT_STREQ(KivoConn_getManu(conn), c.manu);
        EXPECT_STREQ(manuBuf, c.manu);
        KivoConn_disc(conn);
    }
}

TEST_F(LinkTest, ModelTagStripping) {
    // Takes what stands between MODEL= and the next quote, and drops the rest: the first row keeps
    // V3 and loses the three bands. The tag is found in either case. The two answers are treated
    // separately, and one without a quote after the tag stays as it came.
    const struct {
        const char *cgmm;
        const char *gmm;
        const char *model1;
        const char *model2;
    } cases[] = {
        {"\"GSM900\",\"GSM1800\",\"GSM1900\",\"MODEL=V3\"", "QT", "V3", "QT"},
        {"+CGMM: \"GSM900\",\"model=E398\"", "\"MODEL=C650\"", "E398", "C650"},
        {"MODEL=V3", "MODEL=V3", "MODEL=V3", "MODEL=V3"},  // no quote after the tag
        {"\"MODEL=\"", "x", "", "x"},
        {"V3 \"MODEL=", "y", "V3 \"MODEL=", "y"},  // the quote is before the tag
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cgmm);
        sim.setReply("+CGMM", Reply().line(c.cgmm).ok());
        sim.setReply("+GMM", Reply().line(c.gmm).ok());
        ASSERT_EQ(connect(), 0);
        EXPECT_STREQ(KivoConn_getModel1(conn), c.model1);
        EXPECT_STREQ(KivoConn_getModel2(conn), c.model2);
        KivoConn_disc(conn);
    }
}

TEST_F(LinkTest, AtiAnswersWhenBothModelQueriesGiveNothing) {
    sim.setReply("+CGMM", Reply().cme(4));
    sim.setReply("+GMM", Reply().error());
    // The text contains the tag with its quotes on purpose of the check below: it would become Q9
    // if the stripping were applied to the ATI answer as well.
    sim.state().ati = "Quintel \"MODEL=Q9\" phone";
    ASSERT_EQ(connect(), 0);
    EXPECT_EQ(commandCount("ATI"), 1);
    // The ATI answer is not stripped.
    EXPECT_STREQ(KivoConn_getModel1(conn), "Quintel \"MODEL=Q9\" phone");
    EXPECT_STREQ(KivoConn_getModel2(conn), "");
    EXPECT_STREQ(model1Buf, "Quintel \"MODEL=Q9\" phone");
    EXPECT_STREQ(model2Buf, "");
}

TEST_F(LinkTest, AtiNotAskedWhenOneModelIsKnown) {
    sim.setReply("+CGMM", Reply().cme(4));
    // One empty model is enough to leave the first text empty, but not enough for ATI, and the
    // second text is not copied into its place.
    ASSERT_EQ(connect(), 0);
    EXPECT_EQ(commandCount("ATI"), 0);
    EXPECT_STREQ(KivoConn_getModel1(conn), "");
    EXPECT_STREQ(KivoConn_getModel2(conn), "QT-100");
}

TEST_F(LinkTest, LumoModelsBecomeLumo) {
    // The simulator gives this text to both queries. The word is found anywhere and in either
    // case, and then both fields are replaced by plain "LUMO", so "Veloran lumo 900" loses its
    // other words.
    for (const char *model : {"Veloran lumo 900", "LUMO", "xLuMoX"}) {
        SCOPED_TRACE(model);
        sim.state().model = model;
        ASSERT_EQ(connect(), 0);
        EXPECT_STREQ(KivoConn_getModel1(conn), "LUMO");
        EXPECT_STREQ(KivoConn_getModel2(conn), "LUMO");
        EXPECT_STREQ(model1Buf, "LUMO");
        EXPECT_STREQ(model2Buf, "LUMO");
        KivoConn_disc(conn);
    }
    // Only the first model text decides.
    sim.state().model = "QT-100";
    // The second text holds LUMO here just because the phone answered so; the first keeps its own
    // name.
    sim.setReply("+GMM", Reply().line("LUMO").ok());
    ASSERT_EQ(connect(), 0);
    EXPECT_STREQ(KivoConn_getModel1(conn), "QT-100");
    EXPECT_STREQ(KivoConn_getModel2(conn), "LUMO");
}

TEST_F(LinkTest, ThreeModelsKeepTheirIndications) {
    // The first three rows are found inside the answer without regard to case and get no +CNMI.
    // The last two are each one character short of a listed name and must still get it.
    const struct {
        const char *model;
        bool cnmi;
    } cases[] = {{"SGH-D500E", false}, {"sgh-p518", false}, {"Samsung SGH-P510", false},
                 {"SGH-D500", true},   {"SGH-P51", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.model);
        sim.state().model = c.model;
        sim.clearCommands();
        trace.clear();
        ASSERT_EQ(connect(), 0);
        EXPECT_EQ(commandCount("AT+CNMI=0,0,0,0,1"), c.cnmi ? 1 : 0);
        // The second link check goes together with +CNMI: where the command is left out, one AT
        // and one check remain.
        EXPECT_EQ(commandCount("AT"), c.cnmi ? 2 : 1);
        EXPECT_EQ(countOf(trace.text(), "KivoConn_isConn BEG...\n"), c.cnmi ? 2 : 1);
        KivoConn_disc(conn);
    }
}

// Answers plain "AT" with silence from the given check on (1 = the first).
void silenceChecksFrom(PhoneSim &sim, int from, int until = 1000) {
    // The count lives on the heap because the interceptor outlives this function and may be
    // copied; the copies then share one count.
    auto count = std::make_shared<int>(0);
    sim.setInterceptor([count, from, until](PhoneSim &, const AtCommand &c, Reply &r) {
        if (c.key() != "") return false;
        ++*count;
        // Silent from number from up to and including until. With 2 and 4 the tests number 2, 3
        // and 4 get no answer, while 1 and 5 do.
        if (*count < from || *count > until) return false;
        r = Reply::none();
        return true;
    });
}

TEST_F(LinkTest, TwoFailedChecksAfterIndicationsFail) {
    // The first check (after opening) passes; the link tests after +CNMI
    // (three tries each) get no answer.
    silenceChecksFrom(sim, 2);
    EXPECT_EQ(connect(), HK_ERR_NO_ANSWER);
    EXPECT_EQ(countOf(trace.text(), "KivoConn_isConn END (link disconnected)\n"), 2);
    // One AT for the check after opening, then two checks of three tries: seven in total. A third
    // check would make it ten.
    EXPECT_EQ(commandCount("AT"), 1 + 3 + 3);
    EXPECT_TRUE(trace.contains("KivoConn_connect ERR_END (-8)\n"));
    EXPECT_EQ(lastSleeps(2), (Sleeps{500, 1000}));
    expectHostBuffersUnchanged(manuBuf, model1Buf, model2Buf);
}

TEST_F(LinkTest, OneFailedCheckAfterIndicationsIsAskedAgain) {
    // The check after +CNMI fails once (three silent tries); the second
    // passes: the connect succeeds and the link counts as alive.
    silenceChecksFrom(sim, 2, 4);
    ASSERT_EQ(connect(), 0);
    // Three checks: the one after opening, the failed one and its repetition. The failed check
    // sets the dead mark, so the passing one has to clear it for KivoConn_alived to give 1.
    EXPECT_EQ(countOf(trace.text(), "KivoConn_isConn BEG...\n"), 3);
    EXPECT_EQ(commandCount("AT"), 1 + 3 + 1);
    EXPECT_EQ(KivoConn_alived(conn), 1);
}

TEST_F(LinkTest, NegativeCheckResultLetsTheConnectGoOn) {
    // A turn that the interface manager refuses is not a dead link.
    int held = ItfMng_reg(conn->itfMng, nullptr, nullptr,
                          [](void *) -> int { return -33; });
    ASSERT_GE(held, 0);
    ASSERT_EQ(ItfMng_exec(conn->itfMng, held), 0);
    EXPECT_EQ(connect(), 0);
    // Both checks of the connect meet the refusal. Two results of 0 would have failed the connect,
    // as in the test of two failed checks, but this negative one does not.
    EXPECT_EQ(countOf(trace.text(), "ItfMng_exec() fail (ret=-33)...\n"), 2);
    EXPECT_EQ(commandCount("AT"), 0);
}

// ---- the link check -------------------------------------------------------

TEST_F(LinkTest, FirstCheckAfterConnectDiscardsPendingInput) {
    // The phone answers the first link test twice. Without the discard the
    // second OK would end the next command early and every later answer
    // would land one command late (the model would read the manufacturer).
    int checks = 0;
    sim.setInterceptor([&checks](PhoneSim &, const AtCommand &c, Reply &r) {
        // The key is compared first, so the counter moves on plain AT alone and the double answer
        // goes to the first of them.
        if (c.key() != "" || ++checks != 1) return false;
        r = Reply().ok().ok();
        return true;
    });
    ASSERT_EQ(connect(), 0);
    EXPECT_STREQ(KivoConn_getManu(conn), "Quintel");
    EXPECT_STREQ(KivoConn_getModel1(conn), "QT-100");
    EXPECT_EQ(commandCount("AT+CGMI"), 1);
}

TEST_F(LinkTest, LaterChecksKeepPendingInput) {
    ASSERT_EQ(connect(), 0);
    clock.clearSleeps();
    sim.setInterceptor([](PhoneSim &, const AtCommand &c, Reply &r) {
        if (c.key() != "") return false;
        // The stray line follows the OK, so it is still unread when the check returns.
        r = Reply().ok().line("Stray");
        return true;
    });
    EXPECT_EQ(KivoConn_isConn(conn), 1);
    // The connect made two checks and this is the third. The discard belongs to the first check
    // after a connect, which the counter tells apart.
    EXPECT_EQ(conn->linkCheckCount, 3);
    // No discard: no silent receive time-out, and the stray line is still
    // there for the next reader.
    EXPECT_TRUE(sleeps().empty());
    // The interceptor is removed before reading, and the line read next was sent before that;
    // nothing new is requested.
    sim.setInterceptor(nullptr);
    char line[64];
    EXPECT_EQ(AtTe_recvFrmLineExt(conn->atTe, nullptr, line, sizeof line, nullptr), AT_LINE_DATA);
    EXPECT_STREQ(line, "Stray");
}

TEST_F(LinkTest, DeadLinkCheck) {
    ASSERT_EQ(connect(), 0);
    trace.clear();
    sim.setSilent(true);
    EXPECT_EQ(KivoConn_isConn(conn), 0);
    EXPECT_EQ(conn->dead, 1);
    EXPECT_EQ(KivoConn_alived(conn), 0);
    EXPECT_EQ(trace.text(),
              "KivoConn_isConn BEG...\n"
              "KivoConn_isConn END (link disconnected)\n");
    // Three tries of "AT".
    EXPECT_EQ(countOf(sim.received(), "AT\r"), 2 + 3);
}

TEST_F(LinkTest, ClosedLinkDuringTheDiscardIsAFault) {
    ASSERT_EQ(connect(), 0);
    conn->linkCheckCount = 0;  // as right after KivoConn_conn
    // With the echo off the answer is six bytes long: CR LF, O, K, CR LF. An echoed command would
    // use up part of the six, and the link would close before the OK was complete.
    sim.state().echo = false;
    int checks = 0;
    sim.setInterceptor([&checks](PhoneSim &p, const AtCommand &c, Reply &r) {
        if (c.key() != "") return false;
        r = Reply().ok();
        p.closeAfterBytes(6);  // "\r\nOK\r\n" and then the link is gone
        ++checks;
        return true;
    });
    trace.clear();
    const int r = KivoConn_isConn(conn);
    EXPECT_LT(r, 0);
    EXPECT_TRUE(NetUtil_isFaultErr(r)) << r;
    // A fault during the discard comes back as a negative code and leaves the dead mark alone,
    // whereas silence gives 0 and sets it. The caller can tell the two apart.
    EXPECT_EQ(conn->dead, 0);
    EXPECT_EQ(checks, 1);
    EXPECT_TRUE(trace.contains("KivoConn_isConn END (link disconnected)\n"));
}

TEST_F(LinkTest, ManagerFailureIsReturnedWithoutDead) {
    ASSERT_EQ(connect(), 0);
    // With no activate function the registration simply takes its turn; its deactivate then
    // refuses when the base asks for the link.
    int held = ItfMng_reg(conn->itfMng, nullptr, nullptr, [](void *) -> int { return HK_ERR_BUSY; });
    ASSERT_EQ(ItfMng_exec(conn->itfMng, held), 0);
    sim.clearCommands();
    trace.clear();
    EXPECT_EQ(KivoConn_isConn(conn), HK_ERR_BUSY);
    EXPECT_EQ(conn->dead, 0);
    EXPECT_TRUE(sim.commands().empty());
    EXPECT_EQ(trace.text(), "KivoConn_isConn BEG...\nItfMng_exec() fail (ret=-23)...\n");
}

TEST_F(LinkTest, MarkDeadUntilTheNextConnect) {
    ASSERT_EQ(connect(), 0);
    sim.clearCommands();
    KivoConn_markDead(conn);
    EXPECT_EQ(KivoConn_alived(conn), 0);
    EXPECT_EQ(KivoConn_alived(conn), 0);
    EXPECT_TRUE(sim.commands().empty());  // no traffic
    // Neither asking nor disconnecting clears the mark; the connect below does.
    KivoConn_disc(conn);
    EXPECT_EQ(KivoConn_alived(conn), 0);
    ASSERT_EQ(connect(), 0);
    EXPECT_EQ(KivoConn_alived(conn), 1);
}

// A plug-in service holding the link, and the OBEX-mode probe.
struct ObexPlugin : KivoConnProbe {
    // Both callbacks write here, so the order between the manager's call and the probe can be
    // compared.
    std::vector<std::string> log;
    int answer = 0;
    // A result of 0 or more counts as an alive link, a negative one as a dead link.
    int probe() override {
        log.push_back("probe");
        return answer;
    }
    // Static because the manager takes a plain function and an item pointer. The cast is right
    // only if the item was registered as a pointer to ObexPlugin, as the test below does.
    static int deactivate(void *self) {
        static_cast<ObexPlugin *>(self)->log.push_back("deactivate");
        return 0;
    }
};

TEST_F(LinkTest, ObexModeCheckDeactivatesTheServiceThenProbes) {
    ASSERT_EQ(connect(), 0);
    ObexPlugin plug;
    const int folder = ItfMng_reg(conn->itfMng, &plug, nullptr, &ObexPlugin::deactivate);
    ASSERT_EQ(ItfMng_exec(conn->itfMng, folder), 0);
    // With the flag set the check asks the probe instead of sending AT. The service must have
    // given up the link first, so the check takes its turn at the manager before it probes.
    conn->irttpUsed = 1;
    conn->obxProbe = &plug;
    EXPECT_EQ(KivoConn_isIrttpUsed(conn), 1);
    sim.clearCommands();
    trace.clear();

    EXPECT_EQ(KivoConn_isConn(conn), 1);
    EXPECT_EQ(plug.log, (std::vector<std::string>{"deactivate", "probe"}));
    EXPECT_TRUE(sim.commands().empty());
    EXPECT_EQ(trace.text(), "KivoConn_isConn BEG...\nKivoConn_isConn END (Obx link alived)\n");

    plug.answer = HK_ERR_TIMEOUT;
    trace.clear();
    EXPECT_EQ(KivoConn_isConn(conn), 0);
    EXPECT_EQ(conn->dead, 1);
    EXPECT_EQ(trace.text(),
              "KivoConn_isConn BEG...\nKivoConn_isConn END (Obx link disconnected)\n");
    // The base already holds the turn: no second deactivate.
    EXPECT_EQ(plug.log, (std::vector<std::string>{"deactivate", "probe", "probe"}));

    // Disconnect drops the reference without touching the object.
    KivoConn_disc(conn);
    EXPECT_EQ(conn->obxProbe, nullptr);
    EXPECT_EQ(plug.log.size(), 3u);
    conn->irttpUsed = 0;
}

TEST_F(LinkTest, ObexFlagWithoutProbeIsADeadLink) {
    ASSERT_EQ(connect(), 0);
    conn->irttpUsed = 1;
    conn->obxProbe = nullptr;
    // The flag without an object to ask gives a dead link rather than a call through null.
    EXPECT_EQ(KivoConn_isConn(conn), 0);
    EXPECT_EQ(conn->dead, 1);
    conn->irttpUsed = 0;
}

TEST_F(LinkTest, ConnectInObexModeRegistersNoRingHandler) {
    ObexPlugin plug;
    plug.answer = 1;
    // Set before the connect, and the connect must leave both fields as they are: the two entries
    // in the log show that its checks still found the probe.
    conn->irttpUsed = 1;
    conn->obxProbe = &plug;
    ASSERT_EQ(connect(), 0);
    for (int i = 0; i < AT_TE_MAX_HANDLERS; ++i) {
        const char *prefix = nullptr;
        ASSERT_EQ(AtTe_getCeEventHandle(conn->atTe, i, &prefix, nullptr, nullptr), 0);
        EXPECT_STRNE(prefix, "RING");
    }
    // Both checks of the connect went to the probe.
    EXPECT_EQ(plug.log.size(), 2u);
    conn->irttpUsed = 0;
    // plug ends with this function, while the record lives on in the fixture, so the pointer is
    // cleared first.
    conn->obxProbe = nullptr;
}

// ---- disconnect -------------------------------------------------------------

TEST_F(LinkTest, DisconnectClosesTheLinkAndKeepsTheTexts) {
    ASSERT_EQ(connect(), 0);
    // Marked by hand to show further down that a disconnect keeps the mark: KivoConn_alived is
    // still 0 after it.
    KivoConn_markDead(conn);
    trace.clear();
    EXPECT_EQ(KivoConn_disc(conn), 0);
    EXPECT_EQ(trace.text(), "KivoConn_disconnect BEG...\nKivoConn_disconnect END\n");
    EXPECT_EQ(conn->sock, nullptr);
    EXPECT_EQ(KivoConn_getAt(conn), nullptr);
    EXPECT_EQ(sim.disconnectCount(), 1);
    EXPECT_EQ(sim.destroyCount(), 1);
    EXPECT_EQ(conn->obxProbe, nullptr);
    EXPECT_EQ(conn->irttpUsed, 0);
    EXPECT_STREQ(KivoConn_getManu(conn), "Quintel");
    EXPECT_STREQ(KivoConn_getCommType(conn), "Cable");
    EXPECT_EQ(KivoConn_alived(conn), 0);
    // The null sock tells the second call that nothing is open. It still returns 0, and the
    // transport is not destroyed twice.
    EXPECT_EQ(KivoConn_disc(conn), 0);  // a second one has nothing to close
    EXPECT_EQ(sim.destroyCount(), 1);

    ASSERT_EQ(connect(), 0);  // the record connects again
    EXPECT_EQ(sim.connectCount(), 2);
}

TEST_F(LinkTest, ConnectOnAConnectedRecordClosesTheFirstLink) {
    ASSERT_EQ(connect(), 0);
    ASSERT_EQ(connect(), 0);
    // Two connects and one destroy: the first transport is closed before the second is opened, and
    // the second is still open here.
    EXPECT_EQ(sim.destroyCount(), 1);
    EXPECT_EQ(sim.connectCount(), 2);
    EXPECT_TRUE(trace.contains("KivoConn_disconnect END\n"));
}

// ---- bounded copies ---------------------------------------------------------

TEST_F(LinkTest, SmallHostBuffers) {
    sim.state().manufacturer = "Quintel";
    sim.state().model = "QT-100";
    char manu[4] = "abc";
    // m1 and m2 have no terminator, so reading them as ordinary strings would run past their ends.
    // A buffer of n bytes is read and written for n - 1 characters at most: 4 gives "Qui", 2 gives
    // "Q" and 1 leaves room for the terminator alone.
    char m1[1] = {'z'};
    char m2[2] = {'y', 'y'};
    ASSERT_EQ(KivoConn_conn(conn, "Cable", "COM1", "9600", manu, sizeof manu, m1, sizeof m1, m2,
                            sizeof m2, nullptr),
              0);
    EXPECT_STREQ(manu, "Qui");
    EXPECT_EQ(m1[0], '\0');
    EXPECT_STREQ(m2, "Q");
    // The host's display texts were read only inside the given lengths.
    EXPECT_STREQ(KivoConn_getUiManu(conn), "abc");
    EXPECT_STREQ(KivoConn_getUiModel1(conn), "");
    EXPECT_STREQ(KivoConn_getUiModel2(conn), "y");
    KivoConn_disc(conn);

    // Zero lengths and null buffers are left alone.
    char keep[8] = "keep";
    // A length of 0 means the buffer is neither read nor written: "keep" stays and the display
    // text is empty. A negative length is treated the same way.
    ASSERT_EQ(KivoConn_conn(conn, "Cable", "COM1", "9600", keep, 0, nullptr, 0, nullptr, -5,
                            nullptr),
              0);
    EXPECT_STREQ(keep, "keep");
    EXPECT_STREQ(KivoConn_getUiManu(conn), "");
}

TEST_F(LinkTest, LongTextsAreCutToTheFields) {
    // Host buffers larger than the fields, without a terminator.
    std::vector<char> ui1(400, 'u'), ui2(400, 'u'), ui3(400, 'u');
    sim.state().manufacturer = std::string(300, 'M');
    sim.state().model = std::string(1000, 'm');
    ASSERT_EQ(KivoConn_conn(conn, "Cable", "COM1", "9600", ui1.data(), 400, ui2.data(), 400,
                            ui3.data(), 400, nullptr),
              0);
    // The record's fields hold 80 bytes for the manufacturer and 256 for a model, one of them for
    // the terminator, which leaves 79 and 255 characters.
    EXPECT_EQ(std::string(KivoConn_getManu(conn)), std::string(79, 'M'));
    EXPECT_EQ(std::string(KivoConn_getModel1(conn)), std::string(255, 'm'));
    EXPECT_EQ(std::string(KivoConn_getModel2(conn)), std::string(255, 'm'));
    EXPECT_EQ(std::string(KivoConn_getUiManu(conn)), std::string(79, 'u'));
    EXPECT_EQ(std::string(KivoConn_getUiModel1(conn)), std::string(255, 'u'));
    // The host's buffers have 400 bytes but receive the text already cut to the field. After its
    // terminator nothing more is written, so byte 256 is still the host's own.
    EXPECT_EQ(std::string(ui1.data(), 80), std::string(79, 'M') + '\0');
    EXPECT_EQ(std::string(ui2.data(), 256), std::string(255, 'm') + '\0');
    EXPECT_EQ(ui2[256], 'u');

    std::string longType(100, 't');
    KivoConn_disc(conn);
    // The type is stored before it is judged: the connect fails, yet the record has the text, cut
    // to 63 characters and a terminator.
    EXPECT_EQ(connect(longType.c_str()), HK_ERR_BAD_LINK_TYPE);
    EXPECT_EQ(std::string(KivoConn_getCommType(conn)), std::string(63, 't'));
}

// ---- the base library's own transports ----------------------------------------

class HubkitTransportTest : public LinkTest {
protected:
    // No simulator: the transports reach for the system's devices.
    HubkitTransportTest() { transports.seam.setSerial(nullptr); }
};

TEST_F(HubkitTransportTest, SerialPortThatCannotBeOpened) {
    // The path does not exist, so the real serial transport fails on opening. The mapping is taken
    // back right after the connect because it outlives the record's transport.
    ASSERT_EQ(Dax232_mapPort(9, "/nonexistent/quintel-tty"), 0);
    const int r = connect("Cable", "COM9", "115200");
    Dax232_mapPort(9, nullptr);
    EXPECT_EQ(r, HK_ERR_LINK_CLOSED);
    EXPECT_EQ(sleeps(), (Sleeps{500, 1000}));
    EXPECT_TRUE(trace.contains("Trace: VeloBase, "));
    EXPECT_EQ(conn->sock, nullptr);
    expectHostBuffersUnchanged(manuBuf, model1Buf, model2Buf);
}

TEST_F(HubkitTransportTest, IrdaWithoutAnIrdaStack) {
#ifdef _WIN32
    GTEST_SKIP() << "the IrDA stack of this Windows decides";
#endif
    const int r = connect("IrDA", "none", "none");
    // Either code is accepted, since it depends on whether the system lacks the stack or merely
    // finds no device. The pause of 2000 comes before the opening and so appears in both cases.
    EXPECT_TRUE(r == HK_ERR_LINK_CLOSED || r == HK_ERR_NO_ANSWER) << r;
    EXPECT_EQ(sleeps().front(), 2000u);
    EXPECT_EQ(lastSleeps(2), (Sleeps{500, 1000}));
    EXPECT_FALSE(trace.contains("Trace: VeloBase"));
    EXPECT_EQ(conn->sock, nullptr);
}

// ---- the Bluetooth adapter library -------------------------------------------

PhoneSim *g_btSim = nullptr;
// Global, as is the pointer above, because the factory is called as a plain function without a
// context through which a fixture could be reached.
std::vector<std::pair<int, std::string>> g_btCalls;

Sock *fakeWidBtNew(int serviceType, const char *nameFilter) {
    // A null filter is written down as text, since a std::string cannot be built from null; a test
    // can then tell it from an empty filter.
    g_btCalls.emplace_back(serviceType, nameFilter ? nameFilter : "(null)");
    return g_btSim ? g_btSim->sock() : nullptr;
}

// The two registry keys are asked in this order. One of them is enough: the tests below put either
// one in place and the connect goes on to load the library.
const char kStackKey1[] =
    "System\\CurrentControlSet\\Services\\Class\\{95C7A0A0-3094-11D7-A202-00508B9D7D5A}";
const char kStackKey2[] =
    "System\\CurrentControlSet\\Control\\Class\\{95C7A0A0-3094-11D7-A202-00508B9D7D5A}";

class BluetoothTest : public LinkTest {
protected:
    BluetoothTest() {
        g_btSim = &sim;
        g_btCalls.clear();
    }
    // Runs before the base fixture and its simulator are destroyed, so the global does not keep
    // pointing at a simulator that is gone.
    ~BluetoothTest() override { g_btSim = nullptr; }
};

TEST_F(BluetoothTest, MissingStackShowsTheMessageOncePerProcess) {
    EXPECT_EQ(connect("Bluetooth(WIDCOMM)", "", ""), HK_ERR_FAILED);
    EXPECT_EQ(os.keysAsked, (std::vector<std::string>{kStackKey1, kStackKey2}));
    ASSERT_EQ(os.boxes.size(), 1u);
    EXPECT_EQ(os.boxes[0].first, "Bluetooth");
    EXPECT_EQ(os.boxes[0].second, "Please install Bluetooth dongle driver first!  ");
    EXPECT_TRUE(trace.contains("detected WIDCOMM not installed\n"));
    EXPECT_TRUE(trace.text().find("WidBtDll(") != std::string::npos);
    EXPECT_EQ(sleeps(), (Sleeps{500, 1000}));
    EXPECT_TRUE(os.loads.empty());
    expectHostBuffersUnchanged(manuBuf, model1Buf, model2Buf);

    // The second connect fails again and writes the trace line again, but the message box stays at
    // one. The other spelling shows that this type ignores case too.
    EXPECT_EQ(connect("bluetooth(widcomm)", "", ""), HK_ERR_FAILED);
    EXPECT_EQ(os.boxes.size(), 1u);
    EXPECT_EQ(countOf(trace.text(), "detected WIDCOMM not installed\n"), 2);
}

TEST_F(BluetoothTest, MissingLibraryFails) {
    // With a key present there is no message box. The library is asked for and cannot be loaded,
    // and that failure is not remembered, so the next connect asks for it once more.
    os.keys = {kStackKey2};
    EXPECT_EQ(connect("Bluetooth(WIDCOMM)", "", ""), HK_ERR_FAILED);
    EXPECT_EQ(os.loads, (std::vector<std::string>{"Bluvane.dll"}));
    EXPECT_TRUE(os.boxes.empty());
    EXPECT_EQ(sleeps(), (Sleeps{500, 1000}));
    // Tried again on the next connect.
    EXPECT_EQ(connect("Bluetooth(WIDCOMM)", "", ""), HK_ERR_FAILED);
    EXPECT_EQ(os.loads.size(), 2u);
}

TEST_F(BluetoothTest, LibraryWithoutFactoryIsFreed) {
    os.keys = {kStackKey1};
    os.libraryLoads = true;
    EXPECT_EQ(connect("Bluetooth(WIDCOMM)", "", ""), HK_ERR_FAILED);
    // The library loads but does not offer WidBt_new. It is freed at once and its handle
    // forgotten, so loads and frees go up together with each connect: 1 and 1, then 2 and 2.
    EXPECT_EQ(os.procs, (std::vector<std::string>{"WidBt_new"}));
    EXPECT_EQ(os.frees, 1);
    EXPECT_EQ(connect("Bluetooth(WIDCOMM)", "", ""), HK_ERR_FAILED);
    EXPECT_EQ(os.loads.size(), 2u);  // forgotten, so loaded again
    EXPECT_EQ(os.frees, 2);
}

TEST_F(BluetoothTest, BoundLibraryConnectsAndStaysLoaded) {
    os.keys = {kStackKey1};
    os.libraryLoads = true;
    os.entry = reinterpret_cast<void *>(&fakeWidBtNew);
    ASSERT_EQ(connect("Bluetooth(WIDCOMM)", "COM9", "9600"), 0);
    // The factory gets 1 and an empty filter, not null. COM9 and 9600 play no part for this type,
    // and no serial transport is requested.
    EXPECT_EQ(g_btCalls, (std::vector<std::pair<int, std::string>>{{1, ""}}));
    EXPECT_TRUE(sim.traceRx());
    EXPECT_TRUE(transports.serial().empty());
    EXPECT_EQ(sleeps(), (Sleeps{2000, 100}));
    EXPECT_STREQ(KivoConn_getCommType(conn), "Bluetooth(WIDCOMM)");
    KivoConn_disc(conn);

    ASSERT_EQ(connect("Bluetooth(WIDCOMM)", "", ""), 0);
    // The library stays bound across the disconnect: one load and no free after two connects. The
    // transport is made anew each time, hence two factory calls.
    EXPECT_EQ(os.loads.size(), 1u);
    EXPECT_EQ(os.frees, 0);
    EXPECT_EQ(g_btCalls.size(), 2u);
}

TEST_F(BluetoothTest, FactoryFailuresAndConnectFailures) {
    os.keys = {kStackKey1};
    os.libraryLoads = true;
    os.entry = reinterpret_cast<void *>(&fakeWidBtNew);
    // The library and its factory are found but the factory returns null, which must end like a
    // transport that could not be made, with nothing to close.
    g_btSim = nullptr;  // the factory gives no transport
    EXPECT_EQ(connect("Bluetooth(WIDCOMM)", "", ""), HK_ERR_FAILED);
    EXPECT_EQ(sleeps(), (Sleeps{500, 1000}));

    g_btSim = &sim;
    sim.queueConnectResult(HK_ERR_CONN_REFUSED);
    trace.clear();
    EXPECT_EQ(connect("Bluetooth(WIDCOMM)", "", ""), HK_ERR_CONN_REFUSED);
    EXPECT_TRUE(trace.contains("Trace: VeloBase, "));
    // Counts the second connect alone: the first had no transport. A refused connect still
    // destroys what the factory made.
    EXPECT_EQ(sim.destroyCount(), 1);
}

}  // namespace
}  // namespace link_test
