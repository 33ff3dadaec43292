// Fixture of the connection-base suites: a simulated phone handed in as the
// link's transport, an operating system that answers as the test says, the
// virtual clock and the trace.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bt_bind.h"
#include "kivo/kivo_conn.h"
#include "link_os.h"
#include "phone_sim.h"
#include "sim_transports.h"
#include "trace_capture.h"
#include "virtual_clock.h"

namespace link_test {

// The operating system as the test sets it up: a Windows version and the
// keys of its registry.
struct FakeOs {
    int major = 5, minor = 1;
    std::vector<std::string> keys;  // HKLM keys that exist
    std::vector<std::string> keysAsked;
    std::vector<std::pair<std::string, std::string>> boxes;  // caption, text
    bool libraryLoads = false;
    void *entry = nullptr;  // what "WidBt_new" resolves to
    std::vector<std::string> loads;
    std::vector<std::string> procs;
    int frees = 0;

    LinkOs table{};
};

// The transports that the base library made for the link, each driving the
// simulator's Sock (or the one the test put there).
struct LinkTransportsSeen {
    explicit LinkTransportsSeen(Sock *sock) : seam(sock) {}
    // Ports and bauds of the serial transports, bauds of the IrDA ones.
    std::vector<std::pair<int, int>> serial() const;
    std::vector<int> irda() const;
    void clear() { seam.clear(); }
    qt_sim::SimTransports seam;
};

class LinkTest : public ::testing::Test {
protected:
    LinkTest();
    ~LinkTest() override;

    // KivoConn_conn with the fixture's host buffers (display texts "UiManu",
    // "UiModel1", "UiModel2").
    int connect(const char *type = "Cable", const char *port = "COM3",
                const char *baud = "115200");

    // The pauses recorded since the last clearSleeps.
    std::vector<uint32_t> sleeps() const { return clock.sleeps(); }
    // The last n pauses.
    std::vector<uint32_t> lastSleeps(size_t n) const;
    // Commands the phone received whose line equals text.
    int commandCount(const std::string &text) const;

    static int countOf(const std::string &text, const std::string &piece);

    qt_test::VirtualClock clock;
    qt_test::TraceCapture trace;
    qt_sim::PhoneSim sim;
    FakeOs os;
    LinkTransportsSeen transports{sim.sock()};
    KivoConn *conn = nullptr;
    char manuBuf[80];
    char model1Buf[256];
    char model2Buf[256];
};

}  // namespace link_test
