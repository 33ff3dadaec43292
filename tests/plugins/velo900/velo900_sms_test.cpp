// The family's SMS transport and its two SMS stores through their host
// tables against the simulated family phone: every activation switches the
// one phone link back to AT mode, the send in upper-case hexadecimal with
// its pause and its one retry, the fixed profile, the reception option that
// waits while the link is in OBEX mode, and the unsolicited codes that the
// phone sent while the link carried OBEX, picked up once it is back.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hubkit/at_te.h"
#include "kivo/itf_table.h"
#include "sms_fixture.h"
#include "velo900_fixture.h"
#include "velo900_sms.h"
#include "velo900_sms_xpt.h"

namespace velo900_test {
namespace {

using qt_test::HostFile;
using smssvc_test::HostText;
using smssvc_test::kInitPdu;
using smssvc_test::Listener;
using smssvc_test::outboxVmsg;

// A +CMT PDU line: the service centre +491710760000 in front, as phones
// send it, then a delivered message.
std::string deliverPduLine(const char *from, const char *text) {
    return "0791947101670000" + smssvc_test::deliverHex(from, text);
}

std::vector<std::string> indications(const Listener &l) {
    std::vector<std::string> out;
    for (const Listener::Indication &i : l.indications) out.push_back(i.mem + "," + i.index + "," + i.kind);
    return out;
}

class Velo900SmsTest : public Velo900SvcTest {
protected:
    void SetUp() override {
        Velo900SvcTest::SetUp();
        xptTe.reset(new Velo900SmsTe(link.get()));
        simTe.reset(new Velo900SmsTe(link.get()));
        meTe.reset(new Velo900SmsTe(link.get()));
        xpt.reset(new Velo900SmsXpt(conn->itfMng, link.get(), xptTe.get()));
        simStore.reset(new Velo900Sms(conn->itfMng, link.get(), simTe.get(), 1));
        meStore.reset(new Velo900Sms(conn->itfMng, link.get(), meTe.get(), 2));
        t = xpt->toItfTable();
        sm = simStore->toItfTable();
        me = meStore->toItfTable();
        t->setListener(t, &listener.table);
    }
    void TearDown() override {
        meStore.reset();
        simStore.reset();
        xpt.reset();
        meTe.reset();
        simTe.reset();
        xptTe.reset();
        Velo900SvcTest::TearDown();
    }
    int asyncRx(int on) { return t->setOpt(t, SMS_XPT_OPT_ASYNC_RX, &on, nullptr); }
    int send(const std::string &vmsg, HostText &ref) {
        HostFile f(vmsg);
        return t->sendByObj(t, f.file(), ref.sb);
    }
    // The prefixes registered for the transport (the connection base has
    // its own for RING).
    std::vector<std::string> handlerPrefixes(void *owner = nullptr) {
        if (!owner) owner = xpt.get();
        std::vector<std::string> out;
        for (int i = 0; i < AT_TE_MAX_HANDLERS; ++i) {
            const char *p = nullptr;
            void *ctx = nullptr;
            AtTe_getCeEventHandle(link->at(), i, &p, &ctx, nullptr);
            if (p && *p && ctx == owner) out.push_back(p);
        }
        return out;
    }
    // The switch back to AT mode as the phone sees it: the link test of
    // the AT link client.
    Cmds backToAt() const { return {"AT"}; }

    qt_sim::SmsPhone sms{phone.at()};
    std::unique_ptr<Velo900SmsTe> xptTe, simTe, meTe;
    std::unique_ptr<Velo900SmsXpt> xpt;
    std::unique_ptr<Velo900Sms> simStore, meStore;
    MsgItfTable *t = nullptr;
    PimItfTable *sm = nullptr;
    PimItfTable *me = nullptr;
    Listener listener;
};

// ---- activation ------------------------------------------------------------

TEST_F(Velo900SmsTest, TransportActivationInAtModeSetsUpTheMessageService) {
    HostText sca;
    ASSERT_EQ(t->getSvr(t, sca.sb), 0);
    EXPECT_EQ(sca.str(), "+491710760000");
    EXPECT_EQ(takeCommands(), kInitPdu + Cmds{"AT+CSCA?"});
    EXPECT_NE(trace.text().find("Trace: velo900_sms_xpt, 60\n"), std::string::npos);
}

TEST_F(Velo900SmsTest, EveryServiceAfterAFolderTransferSwitchesBackToAtFirst) {
    struct Case {
        const char *name;
        std::function<int()> use;
        Cmds after;  // the service's commands after its set-up
    };
    const std::vector<Case> cases = {
        {"transport getSvr",
         [this] {
             HostText sca;
             return t->getSvr(t, sca.sb);
         },
         kInitPdu + Cmds{"AT+CSCA?"}},
        {"SIM store getInfo",
         [this] {
             int cap = 0, used = 0, fr = 0;
             return sm->getInfo(sm, nullptr, &cap, &used, &fr, nullptr, nullptr, nullptr);
         },
         kInitPdu + Cmds{"AT+CPMS=\"SM\",\"SM\"", "AT+CPMS?"}},
        {"phone store getInfo",
         [this] {
             int cap = 0, used = 0, fr = 0;
             return me->getInfo(me, nullptr, &cap, &used, &fr, nullptr, nullptr, nullptr);
         },
         kInitPdu + Cmds{"AT+CPMS=\"ME\",\"ME\"", "AT+CPMS?"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        folderTransfer();
        EXPECT_FALSE(phone.at().connected());
        EXPECT_EQ(c.use(), 0);
        EXPECT_EQ(link->getMode(), PHONE_LINK_AT);
        EXPECT_FALSE(phone.obexLink().connected());
        // Nothing of the service reached the phone before the link test of
        // the switch back.
        EXPECT_EQ(takeCommands(), backToAt() + c.after);
    }
}

TEST_F(Velo900SmsTest, AFailingSwitchToAtIsTheOperationsResult) {
    folderTransfer();
    phone.at().setSilent(true);
    HostText sca;
    EXPECT_EQ(t->getSvr(t, sca.sb), HK_ERR_NO_ANSWER);
    int cap = 0, used = 0, fr = 0;
    EXPECT_EQ(sm->getInfo(sm, nullptr, &cap, &used, &fr, nullptr, nullptr, nullptr), HK_ERR_NO_ANSWER);
    for (const std::string &c : takeCommands()) EXPECT_EQ(c, "AT");
    EXPECT_FALSE(xpt->isActive());
    EXPECT_FALSE(simStore->isActive());
}

// ---- sending ----------------------------------------------------------------

TEST_F(Velo900SmsTest, SendGoesOutInUpperCaseHexAndPausesBeforeTheReference) {
    HostText first;
    ASSERT_EQ(t->getSvr(t, first.sb), 0);
    clock.clearSleeps();
    sms.nextRef = 0x2A;
    HostText ref;
    // "+49171..." and the text give the digits A to F in the TPDU.
    EXPECT_EQ(send(outboxVmsg("+491712345678", "Hi there, all ok?"), ref), 0x2A);
    EXPECT_EQ(ref.str(), "42");
    ASSERT_EQ(sms.submissions.size(), 1u);
    const std::string &data = sms.submissions[0].data;
    EXPECT_EQ(data.substr(0, 2), "00");
    EXPECT_NE(data.find_first_of("ABCDEF"), std::string::npos);
    EXPECT_EQ(data.find_first_of("abcdef"), std::string::npos);
    EXPECT_EQ(clock.sleeps(), Sleeps{VELO900_SMS_SEND_PAUSE_MS});
    EXPECT_NE(trace.text().find("Body:\nHi there, all ok?\n"), std::string::npos);
}

TEST_F(Velo900SmsTest, ReferenceZeroBecomes256AfterThePause) {
    sms.nextRef = 0;
    HostText ref;
    EXPECT_EQ(send(outboxVmsg("+4917012345", "x"), ref), 256);
    EXPECT_EQ(ref.str(), "256");
}

TEST_F(Velo900SmsTest, WriteIntoAStoreHasNoPause) {
    int cap = 0, used = 0, fr = 0;
    ASSERT_EQ(sm->getInfo(sm, nullptr, &cap, &used, &fr, nullptr, nullptr, nullptr), 0);
    clock.clearSleeps();
    HostFile f(outboxVmsg("+4917012345", "stored"));
    int index = -7;
    EXPECT_EQ(sm->insertById(sm, &index, f.file()), 0);
    EXPECT_EQ(index, 1);
    ASSERT_EQ(sms.submissions.size(), 1u);
    EXPECT_EQ(sms.submissions[0].command.substr(0, 8), "AT+CMGW=");
    EXPECT_TRUE(clock.sleeps().empty());
}

TEST_F(Velo900SmsTest, SendWhoseFirstAttemptTimesOutReturnsTheSecondsReference) {
    int cmgs = 0;
    phone.at().setInterceptor([&](qt_sim::PhoneSim &, const qt_sim::AtCommand &c, qt_sim::Reply &) {
        if (c.line.rfind("AT+CMGS=", 0) == 0) sms.sendSilent = ++cmgs == 1;
        return false;
    });
    sms.nextRef = 7;
    HostText ref;
    // The silent attempt used no reference on the phone.
    EXPECT_EQ(send(outboxVmsg("+4917012345", "again"), ref), 7);
    EXPECT_EQ(ref.str(), "7");
    EXPECT_EQ(cmgs, 2);
    ASSERT_EQ(sms.sentPdus.size(), 2u);
    EXPECT_EQ(sms.sentPdus[0], sms.sentPdus[1]);
    EXPECT_EQ(trace.text().find("Trace: velo900_sms_xpt, 162\n"), std::string::npos);
}

TEST_F(Velo900SmsTest, SendThatFailsTwiceReturnsTheSecondError) {
    int cmgs = 0;
    // A refusal first, then a phone that stays silent after the data.
    phone.at().setInterceptor([&](qt_sim::PhoneSim &, const qt_sim::AtCommand &c, qt_sim::Reply &) {
        if (c.line.rfind("AT+CMGS=", 0) == 0) {
            ++cmgs;
            sms.sendError = cmgs == 1 ? 500 : 0;
            sms.sendSilent = cmgs == 2;
        }
        return false;
    });
    HostText ref;
    EXPECT_EQ(send(outboxVmsg("+4917012345", "lost"), ref), HK_ERR_TIMEOUT);
    EXPECT_EQ(cmgs, 2);
    EXPECT_EQ(ref.str(), "");
    EXPECT_NE(trace.text().find("Trace: velo900_sms_xpt, 162\n"), std::string::npos);
}

TEST_F(Velo900SmsTest, SendFailuresBeforeThePhone) {
    HostText ref;
    EXPECT_EQ(send("BEGIN:VCARD\r\nEND:VCARD\r\n", ref), HK_ERR_MALFORMED);
    EXPECT_NE(trace.text().find("Trace: velo900_sms_xpt, 150\n"), std::string::npos);
    // 71 Cyrillic letters: one more than a UCS-2 message holds.
    std::string cyrillic71;
    for (int i = 0; i < 71; ++i) cyrillic71 += "\xD0\x96";
    EXPECT_EQ(send(outboxVmsg("+4917012345", cyrillic71.c_str()), ref), HK_ERR_BAD_ARG);
    EXPECT_NE(trace.text().find("Trace: velo900_sms_xpt, 155\n"), std::string::npos);
    EXPECT_TRUE(sms.submissions.empty());

    folderTransfer();
    phone.at().setSilent(true);
    EXPECT_EQ(send(outboxVmsg("+4917012345", "x"), ref), HK_ERR_NO_ANSWER);
    EXPECT_NE(trace.text().find("Trace: velo900_sms_xpt, 144\n"), std::string::npos);
}

TEST_F(Velo900SmsTest, SendRightAfterAFolderTransfer) {
    folderTransfer();
    HostText ref;
    EXPECT_EQ(send(outboxVmsg("+4917012345", "after OBEX"), ref), 1);
    const Cmds cmds = takeCommands();
    ASSERT_GE(cmds.size(), 5u);
    EXPECT_EQ(Cmds(cmds.begin(), cmds.begin() + 4), backToAt() + kInitPdu);
    EXPECT_EQ(cmds.back().substr(0, 8), "AT+CMGS=");
}

// ---- profile and options ------------------------------------------------------

TEST_F(Velo900SmsTest, ProfileIsFixedAndTouchesNoLink) {
    for (bool obex : {false, true}) {
        SCOPED_TRACE(obex ? "OBEX mode" : "AT mode");
        if (obex) folderTransfer();
        phone.at().clearCommands();
        HostFile f;
        EXPECT_EQ(t->getProf(t, f.file()), 0);
        EXPECT_EQ(f.text(), "[Base]\r\nOpSupp=sendByObj,sendById,setSvr,getSvr,newMsgById\r\n");
        EXPECT_TRUE(phone.at().commands().empty());
        EXPECT_EQ(link->getMode(), obex ? PHONE_LINK_OBEX : PHONE_LINK_AT);
    }
}

TEST_F(Velo900SmsTest, ReceptionOnRegistersTheColonPrefixesAndOffRemovesThem) {
    EXPECT_EQ(asyncRx(1), 0);
    EXPECT_EQ(takeCommands(), (kInitPdu + Cmds{"AT+CNMI=?", "AT+CNMI=2,1,0,2,1"}));
    EXPECT_EQ(handlerPrefixes(), (std::vector<std::string>{"+CMTI:", "+CMT:", "+CDSI:", "+CDS:"}));
    EXPECT_NE(trace.text().find("\n  smsXpt::setOpt \n"), std::string::npos);
    EXPECT_NE(trace.text().find("Trace: velo900_sms_xpt, 72\n"), std::string::npos);
    EXPECT_EQ(asyncRx(0), 0);
    EXPECT_EQ(takeCommands(), (Cmds{"AT+CNMI=?", "AT+CNMI=0,0,0,0,0"}));
    EXPECT_TRUE(handlerPrefixes().empty());
}

TEST_F(Velo900SmsTest, DestroyingTheTransportRemovesItsHandlers) {
    ASSERT_EQ(asyncRx(1), 0);
    void *owner = xpt.get();
    ASSERT_EQ(handlerPrefixes(owner).size(), 4u);
    xpt.reset();
    EXPECT_TRUE(handlerPrefixes(owner).empty());
}

TEST_F(Velo900SmsTest, OptionsWhileInObexModeDoNothing) {
    folderTransfer();
    for (int opt : {static_cast<int>(SMS_XPT_OPT_ASYNC_RX), 50}) {
        int on = 1;
        EXPECT_EQ(t->setOpt(t, opt, &on, nullptr), 0);
    }
    EXPECT_TRUE(phone.at().commands().empty());
    EXPECT_EQ(link->getMode(), PHONE_LINK_OBEX);
    EXPECT_TRUE(handlerPrefixes().empty());
    // The next SMS operation switches the link back first.
    HostText sca;
    EXPECT_EQ(t->getSvr(t, sca.sb), 0);
    EXPECT_EQ(takeCommands(), backToAt() + kInitPdu + Cmds{"AT+CSCA?"});
}

TEST_F(Velo900SmsTest, OptionsInAtMode) {
    int on = 1;
    EXPECT_EQ(t->setOpt(t, 50, &on, nullptr), HK_ERR_UNKNOWN_OPTION);
    EXPECT_TRUE(phone.at().commands().empty());
    // Switching reception on takes the link turn back from the OBEX user.
    folderTransfer();
    HostText sca;
    ASSERT_EQ(t->getSvr(t, sca.sb), 0);
    phone.at().clearCommands();
    EXPECT_EQ(asyncRx(1), 0);
    EXPECT_EQ(takeCommands(), (Cmds{"AT+CNMI=?", "AT+CNMI=2,1,0,2,1"}));
}

// ---- messages that arrive while the link carries OBEX ---------------------------

TEST_F(Velo900SmsTest, CodesSentWhileInObexModeArePickedUpOnTheWayBack) {
    ASSERT_EQ(asyncRx(1), 0);
    folderTransfer();
    // The phone keeps what arrives while its one link carries OBEX.
    phone.at().queueUnsolicited("+CMTI: \"SM\",3");
    phone.at().queueUnsolicited("+CMT: ,24");
    phone.at().queueRaw(deliverPduLine("+4917099", "while away") + "\r\n");
    phone.at().queueUnsolicited("+CDSI: \"ME\",4");
    ASSERT_EQ(obexUser->transfer("a.txt"), "a file");
    EXPECT_TRUE(listener.indications.empty());
    EXPECT_TRUE(listener.messages.empty());

    // The next SMS operation brings the link back and the codes with it.
    int cap = 0, used = 0, fr = 0;
    EXPECT_EQ(sm->getInfo(sm, nullptr, &cap, &used, &fr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(indications(listener), (std::vector<std::string>{"SM,3,Deliver", "ME,4,StatusReport"}));
    ASSERT_EQ(listener.messages.size(), 1u);
    EXPECT_NE(listener.messages[0].find("while away"), std::string::npos);
    EXPECT_NE(listener.messages[0].find("+4917099"), std::string::npos);
    EXPECT_EQ(phone.at().pendingBytes(), 0u);
    // Reception stays on for what arrives next.
    phone.at().queueUnsolicited("+CMTI: \"SM\",5");
    EXPECT_EQ(sm->getInfo(sm, nullptr, &cap, &used, &fr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(indications(listener).back(), "SM,5,Deliver");
}

}  // namespace
}  // namespace velo900_test
