// Shared fixture of the phonebook terminal suite: the phone simulator with
// its phonebook model on the virtual clock, a connected AT terminal and the
// phonebook terminal over it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hubkit/at_te.h"
#include "pb_phone.h"
#include "phone_sim.h"
#include "../te_probe.h"
#include "trace_capture.h"
#include "virtual_clock.h"

namespace pbte_test {

using Cmds = std::vector<std::string>;

inline PbEntry makeEntry(const std::string &name, const std::string &number,
                         const std::string &email = std::string()) {
    PbEntry e;
    std::memset(&e, 0, sizeof e);
    std::strncpy(e.name, name.c_str(), sizeof e.name - 1);
    std::strncpy(e.number, number.c_str(), sizeof e.number - 1);
    std::strncpy(e.email, email.c_str(), sizeof e.email - 1);
    return e;
}

inline qt_sim::PbRecord rec(const std::string &number, const std::string &name,
                            const std::string &email = std::string()) {
    return qt_sim::pbRecord(number, name, email);
}

class PbTeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, sim.sock()->connect(sim.sock(), 0, 0, 0));
        sim.state().echo = false;
        at = AtTe_new(sim.sock());
        ASSERT_NE(nullptr, at);
        te = new PbTeProbe(at);
    }
    void TearDown() override {
        delete te;
        AtTe_delete(at);
    }
    // Puts the terminal in a character set through init (the phone offers
    // only the set that gives it), then the phone in the set name; the
    // commands of the set-up are dropped.
    void useCharset(const std::string &name, int code, int hex = 0) {
        const char *offer = code == PB_CS_UCS2 ? "UCS2" : code == PB_CS_GSM ? "GSM"
                            : hex                ? "UTF8"
                                                 : "UTF-8";
        sim.state().charsets = {offer};
        ASSERT_EQ(0, te->init());
        ASSERT_EQ(code, te->charset());
        ASSERT_EQ(hex, te->hexUtf8());
        sim.state().charsets = {"GSM", "IRA", "UCS2", "UTF-8", "UTF8"};
        sim.state().charset = name;
        sim.clearCommands();
    }
    Cmds takeCommands() {
        Cmds c = sim.commands();
        sim.clearCommands();
        return c;
    }

    qt_test::VirtualClock clock;
    qt_sim::PhoneSim sim;
    qt_sim::PbPhone pb{sim};
    AtTe *at = nullptr;
    PbTeProbe *te = nullptr;
};

}  // namespace pbte_test
