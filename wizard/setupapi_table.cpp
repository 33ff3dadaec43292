#include "setupapi_table.h"

namespace {

const SetupApiTable kSystemTable = {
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

SetupApiTable g_table = kSystemTable;

}  // namespace

const SetupApiTable &SetupApi() { return g_table; }

const SetupApiTable &SystemSetupApi() { return kSystemTable; }

void SetSetupApiTable(const SetupApiTable *table) { g_table = table ? *table : kSystemTable; }
