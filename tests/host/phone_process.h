// The simulated phone on a real serial line: the native phone-simulator
// program serving a pty, started and stopped by the test host. Under Wine
// the program is a native Linux binary started through Wine's process
// creation, and the pty is reached as a COM port through a symlink in the
// prefix's dosdevices folder that the program makes and removes.
#pragma once

#include <string>
#include <vector>

namespace qt_host {

class PhoneProcess {
public:
    PhoneProcess() = default;
    ~PhoneProcess() { stop(); }
    PhoneProcess(const PhoneProcess &) = delete;
    PhoneProcess &operator=(const PhoneProcess &) = delete;

    // Where the native program is: natively beside this program; under Wine
    // in the folder that QUINTEL_NATIVE_BIN names (a Unix path, default
    // the build's QUINTEL_NATIVE_BIN setting). Empty when it is not there.
    static std::string findProgram();

    // Starts the program (Unix path) with its arguments; linkPath (a Unix
    // path, may be empty) is the symlink to the pty that it makes. Waits at
    // most timeoutMs for the pty's path on its first output line.
    bool start(const std::string &program, const std::string &linkPath,
               const std::vector<std::string> &args, int timeoutMs = 15000);
    // Starts the program found by findProgram and makes COM<port> lead to
    // its pty: under Wine through a link in the prefix's dosdevices folder,
    // natively through the base library's HUBKIT_COM<port> setting. False
    // with error(); *unavailable (may be null) tells that the platform has
    // no pty to serve on (a Windows without Wine; a test skips then). A
    // missing program is a failure, not an unavailable platform.
    bool startOnComPort(int port, const std::vector<std::string> &args, bool *unavailable);

    // Ends the program and waits until it is gone and its symlink removed
    // (natively its input is closed, which it serves until; under Wine it
    // gets SIGTERM by its process id). Nothing when not running.
    void stop();

    const std::string &ptyPath() const { return ptyPath_; }
    const std::string &error() const { return error_; }

private:
    std::string ptyPath_;
    std::string linkPath_;
    std::string error_;
    long pid_ = 0;             // the program's process id
    std::string pidPath_;      // under Wine: where its process id is noted
    int toChildFd_ = -1;       // POSIX: the program's input (it serves until
    int fromChildFd_ = -1;     // its end) and output
};

// The Unix path as Wine's Z: drive shows it ("/a/b" -> "Z:\a\b").
std::string unixToWinePath(const std::string &unixPath);

}  // namespace qt_host
