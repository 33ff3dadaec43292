// Loading of the libraries that the wizard binds by name at run time
// (remote access, the language library, the rich edit modules), through the
// wizard's system table so that tests can stand in a library of their own or
// make one missing.
#pragma once

#include <windows.h>

// Loads a module by name; null when it is missing.
HMODULE LoadModuleByName(const char *name);

// Binds an export of a module as a function pointer of type Fn; null when
// the module or the export is missing.
template <class Fn>
Fn BindExport(HMODULE module, const char *name) {
    if (!module) return nullptr;
    return reinterpret_cast<Fn>(reinterpret_cast<void *>(GetProcAddress(module, name)));
}
