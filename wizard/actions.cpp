#include "actions.h"

#include "ui/app.h"

#include <windows.h>

namespace {

// The Create, Remove Connections and dial-up dialogs come with their own
// modules. Until they are there, an action ends the way the program ends
// after its dialog: the dialog was the main window, and its closing ended
// the program's message loop.
void endAsAfterActionDialog(WizardAction) {
    CWinApp *app = AfxGetApp();
    if (app) app->m_pMainWnd = nullptr;
    ::PostQuitMessage(0);
}

ActionRunner g_runner = endAsAfterActionDialog;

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

void SetActionRunner(ActionRunner runner) { g_runner = runner ? runner : endAsAfterActionDialog; }
