// Device-information texts as phones give them, and near misses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hubkit/hk_result.h"
#include "hubkit/mc_clt.h"

namespace {

struct Row {
    const char *name;
    const char *text;
    int result;
    const char *manu, *model, *oem, *serial, *version1, *version2, *version3;
    int date1Year;  // 0: no date read
};

const Row kRows[] = {
    {"full", "MANU:Veloran\r\nMOD:LUMO\r\nOEM:Qt\r\nSN:351234567890123\r\nFW-VERSION:R1A\r\n"
             "FW-DATE:20041015T120000\r\nSW-VERSION:2.1\r\nSW-DATE:20050101\r\nHW-VERSION:B\r\n"
             "IRMC-VERSION:1.1\r\nPB-TYPE-TX:VCARD2.1\r\n",
     0, "Veloran", "LUMO", "Qt", "351234567890123", "R1A", "2.1", "B", 4},
    {"lf only and blanks", "MANU: Veloran \nMOD:\tLUMO\nSN : 35123\n", 0, "Veloran", "LUMO", "", "35123", "",
     "", "", 0},
    {"keys in lower case", "manu:V\r\nmod:L\r\nfw-version:9\r\n", 0, "V", "L", "", "", "9", "", "", 0},
    {"value with a colon", "MOD:LUMO:2\r\n", 0, "", "LUMO:2", "", "", "", "", "", 0},
    {"empty values", "MANU:\r\nMOD:\r\nSN:\r\n", 0, "", "", "", "", "", "", "", 0},
    {"unknown keys only", "X-VENDOR:abc\r\nGEN-LEVEL:3\r\n", 0, "", "", "", "", "", "", "", 0},
    {"truncated last line", "MANU:Veloran\r\nMOD:LU", 0, "Veloran", "LU", "", "", "", "", "", 0},
    {"bad date", "FW-DATE:2004-13-45\r\n", 0, "", "", "", "", "", "", "", 0},
    {"long version cut to its field", "FW-VERSION:0123456789ABCDEFGHIJ\r\n", 0, "", "", "", "",
     "0123456789ABCDE", "", "", 0},
    {"nothing in KEY:value form", "garbage without colon\r\n\r\n", HK_ERR_MALFORMED, "", "", "", "", "", "", "", 0},
    {"empty", "", HK_ERR_MALFORMED, "", "", "", "", "", "", "", 0},
};

TEST(McDevInfo, TextsOfPhones) {
    for (const Row &r : kRows) {
        SCOPED_TRACE(r.name);
        McDevInfo rec;
        std::memset(&rec, 0x5A, sizeof rec);
        EXPECT_EQ(McClt_decDevInfo(r.text, static_cast<int>(std::strlen(r.text)), &rec), r.result);
        EXPECT_STREQ(rec.manu, r.manu);
        EXPECT_STREQ(rec.model, r.model);
        EXPECT_STREQ(rec.oem, r.oem);
        EXPECT_STREQ(rec.serial, r.serial);
        EXPECT_STREQ(rec.version1, r.version1);
        EXPECT_STREQ(rec.version2, r.version2);
        EXPECT_STREQ(rec.version3, r.version3);
        EXPECT_EQ(rec.date1.year, r.date1Year);
    }
}

TEST(McDevInfo, DatesAndTheFourthVersion) {
    const char text[] = "FW-DATE:20041015T120000\r\nSW-DATE:20050101\r\nHW-DATE:20061224T235959Z\r\n"
                        "IRMC-VERSION:1.1\r\n";
    McDevInfo rec;
    ASSERT_EQ(McClt_decDevInfo(text, sizeof text - 1, &rec), 0);
    EXPECT_EQ(rec.date1.year, 4);
    EXPECT_EQ(rec.date1.month, 10);
    EXPECT_EQ(rec.date1.day, 15);
    EXPECT_EQ(rec.date1.hour, 12);
    EXPECT_EQ(rec.date2.year, 5);
    EXPECT_EQ(rec.date2.hour, 0);
    EXPECT_EQ(rec.date3.second, 59);
    EXPECT_STREQ(rec.version4, "1.1");
}

TEST(McDevInfo, LongSerialIsCutAndTerminated) {
    const std::string text = "SN:" + std::string(200, '7') + "\r\n";
    McDevInfo rec;
    ASSERT_EQ(McClt_decDevInfo(text.data(), static_cast<int>(text.size()), &rec), 0);
    EXPECT_EQ(std::string(rec.serial), std::string(63, '7'));
    EXPECT_EQ(rec.version1[0], '\0');
}

TEST(McDevInfo, LengthBoundsTheText) {
    const char text[] = "MANU:Veloran\r\nMOD:LUMO\r\n";
    McDevInfo rec;
    ASSERT_EQ(McClt_decDevInfo(text, 8, &rec), 0);  // "MANU:Ve"
    EXPECT_STREQ(rec.manu, "Vel");
    EXPECT_STREQ(rec.model, "");
    EXPECT_EQ(McClt_decDevInfo(nullptr, 0, &rec), HK_ERR_BAD_ARG);
    EXPECT_EQ(McClt_decDevInfo(text, 4, nullptr), HK_ERR_BAD_ARG);
}

TEST(McClt, StoreTypes) {
    for (int s : {1, 2, 3, 4}) EXPECT_EQ(McClt_checkType(s), 0) << s;
    for (int s : {0, 5, -1, 100}) EXPECT_EQ(McClt_checkType(s), HK_ERR_BAD_ARG) << s;
}

}  // namespace
