// Loading of the host's libraries the way the phone-manager host does it:
// by file name with the system's loader, entry points bound by their
// undecorated names. Used by the test host of the connection base and of
// the phone plug-ins.
#pragma once

#include <string>

namespace qt_host {

class DynLib {
public:
    DynLib() = default;
    ~DynLib() { close(); }
    DynLib(const DynLib &) = delete;
    DynLib &operator=(const DynLib &) = delete;

    // Loads the library by name or path (LoadLibraryA / dlopen). False with
    // error() telling why.
    bool open(const std::string &name);
    void close();
    bool isOpen() const { return handle_ != nullptr; }
    // The entry point of that name (GetProcAddress / dlsym), or null.
    void *symbol(const char *name) const;
    const std::string &error() const { return error_; }

    // The folder of the running program (where the host's libraries lie),
    // with a trailing separator.
    static std::string programDir();

private:
    void *handle_ = nullptr;
    std::string error_;
};

// Binds an entry point into a function pointer of its type; false when the
// library has no entry of that name (the name is added to missing).
template <typename Fn>
bool bindEntry(const DynLib &lib, const char *name, Fn *out, std::string *missing) {
    void *p = lib.symbol(name);
    *out = reinterpret_cast<Fn>(p);
    if (!p && missing) {
        if (!missing->empty()) *missing += ' ';
        *missing += name;
    }
    return p != nullptr;
}

}  // namespace qt_host
