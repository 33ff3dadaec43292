// The phone program on a COM port for a gtest case: starts it and gives
// the port's name, or skips the case when the native program or the Wine
// prefix is not at hand (the caller then returns: IsSkipped()); and the
// connection over the cable to it, opened as the host opens it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conn_api.h"
#include "phone_process.h"

namespace qt_host {

inline void startPhoneOnComPort(PhoneProcess &phone, int port, const std::vector<std::string> &args,
                                std::string *comPort) {
    bool unavailable = false;
    if (!phone.startOnComPort(port, args, &unavailable)) {
        if (unavailable) GTEST_SKIP() << phone.error();
        FAIL() << phone.error();
    }
    *comPort = "COM" + std::to_string(port);
}

// What the connection base tells of the phone when a connection opens.
struct PhoneTexts {
    std::string manu, model1, model2;
};

// Makes a connection of the base and opens it over the cable on comPort at
// 115200 baud: the connection, with the phone's texts in *texts when given;
// null (the connection deleted) with a test failure when it cannot be made
// or opened.
inline KivoConn *openCableConn(const ConnApi &api, const std::string &comPort, PhoneTexts *texts = nullptr) {
    KivoConn *conn = api.create();
    if (!conn) {
        ADD_FAILURE() << "no connection object";
        return nullptr;
    }
    char manu[80] = "", m1[256] = "", m2[256] = "";
    const int rc =
        api.conn(conn, "Cable", comPort.c_str(), "115200", manu, sizeof manu, m1, sizeof m1, m2, sizeof m2, nullptr);
    if (rc != 0) {
        ADD_FAILURE() << "the connection over " << comPort << " did not open: " << rc;
        api.destroy(conn);
        return nullptr;
    }
    if (texts) *texts = PhoneTexts{manu, m1, m2};
    return conn;
}

}  // namespace qt_host
