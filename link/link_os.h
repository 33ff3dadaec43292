// The operating-system services of the connection base, behind one table so
// that the protocol code holds no system call and tests can answer for the
// system (an IrDA set-up through COM4, a WIDCOMM stack present or not, an
// adapter library that loads or not). The table asks in the link's terms;
// the rules that turn Windows facts into these answers are the pure
// functions below, shared by the Windows table and the tests.
#pragma once

// How this system sets up infrared links.
enum LinkIrdaSetup {
    // IrDA sockets: an IrDA link opens the IrDA transport.
    LINK_IRDA_SOCKETS = 0,
    // The IrDA virtual serial port of Windows 98 and older: an IrDA link is
    // a serial link on COM4 at 19200 baud, and a link opened on COM4 waits
    // for the infrared port.
    LINK_IRDA_COM4 = 1
};

struct LinkOs {
    // The IrDA set-up of this system. The system version that the
    // connection trace names is stored through major and minor (both 0
    // when the system has none or it cannot be read).
    LinkIrdaSetup (*irdaSetup)(int *major, int *minor);
    // Nonzero when the WIDCOMM Bluetooth stack is installed.
    int (*widcommInstalled)(void);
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

// The IrDA set-up of a Windows version: COM4 before version 5 (also for
// the version 0 of a system whose version cannot be read), else sockets.
LinkIrdaSetup LinkOs_irdaSetupOfWindows(int major);
// Whether the WIDCOMM stack is installed, from the registry: its device
// class below HKEY_LOCAL_MACHINE, asked in the services tree, then in the
// control tree. keyExists answers whether a key opens.
int LinkOs_widcommInRegistry(int (*keyExists)(const char *path));

#ifdef _WIN32
// Nonzero when the key below HKEY_LOCAL_MACHINE opens for query (it is
// closed again at once).
int LinkOs_hklmKeyExists(const char *path);
#endif
