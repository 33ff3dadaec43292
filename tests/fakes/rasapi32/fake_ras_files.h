// Where the remote-access stand-in keeps its state, shared by the stand-in
// and the tests that steer it. The folder is FAKERAS_DIR, else "fakeras"
// beside the module that asks. In it:
//   phonebook.ini    [Phonebook] Count, [Entry<n>] the entries
//   connections.ini  [Connections] Count, Next, [Conn<n>] Handle, Entry
//   control.ini      what the tests steer (see fake_rasapi32.cpp)
//   calls.log        one line per call
#pragma once

#include <windows.h>

#include <string>

namespace fakeras {

inline std::string Dir(HMODULE from = nullptr) {
    char buf[MAX_PATH] = {0};
    if (GetEnvironmentVariableA("FAKERAS_DIR", buf, sizeof buf) && buf[0]) return buf;
    GetModuleFileNameA(from, buf, MAX_PATH);
    std::string p(buf);
    size_t slash = p.find_last_of("\\/");
    return (slash == std::string::npos ? std::string(".") : p.substr(0, slash)) + "\\fakeras";
}

inline std::string File(const char *name, HMODULE from = nullptr) { return Dir(from) + "\\" + name; }

}  // namespace fakeras
