// End to end over a real serial line on real time: the phone simulator
// served on a pty by phonesim_pty, reached through the serial transport
// (natively a tty path; under Wine a COM port symlinked in the prefix's
// dosdevices folder to the pty).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hubkit/at_te.h"
#include "hubkit/dax232.h"
#include "hubkit/dax_vos.h"

#include "phone_process.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

void talkToPhone(int port) {
    Dax232 *d = Dax232_new(port, 115200, 2048, 2048);
    ASSERT_NE(nullptr, d);
    Sock *s = Dax232_toSock(d);
    // The port appears when the server has made its link (at most 10 s).
    int r = -1;
    for (int i = 0; i < 100 && (r = s->connect(s, 0, 0, 0)) != 0; ++i) DaxVos_delay(100);
    ASSERT_EQ(0, r);
    int on = 1;
    s->setsockopt(s, 0xFFFF, 1, &on, 4);  // received data in the trace
    AtTe *at = AtTe_new(s);
    EXPECT_EQ(0, AtTe_testLink(at, 2000, 3));
    char buf[128];
    EXPECT_EQ(7, AtTe_getAnyWordExt(at, "+CGMI", 1, "+CGMI:", "+CME", buf, sizeof buf, 0));
    EXPECT_STREQ("Quintel", buf);
    EXPECT_EQ(15, AtTe_getAnyWordExt(at, "+CGSN", 1, "+CGSN:", "+CME", buf, sizeof buf, 0));
    EXPECT_EQ(0, AtTe_setEcho(at, 0));
    EXPECT_EQ(14, AtTe_getAnyTrim(at, "I", nullptr, nullptr, buf, sizeof buf, 0));
    EXPECT_STREQ("Quintel QT-100", buf);
    int err = 0;
    EXPECT_EQ(-9, AtTe_setAny(at, "+CSCS=\"NONE\"", "+CME", &err));
    EXPECT_EQ(4, err);
    // A real-time wait on a silent line ends at its time-out.
    Dax232_setRxTimeout(d, 300);
    AtTe_setRxTimeout(at, 300);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(-12, AtTe_recvFrmLineExt(at, nullptr, buf, sizeof buf, nullptr));
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - t0)
                  .count();
    EXPECT_GE(ms, 250);
    EXPECT_LT(ms, 3000);
    AtTe_delete(at);
    s->disconnect(s, 0, 0);
    s->destroy(s);
}

}  // namespace

// The server is the test host's phone program: natively served on a pty
// whose link the transport's port map names, under Wine on COM37 through
// the prefix's dosdevices folder.
TEST(SerialPty, PhoneOverARealSerialLine) {
    ASSERT_FALSE(DaxVos_isVirtualClock());
    const int port = 37;
    qt_host::PhoneProcess server;
#ifdef _WIN32
    const std::string program = qt_host::PhoneProcess::findProgram();
#else
    const std::string program = QT_PHONESIM_PTY;
#endif
    // The server is part of the build (tools/test builds it for the Windows
    // suite): without it the case fails rather than pass unrun.
#ifdef _WIN32
    ASSERT_FALSE(program.empty())
#else
    ASSERT_EQ(0, access(program.c_str(), X_OK))
#endif
        << "no native phonesim_pty at " << program
        << " (build the native preset, or set QUINTEL_NATIVE_BIN to a native build's bin folder)";
#ifdef _WIN32
    // A Windows without Wine has no pty to serve the phone on.
    const char *prefix = std::getenv("WINEPREFIX");
    if (!prefix || !*prefix) GTEST_SKIP() << "no pty: not under Wine (WINEPREFIX unset)";
    ASSERT_TRUE(server.startOnComPort(port, {}, nullptr)) << server.error();
#else
    const std::string link = "/tmp/qt-at-pty-" + std::to_string(getpid());
    ASSERT_TRUE(server.start(program, link, {"--exit-after", "60"})) << server.error();
    ASSERT_EQ(0, Dax232_mapPort(port, link.c_str()));
#endif
    talkToPhone(port);
#ifndef _WIN32
    Dax232_mapPort(port, nullptr);
#endif
}
