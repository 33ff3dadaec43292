// The SMS transport through its host table against the phone simulator:
// the table, the link turn, sending by vMessage and from storage, the
// service centre, the profile, switching reception on and off, and the
// unsolicited new-message codes handed to the host's listener from inside
// other operations' reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hubkit/at_lex.h"
#include "hubkit/hk_result.h"
#include "hubkit/vmsg.h"
#include "other/oth_sms_xpt_3.h"
#include "sms_fixture.h"

namespace {

using namespace smssvc_test;
using qt_sim::AtCommand;
using qt_sim::PhoneSim;
using qt_sim::Reply;
using qt_test::HostFile;

const char kSrc[] = "Trace: other/oth_sms_xpt_3.cpp, ";

class SmsXptTest : public SmsSvcFixture {
protected:
    void SetUp() override {
        SmsSvcFixture::SetUp();
        xpt = new OthSmsXpt3(mng, at);
        t = xpt->toItfTable();
    }
    void TearDown() override {
        delete xpt;
        SmsSvcFixture::TearDown();
    }
    // Takes the link turn once (the set-up commands) and forgets the commands.
    void turn() {
        HostText out;
        ASSERT_EQ(t->getSvr(t, out.sb), 0);
        sim.clearCommands();
    }
    int asyncRx(int on) { return t->setOpt(t, SMS_XPT_OPT_ASYNC_RX, &on, nullptr); }
    std::string profile() {
        HostFile f;
        EXPECT_EQ(t->getProf(t, f.file()), 0);
        return f.text();
    }
    std::vector<std::string> handlerPrefixes() {
        std::vector<std::string> out;
        for (int i = 0; i < AT_TE_MAX_HANDLERS; ++i) {
            const char *p = nullptr;
            void *ctx = nullptr;
            AtTeEventHandler h = nullptr;
            AtTe_getCeEventHandle(at, i, &p, &ctx, &h);
            if (p && *p) {
                out.push_back(p);
                EXPECT_EQ(ctx, static_cast<void *>(xpt));
                EXPECT_NE(h, nullptr);
            }
        }
        return out;
    }
    // The handler registered for prefix, called directly.
    int callHandler(const char *prefix, const char *line) {
        for (int i = 0; i < AT_TE_MAX_HANDLERS; ++i) {
            const char *p = nullptr;
            void *ctx = nullptr;
            AtTeEventHandler h = nullptr;
            AtTe_getCeEventHandle(at, i, &p, &ctx, &h);
            if (p && std::string(p) == prefix && h) return h(ctx, line);
        }
        ADD_FAILURE() << "no handler for " << prefix;
        return 0;
    }

    OthSmsXpt3 *xpt = nullptr;
    MsgItfTable *t = nullptr;
    Listener listener;
};

// ---- the table ------------------------------------------------------------------

TEST_F(SmsXptTest, TableTagSlotsAndListenerWord) {
    EXPECT_EQ(ItfTable_tag(t), ITF_TAG_MSG);
    EXPECT_EQ(t->self, static_cast<void *>(static_cast<AbsMsg *>(xpt)));
    for (void *w : {reinterpret_cast<void *>(t->release), reinterpret_cast<void *>(t->sendByObj),
                    reinterpret_cast<void *>(t->sendById), reinterpret_cast<void *>(t->setSvr),
                    reinterpret_cast<void *>(t->getSvr), reinterpret_cast<void *>(t->getProf),
                    reinterpret_cast<void *>(t->setListener), reinterpret_cast<void *>(t->setOpt)})
        EXPECT_NE(w, nullptr);
    EXPECT_EQ(t->null8, nullptr);
    EXPECT_EQ(t->op9(t, nullptr, nullptr, nullptr), HK_ERR_NOT_SUPPORTED);
    // The listener word right after the table.
    MsgItfTable before = *t;
    int rc = t->setListener(t, &listener.table);
    EXPECT_EQ(rc, static_cast<int>(reinterpret_cast<intptr_t>(&listener.table)));
    EXPECT_EQ(reinterpret_cast<SmsRxListener *const *>(t + 1)[0], &listener.table);
    EXPECT_EQ(std::memcmp(&before, t, sizeof before), 0);
    EXPECT_TRUE(cmds().empty());  // none of this touches the link
}

TEST_F(SmsXptTest, OtherOptionsAreRefusedWithoutTheLink) {
    int on = 1;
    EXPECT_EQ(t->setOpt(t, 20001, &on, nullptr), HK_ERR_UNKNOWN_OPTION);
    EXPECT_EQ(t->setOpt(t, 50, &on, nullptr), HK_ERR_UNKNOWN_OPTION);
    EXPECT_TRUE(cmds().empty());
}

// ---- the link turn ----------------------------------------------------------------

TEST_F(SmsXptTest, FirstOperationSetsUpTheMessageServiceOnce) {
    HostText sca;
    EXPECT_EQ(t->getSvr(t, sca.sb), 0);
    EXPECT_EQ(sca.str(), "+491710760000");
    Cmds expect = kInitPdu;
    expect.push_back("AT+CSCA?");
    EXPECT_EQ(cmds(), expect);
    EXPECT_TRUE(xpt->isActive());
    sim.clearCommands();
    EXPECT_EQ(t->setSvr(t, "0171"), 0);
    EXPECT_EQ(cmds(), (Cmds{"AT+CSCA=\"0171\",129"}));
    EXPECT_EQ(phone.sca, "0171");
}

TEST_F(SmsXptTest, AnotherUserInBetweenDeactivatesAndTheNextOperationSetsUpAgain) {
    turn();
    ASSERT_EQ(other->exec(), 0);
    EXPECT_FALSE(xpt->isActive());
    EXPECT_TRUE(cmds().empty());
    HostText sca;
    EXPECT_EQ(t->getSvr(t, sca.sb), 0);
    EXPECT_EQ(other->deactivations, 1);
    Cmds expect = kInitPdu;
    expect.push_back("AT+CSCA?");
    EXPECT_EQ(cmds(), expect);
}

TEST_F(SmsXptTest, FailedTurnEndsEveryOperationBeforeItsCommand) {
    silentAt("+CSMS=");
    qt_test::TraceCapture trace;
    HostText out;
    HostFile vmsg(outboxVmsg("123", "x"));
    HostFile prof;
    int on = 1;
    EXPECT_EQ(t->sendByObj(t, vmsg.file(), out.sb), HK_ERR_TIMEOUT);
    EXPECT_TRUE(trace.contains(std::string(kSrc) + "65\n"));
    EXPECT_EQ(t->sendById(t, "SM", "1", out.sb), HK_ERR_TIMEOUT);
    EXPECT_TRUE(trace.contains(std::string(kSrc) + "105\n"));
    EXPECT_EQ(t->getProf(t, prof.file()), HK_ERR_TIMEOUT);
    EXPECT_TRUE(trace.contains(std::string(kSrc) + "154\n"));
    EXPECT_EQ(t->setSvr(t, "1"), HK_ERR_TIMEOUT);
    EXPECT_EQ(t->getSvr(t, out.sb), HK_ERR_TIMEOUT);
    EXPECT_EQ(asyncRx(on), HK_ERR_TIMEOUT);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(prof.text(), "");
    for (const std::string &c : cmds()) EXPECT_EQ(c, "AT+CSMS=0");
}

TEST_F(SmsXptTest, SharedTerminalObjectIsNotDeleted) {
    SmsTe3 te(at);
    {
        OthSmsXpt3 shared(mng, at, &te);
        EXPECT_EQ(shared.smsTe(), &te);
        MsgItfTable *st = shared.toItfTable();
        EXPECT_EQ(st->setSvr(st, "+49"), 0);
    }
    EXPECT_EQ(te.init(), 0);  // still alive
}

// ---- sending --------------------------------------------------------------------------

TEST_F(SmsXptTest, SendByObjSendsTheSubmitAndAppendsTheReference) {
    turn();
    phone.nextRef = 42;
    HostFile vmsg(outboxVmsg("+4917012345", "Hello"));
    HostText ref;
    StrBuf_appendChars(ref.sb, "ref=");
    EXPECT_EQ(t->sendByObj(t, vmsg.file(), ref.sb), 42);
    EXPECT_EQ(ref.str(), "ref=42");
    SmsRecord expect = smsRecord("+4917012345", "Hello");
    std::string tpdu = tpduHex(SMS_SUBMIT, expect);
    ASSERT_EQ(phone.sentPdus.size(), 1u);
    EXPECT_EQ(phone.sentPdus[0], tpdu);
    ASSERT_EQ(phone.submissions.size(), 1u);
    EXPECT_EQ(phone.submissions[0].command, "AT+CMGS=" + std::to_string(tpdu.size() / 2));
    EXPECT_EQ(phone.submissions[0].data, "00" + tpdu);  // no service-centre number
}

TEST_F(SmsXptTest, SendByObjReadsTheObjectFromItsStart) {
    turn();
    HostFile vmsg;
    std::string obj = outboxVmsg("555", "from the start");
    vmsg.file()->write(vmsg.file(), obj.data(), static_cast<int>(obj.size()));  // position at the end
    HostText ref;
    EXPECT_EQ(t->sendByObj(t, vmsg.file(), ref.sb), 1);
    ASSERT_EQ(phone.sentPdus.size(), 1u);
    EXPECT_EQ(phone.sentPdus[0], tpduHex(SMS_SUBMIT, smsRecord("555", "from the start")));
}

TEST_F(SmsXptTest, SendByObjFailures) {
    // 71 Cyrillic letters: 142 bytes of UTF-8, 142 octets of UCS-2.
    std::string cyrillic71;
    for (int i = 0; i < 71; ++i) cyrillic71 += "\xD0\xB6";
    struct Case {
        const char *name;
        std::string vmsg;
        std::function<void(qt_sim::SmsPhone &)> setUp;
        int rc;
        const char *line;  // trace line
        bool sent;         // a +CMGS went out
    } cases[] = {
        {"not a vMessage", "BEGIN:VCARD\r\nEND:VCARD\r\n", nullptr, VMSG_ERR_FORMAT, "71", false},
        {"text does not fit a PDU", outboxVmsg("1", cyrillic71.c_str()), nullptr, HK_ERR_BAD_ARG, "76", false},
        {"no service centre", outboxVmsg("1", "x"), [](qt_sim::SmsPhone &p) { p.sca = ""; }, HK_ERR_NO_SCA, "82", true},
        {"refused", outboxVmsg("1", "x"), [](qt_sim::SmsPhone &p) { p.sendError = 500; }, HK_ERR_REFUSED, "82", true},
        {"link dead after the prompt", outboxVmsg("1", "x"), [](qt_sim::SmsPhone &p) { p.sendSilent = true; },
         HK_ERR_TIMEOUT, "82", true},
    };
    for (const Case &c : cases) {
        SmsXptTest::TearDown();
        SmsXptTest::SetUp();
        turn();
        phone.sca = "+491710760000";
        phone.sendError = 0;
        phone.sendSilent = false;
        phone.submissions.clear();
        phone.sentPdus.clear();
        if (c.setUp) c.setUp(phone);
        qt_test::TraceCapture trace;
        HostFile vmsg(c.vmsg);
        HostText ref;
        EXPECT_EQ(t->sendByObj(t, vmsg.file(), ref.sb), c.rc) << c.name;
        EXPECT_TRUE(trace.contains(std::string(kSrc) + c.line + "\n")) << c.name << trace.text();
        EXPECT_EQ(ref.str(), "") << c.name;
        EXPECT_EQ(!phone.submissions.empty(), c.sent) << c.name;
        // The phone took the message only where it fell silent afterwards.
        EXPECT_EQ(phone.sentPdus.size(), c.rc == HK_ERR_TIMEOUT ? 1u : 0u) << c.name;
    }
}

TEST_F(SmsXptTest, SendByIdSelectsTheStorageAndSendsTheStoredMessage) {
    qt_sim::SmsMessage m;
    m.stat = 2;
    m.pdu = "00" + tpduHex(SMS_SUBMIT, smsRecord("123", "stored"));
    phone.put("ME", 7, m);
    turn();
    HostText ref;
    EXPECT_EQ(t->sendById(t, "ME", "7", ref.sb), 0);
    EXPECT_EQ(cmds(), (Cmds{"AT+CPMS=\"ME\",\"ME\"", "AT+CMSS=7"}));
    EXPECT_EQ(ref.str(), "0");
    EXPECT_EQ(phone.sentStored, (std::vector<int>{7}));
}

TEST_F(SmsXptTest, SendByIdRefusals) {
    turn();
    qt_test::TraceCapture trace;
    HostText ref;
    for (const char *mem : {"BM", "", "SMS", "CUR"}) EXPECT_EQ(t->sendById(t, mem, "1", ref.sb), HK_ERR_BAD_ARG) << mem;
    EXPECT_EQ(t->sendById(t, "SM", "x", ref.sb), HK_ERR_BAD_ARG);
    EXPECT_EQ(t->sendById(t, nullptr, "1", ref.sb), HK_ERR_BAD_ARG);
    EXPECT_TRUE(cmds().empty());
    // The phone has no message there: its refusal.
    EXPECT_EQ(t->sendById(t, "sm", "3", ref.sb), HK_ERR_REFUSED);
    EXPECT_EQ(cmds(), (Cmds{"AT+CPMS=\"SM\",\"SM\"", "AT+CMSS=3"}));
    EXPECT_EQ(ref.str(), "");
    EXPECT_TRUE(trace.contains(std::string(kSrc) + "105\n"));
    // No service centre.
    qt_sim::SmsMessage m;
    m.pdu = "00" + tpduHex(SMS_SUBMIT, smsRecord("123", "stored"));
    phone.put("SM", 3, m);
    phone.sca = "";
    EXPECT_EQ(t->sendById(t, "SM", "3", ref.sb), HK_ERR_REFUSED);
}

TEST_F(SmsXptTest, ServiceCentreNumberFaultsAndRefusals) {
    turn();
    HostText sca;
    EXPECT_EQ(t->setSvr(t, std::string(33, '1').c_str()), HK_ERR_BAD_ARG);
    EXPECT_TRUE(cmds().empty());
    EXPECT_EQ(t->setSvr(t, "+4917"), 0);
    EXPECT_EQ(cmds(), (Cmds{"AT+CSCA=\"+4917\",145"}));
    sim.setReply("+CSCA?", Reply().line("+CSCA: ,145").ok());
    EXPECT_EQ(t->getSvr(t, sca.sb), HK_ERR_MALFORMED);
    sim.setReply("+CSCA?", Reply().cms(500));
    EXPECT_EQ(t->getSvr(t, sca.sb), HK_ERR_REFUSED);
    silentAt("+CSCA?");
    EXPECT_EQ(t->getSvr(t, sca.sb), HK_ERR_TIMEOUT);
    EXPECT_EQ(sca.str(), "");
}

// ---- profile ----------------------------------------------------------------------------

TEST_F(SmsXptTest, ProfileFollowsTheNewMessageSupport) {
    const std::string plain = "[Base]\r\nOpSupp=sendByObj,sendById,setSvr,getSvr\r\n";
    struct Case {
        const char *support;  // null: +CNMI=? refused
        std::string text;
    } cases[] = {
        {"(0-2),(0-3),(0,2),(0-2),(0,1)", "[Base]\r\nOpSupp=sendByObj,sendById,setSvr,getSvr,newMsgById\r\n"},
        {"(1),(0,2),(0),(0),(0)", "[Base]\r\nOpSupp=sendByObj,sendById,setSvr,getSvr,newMsgByObj\r\n"},
        {"(3),(1),(0),(0),(0)", "[Base]\r\nOpSupp=sendByObj,sendById,setSvr,getSvr,newMsgById\r\n"},
        {"(0),(0,2),(0),(0),(0)", plain},
        {"(2),(0,3),(0),(0),(0)", plain},
        {"(0-2),(0-3),(0,2),(0-2)", plain},
        {"(0-2) (0-3),(0,2),(0-2),(0,1)", plain},
        {"(0-2),0-3,(0,2),(0-2),(0,1)", plain},
        {nullptr, plain},
    };
    turn();
    for (const Case &c : cases) {
        if (c.support)
            sim.state().cnmiSupport = c.support;
        else
            sim.setReply("+CNMI=?", Reply().error());
        sim.clearCommands();
        EXPECT_EQ(profile(), c.text) << (c.support ? c.support : "refused");
        EXPECT_EQ(cmds(), (Cmds{"AT+CNMI=?"}));
    }
}

// ---- switching reception on and off --------------------------------------------------

TEST_F(SmsXptTest, SwitchingOnChoosesTheSettingsAndRegistersTheHandlersInOrder) {
    turn();
    EXPECT_EQ(asyncRx(1), 0);
    EXPECT_EQ(cmds(), (Cmds{"AT+CNMI=?", "AT+CNMI=2,1,0,2,1"}));
    EXPECT_EQ(sim.state().cnmi, "2,1,0,2,1");
    EXPECT_EQ(handlerPrefixes(), (std::vector<std::string>{"+CMTI", "+CMT", "+CDSI", "+CDS"}));
    sim.clearCommands();
    EXPECT_EQ(asyncRx(0), 0);
    EXPECT_EQ(cmds(), (Cmds{"AT+CNMI=?", "AT+CNMI=0,0,0,0,0"}));
    EXPECT_TRUE(handlerPrefixes().empty());
}

TEST_F(SmsXptTest, SettingsForTheOfferedValues) {
    struct Case {
        const char *support;
        int on;
        int rc;
        const char *command;  // null: none sent
        const char *trace;
    } cases[] = {
        {"(1),(0,2),(0),(0),(0)", 1, 0, "AT+CNMI=1,2,0,0,0", nullptr},
        {"(3),(2),(0-3),(1),(0)", 1, 0, "AT+CNMI=3,2,0,1,0", nullptr},
        {"(0),(0,2),(0),(0),(0)", 1, HK_ERR_DEVICE_UNSUPPORTED, nullptr, "SmsAsyncRx: no MODE supp\n"},
        {"(1,2),(0,3),(0),(0),(0)", 1, HK_ERR_DEVICE_UNSUPPORTED, nullptr, "SmsAsyncRx: no MT supp\n"},
        {"(1-3),(1-3),(0),(1-2),(1)", 0, 0, "AT+CNMI=1,1,0,1,1", nullptr},
        {"(3),(3),(0),(2),(0)", 0, 0, "AT+CNMI=3,3,0,2,0", nullptr},
        {"(2),(2),(0),(0),(0,1)", 0, 0, "AT+CNMI=2,2,0,0,0", nullptr},
        {"(0-2),(0-3),(0,2),(0-2)", 1, SMS_XPT_RX_HANDLED, nullptr, "Parse +CNMI result fail\n"},
        {"(0-2),0-3,(0,2),(0-2),(0,1)", 1, HK_ERR_BAD_RANGE, nullptr, "Parse +CNMI result fail\n"},
    };
    turn();
    for (const Case &c : cases) {
        sim.state().cnmiSupport = c.support;
        for (const char *p : {"+CMTI", "+CMT", "+CDSI", "+CDS"}) AtTe_unregCeEventHandle(at, p);
        sim.clearCommands();
        qt_test::TraceCapture trace;
        EXPECT_EQ(asyncRx(c.on), c.rc) << c.support;
        Cmds expect{"AT+CNMI=?"};
        if (c.command) expect.push_back(c.command);
        EXPECT_EQ(cmds(), expect) << c.support;
        if (c.trace) {
            EXPECT_TRUE(trace.contains(c.trace)) << c.support;
        }
        if (c.rc < 0) {
            EXPECT_TRUE(handlerPrefixes().empty()) << c.support;
        }
    }
}

TEST_F(SmsXptTest, RefusalsAndLinkFaultsOfSwitching) {
    turn();
    sim.setReply("+CNMI=?", Reply().cms(500));
    EXPECT_EQ(asyncRx(1), HK_ERR_DEVICE_UNSUPPORTED);
    EXPECT_EQ(asyncRx(0), HK_ERR_DEVICE_UNSUPPORTED);
    sim.removeHandler("+CNMI=?");
    sim.state().cnmiSupport = "(0-2),(0-3),(0,2),(0-2),(0,1)";
    sim.setHandler("+CNMI=?", [](PhoneSim &p, const AtCommand &) {
        return Reply().line("+CNMI: " + p.state().cnmiSupport).ok();
    });
    sim.setReply("+CNMI=", Reply().cms(303));
    EXPECT_EQ(asyncRx(1), HK_ERR_REFUSED);
    EXPECT_TRUE(handlerPrefixes().empty());
    silentAt("+CNMI=?");
    EXPECT_EQ(asyncRx(1), HK_ERR_TIMEOUT);
    int on = 1;
    EXPECT_EQ(t->setOpt(t, SMS_XPT_OPT_ASYNC_RX, nullptr, &on), HK_ERR_BAD_ARG);
}

TEST_F(SmsXptTest, DestructionRemovesTheHandlersAndSendsNothing) {
    turn();
    ASSERT_EQ(asyncRx(1), 0);
    sim.clearCommands();
    delete xpt;
    xpt = nullptr;
    EXPECT_TRUE(handlerPrefixes().empty());
    EXPECT_TRUE(cmds().empty());
    xpt = new OthSmsXpt3(mng, at);
    t = xpt->toItfTable();
}

// ---- new messages -----------------------------------------------------------------------

class SmsXptRxTest : public SmsXptTest {
protected:
    void SetUp() override {
        SmsXptTest::SetUp();
        t->setListener(t, &listener.table);
        turn();
        ASSERT_EQ(asyncRx(1), 0);
        sim.clearCommands();
    }
    // Another operation's AT read, during which queued lines arrive.
    void otherOperation() {
        HostText sca;
        EXPECT_EQ(t->getSvr(t, sca.sb), 0);
        EXPECT_EQ(sca.str(), "+491710760000");
    }
};

TEST_F(SmsXptRxTest, StoredMessageIndicationsReachTheListener) {
    sim.queueUnsolicited("+CMTI: \"SM\",3");
    sim.queueUnsolicited("+CDSI: \"ME\",12");
    sim.queueUnsolicited("+CMTI: ME,4");
    qt_test::TraceCapture trace;
    otherOperation();
    ASSERT_EQ(listener.indications.size(), 3u);
    // storage, index, kind
    std::vector<std::vector<std::string>> got;
    for (const auto &n : listener.indications) got.push_back({n.mem, n.index, n.kind});
    EXPECT_EQ(got, (std::vector<std::vector<std::string>>{
                       {"SM", "3", "Deliver"}, {"ME", "12", "StatusReport"}, {"ME", "4", "Deliver"}}));
    EXPECT_TRUE(trace.contains("OthSmsXpt3["));
    EXPECT_TRUE(trace.contains("]: rx msg indication: +CMTI: \"SM\",3\n"));
    EXPECT_TRUE(trace.contains("]: rx status-report indication: +CDSI: \"ME\",12\n"));
    EXPECT_TRUE(listener.messages.empty());
}

TEST_F(SmsXptRxTest, IndicationsThatNameNoUsableStorageCallNothing) {
    struct Case {
        const char *line;
        int rc;
        const char *trace;
    } cases[] = {
        {"+CMTI: \"BM\",3", SMS_XPT_RX_HANDLED, "Trace: other/oth_sms_xpt_3.cpp, 205\n"},
        {"+CMTI: \"SMSMSMSMSMSMSMSM\",3", SMS_XPT_RX_HANDLED, "Trace: other/oth_sms_xpt_3.cpp, 205\n"},
        {"+CMTI: 3,3", SMS_XPT_RX_HANDLED, "Trace: other/oth_sms_xpt_3.cpp, 205\n"},
        {"+CMTI: \"SM\";3", SMS_XPT_RX_HANDLED, nullptr},
        {"+CMTI: \"SM\",", LEX_END, nullptr},
        {"+CMTI: \"SM\"", LEX_END, nullptr},
        {"+CMTI:", LEX_END, nullptr},
        {"+CMTI", LEX_END, nullptr},
    };
    for (const Case &c : cases) {
        qt_test::TraceCapture trace;
        EXPECT_EQ(callHandler("+CMTI", c.line), c.rc) << c.line;
        if (c.trace) {
            EXPECT_TRUE(trace.contains(c.trace)) << c.line;
        }
    }
    EXPECT_TRUE(listener.indications.empty());
    // Through a read, too.
    sim.queueUnsolicited("+CMTI: \"BM\",3");
    otherOperation();
    EXPECT_TRUE(listener.indications.empty());
}

TEST_F(SmsXptRxTest, HandlersAnswerTheHandledCodeWithoutListenerToo) {
    EXPECT_EQ(callHandler("+CMTI", "+CMTI: \"SM\",1"), SMS_XPT_RX_HANDLED);
    EXPECT_EQ(listener.indications.size(), 1u);
    t->setListener(t, nullptr);
    qt_test::TraceCapture trace;
    EXPECT_EQ(callHandler("+CDSI", "+CDSI: \"SM\",1"), SMS_XPT_RX_HANDLED);
    EXPECT_TRUE(trace.contains("Trace: other/oth_sms_xpt_3.cpp, 219\n"));
    // A listener whose words are null.
    SmsRxListener empty{};
    t->setListener(t, &empty);
    EXPECT_EQ(callHandler("+CMTI", "+CMTI: \"SM\",1"), SMS_XPT_RX_HANDLED);
    sim.queueUnsolicited("+CMT: ,20");
    sim.queueUnsolicited("00" + deliverHex("+4930", "x"));
    otherOperation();
    EXPECT_EQ(listener.indications.size(), 1u);
}

TEST_F(SmsXptRxTest, DeliveredMessageBecomesAVmessageForTheListener) {
    std::string tpdu = deliverHex("+4917012345", "Hi there");
    sim.queueUnsolicited("+CMT: ,24");
    sim.queueUnsolicited("0891947107060000F0" + tpdu);
    qt_test::TraceCapture trace;
    otherOperation();
    ASSERT_EQ(listener.messages.size(), 1u);
    EXPECT_EQ(listener.messages[0],
              "BEGIN:VMSG\r\nVERSION:1.1\r\nX-IRMC-STATUS:UNREAD\r\nX-IRMC-BOX:INBOX\r\n"
              "BEGIN:VCARD\r\nVERSION:2.1\r\nTEL:+4917012345\r\nEND:VCARD\r\n"
              "BEGIN:VENV\r\nBEGIN:VBODY\r\nDate:2026-12-18T10:00:00+01:00\r\nHi there\r\nEND:VBODY\r\n"
              "END:VENV\r\nEND:VMSG\r\n");
    EXPECT_TRUE(trace.contains("]: rx msg: +CMT: ,24\n"));
    EXPECT_TRUE(trace.contains("]: pdu len=" + std::to_string(tpdu.size() / 2) + "\n"));
    EXPECT_TRUE(listener.indications.empty());
}

TEST_F(SmsXptRxTest, ServiceCentreFieldIsRemovedOnlyWhenItLooksLikeOne) {
    std::string tpdu = deliverHex("+4930", "abc");  // begins with 04 07 91: MMS set, 7-digit address
    struct Case {
        const char *name;
        std::string line;
        bool delivered;
    } cases[] = {
        {"08 91: nine octets removed", "0891947107060000F0" + tpdu, true},
        {"04 0B: the TPDU itself", deliverHex("+49170123456", "abc"), true},
        {"07 91: bit 1 set, read once more without the field", "07919471070600F0" + tpdu, true},
        {"00: an empty service-centre field", "00" + tpdu, true},
        {"00 but no field: a TPDU whose first octet is 00", "00" + deliverHex("+49170123456", "abc").substr(2), true},
        {"field as long as the data", "0891947107060000F0", false},
        {"not hexadecimal", "08ZZ", false},
        {"odd length", "089", false},
        {"reserved type", "03", false},
    };
    for (const Case &c : cases) {
        listener.messages.clear();
        sim.queueUnsolicited("+CMT: ,1");
        sim.queueUnsolicited(c.line);
        otherOperation();
        EXPECT_EQ(listener.messages.size(), c.delivered ? 1u : 0u) << c.name;
        if (c.delivered && !listener.messages.empty()) {
            EXPECT_NE(listener.messages[0].find("\r\nabc\r\n"), std::string::npos) << c.name;
        }
    }
}

TEST_F(SmsXptRxTest, StatusReportDeliveredToTheLink) {
    SmsRecord r = smsRecord("+4917012345", "");
    r.srrOrSri = 0x2A;
    r.scTime = GsmObsTime{2026, 12, 18, 10, 0, 0, 4};
    r.dischargeTime = GsmObsTime{2026, 12, 18, 10, 0, 5, 4};
    std::string tpdu = tpduHex(SMS_STATUS_REPORT, r);
    sim.queueUnsolicited("+CDS: " + std::to_string(tpdu.size() / 2));
    sim.queueUnsolicited("07919471070600F0" + tpdu);
    qt_test::TraceCapture trace;
    otherOperation();
    EXPECT_TRUE(trace.contains("]: rx status-report: +CDS: "));
    ASSERT_EQ(listener.messages.size(), 1u);
    EXPECT_NE(listener.messages[0].find("X-IRMC-BOX:INBOX\r\n"), std::string::npos);
    EXPECT_NE(listener.messages[0].find("TEL:+4917012345\r\n"), std::string::npos);
}

TEST_F(SmsXptRxTest, MissingPduLineEndsTheHandlerWithTheReadResult) {
    qt_test::TraceCapture trace;
    EXPECT_EQ(callHandler("+CMT", "+CMT: ,24"), HK_ERR_TIMEOUT);
    EXPECT_TRUE(trace.contains("]: read fail(-12)\n"));
    sim.setSilent(false);
    sim.queueUnsolicited("OK");
    EXPECT_EQ(callHandler("+CMT", "+CMT: ,24"), SMS_XPT_RX_HANDLED);
    EXPECT_TRUE(trace.contains("]: read fail(1)\n"));
    EXPECT_TRUE(listener.messages.empty());
}

TEST_F(SmsXptRxTest, SwitchingOffStopsTheAnnouncements) {
    ASSERT_EQ(asyncRx(0), 0);
    sim.queueUnsolicited("+CMTI: \"SM\",3");
    otherOperation();
    EXPECT_TRUE(listener.indications.empty());
}

}  // namespace
