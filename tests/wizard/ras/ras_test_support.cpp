#include "ras_test_support.h"

#include "shortcut.h"

#include <shlobj.h>

#include "os_version.h"
#include "ras_api.h"
#include "wizard_messages.h"
#include "wizard_test_support.h"

#include <cstring>

namespace rastest {

BoundRasApi::BoundRasApi(const char *module) {
    std::memset(&RasApi, 0, sizeof RasApi);
    m_module = LoadLibraryA((wiztest::BinDir() + "\\" + module).c_str());
    m_ok = m_module && BindRasApi(m_module, &RasApi);
}

BoundRasApi::~BoundRasApi() {
    std::memset(&RasApi, 0, sizeof RasApi);
    if (m_module) FreeLibrary(m_module);
}

MainWindowScope::MainWindowScope() {
    WNDCLASSA wc;
    std::memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "AvRasTestMain";
    RegisterClassA(&wc);
    m_hwnd = CreateWindowA("AvRasTestMain", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrA(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_wnd.Attach(m_hwnd);
    m_app.m_pMainWnd = &m_wnd;
}

MainWindowScope::~MainWindowScope() {
    m_app.m_pMainWnd = nullptr;
    m_wnd.Detach();
    SetWindowLongPtrA(m_hwnd, GWLP_USERDATA, 0);
    DestroyWindow(m_hwnd);
}

int MainWindowScope::TakeCreateSteps() {
    int n = 0;
    MSG msg;
    while (PeekMessageA(&msg, m_hwnd, WM_CREATE_STEP, WM_CREATE_STEP, PM_REMOVE)) ++n;
    return n;
}

LRESULT CALLBACK MainWindowScope::Proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    auto self = reinterpret_cast<MainWindowScope *>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (self && msg == WM_NEED_RESTART) {
        ++self->needRestartCount;
        self->needRestartThread = GetCurrentThreadId();
        if (self->onNeedRestart) self->onNeedRestart(self->context);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, w, l);
}

std::vector<std::string> BookNames(const std::string &fakeDir) {
    std::string pb = fakeDir + "\\phonebook.ini";
    std::vector<std::string> names;
    int n = static_cast<int>(GetPrivateProfileIntA("Phonebook", "Count", 0, pb.c_str()));
    for (int i = 0; i < n; ++i) {
        char buf[512] = {0};
        GetPrivateProfileStringA(("Entry" + std::to_string(i)).c_str(), "Name", "", buf, sizeof buf, pb.c_str());
        if (buf[0]) names.push_back(buf);
    }
    return names;
}

std::string BookValue(const std::string &fakeDir, const std::string &entry, const char *key) {
    std::string pb = fakeDir + "\\phonebook.ini";
    int n = static_cast<int>(GetPrivateProfileIntA("Phonebook", "Count", 0, pb.c_str()));
    for (int i = 0; i < n; ++i) {
        std::string s = "Entry" + std::to_string(i);
        char buf[512] = {0};
        GetPrivateProfileStringA(s.c_str(), "Name", "", buf, sizeof buf, pb.c_str());
        if (entry != buf) continue;
        GetPrivateProfileStringA(s.c_str(), key, "", buf, sizeof buf, pb.c_str());
        return buf;
    }
    return std::string();
}

namespace {
std::string g_folder;

LPITEMIDLIST TestNetworkConnections() {
    IShellFolder *desktop = nullptr;
    if (FAILED(SHGetDesktopFolder(&desktop))) return nullptr;
    LPITEMIDLIST list = ParseTestFolder(desktop);
    desktop->Release();
    return list;
}
}  // namespace

LPITEMIDLIST ParseTestFolder(IShellFolder *desktop) {
    if (g_folder.empty() || !desktop) return nullptr;
    std::vector<WCHAR> wide(g_folder.size() + 1);
    MultiByteToWideChar(CP_ACP, 0, g_folder.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
    LPITEMIDLIST list = nullptr;
    ULONG eaten = 0;
    if (FAILED(desktop->ParseDisplayName(nullptr, nullptr, wide.data(), &eaten, &list, nullptr))) return nullptr;
    return list;
}

const ConnectionFolderLocators kTestConnectionFolders = {TestNetworkConnections, ParseTestFolder};

void SetTestConnectionFolder(const std::string &folder) { g_folder = folder; }

ConnectionFolderScope::ConnectionFolderScope(const std::string &folder) {
    SetTestConnectionFolder(folder);
    wiztest::EditSystem([&](WizardSystem &s) { s.connectionFolders = kTestConnectionFolders; });
}

ConnectionFolderScope::~ConnectionFolderScope() {
    wiztest::EditSystem([&](WizardSystem &s) { s.connectionFolders = {}; });
    SetTestConnectionFolder(std::string());
}

std::string DesktopDir() {
    char path[MAX_PATH] = {0};
    SHGetSpecialFolderPathA(nullptr, path, CSIDL_DESKTOPDIRECTORY, TRUE);
    return path;
}

}  // namespace rastest
