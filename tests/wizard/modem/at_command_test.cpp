#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "at_command.h"
#include "modem_settings.h"

namespace {

struct LineCase {
    const char *delimiter;
    std::vector<std::string> commands;
    const char *line;
};

class AtCommandLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(AtCommandLine, JoinsCommands) {
    const LineCase &c = GetParam();
    CAtCommand at;
    at.SetDelimiter(c.delimiter);
    at.SetTerminator("<cr>");
    for (const std::string &cmd : c.commands) at.AddCommand(cmd);
    std::string out = "left over";
    at.Build(out);
    EXPECT_EQ(out, c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, AtCommandLine,
    ::testing::Values(LineCase{";", {}, ""},                                // no command: empty, not "AT"
                      LineCase{"<cr>", {}, ""},                             //
                      LineCase{";", {"+CGDCONT=1"}, "AT+CGDCONT=1"},        // one command, any delimiter
                      LineCase{"<cr>", {"E0"}, "ATE0"},                     //
                      LineCase{"", {"E0"}, "ATE0"},                         //
                      LineCase{";", {"E0", "V1"}, "ATE0;V1"},               //
                      LineCase{"<cr>", {"E0", "V1"}, "ATE0ATV1"},           // each its own prefix
                      LineCase{"<CR>", {"E0", "V1"}, "ATE0ATV1"},           // compared lower-cased
                      LineCase{"<Cr>", {"E0", "V1", "Q0"}, "ATE0ATV1ATQ0"}, //
                      LineCase{"<cr> ", {"E0", "V1"}, "ATE0<cr> V1"},       // not "<cr>": ordinary
                      LineCase{"", {"E0", "V1"}, "ATE0V1"},                 //
                      LineCase{"&X", {"E0", "V1"}, "ATE0&xV1"},             // delimiter lower-cased
                      LineCase{";", {"e0", "Vv"}, "ATe0;Vv"}));            // commands keep their case

TEST(AtCommandBuilder, DelimiterAndTerminatorLowerCaseAsciiOnly) {
    CAtCommand at;
    at.SetDelimiter("A;Z\xC4");
    at.SetTerminator("<CR>\xD6x");
    EXPECT_EQ(at.Delimiter(), "a;z\xC4");
    EXPECT_EQ(at.Terminator(), "<cr>\xD6x");
}

TEST(AtCommandBuilder, TerminatorNeverInLine) {
    CAtCommand at;
    at.SetDelimiter(";");
    at.SetTerminator("\r\n");
    at.AddCommand("E0");
    at.AddCommand("V1");
    std::string out;
    at.Build(out);
    EXPECT_EQ(out, "ATE0;V1");
}

TEST(AtCommandBuilder, DefaultTemplateKeepsApnCase) {
    CModemSettings settings;  // the template of a new record
    char command[256];
    std::snprintf(command, sizeof command, settings.CmdContSet.c_str(), "Internet.TelCo.COM");
    CAtCommand at;
    at.SetDelimiter(settings.CmdDelimitor);
    at.SetTerminator(settings.CmdTerminator);
    at.AddCommand(command);
    std::string out;
    at.Build(out);
    EXPECT_EQ(out, "AT+CGDCONT=1,\"IP\",\"Internet.TelCo.COM\"");
}

TEST(AtCommandBuilder, ManyCommandsAllKeptAndBuildRepeats) {
    for (const char *delimiter : {";", "<cr>"}) {
        CAtCommand at;
        at.SetDelimiter(delimiter);
        std::string expected;
        for (int i = 0; i < 25; ++i) {
            std::string cmd = "S" + std::to_string(i) + "=" + std::to_string(i * 3);
            at.AddCommand(cmd);
            if (std::string(delimiter) == "<cr>")
                expected += "AT" + cmd;
            else
                expected += (i == 0 ? "AT" : ";") + cmd;
        }
        std::string first;
        std::string second = "stale";
        at.Build(first);
        at.Build(second);
        EXPECT_EQ(first, expected) << delimiter;
        EXPECT_EQ(second, first) << delimiter;
    }
}

}  // namespace
