// A stand-in of the Windows remote-access module "Rasapi32.dll" for the
// wizard's tests: the thirteen entry points that the wizard binds, over a
// phone book kept in an ini file (fake_ras_files.h). Dialling posts each
// progress state to the notifier window as the registered message
// "RasDialEvent" (or the fixed 0xCCCD); a dial that reaches the connected
// state becomes an active connection, whose statistics the tests set.
//
// control.ini, all optional:
//   [Dial]  States=0,1,2,...  the states posted, in order (default below)
//           Error=<code> ErrorAt=<n>  post the error with the n-th state and stop
//           Result=<code>     what RasDialA returns (no messages then)
//           Message=fixed     post 0xCCCD instead of the registered message
//   [Fail]  <entry point without its A>=<code>   that call fails with code
//   [Stats] BytesXmited, BytesRcved, Bps, ConnectDuration; Fail=<code>
//
// Variants: RasapiLite.dll lacks the two optional entry points,
// RasapiBroken.dll also lacks RasDialA.
#include "fake_ras_files.h"

#include <ras.h>
#include <raserror.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// extern "C" keeps C++ name mangling off the exports, so the wizard can bind them by name.
#define FAKE_RAS_API extern "C" __declspec(dllexport)

namespace {

// Set in DllMain when the process attaches, so it is filled before an entry point can run. file()
// needs it to find the folder beside this module.
HMODULE g_self = nullptr;

// Passing g_self makes the default folder lie beside this module; a null module would mean the
// folder of the running program.
std::string file(const char *name) { return fakeras::File(name, g_self); }

void ensureDir() { CreateDirectoryA(fakeras::Dir(g_self).c_str(), nullptr); }

// Opens, appends and closes for each line, so a test can read the log as soon as the call has
// returned. The entry points log before they check anything, which means refused calls are listed
// too. If the log can't be opened the line is dropped and the call goes on.
void logCall(const std::string &line) {
    ensureDir();
    FILE *f = std::fopen(file("calls.log").c_str(), "ab");
    if (!f) return;
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
}

// A missing key with the default "" looks the same as an empty value; readIniInt relies on this to
// fall back to its own default.
std::string readIni(const std::string &path, const char *section, const char *key, const char *def = "") {
    char buf[1024] = {0};
    GetPrivateProfileStringA(section, key, def, buf, sizeof buf, path.c_str());
    return buf;
}

// Base 0 lets the ini files use decimal or hex: "0x100" and "256" give the same number. A leading
// zero means octal, so "010" reads as 8.
long readIniInt(const std::string &path, const char *section, const char *key, long def) {
    std::string v = readIni(path, section, key);
    if (v.empty()) return def;
    return std::strtol(v.c_str(), nullptr, 0);
}

// A 32-bit unsigned value (counters up to 2^32-1).
[[maybe_unused]] DWORD readIniDword(const std::string &path, const char *section, const char *key) {
    // strtoul is needed because long has 32 bits on Windows: strtol would stop 4294967295 at
    // 2147483647.
    std::string v = readIni(path, section, key);
    return static_cast<DWORD>(std::strtoul(v.c_str(), nullptr, 0));
}

void writeIni(const std::string &path, const char *section, const char *key, const std::string &value) {
    // WritePrivateProfileStringA creates a missing file but not a missing folder.
    ensureDir();
    WritePrivateProfileStringA(section, key, value.c_str(), path.c_str());
}

// Returns 0 when the test has set no failure, so callers can write "if (DWORD f = failCode(...))
// return f;". The key is the entry point's name without "Ras" and without the final A, such as
// "HangUp". control.ini is read on each call, so a test can change it between two calls.
DWORD failCode(const char *call) { return static_cast<DWORD>(readIniInt(file("control.ini"), "Fail", call, 0)); }

std::string str(unsigned long v) { return std::to_string(v); }

// ---- the phone book ----

struct Entry {
    // Strings as the caller passed them. userName and password come from RasSetEntryDialParamsA
    // alone and are not handed back by RasGetEntryPropertiesA.
    std::string name, phone, deviceType, deviceName, userName, password;
    // entrySize and dialParamsSize record the dwSize of the last successful set call. They go to
    // the phone book file for a test to look at and play no part in answering later calls.
    unsigned long options = 0, netProtocols = 0, framing = 0, entrySize = 0, dialParamsSize = 0;
    // Becomes true with the first successful RasSetEntryDialParamsA and stays true when the
    // password is removed.
    bool hasDialParams = false;
};

// The phone book file read once into its sections: the profile functions
// would open and scan the whole file again for every value, which makes a
// book of a hundred entries cost seconds per call under Wine. Names are
// matched without regard to case and values are trimmed and unquoted, as
// the profile functions do.
using IniSection = std::map<std::string, std::string>;
using IniFile = std::map<std::string, IniSection>;

std::string lowered(std::string s) {
    // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
    // char above 127 would give.
    for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trimmed(const std::string &s) {
    // '\r' counts as blank because the file is read in binary mode and its lines may end in
    // "\r\n".
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Returns an empty map when the file can't be opened, so a missing phone book reads as a book with
// no entries.
IniFile readIniFile(const std::string &path) {
    IniFile ini;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return ini;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    IniSection *section = nullptr;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // The last line may lack its newline; it then runs to the end of the text.
        if (end == std::string::npos) end = text.size();
        std::string line = trimmed(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            size_t close = line.find(']');
            // For "[Entry0]" the bracket closes at index 7, so six characters from index 1 give
            // "Entry0", stored as "entry0". Without a closing bracket the rest of the line is the
            // name. A section that appears twice is continued, not replaced.
            section = &ini[lowered(line.substr(1, close == std::string::npos ? std::string::npos : close - 1))];
            continue;
        }
        // Splits at the first '=', so a value may contain further ones. Lines before the first
        // section header, and lines without '=', are skipped.
        size_t eq = line.find('=');
        if (!section || eq == std::string::npos) continue;
        std::string key = lowered(trimmed(line.substr(0, eq)));
        std::string value = trimmed(line.substr(eq + 1));
        // Strips one pair of equal quotes. The length check keeps a value that is a single quote
        // character from being taken as its own pair.
        if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
            value = value.substr(1, value.size() - 2);
        section->emplace(key, value);  // the first of two equal keys counts
    }
    return ini;
}

// Section and key are lowered here because readIniFile stores them lowered. A missing section, a
// missing key and an empty value all give an empty string.
std::string iniValue(const IniFile &ini, const std::string &section, const char *key) {
    auto s = ini.find(lowered(section));
    if (s == ini.end()) return std::string();
    auto v = s->second.find(lowered(key));
    return v == s->second.end() ? std::string() : v->second;
}

long iniInt(const IniFile &ini, const std::string &section, const char *key, long def) {
    std::string v = iniValue(ini, section, key);
    return v.empty() ? def : std::strtol(v.c_str(), nullptr, 0);
}

// Reads [Entry0] up to Count-1 and skips sections without a name, so an index in the result need
// not be the number in the file. With Count=3 and no Name in [Entry1], the book holds two entries,
// and the next saveBook writes them as Entry0 and Entry1.
std::vector<Entry> loadBook() {
    const IniFile pb = readIniFile(file("phonebook.ini"));
    std::vector<Entry> book;
    long n = iniInt(pb, "Phonebook", "Count", 0);
    for (long i = 0; i < n; ++i) {
        std::string s = "Entry" + std::to_string(i);
        Entry e;
        e.name = iniValue(pb, s, "Name");
        if (e.name.empty()) continue;
        e.phone = iniValue(pb, s, "PhoneNumber");
        e.deviceType = iniValue(pb, s, "DeviceType");
        e.deviceName = iniValue(pb, s, "DeviceName");
        e.userName = iniValue(pb, s, "UserName");
        e.password = iniValue(pb, s, "Password");
        e.options = static_cast<unsigned long>(iniInt(pb, s, "Options", 0));
        e.netProtocols = static_cast<unsigned long>(iniInt(pb, s, "NetProtocols", 0));
        e.framing = static_cast<unsigned long>(iniInt(pb, s, "FramingProtocol", 0));
        e.entrySize = static_cast<unsigned long>(iniInt(pb, s, "EntrySize", 0));
        e.dialParamsSize = static_cast<unsigned long>(iniInt(pb, s, "DialParamsSize", 0));
        e.hasDialParams = iniInt(pb, s, "HasDialParams", 0) != 0;
        book.push_back(e);
    }
    return book;
}

// Writes the whole book anew; callers load it, change the vector and pass it back. Entries are
// numbered by their place in the vector.
void saveBook(const std::vector<Entry> &book) {
    std::string pb = file("phonebook.ini");
    ensureDir();
    // Without the delete, sections of a longer former book would stay behind: going from three
    // entries to two would leave [Entry2] in the file.
    DeleteFileA(pb.c_str());
    writeIni(pb, "Phonebook", "Count", str(book.size()));
    for (size_t i = 0; i < book.size(); ++i) {
        std::string s = "Entry" + std::to_string(i);
        const Entry &e = book[i];
        writeIni(pb, s.c_str(), "Name", e.name);
        writeIni(pb, s.c_str(), "PhoneNumber", e.phone);
        writeIni(pb, s.c_str(), "DeviceType", e.deviceType);
        writeIni(pb, s.c_str(), "DeviceName", e.deviceName);
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08lX", e.options);
        writeIni(pb, s.c_str(), "Options", hex);
        writeIni(pb, s.c_str(), "NetProtocols", str(e.netProtocols));
        writeIni(pb, s.c_str(), "FramingProtocol", str(e.framing));
        writeIni(pb, s.c_str(), "EntrySize", str(e.entrySize));
        writeIni(pb, s.c_str(), "HasDialParams", e.hasDialParams ? "1" : "0");
        writeIni(pb, s.c_str(), "DialParamsSize", str(e.dialParamsSize));
        writeIni(pb, s.c_str(), "UserName", e.userName);
        writeIni(pb, s.c_str(), "Password", e.password);
    }
}

// Compares without regard to case and returns the first match, or -1 for a null or unknown name.
// An empty name finds nothing, since loadBook keeps no nameless entries. The index holds only for
// the vector passed in.
int findEntry(const std::vector<Entry> &book, const char *name) {
    if (!name) return -1;
    for (size_t i = 0; i < book.size(); ++i)
        if (lstrcmpiA(book[i].name.c_str(), name) == 0) return static_cast<int>(i);
    return -1;
}

// ---- the active connections ----

struct Conn {
    unsigned long handle;
    std::string entry;
};

std::vector<Conn> loadConns() {
    std::string cf = file("connections.ini");
    std::vector<Conn> conns;
    long n = readIniInt(cf, "Connections", "Count", 0);
    for (long i = 0; i < n; ++i) {
        std::string s = "Conn" + std::to_string(i);
        Conn c{static_cast<unsigned long>(readIniInt(cf, s.c_str(), "Handle", 0)), readIni(cf, s.c_str(), "Entry")};
        // Handle 0 stands for no connection, so a section that is missing or has no handle is left
        // out.
        if (c.handle) conns.push_back(c);
    }
    return conns;
}

// Replaces the list of connections but carries the handle counter over.
void saveConns(const std::vector<Conn> &conns) {
    std::string cf = file("connections.ini");
    // Must be read before the file is deleted. Otherwise the counter would start again at 0x100
    // and a new connection could get the handle of one still active.
    long next = readIniInt(cf, "Connections", "Next", 0x100);
    ensureDir();
    DeleteFileA(cf.c_str());
    writeIni(cf, "Connections", "Count", str(conns.size()));
    writeIni(cf, "Connections", "Next", str(static_cast<unsigned long>(next)));
    for (size_t i = 0; i < conns.size(); ++i) {
        std::string s = "Conn" + std::to_string(i);
        writeIni(cf, s.c_str(), "Handle", str(conns[i].handle));
        writeIni(cf, s.c_str(), "Entry", conns[i].entry);
    }
}

// Hands out the stored counter and writes back the next one: the first call gives 256 and stores
// 257. The counter lives in the file, so handles go on rising across loads of the module that
// share the folder.
[[maybe_unused]] unsigned long nextHandle() {
    std::string cf = file("connections.ini");
    long next = readIniInt(cf, "Connections", "Next", 0x100);
    writeIni(cf, "Connections", "Next", str(static_cast<unsigned long>(next + 1)));
    return static_cast<unsigned long>(next);
}

// Stored handles are widened to pointer size before the comparison, because HRASCONN is a pointer
// type. Returns -1 for a handle that isn't active.
int findConn(const std::vector<Conn> &conns, HRASCONN h) {
    for (size_t i = 0; i < conns.size(); ++i)
        if (reinterpret_cast<HRASCONN>(static_cast<ULONG_PTR>(conns[i].handle)) == h) return static_cast<int>(i);
    return -1;
}

// cap is the full size of the target including the terminator; lstrcpynA cuts longer text to cap-1
// characters and ends it with a zero.
void copyText(char *dst, size_t cap, const std::string &src) { lstrcpynA(dst, src.c_str(), static_cast<int>(cap)); }

// Shared by RasSetEntryDialParamsA and RasDialA, so both accept the same two structure sizes.
bool validDialParamsSize(DWORD size) { return size == 1052 || size == 1060; }

}  // namespace

BOOL WINAPI DllMain(HINSTANCE inst, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) g_self = inst;
    return TRUE;
}

// Checks the form of the name first and looks in the phone book only for a well-formed one. 0
// therefore means that the name is valid and still free.
FAKE_RAS_API DWORD WINAPI RasValidateEntryNameA(LPCSTR phonebook, LPCSTR name) {
    logCall(std::string("RasValidateEntryNameA ") + (name ? name : "(null)"));
    if (DWORD f = failCode("ValidateEntryName")) return f;
    // The length is checked against RAS_MaxEntryName without the terminator. A leading dot or a
    // character such as the slash in "A/B" makes the name invalid.
    if (!name || !name[0] || name[0] == '.' || std::strlen(name) > RAS_MaxEntryName ||
        std::strpbrk(name, "\\/:*?\"<>|"))
        return ERROR_INVALID_NAME;
    (void)phonebook;
    return findEntry(loadBook(), name) >= 0 ? ERROR_ALREADY_EXISTS : 0;
}

// Creates the entry or updates the one of that name, then saves the whole book. An update changes
// the record in place, so user name, password and the existing spelling of the name are kept.
FAKE_RAS_API DWORD WINAPI RasSetEntryPropertiesA(LPCSTR, LPCSTR name, LPRASENTRYA entry, DWORD size, LPBYTE,
                                                 DWORD) {
    logCall(std::string("RasSetEntryPropertiesA ") + (name ? name : "(null)") + " size=" + str(size) +
            " dwSize=" + str(entry ? entry->dwSize : 0));
    if (DWORD f = failCode("SetEntryProperties")) return f;
    if (!name || !name[0] || !entry) return ERROR_INVALID_PARAMETER;
    // dwSize must be one of the accepted structure sizes, and the buffer must hold at least that
    // much: dwSize 1768 with size 1672 is refused.
    if ((entry->dwSize != 1672 && entry->dwSize != 1768 && entry->dwSize != 2088) || size < entry->dwSize)
        return ERROR_INVALID_SIZE;
    std::vector<Entry> book = loadBook();
    int i = findEntry(book, name);
    if (i < 0) {
        book.push_back(Entry());
        i = static_cast<int>(book.size()) - 1;
        book[static_cast<size_t>(i)].name = name;
    }
    // Taken only after the possible push_back, which may move the vector's elements and would
    // leave an earlier reference dangling.
    Entry &e = book[static_cast<size_t>(i)];
    e.phone = entry->szLocalPhoneNumber;
    e.deviceType = entry->szDeviceType;
    e.deviceName = entry->szDeviceName;
    e.options = entry->dwfOptions;
    e.netProtocols = entry->dwfNetProtocols;
    e.framing = entry->dwFramingProtocol;
    e.entrySize = entry->dwSize;
    saveBook(book);
    return 0;
}

// Serves three uses: a null entry asks for the size, a null or empty name asks for a blank entry,
// and a known name gets its stored values.
FAKE_RAS_API DWORD WINAPI RasGetEntryPropertiesA(LPCSTR, LPCSTR name, LPRASENTRYA entry, LPDWORD size, LPBYTE,
                                                 LPDWORD devSize) {
    logCall(std::string("RasGetEntryPropertiesA ") + (name ? name : "(null)"));
    if (DWORD f = failCode("GetEntryProperties")) return f;
    if (!size) return ERROR_INVALID_PARAMETER;
    // No device data is kept, so the caller is told that there are zero bytes of it.
    if (devSize) *devSize = 0;
    std::vector<Entry> book = loadBook();
    // -1 has two meanings here: no name given, which is allowed, or a name not found, which the
    // next line refuses.
    int i = name && name[0] ? findEntry(book, name) : -1;
    if (name && name[0] && i < 0) return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
    if (!entry) {
        *size = 1768;
        return ERROR_BUFFER_TOO_SMALL;
    }
    if (entry->dwSize != 1672 && entry->dwSize != 1768 && entry->dwSize != 2088) return ERROR_INVALID_SIZE;
    // The size goes back to the caller for a second try: *size 1000 with dwSize 1672 returns 1672
    // and leaves the entry untouched.
    if (*size < entry->dwSize) {
        *size = entry->dwSize;
        return ERROR_BUFFER_TOO_SMALL;
    }
    // The memset wipes dwSize too, so it is saved and put back. Only the size that the caller
    // declared is cleared, because its structure may be shorter than the one compiled here.
    DWORD keep = entry->dwSize;
    std::memset(entry, 0, keep);
    entry->dwSize = keep;
    // Without a name the fields stay zero.
    if (i >= 0) {
        const Entry &e = book[static_cast<size_t>(i)];
        copyText(entry->szLocalPhoneNumber, sizeof entry->szLocalPhoneNumber, e.phone);
        copyText(entry->szDeviceType, sizeof entry->szDeviceType, e.deviceType);
        copyText(entry->szDeviceName, sizeof entry->szDeviceName, e.deviceName);
        entry->dwfOptions = e.options;
        entry->dwfNetProtocols = e.netProtocols;
        entry->dwFramingProtocol = e.framing;
    }
    return 0;
}

// Stores user name and password for an entry that must already exist; it doesn't create one.
FAKE_RAS_API DWORD WINAPI RasSetEntryDialParamsA(LPCSTR, LPRASDIALPARAMSA params, BOOL removePassword) {
    logCall(std::string("RasSetEntryDialParamsA ") + (params ? params->szEntryName : "(null)") +
            " dwSize=" + str(params ? params->dwSize : 0) + " removePassword=" + (removePassword ? "1" : "0"));
    if (DWORD f = failCode("SetEntryDialParams")) return f;
    if (!params) return ERROR_INVALID_PARAMETER;
    if (!validDialParamsSize(params->dwSize)) return ERROR_INVALID_SIZE;
    std::vector<Entry> book = loadBook();
    int i = findEntry(book, params->szEntryName);
    if (i < 0) return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
    Entry &e = book[static_cast<size_t>(i)];
    e.hasDialParams = true;
    e.dialParamsSize = params->dwSize;
    e.userName = params->szUserName;
    // With removePassword set, the password in params is ignored and an empty one is stored.
    e.password = removePassword ? "" : params->szPassword;
    saveBook(book);
    return 0;
}

// Later entries move up by one when the book is saved. A null name ends in the "cannot find" error
// through findEntry, and active connections of the entry are left as they are.
FAKE_RAS_API DWORD WINAPI RasDeleteEntryA(LPCSTR, LPCSTR name) {
    logCall(std::string("RasDeleteEntryA ") + (name ? name : "(null)"));
    if (DWORD f = failCode("DeleteEntry")) return f;
    std::vector<Entry> book = loadBook();
    int i = findEntry(book, name);
    if (i < 0) return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
    book.erase(book.begin() + i);
    saveBook(book);
    return 0;
}

// The caller must pass at least one record with dwSize set, even to learn the size needed; a null
// pointer is an error here, unlike in RasEnumDevicesA.
FAKE_RAS_API DWORD WINAPI RasEnumEntriesA(LPCSTR, LPCSTR, LPRASENTRYNAMEA names, LPDWORD size, LPDWORD count) {
    logCall(std::string("RasEnumEntriesA size=") + str(size ? *size : 0));
    if (DWORD f = failCode("EnumEntries")) return f;
    if (!names || !size || !count) return ERROR_INVALID_PARAMETER;
    // Records are placed by the caller's dwSize and not by sizeof, since the two accepted layouts
    // differ in length.
    DWORD rec = names->dwSize;
    if (rec != 264 && rec != 532) return ERROR_INVALID_SIZE;
    std::vector<Entry> book = loadBook();
    // Three entries of 264 bytes need 792. Count and needed size are also reported when the buffer
    // is too small. An empty book needs 0 bytes and succeeds without writing a record.
    DWORD need = rec * static_cast<DWORD>(book.size());
    *count = static_cast<DWORD>(book.size());
    if (*size < need) {
        *size = need;
        return ERROR_BUFFER_TOO_SMALL;
    }
    *size = need;
    BYTE *base = reinterpret_cast<BYTE *>(names);
    for (size_t i = 0; i < book.size(); ++i) {
        BYTE *r = base + i * rec;
        std::memset(r, 0, rec);
        *reinterpret_cast<DWORD *>(r) = rec;
        // The name follows the four bytes of dwSize at the start of the record.
        lstrcpynA(reinterpret_cast<char *>(r + 4), book[i].name.c_str(), RAS_MaxEntryName + 1);
    }
    return 0;
}

// Reports one modem. Null devices or a short buffer is a request for the size, and the count is
// set even then.
FAKE_RAS_API DWORD WINAPI RasEnumDevicesA(LPRASDEVINFOA devices, LPDWORD size, LPDWORD count) {
    logCall("RasEnumDevicesA");
    if (DWORD f = failCode("EnumDevices")) return f;
    if (!size || !count) return ERROR_INVALID_PARAMETER;
    *count = 1;
    if (!devices || *size < sizeof(RASDEVINFOA)) {
        *size = sizeof(RASDEVINFOA);
        return ERROR_BUFFER_TOO_SMALL;
    }
    // Can only be checked after the size test above, which makes sure that there is a structure to
    // read.
    if (devices->dwSize != sizeof(RASDEVINFOA)) return ERROR_INVALID_SIZE;
    copyText(devices->szDeviceType, sizeof devices->szDeviceType, RASDT_Modem);
    copyText(devices->szDeviceName, sizeof devices->szDeviceName, "Fake Phone Modem");
    *size = sizeof(RASDEVINFOA);
    return 0;
}

#ifndef FAKE_RAS_NO_DIAL
// Walks the list of states from control.ini and posts them all before it returns; nothing is
// timed. An error posted with a state still makes the call return 0, so the caller learns of it
// from the message alone. Failures of the call itself come from [Dial] Result, not from [Fail].
FAKE_RAS_API DWORD WINAPI RasDialA(LPRASDIALEXTENSIONS ext, LPCSTR, LPRASDIALPARAMSA params, DWORD notifierType,
                                   LPVOID notifier, LPHRASCONN conn) {
    logCall(std::string("RasDialA ") + (params ? params->szEntryName : "(null)") +
            " dwSize=" + str(params ? params->dwSize : 0) + " extSize=" + str(ext ? ext->dwSize : 0) +
            " notifierType=" + str(notifierType));
    if (!params || !conn) return ERROR_INVALID_PARAMETER;
    if (!validDialParamsSize(params->dwSize)) return ERROR_INVALID_SIZE;
    if (ext && ext->dwSize != 16 && ext->dwSize != 28) return ERROR_INVALID_SIZE;
    std::string control = file("control.ini");
    std::vector<Entry> book = loadBook();
    if (findEntry(book, params->szEntryName) < 0) return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;

    // The handle is drawn and stored in *conn before Result is looked at. A dial made to fail
    // through Result thus still uses up a number and leaves a handle that RasHangUpA doesn't know.
    unsigned long handle = nextHandle();
    *conn = reinterpret_cast<HRASCONN>(static_cast<ULONG_PTR>(handle));
    DWORD result = static_cast<DWORD>(readIniInt(control, "Dial", "Result", 0));
    if (result) return result;

    // The default ends in 8192, which is RASCS_Connected, so a dial without settings succeeds.
    std::string states = readIni(control, "Dial", "States", "0,1,2,3,4,5,14,8192");
    long error = readIniInt(control, "Dial", "Error", 0);
    // Counts from 0; the default -1 matches no state.
    long errorAt = readIniInt(control, "Dial", "ErrorAt", -1);
    UINT msg = readIni(control, "Dial", "Message") == "fixed" ? WM_RASDIALEVENT : RegisterWindowMessageA(RASDIALEVENT);
    // 0xFFFFFFFF says that the notifier is a window handle. With other types nothing is posted,
    // but the states are still walked and the connection is still made.
    HWND hwnd = notifierType == 0xFFFFFFFF ? static_cast<HWND>(notifier) : nullptr;

    bool connected = false;
    long index = 0;
    const char *p = states.c_str();
    // With States=0,1,5, Error=691 and ErrorAt=1 the window gets (0, 0) and (1, 691), and state 5
    // is not reached.
    while (*p) {
        char *end = nullptr;
        long state = std::strtol(p, &end, 0);
        // strtol found no number; without this stop the loop would stay on the same text for ever.
        if (end == p) break;
        long err = index == errorAt ? error : 0;
        if (hwnd) PostMessageA(hwnd, msg, static_cast<WPARAM>(state), static_cast<LPARAM>(err));
        // Comes before the test for the connected state, so an error posted together with
        // RASCS_Connected makes no connection.
        if (err) break;
        if (state == RASCS_Connected) connected = true;
        ++index;
        p = *end == ',' ? end + 1 : end;
    }
    // saveConns keeps the counter that nextHandle has advanced, so the new handle isn't given out
    // again.
    if (connected) {
        std::vector<Conn> conns = loadConns();
        conns.push_back(Conn{handle, params->szEntryName});
        saveConns(conns);
    }
    return 0;
}
#endif

// Drops the connection from the file and posts no message. A second hang-up of the same handle
// gets ERROR_INVALID_HANDLE.
FAKE_RAS_API DWORD WINAPI RasHangUpA(HRASCONN conn) {
    logCall("RasHangUpA " + str(static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(conn))));
    if (DWORD f = failCode("HangUp")) return f;
    std::vector<Conn> conns = loadConns();
    int i = findConn(conns, conn);
    if (i < 0) return ERROR_INVALID_HANDLE;
    conns.erase(conns.begin() + i);
    saveConns(conns);
    return 0;
}

FAKE_RAS_API DWORD WINAPI RasGetErrorStringA(UINT code, LPSTR buffer, DWORD size) {
    logCall("RasGetErrorStringA " + str(code));
    if (!buffer || size == 0) return ERROR_INVALID_PARAMETER;
    std::string text = "Remote access error " + str(code) + ".";
    // The terminator counts: the text for code 691 has 24 characters, so a size of 24 is refused
    // and 25 is enough. The buffer is left untouched on refusal.
    if (text.size() + 1 > size) return ERROR_INSUFFICIENT_BUFFER;
    copyText(buffer, size, text);
    return 0;
}

// Opens no dialog; it succeeds at once if the entry exists.
FAKE_RAS_API DWORD WINAPI RasEditPhonebookEntryA(HWND, LPCSTR, LPCSTR name) {
    logCall(std::string("RasEditPhonebookEntryA ") + (name ? name : "(null)"));
    if (DWORD f = failCode("EditPhonebookEntry")) return f;
    return findEntry(loadBook(), name) >= 0 ? 0 : ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
}

#ifndef FAKE_RAS_NO_OPTIONAL
// Follows the pattern of RasEnumEntriesA: dwSize of the first record sets the stride, and count
// and needed size are reported even when the buffer is too small.
FAKE_RAS_API DWORD WINAPI RasEnumConnectionsA(LPRASCONNA conns, LPDWORD size, LPDWORD count) {
    logCall(std::string("RasEnumConnectionsA size=") + str(size ? *size : 0));
    if (DWORD f = failCode("EnumConnections")) return f;
    if (!conns || !size || !count) return ERROR_INVALID_PARAMETER;
    DWORD rec = conns->dwSize;
    if (rec != 268 && rec != 692 && rec != 704) return ERROR_INVALID_SIZE;
    std::vector<Conn> active = loadConns();
    DWORD need = rec * static_cast<DWORD>(active.size());
    *count = static_cast<DWORD>(active.size());
    if (*size < need) {
        *size = need;
        return ERROR_BUFFER_TOO_SMALL;
    }
    *size = need;
    BYTE *base = reinterpret_cast<BYTE *>(conns);
    for (size_t i = 0; i < active.size(); ++i) {
        BYTE *r = base + i * rec;
        std::memset(r, 0, rec);
        *reinterpret_cast<DWORD *>(r) = rec;
        *reinterpret_cast<HRASCONN *>(r + 4) = reinterpret_cast<HRASCONN>(static_cast<ULONG_PTR>(active[i].handle));
        // Offset 8 is behind the four bytes of dwSize and a four-byte handle, the layout of a
        // 32-bit process.
        lstrcpynA(reinterpret_cast<char *>(r + 8), active[i].entry.c_str(), RAS_MaxEntryName + 1);
        // The shortest record ends after the entry name. In the longer ones the device type starts
        // at 8 + 257 = 265 and the device name 17 bytes later, at 282, each offset leaving room
        // for the terminator before it.
        if (rec >= 692) {
            lstrcpynA(reinterpret_cast<char *>(r + 8 + RAS_MaxEntryName + 1), RASDT_Modem, RAS_MaxDeviceType + 1);
            lstrcpynA(reinterpret_cast<char *>(r + 8 + RAS_MaxEntryName + 1 + RAS_MaxDeviceType + 1),
                      "Fake Phone Modem", RAS_MaxDeviceName + 1);
        }
    }
    return 0;
}

// The figures come from control.ini and are the same for whichever active connection is asked.
// Only the four fields below are written; the others keep what the caller had in them.
FAKE_RAS_API DWORD WINAPI RasGetConnectionStatistics(HRASCONN conn, RAS_STATS *stats) {
    logCall("RasGetConnectionStatistics " + str(static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(conn))));
    if (!stats) return ERROR_INVALID_PARAMETER;
    if (stats->dwSize != 60) return ERROR_INVALID_SIZE;
    std::string control = file("control.ini");
    // This call takes its failure code from [Stats], not from [Fail], and the code wins over the
    // check for an unknown handle.
    if (DWORD f = static_cast<DWORD>(readIniInt(control, "Stats", "Fail", 0))) return f;
    if (findConn(loadConns(), conn) < 0) return ERROR_INVALID_HANDLE;
    stats->dwBytesXmited = readIniDword(control, "Stats", "BytesXmited");
    stats->dwBytesRcved = readIniDword(control, "Stats", "BytesRcved");
    stats->dwBps = readIniDword(control, "Stats", "Bps");
    stats->dwConnectDuration = readIniDword(control, "Stats", "ConnectDuration");
    return 0;
}
#endif
