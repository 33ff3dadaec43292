// The plug base inside one process: slots by interface id, the tables'
// tags, the order in which exit destroys the services, the device profile
// of the chosen model, and the entry-point bodies.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hubkit/hk_result.h"
#include "host_file.h"
#include "kivo/kivo_conn.h"
#include "kivo_plug_base.h"
#include "temp_dir.h"
#include "trace_capture.h"

namespace {

std::vector<int> gDestroyed;

template <class Adapter>
struct Counted : Adapter {
    explicit Counted(int id) : id(id) {}
    ~Counted() override { gDestroyed.push_back(id); }
    int id;
};

const char kRowDevProf[] = "[Logo]\r\nWidth=96\r\n";
const PlugProfile kRows[] = {
    {"Veloran", "LUMO", "NoSmsMe", kRowDevProf, ""},
    {"Veloran", "Misc", "", nullptr, ""},
};
const PlugFamily kFamily = {"Veloran(LUMO)", "BaseTestPlug", kRows, 2};

// A family that fills every slot that has an interface kind.
class FullPlug : public KivoPlugBase {
public:
    FullPlug(KivoConn *c) : KivoPlugBase(c, nullptr, kFamily) {}
    int init() override {
        ++inits;
        slots.info = new Counted<AbsInfo>(131);
        slots.smsSm = new Counted<AbsPim>(111);
        slots.smsMe = new Counted<AbsPim>(112);
        slots.smsXpt = new Counted<AbsMsg>(161);
        slots.pbSm = new Counted<AbsPim>(113);
        slots.pbMe = new Counted<AbsPim>(114);
        slots.pbMc = new Counted<AbsPim>(121);
        slots.pim122 = new Counted<AbsPim>(122);
        slots.msg126 = new Counted<AbsMsg>(126);
        slots.msg127 = new Counted<AbsMsg>(127);
        slots.fld = new Counted<AbsFld>(141);
        slots.pim115 = new Counted<AbsPim>(115);
        return initResult;
    }
    const ItfSlots &itfSlots() const { return slots; }
    ItfMng *manager() const { return itfMng; }
    int inits = 0;
    int initResult = 0;
};

class PlugBase : public ::testing::Test {
protected:
    void SetUp() override {
        gDestroyed.clear();
        conn = KivoConn_new();
        ASSERT_NE(conn, nullptr);
    }
    void TearDown() override { KivoConn_delete(conn); }
    void identify(const char *manu, const char *m1, const char *m2) {
        std::snprintf(conn->manu, sizeof conn->manu, "%s", manu);
        std::snprintf(conn->model1, sizeof conn->model1, "%s", m1);
        std::snprintf(conn->model2, sizeof conn->model2, "%s", m2);
    }
    KivoConn *conn = nullptr;
};

TEST_F(PlugBase, ConstructionKeepsTheConnectionAndChoosesTheProfile) {
    identify("veloran", "lumo", "");
    FullPlug plug(conn);
    EXPECT_EQ(plug.tag, 0xB71DF0E9u);
    EXPECT_EQ(plug.manager(), KivoConn_getItfMng(conn));
    EXPECT_STREQ(plug.plugProfile().manu, "Veloran");
    EXPECT_EQ(plug.plugProfile().devProfText, kRowDevProf);
    EXPECT_EQ(plug.hasFeature("nosmsme"), 1);
    EXPECT_EQ(plug.hasFeature("NoInfo"), 0);
    const ItfSlots &s = plug.itfSlots();
    const void *const *w = reinterpret_cast<const void *const *>(&s);
    for (size_t i = 0; i < sizeof s / sizeof(void *); ++i) EXPECT_EQ(w[i], nullptr) << i;
}

TEST_F(PlugBase, TablesByIdWithTheirTags) {
    FullPlug plug(conn);
    for (int id : {0, 100, 111, 131, 141, 161, 171, 181, 200}) {
        void *t = reinterpret_cast<void *>(1);
        EXPECT_EQ(plug.getItf(id, &t), HK_ERR_UNKNOWN_OPTION) << "before init, id " << id;
        EXPECT_EQ(t, nullptr);
    }
    ASSERT_EQ(plug.init(), 0);
    struct Case {
        int id;
        uint32_t tag;
    } cases[] = {{141, 0xDDE274A7u}, {161, 0xB9EB72A6u}, {126, 0xB9EB72A6u}, {127, 0xB9EB72A6u},
                 {111, 0x99EB7BA2u}, {112, 0x99EB7BA2u}, {113, 0x99EB7BA2u}, {114, 0x99EB7BA2u},
                 {115, 0x99EB7BA2u}, {121, 0x99EB7BA2u}, {122, 0x99EB7BA2u}, {131, 0xBD3B7BA6u}};
    for (const Case &c : cases) {
        void *t = nullptr;
        ASSERT_EQ(plug.getItf(c.id, &t), 0) << c.id;
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(ItfTable_tag(t), c.tag) << c.id;
        void *again = nullptr;
        EXPECT_EQ(plug.getItf(c.id, &again), 0);
        EXPECT_EQ(again, t) << "the same table on every call";
    }
    void *t = nullptr;
    ASSERT_EQ(plug.getItf(161, &t), 0);
    EXPECT_EQ(t, plug.itfSlots().smsXpt->toItfTable());
    ASSERT_EQ(plug.getItf(121, &t), 0);
    EXPECT_EQ(t, plug.itfSlots().pbMc->toItfTable());
    for (int id : {171, 181, 0, 100, 116, 200}) {
        void *none = reinterpret_cast<void *>(1);
        EXPECT_EQ(plug.getItf(id, &none), HK_ERR_UNKNOWN_OPTION) << id;
        EXPECT_EQ(none, nullptr);
    }
    EXPECT_EQ(plug.getItf(131, nullptr), HK_ERR_BAD_ARG);
    plug.exit();
}

TEST_F(PlugBase, ExitDestroysTheServicesInItsOrderOnce) {
    FullPlug plug(conn);
    ASSERT_EQ(plug.init(), 0);
    qt_test::TraceCapture trace;
    EXPECT_EQ(plug.exit(), 0);
    EXPECT_EQ(gDestroyed, (std::vector<int>{141, 121, 122, 126, 127, 131, 111, 112, 161, 113, 114, 115}));
    EXPECT_EQ(trace.text(), "KivoPlugBase::exit[49]: enter...\nKivoPlugBase::exit[95]: exit (0)\n");
    for (int id : {111, 121, 131, 141, 161}) {
        void *t = reinterpret_cast<void *>(1);
        EXPECT_EQ(plug.getItf(id, &t), HK_ERR_UNKNOWN_OPTION);
        EXPECT_EQ(t, nullptr);
    }
    EXPECT_EQ(plug.exit(), 0);
    EXPECT_EQ(gDestroyed.size(), 12u);
}

TEST_F(PlugBase, TheDestructorReleasesNoService) {
    {
        FullPlug plug(conn);
        ASSERT_EQ(plug.init(), 0);
        plug.exit();
        gDestroyed.clear();
    }
    EXPECT_TRUE(gDestroyed.empty());
}

TEST_F(PlugBase, DeviceProfileOfABuiltInRow) {
    identify("Veloran", "LUMO", "");
    FullPlug plug(conn);
    qt_test::HostFile f;
    EXPECT_EQ(plug.getDevProf(f.file()), 0);
    EXPECT_EQ(f.text(), kRowDevProf);
    EXPECT_EQ(f.writes(), 1);  // one write of the text without its zero
}

TEST_F(PlugBase, NoDeviceProfileWritesNothingAndTracesLine37) {
    identify("Veloran Mobile", "X9", "");  // the maker's Misc row, no profile
    FullPlug plug(conn);
    qt_test::TraceCapture trace;
    qt_test::HostFile f;
    EXPECT_EQ(plug.getDevProf(f.file()), 0);
    EXPECT_EQ(f.text(), "");
    EXPECT_TRUE(trace.contains("Trace: kivo_plug_base.cpp, 37\n"));
    EXPECT_EQ(plug.getDevProf(nullptr), HK_ERR_BAD_ARG);
}

TEST_F(PlugBase, DeviceProfileFileOfTheProfileFile) {
    qt_test::TempCwd cwd;
    cwd.write("KivoMngPlugs/BaseTestPlug/plug.prof",
              "[PhoneList]\r\nAcme.A1=\r\nAcme.A2=\r\n[Acme.A1]\r\nDevProf=a1.prof\r\n"
              "[Acme.A2]\r\nDevProf=missing.prof\r\n");
    cwd.write("KivoMngPlugs/BaseTestPlug/a1.prof", "[Tone]\r\nPoly=4\r\n");
    identify("Acme", "A1", "");
    {
        FullPlug plug(conn);
        EXPECT_STREQ(plug.plugProfile().devProfPath, "KivoMngPlugs//BaseTestPlug//a1.prof");
        qt_test::HostFile f;
        EXPECT_EQ(plug.getDevProf(f.file()), 0);
        EXPECT_EQ(f.text(), "[Tone]\r\nPoly=4\r\n");
    }
    identify("Acme", "A2", "");
    {
        // A file that cannot be read: its result is ignored.
        FullPlug plug(conn);
        qt_test::HostFile f;
        EXPECT_EQ(plug.getDevProf(f.file()), 0);
        EXPECT_EQ(f.text(), "");
    }
}

TEST_F(PlugBase, EntryBodiesForwardAndGuardNullHandles) {
    int out = 5;
    const char *ver = nullptr;
    EXPECT_EQ(KivoPlugEntry_getVer(&out, &ver), 0);
    EXPECT_EQ(out, 0);
    EXPECT_STREQ(ver, "5.0");

    auto *plug = new FullPlug(conn);
    plug->initResult = HK_ERR_NO_ANSWER;
    KivoPlugHandle h = static_cast<KivoPlug *>(plug);
    EXPECT_EQ(KivoPlugEntry_init(h), HK_ERR_NO_ANSWER);
    EXPECT_EQ(plug->inits, 1);
    void *t = nullptr;
    EXPECT_EQ(KivoPlugEntry_getItf(h, 131, &t), 0);
    EXPECT_EQ(t, plug->itfSlots().info->toItfTable());
    qt_test::HostFile f;
    EXPECT_EQ(KivoPlugEntry_getDevProf(h, f.file()), 0);
    EXPECT_EQ(KivoPlugEntry_exit(h), 0);
    EXPECT_EQ(gDestroyed.size(), 12u);
    KivoPlugEntry_delete(h);
    KivoPlugEntry_delete(nullptr);

    t = reinterpret_cast<void *>(1);
    EXPECT_EQ(KivoPlugEntry_getItf(nullptr, 131, &t), HK_ERR_BAD_ARG);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(KivoPlugEntry_init(nullptr), HK_ERR_BAD_ARG);
    EXPECT_EQ(KivoPlugEntry_exit(nullptr), HK_ERR_BAD_ARG);
    EXPECT_EQ(KivoPlugEntry_getDevProf(nullptr, f.file()), HK_ERR_BAD_ARG);
}

}  // namespace
