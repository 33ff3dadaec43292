/*
 * Pins the exact octets, return counts and error codes of the GsmUtil helpers for address fields,
 * septet packing and time stamps. The address table feeds one parameterized test that encodes a
 * number, checks the octets and then decodes those same octets, so a row has to be in the form the
 * decoder gives back. The tests after it cover what such a row cannot hold: dropped separators,
 * cut output, short input and unknown modes. The last test stands apart: it provokes DAX_ASSERT
 * and reads the report back from a trace capture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hubkit/gsm_util.h"
#include "hubkit/hk_result.h"
#include "sms_test_util.h"

using sms_test::hex;
using sms_test::toHex;

namespace {

// One number and its field, used in both directions. In GSMUTIL_NO_TP mode the first octet counts
// digits: the 11 digits of +46708251358 give 0B, then come type 91 and the digits in swapped
// pairs, with F filling the odd place. In GSMUTIL_NO_SCA mode it counts the octets after it: 11
// digits take 6 octets, with the type octet 7. An empty number keeps its type octet in the first
// mode (0081) but is a lone 00 in the second.
struct NoCase {
    const char *number;
    int mode;
    // Signs other than digits have half-octets too: in *#0a the star is A, the hash is B and the
    // letter a is C, which in swapped pairs gives BAC0.
    const char *field;  // hexadecimal
};

// Address fields as phones and the standard write them.
const NoCase kNoCases[] = {
    {"+46708251358", GSMUTIL_NO_TP, "0B916407281553F8"},
    {"+31641600986", GSMUTIL_NO_TP, "0B911346610089F6"},
    {"+358478400241", GSMUTIL_NO_TP, "0C91534887042014"},
    {"5555", GSMUTIL_NO_TP, "04815555"},
    {"123456789", GSMUTIL_NO_TP, "098121436587F9"},
    {"*#0a", GSMUTIL_NO_TP, "0481BAC0"},
    {"", GSMUTIL_NO_TP, "0081"},
    {"+27381000015", GSMUTIL_NO_SCA, "07917283010010F5"},
    {"+358405202090", GSMUTIL_NO_SCA, "07915348500202 09"},
    {"123", GSMUTIL_NO_SCA, "038121F3"},
    {"", GSMUTIL_NO_SCA, "00"},
    {"sipgate", GSMUTIL_NO_TP, "0DD0F334FC1CA69701"},
};

// GoogleTest finds this by argument-dependent lookup for its failure messages; without it a case
// would be shown as raw bytes.
void PrintTo(const NoCase &c, std::ostream *os) { *os << '"' << c.number << "\" mode " << c.mode; }

class GsmNo : public ::testing::TestWithParam<NoCase> {};

TEST_P(GsmNo, EncodesAndDecodesTheField) {
    const NoCase &c = GetParam();
    std::vector<unsigned char> want = hex(c.field);
    unsigned char out[64];
    // The pattern marks untouched room, so that the check of out[n] below can tell a write behind
    // the field.
    memset(out, 0xEE, sizeof out);
    int n = GsmUtil_encNo(c.number, c.mode, out, sizeof out);
    // Fatal on a mismatch, because n is used as an index and a length afterwards and could be a
    // negative error code.
    ASSERT_EQ(n, static_cast<int>(want.size()));
    EXPECT_EQ(toHex(out, n), toHex(want));
    EXPECT_EQ(out[n], 0xEE) << "wrote past its field";

    EXPECT_EQ(GsmUtil_getNoPduLen(want.data(), static_cast<int>(want.size()), c.mode),
              static_cast<int>(want.size()));
    char text[64];
    EXPECT_EQ(GsmUtil_decNo(want.data(), static_cast<int>(want.size()), c.mode, text, sizeof text),
              static_cast<int>(want.size()));
    EXPECT_STREQ(text, c.number);
}

// GoogleTest wants unique names made of letters and digits, so signs are spelled out: "*#0a"
// becomes TpStarHash0a. The mode prefix is needed because the empty number stands in the table
// once for each mode.
std::string noCaseName(const ::testing::TestParamInfo<NoCase> &info) {
    std::string name = info.param.mode == GSMUTIL_NO_SCA ? "Sca" : "Tp";
    const char *n = info.param.number;
    if (!*n) name += "Empty";
    for (; *n; ++n) {
        if (*n == '+') name += "Plus";
        else if (*n == '*') name += "Star";
        else if (*n == '#') name += "Hash";
        else name += *n;
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Fields, GsmNo, ::testing::ValuesIn(kNoCases), noCaseName);

// Blanks, parentheses, hyphen and dot are dropped before the digits are counted (0B is 11), and
// they do not turn the number into an alphanumeric address.
TEST(GsmNo, SkipsVisualSeparatorsOfANumber) {
    unsigned char out[32];
    int n = GsmUtil_encNo("+49 (171) 123-45.6", GSMUTIL_NO_TP, out, sizeof out);
    EXPECT_EQ(toHex(out, n), "0B919471113254F6");
    char text[32];
    GsmUtil_decNo(out, n, GSMUTIL_NO_TP, text, sizeof text);
    EXPECT_STREQ(text, "+49171123456");
}

TEST(GsmNo, TextWithLettersIsAnAlphanumericAddress) {
    unsigned char out[32];
    int n = GsmUtil_encNo("Vodafone", GSMUTIL_NO_TP, out, sizeof out);
    ASSERT_EQ(n, 9);
    EXPECT_EQ(out[0], 14);  // 8 septets = 56 bits = 14 semi-octets
    EXPECT_EQ(out[1], GSMUTIL_TOA_ALPHANUMERIC);
    char text[32];
    EXPECT_EQ(GsmUtil_decNo(out, n, GSMUTIL_NO_TP, text, sizeof text), 9);
    EXPECT_STREQ(text, "Vodafone");
}

TEST(GsmNo, AlphanumericNameKeepsExtensionAndNonAsciiCharacters) {
    unsigned char out[32];
    // The literal is split after \x9C because the letters b and e that follow are hexadecimal
    // digits and would be taken into the escape.
    const char *name = "\xC3\x9C" "ber{1}\xE2\x82\xAC";  // Über{1}€
    int n = GsmUtil_encNo(name, GSMUTIL_NO_TP, out, sizeof out);
    ASSERT_GT(n, 2);
    char text[32];
    GsmUtil_decNo(out, n, GSMUTIL_NO_TP, text, sizeof text);
    EXPECT_STREQ(text, name);
}

// Room for 6 holds five characters and the terminator. The result is still 8, the octets of the
// whole field and not the characters written, so a caller can step over the field even when its
// text was cut.
TEST(GsmNo, DecodeCutsALongNumberToTheRoom) {
    std::vector<unsigned char> f = hex("0B916407281553F8");
    char text[6];
    EXPECT_EQ(GsmUtil_decNo(f.data(), static_cast<int>(f.size()), GSMUTIL_NO_TP, text, sizeof text), 8);
    EXPECT_STREQ(text, "+4670");
}

TEST(GsmNo, DecodeOfAFieldLongerThanTheDataFails) {
    std::vector<unsigned char> f = hex("0B916407281553F8");
    char text[32];
    // Every shorter length is tried, down to zero, so both a missing header and a missing digit
    // octet have to be refused.
    for (int len = 0; len < 8; ++len)
        EXPECT_EQ(GsmUtil_decNo(f.data(), len, GSMUTIL_NO_TP, text, sizeof text), HK_ERR_BAD_ARG) << len;
    std::vector<unsigned char> sca = hex("07917283010010F5");
    EXPECT_EQ(GsmUtil_decNo(sca.data(), 7, GSMUTIL_NO_SCA, text, sizeof text), HK_ERR_BAD_ARG);
    EXPECT_EQ(GsmUtil_decNo(sca.data(), 8, 7, text, sizeof text), HK_ERR_BAD_ARG);  // no such mode
}

// One octet is enough to size a field: 0B means 11 digits in 6 octets plus length and type, 8 in
// all; 07 means 7 octets after the length, also 8.
TEST(GsmNo, LengthComesFromTheLengthOctetAlone) {
    const unsigned char tp[] = {0x0B};
    const unsigned char sca[] = {0x07};
    EXPECT_EQ(GsmUtil_getNoPduLen(tp, 1, GSMUTIL_NO_TP), 8);
    EXPECT_EQ(GsmUtil_getNoPduLen(sca, 1, GSMUTIL_NO_SCA), 8);
    EXPECT_EQ(GsmUtil_getNoPduLen(tp, 0, GSMUTIL_NO_TP), HK_ERR_BAD_ARG);
    EXPECT_EQ(GsmUtil_getNoPduLen(tp, 1, 2), HK_ERR_BAD_ARG);
}

TEST(GsmNo, EncodeIntoTooSmallARoomFails) {
    unsigned char out[8];
    // The field takes exactly 8 octets, so 7 is the largest room that fails and 8 the smallest
    // that works.
    EXPECT_EQ(GsmUtil_encNo("+46708251358", GSMUTIL_NO_TP, out, 7), HK_ERR_BAD_ARG);
    EXPECT_EQ(GsmUtil_encNo("+46708251358", GSMUTIL_NO_TP, out, 8), 8);
    EXPECT_EQ(GsmUtil_encNo("1", 5, out, 8), HK_ERR_BAD_ARG);
}

// Septet packing: the 7-bit user data of "hellohello" (TS 23.040 example).
TEST(Gsm7Bit, PacksAndUnpacksWithoutFillBits) {
    const char *text = "hellohello";
    unsigned char out[16];
    // The input is septet codes, not text; it can be passed as it is because these letters have
    // the same codes in ASCII. 70 bits take 9 octets.
    int n = GsmUtil_enc7BitStr(reinterpret_cast<const unsigned char *>(text), 10, out, sizeof out, 0);
    EXPECT_EQ(toHex(out, n), "E8329BFD4697D9EC37");
    unsigned char back[16];
    EXPECT_EQ(GsmUtil_dec7BitStr(out, n, back, sizeof back, 0), 10);  // 72 bits: 10 septets
    EXPECT_STREQ(reinterpret_cast<char *>(back), text);
}

TEST(Gsm7Bit, FillBitsComeFirstInTheLowBits) {
    const unsigned char codes[] = {0x41, 0x42, 0x43};
    for (int fill = 0; fill <= 6; ++fill) {
        unsigned char out[8];
        memset(out, 0xFF, sizeof out);
        int n = GsmUtil_enc7BitStr(codes, 3, out, sizeof out, fill);
        // 21 bits of codes and the fill, rounded up to octets: fill 3 gives 24 bits and 3 octets,
        // fill 4 gives 25 bits and 4 octets.
        EXPECT_EQ(n, (21 + fill + 7) / 8) << fill;
        EXPECT_EQ(out[0] & ((1 << fill) - 1), 0) << "fill bits are zero";
        // The first code starts right above the fill, and its upper bits go to the next octet when
        // they do not fit: with fill 3 only the low five bits of 0x41 are left here, which is 1.
        EXPECT_EQ(out[0] >> fill, 0x41 & (0xFF >> fill));
        unsigned char back[8];
        int got = GsmUtil_dec7BitStr(out, n, back, sizeof back, fill);
        // More than three is allowed: with fill 4 the 4 octets have 28 bits after the fill, room
        // for a fourth septet that was never packed.
        ASSERT_GE(got, 3);
        EXPECT_EQ(back[0], 0x41);
        EXPECT_EQ(back[1], 0x42);
        EXPECT_EQ(back[2], 0x43);
    }
}

TEST(Gsm7Bit, PacksOnlyWholeCodesThatFit) {
    unsigned char codes[16];
    memset(codes, 0x7F, sizeof codes);
    unsigned char out[8];
    memset(out, 0xAA, sizeof out);
    EXPECT_EQ(GsmUtil_enc7BitStr(codes, 16, out, 3, 0), 3);  // 24 bits: 3 septets
    EXPECT_EQ(out[3], 0xAA);
    EXPECT_EQ(GsmUtil_enc7BitStr(codes, 16, out, 1, 2), 1);  // 2 + 7 bits do not fit: fill bits only
    EXPECT_EQ(GsmUtil_enc7BitStr(codes, 0, out, 8, 1), 1);   // the fill bit alone takes an octet
}

TEST(Gsm7Bit, UnpackStopsAtTheRoomAndTerminates) {
    std::vector<unsigned char> packed = hex("E8329BFD4697D9EC37");
    unsigned char back[5];
    // Room for 5 means four characters and the terminator; an input of no octets still gets its
    // terminator.
    EXPECT_EQ(GsmUtil_dec7BitStr(packed.data(), 9, back, sizeof back, 0), 4);
    EXPECT_STREQ(reinterpret_cast<char *>(back), "hell");
    EXPECT_EQ(GsmUtil_dec7BitStr(packed.data(), 0, back, sizeof back, 0), 0);
    EXPECT_EQ(back[0], 0);
}

TEST(GsmTime, TimeStampsWithTheirZone) {
    struct Case {
        const char *octets;
        // Each octet holds two swapped digits, and the zone counts quarter hours. Bit 3 of the
        // zone octet is the sign: 48 has low half 8, so minus with tens 0, and high half 4, giving
        // -4; 0A has low half A, minus with tens 2, giving -20.
        GsmObsTime t;
    } cases[] = {
        {"99309251619580", {2099, 3, 29, 15, 16, 59, 8}},     // +2 h
        {"20806291731448", {2002, 8, 26, 19, 37, 41, -4}},    // -1 h
        {"80803121702240", {2008, 8, 13, 12, 7, 22, 4}},
        {"0160124130340A", {2010, 6, 21, 14, 3, 43, -20}},    // -5 h
        {"111111111111 63", {2011, 11, 11, 11, 11, 11, 36}},  // +9 h
        {"00101000000000", {2000, 1, 1, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        std::vector<unsigned char> in = hex(c.octets);
        GsmObsTime t;
        ASSERT_EQ(GsmUtil_decObsTime(in.data(), 7, &t), 7);
        EXPECT_EQ(t.year, c.t.year) << c.octets;
        EXPECT_EQ(t.month, c.t.month) << c.octets;
        EXPECT_EQ(t.day, c.t.day) << c.octets;
        EXPECT_EQ(t.hour, c.t.hour) << c.octets;
        EXPECT_EQ(t.minute, c.t.minute) << c.octets;
        EXPECT_EQ(t.second, c.t.second) << c.octets;
        EXPECT_EQ(t.timeZone, c.t.timeZone) << c.octets;
        unsigned char out[7];
        // Encodes the expected record rather than the decoded one, so an error in the decoder
        // cannot hide one in the encoder.
        ASSERT_EQ(GsmUtil_encObsTime(&c.t, out, 7), 7);
        EXPECT_EQ(toHex(out, 7), toHex(in));
    }
}

TEST(GsmTime, OutOfRangeValuesAreClampedAndShortBuffersRefused) {
    // Clamping goes by what the digits can hold, not by the calendar: month 13 stays, hour 120
    // becomes 99. The tens of the zone have three bits, so -100 stops at -79, where 7 with the
    // sign bit is F and the octet reads 9F.
    GsmObsTime t = {1999, 13, -1, 120, 5, 5, -100};
    unsigned char out[7];
    ASSERT_EQ(GsmUtil_encObsTime(&t, out, 7), 7);
    EXPECT_EQ(toHex(out, 7), "9931009950509F");  // 99, 13, 0, 99, 05, 05, -79
    EXPECT_EQ(GsmUtil_encObsTime(&t, out, 6), HK_ERR_BAD_ARG);
    EXPECT_EQ(GsmUtil_decObsTime(out, 6, &t), HK_ERR_BAD_ARG);
}

TEST(GsmUtil, CharacterSetNames) {
    EXPECT_STREQ(GsmUtil_csToStr(0), "GSM");
    EXPECT_STREQ(GsmUtil_csToStr(1), "UCS2");
    EXPECT_STREQ(GsmUtil_csToStr(2), "UTF-8");
    EXPECT_STREQ(GsmUtil_csToStr(3), "");
}

}  // namespace

#include "hubkit/dax_assert.h"
#include "trace_capture.h"

namespace {

TEST(DaxAssert, ReportsTheFailedConditionAndGoesOn) {
    // Has to exist before the first failing assertion, whose report it is to catch.
    qt_test::TraceCapture trace;
    int after = 0;
    DAX_ASSERT(1 + 1 == 3);
    after = 1;
    DAX_ASSERT(after == 1);
    // Null texts are reported as question marks, and the line number is still printed.
    _dax_assert(nullptr, nullptr, 7);
    EXPECT_EQ(after, 1);
    std::string text = trace.text();
    EXPECT_NE(text.find("Assert: 1 + 1 == 3, "), std::string::npos) << text;
    // The report names the source file, so this text has to follow if the file is renamed.
    EXPECT_NE(text.find("gsm_util_test.cpp"), std::string::npos) << text;
    EXPECT_EQ(text.find("after == 1"), std::string::npos) << "a true condition reports nothing";
    EXPECT_NE(text.find("Assert: ?, ?, 7\n"), std::string::npos) << text;
}

}  // namespace
