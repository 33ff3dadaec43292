// Shared pieces of the OBEX suites: hexadecimal byte texts, the simulator
// with its OBEX model on the virtual clock, and a client on its link.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "hubkit/obx_clt.h"
#include "obex_phone.h"
#include "phone_sim.h"
#include "virtual_clock.h"

namespace obex_test {

// "A0 00 03" -> the three bytes; blanks are ignored.
inline std::string hex(const std::string &text) {
    std::string out;
    int hi = -1;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) continue;
        int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10);
        if (hi < 0) {
            hi = v;
        } else {
            out += static_cast<char>(hi * 16 + v);
            hi = -1;
        }
    }
    return out;
}

inline std::string toHex(const std::string &bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

// UCS-2 of an ASCII name with its ending unit, as a Name header carries it.
inline std::string ucs2z(const std::string &ascii) {
    std::string out;
    for (char c : ascii) {
        out += '\0';
        out += c;
    }
    return out + std::string(2, '\0');
}

inline std::string pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}

// A phone that answers with the head of a 16-byte packet after 1 s, then
// one byte now and then, each within a receive time-out of the one before:
// the packet is never whole.
inline void queueTrickledAnswer(qt_sim::PhoneSim &sim) {
    const uint32_t due[] = {1000, 2000, 2900, 3500, 4000, 5500};
    sim.setReplyDelay(due[0]);
    sim.queueRaw(hex("A0 00 10"));
    for (size_t i = 1; i < sizeof due / sizeof due[0]; ++i) {
        sim.setReplyDelay(due[i]);
        sim.queueRaw("x");
    }
    sim.setReplyDelay(0);
}

class ObexFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(sim.sock()->connect(sim.sock(), 0, 0, 0), 0);
    }
    void TearDown() override { ObxClt_delete(clt); }

    // A client with the sizes, connected to the Folder-Browsing target.
    void connect(int rxSize = 2048, int txSize = 255, int connFlag = 1) {
        ObxClt_delete(clt);
        clt = ObxClt_new(sim.sock(), rxSize, txSize);
        ASSERT_NE(clt, nullptr);
        SkBuf *list = SkBuf_new(100);
        std::string t = qt_sim::ObexPhone::folderBrowsingTarget();
        ObxHdrList_put(list, OBX_HDR_TARGET, t.data(), static_cast<int>(t.size()));
        ASSERT_EQ(ObxClt_connExt(clt, 0, list, connFlag), 0);
        SkBuf_delete(list);
        phone.packets.clear();
        phone.ops.clear();
    }

    qt_test::VirtualClock clock;
    qt_sim::PhoneSim sim;
    qt_sim::ObexPhone phone{sim};
    ObxClt *clt = nullptr;
};

// The Connection-Id header of the simulator's default id.
const std::string kConnId = hex("CB 00 00 10 01");

}  // namespace obex_test
