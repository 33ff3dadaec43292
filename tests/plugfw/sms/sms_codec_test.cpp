#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hubkit/hk_result.h"
#include "sms.h"
#include "sms_records.h"
#include "sms_test_util.h"
#include "trace_capture.h"

using qt_test::TraceCapture;
using sms_test::GoodPdu;
using sms_test::hex;
using sms_test::toHex;

namespace {

void expectTime(const GsmObsTime &got, const GsmObsTime &want, const char *what) {
    EXPECT_EQ(got.year, want.year) << what;
    EXPECT_EQ(got.month, want.month) << what;
    EXPECT_EQ(got.day, want.day) << what;
    EXPECT_EQ(got.hour, want.hour) << what;
    EXPECT_EQ(got.minute, want.minute) << what;
    EXPECT_EQ(got.second, want.second) << what;
    EXPECT_EQ(got.timeZone, want.timeZone) << what;
}

// Encoder form of a decoded header: without the UDHL octet.
void toEncoderHeader(SmsRecord &rec) {
    if (!rec.hasUdh || rec.udhLength == 0) return;
    memmove(rec.udh, rec.udh + 1, rec.udhLength - 1);
    rec.udhLength = static_cast<uint8_t>(rec.udhLength - 1);
}

class GoodPdus : public ::testing::TestWithParam<GoodPdu> {};

TEST_P(GoodPdus, DecodesEveryField) {
    const GoodPdu &g = GetParam();
    std::vector<unsigned char> pdu = hex(g.tpdu);
    SmsRecord rec;
    memset(&rec, 0xA5, sizeof rec);
    int type = -1;
    ASSERT_EQ(Sms_decode(&type, &rec, pdu.data(), static_cast<int>(pdu.size())), 0);
    EXPECT_EQ(type, g.type);
    EXPECT_STREQ(rec.address, g.address);
    EXPECT_EQ(rec.pid, g.pid);
    EXPECT_EQ(rec.rdOrMms, g.rdOrMms);
    EXPECT_EQ(rec.replyPath, g.replyPath);
    EXPECT_EQ(rec.srrOrSri, g.srrOrSri);
    EXPECT_EQ(rec.hasUdh, g.hasUdh);
    std::vector<unsigned char> udh = hex(g.udh);
    EXPECT_EQ(rec.udhLength, udh.size());
    EXPECT_EQ(toHex(rec.udh, rec.udhLength), toHex(udh));
    EXPECT_EQ(rec.dcsFive, g.dcsFive);
    EXPECT_EQ(rec.dcsBits, g.dcsBits);
    EXPECT_EQ(rec.isBinary, g.isBinary);
    if (g.isBinary) {
        std::vector<unsigned char> data = hex(g.text);
        EXPECT_EQ(rec.textLength, data.size());
        EXPECT_EQ(toHex(reinterpret_cast<unsigned char *>(rec.text), rec.textLength), toHex(data));
    } else {
        EXPECT_EQ(rec.textLength, strlen(g.text));
        EXPECT_STREQ(rec.text, g.text);
    }
    if (g.type == SMS_SUBMIT) {
        EXPECT_EQ(rec.messageRef, g.messageRef);
        EXPECT_EQ(rec.validity, g.validity);
    } else {
        expectTime(rec.scTime, g.scTime, "scTime");
    }
    if (g.type == SMS_STATUS_REPORT) {
        expectTime(rec.dischargeTime, g.dischargeTime, "dischargeTime");
        EXPECT_EQ(rec.status, g.status);
        EXPECT_EQ(rec.hasParams, g.hasParams);
    }
}

TEST_P(GoodPdus, ReencodesToTheSameOctets) {
    const GoodPdu &g = GetParam();
    std::vector<unsigned char> pdu = hex(g.tpdu);
    SmsRecord rec;
    int type = -1;
    ASSERT_EQ(Sms_decode(&type, &rec, pdu.data(), static_cast<int>(pdu.size())), 0);
    toEncoderHeader(rec);
    rec.dcsBits = static_cast<uint8_t>(rec.dcsBits | g.encodeDcsBits);
    if (type == SMS_SUBMIT) rec.validity = g.validityMinutes;
    unsigned char out[512];
    int n = Sms_encode(type, &rec, out, sizeof out);
    std::string want = *g.reencoded ? toHex(hex(g.reencoded)) : toHex(pdu);
    ASSERT_GT(n, 0);
    EXPECT_EQ(toHex(out, n), want);
}

INSTANTIATE_TEST_SUITE_P(Sms, GoodPdus, ::testing::ValuesIn(sms_test::kGoodPdus, sms_test::kGoodPdus + sms_test::kGoodPduCount),
                         [](const ::testing::TestParamInfo<GoodPdu> &info) { return std::string(info.param.name); });

// A record as the vMessage codec makes it for sending.
SmsRecord submitRecord(const char *address, const char *text) {
    SmsRecord rec;
    memset(&rec, 0, sizeof rec);
    strncpy(rec.address, address, sizeof rec.address - 1);
    strncpy(rec.text, text, sizeof rec.text - 1);
    rec.textLength = static_cast<uint8_t>(strlen(rec.text));
    return rec;
}

int encodeSubmit(const SmsRecord &rec, std::vector<unsigned char> &out) {
    out.assign(512, 0xEE);
    int n = Sms_encode(SMS_SUBMIT, &rec, out.data(), static_cast<int>(out.size()));
    if (n >= 0) out.resize(static_cast<size_t>(n));
    return n;
}

TEST(SmsEncode, SubmitToANationalNumberWithSevenLetters) {
    std::vector<unsigned char> out;
    SmsRecord rec = submitRecord("0123456", "Welcome");
    ASSERT_EQ(encodeSubmit(rec, out), 2 + 6 + 3 + 1 + 7);
    EXPECT_EQ(out[0], 0x11);
    EXPECT_EQ(toHex(out), "1100" "0781103254F6" "0000A9" "07" "D7327BFC6E9701");
}

TEST(SmsEncode, FirstOctetFlagsOfASubmit) {
    std::vector<unsigned char> out;
    SmsRecord rec = submitRecord("1", "a");
    rec.rdOrMms = 1;
    rec.replyPath = 1;
    rec.srrOrSri = 1;
    rec.messageRef = 0x42;
    rec.pid = 0x7F;
    ASSERT_GT(encodeSubmit(rec, out), 0);
    EXPECT_EQ(out[0], 0x11 | 0x04 | 0x80 | 0x20);
    EXPECT_EQ(out[1], 0x42);
    EXPECT_EQ(out[5], 0x7F);  // after the address field 01 81 F1
}

TEST(SmsEncode, EuroSignCountsTwoSeptets) {
    std::vector<unsigned char> out;
    SmsRecord rec = submitRecord("0123456", "Welcom\xE2\x82\xAC");  // "Welcom€"
    ASSERT_GT(encodeSubmit(rec, out), 0);
    EXPECT_EQ(out[9], 0x00);  // DCS
    EXPECT_EQ(out[11], 8);    // TP-UDL: 6 + 2 septets
    SmsRecord back;
    int type;
    ASSERT_EQ(Sms_decode(&type, &back, out.data(), static_cast<int>(out.size())), 0);
    EXPECT_STREQ(back.text, "Welcom\xE2\x82\xAC");
}

TEST(SmsEncode, ChineseCharacterSendsTheTextAsUcs2) {
    std::vector<unsigned char> out;
    SmsRecord rec = submitRecord("+46708251358", "Hi \xE4\xB8\xAD");  // "Hi 中"
    int n = encodeSubmit(rec, out);
    ASSERT_EQ(n, 14 + 8);
    EXPECT_EQ(toHex(out), "11000B916407281553F80008A908" "0048006900204E2D");
}

TEST(SmsEncode, SeventyUcs2UnitsFitAndSeventyOneDoNot) {
    // One Chinese character makes the whole text UCS-2.
    std::string seventy = "\xE4\xB8\xAD" + std::string(69, 'a');
    std::vector<unsigned char> out;
    SmsRecord rec = submitRecord("1", seventy.c_str());
    ASSERT_EQ(encodeSubmit(rec, out), 2 + 3 + 3 + 1 + 140);
    EXPECT_EQ(out[6], 0x08);
    EXPECT_EQ(out[8], 140);
    EXPECT_EQ(out[9], 0x4E);
    EXPECT_EQ(out[10], 0x2D);
    std::string seventyOne = seventy + "a";
    rec = submitRecord("1", seventyOne.c_str());
    EXPECT_EQ(encodeSubmit(rec, out), HK_ERR_BAD_ARG);
}

TEST(SmsEncode, HundredSixtyLettersFillOneMessageAndMoreAreCut) {
    std::string letters(161, 'x');
    std::vector<unsigned char> out;
    SmsRecord rec = submitRecord("1", letters.c_str() + 1);  // 160
    ASSERT_EQ(encodeSubmit(rec, out), 2 + 3 + 3 + 1 + 140);
    EXPECT_EQ(out[8], 160);
    rec = submitRecord("1", letters.c_str());  // 161
    ASSERT_EQ(encodeSubmit(rec, out), 2 + 3 + 3 + 1 + 140);
    EXPECT_EQ(out[8], 160);
    SmsRecord back;
    int type;
    ASSERT_EQ(Sms_decode(&type, &back, out.data(), static_cast<int>(out.size())), 0);
    EXPECT_EQ(std::string(back.text), std::string(160, 'x'));
}

TEST(SmsEncode, MoreThanHundredFortyUserDataOctetsAreRefused) {
    std::vector<unsigned char> out;
    // 152 septets after a seven-octet header fill 140 octets; 153 do not.
    for (int letters : {152, 153}) {
        SmsRecord rec = submitRecord("1", std::string(letters, 'y').c_str());
        rec.hasUdh = 1;
        rec.udhLength = 6;
        memcpy(rec.udh, "\x08\x04\x12\x34\x02\x01", 6);
        int n = encodeSubmit(rec, out);
        if (letters == 152) {
            ASSERT_EQ(n, 8 + 1 + 140);
            EXPECT_EQ(out[8], 160);
        } else {
            EXPECT_EQ(n, HK_ERR_BAD_ARG);
        }
    }
    SmsRecord bin = submitRecord("1", "");
    bin.isBinary = 1;
    bin.textLength = 141;
    EXPECT_EQ(encodeSubmit(bin, out), HK_ERR_BAD_ARG);
    bin.textLength = 140;
    EXPECT_EQ(encodeSubmit(bin, out), 9 + 140);
}

// User-data headers with 7-bit text: fill bits up to the septet boundary.
struct FillCase {
    int udhl;         // UDHL octet
    int fillBits;
    int headerSeptets;
};

void PrintTo(const FillCase &c, std::ostream *os) { *os << "UDHL " << c.udhl; }

class HeaderFill : public ::testing::TestWithParam<FillCase> {};

TEST_P(HeaderFill, TextStartsOnASeptetBoundary) {
    const FillCase &c = GetParam();
    SmsRecord rec = submitRecord("1", "Hello");
    rec.hasUdh = 1;
    rec.udhLength = static_cast<uint8_t>(c.udhl);
    for (int i = 0; i < c.udhl; ++i) rec.udh[i] = static_cast<uint8_t>(0x30 + i);
    std::vector<unsigned char> out;
    int n = encodeSubmit(rec, out);
    int h = c.udhl + 1;
    ASSERT_EQ(n, 8 + 1 + h + (5 * 7 + c.fillBits + 7) / 8);
    EXPECT_EQ(out[0], 0x51);
    const unsigned char *ud = out.data() + 8;
    EXPECT_EQ(ud[0], c.headerSeptets + 5) << "TP-UDL";
    EXPECT_EQ(ud[1], c.udhl);
    EXPECT_EQ(ud[1 + h] & ((1 << c.fillBits) - 1), 0) << "fill bits";
    int mask = 0x7F & ((1 << (8 - c.fillBits)) - 1);  // bits of "H" in that octet
    EXPECT_EQ((ud[1 + h] >> c.fillBits) & mask, 'H' & mask);

    SmsRecord back;
    int type;
    ASSERT_EQ(Sms_decode(&type, &back, out.data(), n), 0);
    EXPECT_STREQ(back.text, "Hello");
    EXPECT_EQ(back.udhLength, h);
    EXPECT_EQ(back.udh[0], c.udhl);
    EXPECT_EQ(memcmp(back.udh + 1, rec.udh, c.udhl), 0);
}

INSTANTIATE_TEST_SUITE_P(Sms, HeaderFill,
                         ::testing::Values(FillCase{5, 1, 7}, FillCase{6, 0, 8}, FillCase{0, 6, 2},
                                           FillCase{1, 5, 3}, FillCase{2, 4, 4}, FillCase{3, 3, 5},
                                           FillCase{4, 2, 6}, FillCase{11, 2, 14}, FillCase{13, 0, 16}),
                         [](const ::testing::TestParamInfo<FillCase> &info) {
                             return "Udhl" + std::to_string(info.param.udhl);
                         });

TEST(SmsEncode, HeaderWithoutText) {
    SmsRecord rec = submitRecord("1", "");
    rec.hasUdh = 1;
    rec.udhLength = 5;
    memcpy(rec.udh, "\x00\x03\x01\x02\x01", 5);
    std::vector<unsigned char> out;
    int n = encodeSubmit(rec, out);
    ASSERT_EQ(n, 8 + 1 + 6 + 1);  // UDL 7 septets = 49 bits = 7 octets
    EXPECT_EQ(out[8], 7);
    SmsRecord back;
    int type;
    ASSERT_EQ(Sms_decode(&type, &back, out.data(), n), 0);
    EXPECT_EQ(back.hasUdh, 1);
    EXPECT_EQ(back.udhLength, 6);
    EXPECT_STREQ(back.text, "");
}

TEST(SmsEncode, HeaderLongerThanItsRoomIsRefused) {
    SmsRecord rec = submitRecord("1", "");
    rec.hasUdh = 1;
    rec.udhLength = 140;
    std::vector<unsigned char> out;
    EXPECT_EQ(encodeSubmit(rec, out), HK_ERR_BAD_ARG);
    rec.udhLength = 139;
    rec.isBinary = 1;
    EXPECT_EQ(encodeSubmit(rec, out), 8 + 1 + 140);
}

TEST(SmsEncode, UserDataNeedAtLeastHundredFortyOneOctets) {
    SmsRecord rec = submitRecord("1", "a");
    unsigned char out[160];
    // 8 octets before the user data: 149 leave 141 for them.
    EXPECT_EQ(Sms_encode(SMS_SUBMIT, &rec, out, 149), 10);
    EXPECT_EQ(Sms_encode(SMS_SUBMIT, &rec, out, 148), HK_ERR_BAD_ARG);
    EXPECT_EQ(Sms_encode(SMS_SUBMIT, &rec, out, 0), HK_ERR_BAD_ARG);
}

TEST(SmsEncode, OutputIsZeroedFirst) {
    SmsRecord rec = submitRecord("1", "a");
    unsigned char out[300];
    memset(out, 0xEE, sizeof out);
    int n = Sms_encode(SMS_SUBMIT, &rec, out, sizeof out);
    ASSERT_EQ(n, 10);
    for (size_t i = static_cast<size_t>(n); i < sizeof out; ++i) ASSERT_EQ(out[i], 0) << i;
}

TEST(SmsEncode, UnknownTypeIsRefused) {
    SmsRecord rec = submitRecord("1", "a");
    unsigned char out[300];
    for (int type : {3, -1, 4}) EXPECT_EQ(Sms_encode(type, &rec, out, sizeof out), HK_ERR_BAD_ARG) << type;
}

TEST(SmsEncode, DcsBitsAreOredIntoTheChosenDcs) {
    SmsRecord rec = submitRecord("1", "a");
    rec.dcsBits = 0x10;  // class 0 (flash)
    std::vector<unsigned char> out;
    ASSERT_GT(encodeSubmit(rec, out), 0);
    EXPECT_EQ(out[6], 0x10);
}

TEST(SmsEncode, DeliverAndStatusReportFirstOctets) {
    SmsRecord rec = submitRecord("+1", "a");
    rec.rdOrMms = 1;
    rec.replyPath = 1;
    rec.srrOrSri = 0x1FF;  // status report: only the low 8 bits are the TP-MR
    rec.hasUdh = 0;
    unsigned char out[300];
    int n = Sms_encode(SMS_DELIVER, &rec, out, sizeof out);
    ASSERT_EQ(n, 1 + 3 + 2 + 7 + 1 + 1);
    EXPECT_EQ(out[0], 0x04 | 0x80 | 0x20);
    n = Sms_encode(SMS_STATUS_REPORT, &rec, out, sizeof out);
    ASSERT_EQ(n, 2 + 3 + 15);
    EXPECT_EQ(out[0], 0x02 | 0x04 | 0x20);  // replyPath goes out as TP-SRQ
    EXPECT_EQ(out[1], 0xFF);
    rec.hasUdh = 1;
    n = Sms_encode(SMS_STATUS_REPORT, &rec, out, sizeof out);
    EXPECT_EQ(out[0], 0x02 | 0x04 | 0x20 | 0x40);
    EXPECT_EQ(n, 20) << "no user data follow TP-ST";
}

TEST(SmsEncode, StatusReportNeedsRoomForItsFields) {
    SmsRecord rec = submitRecord("+1", "");
    unsigned char out[32];
    EXPECT_EQ(Sms_encode(SMS_STATUS_REPORT, &rec, out, 20), 20);
    EXPECT_EQ(Sms_encode(SMS_STATUS_REPORT, &rec, out, 19), HK_ERR_BAD_ARG);
}

TEST(SmsEncode, AddressWithoutTerminatorIsReadOnlyInsideItsField) {
    SmsRecord rec = submitRecord("", "a");
    memset(rec.address, '7', sizeof rec.address);  // 43 digits, no 0
    std::vector<unsigned char> out;
    ASSERT_GT(encodeSubmit(rec, out), 0);
    EXPECT_EQ(out[2], 43);
}

TEST(SmsVp, RelativeValidityPeriods) {
    const struct {
        uint32_t minutes;
        int octet;
    } cases[] = {
        {0, 0xA9}, {1, 0}, {5, 0}, {6, 1}, {10, 1}, {11, 2}, {720, 143}, {721, 144}, {750, 144},
        {751, 145}, {1440, 167}, {1441, 168}, {2880, 168}, {2881, 169}, {43200, 196},
        {43201, 255}, {0xFFFFFFFFu, 255},
    };
    for (const auto &c : cases) EXPECT_EQ(Sms_encodeVp(c.minutes), c.octet) << c.minutes;
}

TEST(SmsDecode, DeliverWithDcsF4IsEightBitData) {
    std::vector<unsigned char> pdu = hex("00048121430" "0F4" "11111111111163" "03 C0FFEE");
    SmsRecord rec;
    int type;
    ASSERT_EQ(Sms_decode(&type, &rec, pdu.data(), static_cast<int>(pdu.size())), 0);
    EXPECT_EQ(rec.isBinary, 1);
    EXPECT_EQ(rec.dcsFive, 0);
    EXPECT_EQ(rec.dcsBits, 0);
    EXPECT_EQ(rec.textLength, 3);
    EXPECT_EQ(toHex(reinterpret_cast<unsigned char *>(rec.text), 3), "C0FFEE");
}

TEST(SmsDecode, DcsFiveIsEightBitDataMarkedAsSuch) {
    std::vector<unsigned char> pdu = hex("000481214300" "05" "11111111111163" "02 0102");
    SmsRecord rec;
    int type;
    ASSERT_EQ(Sms_decode(&type, &rec, pdu.data(), static_cast<int>(pdu.size())), 0);
    EXPECT_EQ(rec.isBinary, 1);
    EXPECT_EQ(rec.dcsFive, 1);
    EXPECT_EQ(rec.dcsBits, 0x04);
    EXPECT_EQ(rec.textLength, 2);
    unsigned char out[300];
    int n = Sms_encode(SMS_DELIVER, &rec, out, sizeof out);
    ASSERT_EQ(n, static_cast<int>(pdu.size()));
    EXPECT_EQ(out[6], 0x04);  // goes back out as plain 8-bit data
}

TEST(SmsDecode, AlphabetFollowsDcsBitsThreeAndTwo) {
    // "hi" as 7-bit, 8-bit and UCS-2 user data under DCS values of several groups.
    const struct {
        int dcs;
        const char *ud;
        int isBinary;
        const char *text;
    } cases[] = {
        {0x00, "02E834", 0, "hi"},       {0x10, "02E834", 0, "hi"},
        {0x11, "02E834", 0, "hi"},       {0xF0, "02E834", 0, "hi"},
        {0xF1, "02E834", 0, "hi"},       {0x04, "026869", 1, "hi"},
        {0xF6, "026869", 1, "hi"},       {0x0C, "026869", 1, "hi"},
        {0x08, "0400680069", 0, "hi"},   {0x18, "0400680069", 0, "hi"},
        {0x48, "0400680069", 0, "hi"},
        // Message-waiting groups carry GSM 7-bit text (1100, 1101) or UCS-2
        // (1110); their bit 3 is the indication, not the alphabet.
        {0xC8, "02E834", 0, "hi"},       {0xD8, "02E834", 0, "hi"},
        {0xD0, "02E834", 0, "hi"},       {0xE0, "0400680069", 0, "hi"},
        {0xE8, "0400680069", 0, "hi"},
        // Group 1111: bit 2 alone chooses GSM 7-bit or 8-bit data; the
        // reserved bit 3 does not make UCS-2.
        {0xF2, "02E834", 0, "hi"},       {0xF8, "02E834", 0, "hi"},
        {0xFB, "02E834", 0, "hi"},       {0xF4, "026869", 1, "hi"},
        {0xFC, "026869", 1, "hi"},       {0xFF, "026869", 1, "hi"},
    };
    for (const auto &c : cases) {
        char buf[64];
        snprintf(buf, sizeof buf, "000481214300%02X11111111111163", c.dcs);
        std::vector<unsigned char> pdu = hex(std::string(buf) + c.ud);
        SmsRecord rec;
        int type;
        ASSERT_EQ(Sms_decode(&type, &rec, pdu.data(), static_cast<int>(pdu.size())), 0) << c.dcs;
        EXPECT_EQ(rec.isBinary, c.isBinary) << c.dcs;
        EXPECT_EQ(std::string(rec.text, rec.textLength), c.text) << c.dcs;
    }
}

TEST(SmsDecode, StatusReportEndingWithItsStatusHasNoParameters) {
    std::vector<unsigned char> pdu = hex("02070B916407281553F8 11111111111163 11111111112163 46");
    SmsRecord rec;
    int type;
    ASSERT_EQ(Sms_decode(&type, &rec, pdu.data(), static_cast<int>(pdu.size())), 0);
    EXPECT_EQ(type, SMS_STATUS_REPORT);
    EXPECT_EQ(rec.status, 0x46);
    EXPECT_EQ(rec.hasParams, 0);
    EXPECT_EQ(rec.isBinary, 0);
    EXPECT_EQ(rec.textLength, 0);
    EXPECT_STREQ(rec.text, "");
}

TEST(SmsDecode, StatusReportParametersEachOnlyWhenIndicated) {
    // TP-PI 02: only a DCS (8-bit), no PID and no user data.
    std::vector<unsigned char> pdu = hex("02070B916407281553F8 11111111111163 11111111112163 00 02 04");
    SmsRecord rec;
    int type;
    ASSERT_EQ(Sms_decode(&type, &rec, pdu.data(), static_cast<int>(pdu.size())), 0);
    EXPECT_EQ(rec.hasParams, 1);
    EXPECT_EQ(rec.pid, 0);
    EXPECT_EQ(rec.textLength, 0);
    // TP-PI 05: PID 0x41 and 7-bit user data (no DCS octet: 0x00).
    pdu = hex("02070B916407281553F8 11111111111163 11111111112163 00 05 41 02 E834");
    ASSERT_EQ(Sms_decode(&type, &rec, pdu.data(), static_cast<int>(pdu.size())), 0);
    EXPECT_EQ(rec.pid, 0x41);
    EXPECT_EQ(rec.isBinary, 0);
    EXPECT_STREQ(rec.text, "hi");
}

TEST(SmsDecode, SubmitValidityFormats) {
    // none (00), enhanced (01) and absolute (11): the octet is not kept.
    const char *pdus[] = {
        "01000B916407281553F80000 02E834",
        "09000B916407281553F80000 01020304050607 02E834",
        "19000B916407281553F80000 11111111111163 02E834",
    };
    for (const char *p : pdus) {
        std::vector<unsigned char> pdu = hex(p);
        SmsRecord rec;
        int type;
        ASSERT_EQ(Sms_decode(&type, &rec, pdu.data(), static_cast<int>(pdu.size())), 0) << p;
        EXPECT_EQ(type, SMS_SUBMIT);
        EXPECT_EQ(rec.validity, 0u) << p;
        EXPECT_STREQ(rec.text, "hi") << p;
    }
}

TEST(SmsDecode, FirstOctetWithBothLowBitsIsRefusedAndTheRecordUntouched) {
    std::vector<unsigned char> pdu = hex("03000B916407281553F80000AA0AE8329BFD4697D9EC37");
    SmsRecord rec, before;
    memset(&rec, 0x5A, sizeof rec);
    before = rec;
    int type = -1;
    EXPECT_EQ(Sms_decode(&type, &rec, pdu.data(), static_cast<int>(pdu.size())), HK_ERR_BAD_ARG);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(memcmp(&rec, &before, sizeof rec), 0);
    pdu[0] = 0xFF;
    EXPECT_EQ(Sms_decode(nullptr, &rec, pdu.data(), static_cast<int>(pdu.size())), HK_ERR_BAD_ARG);
    EXPECT_EQ(memcmp(&rec, &before, sizeof rec), 0);
}

TEST(SmsDecode, SevenBitWithoutHeaderTracesASurplusSeptet) {
    // Seven septets fill seven octets, which could hold eight.
    std::vector<unsigned char> pdu = hex("00048121430000" "11111111111163" "07" "D7327BFC6E9701");
    TraceCapture trace;
    SmsRecord rec;
    int type;
    ASSERT_EQ(Sms_decode(&type, &rec, pdu.data(), static_cast<int>(pdu.size())), 0);
    EXPECT_STREQ(rec.text, "Welcome");
    EXPECT_EQ(rec.textLength, 7);
    EXPECT_TRUE(trace.contains("Trace: sms, 313\n"));
}

TEST(SmsDecode, WholeDefaultAlphabetOfAPhone) {
    // All 128 codes in order, a blank in the place of the escape.
    std::vector<unsigned char> pdu = hex(
        "01000B915310101010100000808080604028180E888462C168381E90886442A9582E988C06C4E9783EA09068442A"
        "994EA8946AC56AB95EB0986C46ABD96EB89C6EC7EBF97EC0A070482C1A8FC8A472C96C3A9FD0A8744AAD5AAFD8AC"
        "76CBED7ABFE0B0784C2E9BCFE8B47ACD6EBBDFF0B87C4EAFDBEFF8BC7ECFEFFBFF");
    SmsRecord rec;
    int type;
    ASSERT_EQ(Sms_decode(&type, &rec, pdu.data(), static_cast<int>(pdu.size())), 0);
    const char *want =
        "@\xC2\xA3$\xC2\xA5\xC3\xA8\xC3\xA9\xC3\xB9\xC3\xAC\xC3\xB2\xC3\x87\n\xC3\x98\xC3\xB8\r"
        "\xC3\x85\xC3\xA5\xCE\x94_\xCE\xA6\xCE\x93\xCE\x9B\xCE\xA9\xCE\xA0\xCE\xA8\xCE\xA3\xCE\x98"
        "\xCE\x9E \xC3\x86\xC3\xA6\xC3\x9F\xC3\x89 !\"#\xC2\xA4%&'()*+,-./0123456789:;<=>?"
        "\xC2\xA1" "ABCDEFGHIJKLMNOPQRSTUVWXYZ\xC3\x84\xC3\x96\xC3\x91\xC3\x9C\xC2\xA7\xC2\xBF"
        "abcdefghijklmnopqrstuvwxyz\xC3\xA4\xC3\xB6\xC3\xB1\xC3\xBC\xC3\xA0";
    EXPECT_STREQ(rec.text, want);
    EXPECT_EQ(rec.textLength, strlen(want));
}

TEST(SmsDecode, ExtensionTableOfAPhone) {
    std::vector<unsigned char> pdu = hex("01000B91531010101010000015 1BC58602DAA036A9CD6BC3DBF436BE0D705306");
    SmsRecord rec;
    int type;
    ASSERT_EQ(Sms_decode(&type, &rec, pdu.data(), static_cast<int>(pdu.size())), 0);
    EXPECT_STREQ(rec.text, "\x0C^ {}\\[~]|\xE2\x82\xAC");
}

TEST(SmsDecode, HeaderClaimingMoreThanTheUserDataLeavesTheTextEmpty) {
    // TP-UDL 3 (septets) but a header of 6 octets.
    std::vector<unsigned char> pdu = hex("40048121430000" "11111111111163" "03" "050003010201" "E834");
    SmsRecord rec;
    int type;
    ASSERT_EQ(Sms_decode(&type, &rec, pdu.data(), static_cast<int>(pdu.size())), 0);
    EXPECT_EQ(rec.hasUdh, 1);
    EXPECT_EQ(rec.udhLength, 6);
    EXPECT_STREQ(rec.text, "");
    EXPECT_EQ(rec.textLength, 0);
    // The same with 8-bit data and UCS-2.
    pdu = hex("40048121430004" "11111111111163" "03" "050003010201" "6869");
    ASSERT_EQ(Sms_decode(&type, &rec, pdu.data(), static_cast<int>(pdu.size())), 0);
    EXPECT_EQ(rec.textLength, 0);
    pdu = hex("40048121430008" "11111111111163" "03" "050003010201" "0068");
    ASSERT_EQ(Sms_decode(&type, &rec, pdu.data(), static_cast<int>(pdu.size())), 0);
    EXPECT_EQ(rec.textLength, 0);
}

TEST(SmsDecode, LongHeaderIsKeptUpToItsField) {
    // UDHL 0xC8 claims 201 header octets; 139 are kept.
    std::string pdu = "40048121430004" "11111111111163" "FF" "C8";
    for (int i = 0; i < 200; ++i) pdu += "AB";
    std::vector<unsigned char> bytes = hex(pdu);
    SmsRecord rec;
    int type;
    ASSERT_EQ(Sms_decode(&type, &rec, bytes.data(), static_cast<int>(bytes.size())), 0);
    EXPECT_EQ(rec.udhLength, 139);
    EXPECT_EQ(rec.udh[0], 0xC8);
    EXPECT_EQ(rec.udh[138], 0xAB);
    EXPECT_EQ(rec.textLength, 0);
}

TEST(SmsDecode, TextsLongerThanTheRoomsAreCut) {
    // 8-bit: 255 octets claimed and present; 211 kept.
    std::string pdu8 = "00048121430004" "11111111111163" "FF";
    for (int i = 0; i < 255; ++i) pdu8 += "5A";
    std::vector<unsigned char> bytes = hex(pdu8);
    SmsRecord rec;
    int type;
    ASSERT_EQ(Sms_decode(&type, &rec, bytes.data(), static_cast<int>(bytes.size())), 0);
    EXPECT_EQ(rec.textLength, 211);
    // 7-bit: 255 septets of Greek capitals (2 UTF-8 bytes each): 160
    // characters fit the UCS-2 room, 105 of them the UTF-8 room.
    std::vector<unsigned char> codes(255, 0x10);
    std::vector<unsigned char> packed(224);
    int n = GsmUtil_enc7BitStr(codes.data(), 255, packed.data(), static_cast<int>(packed.size()), 0);
    std::vector<unsigned char> pdu7 = hex("00048121430000" "11111111111163" "FF");
    pdu7.insert(pdu7.end(), packed.begin(), packed.begin() + n);
    ASSERT_EQ(Sms_decode(&type, &rec, pdu7.data(), static_cast<int>(pdu7.size())), 0);
    EXPECT_EQ(rec.textLength, 210);
    std::string greek;
    for (int i = 0; i < 105; ++i) greek += "\xCE\x94";
    EXPECT_STREQ(rec.text, greek.c_str());
}

}  // namespace
