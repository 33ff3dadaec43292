// Windows services of the connection base.
#include <windows.h>

#include "link_os.h"

namespace {

LinkIrdaSetup irdaSetup(int *major, int *minor) {
    OSVERSIONINFOA info;
    ZeroMemory(&info, sizeof info);
    info.dwOSVersionInfoSize = sizeof info;
    *major = 0;
    *minor = 0;
    if (GetVersionExA(&info)) {
        *major = static_cast<int>(info.dwMajorVersion);
        *minor = static_cast<int>(info.dwMinorVersion);
    }
    return LinkOs_irdaSetupOfWindows(*major);
}

int widcommInstalled() { return LinkOs_widcommInRegistry(LinkOs_hklmKeyExists); }

void messageBox(const char *caption, const char *text) {
    MessageBoxA(nullptr, text, caption, MB_OK | MB_SYSTEMMODAL | MB_ICONINFORMATION);
}

void *loadLibrary(const char *name) { return reinterpret_cast<void *>(LoadLibraryA(name)); }

void *getProc(void *lib, const char *name) {
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(lib), name));
}

void freeLibrary(void *lib) { FreeLibrary(static_cast<HMODULE>(lib)); }

const LinkOs kSystem = {irdaSetup, widcommInstalled, messageBox, loadLibrary, getProc, freeLibrary};

}  // namespace

const LinkOs *LinkOs_system() { return &kSystem; }

int LinkOs_hklmKeyExists(const char *path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return 0;
    }
    RegCloseKey(key);
    return 1;
}
