// VeloranLumo.plug end to end over a real serial line, on real time: the
// host loads VeloranLumo.base and VeloranLumo.plug by name; the phone's AT
// side is the native phone-simulator program on a pty (under Wine through a
// COM port of the prefix), its OBEX side the simulated family phone behind
// the base library's TinyTP transport. The link goes over to OBEX for the
// folder and back to the serial line for the device information.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fld_listing.h"
#include "kivo/itf_table.h"
#include "lumo_phone.h"
#include "phone_on_com.h"
#include "phone_process.h"
#include "plug_api.h"
#include "plug_start.h"
#include "sim_transports.h"
#include "temp_dir.h"

namespace {

class Velo900OverSerial : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(mods.load("VeloranLumo.plug"), ""); }

    // Starts the phone's AT side and makes COM<port> lead to it; skips the
    // test when the native phone program or the Wine prefix is not at hand.
    void startPhone(int port) {
        qt_host::startPhoneOnComPort(atSide, port, {"--manufacturer", "Veloran", "--model", "LUMO"}, &comPort);
    }
    std::string text(int (*entry)(InfoItfTable *, char *, int), InfoItfTable *t) {
        return qt_test::infoText(entry, t, &last);
    }

    qt_test::TempCwd cwd;
    qt_sim::LumoPhone obexSide;  // only its OBEX link is used
    qt_sim::SimTransports seam{nullptr, nullptr, obexSide.obexLink().sock()};
    qt_test::HostModules mods;
    qt_host::PhoneProcess atSide;
    std::string comPort;
    int last = 0;
};

TEST_F(Velo900OverSerial, FolderAndDeviceInformationWithTheModeSwitchesBothWays) {
    startPhone(33);
    if (IsSkipped() || HasFatalFailure()) return;
    obexSide.obex().addFolder("/User Data");
    obexSide.obex().addFile("/User Data/hello.txt", "hello");

    qt_host::PhoneTexts phoneTexts;
    KivoConn *conn = qt_host::openCableConn(mods.conn, comPort, &phoneTexts);
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(phoneTexts.manu, "Veloran");
    std::string devProf;
    KivoPlugHandle plug = qt_test::startPlug(mods.plug, conn, &devProf);
    ASSERT_NE(plug, nullptr);
    EXPECT_EQ(devProf.rfind("[Lcd]\r\nWidth=128\r\n", 0), 0u);

    void *t = nullptr;
    ASSERT_EQ(mods.plug.getItf(plug, 131, &t), 0);
    auto *info = static_cast<InfoItfTable *>(t);
    ASSERT_EQ(mods.plug.getItf(plug, 141, &t), 0);
    auto *fld = static_cast<FldItfTable *>(t);
    EXPECT_EQ(text(info->getModel1, info), "LUMO");

    int rc = 0;
    std::string listing = qt_test::fldListing(fld, "/", &rc);
    EXPECT_GT(rc, 0);
    EXPECT_NE(listing.find("hello.txt"), std::string::npos) << listing;
    EXPECT_EQ(mods.conn.isIrttpUsed(conn), 1);
    EXPECT_EQ(mods.conn.isConn(conn), 1);
    // Nothing cached yet: the serial number is asked on the serial line,
    // which the link object opens again.
    EXPECT_EQ(text(info->getImei, info), "351234567890123");
    EXPECT_EQ(mods.conn.isIrttpUsed(conn), 0);
    EXPECT_EQ(text(info->getManu, info), "Veloran");
    EXPECT_EQ(mods.conn.isConn(conn), 1);

    EXPECT_EQ(mods.plug.exit(plug), 0);
    mods.plug.destroy(plug);
    EXPECT_EQ(mods.conn.disc(conn), 0);
    mods.conn.destroy(conn);
}

}  // namespace
