// POSIX services of the connection base. There is no Windows registry and
// no WIDCOMM stack here; the system answers as a Windows of the NT family
// (version 5.1), so IrDA links use the IrDA transport.
#include <dlfcn.h>

#include <cstdio>

#include "link_os.h"

namespace {

int winVersion(int *major, int *minor) {
    *major = 5;
    *minor = 1;
    return 0;
}

int hklmKeyExists(const char *) { return 0; }

void messageBox(const char *caption, const char *text) {
    std::fprintf(stderr, "[%s] %s\n", caption, text);
}

void *loadLibrary(const char *name) { return dlopen(name, RTLD_NOW | RTLD_LOCAL); }

void *getProc(void *lib, const char *name) { return dlsym(lib, name); }

void freeLibrary(void *lib) { dlclose(lib); }

const LinkOs kSystem = {winVersion, hklmKeyExists, messageBox, loadLibrary, getProc, freeLibrary};

}  // namespace

const LinkOs *LinkOs_system() { return &kSystem; }
