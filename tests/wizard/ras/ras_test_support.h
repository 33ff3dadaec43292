// Fixtures of the phone-book and shortcut suites: the Windows version that
// the wizard sees, the remote-access stand-in bound into RasApi, and a main
// window that records the worker's messages.
#pragma once

#include <windows.h>

#include "shortcut.h"
#include "ui/app.h"
#include "ui/wnd.h"
#include "wizard_test_support.h"

#include <string>
#include <vector>

namespace rastest {

// The Windows versions that the wizard can be made to see.
using wiztest::Version;
using wiztest::VersionScope;
using wiztest::kWin95;
using wiztest::kWin98;
using wiztest::kWinMe;
using wiztest::kWinNt4;
using wiztest::kWin2000;
using wiztest::kWinXp;
using wiztest::kWin2003;
using wiztest::kWinVista;

// Binds RasApi to a stand-in module of the test program's folder for its
// lifetime ("Rasapi32.dll" or one of its variants).
class BoundRasApi {
public:
    explicit BoundRasApi(const char *module = "Rasapi32.dll");
    ~BoundRasApi();
    BoundRasApi(const BoundRasApi &) = delete;
    BoundRasApi &operator=(const BoundRasApi &) = delete;
    bool ok() const { return m_ok; }

private:
    HMODULE m_module = nullptr;
    bool m_ok = false;
};

// Handles the test thread's window messages until the predicate holds or
// timeoutMs (real time) is up; false on the time-out.
template <typename Pred>
bool PumpMessagesUntil(Pred done, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > timeoutMs) return false;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

// The application object with a hidden main window of the test thread.
// The window counts the messages it receives and calls a hook for
// WM_NEED_RESTART (on the window's thread).
class MainWindowScope {
public:
    MainWindowScope();
    ~MainWindowScope();
    MainWindowScope(const MainWindowScope &) = delete;
    MainWindowScope &operator=(const MainWindowScope &) = delete;

    HWND hwnd() const { return m_hwnd; }
    // Removes the posted WM_CREATE_STEP messages waiting in the queue and
    // returns how many there were.
    int TakeCreateSteps();
    // Handles the window's messages until the predicate holds or the time
    // is up (real time: another thread is being waited for).
    template <typename Pred>
    bool PumpUntil(Pred done, DWORD timeoutMs = 20000) {
        return PumpMessagesUntil(done, timeoutMs);
    }

    void (*onNeedRestart)(void *context) = nullptr;
    void *context = nullptr;
    int needRestartCount = 0;
    DWORD needRestartThread = 0;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l);
    CWinApp m_app;
    CWnd m_wnd;
    HWND m_hwnd = nullptr;
};

// A plain folder that stands for the folder of the dial-up connections: a
// file named after an entry is that entry's item. The locators find the
// folder set last ("" for none).
void SetTestConnectionFolder(const std::string &folder);
LPITEMIDLIST ParseTestFolder(IShellFolder *desktop);
extern const ConnectionFolderLocators kTestConnectionFolders;

// The test folder and its locators while alive.
class ConnectionFolderScope {
public:
    explicit ConnectionFolderScope(const std::string &folder);
    ~ConnectionFolderScope();
    ConnectionFolderScope(const ConnectionFolderScope &) = delete;
    ConnectionFolderScope &operator=(const ConnectionFolderScope &) = delete;
};

// The user's desktop folder.
std::string DesktopDir();

// The stand-in's phone book: one value of an entry found by its name, or
// "" when the entry or value is missing.
std::string BookValue(const std::string &fakeDir, const std::string &entry, const char *key);
// The names of the phone book's entries in their stored order.
std::vector<std::string> BookNames(const std::string &fakeDir);

}  // namespace rastest
