// Library loading with LoadLibrary.
#include <windows.h>

#include "host_loader.h"

namespace qt_host {

bool DynLib::open(const std::string &name) {
    close();
    handle_ = reinterpret_cast<void *>(LoadLibraryA(name.c_str()));
    if (!handle_) {
        error_ = "LoadLibrary failed, error " + std::to_string(GetLastError());
        return false;
    }
    error_.clear();
    return true;
}

void DynLib::close() {
    if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
    handle_ = nullptr;
}

void *DynLib::symbol(const char *name) const {
    return handle_ ? reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(handle_), name))
                   : nullptr;
}

std::string DynLib::programDir() {
    char buf[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
    if (n == 0 || n >= sizeof buf) return ".\\";
    std::string p(buf, n);
    const size_t slash = p.find_last_of("\\/");
    return slash == std::string::npos ? ".\\" : p.substr(0, slash + 1);
}

}  // namespace qt_host
