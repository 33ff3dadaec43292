// Windows services of the Bluetooth adapter library.
#include <windows.h>

#include "bv_os.h"

namespace {

void *loadLibrary(const char *name) { return reinterpret_cast<void *>(LoadLibraryA(name)); }

void *getProc(void *lib, const char *name) {
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(lib), name));
}

void freeLibrary(void *lib) { FreeLibrary(static_cast<HMODULE>(lib)); }

unsigned long threadId() { return static_cast<unsigned long>(GetCurrentThreadId()); }

const BvOs kSystem = {loadLibrary, getProc, freeLibrary, threadId};

}  // namespace

const BvOs *BvOs_system() { return &kSystem; }
