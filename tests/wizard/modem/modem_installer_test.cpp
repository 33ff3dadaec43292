#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "device_enum.h"
#include "modem_installer.h"
#include "setupapi_table.h"
#include "wine_devices.h"
#include "wizard_test_support.h"

namespace {

using qt_wiz::DataFile;
using qt_wiz::DeviceTreeTest;
using qt_wiz::ReadText;
using qt_wiz::ScopedFile;
using qt_wiz::ScopedOsVersion;
using qt_wiz::ScopedTempCwd;
using qt_wiz::ScopedWineSetupApi;
using qt_wiz::SetupLog;
using qt_wiz::WriteText;
using Bytes = std::vector<unsigned char>;

const char kServicesModem[] = "System\\CurrentControlSet\\Services\\Class\\Modem";
const char kRootModem[] = "Enum\\Root\\Modem";

Bytes Le32(std::initializer_list<uint32_t> words) {
    Bytes out;
    for (uint32_t w : words) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>((w >> (8 * i)) & 0xff));
    }
    return out;
}

Bytes TextBytes(const std::string &s) {
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

struct RegValue {
    std::string name;
    DWORD type;
    Bytes data;
    bool operator==(const RegValue &o) const { return name == o.name && type == o.type && data == o.data; }
};

std::ostream &operator<<(std::ostream &os, const RegValue &v) {
    os << v.name << " type " << v.type << " [";
    for (unsigned char c : v.data) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X ", c);
        os << hex;
    }
    return os << "]";
}

// The values of a key in the order the registry keeps them.
std::vector<RegValue> AllValues(HKEY key) {
    std::vector<RegValue> out;
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD nameLen = sizeof name;
        BYTE data[2048];
        DWORD size = sizeof data;
        DWORD type = 0;
        if (RegEnumValueA(key, i, name, &nameLen, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
        out.push_back({name, type, Bytes(data, data + size)});
    }
    return out;
}

std::vector<RegValue> AllValues(HKEY root, const std::string &path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
    std::vector<RegValue> v = AllValues(key);
    RegCloseKey(key);
    return v;
}

const RegValue *Find(const std::vector<RegValue> &values, const char *name) {
    for (const RegValue &v : values) {
        if (_stricmp(v.name.c_str(), name) == 0) return &v;
    }
    return nullptr;
}

const Bytes kExpectedDcb = {0x1C, 0x00, 0x00, 0x00, 0x00, 0xC2, 0x01, 0x00, 0x15, 0x20, 0x00, 0x00, 0x00, 0x00,
                            0x0A, 0x00, 0x0A, 0x00, 0x08, 0x00, 0x00, 0x11, 0x13, 0x00, 0x00, 0x00, 0x00, 0x00};
const Bytes kExpectedDefault = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x01, 0x00, 0x00};

// The hook's values as a driver key holds them (the registry does not keep
// the order of writing).
void ExpectDriverKeyValues(const std::vector<RegValue> &values, const std::string &port, const std::string &name) {
    for (const char *n : {"AttachedTo", "DCB", "Default", "ID", "DriverDate", "Model", "FriendlyName"})
        ASSERT_NE(Find(values, n), nullptr) << n << " missing";
    EXPECT_EQ(*Find(values, "AttachedTo"), (RegValue{"AttachedTo", REG_SZ, TextBytes(port)}));
    EXPECT_EQ(*Find(values, "DCB"), (RegValue{"DCB", REG_BINARY, kExpectedDcb}));
    EXPECT_EQ(*Find(values, "Default"), (RegValue{"Default", REG_BINARY, kExpectedDefault}));
    EXPECT_EQ(Find(values, "ID")->type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(Find(values, "ID")->data.size(), 4u);
    EXPECT_EQ(*Find(values, "DriverDate"), (RegValue{"DriverDate", REG_SZ, TextBytes("8-16-2002")}));
    EXPECT_EQ(*Find(values, "Model"), (RegValue{"Model", REG_SZ, TextBytes(name)}));
}

TEST(ModemDriverRecords, DcbAndDefaultBytes) {
    EXPECT_EQ(Bytes(kModemDefaultDcb, kModemDefaultDcb + sizeof kModemDefaultDcb), kExpectedDcb);
    EXPECT_EQ(Bytes(kModemDefaultSettings, kModemDefaultSettings + sizeof kModemDefaultSettings),
              Le32({1, 0, 0, 0, 0x110}));
    // The record read as the system's serial settings.
    DCB dcb;
    ASSERT_EQ(sizeof dcb, sizeof kModemDefaultDcb);
    std::memcpy(&dcb, kModemDefaultDcb, sizeof dcb);
    EXPECT_EQ(dcb.DCBlength, 28u);
    EXPECT_EQ(dcb.BaudRate, 115200u);
    EXPECT_EQ(dcb.fBinary, 1u);
    EXPECT_EQ(dcb.fParity, 0u);
    EXPECT_EQ(dcb.fOutxCtsFlow, 1u);
    EXPECT_EQ(dcb.fOutxDsrFlow, 0u);
    EXPECT_EQ(dcb.fDtrControl, static_cast<DWORD>(DTR_CONTROL_ENABLE));
    EXPECT_EQ(dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_HANDSHAKE));
    EXPECT_EQ(dcb.fOutX, 0u);
    EXPECT_EQ(dcb.fInX, 0u);
    EXPECT_EQ(dcb.XonLim, 10);
    EXPECT_EQ(dcb.XoffLim, 10);
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.Parity, NOPARITY);
    EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
    EXPECT_EQ(dcb.XonChar, 0x11);
    EXPECT_EQ(dcb.XoffChar, 0x13);
}

TEST(ModemDriverRecords, RootMfgIsStandardModemTypesInGbk) {
    const unsigned char expected[] = {0x28, 0xB1, 0xEA, 0xD7, 0xBC, 0xB5, 0xF7, 0xD6, 0xC6, 0xBD,
                                      0xE2, 0xB5, 0xF7, 0xC6, 0xF7, 0xC0, 0xE0, 0xD0, 0xCD, 0x29};
    ASSERT_EQ(std::strlen(kRootModemMfg), sizeof expected);
    EXPECT_EQ(0, std::memcmp(kRootModemMfg, expected, sizeof expected));
}

TEST(SetupApiSeam, DeliverableBindsSystemEntries) {
    wiztest::EditSystem([&](WizardSystem &s) { s.setupApi = {}; });
    EXPECT_EQ(SetupApi().SetSelectedDriver, &SetupDiSetSelectedDriverA);
    EXPECT_EQ(SetupApi().BuildDriverInfoList, &SetupDiBuildDriverInfoList);
    EXPECT_EQ(SetupApi().CallClassInstaller, &SetupDiCallClassInstaller);
    {
        ScopedWineSetupApi wine;
        EXPECT_NE(SetupApi().SetSelectedDriver, &SetupDiSetSelectedDriverA);
    }
    EXPECT_EQ(SetupApi().SetSelectedDriver, &SetupDiSetSelectedDriverA);
}

// ---------------------------------------------------------------- INF lookup

TEST(FindInfModel, FirstModeGivesFirstLine) {
    char id[128] = "stale";
    char desc[261] = "stale";
    ASSERT_TRUE(FindInfModel(DataFile("qtmodem.inf").c_str(), id, sizeof id, desc, sizeof desc));
    EXPECT_STREQ(id, "QTEST\\GPRS_PHONE");
    EXPECT_STREQ(desc, "Qtest GPRS Phone");
}

TEST(FindInfModel, FindModeComparesFieldTwoExactly) {
    struct Case {
        const char *inf;
        const char *id;
        bool found;
        const char *desc;
    } cases[] = {
        {"qtmodem.inf", "QTEST\\OTHER_MODEM", true, "Qtest Other Modem"},
        {"qtmodem.inf", "QTEST\\THIRD_MODEM", true, "Qtest Third Modem"},
        {"qtmodem.inf", "qtest\\other_modem", false, ""},        // case-sensitive
        {"qtmodem.inf", "QTEST\\GPRS_PHONE_COMPAT", false, ""},  // field 3 is not looked at
        {"qtmodem.inf", "", false, ""},
        {"mdmgen.inf", "MDMGEN", true, "Qtest Standard Modem"},  // not the first line
        {"mdmgen.inf", "MDMGEN_VOICE", true, "Qtest Voice Modem"},
        {"mdmgen.inf", "MDMGE", false, ""},
        {"missing.inf", "MDMGEN", false, ""},
    };
    for (const Case &c : cases) {
        char id[128];
        std::strcpy(id, c.id);
        char desc[261] = "";
        EXPECT_EQ(FindInfModel(DataFile(c.inf).c_str(), id, 0, desc, sizeof desc), c.found) << c.inf << " " << c.id;
        EXPECT_STREQ(desc, c.desc) << c.inf << " " << c.id;
    }
}

TEST(FindInfModel, MalformedInfs) {
    ScopedTempCwd dir;
    const std::string head = "[Version]\r\nSignature=\"$Windows NT$\"\r\nClass=Modem\r\n";
    dir.Write("noman.inf", head + "[Models]\r\n\"A\"=I, X\\A\r\n");
    dir.Write("nomodels.inf", head + "[Manufacturer]\r\n\"M\"=Models\r\n");
    dir.Write("emptymodels.inf", head + "[Manufacturer]\r\n\"M\"=Models\r\n[Models]\r\n");
    dir.Write("nofield.inf", head + "[Manufacturer]\r\n\"M\"\r\n[Models]\r\n\"A\"=I, X\\A\r\n");
    dir.Write("shortline.inf", head + "[Manufacturer]\r\n\"M\"=Models\r\n[Models]\r\n\"A\"=I\r\n\"B\"=I, X\\B\r\n");
    for (const char *name : {"noman.inf", "nomodels.inf", "emptymodels.inf", "nofield.inf"}) {
        std::string path = dir.path() + "\\" + name;
        char id[128] = "";
        char desc[261] = "";
        EXPECT_FALSE(FindInfModel(path.c_str(), id, sizeof id, desc, sizeof desc)) << name;
        std::strcpy(id, "X\\A");
        EXPECT_FALSE(FindInfModel(path.c_str(), id, 0, desc, sizeof desc)) << name;
    }
    // Hardware IDs are compared case-sensitively: "mdmgen" is not "MDMGEN".
    dir.Write("cases.inf", head + "[Manufacturer]\r\n\"M\"=Models\r\n[Models]\r\n\"Lower\"=I, mdmgen\r\n"
                                  "\"Upper\"=I, MDMGEN\r\n");
    {
        std::string casesPath = dir.path() + "\\cases.inf";
        char generic[128] = "MDMGEN";
        char found[261] = "";
        EXPECT_TRUE(FindInfModel(casesPath.c_str(), generic, 0, found, sizeof found));
        EXPECT_STREQ(found, "Upper");
    }
    // A line without field 2 is passed over in find mode; in first mode it
    // gives an empty hardware ID.
    std::string path = dir.path() + "\\shortline.inf";
    char id[128] = "X\\B";
    char desc[261] = "";
    EXPECT_TRUE(FindInfModel(path.c_str(), id, 0, desc, sizeof desc));
    EXPECT_STREQ(desc, "B");
    char first[128] = "stale";
    EXPECT_TRUE(FindInfModel(path.c_str(), first, sizeof first, desc, sizeof desc));
    EXPECT_STREQ(first, "");
    EXPECT_STREQ(desc, "A");
}

TEST(FindInfModel, SmallBuffersStayTerminated) {
    char id[6];
    std::memset(id, 'x', sizeof id);
    char desc[4];
    std::memset(desc, 'y', sizeof desc);
    EXPECT_TRUE(FindInfModel(DataFile("qtmodem.inf").c_str(), id, sizeof id, desc, sizeof desc));
    EXPECT_LT(strnlen(id, sizeof id), sizeof id);
    EXPECT_LT(strnlen(desc, sizeof desc), sizeof desc);
}

// ---------------------------------------------------------------- hook

class DriverKeyHook : public DeviceTreeTest {
protected:
    // Calls the hook on a registered modem of the test.
    void RunHook(const std::string &instanceId, const ModemInstallContext &ctx) {
        HDEVINFO list = SetupDiCreateDeviceInfoList(&kModemClassGuid, nullptr);
        SP_DEVINFO_DATA dev;
        dev.cbSize = sizeof dev;
        ASSERT_TRUE(SetupDiOpenDeviceInfoA(list, instanceId.c_str(), nullptr, 0, &dev));
        WriteModemDriverKey(list, &dev, const_cast<ModemInstallContext *>(&ctx));
        SetupDiDestroyDeviceInfoList(list);
    }
    std::vector<RegValue> DriverValues(const std::string &instanceId) {
        HKEY key = OpenDriverKey(instanceId, KEY_READ);
        if (key == INVALID_HANDLE_VALUE) return {};
        std::vector<RegValue> v = AllValues(key);
        RegCloseKey(key);
        return v;
    }
    static ModemInstallContext Context(const char *port, const char *name) {
        ModemInstallContext ctx;
        ctx.port = port;
        ctx.friendlyName = name;
        ctx.classGuid = kModemClassGuid;
        ctx.description = "Qtest GPRS Phone";
        return ctx;
    }
};

TEST_F(DriverKeyHook, CreatesDriverKeyWithSevenValuesOnNt) {
    std::string id = AddModem({}, false);
    ASSERT_EQ(OpenDriverKey(id, KEY_READ), INVALID_HANDLE_VALUE);
    RunHook(id, Context("COM7", "Qtest Phone"));
    std::vector<RegValue> values = DriverValues(id);
    ExpectDriverKeyValues(values, "COM7", "Qtest Phone");
    EXPECT_EQ(*Find(values, "FriendlyName"), (RegValue{"FriendlyName", REG_SZ, TextBytes("Qtest Phone")}));
    // The NT family has no Windows 98/ME class key: nothing linked.
    EXPECT_FALSE(qt_wiz::KeyExists(HKEY_LOCAL_MACHINE, kRootModem));
}

TEST_F(DriverKeyHook, OverwritesExistingDriverKey) {
    std::string id = AddModem({{"AttachedTo", "COM1"}, {"FriendlyName", "Old"}, {"Keep", "me"}});
    RunHook(id, Context("COM9", ""));  // the port road: no name yet
    std::vector<RegValue> values = DriverValues(id);
    ExpectDriverKeyValues(values, "COM9", "");
    EXPECT_EQ(*Find(values, "FriendlyName"), (RegValue{"FriendlyName", REG_SZ, TextBytes("")}));
    EXPECT_EQ(*Find(values, "Keep"), (RegValue{"Keep", REG_SZ, TextBytes("me")}));
}

TEST_F(DriverKeyHook, Win98LinksRootDeviceToMatchingClassSubkey) {
    struct Case {
        const char *port;
        const char *name;
        const char *linked;
    } cases[] = {
        {"COM7", "Qtest Phone", "Modem\\0001"},  // name and port equal
        {"COM8", "Qtest Phone", "Modem\\0002"},
        {"COM7", "", "Modem\\0003"},             // the subkey with an empty name
        {"COM5", "Nobody", "Modem\\0003"},       // no match: the last subkey
    };
    for (const Case &c : cases) {
        ScopedOsVersion os(ScopedOsVersion::Win98);
        qt_wiz::DeleteTree(HKEY_LOCAL_MACHINE, kServicesModem);
        qt_wiz::DeleteTree(HKEY_LOCAL_MACHINE, kRootModem);
        const std::string svc = kServicesModem;
        WriteText(HKEY_LOCAL_MACHINE, svc + "\\0000", "FriendlyName", "Other");
        WriteText(HKEY_LOCAL_MACHINE, svc + "\\0000", "AttachedTo", "COM7");
        WriteText(HKEY_LOCAL_MACHINE, svc + "\\0001", "FriendlyName", "Qtest Phone");
        WriteText(HKEY_LOCAL_MACHINE, svc + "\\0001", "AttachedTo", "COM7");
        WriteText(HKEY_LOCAL_MACHINE, svc + "\\0002", "FriendlyName", "Qtest Phone");
        WriteText(HKEY_LOCAL_MACHINE, svc + "\\0002", "AttachedTo", "COM8");
        WriteText(HKEY_LOCAL_MACHINE, svc + "\\0003", "FriendlyName", "");
        WriteText(HKEY_LOCAL_MACHINE, svc + "\\0003", "AttachedTo", "COM7");
        WriteText(HKEY_LOCAL_MACHINE, std::string(kRootModem) + "\\0000", "Driver", "Modem\\0000");
        WriteText(HKEY_LOCAL_MACHINE, std::string(kRootModem) + "\\0001", "DeviceDesc", "newest");

        std::string id = AddModem({}, false);
        RunHook(id, Context(c.port, c.name));
        EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, std::string(kRootModem) + "\\0001", "Driver"), c.linked)
            << c.port << " " << c.name;
        EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, std::string(kRootModem) + "\\0000", "Driver"), "Modem\\0000");
        ExpectDriverKeyValues(DriverValues(id), c.port, c.name);
    }
}

TEST_F(DriverKeyHook, Win98EmptyClassKeyLinksNothing) {
    ScopedOsVersion os(ScopedOsVersion::WinMe);
    WriteText(HKEY_LOCAL_MACHINE, kServicesModem, "Unrelated", "x");
    WriteText(HKEY_LOCAL_MACHINE, std::string(kRootModem) + "\\0000", "DeviceDesc", "d");
    std::string id = AddModem({}, false);
    RunHook(id, Context("COM7", "Qtest Phone"));
    bool found = true;
    ReadText(HKEY_LOCAL_MACHINE, std::string(kRootModem) + "\\0000", "Driver", &found);
    EXPECT_FALSE(found);
}

// ---------------------------------------------------------------- root devices

using RootDevice9x = DeviceTreeTest;

TEST_F(RootDevice9x, CreatesRootKeyWithNineValuesInOrder) {
    ScopedOsVersion os(ScopedOsVersion::Win98);
    ScopedWineSetupApi wine;
    WriteText(HKEY_LOCAL_MACHINE, std::string(kRootModem) + "\\0000", "DeviceDesc", "taken");
    WriteText(HKEY_LOCAL_MACHINE, std::string(kServicesModem) + "\\0000", "FriendlyName", "a");
    WriteText(HKEY_LOCAL_MACHINE, std::string(kServicesModem) + "\\0001", "FriendlyName", "b");

    HDEVINFO list = SetupDiCreateDeviceInfoList(&kModemClassGuid, nullptr);
    SP_DEVINFO_DATA dev;
    std::memset(&dev, 0, sizeof dev);
    ASSERT_TRUE(CreateRootDevice9x(list, "Modem", kModemClassGuid, "Qtest Root Modem", &dev));
    char instance[256] = "";
    EXPECT_TRUE(SetupDiGetDeviceInstanceIdA(list, &dev, instance, sizeof instance, nullptr));
    EXPECT_STREQ(instance, "ROOT\\MODEM\\0001");
    SetupDiDestroyDeviceInfoList(list);

    const std::vector<RegValue> expected = {
        {"Capabilities", REG_BINARY, {0x14, 0x00, 0x00, 0x00}},
        {"Class", REG_SZ, TextBytes("Modem")},
        {"ClassGUID", REG_SZ, TextBytes("{4D36E96D-E325-11CE-BFC1-08002BE10318}")},
        {"ConfigFlags", REG_BINARY, {0x00, 0x00, 0x00, 0x00}},
        {"DeviceDesc", REG_SZ, TextBytes("Qtest Root Modem")},
        {"Driver", REG_SZ, TextBytes("Modem\\0002")},
        {"FriendlyName", REG_SZ, TextBytes("Qtest Root Modem")},
        {"HardwareID", REG_SZ, TextBytes("MDMGEN")},
        {"Mfg", REG_SZ, TextBytes(kRootModemMfg)},
    };
    EXPECT_EQ(AllValues(HKEY_LOCAL_MACHINE, std::string(kRootModem) + "\\0001"), expected);
}

TEST_F(RootDevice9x, OpenFailureReturnsFalseWithError) {
    // Wine's own SetupAPI knows no device that only the registry holds.
    ScopedOsVersion os(ScopedOsVersion::Win98);
    HDEVINFO list = SetupDiCreateDeviceInfoList(&kModemClassGuid, nullptr);
    SP_DEVINFO_DATA dev;
    std::memset(&dev, 0, sizeof dev);
    SetLastError(0);
    EXPECT_FALSE(CreateRootDevice9x(list, "Modem", kModemClassGuid, "Qtest Root Modem", &dev));
    EXPECT_NE(GetLastError(), 0u);
    EXPECT_TRUE(qt_wiz::KeyExists(HKEY_LOCAL_MACHINE, std::string(kRootModem) + "\\0000"));
    SetupDiDestroyDeviceInfoList(list);
}

TEST_F(RootDevice9x, LinkWritesDriverOfNewestRootDevice) {
    for (const char *n : {"0000", "0001", "0002"})
        WriteText(HKEY_LOCAL_MACHINE, std::string(kRootModem) + "\\" + n, "DeviceDesc", n);
    EXPECT_TRUE(LinkRootDeviceDriver(kModemClassGuid, "d", "0007"));
    EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, std::string(kRootModem) + "\\0002", "Driver"), "Modem\\0007");
    bool found = true;
    ReadText(HKEY_LOCAL_MACHINE, std::string(kRootModem) + "\\0001", "Driver", &found);
    EXPECT_FALSE(found);
}

TEST_F(RootDevice9x, LinkFailsWithoutRootKeys) {
    EXPECT_FALSE(LinkRootDeviceDriver(kModemClassGuid, "d", "0000"));
    // A class key without devices: the "N - 1" device does not exist.
    WriteText(HKEY_LOCAL_MACHINE, kRootModem, "Other", "x");
    EXPECT_FALSE(LinkRootDeviceDriver(kModemClassGuid, "d", "0000"));
    EXPECT_FALSE(qt_wiz::KeyExists(HKEY_LOCAL_MACHINE, std::string(kRootModem) + "\\-001"));
}

// ---------------------------------------------------------------- installation

int g_hookCalls = 0;
std::vector<std::string> g_callsAtHook;

void CountingHook(HDEVINFO list, SP_DEVINFO_DATA *dev, void *ctx) {
    ++g_hookCalls;
    g_callsAtHook = SetupLog().calls;
    WriteModemDriverKey(list, dev, ctx);
}

class ModemInstall : public DeviceTreeTest {
protected:
    void SetUp() override {
        DeviceTreeTest::SetUp();
        g_hookCalls = 0;
        g_callsAtHook.clear();
    }
    static ModemInstallContext Context(const char *port, const char *name, const char *desc) {
        ModemInstallContext ctx;
        ctx.port = port;
        ctx.friendlyName = name;
        ctx.classGuid = kModemClassGuid;
        ctx.description = desc;
        return ctx;
    }
    static int Count(const char *call) {
        const std::vector<std::string> &c = SetupLog().calls;
        return static_cast<int>(std::count(c.begin(), c.end(), call));
    }
    static size_t Index(const std::vector<std::string> &calls, const char *call) {
        return static_cast<size_t>(std::find(calls.begin(), calls.end(), call) - calls.begin());
    }
    std::string DriverText(const std::string &instanceId, const char *name) {
        HKEY key = OpenDriverKey(instanceId, KEY_READ);
        if (key == INVALID_HANDLE_VALUE) return "<no key>";
        std::vector<RegValue> values = AllValues(key);
        RegCloseKey(key);
        const RegValue *v = Find(values, name);
        if (!v) return "<missing>";
        return std::string(v->data.begin(), std::find(v->data.begin(), v->data.end(), 0));
    }
    std::vector<RegValue> DriverValues(const std::string &instanceId) {
        HKEY key = OpenDriverKey(instanceId, KEY_READ);
        if (key == INVALID_HANDLE_VALUE) return {};
        std::vector<RegValue> v = AllValues(key);
        RegCloseKey(key);
        return v;
    }
};

TEST_F(ModemInstall, NtInstallsDriverOfDescription) {
    ScopedOsVersion os(ScopedOsVersion::WinXp);
    ScopedWineSetupApi wine;
    const std::string inf = DataFile("qtmodem.inf");
    ModemInstallContext ctx = Context("COM7", "Qtest Phone", "Qtest GPRS Phone");
    EXPECT_EQ(InstallDeviceFromInf(kModemClassGuid, "QTEST\\GPRS_PHONE", "Qtest GPRS Phone", inf.c_str(),
                                   CountingHook, &ctx),
              0u);
    EXPECT_EQ(SetupLog().selectedDescription, "Qtest GPRS Phone");
    EXPECT_EQ(SetupLog().selectedRecordSize, 796u);
    EXPECT_EQ(SetupLog().installParamsDriverPath, inf);
    EXPECT_TRUE(SetupLog().installParamsFlags & DI_ENUMSINGLEINF);
    EXPECT_TRUE(SetupLog().installParamsFlagsEx & DI_FLAGSEX_ALLOWEXCLUDEDDRVS);
    EXPECT_EQ(Count("CreateDeviceInfo"), 1);
    EXPECT_EQ(Count("OpenDeviceInfo"), 0);
    EXPECT_EQ(Count("RemoveDevice"), 0);
    EXPECT_EQ(Count("DestroyDeviceInfoList"), 1);

    // The hook runs after registration and before the class installer.
    ASSERT_EQ(g_hookCalls, 1);
    EXPECT_LT(Index(g_callsAtHook, "RegisterDeviceInfo"), g_callsAtHook.size());
    EXPECT_LT(Index(g_callsAtHook, "RegisterCoDeviceInstallers"), g_callsAtHook.size());
    EXPECT_EQ(Index(g_callsAtHook, "CallClassInstaller"), g_callsAtHook.size());
    EXPECT_EQ(Count("CallClassInstaller"), 1);

    std::vector<std::string> modems = NewModems();
    ASSERT_EQ(modems.size(), 1u);
    EXPECT_EQ(modems[0].compare(0, 11, "ROOT\\MODEM\\"), 0) << modems[0];
    EXPECT_EQ(DriverText(modems[0], "InstalledSection"), "Phone_Install");  // the class installer ran
    std::vector<RegValue> values = DriverValues(modems[0]);
    ExpectDriverKeyValues(values, "COM7", "Qtest Phone");
    EXPECT_TRUE(DeviceExists(kModemClassGuid, "QTEST\\GPRS_PHONE"));
}

TEST_F(ModemInstall, DescriptionComparedIgnoringCase) {
    ScopedWineSetupApi wine;
    ModemInstallContext ctx = Context("COM7", "", "QTEST OTHER MODEM");
    EXPECT_EQ(InstallDeviceFromInf(kModemClassGuid, "QTEST\\OTHER_MODEM", "QTEST OTHER MODEM",
                                   DataFile("qtmodem.inf").c_str(), WriteModemDriverKey, &ctx),
              0u);
    EXPECT_EQ(SetupLog().selectedDescription, "Qtest Other Modem");
}

TEST_F(ModemInstall, NoDescriptionMatchSelectsLastDriver) {
    ScopedWineSetupApi wine;
    ModemInstallContext ctx = Context("COM7", "", "No Such Model");
    EXPECT_EQ(InstallDeviceFromInf(kModemClassGuid, "QTEST\\THIRD_MODEM", "No Such Model",
                                   DataFile("qtmodem.inf").c_str(), WriteModemDriverKey, &ctx),
              0u);
    EXPECT_EQ(SetupLog().selectedDescription, "Qtest Third Modem");
    std::vector<std::string> modems = NewModems();
    ASSERT_EQ(modems.size(), 1u);
    EXPECT_EQ(DriverText(modems[0], "InstalledSection"), "Other_Install");
}

TEST_F(ModemInstall, MissingInfRemovesDevice) {
    ScopedWineSetupApi wine;
    ModemInstallContext ctx = Context("COM7", "", "Qtest GPRS Phone");
    DWORD rc = InstallDeviceFromInf(kModemClassGuid, "QTEST\\GPRS_PHONE", "Qtest GPRS Phone",
                                    DataFile("nowhere.inf").c_str(), CountingHook, &ctx);
    EXPECT_TRUE(rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND) << rc;
    EXPECT_EQ(Count("CreateDeviceInfo"), 1);
    EXPECT_GE(Count("RemoveDevice"), 1);
    EXPECT_EQ(Count("SetDeviceInstallParams"), 0);
    EXPECT_EQ(g_hookCalls, 0);
    EXPECT_TRUE(NewModems().empty());
    EXPECT_EQ(Count("DestroyDeviceInfoList"), 1);
}

TEST_F(ModemInstall, OverlongInfPathFailsBeforeCopy) {
    ScopedWineSetupApi wine;
    std::string path = "C:\\" + std::string(300, 'p') + ".inf";
    ModemInstallContext ctx = Context("COM7", "", "x");
    EXPECT_EQ(InstallDeviceFromInf(kModemClassGuid, "QTEST\\GPRS_PHONE", "x", path.c_str(), CountingHook, &ctx),
              static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_EQ(Count("SetDeviceInstallParams"), 0);
    EXPECT_TRUE(NewModems().empty());
}

TEST_F(ModemInstall, FolderOrEmptyPathSetsNoSingleInfFlag) {
    struct Case {
        std::string path;
        std::string driverPath;
    } cases[] = {{qt_wiz::ProgramFolder() + "\\wizard_modem", qt_wiz::ProgramFolder() + "\\wizard_modem"},
                 {"", ""}};
    for (const Case &c : cases) {
        ScopedWineSetupApi wine;
        SetupLog().failCall = "BuildDriverInfoList";
        SetupLog().failError = ERROR_NOT_ENOUGH_MEMORY;
        ModemInstallContext ctx = Context("COM7", "", "x");
        EXPECT_EQ(InstallDeviceFromInf(kModemClassGuid, "QTEST\\NONE", "x", c.path.c_str(), CountingHook, &ctx),
                  static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
        EXPECT_EQ(SetupLog().installParamsDriverPath, c.driverPath);
        EXPECT_FALSE(SetupLog().installParamsFlags & DI_ENUMSINGLEINF);
        EXPECT_TRUE(SetupLog().installParamsFlagsEx & DI_FLAGSEX_ALLOWEXCLUDEDDRVS);
        EXPECT_GE(Count("RemoveDevice"), 1);
        EXPECT_TRUE(NewModems().empty());
    }
}

TEST_F(ModemInstall, FailingStepsReturnTheirCodeAndClean) {
    struct Case {
        const char *call;
        DWORD error;
        bool deviceCreated;
        int hookCalls;
    } cases[] = {
        {"ClassNameFromGuid", ERROR_INVALID_CLASS, false, 0},
        {"CreateDeviceInfoList", ERROR_NOT_ENOUGH_MEMORY, false, 0},
        {"CreateDeviceInfo", ERROR_DEVINST_ALREADY_EXISTS, false, 0},
        {"GetDeviceInstallParams", ERROR_INVALID_PARAMETER, true, 0},
        {"SetDeviceInstallParams", ERROR_INVALID_FLAGS, true, 0},
        {"EnumDriverInfo", ERROR_NO_MORE_ITEMS, true, 0},  // empty list: selecting fails
        {"SetSelectedDriver", ERROR_INVALID_PARAMETER, true, 0},
        {"RegisterDeviceInfo", ERROR_DEVINST_ALREADY_EXISTS, true, 0},
        {"CallClassInstaller", ERROR_NO_DRIVER_SELECTED, true, 1},
    };
    for (const Case &c : cases) {
        ScopedWineSetupApi wine;
        SetupLog().failCall = c.call;
        SetupLog().failError = c.error;
        g_hookCalls = 0;
        ModemInstallContext ctx = Context("COM7", "", "Qtest GPRS Phone");
        DWORD rc = InstallDeviceFromInf(kModemClassGuid, "QTEST\\GPRS_PHONE", "Qtest GPRS Phone",
                                        DataFile("qtmodem.inf").c_str(), CountingHook, &ctx);
        if (std::string(c.call) == "EnumDriverInfo") {
            EXPECT_NE(rc, 0u) << c.call;  // Wine's refusal of the empty record
        } else {
            EXPECT_EQ(rc, c.error) << c.call;
        }
        EXPECT_EQ(Count("RemoveDevice") >= 1, c.deviceCreated) << c.call;
        EXPECT_EQ(g_hookCalls, c.hookCalls) << c.call;
        EXPECT_EQ(Count("DestroyDeviceInfoList"), std::string(c.call) == "ClassNameFromGuid" ||
                                                          std::string(c.call) == "CreateDeviceInfoList"
                                                      ? 0
                                                      : 1)
            << c.call;
        EXPECT_TRUE(NewModems().empty()) << c.call;
        EXPECT_FALSE(DeviceExists(kModemClassGuid, "QTEST\\GPRS_PHONE")) << c.call;
    }
}

TEST_F(ModemInstall, ExistingDeviceWithHardwareIdGivesZeroDespiteFailure) {
    AddModem({}, false, "QTEST\\GPRS_PHONE");
    ScopedWineSetupApi wine;
    SetupLog().failCall = "CallClassInstaller";
    SetupLog().failError = ERROR_NO_DRIVER_SELECTED;
    ModemInstallContext ctx = Context("COM7", "", "Qtest GPRS Phone");
    EXPECT_EQ(InstallDeviceFromInf(kModemClassGuid, "QTEST\\GPRS_PHONE", "Qtest GPRS Phone",
                                   DataFile("qtmodem.inf").c_str(), WriteModemDriverKey, &ctx),
              0u);
    EXPECT_EQ(NewModems().size(), 1u);  // only the one that was there
}

struct NineCase {
    ScopedOsVersion::Version os;
    DWORD recordSize;
};

class ModemInstall9x : public ModemInstall, public ::testing::WithParamInterface<NineCase> {};

TEST_P(ModemInstall9x, CreatesRootDeviceAndLinksDriver) {
    ScopedOsVersion os(GetParam().os);
    ScopedWineSetupApi wine;
    WriteText(HKEY_LOCAL_MACHINE, std::string(kServicesModem) + "\\0000", "FriendlyName", "Qtest Nine Phone");
    WriteText(HKEY_LOCAL_MACHINE, std::string(kServicesModem) + "\\0000", "AttachedTo", "COM2");
    WriteText(HKEY_LOCAL_MACHINE, std::string(kServicesModem) + "\\0001", "FriendlyName", "Qtest Nine Phone");
    WriteText(HKEY_LOCAL_MACHINE, std::string(kServicesModem) + "\\0001", "AttachedTo", "COM4");
    ModemInstallContext ctx = Context("COM4", "Qtest Nine Phone", "Qtest Other Modem");
    EXPECT_EQ(InstallDeviceFromInf(kModemClassGuid, "QTEST\\OTHER_MODEM", "Qtest Other Modem",
                                   DataFile("qtmodem.inf").c_str(), CountingHook, &ctx),
              0u);
    EXPECT_EQ(Count("CreateDeviceInfo"), 0);
    EXPECT_EQ(Count("OpenDeviceInfo"), 1);
    EXPECT_EQ(SetupLog().selectedRecordSize, GetParam().recordSize);
    EXPECT_EQ(SetupLog().selectedDescription, "Qtest Other Modem");
    EXPECT_EQ(g_hookCalls, 1);

    const std::string root = std::string(kRootModem) + "\\0000";
    EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, root, "HardwareID"), "MDMGEN");  // whichever INF
    EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, root, "DeviceDesc"), "Qtest Other Modem");
    EXPECT_EQ(ReadText(HKEY_LOCAL_MACHINE, root, "Driver"), "Modem\\0001");  // linked by the hook
    std::vector<std::string> modems = NewModems();
    ASSERT_EQ(modems.size(), 1u);
    EXPECT_EQ(modems[0], "ROOT\\MODEM\\0000");
}

INSTANTIATE_TEST_SUITE_P(Win9x, ModemInstall9x,
                         ::testing::Values(NineCase{ScopedOsVersion::Win95, 796}, NineCase{ScopedOsVersion::Win98, 780},
                                           NineCase{ScopedOsVersion::WinMe, 780}));

TEST_F(ModemInstall, VistaTakesNtRoad) {
    ScopedOsVersion os(ScopedOsVersion::Vista);
    ScopedWineSetupApi wine;
    ModemInstallContext ctx = Context("COM7", "", "Qtest GPRS Phone");
    EXPECT_EQ(InstallDeviceFromInf(kModemClassGuid, "QTEST\\GPRS_PHONE", "Qtest GPRS Phone",
                                   DataFile("qtmodem.inf").c_str(), WriteModemDriverKey, &ctx),
              0u);
    EXPECT_EQ(Count("CreateDeviceInfo"), 1);
    EXPECT_EQ(Count("OpenDeviceInfo"), 0);
    EXPECT_EQ(SetupLog().selectedRecordSize, 796u);
    EXPECT_FALSE(qt_wiz::KeyExists(HKEY_LOCAL_MACHINE, kRootModem));
}

// ---------------------------------------------------------------- on a port

using ModemOnPort = ModemInstall;

TEST_F(ModemOnPort, ModemAlreadyOnPortIsReturned) {
    AddModem({{"AttachedTo", "COM3"}, {"FriendlyName", "Qtest Present Modem"}});
    ScopedWineSetupApi wine;
    EXPECT_EQ(InstallModemOnPort("", "COM3", DataFile("qtmodem.inf")), "Qtest Present Modem");
    EXPECT_TRUE(SetupLog().calls.empty());  // nothing installed
    EXPECT_EQ(NewModems().size(), 1u);
}

TEST_F(ModemOnPort, InstallsFromModelInf) {
    AddModem({{"AttachedTo", "com3"}, {"FriendlyName", "Qtest Lower Port"}});  // com3 is not COM3
    ScopedWineSetupApi wine;
    EXPECT_EQ(InstallModemOnPort("", "COM3", DataFile("qtmodem.inf")), "Qtest GPRS Phone");
    EXPECT_EQ(SetupLog().selectedDescription, "Qtest GPRS Phone");
    std::vector<std::string> modems = NewModems();
    ASSERT_EQ(modems.size(), 2u);
    std::vector<RegValue> values = DriverValues(modems[1]);
    ExpectDriverKeyValues(values, "COM3", "");  // the port road: "Model" empty
    // The class installer named the modem after its model.
    EXPECT_EQ(*Find(values, "FriendlyName"), (RegValue{"FriendlyName", REG_SZ, TextBytes("Qtest GPRS Phone")}));
}

TEST_F(ModemOnPort, FriendlyNameGoesIntoModel) {
    ScopedWineSetupApi wine;
    EXPECT_EQ(InstallModemOnPort("Qtest Named", "COM6", DataFile("qtmodem.inf")), "Qtest GPRS Phone");
    std::vector<std::string> modems = NewModems();
    ASSERT_EQ(modems.size(), 1u);
    EXPECT_EQ(DriverText(modems[0], "Model"), "Qtest Named");
}

TEST_F(ModemOnPort, EmptyNamedModemOnPortDoesNotStopInstall) {
    AddModem({{"AttachedTo", "COM3"}, {"FriendlyName", ""}});
    ScopedWineSetupApi wine;
    // The modem without a name comes first in the second walk.
    EXPECT_EQ(InstallModemOnPort("", "COM3", DataFile("qtmodem.inf")), "");
    EXPECT_EQ(NewModems().size(), 2u);
    EXPECT_EQ(Count("CallClassInstaller"), 1);
}

TEST_F(ModemOnPort, GenericInfFromWindowsFolder) {
    char windows[MAX_PATH] = "";
    GetWindowsDirectoryA(windows, sizeof windows);
    ScopedFile generic(DataFile("mdmgen.inf"), std::string(windows) + "\\inf\\mdmgen.inf");
    ASSERT_TRUE(generic.ok());
    ScopedWineSetupApi wine;
    EXPECT_EQ(InstallModemOnPort("", "COM5", ""), "Qtest Standard Modem");
    EXPECT_EQ(SetupLog().installParamsDriverPath, std::string(windows) + "\\inf\\mdmgen.inf");
    EXPECT_EQ(SetupLog().selectedDescription, "Qtest Standard Modem");  // the exact "MDMGEN" line
    EXPECT_TRUE(DeviceExists(kModemClassGuid, "MDMGEN"));
}

TEST_F(ModemOnPort, MissingInfLeavesNoModem) {
    ScopedWineSetupApi wine;
    EXPECT_EQ(InstallModemOnPort("", "COM3", DataFile("absent.inf")), "");
    EXPECT_TRUE(NewModems().empty());
    EXPECT_GE(Count("RemoveDevice"), 1);
}

TEST_F(ModemOnPort, ContextTextsCutTo260) {
    ScopedWineSetupApi wine;
    const std::string port(300, 'P');
    const std::string name(280, 'N');
    EXPECT_EQ(InstallModemOnPort(name, port, DataFile("qtmodem.inf")), "");  // stored port is shorter
    std::vector<std::string> modems = NewModems();
    ASSERT_EQ(modems.size(), 1u);
    EXPECT_EQ(DriverText(modems[0], "AttachedTo"), port.substr(0, 260));
    EXPECT_EQ(DriverText(modems[0], "Model"), name.substr(0, 260));
}

}  // namespace
