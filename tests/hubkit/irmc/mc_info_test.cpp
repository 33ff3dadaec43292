// Info logs of phone stores: good ones, truncated ones, unknown fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hubkit/hk_result.h"
#include "hubkit/mc_info.h"

namespace {

class InfoLog : public ::testing::Test {
protected:
    ~InfoLog() override {
        McInfo_delete(log);
        MemBuf_delete(buf);
    }
    int decode(const std::string &text) {
        MemBuf_clear(buf);
        AbsFile *f = MemBuf_file(buf);
        f->write(f, text.data(), static_cast<int>(text.size()));
        return McInfo_dec(log, buf);
    }
    McInfoLog *log = McInfo_new(8);
    MemBuf *buf = MemBuf_new(256, 0);
};

struct Row {
    const char *name;
    const char *text;
    int result, total, used, free, levels, anchor, fields;
};

const Row kRows[] = {
    {"level 2 and 4 with change counters",
     "Total-Records:3\r\nLast-Used-Index:7\r\nMaximum-Records:500\r\nIEL:0x0A\r\nHD:YES\r\nSAT:YES\r\n",
     0, 500, 3, 497, 10, 1, 0},
    {"free records given", "Total-Records:10\r\nMaximum-Records:100\r\nFree-Records:80\r\nIEL:0x06\r\n", 0,
     100, 10, 80, 6, 0, 0},
    {"time stamps, decimal level", "Maximum-Records:50\r\nIEL:14\r\nSAT:NO\r\n", 0, 50, 0, 50, 14, 2, 0},
    {"level 1 bit dropped", "IEL:0x0F\r\n", 0, 0, 0, 0, 14, 0, 0},
    {"unreadable numbers", "Total-Records:many\r\nMaximum-Records:-5\r\nIEL:0xZZ\r\n", 0, 0, 0, 0, 0, 0, 0},
    {"used above capacity", "Total-Records:9\r\nMaximum-Records:5\r\n", 0, 5, 9, 0, 0, 0, 0},
    {"lower-case keys, LF only", "total-records:2\nmaximum-records:20\niel:0x02\nsat:yes\n", 0, 20, 2, 18, 2,
     1, 0},
    {"truncated in a value", "Total-Records:3\r\nMaximum-Records:5", 0, 5, 3, 2, 0, 0, 0},
    {"truncated in a key", "Total-Records:3\r\nMaxim", 0, 0, 3, 0, 0, 0, 0},
    {"fields", "IEL:0x0A\r\nX-IRMC-FIELDS:\r\nN:20;20\r\nTEL;CELL:40\r\nTEL;HOME:40\r\nEMAIL:60\r\n", 0, 0, 0, 0,
     10, 0, 4},
    {"unknown fields kept with type 0", "X-IRMC-FIELDS:\r\nX-FOO:12\r\nSOUND\r\n", 0, 0, 0, 0, 0, 0, 2},
    {"more fields than room", "X-IRMC-FIELDS:\r\nN:1\r\nN:2\r\nN:3\r\nN:4\r\nN:5\r\nN:6\r\nN:7\r\nN:8\r\nN:9\r\n", 0,
     0, 0, 0, 0, 0, 8},
    {"no KEY:value line", "nothing here\r\n", HK_ERR_MALFORMED, 0, 0, 0, 0, 0, 0},
    {"empty", "", HK_ERR_MALFORMED, 0, 0, 0, 0, 0, 0},
};

TEST_F(InfoLog, TableOfLogs) {
    for (const Row &r : kRows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(decode(r.text), r.result);
        EXPECT_EQ(log->total, r.total);
        EXPECT_EQ(log->used, r.used);
        EXPECT_EQ(log->free, r.free);
        EXPECT_EQ(log->levels, r.levels);
        EXPECT_EQ(log->anchor, r.anchor);
        EXPECT_EQ(log->fieldCount, r.fields);
    }
}

TEST_F(InfoLog, FieldDescriptions) {
    ASSERT_EQ(decode("X-IRMC-FIELDS:\r\nN:20;20;10\r\nTEL;CELL:40\r\nTEL;WORK;FAX:30\r\n"
                     "ADR;HOME:1;2;3;4;5;6;7;8;9\r\nEMAIL;INTERNET:60\r\nORG\r\nNOTE:x;5\r\n"
                     "TEL;PAGER;MSG:12\r\n"),
              0);
    ASSERT_EQ(log->fieldCount, 8);
    const McInfoField *f = log->fields;
    EXPECT_EQ(f[0].type, 3);
    EXPECT_EQ(f[0].len[0], 20);
    EXPECT_EQ(f[0].len[1], 20);
    EXPECT_EQ(f[0].len[2], 10);
    EXPECT_EQ(f[0].len[3], -1);
    EXPECT_EQ(f[1].type, 5);
    EXPECT_EQ(f[1].attrs, 0x100);
    EXPECT_EQ(f[2].attrs, 0x400 | 2);
    EXPECT_EQ(f[3].type, 8);
    EXPECT_EQ(f[3].attrs, 1);
    EXPECT_EQ(f[3].len[7], 8);  // the ninth length has no place
    EXPECT_EQ(f[4].type, 6);
    EXPECT_EQ(f[4].attrs, 0);
    EXPECT_EQ(f[5].type, 10);
    EXPECT_EQ(f[5].len[0], -1);  // no length given
    EXPECT_EQ(f[6].type, 12);
    EXPECT_EQ(f[6].len[0], -1);  // unreadable
    EXPECT_EQ(f[6].len[1], 5);
    EXPECT_EQ(f[7].attrs, 0x200 | 0x2000);
}

TEST_F(InfoLog, DecodeStartsFromAnEmptyTable) {
    ASSERT_EQ(decode("Maximum-Records:9\r\nIEL:0x0A\r\nX-IRMC-FIELDS:\r\nN:5\r\n"), 0);
    ASSERT_EQ(decode("SAT:YES\r\n"), 0);
    EXPECT_EQ(log->total, 0);
    EXPECT_EQ(log->levels, 0);
    EXPECT_EQ(log->fieldCount, 0);
    EXPECT_EQ(log->fieldMax, 8);
}

TEST_F(InfoLog, FindAValue) {
    decode("Total-Records:3\r\nL3WI: NO \r\nX-IRMC-FIELDS:\r\nL4X:YES\r\n");
    char v[8];
    EXPECT_EQ(McInfo_find(buf, "l3wi", v, sizeof v), 2);
    EXPECT_STREQ(v, "NO");
    EXPECT_EQ(McInfo_find(buf, "L4X", v, sizeof v), HK_ERR_NOT_FOUND);  // a field line, not a key
    EXPECT_EQ(McInfo_find(buf, "Missing", v, sizeof v), HK_ERR_NOT_FOUND);
    EXPECT_STREQ(v, "");
    EXPECT_EQ(McInfo_find(buf, "Total-Records", v, 2), 1);
    EXPECT_STREQ(v, "3");
    EXPECT_EQ(McInfo_find(nullptr, "x", v, sizeof v), HK_ERR_BAD_ARG);
}

TEST(InfoLogTable, Sizes) {
    EXPECT_EQ(McInfo_new(0), nullptr);
    McInfoLog *log = McInfo_new(64);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->fieldMax, 64);
    EXPECT_EQ(McInfo_dec(log, nullptr), HK_ERR_BAD_ARG);
    McInfo_delete(log);
    McInfo_delete(nullptr);
}

}  // namespace
