// Device information over AT commands against the phone simulator: the
// answers, the phone's refusals and link faults, and the link turn that
// every entry but the HK_ERR_NOT_SUPPORTED ones takes first.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hubkit/at_te.h"
#include "hubkit/hk_result.h"
#include "hubkit/itf_mng.h"
#include "itf_mng_item.h"
#include "other/oth_info_3.h"
#include "phone_sim.h"
#include "trace_capture.h"
#include "virtual_clock.h"

namespace {

// Another user of the link, to see the link turns.
class OtherService : public ItfMngItem {
public:
    explicit OtherService(ItfMng *mng) : ItfMngItem(mng) {}
    int deactivate() override {
        ++deactivations;
        ItfMngItem::deactivate();
        return deactivateResult;
    }
    int deactivations = 0;
    int deactivateResult = 0;
};

class OthInfo3Test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(sim.sock()->connect(sim.sock(), 0, 0, 0), 0);
        sim.state().echo = false;
        at = AtTe_new(sim.sock());
        ASSERT_NE(at, nullptr);
        mng = ItfMng_new(20);
        other = new OtherService(mng);
        svc = new OthInfo3(mng, at);
        t = svc->toItfTable();
    }
    void TearDown() override {
        delete svc;
        delete other;
        ItfMng_delete(mng);
        AtTe_delete(at);
    }
    std::string text(int (*entry)(InfoItfTable *, char *, int), int size = 64) {
        std::vector<char> buf(static_cast<size_t>(size), '#');
        last = entry(t, buf.data(), size);
        return last < 0 ? std::string() : std::string(buf.data());
    }

    qt_test::VirtualClock clock;
    qt_sim::PhoneSim sim;
    AtTe *at = nullptr;
    ItfMng *mng = nullptr;
    OtherService *other = nullptr;
    OthInfo3 *svc = nullptr;
    InfoItfTable *t = nullptr;
    int last = 0;
};

TEST_F(OthInfo3Test, IdentityTextsFromTheirCommands) {
    sim.state().manufacturer = "Quintel";
    sim.state().model = "QT-100";
    sim.state().revision = "R1A/01";
    EXPECT_EQ(text(t->getManu), "Quintel");
    EXPECT_EQ(last, 7);
    EXPECT_EQ(text(t->getModel1), "QT-100");
    EXPECT_EQ(last, 6);
    EXPECT_EQ(text(t->getVersion1), "R1A/01");
    EXPECT_EQ(text(t->getImsi), "262011234567890");
    EXPECT_EQ(last, 15);
    std::vector<std::string> cmds = sim.commands();
    EXPECT_EQ(cmds, (std::vector<std::string>{"AT+CGMI", "AT+CGMM", "AT+CGMR", "AT+CIMI"}));
    sim.clearCommands();
    EXPECT_EQ(text(t->getModel2), "QT-100");
    EXPECT_GT(last, 0);
}

TEST_F(OthInfo3Test, ImeiLosesItsLeadingImei) {
    sim.setReply("+CGSN", qt_sim::Reply().line("IMEI351234567890123").ok());
    EXPECT_EQ(text(t->getImei), "351234567890123");
    EXPECT_EQ(last, 15);
    sim.setReply("+CGSN", qt_sim::Reply().line("351234567890123").ok());
    EXPECT_EQ(text(t->getImei), "351234567890123");
    EXPECT_EQ(last, 15);
}

TEST_F(OthInfo3Test, OwnNumberIsTheSecondField) {
    EXPECT_EQ(text(t->getOwnNumber), "+491701234567");
    EXPECT_EQ(last, 13);
    sim.state().ownNumberLine = "+CNUM: garbage";
    EXPECT_EQ(text(t->getOwnNumber), "");
    EXPECT_EQ(last, HK_ERR_MALFORMED);
}

TEST_F(OthInfo3Test, HomeNetworkIsTheFirstFiveDigitsOfTheImsi) {
    EXPECT_EQ(text(t->getHomeNetwork), "26201");
    EXPECT_EQ(last, 5);
    sim.state().imsi = "262";
    EXPECT_EQ(text(t->getHomeNetwork), "");
    EXPECT_EQ(last, HK_ERR_MALFORMED);
    sim.state().imsi = "26201";
    EXPECT_EQ(text(t->getHomeNetwork), "26201");
    EXPECT_EQ(last, 5);
    // A buffer too small for five digits and their zero.
    sim.state().imsi = "262011234567890";
    EXPECT_EQ(text(t->getHomeNetwork, 5), "");
    EXPECT_EQ(last, HK_ERR_MALFORMED);
}

// A subclass whose own IMSI takes part in the home network.
class FixedImsi : public OthInfo3 {
public:
    using OthInfo3::OthInfo3;
    int getImsi(char *buf, int size) override {
        std::snprintf(buf, static_cast<size_t>(size), "%s", "23415999");
        return 8;
    }
};

TEST_F(OthInfo3Test, HomeNetworkAsksTheServicesOwnImsi) {
    FixedImsi fixed(mng, at);
    InfoItfTable *ft = fixed.toItfTable();
    char buf[32];
    EXPECT_EQ(ft->getHomeNetwork(ft, buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "23415");
    for (const std::string &c : sim.commands()) EXPECT_NE(c, "AT+CIMI");
}

TEST_F(OthInfo3Test, ClockAsIso8601WithItsZone) {
    struct Case {
        const char *phone;
        const char *iso;
    } cases[] = {
        {"05/08/30,10:11:53+08", "2005-08-30T10:11:53+02:00"},
        {"05/08/30,10:11:53-04", "2005-08-30T10:11:53-01:00"},
        {"05/08/30,10:11:53", "2005-08-30T10:11:53+00:00"},
        {"26/12/18,18:50:00+22", "2026-12-18T18:50:00+05:30"},
    };
    for (const Case &c : cases) {
        sim.state().clock = c.phone;
        EXPECT_EQ(text(t->getClock), c.iso) << c.phone;
        EXPECT_EQ(last, static_cast<int>(std::string(c.iso).size()));
    }
    sim.setReply("+CCLK?", qt_sim::Reply().line("+CCLK: 05/08/30").ok());
    EXPECT_EQ(text(t->getClock), "");
    EXPECT_EQ(last, HK_ERR_MALFORMED);
    // A host buffer too small for the text.
    sim.state().clock = "05/08/30,10:11:53+08";
    sim.removeHandler("+CCLK?");
    sim.setReply("+CCLK?", qt_sim::Reply().line("+CCLK: \"05/08/30,10:11:53+08\"").ok());
    EXPECT_EQ(text(t->getClock, 10), "");
    EXPECT_EQ(last, HK_ERR_BAD_ARG);
}

TEST_F(OthInfo3Test, SetClockSendsThePhonesForm) {
    EXPECT_EQ(t->setClock(t, "2005-08-30T10:11:53-01:00"), 0);
    EXPECT_EQ(t->setClock(t, "2007-01-02T03:04:05+05:30"), 0);
    EXPECT_EQ(sim.commands(),
              (std::vector<std::string>{"AT+CCLK=\"05/08/30,10:11:53-04\"", "AT+CCLK=\"07/01/02,03:04:05+22\""}));
}

TEST_F(OthInfo3Test, SetClockRefusesANonDateAndSendsNothing) {
    qt_test::TraceCapture trace;
    for (const char *bad : {"tomorrow", "05/08/30,10:11:53+08", "2005-02-30T00:00:00", ""}) {
        EXPECT_EQ(t->setClock(t, bad), HK_ERR_BAD_ARG) << bad;
    }
    EXPECT_EQ(t->setClock(t, nullptr), HK_ERR_BAD_ARG);
    EXPECT_TRUE(sim.commands().empty());
    EXPECT_TRUE(trace.contains("Trace: other/oth_info_3.cpp, "));
}

TEST_F(OthInfo3Test, SetClockPassesThePhonesRefusal) {
    sim.setReply("+CCLK=", qt_sim::Reply().cme(3));
    EXPECT_EQ(t->setClock(t, "2005-08-30T10:11:53Z"), HK_ERR_REFUSED);
}

TEST_F(OthInfo3Test, BatteryLevelAndStatus) {
    sim.state().batteryStatus = 0;
    sim.state().batteryLevel = 85;
    int level = -7, status = -7;
    EXPECT_EQ(t->getBattery(t, &level, &status), 0);
    EXPECT_EQ(level, 85);
    EXPECT_EQ(status, 0);
    sim.setReply("+CBC", qt_sim::Reply().line("+CBC: 85").ok());
    level = status = -7;
    EXPECT_EQ(t->getBattery(t, &level, &status), HK_ERR_MALFORMED);
    EXPECT_EQ(level, -7);
}

TEST_F(OthInfo3Test, SignalAsPercentage) {
    struct Case {
        int rssi;
        int percent;
    } cases[] = {{31, 100}, {15, 48}, {0, 0}, {99, -1}, {32, -1}};
    for (const Case &c : cases) {
        sim.state().rssi = c.rssi;
        int percent = -7;
        EXPECT_EQ(t->getSignal(t, &percent), 0) << c.rssi;
        EXPECT_EQ(percent, c.percent) << c.rssi;
    }
}

TEST_F(OthInfo3Test, RefusalsComeBackUnchanged) {
    sim.setReply("+CIMI", qt_sim::Reply().cme(10));  // SIM not inserted
    sim.setReply("+CNUM", qt_sim::Reply().error());
    sim.setReply("+CCLK?", qt_sim::Reply().cme(4));
    sim.setReply("+CSQ", qt_sim::Reply().cme(100));
    EXPECT_EQ(text(t->getImsi), "");
    EXPECT_EQ(last, HK_ERR_REFUSED);
    EXPECT_EQ(text(t->getHomeNetwork), "");
    EXPECT_EQ(last, HK_ERR_REFUSED);
    EXPECT_EQ(text(t->getOwnNumber), "");
    EXPECT_EQ(last, HK_ERR_REFUSED);
    EXPECT_EQ(text(t->getClock), "");
    EXPECT_EQ(last, HK_ERR_REFUSED);
    int percent = 5;
    EXPECT_EQ(t->getSignal(t, &percent), HK_ERR_REFUSED);
    // The service stays usable after refusals.
    EXPECT_EQ(text(t->getManu), "Quintel");
}

TEST_F(OthInfo3Test, LinkFaultsComeBackUnchanged) {
    sim.setSilent(true);
    clock.clearSleeps();
    EXPECT_EQ(text(t->getManu), "");
    EXPECT_EQ(last, HK_ERR_TIMEOUT);
    EXPECT_GE(clock.sleptMs(), 3000u);  // the terminal's receive time-out, on the virtual clock
    sim.setSilent(false);
    sim.closeLink();
    int level = 0, status = 0;
    EXPECT_EQ(t->getBattery(t, &level, &status), HK_ERR_LINK_CLOSED);
}

TEST_F(OthInfo3Test, EveryQueryTakesTheLinkTurnFirst) {
    using Entry = int (*)(InfoItfTable *, char *, int);
    const Entry entries[] = {t->getManu, t->getModel1, t->getModel2, t->getVersion1, t->getImei,
                             t->getImsi, t->getOwnNumber, t->getClock, t->getHomeNetwork};
    int expected = 0;
    for (Entry e : entries) {
        ASSERT_EQ(other->exec(), 0);
        text(e);
        EXPECT_GE(last, 0);
        EXPECT_EQ(other->deactivations, ++expected);
        EXPECT_TRUE(svc->isActive());
    }
    int a = 0, b = 0;
    ASSERT_EQ(other->exec(), 0);
    t->getBattery(t, &a, &b);
    ASSERT_EQ(other->exec(), 0);
    t->getSignal(t, &a);
    ASSERT_EQ(other->exec(), 0);
    t->setClock(t, "2005-08-30T10:11:53Z");
    EXPECT_EQ(other->deactivations, expected + 3);
}

TEST_F(OthInfo3Test, AFailedLinkTurnSendsNothing) {
    ASSERT_EQ(other->exec(), 0);
    other->deactivateResult = HK_ERR_FAILED;
    qt_test::TraceCapture trace;
    EXPECT_EQ(text(t->getManu), "");
    EXPECT_EQ(last, HK_ERR_FAILED);
    int a = 0, b = 0;
    EXPECT_EQ(t->getBattery(t, &a, &b), HK_ERR_FAILED);
    EXPECT_EQ(t->setClock(t, "2005-08-30T10:11:53Z"), HK_ERR_FAILED);
    EXPECT_TRUE(sim.commands().empty());
    EXPECT_TRUE(trace.contains("Trace: other/oth_info_3.cpp, "));
}

TEST_F(OthInfo3Test, EntriesThePhoneCannotAnswerGive95WithoutALinkTurn) {
    ASSERT_EQ(other->exec(), 0);
    using Entry = int (*)(InfoItfTable *, char *, int);
    for (Entry e : {t->getOem, t->getDate1, t->getVersion2, t->getDate2, t->getVersion3, t->getDate3}) {
        EXPECT_EQ(text(e), "");
        EXPECT_EQ(last, HK_ERR_NOT_SUPPORTED);
    }
    EXPECT_EQ(t->op18(t, nullptr, nullptr), HK_ERR_NOT_SUPPORTED);
    EXPECT_EQ(other->deactivations, 0);
    EXPECT_TRUE(sim.commands().empty());
}

TEST_F(OthInfo3Test, SmallOrMissingHostBuffersAreNeverOverrun) {
    using Entry = int (*)(InfoItfTable *, char *, int);
    sim.state().clock = "05/08/30,10:11:53+08";
    for (Entry e : {t->getManu, t->getModel1, t->getModel2, t->getVersion1, t->getImei, t->getImsi,
                    t->getOwnNumber, t->getClock, t->getHomeNetwork}) {
        // No buffer: a negative code, or 0 where the query only checks the answer.
        EXPECT_LE(e(t, nullptr, 0), 0);
        EXPECT_LE(e(t, nullptr, 64), 0);
        // One byte: at most the terminating zero fits (ASan checks the rest).
        char *one = new char[1];
        one[0] = 'x';
        int r = e(t, one, 1);
        EXPECT_LE(r, 0);
        if (r == 0) {
            EXPECT_EQ(one[0], '\0');
        }
        delete[] one;
        // Six bytes: texts are cut to five characters.
        char *six = new char[6];
        r = e(t, six, 6);
        if (r >= 0) {
            EXPECT_LE(std::strlen(six), 5u);
        }
        delete[] six;
    }
}

TEST_F(OthInfo3Test, DestroyingTheServiceUnregistersIt) {
    int id = svc->registrationId();
    ASSERT_GE(id, 0);
    EXPECT_EQ(ItfTable_tag(t), 0xBD3B7BA6u);
    delete svc;
    svc = nullptr;
    EXPECT_EQ(ItfMng_exec(mng, id), HK_ERR_BAD_ARG);
}

}  // namespace
