// The phone simulator's own contract, which other suites build on: how it
// splits commands into handler keys and arguments, its data phase and its
// clock behaviour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "phone_sim.h"
#include "virtual_clock.h"

using qt_sim::AtCommand;
using qt_sim::PhoneSim;
using qt_sim::Reply;

namespace {

struct ParseRow {
    const char *line;
    const char *key;
    const char *name;
    AtCommand::Form form;
    const char *args;
    std::vector<std::string> argList;
};

class SimParse : public ::testing::TestWithParam<ParseRow> {};

}  // namespace

TEST_P(SimParse, KeyFormAndArguments) {
    const ParseRow &r = GetParam();
    qt_test::VirtualClock clock;
    PhoneSim sim;
    AtCommand seen;
    bool called = false;
    sim.setInterceptor([&](PhoneSim &, const AtCommand &c, Reply &out) {
        seen = c;
        called = true;
        out = Reply().ok();
        return true;
    });
    Sock *s = sim.sock();
    s->connect(s, 0, 0, 0);
    std::string bytes = std::string(r.line) + "\r";
    ASSERT_EQ(static_cast<int>(bytes.size()), s->send(s, bytes.data(), static_cast<int>(bytes.size()), 0));
    ASSERT_TRUE(called);
    EXPECT_EQ(r.key, seen.key());
    EXPECT_EQ(r.name, seen.name);
    EXPECT_EQ(r.form, seen.form);
    EXPECT_EQ(r.args, seen.args);
    EXPECT_EQ(r.argList, seen.argList());
    EXPECT_EQ(std::vector<std::string>{r.line}, sim.commands());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SimParse,
    ::testing::Values(
        ParseRow{"AT", "", "", AtCommand::Exec, "", {}},
        ParseRow{"ATE0", "E", "E", AtCommand::Exec, "0", {"0"}},
        ParseRow{"at+cgmi", "+CGMI", "+CGMI", AtCommand::Exec, "", {}},
        ParseRow{"AT+CSCS=?", "+CSCS=?", "+CSCS", AtCommand::Test, "", {}},
        ParseRow{"AT+CPMS?", "+CPMS?", "+CPMS", AtCommand::Read, "", {}},
        ParseRow{"AT+CSCS=\"UCS2\"", "+CSCS=", "+CSCS", AtCommand::Set, "\"UCS2\"", {"UCS2"}},
        ParseRow{"AT+CPBW=,\"+49,1\",145,\"\"", "+CPBW=", "+CPBW", AtCommand::Set,
                 ",\"+49,1\",145,\"\"", {"", "+49,1", "145", ""}},
        ParseRow{"ATD*99#", "D", "D", AtCommand::Exec, "*99#", {"*99#"}}));

TEST(PhoneSimContract, EchoThenAnswerAndUnknownIsError) {
    qt_test::VirtualClock clock;
    PhoneSim sim;
    Sock *s = sim.sock();
    char b[128] = {};
    EXPECT_EQ(0, s->recv(s, b, sizeof b, 0));  // not connected yet
    s->connect(s, 0, 0, 0);
    s->send(s, "AT+CGMI\r", 8, 0);
    int n = s->recv(s, b, sizeof b, 0);
    EXPECT_EQ("AT+CGMI\r\r\nQuintel\r\n\r\nOK\r\n", std::string(b, static_cast<size_t>(n)));
    s->send(s, "AT+NOPE\r", 8, 0);
    n = s->recv(s, b, sizeof b, 0);
    EXPECT_EQ("AT+NOPE\r\r\nERROR\r\n", std::string(b, static_cast<size_t>(n)));
}

TEST(PhoneSimContract, IdleReceiveCostsTheTimeoutOnTheClock) {
    qt_test::VirtualClock clock;
    PhoneSim sim;
    Sock *s = sim.sock();
    s->connect(s, 0, 0, 0);
    char b[8];
    uint64_t t0 = clock.now();
    EXPECT_EQ(HK_ERR_TIMEOUT, s->recv(s, b, sizeof b, 0));
    EXPECT_EQ(3000u, clock.now() - t0);
    // A delayed reply comes when its time has come, not a full wait later.
    sim.setReplyDelay(700);
    sim.queueRaw("x");
    t0 = clock.now();
    EXPECT_EQ(1, s->recv(s, b, sizeof b, 0));
    EXPECT_EQ(700u, clock.now() - t0);
}

TEST(PhoneSimContract, DataPhaseUntilCtrlZ) {
    qt_test::VirtualClock clock;
    PhoneSim sim;
    sim.state().echo = false;
    std::string got;
    sim.setHandler("+CMGW=", [&](PhoneSim &p, const AtCommand &) {
        p.expectData([&](PhoneSim &, const std::string &d) {
            got = d;
            return Reply().line("+CMGW: 4").ok();
        });
        return Reply().raw("\r\n> ");
    });
    Sock *s = sim.sock();
    s->connect(s, 0, 0, 0);
    s->send(s, "AT+CMGW=5\r", 10, 0);
    char b[64];
    int n = s->recv(s, b, sizeof b, 0);
    EXPECT_EQ("\r\n> ", std::string(b, static_cast<size_t>(n)));
    s->send(s, "0011AT\r\x1a", 8, 0);  // "AT\r" inside the data is data
    n = s->recv(s, b, sizeof b, 0);
    EXPECT_EQ("\r\n+CMGW: 4\r\n\r\nOK\r\n", std::string(b, static_cast<size_t>(n)));
    EXPECT_EQ("0011AT\r", got);
    EXPECT_EQ(std::vector<std::string>{"AT+CMGW=5"}, sim.commands());
}
