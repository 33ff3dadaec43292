// The IrMC device-information service against the simulated phone's IrMC
// side: one read of the record, its texts and dates, the link turns.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "hubkit/hk_result.h"
#include "hubkit/itf_mng.h"
#include "lumo_phone.h"
#include "mc_info_3.h"
#include "trace_capture.h"
#include "virtual_clock.h"

namespace {

class McInfo3Test : public ::testing::Test {
protected:
    ~McInfo3Test() override { ItfMng_delete(mng); }

    int gets() {
        const auto &ops = phone.obex().ops;
        return static_cast<int>(std::count(ops.begin(), ops.end(), "GET telecom/devinfo.txt"));
    }
    std::string call(int (McInfo3::*entry)(char *, int), McInfo3 &info) {
        char buf[64] = "#";
        last = (info.*entry)(buf, sizeof buf);
        return last < 0 ? std::string() : std::string(buf);
    }

    qt_test::VirtualClock clock;
    qt_test::TraceCapture trace;
    qt_sim::LumoPhone phone;
    Sock *sock = phone.obexLink().sock();
    ItfMng *mng = ItfMng_new(20);
    int last = 0;
};

TEST_F(McInfo3Test, TwoEntriesReadTheRecordOnce) {
    McInfo3 info(mng, sock, 0);
    EXPECT_EQ(call(&McInfo3::getManu, info), "Veloran");
    EXPECT_EQ(last, 7);
    EXPECT_EQ(call(&McInfo3::getManu, info), "Veloran");
    EXPECT_EQ(call(&McInfo3::getImei, info), phone.at().state().imei);
    EXPECT_EQ(gets(), 1);
    EXPECT_EQ(phone.obex().ops.front(), "CONNECT irmc");
}

TEST_F(McInfo3Test, TextsAndDates) {
    phone.setDevInfo("MANU:Veloran\r\nMOD:LUMO 2\r\nOEM:QT\r\nSN:35\r\nFW-VERSION:F1\r\nSW-VERSION:S2\r\n"
                     "HW-VERSION:H3\r\nFW-DATE:20041015T120000\r\nSW-DATE:20050102\r\n");
    McInfo3 info(mng, sock, 0);
    EXPECT_EQ(call(&McInfo3::getModel1, info), "LUMO 2");
    EXPECT_EQ(call(&McInfo3::getModel2, info), "LUMO 2");
    EXPECT_EQ(call(&McInfo3::getOem, info), "QT");
    EXPECT_EQ(call(&McInfo3::getVersion1, info), "F1");
    EXPECT_EQ(call(&McInfo3::getVersion2, info), "S2");
    EXPECT_EQ(call(&McInfo3::getVersion3, info), "H3");
    EXPECT_EQ(call(&McInfo3::getDate1, info).substr(0, 19), "2004-10-15T12:00:00");
    EXPECT_EQ(call(&McInfo3::getDate2, info).substr(0, 19), "2005-01-02T00:00:00");
    char small[4];
    EXPECT_EQ(info.getManu(small, sizeof small), 3);
    EXPECT_STREQ(small, "Vel");
}

TEST_F(McInfo3Test, AFailedReadIsReturnedAndTheNextEntryReadsAgain) {
    phone.setDevInfo("not a device information object");
    McInfo3 info(mng, sock, 0);
    EXPECT_EQ(call(&McInfo3::getDate1, info), "");
    EXPECT_EQ(last, HK_ERR_MALFORMED);
    phone.refreshDevInfo();
    EXPECT_EQ(call(&McInfo3::getManu, info), "Veloran");
    EXPECT_EQ(gets(), 2);
}

TEST_F(McInfo3Test, EntriesWithoutAnAnswer) {
    McInfo3 info(mng, sock, 0);
    char buf[32];
    int a = 0, b = 0;
    EXPECT_EQ(info.getClock(buf, sizeof buf), HK_ERR_NOT_SUPPORTED);
    EXPECT_EQ(info.setClock("2005-01-01T00:00:00"), HK_ERR_NOT_SUPPORTED);
    EXPECT_EQ(info.getImsi(buf, sizeof buf), HK_ERR_NOT_SUPPORTED);
    EXPECT_EQ(info.getOwnNumber(buf, sizeof buf), HK_ERR_NOT_SUPPORTED);
    EXPECT_EQ(info.getHomeNetwork(buf, sizeof buf), HK_ERR_NOT_SUPPORTED);
    EXPECT_EQ(info.getBattery(&a, &b), HK_ERR_NOT_SUPPORTED);
    EXPECT_EQ(info.getSignal(&a), HK_ERR_NOT_SUPPORTED);
    EXPECT_TRUE(phone.obex().ops.empty());  // no link turn for them
}

TEST_F(McInfo3Test, OwnLinkIsConnectedAndClosedWithTheTurns) {
    McInfo3 info(mng, sock, 0);
    const int other = ItfMng_reg(mng, nullptr, nullptr, nullptr);
    EXPECT_EQ(call(&McInfo3::getManu, info), "Veloran");
    EXPECT_TRUE(phone.obexLink().connected());
    EXPECT_TRUE(info.isConnected());
    ASSERT_EQ(ItfMng_exec(mng, other), 0);
    EXPECT_FALSE(info.isConnected());
    EXPECT_FALSE(phone.obexLink().connected());
    EXPECT_EQ(phone.obex().ops.back(), "DISCONNECT");
}

TEST_F(McInfo3Test, ManagedLinkStaysAsItIs) {
    sock->connect(sock, 0, 0, 0);
    McInfo3 info(mng, sock, 1);
    const int other = ItfMng_reg(mng, nullptr, nullptr, nullptr);
    const int connects = phone.obexLink().connectCount();
    EXPECT_EQ(call(&McInfo3::getManu, info), "Veloran");
    ASSERT_EQ(ItfMng_exec(mng, other), 0);
    EXPECT_TRUE(phone.obexLink().connected());
    EXPECT_EQ(phone.obexLink().connectCount(), connects);
    EXPECT_EQ(phone.obex().ops.back(), "DISCONNECT");
}

TEST_F(McInfo3Test, RefusedIrmcConnectFailsTheTurn) {
    phone.obex().override = [](const std::string &req, std::string &rsp) {
        if (static_cast<unsigned char>(req[0]) != 0x80) return false;
        rsp = std::string("\xC3\x00\x03", 3);  // Forbidden
        return true;
    };
    McInfo3 info(mng, sock, 0);
    EXPECT_EQ(call(&McInfo3::getManu, info), "");
    EXPECT_LT(last, 0);
    EXPECT_TRUE(trace.contains("Trace: mc_info_3, 175\n"));
    EXPECT_FALSE(info.isConnected());
    EXPECT_FALSE(phone.obexLink().connected());
}

}  // namespace
