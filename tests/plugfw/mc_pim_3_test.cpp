// The IrMC record store against the simulated phone's IrMC phonebook: the
// whole-store listing with LUIDs, the entries by LUID with the change
// counter, the change log between two syncs, a store emptied, the abort of a
// listing, the levels and profile of the info log, on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hubkit/abs_file_mem.h"
#include "hubkit/hk_result.h"
#include "hubkit/itf_mng.h"
#include "hubkit/mem_buf.h"
#include "hubkit/str_buf.h"
#include "irmc_test_bufs.h"
#include "lumo_phone.h"
#include "mc_pim_3.h"
#include "trace_capture.h"
#include "virtual_clock.h"

namespace {

const char kAnna[] = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Berg;Anna\r\nTEL;CELL:+4917011\r\nEND:VCARD\r\n";
const char kBen[] = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Kurz;Ben\r\nTEL;HOME:0301234\r\nEND:VCARD\r\n";
const char kCleo[] = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Ott;Cleo\r\nEMAIL;INTERNET:c@ott.example\r\nEND:VCARD\r\n";

std::string infoWith(const std::string &head, const std::string &fields = "") {
    return "Total-Records:2\r\nMaximum-Records:300\r\nFree-Records:298\r\n" + head + "X-IRMC-FIELDS:\r\n" + fields;
}

using irmc_test::Buf;
using irmc_test::Str;

class McPim3Test : public ::testing::Test {
protected:
    ~McPim3Test() override {
        pim.reset();
        ItfMng_delete(mng);
    }

    McPim3 &make(const std::string &info = "") {
        if (!info.empty()) store().infoLog = info;
        pim.reset(new McPim3(mng, phone.obexLink().sock(), 0, 0, 0, MC_STORE_PB));
        return *pim;
    }
    qt_sim::IrmcStore &store() { return phone.irmc(); }
    int count(const std::string &op) {
        const auto &ops = phone.obex().ops;
        return static_cast<int>(std::count(ops.begin(), ops.end(), op));
    }
    // Every entry of a whole listing: LUID and card.
    std::vector<std::pair<std::string, std::string>> listAll() { return irmc_test::listAll(*pim, last); }

    qt_test::VirtualClock clock;
    qt_test::TraceCapture trace;
    qt_sim::LumoPhone phone;
    ItfMng *mng = ItfMng_new(20);
    std::unique_ptr<McPim3> pim;
    int last = 0;
};

TEST_F(McPim3Test, FullListingWithLuids) {
    const std::string a = store().add(kAnna), b = store().add(kBen), c = store().add(kCleo);
    McPim3 &p = make();
    const auto all = listAll();
    EXPECT_EQ(last, 0);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].first, a);
    EXPECT_EQ(all[1].first, b);
    EXPECT_EQ(all[2].first, c);
    EXPECT_NE(all[1].second.find("N:Kurz;Ben\r\n"), std::string::npos);
    EXPECT_NE(all[1].second.find("X-IRMC-LUID:" + b + "\r\n"), std::string::npos);
    EXPECT_FALSE(p.isListing());
    EXPECT_EQ(count("GET telecom/pb.vcf"), 1);
    EXPECT_EQ(phone.obex().ops.front(), "CONNECT irmc");
    // A second listing asks for the store again.
    EXPECT_EQ(listAll().size(), 3u);
    EXPECT_EQ(count("GET telecom/pb.vcf"), 2);
}

TEST_F(McPim3Test, ListingOfAnEmptyStoreAndOfARecordWithoutLuid) {
    McPim3 &p = make();
    EXPECT_TRUE(listAll().empty());
    EXPECT_EQ(last, 0);
    store().ownerCard = kAnna;  // a card without X-IRMC-LUID comes first
    store().add(kBen);
    Str luid;
    Buf rec;
    EXPECT_EQ(p.list(luid.sb, rec.file(), 1), HK_ERR_MALFORMED);
    EXPECT_EQ(luid.text(), "");
    EXPECT_FALSE(p.isListing());
}

TEST_F(McPim3Test, InsertReadWriteRemoveByLuidRaiseTheCounterInSequence) {
    store().add(kAnna);
    McPim3 &p = make();
    const int cc0 = store().changeCounter();

    Buf card(kBen);
    Str luid, cc;
    ASSERT_EQ(p.insert(card.file(), luid.sb, cc.sb), 0);
    EXPECT_TRUE(store().has(luid.text()));
    EXPECT_EQ(cc.text(), std::to_string(cc0 + 1));
    EXPECT_EQ(phone.obex().ops.back(), "PUT telecom/pb/luid/.vcf " + std::to_string(std::string(kBen).size()));

    Buf got;
    EXPECT_EQ(p.read(luid.text().c_str(), got.file()), 0);
    EXPECT_NE(got.text().find("N:Kurz;Ben"), std::string::npos);

    Buf changed(kCleo);
    Str res;
    ASSERT_EQ(p.write(luid.text().c_str(), cc.text().c_str(), changed.file(), res.sb), HK_ERR_OBEX_CONFLICT)
        << "the expected counter is the one before the change: the phone sees a conflict";
    EXPECT_EQ(store().card(luid.text()), kBen);
    changed.file()->seek(changed.file(), 0, ABSFILE_SEEK_SET);
    const std::string next = std::to_string(cc0 + 2);
    ASSERT_EQ(p.write(luid.text().c_str(), next.c_str(), changed.file(), res.sb), 0);
    EXPECT_EQ(res.text(), next);
    EXPECT_EQ(store().card(luid.text()), kCleo);

    Str rm;
    ASSERT_EQ(p.remove(luid.text().c_str(), "", rm.sb), 0);
    EXPECT_EQ(rm.text(), std::to_string(cc0 + 3));
    EXPECT_FALSE(store().has(luid.text()));
    EXPECT_EQ(count("DELETE telecom/pb/luid/" + luid.text() + ".vcf"), 1);
    // insert and the empty counter of remove send no counter; the writes send theirs.
    EXPECT_EQ(store().maxExpCcs,
              (std::vector<unsigned long>{0, static_cast<unsigned long>(cc0 + 1), static_cast<unsigned long>(cc0 + 2), 0}));

    int now = -1;
    EXPECT_EQ(p.getNewCc(&now), 0);
    EXPECT_EQ(now, cc0 + 3);
}

TEST_F(McPim3Test, TheTimeStampOfThePhoneStaysInTheOutText) {
    store().timeStamp = "20050101T120000Z";
    McPim3 &p = make();
    Buf card(kAnna);
    Str luid, ts;
    ASSERT_EQ(p.insert(card.file(), luid.sb, ts.sb), 0);
    EXPECT_EQ(ts.text(), "20050101T120000Z");
}

TEST_F(McPim3Test, EntriesThatThePhoneDoesNotHave) {
    McPim3 &p = make();
    Buf got, card(kAnna);
    Str res;
    EXPECT_EQ(p.read("00FF", got.file()), HK_ERR_NOT_FOUND);
    EXPECT_EQ(p.write("00FF", "", card.file(), res.sb), HK_ERR_NOT_FOUND);
    EXPECT_EQ(p.remove("00FF", nullptr, res.sb), HK_ERR_NOT_FOUND);
    EXPECT_EQ(res.text(), "");
    store().refuseWrites = true;
    Str luid;
    EXPECT_EQ(p.insert(card.file(), luid.sb, res.sb), HK_ERR_OBEX_FAILED);
    EXPECT_EQ(luid.text(), "");
}

TEST_F(McPim3Test, ChangeLogGrowsBetweenTwoSyncs) {
    const std::string a = store().add(kAnna);
    McPim3 &p = make();
    int sync1 = -1;
    ASSERT_EQ(p.getNewCc(&sync1), 0);

    Buf card(kBen);
    Str luid, cc;
    ASSERT_EQ(p.insert(card.file(), luid.sb, cc.sb), 0);
    MemBuf *log = reinterpret_cast<MemBuf *>(1);
    ASSERT_EQ(p.getChgLog(std::to_string(sync1).c_str(), &log), 0);
    ASSERT_NE(log, nullptr);
    std::string first(MemBuf_buf(log));
    MemBuf_delete(log);
    EXPECT_NE(first.find("H:" + cc.text() + "::" + luid.text() + "\r\n"), std::string::npos);
    EXPECT_EQ(first.find("M:"), std::string::npos);

    Buf changed(kCleo);
    Str res, rm;
    ASSERT_EQ(p.write(a.c_str(), "", changed.file(), res.sb), 0);
    ASSERT_EQ(p.remove(luid.text().c_str(), "", rm.sb), 0);
    ASSERT_EQ(p.getChgLog(std::to_string(sync1).c_str(), &log), 0);
    std::string second(MemBuf_buf(log));
    MemBuf_delete(log);
    EXPECT_NE(second.find("H:" + cc.text() + "::" + luid.text() + "\r\n"), std::string::npos);
    EXPECT_NE(second.find("M:" + res.text() + "::" + a + "\r\n"), std::string::npos);
    EXPECT_NE(second.find("D:" + rm.text() + "::" + luid.text() + "\r\n"), std::string::npos);
    // Since the second sync only the later changes.
    ASSERT_EQ(p.getChgLog(res.text().c_str(), &log), 0);
    std::string since(MemBuf_buf(log));
    MemBuf_delete(log);
    EXPECT_EQ(since.find("H:"), std::string::npos);
    EXPECT_NE(since.find("D:" + rm.text()), std::string::npos);
    EXPECT_EQ(count("GET telecom/pb/luid/" + std::to_string(sync1) + ".log"), 2);
}

TEST_F(McPim3Test, AChangeLogThatFailsLeavesNoBuffer) {
    McPim3 &p = make();
    store().chgLogDelayMs = 10000;  // beyond the link's receive time-out
    MemBuf *log = reinterpret_cast<MemBuf *>(1);
    EXPECT_EQ(p.getChgLog("0", &log), HK_ERR_TIMEOUT);
    EXPECT_EQ(log, nullptr);
    EXPECT_TRUE(trace.contains("get change-log fail (ret=-12)"));
}

// Change logs as the phone gives them, odd ones too: the host receives the
// bytes unchanged in the buffer it is handed, however long.
TEST_F(McPim3Test, ChangeLogsReachTheHostAsThePhoneGaveThem) {
    std::string longLog = "SN:1\r\nDID:1\r\n";
    for (int i = 1; longLog.size() < 20000; ++i) longLog += "M:" + std::to_string(i) + "::" + std::to_string(i) + "\r\n";
    const std::string rows[] = {
        "SN:35\r\nDID:1\r\nTotal-Records:1\r\nMaximum-Records:500\r\nH:7::0001\r\n",
        "SN:35\r\n*\r\n",                       // everything anew
        "H:7:20050101T120000Z:0001\n",            // a time stamp, bare LF
        "M:::\r\nD:x::\r\n",                     // fields missing
        std::string("\0\xFF\r\n\x01", 5),          // not text
        longLog,
    };
    McPim3 &p = make();
    for (const std::string &row : rows) {
        store().chgLogOverride = row;
        MemBuf *log = nullptr;
        ASSERT_EQ(p.getChgLog("3", &log), 0);
        ASSERT_NE(log, nullptr);
        EXPECT_EQ(std::string(MemBuf_buf(log), static_cast<size_t>(MemBuf_len(log))), row);
        MemBuf_delete(log);
    }
}

TEST_F(McPim3Test, AStoreCleared) {
    store().add(kAnna);
    store().add(kBen);
    McPim3 &p = make();
    int before = -1;
    ASSERT_EQ(p.getNewCc(&before), 0);
    EXPECT_EQ(p.clear(), 0);
    EXPECT_EQ(count("DELETE telecom/pb.vcf"), 1);
    EXPECT_EQ(store().count(), 0);
    EXPECT_TRUE(listAll().empty());
    MemBuf *log = nullptr;
    ASSERT_EQ(p.getChgLog(std::to_string(before).c_str(), &log), 0);
    EXPECT_NE(std::string(MemBuf_buf(log)).find("\r\n*\r\n"), std::string::npos);
    MemBuf_delete(log);
}

TEST_F(McPim3Test, AbortMidListing) {
    for (const char *c : {kAnna, kBen, kCleo}) store().add(c);
    store().infoLog = infoWith("IEL:0x0A\r\nSAT:YES\r\n");
    McPim3 &p = make();
    EXPECT_EQ(p.setOpt(MC_PIM_3_OPT_ABORT, nullptr, nullptr), HK_ERR_WRONG_STATE);  // no listing yet
    phone.obex().maxPacket = 255;  // the store comes in several packets
    Str luid;
    Buf rec;
    ASSERT_EQ(p.list(luid.sb, rec.file(), 1), 1);
    EXPECT_TRUE(p.isListing());

    phone.obex().refuseAbort = true;
    EXPECT_EQ(p.setOpt(MC_PIM_3_OPT_ABORT, nullptr, nullptr), HK_ERR_REFUSED);
    EXPECT_TRUE(p.isListing());
    phone.obex().refuseAbort = false;
    EXPECT_EQ(p.setOpt(MC_PIM_3_OPT_ABORT, nullptr, nullptr), 0);
    EXPECT_FALSE(p.isListing());
    EXPECT_EQ(count("ABORT"), 2);
    EXPECT_EQ(p.setOpt(MC_PIM_3_OPT_ABORT, nullptr, nullptr), HK_ERR_WRONG_STATE);
    EXPECT_EQ(p.setOpt(51, nullptr, nullptr), HK_ERR_UNKNOWN_OPTION);
    // The link goes on: a new listing gives all three.
    EXPECT_EQ(listAll().size(), 3u);
}

TEST_F(McPim3Test, AnAbortThatMeetsADeadLink) {
    store().add(kAnna);
    store().add(kBen);
    McPim3 &p = make();
    phone.obex().maxPacket = 255;
    Str luid;
    Buf rec;
    ASSERT_EQ(p.list(luid.sb, rec.file(), 1), 1);
    phone.obexLink().setSilent(true);
    EXPECT_EQ(p.setOpt(MC_PIM_3_OPT_ABORT, nullptr, nullptr), HK_ERR_TIMEOUT);
    EXPECT_FALSE(p.isListing());
    EXPECT_TRUE(trace.contains("abort req fault err(-12)"));
}

// ---- a session that broke ---------------------------------------------------

class OtherService : public ItfMngItem {
public:
    explicit OtherService(ItfMng *m) : ItfMngItem(m) {}
};

TEST_F(McPim3Test, AbortNeverAnsweredLeavesAStoreThatListsWritesAndReads) {
    const std::string a = store().add(kAnna);
    store().add(kBen);
    store().add(kCleo);
    McPim3 &p = make();
    phone.obex().maxPacket = 255;
    Str luid;
    Buf rec;
    ASSERT_EQ(p.list(luid.sb, rec.file(), 1), 1);
    phone.obex().ignoreAbort = true;
    EXPECT_EQ(p.setOpt(MC_PIM_3_OPT_ABORT, nullptr, nullptr), HK_ERR_TIMEOUT);
    EXPECT_FALSE(p.isListing());
    phone.obex().ignoreAbort = false;
    const uint64_t t0 = clock.now();
    EXPECT_EQ(listAll().size(), 3u);
    EXPECT_LE(clock.now() - t0, 3000u);
    EXPECT_TRUE(trace.contains("IrMC session renewed"));
    EXPECT_EQ(count("CONNECT irmc"), 2);
    Buf card(kCleo);
    Str newLuid, cc;
    EXPECT_EQ(p.insert(card.file(), newLuid.sb, cc.sb), 0);
    EXPECT_FALSE(newLuid.text().empty());
    Buf back;
    EXPECT_EQ(p.read(a.c_str(), back.file()), 0);
    EXPECT_NE(back.text().find("N:Berg;Anna"), std::string::npos);
}

TEST_F(McPim3Test, ListingRestartedWhileItsAbortGoesUnansweredStartsAfresh) {
    for (const char *c : {kAnna, kBen, kCleo}) store().add(c);
    McPim3 &p = make();
    phone.obex().maxPacket = 255;
    Str luid;
    Buf rec;
    ASSERT_EQ(p.list(luid.sb, rec.file(), 1), 1);
    phone.obex().ignoreAbort = true;
    // The restart sends an ABORT of the listing under way; without its
    // answer the session is renewed and the store requested anew.
    const uint64_t t0 = clock.now();
    Str first;
    Buf firstRec;
    EXPECT_EQ(p.list(first.sb, firstRec.file(), 1), 1);
    EXPECT_LE(clock.now() - t0, 3000u + 3000u);  // the ABORT's time-out, then the renewal
    EXPECT_EQ(first.text(), luid.text());
    EXPECT_EQ(count("GET telecom/pb.vcf"), 2);
    int n = 1;
    for (;;) {
        Str l;
        Buf r;
        const int rc = p.list(l.sb, r.file(), 0);
        if (rc <= 0) {
            EXPECT_EQ(rc, 0);
            break;
        }
        ++n;
    }
    EXPECT_EQ(n, 3);
}

// A listing (by LUID or by index) started again while its stream is under
// way and the phone refuses the ABORT: the phone would keep the old GET
// open and take the new GET for its next packet, so the session is renewed
// and the new listing starts from the first entry.
TEST_F(McPim3Test, ListingRestartedWhileThePhoneRefusesItsAbortStartsAfresh) {
    std::vector<std::string> luids;
    for (const char *c : {kAnna, kBen, kCleo}) luids.push_back(store().add(c));
    McPim3 &p = make(infoWith("IEL:0x0E\r\nSAT:YES\r\n"));
    phone.obex().maxPacket = 255;
    for (bool byIndex : {false, true}) {
        auto step = [&](int first, std::string *what) {
            Str l;
            Buf r;
            int index = -1;
            const int rc = byIndex ? p.listById(&index, r.file(), first) : p.list(l.sb, r.file(), first);
            *what = rc != 1 ? "" : byIndex ? std::to_string(index) : l.text();
            return rc;
        };
        const std::vector<std::string> want = byIndex ? std::vector<std::string>{"0", "1", "2"} : luids;
        std::string got;
        ASSERT_EQ(step(1, &got), 1) << byIndex;
        ASSERT_EQ(step(0, &got), 1) << byIndex;
        EXPECT_EQ(got, want[1]) << byIndex;
        phone.obex().refuseAbort = true;
        const int connects = count("CONNECT irmc");
        EXPECT_EQ(step(1, &got), 1) << byIndex;
        phone.obex().refuseAbort = false;
        EXPECT_EQ(got, want[0]) << byIndex;
        EXPECT_EQ(count("CONNECT irmc"), connects + 1) << byIndex;
        std::vector<std::string> all{got};
        int rc;
        while ((rc = step(0, &got)) == 1) all.push_back(got);
        EXPECT_EQ(rc, 0) << byIndex;
        EXPECT_EQ(all, want) << byIndex;
    }
    Buf back;
    EXPECT_EQ(p.read(luids[2].c_str(), back.file()), 0);
    EXPECT_NE(back.text().find("N:Ott;Cleo"), std::string::npos) << back.text();
}

// After a listing step failed (its answer came after the time-out, the
// phone ended the stream with a failure) or the host aborted the listing,
// the next steps without first answer that the listing was cut, not its
// end; a new listing gives all entries.
TEST_F(McPim3Test, StepsAfterAFailedOrAbortedListingAnswerCut) {
    for (const char *c : {kAnna, kBen, kCleo}) store().add(c);
    McPim3 &p = make();
    phone.obex().maxPacket = 255;
    enum Kind { LATE, REFUSED, HOST_ABORT };
    struct Row {
        const char *what;
        Kind kind;
        int failure;  // of the step that meets it (the abort's result)
    } rows[] = {
        {"answer after the time-out", LATE, HK_ERR_TIMEOUT},
        {"stream ended with a failure", REFUSED, HK_ERR_OBEX_SERVER},
        {"host's abort", HOST_ABORT, 0},
    };
    for (const Row &r : rows) {
        Str luid;
        Buf rec;
        ASSERT_EQ(p.list(luid.sb, rec.file(), 1), 1) << r.what;
        int rc = 1;
        if (r.kind == HOST_ABORT) {
            rc = p.setOpt(MC_PIM_3_OPT_ABORT, nullptr, nullptr);
        } else {
            if (r.kind == LATE) {
                phone.obex().lateAnswers = 1;
                phone.obex().lateAnswerMs = 4000;
            } else {
                phone.obex().failGetAfter = 1;
            }
            for (int i = 0; i < 3 && rc == 1; ++i) {
                Str l;
                Buf b;
                rc = p.list(l.sb, b.file(), 0);
            }
        }
        EXPECT_EQ(rc, r.failure) << r.what;
        EXPECT_FALSE(p.isListing()) << r.what;
        clock.advance(5000);
        for (int i = 0; i < 2; ++i) {
            Str l;
            Buf b;
            EXPECT_EQ(p.list(l.sb, b.file(), 0), HK_ERR_ABORTED) << r.what;
            EXPECT_EQ(b.text(), "") << r.what;
        }
        EXPECT_EQ(p.setOpt(MC_PIM_3_OPT_ABORT, nullptr, nullptr), HK_ERR_WRONG_STATE) << r.what;
        EXPECT_EQ(listAll().size(), 3u) << r.what;
        EXPECT_EQ(last, 0) << r.what;
    }
}

TEST_F(McPim3Test, LateAnswerIsNotTakenForTheNextReadsNorForTheClosingDisconnect) {
    const std::string a = store().add(kAnna), b = store().add(kBen), c = store().add(kCleo);
    McPim3 &p = make();
    Buf warm;
    ASSERT_EQ(p.read(b.c_str(), warm.file()), 0);  // activated
    phone.obex().lateAnswers = 1;
    phone.obex().lateAnswerMs = 4000;
    Buf late;
    EXPECT_EQ(p.read(a.c_str(), late.file()), HK_ERR_TIMEOUT);
    const struct {
        std::string luid;
        const char *name;
    } rows[] = {{b, "N:Kurz;Ben"}, {c, "N:Ott;Cleo"}, {a, "N:Berg;Anna"}};
    for (const auto &r : rows) {
        Buf got;
        EXPECT_EQ(p.read(r.luid.c_str(), got.file()), 0);
        EXPECT_NE(got.text().find(r.name), std::string::npos) << got.text();
        EXPECT_EQ(got.text().find("BEGIN:VCARD", 1), std::string::npos) << got.text();  // one card only
    }
    // Broken once more; another service takes the link: the store closes
    // the transport without a DISCONNECT that a stray answer could meet.
    phone.obex().lateAnswers = 1;
    Buf late2;
    EXPECT_EQ(p.read(a.c_str(), late2.file()), HK_ERR_TIMEOUT);
    OtherService other(mng);
    EXPECT_EQ(other.exec(), 0);
    EXPECT_FALSE(p.isConnected());
    EXPECT_EQ(count("DISCONNECT"), 0);
    EXPECT_FALSE(phone.obexLink().connected());
    clock.advance(2000);
    Buf again;
    EXPECT_EQ(p.read(c.c_str(), again.file()), 0);
    EXPECT_NE(again.text().find("N:Ott;Cleo"), std::string::npos);
}

// ---- levels and profile -----------------------------------------------------

struct LevelRow {
    const char *head;     // IEL and SAT lines of the info log
    int listResult;       // list of an empty store
    int readResult;       // read of a missing LUID
    int listByIdResult;   // listById of an empty store
    int insertByIdResult; // insertById of a card (the phone refuses writes)
    int profResult;
    const char *opSupp;   // the profile's OpSupp line ("" when none)
};

const LevelRow kLevels[] = {
    {"IEL:0x0A\r\nSAT:YES\r\n", 0, HK_ERR_NOT_FOUND, HK_ERR_DEVICE_UNSUPPORTED, HK_ERR_DEVICE_UNSUPPORTED, 0,
     "OpSupp=list,read,write,insert,remove,getChgLog,getNewCc,clear\r\nSyncSupp=true\r\nAnchorType=CC\r\n"},
    {"IEL:0x0A\r\nSAT:NO\r\n", 0, HK_ERR_NOT_FOUND, HK_ERR_DEVICE_UNSUPPORTED, HK_ERR_DEVICE_UNSUPPORTED, 0,
     "OpSupp=list,read,write,insert,remove,getChgLog,getNewCc,clear\r\nSyncSupp=true\r\nAnchorType=TS\r\n"},
    // levels 2 and 4 without anchor
    {"IEL:0x0A\r\n",
     0, HK_ERR_NOT_FOUND, HK_ERR_DEVICE_UNSUPPORTED, HK_ERR_DEVICE_UNSUPPORTED, HK_ERR_DEVICE_UNSUPPORTED, ""},
    // level 4 alone: read works
    {"IEL:0x08\r\nSAT:YES\r\n",
     HK_ERR_DEVICE_UNSUPPORTED, HK_ERR_NOT_FOUND, HK_ERR_DEVICE_UNSUPPORTED,
     HK_ERR_DEVICE_UNSUPPORTED, HK_ERR_DEVICE_UNSUPPORTED, ""},
    {"IEL:0x06\r\n", HK_ERR_DEVICE_UNSUPPORTED, HK_ERR_DEVICE_UNSUPPORTED, 0, HK_ERR_DEVICE_UNSUPPORTED, 0,
     "OpSupp=listById,readById,writeById,removeById,clear\r\n"},
    {"IEL:0x06\r\nL3WI:no\r\n",
     HK_ERR_DEVICE_UNSUPPORTED, HK_ERR_DEVICE_UNSUPPORTED, 0, HK_ERR_OBEX_FAILED, 0,
     "OpSupp=listById,readById,writeById,removeById,clear,insertById\r\n"},
    {"IEL:0x0E\r\nSAT:YES\r\nL3WI:NO\r\n", 0, HK_ERR_NOT_FOUND, 0, HK_ERR_OBEX_FAILED, 0,
     "OpSupp=list,read,write,insert,remove,getChgLog,getNewCc,clear\r\nSyncSupp=true\r\nAnchorType=CC\r\n"},
    {"IEL:0x02\r\n",
     HK_ERR_DEVICE_UNSUPPORTED, HK_ERR_DEVICE_UNSUPPORTED, HK_ERR_DEVICE_UNSUPPORTED,
     HK_ERR_DEVICE_UNSUPPORTED, HK_ERR_DEVICE_UNSUPPORTED, ""},
};

TEST_F(McPim3Test, LevelsOfTheInfoLog) {
    store().refuseWrites = true;
    for (const LevelRow &row : kLevels) {
        SCOPED_TRACE(row.head);
        McPim3 &p = make(infoWith(row.head));
        Str luid;
        Buf rec, card(kAnna), prof;
        int index = -5;
        EXPECT_EQ(p.list(luid.sb, rec.file(), 1), row.listResult);
        EXPECT_EQ(p.read("0001", rec.file()), row.readResult);
        EXPECT_EQ(p.listById(&index, rec.file(), 1), row.listByIdResult);
        EXPECT_EQ(p.insertById(&index, card.file()), row.insertByIdResult);
        EXPECT_EQ(p.getProf(prof.file()), row.profResult);
        if (*row.opSupp) {
            EXPECT_EQ(prof.text().substr(0, 8 + std::string(row.opSupp).size()), "[Base]\r\n" + std::string(row.opSupp));
        } else {
            EXPECT_EQ(prof.text(), "");
        }
    }
}

TEST_F(McPim3Test, OperationsWithoutLevel4) {
    McPim3 &p = make(infoWith("IEL:0x06\r\n"));
    Buf card(kAnna);
    Str s1, s2;
    MemBuf *log = reinterpret_cast<MemBuf *>(1);
    int cc = -5;
    EXPECT_EQ(p.insert(card.file(), s1.sb, s2.sb), HK_ERR_DEVICE_UNSUPPORTED);
    EXPECT_EQ(p.write("1", "", card.file(), s1.sb), HK_ERR_DEVICE_UNSUPPORTED);
    EXPECT_EQ(p.remove("1", "", s1.sb), HK_ERR_DEVICE_UNSUPPORTED);
    EXPECT_EQ(p.getChgLog("0", &log), HK_ERR_DEVICE_UNSUPPORTED);
    EXPECT_EQ(log, nullptr);
    EXPECT_EQ(p.getNewCc(&cc), HK_ERR_DEVICE_UNSUPPORTED);
    EXPECT_EQ(cc, -5);
    EXPECT_EQ(count("PUT telecom/pb/luid/.vcf 0") + count("GET telecom/pb/luid/cc.log"), 0);
}

TEST_F(McPim3Test, ByIndexAtLevel3) {
    store().add(kAnna);
    store().add(kBen);
    McPim3 &p = make(infoWith("IEL:0x06\r\nL3WI:NO\r\n"));
    Buf rec;
    EXPECT_EQ(p.readById(2, rec.file()), 0);
    EXPECT_EQ(rec.text(), kBen);
    Buf card(kCleo);
    int index = -1;
    EXPECT_EQ(p.insertById(&index, card.file()), 0);
    EXPECT_EQ(index, 3);
    card.file()->seek(card.file(), 0, ABSFILE_SEEK_SET);
    EXPECT_EQ(p.writeById(1, card.file()), 0);
    EXPECT_EQ(p.removeById(2), 0);
    EXPECT_EQ(store().count(), 2);
    EXPECT_EQ(p.readById(9, rec.file()), HK_ERR_NOT_FOUND);
    std::vector<int> indexes;
    for (int first = 1;; first = 0) {
        Buf r;
        int i = -1;
        if (p.listById(&i, r.file(), first) != 1) break;
        indexes.push_back(i);
    }
    EXPECT_EQ(indexes, (std::vector<int>{0, 1}));
}

TEST_F(McPim3Test, TheProfilesFieldListShowsEveryLengthTwice) {
    McPim3 &p = make(infoWith("IEL:0x0A\r\nSAT:YES\r\n",
                              "N:10;5;5\r\nFN:20\r\nTEL;CELL:x\r\nTEL;WORK;FAX:30\r\nTEL:12\r\nEMAIL;HOME:40\r\n"
                              "ADR;WORK:50;0;20\r\nADR:60\r\nBDAY:8\r\nURL:10\r\nORG:11\r\nTITLE:12\r\nNOTE:13\r\n"
                              "X-FOO:9\r\n"));
    const std::string fields = "\r\n[FieldList]\r\n(N)(20|10|10)(UNICODE)=\r\n(TPC)(40)(UNICODE)=\r\n"
                               "(TWF)(60)(UNICODE)=\r\n(TPV)(24)(UNICODE)=\r\n(EH)(80)(UNICODE)=\r\n"
                               "(AW)(100|0|40|-2|-2|-2|-2|-2)(UNICODE)=\r\n(AP)(120)(UNICODE)=\r\n(B)(16)(UNICODE)=\r\n"
                               "(WP)(20)(UNICODE)=\r\n(O)(22)(UNICODE)=\r\n(L)(24)(UNICODE)=\r\n(M)(26)(UNICODE)=\r\n";
    for (int round = 0; round < 2; ++round) {
        Buf prof;
        ASSERT_EQ(p.getProf(prof.file()), 0);
        const std::string t = prof.text();
        ASSERT_GT(t.size(), fields.size());
        EXPECT_EQ(t.substr(t.size() - fields.size()), fields);
    }
    EXPECT_EQ(count("GET telecom/pb/info.log"), 1);
    EXPECT_TRUE(trace.contains("unknown field!!!!!!!!!!"));
}

TEST_F(McPim3Test, InfoAnswersTheSizesFromAFreshInfoLog) {
    McPim3 &p = make(infoWith("IEL:0x0A\r\nSAT:YES\r\n"));
    int v[6] = {-1, -1, -1, -1, -1, -1};
    ASSERT_EQ(p.getInfo(nullptr, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), 0);
    EXPECT_EQ(std::vector<int>(v, v + 6), (std::vector<int>{300, 2, 298, 0, 300, 0}));
    ASSERT_EQ(p.getInfo(nullptr, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), 0);
    EXPECT_EQ(count("GET telecom/pb/info.log"), 3);  // the activation's and two fresh reads
    EXPECT_TRUE(trace.contains("McPim3[") && trace.contains("capa=300, used=2, freed=298"));
}

// Info logs as phones give them and their near misses: the activation's
// result (the IrMC connection stays open either way) and the levels read.
struct InfoRow {
    const char *text;
    int activateResult;
    int levels;
};

const InfoRow kInfos[] = {
    {"Total-Records:3\r\nMaximum-Records:500\r\nIEL:0x0A\r\nSAT:YES\r\n", 0, 10},
    {"total-records: 3 \r\nmaximum-records:500\r\niel:10\r\n", 0, 10},
    {"IEL:0x0E\nSAT:YES\n", 0, 14},           // bare LF line ends
    {"IEL:\r\nSAT:YES\r\n", 0, 0},            // an empty level
    {"IEL:0xZZ\r\n", 0, 0},                   // an unreadable level
    {"no key value lines at all", HK_ERR_MALFORMED, 0},
    {"", HK_ERR_MALFORMED, 0},
};

TEST_F(McPim3Test, InfoLogsFromATable) {
    for (const InfoRow &row : kInfos) {
        SCOPED_TRACE(row.text);
        McPim3 &p = make(row.text);
        EXPECT_EQ(p.activate(), row.activateResult);
        EXPECT_TRUE(p.isConnected());
        EXPECT_EQ(p.info()->levels, row.levels);
        EXPECT_EQ(p.deactivate(), 0);
    }
}

TEST_F(McPim3Test, AnInfoLogThatCannotBeReadFailsTheActivation) {
    McPim3 &p = make();
    phone.obex().override = [](const std::string &req, std::string &rsp) {
        if (static_cast<unsigned char>(req[0]) != 0x83) return false;
        rsp = std::string("\xC4\x00\x03", 3);  // Not Found
        return true;
    };
    EXPECT_EQ(p.activate(), HK_ERR_NOT_FOUND);
    EXPECT_TRUE(p.isConnected());
}

TEST_F(McPim3Test, ChangeCounterAnswers) {
    struct Row {
        const char *ccLog;
        int result;
        int value;
    };
    const Row rows[] = {
        {"41\r\n", 0, 41}, {"  7", 0, 7}, {"\"41\"\r\n", HK_ERR_MALFORMED, -1}, {"\r\n", HK_ERR_MALFORMED, -1}};
    McPim3 &p = make();
    for (const Row &r : rows) {
        SCOPED_TRACE(r.ccLog);
        store().ccLog = r.ccLog;
        int cc = -1;
        EXPECT_EQ(p.getNewCc(&cc), r.result);
        EXPECT_EQ(cc, r.value);
    }
}

TEST_F(McPim3Test, ALinkTurnThatFailsIsReturned) {
    McPim3 &p = make();
    phone.obexLink().setConnectGate([] { return HK_ERR_CONN_REFUSED; });
    Str luid;
    Buf rec;
    EXPECT_EQ(p.list(luid.sb, rec.file(), 1), HK_ERR_CONN_REFUSED);
    EXPECT_FALSE(p.isConnected());
    EXPECT_TRUE(trace.contains("Trace: mc_pim_3, "));
}

}  // namespace
