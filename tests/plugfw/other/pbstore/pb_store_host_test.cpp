// The AT phonebook stores of the test plug-in as the host uses them: the
// connection base and TestPlug.plug loaded by name, the connection made to
// the phone simulator with its SIM ("SM", 1-250, with the all-ASCII GSM
// rule on its terminal) and phone ("ME", 1-500, with e-mail) phonebooks,
// and every call made through the record-store tables (ids 113 and 114).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hubkit/hk_result.h"
#include "host_file.h"
#include "kivo/itf_table.h"
#include "pb_phone.h"
#include "phone_sim.h"
#include "sim_transports.h"
#include "plug_api.h"
#include "temp_dir.h"
#include "trace_capture.h"
#include "virtual_clock.h"

namespace {

using Cmds = std::vector<std::string>;
using qt_test::HostFile;

const char kTrace[] = "Trace: other/oth_pb_3, ";
const Cmds kTurnSm = {"AT+CSCS=?", "AT+CSCS=\"UCS2\"", "AT+CPBS=\"SM\""};
const Cmds kTurnMe = {"AT+CSCS=?", "AT+CSCS=\"UCS2\"", "AT+CPBS=\"ME\""};

qt_sim::PbRecord rec(const std::string &number, const std::string &name, const std::string &email = "") {
    return qt_sim::pbRecord(number, name, email);
}

std::string card(const std::string &nameLine, const std::string &number, const std::string &email = "") {
    return "BEGIN:VCARD\r\nVERSION:2.1\r\n" + nameLine + "\r\nTEL:" + number + "\r\nEMAIL;INTERNET:" + email +
           "\r\nEND:VCARD\r\n";
}

Cmds operator+(Cmds a, const Cmds &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class PbStoreHost : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(mods.load(), "");
        conn = mods.conn.create();
        ASSERT_NE(conn, nullptr);
        char manu[80] = "Quintel", m1[256] = "QT", m2[256] = "";
        ASSERT_EQ(mods.conn.conn(conn, "Cable", "COM1", "115200", manu, sizeof manu, m1, sizeof m1, m2, sizeof m2,
                                 nullptr),
                  0);
        plug = mods.plug.create(conn, nullptr);
        ASSERT_NE(plug, nullptr);
        ASSERT_EQ(mods.plug.init(plug), 0);
        void *t = nullptr;
        ASSERT_EQ(mods.plug.getItf(plug, 113, &t), 0);
        sm = static_cast<PimItfTable *>(t);
        ASSERT_EQ(mods.plug.getItf(plug, 114, &t), 0);
        me = static_cast<PimItfTable *>(t);
        sim.state().echo = false;
        sim.clearCommands();
    }
    void TearDown() override {
        if (plug) {
            EXPECT_EQ(mods.plug.exit(plug), 0);
            mods.plug.destroy(plug);
        }
        if (conn) {
            mods.conn.disc(conn);
            mods.conn.destroy(conn);
        }
    }
    Cmds takeCommands() {
        Cmds c = sim.commands();
        sim.clearCommands();
        return c;
    }
    struct Listed {
        int rc;
        int index;
        std::string vcard;
    };
    Listed list(PimItfTable *t, int first) {
        HostFile f;
        Listed l{0, -7, ""};
        l.rc = t->listById(t, &l.index, f.file(), first);
        l.vcard = f.text();
        return l;
    }
    // Lists the whole store; the listing steps' results in order.
    std::vector<Listed> listAll(PimItfTable *t) {
        std::vector<Listed> out;
        for (int first = 1;; first = 0) {
            out.push_back(list(t, first));
            if (out.back().rc != 1 || out.size() > 600) break;
        }
        return out;
    }
    static Cmds batches(int from, int to, int step = 10) {
        Cmds c;
        for (int i = from; i <= to; i += step)
            c.push_back("AT+CPBR=" + std::to_string(i) + "," + std::to_string(std::min(i + step - 1, to)));
        return c;
    }
    void fillSm(int n) {
        for (int i = 1; i <= n; ++i) pb.storage("SM").entries[i] = rec("+49" + std::to_string(1000 + i), "N" + std::to_string(i));
    }

    qt_test::TempCwd cwd;
    qt_test::VirtualClock clock;
    qt_sim::PhoneSim sim;
    qt_sim::SimTransports transports{sim.sock()};  // the serial link is the simulator
    qt_sim::PbPhone pb{sim};
    qt_test::HostModules mods;
    KivoConn *conn = nullptr;
    KivoPlugHandle plug = nullptr;
    PimItfTable *sm = nullptr;
    PimItfTable *me = nullptr;
};

TEST_F(PbStoreHost, TheTablesAndTheOperationsNoPhonebookOffers) {
    EXPECT_EQ(ItfTable_tag(sm), 0x99EB7BA2u);
    EXPECT_EQ(ItfTable_tag(me), 0x99EB7BA2u);
    EXPECT_NE(sm, me);
    HostFile f;
    int n = 0;
    EXPECT_EQ(sm->list(sm, nullptr, f.file(), 1), HK_ERR_NOT_SUPPORTED);
    EXPECT_EQ(sm->getNewCc(sm, &n), HK_ERR_NOT_SUPPORTED);
    EXPECT_EQ(sm->clear(sm), HK_ERR_NOT_SUPPORTED);
    EXPECT_EQ(me->op19(me), HK_ERR_NOT_SUPPORTED);
    EXPECT_EQ(sm->null17, nullptr);
    EXPECT_TRUE(takeCommands().empty());
}

TEST_F(PbStoreHost, AFullSimIsListedInBatchesOfTenAsVcards) {
    fillSm(250);
    pb.storage("SM").entries[17] = rec("+4930", "J\xC3\xB6rg");  // travels as UCS2 hexadecimal text
    const std::vector<Listed> steps = listAll(sm);
    ASSERT_EQ(steps.size(), 251u);
    for (int i = 0; i < 250; ++i) {
        ASSERT_EQ(steps[i].rc, 1) << i;
        EXPECT_EQ(steps[i].index, i + 1);
    }
    EXPECT_EQ(steps[0].vcard, card("N:N1", "+491001"));
    EXPECT_EQ(steps[16].vcard, card("N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=B6rg", "+4930"));
    EXPECT_EQ(steps[250].rc, 0);
    EXPECT_EQ(steps[250].vcard, "");
    EXPECT_EQ(takeCommands(), (kTurnSm + Cmds{"AT+CPBR=?", "AT+CPBS?"} + batches(1, 250)));
}

TEST_F(PbStoreHost, AListingEndsAtTheUsedCount) {
    struct Case {
        std::vector<int> at;
        Cmds sent;
    } cases[] = {
        {{1, 2, 3}, batches(1, 10)},
        {{2, 5, 15}, batches(1, 20)},
        {{}, {}},  // nothing used: no listing command at all
    };
    for (const Case &c : cases) {
        pb.storage("SM").entries.clear();
        for (int i : c.at) pb.storage("SM").entries[i] = rec("1", "x");
        const std::vector<Listed> steps = listAll(sm);
        ASSERT_EQ(steps.size(), c.at.size() + 1);
        for (size_t i = 0; i < c.at.size(); ++i) EXPECT_EQ(steps[i].index, c.at[i]);
        Cmds sent = takeCommands();
        if (!sent.empty() && sent[0] == "AT+CSCS=?") sent.erase(sent.begin(), sent.begin() + 3);
        EXPECT_EQ(sent, (Cmds{"AT+CPBR=?", "AT+CPBS?"} + c.sent));
    }
}

TEST_F(PbStoreHost, ThePhoneBookWithUcs2NamesAndEmailBothWays) {
    pb.storage("ME").entries[3] = rec("+331", "\xE6\x97\xA5\xE6\x9C\xAC", "a@example.com");
    pb.storage("ME").entries[9] = rec("", "Voicemail");  // an entry without a number
    const std::vector<Listed> steps = listAll(me);
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].index, 3);
    EXPECT_EQ(steps[0].vcard,
              card("N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E6=97=A5=E6=9C=AC", "+331", "a@example.com"));
    EXPECT_EQ(steps[1].index, 9);
    EXPECT_EQ(steps[1].vcard, card("N:Voicemail", ""));
    EXPECT_EQ(takeCommands(), (kTurnMe + Cmds{"AT+CPBR=?", "AT+CPBS?", "AT+CPBR=1,10"}));

    // A host's vCard with a quoted-printable name travels as UCS-2.
    HostFile in("BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;Hans\r\n"
                "TEL;CELL:+4917\r\nTEL;HOME:040\r\nEMAIL;INTERNET:h@x.de\r\nEND:VCARD\r\n");
    EXPECT_EQ(me->writeById(me, 20, in.file()), 0);
    EXPECT_EQ(pb.lastWireName, "00480061006E00730020004D00FC006C006C00650072");
    EXPECT_EQ(takeCommands(), (Cmds{"AT+CPBW=20,\"+4917\",145,\"00480061006E00730020004D00FC006C006C00650072\","
                                    "\"006800400078002E00640065\""}));
    const qt_sim::PbRecord &stored = pb.storage("ME").entries.at(20);
    EXPECT_EQ(stored.name, "Hans M\xC3\xBCller");
    EXPECT_EQ(stored.number, "+4917");  // the first TEL only
    EXPECT_EQ(stored.email, "h@x.de");

    HostFile out;
    EXPECT_EQ(me->readById(me, 20, out.file()), 1);
    EXPECT_EQ(out.text(), card("N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Hans M=C3=BCller", "+4917", "h@x.de"));
}

TEST_F(PbStoreHost, EntriesWithoutANumberOrWithoutAName) {
    HostFile nameOnly("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Info\r\nEND:VCARD\r\n");
    int index = 7;
    EXPECT_EQ(me->insertById(me, &index, nameOnly.file()), 0);
    EXPECT_EQ(index, -1);
    HostFile numberOnly("BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Not kept\r\nTEL:0800\r\nEND:VCARD\r\n");
    EXPECT_EQ(me->insertById(me, &index, numberOnly.file()), 0);
    EXPECT_EQ(takeCommands(), (kTurnMe + Cmds{"AT+CPBW=,\"\",129,\"0049006E0066006F\"", "AT+CPBW=,\"0800\",129,\"\""}));
    EXPECT_EQ(pb.storage("ME").entries.at(1).name, "Info");
    EXPECT_EQ(pb.storage("ME").entries.at(2).number, "0800");

    // A vCard that gives neither never reaches the phone as the delete form.
    pb.storage("ME").entries[5] = rec("1", "keep");
    qt_test::TraceCapture trace;
    for (const char *text : {"BEGIN:VCARD\r\nEMAIL;INTERNET:a@b\r\nEND:VCARD\r\n", "not a vcard", ""}) {
        HostFile bad(text);
        EXPECT_EQ(me->writeById(me, 5, bad.file()), HK_ERR_BAD_ARG) << text;
        EXPECT_EQ(me->insertById(me, &index, bad.file()), HK_ERR_BAD_ARG) << text;
    }
    EXPECT_TRUE(takeCommands().empty());
    EXPECT_EQ(pb.storage("ME").entries.at(5).name, "keep");
    EXPECT_TRUE(trace.contains(kTrace));
}

TEST_F(PbStoreHost, AFullStoreRefusesTheInsert) {
    fillSm(250);
    qt_test::TraceCapture trace;
    HostFile in("BEGIN:VCARD\r\nN:New\r\nTEL:1\r\nEND:VCARD\r\n");
    int index = 4;
    EXPECT_EQ(sm->insertById(sm, &index, in.file()), HK_ERR_REFUSED);
    EXPECT_EQ(index, -1);
    EXPECT_TRUE(trace.contains("Trace: other/oth_pb_3, 147\n"));
    int cap = 0, used = 0, fr = 0, first = 0, last = 0, res = 0;
    EXPECT_EQ(sm->getInfo(sm, nullptr, &cap, &used, &fr, &first, &last, &res), 0);
    EXPECT_EQ((std::vector<int>{cap, used, fr, first, last, res}), (std::vector<int>{250, 250, 0, 1, 250, -1}));
}

TEST_F(PbStoreHost, ARefusedRangeQueryStillGivesAProfile) {
    HostFile prof;
    EXPECT_EQ(me->getProf(me, prof.file()), 0);
    EXPECT_EQ(prof.text(),
              "[Base]\r\nOpSupp=listById,readById,writeById,removeById\r\n\r\n\r\n[FieldList]\r\n"
              "(N)(30)(GSM)=\r\n(TPV)(40)(GSM)=\r\n(EP)(60)(GSM)=\r\n");
    pb.refuse["+CPBR=?"] = 3;
    HostFile refused;
    EXPECT_EQ(sm->getProf(sm, refused.file()), 0);
    EXPECT_EQ(refused.text(),
              "[Base]\r\nOpSupp=listById,readById,writeById,removeById\r\n\r\n\r\n[FieldList]\r\n"
              "(N)(0)(GSM)=\r\n(TPV)(0)(GSM)=\r\n");
    qt_test::TraceCapture trace;
    EXPECT_EQ(list(sm, 1).rc, HK_ERR_REFUSED);
    EXPECT_TRUE(trace.contains("Trace: other/oth_pb_3, 86\n"));
    int v[6] = {-7, -7, -7, -7, -7, -7};
    EXPECT_EQ(sm->getInfo(sm, nullptr, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), HK_ERR_REFUSED);
    // A dead link is no refusal: the profile fails.
    sim.setSilent(true);
    HostFile dead;
    EXPECT_EQ(me->getProf(me, dead.file()), HK_ERR_TIMEOUT);
    EXPECT_EQ(dead.text(), "");
}

TEST_F(PbStoreHost, TheAsciiRuleSwitchesToGsmForOneWriteOnTheSimOnly) {
    struct Case {
        PimItfTable *store;
        std::string vcard;
        Cmds sent;
    } cases[] = {
        {sm, "BEGIN:VCARD\r\nN:Bob\r\nTEL:+123\r\nEND:VCARD\r\n",
         kTurnSm + Cmds{"AT+CSCS=\"GSM\"", "AT+CPBW=7,\"+123\",145,\"Bob\"", "AT+CSCS=\"UCS2\""}},
        {sm, "BEGIN:VCARD\r\nN;CHARSET=ISO-8859-1:B\xF6" "b\r\nTEL:012\r\nEND:VCARD\r\n",
         {"AT+CPBW=7,\"012\",129,\"004200F60062\""}},
        {me, "BEGIN:VCARD\r\nN:Bob\r\nTEL:+123\r\nEND:VCARD\r\n",
         kTurnMe + Cmds{"AT+CPBW=7,\"+123\",145,\"0042006F0062\""}},
    };
    for (const Case &c : cases) {
        HostFile in(c.vcard);
        EXPECT_EQ(c.store->writeById(c.store, 7, in.file()), 0);
        EXPECT_EQ(takeCommands(), c.sent);
    }
    EXPECT_EQ(pb.storage("SM").entries.at(7).name, "B\xC3\xB6" "b");
    EXPECT_EQ(pb.storage("ME").entries.at(7).name, "Bob");
    // A refused write is the phone's error, after the switch back.
    pb.refuse["+CPBW="] = 24;
    HostFile in("BEGIN:VCARD\r\nN:Al\r\nTEL:1\r\nEND:VCARD\r\n");
    qt_test::TraceCapture trace;
    EXPECT_EQ(sm->writeById(sm, 8, in.file()), HK_ERR_REFUSED);
    EXPECT_TRUE(trace.contains("Trace: other/oth_pb_3, 129\n"));
    EXPECT_EQ(takeCommands(), (kTurnSm + Cmds{"AT+CSCS=\"GSM\"", "AT+CPBW=8,\"1\",129,\"Al\"", "AT+CSCS=\"UCS2\""}));
}

TEST_F(PbStoreHost, ReadRemoveFillStateAndAbort) {
    pb.countsInStorageAnswer = false;
    pb.storage("SM").entries[4] = rec("+1", "A");
    pb.storage("SM").entries[5] = rec("+2", "B");
    HostFile empty;
    EXPECT_EQ(sm->readById(sm, 9, empty.file()), 0);
    EXPECT_EQ(empty.text(), "");
    EXPECT_EQ(sm->removeById(sm, 9), 0);
    EXPECT_EQ(takeCommands(), (kTurnSm + Cmds{"AT+CPBR=9", "AT+CPBR=9"}));
    EXPECT_EQ(sm->removeById(sm, 4), 0);
    EXPECT_EQ(takeCommands(), (Cmds{"AT+CPBR=4", "AT+CPBW=4"}));
    EXPECT_EQ(pb.storage("SM").entries.count(4), 0u);

    int cap = 0, used = 0, fr = -7, first = 0, last = 0, res = 0;
    EXPECT_EQ(sm->getInfo(sm, nullptr, &cap, &used, &fr, &first, &last, &res), 0);
    EXPECT_EQ((std::vector<int>{cap, used, fr, first, last, res}), (std::vector<int>{250, -1, -7, 1, 250, -1}));

    // An abort while a listing runs: HK_ERR_WRONG_STATE, and the listing ends after its batch.
    EXPECT_EQ(list(sm, 1).rc, 1);
    EXPECT_EQ(sm->setOpt(sm, 20001, nullptr, nullptr), HK_ERR_WRONG_STATE);
    EXPECT_EQ(list(sm, 0).rc, 0);
    EXPECT_EQ(sm->setOpt(sm, 20001, nullptr, nullptr), 0);  // none runs: the next one ends at once
    takeCommands();
    EXPECT_EQ(list(sm, 1).rc, 0);
    EXPECT_TRUE(takeCommands().empty());
    EXPECT_EQ(sm->setOpt(sm, 51, nullptr, nullptr), HK_ERR_NOT_SUPPORTED);
}

// A SIM entry whose number holds raw control bytes, a lone LF among them:
// it reads with its name, and removing it really sends the delete.
TEST_F(PbStoreHost, AnEntryWithControlBytesInItsNumberReadsAndIsRemoved) {
    sim.state().charsets = {"GSM"};
    const Cmds turn = {"AT+CSCS=?", "AT+CSCS=\"GSM\"", "AT+CPBS=\"SM\""};
    pb.storage("SM").entries[241] = rec("1", "O2 Service");
    pb.lineFormat = [](qt_sim::PbPhone &, int index, const qt_sim::PbRecord &r) {
        return "+CPBR: " + std::to_string(index) + ",\"\x0E\x04\n\xA1\x33\",129,\"" + r.name + "\",0";
    };
    HostFile out;
    EXPECT_EQ(sm->readById(sm, 241, out.file()), 1);
    EXPECT_EQ(out.text(), "BEGIN:VCARD\r\nVERSION:2.1\r\nN:O2 Service\r\n"
                          "TEL;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=0E=04=0A=C2=A13\r\n"
                          "EMAIL;INTERNET:\r\nEND:VCARD\r\n");
    EXPECT_EQ(sm->removeById(sm, 241), 0);
    EXPECT_EQ(takeCommands(), (turn + Cmds{"AT+CPBR=241", "AT+CPBR=241", "AT+CPBW=241"}));
    EXPECT_EQ(pb.storage("SM").entries.count(241), 0u);
}

TEST_F(PbStoreHost, TheStoresTakeTurnsOnTheLink) {
    pb.storage("SM").entries[1] = rec("1", "s");
    pb.storage("ME").entries[1] = rec("2", "m");
    HostFile a, b, c;
    EXPECT_EQ(sm->readById(sm, 1, a.file()), 1);
    EXPECT_EQ(me->readById(me, 1, b.file()), 1);
    EXPECT_EQ(sm->readById(sm, 1, c.file()), 1);
    EXPECT_EQ(a.text(), card("N:s", "1"));
    EXPECT_EQ(b.text(), card("N:m", "2"));
    EXPECT_EQ(c.text(), a.text());
    EXPECT_EQ(takeCommands(), (kTurnSm + Cmds{"AT+CPBR=1"} + kTurnMe + Cmds{"AT+CPBR=1"} + kTurnSm + Cmds{"AT+CPBR=1"}));
    // A refused storage selection ends the operation before it is sent.
    pb.refuse["+CPBS="] = 3;
    qt_test::TraceCapture trace;
    HostFile d;
    EXPECT_EQ(me->readById(me, 1, d.file()), HK_ERR_REFUSED);
    EXPECT_TRUE(trace.contains("Trace: other/oth_pb_3, 225\n"));
    EXPECT_EQ(takeCommands(), kTurnMe);
    EXPECT_EQ(d.text(), "");
}

TEST_F(PbStoreHost, ANameWithSeparatorsComesBackAsItWas) {
    pb.storage("ME").entries[2] = rec("5", "Smith; Jr\\");
    Listed l = list(me, 1);
    ASSERT_EQ(l.rc, 1);
    EXPECT_EQ(l.vcard, card("N:Smith\\; Jr\\\\", "5"));
    HostFile in(l.vcard);
    EXPECT_EQ(me->writeById(me, 3, in.file()), 0);
    EXPECT_EQ(pb.storage("ME").entries.at(3).name, "Smith; Jr\\");
}

}  // namespace

// What a host writes reads back the same: its card's values as the codec
// reads them (2.1 folding at white space and quoted-printable with soft
// line breaks, 3.0 folding and escapes, character sets), the phone's entry
// from them, the card read back from the entry, and that card written
// again gives the same entry.
TEST_F(PbStoreHost, HostCardsOfBothVersionsReadBackAsTheyWereWritten) {
    const std::string v21 = "BEGIN:VCARD\r\nVERSION:2.1\r\n", v30 = "BEGIN:VCARD\r\nVERSION:3.0\r\n";
    struct Case {
        const char *what;
        std::string in;
        std::string name, number, email;
        std::string back;  // the card read back
    } cases[] = {
        {"3.0 escaped comma and semicolon in the name", v30 + "N:Smith\\, John;;;;\r\nTEL;TYPE=CELL:+4917\r\n"
                                                             "EMAIL;TYPE=INTERNET:j@x.de\r\nEND:VCARD\r\n",
         "Smith, John", "+4917", "j@x.de", card("N:Smith, John", "+4917", "j@x.de")},
        {"3.0 escaped separator inside the family name", v30 + "N:Smith\\;Jones;Ann\r\nTEL:1\r\nEND:VCARD\r\n",
         "Ann Smith;Jones", "1", "", card("N:Ann Smith\\;Jones", "1")},
        {"3.0 folded lines, the name and parameters folded too",
         v30 + "N:Mac\r\n  Donald;A\r\n nn\r\nTE\r\n L;TYPE=HOME:+49 30\r\n 1234\r\nEMA\r\n\tIL:a@ex\r\n ample.com\r\n"
               "END:VCARD\r\n",
         "Ann Mac Donald", "+49 301234", "a@example.com", card("N:Ann Mac Donald", "+49 301234", "a@example.com")},
        {"3.0 8-bit UTF-8 with an escaped backslash",
         v30 + "N:M\xC3\xBCller\\\\;J\xC3\xB6rg\r\nTEL:+331\r\nEND:VCARD\r\n", "J\xC3\xB6rg M\xC3\xBCller\\", "+331",
         "", card("N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=B6rg M=C3=BCller\\\\", "+331")},
        {"2.1 quoted-printable with a soft line break inside a character",
         v21 + "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=\r\n=B6rg\r\nTEL:+331\r\n"
               "EMAIL;INTERNET;ENCODING=QUOTED-PRINTABLE:a=40b.de\r\nEND:VCARD\r\n",
         "J\xC3\xB6rg M\xC3\xBCller", "+331", "a@b.de",
         card("N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=B6rg M=C3=BCller", "+331", "a@b.de")},
        {"2.1 folded at white space keeps the blank", v21 + "N:van der\r\n Berg;Piet\r\nTEL:+49\r\n 301\r\nEND:VCARD\r\n",
         "Piet van der Berg", "+49 301", "", card("N:Piet van der Berg", "+49 301")},
        {"2.1 keeps what would be a 3.0 escape", v21 + "N:Smith\\, John\r\nTEL:2\r\nEND:VCARD\r\n", "Smith\\, John",
         "2", "", card("N:Smith\\\\, John", "2")},
        {"2.1 quoted-printable escapes that are none stay as they came",
         v21 + "N;ENCODING=QUOTED-PRINTABLE:A=ZZ;B=4\r\nTEL:3\r\nEND:VCARD\r\n", "B=4 A=ZZ", "3", "",
         card("N:B=4 A=ZZ", "3")},
        {"2.1 Latin-1 name", v21 + "N;CHARSET=ISO-8859-1:\xC5ngstr\xF6m;Anders\r\nTEL:4\r\nEND:VCARD\r\n",
         "Anders \xC3\x85ngstr\xC3\xB6m", "4", "",
         card("N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Anders =C3=85ngstr=C3=B6m", "4")},
        {"lower-case names, a group, properties before the name",
         "begin:vcard\r\nversion:3.0\r\nnote:first\r\nitem1.tel;type=cell:+15\r\nn:Lee;Kim\r\n"
         "item2.email;type=work:k@l.org\r\nend:vcard\r\n",
         "Kim Lee", "+15", "k@l.org", card("N:Kim Lee", "+15", "k@l.org")},
    };
    for (const Case &c : cases) {
        pb.storage("ME").entries.erase(30);
        HostFile in(c.in);
        ASSERT_EQ(me->writeById(me, 30, in.file()), 0) << c.what;
        const qt_sim::PbRecord &stored = pb.storage("ME").entries.at(30);
        EXPECT_EQ(stored.name, c.name) << c.what;
        EXPECT_EQ(stored.number, c.number) << c.what;
        EXPECT_EQ(stored.email, c.email) << c.what;
        HostFile out;
        ASSERT_EQ(me->readById(me, 30, out.file()), 1) << c.what;
        EXPECT_EQ(out.text(), c.back) << c.what;
        HostFile again(out.text());
        ASSERT_EQ(me->writeById(me, 31, again.file()), 0) << c.what;
        const qt_sim::PbRecord &twice = pb.storage("ME").entries.at(31);
        EXPECT_EQ(twice.name, c.name) << c.what;
        EXPECT_EQ(twice.number, c.number) << c.what;
        EXPECT_EQ(twice.email, c.email) << c.what;
    }
}

// Texts beyond the entry's fields are cut between characters: a name of
// 127 bytes, a number of 79, an e-mail address of 255.
TEST_F(PbStoreHost, LongTextsAreCutBetweenCharactersToTheFields) {
    qt_sim::PbStorage &s = pb.storage("ME");
    s.textLength = s.numberLength = s.emailLength = 400;
    std::string name, email;
    for (int i = 0; i < 70; ++i) name += "\xC3\xA4";  // 140 bytes
    for (int i = 0; i < 150; ++i) email += "\xC3\xB6";  // 300 bytes
    const std::string number(90, '5');
    // In a 3.0 card, folded every few bytes, also inside a character.
    std::string folded;
    for (size_t i = 0; i < name.size(); i += 7) folded += name.substr(i, 7) + "\r\n ";
    HostFile in("BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + folded + "\r\nTEL:" + number + "\r\nEMAIL:" + email +
                "\r\nEND:VCARD\r\n");
    ASSERT_EQ(me->writeById(me, 9, in.file()), 0);
    const qt_sim::PbRecord &stored = s.entries.at(9);
    EXPECT_EQ(stored.name, name.substr(0, 126));
    EXPECT_EQ(stored.number, number.substr(0, 79));
    EXPECT_EQ(stored.email, email.substr(0, 254));
}

// Cards that are nearly vCards: the store refuses them with its code and
// sends nothing; a location is never wiped by one.
TEST_F(PbStoreHost, NearlyVcardsAreRefusedAndNothingIsSent) {
    pb.storage("ME").entries[6] = rec("1", "keep");
    const char *cards[] = {
        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Cut;Ann\r\nTEL:+4917",                     // cut before its end
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN;ENCODING=QUOTED-PRINTABLE:Ann=\r\n",       // cut in a soft line break
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN;ENCODING=QUOTED-PRINTABLE:Ann=",           // cut in the escape
        "VERSION:3.0\r\nN:NoBegin\r\nTEL:1\r\nEND:VCARD\r\n",                       // no BEGIN:VCARD
        "BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL:only@mail\r\nFN:Only\r\nEND:VCARD\r\n",  // nothing the phone keeps
        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:\r\n \r\nTEL:\r\nEND:VCARD\r\n",           // empty after unfolding
        "BEGIN:VCARD\r\n\r\n\r\n:\r\n;;;\r\nEND:VCARD\r\n",                         // lines without a property
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN;ENCODING=BASE64:!!!\r\n",                  // cut, and not base64
    };
    qt_test::TraceCapture trace;
    for (const char *text : cards) {
        HostFile bad(text);
        int index = 3;
        EXPECT_EQ(me->writeById(me, 6, bad.file()), HK_ERR_BAD_ARG) << text;
        EXPECT_EQ(me->insertById(me, &index, bad.file()), HK_ERR_BAD_ARG) << text;
        EXPECT_EQ(index, -1);
    }
    Cmds sent = takeCommands();
    if (!sent.empty() && sent[0] == "AT+CSCS=?") sent.erase(sent.begin(), sent.begin() + 3);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(pb.storage("ME").entries.at(6).name, "keep");
    EXPECT_TRUE(trace.contains("Trace: other/oth_pb_3, 139\n"));
    EXPECT_TRUE(trace.contains("Trace: other/oth_pb_3, 151\n"));
}
