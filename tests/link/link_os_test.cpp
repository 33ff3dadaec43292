// The operating-system table of this system (no test doubles), and the
// rules that answer its questions from Windows facts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link_os.h"

namespace {

TEST(LinkOsSystem, IrdaSetupAndStack) {
    const LinkOs *os = LinkOs_system();
    int major = -1, minor = -1;
#ifdef _WIN32
    const LinkIrdaSetup setup = os->irdaSetup(&major, &minor);
    EXPECT_GE(major, 4);
    EXPECT_EQ(setup, LinkOs_irdaSetupOfWindows(major));
    EXPECT_NE(LinkOs_hklmKeyExists("Software"), 0);
    EXPECT_EQ(LinkOs_hklmKeyExists("Software\\Quintel\\NoSuchKey\\{00000000}"), 0);
#else
    // IrDA keeps its own transport; there is no Windows version to name.
    EXPECT_EQ(os->irdaSetup(&major, &minor), LINK_IRDA_SOCKETS);
    EXPECT_EQ(major, 0);
    EXPECT_EQ(minor, 0);
#endif
    EXPECT_EQ(os->widcommInstalled(), 0);
}

TEST(LinkOsRules, IrdaSetupOfAWindowsVersion) {
    const struct {
        int major;
        LinkIrdaSetup setup;
    } cases[] = {{0, LINK_IRDA_COM4}, {4, LINK_IRDA_COM4}, {5, LINK_IRDA_SOCKETS}, {6, LINK_IRDA_SOCKETS}};
    for (const auto &c : cases) EXPECT_EQ(LinkOs_irdaSetupOfWindows(c.major), c.setup) << c.major;
}

std::vector<std::string> g_asked;
std::string g_present;

int keyExists(const char *path) {
    g_asked.push_back(path);
    return g_present == path ? 1 : 0;
}

TEST(LinkOsRules, WidcommStackIsItsDeviceClassInEitherTree) {
    const std::string services =
        "System\\CurrentControlSet\\Services\\Class\\{95C7A0A0-3094-11D7-A202-00508B9D7D5A}";
    const std::string control =
        "System\\CurrentControlSet\\Control\\Class\\{95C7A0A0-3094-11D7-A202-00508B9D7D5A}";
    const struct {
        std::string present;
        int installed;
        std::vector<std::string> asked;
    } cases[] = {{"", 0, {services, control}},
                 {services, 1, {services}},
                 {control, 1, {services, control}},
                 {"System\\CurrentControlSet\\Services\\Class", 0, {services, control}}};
    for (const auto &c : cases) {
        g_asked.clear();
        g_present = c.present;
        EXPECT_EQ(LinkOs_widcommInRegistry(keyExists), c.installed) << c.present;
        EXPECT_EQ(g_asked, c.asked) << c.present;
    }
}

TEST(LinkOsSystem, LibraryLoading) {
    const LinkOs *os = LinkOs_system();
    EXPECT_EQ(os->loadLibrary("NoSuchQuintelLibrary.dll"), nullptr);
#ifdef _WIN32
    void *lib = os->loadLibrary("Hubkit.dll");
#else
    void *lib = os->loadLibrary("Hubkit.so");
#endif
    ASSERT_NE(lib, nullptr);
    EXPECT_NE(os->getProc(lib, "StrUtil_stricmp"), nullptr);
    EXPECT_EQ(os->getProc(lib, "WidBt_new"), nullptr);
    os->freeLibrary(lib);
}

TEST(LinkOsSystem, TestTableReplacesTheSystem) {
    EXPECT_EQ(LinkOs_get(), LinkOs_system());
    LinkOs mine = *LinkOs_system();
    LinkOs_set(&mine);
    EXPECT_EQ(LinkOs_get(), &mine);
    LinkOs_set(nullptr);
    EXPECT_EQ(LinkOs_get(), LinkOs_system());
}

}  // namespace
