// The family's device information: IMEI and battery from caches while the
// link is in OBEX mode, asked again in AT mode, without a link turn.
#include <algorithm>
#include <string>

#include "hubkit/itf_mng.h"
#include "velo900_fixture.h"
#include "velo900_info.h"

namespace velo900_test {
namespace {

// Each test reads a value, changes it in the simulated phone and reads again: the old value means
// a cache answered, the new one that the phone was asked.
class Velo900InfoTest : public Velo900Test {
protected:
    void SetUp() override {
        Velo900Test::SetUp();
        info.reset(new Velo900Info(conn->itfMng, link.get()));
        phone.at().state().imei = "351234567890123";
    }
    // The object goes first, while the connection and link whose pointers it was given still
    // exist.
    void TearDown() override { info.reset(); }
    // Counts exact matches of the whole command text since the log was last cleared.
    int count(const std::string &cmd) {
        const auto c = phone.at().commands();
        return static_cast<int>(std::count(c.begin(), c.end(), cmd));
    }
    // A negative return gives an empty string, and the code stays in `last` for the test to check.
    std::string imei() {
        char buf[64] = "#";
        last = info->getImei(buf, sizeof buf);
        return last < 0 ? std::string() : std::string(buf);
    }

    std::unique_ptr<Velo900Info> info;
    int last = 0;
};

TEST_F(Velo900InfoTest, BatteryFromTheCacheInObexMode) {
    phone.at().state().batteryLevel = 61;
    phone.at().state().batteryStatus = 1;
    int level = 0, status = 0;
    ASSERT_EQ(info->getBattery(&level, &status), 0);
    EXPECT_EQ(count("AT+CBC"), 1);
    ASSERT_EQ(link->toObex(), 0);
    phone.at().state().batteryLevel = 10;
    // Neither -1 is a cached value, so the 61 and 1 below must have been written by this call.
    level = status = -1;
    EXPECT_EQ(info->getBattery(&level, &status), 0);
    EXPECT_EQ(level, 61);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(count("AT+CBC"), 1);
    EXPECT_EQ(link->getMode(), PHONE_LINK_OBEX);
}

TEST_F(Velo900InfoTest, ImeiWithNothingCachedSwitchesBackToAt) {
    ASSERT_EQ(link->toObex(), 0);
    phone.at().clearCommands();
    // This unasked line waits in the AT stream during the switch back and must not be taken for
    // the IMEI.
    phone.at().queueUnsolicited("+CREG: 1");
    EXPECT_EQ(imei(), "351234567890123");
    EXPECT_EQ(last, 15);
    EXPECT_EQ(link->getMode(), PHONE_LINK_AT);
    EXPECT_EQ(phone.at().commands().back(), "AT+CGSN");
    EXPECT_TRUE(trace.contains("Velo IMEI: 351234567890123\n"));

    ASSERT_EQ(link->toObex(), 0);
    // The IMEI is cached by now, so 999 must not show, and the count stays at the one query made
    // above.
    phone.at().state().imei = "999";
    EXPECT_EQ(imei(), "351234567890123");
    EXPECT_EQ(count("AT+CGSN"), 1);
    EXPECT_EQ(link->getMode(), PHONE_LINK_OBEX);
}

// A filled cache is not used in AT mode: two calls give two queries.
TEST_F(Velo900InfoTest, InAtModeEveryCallAsksThePhone) {
    EXPECT_EQ(imei(), "351234567890123");
    phone.at().state().imei = "490154203237518";
    EXPECT_EQ(imei(), "490154203237518");
    int level = 0, status = 0;
    info->getBattery(&level, &status);
    info->getBattery(&level, &status);
    EXPECT_EQ(count("AT+CGSN"), 2);
    EXPECT_EQ(count("AT+CBC"), 2);
}

TEST_F(Velo900InfoTest, ImeiTextStaysAsThePhoneGivesIt) {
    phone.at().state().identityPrefix = true;
    phone.at().state().imei = "IMEI351234567890123";
    EXPECT_EQ(imei(), "IMEI351234567890123");
}

TEST_F(Velo900InfoTest, LongImeiAnswerIsCachedAsFarAsItHolds) {
    // In AT mode all 30 characters come back; the cache keeps the first 22, so the OBEX read
    // returns 22.
    const std::string longer(30, '4');
    phone.at().state().imei = longer;
    EXPECT_EQ(imei(), longer);
    EXPECT_EQ(last, 30);
    ASSERT_EQ(link->toObex(), 0);
    EXPECT_EQ(imei(), std::string(22, '4'));
    EXPECT_EQ(last, 22);
}

TEST_F(Velo900InfoTest, ImeiAndBatteryTakeNoLinkTurnOtherEntriesDo) {
    int deactivations = 0;
    auto deactivate = [](void *ctx) {
        ++*static_cast<int *>(ctx);
        return 0;
    };
    // The holder has the turn, so its deactivation count rises only when another entry takes that
    // turn.
    const int holder = ItfMng_reg(conn->itfMng, &deactivations, nullptr, deactivate);
    ASSERT_EQ(ItfMng_exec(conn->itfMng, holder), 0);
    int level = 0, status = 0;
    EXPECT_EQ(imei(), "351234567890123");
    EXPECT_EQ(info->getBattery(&level, &status), 0);
    EXPECT_EQ(deactivations, 0);
    char buf[32];
    EXPECT_GE(info->getManu(buf, sizeof buf), 0);
    EXPECT_EQ(deactivations, 1);
    // The manager was given the address of a local counter, so the entry must go before the test
    // returns.
    ItfMng_unreg(conn->itfMng, holder);
}

TEST_F(Velo900InfoTest, FailedSwitchBackAndFailedQueriesLeaveTheCaches) {
    int level = 0, status = 0;
    phone.at().state().batteryLevel = 40;
    ASSERT_EQ(info->getBattery(&level, &status), 0);
    ASSERT_EQ(link->toObex(), 0);
    // Nothing cached for the IMEI yet and the AT link does not come back.
    phone.at().setSilent(true);
    EXPECT_EQ(imei(), "");
    EXPECT_EQ(last, HK_ERR_NO_ANSWER);
    EXPECT_EQ(link->getMode(), PHONE_LINK_SWITCHING);
    // Not in OBEX mode now: the battery is asked on the link that is down.
    EXPECT_EQ(info->getBattery(&level, &status), HK_ERR_LINK_CLOSED);
    phone.at().setSilent(false);
    // The link must be up again, or the next query would fail as closed instead of being refused.
    ASSERT_EQ(link->toAt(), 0);
    phone.at().setReply("+CBC", qt_sim::Reply().cme(100));
    EXPECT_EQ(info->getBattery(&level, &status), HK_ERR_REFUSED);
    // Neither the closed link nor the refusal touched the cached 40; a fresh query would give 41.
    phone.at().state().batteryLevel = 41;
    ASSERT_EQ(link->toObex(), 0);
    level = 0;
    EXPECT_EQ(info->getBattery(&level, &status), 0);
    EXPECT_EQ(level, 40);  // the cache of the last good answer
}

}  // namespace
}  // namespace velo900_test
