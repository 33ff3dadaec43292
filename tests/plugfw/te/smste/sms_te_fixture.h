// Shared fixture of the SMS terminal suite: the phone simulator with its SMS
// model on the virtual clock, a connected AT terminal and the SMS terminal
// over it, and the hexadecimal helpers of the tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hubkit/at_te.h"
#include "hubkit/ira_util.h"
#include "phone_sim.h"
#include "sms.h"
#include "sms_phone.h"
#include "../te_probe.h"
#include "virtual_clock.h"

namespace smste_test {

using Cmds = std::vector<std::string>;

// Real PDU lines (service-centre address field first).
constexpr char kDeliverLine[] =
    "07911326040000F0040B911346610089F60000208062917314080CC8F71D14969741F977FD07";
constexpr char kSubmitLine[] = "0011000B916407281553F80000AA0AE8329BFD4697D9EC37";

inline std::vector<unsigned char> bytesOf(const std::string &hex) {
    std::vector<unsigned char> out(hex.size() / 2 + 1);
    int n = IraUtil_iraToBuf(hex.c_str(), out.data(), static_cast<int>(out.size()));
    out.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return out;
}

inline std::string hexOf(const unsigned char *b, int n) {
    std::string s(static_cast<size_t>(2 * n + 1), '\0');
    IraUtil_bufToIra(b, n, &s[0], static_cast<int>(s.size()));
    s.resize(static_cast<size_t>(2 * n));
    return s;
}

// The record of a TPDU given in hexadecimal; a TPDU that does not decode
// fails the test.
inline SmsRecord decode(const std::string &tpduHex) {
    std::vector<unsigned char> b = bytesOf(tpduHex);
    SmsRecord rec;
    std::memset(&rec, 0, sizeof rec);
    int type = -1;
    EXPECT_EQ(Sms_decode(&type, &rec, b.data(), static_cast<int>(b.size())), 0) << tpduHex;
    return rec;
}

class SmsTeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, sim.sock()->connect(sim.sock(), 0, 0, 0));
        at = AtTe_new(sim.sock());
        ASSERT_NE(nullptr, at);
        te = new SmsTeProbe(at);
    }
    void TearDown() override {
        delete te;
        AtTe_delete(at);
    }
    // Commands since the last clear.
    Cmds cmds() const { return sim.commands(); }
    void initPdu() {
        ASSERT_EQ(te->init(), 0);
        ASSERT_EQ(te->textMode(), 0);
        sim.clearCommands();
    }
    void initText(std::vector<std::string> charsets = {"GSM"}) {
        phone.acceptPduMode = false;
        sim.state().charsets = charsets;
        ASSERT_EQ(te->init(), 0);
        ASSERT_EQ(te->textMode(), 1);
        sim.clearCommands();
    }
    struct Entry {
        int rc, index, status;
        std::string tpdu;
    };
    Entry first(int filter) {
        Entry e{0, -7, -7, ""};
        int len = -1;
        e.rc = te->listFirst(buf, sizeof buf, &len, &e.index, &e.status, filter);
        if (e.rc == 1) e.tpdu = hexOf(buf, len);
        return e;
    }
    Entry next() {
        Entry e{0, -7, -7, ""};
        int len = -1;
        e.rc = te->listNext(buf, sizeof buf, &len, &e.index, &e.status);
        if (e.rc == 1) e.tpdu = hexOf(buf, len);
        return e;
    }
    // A wanted row of a listing: index, status and the TPDU in hexadecimal;
    // kAny (or a null TPDU) leaves that field uncompared.
    static constexpr int kAny = -1000;
    struct Row {
        int index, status;
        const char *tpdu;
    };
    // The listed entries against the wanted rows, in order.
    static void expectRows(const std::vector<Entry> &got, const std::vector<Row> &want) {
        auto text = [](int index, int status, const std::string &tpdu) {
            return std::to_string(index) + " " + std::to_string(status) + " " + tpdu;
        };
        std::vector<std::string> g, w;
        for (size_t i = 0; i < want.size(); ++i) {
            const Row &r = want[i];
            w.push_back(text(r.index, r.status, r.tpdu ? r.tpdu : "*"));
            if (i < got.size())
                g.push_back(text(r.index == kAny ? kAny : got[i].index,
                                 r.status == kAny ? kAny : got[i].status, r.tpdu ? got[i].tpdu : "*"));
        }
        for (size_t i = want.size(); i < got.size(); ++i)
            g.push_back(text(got[i].index, got[i].status, got[i].tpdu));
        EXPECT_EQ(g, w);
    }
    // Runs a whole listing; the entries delivered and the last result.
    std::vector<Entry> listAll(int filter, int *lastRc) {
        std::vector<Entry> out;
        Entry e = first(filter);
        while (e.rc == 1 && out.size() < 100) {
            out.push_back(e);
            e = next();
        }
        *lastRc = e.rc;
        return out;
    }

    qt_test::VirtualClock clock;
    qt_sim::PhoneSim sim;
    qt_sim::SmsPhone phone{sim};
    AtTe *at = nullptr;
    SmsTeProbe *te = nullptr;
    unsigned char buf[512] = {};
};

}  // namespace smste_test
