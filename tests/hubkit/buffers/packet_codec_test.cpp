#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hubkit/byte_order.h"
#include "hubkit/crc32.h"
#include "hubkit/hk_result.h"
#include "hubkit/ira_util.h"
#include "hubkit/sk_buf.h"

namespace {

void expectConsistent(const SkBuf *sb) {
    EXPECT_LE(sb->head, sb->data);
    EXPECT_LE(sb->data, sb->tail);
    EXPECT_LE(sb->tail, sb->end);
    EXPECT_EQ(sb->len, sb->tail - sb->data);
}

TEST(SkBuf, BuildsAPacketWithHeadRoomAndTailRoom) {
    SkBuf *sb = SkBuf_new(80);
    ASSERT_NE(sb, nullptr);
    EXPECT_EQ(sb->len, 0);
    EXPECT_EQ(SkBuf_tailroom(sb), 80);
    EXPECT_EQ(SkBuf_headroom(sb), 0);
    // Reserve the 3-byte packet head, fill a Connection-Id header, then put
    // the head in front.
    ASSERT_EQ(SkBuf_reserve(sb, 3), 0);
    uint8_t *hdr = SkBuf_put(sb, 5);
    ASSERT_NE(hdr, nullptr);
    hdr[0] = 0xCB;
    uint32_put(hdr + 1, 0x00000001);
    EXPECT_EQ(SkBuf_tailroom(sb), 72);
    uint8_t *pkt = SkBuf_push(sb, 3);
    ASSERT_EQ(pkt, sb->head);
    pkt[0] = 0x82;
    uint16_put(pkt + 1, static_cast<uint16_t>(sb->len));
    const uint8_t expected[] = {0x82, 0x00, 0x08, 0xCB, 0x00, 0x00, 0x00, 0x01};
    ASSERT_EQ(sb->len, 8);
    EXPECT_EQ(std::memcmp(sb->data, expected, 8), 0);
    expectConsistent(sb);
    // Taking the head off a received packet.
    uint8_t *rest = SkBuf_pull(sb, 3);
    EXPECT_EQ(rest, sb->data);
    EXPECT_EQ(sb->len, 5);
    EXPECT_EQ(sb->data[0], 0xCB);
    expectConsistent(sb);
    SkBuf_delete(sb);
}

TEST(SkBuf, RequestsThatDoNotFitChangeNothing) {
    SkBuf *sb = SkBuf_new(10);
    ASSERT_EQ(SkBuf_reserve(sb, 2), 0);
    ASSERT_NE(SkBuf_put(sb, 8), nullptr);  // exactly the tail room
    EXPECT_EQ(SkBuf_put(sb, 1), nullptr);
    EXPECT_EQ(SkBuf_push(sb, 3), nullptr);  // head room is 2
    EXPECT_EQ(SkBuf_pull(sb, 9), nullptr);
    EXPECT_EQ(SkBuf_put(sb, -1), nullptr);
    EXPECT_EQ(SkBuf_pull(sb, -1), nullptr);
    EXPECT_EQ(SkBuf_push(sb, -1), nullptr);
    EXPECT_EQ(SkBuf_reserve(sb, 1), HK_ERR_BAD_ARG);  // holds data
    EXPECT_EQ(SkBuf_trim(sb, 9), HK_ERR_BAD_ARG);
    EXPECT_EQ(SkBuf_trim(sb, -1), HK_ERR_BAD_ARG);
    EXPECT_EQ(sb->len, 8);
    EXPECT_EQ(SkBuf_headroom(sb), 2);
    EXPECT_EQ(SkBuf_tailroom(sb), 0);
    expectConsistent(sb);
    SkBuf_reset(sb);
    EXPECT_EQ(sb->len, 0);
    EXPECT_EQ(SkBuf_tailroom(sb), 10);
    EXPECT_EQ(SkBuf_reserve(sb, 11), HK_ERR_BAD_ARG);
    SkBuf_delete(sb);
    EXPECT_EQ(SkBuf_new(0), nullptr);
    SkBuf_delete(nullptr);
}

TEST(SkBuf, TrimAfterMovingBytesDropsAHeader) {
    // Dropping the 5-byte Connection-Id header after the 3-byte head: move
    // the rest down, then shorten by 5.
    SkBuf *sb = SkBuf_new(16);
    const uint8_t pkt[10] = {0x02, 0x00, 0x0A, 0xCB, 0, 0, 0, 1, 0x48, 0x00};
    std::memcpy(SkBuf_put(sb, 10), pkt, 10);
    std::memmove(sb->data + 3, sb->data + 8, 2);
    ASSERT_EQ(SkBuf_trim(sb, sb->len - 5), 0);
    const uint8_t expected[5] = {0x02, 0x00, 0x0A, 0x48, 0x00};
    ASSERT_EQ(sb->len, 5);
    EXPECT_EQ(std::memcmp(sb->data, expected, 5), 0);
    EXPECT_EQ(SkBuf_tailroom(sb), 11);
    expectConsistent(sb);
    SkBuf_delete(sb);
}

TEST(ByteOrder, BigEndianAtAnyAddress) {
    uint8_t b[7] = {0xEE, 0, 0, 0, 0, 0, 0xEE};
    uint16_put(b + 1, 0x1234);
    EXPECT_EQ(b[1], 0x12);
    EXPECT_EQ(b[2], 0x34);
    EXPECT_EQ(uint16_get(b + 1), 0x1234);
    uint16_put(b + 1, 0xFFFE);
    EXPECT_EQ(uint16_get(b + 1), 0xFFFE);
    uint32_put(b + 2, 0xA1B2C3D4u);
    EXPECT_EQ(b[2], 0xA1);
    EXPECT_EQ(b[5], 0xD4);
    EXPECT_EQ(uint32_get(b + 2), 0xA1B2C3D4u);
    EXPECT_EQ(b[0], 0xEE);
    EXPECT_EQ(b[6], 0xEE);
    const uint8_t len[] = {0xA0, 0x00, 0x03};  // an OBEX response head
    EXPECT_EQ(uint16_get(len + 1), 3);
}

TEST(IraUtil, BytesToHexText) {
    const uint8_t addr[6] = {0x00, 0x1a, 0x7d, 0xda, 0x71, 0x13};
    char text[14];
    EXPECT_EQ(IraUtil_bufToIra(addr, 6, text, sizeof text), 12);
    EXPECT_STREQ(text, "001A7DDA7113");
    EXPECT_EQ(IraUtil_bufToIra(addr, 0, text, 1), 0);
    EXPECT_STREQ(text, "");
    // 6 bytes need 13 characters with the terminator.
    std::memset(text, '#', sizeof text);
    EXPECT_EQ(IraUtil_bufToIra(addr, 6, text, 12), HK_ERR_BAD_ARG);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(text[1], '#');
    EXPECT_EQ(IraUtil_bufToIra(addr, 6, text, 13), 12);
    EXPECT_EQ(IraUtil_bufToIra(nullptr, 2, text, 13), HK_ERR_BAD_ARG);
    EXPECT_EQ(IraUtil_bufToIra(addr, -1, text, 13), HK_ERR_BAD_ARG);
    EXPECT_EQ(IraUtil_bufToIra(addr, 1, nullptr, 13), HK_ERR_BAD_ARG);
    EXPECT_EQ(IraUtil_bufToIra(addr, 1, text, 0), HK_ERR_BAD_ARG);
}

TEST(IraUtil, HexTextToBytes) {
    struct Case {
        const char *text;
        int max;
        int result;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"001A7DDA7113", 8, 6, {0x00, 0x1A, 0x7D, 0xDA, 0x71, 0x13}},
        {"001a7dda7113", 8, 6, {0x00, 0x1A, 0x7D, 0xDA, 0x71, 0x13}},
        {"0791947101670000", 512, 8, {0x07, 0x91, 0x94, 0x71, 0x01, 0x67, 0x00, 0x00}},
        {"004A006F0068006E", 3, 3, {0x00, 0x4A, 0x00}},  // at most max bytes
        {"", 8, 0, {}},
        {"FF", 0, 0, {}},
        // malformed: odd number of digits, non-digits anywhere, blanks
        {"ABC", 8, HK_ERR_MALFORMED, {}},
        {"0", 8, HK_ERR_MALFORMED, {}},
        {"0G", 8, HK_ERR_MALFORMED, {}},
        {"G0", 8, HK_ERR_MALFORMED, {}},
        {"00 11", 8, HK_ERR_MALFORMED, {}},
        {"0x11", 8, HK_ERR_MALFORMED, {}},
        {"11\r\n", 8, HK_ERR_MALFORMED, {}},
        {"112233-4", 2, HK_ERR_MALFORMED, {}},  // beyond max still checked
        {"1\xC0", 8, HK_ERR_MALFORMED, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        uint8_t buf[16];
        std::memset(buf, 0xAA, sizeof buf);
        int r = IraUtil_iraToBuf(c.text, buf, c.max);
        EXPECT_EQ(r, c.result);
        if (r >= 0) {
            EXPECT_EQ(std::vector<uint8_t>(buf, buf + r), c.bytes);
        }
        for (size_t i = static_cast<size_t>(c.max < 16 ? c.max : 16); i < sizeof buf; ++i)
            ASSERT_EQ(buf[i], 0xAA) << "byte " << i << " written past max";
    }
    uint8_t b[2];
    EXPECT_EQ(IraUtil_iraToBuf(nullptr, b, 2), HK_ERR_BAD_ARG);
    EXPECT_EQ(IraUtil_iraToBuf("00", nullptr, 2), HK_ERR_BAD_ARG);
    EXPECT_EQ(IraUtil_iraToBuf("00", b, -1), HK_ERR_BAD_ARG);
}

TEST(IraUtil, RoundTripOfEveryByte) {
    uint8_t all[256];
    for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
    char text[513];
    ASSERT_EQ(IraUtil_bufToIra(all, 256, text, sizeof text), 512);
    uint8_t back[256];
    ASSERT_EQ(IraUtil_iraToBuf(text, back, sizeof back), 256);
    EXPECT_EQ(std::memcmp(all, back, 256), 0);
}

TEST(Crc32, StandardCheckValues) {
    ASSERT_EQ(Crc32_init(), 0);
    struct Case {
        std::string data;
        uint32_t crc;
    } cases[] = {
        {"123456789", 0xCBF43926u},
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
        {std::string(32, '\0'), 0x190A55ADu},
        {std::string(32, '\xFF'), 0xFF6CAB0Bu},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(Crc32_update(0, c.data.data(), static_cast<int>(c.data.size())), c.crc);
    }
    Crc32_cleanup();
}

TEST(Crc32, PiecesGiveTheSameValue) {
    Crc32_init();
    const char *text = "123456789";
    for (int cut = 0; cut <= 9; ++cut) {
        uint32_t c = Crc32_update(0, text, cut);
        c = Crc32_update(c, text + cut, 9 - cut);
        EXPECT_EQ(c, 0xCBF43926u) << "cut at " << cut;
    }
    EXPECT_EQ(Crc32_update(0x1234u, nullptr, 5), 0x1234u);
    EXPECT_EQ(Crc32_update(0x1234u, text, -1), 0x1234u);
    Crc32_cleanup();
}

}  // namespace
