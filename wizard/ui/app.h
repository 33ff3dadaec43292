// The application object of the wizard's dialog framework: one per
// process, prepared by InitInstance, cleaned up by ExitInstance, with the
// main window that receives the program's thread messages and whose
// destruction ends the program's message loop.
#pragma once

#include <windows.h>

#include <string>

class CWnd;

class CWinApp {
public:
    CWinApp();
    virtual ~CWinApp();
    CWinApp(const CWinApp &) = delete;
    CWinApp &operator=(const CWinApp &) = delete;

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    // The message loop, until the program is asked to quit; then
    // ExitInstance. Returns the exit code.
    virtual int Run();

    // The program's main window, or null.
    CWnd *m_pMainWnd = nullptr;
    HINSTANCE m_hInstance = nullptr;
    // The command-line text after the program path.
    std::string m_lpCmdLine;
    // The program's name: its file name without the extension.
    std::string m_pszAppName;

    // Framework switches of the start-up: hosting of control containers
    // and the 3-D look (the common controls) of the standard controls.
    void AfxEnableControlContainer() { m_controlContainer = true; }
    BOOL Enable3dControls();
    bool ControlContainerEnabled() const { return m_controlContainer; }

protected:
    int m_quitCode = 0;

private:
    bool m_controlContainer = false;
};

// The process's application object, or null.
CWinApp *AfxGetApp();
HINSTANCE AfxGetResourceHandle();

// The program's entry: InitInstance, then either the message loop or
// ExitInstance at once. Returns the process exit code.
int AfxWinMain(HINSTANCE instance, const char *cmdLine);

// The application's message box: the program's name as caption, owned by
// the main window when there is one.
int AfxMessageBox(const std::string &text, UINT type = MB_OK);
// A message box with an owner and a caption (null: the system's default).
int AppMessageBox(HWND owner, const std::string &text, const char *caption, UINT type);
