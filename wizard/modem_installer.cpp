#include "modem_installer.h"

#include <mbstring.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "device_enum.h"
#include "os_version.h"
#include "setupapi_table.h"

const unsigned char kModemDefaultDcb[28] = {
    0x1C, 0x00, 0x00, 0x00,  // DCBlength 28
    0x00, 0xC2, 0x01, 0x00,  // BaudRate 115200
    0x15, 0x20, 0x00, 0x00,  // fBinary, fOutxCtsFlow, DTR enabled, RTS handshake
    0x00, 0x00,              // wReserved
    0x0A, 0x00,              // XonLim 10
    0x0A, 0x00,              // XoffLim 10
    0x08,                    // ByteSize 8
    0x00,                    // no parity
    0x00,                    // one stop bit
    0x11,                    // XonChar
    0x13,                    // XoffChar
    0x00, 0x00, 0x00,        // ErrorChar, EofChar, EvtChar
    0x00, 0x00,              // wReserved1
};

const unsigned char kModemDefaultSettings[20] = {
    0x01, 0x00, 0x00, 0x00,  // call-setup fail timer: 1 s
    0x00, 0x00, 0x00, 0x00,  // inactivity time-out
    0x00, 0x00, 0x00, 0x00,  // speaker volume low
    0x00, 0x00, 0x00, 0x00,  // speaker off
    0x10, 0x01, 0x00, 0x00,  // tone dialling, hardware flow control
};

// "(standard modem types)" in code page 936.
const char kRootModemMfg[] =
    "\x28\xB1\xEA\xD7\xBC\xB5\xF7\xD6\xC6\xBD\xE2\xB5\xF7\xC6\xF7\xC0\xE0\xD0\xCD\x29";

namespace {

const char kDriverDate[] = "8-16-2002";
const char kGenericInf[] = "\\inf\\mdmgen.inf";
const char kGenericHardwareId[] = "MDMGEN";
const char kModemClassKey[] = "System\\CurrentControlSet\\Services\\Class\\Modem";
const size_t kMaxContextText = 260;
const DWORD kDriverInfoSize = 796;       // the driver record with date and version
const DWORD kDriverInfoSize9x = 780;     // the record Windows 98/ME know
const int kMaxRemoveAttempts = 16;
const int kMaxRootNumber = 10000;

// A failed step: the text names the failing call; the code is the system's
// error at the failure.
class InstallFailure : public std::runtime_error {
public:
    InstallFailure(const std::string &text, DWORD code) : std::runtime_error(text), code_(code) {}
    DWORD code() const { return code_; }

private:
    DWORD code_;
};

[[noreturn]] void Fail(const std::string &text) {
    DWORD code = GetLastError();
    throw InstallFailure(text, code);
}

[[noreturn]] void FailWith(const std::string &text, DWORD code) {
    SetLastError(code);
    throw InstallFailure(text, code);
}

std::string Numbered(const char *base, const char *className, int n) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%s%s\\%04d", base, className, n);
    return buf;
}

bool KeyExists(const std::string &path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

int FirstFreeNumber(const char *base, const char *className) {
    int n = 0;
    while (n < kMaxRootNumber && KeyExists(Numbered(base, className, n))) ++n;
    return n;
}

bool ReadText(HKEY key, const char *name, std::string &out) {
    char buf[1024];
    DWORD size = sizeof buf;
    DWORD type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE *>(buf), &size) != ERROR_SUCCESS)
        return false;
    if (size > sizeof buf) size = sizeof buf;
    out.assign(buf, strnlen(buf, size));
    return true;
}

LONG SetText(HKEY key, const char *name, const std::string &text) {
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1));
}

LONG SetBinary(HKEY key, const char *name, const void *data, DWORD size) {
    return RegSetValueExA(key, name, 0, REG_BINARY, static_cast<const BYTE *>(data), size);
}

std::string GuidText(const GUID &g) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned long>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2],
                  g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

void ClassNameOf(const GUID &classGuid, char *name, DWORD size) {
    name[0] = '\0';
    if (!SetupApi().ClassNameFromGuid(&classGuid, name, size, nullptr)) Fail("SetupDiClassNameFromGuid");
}

// Removes a device that the installation created. Removing again fails
// once the device is gone; the bound keeps a SetupAPI that keeps answering
// success from looping forever.
void RemoveCreatedDevice(const SetupApiTable &api, HDEVINFO list, SP_DEVINFO_DATA *device, bool created) {
    if (!created) return;
    for (int i = 0; i < kMaxRemoveAttempts && api.RemoveDevice(list, device); ++i) {
    }
}

void ReadField(PINFCONTEXT line, DWORD field, char *out, size_t size) {
    if (size == 0) return;
    if (!SetupGetStringFieldA(line, field, out, static_cast<DWORD>(size), nullptr)) out[0] = '\0';
}

}  // namespace

// ---------------------------------------------------------------- INF lookup

bool FindInfModel(const char *infPath, char *hardwareId, size_t hardwareIdSize, char *description,
                  size_t descriptionSize) {
    HINF inf = SetupOpenInfFileA(infPath, nullptr, INF_STYLE_WIN4, nullptr);
    if (inf == INVALID_HANDLE_VALUE) return false;
    bool found = false;
    INFCONTEXT line;
    char models[1024];
    if (SetupFindFirstLineA(inf, "Manufacturer", nullptr, &line) &&
        SetupGetStringFieldA(&line, 1, models, sizeof models, nullptr) &&
        SetupFindFirstLineA(inf, models, nullptr, &line)) {
        if (hardwareIdSize != 0) {
            ReadField(&line, 2, hardwareId, hardwareIdSize);
            ReadField(&line, 0, description, descriptionSize);
            found = true;
        } else {
            do {
                char id[261];
                if (!SetupGetStringFieldA(&line, 2, id, sizeof id, nullptr)) continue;
                if (std::strcmp(id, hardwareId) == 0) {
                    ReadField(&line, 0, description, descriptionSize);
                    found = true;
                    break;
                }
            } while (SetupFindNextLine(&line, &line));
        }
    }
    SetupCloseInfFile(inf);
    return found;
}

// ---------------------------------------------------------------- installer

DWORD InstallDeviceFromInf(const GUID &classGuid, const char *hardwareId, const char *description,
                           const char *infPath, InstallHook hook, void *hookContext) {
    const SetupApiTable &api = SetupApi();
    HDEVINFO list = INVALID_HANDLE_VALUE;
    SP_DEVINFO_DATA device;
    std::memset(&device, 0, sizeof device);
    device.cbSize = sizeof device;
    bool created = false;
    DWORD error = 0;
    try {
        char className[100];
        ClassNameOf(classGuid, className, sizeof className);

        list = api.CreateDeviceInfoList(&classGuid, nullptr);
        if (list == INVALID_HANDLE_VALUE) Fail("SetupDiCreateDeviceInfoList");

        int os = GetOsVersionCode();
        if (os >= 0 && os <= 2) {
            created = CreateRootDevice9x(list, className, classGuid, description, &device);
        } else {
            if (!api.CreateDeviceInfo(list, className, &classGuid, description, nullptr, DICD_GENERATE_ID, &device))
                Fail("SetupDiCreateDeviceInfo");
            created = true;
        }

        SP_DEVINSTALL_PARAMS_A params;
        std::memset(&params, 0, sizeof params);
        params.cbSize = sizeof params;
        if (!api.GetDeviceInstallParams(list, &device, &params)) Fail("SetupDiGetDeviceInstallParams");
        if (infPath && *infPath) {
            size_t len = std::strlen(infPath);
            if (len >= sizeof params.DriverPath) FailWith("GetFileAttributes", ERROR_FILENAME_EXCED_RANGE);
            DWORD attributes = GetFileAttributesA(infPath);
            if (attributes == INVALID_FILE_ATTRIBUTES) Fail("GetFileAttributes");
            if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) params.Flags |= DI_ENUMSINGLEINF;
            std::memcpy(params.DriverPath, infPath, len + 1);
        }
        params.FlagsEx |= DI_FLAGSEX_ALLOWEXCLUDEDDRVS;
        if (!api.SetDeviceInstallParams(list, &device, &params)) Fail("SetupDiSetDeviceInstallParams");

        if (!api.BuildDriverInfoList(list, &device, SPDIT_CLASSDRIVER)) Fail("SetupDiBuildDriverInfoList");

        // The driver whose description equals the model's; without one, the
        // last driver listed.
        SP_DRVINFO_DATA_A driver;
        std::memset(&driver, 0, sizeof driver);
        driver.cbSize = IsWin98OrMe() ? kDriverInfoSize9x : kDriverInfoSize;
        bool matched = false;
        for (DWORD i = 0; api.EnumDriverInfo(list, &device, SPDIT_CLASSDRIVER, i, &driver); ++i) {
            if (_mbsicmp(reinterpret_cast<const unsigned char *>(driver.Description),
                         reinterpret_cast<const unsigned char *>(description)) == 0) {
                matched = true;
                break;
            }
        }
        if (!matched) TraceMsg("SetupDiEnumDriverInfo", GetLastError());

        if (!api.SetSelectedDriver(list, &device, &driver)) Fail("SetupDiSetSelectedDriver");
        if (!api.RegisterDeviceInfo(list, &device, 0, nullptr, nullptr, nullptr)) Fail("SetupDiRegisterDeviceInfo");
        api.RegisterCoDeviceInstallers(list, &device);
        if (hook) hook(list, &device, hookContext);
        if (!api.CallClassInstaller(DIF_INSTALLDEVICE, list, &device)) Fail("SetupDiInstallDevice");
    } catch (const InstallFailure &e) {
        error = e.code();
        RemoveCreatedDevice(api, list, &device, created);
        TraceMsg(e.what(), error);
    } catch (const std::exception &e) {
        error = GetLastError();
        RemoveCreatedDevice(api, list, &device, created);
        TraceMsg(e.what(), error);
    }
    if (list != INVALID_HANDLE_VALUE) api.DestroyDeviceInfoList(list);
    return DeviceExists(classGuid, hardwareId) ? 0 : error;
}

void WriteModemDriverKey(HDEVINFO list, SP_DEVINFO_DATA *device, void *context) {
    const SetupApiTable &api = SetupApi();
    const ModemInstallContext *ctx = static_cast<const ModemInstallContext *>(context);
    const std::string port = ctx->port;
    const std::string friendlyName = ctx->friendlyName;
    HKEY key = static_cast<HKEY>(INVALID_HANDLE_VALUE);
    HKEY classKey = nullptr;
    HKEY subKey = nullptr;
    try {
        key = api.OpenDevRegKey(list, device, DICS_FLAG_GLOBAL, 0, DIREG_DRV, KEY_ALL_ACCESS);
        if (key == INVALID_HANDLE_VALUE && GetLastError() == static_cast<DWORD>(ERROR_KEY_DOES_NOT_EXIST)) {
            key = api.CreateDevRegKey(list, device, DICS_FLAG_GLOBAL, 0, DIREG_DRV, nullptr, nullptr);
            if (key == INVALID_HANDLE_VALUE) Fail("SetupDi Open+Create DevRegKey failed:");
        }

        const unsigned char id[4] = {0, 0, 0, 0};
        for (int i = 0; i < 7; ++i) {
            LONG rc = ERROR_INVALID_HANDLE;
            if (key != INVALID_HANDLE_VALUE) {
                switch (i) {
                case 0: rc = SetText(key, "AttachedTo", port); break;
                case 1: rc = SetBinary(key, "DCB", kModemDefaultDcb, sizeof kModemDefaultDcb); break;
                case 2: rc = SetBinary(key, "Default", kModemDefaultSettings, sizeof kModemDefaultSettings); break;
                case 3: rc = SetBinary(key, "ID", id, sizeof id); break;
                case 4: rc = SetText(key, "DriverDate", kDriverDate); break;
                case 5: rc = SetText(key, "Model", friendlyName); break;
                default: rc = SetText(key, "FriendlyName", friendlyName); break;
                }
            }
            if (rc != ERROR_SUCCESS && i < 6) {
                if (key != INVALID_HANDLE_VALUE) RegCloseKey(key);
                key = static_cast<HKEY>(INVALID_HANDLE_VALUE);
                FailWith("RegSetValueEx :", static_cast<DWORD>(rc));
            }
        }
        RegCloseKey(key);
        key = static_cast<HKEY>(INVALID_HANDLE_VALUE);

        // Windows 95/98/ME: link the root device to the driver key that the
        // modem's port and name lead to.
        LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kModemClassKey, 0, KEY_READ, &classKey);
        if (rc != ERROR_SUCCESS) {
            classKey = nullptr;
            FailWith(std::string("RegOpenKey ") + kModemClassKey, static_cast<DWORD>(rc));
        }
        bool anySubKey = false;
        std::string stopAt;
        char name[256];
        for (DWORD i = 0; RegEnumKeyA(classKey, i, name, sizeof name) == ERROR_SUCCESS; ++i) {
            anySubKey = true;
            stopAt = name;
            std::string path = std::string(kModemClassKey) + "\\" + name;
            rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &subKey);
            if (rc != ERROR_SUCCESS) {
                subKey = nullptr;
                FailWith("RegOpenKey" + path, static_cast<DWORD>(rc));
            }
            std::string value;
            bool match = ReadText(subKey, "FriendlyName", value) && value == friendlyName &&
                         ReadText(subKey, "AttachedTo", value) && value == port;
            RegCloseKey(subKey);
            subKey = nullptr;
            if (match) break;
        }
        RegCloseKey(classKey);
        classKey = nullptr;
        if (anySubKey) LinkRootDeviceDriver(ctx->classGuid, ctx->description.c_str(), stopAt.c_str());
    } catch (const std::exception &e) {
        if (key != INVALID_HANDLE_VALUE) RegCloseKey(key);
        if (classKey) RegCloseKey(classKey);
        if (subKey) RegCloseKey(subKey);
        TraceMsg(e.what(), GetLastError());
    }
}

bool CreateRootDevice9x(HDEVINFO list, const char *className, const GUID &classGuid, const char *description,
                        SP_DEVINFO_DATA *device) {
    HKEY key = nullptr;
    try {
        char cls[50];
        ClassNameOf(classGuid, cls, sizeof cls);
        int n = FirstFreeNumber("Enum\\Root\\", cls);
        int m = FirstFreeNumber("System\\CurrentControlSet\\Services\\Class\\", cls);

        std::string path = Numbered("Enum\\Root\\", cls, n);
        LONG rc = RegCreateKeyA(HKEY_LOCAL_MACHINE, path.c_str(), &key);
        if (rc != ERROR_SUCCESS) {
            key = nullptr;
            FailWith(std::string("RegCreateKey ") + cls, static_cast<DWORD>(rc));
        }
        const unsigned char capabilities[4] = {0x14, 0x00, 0x00, 0x00};
        const unsigned char configFlags[4] = {0x00, 0x00, 0x00, 0x00};
        char driver[80];
        std::snprintf(driver, sizeof driver, "%s\\%04d", cls, m);
        const std::string desc = description ? description : "";
        SetBinary(key, "Capabilities", capabilities, sizeof capabilities);
        SetText(key, "Class", cls);
        SetText(key, "ClassGUID", GuidText(classGuid));
        SetBinary(key, "ConfigFlags", configFlags, sizeof configFlags);
        SetText(key, "DeviceDesc", desc);
        SetText(key, "Driver", driver);
        SetText(key, "FriendlyName", desc);
        SetText(key, "HardwareID", kGenericHardwareId);
        SetText(key, "Mfg", kRootModemMfg);
        RegCloseKey(key);
        key = nullptr;

        char instanceId[80];
        std::snprintf(instanceId, sizeof instanceId, "Root\\%s\\%04d", cls, n);
        device->cbSize = sizeof(SP_DEVINFO_DATA);
        if (!SetupApi().OpenDeviceInfo(list, instanceId, nullptr, 0, device)) Fail("SetupDiOpenDeviceInfo");
        return true;
    } catch (const InstallFailure &e) {
        TraceMsg(e.what(), e.code());
        if (key) RegCloseKey(key);
        SetLastError(e.code());
        return false;
    } catch (const std::exception &e) {
        DWORD error = GetLastError();
        TraceMsg(e.what(), error);
        if (key) RegCloseKey(key);
        SetLastError(error);
        return false;
    }
}

bool LinkRootDeviceDriver(const GUID &classGuid, const char *description, const char *driverKeyName) {
    HKEY root = nullptr;
    HKEY deviceKey = nullptr;
    try {
        char cls[50];
        ClassNameOf(classGuid, cls, sizeof cls);
        std::string rootPath = std::string("Enum\\Root\\") + cls;
        LONG rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, rootPath.c_str(), 0, KEY_READ, &root);
        if (rc != ERROR_SUCCESS) {
            root = nullptr;
            FailWith("RegOpenKey " + rootPath, static_cast<DWORD>(rc));
        }
        DWORD subKeys = 0;
        if (RegQueryInfoKeyA(root, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr) != ERROR_SUCCESS)
            subKeys = 0;
        RegCloseKey(root);
        root = nullptr;

        std::string path = Numbered("Enum\\Root\\", cls, static_cast<int>(subKeys) - 1);
        rc = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | KEY_SET_VALUE, &deviceKey);
        if (rc != ERROR_SUCCESS) {
            deviceKey = nullptr;
            FailWith("RegOpenKey " + path, static_cast<DWORD>(rc));
        }
        SetText(deviceKey, "Driver", std::string(cls) + "\\" + (driverKeyName ? driverKeyName : ""));
        RegCloseKey(deviceKey);
        return true;
    } catch (const std::exception &e) {
        TraceMsg(e.what(), GetLastError());
        if (root) RegCloseKey(root);
        if (deviceKey) RegCloseKey(deviceKey);
        return false;
    }
}

std::string InstallModemOnPort(const std::string &friendlyName, const std::string &portName,
                               const std::string &infName) {
    CModemPortEnum modems;
    while (modems.Next()) {
    }
    {
        const std::vector<std::string> &found = modems.Collected();
        for (size_t i = 0; i + 1 < found.size(); i += 2) {
            if (found[i] == portName && !found[i + 1].empty()) return found[i + 1];
        }
    }

    std::string infPath;
    char hardwareId[128] = "";
    char description[261] = "";
    if (!infName.empty()) {
        infPath = infName;
        FindInfModel(infPath.c_str(), hardwareId, sizeof hardwareId, description, sizeof description);
    } else {
        char windows[MAX_PATH] = "";
        UINT n = GetWindowsDirectoryA(windows, sizeof windows);
        if (n >= sizeof windows) windows[0] = '\0';
        infPath = std::string(windows) + kGenericInf;
        std::strcpy(hardwareId, kGenericHardwareId);
    }
    description[0] = '\0';
    FindInfModel(infPath.c_str(), hardwareId, 0, description, sizeof description);

    ModemInstallContext context;
    context.port = portName.substr(0, kMaxContextText);
    context.friendlyName = friendlyName.substr(0, kMaxContextText);
    context.classGuid = kModemClassGuid;
    context.description = description;
    InstallDeviceFromInf(kModemClassGuid, hardwareId, description, infPath.c_str(), WriteModemDriverKey, &context);

    modems.Collected().clear();
    modems.Refresh();
    while (modems.Next()) {
    }
    const std::vector<std::string> &found = modems.Collected();
    for (size_t i = 0; i + 1 < found.size(); i += 2) {
        if (found[i] == portName) return found[i + 1];
    }
    return std::string();
}
