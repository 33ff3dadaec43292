// The process-wide table of the remote-access entry points, bound by name
// from "Rasapi32.dll" at start-up and only read afterwards.
#pragma once

#include <windows.h>

#include <ras.h>

struct RasApiTable {
    decltype(&::RasSetEntryDialParamsA) RasSetEntryDialParamsA;
    decltype(&::RasSetEntryPropertiesA) RasSetEntryPropertiesA;
    decltype(&::RasValidateEntryNameA) RasValidateEntryNameA;
    decltype(&::RasEnumDevicesA) RasEnumDevicesA;
    decltype(&::RasGetEntryPropertiesA) RasGetEntryPropertiesA;
    decltype(&::RasDeleteEntryA) RasDeleteEntryA;
    decltype(&::RasDialA) RasDialA;
    decltype(&::RasGetConnectionStatistics) RasGetConnectionStatistics;  // optional
    decltype(&::RasEnumEntriesA) RasEnumEntriesA;
    decltype(&::RasEditPhonebookEntryA) RasEditPhonebookEntryA;
    decltype(&::RasHangUpA) RasHangUpA;
    decltype(&::RasGetErrorStringA) RasGetErrorStringA;
    decltype(&::RasEnumConnectionsA) RasEnumConnectionsA;  // optional
};

extern RasApiTable RasApi;

extern const char kRasApiModule[];  // "Rasapi32.dll"

// Binds the thirteen entries of a module into a table, in table order; an
// entry the module does not export is null. True when the eleven required
// entries are all there.
bool BindRasApi(HMODULE module, RasApiTable *table);
