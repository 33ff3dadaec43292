#include "registry_state.h"

#include "wizard_system.h"

#include <ras.h>
#include <wincrypt.h>

#include <cstring>

WizardSettingsRecord WizardSettings;

const char kResumeKeyPath[] = "Software\\Quintel\\Pathmint";
const char kRunKeyPath[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char kAutoStartValue[] = "Ringspan";
const char kInstalledConnKeyPath[] = "Software\\Quintel\\Corvance\\Installed Connection";
const char kConnNameKeyPath[] = "SOFTWARE\\Quintel";
const char kDefaultConnName[] = "Quintel Connection";

namespace {

const char *const kResumeValues[] = {"Port", "APNName", "ModelName", "TelName",
                                     "UserName", "userPsw", "SavePsw", "SelAPN"};

void wipe(void *p, size_t n) {
    if (p && n) SecureZeroMemory(p, n);
}

void wipe(std::string &s) {
    if (!s.empty()) wipe(&s[0], s.size());
    s.clear();
}

}  // namespace

DataProtectionApi BindDataProtection(HMODULE (*load)(const char *name)) {
    DataProtectionApi api{nullptr, nullptr};
    HMODULE crypt = load ? load("crypt32.dll") : nullptr;
    if (!crypt) return api;
    // Held until the program ends, like every module bound by name here.
    auto protect = reinterpret_cast<DataProtectionApi::ProtectFn>(
        reinterpret_cast<void *>(::GetProcAddress(crypt, "CryptProtectData")));
    auto unprotect = reinterpret_cast<DataProtectionApi::UnprotectFn>(
        reinterpret_cast<void *>(::GetProcAddress(crypt, "CryptUnprotectData")));
    if (protect && unprotect) api = {protect, unprotect};
    return api;
}

bool ProtectPasswordWith(const DataProtectionApi &api, const std::string &clear, std::vector<BYTE> *sealed) {
    if (!api.protect) return false;
    // The text with its terminating zero, so an empty password is a
    // protected value too.
    std::vector<BYTE> plain(clear.begin(), clear.end());
    plain.push_back(0);
    DATA_BLOB in{static_cast<DWORD>(plain.size()), plain.data()};
    DATA_BLOB out{0, nullptr};
    BOOL ok = api.protect(&in, L"", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
    wipe(plain.data(), plain.size());
    if (!ok) return false;
    sealed->assign(out.pbData, out.pbData + out.cbData);
    ::LocalFree(out.pbData);
    return true;
}

bool UnprotectPasswordWith(const DataProtectionApi &api, const std::vector<BYTE> &sealed, std::string *clear) {
    if (!api.unprotect || sealed.empty()) return false;
    std::vector<BYTE> copy(sealed);
    DATA_BLOB in{static_cast<DWORD>(copy.size()), copy.data()};
    DATA_BLOB out{0, nullptr};
    if (!api.unprotect(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return false;
    bool ok = out.cbData > 0 && out.pbData[out.cbData - 1] == 0;
    if (ok) clear->assign(reinterpret_cast<const char *>(out.pbData), out.cbData - 1);
    wipe(out.pbData, out.cbData);
    ::LocalFree(out.pbData);
    return ok;
}

namespace {

HMODULE loadSystemModule(const char *name) { return ::LoadLibraryA(name); }

// Bound on first use, once per process.
const DataProtectionApi &systemDataProtection() {
    static const DataProtectionApi api = BindDataProtection(loadSystemModule);
    return api;
}

}  // namespace

bool SystemProtectPassword(const std::string &clear, std::vector<BYTE> *sealed) {
    return ProtectPasswordWith(systemDataProtection(), clear, sealed);
}

bool SystemUnprotectPassword(const std::vector<BYTE> &sealed, std::string *clear) {
    return UnprotectPasswordWith(systemDataProtection(), sealed, clear);
}

namespace {

void writeText(HKEY key, const char *name, const char *text) {
    ::RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text),
                     static_cast<DWORD>(std::strlen(text) + 1));
}

// Reads a value into a 64-byte field; a missing value or one that does not
// fit leaves the field empty.
void readField(HKEY key, const char *name, char (&field)[64]) {
    char buf[64];
    std::memset(buf, 0, sizeof buf);
    DWORD size = sizeof buf;
    DWORD type = 0;
    std::memset(field, 0, sizeof field);
    if (::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE *>(buf), &size) != ERROR_SUCCESS)
        return;
    if (size == sizeof buf && buf[sizeof buf - 1] != '\0') return;  // 64 characters without room for the end
    std::memcpy(field, buf, sizeof field);
    field[sizeof field - 1] = '\0';
    wipe(buf, sizeof buf);
}

int readFlag(HKEY key, const char *name) {
    char buf[64];
    readField(key, name, buf);
    return buf[0] == '1' ? 1 : 0;
}

void readPassword(HKEY key, char (&field)[64]) {
    std::memset(field, 0, sizeof field);
    DWORD size = 0;
    DWORD type = 0;
    if (::RegQueryValueExA(key, "userPsw", nullptr, &type, nullptr, &size) != ERROR_SUCCESS || size == 0) return;
    std::vector<BYTE> sealed(size);
    if (::RegQueryValueExA(key, "userPsw", nullptr, &type, sealed.data(), &size) != ERROR_SUCCESS) return;
    sealed.resize(size);
    std::string clear;
    if (!UnprotectPassword(sealed, &clear)) return;
    if (clear.size() < sizeof field && clear.find('\0') == std::string::npos)
        std::memcpy(field, clear.c_str(), clear.size() + 1);
    wipe(clear);
}

}  // namespace

bool ProtectPassword(const std::string &clear, std::vector<BYTE> *sealed) {
    return WizardSystem_get().passwordProtection.protect(clear, sealed);
}

bool UnprotectPassword(const std::vector<BYTE> &sealed, std::string *clear) {
    return WizardSystem_get().passwordProtection.unprotect(sealed, clear);
}

void SaveWizardSettings() {
    HKEY key = nullptr;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, kResumeKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    const WizardSettingsRecord &s = WizardSettings;
    writeText(key, "Port", s.Port);
    writeText(key, "APNName", s.APNName);
    writeText(key, "ModelName", s.ModelName);
    writeText(key, "TelName", s.TelName);
    writeText(key, "UserName", s.UserName);
    std::string clear(s.userPsw, strnlen(s.userPsw, sizeof s.userPsw));
    std::vector<BYTE> sealed;
    if (ProtectPassword(clear, &sealed))
        ::RegSetValueExA(key, "userPsw", 0, REG_BINARY, sealed.data(), static_cast<DWORD>(sealed.size()));
    else
        ::RegDeleteValueA(key, "userPsw");  // never the clear text, and no older password left behind
    wipe(clear);
    writeText(key, "SavePsw", s.SavePsw ? "1" : "0");
    writeText(key, "SelAPN", s.SelAPN ? "1" : "0");
    ::RegCloseKey(key);
}

int LoadWizardSettings() {
    std::memset(&WizardSettings, 0, sizeof WizardSettings);
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, kResumeKeyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return 0;
    WizardSettingsRecord &s = WizardSettings;
    readField(key, "Port", s.Port);
    readField(key, "ModelName", s.ModelName);
    readField(key, "TelName", s.TelName);
    readField(key, "UserName", s.UserName);
    readPassword(key, s.userPsw);
    s.SelAPN = readFlag(key, "SelAPN");
    if (s.SelAPN == 1) readField(key, "APNName", s.APNName);
    s.SavePsw = readFlag(key, "SavePsw");
    ::RegCloseKey(key);
    return 1;
}

LONG DeleteWizardSettings() {
    HKEY key = nullptr;
    LONG r = ::RegOpenKeyExA(HKEY_CURRENT_USER, kResumeKeyPath, 0, KEY_SET_VALUE | DELETE, &key);
    if (r != ERROR_SUCCESS) return r;
    for (const char *name : kResumeValues) ::RegDeleteValueA(key, name);
    r = ::RegDeleteKeyA(HKEY_CURRENT_USER, kResumeKeyPath);
    ::RegCloseKey(key);
    return r;
}

std::string AutoStartCommand(const std::string &programPath) { return "\"" + programPath + "\" startup"; }

LONG SetAutoStart() {
    char path[MAX_PATH + 1];
    std::memset(path, 0, sizeof path);
    DWORD n = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return 0;
    HKEY key = nullptr;
    LONG r = ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunKeyPath, 0, KEY_SET_VALUE, &key);
    if (r != ERROR_SUCCESS) return r;
    std::string command = AutoStartCommand(path);
    r = ::RegSetValueExA(key, kAutoStartValue, 0, REG_SZ, reinterpret_cast<const BYTE *>(command.c_str()),
                         static_cast<DWORD>(command.size() + 1));
    ::RegCloseKey(key);
    return r;
}

LONG ClearAutoStart() {
    HKEY key = nullptr;
    LONG r = ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunKeyPath, 0, KEY_SET_VALUE, &key);
    if (r != ERROR_SUCCESS) return r;
    r = ::RegDeleteValueA(key, kAutoStartValue);
    ::RegCloseKey(key);
    return r;
}

std::string ReadDefaultConnectionName() {
    std::string name;
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, kConnNameKeyPath, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        char buf[260];
        std::memset(buf, 0, sizeof buf);
        DWORD size = sizeof buf - 1;  // the last byte stays the end of the text
        DWORD type = 0;
        if (::RegQueryValueExA(key, "GprsConnName", nullptr, &type, reinterpret_cast<BYTE *>(buf), &size) ==
            ERROR_SUCCESS)
            name = buf;
        ::RegCloseKey(key);
    }
    return name.empty() ? std::string(kDefaultConnName) : name;
}

namespace {

// The text cut to at most maxBytes bytes, never inside a character of the
// system's code page.
std::string CutToBytes(const std::string &text, size_t maxBytes) {
    size_t end = 0;
    while (end < text.size()) {
        size_t next = end + (::IsDBCSLeadByte(static_cast<BYTE>(text[end])) ? 2 : 1);
        if (next > text.size() || next > maxBytes) break;
        end = next;
    }
    return text.substr(0, end);
}

}  // namespace

std::string ReadWizardEntryName() {
    const size_t limit = kInstalledNameMaxBytes < RAS_MaxEntryName ? kInstalledNameMaxBytes : RAS_MaxEntryName;
    return CutToBytes(ReadDefaultConnectionName(), limit);
}

CRegistryKey::CRegistryKey(BOOL flush) : flushOnClose(flush) {}

CRegistryKey::~CRegistryKey() { Close(); }

void CRegistryKey::Close() {
    if (!key) return;
    if (flushOnClose) ::RegFlushKey(key);
    ::RegCloseKey(key);
    key = nullptr;
}

BOOL CRegistryKey::Open(HKEY root, const char *path) {
    Close();
    HKEY k = nullptr;
    if (::RegOpenKeyExA(root, path, 0, KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY, &k) != ERROR_SUCCESS) {
        k = nullptr;
        if (::RegCreateKeyExA(root, path, 0, const_cast<char *>(""), REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &k, nullptr) != ERROR_SUCCESS)
            return FALSE;
    }
    key = k;
    return TRUE;
}

const size_t kInstalledNameMaxBytes = CRegistryKey::kReadStringBytes - 1;

LONG CRegistryKey::ReadString(const char *name, std::string &text) {
    char buf[kReadStringBytes];
    std::memset(buf, 0, sizeof buf);
    DWORD size = sizeof buf;
    DWORD type = 0;
    LONG r = ::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE *>(buf), &size);
    if (r != ERROR_SUCCESS) return r;
    if (type != REG_SZ) return r;
    if (size == sizeof buf && buf[sizeof buf - 1] != '\0') return ERROR_MORE_DATA;
    text = buf;
    return r;
}

LONG CRegistryKey::WriteString(const char *name, const std::string &text) {
    return ::RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                            static_cast<DWORD>(text.size() + 1));
}

BOOL CRegistryKey::DeleteValue(const char *name) { return ::RegDeleteValueA(key, name) == ERROR_SUCCESS; }
