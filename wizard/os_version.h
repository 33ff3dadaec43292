// Windows version tests shared by the wizard's modules, and the wizard's
// debug trace hook.
#pragma once

// Windows version code: 0 Windows 95, 1 Windows 98, 2 Windows ME, 3 Windows
// NT 4.0 or older, 4 Windows 2000, 5 Windows XP, 6 Windows Server 2003,
// -1 anything else or when the version cannot be read. Worked out at every
// call.
int GetOsVersionCode();
// True on the Windows (9x) platform with a version above 4.0.
bool IsWin98OrMe();

// The wizard's debug trace hook: takes a failure text and an error code and
// does nothing with them.
void TraceMsg(const char *text, unsigned long error);

// Version information as the system reports it.
struct OsVersionInfo {
    unsigned long platform;  // VER_PLATFORM_WIN32_WINDOWS or _NT
    unsigned long major;
    unsigned long minor;
};

// Replaces the system's version answer (tests run the Windows 98/ME paths
// this way); nullptr restores the system's. Returns false from the reader
// to report that the version cannot be read.
using OsVersionReader = bool (*)(OsVersionInfo *out);
void SetOsVersionReader(OsVersionReader reader);

// The code for one version answer (pure).
int OsVersionCodeOf(const OsVersionInfo &v);
