// The SetupAPI entries that the modem installer calls, gathered in one table
// that is bound to the system's entries when the program starts. A test can
// put its own table in place (for example to select a driver in a way its
// SetupAPI supports) and restore the system's afterwards.
#pragma once

#include <windows.h>
#include <setupapi.h>

struct SetupApiTable {
    BOOL(WINAPI *ClassNameFromGuid)(const GUID *classGuid, PSTR className, DWORD size, PDWORD requiredSize);
    HDEVINFO(WINAPI *CreateDeviceInfoList)(const GUID *classGuid, HWND parent);
    BOOL(WINAPI *CreateDeviceInfo)(HDEVINFO set, PCSTR deviceName, const GUID *classGuid, PCSTR description,
                                   HWND parent, DWORD flags, PSP_DEVINFO_DATA device);
    BOOL(WINAPI *OpenDeviceInfo)(HDEVINFO set, PCSTR instanceId, HWND parent, DWORD flags,
                                 PSP_DEVINFO_DATA device);
    BOOL(WINAPI *GetDeviceInstallParams)(HDEVINFO set, PSP_DEVINFO_DATA device, PSP_DEVINSTALL_PARAMS_A params);
    BOOL(WINAPI *SetDeviceInstallParams)(HDEVINFO set, PSP_DEVINFO_DATA device, PSP_DEVINSTALL_PARAMS_A params);
    BOOL(WINAPI *BuildDriverInfoList)(HDEVINFO set, PSP_DEVINFO_DATA device, DWORD driverType);
    BOOL(WINAPI *EnumDriverInfo)(HDEVINFO set, PSP_DEVINFO_DATA device, DWORD driverType, DWORD index,
                                 PSP_DRVINFO_DATA_A driver);
    BOOL(WINAPI *SetSelectedDriver)(HDEVINFO set, PSP_DEVINFO_DATA device, PSP_DRVINFO_DATA_A driver);
    BOOL(WINAPI *RegisterDeviceInfo)(HDEVINFO set, PSP_DEVINFO_DATA device, DWORD flags,
                                     PSP_DETSIG_CMPPROC compare, PVOID compareContext,
                                     PSP_DEVINFO_DATA duplicate);
    BOOL(WINAPI *RegisterCoDeviceInstallers)(HDEVINFO set, PSP_DEVINFO_DATA device);
    BOOL(WINAPI *CallClassInstaller)(DI_FUNCTION function, HDEVINFO set, PSP_DEVINFO_DATA device);
    BOOL(WINAPI *RemoveDevice)(HDEVINFO set, PSP_DEVINFO_DATA device);
    BOOL(WINAPI *DestroyDeviceInfoList)(HDEVINFO set);
    HKEY(WINAPI *OpenDevRegKey)(HDEVINFO set, PSP_DEVINFO_DATA device, DWORD scope, DWORD hwProfile,
                                DWORD keyType, REGSAM access);
    HKEY(WINAPI *CreateDevRegKey)(HDEVINFO set, PSP_DEVINFO_DATA device, DWORD scope, DWORD hwProfile,
                                  DWORD keyType, HINF inf, PCSTR infSection);
};

// The table in use (the wizard's system table's).
const SetupApiTable &SetupApi();
// The table bound to the system's SetupAPI.
const SetupApiTable &SystemSetupApi();
