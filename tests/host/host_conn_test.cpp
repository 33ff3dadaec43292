// The test host: loads VeloranLumo.base by name, binds its entry points by
// name as the phone-manager host does, and drives a phone on a real serial
// line (a pty served by the native phone simulator; under Wine a COM port
// of the prefix). Real time: connecting takes the base's own pauses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "hubkit/hk_result.h"
#include "conn_api.h"
#include "host_loader.h"
#include "phone_on_com.h"

namespace {

using qt_host::ConnApi;
using qt_host::DynLib;
using qt_host::PhoneProcess;

class HostConn : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(lib.open(qt_host::kConnBaseFile)) << lib.error();
        std::string missing;
        ASSERT_TRUE(api.bind(lib, &missing)) << "missing: " << missing;
    }

    // Starts the phone and makes COM<port> lead to it; skips the test when
    // the native phone program or the Wine prefix is not at hand.
    void startPhone(int port, const std::vector<std::string> &args) {
        qt_host::startPhoneOnComPort(phone, port, args, &comPort);
    }

    int connect(KivoConn *c) {
        std::strcpy(manu, "Veloran");
        std::strcpy(model1, "Lumo");
        std::strcpy(model2, "");
        return api.conn(c, "Cable", comPort.c_str(), "115200", manu, sizeof manu, model1,
                        sizeof model1, model2, sizeof model2, nullptr);
    }

    DynLib lib;
    ConnApi api;
    PhoneProcess phone;
    std::string comPort;
    char manu[80];
    char model1[256];
    char model2[256];
};

TEST_F(HostConn, BindsTheEntryPointsByName) {
    int out = -1;
    const char *text = nullptr;
    EXPECT_EQ(api.getVer(&out, &text), 0);
    EXPECT_EQ(out, 0);
    EXPECT_STREQ(text, "5.0");
    EXPECT_EQ(api.getProf(&out, &text), 0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text).rfind("[Base]\r\nClassName=MultType\r\nCommTypes=IrDA\r\n", 0), 0u);
    KivoConn *c = api.create();
    ASSERT_NE(c, nullptr);
    EXPECT_NE(api.getItfMng(c), nullptr);
    EXPECT_EQ(api.getAt(c), nullptr);
    EXPECT_EQ(api.alived(c), 1);
    api.markDead(c);
    EXPECT_EQ(api.alived(c), 0);
    EXPECT_EQ(api.isIrttpUsed(c), 0);
    api.destroy(c);
}

TEST_F(HostConn, ConnectsIdentifiesChecksAndDisconnects) {
    startPhone(21, {"--manufacturer", "MOTOROLA", "--model", "QT-200"});
    if (IsSkipped() || HasFatalFailure()) return;
    KivoConn *c = api.create();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(connect(c), 0);
    EXPECT_STREQ(manu, "Motorola");
    EXPECT_STREQ(model1, "QT-200");
    EXPECT_STREQ(model2, "QT-200");
    EXPECT_STREQ(api.getManu(c), "Motorola");
    EXPECT_STREQ(api.getUiManu(c), "Veloran");
    EXPECT_STREQ(api.getUiModel1(c), "Lumo");
    EXPECT_STREQ(api.getCommType(c), "Cable");
    EXPECT_NE(api.getAt(c), nullptr);
    EXPECT_EQ(api.isConn(c), 1);
    EXPECT_EQ(api.alived(c), 1);
    EXPECT_EQ(api.disc(c), 0);
    EXPECT_EQ(api.getAt(c), nullptr);

    // The phone goes away: the next connect fails with the transport's
    // code (the port cannot be opened) and leaves the host's texts alone.
    phone.stop();
    const int r = connect(c);
    EXPECT_EQ(r, HK_ERR_LINK_CLOSED);
    EXPECT_STREQ(manu, "Veloran");
    EXPECT_STREQ(model1, "Lumo");
    EXPECT_EQ(api.getAt(c), nullptr);
    api.destroy(c);
}

TEST_F(HostConn, LinkCheckFindsAVanishedPhone) {
    startPhone(22, {"--model", "QT-300"});
    if (IsSkipped() || HasFatalFailure()) return;
    KivoConn *c = api.create();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(connect(c), 0);
    EXPECT_STREQ(model1, "QT-300");
    phone.stop();
    EXPECT_EQ(api.isConn(c), 0);
    EXPECT_EQ(api.alived(c), 0);
    EXPECT_EQ(api.disc(c), 0);
    api.destroy(c);
}

}  // namespace
