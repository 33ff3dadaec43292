// Moravix.plug as the phone-manager host uses it, on the virtual clock:
// Other.base and Moravix.plug loaded by name, the connection made to the
// phone simulator through the base library's transport seam, and every
// service reached through the host tables. The phones of the six built-in
// models, the storage probes and the services they decide on, the settings
// of the stores' terminals, and a host that calls the entry points out of
// order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_file.h"
#include "hubkit/dax_sock.h"
#include "hubkit/hk_result.h"
#include "moravix_session.h"
#include "phone_sim.h"
#include "plug_api.h"
#include "sample_phone.h"
#include "temp_dir.h"
#include "trace_capture.h"
#include "virtual_clock.h"

namespace {

using namespace moravix_test;

Sock *simFactory(void *ctx, int kind, int, int) {
    return kind == DAX_KIND_SERIAL ? static_cast<qt_sim::PhoneSim *>(ctx)->sock() : nullptr;
}

const int kAllIds[] = {111, 112, 113, 114, 115, 121, 122, 126, 127, 131, 141, 161, 171, 181};

class MoravixHost : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(mods.load(kPlugFile, kBaseFile), "");
        DaxSock_setFactory(&simFactory, &sim);
    }
    void TearDown() override {
        if (plug) {
            mods.plug.exit(plug);
            mods.plug.destroy(plug);
        }
        if (conn) {
            mods.conn.disc(conn);
            mods.conn.destroy(conn);
        }
        DaxSock_setFactory(nullptr, nullptr);
    }

    void connect(const char *manu = "Tolvek", const char *model = "TK40") {
        sim.state().manufacturer = manu;
        sim.state().model = model;
        conn = mods.conn.create();
        ASSERT_NE(conn, nullptr);
        char m[80] = "", m1[256] = "", m2[256] = "";
        ASSERT_EQ(mods.conn.conn(conn, "Cable", "COM1", "115200", m, sizeof m, m1, sizeof m1, m2, sizeof m2, nullptr),
                  0);
    }
    void disconnect() {
        EXPECT_EQ(mods.conn.disc(conn), 0);
        mods.conn.destroy(conn);
        conn = nullptr;
    }
    // KivoPlug_new and KivoPlug_init; the result of init.
    int newPlug() {
        plug = mods.plug.create(conn, nullptr);
        EXPECT_NE(plug, nullptr);
        return plug ? mods.plug.init(plug) : -1;
    }
    // The ids that hand out a table.
    std::vector<int> offered() {
        std::vector<int> ids;
        for (int id : kAllIds) {
            void *t = reinterpret_cast<void *>(1);
            const int rc = mods.plug.getItf(plug, id, &t);
            if (rc == 0 && t) ids.push_back(id);
            else EXPECT_TRUE(rc == HK_ERR_UNKNOWN_OPTION && !t) << id << " " << rc;
        }
        return ids;
    }
    int count(const std::string &prefix) const {
        int n = 0;
        for (const std::string &c : sim.commands()) n += c.compare(0, prefix.size(), prefix) == 0;
        return n;
    }
    // The phone refuses one storage of a selection command ("+CPBS=" or
    // "+CPMS=") with this answer.
    void refuseStorage(const std::string &key, const std::string &mem, qt_sim::Reply answer) {
        sim.setInterceptor([key, mem, answer](qt_sim::PhoneSim &, const qt_sim::AtCommand &c, qt_sim::Reply &r) {
            if (c.key() != key || c.argList().empty() || c.argList()[0] != mem) return false;
            r = answer;
            return true;
        });
    }
    // The phone stops answering at the first command of this key.
    void silentAt(const std::string &key) {
        sim.setHandler(key, [](qt_sim::PhoneSim &p, const qt_sim::AtCommand &) {
            p.setSilent(true);
            return qt_sim::Reply::none();
        });
    }

    qt_test::TempCwd cwd;  // the plug-in profile folder is relative to it
    qt_test::VirtualClock clock;
    qt_sim::PhoneSim sim;
    qt_sim::SamplePhone phone{sim};
    qt_test::HostModules mods;
    KivoConn *conn = nullptr;
    KivoPlugHandle plug = nullptr;
};

TEST_F(MoravixHost, VersionAndProfilesNeedNoObject) {
    int out = 7;
    const char *text = nullptr;
    EXPECT_EQ(mods.plug.getVer(&out, &text), 0);
    EXPECT_EQ(out, 0);
    EXPECT_STREQ(text, "5.0");

    cwd.write("KivoMngPlugs/Moravix/plug.prof", "[PhoneList]\r\nAcme.A1=\r\n");
    qt_test::HostFile prof;
    out = 7;
    EXPECT_EQ(mods.plug.getProf(&out, prof.file()), 0);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(prof.text(),
              "[Base]\r\nClassName=Other\r\n\r\n[PhoneList]\r\nTolvek.TK40=\r\nTolvek.TK48=\r\nVarnel.VR3120=\r\n"
              "PXQ7R2D915B08N4.GSM Mobile Station=\r\nPXQ7R2D915B08N4.Mobile=\r\nPXQ7R2D.Mobile=\r\nAcme.A1\r\n");

    // The connection base beside the plug-in: the same interface (all 21
    // entries bound by load), its profile naming the family.
    EXPECT_EQ(mods.conn.getProf(&out, &text), 0);
    EXPECT_STREQ(text,
                 "[Base]\r\nClassName=MultType\r\nCommTypes=IrDA\r\n\r\n[MultType]\r\nOther=\r\n[Cable]\r\nPort=any\r\n"
                 "Baud=any\r\n\r\n[IrDA]\r\nPort=none\r\nBaud=none\r\n\r\n[Bluetooth(Serial Port)]\r\nPort=any\r\n"
                 "Baud=none\r\n");
    EXPECT_EQ(mods.conn.getVer(&out, &text), 0);
    EXPECT_STREQ(text, "5.0");
}

class SixModels : public MoravixHost, public ::testing::WithParamInterface<Model> {};

TEST_P(SixModels, AWholeSessionThroughTheTables) {
    const Model &m = GetParam();
    phone.arriveDuringListing();
    ASSERT_NO_FATAL_FAILURE(connect(m.manu, m.model));
    ASSERT_NO_FATAL_FAILURE(runSession(mods.plug, conn, m));
    EXPECT_EQ(phone.arrivedIndex(), std::atoi(kArrivalIndex));
    // The stores were listed by reading index after index.
    EXPECT_EQ(count("AT+CMGL"), 0);
    EXPECT_GT(count("AT+CMGR="), 0);
    ASSERT_EQ(phone.sms.sentPdus.size(), 1u);
    EXPECT_FALSE(phone.sms.has("ME", 1));
    EXPECT_EQ(phone.pb.storage("SM").entries.size(), 3u);
    disconnect();
}

INSTANTIATE_TEST_SUITE_P(Rows, SixModels, ::testing::ValuesIn(kModels));

TEST_F(MoravixHost, TheProbesAndTheServicesTheyDecide) {
    ASSERT_NO_FATAL_FAILURE(connect());
    qt_test::TraceCapture trace;
    sim.clearCommands();
    EXPECT_EQ(newPlug(), 0);
    EXPECT_EQ(sim.commands(), (std::vector<std::string>{"AT+CPBS=\"SM\"", "AT+CPBS=\"ME\"", "AT+CPMS=\"SM\",\"SM\"",
                                                        "AT+CPMS=\"ME\",\"ME\""}));
    EXPECT_EQ(offered(), (std::vector<int>{111, 112, 113, 114, 131, 161}));
    EXPECT_TRUE(trace.contains("OthPlugBase::init[21]: enter...\nOthPlugBase::init[57]: exit (0)\n"));
    // The tables stay the same while the services live.
    void *a = nullptr, *b = nullptr;
    EXPECT_EQ(mods.plug.getItf(plug, 161, &a), 0);
    EXPECT_EQ(mods.plug.getItf(plug, 161, &b), 0);
    EXPECT_EQ(a, b);
}

struct Refusal {
    const char *key;
    const char *mem;
    bool cms;
    std::vector<int> ids;
};

class Refusals : public MoravixHost, public ::testing::WithParamInterface<Refusal> {};

TEST_P(Refusals, ARefusedStorageHasNoService) {
    const Refusal &r = GetParam();
    ASSERT_NO_FATAL_FAILURE(connect());
    refuseStorage(r.key, r.mem, r.cms ? qt_sim::Reply().cms(302) : qt_sim::Reply().cme(3));
    EXPECT_EQ(newPlug(), 0);
    EXPECT_EQ(offered(), r.ids);
}

INSTANTIATE_TEST_SUITE_P(
    Storages, Refusals,
    ::testing::Values(Refusal{"+CPBS=", "ME", false, {111, 112, 113, 131, 161}},
                      Refusal{"+CPBS=", "SM", false, {111, 112, 114, 131, 161}},
                      Refusal{"+CPMS=", "ME", true, {111, 113, 114, 131, 161}},
                      Refusal{"+CPMS=", "SM", true, {112, 113, 114, 131, 161}}));

struct Switches {
    const char *feature;
    std::vector<int> ids;
    int cpbs;  // +CPBS selections sent by the probe
    int cpms;
};

class FeatureSwitches : public MoravixHost, public ::testing::WithParamInterface<Switches> {};

// A model of the plug-in profile file with its feature switches.
TEST_P(FeatureSwitches, SwitchedOffServicesAndSkippedProbes) {
    const Switches &s = GetParam();
    cwd.write("KivoMngPlugs/Moravix/plug.prof",
              std::string("[PhoneList]\r\nAcme.A1=\r\n\r\n[Acme.A1]\r\nfeature=") + s.feature + "\r\n");
    ASSERT_NO_FATAL_FAILURE(connect("Acme", "A1"));
    sim.clearCommands();
    EXPECT_EQ(newPlug(), 0);
    EXPECT_EQ(offered(), s.ids);
    EXPECT_EQ(count("AT+CPBS="), s.cpbs);
    EXPECT_EQ(count("AT+CPMS="), s.cpms);
}

INSTANTIATE_TEST_SUITE_P(
    ProfileFile, FeatureSwitches,
    ::testing::Values(Switches{"NoPbSm,NoPbMe", {111, 112, 131, 161}, 0, 2},
                      Switches{"NoPbSm", {111, 112, 114, 131, 161}, 2, 2},
                      Switches{"nopbme", {111, 112, 113, 131, 161}, 2, 2},
                      Switches{"NoSmsSm,NoSmsMe", {113, 114, 131, 161}, 2, 0},
                      Switches{"NoSmsMe", {111, 113, 114, 131, 161}, 2, 2},
                      Switches{"NoInfo,NoSmsXpt", {111, 112, 113, 114}, 2, 2},
                      // a blank after the comma: only the first switch
                      Switches{"NoSmsXpt, NoInfo", {111, 112, 113, 114, 131}, 2, 2},
                      Switches{"NoInfo,NoPbSm,NoPbMe,NoSmsSm,NoSmsMe,NoSmsXpt", {}, 0, 0}));

struct Fault {
    const char *key;
    const char *trace;
};

class ProbeFaults : public MoravixHost, public ::testing::WithParamInterface<Fault> {};

TEST_P(ProbeFaults, ALinkFaultEndsInitWithoutServices) {
    ASSERT_NO_FATAL_FAILURE(connect());
    silentAt(GetParam().key);
    qt_test::TraceCapture trace;
    EXPECT_EQ(newPlug(), HK_ERR_TIMEOUT);
    EXPECT_TRUE(trace.contains(GetParam().trace)) << trace.text();
    EXPECT_FALSE(trace.contains("OthPlugBase::init[57]"));
    EXPECT_TRUE(offered().empty());
}

INSTANTIATE_TEST_SUITE_P(Probes, ProbeFaults,
                         ::testing::Values(Fault{"+CPBS=", "OthPlugBase::init[28]: exit (-12)\n"},
                                           Fault{"+CPMS=", "OthPlugBase::init[36]: exit (-12)\n"}));

TEST_F(MoravixHost, TheSimPhonebookWritesAsciiEntriesInGsm) {
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_EQ(newPlug(), 0);
    auto *sm = itf<PimItfTable>(mods.plug, plug, 113);
    auto *me = itf<PimItfTable>(mods.plug, plug, 114);
    ASSERT_TRUE(sm && me);
    qt_test::HostFile a(vcard("Eva", "+4917055")), b(vcard("Eva", "+4917055"));
    sim.clearCommands();
    EXPECT_EQ(sm->writeById(sm, 9, a.file()), 0);
    std::vector<std::string> c = sim.commands();
    ASSERT_GE(c.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(c.end() - 3, c.end()),
              (std::vector<std::string>{"AT+CSCS=\"GSM\"", "AT+CPBW=9,\"+4917055\",145,\"Eva\"", "AT+CSCS=\"UCS2\""}));
    sim.clearCommands();
    EXPECT_EQ(me->writeById(me, 9, b.file()), 0);
    EXPECT_EQ(count("AT+CSCS=\"GSM\""), 0);
    EXPECT_EQ(phone.pb.storage("ME").entries[9].name, "Eva");
}

TEST_F(MoravixHost, ExitRemovesTheReceptionHandlers) {
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_EQ(newPlug(), 0);
    auto *xpt = itf<MsgItfTable>(mods.plug, plug, 161);
    ASSERT_NE(xpt, nullptr);
    Listener listener;
    xpt->setListener(xpt, &listener.table);
    int on = 1;
    ASSERT_EQ(xpt->setOpt(xpt, 51, &on, nullptr), 0);
    sim.queueUnsolicited("+CMTI: \"SM\",4");
    EXPECT_EQ(mods.conn.isConn(conn), 1);  // the link check reads the line
    EXPECT_EQ(listener.indications, std::vector<std::string>{"SM,4,Deliver"});
    EXPECT_EQ(mods.plug.exit(plug), 0);
    sim.queueUnsolicited("+CMTI: \"SM\",5");
    EXPECT_EQ(mods.conn.isConn(conn), 1);
    EXPECT_EQ(listener.indications.size(), 1u);
}

TEST_F(MoravixHost, EntryPointsOutOfOrderAndNullHandles) {
    // No plug object.
    void *t = reinterpret_cast<void *>(1);
    qt_test::HostFile f;
    EXPECT_EQ(mods.plug.create(nullptr, nullptr), nullptr);
    EXPECT_EQ(mods.plug.init(nullptr), HK_ERR_BAD_ARG);
    EXPECT_EQ(mods.plug.getDevProf(nullptr, f.file()), HK_ERR_BAD_ARG);
    EXPECT_EQ(mods.plug.getItf(nullptr, 131, &t), HK_ERR_BAD_ARG);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(mods.plug.exit(nullptr), HK_ERR_BAD_ARG);
    mods.plug.destroy(nullptr);

    // A plug object on a connection that is not connected has no terminal.
    conn = mods.conn.create();
    ASSERT_NE(conn, nullptr);
    plug = mods.plug.create(conn, nullptr);
    ASSERT_NE(plug, nullptr);
    EXPECT_EQ(mods.plug.init(plug), HK_ERR_BAD_ARG);
    EXPECT_TRUE(offered().empty());
    mods.plug.destroy(plug);
    plug = nullptr;
    mods.conn.destroy(conn);
    conn = nullptr;

    ASSERT_NO_FATAL_FAILURE(connect());
    plug = mods.plug.create(conn, nullptr);
    ASSERT_NE(plug, nullptr);
    // getItf before init, and with no place for the table.
    EXPECT_TRUE(offered().empty());
    EXPECT_EQ(mods.plug.getItf(plug, 131, nullptr), HK_ERR_BAD_ARG);
    EXPECT_EQ(mods.plug.getDevProf(plug, nullptr), HK_ERR_BAD_ARG);
    // exit before init empties nothing and answers 0.
    EXPECT_EQ(mods.plug.exit(plug), 0);
    ASSERT_EQ(mods.plug.init(plug), 0);
    void *first = nullptr;
    ASSERT_EQ(mods.plug.getItf(plug, 113, &first), 0);
    // A second init keeps the services: the table the host holds stays,
    // and the phone hears nothing.
    sim.clearCommands();
    EXPECT_EQ(mods.plug.init(plug), 0);
    EXPECT_TRUE(sim.commands().empty());
    void *again = nullptr;
    EXPECT_EQ(mods.plug.getItf(plug, 113, &again), 0);
    EXPECT_EQ(again, first);
    EXPECT_EQ(offered(), (std::vector<int>{111, 112, 113, 114, 131, 161}));
    // Exit twice: the second deletes nothing.
    qt_test::TraceCapture trace;
    EXPECT_EQ(mods.plug.exit(plug), 0);
    EXPECT_TRUE(offered().empty());
    trace.clear();
    EXPECT_EQ(mods.plug.exit(plug), 0);
    EXPECT_EQ(trace.text(), "KivoPlugBase::exit[49]: enter...\nKivoPlugBase::exit[95]: exit (0)\n");
    // After exit the connection's link check runs no deactivate of a
    // deleted service.
    EXPECT_EQ(mods.conn.isConn(conn), 1);
    mods.plug.destroy(plug);
    plug = nullptr;
    disconnect();
}

}  // namespace
