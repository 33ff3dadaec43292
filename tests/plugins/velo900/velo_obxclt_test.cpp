// The family's OBEX requests byte for byte against the phone simulator's
// OBEX model on the virtual clock: the Connection-Id only in a request's
// first packet, bodies packed to the last byte, End-of-Body in the final
// packet, and the mapping of failure responses.
#include <string>
#include <vector>

#include "hubkit/hk_result.h"
#include "hubkit/mem_buf.h"
#include "hubkit/obx_pkt.h"
#include "obex_fixture.h"
#include "trace_capture.h"
#include "velo_obxclt.h"

namespace {

using namespace obex_test;

// OBEX puts the high byte first whatever the host's byte order, so 600 (0x0258) becomes 02 58. The
// brace list keeps a zero byte as data; a C string would end there.
std::string u16(size_t v) { return std::string{static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)}; }

// A bytes header (Body, End-of-Body) as it stands in a packet.
std::string bodyHdr(int hi, const std::string &data) {
    // The length field counts the header's own three bytes as well as the data: 229 bytes of body
    // announce 232, and an empty body gives 3.
    return std::string(1, static_cast<char>(hi)) + u16(data.size() + 3) + data;
}

// The length covers the two-byte terminator too: "a.bin" takes 12 bytes of text with it, so the
// whole header is 15 bytes.
std::string nameHdr(const std::string &ascii) { return "\x01" + u16(ucs2z(ascii).size() + 3) + ucs2z(ascii); }

// A request packet: opcode, length, the given headers.
std::string packet(int opcode, const std::string &headers) {
    // The packet length likewise includes the opcode and the length field, so a packet without
    // headers has length 3.
    return std::string(1, static_cast<char>(opcode)) + u16(headers.size() + 3) + headers;
}

// Drives the packet builder against the simulated phone. Tests set up the link with connect(),
// where the first number bounds what the client receives and the second what it sends, and then
// compare the request packets the phone recorded.
class VeloObxCltTest : public ObexFixture {
protected:
    // A PUT of name built through the packet builder: the Name header, the
    // body in the given pieces, the final packet; the response's result.
    int putThroughBuilder(const std::string &name, const std::vector<std::string> &pieces) {
        // Returns the first negative result at once, so a failure while a piece is added ends the
        // helper without finish or the read of the last response. Intermediate responses are dealt
        // with inside the builder calls; only the answer to the final packet is read here.
        int cont = 0;
        int rc = ObxClt_txReqBeg(clt, OBX_OP_PUT);
        if (rc < 0) return rc;
        // The name goes in without its two-byte terminator, yet the expected packets contain it:
        // the client adds it to the header itself.
        rc = ObxClt_txReqHdr(clt, OBX_HDR_NAME, ucs2z(name).data(), static_cast<int>(ucs2z(name).size()) - 2);
        if (rc < 0) return rc;
        for (const std::string &p : pieces) {
            rc = VeloObxClt_putBody(clt, OBX_HDR_BODY, p.data(), static_cast<int>(p.size()), &cont);
            if (rc < 0) return rc;
        }
        rc = VeloObxClt_finish(clt, &cont);
        if (rc < 0) return rc;
        // finish only sends the final packet and reports through cont that one went out; its
        // response is still waiting and is read by the next call.
        EXPECT_EQ(cont, 1);
        return ObxClt_rxRspWhole(clt);
    }
    std::vector<std::string> sentHex() const {
        std::vector<std::string> out;
        // Hex text makes a mismatch readable, since the packets are full of unprintable bytes.
        for (const std::string &p : phone.packets) out.push_back(toHex(p));
        return out;
    }
};

// ---- packet builder ---------------------------------------------------------

TEST_F(VeloObxCltTest, LongPutKeepsTheConnectionIdOnlyInItsFirstPacket) {
    connect(2048, 255);
    const std::string body = pattern(600);
    // The two pieces are cut at 100, which is no packet border, so the split on the wire must come
    // from the packet size alone. 600 bytes become 229, 244 and a remaining 127.
    ASSERT_EQ(putThroughBuilder("a.bin", {body.substr(0, 100), body.substr(100)}), 0);
    EXPECT_EQ(phone.fileContent("/a.bin"), body);
    // Packet 1 is filled to its last byte: 255 - 8 (head, Connection-Id)
    // - 15 (Name) - 3 leaves 229 bytes of body, the first piece's header
    // extended by the second piece. Later packets lose the Connection-Id
    // they were begun with, so 244 bytes of body go into each.
    const std::vector<std::string> expected{
        toHex(packet(0x02, kConnId + nameHdr("a.bin") + bodyHdr(0x48, body.substr(0, 229)))),
        toHex(packet(0x02, bodyHdr(0x48, body.substr(229, 244)))),
        toHex(packet(0x82, bodyHdr(0x49, body.substr(473)))),
    };
    EXPECT_EQ(sentHex(), expected);
    EXPECT_EQ(phone.packets[0].size(), 255u);
}

TEST_F(VeloObxCltTest, BodyThatExactlyFillsTheFirstPacketGoesInOneFinalPacketWithTheConnectionId) {
    connect(2048, 255);
    // A full packet is not sent as soon as it is full. It waits until more body or the finish
    // arrives, because only then is it known whether it is the final one and its body header must
    // be End-of-Body.
    const std::string body = pattern(229);  // tail room 232 after the Name, minus 3
    ASSERT_EQ(putThroughBuilder("a.bin", {body}), 0);
    const std::vector<std::string> expected{
        toHex(packet(0x82, kConnId + nameHdr("a.bin") + bodyHdr(0x49, body))),
    };
    EXPECT_EQ(sentHex(), expected);
    EXPECT_EQ(phone.packets[0].size(), 255u);
    EXPECT_EQ(phone.fileContent("/a.bin"), body);
}

TEST_F(VeloObxCltTest, OneMoreByteThanFitsStartsASecondPacketWithoutTheConnectionId) {
    connect(2048, 255);
    // The 230th byte pushes the full packet out as non-final, and the second packet is just 7
    // bytes long: 3 of head, 3 of header and 1 of body.
    const std::string body = pattern(230);
    ASSERT_EQ(putThroughBuilder("a.bin", {body}), 0);
    const std::vector<std::string> expected{
        toHex(packet(0x02, kConnId + nameHdr("a.bin") + bodyHdr(0x48, body.substr(0, 229)))),
        toHex(packet(0x82, bodyHdr(0x49, body.substr(229)))),
    };
    EXPECT_EQ(sentHex(), expected);
}

TEST_F(VeloObxCltTest, EmptyBodyIsOneEmptyEndOfBodyHeader) {
    connect();
    // An empty piece still counts as a body. The End-of-Body header is what makes this PUT create
    // an empty file; a PUT with no body header at all is a delete.
    ASSERT_EQ(putThroughBuilder("e", {std::string()}), 0);
    const std::vector<std::string> expected{toHex(packet(0x82, kConnId + nameHdr("e") + hex("49 00 03")))};
    EXPECT_EQ(sentHex(), expected);
    EXPECT_TRUE(phone.hasFile("/e"));
    EXPECT_EQ(phone.fileContent("/e"), "");
}

TEST_F(VeloObxCltTest, EndOfBodyPieceEndsTheBodyAndRefusesMore) {
    connect();
    int cont = 0;
    ASSERT_EQ(ObxClt_txReqBeg(clt, OBX_OP_PUT), 0);
    // The length 2 is the single UCS-2 character without its terminator.
    ASSERT_EQ(ObxClt_txReqHdr(clt, OBX_HDR_NAME, ucs2z("n").data(), 2), 0);
    ASSERT_EQ(VeloObxClt_putBody(clt, OBX_HDR_BODY, "ab", 2, &cont), 0);
    // The second piece joins the Body header that is already open, which becomes End-of-Body in
    // place: one header of 3 + 4 = 7 bytes, not two headers.
    ASSERT_EQ(VeloObxClt_putBody(clt, OBX_HDR_END_OF_BODY, "cd", 2, &cont), 0);
    EXPECT_EQ(VeloObxClt_putBody(clt, OBX_HDR_BODY, "x", 1, &cont), HK_ERR_WRONG_STATE);
    // Even an empty End-of-Body piece is refused, because a body can end only once.
    EXPECT_EQ(VeloObxClt_putBody(clt, OBX_HDR_END_OF_BODY, nullptr, 0, &cont), HK_ERR_WRONG_STATE);
    EXPECT_EQ(cont, 0);  // nothing sent yet
    ASSERT_EQ(VeloObxClt_finish(clt, &cont), 0);
    EXPECT_EQ(sentHex(), (std::vector<std::string>{toHex(packet(0x82, kConnId + nameHdr("n") + hex("49 00 07 61 62 63 64")))}));
    EXPECT_EQ(phone.fileContent("/n"), "abcd");
}

TEST_F(VeloObxCltTest, OtherHeadersAreAddedWholeAndAHeaderLargerThanAPacketIsRefused) {
    connect(2048, 255);
    int cont = 0;
    ASSERT_EQ(ObxClt_txReqBeg(clt, OBX_OP_PUT), 0);
    const std::string app(200, 'p');
    // putBody also accepts headers that are not body headers and passes them on whole. This one
    // leaves the packet at 3 + 5 + 203 = 211 of 255 bytes, so another 203 cannot fit.
    ASSERT_EQ(VeloObxClt_putBody(clt, OBX_HDR_APP_PARAMS, app.data(), static_cast<int>(app.size()), &cont), 0);
    // A second one does not fit: the first packet goes out non-final.
    ASSERT_EQ(VeloObxClt_putHdr(clt, OBX_HDR_APP_PARAMS, app.data(), static_cast<int>(app.size())), 0);
    ASSERT_EQ(phone.packets.size(), 1u);
    EXPECT_EQ(toHex(phone.packets[0]), toHex(packet(0x02, kConnId + "\x4C" + u16(203) + app)));
    const std::string huge(300, 'h');
    // 303 bytes would not fit even into an empty packet. Only body data may be divided over
    // packets, so sending the current packet first would not help and the header is refused.
    EXPECT_EQ(VeloObxClt_putHdr(clt, OBX_HDR_APP_PARAMS, huge.data(), static_cast<int>(huge.size())), HK_ERR_BAD_ARG);
}

TEST_F(VeloObxCltTest, HeaderThatPushesOutALaterPacketTakesNoConnectionIdAlong) {
    connect(2048, 255);
    int cont = 0;
    ASSERT_EQ(ObxClt_txReqBeg(clt, OBX_OP_PUT), 0);
    ASSERT_EQ(ObxClt_txReqHdr(clt, OBX_HDR_NAME, ucs2z("a.bin").data(), static_cast<int>(ucs2z("a.bin").size()) - 2), 0);
    const std::string body = pattern(300);
    // 229 of the 300 bytes leave with packet 1, which sets cont; the other 71 stay in packet 2,
    // where a 203-byte header no longer fits.
    ASSERT_EQ(VeloObxClt_putBody(clt, OBX_HDR_BODY, body.data(), 300, &cont), 0);
    ASSERT_EQ(cont, 1);
    // Packet 2 holds the rest of the body; an App-Parameters header that no
    // longer fits sends it out.
    const std::string app(200, 'p');
    ASSERT_EQ(VeloObxClt_putHdr(clt, OBX_HDR_APP_PARAMS, app.data(), static_cast<int>(app.size())), 0);
    // The last body bytes have already left under a plain Body header, so finish has to add an
    // empty End-of-Body to close the body.
    ASSERT_EQ(VeloObxClt_finish(clt, &cont), 0);
    EXPECT_EQ(ObxClt_rxRspWhole(clt), 0);
    ASSERT_EQ(phone.packets.size(), 3u);
    EXPECT_EQ(phone.packets[0].substr(3, 5), kConnId);
    EXPECT_EQ(toHex(phone.packets[1]), toHex(packet(0x02, bodyHdr(0x48, body.substr(229)))));
    // The body ends with an empty End-of-Body after the header.
    EXPECT_EQ(toHex(phone.packets[2]), toHex(packet(0x82, "\x4C" + u16(203) + app + hex("49 00 03"))));
    EXPECT_EQ(phone.fileContent("/a.bin"), body);
}

TEST_F(VeloObxCltTest, AnswerAfterTheTimeOutIsNotTakenForTheNextRequests) {
    connect(2048, 255);
    phone.addFile("/one", "first file");
    phone.addFile("/two", "second file");
    phone.addFile("/three", "third file");
    // The answer to the first PUT comes after 4000 ms, 1000 ms after the client has given up at
    // its 3000 ms limit.
    phone.lateAnswers = 1;
    phone.lateAnswerMs = 4000;
    uint64_t t0 = clock.now();
    EXPECT_EQ(putThroughBuilder("a", {"x"}), HK_ERR_TIMEOUT);
    EXPECT_EQ(clock.now() - t0, 3000u);
    // If the late answer were taken for the next request's, every later request would read the
    // answer to the one before it. Three files with different contents make such a shift visible.
    for (const char *name : {"one", "two", "three"}) {
        MemBuf *mb = MemBuf_new(16, 0);
        MemBuf_ctrlDoubleExpand(mb, 1);
        t0 = clock.now();
        EXPECT_EQ(VeloObxClt_get(clt, nullptr, name, mb), 0);
        EXPECT_LE(clock.now() - t0, 3000u);
        EXPECT_EQ(std::string(MemBuf_buf(mb), static_cast<size_t>(MemBuf_len(mb))), phone.fileContent(std::string("/") + name));
        MemBuf_delete(mb);
    }
    EXPECT_EQ(putThroughBuilder("b", {"y"}), 0);
    EXPECT_EQ(phone.fileContent("/b"), "y");
}

TEST_F(VeloObxCltTest, ContinueWithAHeaderPastItsEndIsMalformedAndTheNextRequestIsAnsweredItself) {
    connect(2048, 255);
    phone.addFile("/one", "first file");
    bool once = true;
    // Answers one non-final PUT packet with a Continue whose header CB needs four value bytes but
    // has only two before the packet ends. The Success sent right behind it must not pass for the
    // answer to the next request.
    phone.override = [&once](const std::string &req, std::string &rsp) {
        if (!once || static_cast<unsigned char>(req[0]) != 0x02) return false;  // a packet that is not final
        once = false;
        rsp = hex("90 00 06 CB 00 00") + hex("A0 00 03");
        return true;
    };
    EXPECT_EQ(putThroughBuilder("a", {pattern(600)}), HK_ERR_MALFORMED);
    // The client is marked broken, but the GET that follows still has to succeed and return its
    // own file.
    EXPECT_EQ(ObxClt_isBroken(clt), 1);
    MemBuf *mb = MemBuf_new(16, 0);
    EXPECT_EQ(VeloObxClt_get(clt, nullptr, "one", mb), 0);
    EXPECT_EQ(std::string(MemBuf_buf(mb), static_cast<size_t>(MemBuf_len(mb))), "first file");
    MemBuf_delete(mb);
}

TEST_F(VeloObxCltTest, BuilderCallsOutsideAnOpenRequest) {
    int cont = 0;
    // Without a connection the calls report that first; after connect() the same calls fail
    // because no request was begun with ObxClt_txReqBeg.
    clt = ObxClt_new(sim.sock(), 2048, 255);  // never connected
    EXPECT_EQ(VeloObxClt_putBody(clt, OBX_HDR_BODY, "a", 1, &cont), HK_ERR_NOT_CONNECTED);
    EXPECT_EQ(VeloObxClt_finish(clt, &cont), HK_ERR_NOT_CONNECTED);
    connect();
    EXPECT_EQ(VeloObxClt_putBody(clt, OBX_HDR_BODY, "a", 1, &cont), HK_ERR_WRONG_STATE);
    EXPECT_EQ(VeloObxClt_finish(clt, &cont), HK_ERR_WRONG_STATE);
    EXPECT_EQ(VeloObxClt_flush(clt, 1), HK_ERR_FAILED);  // no request packet
    // None of the refused calls may send a byte. The packets of connect() itself do not show up in
    // this list.
    EXPECT_TRUE(phone.packets.empty());
}

// ---- responses ----------------------------------------------------------------

// The family's requests report a response as the OBEX client does
// (ObxPkt.ResponseCodesMapToResults holds the table).
TEST(VeloObxCltRsp, FailureCodesMapAsTheObexClientMapsThem) {
    // Runs through every byte value, including codes without the final bit and codes OBEX does not
    // define, so the two mappings cannot differ anywhere.
    for (int code = 0; code <= 0xFF; ++code)
        EXPECT_EQ(VeloObxClt_rspToErr(code), ObxPkt_rspToErr(code)) << std::hex << code;
}

TEST_F(VeloObxCltTest, FailureResponseToTheFinalPacketLeavesTheClientIdle) {
    struct Row {
        const char *answer;
        int result;
    };
    const Row rows[] = {{"C4 00 03", HK_ERR_NOT_FOUND},
                        {"CC 00 03", HK_ERR_OBEX_FAILED},
                        {"E0 00 03", HK_ERR_OBEX_DB_FULL},
                        {"C9 00 03", HK_ERR_OBEX_CONFLICT}};
    for (const Row &r : rows) {
        connect();
        phone.override = [&](const std::string &req, std::string &rsp) {
            // The cast is needed because char may be signed: 0x82 would then be negative and never
            // equal the constant.
            if (static_cast<unsigned char>(req[0]) != 0x82) return false;
            rsp = hex(r.answer);
            return true;
        };
        EXPECT_EQ(putThroughBuilder("a", {"xyz"}), r.result) << r.answer;
        EXPECT_EQ(ObxClt_state(clt), OBXCLT_IDLE) << r.answer;
        // The override refuses every final PUT packet, so it has to go before the next PUT can
        // succeed.
        phone.override = nullptr;
        // A new request may start at once.
        EXPECT_EQ(putThroughBuilder("b", {"ok"}), 0) << r.answer;
        EXPECT_EQ(phone.fileContent("/b"), "ok");
    }
}

TEST_F(VeloObxCltTest, FailureResponseToAnEarlyPacketEndsTheRequest) {
    connect(2048, 255);
    phone.override = [](const std::string &req, std::string &rsp) {
        // 0x02 is a PUT packet without the final bit, so the 600-byte body meets the refusal while
        // it is still being added. The other packets are never sent, and the client is idle
        // although finish was not called.
        if (req[0] != 0x02) return false;
        rsp = hex("D0 00 03");
        return true;
    };
    EXPECT_EQ(putThroughBuilder("a", {pattern(600)}), HK_ERR_OBEX_SERVER);
    EXPECT_EQ(phone.packets.size(), 1u);
    EXPECT_EQ(ObxClt_state(clt), OBXCLT_IDLE);
}

TEST_F(VeloObxCltTest, ResponseLongerThanTheReceiveBufferIsRefusedWithoutReadingIt) {
    qt_test::TraceCapture trace;
    // The override below answers every request, so it may be set only after the connection stands.
    connect(255, 255);
    phone.override = [](const std::string &, std::string &rsp) {
        rsp = hex("A0 01 00") + std::string(253, 'z');  // 256 bytes announced
        return true;
    };
    EXPECT_EQ(putThroughBuilder("a", {"x"}), HK_ERR_MALFORMED);
    // With a 255-byte receive buffer, 252 bytes are left after the 3-byte head, while the
    // announced length of 256 asks for 253 more. The client decides from the head alone, which is
    // why exactly those 253 bytes stay pending.
    EXPECT_TRUE(trace.contains("ObxClt: fault err, len=256, tailroom=252")) << trace.text();
    EXPECT_EQ(sim.pendingBytes(), 253u);  // the rest stays unread
}

TEST_F(VeloObxCltTest, PhoneTricklingAnAnswerIsGivenUpAtTheReceiveTimeOut) {
    connect(2048, 255);
    phone.override = [this](const std::string &req, std::string &rsp) {
        if (static_cast<unsigned char>(req[0]) != 0x82) return false;
        queueTrickledAnswer(sim);
        // An empty response with a true result keeps the phone from adding an answer of its own;
        // only the queued bytes arrive.
        rsp.clear();
        return true;
    };
    uint64_t t0 = clock.now();
    EXPECT_EQ(putThroughBuilder("a", {"x"}), HK_ERR_TIMEOUT);
    // The limit holds for the whole response. If each byte that comes in started it anew, the
    // elapsed time would be more than 3000 ms.
    EXPECT_EQ(clock.now() - t0, 3000u);
    EXPECT_EQ(ObxClt_state(clt), OBXCLT_IDLE);
}

TEST_F(VeloObxCltTest, LinkClosedDuringASendResetsTheClient) {
    connect(2048, 255);
    sim.closeLink();
    EXPECT_EQ(putThroughBuilder("a", {pattern(600)}), HK_ERR_LINK_CLOSED);
    // Unlike a failure response or a time-out, which leave the client idle and connected, a closed
    // link takes it down and drops the Connection-Id.
    EXPECT_EQ(ObxClt_state(clt), OBXCLT_DOWN);
    EXPECT_EQ(ObxClt_connId(clt), nullptr);
    EXPECT_EQ(ObxClt_txSize(clt), 255);
    EXPECT_EQ(ObxClt_isConn(clt), 0);
}

// ---- whole requests -----------------------------------------------------------

TEST_F(VeloObxCltTest, GetInThreeResponsePacketsSendsTheLaterGetsWithoutConnectionId) {
    const std::string content = pattern(600);
    phone.addFile("/a.bin", content);
    // A response of at most 255 bytes carries up to 249 bytes of body after 3 of head and 3 of
    // header, so 600 bytes need three responses and thus three GET packets.
    connect(255, 255);
    MemBuf *mb = MemBuf_new(16, 0);
    ASSERT_EQ(VeloObxClt_get(clt, nullptr, "a.bin", mb), 0);
    EXPECT_EQ(std::string(MemBuf_buf(mb), static_cast<size_t>(MemBuf_len(mb))), content);
    MemBuf_delete(mb);
    const std::vector<std::string> expected{toHex(packet(0x83, kConnId + nameHdr("a.bin"))), "83 00 03", "83 00 03"};
    EXPECT_EQ(sentHex(), expected);
    // The Connection-Id is back for the next request.
    ASSERT_NE(ObxClt_connId(clt), nullptr);
    // The folder does not exist, and the call serves only to produce a packet. SETPATH has two
    // extra bytes after the length, so its first header starts at offset 5 and not at 3.
    EXPECT_EQ(ObxClt_setPath(clt, 2, "x"), HK_ERR_NOT_FOUND);
    EXPECT_EQ(toHex(phone.packets.back().substr(5, 5)), toHex(kConnId));
}

TEST_F(VeloObxCltTest, GetDataReadsTheBodyInPiecesAndThenHasNoGetInProgress) {
    const std::string content = pattern(1500);
    phone.addFile("/b", content);
    connect(255, 255);
    char buf[100];
    EXPECT_EQ(VeloObxClt_getData(clt, buf, sizeof buf), HK_ERR_WRONG_STATE);  // no GET begun
    ASSERT_EQ(ObxClt_getBeg(clt, nullptr, "b"), 0);
    std::string got;
    int n;
    while ((n = VeloObxClt_getData(clt, buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
    // Zero is returned once, at the end of the body, and closes the GET. A further call is a state
    // error, so a caller must stop at the first zero.
    EXPECT_EQ(n, 0);
    EXPECT_EQ(got, content);
    EXPECT_EQ(VeloObxClt_getData(clt, buf, sizeof buf), HK_ERR_WRONG_STATE);
    EXPECT_EQ(VeloObxClt_getData(clt, buf, sizeof buf), HK_ERR_WRONG_STATE);
    ASSERT_GT(phone.packets.size(), 2u);
    for (size_t i = 1; i < phone.packets.size(); ++i) EXPECT_EQ(toHex(phone.packets[i]), "83 00 03") << i;
    EXPECT_NE(ObxClt_connId(clt), nullptr);
}

TEST_F(VeloObxCltTest, WholePutFromAFileAndWithoutBody) {
    connect(2048, 255);
    const std::string content = pattern(700);
    MemBuf *src = MemBuf_new(16, 0);
    AbsFile *f = MemBuf_file(src);
    f->write(f, content.data(), static_cast<int>(content.size()));
    // The write left the position at the end, and the PUT reads from the current position; without
    // the seek it would find no content.
    f->seek(f, 0, ABSFILE_SEEK_SET);
    ASSERT_EQ(VeloObxClt_put(clt, 0, "p.bin", f), 0);
    EXPECT_EQ(phone.fileContent("/p.bin"), content);
    ASSERT_EQ(phone.packets.size(), 3u);
    EXPECT_EQ(toHex(phone.packets[0].substr(0, 8)), toHex(hex("02 00 FF") + kConnId));
    // The packet is 255 bytes long and its header 252, which is 249 bytes of body. That is 5 more
    // than the packet builder puts into a later packet, as no room is held back for the
    // Connection-Id.
    EXPECT_EQ(toHex(phone.packets[1].substr(0, 6)), "02 00 FF 48 00 FC");  // packed, no Connection-Id
    EXPECT_EQ(static_cast<unsigned char>(phone.packets[2][0]), 0x82);
    EXPECT_EQ(static_cast<unsigned char>(phone.packets[2][3]), 0x49);
    MemBuf_delete(src);

    // Clears the packets of the first PUT so that the comparison sees only the delete.
    phone.packets.clear();
    // No file means no body header and no length header either, which the phone takes as a delete.
    // Repeating it finds nothing left to delete.
    ASSERT_EQ(VeloObxClt_put(clt, 0, "p.bin", nullptr), 0);  // the delete
    EXPECT_EQ(sentHex(), (std::vector<std::string>{toHex(packet(0x82, kConnId + nameHdr("p.bin")))}));
    EXPECT_FALSE(phone.hasFile("/p.bin"));
    EXPECT_EQ(VeloObxClt_put(clt, 0, "p.bin", nullptr), HK_ERR_NOT_FOUND);
}

TEST_F(VeloObxCltTest, WholePutOfAnEmptyFileSendsAnEmptyEndOfBody) {
    connect();
    MemBuf *src = MemBuf_new(16, 0);
    ASSERT_EQ(VeloObxClt_put(clt, 0, "e", MemBuf_file(src)), 0);
    MemBuf_delete(src);
    // C3 is the Length header with a four-byte value of 0. The whole PUT adds it from the file's
    // size; the packets built piece by piece above have none.
    EXPECT_EQ(sentHex(), (std::vector<std::string>{toHex(
                             packet(0x82, kConnId + nameHdr("e") + hex("C3 00 00 00 00 49 00 03")))}));
    EXPECT_TRUE(phone.hasFile("/e"));
}

}  // namespace
