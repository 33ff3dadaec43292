// One connection creation: the job record that the Create dialog fills and
// the worker thread that runs the whole creation with it.
#pragma once

#include <windows.h>

#include <string>

#include "modem_settings.h"

class CLangMng;

// Written by the dialog before the worker starts, except the modem name in
// port mode and the result fields, which the worker writes; the dialog reads
// the result after WM_CREATE_DONE and frees the record.
struct CreateConnJob {
    const CLangMng *langMng = nullptr;  // not owned; for the result texts
    std::string port;                   // port mode: the COM port; empty in modem mode
    std::string modemName;              // modem mode: the chosen modem; port mode: set by the worker
    std::string entryName;              // the phone-book entry to create
    std::string userName;
    std::string password;
    std::string dialNumber;
    std::string initCommand;            // empty without an APN
    std::string resultText;             // written by the worker
    int resultIcon = 0;                 // MB_ICONINFORMATION (64) or MB_ICONEXCLAMATION (48)
    BOOL savePassword = FALSE;          // store the password with the dial parameters
    CModemSettings modelSettings;       // the phone model's settings
};

// The one active job of the process: set by the dialog when it creates the
// job, read, freed and cleared by its completion handler.
extern CreateConnJob *g_pActiveJob;

// The worker's thread procedure; the parameter is the CreateConnJob. Runs
// the whole creation, reports to the main window by window messages and
// returns 0. It never frees the job.
DWORD WINAPI CreateConnectionThread(LPVOID job);
