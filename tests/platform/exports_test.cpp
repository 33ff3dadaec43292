// Windows build: the base library is a 32-bit DLL of its own whose entry
// points are exported by their plain names, as a host that binds them with
// GetProcAddress expects.
#include <gtest/gtest.h>
#include <windows.h>

TEST(WindowsBuild, ProgramIs32Bit) { EXPECT_EQ(sizeof(void *), 4u); }

TEST(WindowsBuild, HubkitExportsUndecoratedNames) {
    HMODULE lib = LoadLibraryA("Hubkit.dll");
    ASSERT_NE(lib, nullptr);
    for (const char *name : {"DaxVos_delay", "DaxVos_now", "DaxVos_setClock", "Stdout_printf", "Stdout_dump"}) {
        EXPECT_NE(GetProcAddress(lib, name), nullptr) << name;
    }
    using NowFn = unsigned long long (*)(void);
    auto now = reinterpret_cast<NowFn>(reinterpret_cast<void *>(GetProcAddress(lib, "DaxVos_now")));
    ASSERT_NE(now, nullptr);
    unsigned long long a = now();
    Sleep(30);
    EXPECT_GE(now() - a, 20u);
    FreeLibrary(lib);
}

TEST(WindowsBuild, NoToolchainRuntimeDllIsNeeded) {
    // A fully static build never loads the compiler's runtime DLLs.
    EXPECT_EQ(GetModuleHandleA("libstdc++-6.dll"), nullptr);
    EXPECT_EQ(GetModuleHandleA("libgcc_s_dw2-1.dll"), nullptr);
    EXPECT_EQ(GetModuleHandleA("libwinpthread-1.dll"), nullptr);
}
