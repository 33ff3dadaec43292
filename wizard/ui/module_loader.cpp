#include "ui/module_loader.h"

#include "wizard_system.h"

HMODULE LoadModuleByName(const char *name) { return WizardSystem_get().loadModule(name); }
