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
    // The call blocks until the program's first output line arrives or its output closes. That
    // line, without its line end, becomes path(), and an empty one counts as failure.
    bool start(const std::string &program, const std::string &link) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return false;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        // The child must not keep our end of its own input pipe: a copy there would stop it from
        // seeing end of file when stop() closes ours.
        posix_spawn_file_actions_addclose(&fa, in[1]);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        std::string l = link;
        char *argv[] = {const_cast<char *>(program.c_str()), const_cast<char *>("--link"), &l[0],
                        const_cast<char *>("--stdin-lifetime"), const_cast<char *>("--exit-after"),
                        const_cast<char *>("60"), nullptr};
        int rc = posix_spawn(&pid_, program.c_str(), &fa, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&fa);
        // The parent drops the child's ends. With out[1] still open here, fgets would wait forever
        // on a program that ended without printing.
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
    // Closing the pipe comes before waitpid, since the program runs on while its input is open.
    // The reset to -1 lets the destructor call this again after an explicit stop.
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
    bool start(const std::string &program, const std::string &link) {
        // Wine starts a Unix program named by its Unix path.
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        HANDLE inR, inW, outR, outW;
        if (!CreatePipe(&inR, &inW, &sa, 0) || !CreatePipe(&outR, &outW, &sa, 0)) return false;
        // Both pipes were made inheritable, so our two ends are taken out again. Otherwise the
        // child would hold its own input open.
        SetHandleInformation(inW, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(outR, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOA si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = inR;
        si.hStdOutput = outW;
        si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        std::string cmd = "\"" + program + "\" --link \"" + link +
                          "\" --stdin-lifetime --exit-after 60";
        PROCESS_INFORMATION pi{};
        BOOL ok = CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                 &si, &pi);
        // As in the native branch, the child's ends are closed here so that ReadFile fails,
        // instead of blocking, once the program is gone.
        CloseHandle(inR);
        CloseHandle(outW);
        if (!ok) {
            CloseHandle(inW);
            CloseHandle(outR);
            return false;
        }
        proc_ = pi.hProcess;
        CloseHandle(pi.hThread);
        toChild_ = inW;
        char c;
        DWORD n;
        while (ReadFile(outR, &c, 1, &n, nullptr) && n == 1 && c != '\n') path_ += c;
        CloseHandle(outR);
        while (!path_.empty() && path_.back() == '\r') path_.pop_back();
        return !path_.empty();
    }
    void stop() {
        if (toChild_) CloseHandle(toChild_);
        toChild_ = nullptr;
        if (proc_) {
            // The wait is bounded to ten seconds here, while the native branch waits without
            // limit.
            WaitForSingleObject(proc_, 10000);
            CloseHandle(proc_);
        }
        proc_ = nullptr;
    }
#endif
    const std::string &path() const { return path_; }

private:
#ifdef _WIN32
    HANDLE toChild_ = nullptr;
    HANDLE proc_ = nullptr;
#else
    int toChild_ = -1;
    pid_t pid_ = -1;
#endif
    std::string path_;
};

// A path fixed at build time wins, then the folder in QT_NATIVE_BIN, then the default folder. A
// variable that is set but empty counts as not set.
std::string serverProgram() {
#ifdef QT_PHONESIM_PTY
    return QT_PHONESIM_PTY;
#else
    const char *dir = std::getenv("QT_NATIVE_BIN");
    std::string d = dir && *dir ? dir : "/work/main/build/native/bin";
    return d + "/phonesim_pty";
#endif
}

bool fileExists(const std::string &p) {
#ifdef _WIN32
    // The Unix path, seen through Wine's drive Z:.
    std::string w = "Z:" + p;
    // For example, /a/b is looked up as Z:\a\b.
    for (char &c : w)
        if (c == '/') c = '\\';
    return GetFileAttributesA(w.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
    // Natively the file must also be executable, not merely present.
    return access(p.c_str(), X_OK) == 0;
#endif
}

// A failed ASSERT leaves just this function, so the test body still goes on to its own clean-up
// after the call.
void talkToPhone(int port) {
    Dax232 *d = Dax232_new(port, 115200, 2048, 2048);
    ASSERT_NE(nullptr, d);
    Sock *s = Dax232_toSock(d);
    ASSERT_EQ(0, s->connect(s, 0, 0, 0));
    AtTe *at = AtTe_new(s);
    EXPECT_EQ(0, AtTe_testLink(at, 2000, 3));
    char buf[128];
    // The result is the length of the answer without its terminator: 7 for "Quintel", and below 14
    // for "Quintel QT-100".
    EXPECT_EQ(7, AtTe_getAnyWordExt(at, "+CGMI", 1, "+CGMI:", "+CME", buf, sizeof buf, 0));
    EXPECT_STREQ("Quintel", buf);
    EXPECT_EQ(15, AtTe_getAnyWordExt(at, "+CGSN", 1, "+CGSN:", "+CME", buf, sizeof buf, 0));
    EXPECT_EQ(0, AtTe_setEcho(at, 0));
    EXPECT_EQ(14, AtTe_getAnyTrim(at, "I", nullptr, nullptr, buf, sizeof buf, 0));
    EXPECT_STREQ("Quintel QT-100", buf);
    int err = 0;
    // Two values report the refusal: the call's own result, and the error number 4 handed back
    // through err.
    EXPECT_EQ(-9, AtTe_setAny(at, "+CSCS=\"NONE\"", "+CME", &err));
    EXPECT_EQ(4, err);
    // A real-time wait on a silent line ends at its time-out.
    Dax232_setRxTimeout(d, 300);
    // The time-out is set on the port and on the AT layer, both to the same 300 ms.
    AtTe_setRxTimeout(at, 300);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(-12, AtTe_recvFrmLineExt(at, nullptr, buf, sizeof buf, nullptr));
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - t0)
                  .count();
    // The lower bound sits 50 ms under the time-out to tolerate timer rounding. The upper one
    // leaves a busy machine ten times the nominal wait.
    EXPECT_GE(ms, 250);
    EXPECT_LT(ms, 3000);
    // The AT object goes first because it was made on the socket, which is then disconnected and
    // destroyed.
    AtTe_delete(at);
    s->disconnect(s, 0, 0);
    s->destroy(s);
}

}  // namespace

TEST(SerialPty, PhoneOverARealSerialLine) {
    // The time-out check measures the steady clock, which a virtual clock would not move.
    ASSERT_FALSE(DaxVos_isVirtualClock());
    const std::string program = serverProgram();
    if (!fileExists(program))
        GTEST_SKIP() << "no native phonesim_pty at " << program
                     << " (set QT_NATIVE_BIN to a native build's bin folder)";
#ifdef _WIN32
    const char *prefix = std::getenv("WINEPREFIX");
    if (!prefix || !*prefix) GTEST_SKIP() << "WINEPREFIX is not set: not under Wine";
    // The number must match the com37 link name below, as the transport is given only the number.
    const int port = 37;
    const std::string link = std::string(prefix) + "/dosdevices/com37";
#else
    const int port = 37;
    // The process id keeps two test runs on one machine from sharing a link.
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
