#include <gtest/gtest.h>

#include <string>

#include "hubkit/hk_result.h"
#include "hubkit/str_buf.h"

namespace {

TEST(StrBuf, AppendsGrowPastTheInitialRoom) {
    StrBuf *sb = StrBuf_new(4);
    ASSERT_NE(sb, nullptr);
    EXPECT_EQ(StrBuf_len(sb), 0);
    EXPECT_STREQ(StrBuf_str(sb), "");
    EXPECT_EQ(StrBuf_appendChars(sb, "LUID-"), 5);
    EXPECT_EQ(StrBuf_appendUint32(sb, 0), 6);
    EXPECT_EQ(StrBuf_appendChar(sb, '/'), 7);
    EXPECT_EQ(StrBuf_appendUint32(sb, 4294967295u), 17);
    EXPECT_EQ(StrBuf_appendBuf(sb, "cc=12xyz", 5), 22);
    EXPECT_STREQ(StrBuf_str(sb), "LUID-0/4294967295cc=12");
    std::string expected = StrBuf_str(sb);
    for (int i = 0; i < 2000; ++i) {
        StrBuf_appendUint32(sb, static_cast<uint32_t>(i));
        expected += std::to_string(i);
    }
    EXPECT_EQ(StrBuf_len(sb), static_cast<int>(expected.size()));
    EXPECT_EQ(std::string(StrBuf_str(sb)), expected);
    StrBuf_delete(sb);
}

TEST(StrBuf, DecimalNumbers) {
    struct Case {
        uint32_t v;
        const char *text;
    } cases[] = {{0, "0"}, {7, "7"}, {10, "10"}, {65535, "65535"}, {1000000, "1000000"},
                 {4294967295u, "4294967295"}};
    StrBuf *sb = StrBuf_new(128);
    for (const Case &c : cases) {
        StrBuf_clear(sb);
        EXPECT_EQ(StrBuf_appendUint32(sb, c.v), static_cast<int>(std::string(c.text).size()));
        EXPECT_STREQ(StrBuf_str(sb), c.text);
    }
    StrBuf_delete(sb);
}

TEST(StrBuf, BytesWithZerosAndAppendOfItself) {
    StrBuf *sb = StrBuf_new(1);
    EXPECT_EQ(StrBuf_appendBuf(sb, "a\0b", 3), 3);
    EXPECT_EQ(StrBuf_len(sb), 3);
    EXPECT_EQ(std::string(StrBuf_str(sb), 3), std::string("a\0b", 3));
    EXPECT_EQ(StrBuf_str(sb)[3], '\0');
    StrBuf_clear(sb);
    StrBuf_appendChars(sb, "abcdefgh");
    // Its own text, while the append has to grow the room.
    EXPECT_EQ(StrBuf_appendChars(sb, StrBuf_str(sb)), 16);
    EXPECT_STREQ(StrBuf_str(sb), "abcdefghabcdefgh");
    StrBuf_delete(sb);
}

TEST(StrBuf, ClearKeepsItUsableAndBadArgumentsChangeNothing) {
    StrBuf *sb = StrBuf_new(0);
    ASSERT_NE(sb, nullptr);
    StrBuf_appendChars(sb, "+CSCA");
    StrBuf_clear(sb);
    EXPECT_EQ(StrBuf_len(sb), 0);
    EXPECT_STREQ(StrBuf_str(sb), "");
    StrBuf_appendChars(sb, "x");
    EXPECT_EQ(StrBuf_appendChars(sb, nullptr), 1);
    EXPECT_EQ(StrBuf_appendBuf(sb, nullptr, 2), HK_ERR_BAD_ARG);
    EXPECT_EQ(StrBuf_appendBuf(sb, "ab", -1), HK_ERR_BAD_ARG);
    EXPECT_EQ(StrBuf_appendBuf(sb, "ab", STRBUF_MAX_LEN), HK_ERR_NO_ROOM);  // too long: refused before reading
    EXPECT_STREQ(StrBuf_str(sb), "x");
    EXPECT_EQ(StrBuf_appendChars(nullptr, "x"), HK_ERR_BAD_ARG);
    EXPECT_EQ(StrBuf_appendUint32(nullptr, 1), HK_ERR_BAD_ARG);
    EXPECT_EQ(StrBuf_len(nullptr), 0);
    EXPECT_STREQ(StrBuf_str(nullptr), "");
    StrBuf_clear(nullptr);
    StrBuf_delete(nullptr);
    StrBuf_delete(sb);
}

}  // namespace
