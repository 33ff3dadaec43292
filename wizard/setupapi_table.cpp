#include "setupapi_table.h"

namespace {

// Filled when the program starts, from the addresses the loader bound.
SetupApiTable BindSystemTable() {
    SetupApiTable t = {
        SetupDiClassNameFromGuidA,
        SetupDiCreateDeviceInfoList,
        SetupDiCreateDeviceInfoA,
        SetupDiOpenDeviceInfoA,
        SetupDiGetDeviceInstallParamsA,
        SetupDiSetDeviceInstallParamsA,
        SetupDiBuildDriverInfoList,
        SetupDiEnumDriverInfoA,
        SetupDiSetSelectedDriverA,
        SetupDiRegisterDeviceInfo,
        SetupDiRegisterCoDeviceInstallers,
        SetupDiCallClassInstaller,
        SetupDiRemoveDevice,
        SetupDiDestroyDeviceInfoList,
        SetupDiOpenDevRegKey,
        SetupDiCreateDevRegKeyA,
    };
    return t;
}

const SetupApiTable kSystemTable = BindSystemTable();
SetupApiTable g_table = kSystemTable;

}  // namespace

const SetupApiTable &SetupApi() { return g_table; }

const SetupApiTable &SystemSetupApi() { return kSystemTable; }

void SetSetupApiTable(const SetupApiTable *table) { g_table = table ? *table : kSystemTable; }
