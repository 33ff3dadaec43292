// A connection record on the phone simulator for the link clients: the
// serial transport of the base library drives the simulator (through the
// transport seam), with the AT terminal on it, the virtual clock and the
// trace.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "hubkit/at_te.h"
#include "hubkit/dax232.h"
#include "kivo/kivo_conn.h"
#include "phone_sim.h"
#include "sim_transports.h"
#include "trace_capture.h"
#include "virtual_clock.h"

namespace link_clt_test {

using Sleeps = std::vector<uint32_t>;

class LinkCltTest : public ::testing::Test {
protected:
    LinkCltTest() {
        port = Dax232_new(1, 115200, 2048, 2048);
        conn = KivoConn_new();
        conn->sock = Dax232_toSock(port);
        conn->sock->connect(conn->sock, 0, 0, 0);
        conn->atTe = AtTe_new(conn->sock);
        sim.clearCommands();
        clock.clearSleeps();
    }
    ~LinkCltTest() override {
        AtTe_delete(conn->atTe);
        conn->atTe = nullptr;
        conn->sock = nullptr;
        KivoConn_delete(conn);
        Dax232_delete(port);
    }

    qt_test::VirtualClock clock;
    qt_test::TraceCapture trace;
    qt_sim::PhoneSim sim;
    qt_sim::SimTransports seam{sim.sock()};
    Dax232 *port = nullptr;
    KivoConn *conn = nullptr;
};

}  // namespace link_clt_test
