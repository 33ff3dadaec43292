// The wizard's state in the registry: the resume record of a creation
// that waits for a restart, the autostart value, the connection name and
// the registry key wrapper through which the installed-connection list is
// kept.
#pragma once

#include <windows.h>

#include <wincrypt.h>

#include <string>
#include <vector>

// The Create dialog's form while a creation waits for a restart. Each text
// holds at most 63 characters.
struct WizardSettingsRecord {
    char Port[64];
    int SelAPN;
    char APNName[64];
    char ModelName[64];
    char TelName[64];
    char UserName[64];
    char userPsw[64];
    int SavePsw;
};

// The process's one resume record, zero at program start.
extern WizardSettingsRecord WizardSettings;

extern const char kResumeKeyPath[];         // HKCU
extern const char kRunKeyPath[];            // HKLM
extern const char kAutoStartValue[];        // "Ringspan"
extern const char kInstalledConnKeyPath[];  // HKCU
extern const char kConnNameKeyPath[];       // HKCU
extern const char kDefaultConnName[];       // "Quintel Connection"

// Stores the record (the password protected for the current user); silent
// when the key cannot be created.
void SaveWizardSettings();
// Fills the record from the stored one: 0 when there is none, else 1.
int LoadWizardSettings();
// Deletes the stored record and its key; the registry's result code.
LONG DeleteWizardSettings();

// The autostart command of a program path: the path in double quotes, a
// blank and the word startup.
std::string AutoStartCommand(const std::string &programPath);
// Writes the autostart value for the running program.
LONG SetAutoStart();
// Deletes the autostart value.
LONG ClearAutoStart();

// "GprsConnName" of HKCU "SOFTWARE\Quintel", or "Quintel Connection".
std::string ReadDefaultConnectionName();
// The longest entry name that a slot of the installed-connection list
// gives back whole, in bytes.
extern const size_t kInstalledNameMaxBytes;
// The name under which the wizard creates its entry and which the dial-up
// dialog prefers: ReadDefaultConnectionName kept to what both the
// installed-connection list and the phone book hold (cut at a character
// boundary), so that every entry the wizard creates can be removed.
std::string ReadWizardEntryName();

// The system's per-user data protection, bound at run time from
// crypt32.dll: Windows 98 and ME have none, and there both entries are null.
struct DataProtectionApi {
    using ProtectFn = BOOL(WINAPI *)(DATA_BLOB *, LPCWSTR, DATA_BLOB *, PVOID, CRYPTPROTECT_PROMPTSTRUCT *,
                                     DWORD, DATA_BLOB *);
    using UnprotectFn = BOOL(WINAPI *)(DATA_BLOB *, LPWSTR *, DATA_BLOB *, PVOID, CRYPTPROTECT_PROMPTSTRUCT *,
                                       DWORD, DATA_BLOB *);
    ProtectFn protect;
    UnprotectFn unprotect;
};
// Loads crypt32.dll with load and takes both functions, or neither.
DataProtectionApi BindDataProtection(HMODULE (*load)(const char *name));
// Protects (restores) a password for the current user without a prompt;
// false when the protection is missing or fails, and nothing is given out.
bool ProtectPasswordWith(const DataProtectionApi &api, const std::string &clear, std::vector<BYTE> *sealed);
bool UnprotectPasswordWith(const DataProtectionApi &api, const std::vector<BYTE> &sealed, std::string *clear);

// The per-user protection of the saved password, through the wizard's
// system table; the system's is its data protection for the current user
// without a prompt, bound once. Where it is missing (Windows 98 and ME) no
// password is stored: the user types it again in the restored form.
bool SystemProtectPassword(const std::string &clear, std::vector<BYTE> *sealed);
bool SystemUnprotectPassword(const std::vector<BYTE> &sealed, std::string *clear);
bool ProtectPassword(const std::string &clear, std::vector<BYTE> *sealed);
bool UnprotectPassword(const std::vector<BYTE> &sealed, std::string *clear);

// An owned handle to one open registry key.
class CRegistryKey {
public:
    explicit CRegistryKey(BOOL flushOnClose);
    ~CRegistryKey();
    CRegistryKey(const CRegistryKey &) = delete;
    CRegistryKey &operator=(const CRegistryKey &) = delete;

    // Opens the key (read, set-value and create-subkey access), creating it
    // when that fails. Closes an open key first.
    BOOL Open(HKEY root, const char *path);
    // Replaces text only with a REG_SZ value that fits kReadStringBytes
    // bytes with its end.
    LONG ReadString(const char *name, std::string &text);
    static const size_t kReadStringBytes = 128;
    LONG WriteString(const char *name, const std::string &text);
    BOOL DeleteValue(const char *name);
    void Close();

    HKEY key = nullptr;
    BOOL flushOnClose;
};
