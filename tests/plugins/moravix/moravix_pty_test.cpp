// End to end over a real serial line, on real time: the host loads
// Other.base and Moravix.plug by name and, for a phone of each of the six
// built-in models (the native phone-simulator program with its sample
// content on a pty; under Wine through a COM port of the prefix), runs the
// whole session through the host tables, a new message arriving while the
// SIM store is listed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "moravix_session.h"
#include "phone_on_com.h"
#include "phone_process.h"
#include "plug_api.h"
#include "temp_dir.h"

namespace {

using namespace moravix_test;

class MoravixOverSerial : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { ASSERT_EQ(mods.load(kPlugFile, kBaseFile), ""); }

    qt_test::TempCwd cwd;
    qt_test::HostModules mods;
    qt_host::PhoneProcess phone;
};

TEST_P(MoravixOverSerial, AWholeSession) {
    const Model &m = kModels[GetParam()];
    // A port per model: under Wine the cases share the prefix's COM ports.
    const int port = 41 + GetParam();
    std::string comPort;
    qt_host::startPhoneOnComPort(phone, port,
                                 {"--manufacturer", m.manu, "--model", m.model, "--stores", "--arrive-during-listing"},
                                 &comPort);
    if (IsSkipped() || HasFatalFailure()) return;
    qt_host::PhoneTexts phoneTexts;
    KivoConn *conn = qt_host::openCableConn(mods.conn, comPort, &phoneTexts);
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(phoneTexts.manu, m.manu);
    EXPECT_EQ(phoneTexts.model1, m.model);
    runSession(mods.plug, conn, m);
    EXPECT_EQ(mods.conn.disc(conn), 0);
    mods.conn.destroy(conn);
}

INSTANTIATE_TEST_SUITE_P(Rows, MoravixOverSerial, ::testing::Range(0, 6));

}  // namespace
