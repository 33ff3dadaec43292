// The Veloran Lumo phone folder through the host's folder table, against
// the simulated family phone with AT and OBEX on its one link, on the
// virtual clock.
#include <string>
#include <vector>

#include "hubkit/hk_result.h"
#include "fld_listing.h"
#include "host_file.h"
#include "hubkit/at_info.h"
#include "hubkit/mem_buf.h"
#include "itf_mng_item.h"
#include "kivo/itf_table.h"
#include "obex_fixture.h"
#include "velo900_fixture.h"
#include "velo900_fld.h"
#include "xfer_progress.h"

namespace velo900_test {
namespace {

using Ops = std::vector<std::string>;
using qt_test::HostFile;
using qt_test::Progress;

// An AT service of the plug-in: its turn switches the link back to AT.
class AtService : public ItfMngItem {
public:
    AtService(ItfMng *mng, PhoneLink *link) : ItfMngItem(mng), link_(link) {}
    int activate() override { return link_->toAt(); }

private:
    PhoneLink *link_;
};

const char kUserData[] = "/User Data";

class Velo900FldTest : public Velo900Test, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        Velo900Test::SetUp();
        link->setModelType(GetParam());
        phone.obex().addFolder(kUserData);
        fld.reset(new Velo900Fld(conn->itfMng, link.get()));
        at.reset(new AtService(conn->itfMng, link.get()));
        t = fld->toItfTable();
    }
    void TearDown() override {
        at.reset();
        fld.reset();
    }
    std::string user(const std::string &path) const { return kUserData + path; }
    std::string listing(const char *path, int *rc = nullptr) { return qt_test::fldListing(t, path, rc); }
    Ops takeOps() {
        Ops o = ops();
        ops().clear();
        return o;
    }
    // Activation: the mode switch's link test, then the folder's own
    // connection standing in "User Data".
    void activate() {
        ASSERT_EQ(fld->activate(), 0);
        ASSERT_EQ(takeOps(), (Ops{"CONNECT folder-browsing", "DISCONNECT", "CONNECT folder-browsing",
                                  "SETPATH 2 User Data"}));
    }

    std::unique_ptr<Velo900Fld> fld;
    std::unique_ptr<AtService> at;
    FldItfTable *t = nullptr;
};

INSTANTIATE_TEST_SUITE_P(ModelTypes, Velo900FldTest, ::testing::Values(PHONE_MODEL_ORDINARY, PHONE_MODEL_420));

TEST_P(Velo900FldTest, ActivationSwitchesToObexAndTheRootIsUserData) {
    phone.obex().addFile("/outside.txt", "not shown");
    phone.obex().addFile(user("/a.txt"), "hello");
    phone.obex().addFolder(user("/Pictures"));
    int rc = 0;
    std::string l = listing("/", &rc);
    EXPECT_EQ(link->getMode(), PHONE_LINK_OBEX);
    EXPECT_EQ(takeOps(), (Ops{"CONNECT folder-browsing", "DISCONNECT", "CONNECT folder-browsing",
                              "SETPATH 2 User Data", "GET x-obex/folder-listing"}));
    EXPECT_EQ(rc, static_cast<int>(l.size()));
    EXPECT_NE(l.find("<file name=\"a.txt\" size=\"5\"/>"), std::string::npos) << l;
    EXPECT_NE(l.find("<folder name=\"Pictures\"/>"), std::string::npos) << l;
    EXPECT_EQ(l.find("outside.txt"), std::string::npos);
    EXPECT_EQ(phone.obex().currentFolder(), kUserData);
    EXPECT_STREQ(fld->currentDir(), "/");
    EXPECT_TRUE(trace.contains("Velo900Fld[")) << trace.text();
}

TEST_P(Velo900FldTest, BrowseCreateDeletePutAndGetFiles) {
    activate();
    ASSERT_EQ(t->md(t, "/New"), 0);
    EXPECT_TRUE(phone.obex().hasFolder(user("/New")));
    HostFile src("file body");
    ASSERT_EQ(t->putFile(t, "/New/a.txt", src.file(), nullptr), 0);
    EXPECT_EQ(phone.obex().fileContent(user("/New/a.txt")), "file body");
    std::string l = listing("/New");
    EXPECT_NE(l.find("<file name=\"a.txt\" size=\"9\"/>"), std::string::npos) << l;
    HostFile sink;
    ASSERT_EQ(t->getFile(t, "/New/a.txt", sink.file(), nullptr), 0);
    EXPECT_EQ(sink.text(), "file body");
    ASSERT_EQ(t->del(t, "/New/a.txt"), 0);
    EXPECT_FALSE(phone.obex().hasFile(user("/New/a.txt")));
    // The failing delete before the PUT of a new file was ignored.
    // Listing "/New" is listing the folder "New" of the root: the walk
    // climbs to the root and enters it again.
    EXPECT_EQ(takeOps(), (Ops{"SETPATH 0 New", "DELETE a.txt", "PUT a.txt 9", "SETPATH 3", "SETPATH 2 New",
                              "GET x-obex/folder-listing", "GET a.txt", "DELETE a.txt"}));
    EXPECT_EQ(t->del(t, "/New/a.txt"), HK_ERR_NOT_FOUND);
    EXPECT_EQ(t->getFile(t, "/New/a.txt", sink.file(), nullptr), HK_ERR_NOT_FOUND);
}

TEST_P(Velo900FldTest, PutOverAnExistingFileDeletesItAndWritesItAnew) {
    phone.obex().addFile(user("/Docs/a.txt"), "an old and longer text");
    activate();
    HostFile src("new");
    ASSERT_EQ(t->putFile(t, "/Docs/a.txt", src.file(), nullptr), 0);
    EXPECT_EQ(takeOps(), (Ops{"SETPATH 2 Docs", "DELETE a.txt", "PUT a.txt 3"}));
    EXPECT_EQ(phone.obex().fileContent(user("/Docs/a.txt")), "new");
}

TEST_P(Velo900FldTest, PutAbortedBeforeTheStartDeletesTheOldFileAndSendsNoPut) {
    phone.obex().addFile(user("/a.txt"), "old");
    activate();
    Progress prog;
    prog.abortAfter = 0;
    HostFile src("new");
    EXPECT_EQ(t->putFile(t, "/a.txt", src.file(), &prog.table), HK_ERR_ABORTED);
    EXPECT_EQ(takeOps(), (Ops{"DELETE a.txt"}));
    EXPECT_FALSE(phone.obex().hasFile(user("/a.txt")));
}

TEST_P(Velo900FldTest, LongTransfersGoBothWaysAndLaterPacketsCarryNoConnectionId) {
    const std::string content = obex_test::pattern(40000);
    activate();
    HostFile src(content);
    Progress up;
    phone.obex().packets.clear();
    ASSERT_EQ(t->putFile(t, "/big.bin", src.file(), &up.table), 0);
    EXPECT_TRUE(phone.obex().fileContent(user("/big.bin")) == content);
    std::vector<int> chunks(39, 1024);
    chunks.push_back(64);
    EXPECT_EQ(up.chunks, chunks);
    const std::string connId = obex_test::kConnId;
    size_t withId = 0;
    for (const std::string &p : phone.obex().packets)
        if (p.size() >= 8 && p.compare(3, 5, connId) == 0) ++withId;
    EXPECT_EQ(withId, 2u);  // the delete and the PUT's first packet

    phone.obex().packets.clear();
    HostFile sink;
    Progress down;
    ASSERT_EQ(t->getFile(t, "/big.bin", sink.file(), &down.table), 0);
    EXPECT_TRUE(sink.text() == content);
    ASSERT_GT(phone.obex().packets.size(), 2u);
    EXPECT_EQ(phone.obex().packets[0].compare(3, 5, connId), 0);
    for (size_t i = 1; i < phone.obex().packets.size(); ++i)
        EXPECT_EQ(obex_test::toHex(phone.obex().packets[i]), "83 00 03") << i;
}

TEST_P(Velo900FldTest, FilesUnderPhotoTuiAreNotReadOnModelType2) {
    phone.obex().addFile(user("/Photo/TUI/pic.jpg"), "jpeg");
    phone.obex().addFile(user("/Photo/other.jpg"), "fine");
    activate();
    HostFile sink;
    int rc = t->getFile(t, "/Photo/TUI/pic.jpg", sink.file(), nullptr);
    if (GetParam() == PHONE_MODEL_420) {
        EXPECT_EQ(rc, HK_ERR_DEVICE_UNSUPPORTED);
        EXPECT_TRUE(takeOps().empty());
        EXPECT_EQ(sink.text(), "");
    } else {
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(sink.text(), "jpeg");
        EXPECT_EQ(takeOps(), (Ops{"SETPATH 2 Photo", "SETPATH 2 TUI", "GET pic.jpg"}));
    }
    HostFile other;
    ASSERT_EQ(t->getFile(t, "/Photo/other.jpg", other.file(), nullptr), 0);
    EXPECT_EQ(other.text(), "fine");
}

TEST_P(Velo900FldTest, AbortMidTransferLeavesTheLinkUsable) {
    const std::string content = obex_test::pattern(10000);
    phone.obex().addFile(user("/down.bin"), content);
    activate();
    HostFile src(content);
    Progress up;
    up.abortAfter = 2;
    EXPECT_EQ(t->putFile(t, "/up.bin", src.file(), &up.table), HK_ERR_ABORTED);
    EXPECT_EQ(up.chunks, (std::vector<int>{1024, 1024}));
    HostFile sink;
    Progress down;
    down.abortAfter = 3;
    EXPECT_EQ(t->getFile(t, "/down.bin", sink.file(), &down.table), HK_ERR_ABORTED);
    ASSERT_EQ(down.chunks.size(), 3u);
    const size_t got = static_cast<size_t>(down.chunks[0] + down.chunks[1] + down.chunks[2]);
    EXPECT_EQ(sink.text().size(), got);
    EXPECT_TRUE(sink.text() == content.substr(0, got));
    Ops o = takeOps();
    EXPECT_EQ(o, (Ops{"DELETE up.bin", "ABORT", "GET down.bin", "ABORT"}));
    // The same OBEX connection carries on.
    HostFile again;
    ASSERT_EQ(t->getFile(t, "/down.bin", again.file(), nullptr), 0);
    EXPECT_TRUE(again.text() == content);
    HostFile small("ok");
    ASSERT_EQ(t->putFile(t, "/up.bin", small.file(), nullptr), 0);
    EXPECT_EQ(phone.obex().fileContent(user("/up.bin")), "ok");
}

// The phone refuses a later packet of a PUT but keeps the earlier ones:
// the PUT is given up with an ABORT (a refused ABORT renews the session,
// which stands in "User Data" again), so that the next put's delete and
// PUT are not taken for the old PUT's continuation.
TEST_P(Velo900FldTest, APutRefusedPartWayLeavesNoPutOpen) {
    struct Row {
        const char *what;
        bool refuseAbort;
        Ops after;
    } rows[] = {
        {"abort accepted", false, Ops{"DELETE good.bin", "PUT good.bin 12"}},
        {"abort refused", true,
         Ops{"CONNECT folder-browsing", "SETPATH 2 User Data", "DELETE good.bin", "PUT good.bin 12"}},
    };
    phone.obex().maxPacket = 255;
    activate();
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        int packets = 0;
        phone.obex().override = [&packets](const std::string &req, std::string &rsp) {
            if (req[0] != 0x02 || ++packets != 3) return false;
            rsp = obex_test::hex("C3 00 03");
            return true;
        };
        phone.obex().refuseAbort = r.refuseAbort;
        HostFile src(obex_test::pattern(3000));
        EXPECT_EQ(t->putFile(t, "/half.bin", src.file(), nullptr), HK_ERR_OBEX_FAILED);
        phone.obex().override = nullptr;
        phone.obex().refuseAbort = false;
        EXPECT_EQ(takeOps(), (Ops{"DELETE half.bin", "ABORT"}));
        HostFile good("a whole file");
        EXPECT_EQ(t->putFile(t, "/good.bin", good.file(), nullptr), 0);
        EXPECT_EQ(phone.obex().fileContent(user("/good.bin")), "a whole file");
        EXPECT_FALSE(phone.obex().hasFile(user("/half.bin")));
        EXPECT_EQ(takeOps(), r.after);
    }
}

TEST_P(Velo900FldTest, AtCommandRightAfterATransferAndBackToTheFolder) {
    phone.obex().addFile(user("/Docs/a.txt"), "first");
    HostFile sink;
    ASSERT_EQ(t->getFile(t, "/Docs/a.txt", sink.file(), nullptr), 0);
    EXPECT_STREQ(fld->currentDir(), "/Docs");
    takeOps();
    phone.at().clearCommands();

    // The AT service's turn: the folder's OBEX connection is closed, the
    // link goes back to AT commands.
    ASSERT_EQ(at->exec(), 0);
    EXPECT_EQ(takeOps(), (Ops{"DISCONNECT"}));
    EXPECT_EQ(fld->isConnected(), 0);
    EXPECT_EQ(link->getMode(), PHONE_LINK_AT);
    char manu[32];
    EXPECT_EQ(AtInfo_getManu(link->at(), manu, sizeof manu), 7);
    EXPECT_STREQ(manu, "Veloran");

    // The folder's next turn starts at "User Data" again.
    HostFile again;
    ASSERT_EQ(t->getFile(t, "/Docs/a.txt", again.file(), nullptr), 0);
    EXPECT_EQ(again.text(), "first");
    EXPECT_EQ(takeOps(), (Ops{"CONNECT folder-browsing", "DISCONNECT", "CONNECT folder-browsing",
                              "SETPATH 2 User Data", "SETPATH 2 Docs", "GET a.txt"}));
    EXPECT_EQ(link->getMode(), PHONE_LINK_OBEX);
}

TEST_P(Velo900FldTest, ProfileIsFixedWhateverTheModelType) {
    HostFile prof;
    ASSERT_EQ(t->getProf(t, prof.file()), 0);
    EXPECT_EQ(prof.text(),
              "[Base]\r\nOpSupp=dir,putFile,del,getFile,md,installJava\r\nMoveSupp=false\r\nPathSeparator=/\r\n");
    EXPECT_TRUE(takeOps().empty());  // no turn of the link
}

TEST_P(Velo900FldTest, FailedSetPathIntoUserDataFailsTheActivationOnce) {
    phone.obex().addFile("/top.txt", "at the phone's root");
    int setPaths = 0;
    phone.obex().override = [&](const std::string &req, std::string &rsp) {
        if (static_cast<unsigned char>(req[0]) != 0x85 || setPaths++ > 0) return false;
        rsp = obex_test::hex("C4 00 03");
        return true;
    };
    int rc = 0;
    listing("/", &rc);
    EXPECT_EQ(rc, HK_ERR_NOT_FOUND);
    EXPECT_EQ(fld->isConnected(), 1);  // the OBEX connection stays open
    takeOps();
    // The next turn finds the connection open and sends nothing before the
    // listing, which is then that of the folder the phone stands in.
    std::string l = listing("/", &rc);
    EXPECT_EQ(takeOps(), (Ops{"GET x-obex/folder-listing"}));
    EXPECT_NE(l.find("top.txt"), std::string::npos) << l;
}

TEST_P(Velo900FldTest, PhoneWithoutObexFailsEveryOperationWithTheSwitchFailure) {
    phone.setObexMissing(true);
    HostFile sink;
    EXPECT_EQ(t->getFile(t, "/a.txt", sink.file(), nullptr), HK_ERR_NOT_CONNECTED);
    EXPECT_EQ(link->getMode(), PHONE_LINK_SWITCHING);
    EXPECT_TRUE(takeOps().empty());
    EXPECT_EQ(fld->isConnected(), 0);
}

// ---- a session that broke --------------------------------------------------

TEST_P(Velo900FldTest, HostAbortNeverAnsweredRenewsTheSessionInUserData) {
    phone.obex().addFile(user("/d/keep.txt"), "keep");
    phone.obex().addFile(user("/d/big.bin"), obex_test::pattern(6000));
    activate();
    phone.obex().ignoreAbort = true;
    HostFile sink;
    Progress down;
    down.abortAfter = 1;
    EXPECT_EQ(t->getFile(t, "/d/big.bin", sink.file(), &down.table), HK_ERR_TIMEOUT);
    phone.obex().ignoreAbort = false;
    takeOps();
    trace.clear();
    const uint64_t t0 = clock.now();
    int rc = 0;
    std::string l = listing("/d", &rc);
    EXPECT_LE(clock.now() - t0, 3000u);
    EXPECT_GT(rc, 0);
    EXPECT_NE(l.find("<file name=\"keep.txt\" size=\"4\"/>"), std::string::npos) << l;
    EXPECT_EQ(takeOps(), (Ops{"CONNECT folder-browsing", "SETPATH 2 User Data", "SETPATH 2 d", "GET x-obex/folder-listing"}));
    EXPECT_TRUE(trace.contains("Velo900Fld[")) << trace.text();
    EXPECT_TRUE(trace.contains("]: session renewed, new cur-dir=/\n")) << trace.text();
    EXPECT_EQ(link->getMode(), PHONE_LINK_OBEX);
    HostFile src("fresh");
    EXPECT_EQ(t->putFile(t, "/d/new.txt", src.file(), nullptr), 0);
    EXPECT_EQ(phone.obex().fileContent(user("/d/new.txt")), "fresh");
    HostFile back;
    EXPECT_EQ(t->getFile(t, "/d/keep.txt", back.file(), nullptr), 0);
    EXPECT_EQ(back.text(), "keep");
}

TEST_P(Velo900FldTest, LateAnswerIsNotTakenForTheNextGetsNorByTheNextActivation) {
    const char *const files[] = {"a.txt", "b.txt", "c.txt", "d.txt"};
    for (const char *f : files) phone.obex().addFile(user(std::string("/") + f), std::string("bytes of ") + f);
    activate();
    phone.obex().lateAnswers = 1;
    phone.obex().lateAnswerMs = 4000;
    HostFile first;
    EXPECT_EQ(t->getFile(t, "/a.txt", first.file(), nullptr), HK_ERR_TIMEOUT);
    for (int i = 1; i < 4; ++i) {
        HostFile sink;
        EXPECT_EQ(t->getFile(t, (std::string("/") + files[i]).c_str(), sink.file(), nullptr), 0);
        EXPECT_EQ(sink.text(), std::string("bytes of ") + files[i]);
    }
    // Broken again, then an AT service takes the link: the folder's
    // deactivation sends no DISCONNECT into the stray answer.
    phone.obex().lateAnswers = 1;
    HostFile late;
    EXPECT_EQ(t->getFile(t, "/a.txt", late.file(), nullptr), HK_ERR_TIMEOUT);
    takeOps();
    ASSERT_EQ(at->exec(), 0);
    EXPECT_EQ(link->getMode(), PHONE_LINK_AT);
    EXPECT_EQ(takeOps(), Ops{});
    clock.advance(2000);
    HostFile again;
    EXPECT_EQ(t->getFile(t, "/c.txt", again.file(), nullptr), 0);
    EXPECT_EQ(again.text(), "bytes of c.txt");
}

TEST_P(Velo900FldTest, OptionsAndInstallJava) {
    EXPECT_EQ(t->setOpt(t, 7, nullptr, nullptr), HK_ERR_UNKNOWN_OPTION);
    EXPECT_EQ(t->setOpt(t, OBXFLD_OPT_INSTALL_JAVA, const_cast<char *>(" \t "), nullptr), HK_ERR_BAD_ARG);
    takeOps();
    EXPECT_EQ(t->setOpt(t, OBXFLD_OPT_INSTALL_JAVA, const_cast<char *>("game.jad"), nullptr), 0);
    Ops o = takeOps();
    ASSERT_FALSE(o.empty());
    EXPECT_EQ(o.back().rfind("APP-PARAMS 21 0B", 0), 0u) << o.back();
}

}  // namespace
}  // namespace velo900_test
