// A connection to the simulated Veloran Lumo phone: the connection base
// connected over a cable to the phone's AT side, TinyTP links reaching its
// OBEX side, the virtual clock and the trace.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hubkit/mem_buf.h"
#include "hubkit/obx_clt.h"
#include "itf_mng_item.h"
#include "kivo/kivo_conn.h"
#include "lumo_phone.h"
#include "phone_link.h"
#include "sim_transports.h"
#include "trace_capture.h"
#include "virtual_clock.h"

namespace velo900_test {

using Sleeps = std::vector<uint32_t>;
using Cmds = std::vector<std::string>;

inline Cmds operator+(Cmds a, const Cmds &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A folder-browsing session on the OBEX link: GET of name.
inline std::string obexGet(PhoneLink &link, const char *name) {
    ObxClt *c = ObxClt_new(link.obxLink()->getSocket(), link.obxLink()->rxSize(), link.obxLink()->txSize());
    SkBuf *hdrs = SkBuf_new(80);
    const std::string t = qt_sim::ObexPhone::folderBrowsingTarget();
    ObxHdrList_put(hdrs, OBX_HDR_TARGET, t.data(), static_cast<int>(t.size()));
    std::string out = "(connect failed)";
    if (ObxClt_connExt(c, 0, hdrs, 1) == 0) {
        MemBuf *b = MemBuf_new(64, 0);
        out = ObxClt_get(c, nullptr, name, MemBuf_file(b)) == 0 ? std::string(MemBuf_buf(b), MemBuf_len(b))
                                                                 : "(get failed)";
        MemBuf_delete(b);
        ObxClt_disc(c, nullptr);
    }
    SkBuf_delete(hdrs);
    ObxClt_delete(c);
    return out;
}

// Another service of the link that works over OBEX, as the folder and
// IrMC services do: it takes the link turn, switches the link to OBEX mode
// and leaves it there after its transfer.
class ObexUser : public ItfMngItem {
public:
    ObexUser(ItfMng *mng, PhoneLink *link) : ItfMngItem(mng), link_(link) {}
    std::string transfer(const char *name) {
        if (exec() < 0) return "(no turn)";
        if (link_->toObex() < 0) return "(no OBEX mode)";
        return obexGet(*link_, name);
    }

private:
    PhoneLink *link_;
};

class Velo900Test : public ::testing::Test {
protected:
    Velo900Test() {
        conn = KivoConn_new();
        char manu[80] = "", m1[256] = "", m2[256] = "";
        connected = KivoConn_conn(conn, "Cable", "COM1", "115200", manu, sizeof manu, m1, sizeof m1, m2,
                                  sizeof m2, nullptr);
    }
    void SetUp() override {
        ASSERT_EQ(connected, 0);
        link.reset(new PhoneLink(conn));
        phone.at().clearCommands();
        clock.clearSleeps();
        trace.clear();
    }
    ~Velo900Test() override {
        link.reset();
        KivoConn_disc(conn);
        KivoConn_delete(conn);
    }
    std::vector<std::string> &ops() { return phone.obex().ops; }

    qt_test::VirtualClock clock;
    qt_test::TraceCapture trace;
    qt_sim::LumoPhone phone;
    qt_sim::SimTransports seam{phone.at().sock(), nullptr, phone.obexLink().sock()};
    KivoConn *conn = nullptr;
    int connected = -1;
    std::unique_ptr<PhoneLink> link;
};

// The services' suites: another user of the link that leaves it in OBEX
// mode after a folder transfer, and the phone's AT commands taken in turn.
class Velo900SvcTest : public Velo900Test {
protected:
    void SetUp() override {
        Velo900Test::SetUp();
        obexUser.reset(new ObexUser(conn->itfMng, link.get()));
        phone.obex().addFile("/a.txt", "a file");
    }
    void TearDown() override { obexUser.reset(); }
    Cmds takeCommands() {
        Cmds c = phone.at().commands();
        phone.at().clearCommands();
        return c;
    }
    // A folder transfer of another service, which leaves the link in OBEX
    // mode; commands, pauses and the trace so far are forgotten.
    void folderTransfer() {
        ASSERT_EQ(obexUser->transfer("a.txt"), "a file");
        ASSERT_EQ(link->getMode(), PHONE_LINK_OBEX);
        phone.at().clearCommands();
        clock.clearSleeps();
        trace.clear();
    }

    std::unique_ptr<ObexUser> obexUser;
};

}  // namespace velo900_test
