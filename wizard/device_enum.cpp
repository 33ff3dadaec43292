#include "device_enum.h"

#include <mbstring.h>

#include <cstring>
#include <new>

#include "os_version.h"

const GUID kModemClassGuid = {0x4D36E96D, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
const GUID kPortsClassGuid = {0x4D36E978, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

namespace {

const DWORD kBufferSize = 1024;
const char kServicesClassPath[] = "System\\CurrentControlSet\\Services\\Class\\";

bool EqualsIgnoringCase(const std::string &a, const std::string &b) {
    return _mbsicmp(reinterpret_cast<const unsigned char *>(a.c_str()),
                    reinterpret_cast<const unsigned char *>(b.c_str())) == 0;
}

// A text value of at most 1024 bytes; false when it can't be read.
bool ReadTextValue(HKEY key, const char *name, std::string &out, LONG *error = nullptr) {
    char buf[kBufferSize];
    DWORD size = sizeof buf;
    DWORD type = 0;
    LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE *>(buf), &size);
    if (error) *error = rc;
    if (rc != ERROR_SUCCESS) return false;
    if (size > sizeof buf) size = sizeof buf;
    out.assign(buf, strnlen(buf, size));
    return true;
}

HKEY OpenDeviceKey(HDEVINFO list, SP_DEVINFO_DATA *device, DWORD keyType, REGSAM access) {
    return SetupDiOpenDevRegKey(list, device, DICS_FLAG_GLOBAL, 0, keyType, access);
}

}  // namespace

// ---------------------------------------------------------------- pure pieces

std::string HardwareIdTail(const std::string &hardwareId) {
    size_t slash = hardwareId.find('\\');
    if (slash == std::string::npos) return std::string();
    return hardwareId.substr(slash + 1);
}

bool HardwareIdsMatch(const char *multiString, size_t size, const std::string &filter, const std::string &tail) {
    size_t pos = 0;
    while (pos < size) {
        size_t len = strnlen(multiString + pos, size - pos);
        if (len == 0) break;
        std::string id(multiString + pos, len);
        if (EqualsIgnoringCase(id, filter)) return true;
        if (!tail.empty() && EqualsIgnoringCase(id, tail)) return true;
        pos += len + 1;
    }
    return false;
}

std::string ComPortOfFriendlyName(const std::string &friendlyName) {
    size_t pos = 0;
    const size_t n = friendlyName.size();
    while (pos < n) {
        while (pos < n && (friendlyName[pos] == '(' || friendlyName[pos] == ')')) ++pos;
        if (pos >= n) break;
        size_t end = friendlyName.find_first_of("()", pos);
        if (end == std::string::npos) end = n;
        std::string token = friendlyName.substr(pos, end - pos);
        if (token.size() <= 5 && token.size() >= 3 && _strnicmp(token.c_str(), "COM", 3) == 0) return token;
        pos = end;
    }
    return std::string();
}

bool PatchDcbBaudRate(unsigned char *dcb, size_t size, int32_t portSpeed) {
    if (portSpeed <= 0 || size < 8) return false;
    uint32_t v = static_cast<uint32_t>(portSpeed);
    dcb[4] = static_cast<unsigned char>(v & 0xff);
    dcb[5] = static_cast<unsigned char>((v >> 8) & 0xff);
    dcb[6] = static_cast<unsigned char>((v >> 16) & 0xff);
    dcb[7] = static_cast<unsigned char>((v >> 24) & 0xff);
    return true;
}

// ---------------------------------------------------------------- CDeviceEnum

CDeviceEnum::CDeviceEnum(const GUID &classGuid, const char *filter, DWORD flags)
    : scanning_(false), list_(INVALID_HANDLE_VALUE), classGuid_(classGuid), flags_(flags), nextIndex_(0) {
    std::memset(&current_, 0, sizeof current_);
    CDeviceEnum::Reset();
    OpenList();
    SetFilter(filter);
}

CDeviceEnum::~CDeviceEnum() {
    if (list_ != INVALID_HANDLE_VALUE) SetupDiDestroyDeviceInfoList(list_);
}

void CDeviceEnum::Reset() {
    scanning_ = false;
    nextIndex_ = 0;
    list_ = INVALID_HANDLE_VALUE;
    filter_.clear();
    filterTail_.clear();
    current_.cbSize = sizeof(SP_DEVINFO_DATA);
}

void CDeviceEnum::OpenList() { list_ = SetupDiGetClassDevsA(&classGuid_, nullptr, nullptr, flags_); }

bool CDeviceEnum::SetFilter(const char *hardwareId) {
    if (scanning_) return false;
    if (hardwareId) {
        filter_ = hardwareId;
        filterTail_ = HardwareIdTail(filter_);
    } else {
        filterTail_.clear();
    }
    return true;
}

void CDeviceEnum::Refresh() {
    nextIndex_ = 0;
    scanning_ = false;
    if (list_ != INVALID_HANDLE_VALUE) SetupDiDestroyDeviceInfoList(list_);
    list_ = INVALID_HANDLE_VALUE;
    OpenList();
}

bool CDeviceEnum::Next() {
    scanning_ = true;
    for (;;) {
        current_.cbSize = sizeof(SP_DEVINFO_DATA);
        if (!SetupDiEnumDeviceInfo(list_, nextIndex_++, &current_)) {
            if (GetLastError() == ERROR_NO_MORE_ITEMS) scanning_ = false;
            return false;
        }
        if (filter_.empty()) {
            OnFound();
            return true;
        }

        DWORD size = kBufferSize;
        char *ids = new (std::nothrow) char[size];
        if (!ids) continue;
        DWORD type = 0;
        DWORD needed = 0;
        BOOL ok = SetupDiGetDeviceRegistryPropertyA(list_, &current_, SPDRP_HARDWAREID, &type,
                                                    reinterpret_cast<BYTE *>(ids), size, &needed);
        if (!ok && GetLastError() == ERROR_INSUFFICIENT_BUFFER && needed > size) {
            delete[] ids;
            size = needed;
            ids = new (std::nothrow) char[size];
            if (!ids) continue;
            ok = SetupDiGetDeviceRegistryPropertyA(list_, &current_, SPDRP_HARDWAREID, &type,
                                                   reinterpret_cast<BYTE *>(ids), size, &needed);
        }
        if (!ok) {
            DWORD err = GetLastError();
            delete[] ids;
            if (err == ERROR_INVALID_DATA) continue;  // no hardware IDs
            TraceMsg("GetDeviceRegistryProperty", err);
            return false;
        }
        size_t got = needed < size ? needed : size;
        bool match = HardwareIdsMatch(ids, got, filter_, filterTail_);
        delete[] ids;
        if (match) {
            OnFound();
            SetLastError(0);
            return true;
        }
    }
}

// ---------------------------------------------------------------- subclasses

CDevicePresenceEnum::CDevicePresenceEnum(const GUID &classGuid, const char *hardwareId)
    : CDeviceEnum(classGuid, hardwareId, 0) {}

void CDevicePresenceEnum::OnFound() {}

CModemPortEnum::CModemPortEnum() : CDeviceEnum(kModemClassGuid, nullptr, DIGCF_PRESENT) {}

void CModemPortEnum::OnFound() {
    if (IsWin98OrMe()) {
        HKEY dev = OpenDeviceKey(DeviceList(), CurrentDevice(), DIREG_DEV, KEY_READ);
        if (dev == INVALID_HANDLE_VALUE) return;
        std::string name;
        std::string driver;
        ReadTextValue(dev, "DeviceDesc", name);
        LONG rc = ERROR_SUCCESS;
        bool haveDriver = ReadTextValue(dev, "Driver", driver, &rc);
        RegCloseKey(dev);
        if (!haveDriver) {
            TraceMsg("RegQueryValue :", static_cast<unsigned long>(rc));
            return;
        }
        std::string path = std::string(kServicesClassPath) + driver;
        HKEY drv = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &drv) != ERROR_SUCCESS) return;
        std::string port;
        bool havePort = ReadTextValue(drv, "AttachedTo", port, &rc);
        RegCloseKey(drv);
        if (!havePort) {
            TraceMsg("RegQueryValue:", static_cast<unsigned long>(rc));
            return;
        }
        collected_.push_back(port);
        collected_.push_back(name);
        return;
    }
    HKEY drv = OpenDeviceKey(DeviceList(), CurrentDevice(), DIREG_DRV, KEY_READ);
    if (drv == INVALID_HANDLE_VALUE) return;
    std::string port;
    std::string name;
    ReadTextValue(drv, "AttachedTo", port);
    ReadTextValue(drv, "FriendlyName", name);
    RegCloseKey(drv);
    collected_.push_back(port);
    collected_.push_back(name);
}

CPortEnum::CPortEnum(const char *filter) : CDeviceEnum(kPortsClassGuid, filter, DIGCF_PRESENT) {}

void CPortEnum::OnFound() {
    char buf[kBufferSize];
    DWORD type = 0;
    DWORD needed = 0;
    if (!SetupDiGetDeviceRegistryPropertyA(DeviceList(), CurrentDevice(), SPDRP_FRIENDLYNAME, &type,
                                           reinterpret_cast<BYTE *>(buf), sizeof buf, &needed))
        return;
    size_t got = needed < sizeof buf ? needed : sizeof buf;
    std::string port = ComPortOfFriendlyName(std::string(buf, strnlen(buf, got)));
    if (!port.empty()) collected_.push_back(port);
}

CModemInitEnum::CModemInitEnum(int32_t portSpeed, const std::string &modemName, const std::string &initCommand)
    : CDeviceEnum(kModemClassGuid, nullptr, DIGCF_PRESENT),
      found_(0),
      portSpeed_(portSpeed),
      modemName_(modemName),
      initCommand_(initCommand) {}

void CModemInitEnum::OnFound() {
    HKEY drv = OpenDeviceKey(DeviceList(), CurrentDevice(), DIREG_DRV, KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY);
    if (drv == INVALID_HANDLE_VALUE) return;
    std::string name;
    if (!ReadTextValue(drv, "FriendlyName", name) || name != modemName_) {
        RegCloseKey(drv);
        return;
    }
    if (RegSetValueExA(drv, "UserInit", 0, REG_SZ, reinterpret_cast<const BYTE *>(initCommand_.c_str()),
                       static_cast<DWORD>(initCommand_.size() + 1)) == ERROR_SUCCESS)
        found_ = 1;

    unsigned char dcb[kBufferSize];
    DWORD size = sizeof dcb;
    DWORD type = 0;
    if (RegQueryValueExA(drv, "DCB", nullptr, &type, dcb, &size) == ERROR_SUCCESS && type == REG_BINARY &&
        PatchDcbBaudRate(dcb, size, portSpeed_)) {
        RegSetValueExA(drv, "DCB", 0, REG_BINARY, dcb, size);
    }
    RegCloseKey(drv);
}

CModemListEnum::CModemListEnum() : CDeviceEnum(kModemClassGuid, nullptr, DIGCF_PRESENT) {}

void CModemListEnum::OnFound() {
    const bool win9x = IsWin98OrMe();
    HKEY key = OpenDeviceKey(DeviceList(), CurrentDevice(), win9x ? DIREG_DEV : DIREG_DRV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) return;
    std::string name;
    if (ReadTextValue(key, win9x ? "DeviceDesc" : "FriendlyName", name)) collected_.push_back(name);
    RegCloseKey(key);
}

// ---------------------------------------------------------------- helpers

bool DeviceExists(const GUID &classGuid, const char *hardwareId) {
    CDevicePresenceEnum presence(classGuid, hardwareId);
    return presence.Next();
}

void ListPorts(const std::string &filter, std::vector<std::string> &ports) {
    CPortEnum ports_enum(filter.c_str());
    while (ports_enum.Next()) {
    }
    ports = ports_enum.Collected();
}
