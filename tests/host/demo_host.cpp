// A demonstration session: plays the phone-manager host against the phone
// simulator on a real serial line. Loads the connection base by name, shows
// its version and profile, connects "Cable" on a COM port that leads to the
// simulated phone, identifies it, checks the link, disconnects, and then
// shows that a connect with the phone gone fails. Then a session of the
// plug-in VeloranLumo.plug with a simulated Veloran Lumo phone (its AT side
// on the next COM port, its OBEX side behind the base library's TinyTP
// transport): the plug object made and initialised, its device profile and
// services, the device information, the phone folder (the link goes over to
// OBEX), the serial number from the cache and the battery state asked on
// the serial line again, exit, delete, disconnect.
// Exit code 0 when both sessions went as a host expects.
//   quintel_demo [COM port number]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "conn_api.h"
#include "host_loader.h"
#include "hubkit/abs_file.h"
#include "hubkit/mem_buf.h"
#include "kivo/itf_table.h"
#include "lumo_phone.h"
#include "phone_process.h"
#include "plug_api.h"
#include "sim_transports.h"

namespace {

int fail(const char *what, const std::string &why) {
    std::printf("demo: %s: %s\n", what, why.c_str());
    return 1;
}

std::string textOf(MemBuf *mb) {
    return mb ? std::string(MemBuf_buf(mb), static_cast<size_t>(MemBuf_len(mb))) : std::string();
}

std::string infoText(int (*entry)(InfoItfTable *, char *, int), InfoItfTable *t) {
    int rc = 0;
    const std::string text = qt_test::infoText(entry, t, &rc);
    return rc < 0 ? "(" + std::to_string(rc) + ")" : text;
}

// The session of VeloranLumo.plug; 0 when it went as a host expects.
int plugSession(qt_host::ConnApi &api, int port) {
    qt_host::DynLib plugLib;
    if (!plugLib.open("VeloranLumo.plug")) return fail("loading the plug-in", plugLib.error());
    qt_test::PlugApi plug;
    std::string missing;
    if (!plug.bind(plugLib, &missing)) return fail("binding the plug-in's entry points", missing);

    int out = 0;
    const char *ver = nullptr;
    plug.getVer(&out, &ver);
    MemBuf *prof = MemBuf_new(256, 0);
    MemBuf_ctrlDoubleExpand(prof, 1);
    plug.getProf(&out, MemBuf_file(prof));
    std::printf("\nPlug-in VeloranLumo.plug, version %s\nProfile:\n%s", ver ? ver : "?", textOf(prof).c_str());
    MemBuf_delete(prof);

    // The phone: AT commands on the serial line, OBEX through TinyTP.
    qt_sim::LumoPhone obexSide;
    obexSide.obex().addFolder("/User Data/Pictures");
    obexSide.obex().addFile("/User Data/readme.txt", "Welcome to the Veloran Lumo\r\n");
    qt_sim::SimTransports seam(nullptr, nullptr, obexSide.obexLink().sock());
    const std::string comPort = "COM" + std::to_string(port);
    qt_host::PhoneProcess phone;
    if (!phone.startOnComPort(port, {"--manufacturer", "Veloran", "--model", "LUMO"}, nullptr))
        return fail("starting the phone simulator", phone.error());
    std::printf("Simulated Veloran Lumo phone on %s (%s), OBEX over TinyTP\n", comPort.c_str(),
                phone.ptyPath().c_str());

    KivoConn *conn = api.create();
    if (!conn) return fail("creating the connection", "out of memory");
    char manu[80] = "", model1[256] = "", model2[256] = "";
    int rc = api.conn(conn, "Cable", comPort.c_str(), "115200", manu, sizeof manu, model1, sizeof model1, model2,
                      sizeof model2, nullptr);
    std::printf("KivoConn_conn: %d (%s %s)\n", rc, manu, model1);
    if (rc != 0) {
        api.destroy(conn);
        return 1;
    }
    int result = 0;
    KivoPlugHandle p = plug.create(conn, nullptr);
    if (!p) {
        result = 1;
    } else {
        rc = plug.init(p);
        std::printf("KivoPlug_init: %d\n", rc);
        if (rc != 0) result = 1;
        MemBuf *dev = MemBuf_new(256, 0);
        MemBuf_ctrlDoubleExpand(dev, 1);
        plug.getDevProf(p, MemBuf_file(dev));
        std::printf("Device profile:\n%s", textOf(dev).c_str());
        MemBuf_delete(dev);
        std::printf("Services:");
        for (int id : {131, 111, 112, 161, 113, 121, 141}) {
            void *t = nullptr;
            if (plug.getItf(p, id, &t) == 0) std::printf(" %d", id);
        }
        std::printf("\n");

        void *t = nullptr;
        if (plug.getItf(p, 131, &t) == 0) {
            auto *info = static_cast<InfoItfTable *>(t);
            std::printf("  manufacturer: %s\n  model:        %s\n", infoText(info->getManu, info).c_str(),
                        infoText(info->getModel1, info).c_str());
            std::printf("  IMEI:         %s\n", infoText(info->getImei, info).c_str());
        } else {
            result = 1;
        }
        if (plug.getItf(p, 141, &t) == 0) {
            auto *fld = static_cast<FldItfTable *>(t);
            MemBuf *listing = nullptr;
            rc = fld->dir(fld, "/", &listing);
            std::printf("Folder \"/\" (the phone's \"User Data\"): %d\n%s\n", rc, textOf(listing).c_str());
            if (listing) MemBuf_file(listing)->release(MemBuf_file(listing));
            if (rc < 0) result = 1;
            std::printf("Link in OBEX mode: %d\n", api.isIrttpUsed(conn));
        } else {
            result = 1;
        }
        if (plug.getItf(p, 131, &t) == 0) {
            auto *info = static_cast<InfoItfTable *>(t);
            std::printf("  IMEI (from the cache): %s\n", infoText(info->getImei, info).c_str());
            int level = -1, status = -1;
            rc = info->getBattery(info, &level, &status);
            std::printf("  battery (asked on the serial line again): %d, level %d, status %d\n", rc, level, status);
            if (rc < 0) result = 1;
        }
        std::printf("Link in OBEX mode: %d\n", api.isIrttpUsed(conn));
        std::printf("KivoConn_isConn: %d\n", api.isConn(conn));
        std::printf("KivoPlug_exit: %d\n", plug.exit(p));
        plug.destroy(p);
        std::printf("KivoPlug_delete\n");
    }
    std::printf("KivoConn_disc: %d\n", api.disc(conn));
    api.destroy(conn);
    plugLib.close();
    phone.stop();
    return result;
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
    if (plugSession(api, port + 1) != 0) result = 1;
    std::printf(result == 0 ? "Demonstration session completed.\n"
                            : "Demonstration session did not go as expected.\n");
    return result;
}
