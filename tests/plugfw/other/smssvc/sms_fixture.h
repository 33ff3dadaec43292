// Shared fixture pieces of the SMS service suites: the simulator with its
// SMS model on the virtual clock, an interface manager with another user of
// the link, PDU helpers and host objects (files, texts, the listener).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "host_file.h"
#include "hubkit/at_te.h"
#include "hubkit/ira_util.h"
#include "hubkit/itf_mng.h"
#include "hubkit/str_buf.h"
#include "itf_mng_item.h"
#include "kivo/itf_table.h"
#include "phone_sim.h"
#include "sms.h"
#include "sms_phone.h"
#include "trace_capture.h"
#include "virtual_clock.h"

namespace smssvc_test {

using Cmds = std::vector<std::string>;

// Another user of the link, to see the link turns.
class OtherService : public ItfMngItem {
public:
    explicit OtherService(ItfMng *mng) : ItfMngItem(mng) {}
    int deactivate() override {
        ++deactivations;
        ItfMngItem::deactivate();
        return 0;
    }
    int deactivations = 0;
};

inline std::string hexOf(const unsigned char *b, int n) {
    std::string s(static_cast<size_t>(2 * n + 1), '\0');
    IraUtil_bufToIra(b, n, &s[0], static_cast<int>(s.size()));
    s.resize(static_cast<size_t>(2 * n));
    return s;
}

inline SmsRecord smsRecord(const char *address, const char *text) {
    SmsRecord r;
    std::memset(&r, 0, sizeof r);
    std::strncpy(r.address, address, sizeof r.address - 1);
    std::strncpy(r.text, text, sizeof r.text - 1);
    r.textLength = static_cast<uint8_t>(std::strlen(r.text));
    return r;
}

// The TPDU of a record as hexadecimal text.
inline std::string tpduHex(int type, const SmsRecord &r) {
    unsigned char out[512];
    int n = Sms_encode(type, &r, out, sizeof out);
    EXPECT_GT(n, 0);
    return n > 0 ? hexOf(out, n) : std::string();
}

inline std::string deliverHex(const char *from, const char *text) {
    SmsRecord r = smsRecord(from, text);
    r.scTime = GsmObsTime{2026, 12, 18, 10, 0, 0, 4};
    return tpduHex(SMS_DELIVER, r);
}

// A vMessage of the outbox as the host hands it in for sending.
inline std::string outboxVmsg(const char *to, const char *text) {
    return std::string("BEGIN:VMSG\r\nVERSION:1.1\r\nX-IRMC-STATUS:UNSENT\r\nX-IRMC-BOX:OUTBOX\r\nBEGIN:VENV\r\n"
                       "BEGIN:VCARD\r\nVERSION:2.1\r\nTEL:") +
           to + "\r\nEND:VCARD\r\nBEGIN:VBODY\r\n" + text + "\r\nEND:VBODY\r\nEND:VENV\r\nEND:VMSG\r\n";
}

using qt_test::HostText;

// The host's listener of received messages: records each call.
struct Listener {
    SmsRxListener table{};
    struct Indication {
        std::string mem, index, kind;
    };
    std::vector<Indication> indications;
    std::vector<std::string> messages;

    Listener() {
        table.onMessage = &Listener::onMessage;
        table.onIndication = &Listener::onIndication;
    }
    static Listener *of(SmsRxListener *l) { return reinterpret_cast<Listener *>(l); }
    static int onMessage(SmsRxListener *l, AbsFile *f) {
        std::string s;
        char buf[256];
        int n;
        while ((n = f->read(f, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
        of(l)->messages.push_back(s);
        return 0;
    }
    static int onIndication(SmsRxListener *l, const char *mem, const char *index, const char *kind) {
        of(l)->indications.push_back({mem, index, kind});
        return 0;
    }
};
static_assert(offsetof(Listener, table) == 0, "the listener table comes first");

// The simulator, its SMS model, a terminal and a manager with another user.
class SmsSvcFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(sim.sock()->connect(sim.sock(), 0, 0, 0), 0);
        sim.state().echo = false;
        at = AtTe_new(sim.sock());
        ASSERT_NE(at, nullptr);
        mng = ItfMng_new(20);
        other = new OtherService(mng);
    }
    void TearDown() override {
        delete other;
        ItfMng_delete(mng);
        AtTe_delete(at);
    }
    Cmds cmds() const { return sim.commands(); }
    // The sim goes silent (a dead link) when it receives the command key.
    void silentAt(const std::string &key) {
        sim.setHandler(key, [](qt_sim::PhoneSim &p, const qt_sim::AtCommand &) {
            p.setSilent(true);
            return qt_sim::Reply::none();
        });
    }

    qt_test::VirtualClock clock;
    qt_sim::PhoneSim sim;
    qt_sim::SmsPhone phone{sim};
    AtTe *at = nullptr;
    ItfMng *mng = nullptr;
    OtherService *other = nullptr;
};

const Cmds kInitPdu = {"AT+CSMS=0", "AT+CMGF=0", "AT+CSCS=\"GSM\""};

}  // namespace smssvc_test
