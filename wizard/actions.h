// The dialogs that end a run of the wizard: the one that Select Action
// opens for the chosen action, or the Create dialog of a resumed creation.
// Each becomes the application's main window and runs modally; when it has
// closed, the program ends.
#pragma once

enum class WizardAction {
    CreateForPort,      // Create Dial Up Connection, phone on a COM port
    CreateForModem,     // Create Dial Up Connection, existing modem
    RemoveConnections,  // Remove Connections
    Dialup,             // dial-up control
    ResumeCreate,       // Create Dial Up Connection resuming after a restart
};

// The action of a Select Action list index: 0, 1, 2, and any other index
// the dial-up control.
WizardAction ActionOfIndex(int index);

// Runs the dialog of an action as the application's main window.
void RunActionDialog(WizardAction action);

// After a successful creation: the dial-up control dialog becomes the
// application's main window, as the last action of Select Action opens it.
void RunDialupAfterCreation();

// The program's own dialog of an action as the main window (the system's
// entry of the wizard's table, which tests observe or replace).
void RunProgramDialog(WizardAction action);
