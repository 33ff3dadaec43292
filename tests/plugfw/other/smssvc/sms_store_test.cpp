// The SMS store through its host table against the phone simulator: the
// table, the link turn with the storage selection, listing across host
// calls with the abort option, reading, inserting, deleting, the store's
// filling and the profile, with refusals against link faults.
#include <gtest/gtest.h>

#include <cstdio>

#include <algorithm>
#include <string>
#include <vector>

#include "hubkit/hk_result.h"
#include "hubkit/vmsg.h"
#include "other/oth_sms_3.h"
#include "other/oth_sms_xpt_3.h"
#include "sms_fixture.h"

namespace {

using namespace smssvc_test;
using qt_sim::Reply;
using qt_sim::SmsMessage;
using qt_test::HostFile;

const char kSrc[] = "Trace: other/oth_sms_3.cpp, ";
const char kSca[] = "0891947107060000F0";  // service-centre field of the phone's PDU lines

SmsMessage pduMsg(int stat, const std::string &tpdu) {
    SmsMessage m;
    m.stat = stat;
    m.pdu = kSca + tpdu;
    return m;
}

std::string vmsgOf(int type, const SmsRecord &r, int status) {
    HostFile f;
    EXPECT_GT(Vmsg_enc(f.file(), &r, type, VMSG_BOX_AUTO, status), 0);
    return f.text();
}

class SmsStoreTest : public SmsSvcFixture {
protected:
    void SetUp() override {
        SmsSvcFixture::SetUp();
        makeStore(1);
    }
    void TearDown() override {
        delete store;
        SmsSvcFixture::TearDown();
    }
    void makeStore(int storage) {
        delete store;
        store = new OthSms3(mng, at, storage);
        t = store->toItfTable();
    }
    // Takes the link turn once and forgets the commands.
    void turn() {
        int cap = 0, used = 0, fr = 0, a = 0, b = 0, c = 0;
        ASSERT_EQ(t->getInfo(t, nullptr, &cap, &used, &fr, &a, &b, &c), 0);
        sim.clearCommands();
    }
    struct Listed {
        int rc;
        int index;
        std::string vmsg;
    };
    Listed list(int first) {
        HostFile f;
        Listed l{0, -7, ""};
        l.rc = t->listById(t, &l.index, f.file(), first);
        l.vmsg = f.text();
        return l;
    }

    OthSms3 *store = nullptr;
    PimItfTable *t = nullptr;
    std::string deliver1 = deliverHex("+4917012345", "first");
    std::string deliver4 = deliverHex("+4930", "fourth");
};

// ---- the table ------------------------------------------------------------------

TEST_F(SmsStoreTest, TableTagFilledSlotsAndTheOthers) {
    EXPECT_EQ(ItfTable_tag(t), ITF_TAG_PIM);
    EXPECT_EQ(t->self, static_cast<void *>(static_cast<AbsPim *>(store)));
    EXPECT_EQ(t->null17, nullptr);
    EXPECT_EQ(t->null18, nullptr);
    HostFile f;
    HostText a, b;
    int n = 0;
    EXPECT_EQ(t->list(t, a.sb, f.file(), 1), HK_ERR_NOT_SUPPORTED);
    EXPECT_EQ(t->read(t, "1", f.file()), HK_ERR_NOT_SUPPORTED);
    EXPECT_EQ(t->insert(t, f.file(), a.sb, b.sb), HK_ERR_NOT_SUPPORTED);
    EXPECT_EQ(t->write(t, "1", "1", f.file(), a.sb), HK_ERR_NOT_SUPPORTED);
    EXPECT_EQ(t->remove(t, "1", "1", a.sb), HK_ERR_NOT_SUPPORTED);
    EXPECT_EQ(t->getChgLog(t, "0", nullptr), HK_ERR_NOT_SUPPORTED);
    EXPECT_EQ(t->getNewCc(t, &n), HK_ERR_NOT_SUPPORTED);
    EXPECT_EQ(t->writeById(t, 1, f.file()), HK_ERR_NOT_SUPPORTED);
    EXPECT_EQ(t->clear(t), HK_ERR_NOT_SUPPORTED);
    EXPECT_EQ(t->op19(t), HK_ERR_NOT_SUPPORTED);
    EXPECT_EQ(t->op20(t), HK_ERR_NOT_SUPPORTED);
    EXPECT_EQ(t->op21(t, nullptr, nullptr, nullptr), HK_ERR_NOT_SUPPORTED);
    EXPECT_TRUE(cmds().empty());  // none of them takes the link
    EXPECT_EQ(f.text(), "");
}

TEST_F(SmsStoreTest, ProfileAndOptionsWithoutTheLink) {
    sim.setSilent(true);
    HostFile f;
    EXPECT_EQ(t->getProf(t, f.file()), 0);
    EXPECT_EQ(f.text(), "[Base]\r\nOpSupp=listById,readById,insertById,removeById\r\n\r\n\r\n");
    qt_test::TraceCapture trace;
    EXPECT_EQ(t->setOpt(t, 51, nullptr, nullptr), HK_ERR_NOT_SUPPORTED);
    EXPECT_TRUE(trace.contains(kSrc));
    EXPECT_EQ(t->setOpt(t, SMS_STORE_OPT_ABORT, nullptr, nullptr), 0);
    EXPECT_TRUE(cmds().empty());
}

// ---- the link turn ---------------------------------------------------------------

TEST_F(SmsStoreTest, ActivationSetsUpAndSelectsTheStoresStorage) {
    struct Case {
        int storage;
        const char *select;
    } cases[] = {{1, "AT+CPMS=\"SM\",\"SM\""}, {2, "AT+CPMS=\"ME\",\"ME\""}};
    for (const Case &c : cases) {
        makeStore(c.storage);
        sim.clearCommands();
        EXPECT_EQ(t->removeById(t, 1), 0);
        Cmds expect = kInitPdu;
        expect.push_back(c.select);
        expect.push_back("AT+CMGD=1");
        EXPECT_EQ(cmds(), expect);
        sim.clearCommands();
        EXPECT_EQ(t->removeById(t, 2), 0);  // no second activation
        EXPECT_EQ(cmds(), (Cmds{"AT+CMGD=2"}));
    }
}

TEST_F(SmsStoreTest, AnotherUserInBetweenMakesTheNextOperationSelectAgain) {
    turn();
    ASSERT_EQ(other->exec(), 0);
    EXPECT_FALSE(store->isActive());
    HostFile f;
    phone.put("SM", 2, pduMsg(1, deliver1));
    EXPECT_EQ(t->readById(t, 2, f.file()), 1);
    EXPECT_EQ(other->deactivations, 1);
    Cmds expect = kInitPdu;
    expect.push_back("AT+CPMS=\"SM\",\"SM\"");
    expect.push_back("AT+CMGR=2");
    EXPECT_EQ(cmds(), expect);
}

class SmsStoreTurnFailure : public SmsStoreTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SmsStoreTurnFailure, IsReturnedBeforeTheOperation) {
    // true: the link dies at the selection; false: the phone refuses it.
    const bool dead = GetParam();
    const int rc = dead ? HK_ERR_TIMEOUT : HK_ERR_REFUSED;
    if (dead)
        silentAt("+CPMS=");
    else
        sim.setReply("+CPMS=", Reply().cms(302));
    qt_test::TraceCapture trace;
    HostFile f;
    int index = -7, cap = -7, used = -7, fr = -7, a = -7, b = -7, c = -7;
    EXPECT_EQ(t->readById(t, 1, f.file()), rc);
    EXPECT_EQ(t->listById(t, &index, f.file(), 1), rc);
    EXPECT_EQ(t->removeById(t, 1), rc);
    EXPECT_EQ(t->getInfo(t, nullptr, &cap, &used, &fr, &a, &b, &c), rc);
    HostFile in(vmsgOf(SMS_SUBMIT, smsRecord("1", "x"), -1));
    EXPECT_EQ(t->insertById(t, &index, in.file()), rc);
    EXPECT_EQ(index, -7);
    EXPECT_EQ(cap, -7);
    EXPECT_EQ(f.text(), "");
    EXPECT_TRUE(trace.contains(kSrc));
    EXPECT_FALSE(store->isActive());
    for (const std::string &cmd : cmds()) {
        EXPECT_TRUE(cmd == "AT+CSMS=0" || cmd == "AT+CMGF=0" || cmd == "AT+CSCS=\"GSM\"" ||
                    cmd == "AT+CPMS=\"SM\",\"SM\"")
            << cmd;
    }
}

INSTANTIATE_TEST_SUITE_P(RefusalAndLinkFault, SmsStoreTurnFailure, ::testing::Values(false, true));

// ---- listing ------------------------------------------------------------------------

TEST_F(SmsStoreTest, ListingDeliversEachMessageAcrossCallsThenZero) {
    phone.put("SM", 1, pduMsg(1, deliver1));
    phone.put("SM", 4, pduMsg(2, tpduHex(SMS_SUBMIT, smsRecord("0170", "draft"))));
    phone.put("ME", 2, pduMsg(1, deliver4));  // another storage
    turn();
    Listed a = list(1);
    EXPECT_EQ(a.rc, 1);
    EXPECT_EQ(a.index, 1);
    EXPECT_EQ(a.vmsg,
              "BEGIN:VMSG\r\nVERSION:1.1\r\nX-IRMC-STATUS:READ\r\nX-IRMC-BOX:INBOX\r\n"
              "BEGIN:VCARD\r\nVERSION:2.1\r\nTEL:+4917012345\r\nEND:VCARD\r\n"
              "BEGIN:VENV\r\nBEGIN:VBODY\r\nDate:2026-12-18T10:00:00+01:00\r\nfirst\r\nEND:VBODY\r\n"
              "END:VENV\r\nEND:VMSG\r\n");
    EXPECT_EQ(store->isListing(), 1);
    Listed b = list(0);
    EXPECT_EQ(b.rc, 1);
    EXPECT_EQ(b.index, 4);
    EXPECT_NE(b.vmsg.find("X-IRMC-STATUS:UNSENT\r\nX-IRMC-BOX:OUTBOX\r\n"), std::string::npos);
    EXPECT_NE(b.vmsg.find("BEGIN:VENV\r\nBEGIN:VCARD\r\nVERSION:2.1\r\nTEL:0170\r\n"), std::string::npos);
    EXPECT_NE(b.vmsg.find("\r\ndraft\r\n"), std::string::npos);
    Listed c = list(0);
    EXPECT_EQ(c.rc, 0);
    EXPECT_EQ(c.vmsg, "");
    EXPECT_EQ(store->isListing(), 0);
    EXPECT_EQ(cmds(), (Cmds{"AT+CMGL=4"}));
}

TEST_F(SmsStoreTest, AbortDuringAListingAndAfterItsEnd) {
    phone.put("SM", 1, pduMsg(1, deliver1));
    phone.put("SM", 4, pduMsg(1, deliver4));
    turn();
    ASSERT_EQ(list(1).rc, 1);
    qt_test::TraceCapture trace;
    EXPECT_EQ(t->setOpt(t, SMS_STORE_OPT_ABORT, nullptr, nullptr), HK_ERR_WRONG_STATE);
    EXPECT_TRUE(trace.contains(kSrc));
    // A listing over +CMGL is not cut short.
    EXPECT_EQ(list(0).index, 4);
    EXPECT_EQ(list(0).rc, 0);
    EXPECT_EQ(t->setOpt(t, SMS_STORE_OPT_ABORT, nullptr, nullptr), 0);
}

TEST_F(SmsStoreTest, AbortEndsAnIndexScanAtItsNextStep) {
    phone.cmglSupported = false;
    phone.put("SM", 2, pduMsg(1, deliver1));
    phone.put("SM", 5, pduMsg(1, deliver4));
    turn();
    Listed a = list(1);
    EXPECT_EQ(a.rc, 1);
    EXPECT_EQ(a.index, 2);
    EXPECT_EQ(t->setOpt(t, SMS_STORE_OPT_ABORT, nullptr, nullptr), HK_ERR_WRONG_STATE);
    sim.clearCommands();
    EXPECT_EQ(list(0).rc, 0);
    EXPECT_TRUE(cmds().empty());
    EXPECT_EQ(store->isListing(), 0);
    // A new listing runs whole.
    sim.clearCommands();
    EXPECT_EQ(list(1).index, 2);
    EXPECT_EQ(list(0).index, 5);
    EXPECT_EQ(list(0).rc, 0);
}

TEST_F(SmsStoreTest, ListingFailures) {
    turn();
    // A listed PDU that is no message: SMS_STORE_ERR_TO_VMSG, and the listing flag stays set.
    phone.put("SM", 1, pduMsg(1, "03"));
    phone.put("SM", 2, pduMsg(1, deliver1));
    qt_test::TraceCapture trace;
    Listed a = list(1);
    EXPECT_EQ(a.rc, SMS_STORE_ERR_TO_VMSG);
    EXPECT_EQ(a.index, 1);
    EXPECT_EQ(a.vmsg, "");
    EXPECT_TRUE(trace.contains(kSrc));
    Listed b = list(0);
    EXPECT_EQ(b.rc, 1);
    EXPECT_EQ(b.index, 2);
    EXPECT_EQ(list(0).rc, 0);
    // The phone ends the listing with a failure: HK_ERR_REFUSED, no listing any more.
    phone.put("SM", 1, pduMsg(1, deliver4));
    phone.cmglFailAfter = 1;
    EXPECT_EQ(list(1).rc, 1);
    EXPECT_EQ(list(0).rc, HK_ERR_REFUSED);
    EXPECT_EQ(store->isListing(), 0);
    EXPECT_EQ(t->setOpt(t, SMS_STORE_OPT_ABORT, nullptr, nullptr), 0);
    // A link fault.
    phone.cmglFailAfter = -1;
    silentAt("+CMGL=");
    EXPECT_EQ(list(1).rc, HK_ERR_TIMEOUT);
    EXPECT_EQ(t->listById(t, nullptr, nullptr, 1), HK_ERR_BAD_ARG);
}

// ---- reading, inserting, deleting ------------------------------------------------------

TEST_F(SmsStoreTest, ReadByIdGivesTheMessageWithItsStatus) {
    phone.put("SM", 4, pduMsg(0, deliver4));
    turn();
    HostFile f;
    EXPECT_EQ(t->readById(t, 4, f.file()), 1);
    EXPECT_EQ(cmds(), (Cmds{"AT+CMGR=4"}));
    EXPECT_NE(f.text().find("X-IRMC-STATUS:UNREAD\r\nX-IRMC-BOX:INBOX\r\n"), std::string::npos);
    EXPECT_NE(f.text().find("TEL:+4930\r\n"), std::string::npos);
    EXPECT_NE(f.text().find("\r\nfourth\r\nEND:VBODY"), std::string::npos);
}

TEST_F(SmsStoreTest, ReadByIdOfAnEmptyIndexAndFailures) {
    turn();
    HostFile f;
    for (const char *how : {"cms", "ok", "header"}) {
        phone.emptyRead = how;
        EXPECT_EQ(t->readById(t, 3, f.file()), 0) << how;
    }
    EXPECT_EQ(f.text(), "");
    EXPECT_EQ(f.writes() + f.printfs(), 0);
    phone.put("SM", 3, pduMsg(1, "03"));
    EXPECT_EQ(t->readById(t, 3, f.file()), SMS_STORE_ERR_TO_VMSG);
    EXPECT_EQ(f.text(), "");
    silentAt("+CMGR=");
    EXPECT_EQ(t->readById(t, 3, f.file()), HK_ERR_TIMEOUT);
}

TEST_F(SmsStoreTest, InsertWritesTheMessageAsStoredUnsent) {
    makeStore(2);
    turn();
    SmsRecord r = smsRecord("+4917012345", "keep me");
    r.scTime = GsmObsTime{2026, 12, 18, 10, 0, 0, 4};
    HostFile in(vmsgOf(SMS_DELIVER, r, SMS_STAT_REC_READ));  // a received message
    int index = -7;
    EXPECT_EQ(t->insertById(t, &index, in.file()), 0);
    EXPECT_EQ(index, 1);
    ASSERT_TRUE(phone.has("ME", 1));
    EXPECT_EQ(phone.get("ME", 1).stat, 2);
    std::string tpdu = tpduHex(SMS_DELIVER, r);
    EXPECT_EQ(phone.get("ME", 1).pdu, "00" + tpdu);
    EXPECT_EQ(cmds(), (Cmds{"AT+CMGW=" + std::to_string(tpdu.size() / 2) + ",2"}));
    // The next one goes to the next free index.
    HostFile again(vmsgOf(SMS_SUBMIT, smsRecord("0170", "second"), SMS_STAT_STO_SENT));
    EXPECT_EQ(t->insertById(t, &index, again.file()), 0);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(phone.get("ME", 2).stat, 2);
}

TEST_F(SmsStoreTest, InsertFailures) {
    turn();
    std::string cyrillic71;
    for (int i = 0; i < 71; ++i) cyrillic71 += "\xD0\xB6";
    struct Case {
        const char *name;
        std::string vmsg;
        int writeError;
        int rc;
        bool written;  // a +CMGW went out
    } cases[] = {
        {"not a vMessage", "BEGIN:VCARD\r\nEND:VCARD\r\n", 0, SMS_STORE_ERR_TO_PDU, false},
        {"empty", "", 0, SMS_STORE_ERR_TO_PDU, false},
        {"text too long for a PDU", vmsgOf(SMS_SUBMIT, smsRecord("1", cyrillic71.c_str()), -1), 0,
         SMS_STORE_ERR_TO_PDU, false},
        {"phone refuses", vmsgOf(SMS_SUBMIT, smsRecord("1", "x"), -1), 500, HK_ERR_REFUSED, true},
        {"storage full", vmsgOf(SMS_SUBMIT, smsRecord("1", "x"), -1), 322, HK_ERR_REFUSED, true},
    };
    for (const Case &c : cases) {
        phone.writeError = c.writeError;
        sim.clearCommands();
        qt_test::TraceCapture trace;
        HostFile in(c.vmsg);
        int index = -7;
        EXPECT_EQ(t->insertById(t, &index, in.file()), c.rc) << c.name;
        EXPECT_EQ(!cmds().empty(), c.written) << c.name;
        EXPECT_TRUE(trace.contains(kSrc)) << c.name;
        if (c.written) {
            EXPECT_EQ(index, -1) << c.name;
        }
    }
    EXPECT_EQ(phone.usedCount("SM"), 0);
}

TEST_F(SmsStoreTest, RemoveByIdSendsTheDeleteAndPassesItsResult) {
    phone.put("SM", 4, pduMsg(1, deliver4));
    turn();
    EXPECT_EQ(t->removeById(t, 4), 0);
    EXPECT_FALSE(phone.has("SM", 4));
    EXPECT_EQ(cmds(), (Cmds{"AT+CMGD=4"}));
    EXPECT_EQ(t->removeById(t, 99), HK_ERR_REFUSED);
    silentAt("+CMGD=");
    EXPECT_EQ(t->removeById(t, 1), HK_ERR_TIMEOUT);
}

// ---- filling ---------------------------------------------------------------------------

TEST_F(SmsStoreTest, InfoGivesCapacityUsedAndFree) {
    for (int i : {1, 2, 3}) phone.put("SM", i, pduMsg(1, deliver1));
    phone.put("ME", 1, pduMsg(1, deliver1));
    turn();
    int cap = -7, used = -7, fr = -7, a = -7, b = -7, c = -7;
    EXPECT_EQ(t->getInfo(t, nullptr, &cap, &used, &fr, &a, &b, &c), 0);
    EXPECT_EQ(cmds(), (Cmds{"AT+CPMS?"}));
    EXPECT_EQ(cap, 20);
    EXPECT_EQ(used, 3);
    EXPECT_EQ(fr, 17);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 20);
    EXPECT_EQ(c, -1);
    makeStore(2);
    EXPECT_EQ(t->getInfo(t, nullptr, &cap, &used, &fr, &a, &b, &c), 0);
    EXPECT_EQ(cap, 50);
    EXPECT_EQ(used, 1);
    EXPECT_EQ(fr, 49);
}

TEST_F(SmsStoreTest, InfoFailures) {
    turn();
    int cap = -7, used = -7, fr = -7, a = -7, b = -7, c = -7;
    sim.setReply("+CPMS?", Reply().line("+CPMS: \"SM\",3").ok());
    EXPECT_EQ(t->getInfo(t, nullptr, &cap, &used, &fr, &a, &b, &c), HK_ERR_MALFORMED);
    sim.setReply("+CPMS?", Reply().cms(500));
    EXPECT_EQ(t->getInfo(t, nullptr, &cap, &used, &fr, &a, &b, &c), HK_ERR_REFUSED);
    EXPECT_EQ(cap, -7);
    EXPECT_EQ(a, -7);
    silentAt("+CPMS?");
    EXPECT_EQ(t->getInfo(t, nullptr, &cap, &used, &fr, &a, &b, &c), HK_ERR_TIMEOUT);
}

TEST_F(SmsStoreTest, SharedTerminalObjectIsNotDeleted) {
    SmsTe3 te(at);
    {
        OthSms3 shared(mng, at, &te, 2);
        EXPECT_EQ(shared.smsTe(), &te);
        EXPECT_EQ(shared.storageCode(), 2);
        PimItfTable *st = shared.toItfTable();
        EXPECT_EQ(st->removeById(st, 1), 0);
    }
    EXPECT_EQ(te.init(), 0);
}

}  // namespace

namespace {

// The store and the transport on one link: each operation of one after the
// other's deactivates the other and sets up the message service again.
TEST_F(SmsStoreTest, StoreAndTransportTakeTurns) {
    OthSmsXpt3 xpt(mng, at);
    MsgItfTable *x = xpt.toItfTable();
    HostText sca;
    ASSERT_EQ(x->getSvr(x, sca.sb), 0);
    EXPECT_TRUE(xpt.isActive());
    sim.clearCommands();
    EXPECT_EQ(t->removeById(t, 1), 0);
    EXPECT_FALSE(xpt.isActive());
    EXPECT_TRUE(store->isActive());
    Cmds expect = kInitPdu;
    expect.push_back("AT+CPMS=\"SM\",\"SM\"");
    expect.push_back("AT+CMGD=1");
    EXPECT_EQ(cmds(), expect);
    sim.clearCommands();
    ASSERT_EQ(x->getSvr(x, sca.sb), 0);
    EXPECT_FALSE(store->isActive());
    expect = kInitPdu;
    expect.push_back("AT+CSCA?");
    EXPECT_EQ(cmds(), expect);
}

}  // namespace

namespace {

// A phone without PDU mode: the text-mode answers become the same vMessages.
TEST_F(SmsStoreTest, TextModePhoneListsAndReadsTheSameObjects) {
    phone.acceptPduMode = false;
    sim.state().charsets = {"GSM"};
    SmsMessage m;
    m.stat = 1;
    m.textFields = "\"+4917012345\",,\"26/12/18,10:00:00+04\"";
    m.body = "hello";
    phone.put("SM", 3, m);
    Listed a = list(1);
    EXPECT_EQ(a.rc, 1);
    EXPECT_EQ(a.index, 3);
    EXPECT_NE(a.vmsg.find("X-IRMC-STATUS:READ\r\nX-IRMC-BOX:INBOX\r\n"), std::string::npos) << a.vmsg;
    EXPECT_NE(a.vmsg.find("TEL:+4917012345\r\n"), std::string::npos) << a.vmsg;
    // The zone of the time stamp (+04 quarter hours) stays with it.
    EXPECT_NE(a.vmsg.find("Date:2026-12-18T10:00:00+01:00\r\nhello\r\nEND:VBODY"), std::string::npos) << a.vmsg;
    EXPECT_EQ(list(0).rc, 0);
    const Cmds listed = cmds();
    EXPECT_NE(std::find(listed.begin(), listed.end(), "AT+CMGL=\"ALL\""), listed.end());
    HostFile f;
    EXPECT_EQ(t->readById(t, 3, f.file()), 1);
    EXPECT_EQ(f.text(), a.vmsg);
}

// A text-mode body longer than one message (400 characters of the UCS2
// set, 1600 hexadecimal digits) reaches the host whole, as the records its
// parts need, all under the message's index; reading it by index alone
// cannot give it whole and says so; removing it deletes it.
TEST_F(SmsStoreTest, LongTextModeMessageReachesTheHostWholeInRecords) {
    phone.acceptPduMode = false;
    sim.state().charsets = {"GSM", "UCS2"};
    std::string text;
    for (int i = 0; i < 40; ++i) text += "part" + std::to_string(i % 10) + " text";  // 400 characters
    ASSERT_EQ(text.size(), 400u);
    std::string hex;
    for (unsigned char c : text) {
        char four[5];
        std::snprintf(four, sizeof four, "%04X", c);
        hex += four;
    }
    SmsMessage m;
    m.stat = 1;
    m.textFields = "\"002B0034003900310037\",,\"26/12/18,10:00:00+04\"";  // +4917
    m.body = hex;
    phone.put("SM", 6, m);
    std::string joined;
    Listed l = list(1);
    int records = 0;
    for (; l.rc == 1 && records < 10; l = list(0), ++records) {
        EXPECT_EQ(l.index, 6);
        EXPECT_NE(l.vmsg.find("TEL:+4917\r\n"), std::string::npos) << l.vmsg;
        size_t from = l.vmsg.find("+01:00\r\n");
        size_t to = l.vmsg.find("\r\nEND:VBODY");
        ASSERT_NE(from, std::string::npos);
        ASSERT_NE(to, std::string::npos);
        joined += l.vmsg.substr(from + 8, to - from - 8);
    }
    EXPECT_EQ(l.rc, 0);
    EXPECT_EQ(records, 3);  // 153 + 153 + 94 characters
    EXPECT_EQ(joined, text);
    HostFile f;
    EXPECT_EQ(t->readById(t, 6, f.file()), HK_ERR_NO_ROOM);
    EXPECT_EQ(f.text(), "");
    sim.clearCommands();
    EXPECT_EQ(t->removeById(t, 6), 0);
    EXPECT_EQ(cmds(), (Cmds{"AT+CMGD=6"}));
    EXPECT_FALSE(phone.has("SM", 6));
}

}  // namespace
