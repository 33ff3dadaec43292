// Loading of the libraries that the wizard binds by name at run time
// (remote access, the language library, the rich edit modules). Tests
// replace the loader to stand in a library of their own or to make one
// missing.
#pragma once

#include <windows.h>

using ModuleLoader = HMODULE (*)(const char *name);

// Installs a loader; nullptr restores the system's LoadLibraryA.
void SetModuleLoader(ModuleLoader loader);
// Loads a module through the installed loader; null when it is missing.
HMODULE LoadModuleByName(const char *name);

// Binds an export of a module as a function pointer of type Fn; null when
// the module or the export is missing.
template <class Fn>
Fn BindExport(HMODULE module, const char *name) {
    if (!module) return nullptr;
    return reinterpret_cast<Fn>(reinterpret_cast<void *>(GetProcAddress(module, name)));
}
