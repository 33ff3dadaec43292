// A connection to the simulated Veloran Lumo phone: the connection base
// connected over a cable to the phone's AT side, TinyTP links reaching its
// OBEX side, the virtual clock and the trace.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kivo/kivo_conn.h"
#include "lumo_phone.h"
#include "phone_link.h"
#include "sim_transports.h"
#include "trace_capture.h"
#include "virtual_clock.h"

namespace velo900_test {

using Sleeps = std::vector<uint32_t>;

class Velo900Test : public ::testing::Test {
protected:
    Velo900Test() {
        conn = KivoConn_new();
        char manu[80] = "", m1[256] = "", m2[256] = "";
        connected = KivoConn_conn(conn, "Cable", "COM1", "115200", manu, sizeof manu, m1, sizeof m1, m2,
                                  sizeof m2, nullptr);
    }
    void SetUp() override {
        ASSERT_EQ(connected, 0);
        link.reset(new PhoneLink(conn));
        phone.at().clearCommands();
        clock.clearSleeps();
        trace.clear();
    }
    ~Velo900Test() override {
        link.reset();
        KivoConn_disc(conn);
        KivoConn_delete(conn);
    }
    std::vector<std::string> &ops() { return phone.obex().ops; }

    qt_test::VirtualClock clock;
    qt_test::TraceCapture trace;
    qt_sim::LumoPhone phone;
    qt_sim::SimTransports seam{phone.at().sock(), nullptr, phone.obexLink().sock()};
    KivoConn *conn = nullptr;
    int connected = -1;
    std::unique_ptr<PhoneLink> link;
};

}  // namespace velo900_test
