// End to end over a real serial line, on real time: the host loads
// VeloranLumo.base and TestPlug.plug by name and reaches the phone (the
// native phone-simulator program on a pty; under Wine through a COM port of
// the prefix) through the connection and the plug-in's device-information
// table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "phone_on_com.h"
#include "plug_api.h"
#include "plug_start.h"
#include "temp_dir.h"

namespace {

class PlugOverSerial : public ::testing::Test {
protected:
    void SetUp() override {
        std::string err = mods.load();
        ASSERT_EQ(err, "");
    }

    // Starts the phone and makes COM<port> lead to it; skips the test when
    // the native phone program or the Wine prefix is not at hand.
    void startPhone(int port, const std::vector<std::string> &args) {
        qt_host::startPhoneOnComPort(phone, port, args, &comPort);
    }

    std::string call(int (*entry)(InfoItfTable *, char *, int), InfoItfTable *t) {
        char buf[64];
        std::memset(buf, '#', sizeof buf);
        last = entry(t, buf, sizeof buf);
        return last < 0 ? std::string() : std::string(buf);
    }

    qt_test::TempCwd cwd;
    qt_test::HostModules mods;
    qt_host::PhoneProcess phone;
    std::string comPort;
    int last = 0;
};

TEST_F(PlugOverSerial, DeviceInformationThroughTheTable) {
    startPhone(31, {"--manufacturer", "Quintel", "--model", "QT-100"});
    if (IsSkipped() || HasFatalFailure()) return;
    qt_host::PhoneTexts phoneTexts;
    KivoConn *conn = qt_host::openCableConn(mods.conn, comPort, &phoneTexts);
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(phoneTexts.manu, "Quintel");

    std::string devProf;
    KivoPlugHandle plug = qt_test::startPlug(mods.plug, conn, &devProf);
    ASSERT_NE(plug, nullptr);
    EXPECT_EQ(devProf.rfind("[Lcd]\r\n", 0), 0u);

    void *table = nullptr;
    ASSERT_EQ(mods.plug.getItf(plug, 131, &table), 0);
    ASSERT_EQ(ItfTable_tag(table), 0xBD3B7BA6u);
    auto *info = static_cast<InfoItfTable *>(table);
    EXPECT_EQ(call(info->getManu, info), "Quintel");
    EXPECT_EQ(call(info->getModel1, info), "QT-100");
    EXPECT_EQ(call(info->getImei, info), "351234567890123");
    EXPECT_EQ(call(info->getHomeNetwork, info), "26201");
    EXPECT_EQ(last, 5);
    std::string clock = call(info->getClock, info);
    EXPECT_EQ(clock.size(), 25u) << clock;  // yyyy-mm-ddThh:mm:ss+hh:mm
    EXPECT_EQ(info->setClock(info, clock.c_str()), 0);
    int level = -1, status = -1, percent = -2;
    EXPECT_EQ(info->getBattery(info, &level, &status), 0);
    EXPECT_GE(level, 0);
    EXPECT_EQ(info->getSignal(info, &percent), 0);
    EXPECT_GE(percent, 0);
    EXPECT_EQ(mods.conn.isConn(conn), 1);
    EXPECT_EQ(call(info->getVersion1, info), "R1A/01");

    EXPECT_EQ(mods.plug.exit(plug), 0);
    mods.plug.destroy(plug);
    EXPECT_EQ(mods.conn.disc(conn), 0);
    mods.conn.destroy(conn);
}

}  // namespace
