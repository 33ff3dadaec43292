// The eight entry points of a phone plug-in as the host binds them by name,
// and the two modules a host loads for one phone family.
#pragma once

#include <cstring>
#include <string>

#include "conn_api.h"
#include "host_loader.h"
#include "kivo/itf_table.h"
#include "kivo/kivo_plug.h"

namespace qt_test {

// A text entry of the device-information table, called as the host does:
// the text, empty on failure; the entry's result in *rc.
inline std::string infoText(int (*entry)(InfoItfTable *, char *, int), InfoItfTable *t, int *rc) {
    char buf[64];
    std::memset(buf, '#', sizeof buf);
    *rc = entry(t, buf, sizeof buf);
    return *rc < 0 ? std::string() : std::string(buf);
}

struct PlugApi {
    KivoPlugGetVerFn getVer = nullptr;
    KivoPlugGetProfFn getProf = nullptr;
    KivoPlugNewFn create = nullptr;       // KivoPlug_new
    KivoPlugInitFn init = nullptr;
    KivoPlugGetDevProfFn getDevProf = nullptr;
    KivoPlugGetItfFn getItf = nullptr;
    KivoPlugExitFn exit = nullptr;
    KivoPlugDeleteFn destroy = nullptr;   // KivoPlug_delete

    bool bind(const qt_host::DynLib &lib, std::string *missing) {
        bool ok = true;
        ok &= qt_host::bindEntry(lib, "KivoPlug_getVer", &getVer, missing);
        ok &= qt_host::bindEntry(lib, "KivoPlug_getProf", &getProf, missing);
        ok &= qt_host::bindEntry(lib, "KivoPlug_new", &create, missing);
        ok &= qt_host::bindEntry(lib, "KivoPlug_init", &init, missing);
        ok &= qt_host::bindEntry(lib, "KivoPlug_getDevProf", &getDevProf, missing);
        ok &= qt_host::bindEntry(lib, "KivoPlug_getItf", &getItf, missing);
        ok &= qt_host::bindEntry(lib, "KivoPlug_exit", &exit, missing);
        ok &= qt_host::bindEntry(lib, "KivoPlug_delete", &destroy, missing);
        return ok;
    }
};

// A connection base and a phone plug-in (by default VeloranLumo.base and
// the test plug-in), loaded by name from the program's folder, with their
// entry points bound.
struct HostModules {
    qt_host::DynLib baseLib;
    qt_host::DynLib plugLib;
    qt_host::ConnApi conn;
    PlugApi plug;

    // Empty on success, else what went wrong.
    std::string load(const char *plugFile = "TestPlug.plug", const char *baseFile = qt_host::kConnBaseFile) {
        if (!baseLib.open(baseFile)) return baseLib.error();
        if (!plugLib.open(plugFile)) return plugLib.error();
        std::string missing;
        if (!conn.bind(baseLib, &missing) || !plug.bind(plugLib, &missing)) return "missing: " + missing;
        return std::string();
    }
    ~HostModules() {
        plugLib.close();  // the plug-in imports the base: it goes first
        baseLib.close();
    }
};

}  // namespace qt_test
