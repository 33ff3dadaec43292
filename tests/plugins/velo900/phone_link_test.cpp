// The switch of the one phone link between AT commands and OBEX, with the
// connection record's OBEX mark and link probe, on the virtual clock.
#include <algorithm>
#include <string>

#include "hubkit/hk_result.h"
#include "hubkit/at_info.h"
#include "hubkit/dax_sock.h"
#include "hubkit/obx_clt.h"
#include "hubkit/mem_buf.h"
#include "velo900_fixture.h"

namespace velo900_test {
namespace {

TEST_F(Velo900Test, StartsInAtModeWithItsOwnTinyTpLink) {
    EXPECT_EQ(link->getMode(), PHONE_LINK_AT);
    EXPECT_EQ(link->atLink()->getLinkType(), 2);
    EXPECT_EQ(link->obxLink()->getLinkType(), 3);
    EXPECT_EQ(link->atLink()->getSocket(), conn->sock);
    EXPECT_NE(link->obxLink()->getSocket(), conn->sock);
    EXPECT_EQ(seam.requests(DAX_KIND_TTP).size(), 1u);
    EXPECT_EQ(link->at(), KivoConn_getAt(conn));
    EXPECT_EQ(conn->irttpUsed, 0);
    EXPECT_EQ(link->getModelType(), PHONE_MODEL_ORDINARY);
    link->setModelType(PHONE_MODEL_420);
    EXPECT_EQ(link->getModelType(), PHONE_MODEL_420);
}

TEST_F(Velo900Test, ConstructionDrainsWhatThePhoneSentUnasked) {
    link.reset();
    phone.at().queueUnsolicited("+CREG: 1");
    link.reset(new PhoneLink(conn));
    EXPECT_EQ(phone.at().pendingBytes(), 0u);
}

TEST_F(Velo900Test, SwitchBackAndForthWithAnAtCommandBetweenTwoObexTransfers) {
    phone.obex().addFile("/a.txt", "first file");
    phone.obex().addFile("/b.txt", "second file");

    ASSERT_EQ(link->toObex(), 0);
    // The AT link's disconnect, then the first wait; the phone answers the
    // first OBEX link test.
    EXPECT_EQ(clock.sleeps(), (Sleeps{2000, 1000}));
    EXPECT_EQ(link->getMode(), PHONE_LINK_OBEX);
    EXPECT_FALSE(phone.at().connected());
    EXPECT_TRUE(phone.obexLink().connected());
    EXPECT_EQ(conn->irttpUsed, 1);
    EXPECT_EQ(conn->obxProbe, static_cast<KivoConnProbe *>(link->mcInfo()));
    EXPECT_EQ(ops(), (std::vector<std::string>{"CONNECT folder-browsing", "DISCONNECT"}));
    EXPECT_EQ(obexGet(*link, "a.txt"), "first file");

    clock.clearSleeps();
    ASSERT_EQ(link->toAt(), 0);
    // The OBEX link's disconnect, the first wait, the drain's silence.
    EXPECT_EQ(clock.sleeps(), (Sleeps{2000, 1000, 200}));
    EXPECT_EQ(link->getMode(), PHONE_LINK_AT);
    EXPECT_TRUE(phone.at().connected());
    EXPECT_FALSE(phone.obexLink().connected());
    EXPECT_EQ(conn->irttpUsed, 0);
    EXPECT_EQ(conn->obxProbe, nullptr);
    char manu[32];
    EXPECT_EQ(AtInfo_getManu(link->at(), manu, sizeof manu), 7);
    EXPECT_STREQ(manu, "Veloran");

    ASSERT_EQ(link->toObex(), 0);
    EXPECT_EQ(obexGet(*link, "b.txt"), "second file");
    EXPECT_EQ(link->getMode(), PHONE_LINK_OBEX);
}

TEST_F(Velo900Test, SwitchesToTheModeItIsInDoNothing) {
    EXPECT_EQ(link->toAt(), 0);
    EXPECT_TRUE(phone.at().commands().empty());
    EXPECT_TRUE(clock.sleeps().empty());
    ASSERT_EQ(link->toObex(), 0);
    const size_t opsBefore = ops().size();
    clock.clearSleeps();
    EXPECT_EQ(link->toObex(), 0);
    EXPECT_EQ(ops().size(), opsBefore);
    EXPECT_TRUE(clock.sleeps().empty());
}

TEST_F(Velo900Test, PhoneWithoutIrdaObex) {
    phone.setObexMissing(true);
    EXPECT_EQ(link->toObex(), HK_ERR_NOT_CONNECTED);
    Sleeps expected{2000};
    for (int i = 0; i < 11; ++i) expected.insert(expected.end(), {1000, 2000});
    EXPECT_EQ(clock.sleeps(), expected);
    EXPECT_EQ(link->getMode(), PHONE_LINK_SWITCHING);
    EXPECT_EQ(conn->irttpUsed, 0);
    EXPECT_EQ(KivoConn_isIrttpUsed(conn), 0);
    EXPECT_EQ(conn->obxProbe, nullptr);

    // From the failed switch both directions run all their steps.
    EXPECT_EQ(link->toAt(), 0);
    EXPECT_EQ(link->getMode(), PHONE_LINK_AT);
    EXPECT_TRUE(phone.at().connected());
}

TEST_F(Velo900Test, AtLinkThatNeverComesBack) {
    ASSERT_EQ(link->toObex(), 0);
    phone.at().setSilent(true);
    EXPECT_EQ(link->toAt(), HK_ERR_NO_ANSWER);
    EXPECT_EQ(link->getMode(), PHONE_LINK_SWITCHING);
    // A failed switch leaves the record's mark as it was.
    EXPECT_EQ(conn->irttpUsed, 1);
}

TEST_F(Velo900Test, ConnectionBaseProbesThroughObexWhileInObexMode) {
    ASSERT_EQ(link->toObex(), 0);
    ops().clear();
    EXPECT_EQ(KivoConn_isIrttpUsed(conn), 1);
    EXPECT_EQ(KivoConn_isConn(conn), 1);
    EXPECT_TRUE(trace.contains("KivoConn_isConn END (Obx link alived)\n"));
    EXPECT_EQ(ops(), (std::vector<std::string>{"CONNECT irmc", "DISCONNECT"}));
    EXPECT_TRUE(phone.at().commands().empty());

    ASSERT_EQ(link->toAt(), 0);
    EXPECT_EQ(KivoConn_isIrttpUsed(conn), 0);
    ops().clear();
    EXPECT_EQ(KivoConn_isConn(conn), 1);
    EXPECT_TRUE(ops().empty());
    EXPECT_EQ(phone.at().commands().back(), "AT");
}

TEST_F(Velo900Test, ProbeOfADeadObexLink) {
    ASSERT_EQ(link->toObex(), 0);
    phone.obexLink().setSilent(true);
    clock.clearSleeps();
    EXPECT_EQ(KivoConn_isConn(conn), 0);
    EXPECT_EQ(KivoConn_alived(conn), 0);
    EXPECT_TRUE(trace.contains("KivoConn_isConn END (Obx link disconnected)\n"));
    const Sleeps s = clock.sleeps();
    EXPECT_NE(std::find(s.begin(), s.end(), 1000u), s.end());
}

TEST_F(Velo900Test, ProbeWhoseFirstConnectFails) {
    ASSERT_EQ(link->toObex(), 0);
    int connects = 0;
    phone.obex().override = [&](const std::string &req, std::string &rsp) {
        if (static_cast<unsigned char>(req[0]) != 0x80 || ++connects > 1) return false;
        rsp = std::string("\xD3\x00\x03", 3);  // Service Unavailable
        return true;
    };
    clock.clearSleeps();
    EXPECT_EQ(link->mcInfo()->probe(), 0);
    EXPECT_EQ(clock.sleeps(), (Sleeps{1000}));
    EXPECT_EQ(connects, 2);
    EXPECT_EQ(ops().back(), "DISCONNECT");
}

TEST_F(Velo900Test, DestroyingTheLinkInObexModeClearsTheRecord) {
    ASSERT_EQ(link->toObex(), 0);
    ASSERT_EQ(conn->irttpUsed, 1);
    link.reset();
    EXPECT_EQ(conn->irttpUsed, 0);
    EXPECT_EQ(conn->obxProbe, nullptr);
    EXPECT_EQ(KivoConn_disc(conn), 0);
    EXPECT_EQ(conn->obxProbe, nullptr);
}

TEST_F(Velo900Test, ObexLinkTestRestoresTheReceiveTimeOut) {
    link->atLink()->disconnect();  // the phone has one link
    Sock *s = link->obxLink()->getSocket();
    ASSERT_EQ(s->connect(s, 0, 0, 0), 0);
    phone.obexLink().setRxTimeout(3000);
    int seen = -1;
    phone.obex().override = [&](const std::string &req, std::string &rsp) {
        if (static_cast<unsigned char>(req[0]) != 0x80) return false;
        seen = phone.obexLink().rxTimeout();
        rsp = std::string("\xC3\x00\x03", 3);  // Forbidden
        return true;
    };
    EXPECT_LT(link->obxLink()->testLink(1000, 7), 0);
    EXPECT_EQ(seen, 1000);
    EXPECT_EQ(phone.obexLink().rxTimeout(), 3000);
    EXPECT_EQ(DaxSock_getRxTimeout(s), 3000);

    phone.obex().override = nullptr;
    EXPECT_EQ(link->obxLink()->testLink(500, 1), 0);
    EXPECT_EQ(phone.obexLink().rxTimeout(), 3000);
    EXPECT_EQ(ops().back(), "DISCONNECT");
}

TEST_F(Velo900Test, AtLinkDrainPausesBetweenLinesUntilSilence) {
    phone.at().queueUnsolicited("+CREG: 1");
    phone.at().queueUnsolicited("+CREG: 2");
    link->atLink()->drain();
    EXPECT_EQ(clock.sleeps(), (Sleeps{10, 10, 200}));
    EXPECT_EQ(phone.at().rxTimeout(), 3000);
}

}  // namespace
}  // namespace velo900_test
