#include "wizard_system.h"

#include "create_conn_dlg.h"
#include "dialup_dlg.h"
#include "registry_state.h"
#include "shortcut.h"

#include <cstdlib>

namespace {

HMODULE systemLoadModule(const char *name) { return ::LoadLibraryA(name); }
int systemMessageBox(HWND owner, const char *text, const char *caption, UINT type) {
    return ::MessageBoxA(owner, text, caption, type);
}
void systemWorkerPause(DWORD milliseconds) { ::Sleep(milliseconds); }
int systemPixelsPerInch(HDC dc) { return ::GetDeviceCaps(dc, LOGPIXELSY); }
void *systemAllocRasEntry(std::size_t size) { return std::malloc(size); }
DWORD systemTickCount() { return ::GetTickCount(); }

WizardSystem bindSystem() {
    WizardSystem s{};
    s.loadModule = systemLoadModule;
    s.messageBox = systemMessageBox;
    s.modalShown = nullptr;
    s.runAction = RunProgramDialog;
    s.requestRestart = SystemRestart;
    s.workerPause = systemWorkerPause;
    s.pixelsPerInch = systemPixelsPerInch;
    s.readOsVersion = ReadSystemOsVersion;
    s.allocRasEntry = systemAllocRasEntry;
    s.passwordProtection = {SystemProtectPassword, SystemUnprotectPassword};
    s.connectionFolders = {GetNetworkConnectionsPidl, GetDunFolderPidl};
    s.dialupClock = {systemTickCount, SystemSetTimer, SystemKillTimer};
    s.dialupCountersRoot = HKEY_DYN_DATA;
    s.setupApi = SystemSetupApi();
    return s;
}

template <typename T>
void orSystem(T &entry, const T &system) {
    if (!entry) entry = system;
}

WizardSystem &inUse() {
    static WizardSystem table = WizardSystem_system();
    return table;
}

}  // namespace

const WizardSystem &WizardSystem_system() {
    static const WizardSystem table = bindSystem();
    return table;
}

const WizardSystem &WizardSystem_get() { return inUse(); }

void WizardSystem_set(const WizardSystem *sys) {
    const WizardSystem &system = WizardSystem_system();
    if (!sys) {
        inUse() = system;
        return;
    }
    WizardSystem t = *sys;
    orSystem(t.loadModule, system.loadModule);
    orSystem(t.messageBox, system.messageBox);
    orSystem(t.runAction, system.runAction);
    orSystem(t.requestRestart, system.requestRestart);
    orSystem(t.workerPause, system.workerPause);
    orSystem(t.pixelsPerInch, system.pixelsPerInch);
    orSystem(t.readOsVersion, system.readOsVersion);
    orSystem(t.allocRasEntry, system.allocRasEntry);
    orSystem(t.passwordProtection.protect, system.passwordProtection.protect);
    orSystem(t.passwordProtection.unprotect, system.passwordProtection.unprotect);
    orSystem(t.connectionFolders.networkConnections, system.connectionFolders.networkConnections);
    orSystem(t.connectionFolders.dialUpNetworking, system.connectionFolders.dialUpNetworking);
    orSystem(t.dialupClock.tickCount, system.dialupClock.tickCount);
    orSystem(t.dialupClock.setTimer, system.dialupClock.setTimer);
    orSystem(t.dialupClock.killTimer, system.dialupClock.killTimer);
    orSystem(t.dialupCountersRoot, system.dialupCountersRoot);
    const SetupApiTable &api = system.setupApi;
    SetupApiTable &to = t.setupApi;
    orSystem(to.ClassNameFromGuid, api.ClassNameFromGuid);
    orSystem(to.CreateDeviceInfoList, api.CreateDeviceInfoList);
    orSystem(to.CreateDeviceInfo, api.CreateDeviceInfo);
    orSystem(to.OpenDeviceInfo, api.OpenDeviceInfo);
    orSystem(to.GetDeviceInstallParams, api.GetDeviceInstallParams);
    orSystem(to.SetDeviceInstallParams, api.SetDeviceInstallParams);
    orSystem(to.BuildDriverInfoList, api.BuildDriverInfoList);
    orSystem(to.EnumDriverInfo, api.EnumDriverInfo);
    orSystem(to.SetSelectedDriver, api.SetSelectedDriver);
    orSystem(to.RegisterDeviceInfo, api.RegisterDeviceInfo);
    orSystem(to.RegisterCoDeviceInstallers, api.RegisterCoDeviceInstallers);
    orSystem(to.CallClassInstaller, api.CallClassInstaller);
    orSystem(to.RemoveDevice, api.RemoveDevice);
    orSystem(to.DestroyDeviceInfoList, api.DestroyDeviceInfoList);
    orSystem(to.OpenDevRegKey, api.OpenDevRegKey);
    orSystem(to.CreateDevRegKey, api.CreateDevRegKey);
    inUse() = t;
}
