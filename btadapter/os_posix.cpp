// POSIX services of the Bluetooth adapter library.
#include <dlfcn.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "bv_os.h"

namespace {

void *loadLibrary(const char *name) { return dlopen(name, RTLD_NOW | RTLD_LOCAL); }

void *getProc(void *lib, const char *name) { return dlsym(lib, name); }

void freeLibrary(void *lib) { dlclose(lib); }

unsigned long threadId() { return static_cast<unsigned long>(syscall(SYS_gettid)); }

const BvOs kSystem = {loadLibrary, getProc, freeLibrary, threadId};

}  // namespace

const BvOs *BvOs_system() { return &kSystem; }
