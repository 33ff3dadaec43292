// The host's start of a phone plug-in on an open connection, for a gtest
// case: the plug object made and initialised, its device profile read.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "host_file.h"
#include "plug_api.h"

namespace qt_test {

// Makes the plug object on conn and initialises it, then reads its device
// profile into *devProf (when given), as the host starts a plug-in. The
// object; null (the object deleted) with a test failure when it cannot be
// made or initialised. A device profile that cannot be read fails the test
// and leaves *devProf empty.
inline KivoPlugHandle startPlug(const PlugApi &api, KivoConn *conn, std::string *devProf = nullptr) {
    KivoPlugHandle plug = api.create(conn, nullptr);
    if (!plug) {
        ADD_FAILURE() << "no plug object";
        return nullptr;
    }
    const int rc = api.init(plug);
    if (rc != 0) {
        ADD_FAILURE() << "the plug object's init gave " << rc;
        api.destroy(plug);
        return nullptr;
    }
    HostFile dev;
    EXPECT_EQ(api.getDevProf(plug, dev.file()), 0);
    if (devProf) *devProf = dev.text();
    return plug;
}

}  // namespace qt_test
