// Answers of real phones that stray from the common forms, played through
// the phone simulator's SMS model: service-centre numbers in UCS2 or
// without quotes, +CMGR headers with an empty status, PDU lines with a
// stray quote or blanks, storages counted from 0, and text-mode headers
// with time zones, without the alpha field or with four-digit years, and
// bodies of several lines. Each table has its near misses; reading,
// listing, the index scan and deleting are checked on the same messages.
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "sms.h"
#include "sms_te_fixture.h"

namespace {

using qt_sim::Reply;
using qt_sim::SmsMessage;
using smste_test::Cmds;
using smste_test::decode;
using smste_test::hexOf;
using smste_test::kDeliverLine;
using smste_test::kSubmitLine;

// The TPDUs of the two real PDU lines.
const char kDeliverTpdu[] = "040B911346610089F60000208062917314080CC8F71D14969741F977FD07";
const char kSubmitTpdu[] = "11000B916407281553F80000AA0AE8329BFD4697D9EC37";

using SmsForms = smste_test::SmsTeFixture;

// ---- the service centre -------------------------------------------------------

TEST_F(SmsForms, ServiceCentreAsTheModelAnswersIt) {
    struct Row {
        bool text;        // text mode in the UCS2 set, else PDU mode (GSM)
        bool quoted;
        const char *sca;  // as stored on the phone
    };
    const Row rows[] = {
        {true, true, "+447785016005"},  {true, false, "+447785016005"},
        {true, true, ""},               {true, false, "0171076"},
        {false, true, "+447785016005"}, {false, false, "+447785016005"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.sca) + (r.text ? " text" : " pdu") + (r.quoted ? " quoted" : " bare"));
        phone.sca = r.sca;
        phone.scaQuoted = r.quoted;
        if (r.text) {
            initText({"GSM", "UCS2"});
            ASSERT_EQ(te->charset(), 1);
            ASSERT_EQ(sim.state().charset, "UCS2");
        } else {
            phone.acceptPduMode = true;
            initPdu();
        }
        char sca[64];
        std::memset(sca, '#', sizeof sca);
        if (!*r.sca && !r.quoted) continue;  // a bare empty number is no answer
        EXPECT_EQ(te->getSca(sca, sizeof sca), 0);
        EXPECT_STREQ(sca, r.sca);
        EXPECT_EQ(sim.commands(), (Cmds{"AT+CSCA?"}));
    }
}

TEST_F(SmsForms, ServiceCentreAnswerLinesAndNearMisses) {
    struct Row {
        bool ucs2;           // text mode in the UCS2 set, else PDU mode
        const char *answer;
        int rc;
        const char *sca;
    };
    const Row rows[] = {
        {true, "+CSCA: \"002B0034003400370037003800350030003100360030003000350022\",145", 0,
         "002B0034003400370037003800350030003100360030003000350022"},  // a quote inside: no dial string
        {true, "+CSCA: \"002B00340034\",145", 0, "+44"},
        {true, "+CSCA: 002B003900310037,145", 0, "+917"},
        {true, "+CSCA: \"002b00340034\"", 0, "+44"},
        // a phone that answers plainly even in the UCS2 set
        {true, "+CSCA: \"+447785016005\",145", 0, "+447785016005"},
        {true, "+CSCA: +447785016005,145", 0, "+447785016005"},
        // near misses: hexadecimal text that is no number stays as it came
        {true, "+CSCA: \"004100420043\",145", 0, "004100420043"},
        {true, "+CSCA: \"002B0034003\",145", 0, "002B0034003"},
        {true, "+CSCA: ,145", HK_ERR_MALFORMED, nullptr},
        {true, "+CSCA: ", HK_ERR_MALFORMED, nullptr},
        // outside the UCS2 set nothing is decoded
        {false, "+CSCA: \"002B00340034\",145", 0, "002B00340034"},
        {false, "+CSCA: 002B00340034,145", 0, "002B00340034"},
        {false, "+CSCA: 4917,129", 0, "4917"},
        {false, "+CSCA: (+4917),145", HK_ERR_MALFORMED, nullptr},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.answer);
        if (r.ucs2) {
            initText({"GSM", "UCS2"});
        } else {
            phone.acceptPduMode = true;
            initPdu();
        }
        sim.setReply("+CSCA?", Reply().line(r.answer).ok());
        char sca[64] = "untouched";
        EXPECT_EQ(te->getSca(sca, sizeof sca), r.rc);
        EXPECT_STREQ(sca, r.sca ? r.sca : "untouched");
        sim.removeHandler("+CSCA?");
    }
}

// ---- PDU mode: odd headers and PDU lines in the middle of a storage --------------

struct PduForm {
    const char *what;
    std::string header;  // the +CMGR header of the odd message ("" = the common one)
    std::string pdu;     // its PDU line
    bool readable;       // the message is read
    int status;          // its status when read
    int readRc;          // read of its index alone
};

std::ostream &operator<<(std::ostream &os, const PduForm &f) { return os << f.what; }

class PduForms : public SmsForms, public ::testing::WithParamInterface<PduForm> {
protected:
    void SetUp() override {
        SmsForms::SetUp();
        initPdu();
        const PduForm &f = GetParam();
        SmsMessage odd;
        odd.stat = 1;
        odd.pdu = f.pdu;
        odd.readHeader = f.header;
        SmsMessage plain;
        plain.stat = 1;
        plain.pdu = kDeliverLine;
        phone.put("SM", 2, plain);
        phone.put("SM", 3, odd);
        plain.stat = 3;
        plain.pdu = kSubmitLine;
        phone.put("SM", 5, plain);
    }
};

TEST_P(PduForms, OneOddMessageDoesNotEndTheIndexScan) {
    const PduForm &f = GetParam();
    SmsTe3_setUseList(te, 0);
    int last = 9;
    std::vector<Entry> got = listAll(4, &last);
    EXPECT_EQ(last, 0);
    std::vector<int> indexes;
    for (const Entry &e : got) indexes.push_back(e.index);
    EXPECT_EQ(indexes, f.readable ? (std::vector<int>{2, 3, 5}) : (std::vector<int>{2, 5}));
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got.front().tpdu, kDeliverTpdu);
    EXPECT_EQ(got.back().tpdu, kSubmitTpdu);
    EXPECT_EQ(got.back().status, 3);
    if (f.readable) {
        EXPECT_EQ(got[1].tpdu, kDeliverTpdu);
        EXPECT_EQ(got[1].status, f.status);
    }
}

TEST_P(PduForms, ReadingAndDeletingTheOddMessage) {
    const PduForm &f = GetParam();
    int len = -1, status = -7;
    EXPECT_EQ(te->read(3, buf, sizeof buf, &len, &status), f.readRc);
    if (f.readRc == 1) {
        EXPECT_EQ(hexOf(buf, len), kDeliverTpdu);
        EXPECT_EQ(status, f.status);
    }
    EXPECT_EQ(te->remove(3), 0);
    EXPECT_EQ(sim.commands(), (Cmds{"AT+CMGR=3", "AT+CMGD=3"}));
    EXPECT_FALSE(phone.has("SM", 3));
    EXPECT_TRUE(phone.has("SM", 2));
}

const std::string kLine = kDeliverLine;

INSTANTIATE_TEST_SUITE_P(
    RealPhones, PduForms,
    ::testing::Values(
        PduForm{"common", "", kLine, true, 1, 1},
        PduForm{"empty status", "+CMGR: ,,30", kLine, true, 4, 1},
        PduForm{"empty status and a wrong length", "+CMGR: ,,92", kLine, true, 4, 1},
        PduForm{"empty alpha", "+CMGR: 0,\"\",30", kLine, true, 0, 1},
        PduForm{"stray quote after the PDU", "", kLine + "\"", true, 1, 1},
        PduForm{"blanks after the PDU", "", kLine + "  \t", true, 1, 1},
        PduForm{"quote and blank after the PDU", "", kLine + "\" ", true, 1, 1},
        // near misses
        PduForm{"status that is no number", "+CMGR: X,,30", kLine, false, 0, HK_ERR_MALFORMED},
        PduForm{"quoted status", "+CMGR: \"1\",,30", kLine, false, 0, HK_ERR_MALFORMED},
        PduForm{"quote before the PDU", "", "\"" + kLine, false, 0, 0},
        PduForm{"a digit cut off", "", kLine.substr(0, kLine.size() - 1) + "\"", false, 0, 0},
        PduForm{"no digits", "", "\"  ", false, 0, 0}));

// ---- storages counted from 0 ---------------------------------------------------

TEST_F(SmsForms, IndexScanFindsTheMessageAtIndexZero) {
    for (int text = 0; text < 2; ++text) {
        SCOPED_TRACE(text ? "text mode" : "PDU mode");
        phone.clear("SM");
        phone.firstIndex = 0;
        phone.setCapacity("SM", 10);  // indexes 0 to 9
        SmsMessage m;
        m.stat = 1;
        m.pdu = kDeliverLine;
        m.textFields = "\"+4917012345\",,\"12/03/14,10:20:30+08\"";
        m.body = "zero";
        phone.put("SM", 0, m);
        m.body = "four";
        phone.put("SM", 4, m);
        m.body = "nine";
        phone.put("SM", 9, m);
        if (text)
            initText({"GSM"});
        else
            initPdu();
        SmsTe3_setUseList(te, 0);
        int last = 9;
        std::vector<Entry> got = listAll(4, &last);
        EXPECT_EQ(last, 0);
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(got[0].index, 4);
        EXPECT_EQ(got[1].index, 9);
        EXPECT_EQ(got[2].index, 0);
        if (text) {
            EXPECT_STREQ(decode(got[2].tpdu).text, "zero");
        }
        Cmds want{"AT+CPMS?"};
        for (int i = 1; i <= 10; ++i) want.push_back("AT+CMGR=" + std::to_string(i));
        want.push_back("AT+CMGR=0");
        EXPECT_EQ(sim.commands(), want);
        // Deleting it sends its index.
        sim.clearCommands();
        EXPECT_EQ(te->remove(0), 0);
        EXPECT_EQ(sim.commands(), (Cmds{"AT+CMGD=0"}));
        EXPECT_FALSE(phone.has("SM", 0));
    }
}

TEST_F(SmsForms, IndexZeroIsNotAskedForWhenEveryMessageWasFound) {
    initPdu();
    SmsTe3_setUseList(te, 0);
    SmsMessage m;
    m.stat = 1;
    m.pdu = kDeliverLine;
    phone.put("SM", 1, m);
    phone.put("SM", 3, m);
    int last = 9;
    EXPECT_EQ(listAll(4, &last).size(), 2u);
    EXPECT_EQ(sim.commands(), (Cmds{"AT+CPMS?", "AT+CMGR=1", "AT+CMGR=2", "AT+CMGR=3"}));
    // A phone counting from 1 refuses index 0: the scan just ends.
    phone.put("SM", 25, m);  // beyond the capacity of 20: never found
    sim.clearCommands();
    EXPECT_EQ(listAll(4, &last).size(), 2u);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(sim.commands().back(), "AT+CMGR=0");
    EXPECT_EQ(sim.commands().size(), 22u);  // +CPMS?, indexes 1 to 20, and 0
}

// ---- text mode: time stamps, headers without alpha, bodies of several lines -------

struct TextForm {
    std::string fields;  // the header fields after the status
    std::string body;    // the body as the phone sends it (CR LF between lines)
    std::string text;    // the message text read
    int year, month, day, hour, minute, second, zone;
};

std::ostream &operator<<(std::ostream &os, const TextForm &f) { return os << f.fields; }

class TextForms : public SmsForms, public ::testing::WithParamInterface<TextForm> {
protected:
    void SetUp() override {
        SmsForms::SetUp();
        initText({"GSM"});
        const TextForm &f = GetParam();
        SmsMessage m;
        m.stat = 1;
        m.textFields = "\"+4911\",,\"26/12/18,10:00:00+04\"";
        m.body = "before";
        phone.put("SM", 1, m);
        m.textFields = f.fields;
        m.body = f.body;
        phone.put("SM", 2, m);
        m.stat = 3;
        m.textFields = "\"+4933\",";
        m.body = "after";
        phone.put("SM", 3, m);
    }
    void expectOdd(const std::string &tpdu) {
        const TextForm &f = GetParam();
        SmsRecord rec = decode(tpdu);
        EXPECT_EQ(std::string(rec.text, rec.textLength), f.text);
        EXPECT_EQ(rec.scTime.year, f.year);
        EXPECT_EQ(rec.scTime.month, f.month);
        EXPECT_EQ(rec.scTime.day, f.day);
        EXPECT_EQ(rec.scTime.hour, f.hour);
        EXPECT_EQ(rec.scTime.minute, f.minute);
        EXPECT_EQ(rec.scTime.second, f.second);
        EXPECT_EQ(rec.scTime.timeZone, f.zone);
    }
    void expectWhole(const std::vector<Entry> &got) {
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(got[0].index, 1);
        EXPECT_EQ(got[1].index, 2);
        EXPECT_EQ(got[2].index, 3);
        EXPECT_STREQ(decode(got[0].tpdu).text, "before");
        expectOdd(got[1].tpdu);
        EXPECT_STREQ(decode(got[2].tpdu).text, "after");
        EXPECT_EQ(got[2].status, 3);
    }
};

TEST_P(TextForms, ReadThenDelete) {
    int len = -1, status = -7;
    ASSERT_EQ(te->read(2, buf, sizeof buf, &len, &status), 1);
    EXPECT_EQ(status, 1);
    expectOdd(hexOf(buf, len));
    EXPECT_EQ(0u, sim.pendingBytes());
    EXPECT_EQ(te->remove(2), 0);
    EXPECT_EQ(sim.commands(), (Cmds{"AT+CMGR=2", "AT+CMGD=2"}));
    EXPECT_FALSE(phone.has("SM", 2));
}

TEST_P(TextForms, ListingKeepsTheNeighbours) {
    int last = 9;
    std::vector<Entry> got = listAll(4, &last);
    EXPECT_EQ(last, 0);
    expectWhole(got);
    EXPECT_EQ(sim.commands(), (Cmds{"AT+CMGL=\"ALL\""}));
}

TEST_P(TextForms, IndexScanKeepsTheNeighbours) {
    SmsTe3_setUseList(te, 0);
    int last = 9;
    std::vector<Entry> got = listAll(4, &last);
    EXPECT_EQ(last, 0);
    expectWhole(got);
    EXPECT_EQ(sim.commands(), (Cmds{"AT+CPMS?", "AT+CMGR=1", "AT+CMGR=2", "AT+CMGR=3"}));
}

INSTANTIATE_TEST_SUITE_P(
    RealPhones, TextForms,
    ::testing::Values(
        TextForm{"\"+4917012345\",,\"26/12/18,10:00:00+04\"", "hello", "hello", 2026, 12, 18, 10, 0, 0, 4},
        TextForm{"\"+8613912345678\",,\"12/03/14,10:20:30+08\"", "ni hao", "ni hao", 2012, 3, 14, 10, 20, 30, 8},
        TextForm{"\"+15551234\",\"Bob\",\"12/03/14,10:20:30-20\"", "hi", "hi", 2012, 3, 14, 10, 20, 30, -20},
        // no alpha field; a four-digit year with one-digit fields
        TextForm{"\"+4917012345\",\"2011/4/9,08:15:30\"", "short", "short", 2011, 4, 9, 8, 15, 30, 0},
        TextForm{"\"+4917012345\",\"12/03/14,10:20:30+08\"", "x", "x", 2012, 3, 14, 10, 20, 30, 8},
        TextForm{"\"+4917012345\",,\"2011/04/09,08:15:30+04\"", "y", "y", 2011, 4, 9, 8, 15, 30, 4},
        // a body of several lines
        TextForm{"\"+4917012345\",,\"26/12/18,10:00:00+04\"", "Line one\r\nLine two\r\nLine three",
                 "Line one\nLine two\nLine three", 2026, 12, 18, 10, 0, 0, 4},
        TextForm{"\"+4917012345\",\"2011/4/9,08:15:30\"", "Dear Sir,\r\nsee you at 10:00.", "Dear Sir,\nsee you at 10:00.",
                 2011, 4, 9, 8, 15, 30, 0},
        // near misses: a time stamp cut short, an alpha field that is no
        // time: no time (the zero record, whose year the PDU's two digits
        // bring back as 2000)
        TextForm{"\"+4917012345\",,\"12/03/14,10:20\"", "cut", "cut", 2000, 0, 0, 0, 0, 0, 0},
        TextForm{"\"+4917012345\",\"Alice\"", "no time", "no time", 2000, 0, 0, 0, 0, 0, 0},
        TextForm{"\"+4917012345\",,\"12/3/14,10:20:30\"", "short year form", "short year form", 2000, 0, 0, 0,
                 0, 0, 0}));

TEST_F(SmsForms, TextListingOfSeveralLongBodiesEndsWithTheFinalResult) {
    initText({"GSM"});
    SmsMessage m;
    m.stat = 0;
    m.textFields = "\"+4911\",,\"26/12/18,10:00:00+04\"";
    m.body = "a1\r\na2";
    phone.put("SM", 1, m);
    m.body = "b1\r\nb2\r\nb3";
    phone.put("SM", 2, m);
    int last = 9;
    std::vector<Entry> got = listAll(4, &last);
    EXPECT_EQ(last, 0);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_STREQ(decode(got[0].tpdu).text, "a1\na2");
    EXPECT_STREQ(decode(got[1].tpdu).text, "b1\nb2\nb3");
    EXPECT_EQ(got[1].status, 0);
    EXPECT_EQ(0u, sim.pendingBytes());
    // A listing that ends with a failure after the last body.
    phone.cmglFailAfter = 2;
    got = listAll(4, &last);
    EXPECT_EQ(got.size(), 2u);
    EXPECT_EQ(last, HK_ERR_REFUSED);
}

}  // namespace
