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

}  // namespace
