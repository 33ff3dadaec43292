#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <thread>

#include "host_loader.h"
#include "phone_process.h"

extern char **environ;

namespace qt_host {

std::string PhoneProcess::findProgram() {
    const std::string p = DynLib::programDir() + "phonesim_pty";
    return access(p.c_str(), X_OK) == 0 ? p : std::string();
}

bool PhoneProcess::start(const std::string &program, const std::string &linkPath,
                         const std::vector<std::string> &args, int timeoutMs) {
    stop();
    int in[2], out[2];
    if (pipe(in) != 0) return false;
    if (pipe(out) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return false;
    }
    std::vector<std::string> all{program, "--stdin-lifetime"};
    if (!linkPath.empty()) {
        all.push_back("--link");
        all.push_back(linkPath);
    }
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &a : all) argv.push_back(&a[0]);
    argv.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, in[1]);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    ::close(out[1]);
    if (rc != 0) {
        ::close(in[1]);
        ::close(out[0]);
        error_ = std::string("spawn: ") + std::strerror(rc);
        return false;
    }
    pid_ = pid;
    toChildFd_ = in[1];
    fromChildFd_ = out[0];
    linkPath_ = linkPath;

    // The first line is the pty's path.
    std::string line;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (line.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              end - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) break;
        pollfd p{fromChildFd_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char c;
        const ssize_t n = read(fromChildFd_, &c, 1);
        if (n <= 0) break;
        line += c;
    }
    if (line.empty() || line.back() != '\n') {
        error_ = "no pty path from " + program;
        stop();
        return false;
    }
    line.pop_back();
    ptyPath_ = line;
    return true;
}

void PhoneProcess::stop() {
    if (toChildFd_ >= 0) ::close(toChildFd_);
    toChildFd_ = -1;
    if (pid_ > 0) {
        const pid_t pid = static_cast<pid_t>(pid_);
        int status = 0;
        bool gone = false;
        for (int i = 0; i < 500 && !gone; ++i) {
            gone = waitpid(pid, &status, WNOHANG) == pid;
            if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!gone) {
            kill(pid, SIGTERM);
            waitpid(pid, &status, 0);
        }
    }
    pid_ = 0;
    if (fromChildFd_ >= 0) ::close(fromChildFd_);
    fromChildFd_ = -1;
    ptyPath_.clear();
}

std::string unixToWinePath(const std::string &unixPath) {
    std::string p = "Z:" + unixPath;
    for (char &c : p)
        if (c == '/') c = '\\';
    return p;
}

bool PhoneProcess::startOnComPort(int port, const std::vector<std::string> &args,
                                  bool *unavailable) {
    if (unavailable) *unavailable = false;
    const std::string program = findProgram();
    if (program.empty()) {
        // Built with this program: missing, the case fails.
        error_ = "native phone simulator program phonesim_pty not found beside this program";
        return false;
    }
    if (!start(program, std::string(), args)) return false;
    const std::string name = "HUBKIT_COM" + std::to_string(port);
    setenv(name.c_str(), ptyPath_.c_str(), 1);
    return true;
}

}  // namespace qt_host
