// The SMS AT terminal's answer parsers and conversions: tables of answers
// as real phones write them beside near-miss malformed rows. Pure: no AT
// terminal is needed.
#include <gtest/gtest.h>

#include "hubkit/cs_util.h"
#include "hubkit/ira_util.h"

#include <cstring>
#include <string>
#include <vector>

#include "sms.h"
#include "../te_probe.h"

namespace {

// A DELIVER from +31641600986, "How are you?", behind a service-centre
// address of 8 octets.
const char kDeliverLine[] = "07911326040000F0040B911346610089F60000208062917314080CC8F71D14969741F977FD07";
// A SUBMIT to +46708251358, "hellohello", behind the empty address "00".
const char kSubmitLine[] = "0011000B916407281553F80000AA0AE8329BFD4697D9EC37";

// Each test gets a fresh fixture, so neither the terminal object nor the buffer carries anything
// over from an earlier test.
class SmsTeParse : public ::testing::Test {
protected:
    // Built on a null AT terminal, so the tests here have to keep to methods that work on their
    // arguments alone; one that sends a command belongs with the simulator fixture.
    SmsTe3 te{nullptr};
    // Receives the converted TPDU. Only the count a conversion returns is meaningful, so the tests
    // hand that count to Sms_decode, never the size of the buffer.
    unsigned char buf[512] = {};
};

// ---- PDU-mode headers ---------------------------------------------------

struct ListHeaderRow {
    const char *line;
    // A malformed row expects index -1 and status 4, which means parseListHeader writes both
    // outputs even when it fails.
    int rc, index, status;
};

// The index is mandatory and must be a bare unsigned number, while the status may be anything once
// its comma is there. "+CMGL: 5,7,,22" therefore succeeds with index 5 and status 4, since 7 lies
// outside 0 to 3, but "+CMGL: 1" fails because no second field exists.
TEST_F(SmsTeParse, ListHeadersOfRealPhonesAndNearMisses) {
    const ListHeaderRow rows[] = {
        {"+CMGL: 1,0,,23", 0, 1, 0},
        {"+CMGL: 12,1,\"\",39", 0, 12, 1},
        {"+CMGL: 3,2,,24", 0, 3, 2},
        {"+CMGL:1,1,,22", 0, 1, 1},     // no blank after the colon
        {"+cmgl: 7,3,,20", 0, 7, 3},    // lower case
        {"4,3,,20", 0, 4, 3},           // phones that leave out the prefix
        {"+CMGL: 250,1", 0, 250, 1},    // no length
        {"+CMGL: ,1,,22", HK_ERR_MALFORMED, -1, 4},  // no index
        {"+CMGL: 1", HK_ERR_MALFORMED, -1, 4},       // no status
        // The index is the first field whatever the status holds: an
        // empty status, or one that is no code of 0 to 3, is not determined.
        {"+CMGL: 2,,,92", 0, 2, 4},
        {"+CMGL: 1,", 0, 1, 4},
        {"+CMGL: 5,7,,22", 0, 5, 4},
        {"+CMGL: 6, 2 ,,22", 0, 6, 2},
        {"+CMGL: 1,\"REC READ\",,22", 0, 1, 4},  // a text-mode header
        {"+CMGL: x,1,,22", HK_ERR_MALFORMED, -1, 4},
        {"+CMGL: 1;1,,22", HK_ERR_MALFORMED, -1, 4},
        {"+CMGL: \"3\",1,,22", HK_ERR_MALFORMED, -1, 4},  // a quoted index
        {"+CMGL: -3,1,,22", HK_ERR_MALFORMED, -1, 4},
        {"+CMGL:", HK_ERR_MALFORMED, -1, 4},
        {"", HK_ERR_MALFORMED, -1, 4},
    };
    for (const ListHeaderRow &r : rows) {
        // 99 is expected by no row, so an output the parser forgets to write shows up as a
        // mismatch.
        int index = 99, status = 99;
        EXPECT_EQ(te.parseListHeader(r.line, static_cast<int>(std::strlen(r.line)), &index, &status), r.rc) << r.line;
        EXPECT_EQ(index, r.index) << r.line;
        EXPECT_EQ(status, r.status) << r.line;
    }
}

// A +CMGR header normally opens with the status, but some phones put the index first, and the
// parser tells them apart by the shape of the fields. "1,30" is status 1 and a length; "4,1,,151"
// has one field too many for that layout, so 4 is the index and 1 the status; "2,9,,30" has the
// same shape, and its 9 is no status, which gives 4.
TEST_F(SmsTeParse, ReadHeadersOfRealPhonesAndNearMisses) {
    struct Row {
        const char *line;
        int rc, status;
    };
    const Row rows[] = {
        {"+CMGR: 1,,23", 0, 1},
        {"+CMGR: 0,\"\",39", 0, 0},
        {"+CMGR: 3,\"Alice\",24", 0, 3},
        {"+CMGR:2,,20", 0, 2},
        {"1,,23", 0, 1},
        {"+CMGR: 0,,0", 0, 0},  // the empty-slot answer of some phones
        // an empty status: read, its status not determined
        {"+CMGR: ,,23", 0, 4},
        {"+CMGR: ,,92", 0, 4},
        {"+CMGR: ,\"\",0", 0, 4},
        // headers whose fields do not fit the layout, read by their form:
        // a leading index puts the status second; a length alone leaves it
        // not determined, as does a status outside 0 to 3
        {"+CMGR: 4,1,,151", 0, 1},
        {"+CMGR: 12,3,\"\",40", 0, 3},
        {"+CMGR: 2,9,,30", 0, 4},
        {"+CMGR: 24", 0, 4},
        {"+CMGR: 7,,30", 0, 4},
        {"+CMGR: 1,30", 0, 1},
        {"+CMGR: 24x", HK_ERR_MALFORMED, 77},
        {"+CMGR: X,1,,151", HK_ERR_MALFORMED, 77},
        {"+CMGR: \"24\"", HK_ERR_MALFORMED, 77},
        {"+CMGR: X,,23", HK_ERR_MALFORMED, 77},
        {"+CMGR: \"1\",,23", HK_ERR_MALFORMED, 77},
        {"+CMGR: \"REC READ\",\"+4917\",,", HK_ERR_MALFORMED, 77},
        {"+CMGR: ", HK_ERR_MALFORMED, 77},
        {"", HK_ERR_MALFORMED, 77},
    };
    for (const Row &r : rows) {
        // Failing rows expect this 77 back: parseReadHeader leaves the status alone when it fails,
        // unlike parseListHeader, which resets its outputs. Callers must not read the status after
        // an error.
        int status = 77;
        EXPECT_EQ(te.parseReadHeader(r.line, static_cast<int>(std::strlen(r.line)), &status), r.rc) << r.line;
        EXPECT_EQ(status, r.status) << r.line;
    }
}

// ---- text-mode headers ----------------------------------------------------

struct TextHeaderRow {
    const char *line;
    // 1 for a +CMGR header, which starts with the status; 0 for a +CMGL header, which has the
    // index in front of it.
    int readForm;
    // In the read form no index is sent, so those rows expect -5, the value the test puts there
    // beforehand: the parser must not touch it.
    int rc, type, status, index;
    const char *address;
    int year, month, day, hour, minute, second;
    // A sign is kept, so "-20" is five hours west and "+22" five and a half hours east. A missing
    // zone, or one such as "+0800", gives 0 without spoiling the rest of the stamp.
    int zone;  // quarter hours
};

// The status text decides the type: the REC names give a DELIVER, the STO names and the unknown
// "DRAFT" a SUBMIT. A time stamp is taken whole or not at all. After a two-digit year the other
// fields need two digits, so "12/3/14,10:20:30" yields zeros, whereas after a four-digit year
// "2011/4/9,8:5:3" is accepted.
TEST_F(SmsTeParse, TextHeadersOfRealPhones) {
    const TextHeaderRow rows[] = {
        {"+CMGL: 1,\"REC UNREAD\",\"+31628870634\",,\"11/01/09,10:26:26+04\"", 0, 0, SMS_DELIVER, 0, 1,
         "+31628870634", 2011, 1, 9, 10, 26, 26, 4},
        {"+CMGL: 2,\"REC READ\",\"+85291234567\",,\"07/02/18,00:05:10+32\"", 0, 0, SMS_DELIVER, 1, 2,
         "+85291234567", 2007, 2, 18, 0, 5, 10, 32},
        {"+CMGL: 6,\"REC UNREAD\",\"+4917012345\",\"Alice\",\"26/12/18,18:50:00+04\",145,4", 0, 0,
         SMS_DELIVER, 0, 6, "+4917012345", 2026, 12, 18, 18, 50, 0, 4},
        {"+CMGL: 3,\"STO UNSENT\",\"+85291234567\",,", 0, 0, SMS_SUBMIT, 2, 3, "+85291234567", 0, 0, 0, 0, 0, 0, 0},
        {"+CMGL: 4,\"STO SENT\",\"0170111222\"", 0, 0, SMS_SUBMIT, 3, 4, "0170111222", 0, 0, 0, 0, 0, 0, 0},
        {"+CMGL: 7,\"rec read\",\"123\",,\"26/01/02,03:04:05+00\"", 0, 0, SMS_DELIVER, 1, 7, "123", 2026, 1, 2, 3,
         4, 5, 0},
        {"+CMGL: 8,\"DRAFT\",\"123\",,", 0, 0, SMS_SUBMIT, 4, 8, "123", 0, 0, 0, 0, 0, 0, 0},
        {"+CMGL: 9,\"REC READ\",\"Vodafone\",,\"26/12/18\"", 0, 0, SMS_DELIVER, 1, 9, "Vodafone", 0, 0, 0, 0, 0,
         0, 0},  // a date without its time stays zero
        {"+CMGR: \"REC READ\",\"+31628870634\",,\"11/01/09,10:26:26+04\"", 1, 0, SMS_DELIVER, 1, -5,
         "+31628870634", 2011, 1, 9, 10, 26, 26, 4},
        {"+CMGR: \"STO UNSENT\",\"+31628870634\",,", 1, 0, SMS_SUBMIT, 2, -5, "+31628870634", 0, 0, 0, 0, 0, 0, 0},
        {"\"REC UNREAD\",\"+4917\",,\"26/12/18,18:50:00+04\"", 1, 0, SMS_DELIVER, 0, -5, "+4917", 2026, 12, 18, 18,
         50, 0, 4},
        // time zones west of Greenwich, and half hours
        {"+CMGL: 10,\"REC READ\",\"+15551234\",,\"12/03/14,10:20:30-20\"", 0, 0, SMS_DELIVER, 1, 10,
         "+15551234", 2012, 3, 14, 10, 20, 30, -20},
        {"+CMGR: \"REC READ\",\"+919812345678\",,\"12/03/14,10:20:30+22\"", 1, 0, SMS_DELIVER, 1, -5,
         "+919812345678", 2012, 3, 14, 10, 20, 30, 22},
        {"+CMGR: \"REC READ\",\"+8613\",,\"12/03/14,10:20:30+08\"", 1, 0, SMS_DELIVER, 1, -5, "+8613", 2012,
         3, 14, 10, 20, 30, 8},
        // no zone, and a zone that is no quarter-hour count
        {"+CMGR: \"REC READ\",\"+8613\",,\"12/03/14,10:20:30\"", 1, 0, SMS_DELIVER, 1, -5, "+8613", 2012, 3,
         14, 10, 20, 30, 0},
        {"+CMGR: \"REC READ\",\"+8613\",,\"12/03/14,10:20:30+0800\"", 1, 0, SMS_DELIVER, 1, -5, "+8613",
         2012, 3, 14, 10, 20, 30, 0},
        // without the alpha field, the time stamp stands third
        {"+CMGR: \"REC READ\",\"+4917012345\",\"2011/4/9,08:15:30\"", 1, 0, SMS_DELIVER, 1, -5,
         "+4917012345", 2011, 4, 9, 8, 15, 30, 0},
        {"+CMGR: \"REC UNREAD\",\"+4917012345\",\"12/03/14,10:20:30+08\"", 1, 0, SMS_DELIVER, 0, -5,
         "+4917012345", 2012, 3, 14, 10, 20, 30, 8},
        {"+CMGL: 11,\"REC READ\",\"+4917012345\",\"12/03/14,10:20:30+08\"", 0, 0, SMS_DELIVER, 1, 11,
         "+4917012345", 2012, 3, 14, 10, 20, 30, 8},
        // a four-digit year, with two-digit fields and with a zone
        {"+CMGR: \"REC READ\",\"+4917\",,\"2011/04/09,08:15:30+04\"", 1, 0, SMS_DELIVER, 1, -5, "+4917",
         2011, 4, 9, 8, 15, 30, 4},
        {"+CMGR: \"REC READ\",\"+4917\",,\"2011/4/9,8:5:3\"", 1, 0, SMS_DELIVER, 1, -5, "+4917", 2011, 4, 9,
         8, 5, 3, 0},
        // near misses: an alpha field that is no time, stamps cut or garbled
        {"+CMGR: \"REC READ\",\"+4917\",\"Alice\"", 1, 0, SMS_DELIVER, 1, -5, "+4917", 0, 0, 0, 0, 0, 0, 0},
        {"+CMGR: \"REC READ\",\"+4917\",\"Alice\",", 1, 0, SMS_DELIVER, 1, -5, "+4917", 0, 0, 0, 0, 0, 0, 0},
        {"+CMGR: \"REC READ\",\"+4917\",,\"12/3/14,10:20:30\"", 1, 0, SMS_DELIVER, 1, -5, "+4917", 0, 0, 0,
         0, 0, 0, 0},
        {"+CMGR: \"REC READ\",\"+4917\",,\"201/04/09,08:15:30\"", 1, 0, SMS_DELIVER, 1, -5, "+4917", 0, 0, 0,
         0, 0, 0, 0},
        {"+CMGR: \"REC READ\",\"+4917\",,\"2011/04/09,08:15\"", 1, 0, SMS_DELIVER, 1, -5, "+4917", 0, 0, 0, 0,
         0, 0, 0},
        {"+CMGR: \"REC READ\",\"+4917\",,\"2011/04/09,08:15:300\"", 1, 0, SMS_DELIVER, 1, -5, "+4917", 0, 0,
         0, 0, 0, 0, 0},
        {"+CMGR: \"REC READ\",\"+4917\",,\"2011//04/09,08:15:30\"", 1, 0, SMS_DELIVER, 1, -5, "+4917", 0, 0,
         0, 0, 0, 0, 0},
    };
    for (const TextHeaderRow &r : rows) {
        SmsRecord rec;
        // The record starts as garbage on purpose. The zeros expected for a missing time stamp,
        // and the text length of 0, can then only come from the parser clearing the record itself.
        std::memset(&rec, 0x5A, sizeof rec);
        int type = 99, status = 99, index = -5;
        EXPECT_EQ(te.parseTextHeader(r.line, static_cast<int>(std::strlen(r.line)), r.readForm, &type, &rec,
                                     &status, &index),
                  r.rc)
            << r.line;
        EXPECT_EQ(type, r.type) << r.line;
        EXPECT_EQ(status, r.status) << r.line;
        EXPECT_EQ(index, r.index) << r.line;
        EXPECT_STREQ(rec.address, r.address) << r.line;
        EXPECT_EQ(rec.textLength, 0) << r.line;  // the record was cleared
        // Only a DELIVER carries a service-centre time, so the zeros in the SUBMIT rows are
        // placeholders and are not compared.
        if (r.type == SMS_DELIVER) {
            EXPECT_EQ(rec.scTime.year, r.year) << r.line;
            EXPECT_EQ(rec.scTime.month, r.month) << r.line;
            EXPECT_EQ(rec.scTime.day, r.day) << r.line;
            EXPECT_EQ(rec.scTime.hour, r.hour) << r.line;
            EXPECT_EQ(rec.scTime.minute, r.minute) << r.line;
            EXPECT_EQ(rec.scTime.second, r.second) << r.line;
            EXPECT_EQ(rec.scTime.timeZone, r.zone) << r.line;
        }
    }
}

// A status report has numbers where a message has its address: after the status come 6 and 233,
// both unquoted, and the address follows them. That difference in form is what sets the type, as
// the status text "REC READ" is the same as for a received message.
TEST_F(SmsTeParse, TextStatusReportHeaders) {
    // <stat>,<fo>,<mr>,<ra>,<tora>,<scts>,<dt>,<st>
    const char *line =
        "+CMGL: 5,\"REC READ\",6,233,\"+491701234567\",145,\"26/12/18,10:00:00+04\",\"26/12/18,10:00:05+04\",48";
    SmsRecord rec;
    int type = 0, status = 0, index = 0;
    ASSERT_EQ(te.parseTextHeader(line, static_cast<int>(std::strlen(line)), 0, &type, &rec, &status, &index), 0);
    EXPECT_EQ(type, SMS_STATUS_REPORT);
    EXPECT_EQ(index, 5);
    EXPECT_EQ(status, 1);
    // A status report reuses fields of the common record: the message reference lands in srrOrSri
    // and the first octet, 6, in replyPath. Code reading these fields must look at the type first.
    EXPECT_EQ(rec.srrOrSri, 233);
    EXPECT_EQ(rec.replyPath, 6);
    EXPECT_STREQ(rec.address, "+491701234567");
    EXPECT_EQ(rec.scTime.year, 2026);
    EXPECT_EQ(rec.scTime.second, 0);
    EXPECT_EQ(rec.status, 48);

    // The read form, with a reference over 8 bits and the fields after the
    // address missing.
    const char *read = "+CMGR: \"REC UNREAD\",6,300,\"+4917\"";
    // The record and the outputs still hold the values of the first header. The year and the
    // status of 0 checked below thus prove that the second parse cleared 2026 and 48 instead of
    // leaving them behind.
    ASSERT_EQ(te.parseTextHeader(read, static_cast<int>(std::strlen(read)), 1, &type, &rec, &status, &index), 0);
    EXPECT_EQ(type, SMS_STATUS_REPORT);
    EXPECT_EQ(status, 0);
    // The reference is one octet in a TPDU, so a larger number keeps its low 8 bits: 300 becomes
    // 44.
    EXPECT_EQ(rec.srrOrSri, 300 & 0xFF);
    EXPECT_STREQ(rec.address, "+4917");
    EXPECT_EQ(rec.scTime.year, 0);
    EXPECT_EQ(rec.status, 0);
}

// At least a status and one more field are required, plus the index and its comma in the list
// form. On failure the type is set to 3 and the status to 4, both meaning not determined;
// SmsTe3_textToTpdu refuses type 3, so such a header cannot turn into a message by accident.
TEST_F(SmsTeParse, MalformedTextHeadersGive251) {
    struct Row {
        const char *line;
        int readForm;
    };
    const Row rows[] = {
        {"+CMGL: \"REC READ\",\"+491\",,", 0},  // no index
        {"+CMGL: 1 \"REC READ\",\"+491\"", 0},  // no comma after the index
        {"+CMGL: 1,\"REC READ\"", 0},           // one field only
        {"+CMGL: 1,", 0},
        {"+CMGL:", 0},
        {"", 0},
        {"+CMGL: ,\"REC READ\",\"+491\"", 0},
        {"+CMGR: \"REC READ\"", 1},
        {"+CMGR:", 1},
        {"", 1},
    };
    for (const Row &r : rows) {
        SmsRecord rec;
        int type = 0, status = 0, index = 0;
        EXPECT_EQ(te.parseTextHeader(r.line, static_cast<int>(std::strlen(r.line)), r.readForm, &type, &rec,
                                     &status, &index),
                  HK_ERR_BAD_TEXT_HEADER)
            << r.line;
        EXPECT_EQ(type, 3) << r.line;
        EXPECT_EQ(status, 4) << r.line;
    }
}

// An address that is too long is shortened without an error, and the result is still terminated,
// which the comparison as a string depends on.
TEST_F(SmsTeParse, LongAddressIsCutTo41Characters) {
    std::string digits(70, '7');
    std::string line = "+CMGL: 1,\"REC READ\",\"" + digits + "\",,\"26/12/18,18:50:00+04\"";
    SmsRecord rec;
    int type = 0, status = 0, index = 0;
    ASSERT_EQ(te.parseTextHeader(line.c_str(), static_cast<int>(line.size()), 0, &type, &rec, &status, &index), 0);
    EXPECT_EQ(std::string(rec.address), std::string(41, '7'));
}

// Every cut of a real answer parses or fails with its code, never reading
// past the given length (the sanitizer build checks the reads).
TEST_F(SmsTeParse, EveryCutOfRealAnswersIsHandled) {
    const char *lines[] = {
        "+CMGL: 5,\"REC READ\",6,233,\"+491701234567\",145,\"26/12/18,10:00:00+04\",\"26/12/18,10:00:05+04\",0",
        "+CMGL: 1,\"REC UNREAD\",\"+31628870634\",,\"11/01/09,10:26:26+04\"",
        "+CMGR: \"REC READ\",\"+31628870634\",\"Bob\",\"11/01/09,10:26:26+04\"",
        "+CMGL: 12,1,\"\",39",
    };
    for (const char *full : lines) {
        std::string s(full);
        // The bound is inclusive, so both the empty input and the uncut line are run.
        for (size_t n = 0; n <= s.size(); ++n) {
            // The copy has exactly n characters in its own allocation. A parser that reads one
            // character too far leaves that allocation and the sanitizer reports it; with a
            // pointer into the full line the same read would go unnoticed.
            std::vector<char> cut(s.begin(), s.begin() + static_cast<long>(n));  // no terminator
            SmsRecord rec;
            int type = 0, status = 0, index = 0;
            // data() of an empty vector may be null, so the empty cut is passed as a valid pointer
            // with length 0.
            const char *p = cut.empty() ? "" : cut.data();
            // Each cut goes through both forms, and through the PDU-mode parsers below, whichever
            // command it came from. Lines of the wrong kind are thus tried too.
            int a = te.parseTextHeader(p, static_cast<int>(n), 0, &type, &rec, &status, &index);
            int b = te.parseTextHeader(p, static_cast<int>(n), 1, &type, &rec, &status, &index);
            EXPECT_TRUE(a == 0 || a == HK_ERR_BAD_TEXT_HEADER);
            EXPECT_TRUE(b == 0 || b == HK_ERR_BAD_TEXT_HEADER);
            // The record was never initialised here, so this also requires the parser to leave a
            // terminated address when it fails.
            EXPECT_LT(std::strlen(rec.address), static_cast<size_t>(SMS_ADDRESS_SIZE));
            int c = te.parseListHeader(p, static_cast<int>(n), &index, &status);
            EXPECT_TRUE(c == 0 || c == HK_ERR_MALFORMED);
            int d = te.parseReadHeader(p, static_cast<int>(n), &status);
            EXPECT_TRUE(d == 0 || d == HK_ERR_MALFORMED);
        }
    }
}

// ---- PDU lines --------------------------------------------------------------

TEST_F(SmsTeParse, PduLinesLoseTheirServiceCentreAddress) {
    int n = te.pduLineToTpdu(kDeliverLine, static_cast<int>(std::strlen(kDeliverLine)), buf, sizeof buf);
    // The first octet, 07, counts the octets of the address after it, so 1 + 7 = 8 are dropped: 76
    // digits are 38 octets, and 30 remain as the TPDU.
    ASSERT_EQ(n, static_cast<int>(std::strlen(kDeliverLine)) / 2 - 8);
    EXPECT_EQ(buf[0], 0x04);
    EXPECT_EQ(buf[1], 0x0B);
    SmsRecord rec;
    int type = -1;
    ASSERT_EQ(Sms_decode(&type, &rec, buf, n), 0);
    EXPECT_EQ(type, SMS_DELIVER);
    EXPECT_STREQ(rec.address, "+31641600986");
    EXPECT_STREQ(rec.text, "How are you?");

    n = te.pduLineToTpdu(kSubmitLine, static_cast<int>(std::strlen(kSubmitLine)), buf, sizeof buf);
    // The leading 00 is an empty address that takes up only its length octet, so 24 octets become
    // 23.
    ASSERT_EQ(n, 23);
    ASSERT_EQ(Sms_decode(&type, &rec, buf, n), 0);
    EXPECT_EQ(type, SMS_SUBMIT);
    EXPECT_STREQ(rec.address, "+46708251358");
    EXPECT_STREQ(rec.text, "hellohello");
}

TEST_F(SmsTeParse, PduLinesInLowerCaseAndWithTrailingBlanks) {
    std::string lower(kSubmitLine);
    for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(te.pduLineToTpdu(lower.c_str(), static_cast<int>(lower.size()), buf, sizeof buf), 23);
    // Blanks, line ends or a stray quote after the digits are trimmed.
    for (const char *tail : {"  ", "\t", "\"", "\" ", " \"", "\"\"", "\r\n", " \"\r"}) {
        std::string line = std::string(kSubmitLine) + tail;
        EXPECT_EQ(te.pduLineToTpdu(line.c_str(), static_cast<int>(line.size()), buf, sizeof buf), 23) << line;
    }
    // Near misses: the quote in front, or inside the digits.
    std::string front = std::string("\"") + kSubmitLine;
    EXPECT_EQ(te.pduLineToTpdu(front.c_str(), static_cast<int>(front.size()), buf, sizeof buf), HK_ERR_MALFORMED);
    std::string inside = std::string(kSubmitLine).insert(10, "\"");
    EXPECT_EQ(te.pduLineToTpdu(inside.c_str(), static_cast<int>(inside.size()), buf, sizeof buf), HK_ERR_MALFORMED);
    EXPECT_EQ(te.pduLineToTpdu("\" ", 2, buf, sizeof buf), HK_ERR_MALFORMED);
}

// The address length is checked against the data before anything is dropped. "07911326" announces
// 7 octets and has 3; "07911326040000F0" has exactly its 8 octets, but then no TPDU is left, which
// counts as malformed as well.
TEST_F(SmsTeParse, MalformedPduLinesGive92) {
    const char *rows[] = {
        "0011000B916407281553F80000AA0AE8329BFD4697D9EC3",  // odd number of digits
        "07911326",                                         // address longer than the data
        "0791132604000F",                                   // 7 octets, address of 8
        "07911326040000F0",                                 // address only, no TPDU
        "FF11",                                             // length octet 255
        "G011",                                             // not hexadecimal
        "+CMGL: 1,0,,23",                                   // a header where the PDU belongs
        "",
    };
    for (const char *r : rows)
        EXPECT_EQ(te.pduLineToTpdu(r, static_cast<int>(std::strlen(r)), buf, sizeof buf), HK_ERR_MALFORMED) << r;
}

TEST_F(SmsTeParse, PduLineLongerThanTheBufferIsCutInside) {
    unsigned char small[8];
    std::memset(small, 0xEE, sizeof small);
    // The call is told of 6 bytes while the array has 8, so the last two act as guards against
    // writing past the limit. A cut line still returns a positive count, and the address takes
    // part of the room: a caller's buffer must fit address and TPDU together.
    int n = te.pduLineToTpdu(kSubmitLine, static_cast<int>(std::strlen(kSubmitLine)), small, 6);
    EXPECT_EQ(n, 5);  // six bytes stored, one of them the empty address
    EXPECT_EQ(small[6], 0xEE);
    EXPECT_EQ(small[7], 0xEE);
}

// ---- text bodies into TPDUs -------------------------------------------------

TEST_F(SmsTeParse, TextBodiesBecomeTpdusInEachCharacterSet) {
    struct Row {
        // 0 takes the body as plain text, 1 as four hexadecimal digits for each UCS-2 unit, and 2
        // as UTF-8.
        int charset;
        const char *body;
        const char *text;
    };
    const Row rows[] = {
        {0, "Hello there", "Hello there"},
        {2, "Gr\xC3\xBC\xC3\x9F\x65", "Gr\xC3\xBC\xC3\x9F\x65"},
        {1, "00480069", "Hi"},
        {1, "00480069002020AC", "Hi \xE2\x82\xAC"},
        {1, "4F60597D", "\xE4\xBD\xA0\xE5\xA5\xBD"},
        {0, "", ""},
    };
    for (const Row &r : rows) {
        SmsRecord rec;
        const char *h = "+CMGL: 1,\"REC READ\",\"+4917012345\",,\"26/12/18,18:50:00+04\"";
        int type = 0, status = 0, index = 0;
        // The header comes first because it clears the record and fills in the address and the
        // time; the body is then encoded together with them. In the other order the text would be
        // lost.
        ASSERT_EQ(te.parseTextHeader(h, static_cast<int>(std::strlen(h)), 0, &type, &rec, &status, &index), 0);
        int n = SmsTe3_textToTpdu(r.charset, type, &rec, r.body, static_cast<int>(std::strlen(r.body)), buf, sizeof buf);
        // This holds for the empty body too: a message without text is still a valid TPDU.
        ASSERT_GT(n, 0) << r.body;
        SmsRecord back;
        int t = -1;
        ASSERT_EQ(Sms_decode(&t, &back, buf, n), 0);
        EXPECT_EQ(t, SMS_DELIVER);
        EXPECT_STREQ(back.address, "+4917012345");
        EXPECT_STREQ(back.text, r.text) << r.body;
        EXPECT_EQ(back.scTime.year, 2026);
        EXPECT_EQ(back.scTime.minute, 50);
    }
}

// A body longer than one message is never cut: into one TPDU it is
// refused, and as a listing's entry it becomes the parts of a concatenated
// message that hold it whole.
TEST_F(SmsTeParse, LongTextBodyIsRefusedForOneMessageAndSplitIntoParts) {
    struct Row {
        int charset;
        std::string text;  // the message text (UTF-8)
        // One message holds 160 septets or 70 UCS-2 units. The concatenation header reduces this
        // to 153 or 67 for each part, so 306 letters fit in 2 parts, 307 need 3, and 400 split
        // into 153 + 153 + 94.
        int parts;         // TPDUs the text needs
        // The coding is chosen for each part, not for the whole text. In the last row 71 letters
        // and one CJK character make 72 units, too many for one message, yet the first part holds
        // only letters and keeps DCS 0x00.
        int dcs;           // the DCS of the first part
    };
    const std::string cjk = "\xE4\xBD\xA0\xE5\xA5\xBD";  // two CJK characters
    std::string cjk140;
    for (int i = 0; i < 70; ++i) cjk140 += cjk;
    const Row rows[] = {
        {0, std::string(160, 'a'), 1, 0x00},
        {0, std::string(161, 'a'), 2, 0x00},
        {0, std::string(306, 'a'), 2, 0x00},
        {0, std::string(307, 'a'), 3, 0x00},
        {2, std::string(400, 'b'), 3, 0x00},
        {2, std::string(105, 'x') + "\xE2\x82\xAC", 1, 0x00},  // the euro sign: 2 septets
        {1, std::string(35, 'c') + cjk.substr(0, 3), 1, 0x08},     // 36 units in UCS-2
        {1, cjk140, 3, 0x08},                                      // 140 units: 67 + 67 + 6
        {1, std::string(71, 'd') + cjk140.substr(0, 3), 2, 0x00},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::to_string(r.charset) + " " + std::to_string(r.text.size()));
        std::string body = r.text;
        if (r.charset == 1) {  // the phone sends hexadecimal UCS-2
            unsigned char ucs[2048];
            int units = CsUtil_utf8ToUcs2(r.text.c_str(), static_cast<int>(r.text.size()), ucs, 1024);
            // Each unit is 2 bytes and so 4 digits; the extra character is room for the
            // terminator, which the resize below removes again.
            body.assign(static_cast<size_t>(4 * units + 1), '\0');
            IraUtil_bufToIra(ucs, 2 * units, &body[0], static_cast<int>(body.size()));
            body.resize(static_cast<size_t>(4 * units));
        }
        SmsRecord rec;
        std::memset(&rec, 0, sizeof rec);
        std::strcpy(rec.address, "+4917012345");
        unsigned char out[512];
        int n = SmsTe3_textToTpdu(r.charset, SMS_DELIVER, &rec, body.c_str(), static_cast<int>(body.size()),
                                  out, sizeof out);
        if (r.parts == 1) {
            EXPECT_GT(n, 0);
        } else {
            // The output buffer of 512 bytes is ample, so the refusal comes from the limit of a
            // single message, not from the buffer.
            EXPECT_EQ(n, HK_ERR_NO_ROOM);
        }
        std::vector<std::string> parts;
        // The record is built anew so that the second conversion does not depend on what the first
        // one left in it.
        std::memset(&rec, 0, sizeof rec);
        std::strcpy(rec.address, "+4917012345");
        ASSERT_EQ(SmsTe3_textToTpdus(r.charset, SMS_DELIVER, &rec, body.c_str(), static_cast<int>(body.size()),
                                     9, parts),
                  r.parts);
        ASSERT_EQ(parts.size(), static_cast<size_t>(r.parts));
        std::string joined;
        for (size_t i = 0; i < parts.size(); ++i) {
            SmsRecord back;
            int t = -1;
            ASSERT_EQ(Sms_decode(&t, &back, reinterpret_cast<const unsigned char *>(parts[i].data()),
                                 static_cast<int>(parts[i].size())),
                      0);
            EXPECT_EQ(t, SMS_DELIVER);
            EXPECT_STREQ(back.address, "+4917012345");
            if (i == 0) {  // the DCS, after the 7-octet address and the PID
                // Octet 0 is the first octet, 1 to 7 the address (length, type and 5 octets for 10
                // digits), 8 the PID and 9 the DCS. The offset holds only for a number of this
                // length.
                EXPECT_EQ(static_cast<unsigned char>(parts[i][9]), r.dcs);
            }
            if (r.parts > 1) {
                // The concatenation header: reference, number of parts, sequence.
                ASSERT_EQ(back.hasUdh, 1);
                // The length octet counts itself here: 5 octets of header follow it, which makes
                // 6.
                ASSERT_EQ(back.udhLength, 6);
                // The 9 is the reference passed to SmsTe3_textToTpdus. It must be the same in each
                // part so that a receiver can join them, and the sequence number starts at 1, not
                // 0.
                const unsigned char want[6] = {5, 0, 3, 9, static_cast<unsigned char>(r.parts),
                                               static_cast<unsigned char>(i + 1)};
                EXPECT_EQ(std::memcmp(back.udh, want, 6), 0);
            } else {
                EXPECT_EQ(back.hasUdh, 0);
            }
            joined.append(back.text, back.textLength);
        }
        // The comparison also catches a split inside a character, since the halves would not
        // decode back to the same UTF-8.
        EXPECT_EQ(joined, r.text);  // nothing lost
    }
}

// A body that is not made of whole groups of four digits is an error, not text to be kept as it
// came. This is stricter than getSca, which returns a plain number unchanged even in the UCS2 set.
TEST_F(SmsTeParse, Ucs2BodyThatIsNoHexIsRefused) {
    SmsRecord rec;
    std::memset(&rec, 0, sizeof rec);
    EXPECT_EQ(SmsTe3_textToTpdu(1, SMS_DELIVER, &rec, "Hello", 5, buf, sizeof buf), HK_ERR_MALFORMED);
    EXPECT_EQ(SmsTe3_textToTpdu(1, SMS_DELIVER, &rec, "004", 3, buf, sizeof buf), HK_ERR_MALFORMED);
    // The type a header left undetermined does not encode.
    EXPECT_EQ(SmsTe3_textToTpdu(0, 3, &rec, "", 0, buf, sizeof buf), HK_ERR_BAD_ARG);
}

// ---- names and time stamps ----------------------------------------------------

TEST(SmsTeNames, StatusNamesBothWays) {
    EXPECT_STREQ(SmsTe3::statusName(0), "REC UNREAD");
    EXPECT_STREQ(SmsTe3::statusName(1), "REC READ");
    EXPECT_STREQ(SmsTe3::statusName(2), "STO UNSENT");
    EXPECT_STREQ(SmsTe3::statusName(3), "STO SENT");
    // 4 has two uses: as a listing filter it stands for all messages, and as a status it means not
    // determined. That is why numbers outside 0 to 3 and unknown names both end up there.
    EXPECT_STREQ(SmsTe3::statusName(4), "ALL");
    EXPECT_STREQ(SmsTe3::statusName(-1), "ALL");
    EXPECT_STREQ(SmsTe3::statusName(5), "ALL");
    EXPECT_EQ(SmsTe3::statusCode("sto sent"), 3);
    EXPECT_EQ(SmsTe3::statusCode("REC UNREAD"), 0);
    EXPECT_EQ(SmsTe3::statusCode("ALL"), 4);
    // Case is ignored but blanks are not: the second blank makes this an unknown name.
    EXPECT_EQ(SmsTe3::statusCode("REC  READ"), 4);
    EXPECT_EQ(SmsTe3::statusCode(""), 4);
}

TEST(SmsTeNames, TextTimeStamps) {
    GsmObsTime t;
    SmsTe3::parseTextTime("26/12/18,18:50:07+04", &t);
    EXPECT_EQ(t.year, 2026);
    EXPECT_EQ(t.month, 12);
    EXPECT_EQ(t.day, 18);
    EXPECT_EQ(t.hour, 18);
    EXPECT_EQ(t.minute, 50);
    EXPECT_EQ(t.second, 7);
    EXPECT_EQ(t.timeZone, 4);
    // The zone is optional, and 2000 is added to a two-digit year without any pivot, so 99 is 2099
    // and not 1999.
    SmsTe3::parseTextTime("99/01/02,03:04:05", &t);  // exactly 17 characters
    EXPECT_EQ(t.year, 2099);
    EXPECT_EQ(t.second, 5);
    // The structure is filled with garbage first, because the stamp below is one character short
    // and the parser must clear the old time, not leave it standing.
    std::memset(&t, 0x33, sizeof t);
    SmsTe3::parseTextTime("26/12/18,18:50:0", &t);
    EXPECT_EQ(t.year, 0);
    EXPECT_EQ(t.second, 0);
}

TEST(SmsTeOptions, AbortOptionAndOthers) {
    SmsTeProbe te(nullptr);
    EXPECT_EQ(te.setOpt(20001, 7, 8), 0);
    EXPECT_EQ(te.abortRequested(), 1);
    EXPECT_EQ(te.setOpt(20002, 0, 0), HK_ERR_NOT_SUPPORTED);
    EXPECT_EQ(te.setOpt(0, 0, 0), HK_ERR_NOT_SUPPORTED);
    // The setter and the accessor are opposites: 0 turns the index scan on, and any other value,
    // such as 5, goes back to the list command.
    SmsTe3_setUseList(&te, 0);
    EXPECT_EQ(te.useIndexScan(), 1);
    SmsTe3_setUseList(&te, 5);
    EXPECT_EQ(te.useIndexScan(), 0);
    // There is nothing to compare here; the test only requires that the call returns.
    SmsTe3_setUseList(nullptr, 0);
}

TEST(SmsTeOptions, FieldsStartAtZero) {
    SmsTeProbe te(nullptr);
    // Joined by bitwise OR, the values give 0 only if each of them is 0; a sum could hide a 1
    // beside a -1. The zeros also mean that a new terminal starts in PDU mode and prefers the list
    // command.
    EXPECT_EQ(te.total() | te.used() | te.found() | te.nextIndex() | te.scanning() | te.filter() | te.textMode() |
                  te.charset() | te.useIndexScan() | te.abortRequested(),
              0);
}

}  // namespace
