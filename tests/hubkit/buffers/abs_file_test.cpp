#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "hubkit/abs_file.h"
#include "hubkit/abs_file_mem.h"
#include "hubkit/hk_result.h"
#include "hubkit/mem_buf.h"
#include "trace_capture.h"

namespace {

using qt_test::TraceCapture;

std::string content(MemBuf *b) { return std::string(MemBuf_buf(b), static_cast<size_t>(MemBuf_len(b))); }

// A host file object whose write word stores at most `limit` bytes in all
// and then answers short, or a fixed failure.
struct FailingSink {
    AbsFile file;
    std::string got;
    int limit;
    int failure;  // 0: short write at the limit
};

int sinkWrite(AbsFile *f, const void *buf, int count) {
    auto *s = reinterpret_cast<FailingSink *>(f);
    if (s->failure) return s->failure;
    int room = s->limit - static_cast<int>(s->got.size());
    int n = count < room ? count : room;
    s->got.append(static_cast<const char *>(buf), static_cast<size_t>(n));
    return n;
}

FailingSink makeSink(int limit, int failure) {
    FailingSink s{};
    s.file.obj = &s;
    s.file.write = sinkWrite;
    s.limit = limit;
    s.failure = failure;
    return s;
}

TEST(AbsFileMem, WritesStayInsideTheCallersStorage) {
    char text[16];
    std::memset(text, 0, sizeof text);
    AbsFileMem *m = AbsFileMem_new(text, 10);
    ASSERT_NE(m, nullptr);
    AbsFile *f = AbsFileMem_file(m);
    EXPECT_EQ(f->obj, static_cast<void *>(m));
    EXPECT_EQ(f->size(f), 0);
    EXPECT_EQ(f->printf(f, "TEL:%d", 123), 7);
    EXPECT_EQ(f->write(f, "456", 3), 3);
    EXPECT_EQ(f->write(f, "7", 1), HK_ERR_NO_ROOM);  // the eleventh byte does not fit
    EXPECT_EQ(f->printf(f, "%s", "zz"), HK_ERR_NO_ROOM);
    EXPECT_STREQ(text, "TEL:123456");
    EXPECT_EQ(text[10], '\0');
    EXPECT_EQ(f->size(f), 10);
    EXPECT_EQ(f->seek(f, 4, ABSFILE_SEEK_SET), 0);
    char buf[8] = {};
    EXPECT_EQ(f->read(f, buf, 3), 3);
    EXPECT_STREQ(buf, "123");
    EXPECT_EQ(f->seek(f, 11, ABSFILE_SEEK_SET), HK_ERR_BAD_ARG);
    f->release(f);
}

TEST(AbsFileMem, ResetGivesAReadOnlyViewOfTheAnswer) {
    AbsFileMem *m = AbsFileMem_new(nullptr, 0);
    ASSERT_NE(m, nullptr);
    AbsFile *f = AbsFileMem_file(m);
    char c;
    EXPECT_EQ(f->read(f, &c, 1), 0);
    EXPECT_EQ(f->write(f, "x", 1), HK_ERR_NO_ROOM);  // no storage
    const char *answer = "+CPBR: (1-250),40,18";
    ASSERT_EQ(AbsFileMem_reset(m, answer, 15), 0);
    EXPECT_EQ(f->size(f), 15);
    EXPECT_EQ(f->position(f), 0);
    char buf[32] = {};
    EXPECT_EQ(f->read(f, buf, sizeof buf), 15);
    EXPECT_STREQ(buf, "+CPBR: (1-250),");
    EXPECT_EQ(f->write(f, "x", 1), HK_ERR_WRONG_STATE);
    EXPECT_STREQ(answer, "+CPBR: (1-250),40,18");
    // Pointed at the next answer, it reads from its start again.
    ASSERT_EQ(AbsFileMem_reset(m, "OK", 2), 0);
    std::memset(buf, 0, sizeof buf);
    EXPECT_EQ(f->read(f, buf, sizeof buf), 2);
    EXPECT_STREQ(buf, "OK");
    EXPECT_EQ(AbsFileMem_reset(m, nullptr, 3), HK_ERR_BAD_ARG);
    EXPECT_EQ(AbsFileMem_reset(m, "a", -1), HK_ERR_BAD_ARG);
    EXPECT_EQ(AbsFileMem_reset(nullptr, "a", 1), HK_ERR_BAD_ARG);
    EXPECT_EQ(f->size(f), 2);  // unchanged by the refused resets
    AbsFileMem_delete(m);
}

TEST(AbsFileMem, RefusesStorageThatIsNotThere) {
    EXPECT_EQ(AbsFileMem_new(nullptr, 5), nullptr);
    char b[1];
    EXPECT_EQ(AbsFileMem_new(b, -1), nullptr);
    AbsFileMem_delete(nullptr);
}

TEST(AbsFile, CopyTakesTheRestOfTheSource) {
    std::string text;
    for (int i = 0; i < 500; ++i) text += "line " + std::to_string(i) + "\r\n";
    AbsFileMem *src = AbsFileMem_new(nullptr, 0);
    AbsFileMem_reset(src, text.data(), static_cast<int>(text.size()));
    MemBuf *dst = MemBuf_new(64, 64);
    MemBuf_file(dst)->write(MemBuf_file(dst), "head:", 5);
    EXPECT_EQ(AbsFile_copy(MemBuf_file(dst), AbsFileMem_file(src)), static_cast<int>(text.size()));
    EXPECT_EQ(content(dst), "head:" + text);
    // From the middle: only the rest.
    AbsFile *s = AbsFileMem_file(src);
    s->seek(s, -7, ABSFILE_SEEK_END);
    MemBuf_clear(dst);
    EXPECT_EQ(AbsFile_copy(MemBuf_file(dst), s), 7);
    EXPECT_EQ(content(dst), text.substr(text.size() - 7));
    // At the end: nothing.
    EXPECT_EQ(AbsFile_copy(MemBuf_file(dst), s), 0);
    EXPECT_EQ(AbsFile_copy(nullptr, s), HK_ERR_BAD_ARG);
    EXPECT_EQ(AbsFile_copy(MemBuf_file(dst), nullptr), HK_ERR_BAD_ARG);
    MemBuf_delete(dst);
    AbsFileMem_delete(src);
}

TEST(AbsFile, CopyReportsShortAndFailedWrites) {
    std::string text(3000, 'q');
    AbsFileMem *src = AbsFileMem_new(nullptr, 0);
    AbsFileMem_reset(src, text.data(), static_cast<int>(text.size()));
    FailingSink shortSink = makeSink(1500, 0);
    EXPECT_EQ(AbsFile_copy(&shortSink.file, AbsFileMem_file(src)), HK_ERR_IO);
    AbsFileMem_reset(src, text.data(), static_cast<int>(text.size()));
    FailingSink failSink = makeSink(0, HK_ERR_LINK_CLOSED);
    EXPECT_EQ(AbsFile_copy(&failSink.file, AbsFileMem_file(src)), HK_ERR_LINK_CLOSED);
    // A host object without a read word cannot be a source.
    EXPECT_EQ(AbsFile_copy(AbsFileMem_file(src), &failSink.file), HK_ERR_BAD_ARG);
    AbsFileMem_delete(src);
}

TEST(AbsFile, FromFileAppendsTheDiskFile) {
    std::string path = ::testing::TempDir() + "absfile_devprof.txt";
    std::string text;
    for (int i = 0; i < 400; ++i) text += "[Device" + std::to_string(i) + "]\r\nName=x\r\n";
    text.push_back('\0');  // binary bytes go through unchanged
    text += "\xFF\x01";
    std::FILE *fp = std::fopen(path.c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    std::fwrite(text.data(), 1, text.size(), fp);
    std::fclose(fp);

    MemBuf *dst = MemBuf_new(128, 128);
    EXPECT_EQ(AbsFile_fromFile(MemBuf_file(dst), path.c_str()), static_cast<int>(text.size()));
    EXPECT_EQ(content(dst), text);
    std::remove(path.c_str());

    EXPECT_EQ(AbsFile_fromFile(MemBuf_file(dst), path.c_str()), HK_ERR_NOT_FOUND);  // gone now
    EXPECT_EQ(AbsFile_fromFile(nullptr, path.c_str()), HK_ERR_BAD_ARG);
    EXPECT_EQ(AbsFile_fromFile(MemBuf_file(dst), nullptr), HK_ERR_BAD_ARG);
    MemBuf_delete(dst);
}

TEST(AbsFile, FromFileReportsAFullSink) {
    std::string path = ::testing::TempDir() + "absfile_full.txt";
    std::FILE *fp = std::fopen(path.c_str(), "wb");
    ASSERT_NE(fp, nullptr);
    std::string text(5000, 'a');
    std::fwrite(text.data(), 1, text.size(), fp);
    std::fclose(fp);
    char small[100];
    AbsFileMem *m = AbsFileMem_new(small, sizeof small);
    EXPECT_EQ(AbsFile_fromFile(AbsFileMem_file(m), path.c_str()), HK_ERR_NO_ROOM);
    AbsFileMem_delete(m);
    std::remove(path.c_str());
}

TEST(AbsFile, DbgOutTracesTheWholeTextAndKeepsThePosition) {
    MemBuf *b = MemBuf_new(16, 16);
    AbsFile *f = MemBuf_file(b);
    std::string body;
    for (int i = 0; i < 300; ++i) body += "X-IRMC-LUID:" + std::to_string(i) + "\r\n";
    f->write(f, body.data(), static_cast<int>(body.size()));
    f->seek(f, 10, ABSFILE_SEEK_SET);
    {
        TraceCapture trace;
        AbsFile_dbgOut(f);
        EXPECT_EQ(trace.text(), body);
    }
    EXPECT_EQ(f->position(f), 10);

    // No line end at the end: one is added; zero bytes are shown as '.'.
    MemBuf_clear(b);
    f->write(f, "SN:1\0x", 6);
    {
        TraceCapture trace;
        AbsFile_dbgOut(f);
        EXPECT_EQ(trace.text(), "SN:1.x\n");
    }
    EXPECT_EQ(f->position(f), 6);
    AbsFile_dbgOut(nullptr);
    MemBuf_delete(b);
}

}  // namespace
