#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "hubkit/abs_file.h"
#include "hubkit/hk_result.h"
#include "hubkit/mem_buf.h"

namespace {

// Everything goes through the table words, as the host and the services
// use a buffer.
std::string readAll(AbsFile *f) {
    std::string out;
    char chunk[7];  // small on purpose: many reads
    for (;;) {
        int n = f->read(f, chunk, sizeof chunk);
        EXPECT_GE(n, 0);
        if (n <= 0) break;
        out.append(chunk, static_cast<size_t>(n));
    }
    return out;
}

TEST(MemBuf, TableWordsArePlacedAsTheHostExpects) {
    MemBuf *b = MemBuf_new(16, 8);
    ASSERT_NE(b, nullptr);
    AbsFile *f = MemBuf_file(b);
    void **words = reinterpret_cast<void **>(f);
    EXPECT_EQ(words[0], static_cast<void *>(b));
    for (int w : {1, 5, 6, 7, 8, 9, 11}) EXPECT_NE(words[w], nullptr) << "word " << w;
    for (int w : {2, 3, 4, 10}) EXPECT_EQ(words[w], nullptr) << "word " << w;
    // Word 1 releases the buffer (the host's way; ASan checks the free).
    reinterpret_cast<void (*)(AbsFile *)>(words[1])(f);
}

TEST(MemBuf, WriteReadSeekPositionSize) {
    MemBuf *b = MemBuf_new(4, 4);
    AbsFile *f = MemBuf_file(b);
    EXPECT_EQ(f->write(f, "BEGIN:VCARD\r\n", 13), 13);
    EXPECT_EQ(f->printf(f, "N:%s;%s\r\n%d", "Smith", "John", 42), 16);
    EXPECT_EQ(f->size(f), 29);
    EXPECT_EQ(f->position(f), 29);
    EXPECT_EQ(MemBuf_len(b), 29);
    EXPECT_STREQ(MemBuf_buf(b), "BEGIN:VCARD\r\nN:Smith;John\r\n42");
    EXPECT_EQ(readAll(f), "");  // at the end
    EXPECT_EQ(f->seek(f, 0, ABSFILE_SEEK_SET), 0);
    EXPECT_EQ(readAll(f), "BEGIN:VCARD\r\nN:Smith;John\r\n42");
    EXPECT_EQ(f->seek(f, -2, ABSFILE_SEEK_END), 0);
    EXPECT_EQ(f->position(f), 27);
    EXPECT_EQ(f->seek(f, -1, ABSFILE_SEEK_CUR), 0);
    EXPECT_EQ(f->position(f), 26);
    // Writing in the middle overwrites, then extends.
    EXPECT_EQ(f->write(f, "\n4243", 5), 5);
    EXPECT_STREQ(MemBuf_buf(b), "BEGIN:VCARD\r\nN:Smith;John\r\n4243");
    EXPECT_EQ(f->size(f), 31);
    MemBuf_delete(b);
}

TEST(MemBuf, SeekOutsideTheContentIsRefused) {
    MemBuf *b = MemBuf_new(8, 8);
    AbsFile *f = MemBuf_file(b);
    f->write(f, "abcdef", 6);
    struct Case {
        long offset;
        int origin;
    } bad[] = {{-1, ABSFILE_SEEK_SET}, {7, ABSFILE_SEEK_SET}, {1, ABSFILE_SEEK_END},
               {-7, ABSFILE_SEEK_END}, {1, ABSFILE_SEEK_CUR}, {0, 3},
               {0x7FFFFFFF, ABSFILE_SEEK_END}, {-0x7FFFFFFF - 1, ABSFILE_SEEK_SET}};
    for (const Case &c : bad) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(f->seek(f, c.offset, c.origin), HK_ERR_BAD_ARG);
        EXPECT_EQ(f->position(f), 6);  // unchanged
    }
    EXPECT_EQ(f->seek(f, 6, ABSFILE_SEEK_SET), 0);
    EXPECT_EQ(f->seek(f, -6, ABSFILE_SEEK_END), 0);
    EXPECT_EQ(f->position(f), 0);
    MemBuf_delete(b);
}

TEST(MemBuf, GrowsByStepOrByDoublingAndKeepsEveryByte) {
    struct Case {
        int initial, step;
        bool doubling;
    } cases[] = {{0, 0, false}, {1, 1, false}, {10240, 512, false}, {16, 3, false},
                 {8192, 0, true}, {4096, 0, true}, {0, 0, true}, {1, 512, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.initial) + "/" + std::to_string(c.step) +
                     (c.doubling ? " doubling" : ""));
        MemBuf *b = MemBuf_new(c.initial, c.step);
        ASSERT_NE(b, nullptr);
        if (c.doubling) {
            ASSERT_EQ(MemBuf_ctrlDoubleExpand(b, 1), 0);
        }
        AbsFile *f = MemBuf_file(b);
        std::string expected;
        for (int i = 0; i < 3000; ++i) {
            char piece[16];
            int n = std::snprintf(piece, sizeof piece, "%d,", i);
            ASSERT_EQ(f->write(f, piece, n), n);
            expected.append(piece, static_cast<size_t>(n));
        }
        ASSERT_EQ(MemBuf_len(b), static_cast<int>(expected.size()));
        EXPECT_EQ(std::string(MemBuf_buf(b)), expected);  // zero after the bytes
        f->seek(f, 0, ABSFILE_SEEK_SET);
        EXPECT_EQ(readAll(f), expected);
        MemBuf_delete(b);
    }
}

TEST(MemBuf, LongPrintfIsWrittenWhole) {
    MemBuf *b = MemBuf_new(16, 16);
    AbsFile *f = MemBuf_file(b);
    std::string big(5000, 'x');
    EXPECT_EQ(f->printf(f, "<%s>%ld", big.c_str(), 1234567L), 5009);
    EXPECT_EQ(std::string(MemBuf_buf(b)), "<" + big + ">1234567");
    MemBuf_delete(b);
}

TEST(MemBuf, WriteOfItsOwnBytesSurvivesGrowth) {
    MemBuf *b = MemBuf_new(4, 1);
    AbsFile *f = MemBuf_file(b);
    f->write(f, "abcd", 4);
    // Appending the buffer to itself forces a reallocation mid-write.
    EXPECT_EQ(f->write(f, MemBuf_buf(b), 4), 4);
    EXPECT_STREQ(MemBuf_buf(b), "abcdabcd");
    MemBuf_delete(b);
}

TEST(MemBuf, ClearEmptiesAndRewinds) {
    MemBuf *b = MemBuf_new(32, 32);
    AbsFile *f = MemBuf_file(b);
    f->write(f, "<folder-listing/>", 17);
    MemBuf_clear(b);
    EXPECT_EQ(f->size(f), 0);
    EXPECT_EQ(f->position(f), 0);
    EXPECT_STREQ(MemBuf_buf(b), "");
    char c;
    EXPECT_EQ(f->read(f, &c, 1), 0);
    f->write(f, "x", 1);
    EXPECT_STREQ(MemBuf_buf(b), "x");
    MemBuf_delete(b);
}

TEST(MemBuf, BadArgumentsAndLimits) {
    EXPECT_EQ(MemBuf_new(-1, 8), nullptr);
    EXPECT_EQ(MemBuf_new(MEMBUF_MAX_SIZE + 1, 8), nullptr);
    MemBuf *b = MemBuf_new(8, 8);
    AbsFile *f = MemBuf_file(b);
    char buf[4];
    EXPECT_EQ(f->write(f, nullptr, 3), HK_ERR_BAD_ARG);
    EXPECT_EQ(f->write(f, "abc", -1), HK_ERR_BAD_ARG);
    EXPECT_EQ(f->write(f, nullptr, 0), 0);
    EXPECT_EQ(f->read(f, buf, -1), HK_ERR_BAD_ARG);
    EXPECT_EQ(f->read(f, nullptr, 4), HK_ERR_BAD_ARG);
    EXPECT_EQ(f->size(f), 0);
    // A write that would pass the limit writes nothing.
    f->write(f, "abc", 3);
    EXPECT_EQ(f->seek(f, 0, ABSFILE_SEEK_END), 0);
    EXPECT_EQ(f->write(f, buf, MEMBUF_MAX_SIZE), HK_ERR_NO_ROOM);
    EXPECT_EQ(f->size(f), 3);
    EXPECT_STREQ(MemBuf_buf(b), "abc");
    EXPECT_EQ(MemBuf_ctrlDoubleExpand(nullptr, 1), HK_ERR_BAD_ARG);
    EXPECT_EQ(MemBuf_buf(nullptr), nullptr);
    EXPECT_EQ(MemBuf_len(nullptr), 0);
    MemBuf_clear(nullptr);
    MemBuf_delete(nullptr);
    MemBuf_delete(b);
}

TEST(MemBuf, DoublingCanBeSwitchedOff) {
    MemBuf *b = MemBuf_new(2, 3);
    AbsFile *f = MemBuf_file(b);
    MemBuf_ctrlDoubleExpand(b, 1);
    MemBuf_ctrlDoubleExpand(b, 0);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(f->write(f, "z", 1), 1);
    EXPECT_EQ(std::string(MemBuf_buf(b)), std::string(100, 'z'));
    MemBuf_delete(b);
}

}  // namespace
