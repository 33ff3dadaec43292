#include "wizard_app.h"

#include "actions.h"
#include "lang_mng.h"
#include "prompt_dlg.h"
#include "ras_api.h"
#include "registry_state.h"
#include "rich_edit2.h"
#include "select_action_dlg.h"
#include "ui/module_loader.h"

#include <cstring>

HANDLE g_hAppMutex = nullptr;
const char kAppMutexName[] = "AVConAddAppMutex";
const char kStartupArg[] = "startup";

namespace {
CWizardApp *g_wizardApp = nullptr;
}

CWizardApp::CWizardApp() { g_wizardApp = this; }

CWizardApp::~CWizardApp() {
    delete m_pLangMng;
    m_pLangMng = nullptr;
    if (g_wizardApp == this) g_wizardApp = nullptr;
}

CWizardApp *GetWizardApp() { return g_wizardApp; }

CLangMng *AppLangMng() { return g_wizardApp ? g_wizardApp->m_pLangMng : nullptr; }

BOOL CWizardApp::LoadRasApi() {
    m_hRasApi = LoadModuleByName(kRasApiModule);
    std::memset(&RasApi, 0, sizeof RasApi);
    if (!m_hRasApi) return FALSE;
    return BindRasApi(m_hRasApi, &RasApi) ? TRUE : FALSE;
}

BOOL CWizardApp::InitInstance() {
    if (!LoadRasApi()) return FALSE;

    g_hAppMutex = ::CreateMutexA(nullptr, TRUE, kAppMutexName);
    if (!g_hAppMutex) return FALSE;
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(g_hAppMutex);
        g_hAppMutex = nullptr;
        return FALSE;
    }

    AfxEnableControlContainer();
    if (!InitRichEdit2()) return FALSE;
    Enable3dControls();

    m_pLangMng = new CLangMng();

    bool resume = m_lpCmdLine == kStartupArg;
    ClearAutoStart();

    if (resume) {
        if (LoadWizardSettings() != 1) return FALSE;
        DeleteWizardSettings();
        RunActionDialog(WizardAction::ResumeCreate);
        return TRUE;
    }

    CPromptDlg prompt(nullptr);
    if (prompt.DoModal() == IDCANCEL) return FALSE;

    CSelectActionDlg select(nullptr);
    m_pMainWnd = &select;
    INT_PTR result = select.DoModal();
    if (m_pMainWnd == &select) m_pMainWnd = nullptr;
    return result == IDOK ? TRUE : FALSE;
}

int CWizardApp::ExitInstance() {
    delete m_pLangMng;
    m_pLangMng = nullptr;
    int result = CWinApp::ExitInstance();
    if (g_hAppMutex) {
        ::CloseHandle(g_hAppMutex);
        g_hAppMutex = nullptr;
    }
    if (m_hRasApi) {
        ::FreeLibrary(m_hRasApi);
        m_hRasApi = nullptr;
    }
    // The table pointed into the module just freed.
    std::memset(&RasApi, 0, sizeof RasApi);
    return result;
}
