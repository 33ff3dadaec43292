#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hubkit/hk_result.h"
#include "hubkit/itf_mng.h"

namespace {

// A service that records every callback in a shared journal and answers
// with a configurable result.
struct Journal {
    std::vector<std::string> calls;
};

struct Service {
    std::string name;
    Journal *journal;
    int activateResult = 0;
    int deactivateResult = 0;
};

int activateCb(void *item) {
    auto *s = static_cast<Service *>(item);
    s->journal->calls.push_back("+" + s->name);
    return s->activateResult;
}

int deactivateCb(void *item) {
    auto *s = static_cast<Service *>(item);
    s->journal->calls.push_back("-" + s->name);
    return s->deactivateResult;
}

class ItfMngTest : public ::testing::Test {
protected:
    void SetUp() override {
        mng = ItfMng_new(20);
        ASSERT_NE(mng, nullptr);
    }
    void TearDown() override { ItfMng_delete(mng); }

    int reg(Service &s) { return ItfMng_reg(mng, &s, activateCb, deactivateCb); }
    std::vector<std::string> take() {
        std::vector<std::string> v;
        v.swap(j.calls);
        return v;
    }

    ItfMng *mng = nullptr;
    Journal j;
    Service sms{"sms", &j};
    Service fld{"fld", &j};
    using V = std::vector<std::string>;
};

TEST_F(ItfMngTest, TwoServicesAlternating) {
    int a = reg(sms), b = reg(fld);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    ASSERT_NE(a, b);
    EXPECT_EQ(ItfMng_exec(mng, a), 0);
    EXPECT_EQ(take(), (V{"+sms"}));
    EXPECT_EQ(ItfMng_exec(mng, b), 0);
    EXPECT_EQ(take(), (V{"-sms", "+fld"}));
    EXPECT_EQ(ItfMng_exec(mng, a), 0);
    EXPECT_EQ(take(), (V{"-fld", "+sms"}));
}

TEST_F(ItfMngTest, SecondOperationOfTheHolderActivatesNothing) {
    int a = reg(sms);
    EXPECT_EQ(ItfMng_exec(mng, a), 0);
    EXPECT_EQ(ItfMng_exec(mng, a), 0);
    EXPECT_EQ(ItfMng_exec(mng, a), 0);
    EXPECT_EQ(take(), (V{"+sms"}));
}

TEST_F(ItfMngTest, RegistrationWithoutCallbacksTakesItsTurn) {
    // The connection base registers itself without callbacks: its turn
    // deactivates the service that had the link, and the service is
    // activated again at its next operation.
    int conn = ItfMng_reg(mng, &j, nullptr, nullptr);
    int a = reg(sms);
    ASSERT_GE(conn, 0);
    EXPECT_EQ(ItfMng_exec(mng, conn), 0);  // nobody to deactivate
    EXPECT_EQ(ItfMng_exec(mng, a), 0);
    EXPECT_EQ(ItfMng_exec(mng, conn), 0);
    EXPECT_EQ(ItfMng_exec(mng, conn), 0);
    EXPECT_EQ(ItfMng_exec(mng, a), 0);
    EXPECT_EQ(take(), (V{"+sms", "-sms", "+sms"}));
}

TEST_F(ItfMngTest, FailedDeactivateLeavesTheHolderInPlace) {
    int a = reg(fld), b = reg(sms);
    ASSERT_EQ(ItfMng_exec(mng, a), 0);
    fld.deactivateResult = HK_ERR_LINK_CLOSED;
    EXPECT_EQ(ItfMng_exec(mng, b), HK_ERR_LINK_CLOSED);
    EXPECT_EQ(take(), (V{"+fld", "-fld"}));  // sms not activated
    // fld still holds the link: its own operation needs no activation ...
    EXPECT_EQ(ItfMng_exec(mng, a), 0);
    EXPECT_EQ(take(), V{});
    // ... and the next request of sms asks fld again.
    fld.deactivateResult = 0;
    EXPECT_EQ(ItfMng_exec(mng, b), 0);
    EXPECT_EQ(take(), (V{"-fld", "+sms"}));
}

TEST_F(ItfMngTest, FailedActivateLeavesNobodyHolding) {
    int a = reg(fld), b = reg(sms);
    ASSERT_EQ(ItfMng_exec(mng, a), 0);
    sms.activateResult = HK_ERR_TIMEOUT;
    EXPECT_EQ(ItfMng_exec(mng, b), HK_ERR_TIMEOUT);
    EXPECT_EQ(take(), (V{"+fld", "-fld", "+sms"}));
    // The failed item tries again at its next request, without anybody to
    // deactivate.
    EXPECT_EQ(ItfMng_exec(mng, b), HK_ERR_TIMEOUT);
    EXPECT_EQ(take(), (V{"+sms"}));
    sms.activateResult = 0;
    EXPECT_EQ(ItfMng_exec(mng, b), 0);
    EXPECT_EQ(take(), (V{"+sms"}));
    // The former holder is activated again when its turn comes.
    EXPECT_EQ(ItfMng_exec(mng, a), 0);
    EXPECT_EQ(take(), (V{"-sms", "+fld"}));
}

TEST_F(ItfMngTest, FailedActivateThenFormerHolderIsOnlyActivated) {
    int a = reg(fld), b = reg(sms);
    ASSERT_EQ(ItfMng_exec(mng, a), 0);
    sms.activateResult = HK_ERR_NO_ANSWER;
    EXPECT_EQ(ItfMng_exec(mng, b), HK_ERR_NO_ANSWER);
    take();
    EXPECT_EQ(ItfMng_exec(mng, a), 0);
    EXPECT_EQ(take(), (V{"+fld"}));  // nobody held the link: no deactivate
}

TEST_F(ItfMngTest, PositiveCallbackResultsAreSuccess) {
    sms.activateResult = 3;
    fld.deactivateResult = 1;
    int a = reg(fld), b = reg(sms);
    EXPECT_EQ(ItfMng_exec(mng, a), 0);
    EXPECT_EQ(ItfMng_exec(mng, b), 0);
    EXPECT_EQ(ItfMng_exec(mng, b), 0);
    EXPECT_EQ(take(), (V{"+fld", "-fld", "+sms"}));
}

TEST_F(ItfMngTest, UnregisteringTheHolderRunsNoCallbackAndFreesTheLink) {
    int a = reg(fld), b = reg(sms);
    ASSERT_EQ(ItfMng_exec(mng, a), 0);
    EXPECT_EQ(ItfMng_unreg(mng, a), 0);
    EXPECT_EQ(take(), (V{"+fld"}));
    EXPECT_EQ(ItfMng_exec(mng, b), 0);
    EXPECT_EQ(take(), (V{"+sms"}));
    // The old id is gone.
    EXPECT_EQ(ItfMng_exec(mng, a), HK_ERR_BAD_ARG);
    EXPECT_EQ(ItfMng_unreg(mng, a), HK_ERR_BAD_ARG);
    EXPECT_EQ(take(), V{});
}

TEST_F(ItfMngTest, UnregisteringAnotherItemKeepsTheHolder) {
    int a = reg(fld), b = reg(sms);
    ASSERT_EQ(ItfMng_exec(mng, a), 0);
    EXPECT_EQ(ItfMng_unreg(mng, b), 0);
    EXPECT_EQ(ItfMng_exec(mng, a), 0);
    EXPECT_EQ(take(), (V{"+fld"}));
}

TEST_F(ItfMngTest, ReusedPlaceStartsWithoutTheLink) {
    int a = reg(fld);
    ASSERT_EQ(ItfMng_exec(mng, a), 0);
    ASSERT_EQ(ItfMng_unreg(mng, a), 0);
    int b = reg(sms);  // may get the same place
    ASSERT_GE(b, 0);
    EXPECT_EQ(ItfMng_exec(mng, b), 0);
    EXPECT_EQ(take(), (V{"+fld", "+sms"}));
}

TEST_F(ItfMngTest, UnknownIdsAreRefused) {
    int a = reg(sms);
    for (int id : {-1, -81, a + 1, 19, 20, 1000}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(ItfMng_exec(mng, id), HK_ERR_BAD_ARG);
        EXPECT_EQ(ItfMng_unreg(mng, id), HK_ERR_BAD_ARG);
    }
    EXPECT_EQ(take(), V{});
    EXPECT_EQ(ItfMng_exec(nullptr, 0), HK_ERR_BAD_ARG);
    EXPECT_EQ(ItfMng_unreg(nullptr, 0), HK_ERR_BAD_ARG);
    EXPECT_LT(ItfMng_reg(nullptr, &sms, activateCb, deactivateCb), 0);
}

// A service whose activate asks the manager again, as a careless service
// might, and one that ends its own registration while being activated.
struct Reentrant {
    ItfMng *mng;
    int otherId;
    int selfId;
    int nestedResult;
    int calls;
};

int askOther(void *item) {
    auto *r = static_cast<Reentrant *>(item);
    ++r->calls;
    r->nestedResult = ItfMng_exec(r->mng, r->otherId);
    return 0;
}

int unregSelf(void *item) {
    auto *r = static_cast<Reentrant *>(item);
    ++r->calls;
    ItfMng_unreg(r->mng, r->selfId);
    return 0;
}

TEST_F(ItfMngTest, RequestFromInsideACallbackIsRefused) {
    Reentrant r{mng, -1, -1, 1, 0};
    int b = reg(sms);
    r.otherId = b;
    int a = ItfMng_reg(mng, &r, askOther, nullptr);
    EXPECT_EQ(ItfMng_exec(mng, a), 0);
    EXPECT_EQ(r.calls, 1);  // no recursion
    EXPECT_EQ(r.nestedResult, HK_ERR_BUSY);
    EXPECT_EQ(take(), V{});  // sms was neither activated nor deactivated
    // The manager works normally afterwards.
    EXPECT_EQ(ItfMng_exec(mng, b), 0);
    EXPECT_EQ(take(), (V{"+sms"}));
}

TEST_F(ItfMngTest, ItemThatUnregistersWhileActivatedDoesNotHoldTheLink) {
    Reentrant r{mng, -1, -1, 0, 0};
    int a = ItfMng_reg(mng, &r, unregSelf, nullptr);
    r.selfId = a;
    int b = reg(sms);
    EXPECT_EQ(ItfMng_exec(mng, a), 0);
    EXPECT_EQ(ItfMng_exec(mng, a), HK_ERR_BAD_ARG);  // gone
    // Nobody holds the link: sms is only activated.
    EXPECT_EQ(ItfMng_exec(mng, b), 0);
    EXPECT_EQ(take(), (V{"+sms"}));
}

TEST(ItfMng, CapacityIsEnforcedAndFreedPlacesAreReused) {
    ItfMng *m = ItfMng_new(3);
    ASSERT_NE(m, nullptr);
    int ids[3];
    for (int &id : ids) {
        id = ItfMng_reg(m, nullptr, nullptr, nullptr);
        ASSERT_GE(id, 0);
    }
    EXPECT_EQ(ItfMng_reg(m, nullptr, nullptr, nullptr), HK_ERR_NO_ROOM);
    ASSERT_EQ(ItfMng_unreg(m, ids[1]), 0);
    EXPECT_EQ(ItfMng_reg(m, nullptr, nullptr, nullptr), ids[1]);
    ItfMng_delete(m);
}

TEST(ItfMng, NewRefusesNoCapacity) {
    EXPECT_EQ(ItfMng_new(0), nullptr);
    EXPECT_EQ(ItfMng_new(-5), nullptr);
    ItfMng_delete(nullptr);  // ignored
}

TEST(ItfMng, DeleteRunsNoCallback) {
    Journal j;
    Service s{"s", &j};
    ItfMng *m = ItfMng_new(20);
    int id = ItfMng_reg(m, &s, activateCb, deactivateCb);
    ASSERT_EQ(ItfMng_exec(m, id), 0);
    ItfMng_delete(m);
    EXPECT_EQ(j.calls, (std::vector<std::string>{"+s"}));
}

}  // namespace
