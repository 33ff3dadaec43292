// Fixtures of the wizard's Windows tests: a private registry (the
// process's HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE redirected into a
// scratch key), a private state folder of the remote-access stand-in, and
// the libraries that the wizard loads by name chosen per test.
#pragma once

#include "wizard_system.h"

#include <windows.h>

#include <string>
#include <vector>

namespace wiztest {

// Changes entries of the wizard's system table in use: edit receives a copy
// of it, and the copy is put in place; an entry set to null is the system's
// again.
template <typename Edit>
void EditSystem(Edit edit) {
    WizardSystem sys = WizardSystem_get();
    edit(sys);
    WizardSystem_set(&sys);
}

// The folder of the running test program.
std::string BinDir();
// A new empty scratch folder under the temporary folder.
std::string MakeScratchDir(const char *tag);
void RemoveTree(const std::string &dir);
std::string ReadFileText(const std::string &path);
void WriteFileText(const std::string &path, const std::string &text);

// Redirects HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE of this process into
// a scratch key for its lifetime; the HKLM side holds an empty Run key.
class RegistrySandbox {
public:
    explicit RegistrySandbox(bool withRunKey = true);
    ~RegistrySandbox();
    RegistrySandbox(const RegistrySandbox &) = delete;
    RegistrySandbox &operator=(const RegistrySandbox &) = delete;

private:
    std::string m_root;
    HKEY m_user = nullptr;
    HKEY m_machine = nullptr;
};

// Registry helpers over the (redirected) predefined keys.
bool RegHasKey(HKEY root, const char *path);
bool RegHasValue(HKEY root, const char *path, const char *name);
// Type and raw bytes of a value; false when it is missing.
bool RegReadRaw(HKEY root, const char *path, const char *name, DWORD *type, std::vector<BYTE> *data);
void RegWriteString(HKEY root, const char *path, const char *name, const std::string &text);
void RegWriteRaw(HKEY root, const char *path, const char *name, DWORD type, const void *data, DWORD size);
std::string RegReadString(HKEY root, const char *path, const char *name);

// The remote-access stand-in's state folder for this test (FAKERAS_DIR).
class FakeRasSandbox {
public:
    FakeRasSandbox();
    ~FakeRasSandbox();
    FakeRasSandbox(const FakeRasSandbox &) = delete;
    FakeRasSandbox &operator=(const FakeRasSandbox &) = delete;

    const std::string &Dir() const { return m_dir; }
    void AddEntry(const std::string &name, const std::string &phone = "*99#");
    void AddConnection(unsigned long handle, const std::string &entry);
    void SetControl(const char *section, const char *key, const std::string &value);
    std::string CallLog() const;

private:
    std::string m_dir;
};

// Which module stands behind each name that the wizard loads.
struct LoaderSetup {
    std::string rasapi = "Rasapi32.dll";  // empty: missing
    bool facetry = false;                 // the stand-in of bin\facetry
    std::string facetryFile = "Facetry.dll";
    bool richEdit1 = true;
    bool richEdit2 = true;
};
void InstallLoader(const LoaderSetup &setup);
void RemoveLoader();
// The path of the Facetry stand-in.
std::string FacetryPath(const char *file = "Facetry.dll");

// The texts of a dialog's visible buttons, check boxes, group boxes and
// static texts that do not fit their control in the control's own font,
// each as "id: text (needed x wanted, has w x h)"; empty when all fit.
std::vector<std::string> TextsThatDoNotFit(HWND dialog);

// The item texts of a list view, in order.
std::vector<std::string> ListViewItems(HWND list);

// Saves what the screen shows of a window as a 24-bit BMP file; false when
// it could not be read.
bool SaveWindowShot(HWND window, const std::string &path);

// A Windows version as GetVersionEx reports it.
struct Version {
    const char *name;
    DWORD platform;
    DWORD major;
    DWORD minor;
};

extern const Version kWin95, kWin98, kWinMe, kWinNt4, kWin2000, kWinXp, kWin2003, kWinVista;

// The version a suite's cases run under: in the programs that run under
// the version the test prefix sets for them, that system's (the fallback
// when it is none of the above); elsewhere the fallback.
const Version *TestedVersion(const Version *fallback);

// Makes the wizard see a version until destroyed; nullptr: the version
// cannot be read.
class VersionScope {
public:
    explicit VersionScope(const Version *v);
    ~VersionScope();
    VersionScope(const VersionScope &) = delete;
    VersionScope &operator=(const VersionScope &) = delete;
};

// Whether the dial-up dialog's notification-area icon of a window is
// shown: the shell accepts a change of an icon only while it has it.
bool TrayIconPresent(HWND hwnd);

// Sets or clears (nullptr) an environment variable of this process.
void SetEnv(const char *name, const char *value);

}  // namespace wiztest
