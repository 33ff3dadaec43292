// The phone program on a COM port for a gtest case: starts it and gives
// the port's name, or skips the case when the native program or the Wine
// prefix is not at hand (the caller then returns: IsSkipped()).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace qt_host
