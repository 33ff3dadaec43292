#include "actions.h"

#include "create_conn_dlg.h"
#include "ui/app.h"

#include <windows.h>

namespace {

// The Remove Connections and dial-up dialogs come with their own modules.
// Until they are there, their action ends the way the program ends after
// its dialog: the dialog was the main window, and its closing ended the
// program's message loop.
void endAsAfterActionDialog() {
    CWinApp *app = AfxGetApp();
    if (app) app->m_pMainWnd = nullptr;
    ::PostQuitMessage(0);
}

// The dialog as the application's main window, run modally; its window
// going away ends the program's message loop.
void runAsMainWindow(CDialog &dlg) {
    CWinApp *app = AfxGetApp();
    if (app) app->m_pMainWnd = &dlg;
    dlg.DoModal();
    if (app && app->m_pMainWnd == &dlg) app->m_pMainWnd = nullptr;
}

void runProgramDialog(WizardAction action) {
    switch (action) {
    case WizardAction::CreateForPort: {
        CCreateConnDlg dlg(0, nullptr);
        runAsMainWindow(dlg);
        break;
    }
    case WizardAction::CreateForModem: {
        CCreateConnDlg dlg(1, nullptr);
        runAsMainWindow(dlg);
        break;
    }
    case WizardAction::ResumeCreate: {
        CCreateConnDlg dlg;
        runAsMainWindow(dlg);
        break;
    }
    case WizardAction::RemoveConnections:
    case WizardAction::Dialup:
        endAsAfterActionDialog();
        break;
    }
}

ActionRunner g_runner = runProgramDialog;

}  // namespace

WizardAction ActionOfIndex(int index) {
    switch (index) {
    case 0: return WizardAction::CreateForPort;
    case 1: return WizardAction::CreateForModem;
    case 2: return WizardAction::RemoveConnections;
    default: return WizardAction::Dialup;
    }
}

void RunActionDialog(WizardAction action) { g_runner(action); }

void RunDialupAfterCreation() { RunActionDialog(WizardAction::Dialup); }

void SetActionRunner(ActionRunner runner) { g_runner = runner ? runner : runProgramDialog; }
