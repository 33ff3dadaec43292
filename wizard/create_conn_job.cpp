#include "create_conn_job.h"

#include <cstdio>
#include <string>

#include "device_enum.h"
#include "lang_mng.h"
#include "modem_installer.h"
#include "ras_book.h"
#include "registry_state.h"
#include "shortcut.h"
#include "wizard_messages.h"
#include "wizard_system.h"

CreateConnJob *g_pActiveJob = nullptr;

namespace {

const int kInstalledSlots = 100;

void PostToMainWindow(UINT message) { PostMessageA(AppMainWindowHandle(), message, 0, 0); }

// The slot of the installed-connection list that takes the entry name: the
// first one that is empty, names an entry that no longer exists, or holds
// this very name. -1 when all 100 hold other existing entries.
int ChooseInstalledSlot(CRegistryKey &key, const std::string &entryName) {
    for (int i = 0; i < kInstalledSlots; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Connection%d", i);
        std::string value;
        key.ReadString(name, value);
        if (value.empty() || ValidateRasEntryName(value.c_str()) != ERROR_ALREADY_EXISTS || value == entryName)
            return i;
    }
    return -1;
}

}  // namespace

DWORD WINAPI CreateConnectionThread(LPVOID param) {
    CreateConnJob *job = static_cast<CreateConnJob *>(param);
    CRasBook rasBook;  // fixes the record sizes for the running system
    CRegistryKey installed(TRUE);
    installed.Open(HKEY_CURRENT_USER, kInstalledConnKeyPath);

    // Port mode: find the modem on the port, installing one when needed.
    if (!job->port.empty()) {
        job->modemName = InstallModemOnPort(job->modemName, job->port, job->modelSettings.InfName);
        PostToMainWindow(WM_CREATE_STEP);
        if (job->modemName.empty()) {
            job->resultText.clear();
            // The dialog stores the resume record and asks for a restart;
            // this waits for its answer.
            SendMessageA(AppMainWindowHandle(), WM_NEED_RESTART, 0, 0);
        }
        WizardSystem_get().workerPause(200);
    }

    // Write the initialisation command and the speed into the modem.
    {
        CModemInitEnum init(job->modelSettings.PortSpeed, job->modemName, job->initCommand);
        while (init.Next()) {
            if (init.Found()) break;
        }
    }
    PostToMainWindow(WM_CREATE_STEP);

    if (ValidateRasEntryName(job->entryName.c_str()) == ERROR_ALREADY_EXISTS) DeleteRasEntry(job->entryName.c_str());
    PostToMainWindow(WM_CREATE_STEP);

    if (CreateRasEntry(job->entryName.c_str(), job->dialNumber.c_str(), job->userName.c_str(),
                       job->password.c_str(), "modem", job->modemName.c_str(), TRUE,
                       job->savePassword ? FALSE : TRUE)) {
        PostToMainWindow(WM_CREATE_STEP);
        CreateConnectionShortcut(job->entryName.c_str());
        int slot = ChooseInstalledSlot(installed, job->entryName);
        PostToMainWindow(WM_CREATE_STEP);
        if (slot >= 0) {
            char name[32];
            std::snprintf(name, sizeof name, "Connection%d", slot);
            installed.WriteString(name, job->entryName);
        } else {
            installed.WriteString(nullptr, job->entryName);  // the key's unnamed value
        }
        job->resultText = GetLangText(job->langMng, "Gprs_ConCreateSuccessHint", "Create Dialup Connection Success");
        job->resultIcon = MB_ICONINFORMATION;
        ClearAutoStart();
        PostToMainWindow(WM_CREATE_STEP);
        PostToMainWindow(WM_CREATE_STEP);
    } else {
        job->resultText = GetLangText(job->langMng, "Gprs_PBEntryCreateFailHint", "Create PhoneBook Entry Failed");
        job->resultIcon = MB_ICONEXCLAMATION;
    }
    PostToMainWindow(WM_CREATE_DONE);

    installed.Close();
    return 0;
}
