// Fixture of the adapter suites: the simulated stack on the virtual clock,
// the trace, the chooser fake, and the adapters a test makes (destroyed at
// its end). The library is started afresh for every test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bluvane.h"
#include "hubkit/sock.h"
#include "sim_stack.h"
#include "trace_capture.h"
#include "virtual_clock.h"

namespace bv_test {

// The far end that answers every write with the same bytes.
class EchoPeer : public qt_sim::SimPeer {
public:
    void fromHost(const std::string &bytes) override;
    std::string toHost(size_t max) override;

private:
    hk::Mutex lock_;
    std::string pending_;
};

class BluvaneTest : public ::testing::Test {
protected:
    BluvaneTest();
    ~BluvaneTest() override;

    // A phone with a Serial Port record on channel 3 (and the given records
    // instead, when any are given).
    static qt_sim::SimDevice phone(const std::string &name, uint8_t last,
                                   std::vector<qt_sim::SimRecord> records = {});
    // A new adapter (destroyed at the end of the test unless destroyed).
    Sock *newAdapter(int type = 1, const char *filter = "");
    void destroy(Sock *s);
    static int connect(Sock *s) { return s->connect(s, 0, 0, 0); }
    static int disconnect(Sock *s) { return s->disconnect(s, 0, 0); }
    // A connected adapter to one phone in range (channel 3).
    Sock *connectedAdapter();

    static int countOf(const std::string &text, const std::string &piece);
    // How many pauses of ms were made since the clock's last clear.
    int pausesOf(uint32_t ms) const;
    std::string chooserList() const;

    qt_test::VirtualClock clock;
    qt_test::TraceCapture trace;
    qt_sim::SimBtStack stack{clock};
    std::vector<Sock *> socks;
};

}  // namespace bv_test
