// A demonstration session: plays the phone-manager host against the phone
// simulator on a real serial line. Loads the connection base by name, shows
// its version and profile, connects "Cable" on a COM port that leads to the
// simulated phone, identifies it, checks the link, disconnects, and then
// shows that a connect with the phone gone fails. Exit code 0 when the
// session went as a host expects.
//   quintel_demo [COM port number]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "conn_api.h"
#include "host_loader.h"
#include "phone_process.h"

namespace {

int fail(const char *what, const std::string &why) {
    std::printf("demo: %s: %s\n", what, why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char **argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const int port = argc > 1 ? std::atoi(argv[1]) : 7;

    qt_host::DynLib lib;
    if (!lib.open(qt_host::kConnBaseFile)) return fail("loading the connection base", lib.error());
    qt_host::ConnApi api;
    std::string missing;
    if (!api.bind(lib, &missing)) return fail("binding its entry points", missing);

    int out = 0;
    const char *text = nullptr;
    api.getVer(&out, &text);
    std::printf("Connection base %s, version %s\n", qt_host::kConnBaseFile, text ? text : "?");
    api.getProf(&out, &text);
    std::printf("Profile:\n%s\n", text ? text : "");

    const std::string comPort = "COM" + std::to_string(port);
    qt_host::PhoneProcess phone;
    if (!phone.startOnComPort(port, {"--manufacturer", "MOTOROLA", "--model", "V3"}, nullptr))
        return fail("starting the phone simulator", phone.error());
    std::printf("Simulated phone on %s (%s)\n", comPort.c_str(), phone.ptyPath().c_str());

    KivoConn *conn = api.create();
    if (!conn) return fail("creating the connection", "out of memory");
    char manu[80] = "Veloran";
    char model1[256] = "Lumo";
    char model2[256] = "";
    std::printf("Connecting \"Cable\" on %s at 115200 baud...\n", comPort.c_str());
    int rc = api.conn(conn, "Cable", comPort.c_str(), "115200", manu, sizeof manu, model1,
                      sizeof model1, model2, sizeof model2, nullptr);
    std::printf("KivoConn_conn: %d\n", rc);
    int result = 0;
    if (rc == 0) {
        std::printf("  manufacturer: %s\n  model:        %s\n  second model: %s\n", manu, model1,
                    model2);
        std::printf("  link type:    %s\n", api.getCommType(conn));
        std::printf("KivoConn_isConn: %d\n", api.isConn(conn));
        std::printf("KivoConn_alived: %d\n", api.alived(conn));
        std::printf("KivoConn_disc: %d\n", api.disc(conn));
    } else {
        result = 1;
    }

    phone.stop();
    std::printf("Phone gone; connecting again...\n");
    rc = api.conn(conn, "Cable", comPort.c_str(), "115200", manu, sizeof manu, model1,
                  sizeof model1, model2, sizeof model2, nullptr);
    std::printf("KivoConn_conn: %d (no phone on the port)\n", rc);
    if (rc == 0) {
        api.disc(conn);
        result = 1;
    }
    api.destroy(conn);
    std::printf(result == 0 ? "Demonstration session completed.\n"
                            : "Demonstration session did not go as expected.\n");
    return result;
}
