#include "ui/app.h"

#include "ui/wnd.h"
#include "wizard_system.h"

#include <commctrl.h>

namespace {
CWinApp *g_app = nullptr;

std::string programName() {
    char path[MAX_PATH + 1] = {0};
    DWORD n = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return std::string();
    std::string p(path, n);
    size_t slash = p.find_last_of("\\/");
    std::string file = slash == std::string::npos ? p : p.substr(slash + 1);
    size_t dot = file.find_last_of('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}
}  // namespace

CWinApp::CWinApp() {
    g_app = this;
    m_hInstance = ::GetModuleHandleA(nullptr);
    m_pszAppName = programName();
}

CWinApp::~CWinApp() {
    if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return m_quitCode; }

int CWinApp::Run() {
    MSG msg;
    for (;;) {
        BOOL r = ::GetMessageA(&msg, nullptr, 0, 0);
        if (r == -1) break;
        if (r == 0) {
            m_quitCode = static_cast<int>(msg.wParam);
            break;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    return ExitInstance();
}

BOOL CWinApp::Enable3dControls() {
    INITCOMMONCONTROLSEX icc;
    icc.dwSize = sizeof icc;
    icc.dwICC = ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES;
    return ::InitCommonControlsEx(&icc);
}

CWinApp *AfxGetApp() { return g_app; }

HINSTANCE AfxGetResourceHandle() { return ::GetModuleHandleA(nullptr); }

int AfxWinMain(HINSTANCE instance, const char *cmdLine) {
    CWinApp *app = AfxGetApp();
    if (!app) return -1;
    app->m_hInstance = instance;
    app->m_lpCmdLine = cmdLine ? cmdLine : "";
    if (!app->InitInstance()) {
        if (app->m_pMainWnd) app->m_pMainWnd->DestroyWindow();
        return app->ExitInstance();
    }
    return app->Run();
}

int AppMessageBox(HWND owner, const std::string &text, const char *caption, UINT type) {
    return WizardSystem_get().messageBox(owner, text.c_str(), caption, type);
}

int AfxMessageBox(const std::string &text, UINT type) {
    CWinApp *app = AfxGetApp();
    HWND owner = app && app->m_pMainWnd ? app->m_pMainWnd->m_hWnd : nullptr;
    std::string caption = app ? app->m_pszAppName : std::string();
    return AppMessageBox(owner, text, caption.c_str(), type);
}
