// The OBEX folder service through the host's folder table against the
// phone simulator's Folder-Browsing server on the virtual clock.
#include <algorithm>
#include <cstring>
#include <random>

#include "hubkit/hk_result.h"
#include "fld_listing.h"
#include "host_file.h"
#include "hubkit/itf_mng.h"
#include "hubkit/mem_buf.h"
#include "itf_mng_item.h"
#include "kivo/itf_table.h"
#include "obex_fixture.h"
#include "obx_fld_te_3.h"
#include "trace_capture.h"
#include "xfer_progress.h"

namespace {

using namespace obex_test;
using Ops = std::vector<std::string>;

class OtherService : public ItfMngItem {
public:
    explicit OtherService(ItfMng *mng) : ItfMngItem(mng) {}
};

using qt_test::Progress;

class FolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        mng = ItfMng_new(20);
        other = new OtherService(mng);
        svc = new ObxFldTe3(mng, sim.sock(), 0, 2048, 2048, 1, nullptr, 0);
        t = svc->toItfTable();
    }
    void TearDown() override {
        delete svc;
        delete other;
        ItfMng_delete(mng);
    }
    std::string listing(const char *path, int *rc = nullptr) { return qt_test::fldListing(t, path, rc); }
    Ops ops() {
        Ops o = phone.ops;
        phone.ops.clear();
        return o;
    }

    qt_test::VirtualClock clock;
    qt_sim::PhoneSim sim;
    qt_sim::ObexPhone phone{sim};
    ItfMng *mng = nullptr;
    OtherService *other = nullptr;
    ObxFldTe3 *svc = nullptr;
    FldItfTable *t = nullptr;
};

TEST_F(FolderTest, DirOfTheRootAfterActivationSendsNoSetPath) {
    phone.addFile("/a.txt", "hello");
    phone.addFolder("/Pictures");
    int rc = 0;
    std::string l = listing("/", &rc);
    EXPECT_EQ(ops(), (Ops{"CONNECT folder-browsing", "GET x-obex/folder-listing"}));
    EXPECT_EQ(sim.connectCount(), 1);  // the service connects the socket itself
    EXPECT_EQ(rc, static_cast<int>(l.size()));
    EXPECT_NE(l.find("<folder name=\"Pictures\"/>"), std::string::npos);
    EXPECT_NE(l.find("<file name=\"a.txt\" size=\"5\"/>"), std::string::npos);
    EXPECT_EQ(l.find("<parent-folder/>"), std::string::npos);
}

TEST_F(FolderTest, DirOfASubfolderEntersItAndStaysThere) {
    phone.addFile("/Music/Rock/song.mp3", "x");
    std::string l = listing("/Music/Rock");
    EXPECT_EQ(ops(), (Ops{"CONNECT folder-browsing", "SETPATH 2 Music", "SETPATH 2 Rock", "GET x-obex/folder-listing"}));
    EXPECT_STREQ(svc->currentDir(), "/Music/Rock");
    EXPECT_NE(l.find("<parent-folder/>"), std::string::npos);
    EXPECT_NE(l.find("song.mp3"), std::string::npos);
    // Listing the same folder again, and with a trailing "/", walks nowhere.
    listing("/Music/Rock/");
    EXPECT_EQ(ops(), (Ops{"GET x-obex/folder-listing"}));
}

TEST_F(FolderTest, TwoFilesInOneFolderWalkOnceWhateverTheLetterCase) {
    phone.addFolder("/Docs");
    phone.addFile("/Docs/b.txt", "b");
    qt_test::HostFile a("aaa"), sink;
    ASSERT_EQ(t->putFile(t, "/Docs/a.txt", a.file(), nullptr), 0);
    ASSERT_EQ(t->getFile(t, "/DOCS/b.txt", sink.file(), nullptr), 0);
    EXPECT_EQ(ops(), (Ops{"CONNECT folder-browsing", "SETPATH 2 Docs", "PUT a.txt 3", "GET b.txt"}));
    EXPECT_EQ(phone.fileContent("/Docs/a.txt"), "aaa");
    EXPECT_EQ(sink.text(), "b");
}

TEST_F(FolderTest, MovingToASiblingClimbsToTheRootAndEntersBothLevels) {
    phone.addFolder("/a/b");
    phone.addFile("/a/c/x", "1");
    listing("/a/b");
    ops();
    qt_test::HostFile sink;
    ASSERT_EQ(t->getFile(t, "/a/c/x", sink.file(), nullptr), 0);
    EXPECT_EQ(ops(), (Ops{"SETPATH 3", "SETPATH 3", "SETPATH 2 a", "SETPATH 2 c", "GET x"}));
    EXPECT_STREQ(svc->currentDir(), "/a/c");
}

TEST_F(FolderTest, DeepPathsAreWalkedPartByPart) {
    std::string deep = "/l1/l2/l3/l4/l5/l6/l7/l8";
    phone.addFile(deep + "/leaf.bin", "deep");
    qt_test::HostFile sink;
    ASSERT_EQ(t->getFile(t, (deep + "/leaf.bin").c_str(), sink.file(), nullptr), 0);
    EXPECT_EQ(sink.text(), "deep");
    EXPECT_EQ(std::string(svc->currentDir()), deep);
    // A folder part of 260 characters or more is refused before any request.
    std::string tooLong = "/" + std::string(260, 'x') + "/f";
    ops();
    EXPECT_EQ(t->getFile(t, tooLong.c_str(), sink.file(), nullptr), HK_ERR_BAD_ARG);
    EXPECT_TRUE(ops().empty());
}

TEST_F(FolderTest, FailedSetPathLeavesCurDirAtTheLastFolderReached) {
    phone.addFolder("/a");
    MemBuf *mb = nullptr;
    EXPECT_EQ(t->dir(t, "/a/missing", &mb), HK_ERR_NOT_FOUND);
    EXPECT_EQ(mb, nullptr);
    EXPECT_STREQ(svc->currentDir(), "/a");
    EXPECT_EQ(phone.currentFolder(), "/a");
}

TEST_F(FolderTest, ListingNamesReachTheHostAsWellFormedXml) {
    const struct {
        const char *name;
        const char *expected;
    } rows[] = {
        {"My Photos", "<folder name=\"My Photos\"/>"},
        {"Tom's & Jerry's", "<folder name=\"Tom&apos;s &amp; Jerry&apos;s\"/>"},
        // An "&" that already begins a reference is taken as escaped.
        {"a&amp;b", "<folder name=\"a&amp;b\"/>"},
        {"Bl\xC3\xA5" "b\xC3\xA6r \xD0\x96", "<folder name=\"Bl\xC3\xA5" "b\xC3\xA6r \xD0\x96\"/>"},
    };
    for (const auto &r : rows) phone.addFolder(std::string("/") + r.name);
    phone.addFile("/say \"hi\".txt", "");
    std::string l = listing("/");
    for (const auto &r : rows) EXPECT_NE(l.find(r.expected), std::string::npos) << r.name << "\n" << l;
    // Quotation marks inside an element are left as they are.
    EXPECT_NE(l.find("<file name=\"say \"hi\".txt\" size=\"0\"/>"), std::string::npos) << l;
    // Outside the elements nothing changes.
    EXPECT_EQ(l.substr(0, 23), "<?xml version=\"1.0\"?>\r\n");
}

TEST_F(FolderTest, EmptyFolderListsOnlyTheFrame) {
    phone.addFolder("/empty");
    int rc = 0;
    std::string l = listing("/empty", &rc);
    EXPECT_GT(rc, 0);
    EXPECT_EQ(l.find("<file"), std::string::npos);
    EXPECT_EQ(l.find("<folder name"), std::string::npos);
    EXPECT_NE(l.find("</folder-listing>"), std::string::npos);
}

TEST_F(FolderTest, EmptyListingStillHandsOutABuffer) {
    phone.override = [](const std::string &req, std::string &rsp) {
        if (static_cast<unsigned char>(req[0]) != 0x83) return false;
        rsp = hex("A0 00 06 49 00 03");
        return true;
    };
    MemBuf *mb = nullptr;
    EXPECT_EQ(t->dir(t, "/", &mb), 0);
    ASSERT_NE(mb, nullptr);
    EXPECT_EQ(MemBuf_len(mb), 0);
    MemBuf_delete(mb);
}

TEST_F(FolderTest, MdCreatesAndEntersTheFolder) {
    phone.addFolder("/a");
    ASSERT_EQ(t->md(t, "/a/new one"), 0);
    EXPECT_TRUE(phone.hasFolder("/a/new one"));
    EXPECT_STREQ(svc->currentDir(), "/a/new one");
    EXPECT_EQ(phone.ops.back(), "SETPATH 0 new one");
}

TEST_F(FolderTest, DelIsAPutWithoutBodyAndMissingFilesAreNotFound) {
    phone.addFile("/d/x.txt", "x");
    EXPECT_EQ(t->del(t, "/d/x.txt"), 0);
    EXPECT_FALSE(phone.hasFile("/d/x.txt"));
    EXPECT_EQ(phone.ops.back(), "DELETE x.txt");
    EXPECT_EQ(t->del(t, "/d/x.txt"), HK_ERR_NOT_FOUND);
}

TEST_F(FolderTest, ZeroByteFileGoesBothWays) {
    qt_test::HostFile empty(""), sink;
    Progress prog;
    ASSERT_EQ(t->putFile(t, "/z.bin", empty.file(), &prog.table), 0);
    EXPECT_TRUE(phone.hasFile("/z.bin"));
    EXPECT_EQ(phone.fileContent("/z.bin"), "");
    ASSERT_EQ(t->getFile(t, "/z.bin", sink.file(), &prog.table), 0);
    EXPECT_EQ(sink.writes(), 0);
    EXPECT_TRUE(prog.chunks.empty());
}

TEST_F(FolderTest, ThreeMegabyteFileGoesBothWaysIn1024ByteChunks) {
    std::string content = pattern(3 * 1024 * 1024);
    qt_test::HostFile src(content), sink;
    Progress up, down;
    ASSERT_EQ(t->putFile(t, "/big/file.bin", src.file(), &up.table), HK_ERR_NOT_FOUND);  // no folder "big" yet
    ASSERT_EQ(t->md(t, "/big"), 0);
    ASSERT_EQ(t->putFile(t, "/big/file.bin", src.file(), &up.table), 0);
    EXPECT_EQ(phone.fileContent("/big/file.bin"), content);
    EXPECT_EQ(up.chunks.size(), 3u * 1024);
    for (int n : up.chunks) ASSERT_EQ(n, 1024);
    ASSERT_EQ(t->getFile(t, "/big/file.bin", sink.file(), &down.table), 0);
    EXPECT_EQ(sink.text(), content);
    for (int n : down.chunks) ASSERT_LE(n, 1024);
    EXPECT_EQ(down.questions, static_cast<int>(down.chunks.size()) + 2);  // before, each chunk, the end
}

TEST_F(FolderTest, PutFromTheMiddleAnnouncesOnlyTheRemainingBytes) {
    qt_test::HostFile src("0123456789");
    src.file()->seek(src.file(), 4, ABSFILE_SEEK_SET);
    ASSERT_EQ(t->putFile(t, "/m.txt", src.file(), nullptr), 0);
    EXPECT_EQ(phone.fileContent("/m.txt"), "456789");
    const std::string &put = phone.packets.back();
    EXPECT_NE(put.find(hex("C3 00 00 00 06")), std::string::npos);
}

TEST_F(FolderTest, PutAbortedBeforeTheStartSendsNothing) {
    qt_test::HostFile src("data");
    Progress prog;
    prog.abortAfter = 0;
    listing("/");
    ops();
    EXPECT_EQ(t->putFile(t, "/p.txt", src.file(), &prog.table), HK_ERR_ABORTED);
    EXPECT_TRUE(ops().empty());
    EXPECT_FALSE(phone.hasFile("/p.txt"));
}

TEST_F(FolderTest, AbortMidTransferStopsBothDirections) {
    std::string content = pattern(10000);
    qt_test::HostFile src(content), sink;
    Progress up;
    up.abortAfter = 3;
    EXPECT_EQ(t->putFile(t, "/u.bin", src.file(), &up.table), HK_ERR_ABORTED);
    EXPECT_EQ(up.chunks.size(), 3u);
    EXPECT_EQ(phone.ops.back(), "ABORT");
    EXPECT_FALSE(phone.hasFile("/u.bin"));

    phone.addFile("/g.bin", content);
    Progress down;
    down.abortAfter = 2;
    EXPECT_EQ(t->getFile(t, "/g.bin", sink.file(), &down.table), HK_ERR_ABORTED);
    ASSERT_EQ(down.chunks.size(), 2u);
    EXPECT_EQ(sink.text().size(), static_cast<size_t>(down.chunks[0] + down.chunks[1]));
    EXPECT_EQ(sink.text(), content.substr(0, sink.text().size()));
    EXPECT_EQ(phone.ops.back(), "ABORT");
    // The connection is usable afterwards.
    qt_test::HostFile again;
    EXPECT_EQ(t->getFile(t, "/g.bin", again.file(), nullptr), 0);
    EXPECT_EQ(again.text(), content);
}

TEST_F(FolderTest, RefusedAbortCarriesOnWithTheTransfer) {
    phone.refuseAbort = true;
    std::string content = pattern(5000);
    qt_test::HostFile src(content), sink;
    Progress up;
    up.abortAfter = 2;
    qt_test::TraceCapture trace;
    EXPECT_EQ(t->putFile(t, "/r.bin", src.file(), &up.table), 0);
    EXPECT_EQ(phone.fileContent("/r.bin"), content);
    EXPECT_EQ(up.chunks.size(), 5u);  // every chunk went, each after its question
    EXPECT_TRUE(trace.contains("putFile cannot abort (-9)\n")) << trace.text();
    Progress down;
    down.abortAfter = 1;
    EXPECT_EQ(t->getFile(t, "/r.bin", sink.file(), &down.table), 0);
    EXPECT_EQ(sink.text(), content);
    EXPECT_TRUE(trace.contains("getFile cannot abort (-9)\n"));
}

TEST_F(FolderTest, WalkTracesItsSteps) {
    phone.addFolder("/a/b");
    listing("/a/b");
    qt_test::TraceCapture trace;
    listing("/a");
    EXPECT_TRUE(trace.contains("ObxFldTe3[")) << trace.text();
    EXPECT_TRUE(trace.contains("]: dir=/, name=a, cur-dir=/a/b\n")) << trace.text();
    EXPECT_TRUE(trace.contains("]: cd ..\n"));
    EXPECT_TRUE(trace.contains("]: new cur-dir=/\n"));
    EXPECT_TRUE(trace.contains("]: cd a before dir\n"));
    EXPECT_TRUE(trace.contains("]: new cur-dir=/a\n"));
}

TEST_F(FolderTest, AbortWithoutAnswerGivesTheLinkFault) {
    phone.ignoreAbort = true;
    qt_test::HostFile src(pattern(5000));
    Progress up;
    up.abortAfter = 1;
    EXPECT_EQ(t->putFile(t, "/s.bin", src.file(), &up.table), HK_ERR_TIMEOUT);
}

TEST_F(FolderTest, UnreadableSourceIsAFailureNotACompletedFile) {
    qt_test::HostFile src(pattern(3000));
    AbsFile broken = *src.file();
    static int reads;
    reads = 0;
    broken.read = [](AbsFile *f, void *buf, int max) -> int {
        if (++reads > 1) return HK_ERR_IO;
        return static_cast<qt_test::HostFile *>(f->obj)->file()->read(f, buf, max);
    };
    EXPECT_EQ(t->putFile(t, "/broken.bin", &broken, nullptr), HK_ERR_IO);
    EXPECT_FALSE(phone.hasFile("/broken.bin"));
    EXPECT_EQ(phone.ops.back(), "ABORT");
}

// A transfer given up part way (the sink takes nothing, the source cannot
// be read) whose ABORT the phone refuses: the phone keeps the operation
// open, so the session is renewed before the next request, which the phone
// would otherwise take for the old operation's next packet.
TEST_F(FolderTest, ATransferGivenUpWhoseAbortIsRefusedLeavesNoOperationOpen) {
    phone.addFile("/w.bin", pattern(5000));
    phone.addFile("/x.bin", "the other file");
    phone.maxPacket = 255;
    phone.refuseAbort = true;
    // Get: the sink fails at the first chunk.
    qt_test::HostFile sink;
    AbsFile full = *sink.file();
    full.write = [](AbsFile *, const void *, int) -> int { return HK_ERR_NO_ROOM; };
    EXPECT_EQ(t->getFile(t, "/w.bin", &full, nullptr), HK_ERR_NO_ROOM);
    EXPECT_EQ(ops(), (Ops{"CONNECT folder-browsing", "GET w.bin", "ABORT"}));
    qt_test::HostFile other;
    EXPECT_EQ(t->getFile(t, "/x.bin", other.file(), nullptr), 0);
    EXPECT_EQ(other.text(), "the other file");
    EXPECT_EQ(ops(), (Ops{"CONNECT folder-browsing", "GET x.bin"}));
    // Put: the source fails after two chunks have gone out.
    qt_test::HostFile src(pattern(3000));
    AbsFile broken = *src.file();
    static int reads;
    reads = 0;
    broken.read = [](AbsFile *f, void *buf, int max) -> int {
        if (++reads > 2) return HK_ERR_IO;
        return static_cast<qt_test::HostFile *>(f->obj)->file()->read(f, buf, max);
    };
    EXPECT_EQ(t->putFile(t, "/broken.bin", &broken, nullptr), HK_ERR_IO);
    EXPECT_EQ(phone.ops.back(), "ABORT");
    qt_test::HostFile good("a whole file");
    EXPECT_GE(t->putFile(t, "/good.bin", good.file(), nullptr), 0);
    EXPECT_EQ(phone.fileContent("/good.bin"), "a whole file");
    EXPECT_FALSE(phone.hasFile("/broken.bin"));
    EXPECT_EQ(ops().back(), "PUT good.bin 12");
    std::string l = listing("/");
    EXPECT_NE(l.find("x.bin"), std::string::npos) << l;
}

TEST_F(FolderTest, SinkThatTakesNothingStopsTheGet) {
    phone.addFile("/w.bin", pattern(5000));
    qt_test::HostFile sink;
    AbsFile full = *sink.file();
    full.write = [](AbsFile *, const void *, int) -> int { return HK_ERR_NO_ROOM; };
    EXPECT_EQ(t->getFile(t, "/w.bin", &full, nullptr), HK_ERR_NO_ROOM);
    EXPECT_EQ(phone.ops.back(), "ABORT");
    // The connection takes the next request.
    qt_test::HostFile again;
    EXPECT_EQ(t->getFile(t, "/w.bin", again.file(), nullptr), 0);
    EXPECT_EQ(again.text(), pattern(5000));
}

TEST_F(FolderTest, ServerErrorsReachTheHostAsTheirCodes) {
    qt_test::HostFile sink;
    EXPECT_EQ(t->getFile(t, "/nothing.txt", sink.file(), nullptr), HK_ERR_NOT_FOUND);
    phone.override = [](const std::string &req, std::string &rsp) {
        if ((req[0] & 0x7F) != OBX_OP_PUT) return false;
        rsp = hex("E0 00 03");  // Database Full
        return true;
    };
    qt_test::HostFile src("x");
    EXPECT_EQ(t->putFile(t, "/full.txt", src.file(), nullptr), HK_ERR_OBEX_DB_FULL);
}

TEST_F(FolderTest, InstallJavaSendsTheApplicationParameters) {
    ASSERT_EQ(t->setOpt(t, OBXFLD_OPT_INSTALL_JAVA, const_cast<char *>("game.jad"), nullptr), 0);
    std::string two = phone.packets.back();
    EXPECT_EQ(phone.ops.back(), "APP-PARAMS 21 0B 49 6E 73 74 61 6C 6C 6A 61 76 61 22 08 67 61 6D 65 2E 6A 61 64");
    EXPECT_EQ(toHex(two), toHex(hex("82 00 22") + kConnId + hex("4C 00 1A 21 0B") + "Installjava" + hex("22 08") +
                                "game.jad"));
    ASSERT_EQ(t->setOpt(t, OBXFLD_OPT_INSTALL_JAVA, const_cast<char *>(" \tgame.jad  -x extra"), nullptr), 0);
    std::string three = phone.packets.back();
    EXPECT_NE(three.find(hex("22 08") + "game.jad" + hex("22 02") + "-x"), std::string::npos);
    EXPECT_EQ(three.find("extra"), std::string::npos);
    EXPECT_EQ(t->setOpt(t, OBXFLD_OPT_INSTALL_JAVA, const_cast<char *>(""), nullptr), HK_ERR_BAD_ARG);
    EXPECT_EQ(t->setOpt(t, OBXFLD_OPT_INSTALL_JAVA, const_cast<char *>(" \t "), nullptr), HK_ERR_BAD_ARG);
    // A word longer than an application parameter holds is refused unsent.
    std::string longJad = std::string(256, 'j') + ".jad";
    size_t sent = phone.packets.size();
    EXPECT_EQ(t->setOpt(t, OBXFLD_OPT_INSTALL_JAVA, &longJad[0], nullptr), HK_ERR_BAD_ARG);
    EXPECT_EQ(phone.packets.size(), sent);
    EXPECT_EQ(t->setOpt(t, OBXFLD_OPT_INSTALL_JAVA, const_cast<char *>("ok.jad"), nullptr), 0);
    EXPECT_EQ(t->setOpt(t, 7, nullptr, nullptr), HK_ERR_UNKNOWN_OPTION);
}

TEST_F(FolderTest, ProfileLinesEndWithCrLf) {
    qt_test::HostFile prof;
    EXPECT_EQ(t->getProf(t, prof.file()), 0);
    EXPECT_EQ(prof.text(), "[Base]\r\nOpSupp=dir,md,del,putFile,getFile\r\nMoveSupp=false\r\nPathSeparator=/\r\n");
}

TEST_F(FolderTest, UnimplementedEntriesAnswerNotSupported) {
    EXPECT_EQ(t->op5(t, nullptr, nullptr), -95);
    EXPECT_EQ(t->op14(t, nullptr, nullptr, nullptr), -95);
}

TEST_F(FolderTest, AnotherServiceTakingTheLinkClosesTheConnection) {
    phone.addFolder("/a");
    listing("/a");
    ASSERT_EQ(other->exec(), 0);
    EXPECT_EQ(phone.ops.back(), "DISCONNECT");
    EXPECT_EQ(sim.disconnectCount(), 1);
    EXPECT_EQ(svc->isConnected(), 0);
    EXPECT_STREQ(svc->currentDir(), "/");
    ops();
    listing("/a");  // a new connection starts at the root
    EXPECT_EQ(ops(), (Ops{"CONNECT folder-browsing", "SETPATH 2 a", "GET x-obex/folder-listing"}));
}

TEST_F(FolderTest, FailedConnectDisconnectsTheSocket) {
    const uint8_t bad[] = {'B', 'A', 'D'};
    ObxFldTe3 *odd = new ObxFldTe3(mng, sim.sock(), 0, 2048, 2048, 1, bad, 3);
    FldItfTable *ot = odd->toItfTable();
    MemBuf *mb = nullptr;
    EXPECT_EQ(ot->dir(ot, "/", &mb), HK_ERR_OBEX_FAILED);
    EXPECT_EQ(mb, nullptr);
    EXPECT_EQ(sim.disconnectCount(), 1);
    EXPECT_EQ(odd->isConnected(), 0);
    delete odd;
}

TEST_F(FolderTest, ManagedLinkIsNeitherConnectedNorDisconnectedByTheService) {
    ASSERT_EQ(sim.sock()->connect(sim.sock(), 0, 0, 0), 0);
    ObxFldTe3 *managed = new ObxFldTe3(mng, sim.sock(), 1, 2048, 208, 1, nullptr, 0);
    FldItfTable *mt = managed->toItfTable();
    MemBuf *mb = nullptr;
    ASSERT_GE(mt->dir(mt, "/", &mb), 0);
    MemBuf_delete(mb);
    ASSERT_EQ(other->exec(), 0);
    EXPECT_EQ(sim.connectCount(), 1);
    EXPECT_EQ(sim.disconnectCount(), 0);
    delete managed;
}

// ---- a session that broke --------------------------------------------------

class FolderRecovery : public FolderTest {
protected:
    // A listing, a put and a get in the folder /d that must all work now.
    void expectUsable(const char *what) {
        SCOPED_TRACE(what);
        int rc = 0;
        std::string l = listing("/d", &rc);
        EXPECT_GT(rc, 0);
        EXPECT_NE(l.find("<file name=\"keep.txt\" size=\"4\"/>"), std::string::npos) << l;
        qt_test::HostFile src("fresh");
        EXPECT_EQ(t->putFile(t, "/d/new.txt", src.file(), nullptr), 0);
        EXPECT_EQ(phone.fileContent("/d/new.txt"), "fresh");
        qt_test::HostFile sink;
        EXPECT_EQ(t->getFile(t, "/d/keep.txt", sink.file(), nullptr), 0);
        EXPECT_EQ(sink.text(), "keep");
    }
};

TEST_F(FolderRecovery, HostAbortNeverAnsweredMidGetOrMidPutLeavesAUsableFolder) {
    phone.addFile("/d/keep.txt", "keep");
    phone.addFile("/d/big.bin", pattern(5000));
    listing("/d");
    phone.ignoreAbort = true;
    qt_test::HostFile sink;
    Progress down;
    down.abortAfter = 1;
    EXPECT_EQ(t->getFile(t, "/d/big.bin", sink.file(), &down.table), HK_ERR_TIMEOUT);
    ops();
    qt_test::TraceCapture trace;
    uint64_t t0 = clock.now();
    expectUsable("after the GET");
    EXPECT_LE(clock.now() - t0, 3000u);
    // The renewed session stands in the root: the walk enters /d again.
    Ops o = ops();
    ASSERT_GE(o.size(), 2u);
    EXPECT_EQ(o[0], "CONNECT folder-browsing");
    EXPECT_EQ(o[1], "SETPATH 2 d");
    EXPECT_TRUE(trace.contains("ObxFldTe3[")) << trace.text();
    EXPECT_TRUE(trace.contains("]: session renewed, new cur-dir=/\n")) << trace.text();

    qt_test::HostFile src(pattern(5000));
    Progress up;
    up.abortAfter = 1;
    EXPECT_EQ(t->putFile(t, "/d/half.bin", src.file(), &up.table), HK_ERR_TIMEOUT);
    t0 = clock.now();
    expectUsable("after the PUT");
    EXPECT_LE(clock.now() - t0, 3000u);
    EXPECT_FALSE(phone.hasFile("/d/half.bin"));
}

TEST_F(FolderRecovery, LateAnswerIsNotTakenForTheNextGets) {
    const char *const files[] = {"a.txt", "b.txt", "c.txt", "d.txt"};
    for (const char *f : files) phone.addFile(std::string("/d/") + f, std::string("bytes of ") + f);
    listing("/d");
    phone.lateAnswers = 1;
    phone.lateAnswerMs = 4000;
    qt_test::HostFile first;
    EXPECT_EQ(t->getFile(t, "/d/a.txt", first.file(), nullptr), HK_ERR_TIMEOUT);
    for (int i = 1; i < 4; ++i) {
        qt_test::HostFile sink;
        uint64_t t0 = clock.now();
        EXPECT_EQ(t->getFile(t, (std::string("/d/") + files[i]).c_str(), sink.file(), nullptr), 0);
        EXPECT_EQ(sink.text(), std::string("bytes of ") + files[i]);
        EXPECT_LE(clock.now() - t0, 3000u);
    }
}

TEST_F(FolderRecovery, DeactivationAfterALateAnswerClosesTheLinkAndTheNextActivationConnects) {
    phone.addFile("/d/keep.txt", "keep");
    listing("/d");
    phone.lateAnswers = 1;
    phone.lateAnswerMs = 4000;
    qt_test::HostFile first;
    EXPECT_EQ(t->getFile(t, "/d/keep.txt", first.file(), nullptr), HK_ERR_TIMEOUT);
    ops();
    const int disconnects = sim.disconnectCount();
    EXPECT_EQ(other->exec(), 0);  // the folder gives the link up
    EXPECT_FALSE(svc->isConnected());
    EXPECT_EQ(ops(), Ops{});      // no DISCONNECT into the stray answer
    EXPECT_FALSE(sim.connected());
    EXPECT_GT(sim.disconnectCount(), disconnects);
    clock.advance(2000);
    expectUsable("after the next activation");
}

TEST_F(FolderRecovery, SessionThatCannotBeRenewedClosesTheServiceUntilTheNextTurn) {
    phone.addFile("/d/keep.txt", "keep");
    listing("/d");
    phone.lateAnswers = 1;
    phone.lateAnswerMs = 4000;
    qt_test::HostFile first;
    EXPECT_EQ(t->getFile(t, "/d/keep.txt", first.file(), nullptr), HK_ERR_TIMEOUT);
    sim.queueConnectResult(HK_ERR_CONN_REFUSED);  // the transport does not come back at once
    int rc = 0;
    listing("/d", &rc);
    EXPECT_EQ(rc, HK_ERR_CONN_REFUSED);
    EXPECT_FALSE(svc->isConnected());
    expectUsable("at the next turn");
}

// Names with the characters that XML escapes, from a phone that sends them
// raw and from one that escapes them: the host gets well-formed names that
// stand for the phone's own, and can fetch the file by them.
TEST_F(FolderTest, ListingOfRawAndEscapedNames) {
    struct Row {
        const char *name;
        const char *raw;      // in the listing of a phone that sends names raw
        const char *escaped;  // of one that escapes them
    } rows[] = {
        {"a&b.txt", "a&amp;b.txt", "a&amp;b.txt"},
        {"it's.txt", "it&apos;s.txt", "it&apos;s.txt"},
        {"say \"hi\".txt", "say \"hi\".txt", "say &quot;hi&quot;.txt"},
        {"x<y>.txt", "x<y>.txt", "x&lt;y&gt;.txt"},
        {"R&D's <1>.txt", "R&amp;D&apos;s <1>.txt", "R&amp;D&apos;s &lt;1&gt;.txt"},
    };
    for (const Row &r : rows) phone.addFile(std::string("/") + r.name, r.name);
    for (bool escaped : {false, true}) {
        SCOPED_TRACE(escaped ? "escaped" : "raw");
        phone.escapeNames = escaped;
        std::string l = listing("/");
        for (const Row &r : rows) {
            const std::string want = std::string("<file name=\"") + (escaped ? r.escaped : r.raw) + "\" size=";
            EXPECT_NE(l.find(want), std::string::npos) << want << "\n" << l;
            qt_test::HostFile sink;
            EXPECT_EQ(t->getFile(t, (std::string("/") + r.name).c_str(), sink.file(), nullptr), 0);
            EXPECT_EQ(sink.text(), r.name);
        }
        EXPECT_EQ(l.find("&amp;amp;"), std::string::npos) << l;
    }
}

// ---- the re-escaping on its own --------------------------------------------

TEST(ReEscape, Table) {
    const struct {
        const char *in, *out;
    } rows[] = {
        {"", ""},
        {"<x a='1'/>", "<x a='1'/>"},
        {"<folder name=\"a'b\"/>", "<folder name=\"a&apos;b\"/>"},
        {"<FILE NAME=\"a&b\" size=\"1\"/>x&y", "<FILE NAME=\"a&amp;b\" size=\"1\"/>x&y"},
        {"<file name=\"a&b\"", "<file name=\"a&b\""},  // no "/>": copied unchanged
        {"<file name=\"1\"/><folder name=\"&\"/>", "<file name=\"1\"/><folder name=\"&amp;\"/>"},
        {"<parent-folder/>&", "<parent-folder/>&"},
    };
    for (const auto &r : rows) {
        MemBuf *mb = MemBuf_new(8, 0);
        ASSERT_EQ(ObxFldTe3::reEscapeListing(r.in, MemBuf_file(mb)), 0);
        EXPECT_EQ(std::string(MemBuf_buf(mb), static_cast<size_t>(MemBuf_len(mb))), r.out) << r.in;
        MemBuf_delete(mb);
    }
}

TEST(ReEscape, WellFormedReferencesStayAndNearMissesAreEscaped) {
    const struct {
        const char *name, *out;
    } rows[] = {
        {"&amp;", "&amp;"},
        {"&apos;&quot;&lt;&gt;", "&apos;&quot;&lt;&gt;"},
        {"a&#38;b&#x26;c&#x1F600;", "a&#38;b&#x26;c&#x1F600;"},
        {"&#1114111;", "&#1114111;"},
        // Near misses: not references, so the "&" is the name's own.
        {"&amp", "&amp;amp"},
        {"&AMP;", "&amp;AMP;"},
        {"&am;", "&amp;am;"},
        {"&nbsp;", "&amp;nbsp;"},
        {"&#;", "&amp;#;"},
        {"&#x;", "&amp;#x;"},
        {"&#X26;", "&amp;#X26;"},
        {"&#12a;", "&amp;#12a;"},
        {"&#12345678;", "&amp;#12345678;"},
        {"&#x1234567;", "&amp;#x1234567;"},
        {"&&amp;", "&amp;&amp;"},
        {"x&", "x&amp;"},
    };
    for (const auto &r : rows) {
        const std::string in = std::string("<file name=\"") + r.name + "\"/>";
        MemBuf *mb = MemBuf_new(8, 0);
        ASSERT_EQ(ObxFldTe3::reEscapeListing(in.c_str(), MemBuf_file(mb)), 0);
        EXPECT_EQ(std::string(MemBuf_buf(mb), static_cast<size_t>(MemBuf_len(mb))),
                  std::string("<file name=\"") + r.out + "\"/>")
            << r.name;
        MemBuf_delete(mb);
    }
    // A reference is looked for only up to the element's end.
    MemBuf *mb = MemBuf_new(8, 0);
    ASSERT_EQ(ObxFldTe3::reEscapeListing("<file name=\"a&amp/>;", MemBuf_file(mb)), 0);
    EXPECT_EQ(std::string(MemBuf_buf(mb), static_cast<size_t>(MemBuf_len(mb))), "<file name=\"a&amp;amp/>;");
    MemBuf_delete(mb);
}

TEST(ReEscape, RandomTextsNeverReadPastTheirEnd) {
    std::mt19937 rng(7);
    const char *pieces[] = {"<folder name=\"", "<file name=\"", "/>", "&", "'", "\"", "<", ">", "x", "/"};
    for (int i = 0; i < 20000; ++i) {
        std::string s;
        int n = static_cast<int>(rng() % 12);
        for (int k = 0; k < n; ++k) s += pieces[rng() % 10];
        std::vector<char> exact(s.begin(), s.end());
        exact.push_back('\0');
        MemBuf *mb = MemBuf_new(8, 0);
        ASSERT_EQ(ObxFldTe3::reEscapeListing(exact.data(), MemBuf_file(mb)), 0);
        std::string out(MemBuf_buf(mb), static_cast<size_t>(MemBuf_len(mb)));
        MemBuf_delete(mb);
        ASSERT_GE(out.size(), s.size());
    }
}

// A folder whose chunk reader fails once at a given call while the GET is
// still under way, as the OBEX client's body buffer does when memory runs
// out: the GET stays open in the client.
class BodyReadFailing : public ObxFldTe3 {
public:
    BodyReadFailing(ItfMng *mng, Sock *sock) : ObxFldTe3(mng, sock, 0, 2048, 2048, 1, nullptr, 0) {}
    int failAt = 0;
    int calls = 0;

protected:
    int recvChunk(void *buf, int max) override {
        if (++calls == failAt) return HK_ERR_NO_MEMORY;
        return ObxFldTe3::recvChunk(buf, max);
    }
};

// A GET whose body cannot be taken in part way gives the GET up: the phone
// sees an ABORT (a refused one renews the session), and the next GET gets
// its own file.
TEST_F(FolderTest, AGetWhoseBodyCannotBeTakenLeavesNoGetOpen) {
    struct Row {
        const char *what;
        bool refuse;
        Ops after;
    } rows[] = {
        {"abort accepted", false, Ops{"GET x.bin"}},
        {"abort refused", true, Ops{"CONNECT folder-browsing", "GET x.bin"}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        delete svc;
        BodyReadFailing *fld = new BodyReadFailing(mng, sim.sock());
        svc = fld;
        t = svc->toItfTable();
        phone.addFile("/w.bin", pattern(5000));
        phone.addFile("/x.bin", "the other file");
        phone.maxPacket = 255;
        fld->failAt = 2;
        phone.refuseAbort = r.refuse;
        ops();
        qt_test::HostFile sink;
        EXPECT_EQ(t->getFile(t, "/w.bin", sink.file(), nullptr), HK_ERR_NO_MEMORY);
        EXPECT_EQ(ops(), (Ops{"CONNECT folder-browsing", "GET w.bin", "ABORT"}));
        phone.refuseAbort = false;
        qt_test::HostFile other;
        EXPECT_EQ(t->getFile(t, "/x.bin", other.file(), nullptr), 0);
        EXPECT_EQ(other.text(), "the other file");
        EXPECT_EQ(ops(), r.after);
        EXPECT_EQ(sim.pendingBytes(), 0u);
    }
}

// The send of a PUT packet fails from a given packet on (the client's
// send of the link); 0: every send goes through.
int (*plainSend)(Sock *, const void *, int, int) = nullptr;
int putPacketsLeft = 0;
int failingSend(Sock *s, const void *buf, int len, int flags) {
    const unsigned char op = len > 0 ? *static_cast<const unsigned char *>(buf) : 0;
    if ((op & 0x7F) == OBX_OP_PUT && putPacketsLeft > 0 && --putPacketsLeft == 0) return HK_ERR_TIMEOUT;
    return plainSend(s, buf, len, flags);
}

// A PUT that fails part way, after packets of it went out: the phone
// refuses a later packet, or the send of a later packet fails. The PUT is
// given up with an ABORT (a refused one, or a failed send, renews the
// session before the next request), so that the next PUT, which the phone
// would otherwise take for the old one's continuation, stores its own file.
TEST_F(FolderTest, APutThatFailsPartWayLeavesNoPutOpen) {
    enum Fault { REFUSED, SEND_FAILS };
    struct Row {
        const char *what;
        Fault fault;
        bool refuseAbort;
        int result;
        bool abortSent, renewed;
    } rows[] = {
        {"later packet refused, abort accepted", REFUSED, false, HK_ERR_OBEX_SERVER, true, false},
        {"later packet refused, abort refused", REFUSED, true, HK_ERR_OBEX_SERVER, true, true},
        {"send of a later packet fails", SEND_FAILS, false, HK_ERR_TIMEOUT, false, true},
    };
    plainSend = sim.sock()->send;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        phone.maxPacket = 255;
        ASSERT_EQ(listing("/", nullptr).empty(), false);  // connected
        ops();
        int packets = 0;
        if (r.fault == REFUSED) {
            phone.override = [&packets](const std::string &req, std::string &rsp) {
                if (static_cast<unsigned char>(req[0]) != OBX_OP_PUT || ++packets != 3) return false;
                rsp = hex("D0 00 03");
                return true;
            };
        } else {
            putPacketsLeft = 3;
            sim.sock()->send = failingSend;
        }
        phone.refuseAbort = r.refuseAbort;
        qt_test::HostFile src(pattern(3000));
        EXPECT_EQ(t->putFile(t, "/half.bin", src.file(), nullptr), r.result);
        phone.override = nullptr;
        phone.refuseAbort = false;
        putPacketsLeft = 0;
        sim.sock()->send = plainSend;
        const Ops seen = ops();
        EXPECT_EQ(std::count(seen.begin(), seen.end(), "ABORT"), r.abortSent ? 1 : 0);
        qt_test::HostFile good("a whole file");
        EXPECT_EQ(t->putFile(t, "/good.bin", good.file(), nullptr), 0);
        EXPECT_EQ(phone.fileContent("/good.bin"), "a whole file");
        EXPECT_FALSE(phone.hasFile("/half.bin"));
        EXPECT_EQ(ops(), r.renewed ? (Ops{"CONNECT folder-browsing", "PUT good.bin 12"}) : (Ops{"PUT good.bin 12"}));
    }
}

}  // namespace
