// A session that broke (an ABORT never answered, an answer after the
// time-out, a malformed answer) is renewed before the client's next use, so
// that no request takes another one's answer and the client stays usable.
#include "hubkit/hk_result.h"
#include "hubkit/mem_buf.h"
#include "obex_fixture.h"

namespace {

using namespace obex_test;
using Ops = std::vector<std::string>;

std::string getText(ObxClt *c, const char *type, const char *name, int *rc) {
    MemBuf *mb = MemBuf_new(64, 0);
    MemBuf_ctrlDoubleExpand(mb, 1);
    *rc = ObxClt_get(c, type, name, MemBuf_file(mb));
    std::string s(MemBuf_buf(mb), static_cast<size_t>(MemBuf_len(mb)));
    MemBuf_delete(mb);
    return s;
}

// The CONNECT packets the phone received, as hexadecimal text.
std::vector<std::string> connects(const qt_sim::ObexPhone &phone) {
    std::vector<std::string> out;
    for (const std::string &p : phone.packets)
        if (static_cast<unsigned char>(p[0]) == OBX_OP_CONNECT) out.push_back(toHex(p));
    return out;
}

class Recovery : public ObexFixture {
protected:
    // CONNECT again on the same client, as its owner does.
    void reconnect() {
        SkBuf *list = SkBuf_new(100);
        std::string t = qt_sim::ObexPhone::folderBrowsingTarget();
        ObxHdrList_put(list, OBX_HDR_TARGET, t.data(), static_cast<int>(t.size()));
        EXPECT_EQ(ObxClt_connExt(clt, 0, list, 1), 0);
        SkBuf_delete(list);
    }
    // A listing, a put and a get that must all work on the client now.
    void expectUsable() {
        int rc = 1;
        std::string l = getText(clt, "x-obex/folder-listing", nullptr, &rc);
        EXPECT_EQ(rc, 0);
        EXPECT_NE(l.find("<file name=\"keep.txt\" size=\"4\"/>"), std::string::npos) << l;
        const std::string body = "fresh bytes";
        ASSERT_EQ(ObxClt_putBeg(clt, nullptr, "new.txt", static_cast<long>(body.size())), 0);
        ASSERT_EQ(ObxClt_putData(clt, body.data(), static_cast<int>(body.size())), static_cast<int>(body.size()));
        EXPECT_EQ(ObxClt_putEnd(clt), 0);
        EXPECT_EQ(phone.fileContent("/new.txt"), body);
        EXPECT_EQ(getText(clt, nullptr, "keep.txt", &rc), "keep");
        EXPECT_EQ(rc, 0);
    }
};

TEST_F(Recovery, AbortNeverAnsweredMidGetOrMidPutLeavesAUsableClient) {
    const std::string big = pattern(3000);
    for (bool midGet : {true, false}) {
        SCOPED_TRACE(midGet ? "mid-GET" : "mid-PUT");
        phone.addFile("/keep.txt", "keep");
        phone.addFile("/big.bin", big);
        connect(255, 255);
        phone.ignoreAbort = true;
        const int transports = sim.connectCount();
        char buf[100];
        if (midGet) {
            ASSERT_EQ(ObxClt_getBeg(clt, nullptr, "big.bin"), 0);
            ASSERT_GT(ObxClt_getData(clt, buf, sizeof buf), 0);
        } else {
            ASSERT_EQ(ObxClt_putBeg(clt, nullptr, "half.bin", 3000), 0);
            ASSERT_EQ(ObxClt_putData(clt, big.data(), 1000), 1000);
        }
        uint64_t t0 = clock.now();
        EXPECT_EQ(ObxClt_abort(clt, nullptr), HK_ERR_TIMEOUT);
        EXPECT_EQ(clock.now() - t0, 3000u);
        EXPECT_EQ(ObxClt_state(clt), OBXCLT_IDLE);  // the operation is over here
        phone.ignoreAbort = false;
        phone.packets.clear();
        t0 = clock.now();
        expectUsable();
        // The renewal: the transport once more, a CONNECT with the same
        // Target, all within one receive time-out.
        EXPECT_LE(clock.now() - t0, 3000u);
        EXPECT_EQ(sim.connectCount(), transports + 1);
        ASSERT_EQ(connects(phone).size(), 1u);
        EXPECT_NE(connects(phone)[0].find(toHex(qt_sim::ObexPhone::folderBrowsingTarget())), std::string::npos);
        EXPECT_FALSE(phone.hasFile("/half.bin"));
    }
}

// An operation given up: an ABORT goes out unless the response is whole;
// when the phone refuses it while it has part of the operation, the session
// is renewed before the next request (the phone would take that request for
// the old operation's next packet); a refusal of the ABORT of a request
// that never went out only ends it here.
TEST_F(Recovery, AnOperationGivenUpLeavesNothingOpenForTheNextRequest) {
    enum Stage { GET_MID, GET_WHOLE, PUT_MID, PUT_UNSENT, PUT_REFUSED };
    struct Row {
        const char *what;
        Stage stage;
        bool refuse;
        int result;
        bool abortSent, renewed;
    } rows[] = {
        {"GET part way, ABORT accepted", GET_MID, false, 0, true, false},
        {"GET part way, ABORT refused", GET_MID, true, HK_ERR_OBEX_FAILED, true, true},
        {"GET whole", GET_WHOLE, true, 0, false, false},
        {"PUT part way, ABORT accepted", PUT_MID, false, 0, true, false},
        {"PUT part way, ABORT refused", PUT_MID, true, HK_ERR_OBEX_FAILED, true, true},
        {"PUT not sent, ABORT refused", PUT_UNSENT, true, HK_ERR_OBEX_FAILED, true, false},
        {"PUT refused part way, ABORT accepted", PUT_REFUSED, false, 0, true, false},
        {"PUT refused part way, ABORT refused", PUT_REFUSED, true, HK_ERR_OBEX_FAILED, true, true},
    };
    const std::string big = pattern(3000);
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        phone.addFile("/keep.txt", "keep");
        phone.addFile("/big.bin", big);
        phone.addFile("/small.txt", "small");
        connect(255, 255);
        char buf[100];
        switch (r.stage) {
        case GET_MID:
            ASSERT_EQ(ObxClt_getBeg(clt, nullptr, "big.bin"), 0);
            ASSERT_GT(ObxClt_getData(clt, buf, sizeof buf), 0);
            break;
        case GET_WHOLE:
            ASSERT_EQ(ObxClt_getBeg(clt, nullptr, "small.txt"), 0);
            ASSERT_EQ(ObxClt_getData(clt, buf, sizeof buf), 5);
            break;
        case PUT_MID:
            ASSERT_EQ(ObxClt_putBeg(clt, nullptr, "half.bin", 3000), 0);
            ASSERT_EQ(ObxClt_putData(clt, big.data(), 1000), 1000);
            break;
        case PUT_UNSENT:
            ASSERT_EQ(ObxClt_putBeg(clt, nullptr, "half.bin", 3000), 0);
            ASSERT_EQ(ObxClt_putData(clt, big.data(), 100), 100);
            break;
        case PUT_REFUSED: {
            // The phone answers its second packet with a failure but keeps
            // the first: the request is over here only.
            int packets = 0;
            phone.override = [&packets](const std::string &req, std::string &rsp) {
                if (req[0] != OBX_OP_PUT || ++packets != 2) return false;
                rsp = hex("D0 00 03");
                return true;
            };
            ASSERT_EQ(ObxClt_putBeg(clt, nullptr, "half.bin", 3000), 0);
            ASSERT_EQ(ObxClt_putData(clt, big.data(), 1000), HK_ERR_OBEX_SERVER);
            phone.override = nullptr;
            ASSERT_EQ(ObxClt_state(clt), OBXCLT_IDLE);
            break;
        }
        }
        phone.refuseAbort = r.refuse;
        phone.ops.clear();
        EXPECT_EQ(ObxClt_abandon(clt), r.result);
        phone.refuseAbort = false;
        EXPECT_EQ(phone.ops, r.abortSent ? Ops{"ABORT"} : Ops{});
        EXPECT_EQ(ObxClt_state(clt), OBXCLT_IDLE);
        EXPECT_EQ(ObxClt_isBroken(clt), r.renewed ? 1 : 0);
        EXPECT_EQ(ObxClt_abandon(clt), 0);  // nothing left to give up
        phone.packets.clear();
        expectUsable();
        EXPECT_EQ(connects(phone).size(), r.renewed ? 1u : 0u);
        EXPECT_FALSE(phone.hasFile("/half.bin"));
    }
}

// A whole GET whose sink fails part way, the phone refusing the ABORT: the
// next GET gets its own object.
TEST_F(Recovery, AWholeGetWhoseSinkFailsLeavesNoGetOpen) {
    phone.addFile("/keep.txt", "keep");
    phone.addFile("/big.bin", pattern(3000));
    connect(255, 255);
    phone.refuseAbort = true;
    AbsFile sink{};
    sink.write = [](AbsFile *, const void *, int) -> int { return HK_ERR_NO_ROOM; };
    EXPECT_EQ(ObxClt_get(clt, nullptr, "big.bin", &sink), HK_ERR_NO_ROOM);
    EXPECT_EQ(phone.ops, (Ops{"GET big.bin", "ABORT"}));
    phone.refuseAbort = false;
    int rc = 1;
    EXPECT_EQ(getText(clt, nullptr, "keep.txt", &rc), "keep");
    EXPECT_EQ(rc, 0);
}

TEST_F(Recovery, LateAnswerIsNeverTakenForTheNextRequests) {
    const char *const files[] = {"a.txt", "b.txt", "c.txt", "d.txt"};
    for (const char *f : files) phone.addFile(std::string("/") + f, std::string("content of ") + f);
    connect();
    phone.lateAnswers = 1;
    phone.lateAnswerMs = 4000;  // one second after the client gave up
    int rc = 0;
    uint64_t t0 = clock.now();
    EXPECT_EQ(getText(clt, nullptr, "a.txt", &rc), "");
    EXPECT_EQ(rc, HK_ERR_TIMEOUT);
    EXPECT_EQ(clock.now() - t0, 3000u);
    EXPECT_EQ(ObxClt_isBroken(clt), 1);
    for (int i = 1; i < 4; ++i) {
        t0 = clock.now();
        EXPECT_EQ(getText(clt, nullptr, files[i], &rc), std::string("content of ") + files[i]);
        EXPECT_EQ(rc, 0);
        EXPECT_LE(clock.now() - t0, 3000u);
    }
    // The clock is past the late answer's time: nothing is left over.
    clock.advance(5000);
    EXPECT_EQ(getText(clt, nullptr, "b.txt", &rc), "content of b.txt");
    EXPECT_EQ(sim.pendingBytes(), 0u);
}

TEST_F(Recovery, DisconnectOfABrokenSessionSendsNothingAndLeavesACleanLink) {
    phone.addFile("/a.txt", "aaa");
    connect();
    phone.lateAnswers = 1;
    phone.lateAnswerMs = 4000;
    int rc = 0;
    getText(clt, nullptr, "a.txt", &rc);
    ASSERT_EQ(rc, HK_ERR_TIMEOUT);
    phone.packets.clear();
    EXPECT_EQ(ObxClt_disc(clt, nullptr), 0);
    EXPECT_TRUE(phone.packets.empty());
    EXPECT_EQ(ObxClt_isConn(clt), 0);
    EXPECT_TRUE(sim.connected());
    clock.advance(2000);  // where the late answer would have come
    // The next CONNECT reads its own answer.
    reconnect();
    EXPECT_EQ(getText(clt, nullptr, "a.txt", &rc), "aaa");
    EXPECT_EQ(rc, 0);
}

// Answers whose header runs past the packet's end: a malformed answer, not
// a success; the next request is answered in its own right.
TEST_F(Recovery, HeaderPastThePacketEndIsMalformedForEveryRequestKind) {
    const std::string cut = hex("CB 00 00");  // a four-byte header, 2 bytes short
    struct Row {
        const char *what;
        int opcode;
        std::string answer;
    };
    const Row rows[] = {
        {"SETPATH", OBX_OP_SETPATH, hex("A0 00 06") + cut},
        {"DISCONNECT", OBX_OP_DISCONNECT, hex("A0 00 06") + cut},
        {"ABORT", OBX_OP_ABORT, hex("A0 00 06") + cut},
        {"Continue to a packet that is not final", OBX_OP_PUT, hex("90 00 06") + cut},
    };
    phone.addFile("/keep.txt", "keep");
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        connect(2048, 255);
        bool once = true;
        const int op = r.opcode;
        const std::string answer = r.answer + hex("A0 00 03");  // and a stray Success after it
        phone.override = [&once, op, answer](const std::string &req, std::string &rsp) {
            if (!once || static_cast<unsigned char>(req[0]) != op) return false;
            once = false;
            rsp = answer;
            return true;
        };
        int rc = 0;
        switch (op) {
        case OBX_OP_SETPATH: rc = ObxClt_setPath(clt, OBX_SETPATH_NO_CREATE, "x"); break;
        case OBX_OP_DISCONNECT: rc = ObxClt_disc(clt, nullptr); break;
        case OBX_OP_ABORT:
            ASSERT_EQ(ObxClt_putBeg(clt, nullptr, "f", 3), 0);
            rc = ObxClt_abort(clt, nullptr);
            break;
        default: {
            const std::string body = pattern(600);
            ASSERT_EQ(ObxClt_putBeg(clt, nullptr, "f", 600), 0);
            rc = ObxClt_putData(clt, body.data(), 600);
        }
        }
        EXPECT_EQ(rc, HK_ERR_MALFORMED);
        EXPECT_NE(ObxClt_state(clt), OBXCLT_REQ_OPEN);
        phone.override = nullptr;
        if (op == OBX_OP_DISCONNECT) {
            EXPECT_EQ(ObxClt_isConn(clt), 0);
            reconnect();
        }
        EXPECT_EQ(getText(clt, nullptr, "keep.txt", &rc), "keep");
        EXPECT_EQ(rc, 0);
    }
}

TEST_F(Recovery, ATransportThatCannotReconnectFailsTheNextUseAndTheOneAfterTriesAgain) {
    phone.addFile("/a.txt", "aaa");
    connect();
    phone.lateAnswers = 1;
    phone.lateAnswerMs = 4000;
    int rc = 0;
    getText(clt, nullptr, "a.txt", &rc);
    ASSERT_EQ(rc, HK_ERR_TIMEOUT);
    sim.queueConnectResult(HK_ERR_CONN_REFUSED);
    EXPECT_EQ(ObxClt_setPath(clt, OBX_SETPATH_NO_CREATE, "x"), HK_ERR_CONN_REFUSED);
    EXPECT_EQ(ObxClt_isConn(clt), 0);
    EXPECT_EQ(ObxClt_isBroken(clt), 1);
    // The owner connects again: the client starts from a clean transport.
    ASSERT_EQ(sim.sock()->connect(sim.sock(), 0, 0, 0), 0);
    reconnect();
    EXPECT_EQ(getText(clt, nullptr, "a.txt", &rc), "aaa");
}

TEST_F(Recovery, RenewedSessionCountsAndOwnerResetClearsTheMark) {
    phone.addFile("/a.txt", "aaa");
    connect();
    const int first = ObxClt_sessionNo(clt);
    phone.ignoreAbort = true;
    ASSERT_EQ(ObxClt_putBeg(clt, nullptr, "f", 3), 0);
    ASSERT_EQ(ObxClt_abort(clt, nullptr), HK_ERR_TIMEOUT);
    EXPECT_EQ(ObxClt_recover(clt), 1);
    EXPECT_EQ(ObxClt_sessionNo(clt), first + 1);
    EXPECT_EQ(ObxClt_recover(clt), 0);  // a sound session: nothing done
    // An ABORT on a broken session has nothing left to abort.
    ASSERT_EQ(ObxClt_putBeg(clt, nullptr, "f", 3), 0);
    ASSERT_EQ(ObxClt_abort(clt, nullptr), HK_ERR_TIMEOUT);
    const int transports = sim.connectCount();
    EXPECT_EQ(ObxClt_abort(clt, nullptr), 0);
    EXPECT_EQ(sim.connectCount(), transports + 1);
    EXPECT_EQ(ObxClt_isBroken(clt), 0);
    // The owner's own transport reset: unconnected, nothing to renew.
    ASSERT_EQ(ObxClt_putBeg(clt, nullptr, "f", 3), 0);
    ASSERT_EQ(ObxClt_abort(clt, nullptr), HK_ERR_TIMEOUT);
    ObxClt_linkReset(clt);
    EXPECT_EQ(ObxClt_isBroken(clt), 0);
    EXPECT_EQ(ObxClt_isConn(clt), 0);
    EXPECT_EQ(ObxClt_recover(clt), 0);
}

TEST_F(Recovery, PutBegunAsADeleteStaysOneWithoutBodyBytes) {
    const struct {
        long length;
        const char *op;
        bool exists;
    } rows[] = {
        {-1, "DELETE f", false},  // the delete size
        {0, "PUT f 0", true},     // an empty file
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.op);
        phone.addFile("/f", "old");
        connect();
        ASSERT_EQ(ObxClt_putBeg(clt, nullptr, "f", r.length), 0);
        EXPECT_EQ(ObxClt_putData(clt, "", 0), 0);
        EXPECT_EQ(ObxClt_putEnd(clt), 0);
        EXPECT_EQ(phone.ops, (Ops{r.op}));
        EXPECT_EQ(phone.hasFile("/f"), r.exists);
        EXPECT_EQ(phone.fileContent("/f"), "");
    }
}

}  // namespace
