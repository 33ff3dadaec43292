#include "actions.h"

#include "create_conn_dlg.h"
#include "dialup_dlg.h"
#include "remove_conn_dlg.h"
#include "ui/app.h"
#include "wizard_system.h"

#include <windows.h>

namespace {

// Ends the program the way it ends after an action's dialog: the dialog
// was the main window, and its closing ended the program's message loop.
void endAsAfterActionDialog() {
    CWinApp *app = AfxGetApp();
    if (app) app->m_pMainWnd = nullptr;
    ::PostQuitMessage(0);
}

// The dialog as the application's main window, run modally; its window
// going away ends the program's message loop. A dialog that could not be
// shown at all ends it here.
void runAsMainWindow(CDialog &dlg) {
    CWinApp *app = AfxGetApp();
    if (app) app->m_pMainWnd = &dlg;
    dlg.DoModal();
    if (app && app->m_pMainWnd == &dlg) endAsAfterActionDialog();
}

}  // namespace

void RunProgramDialog(WizardAction action) {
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
    case WizardAction::RemoveConnections: {
        CRemoveConnDlg dlg;
        runAsMainWindow(dlg);
        break;
    }
    case WizardAction::Dialup: {
        CDialupDlg dlg;
        runAsMainWindow(dlg);
        break;
    }
    }
}

WizardAction ActionOfIndex(int index) {
    switch (index) {
    case 0: return WizardAction::CreateForPort;
    case 1: return WizardAction::CreateForModem;
    case 2: return WizardAction::RemoveConnections;
    default: return WizardAction::Dialup;
    }
}

void RunActionDialog(WizardAction action) { WizardSystem_get().runAction(action); }

void RunDialupAfterCreation() { RunActionDialog(WizardAction::Dialup); }
