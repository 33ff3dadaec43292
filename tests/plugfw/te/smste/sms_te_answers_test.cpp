// Answers of real phones that lost or cut messages, played through the
// phone simulator's SMS model on the virtual clock: +CMGR and +CMGL headers
// whose fields do not fit the layout, text-mode bodies longer than one
// message, addresses in the UCS2 set, and phones that keep sending lines a
// listing cannot use.
#include <cstring>
#include <string>
#include <vector>

#include "commanding_handler.h"
#include "hubkit/cs_util.h"
#include "hubkit/dax_vos.h"
#include "sms.h"
#include "sms_te_fixture.h"

namespace {

using qt_sim::AtCommand;
using qt_sim::PhoneSim;
using qt_sim::Reply;
using qt_sim::SmsMessage;
using smste_test::Cmds;
using smste_test::decode;
using smste_test::hexOf;
using smste_test::kDeliverLine;

const char kDeliverTpdu[] = "040B911346610089F60000208062917314080CC8F71D14969741F977FD07";

std::string ucs2Hex(const std::string &utf8) {
    std::vector<unsigned char> u(2 * utf8.size() + 2);
    int units = CsUtil_utf8ToUcs2(utf8.c_str(), static_cast<int>(utf8.size()), u.data(),
                                  static_cast<int>(utf8.size()) + 1);
    return hexOf(u.data(), 2 * units);
}

using SmsAnswers = smste_test::SmsTeFixture;

// ---- headers read by their form -----------------------------------------------------

TEST_F(SmsAnswers, ReadHeadersOfEveryFormGiveTheMessage) {
    struct Row {
        const char *header;
        int rc, status;
    };
    const Row rows[] = {
        {"+CMGR: 1,,30", 1, 1},      // the common form
        {"+CMGR: 4,1,,151", 1, 1},   // the index first
        {"+CMGR: 4,0,\"\",30", 1, 0},
        {"+CMGR: 24", 1, 4},         // only the length
        {"+CMGR: 7,,30", 1, 4},      // a status outside 0 to 3
        {"+CMGR: X,1,,151", HK_ERR_MALFORMED, -7},  // near miss: an index that is no number
    };
    initPdu();
    for (const Row &r : rows) {
        SCOPED_TRACE(r.header);
        SmsMessage m;
        m.stat = 1;
        m.pdu = kDeliverLine;
        m.readHeader = r.header;
        phone.put("SM", 4, m);
        sim.clearCommands();
        int len = -1, status = -7;
        EXPECT_EQ(te->read(4, buf, sizeof buf, &len, &status), r.rc);
        EXPECT_EQ(status, r.status);
        if (r.rc == 1) {
            EXPECT_EQ(hexOf(buf, len), kDeliverTpdu);
        }
        EXPECT_EQ(sim.commands(), (Cmds{"AT+CMGR=4"}));
        EXPECT_EQ(0u, sim.pendingBytes());
    }
}

TEST_F(SmsAnswers, ListedMessageWithAnEmptyStatusCanBeReadAndDeleted) {
    initPdu();
    sim.setReply("+CMGL=", Reply()
                               .line("+CMGL: 2,,,92")
                               .line(kDeliverLine)
                               .line("+CMGL: 3,9,,30")
                               .line(kDeliverLine)
                               .line("+CMGL: ,1,,30")  // near miss: no index at all
                               .line(kDeliverLine)
                               .ok());
    int last = 9;
    std::vector<Entry> got = listAll(4, &last);
    EXPECT_EQ(last, 0);
    expectRows(got, {{2, 4, kDeliverTpdu}, {3, 4, kDeliverTpdu}, {-1, 4, kDeliverTpdu}});
    sim.removeHandler("+CMGL=");
    SmsMessage m;
    m.stat = 1;
    m.pdu = kDeliverLine;
    phone.put("SM", 2, m);
    sim.clearCommands();
    int len = -1, status = -7;
    EXPECT_EQ(te->read(got[0].index, buf, sizeof buf, &len, &status), 1);
    EXPECT_EQ(te->remove(got[0].index), 0);
    EXPECT_EQ(sim.commands(), (Cmds{"AT+CMGR=2", "AT+CMGD=2"}));
    EXPECT_FALSE(phone.has("SM", 2));
}

// ---- text mode: long bodies and the UCS2 set -----------------------------------------

TEST_F(SmsAnswers, LongTextBodiesAreListedWholeInParts) {
    struct Row {
        std::vector<std::string> charsets;
        std::string text;  // the message text
        size_t parts;
    };
    std::string cyrillic;
    for (int i = 0; i < 100; ++i) cyrillic += "\xD0\x96";  // 100 x U+0416
    const Row rows[] = {
        {{"GSM"}, std::string(350, 'w'), 3},
        {{"GSM"}, std::string(160, 'w'), 1},
        {{"GSM", "UCS2"}, std::string(400, 'u'), 3},  // 1600 hexadecimal digits
        {{"GSM", "UCS2"}, cyrillic, 2},
        {{"GSM", "UCS2"}, cyrillic.substr(0, 140), 1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::to_string(r.text.size()) + " bytes, " + r.charsets.back());
        initText(r.charsets);
        const bool ucs2 = r.charsets.back() == "UCS2";
        phone.clear("SM");
        SmsMessage m;
        m.stat = 1;
        m.textFields = ucs2 ? "\"" + ucs2Hex("+4917012345") + "\",,\"26/12/18,10:00:00+04\""
                            : "\"+4917012345\",,\"26/12/18,10:00:00+04\"";
        m.body = ucs2 ? ucs2Hex("before") : "before";
        phone.put("SM", 1, m);
        m.body = ucs2 ? ucs2Hex(r.text) : r.text;
        phone.put("SM", 2, m);
        m.body = ucs2 ? ucs2Hex("after") : "after";
        phone.put("SM", 3, m);
        for (int scan = 0; scan < 2; ++scan) {
            SCOPED_TRACE(scan ? "index scan" : "+CMGL");
            SmsTe3_setUseList(te, scan ? 0 : 1);
            int last = 9;
            std::vector<Entry> got = listAll(4, &last);
            EXPECT_EQ(last, 0);
            ASSERT_EQ(got.size(), r.parts + 2);
            EXPECT_EQ(got.front().index, 1);
            EXPECT_EQ(got.back().index, 3);
            EXPECT_STREQ(decode(got.front().tpdu).text, "before");
            EXPECT_STREQ(decode(got.back().tpdu).text, "after");
            std::string joined;
            for (size_t i = 1; i <= r.parts; ++i) {
                EXPECT_EQ(got[i].index, 2);
                EXPECT_EQ(got[i].status, 1);
                SmsRecord rec = decode(got[i].tpdu);
                EXPECT_STREQ(rec.address, "+4917012345");
                EXPECT_EQ(rec.hasUdh, r.parts > 1 ? 1 : 0);
                joined.append(rec.text, rec.textLength);
            }
            EXPECT_EQ(joined, r.text);
        }
        // One message cannot hold it whole: reading says so.
        int len = -1, status = -7;
        EXPECT_EQ(te->read(2, buf, sizeof buf, &len, &status), r.parts > 1 ? HK_ERR_NO_ROOM : 1);
        EXPECT_EQ(0u, sim.pendingBytes());
        EXPECT_EQ(te->remove(2), 0);
        EXPECT_FALSE(phone.has("SM", 2));
    }
}

TEST_F(SmsAnswers, Ucs2SetAddressesAreDecodedAndEncoded) {
    struct Row {
        std::string field;  // the address field as the phone sends it
        const char *address;
    };
    const Row rows[] = {
        {ucs2Hex("+4917012345678"), "+4917012345678"},
        {ucs2Hex("+491701234567890123"), "+491701234567890123"},
        {ucs2Hex("Vodafone"), "Vodafone"},
        {"+4917012345", "+4917012345"},  // a phone that answers plainly
        {"491701234567", "491701234567"},  // plain digits that read as hexadecimal too
        {"002B004", "002B004"},          // near miss: cut hexadecimal
    };
    initText({"GSM", "UCS2"});
    for (const Row &r : rows) {
        SCOPED_TRACE(r.field);
        SmsMessage m;
        m.stat = 0;
        m.textFields = "\"" + r.field + "\",,\"26/12/18,10:00:00+04\"";
        m.body = ucs2Hex("hi");
        phone.put("SM", 5, m);
        int len = -1, status = -7;
        ASSERT_EQ(te->read(5, buf, sizeof buf, &len, &status), 1);
        SmsRecord rec = decode(hexOf(buf, len));
        EXPECT_STREQ(rec.address, r.address);
        EXPECT_STREQ(rec.text, "hi");
    }
    // Sending writes the destination in the set too.
    SmsRecord rec;
    std::memset(&rec, 0, sizeof rec);
    std::strcpy(rec.address, "+4917012345");
    std::strcpy(rec.text, "hello");
    rec.textLength = 5;
    unsigned char tpdu[256];
    int n = Sms_encode(SMS_SUBMIT, &rec, tpdu, sizeof tpdu);
    ASSERT_GT(n, 0);
    EXPECT_GT(te->send(tpdu, n, nullptr), 0);
    ASSERT_EQ(phone.submissions.size(), 1u);
    EXPECT_EQ(phone.submissions[0].command, "AT+CMGS=\"" + ucs2Hex("+4917012345") + "\"");
    EXPECT_EQ(phone.submissions[0].data, ucs2Hex("hello"));
    // In the GSM set it goes as it is.
    initText({"GSM"});
    EXPECT_GT(te->send(tpdu, n, nullptr), 0);
    ASSERT_EQ(phone.submissions.size(), 2u);
    EXPECT_EQ(phone.submissions[1].command, "AT+CMGS=\"+4917012345\"");
}

// ---- a phone that keeps sending lines a listing cannot use ------------------------------

// After the first entry the phone sends a line every 500 ms for ten seconds and
// never a final result: the listing ends with HK_ERR_TIMEOUT one receive
// time-out after the last line it could use.
TEST_F(SmsAnswers, BabblingPhoneHoldsAListingNoLongerThanItsTimeOut) {
    struct Row {
        bool text;
        std::string babble;  // the line the phone repeats
    };
    const Row rows[] = {
        {false, "garbage"},
        {false, "+CMTI: \"SM\",4"},
        {false, "+CMGL: 9,1,,30"},  // headers without their PDU line
        {true, "garbage"},
        {true, "+CMGL: nonsense"},
        {true, "+CMTI: \"SM\",4"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.text ? "text " : "pdu ") + r.babble);
        if (r.text)
            initText({"GSM"});
        else
            initPdu();
        const std::string babble = r.babble;
        const bool text = r.text;
        sim.setHandler("+CMGL=", [babble, text](PhoneSim &p, const AtCommand &) {
            // Two entries (in text mode each body ends at the next header),
            // then the babble, never a final result.
            const std::string header = "+CMGL: 1,\"REC READ\",\"+4917012345\",,\"26/12/18,10:00:00+04\"";
            if (text) {
                p.queueUnsolicited(header);
                p.queueUnsolicited("hello");
                p.queueUnsolicited("+CMGL: 2" + header.substr(8));
                p.queueUnsolicited("again");
            } else {
                p.queueUnsolicited("+CMGL: 1,1,,30");
                p.queueUnsolicited(kDeliverLine);
            }
            for (int t = 500; t <= 10000; t += 500) {
                p.setReplyDelay(static_cast<uint32_t>(t));
                p.queueUnsolicited(babble);
            }
            // At last the listing's own final result, long after its end.
            p.setReplyDelay(10500);
            p.queueUnsolicited("+CMS ERROR: 500");
            p.setReplyDelay(0);
            return Reply::none();
        });
        const uint64_t start = DaxVos_now();
        Entry e = first(4);
        ASSERT_EQ(e.rc, 1);
        EXPECT_EQ(e.index, 1);
        Entry end = next();
        if (r.text && end.rc == 1) {
            // The second entry, whose body may have taken babble lines in.
            EXPECT_EQ(end.index, 2);
            end = next();
        }
        const uint64_t held = DaxVos_now() - start;
        EXPECT_EQ(end.rc, HK_ERR_TIMEOUT);
        EXPECT_GE(held, static_cast<uint64_t>(AT_TE_DEFAULT_RX_TIMEOUT));
        EXPECT_LE(held, static_cast<uint64_t>(AT_TE_DEFAULT_RX_TIMEOUT + AT_TE_CLEAR_SILENCE + 500));
        // Nothing of the listing, its late failure included, is taken for
        // the next command's answer.
        clock.advance(8000);
        sim.removeHandler("+CMGL=");
        sim.clearCommands();
        EXPECT_EQ(te->remove(1), 0);
        EXPECT_EQ(sim.commands(), (Cmds{"AT+CMGD=1"}));
    }
}

// Near miss: a slow phone whose entries come 2.5 s apart, each within the
// time-out, is listed whole.
TEST_F(SmsAnswers, SlowPhoneIsListedWhole) {
    initPdu();
    sim.setHandler("+CMGL=", [](PhoneSim &p, const AtCommand &) {
        for (int i = 1; i <= 4; ++i) {
            p.setReplyDelay(static_cast<uint32_t>(2500 * i));
            p.queueUnsolicited("+CMGL: " + std::to_string(i) + ",1,,30");
            p.queueUnsolicited(kDeliverLine);
        }
        p.setReplyDelay(12500);
        p.queueUnsolicited("OK");
        p.setReplyDelay(0);
        return Reply::none();
    });
    int last = 9;
    std::vector<Entry> got = listAll(4, &last);
    EXPECT_EQ(last, 0);
    expectRows(got, {{1, 1, kDeliverTpdu}, {2, 1, kDeliverTpdu}, {3, 1, kDeliverTpdu}, {4, 1, kDeliverTpdu}});
}

// ---- lines that are neither header nor PDU ---------------------------------------------

const char kSubmitLine[] = "0011000B916407281553F80000AA0AE8329BFD4697D9EC37";
const char kSubmitTpdu[] = "11000B916407281553F80000AA0AE8329BFD4697D9EC37";

Reply replyOf(const std::vector<std::string> &lines) {
    Reply r;
    for (const std::string &l : lines) r.line(l);
    return r.ok();
}

// PDU-mode listings in the forms phones of several makers send, with the
// lines they mix in: unsolicited results that no handler takes, indicator
// and vendor lines, the echo of an earlier command. Each entry pairs its
// header with the next hexadecimal line.
TEST_F(SmsAnswers, PduListingPairsEachHeaderWithTheNextHexadecimalLine) {
    using W = smste_test::SmsTeFixture::Row;
    struct Case {
        const char *name;
        std::vector<std::string> lines;
        std::vector<W> want;
    };
    const std::string d = kDeliverLine, sub = kSubmitLine;
    const Case cases[] = {
        {"Nokia: a new message announced inside the listing",
         {"+CMGL: 1,1,,30", d, "+CMTI: \"SM\",3", "+CMGL: 2,0,,30", d},
         {{1, 1, kDeliverTpdu}, {2, 0, kDeliverTpdu}}},
        {"Siemens: the indication between header and PDU",
         {"+CMGL: 1,1,,30", "+CMTI: \"SM\",2", d, "+CMGL: 2,3,,23", sub},
         {{1, 1, kDeliverTpdu}, {2, 3, kSubmitTpdu}}},
        {"Sony Ericsson: an empty alpha field and indicator lines",
         {"*EMRDY: 1", "+CMGL: 1,1,\"\",30", "+CIEV: 2,3", d, "+CMGL: 4,1,\"\",30", d},
         {{1, 1, kDeliverTpdu}, {4, 1, kDeliverTpdu}}},
        {"Motorola: blanks after the commas, a call coming in",
         {"+CMGL: 327, 1, , 30", "RING", d, "RING", "+CMGL: 328, 2, , 23", sub},
         {{327, 1, kDeliverTpdu}, {328, 2, kSubmitTpdu}}},
        {"a module's vendor lines and an earlier command's echo",
         {"^RSSI:12", "SMS Ready", "AT+CNMI=2,1", "+CMGL: 5,1,,30", "^BOOT:1,0", d},
         {{5, 1, kDeliverTpdu}}},
        {"a header without the prefix stays a header",
         {"RING", "6,1,,30", d},
         {{6, 1, kDeliverTpdu}}},
        // Near misses.
        {"a header whose PDU never came gives way to the next one",
         {"+CMGL: 1,1,,30", "+CMGL: 2,1,,30", d},
         {{2, 1, kDeliverTpdu}}},
        {"a PDU line cut to odd digits is no PDU: the entry waits for its own",
         {"+CMGL: 1,1,,30", "07911326040000F", d, "+CMGL: 2,3,,23", sub},
         {{1, 1, kDeliverTpdu}, {2, 3, kSubmitTpdu}}},
        {"a hexadecimal line before any header belongs to no entry",
         {d, "+CMGL: 3,1,,23", sub},
         {{3, 1, kSubmitTpdu}}},
        {"a PDU shorter than its address field is skipped, the next entry read",
         {"+CMGL: 1,1,,30", "0791", "+CMGL: 2,1,,30", d},
         {{2, 1, kDeliverTpdu}}},
        {"an unsolicited line that looks like a header without prefix is no header",
         {"+CMGL: 1,1,,30", "+CDSI: \"SR\",4", d},
         {{1, 1, kDeliverTpdu}}},
    };
    initPdu();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim.setReply("+CMGL=", replyOf(c.lines));
        sim.clearCommands();
        int last = 9;
        std::vector<Entry> got = listAll(4, &last);
        EXPECT_EQ(last, 0);
        expectRows(got, c.want);
        EXPECT_EQ(sim.commands(), (Cmds{"AT+CMGL=4"}));
        EXPECT_EQ(0u, sim.pendingBytes());
    }
}

int countCmti(void *context, const char *line) {
    std::vector<std::string> *seen = static_cast<std::vector<std::string> *>(context);
    seen->push_back(line);
    return 0;
}

// With a handler registered (as the SMS transport does) the indication
// reaches it from inside the listing, and the listing is whole.
TEST_F(SmsAnswers, IndicationInsideAListingReachesItsHandler) {
    std::vector<std::string> seen;
    ASSERT_GE(AtTe_regCeEventHandle(at, "+CMTI", &seen, countCmti), 0);
    initPdu();
    sim.setReply("+CMGL=", replyOf({"+CMGL: 1,1,,30", "+CMTI: \"SM\",7", kDeliverLine,
                                    "+CMTI: \"SM\",8", "+CMGL: 2,1,,30", kDeliverLine}));
    int last = 9;
    std::vector<Entry> got = listAll(4, &last);
    EXPECT_EQ(last, 0);
    expectRows(got, {{1, 1, kDeliverTpdu}, {2, 1, kDeliverTpdu}});
    EXPECT_EQ(seen, (std::vector<std::string>{"+CMTI: \"SM\",7", "+CMTI: \"SM\",8"}));
    AtTe_unregCeEventHandle(at, "+CMTI");
}

// +CMGR answers with lines before the header and between header and PDU,
// read by index and by the index scan.
TEST_F(SmsAnswers, ReadTakesTheHeaderAndPduPastStrayLines) {
    struct Case {
        const char *name;
        std::vector<std::string> lines;  // the answer before its OK
        int rc, status;
        const char *tpdu;
    };
    const std::string d = kDeliverLine;
    const Case cases[] = {
        {"an indication before the header", {"+CMTI: \"SM\",9", "+CMGR: 1,,30", d}, 1, 1, kDeliverTpdu},
        {"a call before the header", {"RING", "+CMGR: 0,,30", d}, 1, 0, kDeliverTpdu},
        {"an indicator between header and PDU", {"+CMGR: 1,,30", "+CIEV: 7,1", d}, 1, 1, kDeliverTpdu},
        {"vendor lines on both sides", {"^RSSI:9", "+CMGR: 3,,23", "^RSSI:10", kSubmitLine}, 1, 3,
         kSubmitTpdu},
        {"a header without the prefix", {"RING", "1,,30", d}, 1, 1, kDeliverTpdu},
        // Near misses.
        {"only stray lines: no message", {"RING", "+CMTI: \"SM\",9"}, 0, -7, nullptr},
        {"a header whose PDU never came", {"+CMGR: 1,,30", "RING"}, 0, 1, nullptr},
        {"a header that does not parse", {"RING", "+CMGR: X,1,,151", d}, HK_ERR_MALFORMED, -7,
         nullptr},
    };
    initPdu();
    for (const Case &c : cases) {
        for (int scan = 0; scan < 2; ++scan) {
            SCOPED_TRACE(std::string(c.name) + (scan ? " (index scan)" : ""));
            // The phone holds one message at index 4 of 20.
            phone.clear("SM");
            SmsMessage m;
            m.pdu = d;
            phone.put("SM", 4, m);
            const std::vector<std::string> lines = c.lines;
            sim.setHandler("+CMGR=", [lines](PhoneSim &, const AtCommand &cmd) {
                if (cmd.args != "4") return Reply().cms(321);
                return replyOf(lines);
            });
            sim.clearCommands();
            if (!scan) {
                int len = -1, status = -7;
                EXPECT_EQ(te->read(4, buf, sizeof buf, &len, &status), c.rc);
                EXPECT_EQ(status, c.status);
                if (c.tpdu) {
                    EXPECT_EQ(hexOf(buf, len), c.tpdu);
                }
                EXPECT_EQ(sim.commands(), (Cmds{"AT+CMGR=4"}));
            } else {
                SmsTe3_setUseList(te, 0);
                int last = 9;
                std::vector<Entry> got = listAll(4, &last);
                EXPECT_EQ(last, 0);
                if (c.rc == 1)
                    expectRows(got, {{4, c.status, c.tpdu}});
                else
                    EXPECT_TRUE(got.empty());
                SmsTe3_setUseList(te, 1);
            }
            EXPECT_EQ(0u, sim.pendingBytes());
            sim.removeHandler("+CMGR=");
        }
    }
}

// Text mode: a line before the header no longer costs the message.
TEST_F(SmsAnswers, TextReadTakesTheHeaderPastStrayLines) {
    initText({"GSM"});
    const char header[] = "+CMGR: \"REC READ\",\"+4917012345\",,\"26/12/18,10:00:00+04\"";
    struct Case {
        std::vector<std::string> lines;
        int rc;
    };
    const Case cases[] = {
        {{"+CMTI: \"SM\",9", header, "hello"}, 1},
        {{"RING", "SMS Ready", header, "hello"}, 1},
        {{header, "hello"}, 1},
        {{"RING"}, 0},  // near miss: no header at all
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines.front());
        sim.setReply("+CMGR=", replyOf(c.lines));
        int len = -1, status = -7;
        EXPECT_EQ(te->read(2, buf, sizeof buf, &len, &status), c.rc);
        if (c.rc == 1) {
            EXPECT_EQ(status, 1);
            SmsRecord rec = decode(hexOf(buf, len));
            EXPECT_STREQ(rec.address, "+4917012345");
            EXPECT_EQ(std::string(rec.text, static_cast<size_t>(rec.textLength)), "hello");
        }
        EXPECT_EQ(0u, sim.pendingBytes());
    }
}

// A phone that answers a read with stray lines only, every 500 ms and no
// final result: the read ends one receive time-out after it began, and the
// next command takes none of it.
TEST_F(SmsAnswers, StrayLinesHoldAReadNoLongerThanItsTimeOut) {
    for (int text = 0; text < 2; ++text) {
        SCOPED_TRACE(text ? "text" : "pdu");
        if (text)
            initText({"GSM"});
        else
            initPdu();
        sim.setHandler("+CMGR=", [](PhoneSim &p, const AtCommand &) {
            for (int t = 500; t <= 10000; t += 500) {
                p.setReplyDelay(static_cast<uint32_t>(t));
                p.queueUnsolicited("RING");
            }
            p.setReplyDelay(10500);
            p.queueUnsolicited("OK");
            p.setReplyDelay(0);
            return Reply::none();
        });
        const uint64_t start = DaxVos_now();
        int len = -1, status = -7;
        EXPECT_EQ(te->read(3, buf, sizeof buf, &len, &status), HK_ERR_TIMEOUT);
        const uint64_t held = DaxVos_now() - start;
        EXPECT_GE(held, static_cast<uint64_t>(AT_TE_DEFAULT_RX_TIMEOUT));
        EXPECT_LE(held, static_cast<uint64_t>(AT_TE_DEFAULT_RX_TIMEOUT + AT_TE_CLEAR_SILENCE + 500));
        clock.advance(8000);
        sim.removeHandler("+CMGR=");
        sim.clearCommands();
        EXPECT_EQ(te->remove(1), 0);
        EXPECT_EQ(sim.commands(), (Cmds{"AT+CMGD=1"}));
    }
}

// A read that ran out of time clears what the phone still sends of its
// answer; a handler that sends a command on an unsolicited line met during
// that clear has the terminal's whole time-out for it.
using qt_test::CommandingHandler;

TEST_F(SmsAnswers, AHandlersCommandDuringTheClearAfterATimeOutHasTheWholeTimeOut) {
    initPdu();
    CommandingHandler h;
    h.at = at;
    ASSERT_GE(AtTe_regCeEventHandle(at, "+CIEV", &h, &CommandingHandler::handler), 0);
    sim.setHandler("+CMGR=", [](PhoneSim &p, const AtCommand &) {
        p.setReplyDelay(AT_TE_DEFAULT_RX_TIMEOUT + 50);
        p.queueUnsolicited("+CIEV: 2,3");
        p.setReplyDelay(0);
        return Reply::none();
    });
    sim.setHandler("+CIND?", [](PhoneSim &p, const AtCommand &) {
        p.setReplyDelay(1500);
        p.queueUnsolicited("OK");
        p.setReplyDelay(0);
        return Reply::none();
    });
    int len = -1, status = -7;
    EXPECT_EQ(te->read(3, buf, sizeof buf, &len, &status), HK_ERR_TIMEOUT);
    EXPECT_EQ(h.result, 0);
    EXPECT_EQ(h.waited, 1500u);
    EXPECT_EQ(AtTe_getRxTimeout(at), AT_TE_DEFAULT_RX_TIMEOUT);
    sim.removeHandler("+CMGR=");
    sim.removeHandler("+CIND?");
    AtTe_unregCeEventHandle(at, "+CIEV");
}

// ---- string arguments in the character set in force -----------------------------------

TEST_F(SmsAnswers, TextListingSendsItsStatusInTheCharacterSet) {
    struct Case {
        std::vector<std::string> charsets;
        int filter;
        std::string command;
    };
    const Case cases[] = {
        {{"GSM", "UCS2"}, 4, "AT+CMGL=\"" + ucs2Hex("ALL") + "\""},
        {{"GSM", "UCS2"}, 0, "AT+CMGL=\"" + ucs2Hex("REC UNREAD") + "\""},
        {{"GSM", "UCS2"}, 3, "AT+CMGL=\"" + ucs2Hex("STO SENT") + "\""},
        {{"GSM"}, 4, "AT+CMGL=\"ALL\""},
        {{"GSM", "IRA"}, 1, "AT+CMGL=\"REC READ\""},
        {{"GSM", "UTF-8"}, 4, "AT+CMGL=\"ALL\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        initText(c.charsets);
        phone.clear("SM");
        SmsMessage m;
        m.stat = c.filter == 4 ? 1 : c.filter;
        m.textFields = "\"+4917012345\",,\"26/12/18,10:00:00+04\"";
        m.body = sim.state().charset == "UCS2" ? ucs2Hex("hello") : "hello";
        phone.put("SM", 3, m);
        int last = 9;
        std::vector<Entry> got = listAll(c.filter, &last);
        EXPECT_EQ(last, 0);
        // The phone understood the listing: no index scan followed it.
        EXPECT_EQ(sim.commands(), (Cmds{c.command}));
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].index, 3);
        SmsRecord rec = decode(got[0].tpdu);
        EXPECT_EQ(std::string(rec.text, static_cast<size_t>(rec.textLength)), "hello");
    }
    // PDU mode lists by number whatever set the phone offers.
    sim.state().charsets = {"GSM", "UCS2"};
    phone.acceptPduMode = true;
    initPdu();
    first(4);
    EXPECT_EQ(sim.commands(), (Cmds{"AT+CMGL=4"}));
}

TEST_F(SmsAnswers, ServiceCentreNumberIsSetInTheCharacterSet) {
    struct Case {
        bool text;
        std::vector<std::string> charsets;
        std::string number, command;
    };
    const Case cases[] = {
        {true, {"GSM", "UCS2"}, "+4917", "AT+CSCA=\"" + ucs2Hex("+4917") + "\",145"},
        {true, {"GSM", "UCS2"}, "0171", "AT+CSCA=\"" + ucs2Hex("0171") + "\",129"},
        {true, {"GSM"}, "+4917", "AT+CSCA=\"+4917\",145"},
        {true, {"GSM", "UTF8"}, "+4917", "AT+CSCA=\"+4917\",145"},
        {false, {"GSM", "UCS2"}, "+4917", "AT+CSCA=\"+4917\",145"},  // PDU mode: GSM
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        if (c.text) {
            initText(c.charsets);
        } else {
            phone.acceptPduMode = true;
            sim.state().charsets = c.charsets;
            initPdu();
        }
        EXPECT_EQ(te->setSca(c.number.c_str()), 0);
        EXPECT_EQ(sim.commands(), (Cmds{c.command}));
        EXPECT_EQ(phone.sca, c.number);
        // And it reads back as it was set.
        char back[40] = "";
        EXPECT_EQ(te->getSca(back, sizeof back), 0);
        EXPECT_STREQ(back, c.number.c_str());
    }
    // The longest number still fits its command in the UCS2 set.
    initText({"GSM", "UCS2"});
    const std::string longest = "+" + std::string(31, '9');
    EXPECT_EQ(te->setSca(longest.c_str()), 0);
    EXPECT_EQ(phone.sca, longest);
}

}  // namespace
