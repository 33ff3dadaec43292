// The operating-system table of this system (no test doubles).
#include <gtest/gtest.h>

#include "link_os.h"

namespace {

TEST(LinkOsSystem, VersionAndRegistry) {
    const LinkOs *os = LinkOs_system();
    int major = -1, minor = -1;
    EXPECT_EQ(os->getWinVersion(&major, &minor), 0);
#ifdef _WIN32
    EXPECT_GE(major, 4);
    EXPECT_NE(os->hklmKeyExists("Software"), 0);
#else
    // Answers as the NT family, so IrDA keeps its own transport.
    EXPECT_EQ(major, 5);
    EXPECT_EQ(minor, 1);
    EXPECT_EQ(os->hklmKeyExists("Software"), 0);
#endif
    EXPECT_EQ(os->hklmKeyExists("Software\\Quintel\\NoSuchKey\\{00000000}"), 0);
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
