// The operating-system services of the Bluetooth adapter library, behind one
// table: the device chooser library is loaded by name, and traces name the
// calling thread. Tests may install a table of their own.
#pragma once

struct BvOs {
    // Loads a library by name; null when it cannot be loaded.
    void *(*loadLibrary)(const char *name);
    // An entry of a loaded library by name; null when missing.
    void *(*getProc)(void *lib, const char *name);
    void (*freeLibrary)(void *lib);
    // The calling thread's id.
    unsigned long (*threadId)();
};

// The table of this system (os_win32.cpp or os_posix.cpp).
const BvOs *BvOs_system();
// The table in use: the system's unless one was installed.
const BvOs *BvOs_get();
// Installs a table for the whole process (null: the system's again).
void BvOs_set(const BvOs *os);
