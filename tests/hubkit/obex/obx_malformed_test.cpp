// Malformed and failing answers of an OBEX server: every one ends with a
// negative code within the receive time-out, never a hang or a read
// outside the packet; and a bounded random mutation of good answers.
#include <random>

#include "hubkit/hk_result.h"
#include "hubkit/dax_vos.h"
#include "hubkit/mem_buf.h"
#include "obex_fixture.h"

namespace {

using namespace obex_test;

struct Row {
    const char *what;
    const char *answer;  // the phone's bytes for the GET
    int rc;
};

const Row kRows[] = {
    {"length below 3", "A0 00 02", HK_ERR_MALFORMED},
    {"length 0", "A0 00 00", HK_ERR_MALFORMED},
    {"longer than the receive size", "A0 FF FF", HK_ERR_MALFORMED},
    {"header length past the packet", "A0 00 08 48 00 09 41 42 43", HK_ERR_MALFORMED},
    {"header length below 3", "A0 00 07 48 00 02 41 42", HK_ERR_MALFORMED},
    {"text header cut after its id", "A0 00 04 01", HK_ERR_MALFORMED},
    {"four-byte header cut", "A0 00 06 C3 00 00", HK_ERR_MALFORMED},
    {"packet cut short, then silence", "A0 00 10 48 00 0D 41", HK_ERR_TIMEOUT},
    {"only a head byte, then silence", "A0", HK_ERR_TIMEOUT},
    {"Unauthorized", "C1 00 03", HK_ERR_OBEX_UNAUTHORIZED},
    {"Forbidden", "C3 00 03", HK_ERR_OBEX_FAILED},
    {"Not Found", "C4 00 03", HK_ERR_NOT_FOUND},
    {"Request Time-out", "C8 00 03", HK_ERR_TIMEOUT},
    {"Conflict", "C9 00 03", HK_ERR_OBEX_CONFLICT},
    {"Gone", "CA 00 03", HK_ERR_OBEX_GONE},
    {"Internal Server Error", "D0 00 03", HK_ERR_OBEX_SERVER},
    {"Database Full", "E0 00 03", HK_ERR_OBEX_DB_FULL},
    {"Not Implemented", "D1 00 03", HK_ERR_OBEX_FAILED},
    {"failure with a description", "C4 00 08 05 00 05 00 41", HK_ERR_NOT_FOUND},
    {"no answer", "", HK_ERR_TIMEOUT},
};

class MalformedGet : public ObexFixture, public ::testing::WithParamInterface<Row> {};

TEST_P(MalformedGet, EndsWithItsCodeWithinTheReceiveTimeOut) {
    const Row &r = GetParam();
    connect(255, 255);
    std::string answer = hex(r.answer);
    phone.override = [answer](const std::string &req, std::string &rsp) {
        if ((req[0] & 0x7F) != OBX_OP_GET) return false;
        rsp = answer;
        return true;
    };
    MemBuf *mb = MemBuf_new(16, 0);
    uint64_t t0 = clock.now();
    EXPECT_EQ(ObxClt_get(clt, nullptr, "f", MemBuf_file(mb)), r.rc);
    EXPECT_LE(clock.now() - t0, 3000u);
    MemBuf_delete(mb);
    // The client takes no request in its middle afterwards.
    EXPECT_NE(ObxClt_state(clt), OBXCLT_REQ_OPEN);
}

INSTANTIATE_TEST_SUITE_P(Rows, MalformedGet, ::testing::ValuesIn(kRows));

struct ConnRow {
    const char *what;
    const char *answer;
    int rc;
};

const ConnRow kConnRows[] = {
    {"without the CONNECT fields", "A0 00 05 10 00", HK_ERR_MALFORMED},
    {"maximum packet length below 255", "A0 00 07 10 00 00 FE", HK_ERR_MALFORMED},
    {"Connection-Id cut", "A0 00 0A 10 00 04 00 CB 00 00", HK_ERR_MALFORMED},
    {"Who of another target", "A0 00 13 10 00 04 00 CB 00 00 00 01 4A 00 07 49 52 4D 43", HK_ERR_MALFORMED},
    {"refused", "C3 00 03", HK_ERR_OBEX_FAILED},
    {"Continue", "90 00 07 10 00 04 00", HK_ERR_MALFORMED},
};

class MalformedConnect : public ObexFixture, public ::testing::WithParamInterface<ConnRow> {};

TEST_P(MalformedConnect, IsNoConnection) {
    std::string answer = hex(GetParam().answer);
    phone.override = [answer](const std::string &req, std::string &rsp) {
        rsp = static_cast<unsigned char>(req[0]) == OBX_OP_CONNECT ? answer : hex("A0 00 03");
        return true;
    };
    clt = ObxClt_new(sim.sock(), 2048, 255);
    SkBuf *list = SkBuf_new(64);
    std::string t = qt_sim::ObexPhone::folderBrowsingTarget();
    ObxHdrList_put(list, OBX_HDR_TARGET, t.data(), 16);
    EXPECT_EQ(ObxClt_connExt(clt, 0, list, 1), GetParam().rc);
    EXPECT_EQ(ObxClt_isConn(clt), 0);
    SkBuf_delete(list);
}

INSTANTIATE_TEST_SUITE_P(Rows, MalformedConnect, ::testing::ValuesIn(kConnRows));

TEST_F(ObexFixture, SuccessToAPacketThatWasNotFinalIsAProtocolFault) {
    connect(2048, 255);
    phone.override = [](const std::string &req, std::string &rsp) {
        if (req[0] != OBX_OP_PUT) return false;  // the non-final packets
        rsp = hex("A0 00 03");
        return true;
    };
    std::string content = pattern(1000);
    ASSERT_EQ(ObxClt_putBeg(clt, nullptr, "f", 1000), 0);
    EXPECT_EQ(ObxClt_putData(clt, content.data(), 1000), HK_ERR_MALFORMED);
    EXPECT_EQ(ObxClt_state(clt), OBXCLT_IDLE);
    // The session cannot be trusted: the next request renews it first.
    EXPECT_EQ(ObxClt_isBroken(clt), 1);
    phone.override = nullptr;
    phone.addFile("/g.txt", "gg");
    const int session = ObxClt_sessionNo(clt);
    MemBuf *mb = MemBuf_new(16, 0);
    EXPECT_EQ(ObxClt_get(clt, nullptr, "g.txt", MemBuf_file(mb)), 0);
    EXPECT_EQ(std::string(MemBuf_buf(mb), static_cast<size_t>(MemBuf_len(mb))), "gg");
    EXPECT_EQ(ObxClt_sessionNo(clt), session + 1);
    EXPECT_EQ(ObxClt_isBroken(clt), 0);
    MemBuf_delete(mb);
}

TEST_F(ObexFixture, ServerTricklingAPacketIsGivenUpAtTheReceiveTimeOut) {
    connect(2048, 255);
    phone.override = [this](const std::string &req, std::string &rsp) {
        if ((req[0] & 0x7F) != OBX_OP_GET) return false;
        queueTrickledAnswer(sim);
        rsp.clear();
        return true;
    };
    MemBuf *mb = MemBuf_new(16, 0);
    uint64_t t0 = clock.now();
    EXPECT_EQ(ObxClt_get(clt, nullptr, "f", MemBuf_file(mb)), HK_ERR_TIMEOUT);
    EXPECT_EQ(clock.now() - t0, 3000u);
    MemBuf_delete(mb);
}

// ---- random mutation of good answers -----------------------------------

void mutate(std::string &b, std::mt19937 &rng) {
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    static const unsigned char kEdges[] = {0x00, 0x01, 0x02, 0x03, 0x48, 0x49, 0x7F, 0x80, 0x90, 0xA0, 0xCB, 0xFF};
    int steps = 1 + static_cast<int>(rng() % 3);
    for (int s = 0; s < steps; ++s) {
        switch (rng() % 5) {
        case 0: if (!b.empty()) b[pick(b.size())] ^= static_cast<char>(1u << (rng() % 8)); break;
        case 1: if (!b.empty()) b[pick(std::min<size_t>(b.size(), 12))] = static_cast<char>(kEdges[pick(sizeof kEdges)]); break;
        case 2: if (!b.empty()) b.resize(pick(b.size() + 1)); break;
        case 3: b.insert(pick(b.size() + 1), 1, static_cast<char>(rng())); break;
        default: if (b.size() > 2) b.erase(pick(b.size()), 1); break;
        }
    }
}

TEST_F(ObexFixture, MutatedResponsesNeverHangOrReadOutsideThePacket) {
    const std::string good[] = {
        hex("90 00 0B 48 00 05 41 42 C3 00 00 00 07"),
        hex("A0 00 0D 49 00 04 43 01 00 06 00 41 00 00") ,
        hex("A0 00 0A 4C 00 07 01 02 03 04"),
        hex("A0 00 03"),
    };
    std::mt19937 rng(20261219);
    connect(255, 255);
    std::string current;
    // The first packet of each GET gets the mutated answer; continuations
    // and ABORT get Success, so that every round ends.
    auto answer = [&current](const std::string &req, std::string &rsp) {
        bool first = static_cast<unsigned char>(req[0]) == 0x83 && req.size() > 3;
        rsp = first ? current : hex("A0 00 03");
        return true;
    };
    phone.override = answer;
    sim.setRxTimeout(3000);
    for (int i = 0; i < 4000; ++i) {
        current = good[rng() % 4];
        mutate(current, rng);
        // The previous round may have left bytes on the link or the client
        // unconnected: start from a clean link and client.
        sim.takeOutput(1 << 20);
        if (!ObxClt_isConn(clt) || ObxClt_state(clt) != OBXCLT_IDLE) {
            phone.override = nullptr;
            ObxClt_delete(clt);
            clt = nullptr;
            sim.sock()->connect(sim.sock(), 0, 0, 0);
            connect(255, 255);
            phone.override = answer;
        }
        MemBuf *mb = MemBuf_new(16, 0);
        uint64_t t0 = clock.now();
        int rc = ObxClt_get(clt, nullptr, "f", MemBuf_file(mb));
        EXPECT_LE(rc, 0);
        EXPECT_LE(clock.now() - t0, 3000u * 64) << i;  // continuations each within one time-out
        MemBuf_delete(mb);
        if (ObxClt_state(clt) == OBXCLT_RSP) ObxClt_endRequest(clt);
    }
}

}  // namespace
