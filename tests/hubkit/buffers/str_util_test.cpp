#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hubkit/hk_result.h"
#include "hubkit/str_util.h"

namespace {

int sign(int v) { return (v > 0) - (v < 0); }

struct CmpCase {
    const char *a;
    const char *b;
    int expected;  // sign
};

TEST(StrUtil, StricmpIgnoresAsciiCaseOnly) {
    const CmpCase cases[] = {
        {"OK", "ok", 0},
        {"+CMTI", "+cmti", 0},
        {"abc", "abd", -1},
        {"ABD", "abc", 1},
        {"ab", "abc", -1},
        {"abc", "AB", 1},
        {"", "", 0},
        {"", "a", -1},
        {nullptr, "", 0},
        {nullptr, nullptr, 0},
        {"a", nullptr, 1},
        // '[' (0x5B) sorts after 'Z' but before 'a': folding to lower case
        // puts it below the letters.
        {"[", "a", -1},
        {"\xC4", "\xE4", -1},  // bytes above 0x7F are not folded
        {"\xE4", "a", 1},      // and compare as unsigned
    };
    for (const CmpCase &c : cases) {
        SCOPED_TRACE(std::string(c.a ? c.a : "(null)") + " vs " + (c.b ? c.b : "(null)"));
        EXPECT_EQ(sign(StrUtil_stricmp(c.a, c.b)), c.expected);
        EXPECT_EQ(sign(StrUtil_stricmp(c.b, c.a)), -c.expected);
    }
}

TEST(StrUtil, StrnicmpStopsAfterN) {
    EXPECT_EQ(StrUtil_strnicmp("+CPBR: 1", "+cpbr=?", 5), 0);
    EXPECT_LT(StrUtil_strnicmp("+CPBR: 1", "+cpbr=?", 6), 0);
    EXPECT_EQ(StrUtil_strnicmp("abc", "xyz", 0), 0);
    EXPECT_EQ(StrUtil_strnicmp("abc", "xyz", -1), 0);
    EXPECT_EQ(StrUtil_strnicmp("ab", "AB", 10), 0);
    EXPECT_GT(StrUtil_strnicmp("abc", "AB", 10), 0);
}

TEST(StrUtil, StristrFindsFirstPlaceIgnoringCase) {
    struct Case {
        const char *text;
        const char *needle;
        int at;  // -1: not found
    } cases[] = {
        {"x-obex/folder-listing", "FOLDER", 7},
        {"<folder name=\"User Data\"/>", "user data", 14},
        {"aaab", "AAB", 1},
        {"abc", "", 0},
        {"", "", 0},
        {"", "a", -1},
        {"abc", "abcd", -1},
        {"abcabc", "CA", 2},
        {"ab", "b\xE4", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.needle);
        char *p = StrUtil_stristr(c.text, c.needle);
        if (c.at < 0)
            EXPECT_EQ(p, nullptr);
        else
            EXPECT_EQ(p, c.text + c.at);
    }
    EXPECT_EQ(StrUtil_stristr(nullptr, "a"), nullptr);
}

TEST(StrUtil, StrxfrmNeverWritesPastSizeAndAlwaysTerminates) {
    struct Case {
        const char *src;
        int size;
        const char *expected;
        int result;
    } cases[] = {
        {"Veloran", 64, "Veloran", 7},
        {"Veloran", 8, "Veloran", 7},   // exactly fits with its terminator
        {"Veloran", 7, "Velora", 6},    // cut by one
        {"Veloran", 1, "", 0},
        {"", 5, "", 0},
        {nullptr, 5, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        char buf[80];
        std::memset(buf, '#', sizeof buf);
        EXPECT_EQ(StrUtil_strxfrm(buf, c.src, c.size), c.result);
        EXPECT_STREQ(buf, c.expected);
        for (size_t i = static_cast<size_t>(c.size); i < sizeof buf; ++i)
            ASSERT_EQ(buf[i], '#') << "byte " << i << " written";
    }
}

TEST(StrUtil, StrxfrmRefusesNoRoom) {
    char buf[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(StrUtil_strxfrm(buf, "abc", 0), HK_ERR_BAD_ARG);
    EXPECT_EQ(StrUtil_strxfrm(buf, "abc", -3), HK_ERR_BAD_ARG);
    EXPECT_EQ(buf[0], '#');
    EXPECT_EQ(StrUtil_strxfrm(nullptr, "abc", 4), HK_ERR_BAD_ARG);
}

TEST(StrUtil, StrnxfrmCopiesACountedTextWithinTheRoom) {
    struct Case {
        const char *src;
        int n, size;
        int result;
        const char *expected;
    };
    const Case cases[] = {
        {"CONNECT 9600", 7, 16, 7, "CONNECT"},  // a line not terminated at n
        {"+CSCA: \"x\"", 11, 8, 7, "+CSCA: "},  // cut to the room
        {"abc", 3, 4, 3, "abc"},                 // exactly fits
        {"abc", 0, 4, 0, ""},
        {"abc", -2, 4, 0, ""},
        {nullptr, 5, 4, 0, ""},
    };
    for (const Case &c : cases) {
        char buf[20];
        std::memset(buf, '#', sizeof buf);
        EXPECT_EQ(StrUtil_strnxfrm(buf, c.size, c.src, c.n), c.result) << c.expected;
        EXPECT_STREQ(buf, c.expected);
        for (size_t i = static_cast<size_t>(c.size); i < sizeof buf; ++i)
            ASSERT_EQ(buf[i], '#') << "byte " << i << " written";
    }
    char none[2] = {'#', '#'};
    EXPECT_EQ(StrUtil_strnxfrm(none, 0, "abc", 3), 0);
    EXPECT_EQ(none[0], '#');
    EXPECT_EQ(StrUtil_strnxfrm(nullptr, 4, "abc", 3), 0);
}

TEST(StrUtil, StartsWithNoCaseWithinTheLength) {
    struct Case {
        const char *text;
        int len;
        const char *prefix;
        int result;
    };
    const Case cases[] = {
        {"+CMGL: 1,0,,23", -1, "+CMGL:", 1},
        {"+cmgl: 1,0,,23", -1, "+CMGL:", 1},
        {"+CMGL: 1,0,,23", 6, "+CMGL:", 1},   // exactly the prefix
        {"+CMGL: 1,0,,23", 5, "+CMGL:", 0},   // the length cuts it
        {"+CMG", -1, "+CMGL:", 0},            // the text ends first
        {"+CMGR: 1", -1, "+CMGL:", 0},
        {"anything", 0, "", 1},
        {nullptr, -1, "", 1},
        {nullptr, -1, "A", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StrUtil_startsWithNoCase(c.text, c.len, c.prefix), c.result)
            << (c.text ? c.text : "(null)") << " " << c.len << " " << c.prefix;
}

TEST(StrUtil, CaseConversionInPlace) {
    char num[] = "+49ABCdef*#\xC4";
    EXPECT_EQ(StrUtil_strlwr(num), num);
    EXPECT_STREQ(num, "+49abcdef*#\xC4");
    char hex[] = "0a1b2c[z]";
    EXPECT_EQ(StrUtil_strupr(hex), hex);
    EXPECT_STREQ(hex, "0A1B2C[Z]");
    EXPECT_EQ(StrUtil_strlwr(nullptr), nullptr);
    EXPECT_EQ(StrUtil_strupr(nullptr), nullptr);
}

TEST(StrUtil, IsAllAscii) {
    EXPECT_EQ(StrUtil_isAllAscii("John Smith <j@x.org>\x7F"), 1);
    EXPECT_EQ(StrUtil_isAllAscii(""), 1);
    EXPECT_EQ(StrUtil_isAllAscii(nullptr), 1);
    EXPECT_EQ(StrUtil_isAllAscii("J\xC3\xBCrgen"), 0);
    EXPECT_EQ(StrUtil_isAllAscii("abc\x80"), 0);
}

}  // namespace
