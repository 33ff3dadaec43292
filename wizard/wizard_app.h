// The Airvane application object: binds the remote-access interface,
// makes sure that one instance runs, sets up the rich edit control and the
// language layer, and runs one flow of dialogs: the normal start (the
// instructions prompt, then Select Action) or the resumed creation after a
// restart (argument "startup").
#pragma once

#include "ui/app.h"

class CLangMng;

class CWizardApp : public CWinApp {
public:
    CWizardApp();
    ~CWizardApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    // Loads "Rasapi32.dll" and binds RasApi; TRUE when the eleven required
    // entries are there. The module is kept for ExitInstance either way.
    BOOL LoadRasApi();

    CLangMng *m_pLangMng = nullptr;
    HMODULE m_hRasApi = nullptr;
};

// The single-instance marker "AVConAddAppMutex" of this process, or null.
extern HANDLE g_hAppMutex;
extern const char kAppMutexName[];
// The argument that resumes a creation after a restart.
extern const char kStartupArg[];

// The running wizard application, or null.
CWizardApp *GetWizardApp();
// The application's language manager, or null.
CLangMng *AppLangMng();
