// The SMS AT terminal against answers pieced together from real lines, cut
// lines and noise (a fixed seed, so every run is the same): every operation
// ends with one of its codes, never reads outside a buffer (the sanitizer
// build checks), and leaves the terminal able to run the next command.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "hubkit/at_te.h"
#include "phone_sim.h"
#include "sms_phone.h"
#include "../te_probe.h"
#include "virtual_clock.h"

namespace {

using qt_sim::AtCommand;
using qt_sim::PhoneSim;
using qt_sim::Reply;

const char *const kLines[] = {
    "+CMGL: 1,1,,30",
    "+CMGL: 2,0,\"\",23",
    "07911326040000F0040B911346610089F60000208062917314080CC8F71D14969741F977FD07",
    "0011000B916407281553F80000AA0AE8329BFD4697D9EC37",
    "+CMGR: 1,,30",
    "+CMGR: 0,,0",
    "+CMGL: 1,\"REC UNREAD\",\"+31628870634\",,\"11/01/09,10:26:26+04\"",
    "+CMGL: 5,\"REC READ\",6,233,\"+491701234567\",145,\"26/12/18,10:00:00+04\",\"26/12/18,10:00:05+04\",0",
    "+CMGR: \"REC READ\",\"+31628870634\",,\"11/01/09,10:26:26+04\"",
    "+CMGR: \"REC UNREAD\",6,17,\"+4917\",145,\"26/12/18,10:00:00+04\",\"26/12/18,10:00:05+04\",0",
    "+CPMS: \"SM\",3,20,\"SM\",3,20,\"SM\",3,20",
    "+CPMS: 2,5",
    "+CSCA: \"+491710760000\",145",
    "Hello there",
    "004800690020004B00F6006C006E",
    "+CMTI: \"SM\",4",
    "\"",
    ",,,,,,,,,,,,,,,,,,,,,,",
};

const char *const kFinals[] = {"OK", "ERROR", "+CMS ERROR: 321", "+CMS ERROR: 330", ""};

class Garbage {
public:
    explicit Garbage(unsigned seed) : rng_(seed) {}
    int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }

    std::string line() {
        std::string s = kLines[pick(static_cast<int>(sizeof kLines / sizeof kLines[0]))];
        switch (pick(5)) {
        case 0:  // cut
            s = s.substr(0, static_cast<size_t>(pick(static_cast<int>(s.size()) + 1)));
            break;
        case 1:  // one character changed
            if (!s.empty()) s[static_cast<size_t>(pick(static_cast<int>(s.size())))] = noise();
            break;
        case 2:  // noise appended
            for (int i = pick(8); i > 0; --i) s += noise();
            break;
        case 3:  // very long
            s += std::string(static_cast<size_t>(300 + pick(600)), 'A' + static_cast<char>(pick(6)));
            break;
        default:
            break;
        }
        return s;
    }

    Reply reply() {
        Reply r;
        for (int i = pick(7); i > 0; --i) {
            std::string l = line();
            if (!l.empty()) r.line(l);
        }
        std::string f = kFinals[pick(static_cast<int>(sizeof kFinals / sizeof kFinals[0]))];
        if (!f.empty()) r.line(f);
        return r;
    }

private:
    char noise() {
        static const char kNoise[] = "\",;()-: 0123456789ABCDEFabcdefXYZ\t+";
        return kNoise[pick(static_cast<int>(sizeof kNoise - 1))];
    }
    std::mt19937 rng_;
};

class SmsTeGarbage : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ASSERT_EQ(0, sim.sock()->connect(sim.sock(), 0, 0, 0));
        at = AtTe_new(sim.sock());
        te = new SmsTeProbe(at);
        phone.acceptPduMode = GetParam() == 0;
        sim.state().charsets = {"GSM", "UCS2"};
        ASSERT_EQ(te->init(), 0);
        ASSERT_EQ(te->textMode(), GetParam());
    }
    void TearDown() override {
        delete te;
        AtTe_delete(at);
    }
    // After each operation the terminal still runs a command of its own.
    void expectInStep() {
        sim.setSilent(false);
        AtTe_clearRx(at);
        sim.setReply("+CMGD=", Reply().ok());
        EXPECT_EQ(te->remove(1), 0);
    }

    qt_test::VirtualClock clock;
    PhoneSim sim;
    qt_sim::SmsPhone phone{sim};
    AtTe *at = nullptr;
    SmsTeProbe *te = nullptr;
    unsigned char buf[512] = {};
};

TEST_P(SmsTeGarbage, EveryOperationEndsWithOneOfItsCodes) {
    Garbage g(20261218u + static_cast<unsigned>(GetParam()));
    const std::set<int> listCodes = {1, 0, HK_ERR_REFUSED, HK_ERR_TIMEOUT, HK_ERR_MALFORMED};
    const std::set<int> queryCodes = {0, HK_ERR_REFUSED, HK_ERR_TIMEOUT, HK_ERR_MALFORMED};
    int delivered = 0;
    std::set<int> seen;
    for (int round = 0; round < 150; ++round) {
        // A listing over +CMGL, falling back to the index scan.
        sim.setReply("+CMGL=", g.reply());
        sim.setReply("+CPMS?", g.reply());
        // A storage size cut into a huge number would make the scan long:
        // the phone falls silent after 300 reads.
        Reply read = g.reply();
        int reads = 0;
        sim.setHandler("+CMGR=", [read, &reads](PhoneSim &p, const AtCommand &) {
            if (++reads <= 300) return read;
            p.setSilent(true);
            return Reply::none();
        });
        int len = -1, index = 0, status = 0;
        int rc = te->listFirst(buf, sizeof buf, &len, &index, &status, 4);
        for (int n = 0; rc == 1 && n < 40; ++n) {
            ++delivered;
            EXPECT_GE(len, 0);
            EXPECT_LE(len, static_cast<int>(sizeof buf));
            rc = te->listNext(buf, sizeof buf, &len, &index, &status);
        }
        EXPECT_TRUE(listCodes.count(rc)) << "list " << rc << " round " << round;
        seen.insert(rc);
        expectInStep();

        sim.setReply("+CMGR=", g.reply());
        rc = te->read(1, buf, sizeof buf, &len, &status);
        EXPECT_TRUE(listCodes.count(rc)) << "read " << rc << " round " << round;
        expectInStep();

        sim.setReply("+CPMS?", g.reply());
        int storage = 0, used = 0, total = 0;
        rc = te->getStorage(&storage, &used, &total);
        EXPECT_TRUE(queryCodes.count(rc)) << "storage " << rc;
        sim.setReply("+CPMS=", g.reply());
        rc = te->selectStorage(1 + g.pick(2), &used, &total);
        EXPECT_TRUE(queryCodes.count(rc)) << "select " << rc;
        char sca[16];
        sim.setReply("+CSCA?", g.reply());
        rc = te->getSca(sca, sizeof sca);
        EXPECT_TRUE(queryCodes.count(rc)) << "sca " << rc;
        if (rc == 0) {
            EXPECT_LT(std::string(sca).size(), sizeof sca);
        }
        expectInStep();
    }
    // The mixture reaches the paths that matter: messages delivered, and
    // listings ending in each way.
    EXPECT_GT(delivered, 10);
    EXPECT_GE(seen.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Modes, SmsTeGarbage, ::testing::Values(0, 1));

}  // namespace
