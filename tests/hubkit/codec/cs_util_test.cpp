#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hubkit/cs_util.h"
#include "sms_test_util.h"

using sms_test::units;

namespace {

std::vector<unsigned> toUcs2(const std::string &utf8, int room = 64) {
    std::vector<unsigned char> buf(2 * room + 2, 0xEE);
    int n = CsUtil_utf8ToUcs2(utf8.data(), static_cast<int>(utf8.size()), buf.data(), room);
    EXPECT_EQ(buf[2 * n], 0);
    EXPECT_EQ(buf[2 * n + 1], 0) << "terminating unit";
    EXPECT_EQ(buf[2 * room], 0xEE) << "wrote past the room";
    return units(buf.data(), n);
}

TEST(CsUtil, Utf8ToUcs2StoresHighByteFirst) {
    unsigned char buf[8];
    ASSERT_EQ(CsUtil_utf8ToUcs2("A\xE2\x82\xAC", -1, buf, 4), 2);  // "A€"
    EXPECT_EQ(buf[0], 0x00);
    EXPECT_EQ(buf[1], 0x41);
    EXPECT_EQ(buf[2], 0x20);
    EXPECT_EQ(buf[3], 0xAC);
    EXPECT_EQ(buf[4], 0x00);
    EXPECT_EQ(buf[5], 0x00);
}

TEST(CsUtil, Utf8ToUcs2OfEveryLength) {
    EXPECT_EQ(toUcs2("\x7F"), (std::vector<unsigned>{0x7F}));
    EXPECT_EQ(toUcs2("\xC2\xA3\xC3\xBC"), (std::vector<unsigned>{0xA3, 0xFC}));
    EXPECT_EQ(toUcs2("\xE4\xB8\xAD\xEF\xBF\xBF"), (std::vector<unsigned>{0x4E2D, 0xFFFF}));
    // Above U+FFFF: a surrogate pair.
    EXPECT_EQ(toUcs2("\xF0\x9F\x98\x80"), (std::vector<unsigned>{0xD83D, 0xDE00}));
}

TEST(CsUtil, InvalidUtf8BecomesReplacementCharacters) {
    const unsigned R = 0xFFFD;
    struct Case {
        std::string in;
        std::vector<unsigned> out;
    } cases[] = {
        {"a\x80" "b", {'a', R, 'b'}},                    // stray continuation byte
        {"\xC0\xAF", {R, R}},                            // overlong "/"
        {"\xE0\x80\xAF", {R, R, R}},                     // overlong, three bytes
        {"\xED\xA0\x80", {R, R, R}},                     // an encoded surrogate
        {"\xF4\x90\x80\x80", {R, R, R, R}},              // above U+10FFFF
        {"\xF5\x80", {R, R}},
        {"\xFF", {R}},
        {"\xE2\x82", {R}},                               // cut at the end
        {"\xE2\x82" "A", {R, 'A'}},                      // cut before another character
        {"\xC3", {R}},
    };
    for (const Case &c : cases) EXPECT_EQ(toUcs2(c.in), c.out) << sms_test::toHex(
        reinterpret_cast<const unsigned char *>(c.in.data()), static_cast<int>(c.in.size()));
}

TEST(CsUtil, Utf8ToUcs2KeepsToTheRoom) {
    EXPECT_EQ(toUcs2("abcdef", 4), (std::vector<unsigned>{'a', 'b', 'c'}));
    // A surrogate pair that does not fit whole is left out.
    EXPECT_EQ(toUcs2("ab\xF0\x9F\x98\x80", 4), (std::vector<unsigned>{'a', 'b'}));
    unsigned char one[2] = {0xEE, 0xEE};
    EXPECT_EQ(CsUtil_utf8ToUcs2("abc", -1, one, 1), 0);
    EXPECT_EQ(one[0], 0);
    EXPECT_EQ(one[1], 0);
    EXPECT_EQ(CsUtil_utf8ToUcs2("abc", -1, one, 0), 0);
}

TEST(CsUtil, Utf8ToUcs2StopsAtAZeroByte) {
    EXPECT_EQ(toUcs2(std::string("ab\0cd", 5)), (std::vector<unsigned>{'a', 'b'}));
}

TEST(CsUtil, Ucs2ToUtf8OfEveryLength) {
    auto in = sms_test::ucs2({0x41, 0xE9, 0x20AC, 0xD83D, 0xDE00});
    char out[32];
    int n = CsUtil_ucs2ToUtf8(in.data(), 5, out, sizeof out);
    EXPECT_EQ(std::string(out, n), "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(out[n], 0);
}

TEST(CsUtil, LoneSurrogatesBecomeReplacementCharacters) {
    auto in = sms_test::ucs2({0xD83D, 0x41, 0xDE00, 0xD800});
    char out[32];
    int n = CsUtil_ucs2ToUtf8(in.data(), 4, out, sizeof out);
    EXPECT_EQ(std::string(out, n), "\xEF\xBF\xBD" "A" "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(CsUtil, Ucs2ToUtf8NeverCutsACharacter) {
    auto in = sms_test::ucs2({0x41, 0x20AC, 0x42});
    char out[8];
    memset(out, 0x55, sizeof out);
    EXPECT_EQ(CsUtil_ucs2ToUtf8(in.data(), 3, out, 4), 1);  // "€" needs 3 bytes + the 0
    EXPECT_STREQ(out, "A");
    EXPECT_EQ(out[4], 0x55);
    EXPECT_EQ(CsUtil_ucs2ToUtf8(in.data(), 3, out, 5), 4);
    EXPECT_STREQ(out, "A\xE2\x82\xAC");
}

TEST(CsUtil, Ucs2ToUtf8StopsAtAZeroUnitOrTheCount) {
    auto in = sms_test::ucs2({0x61, 0x62, 0x00, 0x63});
    char out[8];
    EXPECT_EQ(CsUtil_ucs2ToUtf8(in.data(), 4, out, sizeof out), 2);
    EXPECT_EQ(CsUtil_ucs2ToUtf8(in.data(), -1, out, sizeof out), 2);
    EXPECT_EQ(CsUtil_ucs2ToUtf8(in.data(), 1, out, sizeof out), 1);
    EXPECT_STREQ(out, "a");
}

TEST(CsUtil, RoundTripOfTheBasicPlane) {
    // Every unit outside the surrogates comes back unchanged.
    std::vector<unsigned char> in;
    for (unsigned u = 1; u <= 0xFFFF; ++u) {
        if (u >= 0xD800 && u <= 0xDFFF) continue;
        in.push_back(static_cast<unsigned char>(u >> 8));
        in.push_back(static_cast<unsigned char>(u & 0xFF));
    }
    int count = static_cast<int>(in.size() / 2);
    std::vector<char> utf8(4 * in.size());
    int n = CsUtil_ucs2ToUtf8(in.data(), count, utf8.data(), static_cast<int>(utf8.size()));
    std::vector<unsigned char> back(in.size() + 2);
    EXPECT_EQ(CsUtil_utf8ToUcs2(utf8.data(), n, back.data(), count + 1), count);
    EXPECT_TRUE(memcmp(back.data(), in.data(), in.size()) == 0);
}

}  // namespace
