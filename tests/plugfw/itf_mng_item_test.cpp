// Link turns of service objects through the connection's interface manager.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hubkit/hk_result.h"
#include "itf_mng_item.h"

namespace {

std::vector<std::string> gLog;

class Svc : public ItfMngItem {
public:
    Svc(ItfMng *mng, std::string name, int activateResult = 0)
        : ItfMngItem(mng), name_(std::move(name)), activateResult_(activateResult) {}
    int activate() override {
        gLog.push_back(name_ + ".activate");
        int r = ItfMngItem::activate();
        return activateResult_ < 0 ? activateResult_ : r;
    }
    int deactivate() override {
        gLog.push_back(name_ + ".deactivate");
        return ItfMngItem::deactivate();
    }

private:
    std::string name_;
    int activateResult_;
};

class LinkTurns : public ::testing::Test {
protected:
    void SetUp() override {
        gLog.clear();
        mng = ItfMng_new(20);
        ASSERT_NE(mng, nullptr);
    }
    void TearDown() override { ItfMng_delete(mng); }
    ItfMng *mng = nullptr;
};

TEST_F(LinkTurns, TwoServicesUsedAlternately) {
    Svc a(mng, "a"), b(mng, "b");
    ASSERT_GE(a.registrationId(), 0);
    ASSERT_GE(b.registrationId(), 0);
    EXPECT_NE(a.registrationId(), b.registrationId());
    EXPECT_EQ(a.exec(), 0);
    EXPECT_EQ(a.exec(), 0);  // a second operation of the same service activates nothing
    EXPECT_EQ(b.exec(), 0);
    EXPECT_EQ(a.exec(), 0);
    EXPECT_EQ(gLog, (std::vector<std::string>{"a.activate", "a.deactivate",
                                              "b.activate", "b.deactivate", "a.activate"}));
    EXPECT_TRUE(a.isActive());
    EXPECT_FALSE(b.isActive());
}

TEST_F(LinkTurns, AFailedActivateReachesTheOperation) {
    Svc a(mng, "a"), bad(mng, "bad", HK_ERR_TIMEOUT);
    EXPECT_EQ(a.exec(), 0);
    EXPECT_EQ(bad.exec(), HK_ERR_TIMEOUT);
    EXPECT_EQ(gLog, (std::vector<std::string>{"a.activate", "a.deactivate", "bad.activate"}));
}

TEST_F(LinkTurns, TheConnectionsOwnTurnDeactivatesTheService) {
    // The connection base registers without callbacks and takes its turn
    // when it checks the link.
    int base = ItfMng_reg(mng, nullptr, nullptr, nullptr);
    ASSERT_GE(base, 0);
    Svc a(mng, "a");
    EXPECT_EQ(a.exec(), 0);
    EXPECT_EQ(ItfMng_exec(mng, base), 0);
    EXPECT_EQ(a.exec(), 0);
    EXPECT_EQ(gLog, (std::vector<std::string>{"a.activate", "a.deactivate", "a.activate"}));
}

TEST_F(LinkTurns, DestroyingAServiceUnregistersItOnce) {
    int id;
    {
        Svc a(mng, "a");
        id = a.registrationId();
        EXPECT_EQ(a.exec(), 0);
    }
    // The registration is gone: the manager no longer knows the id.
    EXPECT_EQ(ItfMng_exec(mng, id), HK_ERR_BAD_ARG);
    EXPECT_EQ(ItfMng_unreg(mng, id), HK_ERR_BAD_ARG);
    // Unregistration ran no callback.
    EXPECT_EQ(gLog, (std::vector<std::string>{"a.activate"}));
}

TEST(LinkTurnsWithoutManager, NoRegistrationAndTheManagersAnswer) {
    gLog.clear();
    {
        Svc a(nullptr, "a");
        EXPECT_EQ(a.registrationId(), -1);
        EXPECT_EQ(a.itfMngHandle(), nullptr);
        EXPECT_EQ(a.exec(), HK_ERR_BAD_ARG);  // the manager's answer for a null manager
    }
    EXPECT_TRUE(gLog.empty());
}

TEST_F(LinkTurns, AFailedRegistrationStaysStoredAndIsNotUnregistered) {
    ItfMng *tiny = ItfMng_new(1);
    ASSERT_NE(tiny, nullptr);
    {
        Svc first(tiny, "first");
        Svc second(tiny, "second");
        EXPECT_GE(first.registrationId(), 0);
        EXPECT_LT(second.registrationId(), 0);
        EXPECT_EQ(second.exec(), HK_ERR_BAD_ARG);
        EXPECT_EQ(first.exec(), 0);
    }
    ItfMng_delete(tiny);
    EXPECT_EQ(gLog, (std::vector<std::string>{"first.activate"}));
}

TEST_F(LinkTurns, DefaultsSetAndClearTheActiveFlag) {
    struct Plain : ItfMngItem {
        using ItfMngItem::ItfMngItem;
    } a(mng), b(mng);
    EXPECT_FALSE(a.isActive());
    EXPECT_EQ(a.exec(), 0);
    EXPECT_TRUE(a.isActive());
    EXPECT_EQ(b.exec(), 0);
    EXPECT_FALSE(a.isActive());
    EXPECT_TRUE(b.isActive());
}

}  // namespace
