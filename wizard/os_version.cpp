#include "os_version.h"

#include "wizard_system.h"

#include <windows.h>

bool ReadSystemOsVersion(OsVersionInfo *out) {
    OSVERSIONINFOA vi;
    ZeroMemory(&vi, sizeof vi);
    vi.dwOSVersionInfoSize = sizeof vi;
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
    if (!GetVersionExA(&vi)) return false;
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    out->platform = vi.dwPlatformId;
    out->major = vi.dwMajorVersion;
    out->minor = vi.dwMinorVersion;
    return true;
}

int OsVersionCodeOf(const OsVersionInfo &v) {
    if (v.platform == VER_PLATFORM_WIN32_WINDOWS) {
        if (v.major == 4 && v.minor == 0) return 0;
        if (v.major == 4 && v.minor == 10) return 1;
        if (v.major == 4 && v.minor == 90) return 2;
        return -1;
    }
    if (v.platform == VER_PLATFORM_WIN32_NT) {
        if (v.major <= 4) return 3;
        if (v.major == 5 && v.minor == 0) return 4;
        if (v.major == 5 && v.minor == 1) return 5;
        if (v.major == 5 && v.minor == 2) return 6;
    }
    return -1;
}

int GetOsVersionCode() {
    OsVersionInfo v{};
    if (!WizardSystem_get().readOsVersion(&v)) return -1;
    return OsVersionCodeOf(v);
}

bool IsWin98OrMe() {
    OsVersionInfo v{};
    if (!WizardSystem_get().readOsVersion(&v)) return false;
    if (v.platform != VER_PLATFORM_WIN32_WINDOWS) return false;
    return v.major > 4 || (v.major == 4 && v.minor > 0);
}

void TraceMsg(const char *, unsigned long) {}
