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

// The system's version answer (the system's entry of the wizard's table,
// through which tests run the Windows 98/ME paths); false when the version
// cannot be read.
bool ReadSystemOsVersion(OsVersionInfo *out);

// The code for one version answer (pure).
int OsVersionCodeOf(const OsVersionInfo &v);
