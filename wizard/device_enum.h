// Walkers over the devices of one Windows setup class, and the COM-port and
// modem enumerators built on them.
#pragma once

#include <windows.h>
#include <setupapi.h>

#include <cstdint>
#include <string>
#include <vector>

extern const GUID kModemClassGuid;  // {4D36E96D-E325-11CE-BFC1-08002BE10318}
extern const GUID kPortsClassGuid;  // {4D36E978-E325-11CE-BFC1-08002BE10318}

// Walks the device list of one setup class, optionally only the devices that
// carry a hardware ID, and calls OnFound for each device it takes.
class CDeviceEnum {
public:
    // filter: a hardware ID, or nullptr for none. flags: the device-list
    // flags (DIGCF_PRESENT for present devices, 0 for all).
    CDeviceEnum(const GUID &classGuid, const char *filter, DWORD flags);

    // Takes the next device that passes the filter, calls OnFound for it
    // and returns true; false at the end of the list or on a read failure.
    virtual bool Next();
    virtual ~CDeviceEnum();
    virtual void Reset();

    // Refused (false) while a walk is under way. nullptr empties the tail
    // and leaves the filter unchanged.
    bool SetFilter(const char *hardwareId);
    // Opens the device list again and starts from its beginning.
    void Refresh();

    CDeviceEnum(const CDeviceEnum &) = delete;
    CDeviceEnum &operator=(const CDeviceEnum &) = delete;

protected:
    virtual void OnFound() = 0;

    HDEVINFO DeviceList() const { return list_; }
    SP_DEVINFO_DATA *CurrentDevice() { return &current_; }

private:
    void OpenList();

    bool scanning_;
    HDEVINFO list_;
    std::string filter_;
    std::string filterTail_;
    SP_DEVINFO_DATA current_;
    GUID classGuid_;
    DWORD flags_;
    DWORD nextIndex_;
};

// Any device of the class (installed, present or not) with the hardware ID.
class CDevicePresenceEnum : public CDeviceEnum {
public:
    CDevicePresenceEnum(const GUID &classGuid, const char *hardwareId);

protected:
    void OnFound() override;
};

// Present modems: two entries per modem, its port then its name.
class CModemPortEnum : public CDeviceEnum {
public:
    CModemPortEnum();
    std::vector<std::string> &Collected() { return collected_; }

protected:
    void OnFound() override;

private:
    std::vector<std::string> collected_;
};

// Present COM ports: the COM port name of each, from its friendly name.
class CPortEnum : public CDeviceEnum {
public:
    explicit CPortEnum(const char *filter);
    std::vector<std::string> &Collected() { return collected_; }

protected:
    void OnFound() override;

private:
    std::vector<std::string> collected_;
};

// Writes the initialisation command and the port speed into the present
// modem whose friendly name equals the given name.
class CModemInitEnum : public CDeviceEnum {
public:
    CModemInitEnum(int32_t portSpeed, const std::string &modemName, const std::string &initCommand);
    // 1 once the command was written into a modem of that name.
    int Found() const { return found_; }

protected:
    void OnFound() override;

private:
    int found_;
    int32_t portSpeed_;
    std::string modemName_;
    std::string initCommand_;
};

// Present modems: the name of each.
class CModemListEnum : public CDeviceEnum {
public:
    CModemListEnum();
    std::vector<std::string> &Collected() { return collected_; }

protected:
    void OnFound() override;

private:
    std::vector<std::string> collected_;
};

// True when any device of the class carries the hardware ID.
bool DeviceExists(const GUID &classGuid, const char *hardwareId);
// Replaces ports with the COM port names of the present ports that carry
// the hardware ID (every present port when the filter is empty).
void ListPorts(const std::string &filter, std::vector<std::string> &ports);

// Pure pieces of the enumerators.
// The text after the first backslash of a hardware ID, empty without one.
std::string HardwareIdTail(const std::string &hardwareId);
// True when a string of the multi-string (size bytes) equals the filter or
// the non-empty tail, ignoring case.
bool HardwareIdsMatch(const char *multiString, size_t size, const std::string &filter, const std::string &tail);
// The first token between "(" and ")" of at most 5 characters that starts
// with "COM" (any case); empty when there is none.
std::string ComPortOfFriendlyName(const std::string &friendlyName);
// Puts the port speed into the BaudRate of a serial settings record (bytes
// 4 to 7, little-endian). False, and nothing changed, for a speed of 0 or
// below or a record too short to hold the field.
bool PatchDcbBaudRate(unsigned char *dcb, size_t size, int32_t portSpeed);
