// The connection base under the Windows version that the test prefix sets
// for this program (tests/wine/versions.reg): the system's own table answers
// the IrDA set-up, so an IrDA link of Windows 98 really becomes the serial
// link on COM4 and one of Windows 2000 or XP the IrDA transport.
#include "link_fixture.h"

#ifndef QT_WINDOWS_MAJOR
#error "QT_WINDOWS_MAJOR and QT_WINDOWS_MINOR name the version the prefix sets"
#endif

namespace link_test {
namespace {

class SystemVersionTest : public LinkTest {
protected:
    SystemVersionTest() {
        os.table.irdaSetup = LinkOs_system()->irdaSetup;
        LinkOs_set(&os.table);
    }
};

TEST_F(SystemVersionTest, TheSystemReportsThePrefixsVersion) {
    int major = -1, minor = -1;
    const LinkIrdaSetup setup = LinkOs_system()->irdaSetup(&major, &minor);
    EXPECT_EQ(major, QT_WINDOWS_MAJOR);
    EXPECT_EQ(minor, QT_WINDOWS_MINOR);
    EXPECT_EQ(setup, QT_WINDOWS_MAJOR < 5 ? LINK_IRDA_COM4 : LINK_IRDA_SOCKETS);
}

TEST_F(SystemVersionTest, AnIrdaLinkTakesTheSystemsWay) {
    ASSERT_EQ(connect("IrDA", "none", "none"), 0);
    EXPECT_STREQ(KivoConn_getCommType(conn), "IrDA");
    const std::string version =
        "OS ver: " + std::to_string(QT_WINDOWS_MAJOR) + ", " + std::to_string(QT_WINDOWS_MINOR) + "\n";
    EXPECT_TRUE(trace.contains(version)) << trace.text();
    if (QT_WINDOWS_MAJOR < 5) {
        EXPECT_TRUE(transports.irda().empty());
        ASSERT_EQ(transports.serial().size(), 1u);
        EXPECT_EQ(transports.serial()[0], std::make_pair(4, 19200));
        EXPECT_TRUE(trace.contains("COM4 in Win98, IrDA yet, sleep 2000ms\n"));
    } else {
        EXPECT_TRUE(transports.serial().empty());
        ASSERT_EQ(transports.irda().size(), 1u);
        EXPECT_FALSE(trace.contains("COM4 in Win98"));
    }
}

}  // namespace
}  // namespace link_test
