// Finds the modem on a COM port and, when there is none, installs one from
// a modem INF through SetupAPI.
#pragma once

#include <windows.h>
#include <setupapi.h>

#include <string>

// What the driver-key hook needs to know about the modem being installed.
struct ModemInstallContext {
    std::string port;          // COM port the modem is attached to (at most 260 characters)
    std::string friendlyName;  // the modem's name (at most 260 characters)
    GUID classGuid;            // its setup class
    std::string description;   // the INF model's description
};

// Called after the device is registered and before the class installer
// installs it.
using InstallHook = void (*)(HDEVINFO list, SP_DEVINFO_DATA *device, void *context);

// The name of the modem on the port; when there is none, installs one from
// the INF (the system's generic modem INF when infName is empty) and returns
// the name of the modem found on the port afterwards. Empty: no modem.
std::string InstallModemOnPort(const std::string &friendlyName, const std::string &portName,
                               const std::string &infName);

// hardwareIdSize != 0: the first model's hardware ID and description.
// hardwareIdSize == 0: the description of the model whose first hardware
// ID equals hardwareId (case-sensitive). True when a model line was found.
bool FindInfModel(const char *infPath, char *hardwareId, size_t hardwareIdSize, char *description,
                  size_t descriptionSize);

// Creates a device of the class, selects its driver from the INF by
// description, calls the hook and runs the class installer. 0 when a device
// of the class with the hardware ID exists afterwards, otherwise the error
// code of the step that failed.
DWORD InstallDeviceFromInf(const GUID &classGuid, const char *hardwareId, const char *description,
                           const char *infPath, InstallHook hook, void *hookContext);

// The hook: writes the port and the default settings into the new modem's
// driver key, and on Windows 95/98/ME links the root device to its driver.
void WriteModemDriverKey(HDEVINFO list, SP_DEVINFO_DATA *device, void *context);

// Windows 95/98/ME: creates the root device key "Enum\Root\<class>\<n>" and
// opens the device into the list.
bool CreateRootDevice9x(HDEVINFO list, const char *className, const GUID &classGuid, const char *description,
                        SP_DEVINFO_DATA *device);

// Windows 95/98/ME: writes "Driver" of the newest root device of the class.
bool LinkRootDeviceDriver(const GUID &classGuid, const char *description, const char *driverKeyName);

// The default serial settings record written as the modem's "DCB".
extern const unsigned char kModemDefaultDcb[28];
// The modem driver's default-settings record written as "Default".
extern const unsigned char kModemDefaultSettings[20];
// "Mfg" of a Windows 95/98/ME root modem device (code page 936).
extern const char kRootModemMfg[];
