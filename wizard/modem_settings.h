// The settings of one phone model, as the phone-model data file gives them.
#pragma once

#include <cstdint>
#include <string>

// A plain value record: copied, never shared.
struct CModemSettings {
    std::string InfName;                                // model's modem INF; empty: the generic one
    std::string CmdDelimitor = ";";                     // between two joined commands
    std::string CmdTerminator;                          // handed to the command builder
    std::string CmdContSet = "+CGDCONT=1,\"IP\",\"%s\"";  // PDP-context template, one %s for the APN
    int32_t PortSpeed = -1;                             // bits per second; -1: leave the modem's speed
};
