// Test support of the modem suite: the SetupAPI device tree and registry of
// the Wine prefix, used as a real system.
//
// Wine lists no COM ports and no modems of its own, so the tests register
// the devices they need and remove them afterwards. Every test that touches
// the device tree holds the named mutex kDeviceTreeMutex for its whole run,
// so suites that run in parallel in one prefix do not see each other's
// devices.
#pragma once

#include <windows.h>
#include <setupapi.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "os_version.h"
#include "setupapi_table.h"

namespace qt_wiz {

extern const char kDeviceTreeMutex[];  // "QtWizardDeviceTree"

// A multi-string from its pieces ("A", "B" -> "A\0B\0\0").
std::string MultiString(const std::vector<std::string> &items);

// The folder of the test program (the suite's INFs are copied there).
std::string ProgramFolder();
// A path in the suite's data folder beside the program.
std::string DataFile(const char *name);

// Holds the device-tree mutex, and removes at the end every Modem or Ports
// device that appeared during the test, and the registry trees of the
// Windows 98/ME layout that the tests create.
class DeviceTreeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A present device of the Ports class. friendlyName/hardwareIds: nullptr
    // leaves the property unset. Returns its instance ID.
    std::string AddPort(const char *friendlyName, const std::vector<std::string> *hardwareIds);
    // Removes a device of the test by its instance ID, as when it is
    // unplugged.
    static void RemoveDevice(const std::string &instanceId);
    // A present modem whose driver key holds the given text values
    // (name/value pairs); withDriverKey false gives it no driver key.
    std::string AddModem(const std::vector<std::pair<std::string, std::string>> &driverValues,
                         bool withDriverKey = true, const char *hardwareId = nullptr);
    // Windows 98/ME layout of a modem: "DeviceDesc" and "Driver" in the
    // device's hardware key, and "AttachedTo" (unless nullptr) in
    // HKLM "System\CurrentControlSet\Services\Class\<driver>".
    std::string AddModem9x(const char *deviceDesc, const char *driver, const char *attachedTo);

    // A present modem as the phone's driver leaves it: its name, its port,
    // an old init command "AT+OLD" and a serial settings record at 9600
    // bit/s. Returns its instance ID.
    std::string AddPhoneModem(const char *name, const char *port);
    // A serial settings record (28 bytes) with the given speed.
    static std::vector<unsigned char> Dcb(DWORD baud);
    // A text value of a device's driver key ("<missing>", "<no key>").
    std::string DriverText(const std::string &instanceId, const char *name);
    // The serial settings record of a device's driver key, empty when missing.
    std::vector<unsigned char> DriverDcb(const std::string &instanceId);

    // Driver-key access of a device by its instance ID.
    HKEY OpenDriverKey(const std::string &instanceId, REGSAM access);
    // Instance IDs of the devices of a class (all, or present only).
    static std::vector<std::string> InstanceIds(const GUID &classGuid, DWORD flags);
    // Instance IDs of the Modem devices created during this test.
    std::vector<std::string> NewModems() const;

private:
    void RemoveNewDevices(const GUID &classGuid, const std::set<std::string> &before);
    HANDLE mutex_ = nullptr;
    std::set<std::string> modemsBefore_;
    std::set<std::string> portsBefore_;
};

// Makes the version tests answer the given Windows version while alive.
class ScopedOsVersion {
public:
    enum Version { Win95, Win98, WinMe, WinXp, Vista };
    explicit ScopedOsVersion(Version v);
    ~ScopedOsVersion();
};

// Registry helpers.
bool KeyExists(HKEY root, const std::string &path);
bool ReadValue(HKEY key, const char *name, DWORD *type, std::vector<unsigned char> *data);
std::string ReadText(HKEY root, const std::string &path, const char *name, bool *found = nullptr);
void WriteText(HKEY root, const std::string &path, const char *name, const std::string &value);
void DeleteTree(HKEY root, const std::string &path);

// A SetupAPI table that runs the installation on Wine: the class-driver
// list, which Wine does not build, is read from the INF's model lines by the
// table itself, and selecting one of its drivers (unimplemented in Wine)
// gives the device that model's hardware ID and lets Wine build its
// compatible-driver list and pick that driver. Root devices that the
// Windows 95/98/ME path writes into the registry are made known to Wine
// when they are opened. Every call is logged; one call can be made to fail.
struct WineSetupLog {
    std::vector<std::string> calls;
    std::string selectedDescription;
    DWORD selectedRecordSize = 0;
    std::string failCall;     // name of the entry that fails, "" for none
    DWORD failError = 0;
    std::string installParamsDriverPath;
    DWORD installParamsFlags = 0;
    DWORD installParamsFlagsEx = 0;
};
WineSetupLog &SetupLog();

class ScopedWineSetupApi {
public:
    ScopedWineSetupApi();
    ~ScopedWineSetupApi();
};

// Puts a file into place for the test and removes it afterwards, unless it
// was there before.
class ScopedFile {
public:
    ScopedFile(const std::string &source, const std::string &target);
    ~ScopedFile();
    bool ok() const { return ok_; }

private:
    std::string target_;
    bool ok_ = false;
    bool placed_ = false;
};

// A temporary folder made the current directory while alive.
class ScopedTempCwd {
public:
    ScopedTempCwd();
    ~ScopedTempCwd();
    const std::string &path() const { return path_; }
    // Writes a file below the folder (relative path with backslashes).
    void Write(const std::string &relative, const std::string &content) const;

private:
    std::string path_;
    std::string previous_;
};

}  // namespace qt_wiz
