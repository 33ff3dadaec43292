#include "setupapi_table.h"

#include "wizard_system.h"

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

}  // namespace

const SetupApiTable &SetupApi() { return WizardSystem_get().setupApi; }

const SetupApiTable &SystemSetupApi() {
    static const SetupApiTable table = BindSystemTable();
    return table;
}
