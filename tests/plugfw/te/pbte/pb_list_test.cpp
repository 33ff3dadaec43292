// Listing a phonebook storage in batches of ten indexes: the commands sent
// over ranges with gaps, the used count, aborts, errors, and other commands
// that come between two steps of a listing.
#include "pb_fixture.h"

#include <utility>

namespace pbte_test {
namespace {

using Listed = std::vector<std::pair<int, std::string>>;

class PbListTest : public PbTeTest {
protected:
    // Runs a listing to its end; the result that ended it goes to end.
    Listed listAll(int *end = nullptr, int maxSteps = 1000) {
        Listed out;
        int r = 0;
        for (int step = 0; step < maxSteps; ++step) {
            PbEntry e = makeEntry("stale", "stale", "stale");
            int index = -7;
            r = te->list(&index, &e, step == 0);
            if (r != 1) {
                EXPECT_STREQ("", e.name);
                break;
            }
            out.emplace_back(index, std::string(e.name));
        }
        if (end) *end = r;
        return out;
    }
    void fill(std::initializer_list<int> indexes) {
        for (int i : indexes) pb.selected().entries[i] = rec(std::to_string(1000 + i), "N" + std::to_string(i));
    }
    static Cmds head() { return Cmds{"AT+CPBR=?", "AT+CPBS?"}; }
    static Cmds with(Cmds a, const Cmds &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
};

TEST_F(PbListTest, UsedCountReachedInTheFirstBatch) {
    fill({2, 5, 7});
    int end = 9;
    EXPECT_EQ(listAll(&end), (Listed{{2, "N2"}, {5, "N5"}, {7, "N7"}}));
    EXPECT_EQ(0, end);
    EXPECT_EQ(takeCommands(), with(head(), {"AT+CPBR=1,10"}));
    EXPECT_EQ(3, te->listedCount());
    EXPECT_EQ(3, te->usedCount());
    EXPECT_EQ(250, te->totalCount());
}

TEST_F(PbListTest, BatchesGoOnUntilTheUsedCountIsReached) {
    fill({2, 15, 37});
    int end = 9;
    EXPECT_EQ(listAll(&end), (Listed{{2, "N2"}, {15, "N15"}, {37, "N37"}}));
    EXPECT_EQ(0, end);
    EXPECT_EQ(takeCommands(), with(head(), {"AT+CPBR=1,10", "AT+CPBR=11,20", "AT+CPBR=21,30",
                                            "AT+CPBR=31,40"}));
}

TEST_F(PbListTest, AUsedCountAboveTheEntriesListsTheWholeRange) {
    pb.selected().last = 30;
    fill({4, 22});
    sim.setReply("+CPBS?", qt_sim::Reply().line("+CPBS: \"SM\",5,30").ok());
    int end = 9;
    EXPECT_EQ(listAll(&end), (Listed{{4, "N4"}, {22, "N22"}}));
    EXPECT_EQ(0, end);
    EXPECT_EQ(takeCommands(), with(head(), {"AT+CPBR=1,10", "AT+CPBR=11,20", "AT+CPBR=21,30"}));
}

TEST_F(PbListTest, TheIndexOutputMayBeNull) {
    fill({3});
    PbEntry e;
    ASSERT_EQ(1, te->list(nullptr, &e, 1));
    EXPECT_STREQ("N3", e.name);
    EXPECT_EQ(0, te->list(nullptr, &e, 0));
    EXPECT_EQ(HK_ERR_BAD_ARG, te->list(nullptr, nullptr, 1));
}

TEST_F(PbListTest, ASmallRangeIsOneCommand) {
    pb.selected().last = 5;
    fill({1, 3, 5});
    EXPECT_EQ(listAll(), (Listed{{1, "N1"}, {3, "N3"}, {5, "N5"}}));
    EXPECT_EQ(takeCommands(), with(head(), {"AT+CPBR=1,5"}));
}

TEST_F(PbListTest, WithoutCountsEveryBatchOfTheRangeIsAsked) {
    pb.countsInStorageAnswer = false;
    pb.selected().first = 1;
    pb.selected().last = 25;
    fill({10, 11, 25});
    int end = 9;
    EXPECT_EQ(listAll(&end), (Listed{{10, "N10"}, {11, "N11"}, {25, "N25"}}));
    EXPECT_EQ(0, end);
    EXPECT_EQ(takeCommands(), with(head(), {"AT+CPBR=1,10", "AT+CPBR=11,20", "AT+CPBR=21,25"}));
    EXPECT_EQ(-1, te->usedCount());
}

TEST_F(PbListTest, RangeStartingAtZeroWithGaps) {
    pb.countsInStorageAnswer = false;
    pb.selected().first = 0;
    pb.selected().last = 21;
    fill({0, 9, 10, 21});
    EXPECT_EQ(listAll(), (Listed{{0, "N0"}, {9, "N9"}, {10, "N10"}, {21, "N21"}}));
    EXPECT_EQ(takeCommands(), with(head(), {"AT+CPBR=0,9", "AT+CPBR=10,19", "AT+CPBR=20,21"}));
}

TEST_F(PbListTest, FullStorageOfTheWholeRange) {
    pb.selected().last = 30;
    for (int i = 1; i <= 30; ++i) pb.selected().entries[i] = rec(std::to_string(i), "E" + std::to_string(i));
    Listed got = listAll();
    ASSERT_EQ(30u, got.size());
    for (int i = 0; i < 30; ++i) EXPECT_EQ(i + 1, got[static_cast<size_t>(i)].first);
    EXPECT_EQ(takeCommands(), with(head(), {"AT+CPBR=1,10", "AT+CPBR=11,20", "AT+CPBR=21,30"}));
}

TEST_F(PbListTest, NoUsedLocationsSendsNoListingCommand) {
    int end = 9;
    EXPECT_TRUE(listAll(&end).empty());
    EXPECT_EQ(0, end);
    EXPECT_EQ(takeCommands(), head());
}

TEST_F(PbListTest, EachEntryIsHandedOutAsSoonAsItsLineIsRead) {
    sim.setChunkSizes({16});
    fill({1, 2, 3});
    PbEntry e;
    int index = 0;
    ASSERT_EQ(1, te->list(&index, &e, 1));
    EXPECT_EQ(1, index);
    // The batch's other lines and its final result are still on the link.
    EXPECT_GT(sim.pendingBytes(), 0u);
    ASSERT_EQ(1, te->list(&index, &e, 0));
    EXPECT_EQ(2, index);
    ASSERT_EQ(1, te->list(&index, &e, 0));
    EXPECT_EQ(3, index);
    EXPECT_EQ(0, te->list(&index, &e, 0));
    EXPECT_EQ(0u, sim.pendingBytes());
    // A finished listing stays finished.
    EXPECT_EQ(0, te->list(&index, &e, 0));
    EXPECT_EQ(takeCommands(), with(head(), {"AT+CPBR=1,10"}));
}

TEST_F(PbListTest, ListingInUcs2WithNonLatinNames) {
    useCharset("UCS2", 1);
    pb.selected().entries[3] = rec("+7", "\xD0\x9E\xD0\xBB\xD1\x8F");  // Оля
    pb.selected().entries[12] = rec("+86", "\xE6\x9D\x8E");            // 李
    EXPECT_EQ(listAll(), (Listed{{3, "\xD0\x9E\xD0\xBB\xD1\x8F"}, {12, "\xE6\x9D\x8E"}}));
}

TEST_F(PbListTest, AbortTakesEffectAfterTheBatchInProgress) {
    pb.countsInStorageAnswer = false;
    fill({2, 3, 15});
    PbEntry e;
    int index = 0;
    ASSERT_EQ(1, te->list(&index, &e, 1));
    EXPECT_EQ(0, te->setOpt(20001, 0, 0));
    ASSERT_EQ(1, te->list(&index, &e, 0));
    EXPECT_EQ(3, index);
    EXPECT_EQ(0, te->list(&index, &e, 0));
    EXPECT_EQ(0, te->abortRequested());
    EXPECT_EQ(takeCommands(), with(head(), {"AT+CPBR=1,10"}));
}

TEST_F(PbListTest, AbortWithoutListingEndsTheNextListingAtOnce) {
    fill({1});
    EXPECT_EQ(0, te->setOpt(20001, 0, 0));
    PbEntry e = makeEntry("x", "y");
    int index = 5;
    EXPECT_EQ(0, te->list(&index, &e, 1));
    EXPECT_STREQ("", e.name);
    EXPECT_TRUE(sim.commands().empty());
    EXPECT_EQ(0, te->abortRequested());
    // The listing after that runs normally.
    EXPECT_EQ(listAll(), (Listed{{1, "N1"}}));
}

TEST_F(PbListTest, AbortAfterTheUsedCountStaysForTheNextListing) {
    fill({1});
    EXPECT_EQ(listAll().size(), 1u);
    PbEntry e;
    int index = 0;
    ASSERT_EQ(1, te->list(&index, &e, 1));
    EXPECT_EQ(0, te->setOpt(20001, 0, 0));
    EXPECT_EQ(0, te->list(&index, &e, 0));  // ended by the used count
    EXPECT_EQ(1, te->abortRequested());
    sim.clearCommands();
    EXPECT_EQ(0, te->list(&index, &e, 1));
    EXPECT_TRUE(sim.commands().empty());
}

TEST_F(PbListTest, MalformedLinesInABatchAreSkipped) {
    pb.countsInStorageAnswer = false;
    pb.selected().last = 10;
    fill({1, 2, 3});
    pb.lineFormat = [](qt_sim::PbPhone &, int index, const qt_sim::PbRecord &r) {
        if (index == 2) return std::string("+CPBR: 2,\"") + r.number + "\"";  // cut short
        return qt_sim::PbPhone::entryLine(index, r, "GSM");
    };
    EXPECT_EQ(listAll(), (Listed{{1, "N1"}, {3, "N3"}}));
}

TEST_F(PbListTest, ARefusedBatchEndsTheListingWithTheRefusal) {
    pb.emptyRangeCme = 22;  // phones that answer an empty range "not found"
    fill({15});
    int end = 0;
    EXPECT_TRUE(listAll(&end).empty());
    EXPECT_EQ(HK_ERR_REFUSED, end);
    EXPECT_EQ(takeCommands(), with(head(), {"AT+CPBR=1,10"}));
}

TEST_F(PbListTest, ErrorsOfTheSetUpQueries) {
    fill({1});
    PbEntry e;
    int index = 0;
    pb.rangeLineOverride = "+CPBR: (1,250),40,18";
    EXPECT_EQ(HK_ERR_BAD_RANGE, te->list(&index, &e, 1));
    EXPECT_EQ(takeCommands(), (Cmds{"AT+CPBR=?"}));
    pb.rangeLineOverride.clear();
    pb.refuse["+CPBS?"] = 3;
    EXPECT_EQ(HK_ERR_REFUSED, te->list(&index, &e, 1));
    pb.refuse.clear();
    sim.setReply("+CPBS?", qt_sim::Reply().line("+CPBS: SM").ok());
    EXPECT_EQ(HK_ERR_MALFORMED, te->list(&index, &e, 1));
    EXPECT_EQ(takeCommands(), (Cmds{"AT+CPBR=?", "AT+CPBS?", "AT+CPBR=?", "AT+CPBS?"}));
}

TEST_F(PbListTest, LinkFaultsInsideABatch) {
    sim.setChunkSizes({16});
    fill({1, 2});
    PbEntry e;
    int index = 0;
    ASSERT_EQ(1, te->list(&index, &e, 1));
    sim.closeLink();
    EXPECT_EQ(HK_ERR_LINK_CLOSED, te->list(&index, &e, 0));
    EXPECT_EQ(0, te->list(&index, &e, 0));  // the listing is over
}

TEST_F(PbListTest, SilenceInsideABatchIsATimeOutOnTheClock) {
    fill({1, 2});
    sim.setInterceptor([](qt_sim::PhoneSim &, const qt_sim::AtCommand &c, qt_sim::Reply &r) {
        if (c.line != "AT+CPBR=1,10") return false;
        r = qt_sim::Reply().line("+CPBR: 1,\"1\",129,\"A\"");  // no final result
        return true;
    });
    PbEntry e;
    int index = 0;
    ASSERT_EQ(1, te->list(&index, &e, 1));
    clock.clearSleeps();
    const uint64_t t0 = clock.now();
    EXPECT_EQ(HK_ERR_TIMEOUT, te->list(&index, &e, 0));
    EXPECT_GE(clock.now() - t0, 3000u);
    EXPECT_LT(clock.now() - t0, 7000u);
}

TEST_F(PbListTest, ChunkedDeliveryAndEcho) {
    sim.state().echo = true;
    sim.setChunkSizes({1, 2, 5, 11});
    pb.countsInStorageAnswer = false;
    pb.selected().last = 12;
    fill({4, 11, 12});
    EXPECT_EQ(listAll(), (Listed{{4, "N4"}, {11, "N11"}, {12, "N12"}}));
}

TEST_F(PbListTest, AReadBetweenTwoStepsGetsItsOwnEntryAndTheListingGoesOn) {
    fill({2, 4, 6, 17});
    PbEntry e;
    int index = 0;
    ASSERT_EQ(1, te->list(&index, &e, 1));
    EXPECT_EQ(2, index);
    PbEntry other;
    ASSERT_EQ(1, te->read(17, &other));
    EXPECT_STREQ("N17", other.name);
    Listed rest;
    while (te->list(&index, &e, 0) == 1) rest.emplace_back(index, e.name);
    EXPECT_EQ(rest, (Listed{{4, "N4"}, {6, "N6"}, {17, "N17"}}));
    EXPECT_EQ(takeCommands(), with(head(), {"AT+CPBR=1,10", "AT+CPBR=17", "AT+CPBR=3,10",
                                            "AT+CPBR=11,20"}));
}

TEST_F(PbListTest, AWriteBetweenTwoStepsIsAnsweredOnItsOwn) {
    fill({2, 4});
    PbEntry e;
    int index = 0;
    ASSERT_EQ(1, te->list(&index, &e, 1));
    PbEntry w = makeEntry("New", "9");
    EXPECT_EQ(0, te->write(9, &w));
    ASSERT_EQ(1, te->list(&index, &e, 0));
    EXPECT_EQ(4, index);
    // The new entry lies in the batch asked for again; the used count is
    // looked at only between batches.
    ASSERT_EQ(1, te->list(&index, &e, 0));
    EXPECT_EQ(9, index);
    EXPECT_STREQ("New", e.name);
    EXPECT_EQ(0, te->list(&index, &e, 0));
    EXPECT_EQ(takeCommands(), with(head(), {"AT+CPBR=1,10", "AT+CPBW=9,\"9\",129,\"New\"",
                                            "AT+CPBR=3,10"}));
}

TEST_F(PbListTest, ANewListingDropsTheRestOfTheOldBatch) {
    fill({2, 4});
    PbEntry e;
    int index = 0;
    ASSERT_EQ(1, te->list(&index, &e, 1));
    EXPECT_EQ(listAll(), (Listed{{2, "N2"}, {4, "N4"}}));
}

// A family terminal that replaces the override points: insert and remove
// reach its write through the virtual table.
class CountingTe : public PbTe3 {
public:
    using PbTe3::PbTe3;
    int init() override {
        ++inits;
        return PbTe3::init();
    }
    int write(int index, const PbEntry *entry) override {
        ++writes;
        return PbTe3::write(index, entry);
    }
    int inits = 0, writes = 0;
};

TEST_F(PbListTest, OperationsReachEachOtherThroughTheVirtualTable) {
    CountingTe sub(at);
    fill({1, 2});
    PbTe3 *base = &sub;
    EXPECT_EQ(0, base->init());
    EXPECT_EQ(1, sub.inits);
    PbEntry e;
    int index = 0;
    int listed = 0;
    while (sub.list(&index, &e, index == 0) == 1) ++listed;
    EXPECT_EQ(2, listed);
    PbEntry n = makeEntry("X", "1");
    EXPECT_EQ(0, sub.insert(&n));
    EXPECT_EQ(1, sub.writes);
    EXPECT_EQ(0, sub.remove(1));
    EXPECT_EQ(2, sub.writes);
    EXPECT_EQ(0, base->remove(40));  // an empty location: nothing written
    EXPECT_EQ(2, sub.writes);
}

}  // namespace
}  // namespace pbte_test
