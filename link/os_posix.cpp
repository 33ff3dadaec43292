// POSIX services of the connection base. IrDA links use IrDA sockets (the
// IrDA transport); there is no WIDCOMM stack and no Windows version.
#include <dlfcn.h>

#include <cstdio>

#include "link_os.h"

namespace {

LinkIrdaSetup irdaSetup(int *major, int *minor) {
    *major = 0;
    *minor = 0;
    return LINK_IRDA_SOCKETS;
}

int widcommInstalled() { return 0; }

void messageBox(const char *caption, const char *text) {
    std::fprintf(stderr, "[%s] %s\n", caption, text);
}

void *loadLibrary(const char *name) { return dlopen(name, RTLD_NOW | RTLD_LOCAL); }

void *getProc(void *lib, const char *name) { return dlsym(lib, name); }

void freeLibrary(void *lib) { dlclose(lib); }

const LinkOs kSystem = {irdaSetup, widcommInstalled, messageBox, loadLibrary, getProc, freeLibrary};

}  // namespace

const LinkOs *LinkOs_system() { return &kSystem; }
