// A phone that keeps sending lines that are neither entries nor a final
// result: a listing step or a read ends with the time-out once no usable
// line came within the AT terminal's time-out (3000 ms), however many other
// lines arrived, and the next command still gets its own answer; a command
// that an unsolicited handler sends inside such a step has the terminal's
// whole time-out. Timed on the virtual clock.
#include <string>

#include "hubkit/dax_vos.h"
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

// An unsolicited handler that sends a command while a read or a listing
// step waits for its answer (after a line it skipped) has the terminal's
// whole time-out for that command, not what is left of the step's; the
// step still ends at its own deadline, the terminal's time-out is
// unchanged after it, and the next command gets its own answer, not the
// step's late final result.
struct HandlerCall {
    AtTe *at = nullptr;
    int calls = 0;
    int result = 0;
    uint64_t waited = 0;
    std::string answer;
};

int sendFromHandler(void *context, const char *) {
    auto *h = static_cast<HandlerCall *>(context);
    char buf[64];
    const uint64_t t0 = DaxVos_now();
    h->result = AtTe_getAnyTrim(h->at, "+CIND?", "+CIND:", "+CME", buf, sizeof buf, nullptr);
    h->waited = DaxVos_now() - t0;
    h->answer = h->result >= 0 ? buf : "";
    ++h->calls;
    return 0;
}

TEST_F(PbTeTest, AHandlersCommandDuringAReadHasTheWholeTimeOut) {
    struct Row {
        const char *what;
        bool list;         // a listing step, else a read
        int answerAfter;   // ms after "+CIND?" that its answer comes; -1 never
        int result;        // the handler's command
        uint64_t waited;   // how long it waited
    };
    const Row rows[] = {
        {"read, answered after 2800 ms", false, 2800, 3, 2800},
        {"read, never answered", false, -1, HK_ERR_TIMEOUT, 3000},
        {"listing step, answered after 2800 ms", true, 2800, 3, 2800},
        {"listing step, never answered", true, -1, HK_ERR_TIMEOUT, 3000},
    };
    pb.countsInStorageAnswer = false;
    pb.selected().last = 10;
    pb.selected().entries[5] = rec("555", "Eve");
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const std::string command = row.list ? "AT+CPBR=1,10" : "AT+CPBR=5";
        HandlerCall h;
        h.at = at;
        ASSERT_LE(0, AtTe_regCeEventHandle(at, "+CIEV", &h, sendFromHandler));
        // The phone answers the command only with a line of noise half a
        // second into the step and an unsolicited line a second into it.
        sim.setInterceptor([&](qt_sim::PhoneSim &p, const qt_sim::AtCommand &c, qt_sim::Reply &r) {
            if (c.line == command) {
                p.setReplyDelay(500);
                p.queueRaw("\r\nnoise\r\n");
                p.setReplyDelay(1000);
                p.queueRaw("\r\n+CIEV: 2,3\r\n");
                p.setReplyDelay(0);
            } else if (c.line == "AT+CIND?") {
                // Its answer, then the final result of the step's command
                // half a second after the handler's command ended.
                if (row.answerAfter >= 0) {
                    p.setReplyDelay(static_cast<uint32_t>(row.answerAfter));
                    p.queueRaw("\r\n+CIND: 1,2\r\n\r\nOK\r\n");
                }
                p.setReplyDelay(static_cast<uint32_t>(row.waited + 500));
                p.queueRaw("\r\nOK\r\n");
                p.setReplyDelay(0);
            } else {
                return false;
            }
            r = qt_sim::Reply();
            return true;
        });
        PbEntry e;
        int index = 0;
        const uint64_t t0 = clock.now();
        EXPECT_EQ(HK_ERR_TIMEOUT, row.list ? te->list(&index, &e, 1) : te->read(5, &e));
        const uint64_t took = clock.now() - t0;
        EXPECT_EQ(1, h.calls);
        EXPECT_EQ(row.result, h.result);
        EXPECT_EQ(row.waited, h.waited);
        if (row.answerAfter >= 0) {
            EXPECT_EQ("1,2", h.answer);
        }
        // The step's own deadline passed while the handler waited.
        EXPECT_EQ(1000 + row.waited, took);
        EXPECT_EQ(AT_TE_DEFAULT_RX_TIMEOUT, AtTe_getRxTimeout(at));

        sim.setInterceptor(nullptr);
        EXPECT_EQ(0, AtTe_unregCeEventHandle(at, "+CIEV"));
        ASSERT_EQ(1, te->read(5, &e));
        EXPECT_STREQ("Eve", e.name);
        EXPECT_EQ(0u, sim.pendingBytes());
        Cmds want = row.list ? Cmds{"AT+CPBR=?", "AT+CPBS?", command} : Cmds{command};
        want.push_back("AT+CIND?");
        want.push_back("AT+CPBR=5");
        EXPECT_EQ(want, takeCommands());
    }
}

// A phone that answers a read only after the time-out, whether nothing
// came before or only lines that an unsolicited handler took: the late
// answer is read before the next command, which gets its own entry, not
// the late one; a phone that stays quiet costs the next read one more
// time-out and nothing else.
TEST_F(PbTeTest, AnAnswerAfterTheTimeOutIsNotTakenForTheNextRead) {
    pb.selected().entries[5] = rec("555", "Eve");
    pb.selected().entries[6] = rec("666", "Fay");
    struct Row {
        const char *what;
        bool indication;  // a handled line comes first
        int lateBy;       // ms after the time-out; -1: never
    };
    const Row rows[] = {
        {"late entry", false, 400},
        {"late entry after a handled line", true, 400},
        {"no answer at all", false, -1},
    };
    int handled = 0;
    ASSERT_LE(0, AtTe_regCeEventHandle(at, "+CIEV", &handled, [](void *c, const char *) {
        ++*static_cast<int *>(c);
        return 0;
    }));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        handled = 0;
        sim.setInterceptor([row](qt_sim::PhoneSim &p, const qt_sim::AtCommand &c, qt_sim::Reply &r) {
            if (c.line != "AT+CPBR=5") return false;
            if (row.indication) p.queueRaw("\r\n+CIEV: 1,2\r\n");
            if (row.lateBy >= 0) {
                p.setReplyDelay(static_cast<uint32_t>(3000 + row.lateBy));
                p.queueRaw("\r\n+CPBR: 5,\"555\",129,\"Eve\"\r\n\r\nOK\r\n");
                p.setReplyDelay(0);
            }
            r = qt_sim::Reply();
            return true;
        });
        PbEntry e;
        EXPECT_EQ(HK_ERR_TIMEOUT, te->read(5, &e));
        EXPECT_EQ(row.indication ? 1 : 0, handled);
        sim.setInterceptor(nullptr);
        const uint64_t t0 = clock.now();
        ASSERT_EQ(1, te->read(6, &e));
        EXPECT_STREQ("Fay", e.name);
        EXPECT_STREQ("666", e.number);
        EXPECT_EQ(row.lateBy >= 0 ? static_cast<uint64_t>(row.lateBy) : 3000u, clock.now() - t0);
        EXPECT_EQ(0u, sim.pendingBytes());
        EXPECT_EQ((Cmds{"AT+CPBR=5", "AT+CPBR=6"}), takeCommands());
    }
    EXPECT_EQ(0, AtTe_unregCeEventHandle(at, "+CIEV"));
}

}  // namespace
}  // namespace pbte_test
