// Plug-in profile files read with the Windows INI-profile functions.
#include <windows.h>

#include "profile.h"

int Profile_getString(const char *section, const char *key, const char *def, char *buf, int size,
                      const char *path) {
    if (!buf || size <= 0) return 0;
    return static_cast<int>(GetPrivateProfileStringA(section, key, def, buf, static_cast<DWORD>(size), path));
}

int Profile_getSection(const char *section, char *buf, int size, const char *path) {
    if (!buf || size <= 0) return 0;
    return static_cast<int>(GetPrivateProfileSectionA(section, buf, static_cast<DWORD>(size), path));
}
