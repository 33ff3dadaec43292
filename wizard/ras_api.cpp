#include "ras_api.h"

#include "ui/module_loader.h"

RasApiTable RasApi;

const char kRasApiModule[] = "Rasapi32.dll";

bool BindRasApi(HMODULE module, RasApiTable *t) {
#define AV_BIND(name) t->name = BindExport<decltype(t->name)>(module, #name)
    AV_BIND(RasSetEntryDialParamsA);
    AV_BIND(RasSetEntryPropertiesA);
    AV_BIND(RasValidateEntryNameA);
    AV_BIND(RasEnumDevicesA);
    AV_BIND(RasGetEntryPropertiesA);
    AV_BIND(RasDeleteEntryA);
    AV_BIND(RasDialA);
    AV_BIND(RasGetConnectionStatistics);
    AV_BIND(RasEnumEntriesA);
    AV_BIND(RasEditPhonebookEntryA);
    AV_BIND(RasHangUpA);
    AV_BIND(RasGetErrorStringA);
    AV_BIND(RasEnumConnectionsA);
#undef AV_BIND
    return t->RasSetEntryDialParamsA && t->RasSetEntryPropertiesA && t->RasValidateEntryNameA &&
           t->RasEnumDevicesA && t->RasGetEntryPropertiesA && t->RasDeleteEntryA && t->RasDialA &&
           t->RasEnumEntriesA && t->RasEditPhonebookEntryA && t->RasHangUpA && t->RasGetErrorStringA;
}
