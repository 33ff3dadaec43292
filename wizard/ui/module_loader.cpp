#include "ui/module_loader.h"

namespace {
HMODULE systemLoader(const char *name) { return LoadLibraryA(name); }
ModuleLoader g_loader = systemLoader;
}  // namespace

void SetModuleLoader(ModuleLoader loader) { g_loader = loader ? loader : systemLoader; }

HMODULE LoadModuleByName(const char *name) { return g_loader(name); }
