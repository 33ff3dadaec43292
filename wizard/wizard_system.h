// The system services of the wizard that tests stand in for, gathered in one
// table: the real system's entries are the default, and a test suite puts a
// copy in place with the entries it needs changed (a virtual clock, a
// recording message box, a Windows 98 version answer, a SetupAPI of its
// own, ...). Product code reaches these services only through the table.
#pragma once

#include "actions.h"
#include "os_version.h"
#include "setupapi_table.h"

#include <windows.h>

#include <shlobj.h>

#include <cstddef>
#include <string>
#include <vector>

class CDialog;

// The per-user protection of the saved password. The system's is its data
// protection for the current user without a prompt.
struct PasswordProtection {
    bool (*protect)(const std::string &clear, std::vector<BYTE> *sealed);
    bool (*unprotect)(const std::vector<BYTE> &sealed, std::string *clear);
};

// Where the two paths find the folder that lists the dial-up connections.
// Each returns a list of the shell allocator or null.
struct ConnectionFolderLocators {
    // The Network Connections folder (the special folder CSIDL_CONNECTIONS).
    LPITEMIDLIST (*networkConnections)();
    // The Dial-Up Networking folder, found with the desktop folder.
    LPITEMIDLIST (*dialUpNetworking)(IShellFolder *desktop);
};

// The clock and the window timer of the dial-up control dialog. Tests put a
// virtual clock and a recording timer in their place and deliver the
// timer's ticks themselves.
struct DialupClock {
    DWORD (*tickCount)();
    BOOL (*setTimer)(HWND hwnd, UINT_PTR id, UINT periodMs);
    BOOL (*killTimer)(HWND hwnd, UINT_PTR id);
};

struct WizardSystem {
    // Loads a library that the wizard binds by name at run time (remote
    // access, the language library, the rich edit modules); null when it is
    // missing. The system's is LoadLibraryA.
    HMODULE (*loadModule)(const char *name);
    // Shows a message box: owner, text, caption (null for the system's
    // default) and type; returns the button.
    int (*messageBox)(HWND owner, const char *text, const char *caption, UINT type);
    // Called once in every modal run, when the dialog is shown and its
    // message queue has run empty for the first time; tests drive dialogs
    // this way. The system has none (null).
    void (*modalShown)(CDialog *dlg);
    // Runs the dialog of an action as the application's main window; the
    // system's are the program's own dialogs.
    void (*runAction)(WizardAction action);
    // The restart that the user accepts: Windows' ExitWindowsEx with the
    // shutdown privilege. Under Wine the real one ends every program of the
    // prefix.
    BOOL (*requestRestart)(UINT flags, DWORD reason);
    // The creation worker's pause after the modem search on a port; the
    // system's sleeps.
    void (*workerPause)(DWORD milliseconds);
    // The vertical pixels per inch of a device.
    int (*pixelsPerInch)(HDC dc);
    // The system's version answer; false when it cannot be read.
    bool (*readOsVersion)(OsVersionInfo *out);
    // Allocates the remote-access entry record (freed with free); null when
    // the allocation fails. The system's is malloc.
    void *(*allocRasEntry)(std::size_t size);
    PasswordProtection passwordProtection;
    ConnectionFolderLocators connectionFolders;
    DialupClock dialupClock;
    // Where the Windows 98/ME dial-up counters are read: the key
    // "PerfStats\StatData" under this root. The system's is HKEY_DYN_DATA.
    HKEY dialupCountersRoot;
    // The SetupAPI entries that the modem installer calls.
    SetupApiTable setupApi;
};

// The real system's table.
const WizardSystem &WizardSystem_system();
// The table in use: the system's unless a test put its own in place.
const WizardSystem &WizardSystem_get();
// Puts a copy of the table in place for the whole process; every null entry
// is the system's. nullptr restores the system's table.
void WizardSystem_set(const WizardSystem *sys);
