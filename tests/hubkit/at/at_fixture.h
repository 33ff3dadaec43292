// Shared fixture of the AT terminal suite: a simulated phone on the
// virtual clock with a connected terminal.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "hubkit/at_te.h"
#include "phone_sim.h"
#include "virtual_clock.h"

namespace at_test {

class SimTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, sim.sock()->connect(sim.sock(), 0, 0, 0));
        at = AtTe_new(sim.sock());
        ASSERT_NE(nullptr, at);
    }
    void TearDown() override { AtTe_delete(at); }

    // Milliseconds the virtual clock moved since the call began.
    template <class F>
    uint64_t elapsed(F &&f) {
        uint64_t t0 = clock.now();
        f();
        return clock.now() - t0;
    }

    qt_test::VirtualClock clock;
    qt_sim::PhoneSim sim;
    AtTe *at = nullptr;
    char buf[512] = {};
    int lastError = 12345;
};

// Records the lines handed to an unsolicited handler.
struct Seen {
    std::vector<std::string> lines;
    static int handler(void *ctx, const char *line) {
        static_cast<Seen *>(ctx)->lines.push_back(line);
        return HK_ERR_RX_HANDLED;
    }
};

}  // namespace at_test
