// The test plug-in as the phone-manager host uses it: the connection base
// VeloranLumo.base and the plug-in TestPlug.plug loaded by name, every entry
// point bound by name, the connection made to the phone simulator (the base
// library's transport seam hands the serial transport the simulator's Sock),
// and the device information reached only through the table pointers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hubkit/hk_result.h"
#include "host_file.h"
#include "kivo/itf_table.h"
#include "kivo/kivo_conn.h"
#include "kivo/kivo_plug.h"
#include "phone_sim.h"
#include "sim_transports.h"
#include "plug_api.h"
#include "temp_dir.h"
#include "trace_capture.h"
#include "virtual_clock.h"

namespace {

class PlugHost : public ::testing::Test {
protected:
    void SetUp() override {
        std::string err = mods.load();
        ASSERT_EQ(err, "");
    }

    // KivoConn_new and KivoConn_conn on the simulator, as the host does.
    void connect() {
        conn = conns.create();
        ASSERT_NE(conn, nullptr);
        char manu[80] = "Quintel", m1[256] = "QT", m2[256] = "";
        ASSERT_EQ(conns.conn(conn, "Cable", "COM1", "115200", manu, sizeof manu, m1, sizeof m1, m2, sizeof m2,
                                nullptr),
                  0);
    }
    void disconnect() {
        EXPECT_EQ(conns.disc(conn), 0);
        conns.destroy(conn);
        conn = nullptr;
    }

    std::string call(int (*entry)(InfoItfTable *, char *, int), InfoItfTable *t) {
        char buf[64];
        std::memset(buf, '#', sizeof buf);
        last = entry(t, buf, sizeof buf);
        return last < 0 ? std::string() : std::string(buf);
    }

    qt_test::TempCwd cwd;  // the plug-in's profile folder is relative to it
    qt_test::VirtualClock clock;
    qt_sim::PhoneSim sim;
    qt_sim::SimTransports transports{sim.sock()};  // the serial link is the simulator
    qt_test::HostModules mods;
    qt_host::ConnApi &conns = mods.conn;
    qt_test::PlugApi &host = mods.plug;
    KivoConn *conn = nullptr;
    int last = 0;
};

TEST_F(PlugHost, VersionAndProfileNeedNoPlugObject) {
    int out = 7;
    const char *ver = nullptr;
    EXPECT_EQ(host.getVer(&out, &ver), 0);
    EXPECT_EQ(out, 0);
    ASSERT_NE(ver, nullptr);
    EXPECT_STREQ(ver, "5.0");

    cwd.write("KivoMngPlugs/TestPlug/plug.prof", "[PhoneList]\r\nAcme.A1=\r\nQuintel.QT-100=\r\n");
    qt_test::HostFile prof;
    out = 7;
    EXPECT_EQ(host.getProf(&out, prof.file()), 0);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(prof.text(),
              "[Base]\r\nClassName=TestFamily\r\n\r\n[PhoneList]\r\nQuintel.QT-100=\r\nQuintel.Misc=\r\n"
              "Acme.A1\r\nQuintel.QT-100\r\n");

    host.destroy(nullptr);  // does nothing
    EXPECT_EQ(host.create(nullptr, nullptr), nullptr);
}

TEST_F(PlugHost, AWholeSessionThroughTheTables) {
    ASSERT_NO_FATAL_FAILURE(connect());
    KivoPlugHandle plug = host.create(conn, nullptr);
    ASSERT_NE(plug, nullptr);
    EXPECT_EQ(host.init(plug), 0);

    qt_test::HostFile dev;
    EXPECT_EQ(host.getDevProf(plug, dev.file()), 0);
    EXPECT_EQ(dev.text(), "[Lcd]\r\nWidth=128\r\nHeight=160\r\n\r\n[Tone]\r\nPoly=16\r\n");

    void *table = reinterpret_cast<void *>(1);
    ASSERT_EQ(host.getItf(plug, 131, &table), 0);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(ItfTable_tag(table), 0xBD3B7BA6u);
    void *again = nullptr;
    EXPECT_EQ(host.getItf(plug, 131, &again), 0);
    EXPECT_EQ(again, table);

    auto *info = static_cast<InfoItfTable *>(table);
    EXPECT_EQ(call(info->getManu, info), "Quintel");
    EXPECT_EQ(last, 7);
    EXPECT_EQ(call(info->getModel1, info), "QT-100");
    EXPECT_EQ(call(info->getModel2, info), "QT-100");
    EXPECT_EQ(call(info->getVersion1, info), "R1A/01");
    EXPECT_EQ(call(info->getImei, info), "351234567890123");
    EXPECT_EQ(call(info->getImsi, info), "262011234567890");
    EXPECT_EQ(call(info->getHomeNetwork, info), "26201");
    EXPECT_EQ(last, 5);
    EXPECT_EQ(call(info->getOwnNumber, info), "+491701234567");
    sim.state().clock = "05/08/30,10:11:53+08";
    EXPECT_EQ(call(info->getClock, info), "2005-08-30T10:11:53+02:00");
    EXPECT_EQ(call(info->getOem, info), "");
    EXPECT_EQ(last, HK_ERR_NOT_SUPPORTED);
    sim.clearCommands();
    EXPECT_EQ(info->setClock(info, "2005-08-30T10:11:53-01:00"), 0);
    EXPECT_EQ(info->setClock(info, "not a date"), HK_ERR_BAD_ARG);
    EXPECT_EQ(sim.commands(), (std::vector<std::string>{"AT+CCLK=\"05/08/30,10:11:53-04\""}));
    int level = -1, status = -1, percent = -2;
    EXPECT_EQ(info->getBattery(info, &level, &status), 0);
    EXPECT_EQ(level, 80);
    EXPECT_EQ(status, 0);
    sim.state().rssi = 15;
    EXPECT_EQ(info->getSignal(info, &percent), 0);
    EXPECT_EQ(percent, 48);

    // Refusals by the phone come back as the terminal's codes.
    sim.setReply("+CIMI", qt_sim::Reply().cme(10));
    EXPECT_EQ(call(info->getHomeNetwork, info), "");
    EXPECT_EQ(last, HK_ERR_REFUSED);

    // The connection's link check takes the link turn; the service gets it
    // back at its next call.
    EXPECT_EQ(conns.isConn(conn), 1);
    EXPECT_EQ(call(info->getManu, info), "Quintel");

    // Ids without a service.
    for (int id : {0, 100, 200, 111, 112, 115, 121, 122, 126, 127, 141, 161, 171, 181, -1}) {
        void *none = reinterpret_cast<void *>(1);
        EXPECT_EQ(host.getItf(plug, id, &none), HK_ERR_UNKNOWN_OPTION) << id;
        EXPECT_EQ(none, nullptr) << id;
    }

    qt_test::TraceCapture trace;
    EXPECT_EQ(host.exit(plug), 0);
    EXPECT_EQ(trace.text().find("KivoPlugBase::exit[49]: enter...\n"), 0u);
    EXPECT_TRUE(trace.contains("KivoPlugBase::exit[95]: exit (0)\n"));
    void *gone = reinterpret_cast<void *>(1);
    EXPECT_EQ(host.getItf(plug, 131, &gone), HK_ERR_UNKNOWN_OPTION);
    EXPECT_EQ(gone, nullptr);

    // A second exit deletes nothing and traces both lines.
    trace.clear();
    EXPECT_EQ(host.exit(plug), 0);
    EXPECT_EQ(trace.text(), "KivoPlugBase::exit[49]: enter...\nKivoPlugBase::exit[95]: exit (0)\n");

    host.destroy(plug);
    disconnect();
}

TEST_F(PlugHost, ExitDestroysTheServiceAndItsRegistration) {
    ASSERT_NO_FATAL_FAILURE(connect());
    KivoPlugHandle plug = host.create(conn, nullptr);
    ASSERT_NE(plug, nullptr);
    ASSERT_EQ(host.init(plug), 0);
    void *table = nullptr;
    ASSERT_EQ(host.getItf(plug, 131, &table), 0);
    // The plug object is tagged while it lives.
    uint32_t tag;
    std::memcpy(&tag, static_cast<char *>(plug) + sizeof(void *), 4);
    EXPECT_EQ(tag, 0xB71DF0E9u);
    auto *info = static_cast<InfoItfTable *>(table);
    EXPECT_EQ(call(info->getManu, info), "Quintel");
    EXPECT_EQ(host.exit(plug), 0);
    // With the service unregistered, the link check runs no deactivate of
    // a deleted object.
    EXPECT_EQ(conns.isConn(conn), 1);
    host.destroy(plug);
    disconnect();
}

TEST_F(PlugHost, AMakersDefaultRowSwitchesTheServiceOff) {
    sim.state().model = "QT-200";  // only the maker's Misc row fits: NoInfo
    sim.state().ati = "QT-200";
    ASSERT_NO_FATAL_FAILURE(connect());
    KivoPlugHandle plug = host.create(conn, nullptr);
    ASSERT_NE(plug, nullptr);
    EXPECT_EQ(host.init(plug), 0);
    void *table = reinterpret_cast<void *>(1);
    EXPECT_EQ(host.getItf(plug, 131, &table), HK_ERR_UNKNOWN_OPTION);
    EXPECT_EQ(table, nullptr);
    // A row without a device profile writes nothing and still answers 0.
    qt_test::TraceCapture trace;
    qt_test::HostFile dev;
    EXPECT_EQ(host.getDevProf(plug, dev.file()), 0);
    EXPECT_EQ(dev.text(), "");
    EXPECT_TRUE(trace.contains("Trace: kivo_plug_base.cpp, 37\n"));
    EXPECT_EQ(host.exit(plug), 0);
    host.destroy(plug);
    disconnect();
}

TEST_F(PlugHost, AModelFromTheProfileFileWithItsDeviceProfileFile) {
    cwd.write("KivoMngPlugs/TestPlug/plug.prof",
              "[PhoneList]\r\nAcme.A1=AcmeA1\r\n\r\n[AcmeA1]\r\nDevProf=a1.prof\r\nfeature=NoSmsMe\r\n");
    cwd.write("KivoMngPlugs/TestPlug/a1.prof", "[Lcd]\r\nWidth=96\r\n");
    sim.state().manufacturer = "Acme";
    sim.state().model = "A1";
    ASSERT_NO_FATAL_FAILURE(connect());
    KivoPlugHandle plug = host.create(conn, nullptr);
    ASSERT_NE(plug, nullptr);
    EXPECT_EQ(host.init(plug), 0);
    qt_test::HostFile dev;
    EXPECT_EQ(host.getDevProf(plug, dev.file()), 0);
    EXPECT_EQ(dev.text(), "[Lcd]\r\nWidth=96\r\n");
    void *table = nullptr;
    ASSERT_EQ(host.getItf(plug, 131, &table), 0);  // NoSmsMe leaves the information on
    auto *info = static_cast<InfoItfTable *>(table);
    EXPECT_EQ(call(info->getManu, info), "Acme");
    EXPECT_EQ(host.exit(plug), 0);
    host.destroy(plug);
    disconnect();
}

}  // namespace
