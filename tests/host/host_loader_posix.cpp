// Library loading with dlopen.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include "host_loader.h"

namespace qt_host {

bool DynLib::open(const std::string &name) {
    close();
    // A name without a folder is looked for beside the program, as the
    // host keeps its libraries there.
    const std::string path = name.find('/') == std::string::npos ? programDir() + name : name;
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char *e = dlerror();
        error_ = e ? e : "dlopen failed";
        return false;
    }
    error_.clear();
    return true;
}

void DynLib::close() {
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
}

void *DynLib::symbol(const char *name) const {
    return handle_ ? dlsym(handle_, name) : nullptr;
}

std::string DynLib::programDir() {
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "./";
    std::string p(buf, static_cast<size_t>(n));
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? "./" : p.substr(0, slash + 1);
}

}  // namespace qt_host
