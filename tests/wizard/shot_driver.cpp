// Drives the Airvane program through its prompt and Select Action, then
// through the dial-up control dialog (idle, dialling, connected with
// figures) and the Remove Connections dialog with a list, for the
// screenshots of screenshots.sh, inside the virtual desktop that the
// script starts:
//   wizard_shot_driver.exe PROGRAM.exe PREFIX
// For each dialog it writes PREFIX<name>.txt with the dialog's texts,
// creates PREFIX<name>.ready and waits for PREFIX<name>.done (the script
// has taken the screenshot); at the end PREFIX<result>.txt holds the
// program's exit code of its first run. Exit code 0 when every step was
// reached. The remote-access stand-in keeps its state in "fakeras" beside
// the program; the installed-connection list is written into the prefix's
// registry and removed again.
#include "resource.h"

#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct FindData {
    DWORD pid;
    HWND found;
    HWND except;
};

BOOL CALLBACK findDialog(HWND hwnd, LPARAM l) {
    auto fd = reinterpret_cast<FindData *>(l);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    char cls[64] = {0};
    GetClassNameA(hwnd, cls, sizeof cls);
    if (pid == fd->pid && hwnd != fd->except && IsWindowVisible(hwnd) && std::strcmp(cls, "#32770") == 0) {
        fd->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

HWND waitForDialog(DWORD pid, HWND except) {
    for (int i = 0; i < 600; ++i) {
        FindData fd{pid, nullptr, except};
        EnumWindows(findDialog, reinterpret_cast<LPARAM>(&fd));
        if (fd.found) return fd.found;
        Sleep(50);
    }
    return nullptr;
}

// Texts are read as UTF-16 across the process border and turned into the
// ANSI code page, in which the program works.
std::string ansi(const wchar_t *w) {
    char buf[4096] = {0};
    WideCharToMultiByte(CP_ACP, 0, w, -1, buf, sizeof buf - 1, nullptr, nullptr);
    return buf;
}

std::string text(HWND h) {
    wchar_t buf[4096] = {0};
    SendMessageW(h, WM_GETTEXT, 4095, reinterpret_cast<LPARAM>(buf));
    return ansi(buf);
}

bool exists(const std::string &path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void writeFile(const std::string &path, const std::string &body) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(body.data(), 1, body.size(), f);
    std::fclose(f);
}

// Lets the dialog paint, hands it to the script and waits for its shot.
bool handOver(HWND dlg, const std::string &prefix, const char *name, const std::string &texts) {
    SetForegroundWindow(dlg);
    Sleep(1500);
    writeFile(prefix + name + ".txt", texts);
    writeFile(prefix + name + ".ready", "");
    for (int i = 0; i < 1200; ++i) {
        if (exists(prefix + name + ".done")) return true;
        Sleep(50);
    }
    return false;
}

void press(HWND dlg, int id) {
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

// The wizard's installed-connection list.
const char kInstalledConnections[] = "Software\\Quintel\\Corvance\\Installed Connection";

struct Run {
    PROCESS_INFORMATION pi{};
    bool started = false;
    explicit Run(const std::string &program) {
        std::string dir = program.substr(0, program.find_last_of("\\/"));
        std::string cmd = "\"" + program + "\"";
        STARTUPINFOA si;
        std::memset(&si, 0, sizeof si);
        si.cb = sizeof si;
        started = CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi) != 0;
        if (started) AllowSetForegroundWindow(pi.dwProcessId);
    }
    ~Run() {
        if (!started) return;
        if (WaitForSingleObject(pi.hProcess, 30000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 99);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
};

// Through the prompt, then Select Action with an action chosen: the
// action's dialog, or null.
HWND openAction(const Run &run, int index) {
    HWND prompt = waitForDialog(run.pi.dwProcessId, nullptr);
    if (!prompt) return nullptr;
    press(prompt, IDOK);
    HWND select = waitForDialog(run.pi.dwProcessId, prompt);
    if (!select) return nullptr;
    SendMessageA(GetDlgItem(select, IDC_ACTION_LIST), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    press(select, IDOK);
    for (int i = 0; i < 600; ++i) {
        HWND d = waitForDialog(run.pi.dwProcessId, select);
        if (d && d != prompt) return d;
        Sleep(50);
    }
    return nullptr;
}

void waitForText(HWND ctrl, const std::string &want) {
    for (int i = 0; i < 600 && text(ctrl) != want; ++i) Sleep(50);
}

void ini(const std::string &file, const char *section, const char *key, const char *value) {
    WritePrivateProfileStringA(section, key, value, file.c_str());
}

std::string dialupTexts(HWND d) {
    const int ids[] = {IDC_STATUS, IDC_DURATION, IDC_BYTES_SENT, IDC_BYTES_RECEIVED, IDC_SPEED};
    const char *names[] = {"status", "duration", "sent", "received", "speed"};
    std::string t = "caption=" + text(d) + "\n";
    for (int i = 0; i < 5; ++i) t += std::string(names[i]) + "=" + text(GetDlgItem(d, ids[i])) + "\n";
    return t;
}

// The dial-up dialog idle and dialling (a dial that stops before the
// connection), then connected with its figures.
int dialupShots(const std::string &program, const std::string &prefix, const std::string &ras) {
    ini(ras + "\\phonebook.ini", "Phonebook", "Count", "2");
    ini(ras + "\\phonebook.ini", "Entry0", "Name", "Office");
    ini(ras + "\\phonebook.ini", "Entry1", "Name", "Quintel Connection");
    ini(ras + "\\control.ini", "Dial", "States", "0,1,2");
    {
        Run run(program);
        HWND d = run.started ? openAction(run, 3) : nullptr;
        if (!d) return 11;
        if (!handOver(d, prefix, "dialup-idle", dialupTexts(d))) return 12;
        press(d, IDC_DIAL);
        waitForText(GetDlgItem(d, IDC_STATUS), "Connecting to the device...");
        if (!handOver(d, prefix, "dialup-dialling", dialupTexts(d))) return 13;
        press(d, IDC_EXIT);
    }
    ini(ras + "\\control.ini", "Dial", "States", nullptr);
    ini(ras + "\\control.ini", "Stats", "BytesXmited", "1234567");
    ini(ras + "\\control.ini", "Stats", "BytesRcved", "4294967295");
    ini(ras + "\\control.ini", "Stats", "Bps", "115200");
    ini(ras + "\\control.ini", "Stats", "ConnectDuration", "3725000");
    {
        Run run(program);
        HWND d = run.started ? openAction(run, 3) : nullptr;
        if (!d) return 14;
        press(d, IDC_DIAL);
        waitForText(GetDlgItem(d, IDC_BYTES_SENT), "1,234,567 Byte");
        if (!handOver(d, prefix, "dialup-connected", dialupTexts(d))) return 15;
        press(d, IDC_DISCONNECT);
        press(d, IDC_EXIT);
    }
    return 0;
}

// The Remove Connections dialog over three recorded connections, all
// ticked.
int removeShot(const std::string &program, const std::string &prefix, const std::string &ras) {
    // The list is the prefix's own, which other suites' tests change under
    // this mutex.
    HANDLE lock = CreateMutexA(nullptr, FALSE, "QtWizardDeviceTree");
    if (lock) WaitForSingleObject(lock, 240000);
    const char *names[] = {"Office", "Quintel Connection", "Travel GPRS"};
    ini(ras + "\\phonebook.ini", "Phonebook", "Count", "3");
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, kInstalledConnections, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    for (int i = 0; i < 3; ++i) {
        std::string entry = "Entry" + std::to_string(i);
        ini(ras + "\\phonebook.ini", entry.c_str(), "Name", names[i]);
        std::string slot = "Connection" + std::to_string(i);
        if (key)
            RegSetValueExA(key, slot.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(names[i]),
                           static_cast<DWORD>(std::strlen(names[i]) + 1));
    }
    int result = 0;
    {
        Run run(program);
        HWND d = run.started ? openAction(run, 2) : nullptr;
        if (!d) {
            result = 16;
        } else {
            HWND list = GetDlgItem(d, IDC_REMOVE_LIST);
            std::string t = "caption=" + text(d) + "\nhint=" + text(GetDlgItem(d, IDC_REMOVE_HINT)) +
                            "\nitems=" + std::to_string(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)) + "\n";
            press(d, IDC_CHECK_ALL);
            if (!handOver(d, prefix, "remove", t)) result = 17;
            press(d, IDCANCEL);
        }
    }
    if (key) {
        for (int i = 0; i < 3; ++i) RegDeleteValueA(key, ("Connection" + std::to_string(i)).c_str());
        RegCloseKey(key);
    }
    if (lock) {
        ReleaseMutex(lock);
        CloseHandle(lock);
    }
    return result;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3) return 2;
    std::string program = argv[1];
    std::string prefix = argv[2];
    std::string dir = program.substr(0, program.find_last_of("\\/"));
    std::string cmd = "\"" + program + "\"";
    STARTUPINFOA si;
    std::memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi)) return 3;

    AllowSetForegroundWindow(pi.dwProcessId);
    HWND prompt = waitForDialog(pi.dwProcessId, nullptr);
    if (!prompt) return 4;
    std::string t = "caption=" + text(prompt) + "\nok=" + text(GetDlgItem(prompt, IDOK)) +
                    "\ncancel=" + text(GetDlgItem(prompt, IDCANCEL)) + "\ntext=" +
                    text(GetDlgItem(prompt, IDC_PROMPT_TEXT)) + "\n";
    if (!handOver(prompt, prefix, "prompt", t)) return 5;
    press(prompt, IDOK);

    HWND select = waitForDialog(pi.dwProcessId, prompt);
    if (!select) return 6;
    HWND list = GetDlgItem(select, IDC_ACTION_LIST);
    t = "caption=" + text(select) + "\nprompt=" + text(GetDlgItem(select, IDC_SELECT_PROMPT)) +
        "\nok=" + text(GetDlgItem(select, IDOK)) + "\ncancel=" + text(GetDlgItem(select, IDCANCEL)) + "\n";
    int n = static_cast<int>(SendMessageA(list, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        wchar_t item[256] = {0};
        if (SendMessageW(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) < 255)
            SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
        t += "item" + std::to_string(i) + "=" + ansi(item) + "\n";
    }
    t += "selected=" + std::to_string(SendMessageA(list, CB_GETCURSEL, 0, 0)) + "\n";
    if (!handOver(select, prefix, "select", t)) return 7;
    // The list opened, to show every action.
    SendMessageA(list, CB_SHOWDROPDOWN, TRUE, 0);
    if (!handOver(select, prefix, "select-open", t)) return 8;
    SendMessageA(list, CB_SHOWDROPDOWN, FALSE, 0);
    press(select, IDCANCEL);

    if (WaitForSingleObject(pi.hProcess, 30000) != WAIT_OBJECT_0) return 9;
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    writeFile(prefix + "result.txt", std::to_string(code) + "\n");
    if (code != 0) return 10;
    std::string ras = dir + "\\fakeras";
    CreateDirectoryA(ras.c_str(), nullptr);
    if (int r = dialupShots(program, prefix, ras)) return r;
    return removeShot(program, prefix, ras);
}
