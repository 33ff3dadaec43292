// A phone that keeps sending lines that are neither entries nor a final
// result: a listing step or a read ends with the time-out once no usable
// line came within the AT terminal's time-out (3000 ms), however many other
// lines arrived, and the next command still gets its own answer. Timed on
// the virtual clock.
#include "pb_fixture.h"

namespace pbte_test {
namespace {

struct BabbleCase {
    const char *what;
    std::string line;  // sent every 500 ms
};

std::ostream &operator<<(std::ostream &os, const BabbleCase &c) { return os << c.what; }

class Babble : public PbTeTest, public ::testing::WithParamInterface<BabbleCase> {
protected:
    void SetUp() override {
        PbTeTest::SetUp();
        pb.countsInStorageAnswer = false;
        pb.selected().last = 10;
        pb.selected().entries[1] = rec("111", "Ann");
        pb.selected().entries[5] = rec("555", "Eve");
    }
    // The answer to command: first (at once), then the babble line every
    // 500 ms for lines times, then the final OK 500 ms later.
    void babbleAfter(const std::string &command, const std::string &first, int lines) {
        const std::string noise = GetParam().line;
        sim.setInterceptor([=](qt_sim::PhoneSim &p, const qt_sim::AtCommand &c, qt_sim::Reply &r) {
            if (c.line != command) return false;
            p.queueRaw("\r\n" + first + "\r\n");
            for (int k = 1; k <= lines; ++k) {
                p.setReplyDelay(static_cast<uint32_t>(500 * k));
                p.queueRaw("\r\n" + noise + "\r\n");
            }
            p.setReplyDelay(static_cast<uint32_t>(500 * (lines + 1)));
            p.queueRaw("\r\nOK\r\n");
            p.setReplyDelay(0);
            r = qt_sim::Reply();
            return true;
        });
    }
};

TEST_P(Babble, TenSecondsOfBabbleEndTheListingStepAfterItsTimeOut) {
    babbleAfter("AT+CPBR=1,10", "+CPBR: 1,\"111\",129,\"Ann\"", 20);
    PbEntry e;
    int index = 0;
    ASSERT_EQ(1, te->list(&index, &e, 1));
    EXPECT_EQ(1, index);
    const uint64_t t0 = clock.now();
    EXPECT_EQ(HK_ERR_TIMEOUT, te->list(&index, &e, 0));
    EXPECT_EQ(3000u, clock.now() - t0);
    EXPECT_EQ(0, te->list(&index, &e, 0));  // the listing is over
}

TEST_P(Babble, AReadEndsAfterItsTimeOutAndTheNextCommandGetsItsOwnAnswer) {
    // The read's answer: babble for 4 s, then its final result.
    babbleAfter("AT+CPBR=5", GetParam().line, 7);
    PbEntry e;
    const uint64_t t0 = clock.now();
    EXPECT_EQ(HK_ERR_TIMEOUT, te->read(5, &e));
    EXPECT_EQ(3000u, clock.now() - t0);
    sim.setInterceptor(nullptr);
    // The rest of that answer, its final OK included, is not taken for the
    // answer of the next read.
    ASSERT_EQ(1, te->read(5, &e));
    EXPECT_STREQ("Eve", e.name);
    EXPECT_STREQ("555", e.number);
    EXPECT_EQ(0u, sim.pendingBytes());
    EXPECT_EQ(takeCommands(), (Cmds{"AT+CPBR=5", "AT+CPBR=5"}));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Babble,
    ::testing::Values(BabbleCase{"garbage", "\x7F#%ZZ~~"},
                      BabbleCase{"unsolicited", "+CIEV: 2,3"},
                      BabbleCase{"echo", "AT+CPBR=1,10"},
                      BabbleCase{"unreadable entry", "+CPBR: 9,\"1\""}),
    [](const ::testing::TestParamInfo<BabbleCase> &i) {
        std::string n = i.param.what;
        for (char &c : n)
            if (c == ' ') c = '_';
        return n;
    });

// Near miss: usable lines that come within the time-out of each other keep
// the listing going, however long it takes in all.
TEST_F(PbTeTest, SlowEntriesWithinTheTimeOutKeepTheListingGoing) {
    pb.countsInStorageAnswer = false;
    pb.selected().last = 10;
    sim.setInterceptor([](qt_sim::PhoneSim &p, const qt_sim::AtCommand &c, qt_sim::Reply &r) {
        if (c.line != "AT+CPBR=1,10") return false;
        for (int k = 1; k <= 6; ++k) {
            p.setReplyDelay(static_cast<uint32_t>(2500 * k));
            p.queueRaw("\r\nnoise\r\n\r\n+CPBR: " + std::to_string(k) + ",\"1\",129,\"N\"\r\n");
        }
        p.setReplyDelay(2500 * 7);
        p.queueRaw("\r\nOK\r\n");
        p.setReplyDelay(0);
        r = qt_sim::Reply();
        return true;
    });
    PbEntry e;
    int index = 0;
    const uint64_t t0 = clock.now();
    std::vector<int> listed;
    for (int r = te->list(&index, &e, 1); r == 1; r = te->list(&index, &e, 0)) listed.push_back(index);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6}), listed);
    EXPECT_EQ(2500u * 7, clock.now() - t0);
}

}  // namespace
}  // namespace pbte_test
