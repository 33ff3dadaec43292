#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "device_enum.h"
#include "modem_installer.h"
#include "wine_devices.h"

namespace {

using qt_wiz::DeviceTreeTest;
using qt_wiz::MultiString;
using qt_wiz::ScopedOsVersion;
using Strings = std::vector<std::string>;

// ---------------------------------------------------------------- pure pieces

struct ComCase {
    const char *friendlyName;
    const char *port;
};

class ComToken : public ::testing::TestWithParam<ComCase> {};

TEST_P(ComToken, FromFriendlyName) {
    EXPECT_EQ(ComPortOfFriendlyName(GetParam().friendlyName), GetParam().port) << GetParam().friendlyName;
}

INSTANTIATE_TEST_SUITE_P(FriendlyNames, ComToken,
                         ::testing::Values(ComCase{"Communications Port (COM1)", "COM1"},
                                           ComCase{"ECP Printer Port (LPT1)", ""},
                                           ComCase{"Bluetooth Link (COM123)", ""},  // longer than 5
                                           ComCase{"USB Serial Port (COM10)", "COM10"},
                                           ComCase{"Modem (com3)", "com3"},
                                           ComCase{"Two (COM2) (COM3)", "COM2"},  // first token only
                                           ComCase{"((COM6))", "COM6"},          // runs of brackets
                                           ComCase{"COM4", "COM4"},
                                           ComCase{"COM4 (COM5)", "COM4 "},  // tokens split at brackets only
                                           ComCase{"Port (CO)", ""},
                                           ComCase{"Port (COMX)", "COMX"},
                                           ComCase{"Port (LPT2) (COM9)", "COM9"},
                                           ComCase{"Port (COM7", "COM7"},
                                           ComCase{"", ""}, ComCase{"()", ""}));

struct TailCase {
    const char *id;
    const char *tail;
};

class FilterTail : public ::testing::TestWithParam<TailCase> {};

TEST_P(FilterTail, AfterFirstBackslash) { EXPECT_EQ(HardwareIdTail(GetParam().id), GetParam().tail); }

INSTANTIATE_TEST_SUITE_P(HardwareIds, FilterTail,
                         ::testing::Values(TailCase{"USB\\VID_1234&PID_5678", "VID_1234&PID_5678"},
                                           TailCase{"MDMGEN", ""}, TailCase{"", ""},
                                           TailCase{"A\\B\\C", "B\\C"}, TailCase{"\\X", "X"},
                                           TailCase{"X\\", ""}));

struct MatchCase {
    Strings ids;
    const char *filter;
    bool match;
};

class HardwareIdFilter : public ::testing::TestWithParam<MatchCase> {};

TEST_P(HardwareIdFilter, MatchesFilterOrTail) {
    const MatchCase &c = GetParam();
    std::string ms = MultiString(c.ids);
    EXPECT_EQ(HardwareIdsMatch(ms.data(), ms.size(), c.filter, HardwareIdTail(c.filter)), c.match);
}

const char kUsbFilter[] = "USB\\VID_1234&PID_5678";

INSTANTIATE_TEST_SUITE_P(
    HardwareIds, HardwareIdFilter,
    ::testing::Values(MatchCase{{"usb\\vid_1234&pid_5678"}, kUsbFilter, true},
                      MatchCase{{"VID_1234&PID_5678"}, kUsbFilter, true},
                      MatchCase{{"vid_1234&pid_5678"}, kUsbFilter, true},
                      MatchCase{{"USB\\VID_1234&PID_5678&REV_0100"}, kUsbFilter, false},
                      MatchCase{{"USB\\VID_1234&PID_5678&REV_0100", "USB\\VID_1234&PID_5678"}, kUsbFilter, true},
                      MatchCase{{"OTHER\\VID_1234&PID_5678"}, kUsbFilter, false},
                      MatchCase{{"", "USB\\VID_1234&PID_5678"}, kUsbFilter, false},  // walk ends at ""
                      MatchCase{{}, kUsbFilter, false},
                      MatchCase{{"mdmgen"}, "MDMGEN", true},
                      MatchCase{{"X\\MDMGEN"}, "MDMGEN", false},  // a filter without tail
                      MatchCase{{"MDMGEN"}, "ROOT\\MDMGEN", true}));

TEST(HardwareIdFilterBounds, StopsAtReturnedSize) {
    // No terminators inside the returned size: the string ends at the size.
    const char raw[] = "USB\\VID_1234&PID_5678XYZ";
    EXPECT_TRUE(HardwareIdsMatch(raw, std::strlen(kUsbFilter), kUsbFilter, HardwareIdTail(kUsbFilter)));
    EXPECT_FALSE(HardwareIdsMatch(raw, std::strlen(kUsbFilter) - 1, kUsbFilter, HardwareIdTail(kUsbFilter)));
    EXPECT_FALSE(HardwareIdsMatch(raw, 0, kUsbFilter, HardwareIdTail(kUsbFilter)));
}

TEST(DcbBaudPatch, WritesLittleEndianAtOffsetFour) {
    struct Case {
        int32_t speed;
        bool patched;
        unsigned char b4, b5, b6, b7;
    } cases[] = {
        {115200, true, 0x00, 0xC2, 0x01, 0x00}, {9600, true, 0x80, 0x25, 0x00, 0x00},
        {460800, true, 0x00, 0x08, 0x07, 0x00}, {1, true, 0x01, 0x00, 0x00, 0x00},
        {0, false, 0x00, 0xC2, 0x01, 0x00},     {-1, false, 0x00, 0xC2, 0x01, 0x00},
    };
    for (const Case &c : cases) {
        unsigned char dcb[28];
        std::memcpy(dcb, kModemDefaultDcb, sizeof dcb);
        EXPECT_EQ(PatchDcbBaudRate(dcb, sizeof dcb, c.speed), c.patched) << c.speed;
        EXPECT_EQ(dcb[4], c.b4) << c.speed;
        EXPECT_EQ(dcb[5], c.b5) << c.speed;
        EXPECT_EQ(dcb[6], c.b6) << c.speed;
        EXPECT_EQ(dcb[7], c.b7) << c.speed;
        EXPECT_EQ(0, std::memcmp(dcb, kModemDefaultDcb, 4));
        EXPECT_EQ(0, std::memcmp(dcb + 8, kModemDefaultDcb + 8, sizeof dcb - 8));
    }
}

TEST(DcbBaudPatch, ShortRecordLeftAlone) {
    unsigned char dcb[7] = {1, 2, 3, 4, 5, 6, 7};
    EXPECT_FALSE(PatchDcbBaudRate(dcb, sizeof dcb, 115200));
    const unsigned char same[7] = {1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(0, std::memcmp(dcb, same, sizeof dcb));
}

// ---------------------------------------------------------------- ports

using PortEnum = DeviceTreeTest;

TEST_F(PortEnum, ListPortsWithoutFilterListsEveryComPort) {
    Strings before;
    ListPorts("", before);
    const Strings usb = {"USB\\VID_1234&PID_5678"};
    AddPort("Communications Port (COM1)", &usb);
    AddPort("ECP Printer Port (LPT1)", nullptr);
    AddPort("Bluetooth Link (COM123)", nullptr);
    AddPort("USB Serial Port (COM10)", nullptr);
    AddPort(nullptr, nullptr);  // no friendly name: nothing
    Strings ports = {"stale"};
    ListPorts("", ports);
    Strings expected = before;
    expected.push_back("COM1");
    expected.push_back("COM10");
    EXPECT_EQ(ports, expected);
}

TEST_F(PortEnum, FilterByHardwareIdOrItsTail) {
    const Strings lower = {"usb\\vid_1234&pid_5678"};
    const Strings tailOnly = {"VID_1234&PID_5678"};
    const Strings revision = {"USB\\VID_1234&PID_5678&REV_0100"};
    const Strings second = {"OTHER\\X", "USB\\VID_1234&PID_5678"};
    AddPort("Phone Cable (COM11)", &lower);
    AddPort("Phone Cable (COM12)", &tailOnly);
    AddPort("Phone Cable (COM13)", &revision);
    AddPort("No IDs (COM14)", nullptr);
    AddPort("Phone Cable (COM15)", &second);

    Strings filtered;
    ListPorts(kUsbFilter, filtered);
    EXPECT_EQ(filtered, (Strings{"COM11", "COM12", "COM15"}));

    Strings all;
    ListPorts("", all);
    for (const char *p : {"COM11", "COM12", "COM13", "COM14", "COM15"})
        EXPECT_NE(std::find(all.begin(), all.end(), p), all.end()) << p;
}

TEST_F(PortEnum, TwoFiltersGiveTwoSeparateLists) {
    const Strings serial = {"QTEST\\SERIAL_CABLE"};
    const Strings bt = {"QTEST\\BT_SERIAL"};
    AddPort("Cable (COM21)", &serial);
    AddPort("Bluetooth (COM22)", &bt);
    AddPort("Cable (COM23)", &serial);
    Strings first;
    Strings secondList;
    ListPorts("QTEST\\SERIAL_CABLE", first);
    ListPorts("QTEST\\BT_SERIAL", secondList);
    EXPECT_EQ(first, (Strings{"COM21", "COM23"}));
    EXPECT_EQ(secondList, (Strings{"COM22"}));
}

TEST_F(PortEnum, HardwareIdsLongerThanFirstBuffer) {
    Strings ids;
    for (int i = 0; i < 60; ++i) ids.push_back("QTEST\\FILLER_HARDWARE_ID_" + std::to_string(1000 + i));
    ids.push_back("QTEST\\AT_THE_END");
    ASSERT_GT(MultiString(ids).size(), 1024u);
    AddPort("Long IDs (COM31)", &ids);
    Strings ports;
    ListPorts("QTEST\\AT_THE_END", ports);
    EXPECT_EQ(ports, Strings{"COM31"});
}

TEST_F(PortEnum, FilterRefusedWhileScanningAndRefreshSeesNewDevices) {
    const Strings id = {"QTEST\\SCAN"};
    AddPort("Scan (COM41)", &id);
    CPortEnum ports("QTEST\\SCAN");
    ASSERT_TRUE(ports.Next());
    EXPECT_FALSE(ports.SetFilter("QTEST\\OTHER"));  // walk under way
    EXPECT_FALSE(ports.Next());                     // end of list
    EXPECT_TRUE(ports.SetFilter("QTEST\\SCAN"));    // walk ended
    EXPECT_EQ(ports.Collected(), Strings{"COM41"});

    AddPort("Scan (COM42)", &id);
    EXPECT_FALSE(ports.Next());  // the old list does not hold the new port
    ports.Refresh();
    ports.Collected().clear();
    while (ports.Next()) {
    }
    EXPECT_EQ(ports.Collected(), (Strings{"COM41", "COM42"}));
}

TEST_F(PortEnum, NullFilterKeepsFilterButDropsTail) {
    const Strings full = {"QTEST\\KEEP"};
    const Strings tail = {"KEEP"};
    AddPort("Full (COM51)", &full);
    AddPort("Tail (COM52)", &tail);
    CPortEnum ports("QTEST\\KEEP");
    ASSERT_TRUE(ports.SetFilter(nullptr));
    while (ports.Next()) {
    }
    EXPECT_EQ(ports.Collected(), Strings{"COM51"});
}

TEST_F(PortEnum, DeviceExistsOverAllDevicesOfClass) {
    AddModem({}, false, "QTEST\\PRESENT_MODEM");
    EXPECT_TRUE(DeviceExists(kModemClassGuid, "QTEST\\PRESENT_MODEM"));
    EXPECT_TRUE(DeviceExists(kModemClassGuid, "qtest\\present_modem"));
    EXPECT_TRUE(DeviceExists(kModemClassGuid, "ROOT\\QTEST\\PRESENT_MODEM"));  // by the tail
    EXPECT_FALSE(DeviceExists(kModemClassGuid, "QTEST\\ABSENT_MODEM"));
    EXPECT_FALSE(DeviceExists(kPortsClassGuid, "QTEST\\PRESENT_MODEM"));  // another class
}

// ---------------------------------------------------------------- modems

using ModemEnum = DeviceTreeTest;

TEST_F(ModemEnum, PortEnumNtReadsDriverKey) {
    AddModem({{"AttachedTo", "COM3"}, {"FriendlyName", "Qtest A"}});
    AddModem({{"FriendlyName", "Qtest B"}});  // no port: collected with an empty one
    AddModem({}, false);                       // no driver key: nothing
    AddModem({{"AttachedTo", "COM5"}});        // no name
    CModemPortEnum modems;
    while (modems.Next()) {
    }
    EXPECT_EQ(modems.Collected(), (Strings{"COM3", "Qtest A", "", "Qtest B", "COM5", ""}));
}

class ModemEnum9x : public DeviceTreeTest, public ::testing::WithParamInterface<ScopedOsVersion::Version> {};

TEST_P(ModemEnum9x, PortEnumReadsHardwareKeyAndClassKey) {
    ScopedOsVersion os(GetParam());
    AddModem9x("Qtest Nine", "Modem\\0000", "COM4");
    AddModem9x("Qtest No Port", "Modem\\0001", nullptr);  // class key lacks AttachedTo
    AddModem9x("Qtest No Driver", nullptr, nullptr);
    AddModem9x(nullptr, "Modem\\0002", "COM6");           // no DeviceDesc: empty name
    AddModem9x("Qtest Dangling", "Modem\\0099", nullptr);  // class key without value
    AddModem({{"AttachedTo", "COM8"}, {"FriendlyName", "Qtest NT only"}});
    CModemPortEnum modems;
    while (modems.Next()) {
    }
    EXPECT_EQ(modems.Collected(), (Strings{"COM4", "Qtest Nine", "COM6", ""}));

    CModemListEnum names;
    while (names.Next()) {
    }
    EXPECT_EQ(names.Collected(), (Strings{"Qtest Nine", "Qtest No Port", "Qtest No Driver", "Qtest Dangling"}));
}

INSTANTIATE_TEST_SUITE_P(Win9x, ModemEnum9x, ::testing::Values(ScopedOsVersion::Win98, ScopedOsVersion::WinMe));

TEST_F(ModemEnum, ListEnumNtNamesFromDriverKey) {
    AddModem({{"FriendlyName", "Qtest One"}});
    AddModem({{"AttachedTo", "COM2"}});  // no name: nothing
    AddModem({}, false);
    AddModem({{"FriendlyName", "Qtest Two"}});
    CModemListEnum names;
    while (names.Next()) {
    }
    EXPECT_EQ(names.Collected(), (Strings{"Qtest One", "Qtest Two"}));
}

std::vector<unsigned char> DcbWithBaud(uint32_t baud) {
    std::vector<unsigned char> dcb(kModemDefaultDcb, kModemDefaultDcb + sizeof kModemDefaultDcb);
    dcb[4] = baud & 0xff;
    dcb[5] = (baud >> 8) & 0xff;
    dcb[6] = (baud >> 16) & 0xff;
    dcb[7] = (baud >> 24) & 0xff;
    return dcb;
}

class ModemInitEnum : public DeviceTreeTest {
protected:
    std::string AddNamedModem(const char *name, const std::vector<unsigned char> *dcb, DWORD dcbType = REG_BINARY) {
        std::string id = AddModem({{"FriendlyName", name}, {"UserInit", "AT+OLD"}});
        if (dcb) {
            HKEY key = OpenDriverKey(id, KEY_SET_VALUE);
            EXPECT_NE(key, INVALID_HANDLE_VALUE);
            RegSetValueExA(key, "DCB", 0, dcbType, dcb->data(), static_cast<DWORD>(dcb->size()));
            RegCloseKey(key);
        }
        return id;
    }
    bool Value(const std::string &id, const char *name, DWORD *type, std::vector<unsigned char> *data) {
        HKEY key = OpenDriverKey(id, KEY_READ);
        if (key == INVALID_HANDLE_VALUE) return false;
        bool ok = qt_wiz::ReadValue(key, name, type, data);
        RegCloseKey(key);
        return ok;
    }
    std::string Text(const std::string &id, const char *name) {
        DWORD type = 0;
        std::vector<unsigned char> data;
        if (!Value(id, name, &type, &data)) return "<missing>";
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ)) << name;
        EXPECT_FALSE(data.empty());
        if (!data.empty()) {
            EXPECT_EQ(data.back(), 0) << "terminated string";
        }
        return std::string(data.begin(), std::find(data.begin(), data.end(), 0));
    }
    static int Walk(CModemInitEnum &e) {
        int steps = 0;
        while (e.Next()) {
            ++steps;
            if (e.Found()) break;
        }
        return steps;
    }
};

TEST_F(ModemInitEnum, WritesCommandAndSpeedIntoNamedModemOnly) {
    const std::vector<unsigned char> dcb9600 = DcbWithBaud(9600);
    std::string titleCase = AddNamedModem("Qtest Phone Modem", &dcb9600);
    std::string otherCase = AddNamedModem("Qtest phone modem", &dcb9600);
    std::string longer = AddNamedModem("Qtest Phone Modem 2", &dcb9600);
    CModemInitEnum e(115200, "Qtest phone modem", "AT+CGDCONT=1,\"IP\",\"apn\"");
    Walk(e);
    EXPECT_EQ(e.Found(), 1);
    EXPECT_EQ(Text(otherCase, "UserInit"), "AT+CGDCONT=1,\"IP\",\"apn\"");
    DWORD type = 0;
    std::vector<unsigned char> dcb;
    ASSERT_TRUE(Value(otherCase, "DCB", &type, &dcb));
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(dcb, DcbWithBaud(115200));
    EXPECT_EQ(dcb[4], 0x00);
    EXPECT_EQ(dcb[5], 0xC2);
    EXPECT_EQ(dcb[6], 0x01);
    EXPECT_EQ(dcb[7], 0x00);
    for (const std::string &untouched : {titleCase, longer}) {
        EXPECT_EQ(Text(untouched, "UserInit"), "AT+OLD");
        ASSERT_TRUE(Value(untouched, "DCB", &type, &dcb));
        EXPECT_EQ(dcb, dcb9600);
    }
}

TEST_F(ModemInitEnum, SpeedNotSetLeavesDcb) {
    for (int32_t speed : {-1, 0}) {
        const std::vector<unsigned char> dcb9600 = DcbWithBaud(9600);
        std::string id = AddNamedModem(("Qtest Speed " + std::to_string(speed)).c_str(), &dcb9600);
        CModemInitEnum e(speed, "Qtest Speed " + std::to_string(speed), "ATX");
        Walk(e);
        EXPECT_EQ(e.Found(), 1);
        EXPECT_EQ(Text(id, "UserInit"), "ATX");
        DWORD type = 0;
        std::vector<unsigned char> dcb;
        ASSERT_TRUE(Value(id, "DCB", &type, &dcb));
        EXPECT_EQ(dcb, dcb9600) << speed;
    }
}

TEST_F(ModemInitEnum, DcbOfOtherTypeUnchanged) {
    const std::vector<unsigned char> raw = DcbWithBaud(9600);
    std::string id = AddNamedModem("Qtest Typed", &raw, REG_NONE);
    CModemInitEnum e(115200, "Qtest Typed", "ATY");
    Walk(e);
    DWORD type = 0;
    std::vector<unsigned char> dcb;
    ASSERT_TRUE(Value(id, "DCB", &type, &dcb));
    EXPECT_EQ(type, static_cast<DWORD>(REG_NONE));
    EXPECT_EQ(dcb, raw);
    EXPECT_EQ(Text(id, "UserInit"), "ATY");
}

TEST_F(ModemInitEnum, EmptyCommandClearsEarlierOneWithoutDcb) {
    std::string id = AddNamedModem("Qtest Empty", nullptr);
    CModemInitEnum e(115200, "Qtest Empty", "");
    Walk(e);
    EXPECT_EQ(e.Found(), 1);
    EXPECT_EQ(Text(id, "UserInit"), "");
    DWORD type = 0;
    std::vector<unsigned char> dcb;
    EXPECT_FALSE(Value(id, "DCB", &type, &dcb));  // none made up
}

TEST_F(ModemInitEnum, WalkStopsAtFirstOfTwoSameNames) {
    std::string first = AddNamedModem("Qtest Twin", nullptr);
    std::string second = AddNamedModem("Qtest Twin", nullptr);
    CModemInitEnum e(-1, "Qtest Twin", "AT&F");
    Walk(e);
    EXPECT_EQ(e.Found(), 1);
    EXPECT_EQ(Text(first, "UserInit"), "AT&F");
    EXPECT_EQ(Text(second, "UserInit"), "AT+OLD");
}

TEST_F(ModemInitEnum, NoModemOfThatName) {
    std::string id = AddNamedModem("Qtest Someone", nullptr);
    AddModem({}, false);  // no driver key
    CModemInitEnum e(115200, "Qtest Nobody", "ATZ");
    Walk(e);
    EXPECT_EQ(e.Found(), 0);
    EXPECT_EQ(Text(id, "UserInit"), "AT+OLD");
}

TEST_F(ModemInitEnum, SameOnWindows98) {
    ScopedOsVersion os(ScopedOsVersion::Win98);
    const std::vector<unsigned char> dcb9600 = DcbWithBaud(9600);
    std::string id = AddNamedModem("Qtest Nine Init", &dcb9600);
    CModemInitEnum e(57600, "Qtest Nine Init", "AT+CGDCONT=1,\"IP\",\"x\"");
    Walk(e);
    EXPECT_EQ(e.Found(), 1);
    EXPECT_EQ(Text(id, "UserInit"), "AT+CGDCONT=1,\"IP\",\"x\"");
    DWORD type = 0;
    std::vector<unsigned char> dcb;
    ASSERT_TRUE(Value(id, "DCB", &type, &dcb));
    EXPECT_EQ(dcb, DcbWithBaud(57600));
}

}  // namespace
