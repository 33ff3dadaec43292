// Drives the Airvane program through its prompt and Select Action for the
// screenshots of screenshots.sh, inside the virtual desktop that the
// script starts:
//   wizard_shot_driver.exe PROGRAM.exe PREFIX
// For each dialog it writes PREFIX<name>.txt with the dialog's texts,
// creates PREFIX<name>.ready and waits for PREFIX<name>.done (the script
// has taken the screenshot); at the end PREFIX<result>.txt holds the
// program's exit code. Exit code 0 when every step was reached.
#include "resource.h"

#include <windows.h>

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
    return code == 0 ? 0 : 10;
}
