// The OBEX client against the simulator's OBEX server, byte for byte: the
// request packets as the phone received them and the answers it gave.
#include <cstring>

#include "hubkit/hk_result.h"
#include "hubkit/mem_buf.h"
#include "obex_fixture.h"

namespace {

using namespace obex_test;

const std::string kUuid = qt_sim::ObexPhone::folderBrowsingTarget();

TEST_F(ObexFixture, ConnectSendsVersionSizeAndTargetAndKeepsTheConnectionId) {
    phone.maxPacket = 0x0400;
    clt = ObxClt_new(sim.sock(), 2048, 4096);
    SkBuf *list = SkBuf_new(100);
    ASSERT_EQ(ObxHdrList_put(list, OBX_HDR_TARGET, kUuid.data(), 16), 0);
    ASSERT_EQ(ObxClt_connExt(clt, 0, list, 1), 0);
    SkBuf_delete(list);
    ASSERT_EQ(phone.packets.size(), 1u);
    EXPECT_EQ(toHex(phone.packets[0]), toHex(hex("80 00 1A 10 00 08 00 46 00 13") + kUuid));
    EXPECT_EQ(ObxClt_isConn(clt), 1);
    EXPECT_EQ(ObxClt_txSize(clt), 0x0400);  // the server's size, below our own
    ASSERT_NE(ObxClt_connId(clt), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(ObxClt_connId(clt)), 5), kConnId);
    EXPECT_EQ(phone.connectedTarget, "folder-browsing");
}

TEST_F(ObexFixture, ConnectToTheIrmcTargetIsAnsweredWithWhoAndConnectionId) {
    clt = ObxClt_new(sim.sock(), 2048, 2048);
    SkBuf *list = SkBuf_new(100);
    ObxHdrList_put(list, OBX_HDR_TARGET, "IRMC-SYNC", 9);
    ASSERT_EQ(ObxClt_connExt(clt, 0, list, 1), 0);
    SkBuf_delete(list);
    EXPECT_EQ(phone.connectedTarget, "irmc");
    EXPECT_NE(ObxClt_connId(clt), nullptr);
}

TEST_F(ObexFixture, SendSizeStaysAtTheOwnLimitAndTheOwnSizeIsRaisedToTheMinimum) {
    phone.maxPacket = 0xFFFF;
    connect(2048, 208);
    EXPECT_EQ(ObxClt_txSize(clt), 255);
    EXPECT_EQ(ObxClt_rxSize(clt), 2048);
}

TEST_F(ObexFixture, DirectedConnectFailsWhenTheServerDoesNotConfirmTheTarget) {
    phone.sendWho = false;
    clt = ObxClt_new(sim.sock(), 2048, 255);
    SkBuf *list = SkBuf_new(100);
    ObxHdrList_put(list, OBX_HDR_TARGET, kUuid.data(), 16);
    EXPECT_EQ(ObxClt_connExt(clt, 0, list, 1), HK_ERR_MALFORMED);
    EXPECT_EQ(ObxClt_isConn(clt), 0);
    EXPECT_EQ(phone.ops.back(), "DISCONNECT");
    // Without the flag the same answer is a connection.
    EXPECT_EQ(ObxClt_connExt(clt, 0, list, 0), 0);
    EXPECT_EQ(ObxClt_isConn(clt), 1);
    SkBuf_delete(list);
}

TEST_F(ObexFixture, UnknownTargetIsRefused) {
    clt = ObxClt_new(sim.sock(), 2048, 255);
    SkBuf *list = SkBuf_new(100);
    ObxHdrList_put(list, OBX_HDR_TARGET, "NOPE", 4);
    EXPECT_EQ(ObxClt_connExt(clt, 0, list, 0), HK_ERR_OBEX_FAILED);  // 0xD3 Service Unavailable
    EXPECT_EQ(ObxClt_isConn(clt), 0);
    SkBuf_delete(list);
}

TEST_F(ObexFixture, SetPathPacketsCarryFlagsConnectionIdAndName) {
    phone.addFolder("/Foo bar");
    connect();
    ASSERT_EQ(ObxClt_setPath(clt, OBX_SETPATH_NO_CREATE, "Foo bar"), 0);
    ASSERT_EQ(ObxClt_setPath(clt, OBX_SETPATH_BACKUP | OBX_SETPATH_NO_CREATE, nullptr), 0);
    ASSERT_EQ(ObxClt_setPath(clt, 0, ""), 0);
    ASSERT_EQ(phone.packets.size(), 3u);
    EXPECT_EQ(toHex(phone.packets[0]), toHex(hex("85 00 1D 02 00") + kConnId + hex("01 00 13") + ucs2z("Foo bar")));
    EXPECT_EQ(toHex(phone.packets[1]), toHex(hex("85 00 0A 03 00") + kConnId));
    EXPECT_EQ(toHex(phone.packets[2]), toHex(hex("85 00 0D 00 00") + kConnId + hex("01 00 03")));
}

TEST_F(ObexFixture, SetPathIntoAMissingFolderIsNotFound) {
    connect();
    EXPECT_EQ(ObxClt_setPath(clt, OBX_SETPATH_NO_CREATE, "none"), HK_ERR_NOT_FOUND);
    // The client is idle: the next request goes out.
    EXPECT_EQ(ObxClt_setPath(clt, 0, "made"), 0);
    EXPECT_TRUE(phone.hasFolder("/made"));
}

TEST_F(ObexFixture, GetWithContinuationSendsTheConnectionIdOnlyInTheFirstPacket) {
    std::string content = pattern(600);
    phone.addFile("/a.bin", content);
    connect(255, 255);
    MemBuf *mb = MemBuf_new(16, 0);
    ASSERT_EQ(ObxClt_get(clt, nullptr, "a.bin", MemBuf_file(mb)), 0);
    EXPECT_EQ(std::string(MemBuf_buf(mb), static_cast<size_t>(MemBuf_len(mb))), content);
    MemBuf_delete(mb);
    ASSERT_EQ(phone.packets.size(), 3u);  // 249 + 249 + 102 bytes of body
    EXPECT_EQ(toHex(phone.packets[0]), toHex(hex("83 00 17") + kConnId + hex("01 00 0F") + ucs2z("a.bin")));
    EXPECT_EQ(toHex(phone.packets[1]), "83 00 03");
    EXPECT_EQ(toHex(phone.packets[2]), "83 00 03");
}

TEST_F(ObexFixture, GetResponsesAreReadHeaderByHeader) {
    phone.override = [](const std::string &req, std::string &rsp) {
        if ((req[0] & 0x7F) != 3) return false;
        static int n = 0;
        rsp = (n++ % 2 == 0) ? hex("90 00 0D 48 00 05 41 42 C3 00 00 00 07") : hex("A0 00 07 49 00 04 43");
        return true;
    };
    connect();
    ASSERT_EQ(ObxClt_getBeg(clt, "x-obex/folder-listing", nullptr), 0);
    EXPECT_EQ(toHex(phone.packets[0]),
              toHex(hex("83 00 21") + kConnId + hex("42 00 19") + std::string("x-obex/folder-listing") + '\0'));
    char buf[8];
    ASSERT_EQ(ObxClt_getData(clt, buf, 8), 2);
    EXPECT_EQ(std::string(buf, 2), "AB");
    ASSERT_EQ(ObxClt_getData(clt, buf, 8), 1);
    EXPECT_EQ(buf[0], 'C');
    EXPECT_EQ(ObxClt_getData(clt, buf, 8), 0);
    EXPECT_EQ(ObxClt_getData(clt, buf, 8), HK_ERR_WRONG_STATE);  // the GET is over
}

TEST_F(ObexFixture, GetDataHandsOutABodyLargerThanTheCallersBufferInPieces) {
    std::string content = pattern(1500);
    phone.addFile("/b", content);
    connect(2048, 255);
    ASSERT_EQ(ObxClt_getBeg(clt, nullptr, "b"), 0);
    std::string got;
    char buf[100];
    int n;
    while ((n = ObxClt_getData(clt, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
    EXPECT_EQ(n, 0);
    EXPECT_EQ(got, content);
}

TEST_F(ObexFixture, PutInChunksFillsEveryPacketAndEndsWithEndOfBody) {
    std::string content = pattern(1000);
    connect(2048, 255);
    ASSERT_EQ(ObxClt_putBeg(clt, nullptr, "f.txt", 1000), 0);
    for (size_t i = 0; i < content.size(); i += 300)
        ASSERT_EQ(ObxClt_putData(clt, content.data() + i, static_cast<int>(std::min<size_t>(300, content.size() - i))),
                  static_cast<int>(std::min<size_t>(300, content.size() - i)));
    ASSERT_EQ(ObxClt_putEnd(clt), 0);
    EXPECT_EQ(phone.fileContent("/f.txt"), content);
    ASSERT_GE(phone.packets.size(), 5u);
    const std::string &first = phone.packets[0];
    std::string lead = hex("02 00 FF") + kConnId + hex("01 00 0F") + ucs2z("f.txt") + hex("C3 00 00 03 E8 48");
    EXPECT_EQ(toHex(first.substr(0, lead.size())), toHex(lead));
    for (size_t i = 0; i + 1 < phone.packets.size(); ++i) {
        EXPECT_EQ(phone.packets[i].size(), 255u) << i;  // packed to the last byte
        EXPECT_EQ(phone.packets[i][0], '\x02') << i;
        if (i > 0) {
            EXPECT_EQ(toHex(phone.packets[i].substr(0, 6)), "02 00 FF 48 00 FC") << i;
        }
    }
    const std::string &last = phone.packets.back();
    EXPECT_EQ(static_cast<unsigned char>(last[0]), 0x82);
    EXPECT_EQ(static_cast<unsigned char>(last[3]), 0x49);
}

// The switch that sizes a request's later packets as if they kept the
// Connection-Id, against the same PUT without it; the first packet keeps
// its Connection-Id and its full size either way.
TEST_F(ObexFixture, LaterPacketsSizedAsIfTheyKeptTheConnectionIdCarryFiveBytesLess) {
    struct Row {
        bool switched;
        size_t laterSize;
        const char *laterHead;
    };
    const Row rows[] = {{false, 255, "02 00 FF 48 00 FC"}, {true, 250, "02 00 FA 48 00 F7"}};
    for (const Row &r : rows) {
        connect(2048, 255);
        phone.packets.clear();
        const std::string content = pattern(700);
        ASSERT_EQ(ObxClt_txReqBeg(clt, OBX_OP_PUT), 0);
        EXPECT_EQ(ObxClt_reqPackets(clt), 0);
        if (r.switched) {
            ASSERT_EQ(ObxClt_sizeLaterAsFirst(clt), 0);
        }
        ASSERT_EQ(ObxClt_txReqHdr(clt, OBX_HDR_NAME, ucs2z("s").data(), 2), 0);
        ASSERT_EQ(ObxClt_txReqHdr(clt, OBX_HDR_BODY, content.data(), static_cast<int>(content.size())), 0);
        EXPECT_GT(ObxClt_reqPackets(clt), 0);
        ASSERT_EQ(ObxClt_txReqEnd(clt), 0);
        ASSERT_EQ(ObxClt_rxRspWhole(clt), 0);
        EXPECT_EQ(phone.fileContent("/s"), content) << r.switched;
        ASSERT_GE(phone.packets.size(), 3u);
        EXPECT_EQ(phone.packets[0].size(), 255u) << r.switched;
        EXPECT_EQ(phone.packets[0].substr(3, 5), kConnId) << r.switched;
        for (size_t i = 1; i + 1 < phone.packets.size(); ++i) {
            EXPECT_EQ(phone.packets[i].size(), r.laterSize) << r.switched << " " << i;
            EXPECT_EQ(toHex(phone.packets[i].substr(0, 6)), r.laterHead) << r.switched << " " << i;
        }
        EXPECT_LE(phone.packets.back().size(), r.laterSize) << r.switched;
        // The switch ends with its request: the next PUT is packed in full.
        phone.packets.clear();
        ASSERT_EQ(ObxClt_putBeg(clt, nullptr, "t", 700), 0);
        ASSERT_EQ(ObxClt_putData(clt, content.data(), 700), 700);
        ASSERT_EQ(ObxClt_putEnd(clt), 0);
        ASSERT_GE(phone.packets.size(), 3u);
        EXPECT_EQ(phone.packets[1].size(), 255u) << r.switched;
    }
}

TEST_F(ObexFixture, SwitchAndFlushOutsideAnOpenRequestAreRefused) {
    clt = ObxClt_new(sim.sock(), 2048, 255);
    EXPECT_EQ(ObxClt_sizeLaterAsFirst(clt), HK_ERR_NOT_CONNECTED);
    EXPECT_EQ(ObxClt_txReqFlush(clt), HK_ERR_NOT_CONNECTED);
    connect();
    EXPECT_EQ(ObxClt_sizeLaterAsFirst(clt), HK_ERR_WRONG_STATE);
    EXPECT_EQ(ObxClt_txReqFlush(clt), HK_ERR_WRONG_STATE);
    EXPECT_EQ(ObxClt_sizeLaterAsFirst(nullptr), HK_ERR_BAD_ARG);
    EXPECT_TRUE(phone.packets.empty());
}

// A request ended before it went out leaves the client idle, and the next
// request is answered itself.
TEST_F(ObexFixture, RequestEndedBeforeItWentOutSendsNothingAndLeavesTheClientIdle) {
    connect();
    phone.addFile("/g", "content");
    phone.packets.clear();
    ASSERT_EQ(ObxClt_txReqBeg(clt, OBX_OP_PUT), 0);
    ASSERT_EQ(ObxClt_txReqHdr(clt, OBX_HDR_NAME, ucs2z("n").data(), 2), 0);
    ObxClt_endRequest(clt);
    EXPECT_EQ(ObxClt_state(clt), OBXCLT_IDLE);
    EXPECT_TRUE(phone.packets.empty());
    ObxClt_endRequest(clt);  // nothing open: nothing done
    EXPECT_EQ(ObxClt_state(clt), OBXCLT_IDLE);
    MemBuf *mb = MemBuf_new(16, 0);
    ASSERT_EQ(ObxClt_get(clt, nullptr, "g", MemBuf_file(mb)), 0);
    EXPECT_EQ(std::string(MemBuf_buf(mb), static_cast<size_t>(MemBuf_len(mb))), "content");
    MemBuf_delete(mb);
    EXPECT_EQ(ObxClt_getOpen(clt), 0);
    ASSERT_EQ(ObxClt_getBeg(clt, nullptr, "g"), 0);
    EXPECT_EQ(ObxClt_getOpen(clt), 1);
    ObxClt_endRequest(clt);
    EXPECT_EQ(ObxClt_getOpen(clt), 0);
    EXPECT_EQ(ObxClt_getSock(clt), sim.sock());
}

TEST_F(ObexFixture, PutOfAnEmptyObjectSendsAnEmptyEndOfBody) {
    connect();
    ASSERT_EQ(ObxClt_putBeg(clt, nullptr, "e", 0), 0);
    ASSERT_EQ(ObxClt_putEnd(clt), 0);
    EXPECT_EQ(toHex(phone.packets[0]),
              toHex(hex("82 00 17") + kConnId + hex("01 00 07") + ucs2z("e") + hex("C3 00 00 00 00 49 00 03")));
    EXPECT_TRUE(phone.hasFile("/e"));
}

TEST_F(ObexFixture, DeletePutHasANameAndNoBody) {
    phone.addFile("/old.txt", "x");
    connect();
    ASSERT_EQ(ObxClt_put(clt, nullptr, "old.txt", nullptr), 0);
    EXPECT_EQ(toHex(phone.packets[0]), toHex(hex("82 00 1B") + kConnId + hex("01 00 13") + ucs2z("old.txt")));
    EXPECT_FALSE(phone.hasFile("/old.txt"));
    EXPECT_EQ(ObxClt_put(clt, nullptr, "old.txt", nullptr), HK_ERR_NOT_FOUND);
}

TEST_F(ObexFixture, AbortPacketAndAnswer) {
    connect(2048, 255);
    ASSERT_EQ(ObxClt_putBeg(clt, nullptr, "big", 5000), 0);
    std::string content = pattern(600);
    ASSERT_EQ(ObxClt_putData(clt, content.data(), 600), 600);
    ASSERT_EQ(ObxClt_abort(clt, nullptr), 0);
    EXPECT_EQ(toHex(phone.packets.back()), toHex(hex("FF 00 08") + kConnId));
    EXPECT_EQ(ObxClt_state(clt), OBXCLT_IDLE);
    EXPECT_FALSE(phone.hasFile("/big"));
    EXPECT_EQ(ObxClt_putData(clt, "x", 1), HK_ERR_WRONG_STATE);  // the PUT is gone
}

TEST_F(ObexFixture, RefusedAbortLeavesTheOperationGoing) {
    phone.refuseAbort = true;
    connect(2048, 255);
    ASSERT_EQ(ObxClt_putBeg(clt, nullptr, "f", 3), 0);
    EXPECT_EQ(ObxClt_abort(clt, nullptr), HK_ERR_OBEX_FAILED);
    ASSERT_EQ(ObxClt_putData(clt, "abc", 3), 3);
    ASSERT_EQ(ObxClt_putEnd(clt), 0);
    EXPECT_EQ(phone.fileContent("/f"), "abc");
}

TEST_F(ObexFixture, RefusedAbortOfAGetKeepsTheResponseBeingRead) {
    phone.refuseAbort = true;
    std::string content = pattern(700);
    phone.addFile("/g", content);
    connect(255, 255);
    ASSERT_EQ(ObxClt_getBeg(clt, nullptr, "g"), 0);
    char buf[100];
    ASSERT_EQ(ObxClt_getData(clt, buf, 100), 100);
    EXPECT_EQ(ObxClt_abort(clt, nullptr), HK_ERR_OBEX_FAILED);
    std::string got(buf, 100);
    int n;
    while ((n = ObxClt_getData(clt, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
    EXPECT_EQ(n, 0);
    EXPECT_EQ(got, content);
}

TEST_F(ObexFixture, AbortThatIsNeverAnsweredEndsAtTheReceiveTimeOut) {
    phone.ignoreAbort = true;
    connect();
    ASSERT_EQ(ObxClt_putBeg(clt, nullptr, "f", 3), 0);
    uint64_t t0 = clock.now();
    EXPECT_EQ(ObxClt_abort(clt, nullptr), HK_ERR_TIMEOUT);
    EXPECT_EQ(clock.now() - t0, 3000u);
}

TEST_F(ObexFixture, DisconnectSendsTheConnectionIdAndLeavesTheClientUnconnected) {
    connect();
    ASSERT_EQ(ObxClt_disc(clt, nullptr), 0);
    EXPECT_EQ(toHex(phone.packets[0]), toHex(hex("81 00 08") + kConnId));
    EXPECT_EQ(ObxClt_isConn(clt), 0);
    EXPECT_EQ(ObxClt_setPath(clt, 0, "x"), HK_ERR_NOT_CONNECTED);
    EXPECT_EQ(ObxClt_disc(clt, nullptr), 0);  // nothing left to close
    EXPECT_EQ(phone.packets.size(), 1u);
}

TEST_F(ObexFixture, RequestCallsInTheWrongStateAreRefused) {
    clt = ObxClt_new(sim.sock(), 2048, 255);
    EXPECT_EQ(ObxClt_txReqBeg(clt, OBX_OP_PUT), HK_ERR_NOT_CONNECTED);
    EXPECT_EQ(ObxClt_abort(clt, nullptr), HK_ERR_NOT_CONNECTED);
    connect();
    EXPECT_EQ(ObxClt_txReqHdr(clt, OBX_HDR_NAME, nullptr, 0), HK_ERR_WRONG_STATE);
    EXPECT_EQ(ObxClt_txReqEnd(clt), HK_ERR_WRONG_STATE);
    EXPECT_EQ(ObxClt_rxRspHdr(clt, nullptr, nullptr), HK_ERR_WRONG_STATE);
    EXPECT_EQ(ObxClt_getData(clt, nullptr, 0), HK_ERR_WRONG_STATE);
    ASSERT_EQ(ObxClt_txReqBeg(clt, OBX_OP_PUT), 0);
    EXPECT_EQ(ObxClt_txReqBeg(clt, OBX_OP_GET), HK_ERR_WRONG_STATE);
    EXPECT_EQ(ObxClt_setPath(clt, 0, "x"), HK_ERR_WRONG_STATE);
    // A header larger than an empty packet.
    std::string big(300, 'x');
    EXPECT_EQ(ObxClt_txReqHdr(clt, OBX_HDR_APP_PARAMS, big.data(), 300), HK_ERR_BAD_ARG);
    ASSERT_EQ(ObxClt_txReqHdr(clt, OBX_HDR_BODY, "ab", 2), 0);
    ASSERT_EQ(ObxClt_txReqHdr(clt, OBX_HDR_END_OF_BODY, "c", 1), 0);
    EXPECT_EQ(ObxClt_txReqHdr(clt, OBX_HDR_BODY, "d", 1), HK_ERR_WRONG_STATE);  // after the end of body
}

TEST_F(ObexFixture, RequestBuiltHeaderByHeaderWithItsResponseHeaders) {
    phone.override = [](const std::string &req, std::string &rsp) {
        if (static_cast<unsigned char>(req[0]) != 0x82) return false;
        rsp = hex("A0 00 0D 4C 00 05 01 00 C3 00 00 00 2A");
        return true;
    };
    connect();
    ASSERT_EQ(ObxClt_txReqBeg(clt, OBX_OP_PUT), 0);
    ASSERT_EQ(ObxClt_txReqHdr(clt, OBX_HDR_APP_PARAMS, "\x21\x01X", 3), 0);
    ASSERT_EQ(ObxClt_txReqEnd(clt), 0);
    EXPECT_EQ(toHex(phone.packets[0]), toHex(hex("82 00 0E") + kConnId + hex("4C 00 06 21 01 58")));
    const uint8_t *v;
    int len;
    ASSERT_EQ(ObxClt_rxRspHdr(clt, &v, &len), OBX_HDR_APP_PARAMS);
    EXPECT_EQ(len, 2);
    ASSERT_EQ(ObxClt_rxRspHdr(clt, &v, &len), OBX_HDR_LENGTH);
    EXPECT_EQ(toHex(std::string(reinterpret_cast<const char *>(v), 4)), "00 00 00 2A");
    EXPECT_EQ(ObxClt_rxRspHdr(clt, &v, &len), 0);
    EXPECT_EQ(ObxClt_state(clt), OBXCLT_IDLE);
}

TEST_F(ObexFixture, LinkClosedMidPacketResetsTheClient) {
    phone.addFile("/x", pattern(2000));
    connect();
    sim.closeAfterBytes(100);
    MemBuf *mb = MemBuf_new(16, 0);
    EXPECT_EQ(ObxClt_get(clt, nullptr, "x", MemBuf_file(mb)), HK_ERR_LINK_CLOSED);
    MemBuf_delete(mb);
    EXPECT_EQ(ObxClt_isConn(clt), 0);
    EXPECT_EQ(ObxClt_connId(clt), nullptr);
}

// ---- headers and application parameters -----------------------------------

TEST(ObxHdr, EncodingsOfTheFourKinds) {
    struct Row {
        int hi;
        std::string value;
        const char *bytes;
    };
    uint8_t one = 0x7F;
    uint32_t four = 0x01020304;
    const Row rows[] = {
        {OBX_HDR_NAME, std::string("\0A", 2), "01 00 07 00 41 00 00"},
        {OBX_HDR_NAME, "", "01 00 03"},
        {OBX_HDR_TYPE, std::string("x/y\0", 4), "42 00 07 78 2F 79 00"},
        {OBX_HDR_BODY, "", "48 00 03"},
        {0x93, std::string(reinterpret_cast<char *>(&one), 1), "93 7F"},
        {OBX_HDR_LENGTH, std::string(reinterpret_cast<char *>(&four), 4), "C3 01 02 03 04"},
    };
    for (const Row &r : rows) {
        SkBuf *sb = SkBuf_new(32);
        ASSERT_EQ(ObxHdrList_put(sb, r.hi, r.value.data(), static_cast<int>(r.value.size())), 0) << r.bytes;
        EXPECT_EQ(toHex(std::string(reinterpret_cast<char *>(sb->data), static_cast<size_t>(sb->len))), r.bytes);
        int hi, len;
        const uint8_t *v;
        EXPECT_EQ(ObxHdr_parse(sb->data, sb->len, &hi, &v, &len), sb->len) << r.bytes;
        EXPECT_EQ(hi, r.hi);
        SkBuf_delete(sb);
    }
}

TEST(ObxHdr, RefusesWhatDoesNotFitOrCannotBeEncoded) {
    SkBuf *sb = SkBuf_new(6);
    uint32_t v = 1;
    EXPECT_EQ(ObxHdrList_put(sb, OBX_HDR_NAME, "\0A\0", 3), HK_ERR_BAD_ARG);  // odd UCS-2
    EXPECT_EQ(ObxHdrList_put(sb, OBX_HDR_LENGTH, &v, 2), HK_ERR_BAD_ARG);
    EXPECT_EQ(ObxHdrList_put(sb, OBX_HDR_BODY, "abcd", 4), HK_ERR_FAILED);
    EXPECT_EQ(sb->len, 0);
    EXPECT_EQ(ObxHdrList_put(sb, OBX_HDR_LENGTH, &v, 4), 0);
    SkBuf_delete(sb);
}

TEST(ObxHdr, ParseRefusesHeadersRunningPastTheData) {
    const char *rows[] = {"48 00 09 41 42", "48 00 02", "48 00", "C3 00 00", "93", "01 00 00"};
    for (const char *r : rows) {
        std::string b = hex(r);
        EXPECT_EQ(ObxHdr_parse(reinterpret_cast<const uint8_t *>(b.data()), static_cast<int>(b.size()), nullptr,
                               nullptr, nullptr),
                  HK_ERR_MALFORMED)
            << r;
    }
}

TEST(ObxApp, EntriesAreTagLengthValue) {
    MemBuf *mb = MemBuf_new(16, 0);
    AbsFile *f = MemBuf_file(mb);
    ASSERT_EQ(ObxApp_put(f, 0x21, "Installjava", 11), 0);
    ASSERT_EQ(ObxApp_put(f, 0x22, "", 0), 0);
    EXPECT_EQ(toHex(std::string(MemBuf_buf(mb), static_cast<size_t>(MemBuf_len(mb)))),
              toHex(hex("21 0B") + "Installjava" + hex("22 00")));
    std::string big(256, 'x');
    EXPECT_EQ(ObxApp_put(f, 0x22, big.data(), 256), HK_ERR_BAD_ARG);
    EXPECT_EQ(ObxApp_put(f, 0x100, "a", 1), HK_ERR_BAD_ARG);
    MemBuf_delete(mb);
}

TEST(ObxPkt, ResponseCodesMapToResults) {
    const struct {
        int code, rc;
    } rows[] = {{0x90, 0},
                {0xA0, 0},
                {0xC1, HK_ERR_OBEX_UNAUTHORIZED},
                {0xC4, HK_ERR_NOT_FOUND},
                {0xC8, HK_ERR_TIMEOUT},
                {0xC9, HK_ERR_OBEX_CONFLICT},
                {0xCA, HK_ERR_OBEX_GONE},
                {0xD0, HK_ERR_OBEX_SERVER},
                {0xE0, HK_ERR_OBEX_DB_FULL},
                {0xCC, HK_ERR_OBEX_FAILED},
                {0xC0, HK_ERR_OBEX_FAILED},
                {0xC3, HK_ERR_OBEX_FAILED},
                {0xD3, HK_ERR_OBEX_FAILED},
                {0xFF, HK_ERR_OBEX_FAILED},
                {0x44, HK_ERR_NOT_FOUND}};
    for (const auto &r : rows) EXPECT_EQ(ObxPkt_rspToErr(r.code), r.rc) << std::hex << r.code;
}

}  // namespace

// ---- the simulator's answers, byte for byte ------------------------------

TEST(ObexPhoneAnswers, RequestsAndTheirResponses) {
    qt_test::VirtualClock clock;
    qt_sim::PhoneSim sim;
    qt_sim::ObexPhone phone(sim);
    phone.maxPacket = 0x0100;
    phone.addFile("/f", std::string(300, 'z'));
    Sock *s = sim.sock();
    ASSERT_EQ(s->connect(s, 0, 0, 0), 0);
    const struct {
        std::string request, response;
    } rows[] = {
        {hex("80 00 1A 10 00 08 00 46 00 13") + kUuid,
         hex("A0 00 1F 10 00 01 00") + kConnId + hex("4A 00 13") + kUuid},
        {hex("85 00 0D 02 00") + kConnId + hex("01 00 03"), hex("A0 00 03")},           // root
        {hex("85 00 13 02 00") + kConnId + hex("01 00 09") + ucs2z("no"), hex("C4 00 03")},
        {hex("83 00 0F") + kConnId + hex("01 00 07") + ucs2z("f"), hex("90 01 00 48 00 FD") + std::string(250, 'z')},
        {hex("83 00 03"), hex("A0 00 38 49 00 35") + std::string(50, 'z')},
        {hex("02 00 0F") + kConnId + hex("01 00 07") + ucs2z("g"), hex("90 00 03")},
        {hex("82 00 08 49 00 05 68 69"), hex("A0 00 03")},
        {hex("82 00 0F") + kConnId + hex("01 00 07") + ucs2z("g"), hex("A0 00 03")},    // delete
        {hex("FF 00 08") + kConnId, hex("A0 00 03")},
        {hex("81 00 08") + kConnId, hex("A0 00 03")},
    };
    for (const auto &r : rows) {
        ASSERT_EQ(s->send(s, r.request.data(), static_cast<int>(r.request.size()), 0),
                  static_cast<int>(r.request.size()));
        std::string got(600, '\0');
        int n = s->recv(s, &got[0], 600, 0);
        got.resize(n > 0 ? static_cast<size_t>(n) : 0);
        EXPECT_EQ(toHex(got), toHex(r.response)) << toHex(r.request);
    }
    EXPECT_EQ(phone.ops, (std::vector<std::string>{"CONNECT folder-browsing", "SETPATH 2 ", "SETPATH 2 no", "GET f",
                                                   "PUT g 2", "DELETE g", "ABORT", "DISCONNECT"}));
}
