// The operating-system services of the connection base, behind one table so
// that the protocol code holds no system call and tests can answer for the
// system (a Windows 98 version, a WIDCOMM stack present or not, an adapter
// library that loads or not).
#pragma once

struct LinkOs {
    // The Windows version (major, minor); 0 when it was read, negative when
    // it cannot be read (both then 0).
    int (*getWinVersion)(int *major, int *minor);
    // Nonzero when the key below HKEY_LOCAL_MACHINE opens for query (it is
    // closed again at once).
    int (*hklmKeyExists)(const char *path);
    // A message box without owner window, system-modal, information icon.
    void (*messageBox)(const char *caption, const char *text);
    // Loads a library by name; null when it cannot be loaded.
    void *(*loadLibrary)(const char *name);
    // An entry of a loaded library by name; null when missing.
    void *(*getProc)(void *lib, const char *name);
    void (*freeLibrary)(void *lib);
};

// The table of this system (os_win32.cpp or os_posix.cpp).
const LinkOs *LinkOs_system();
// The table in use: the system's unless a test installed its own.
const LinkOs *LinkOs_get();
// Installs a table for the whole process (null: the system's again).
void LinkOs_set(const LinkOs *os);
