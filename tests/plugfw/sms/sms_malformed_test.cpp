#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hubkit/hk_result.h"
#include "sms.h"
#include "sms_check.h"
#include "sms_records.h"
#include "sms_test_util.h"

using sms_test::checkDecode;
using sms_test::GoodPdu;
using sms_test::hex;

namespace {

// The PDU in a heap block of exactly its length, so that the sanitizer
// build catches any read past its end.
int decodeExact(const std::vector<unsigned char> &bytes, int len, SmsRecord *rec, int *type) {
    std::unique_ptr<unsigned char[]> block(new unsigned char[len > 0 ? len : 1]);
    unsigned char *p = block.get();
    if (len > 0) memcpy(p, bytes.data(), static_cast<size_t>(len));
    return Sms_decode(type, rec, len > 0 ? p : p + 1, len);
}

class Truncated : public ::testing::TestWithParam<GoodPdu> {};

TEST_P(Truncated, EveryCutIsRefusedInsideTheFixedFieldsAndDecodedAfterThem) {
    const GoodPdu &g = GetParam();
    std::vector<unsigned char> pdu = hex(g.tpdu);
    ASSERT_GT(g.fixedLength, 0);
    for (int len = 0; len <= static_cast<int>(pdu.size()); ++len) {
        std::unique_ptr<unsigned char[]> block(new unsigned char[len > 0 ? len : 1]);
        if (len > 0) memcpy(block.get(), pdu.data(), static_cast<size_t>(len));
        int r = 0;
        std::string why = checkDecode(block.get(), len, &r);
        EXPECT_EQ(why, "") << g.name << " cut to " << len;
        EXPECT_EQ(r, len < g.fixedLength ? HK_ERR_BAD_ARG : 0) << g.name << " cut to " << len;
    }
}

TEST_P(Truncated, CutUserDataDecodeAsFarAsTheyGo) {
    const GoodPdu &g = GetParam();
    if (g.type == SMS_STATUS_REPORT || g.isBinary || !*g.text) return;
    std::vector<unsigned char> pdu = hex(g.tpdu);
    size_t fullLength = strlen(g.text);
    size_t previous = 0;
    for (int len = g.fixedLength; len <= static_cast<int>(pdu.size()); ++len) {
        SmsRecord rec;
        int type;
        ASSERT_EQ(decodeExact(pdu, len, &rec, &type), 0) << len;
        std::string text(rec.text, rec.textLength);
        EXPECT_GE(text.size(), previous) << "a longer PDU never gives less text";
        EXPECT_LE(text.size(), fullLength);
        EXPECT_EQ(std::string(g.text).compare(0, text.size(), text), 0) << "the text begins like the full one";
        previous = text.size();
    }
    EXPECT_EQ(previous, fullLength);
}

INSTANTIATE_TEST_SUITE_P(Sms, Truncated,
                         ::testing::ValuesIn(sms_test::kGoodPdus, sms_test::kGoodPdus + sms_test::kGoodPduCount),
                         [](const ::testing::TestParamInfo<GoodPdu> &info) { return std::string(info.param.name); });

struct BadRow {
    const char *what;
    const char *pdu;
    int result;
};

// Near misses of good PDUs, as broken phones, links and stores produce them.
const BadRow kBadRows[] = {
    {"empty", "", HK_ERR_BAD_ARG},
    {"first octet only", "04", HK_ERR_BAD_ARG},
    {"MTI 3", "07", HK_ERR_BAD_ARG},
    {"address longer than the PDU", "04FF91", HK_ERR_BAD_ARG},
    {"address length cut before its type", "040B", HK_ERR_BAD_ARG},
    {"deliver without TP-UDL", "040B911346610089F6000020806291731448", HK_ERR_BAD_ARG},
    {"deliver time stamp cut", "040B911346610089F60000208062917314", HK_ERR_BAD_ARG},
    {"submit without message reference", "11", HK_ERR_BAD_ARG},
    {"submit without TP-VP", "11000B916407281553F80000", HK_ERR_BAD_ARG},
    {"submit absolute validity cut", "19000B916407281553F8000011111111", HK_ERR_BAD_ARG},
    {"status report without TP-ST", "06040D91945152991136F00160124130340A0160124130940A", HK_ERR_BAD_ARG},
    {"status report discharge time cut", "06040D91945152991136F00160124130340A016012", HK_ERR_BAD_ARG},
    {"status report PI without its fields", "06040D91945152991136F00160124130340A0160124130940A0007", 0},
    {"status report PI with PID only", "06040D91945152991136F00160124130340A0160124130940A000741", 0},
    {"status report UDL beyond the PDU", "06040D91945152991136F00160124130340A0160124130940A000400FF", 0},
    {"UDL 255 over two octets", "040B911346610089F60000208062917314 48FFC8F7", 0},
    {"UDL 0 with header bit", "440B911346610089F60000208062917314 4800", 0},
    {"header bit, UDL but no UDHL", "440B911346610089F60000208062917314 4805", 0},
    {"UDHL beyond the PDU", "440B911346610089F60000208062917314 4805FF0000", 0},
    {"UCS-2 of odd length", "040B911346610089F60008208062917314 4803004100", 0},
    {"UCS-2 lone surrogates", "040B911346610089F60008208062917314 4804D800DC00", 0},
    {"8-bit UDL beyond the PDU", "040B911346610089F60004208062917314 48C80102", 0},
    {"alphanumeric address of 255 semi-octets", "04FFD0", HK_ERR_BAD_ARG},
    {"address type only", "0000D0000020806291731448 00", 0},
    {"septets with the top bit everywhere", "040B911346610089F60000208062917314 480AFFFFFFFFFFFFFFFFFF", 0},
};

TEST(Malformed, NearMissesGiveARecordOrMinus81) {
    for (const BadRow &row : kBadRows) {
        std::vector<unsigned char> pdu = hex(row.pdu);
        int len = static_cast<int>(pdu.size());
        std::unique_ptr<unsigned char[]> block(new unsigned char[len > 0 ? len : 1]);
        if (len > 0) memcpy(block.get(), pdu.data(), static_cast<size_t>(len));
        int r = 1;
        EXPECT_EQ(checkDecode(block.get(), len, &r), "") << row.what;
        EXPECT_EQ(r, row.result) << row.what;
    }
}

TEST(Malformed, NullArgumentsAreRefused) {
    SmsRecord rec;
    int type;
    const unsigned char one[1] = {0x04};
    EXPECT_EQ(Sms_decode(&type, nullptr, one, 1), HK_ERR_BAD_ARG);
    EXPECT_EQ(Sms_decode(&type, &rec, nullptr, 1), HK_ERR_BAD_ARG);
    EXPECT_EQ(Sms_decode(&type, &rec, one, -5), HK_ERR_BAD_ARG);
    unsigned char out[200];
    EXPECT_EQ(Sms_encode(SMS_SUBMIT, nullptr, out, sizeof out), HK_ERR_BAD_ARG);
    EXPECT_EQ(Sms_encode(SMS_SUBMIT, &rec, nullptr, sizeof out), HK_ERR_BAD_ARG);
}

TEST(Malformed, RecordWithGarbageFieldsEncodesInsideItsBuffer) {
    // A record that nobody terminated: every length at its maximum.
    SmsRecord rec;
    memset(&rec, 0xFF, sizeof rec);
    rec.hasUdh = 1;
    rec.udhLength = 100;
    unsigned char out[300];
    for (int type : {SMS_DELIVER, SMS_SUBMIT, SMS_STATUS_REPORT}) {
        for (int binary : {0, 1}) {
            rec.isBinary = binary;
            int n = Sms_encode(type, &rec, out, sizeof out);
            EXPECT_TRUE(n == HK_ERR_BAD_ARG || (n > 0 && n <= static_cast<int>(sizeof out))) << type << " " << n;
        }
    }
}

}  // namespace

// ---- fields that do not fit their layout ----------------------------------------------

namespace {

// A DELIVER from +31641600986 (six address octets), "How are you?", put
// together from its fields so that single fields can be changed.
struct DeliverParts {
    std::string addrLen = "0B", address = "911346610089F6", dcs = "00", scts = "20806291731408";
    std::string ud = "0CC8F71D14969741F977FD07";
    std::string hexText() const { return "04" + addrLen + address + "00" + dcs + scts + ud; }
};

struct FieldRow {
    const char *what;
    DeliverParts pdu;
    int rc;
    int isBinary;        // how the user data came out
    const char *text;    // the text (or, for data, the octets in hexadecimal)
    int year, month, hour;  // the time stamp, all 0 when it is unreadable
};

DeliverParts with(std::string DeliverParts::*field, const std::string &value) {
    DeliverParts p;
    p.*field = value;
    return p;
}

}  // namespace

TEST(SmsMalformedFields, EachGivesTheNegativeCodeOrTheFieldMarkedUnreadable) {
    const FieldRow rows[] = {
        {"as the phone sent it", DeliverParts(), 0, 0, "How are you?", 2002, 8, 19},
        // the address length: at most 20 semi-octets
        {"address length 0x81", with(&DeliverParts::addrLen, "81"), HK_ERR_BAD_ARG, 0, "", 0, 0, 0},
        {"address length 0x15", with(&DeliverParts::addrLen, "15"), HK_ERR_BAD_ARG, 0, "", 0, 0, 0},
        {"address of 20 digits",
         [] {
             DeliverParts p;
             p.addrLen = "14";
             p.address = "9111223344556677889900";
             return p;
         }(),
         0, 0, "How are you?", 2002, 8, 19},
        // compressed user data are handed on as the octets they are
        {"compressed UCS-2, class 1", with(&DeliverParts::dcs, "39"), 0, 1, "C8F71D14969741F977FD07", 2002, 8,
         19},
        {"compressed GSM text", with(&DeliverParts::dcs, "20"), 0, 1, "C8F71D14969741F977FD07", 2002, 8, 19},
        {"compressed, automatic deletion", with(&DeliverParts::dcs, "69"), 0, 1, "C8F71D14969741F977FD07", 2002,
         8, 19},
        {"class 0 GSM text (group 1111, not compressed)", with(&DeliverParts::dcs, "F0"), 0, 0, "How are you?",
         2002, 8, 19},
        {"class 1 GSM text (not compressed)", with(&DeliverParts::dcs, "11"), 0, 0, "How are you?", 2002, 8, 19},
        // time stamps that hold no date
        {"month 77", with(&DeliverParts::scts, "20776291731408"), 0, 0, "How are you?", 0, 0, 0},
        {"hour 116", with(&DeliverParts::scts, "2080626B731408"), 0, 0, "How are you?", 0, 0, 0},
        {"day 32", with(&DeliverParts::scts, "20802391731408"), 0, 0, "How are you?", 0, 0, 0},
        {"second 60", with(&DeliverParts::scts, "20806291730608"), 0, 0, "How are you?", 0, 0, 0},
        {"a semi-octet F in the year", with(&DeliverParts::scts, "2F806291731408"), 0, 0, "How are you?", 0, 0, 0},
        {"December 31st, 23:59:59", with(&DeliverParts::scts, "20211332959508"), 0, 0, "How are you?", 2002, 12,
         23},
    };
    for (const FieldRow &r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<unsigned char> pdu = hex(r.pdu.hexText());
        SmsRecord rec;
        int type = -1;
        ASSERT_EQ(decodeExact(pdu, static_cast<int>(pdu.size()), &rec, &type), r.rc);
        if (r.rc < 0) continue;
        EXPECT_EQ(rec.isBinary, r.isBinary);
        if (r.isBinary) {
            std::string octets;
            char two[3];
            for (int i = 0; i < rec.textLength; ++i) {
                std::snprintf(two, sizeof two, "%02X", static_cast<unsigned char>(rec.text[i]));
                octets += two;
            }
            EXPECT_EQ(octets, r.text);
        } else {
            EXPECT_EQ(std::string(rec.text, rec.textLength), r.text);
        }
        EXPECT_EQ(rec.scTime.year, r.year);
        EXPECT_EQ(rec.scTime.month, r.month);
        EXPECT_EQ(rec.scTime.hour, r.hour);
        if (r.year == 0) {
            EXPECT_EQ(rec.scTime.day, 0);
            EXPECT_EQ(rec.scTime.minute, 0);
            EXPECT_EQ(rec.scTime.second, 0);
        }
    }
}

// A status report's TP-PI octet with bit 7 set is followed by another
// TP-PI octet; the fields come after the last one, as the first names them.
TEST(SmsMalformedFields, StatusReportParameterIndicatorExtensions) {
    const std::string report = "0606098121436587F9019012413064A0019012413045A000";
    struct Row {
        const char *what;
        std::string params;  // the octets after TP-ST
        int hasParams;
        const char *text;
        int pid;
    };
    const Row rows[] = {
        {"no parameters", "", 0, "", 0},
        {"0xFF padded with 0xFF", "FF" + std::string(2 * 30, 'F'), 1, "", 0},
        {"a lone 0xFF", "FF", 1, "", 0},
        {"extension without fields", "8000", 1, "", 0},
        {"user data after one extension", "840005E8329BFD06", 1, "hello", 0},
        {"user data after two extensions", "84800005E8329BFD06", 1, "hello", 0},
        {"user data without extension", "0405E8329BFD06", 1, "hello", 0},
        {"PID, DCS and user data", "07410005E8329BFD06", 1, "hello", 0x41},
        {"the indicator names no user data", "0005E8329BFD06", 1, "", 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<unsigned char> pdu = hex(report + r.params);
        SmsRecord rec;
        int type = -1;
        ASSERT_EQ(decodeExact(pdu, static_cast<int>(pdu.size()), &rec, &type), 0);
        EXPECT_EQ(type, SMS_STATUS_REPORT);
        EXPECT_EQ(rec.hasParams, r.hasParams);
        EXPECT_EQ(rec.isBinary, 0);
        EXPECT_EQ(std::string(rec.text, rec.textLength), r.text);
        EXPECT_EQ(rec.pid, r.pid);
        EXPECT_STREQ(rec.address, "123456789");
    }
}
