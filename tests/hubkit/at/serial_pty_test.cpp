// End to end over a real serial line on real time: the phone simulator
// served on a pty by phonesim_pty, reached through the serial transport
// (natively a tty path; under Wine a COM port symlinked in the prefix's
// dosdevices folder to the pty).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hubkit/at_te.h"
#include "hubkit/dax232.h"
#include "hubkit/dax_vos.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char **environ;
#endif

namespace {

// The serving program and its lifetime: it ends when our end of its input
// pipe closes.
class PtyServer {
public:
    ~PtyServer() { stop(); }

#ifndef _WIN32
    bool start(const std::string &program, const std::string &link) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return false;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addclose(&fa, in[1]);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        std::string l = link;
        char *argv[] = {const_cast<char *>(program.c_str()), const_cast<char *>("--link"), &l[0],
                        const_cast<char *>("--stdin-lifetime"), const_cast<char *>("--exit-after"),
                        const_cast<char *>("60"), nullptr};
        int rc = posix_spawn(&pid_, program.c_str(), &fa, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&fa);
        close(in[0]);
        close(out[1]);
        if (rc != 0) return false;
        toChild_ = in[1];
        FILE *f = fdopen(out[0], "r");
        char line[256] = {};
        bool ok = f && std::fgets(line, sizeof line, f) != nullptr;
        if (f) std::fclose(f);
        path_ = line;
        while (!path_.empty() && (path_.back() == '\n' || path_.back() == '\r')) path_.pop_back();
        return ok && !path_.empty();
    }
    void stop() {
        if (toChild_ >= 0) close(toChild_);
        toChild_ = -1;
        if (pid_ > 0) {
            int st;
            waitpid(pid_, &st, 0);
        }
        pid_ = -1;
    }
#else
    // Wine starts a Unix program given by its path on drive Z:. The server
    // makes the COM port's link itself and ends after 2 s without input.
    bool start(const std::string &program, const std::string &link) {
        std::string exe = "Z:" + program;
        for (char &c : exe)
            if (c == '/') c = '\\';
        std::string cmd = "\"" + exe + "\" --link \"" + link +
                          "\" --exit-on-idle 2000 --exit-after 60";
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (!CreateProcessA(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &si, &pi)) {
            std::printf("CreateProcess %s: error %lu\n", exe.c_str(), GetLastError());
            return false;
        }
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        path_ = link;
        return true;
    }
    void stop() {}
#endif
    const std::string &path() const { return path_; }

private:
#ifndef _WIN32
    int toChild_ = -1;
    pid_t pid_ = -1;
#endif
    std::string path_;
};

std::string serverProgram() {
#ifdef QT_PHONESIM_PTY
    return QT_PHONESIM_PTY;
#else
#ifdef _WIN32
    // The folder of a native build: the build's setting, or at run time
    // QUINTEL_NATIVE_BIN.
    std::string d = QUINTEL_NATIVE_BIN_DIR;
    char dir[1024];
    DWORD n = GetEnvironmentVariableA("QUINTEL_NATIVE_BIN", dir, sizeof dir);
    if (n > 0 && n < sizeof dir) d = dir;
#else
    std::string d;
#endif
    return d + "/phonesim_pty";
#endif
}

bool fileExists(const std::string &p) {
#ifdef _WIN32
    // The Unix path, seen through Wine's drive Z:.
    std::string w = "Z:" + p;
    for (char &c : w)
        if (c == '/') c = '\\';
    return GetFileAttributesA(w.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
    return access(p.c_str(), X_OK) == 0;
#endif
}

void talkToPhone(int port) {
    Dax232 *d = Dax232_new(port, 115200, 2048, 2048);
    ASSERT_NE(nullptr, d);
    Sock *s = Dax232_toSock(d);
    // The port appears when the server has made its link (at most 10 s).
    int r = -1;
    for (int i = 0; i < 100 && (r = s->connect(s, 0, 0, 0)) != 0; ++i) DaxVos_delay(100);
    ASSERT_EQ(0, r);
    int on = 1;
    s->setsockopt(s, 0xFFFF, 1, &on, 4);  // received data in the trace
    AtTe *at = AtTe_new(s);
    EXPECT_EQ(0, AtTe_testLink(at, 2000, 3));
    char buf[128];
    EXPECT_EQ(7, AtTe_getAnyWordExt(at, "+CGMI", 1, "+CGMI:", "+CME", buf, sizeof buf, 0));
    EXPECT_STREQ("Quintel", buf);
    EXPECT_EQ(15, AtTe_getAnyWordExt(at, "+CGSN", 1, "+CGSN:", "+CME", buf, sizeof buf, 0));
    EXPECT_EQ(0, AtTe_setEcho(at, 0));
    EXPECT_EQ(14, AtTe_getAnyTrim(at, "I", nullptr, nullptr, buf, sizeof buf, 0));
    EXPECT_STREQ("Quintel QT-100", buf);
    int err = 0;
    EXPECT_EQ(-9, AtTe_setAny(at, "+CSCS=\"NONE\"", "+CME", &err));
    EXPECT_EQ(4, err);
    // A real-time wait on a silent line ends at its time-out.
    Dax232_setRxTimeout(d, 300);
    AtTe_setRxTimeout(at, 300);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(-12, AtTe_recvFrmLineExt(at, nullptr, buf, sizeof buf, nullptr));
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - t0)
                  .count();
    EXPECT_GE(ms, 250);
    EXPECT_LT(ms, 3000);
    AtTe_delete(at);
    s->disconnect(s, 0, 0);
    s->destroy(s);
}

}  // namespace

TEST(SerialPty, PhoneOverARealSerialLine) {
    ASSERT_FALSE(DaxVos_isVirtualClock());
    const std::string program = serverProgram();
    // The server is part of the build (tools/test builds it for the Windows
    // suite): without it the case fails rather than pass unrun.
    ASSERT_TRUE(fileExists(program)) << "no native phonesim_pty at " << program
                                     << " (build the native preset, or set QUINTEL_NATIVE_BIN"
                                        " to a native build's bin folder)";
#ifdef _WIN32
    char prefix[1024];
    DWORD plen = GetEnvironmentVariableA("WINEPREFIX", prefix, sizeof prefix);
    // A Windows without Wine has no pty to serve the phone on.
    if (plen == 0 || plen >= sizeof prefix) GTEST_SKIP() << "no pty: not under Wine (WINEPREFIX unset)";
    const int port = 37;
    const std::string link = std::string(prefix) + "/dosdevices/com37";
#else
    const int port = 37;
    const std::string link = "/tmp/qt-at-pty-" + std::to_string(getpid());
#endif
    PtyServer server;
    ASSERT_TRUE(server.start(program, link)) << program;
#ifndef _WIN32
    ASSERT_EQ(0, Dax232_mapPort(port, link.c_str()));
#endif
    talkToPhone(port);
#ifndef _WIN32
    Dax232_mapPort(port, nullptr);
#endif
}
