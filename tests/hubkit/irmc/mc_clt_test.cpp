// The IrMC client against the simulated phone's IrMC side: the session with
// the IrMC target and the device information, on the virtual clock.
#include <gtest/gtest.h>

#include <string>

#include "hubkit/mc_clt.h"
#include "lumo_phone.h"
#include "virtual_clock.h"

namespace {

class McCltTest : public ::testing::Test {
protected:
    McCltTest() {
        Sock *s = phone.obexLink().sock();
        s->connect(s, 0, 0, 0);
        clt = McClt_new(s, 1011, 1011);
    }
    ~McCltTest() override { McClt_delete(clt); }

    qt_test::VirtualClock clock;
    qt_sim::LumoPhone phone;
    McClt *clt = nullptr;
};

TEST_F(McCltTest, SessionWithTheIrmcTarget) {
    ASSERT_NE(clt, nullptr);
    ASSERT_NE(McClt_getObx(clt), nullptr);
    EXPECT_EQ(McClt_conn(clt), 0);
    EXPECT_EQ(phone.obex().connectedTarget, "irmc");
    EXPECT_EQ(ObxClt_isConn(McClt_getObx(clt)), 1);
    EXPECT_EQ(McClt_disc(clt), 0);
    EXPECT_EQ(ObxClt_isConn(McClt_getObx(clt)), 0);
    EXPECT_EQ(phone.obex().ops, (std::vector<std::string>{"CONNECT irmc", "DISCONNECT"}));
}

TEST_F(McCltTest, DeviceInformation) {
    phone.at().state().imei = "351234567890123";
    phone.refreshDevInfo();
    ASSERT_EQ(McClt_conn(clt), 0);
    McDevInfo rec;
    EXPECT_EQ(McClt_getDevInfo(clt, &rec), 0);
    EXPECT_STREQ(rec.manu, "Veloran");
    EXPECT_STREQ(rec.model, "LUMO");
    EXPECT_STREQ(rec.serial, "351234567890123");
    EXPECT_STREQ(rec.version1, "R1A/01");
    EXPECT_EQ(rec.date1.year, 4);
    EXPECT_EQ(phone.obex().ops.back(), "GET telecom/devinfo.txt");
}

TEST_F(McCltTest, DeviceInformationFailures) {
    ASSERT_EQ(McClt_conn(clt), 0);
    McDevInfo rec;
    phone.setDevInfo("no lines of the key form");
    EXPECT_EQ(McClt_getDevInfo(clt, &rec), -92);
    phone.obexLink().setSilent(true);
    EXPECT_EQ(McClt_getDevInfo(clt, &rec), -12);
    EXPECT_EQ(rec.manu[0], '\0');
}

TEST_F(McCltTest, ConnectToASilentPhoneTimesOut) {
    phone.obexLink().setSilent(true);
    EXPECT_EQ(McClt_conn(clt), -12);
    EXPECT_EQ(McClt_new(nullptr, 1011, 1011), nullptr);
    EXPECT_EQ(McClt_conn(nullptr), -81);
}

}  // namespace
