#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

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
        EXPECT_EQ(r, len < g.fixedLength ? -81 : 0) << g.name << " cut to " << len;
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
    {"empty", "", -81},
    {"first octet only", "04", -81},
    {"MTI 3", "07", -81},
    {"address longer than the PDU", "04FF91", -81},
    {"address length cut before its type", "040B", -81},
    {"deliver without TP-UDL", "040B911346610089F6000020806291731448", -81},
    {"deliver time stamp cut", "040B911346610089F60000208062917314", -81},
    {"submit without message reference", "11", -81},
    {"submit without TP-VP", "11000B916407281553F80000", -81},
    {"submit absolute validity cut", "19000B916407281553F8000011111111", -81},
    {"status report without TP-ST", "06040D91945152991136F00160124130340A0160124130940A", -81},
    {"status report discharge time cut", "06040D91945152991136F00160124130340A016012", -81},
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
    {"alphanumeric address of 255 semi-octets", "04FFD0", -81},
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
    EXPECT_EQ(Sms_decode(&type, nullptr, one, 1), -81);
    EXPECT_EQ(Sms_decode(&type, &rec, nullptr, 1), -81);
    EXPECT_EQ(Sms_decode(&type, &rec, one, -5), -81);
    unsigned char out[200];
    EXPECT_EQ(Sms_encode(SMS_SUBMIT, nullptr, out, sizeof out), -81);
    EXPECT_EQ(Sms_encode(SMS_SUBMIT, &rec, nullptr, sizeof out), -81);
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
            EXPECT_TRUE(n == -81 || (n > 0 && n <= static_cast<int>(sizeof out))) << type << " " << n;
        }
    }
}

}  // namespace
