// The simulator's SMS model on its own, driven by plain AT commands: the
// answers other suites rely on, and its refusals with their +CMS numbers.
#include <gtest/gtest.h>

#include <string>

#include "hubkit/at_te.h"
#include "phone_sim.h"
#include "sms_phone.h"
#include "virtual_clock.h"

namespace {

using qt_sim::SmsMessage;

// Drives the simulated phone's SMS store through the same AtTe terminal calls a client uses, then
// compares the answer text with the state left in the model. Messages are mostly placed straight
// into a storage with put, while commands go out through ask, which leaves the result and the +CMS
// number in last and error for the checks that follow. Writing commands need a prompt before their
// data, so that test makes the terminal calls itself.
const char kDeliverLine[] = "07911326040000F0040B911346610089F60000208062917314080CC8F71D14969741F977FD07";

class SmsPhoneModel : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, sim.sock()->connect(sim.sock(), 0, 0, 0));
        at = AtTe_new(sim.sock());
    }
    // The terminal goes before the fixture's members are destroyed, because it was built on the
    // socket that sim owns.
    void TearDown() override { AtTe_delete(at); }
    // The whole answer of a command (lines joined by CR LF) and its result.
    std::string ask(const std::string &cmd) {
        char b[2048];
        AtTe_sendCmd(at, cmd.c_str());
        last = AtTe_recvRsp(at, "+CMS", b, sizeof b, nullptr, &error);
        return b;
    }
    SmsMessage pdu(int stat) {
        SmsMessage m;
        m.stat = stat;
        m.pdu = kDeliverLine;
        return m;
    }

    qt_test::VirtualClock clock;
    qt_sim::PhoneSim sim;
    // Takes sim by reference, so it must stay declared after it.
    qt_sim::SmsPhone phone{sim};
    AtTe *at = nullptr;
    int last = 0, error = 0;
};

TEST_F(SmsPhoneModel, StoragesAnswerWithTheirFilling) {
    phone.put("ME", 3, pdu(1));
    EXPECT_EQ(ask("+CPMS?"), "+CPMS: \"SM\",0,20,\"SM\",0,20,\"SM\",0,20\r\nOK");
    // One argument moves only the reading storage: ME now shows 1 of 50 used, while the other two
    // pairs still count SM.
    EXPECT_EQ(ask("+CPMS=\"ME\""), "+CPMS: 1,50,0,20,0,20\r\nOK");
    EXPECT_EQ(phone.readMem, "ME");
    EXPECT_EQ(phone.writeMem, "SM");
    EXPECT_EQ(ask("+CPMS=?"), "+CPMS: (\"SM\",\"ME\"),(\"SM\",\"ME\"),(\"SM\",\"ME\")\r\nOK");
    ask("+CPMS=\"BM\",\"BM\"");
    EXPECT_EQ(last, HK_ERR_REFUSED);
    EXPECT_EQ(error, 302);
    EXPECT_EQ(phone.readMem, "ME");
}

TEST_F(SmsPhoneModel, ModesAndTheirArguments) {
    EXPECT_EQ(ask("+CMGF?"), "+CMGF: 0\r\nOK");
    ask("+CMGL=\"ALL\"");  // a text-mode argument in PDU mode
    EXPECT_EQ(error, 304);
    ask("+CMGF=1");
    EXPECT_EQ(last, 0);
    ask("+CMGL=4");
    EXPECT_EQ(error, 305);
    // The switch back is now refused, so the model must stay in the text mode set above.
    phone.acceptPduMode = false;
    ask("+CMGF=0");
    EXPECT_EQ(last, HK_ERR_REFUSED);
    EXPECT_FALSE(phone.pduMode);
}

TEST_F(SmsPhoneModel, ListingAndReadingMarkMessagesRead) {
    phone.put("SM", 2, pdu(0));
    EXPECT_EQ(ask("+CMGL=0"), "+CMGL: 2,0,,30\r\n" + std::string(kDeliverLine) + "\r\nOK");
    EXPECT_EQ(phone.get("SM", 2).stat, 1);
    // The first listing turned status 0 into 1, so a second listing of unread messages finds
    // nothing and gives a bare OK.
    EXPECT_EQ(ask("+CMGL=0"), "OK");
    EXPECT_EQ(ask("+CMGR=2"), "+CMGR: 1,,30\r\n" + std::string(kDeliverLine) + "\r\nOK");
    ask("+CMGR=21");
    EXPECT_EQ(error, 321);
}

TEST_F(SmsPhoneModel, WritesAreCheckedAndStored) {
    phone.setCapacity("SM", 1);
    ASSERT_EQ(AtTe_sendCmd(at, "+CMGW=30,3"), 0);
    // The data may only follow the prompt; the 0x1A after it ends the message.
    ASSERT_EQ(AtTe_waitUntil(at, "> ", "+CMS", &error), 0);
    AtTe_sendData(at, kDeliverLine, static_cast<int>(sizeof kDeliverLine - 1));
    AtTe_sendData(at, "\x1A", 1);
    char b[256];
    EXPECT_EQ(AtTe_recvRsp(at, "+CMS", b, sizeof b, nullptr, &error), 0);
    EXPECT_EQ(std::string(b), "+CMGW: 1\r\nOK");
    EXPECT_EQ(phone.get("SM", 1).stat, 3);
    // The store is full now; a wrong length is refused first.
    for (const char *cmd : {"+CMGW=29", "+CMGW=30"}) {
        ASSERT_EQ(AtTe_sendCmd(at, cmd), 0);
        ASSERT_EQ(AtTe_waitUntil(at, "> ", "+CMS", &error), 0);
        AtTe_sendData(at, kDeliverLine, static_cast<int>(sizeof kDeliverLine - 1));
        AtTe_sendData(at, "\x1A", 1);
        EXPECT_EQ(AtTe_recvRsp(at, "+CMS", b, sizeof b, nullptr, &error), HK_ERR_REFUSED);
        // The line holds 30 octets after its service centre field, so 29 fails on length (304)
        // even with the store full, and 30 gets as far as the full store (322).
        EXPECT_EQ(error, std::string(cmd) == "+CMGW=29" ? 304 : 322);
    }
    // Refused writes are recorded too: one stored and two refused make three.
    ASSERT_EQ(phone.submissions.size(), 3u);
    EXPECT_EQ(phone.submissions[2].command, "AT+CMGW=30");
}

TEST_F(SmsPhoneModel, StoredSendNeedsTheCentre) {
    phone.put("SM", 1, pdu(2));
    phone.nextRef = 255;
    EXPECT_EQ(ask("+CMSS=1"), "+CMSS: 255\r\nOK");
    // The reference wraps after 255.
    EXPECT_EQ(phone.nextRef, 0);
    phone.sca = "";
    ask("+CMSS=1");
    EXPECT_EQ(error, 330);
    EXPECT_EQ(ask("+CSCA?"), "+CSCA: \"\",129\r\nOK");
    ask("+CSCA=\"+4917\",145");
    EXPECT_EQ(phone.sca, "+4917");
}

TEST_F(SmsPhoneModel, StorageCountedFromZero) {
    phone.firstIndex = 0;
    phone.put("SM", 0, pdu(1));
    EXPECT_EQ(ask("+CMGR=0"), "+CMGR: 1,,30\r\n" + std::string(kDeliverLine) + "\r\nOK");
    ask("+CMGR=20");  // capacity 20: indexes 0 to 19
    EXPECT_EQ(error, 321);
    EXPECT_EQ(ask("+CMGD=0"), "OK");
    EXPECT_FALSE(phone.has("SM", 0));
}

TEST_F(SmsPhoneModel, OddReadHeaderAndServiceCentreForms) {
    SmsMessage m = pdu(1);
    // This text replaces the header the model would build, here with an empty status.
    m.readHeader = "+CMGR: ,,30";
    phone.put("SM", 1, m);
    EXPECT_EQ(ask("+CMGR=1"), "+CMGR: ,,30\r\n" + std::string(kDeliverLine) + "\r\nOK");
    phone.sca = "+44";
    phone.scaQuoted = false;
    EXPECT_EQ(ask("+CSCA?"), "+CSCA: +44,145\r\nOK");
    sim.state().charset = "UCS2";
    // Each character becomes four hexadecimal digits, + giving 002B and 4 giving 0034; the type
    // stays 145.
    EXPECT_EQ(ask("+CSCA?"), "+CSCA: 002B00340034,145\r\nOK");
    phone.scaQuoted = true;
    EXPECT_EQ(ask("+CSCA?"), "+CSCA: \"002B00340034\",145\r\nOK");
}

TEST_F(SmsPhoneModel, TpduOfAPduLine) {
    // The first octet, 07, counts the service centre octets after it, so 8 of the 38 octets are
    // dropped and 30 remain.
    EXPECT_EQ(qt_sim::SmsPhone::tpduLength(kDeliverLine), 30);
    EXPECT_EQ(qt_sim::SmsPhone::tpduOf("0011"), "11");
    // Seven octets are announced but only three follow, so there is no TPDU to return.
    EXPECT_EQ(qt_sim::SmsPhone::tpduOf("07911326"), "");
    EXPECT_EQ(qt_sim::SmsPhone::tpduOf("zz"), "");
}

}  // namespace
