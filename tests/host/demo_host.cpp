// A demonstration session: plays the phone-manager host against the phone
// simulator on a real serial line. Loads the connection base by name, shows
// its version and profile, connects "Cable" on a COM port that leads to the
// simulated phone, identifies it, checks the link, disconnects, and then
// shows that a connect with the phone gone fails. Then the same with the
// generic phone plug-in: loads Other.base and Moravix.plug, connects a
// phone with a few entries and messages in it, and reads through the
// plug-in's tables its device information, the first phonebook entries and
// the SMS store counts before it disconnects. Last a session of the plug-in
// VeloranLumo.plug with a simulated Veloran Lumo phone (its AT side on the
// COM port after that, its OBEX side behind the base library's TinyTP
// transport): the plug object made and initialised, its device profile and
// services, the device information, the phone folder (the link goes over to
// OBEX), the serial number from the cache and the battery state asked on
// the serial line again, exit, delete, disconnect. Exit code 0 when the
// sessions went as a host expects.
//   quintel_demo [COM port number]   (the plug-in sessions use the next two)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "conn_api.h"
#include "host_file.h"
#include "host_loader.h"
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

// The name and number lines of a vCard, on one line.
std::string cardSummary(const std::string &vcard) {
    std::istringstream in(vcard);
    std::string line, out;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("N:", 0) == 0 || line.rfind("TEL", 0) == 0 || line.rfind("EMAIL", 0) == 0) {
            const size_t colon = line.find(':');
            if (colon + 1 >= line.size()) continue;
            if (!out.empty()) out += ", ";
            out += line.substr(colon + 1);
        }
    }
    return out;
}

void showInfo(InfoItfTable *t, const char *label, int (*entry)(InfoItfTable *, char *, int)) {
    char buf[128] = "";
    const int rc = entry(t, buf, sizeof buf);
    std::printf("  %-14s %s\n", label, rc < 0 ? ("(" + std::to_string(rc) + ")").c_str() : buf);
}

// The first entries of a phonebook table; the listing is read to its end
// (as the host does), the number of entries shown at the end. 0, or the
// failure of the listing.
int showEntries(PimItfTable *t, const char *label, int most) {
    std::printf("%s:\n", label);
    int n = 0;
    for (int first = 1;; first = 0) {
        qt_test::HostFile rec;
        int index = -1;
        const int rc = t->listById(t, &index, rec.file(), first);
        if (rc != 1) {
            if (rc < 0) {
                std::printf("  listing failed (%d)\n", rc);
                return rc;
            }
            break;
        }
        if (n++ < most) std::printf("  %3d  %s\n", index, cardSummary(rec.text()).c_str());
    }
    std::printf("  (%d entries)\n", n);
    return 0;
}

int showCounts(PimItfTable *t, const char *label) {
    int capacity = -1, used = -1, free_ = -1, i4 = 0, i5 = 0, i6 = 0;
    const int rc = t->getInfo(t, nullptr, &capacity, &used, &free_, &i4, &i5, &i6);
    if (rc < 0) std::printf("  %-14s (%d)\n", label, rc);
    else std::printf("  %-14s %d of %d used\n", label, used, capacity);
    return rc;
}

template <class Table>
Table *itf(qt_test::PlugApi &api, KivoPlugHandle plug, int id) {
    void *t = nullptr;
    return api.getItf(plug, id, &t) == 0 ? static_cast<Table *>(t) : nullptr;
}

// The plug-in session; 0 when it went as a host expects.
int plugSession(int port) {
    qt_test::HostModules mods;
    const std::string err = mods.load("Moravix.plug", "Other.base");
    if (!err.empty()) return fail("loading Other.base and Moravix.plug", err);
    int out = 0;
    const char *text = nullptr;
    mods.plug.getVer(&out, &text);
    std::printf("\nPhone plug-in Moravix.plug, version %s, on Other.base\n", text ? text : "?");
    qt_test::HostFile prof;
    mods.plug.getProf(&out, prof.file());
    std::printf("Plug-in profile:\n%s\n", prof.text().c_str());

    const std::string comPort = "COM" + std::to_string(port);
    qt_host::PhoneProcess phone;
    if (!phone.startOnComPort(port, {"--manufacturer", "Tolvek", "--model", "TK40", "--stores"}, nullptr))
        return fail("starting the phone simulator", phone.error());
    std::printf("Simulated phone on %s (%s)\n", comPort.c_str(), phone.ptyPath().c_str());
    KivoConn *conn = mods.conn.create();
    if (!conn) return fail("creating the connection", "out of memory");
    char manu[80] = "", model1[256] = "", model2[256] = "";
    std::printf("Connecting \"Cable\" on %s at 115200 baud...\n", comPort.c_str());
    const int rc = mods.conn.conn(conn, "Cable", comPort.c_str(), "115200", manu, sizeof manu, model1,
                                  sizeof model1, model2, sizeof model2, nullptr);
    std::printf("KivoConn_conn: %d (%s %s)\n", rc, manu, model1);
    int result = rc == 0 ? 0 : 1;
    KivoPlugHandle plug = rc == 0 ? mods.plug.create(conn, nullptr) : nullptr;
    if (plug) {
        const int init = mods.plug.init(plug);
        std::printf("KivoPlug_init: %d\n", init);
        if (init != 0) result = 1;
        qt_test::HostFile dev;
        mods.plug.getDevProf(plug, dev.file());
        std::printf("Device profile:\n%s", dev.text().c_str());
        if (auto *info = itf<InfoItfTable>(mods.plug, plug, 131)) {
            std::printf("Device information:\n");
            showInfo(info, "manufacturer:", info->getManu);
            showInfo(info, "model:", info->getModel1);
            showInfo(info, "revision:", info->getVersion1);
            showInfo(info, "IMEI:", info->getImei);
            showInfo(info, "own number:", info->getOwnNumber);
            showInfo(info, "clock:", info->getClock);
        } else {
            result = 1;
        }
        auto *pbSm = itf<PimItfTable>(mods.plug, plug, 113);
        auto *pbMe = itf<PimItfTable>(mods.plug, plug, 114);
        auto *smsSm = itf<PimItfTable>(mods.plug, plug, 111);
        auto *smsMe = itf<PimItfTable>(mods.plug, plug, 112);
        if (!pbSm || !pbMe || !smsSm || !smsMe) {
            std::printf("a phonebook or SMS store is missing\n");
            result = 1;
        } else {
            if (showEntries(pbSm, "SIM phonebook, first entries", 2) < 0) result = 1;
            if (showEntries(pbMe, "Phone phonebook, first entries", 2) < 0) result = 1;
            std::printf("SMS stores:\n");
            if (showCounts(smsSm, "SIM:") < 0) result = 1;
            if (showCounts(smsMe, "phone:") < 0) result = 1;
        }
        std::printf("KivoPlug_exit: %d\n", mods.plug.exit(plug));
        mods.plug.destroy(plug);
    } else {
        result = 1;
    }
    if (rc == 0) std::printf("KivoConn_disc: %d\n", mods.conn.disc(conn));
    mods.conn.destroy(conn);
    return result;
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
int veloSession(qt_host::ConnApi &api, int port) {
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
    if (plugSession(port + 1) != 0) result = 1;
    if (veloSession(api, port + 2) != 0) result = 1;
    std::printf(result == 0 ? "Demonstration session completed.\n"
                            : "Demonstration session did not go as expected.\n");
    return result;
}
