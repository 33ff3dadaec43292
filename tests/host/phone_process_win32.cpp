#include <windows.h>

#include <cstdlib>

#include "phone_process.h"

namespace qt_host {

namespace {

// Whether something is at the path. A link to a pty gives no attributes
// (Wine answers "invalid parameter" for the device), so only "not found"
// counts as absent.
bool fileExists(const std::string &winPath) {
    if (GetFileAttributesA(winPath.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    const DWORD e = GetLastError();
    return e != ERROR_FILE_NOT_FOUND && e != ERROR_PATH_NOT_FOUND;
}

}  // namespace

std::string unixToWinePath(const std::string &unixPath) {
    std::string p = "Z:" + unixPath;
    for (char &c : p)
        if (c == '/') c = '\\';
    return p;
}

std::string PhoneProcess::findProgram() {
    const char *dir = std::getenv("QUINTEL_NATIVE_BIN");
    std::string d = dir && *dir ? dir : QUINTEL_NATIVE_BIN_DIR;
    if (d.back() != '/') d += '/';
    const std::string p = d + "phonesim_pty";
    return fileExists(unixToWinePath(p)) ? p : std::string();
}

// Runs a native program through Wine without waiting for it (Wine gives
// no usable process handle for native programs). False when Wine refused.
bool runNative(const std::string &cmdLine, std::string *error) {
    std::string cmd = cmdLine;
    STARTUPINFOA si;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    ZeroMemory(&pi, sizeof pi);
    if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi)) {
        if (error) *error = "CreateProcess failed, error " + std::to_string(GetLastError());
        return false;
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

// The process id that the start script wrote, or 0.
long readPid(const std::string &winPath) {
    HANDLE h = CreateFileA(winPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 0;
    char buf[32] = {0};
    DWORD got = 0;
    ReadFile(h, buf, sizeof buf - 1, &got, nullptr);
    CloseHandle(h);
    buf[got < sizeof buf ? got : sizeof buf - 1] = '\0';
    const long pid = std::strtol(buf, nullptr, 10);
    return pid > 1 ? pid : 0;
}

bool PhoneProcess::start(const std::string &program, const std::string &linkPath,
                         const std::vector<std::string> &args, int timeoutMs) {
    stop();
    if (linkPath.empty()) {
        error_ = "a COM port link is needed under Wine";
        return false;
    }
    // The native program cannot be given pipes through Wine, so a shell
    // starts it: it removes a stale link, notes the program's process id
    // (for stopping it) and runs it with a bounded lifetime; the program
    // makes the link when the pty is ready.
    pidPath_ = linkPath + ".pid";
    const std::string pidWin = unixToWinePath(pidPath_);
    DeleteFileA(pidWin.c_str());
    std::string cmd = "Z:\\bin\\sh -c \"rm -f " + linkPath + "; echo $$ > " + pidPath_ +
                      ".tmp; mv " + pidPath_ + ".tmp " + pidPath_ + "; exec " + program +
                      " --exit-after 120 --link " + linkPath;
    // Each argument in single quotes (a model text may hold blanks).
    for (const std::string &a : args) {
        std::string quoted = "'";
        for (char c : a) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        cmd += " " + quoted + "'";
    }
    cmd += "\"";
    if (!runNative(cmd, &error_)) return false;
    linkPath_ = linkPath;

    const std::string linkWin = unixToWinePath(linkPath);
    const DWORD begin = GetTickCount();
    while (GetTickCount() - begin < static_cast<DWORD>(timeoutMs)) {
        if (!pid_) pid_ = readPid(pidWin);
        if (pid_ && fileExists(linkWin)) {
            ptyPath_ = linkPath;
            return true;
        }
        Sleep(20);
    }
    error_ = "the phone program made no link " + linkPath;
    stop();
    return false;
}

void PhoneProcess::stop() {
    if (pid_ > 0) {
        // The program removes its link when it ends on the signal.
        runNative("Z:\\bin\\kill " + std::to_string(pid_), nullptr);
        const std::string link = unixToWinePath(linkPath_);
        for (int i = 0; i < 250 && fileExists(link); ++i) Sleep(20);
    }
    pid_ = 0;
    if (!pidPath_.empty()) DeleteFileA(unixToWinePath(pidPath_).c_str());
    pidPath_.clear();
    ptyPath_.clear();
}

bool PhoneProcess::startOnComPort(int port, const std::vector<std::string> &args,
                                  bool *unavailable) {
    if (unavailable) *unavailable = false;
    const std::string program = findProgram();
    const char *prefix = std::getenv("WINEPREFIX");
    if (!prefix || !*prefix) {
        // A Windows without Wine has no pty to serve the phone on.
        if (unavailable) *unavailable = true;
        error_ = "no pty: not under Wine (WINEPREFIX unset)";
        return false;
    }
    if (program.empty()) {
        // Part of the build (tools/test builds it for the Windows suite):
        // missing, the case fails rather than pass unrun.
        error_ = "native phone simulator program phonesim_pty not found in QUINTEL_NATIVE_BIN "
                 "(build the native preset, or point QUINTEL_NATIVE_BIN at its bin folder)";
        return false;
    }
    return start(program, std::string(prefix) + "/dosdevices/com" + std::to_string(port), args);
}

}  // namespace qt_host
