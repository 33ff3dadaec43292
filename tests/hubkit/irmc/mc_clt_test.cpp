// The IrMC client against the simulated phone's IrMC side: the session with
// the IrMC target, the device information and the whole-store stream read,
// on the virtual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hubkit/hk_result.h"
#include "hubkit/mc_clt.h"
#include "hubkit/mem_buf.h"
#include "lumo_phone.h"
#include "virtual_clock.h"

namespace {

class McCltTest : public ::testing::Test {
protected:
    McCltTest() {
        Sock *s = phone.obexLink().sock();
        s->connect(s, 0, 0, 0);
        clt = McClt_new(s, 1011, 1011);
    }
    ~McCltTest() override { McClt_delete(clt); }

    qt_test::VirtualClock clock;
    qt_sim::LumoPhone phone;
    McClt *clt = nullptr;
};

TEST_F(McCltTest, SessionWithTheIrmcTarget) {
    ASSERT_NE(clt, nullptr);
    ASSERT_NE(McClt_getObx(clt), nullptr);
    EXPECT_EQ(McClt_conn(clt), 0);
    EXPECT_EQ(phone.obex().connectedTarget, "irmc");
    EXPECT_EQ(ObxClt_isConn(McClt_getObx(clt)), 1);
    EXPECT_EQ(McClt_disc(clt), 0);
    EXPECT_EQ(ObxClt_isConn(McClt_getObx(clt)), 0);
    EXPECT_EQ(phone.obex().ops, (std::vector<std::string>{"CONNECT irmc", "DISCONNECT"}));
}

TEST_F(McCltTest, DeviceInformation) {
    phone.at().state().imei = "351234567890123";
    phone.refreshDevInfo();
    ASSERT_EQ(McClt_conn(clt), 0);
    McDevInfo rec;
    EXPECT_EQ(McClt_getDevInfo(clt, &rec), 0);
    EXPECT_STREQ(rec.manu, "Veloran");
    EXPECT_STREQ(rec.model, "LUMO");
    EXPECT_STREQ(rec.serial, "351234567890123");
    EXPECT_STREQ(rec.version1, "R1A/01");
    EXPECT_EQ(rec.date1.year, 4);
    EXPECT_EQ(phone.obex().ops.back(), "GET telecom/devinfo.txt");
}

TEST_F(McCltTest, DeviceInformationFailures) {
    ASSERT_EQ(McClt_conn(clt), 0);
    McDevInfo rec;
    phone.setDevInfo("no lines of the key form");
    EXPECT_EQ(McClt_getDevInfo(clt, &rec), HK_ERR_MALFORMED);
    phone.obexLink().setSilent(true);
    EXPECT_EQ(McClt_getDevInfo(clt, &rec), HK_ERR_TIMEOUT);
    EXPECT_EQ(rec.manu[0], '\0');
}

TEST_F(McCltTest, ConnectToASilentPhoneTimesOut) {
    phone.obexLink().setSilent(true);
    EXPECT_EQ(McClt_conn(clt), HK_ERR_TIMEOUT);
    EXPECT_EQ(McClt_new(nullptr, 1011, 1011), nullptr);
    EXPECT_EQ(McClt_conn(nullptr), HK_ERR_BAD_ARG);
}

}  // namespace

template <size_t N>
std::string bytes(const char (&s)[N]) {
    return std::string(s, N - 1);
}

// Application parameters of level-4 answers as phones send them, and the
// entries that run past the header.
TEST(McCltAppParams, EntriesFromATable) {
    struct Row {
        std::string bytes;
        int result;
        const char *luid;
        int cc;
        const char *ts;
    } rows[] = {
        {bytes("\x01\x04" "0012" "\x02\x02" "42"), 0, "0012", 42, ""},
        {bytes("\x02\x01" "7" "\x03\x10" "20050101T120000Z" "\x01\x01" "A"), 0, "A", 7, "20050101T120000Z"},
        {bytes("\x09\x02" "zz" "\x01\x00"), 0, "", -1, ""},           // unknown tag, empty LUID
        {bytes("\x02\x03" "x12"), 0, "", -1, ""},                     // a counter without digits
        {bytes("\x01\x02" "AB" "\x02\x05" "12"), HK_ERR_MALFORMED, "AB", -1, ""},  // runs past the end
        {bytes("\x01"), HK_ERR_MALFORMED, "", -1, ""},                             // a tag without its length
        {std::string(), 0, "", -1, ""},
    };
    for (const Row &r : rows) {
        StrBuf *luid = StrBuf_new(8), *ts = StrBuf_new(8);
        int cc = -1;
        EXPECT_EQ(McClt_decAppParams(reinterpret_cast<const uint8_t *>(r.bytes.data()), static_cast<int>(r.bytes.size()),
                                     luid, &cc, ts),
                  r.result);
        EXPECT_STREQ(StrBuf_str(luid), r.luid);
        EXPECT_EQ(cc, r.cc);
        EXPECT_STREQ(StrBuf_str(ts), r.ts);
        EXPECT_EQ(McClt_decAppParams(reinterpret_cast<const uint8_t *>(r.bytes.data()), static_cast<int>(r.bytes.size()),
                                     nullptr, nullptr, nullptr),
                  r.result);
        StrBuf_delete(luid);
        StrBuf_delete(ts);
    }
}

TEST_F(McCltTest, BadStoresAndArguments) {
    MemBuf *buf = MemBuf_new(16, 0);
    EXPECT_EQ(McClt_getInfoLog(clt, 0, buf), HK_ERR_BAD_ARG);
    EXPECT_EQ(McClt_getCurCc(clt, 5, buf), HK_ERR_BAD_ARG);
    EXPECT_EQ(McClt_getChgLog(clt, 1, nullptr, buf), HK_ERR_BAD_ARG);
    EXPECT_EQ(McClt_read2(clt, 1, nullptr, nullptr, 1), HK_ERR_BAD_ARG);
    EXPECT_EQ(McClt_clear2(nullptr, 1), HK_ERR_BAD_ARG);
    EXPECT_STREQ(McClt_storeName(2), "cal");
    EXPECT_STREQ(McClt_storeExt(4), "vnt");
    EXPECT_EQ(McClt_storeName(0), nullptr);
    EXPECT_TRUE(phone.obex().ops.empty());
    MemBuf_delete(buf);
}

namespace {

const char kOwnerCard[] = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Owner;Olga\r\nEND:VCARD\r\n";
const char kAnnaCard[] = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Berg;Anna\r\nEND:VCARD\r\n";
const char kBenCard[] = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Kurz;Ben\r\nEND:VCARD\r\n";

std::string textOf(MemBuf *mb) { return std::string(MemBuf_buf(mb), static_cast<size_t>(MemBuf_len(mb))); }

// The stream read that skips the store's first object: the owner's card
// goes to the scratch file, and the entries after it count from 0; a store
// with only the owner's card has no entries, and an empty one nothing to
// skip.
TEST_F(McCltTest, StreamReadSkipsTheFirstObjectWithoutCountingIt) {
    phone.irmc().ownerCard = kOwnerCard;
    phone.irmc().add(kAnnaCard);
    phone.irmc().add(kBenCard);
    ASSERT_EQ(McClt_conn(clt), 0);
    MemBuf *skipped = MemBuf_new(64, 0);
    MemBuf_ctrlDoubleExpand(skipped, 1);
    ASSERT_EQ(McClt_skip2(clt, MC_STORE_PB, MemBuf_file(skipped)), 1);
    EXPECT_NE(textOf(skipped).find("N:Owner;Olga"), std::string::npos) << textOf(skipped);
    std::vector<int> indexes;
    std::vector<std::string> names;
    for (;;) {
        MemBuf *rec = MemBuf_new(64, 0);
        MemBuf_ctrlDoubleExpand(rec, 1);
        int index = -1;
        const int r = McClt_read2(clt, MC_STORE_PB, &index, MemBuf_file(rec), 0);
        const std::string text = textOf(rec);
        MemBuf_delete(rec);
        if (r != 1) {
            EXPECT_EQ(r, 0);
            break;
        }
        indexes.push_back(index);
        names.push_back(text.find("Anna") != std::string::npos ? "Anna" : text.find("Ben") != std::string::npos ? "Ben" : text);
    }
    EXPECT_EQ(indexes, (std::vector<int>{0, 1}));
    EXPECT_EQ(names, (std::vector<std::string>{"Anna", "Ben"}));
    EXPECT_EQ(McClt_skip2(clt, 7, MemBuf_file(skipped)), HK_ERR_BAD_ARG);
    MemBuf_delete(skipped);
}

TEST_F(McCltTest, StreamReadSkipOfAStoreWithTheOwnersCardOnlyOrNothing) {
    struct Row {
        const char *owner;
        int skip;
    };
    const Row rows[] = {{kOwnerCard, 1}, {"", 0}};
    ASSERT_EQ(McClt_conn(clt), 0);
    for (const Row &r : rows) {
        phone.irmc().ownerCard = r.owner;
        MemBuf *skipped = MemBuf_new(64, 0);
        MemBuf_ctrlDoubleExpand(skipped, 1);
        EXPECT_EQ(McClt_skip2(clt, MC_STORE_PB, MemBuf_file(skipped)), r.skip) << r.owner;
        MemBuf *rec = MemBuf_new(64, 0);
        EXPECT_EQ(McClt_read2(clt, MC_STORE_PB, nullptr, MemBuf_file(rec), 0), 0) << r.owner;
        EXPECT_EQ(MemBuf_len(rec), 0) << r.owner;
        MemBuf_delete(rec);
        MemBuf_delete(skipped);
    }
}


// ---- a stream given up or cut ----------------------------------------------

const char kCleoCard[] = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Ott;Cleo\r\nEND:VCARD\r\n";
const char kDoraCard[] = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Lind;Dora\r\nEND:VCARD\r\n";

// The name of a listed card ("Anna", ...), its whole text when none fits.
std::string who(const std::string &card) {
    for (const char *n : {"Anna", "Ben", "Cleo", "Dora"})
        if (card.find(n) != std::string::npos) return n;
    return card;
}

class McCltStreamTest : public McCltTest {
protected:
    McCltStreamTest() {
        for (const char *c : {kAnnaCard, kBenCard, kCleoCard, kDoraCard}) phone.irmc().add(c);
        phone.obex().maxPacket = 255;  // the store comes in several packets
    }
    // One read: its result, and the card's name in *name.
    int read(int first, std::string *name = nullptr, int *index = nullptr) {
        MemBuf *rec = MemBuf_new(64, 0);
        MemBuf_ctrlDoubleExpand(rec, 1);
        const int r = McClt_read2(clt, MC_STORE_PB, index, MemBuf_file(rec), first);
        if (name) *name = r == 1 ? who(textOf(rec)) : "";
        MemBuf_delete(rec);
        return r;
    }
    // The rest of the stream by reads without first; *end the result that
    // ended it.
    std::vector<std::string> rest(int *end) {
        std::vector<std::string> names;
        std::string n;
        while ((*end = read(0, &n)) == 1) names.push_back(n);
        return names;
    }
    int count(const std::string &op) {
        int n = 0;
        for (const std::string &o : phone.obex().ops) n += o == op;
        return n;
    }
};

// A listing started again while its stream is still under way: the old GET
// is ended first, however the phone answers the ABORT, and the new stream
// starts from the first entry (a phone that still had the old GET open
// would take the new GET for the old one's next packet).
TEST_F(McCltStreamTest, ARestartEndsTheOpenStreamAndReadsFromTheFirstEntry) {
    struct Row {
        const char *what;
        bool refuse, ignore;
        int connects;  // CONNECTs of the IrMC target in all
    } rows[] = {
        {"abort accepted", false, false, 1},
        {"abort refused", true, false, 2},
        {"abort unanswered", false, true, 2},
    };
    for (const Row &r : rows) {
        phone.obex().ops.clear();
        ASSERT_EQ(McClt_conn(clt), 0) << r.what;
        std::string name;
        ASSERT_EQ(read(1, &name), 1) << r.what;
        EXPECT_EQ(name, "Anna") << r.what;
        ASSERT_EQ(read(0, &name), 1) << r.what;
        EXPECT_EQ(name, "Ben") << r.what;
        phone.obex().refuseAbort = r.refuse;
        phone.obex().ignoreAbort = r.ignore;
        const uint64_t t0 = clock.now();
        int index = -1;
        EXPECT_EQ(read(1, &name, &index), 1) << r.what;
        EXPECT_LE(clock.now() - t0, 3000u + 3000u) << r.what;  // the ABORT's time-out, then the renewal
        phone.obex().refuseAbort = phone.obex().ignoreAbort = false;
        EXPECT_EQ(name, "Anna") << r.what;
        EXPECT_EQ(index, 0) << r.what;
        int end = 1;
        EXPECT_EQ(rest(&end), (std::vector<std::string>{"Ben", "Cleo", "Dora"})) << r.what;
        EXPECT_EQ(end, 0) << r.what;
        EXPECT_EQ(count("ABORT"), 1) << r.what;
        EXPECT_EQ(count("GET telecom/pb.vcf"), 2) << r.what;
        EXPECT_EQ(count("CONNECT irmc"), r.connects) << r.what;
        McClt_disc(clt);
    }
}

// A stream whose GET fails part way: the failing read gives the failure,
// every later read without first answers that the stream was cut (never
// the end of the store), and a new listing reads the whole store without a
// stale answer of the old stream. A stream that ended reads as ended.
TEST_F(McCltStreamTest, AfterAFailedReadTheStreamAnswersCutUntilItIsRequestedAnew) {
    enum Kind { LATE, REFUSED, MALFORMED, NONE };
    struct Row {
        const char *what;
        Kind kind;
        int failure;  // of the read that meets it
    } rows[] = {
        {"answer after the time-out", LATE, HK_ERR_TIMEOUT},
        {"continuation refused", REFUSED, HK_ERR_OBEX_SERVER},
        {"header past the packet end", MALFORMED, HK_ERR_MALFORMED},
        {"stream to its end", NONE, 0},
    };
    ASSERT_EQ(McClt_conn(clt), 0);
    for (const Row &r : rows) {
        std::string name;
        ASSERT_EQ(read(1, &name), 1) << r.what;
        EXPECT_EQ(name, "Anna") << r.what;
        int continuations = 0;
        if (r.kind == LATE) {
            phone.obex().lateAnswers = 1;
            phone.obex().lateAnswerMs = 4000;
        } else if (r.kind == REFUSED) {
            phone.obex().failGetAfter = 1;  // the phone ends the GET with its failure
        } else if (r.kind == MALFORMED) {
            phone.obex().override = [&continuations](const std::string &req, std::string &rsp) {
                if (static_cast<unsigned char>(req[0]) != 0x83 || req.size() > 8 || ++continuations > 1) return false;
                rsp = std::string("\x90\x00\x08\x48\x00\x20" "ab", 8);
                return true;
            };
        }
        int end = 1;
        const std::vector<std::string> got = rest(&end);
        phone.obex().override = nullptr;
        EXPECT_EQ(end, r.failure) << r.what;
        if (r.kind == NONE) EXPECT_EQ(got.size(), 3u);
        else EXPECT_LT(got.size(), 3u) << r.what;
        clock.advance(5000);  // a late answer is on the link by now
        const int after = r.kind == NONE ? 0 : MCCLT_STREAM_CUT;
        EXPECT_EQ(read(0), after) << r.what;
        EXPECT_EQ(read(0), after) << r.what;
        int index = -1;
        ASSERT_EQ(read(1, &name, &index), 1) << r.what;
        EXPECT_EQ(name, "Anna") << r.what;
        EXPECT_EQ(index, 0) << r.what;
        EXPECT_EQ(rest(&end), (std::vector<std::string>{"Ben", "Cleo", "Dora"})) << r.what;
        EXPECT_EQ(end, 0) << r.what;
    }
    EXPECT_EQ(MCCLT_STREAM_CUT, HK_ERR_ABORTED);
}

// A stream ended from outside before its end (the owner aborted it, or its
// session was renewed) reads as cut; one read to its end stays ended.
TEST_F(McCltStreamTest, AStreamEndedFromOutside) {
    ASSERT_EQ(McClt_conn(clt), 0);
    ASSERT_EQ(read(1), 1);
    ASSERT_EQ(ObxClt_abort(McClt_getObx(clt), nullptr), 0);
    McClt_endStream(clt);
    EXPECT_EQ(read(0), MCCLT_STREAM_CUT);
    ASSERT_EQ(read(1), 1);
    int end = 1;
    EXPECT_EQ(rest(&end).size(), 3u);
    McClt_endStream(clt);
    EXPECT_EQ(read(0), 0);
    EXPECT_EQ(end, 0);
}

}  // namespace
