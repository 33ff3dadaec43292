/*
 * Supports modem wizard tests that run against the real SetupAPI device tree and registry under
 * Wine. The fixture takes a machine-wide turn through a mutex, removes leftovers, remembers the
 * devices that exist, and in teardown removes whatever was added since. Its helpers build ports
 * and modems in both the NT and the Windows 9x registry layout and read back what the wizard
 * stored. A replacement SetupAPI table logs each call, can make a named call fail, and fills in
 * class-driver lists from an INF before passing work to the system table. Scoped objects switch
 * the OS version, the API table, a file or the working directory, and undo this when they end.
 */
#include "wine_devices.h"

#include <shlwapi.h>

#include <cstdio>
#include <cstring>

#include "device_enum.h"
#include "wizard_test_support.h"

namespace qt_wiz {

// Test processes that open this name take turns, because the device tree and the registry keys
// used here are shared between processes.
const char kDeviceTreeMutex[] = "QtWizardDeviceTree";

namespace {

// SweepTestDevices recognises leftovers by this start of the description, so the descriptions
// given to NewDevice ("Qtest port", "Qtest modem") must keep it.
const char kTestDescriptionPrefix[] = "Qtest";
// ClearWin9xTrees deletes this key and kRootModemKey9x with everything below them, before and
// after a test, so nothing worth keeping may live there.
const char kModemClassKey9x[] = "System\\CurrentControlSet\\Services\\Class\\Modem";
const char kRootModemKey9x[] = "Enum\\Root\\Modem";
const char kModemClassKeyNt[] =
    "System\\CurrentControlSet\\Control\\Class\\{4D36E96D-E325-11CE-BFC1-08002BE10318}";

// A failed query gives an empty string, so callers that collect IDs can end up holding an empty
// one.
std::string InstanceIdOf(HDEVINFO list, SP_DEVINFO_DATA *dev) {
    char id[512] = "";
    if (!SetupDiGetDeviceInstanceIdA(list, dev, id, sizeof id, nullptr)) return std::string();
    return id;
}

std::string DeviceDescOf(HDEVINFO list, SP_DEVINFO_DATA *dev) {
    char buf[512] = "";
    DWORD type = 0;
    // One byte less than the buffer is offered, so the last zero byte stays and ends the text even
    // if the stored value has no terminator. A device without a description gives an empty string.
    if (!SetupDiGetDeviceRegistryPropertyA(list, dev, SPDRP_DEVICEDESC, &type, reinterpret_cast<BYTE *>(buf),
                                           sizeof buf - 1, nullptr))
        return std::string();
    return buf;
}

// Opens the device by ID in a fresh, empty list, so no class is needed. An ID that can't be opened
// is skipped without an error.
void RemoveDeviceById(const std::string &instanceId) {
    HDEVINFO list = SetupDiCreateDeviceInfoList(nullptr, nullptr);
    if (list == INVALID_HANDLE_VALUE) return;
    SP_DEVINFO_DATA dev;
    dev.cbSize = sizeof dev;
    if (SetupDiOpenDeviceInfoA(list, instanceId.c_str(), nullptr, 0, &dev)) {
        // The hardware and driver keys are deleted first, while the list element still stands for
        // an existing device through which they can be found.
        SetupDiDeleteDevRegKey(list, &dev, DICS_FLAG_GLOBAL, 0, DIREG_BOTH);
        SetupDiRemoveDevice(list, &dev);
    }
    SetupDiDestroyDeviceInfoList(list);
}

// Removes test devices that an earlier run left behind. The IDs are collected first and the
// devices removed after the list is closed, so removal can't disturb the enumeration.
void SweepTestDevices(const GUID &classGuid) {
    std::vector<std::string> stale;
    HDEVINFO list = SetupDiGetClassDevsA(&classGuid, nullptr, nullptr, 0);
    if (list == INVALID_HANDLE_VALUE) return;
    SP_DEVINFO_DATA dev;
    dev.cbSize = sizeof dev;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(list, i, &dev); ++i) {
        // The array size counts the terminator, so 6 - 1 = 5 characters are compared: "Qtest
        // modem" matches, while an empty description compares unequal and that device is kept.
        if (DeviceDescOf(list, &dev).compare(0, sizeof kTestDescriptionPrefix - 1, kTestDescriptionPrefix) == 0)
            stale.push_back(InstanceIdOf(list, &dev));
    }
    SetupDiDestroyDeviceInfoList(list);
    for (const std::string &id : stale) RemoveDeviceById(id);
}

// RegDeleteKeyA refuses a key that still has subkeys, which protects parents that hold other data.
// Values don't protect a key: one with values but no subkeys is deleted.
void DeleteIfEmpty(HKEY root, const char *path) { RegDeleteKeyA(root, path); }

void ClearWin9xTrees() {
    DeleteTree(HKEY_LOCAL_MACHINE, kRootModemKey9x);
    DeleteTree(HKEY_LOCAL_MACHINE, kModemClassKey9x);
    // Children go before parents: "Enum" can only be removed once "Enum\\Root" is gone.
    DeleteIfEmpty(HKEY_LOCAL_MACHINE, "Enum\\Root");
    DeleteIfEmpty(HKEY_LOCAL_MACHINE, "Enum");
    DeleteIfEmpty(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Services\\Class");
}

// Creates a device element with a generated root ID but doesn't register it; the caller sets
// properties, calls SetupDiRegisterDeviceInfo and destroys the returned list. The element in dev
// belongs to that list, so the instance ID has to be read before the list is destroyed.
HDEVINFO NewDevice(const GUID &classGuid, const char *className, const char *desc, SP_DEVINFO_DATA *dev) {
    HDEVINFO list = SetupDiCreateDeviceInfoList(&classGuid, nullptr);
    EXPECT_NE(list, INVALID_HANDLE_VALUE);
    dev->cbSize = sizeof *dev;
    BOOL ok = SetupDiCreateDeviceInfoA(list, className, &classGuid, desc, nullptr, DICD_GENERATE_ID, dev);
    EXPECT_TRUE(ok) << "SetupDiCreateDeviceInfo " << GetLastError();
    return list;
}

void SetMultiProperty(HDEVINFO list, SP_DEVINFO_DATA *dev, DWORD property, const std::vector<std::string> &items) {
    std::string ms = MultiString(items);
    EXPECT_TRUE(SetupDiSetDeviceRegistryPropertyA(list, dev, property, reinterpret_cast<const BYTE *>(ms.data()),
                                                  static_cast<DWORD>(ms.size())));
}

}  // namespace

// Builds the REG_MULTI_SZ form, each item with its terminator and one more at the end: {"A", "BC"}
// becomes A, 0, B, C, 0, 0, which is 6 bytes. An empty item would look like the end of the list to
// a reader, and an empty vector gives a single zero byte.
std::string MultiString(const std::vector<std::string> &items) {
    std::string out;
    for (const std::string &s : items) {
        out += s;
        out.push_back('\0');
    }
    out.push_back('\0');
    return out;
}

// The folder comes back without a trailing backslash, so "C:\\t\\wiz.exe" gives "C:\\t" and
// callers add the separator.
std::string ProgramFolder() {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, path, sizeof path);
    char *slash = std::strrchr(path, '\\');
    if (slash) *slash = '\0';
    return path;
}

std::string DataFile(const char *name) { return ProgramFolder() + "\\wizard_modem\\" + name; }

// ---------------------------------------------------------------- registry

bool KeyExists(HKEY root, const std::string &path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// Asks for the size first, then for the data. A value of zero length counts as success with empty
// data; a missing value returns false and leaves the vector untouched.
bool ReadValue(HKEY key, const char *name, DWORD *type, std::vector<unsigned char> *data) {
    DWORD size = 0;
    if (RegQueryValueExA(key, name, nullptr, type, nullptr, &size) != ERROR_SUCCESS) return false;
    data->assign(size, 0);
    if (size == 0) return true;
    return RegQueryValueExA(key, name, nullptr, type, data->data(), &size) == ERROR_SUCCESS;
}

// An absent value and an empty text both return "", so callers that must tell them apart pass
// found, which may be null otherwise. The value type isn't checked: the bytes are cut at the first
// zero, so a multi-string yields its first item.
std::string ReadText(HKEY root, const std::string &path, const char *name, bool *found) {
    if (found) *found = false;
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::string();
    DWORD type = 0;
    std::vector<unsigned char> data;
    bool ok = ReadValue(key, name, &type, &data);
    RegCloseKey(key);
    if (!ok) return std::string();
    if (found) *found = true;
    std::string text(data.begin(), data.end());
    size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    return text;
}

// The ASSERT leaves only this function, so a caller goes on after a failure unless it checks for
// one. The size is one more than the text so that the terminator is stored too.
void WriteText(HKEY root, const std::string &path, const char *name, const std::string &value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(root, path.c_str(), &key), ERROR_SUCCESS) << path;
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
}

// Deletes the key with all its subkeys. The result is dropped, so a key that doesn't exist is no
// error.
void DeleteTree(HKEY root, const std::string &path) { SHDeleteKeyA(root, path.c_str()); }

// ---------------------------------------------------------------- fixture

void DeviceTreeTest::SetUp() {
    mutex_ = CreateMutexA(nullptr, FALSE, kDeviceTreeMutex);
    ASSERT_NE(mutex_, nullptr);
    // Waits up to 240000 ms, which is four minutes, for another test process to finish.
    DWORD wait = WaitForSingleObject(mutex_, 240000);
    // An abandoned mutex still passes to this thread. Its last owner ended without releasing it
    // and may have left devices behind, which the sweeps below deal with.
    ASSERT_TRUE(wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) << "device-tree mutex not taken";

    // The prefix's Modem class needs its name, as on Windows.
    if (ReadText(HKEY_LOCAL_MACHINE, kModemClassKeyNt, "Class") != "Modem")
        WriteText(HKEY_LOCAL_MACHINE, kModemClassKeyNt, "Class", "Modem");

    // The sweeps must come before the snapshots. A stale test device recorded in modemsBefore_ or
    // portsBefore_ would count as one that was there before, and teardown would keep it.
    SweepTestDevices(kModemClassGuid);
    SweepTestDevices(kPortsClassGuid);
    ClearWin9xTrees();
    for (const std::string &id : InstanceIds(kModemClassGuid, 0)) modemsBefore_.insert(id);
    for (const std::string &id : InstanceIds(kPortsClassGuid, 0)) portsBefore_.insert(id);
}

void DeviceTreeTest::TearDown() {
    // Drops both overrides even if the test left one installed, so the next test doesn't start
    // with fakes.
    wiztest::EditSystem([&](WizardSystem &s) {
        s.setupApi = {};
        s.readOsVersion = nullptr;
    });
    RemoveNewDevices(kModemClassGuid, modemsBefore_);
    RemoveNewDevices(kPortsClassGuid, portsBefore_);
    ClearWin9xTrees();
    // The mutex is released last, after the tree has been cleaned, because a waiting process takes
    // its own snapshot as soon as it gets its turn.
    if (mutex_) {
        ReleaseMutex(mutex_);
        CloseHandle(mutex_);
        mutex_ = nullptr;
    }
}

// Compares by instance ID, not by description, so devices created by the wizard itself are removed
// as well. InstanceIds returns a finished copy, so deleting inside the loop is fine.
void DeviceTreeTest::RemoveNewDevices(const GUID &classGuid, const std::set<std::string> &before) {
    for (const std::string &id : InstanceIds(classGuid, 0)) {
        if (!before.count(id)) RemoveDeviceById(id);
    }
}

// The flags go straight to SetupDiGetClassDevsA: 0 also lists devices that aren't present, while
// DIGCF_PRESENT narrows the list to present ones. The result is empty if the list can't be made.
std::vector<std::string> DeviceTreeTest::InstanceIds(const GUID &classGuid, DWORD flags) {
    std::vector<std::string> ids;
    HDEVINFO list = SetupDiGetClassDevsA(&classGuid, nullptr, nullptr, flags);
    if (list == INVALID_HANDLE_VALUE) return ids;
    SP_DEVINFO_DATA dev;
    dev.cbSize = sizeof dev;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(list, i, &dev); ++i) ids.push_back(InstanceIdOf(list, &dev));
    SetupDiDestroyDeviceInfoList(list);
    return ids;
}

// Lists modems that weren't there at SetUp. This includes those the test added through AddModem
// and its relatives, not just those the wizard installed.
std::vector<std::string> DeviceTreeTest::NewModems() const {
    std::vector<std::string> out;
    for (const std::string &id : InstanceIds(kModemClassGuid, 0)) {
        if (!modemsBefore_.count(id)) out.push_back(id);
    }
    return out;
}

void DeviceTreeTest::RemoveDevice(const std::string &instanceId) { RemoveDeviceById(instanceId); }

// A null friendlyName or hardwareIds leaves that property unset, which is a different case from an
// empty one. Properties are set before the device is registered.
std::string DeviceTreeTest::AddPort(const char *friendlyName, const std::vector<std::string> *hardwareIds) {
    SP_DEVINFO_DATA dev;
    HDEVINFO list = NewDevice(kPortsClassGuid, "Ports", "Qtest port", &dev);
    if (friendlyName) {
        EXPECT_TRUE(SetupDiSetDeviceRegistryPropertyA(list, &dev, SPDRP_FRIENDLYNAME,
                                                      reinterpret_cast<const BYTE *>(friendlyName),
                                                      static_cast<DWORD>(std::strlen(friendlyName) + 1)));
    }
    if (hardwareIds) SetMultiProperty(list, &dev, SPDRP_HARDWAREID, *hardwareIds);
    EXPECT_TRUE(SetupDiRegisterDeviceInfo(list, &dev, 0, nullptr, nullptr, nullptr));
    std::string id = InstanceIdOf(list, &dev);
    SetupDiDestroyDeviceInfoList(list);
    return id;
}

// Builds a modem with settings already in place, so a test can tell whether they were replaced.
// AddModem writes only text values, so the binary DCB needs a second opening of the driver key.
std::string DeviceTreeTest::AddPhoneModem(const char *name, const char *port) {
    std::string id = AddModem({{"FriendlyName", name}, {"AttachedTo", port}, {"UserInit", "AT+OLD"}});
    HKEY key = OpenDriverKey(id, KEY_SET_VALUE);
    EXPECT_NE(key, INVALID_HANDLE_VALUE);
    if (key != INVALID_HANDLE_VALUE) {
        std::vector<unsigned char> dcb = Dcb(9600);
        RegSetValueExA(key, "DCB", 0, REG_BINARY, dcb.data(), static_cast<DWORD>(dcb.size()));
        RegCloseKey(key);
    }
    return id;
}

// Lays out a Win32 DCB by hand: 28 bytes, with the length in the DWORD at offset 0 and the baud
// rate in the DWORD at offset 4. The length fits into the low byte, and 9600 (0x2580) is stored as
// 80 25 00 00.
std::vector<unsigned char> DeviceTreeTest::Dcb(DWORD baud) {
    std::vector<unsigned char> dcb(28, 0);
    dcb[0] = 28;
    std::memcpy(&dcb[4], &baud, 4);
    return dcb;
}

// Returns "<no key>" or "<missing>" in place of a text, so a failed comparison shows whether the
// driver key or just the value was absent.
std::string DeviceTreeTest::DriverText(const std::string &instanceId, const char *name) {
    HKEY key = OpenDriverKey(instanceId, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) return "<no key>";
    DWORD type = 0;
    std::vector<unsigned char> data;
    bool ok = ReadValue(key, name, &type, &data);
    RegCloseKey(key);
    if (!ok) return "<missing>";
    return std::string(reinterpret_cast<const char *>(data.data()),
                       strnlen(reinterpret_cast<const char *>(data.data()), data.size()));
}

// A missing key and a missing value both give an empty vector.
std::vector<unsigned char> DeviceTreeTest::DriverDcb(const std::string &instanceId) {
    HKEY key = OpenDriverKey(instanceId, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) return {};
    DWORD type = 0;
    std::vector<unsigned char> data;
    ReadValue(key, "DCB", &type, &data);
    RegCloseKey(key);
    return data;
}

// The values go into the device's driver key (DIREG_DRV) as REG_SZ. Without withDriverKey the key
// isn't created and driverValues is ignored, which gives a registered modem that has no driver
// settings.
std::string DeviceTreeTest::AddModem(const std::vector<std::pair<std::string, std::string>> &driverValues,
                                     bool withDriverKey, const char *hardwareId) {
    SP_DEVINFO_DATA dev;
    HDEVINFO list = NewDevice(kModemClassGuid, "Modem", "Qtest modem", &dev);
    if (hardwareId) SetMultiProperty(list, &dev, SPDRP_HARDWAREID, {hardwareId});
    EXPECT_TRUE(SetupDiRegisterDeviceInfo(list, &dev, 0, nullptr, nullptr, nullptr));
    if (withDriverKey) {
        HKEY key = SetupDiCreateDevRegKeyA(list, &dev, DICS_FLAG_GLOBAL, 0, DIREG_DRV, nullptr, nullptr);
        EXPECT_NE(key, INVALID_HANDLE_VALUE);
        if (key != INVALID_HANDLE_VALUE) {
            for (const auto &v : driverValues) {
                RegSetValueExA(key, v.first.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(v.second.c_str()),
                               static_cast<DWORD>(v.second.size() + 1));
            }
            RegCloseKey(key);
        }
    }
    std::string id = InstanceIdOf(list, &dev);
    SetupDiDestroyDeviceInfoList(list);
    return id;
}

// Adds a modem whose data is spread as on Windows 9x: DeviceDesc and Driver sit in the device's
// own key, and Driver names a class key that holds AttachedTo. Null arguments leave their value
// out, and without a driver attachedTo is ignored.
std::string DeviceTreeTest::AddModem9x(const char *deviceDesc, const char *driver, const char *attachedTo) {
    SP_DEVINFO_DATA dev;
    HDEVINFO list = NewDevice(kModemClassGuid, "Modem", "Qtest modem", &dev);
    EXPECT_TRUE(SetupDiRegisterDeviceInfo(list, &dev, 0, nullptr, nullptr, nullptr));
    HKEY key = SetupDiCreateDevRegKeyA(list, &dev, DICS_FLAG_GLOBAL, 0, DIREG_DEV, nullptr, nullptr);
    EXPECT_NE(key, INVALID_HANDLE_VALUE);
    if (key != INVALID_HANDLE_VALUE) {
        if (deviceDesc)
            RegSetValueExA(key, "DeviceDesc", 0, REG_SZ, reinterpret_cast<const BYTE *>(deviceDesc),
                           static_cast<DWORD>(std::strlen(deviceDesc) + 1));
        if (driver)
            RegSetValueExA(key, "Driver", 0, REG_SZ, reinterpret_cast<const BYTE *>(driver),
                           static_cast<DWORD>(std::strlen(driver) + 1));
        RegCloseKey(key);
    }
    if (driver) {
        // A driver of "Modem\\0000" leads to System\CurrentControlSet\Services\Class\Modem\0000.
        // The driver should start with "Modem\\", since ClearWin9xTrees deletes only that branch
        // of the class keys.
        std::string path = std::string("System\\CurrentControlSet\\Services\\Class\\") + driver;
        HKEY cls = nullptr;
        EXPECT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, path.c_str(), &cls), ERROR_SUCCESS);
        if (cls) {
            if (attachedTo)
                RegSetValueExA(cls, "AttachedTo", 0, REG_SZ, reinterpret_cast<const BYTE *>(attachedTo),
                               static_cast<DWORD>(std::strlen(attachedTo) + 1));
            RegCloseKey(cls);
        }
    }
    std::string id = InstanceIdOf(list, &dev);
    SetupDiDestroyDeviceInfoList(list);
    return id;
}

// Failure is reported as INVALID_HANDLE_VALUE, not null, so callers must test for that. An opened
// key stays usable after the list is destroyed, and the caller closes it.
HKEY DeviceTreeTest::OpenDriverKey(const std::string &instanceId, REGSAM access) {
    HKEY key = static_cast<HKEY>(INVALID_HANDLE_VALUE);
    HDEVINFO list = SetupDiCreateDeviceInfoList(nullptr, nullptr);
    SP_DEVINFO_DATA dev;
    dev.cbSize = sizeof dev;
    if (SetupDiOpenDeviceInfoA(list, instanceId.c_str(), nullptr, 0, &dev))
        key = SetupDiOpenDevRegKey(list, &dev, DICS_FLAG_GLOBAL, 0, DIREG_DRV, access);
    SetupDiDestroyDeviceInfoList(list);
    return key;
}

// ---------------------------------------------------------------- versions

namespace {

// FakeVersion receives nothing but the output pointer, so the chosen version reaches it through
// this global. There is one for the whole process.
OsVersionInfo g_fakeVersion;

bool FakeVersion(OsVersionInfo *out) {
    *out = g_fakeVersion;
    return true;
}

}  // namespace

// The version is stored before the hook is installed, so the first query already sees it. The
// three 9x systems share major version 4 and differ only in the minor number: 0, 10 and 90.
ScopedOsVersion::ScopedOsVersion(Version v) {
    switch (v) {
    case Win95: g_fakeVersion = {VER_PLATFORM_WIN32_WINDOWS, 4, 0}; break;
    case Win98: g_fakeVersion = {VER_PLATFORM_WIN32_WINDOWS, 4, 10}; break;
    case WinMe: g_fakeVersion = {VER_PLATFORM_WIN32_WINDOWS, 4, 90}; break;
    case WinXp: g_fakeVersion = {VER_PLATFORM_WIN32_NT, 5, 1}; break;
    case Vista: g_fakeVersion = {VER_PLATFORM_WIN32_NT, 6, 0}; break;
    }
    wiztest::EditSystem([&](WizardSystem &s) { s.readOsVersion = FakeVersion; });
}

// Clears the hook and doesn't restore an earlier one, so these objects shouldn't be nested: the
// end of the inner one would also end the outer one's effect.
ScopedOsVersion::~ScopedOsVersion() { wiztest::EditSystem([&](WizardSystem &s) { s.readOsVersion = nullptr; }); }

// ---------------------------------------------------------------- Wine table

namespace {

// Shared by all the fakes below. It is reset when a ScopedWineSetupApi is created and left alone
// when that ends, so tests can still read it afterwards.
WineSetupLog g_log;

// Each fake calls this first. The name is logged before the failure check, so a forced failure
// appears in the log too. Names carry no "SetupDi" prefix: failCall set to "RemoveDevice" makes
// every such call fail with failError until it is changed.
bool Called(const char *name) {
    g_log.calls.push_back(name);
    if (g_log.failCall == name) {
        SetLastError(g_log.failError);
        return false;
    }
    return true;
}

// The fakes forward through the system table and not through the installed one, which holds the
// fakes themselves.
const SetupApiTable &Sys() { return SystemSetupApi(); }

// The model lines of an INF: description (field 0) and first hardware ID
// (field 2), with the manufacturer's name.
struct InfDriver {
    std::string description;
    std::string manufacturer;
    std::string hardwareId;
};

// Follows the first line of [Manufacturer] to its models section. With Acme=Models there and "Acme
// 56K"=Install,ID1 in [Models], the result is one entry: "Acme 56K", Acme, ID1. Further
// manufacturers and further fields of that line aren't read. An INF that can't be opened gives an
// empty list.
std::vector<InfDriver> InfDrivers(const char *infPath) {
    std::vector<InfDriver> drivers;
    HINF inf = SetupOpenInfFileA(infPath, nullptr, INF_STYLE_WIN4, nullptr);
    if (inf == INVALID_HANDLE_VALUE) return drivers;
    INFCONTEXT line;
    char models[256];
    char mfg[256] = "";
    if (SetupFindFirstLineA(inf, "Manufacturer", nullptr, &line) &&
        SetupGetStringFieldA(&line, 0, mfg, sizeof mfg, nullptr) &&
        SetupGetStringFieldA(&line, 1, models, sizeof models, nullptr) &&
        SetupFindFirstLineA(inf, models, nullptr, &line)) {
        // The first model line has already been found by the condition above, so it is stored
        // before the next is looked for.
        do {
            char desc[256] = "";
            char id[256] = "";
            SetupGetStringFieldA(&line, 0, desc, sizeof desc, nullptr);
            SetupGetStringFieldA(&line, 2, id, sizeof id, nullptr);
            drivers.push_back({desc, mfg, id});
        } while (SetupFindNextLine(&line, &line));
    }
    SetupCloseInfFile(inf);
    return drivers;
}

// The class-driver list of the device being installed (one at a time).
std::vector<InfDriver> g_classDrivers;
// The DevInst of the device that g_classDrivers was built for. Building a list for another device
// replaces both, and the earlier device then has no class drivers to enumerate or select.
DWORD g_classDriversDevice = 0;

BOOL SetHardwareIds(HDEVINFO set, PSP_DEVINFO_DATA dev, const std::vector<std::string> &ids) {
    std::string ms = MultiString(ids);
    return SetupDiSetDeviceRegistryPropertyA(set, dev, SPDRP_HARDWAREID, reinterpret_cast<const BYTE *>(ms.data()),
                                             static_cast<DWORD>(ms.size()));
}

// The plain fakes share this pattern: log, return the real function's failure value if this call
// is meant to fail, else forward. A forced failure skips the real call, so the system's state
// stays as it was.
BOOL WINAPI FakeClassNameFromGuid(const GUID *g, PSTR name, DWORD size, PDWORD req) {
    if (!Called("ClassNameFromGuid")) return FALSE;
    return Sys().ClassNameFromGuid(g, name, size, req);
}

HDEVINFO WINAPI FakeCreateDeviceInfoList(const GUID *g, HWND w) {
    if (!Called("CreateDeviceInfoList")) return INVALID_HANDLE_VALUE;
    return Sys().CreateDeviceInfoList(g, w);
}

BOOL WINAPI FakeCreateDeviceInfo(HDEVINFO s, PCSTR n, const GUID *g, PCSTR d, HWND w, DWORD f, PSP_DEVINFO_DATA dev) {
    if (!Called("CreateDeviceInfo")) return FALSE;
    return Sys().CreateDeviceInfo(s, n, g, d, w, f, dev);
}

BOOL WINAPI FakeOpenDeviceInfo(HDEVINFO s, PCSTR id, HWND w, DWORD f, PSP_DEVINFO_DATA dev) {
    if (!Called("OpenDeviceInfo")) return FALSE;
    if (Sys().OpenDeviceInfo(s, id, w, f, dev)) return TRUE;
    // A root device that only the registry's Windows 98/ME layout holds:
    // make it known to Wine under the same instance ID.
    std::string key9x = std::string("Enum\\") + id;
    bool found = false;
    // For the ID "Root\\Modem\\0000" this reads DeviceDesc from HKLM\Enum\Root\Modem\0000. If the
    // value isn't there, the device is unknown in both layouts and the open fails.
    std::string desc = ReadText(HKEY_LOCAL_MACHINE, key9x, "DeviceDesc", &found);
    if (!found) return FALSE;
    GUID cls;
    SP_DEVINFO_LIST_DETAIL_DATA_A detail;
    detail.cbSize = sizeof detail;
    if (!SetupDiGetDeviceInfoListDetailA(s, &detail)) return FALSE;
    // The new element must match the class of the list it goes into, so the class is taken from
    // the list itself.
    cls = detail.ClassGuid;
    // Without DICD_GENERATE_ID the name is taken as the complete instance ID, so the caller gets
    // the device it asked for and not a newly numbered one.
    return SetupDiCreateDeviceInfoA(s, id, &cls, desc.c_str(), w, 0, dev);
}

BOOL WINAPI FakeGetDeviceInstallParams(HDEVINFO s, PSP_DEVINFO_DATA d, PSP_DEVINSTALL_PARAMS_A p) {
    if (!Called("GetDeviceInstallParams")) return FALSE;
    return Sys().GetDeviceInstallParams(s, d, p);
}

BOOL WINAPI FakeSetDeviceInstallParams(HDEVINFO s, PSP_DEVINFO_DATA d, PSP_DEVINSTALL_PARAMS_A p) {
    if (!Called("SetDeviceInstallParams")) return FALSE;
    // The parameters are noted before forwarding, so they are logged even when the system rejects
    // them.
    g_log.installParamsDriverPath = p->DriverPath;
    g_log.installParamsFlags = p->Flags;
    g_log.installParamsFlagsEx = p->FlagsEx;
    return Sys().SetDeviceInstallParams(s, d, p);
}

// Builds the class-driver list from the INF named in the device's install parameters, so
// DriverPath has to be set by SetDeviceInstallParams beforehand. An unreadable INF still returns
// TRUE with an empty list, and the enumeration then ends at index 0. Other list types go to the
// system.
BOOL WINAPI FakeBuildDriverInfoList(HDEVINFO s, PSP_DEVINFO_DATA d, DWORD type) {
    if (!Called("BuildDriverInfoList")) return FALSE;
    if (type != SPDIT_CLASSDRIVER) return Sys().BuildDriverInfoList(s, d, type);
    SP_DEVINSTALL_PARAMS_A p;
    p.cbSize = sizeof p;
    if (!SetupDiGetDeviceInstallParamsA(s, d, &p)) return FALSE;
    g_classDrivers = InfDrivers(p.DriverPath);
    g_classDriversDevice = d->DevInst;
    return TRUE;
}

BOOL WINAPI FakeEnumDriverInfo(HDEVINFO s, PSP_DEVINFO_DATA d, DWORD type, DWORD i, PSP_DRVINFO_DATA_A drv) {
    if (!Called("EnumDriverInfo")) return FALSE;
    if (type != SPDIT_CLASSDRIVER) return Sys().EnumDriverInfo(s, d, type, i, drv);
    if (drv->cbSize != 780 && drv->cbSize != sizeof(SP_DRVINFO_DATA_A)) {
        SetLastError(ERROR_INVALID_USER_BUFFER);
        return FALSE;
    }
    // ERROR_NO_MORE_ITEMS is how a caller's loop learns that the list has ended, and a device
    // without a list here gets the same answer.
    if (d->DevInst != g_classDriversDevice || i >= g_classDrivers.size()) {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return FALSE;
    }
    drv->DriverType = SPDIT_CLASSDRIVER;
    // Carries the position in g_classDrivers to FakeSetSelectedDriver, which subtracts the 1
    // again: index 0 is stored as 1. Zero thus marks a record that didn't come from this
    // enumeration.
    drv->Reserved = i + 1;
    lstrcpynA(drv->Description, g_classDrivers[i].description.c_str(), LINE_LEN);
    lstrcpynA(drv->MfgName, g_classDrivers[i].manufacturer.c_str(), LINE_LEN);
    lstrcpynA(drv->ProviderName, "", LINE_LEN);
    return TRUE;
}

BOOL WINAPI FakeSetSelectedDriver(HDEVINFO s, PSP_DEVINFO_DATA d, PSP_DRVINFO_DATA_A drv) {
    if (!Called("SetSelectedDriver")) return FALSE;
    g_log.selectedDescription = drv->Description;
    g_log.selectedRecordSize = drv->cbSize;
    // Accepts only records numbered 1 up to the list size, and only for the device the list was
    // built for. This check also keeps the index below within range.
    if (drv->Reserved == 0 || drv->Reserved > g_classDrivers.size() || d->DevInst != g_classDriversDevice) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Wine builds a device's driver list once and picks the best match of
    // its hardware IDs: give the device the chosen model's ID only.
    const InfDriver &chosen = g_classDrivers[drv->Reserved - 1];
    // This overwrites the hardware IDs the device had before. It must precede the building of the
    // compatible-driver list, which is matched against them.
    if (!SetHardwareIds(s, d, {chosen.hardwareId})) return FALSE;
    if (!Sys().BuildDriverInfoList(s, d, SPDIT_COMPATDRIVER)) return FALSE;
    if (!SetupDiSelectBestCompatDrv(s, d)) return FALSE;
    SP_DRVINFO_DATA_A selected;
    selected.cbSize = sizeof selected;
    // Wine makes the choice by hardware ID, so a different model with the same ID could win.
    // Comparing the descriptions turns that into an error instead of a silent install of the wrong
    // model.
    if (!SetupDiGetSelectedDriverA(s, d, &selected) || chosen.description != selected.Description) {
        SetLastError(ERROR_NO_DRIVER_SELECTED);
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI FakeRegisterDeviceInfo(HDEVINFO s, PSP_DEVINFO_DATA d, DWORD f, PSP_DETSIG_CMPPROC c, PVOID cc,
                                   PSP_DEVINFO_DATA dup) {
    if (!Called("RegisterDeviceInfo")) return FALSE;
    return Sys().RegisterDeviceInfo(s, d, f, c, cc, dup);
}

BOOL WINAPI FakeRegisterCoDeviceInstallers(HDEVINFO s, PSP_DEVINFO_DATA d) {
    if (!Called("RegisterCoDeviceInstallers")) return FALSE;
    return Sys().RegisterCoDeviceInstallers(s, d);
}

BOOL WINAPI FakeCallClassInstaller(DI_FUNCTION f, HDEVINFO s, PSP_DEVINFO_DATA d) {
    if (!Called("CallClassInstaller")) return FALSE;
    return Sys().CallClassInstaller(f, s, d);
}

BOOL WINAPI FakeRemoveDevice(HDEVINFO s, PSP_DEVINFO_DATA d) {
    if (!Called("RemoveDevice")) return FALSE;
    return Sys().RemoveDevice(s, d);
}

BOOL WINAPI FakeDestroyDeviceInfoList(HDEVINFO s) {
    if (!Called("DestroyDeviceInfoList")) return FALSE;
    return Sys().DestroyDeviceInfoList(s);
}

HKEY WINAPI FakeOpenDevRegKey(HDEVINFO s, PSP_DEVINFO_DATA d, DWORD sc, DWORD hw, DWORD t, REGSAM a) {
    if (!Called("OpenDevRegKey")) return static_cast<HKEY>(INVALID_HANDLE_VALUE);
    return Sys().OpenDevRegKey(s, d, sc, hw, t, a);
}

HKEY WINAPI FakeCreateDevRegKey(HDEVINFO s, PSP_DEVINFO_DATA d, DWORD sc, DWORD hw, DWORD t, HINF i, PCSTR sec) {
    if (!Called("CreateDevRegKey")) return static_cast<HKEY>(INVALID_HANDLE_VALUE);
    return Sys().CreateDevRegKey(s, d, sc, hw, t, i, sec);
}

// The entries are matched to the table's fields by position alone. Some neighbours, such as the
// Get and Set install-parameter fakes, have the same signature, so swapping them would still
// compile and only misroute calls.
const SetupApiTable kWineTable = {
    FakeClassNameFromGuid,  FakeCreateDeviceInfoList, FakeCreateDeviceInfo,       FakeOpenDeviceInfo,
    FakeGetDeviceInstallParams, FakeSetDeviceInstallParams, FakeBuildDriverInfoList, FakeEnumDriverInfo,
    FakeSetSelectedDriver,  FakeRegisterDeviceInfo,   FakeRegisterCoDeviceInstallers, FakeCallClassInstaller,
    FakeRemoveDevice,       FakeDestroyDeviceInfoList, FakeOpenDevRegKey,         FakeCreateDevRegKey,
};

}  // namespace

// Gives access to the live log. Set failCall and failError after creating the ScopedWineSetupApi,
// because its constructor resets the log and would wipe them.
WineSetupLog &SetupLog() { return g_log; }

ScopedWineSetupApi::ScopedWineSetupApi() {
    g_log = WineSetupLog();
    wiztest::EditSystem([&](WizardSystem &s) { s.setupApi = kWineTable; });
}

ScopedWineSetupApi::~ScopedWineSetupApi() { wiztest::EditSystem([&](WizardSystem &s) { s.setupApi = {}; }); }

// ---------------------------------------------------------------- files

ScopedFile::ScopedFile(const std::string &source, const std::string &target) : target_(target) {
    // A target that already exists counts as success but isn't marked as placed, so the destructor
    // leaves it on disk. The source isn't compared with it.
    if (GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
        ok_ = true;
        return;
    }
    // TRUE makes the copy fail if the target has appeared since the check, so a file made by
    // someone else is neither overwritten here nor deleted later.
    placed_ = CopyFileA(source.c_str(), target.c_str(), TRUE) != FALSE;
    ok_ = placed_;
}

ScopedFile::~ScopedFile() {
    if (!placed_) return;
    DeleteFileA(target_.c_str());
    // Windows setup code may keep a precompiled copy beside an INF, so "x.inf" also has "x.pnf"
    // deleted. If there is none, the failed delete does no harm.
    std::string pnf = target_;
    size_t dot = pnf.rfind('.');
    if (dot != std::string::npos) DeleteFileA((pnf.substr(0, dot) + ".pnf").c_str());
}

namespace {

void RemoveFolder(const std::string &path) {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((path + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::string name = fd.cFileName;
            // Following these two entries would recurse into the same folder or climb out of it
            // into its parent.
            if (name == "." || name == "..") continue;
            std::string full = path + "\\" + name;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveFolder(full);
            else
                DeleteFileA(full.c_str());
        } while (FindNextFileA(h, &fd));
        // The search handle is closed before the folder is removed, since an open handle can keep
        // it in place. By then the folder has to be empty, as RemoveDirectoryA won't delete one
        // with contents.
        FindClose(h);
    }
    RemoveDirectoryA(path.c_str());
}

int g_tempCounter = 0;

}  // namespace

ScopedTempCwd::ScopedTempCwd() {
    char tmp[MAX_PATH] = "";
    GetTempPathA(sizeof tmp, tmp);
    char name[MAX_PATH];
    // The process ID separates test processes and the counter separates objects within one, as in
    // qtwiz_1234_1 and qtwiz_1234_2. No separator is needed after tmp because GetTempPathA ends
    // its result with a backslash.
    std::snprintf(name, sizeof name, "%sqtwiz_%lu_%d", tmp, GetCurrentProcessId(), ++g_tempCounter);
    path_ = name;
    CreateDirectoryA(path_.c_str(), nullptr);
    char cwd[MAX_PATH] = "";
    // The old directory has to be read before the switch, as the destructor returns to it.
    GetCurrentDirectoryA(sizeof cwd, cwd);
    previous_ = cwd;
    SetCurrentDirectoryA(path_.c_str());
}

ScopedTempCwd::~ScopedTempCwd() {
    // The process must leave the folder first: Windows doesn't remove a directory that is some
    // process's current one.
    SetCurrentDirectoryA(previous_.c_str());
    RemoveFolder(path_);
}

void ScopedTempCwd::Write(const std::string &relative, const std::string &content) const {
    // The relative path must use backslashes. For "a\\b\\c.txt" the loop starts behind the
    // temporary folder and creates a, then a\b, but not c.txt. Folders that already exist make
    // CreateDirectoryA fail, which is ignored.
    std::string full = path_ + "\\" + relative;
    // Make the folders on the way.
    for (size_t p = full.find('\\', path_.size() + 1); p != std::string::npos; p = full.find('\\', p + 1))
        CreateDirectoryA(full.substr(0, p).c_str(), nullptr);
    // CREATE_ALWAYS replaces an existing file, so writing the same name twice keeps only the later
    // content.
    HANDLE h = CreateFileA(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << full;
    DWORD written = 0;
    WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(h);
}

}  // namespace qt_wiz
