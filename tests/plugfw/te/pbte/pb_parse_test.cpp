// "+CPBR:" entry lines as real phones write them, beside near-miss malformed
// rows, in every character set; and the text codecs of the entry fields.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "te/pb_te_3.h"

namespace {

struct LineCase {
    int charset;
    int hex;
    std::string line;
    int result;
    int index;
    std::string number, name, email;
};

std::ostream &operator<<(std::ostream &os, const LineCase &c) { return os << c.line; }

class EntryLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(EntryLines, ParseAsExpected) {
    const LineCase &c = GetParam();
    PbEntry e;
    std::memset(&e, 'Z', sizeof e);
    int index = -77;
    EXPECT_EQ(c.result, PbTe3_parseEntry(c.line.c_str(), static_cast<int>(c.line.size()), c.charset,
                                         c.hex, &index, &e));
    if (c.result == 0) {
        EXPECT_EQ(c.index, index);
        EXPECT_EQ(c.number, e.number);
        EXPECT_EQ(c.name, e.name);
        EXPECT_EQ(c.email, e.email);
    } else {
        EXPECT_EQ(-77, index);
        // A line that is no entry leaves the entry empty.
        PbEntry zero;
        std::memset(&zero, 0, sizeof zero);
        EXPECT_EQ(0, std::memcmp(&zero, &e, sizeof e));
    }
}

const std::string kPrivet = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";  // Привет

INSTANTIATE_TEST_SUITE_P(
    RealPhones, EntryLines,
    ::testing::Values(
        LineCase{0, 0, "+CPBR: 1,\"+491701234567\",145,\"Bob\"", 0, 1, "+491701234567", "Bob", ""},
        LineCase{0, 0, "+CPBR: 12,\"0301234\",129,\"Home\"", 0, 12, "0301234", "Home", ""},
        LineCase{0, 0, "+CPBR: 1, \"123\", 129, \"Bob Smith\"", 0, 1, "123", "Bob Smith", ""},
        LineCase{0, 0, "+CPBR: 1,\"123\",129,\"Bob\"  ", 0, 1, "123", "Bob", ""},
        LineCase{0, 0, "+CPBR: 3,\"\",129,\"No number\"", 0, 3, "", "No number", ""},
        LineCase{0, 0, "+CPBR: 4,\"*31#0301234p12\",129,\"Voicemail\"", 0, 4, "*31#0301234p12",
                 "Voicemail", ""},
        LineCase{0, 0, "+CPBR: 5,\"112\",129,\"\"", 0, 5, "112", "", ""},
        LineCase{0, 0, "+CPBR: 250,\"+44 20 7946 0000\",145,\"Office, London\"", 0, 250,
                 "+44 20 7946 0000", "Office, London", ""},
        // with the e-mail field (and further fields after it)
        LineCase{0, 0, "+CPBR: 1,\"123\",129,\"Bob\",\"bob@x.org\"", 0, 1, "123", "Bob", "bob@x.org"},
        LineCase{0, 0, "+CPBR: 1,\"123\",129,\"Bob\",\"bob@x.org\",0,\"\"", 0, 1, "123", "Bob",
                 "bob@x.org"},
        LineCase{0, 0, "+CPBR: 1,\"123\",129,\"Bob\",\"\"", 0, 1, "123", "Bob", ""},
        // only a quoted text after the name is the e-mail: a flag or group
        // number, a call register's date and time, or a bare word is not
        LineCase{0, 0, "+CPBR: 1,\"123\",129,\"Bob\",0", 0, 1, "123", "Bob", ""},
        LineCase{0, 0, "+CPBR: 81,\"#121#\",129,\"My Tempo\",0", 0, 81, "#121#", "My Tempo", ""},
        LineCase{0, 0, "+CPBR: 1,\"123\",129,\"Bob\",\"1\"", 0, 1, "123", "Bob", ""},
        LineCase{0, 0, "+CPBR: 1,\"123\",129,\"Bob\",bob@x.org", 0, 1, "123", "Bob", ""},
        LineCase{0, 0, "+CPBR: 1,\"+60122256476\",145,\"\",\"08/07/04\",\"17:24:55\"", 0, 1,
                 "+60122256476", "", ""},
        LineCase{0, 0, "+CPBR: 2,\"0301234\",129,\"Dora\",\"2012/05/21,14:03\"", 0, 2, "0301234",
                 "Dora", ""},
        LineCase{0, 0, "+CPBR: 3,\"1\",129,\"Ed\",\"ed-1@x.org\",0", 0, 3, "1", "Ed", "ed-1@x.org"},
        // empty number and empty type fields
        LineCase{1, 0, "+CPBR: 21,\"\",,\"004A006F0068006E\"", 0, 21, "", "John", ""},
        LineCase{0, 0, "+CPBR: 3,\"\",,\"Mailbox\"", 0, 3, "", "Mailbox", ""},
        LineCase{0, 0, "+CPBR: 4,,,\"Nobody\"", 0, 4, "", "Nobody", ""},
        LineCase{0, 0, "+CPBR: 5,,129,\"Typed\"", 0, 5, "", "Typed", ""},
        LineCase{0, 0, "+CPBR: 6,\"0301234\",,\"No type\"", 0, 6, "0301234", "No type", ""},
        LineCase{0, 0, "+CPBR: 7,\"\",,\"\"", 0, 7, "", "", ""},
        // one more field before the number
        LineCase{0, 0, "+CPBR: 1,,\"+4915112345678\",145,\"Name\",\"2012/05/21,14:03\"", 0, 1,
                 "+4915112345678", "Name", ""},
        LineCase{0, 0, "+CPBR: 2,\"\",\"0301234\",129,\"Anna\",\"08/07/04,17:24\"", 0, 2, "0301234",
                 "Anna", ""},
        LineCase{1, 0, "+CPBR: 3,,\"+4930\",,\"0041\"", 0, 3, "+4930", "A", ""},
        // the number type: an international number reads with its "+"
        LineCase{0, 0, "+CPBR: 8,\"4915112345678\",145,\"Intl\"", 0, 8, "+4915112345678", "Intl", ""},
        LineCase{0, 0, "+CPBR: 9,\"4930\",144,\"Intl, no plan\"", 0, 9, "+4930", "Intl, no plan", ""},
        LineCase{0, 0, "+CPBR: 10,\"0301234\",161,\"National\"", 0, 10, "0301234", "National", ""},
        LineCase{0, 0, "+CPBR: 11,\"\",145,\"No number\"", 0, 11, "", "No number", ""},
        LineCase{0, 0, "+CPBR: 12,\"+4930\",129,\"Plus unknown\"", 0, 12, "+4930", "Plus unknown", ""},
        LineCase{0, 0, "+CPBR: 13,\"" + std::string(79, '9') + "\",145,\"Long\"", 0, 13,
                 "+" + std::string(78, '9'), "Long", ""},
        // unquoted text and number words
        LineCase{0, 0, "+CPBR: 7,+4930,145,Bob", 0, 7, "+4930", "Bob", ""},
        // UCS2: hexadecimal UCS-2 units
        LineCase{1, 0, "+CPBR: 1,\"+74951234567\",145,\"041F04400438043204350442\"", 0, 1,
                 "+74951234567", kPrivet, ""},
        LineCase{1, 0, "+CPBR: 2,\"+8610\",145,\"738B5C0F660E\"", 0, 2, "+8610",
                 "\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E", ""},
        LineCase{1, 0, "+CPBR: 3,\"1\",129,\"00410062\",\"0061004000620063\"", 0, 3, "1", "Ab",
                 "a@bc"},
        LineCase{1, 0, "+CPBR: 4,\"1\",129,\"d83dde00\"", 0, 4, "1", "\xF0\x9F\x98\x80", ""},
        LineCase{1, 0, "+CPBR: 5,\"1\",129,\"\"", 0, 5, "1", "", ""},
        // an e-mail that does not decode is left out; the entry stays
        LineCase{1, 0, "+CPBR: 6,\"1\",129,\"0041\",\"xyz\"", 0, 6, "1", "A", ""},
        // UTF-8 as it is, and as hexadecimal text
        LineCase{2, 0, "+CPBR: 1,\"1\",129,\"" + kPrivet + "\"", 0, 1, "1", kPrivet, ""},
        LineCase{2, 1, "+CPBR: 1,\"1\",129,\"D09FD180\",\"612E6240632E6465\"", 0, 1, "1",
                 "\xD0\x9F\xD1\x80", "a.b@c.de"},
        // the prefix is not compared
        LineCase{0, 0, "+CPBF: 9,\"9\",129,\"Found\"", 0, 9, "9", "Found", ""}));

INSTANTIATE_TEST_SUITE_P(
    NearMisses, EntryLines,
    ::testing::Values(
        LineCase{0, 0, "+CPBR: \"1\",\"123\",129,\"Bob\"", HK_ERR_MALFORMED, 0, "", "", ""},
        LineCase{0, 0, "+CPBR: 1,123,129,\"Bob\"", HK_ERR_MALFORMED, 0, "", "", ""},
        LineCase{0, 0, "+CPBR: 1,\"123\",\"129\",\"Bob\"", HK_ERR_MALFORMED, 0, "", "", ""},
        LineCase{0, 0, "+CPBR: 1,\"123\",129", HK_ERR_MALFORMED, 0, "", "", ""},
        LineCase{0, 0, "+CPBR: 1,\"123\",129,", HK_ERR_MALFORMED, 0, "", "", ""},
        LineCase{0, 0, "+CPBR: 1,\"123\"", HK_ERR_MALFORMED, 0, "", "", ""},
        LineCase{0, 0, "+CPBR: 1 \"123\",129,\"Bob\"", HK_ERR_MALFORMED, 0, "", "", ""},
        LineCase{0, 0, "+CPBR: 1;\"123\";129;\"Bob\"", HK_ERR_MALFORMED, 0, "", "", ""},
        LineCase{0, 0, "+CPBR: -1,\"123\",129,\"Bob\"", HK_ERR_MALFORMED, 0, "", "", ""},
        LineCase{0, 0, "+CPBR: (1-250),40,18", HK_ERR_MALFORMED, 0, "", "", ""},
        LineCase{0, 0, "+CPBR: ", HK_ERR_MALFORMED, 0, "", "", ""},
        LineCase{0, 0, "+CPBR:", HK_ERR_MALFORMED, 0, "", "", ""},
        LineCase{0, 0, "+CPB", HK_ERR_MALFORMED, 0, "", "", ""},
        LineCase{0, 0, "", HK_ERR_MALFORMED, 0, "", "", ""},
        LineCase{0, 0, "OK", HK_ERR_MALFORMED, 0, "", "", ""},
        LineCase{1, 0, "+CPBR: 1,\"1\",129,\"00410\"", HK_ERR_MALFORMED, 0, "", "", ""},
        LineCase{1, 0, "+CPBR: 1,\"1\",129,\"Bob\"", HK_ERR_MALFORMED, 0, "", "", ""},
        LineCase{2, 1, "+CPBR: 1,\"1\",129,\"42G6\"", HK_ERR_MALFORMED, 0, "", "", ""},
        // empty fields, but no text field after them
        LineCase{0, 0, "+CPBR: 1,\"\",,", HK_ERR_MALFORMED, 0, "", "", ""},
        LineCase{0, 0, "+CPBR: 1,,,", HK_ERR_MALFORMED, 0, "", "", ""},
        LineCase{0, 0, "+CPBR: 1,,", HK_ERR_MALFORMED, 0, "", "", ""},
        LineCase{0, 0, "+CPBR: 1,,\"+49\",145", HK_ERR_MALFORMED, 0, "", "", ""},
        // the layout with a field before the number, gone wrong
        LineCase{0, 0, "+CPBR: 1,,\"+49\",\"145\",\"Name\"", HK_ERR_MALFORMED, 0, "", "", ""},
        LineCase{0, 0, "+CPBR: 1,,\"+49\",145 \"Name\"", HK_ERR_MALFORMED, 0, "", "", ""},
        LineCase{0, 0, "+CPBR: 1,\"a\",\"b\",\"c\",145,\"Name\"", HK_ERR_MALFORMED, 0, "", "", ""},
        LineCase{0, 0, "+CPBR: 1,\"123\",12a,\"Bob\"", HK_ERR_MALFORMED, 0, "", "", ""}));

TEST(EntryLine, IndexOutParameterMayBeNull) {
    PbTe3 te(nullptr);
    PbEntry e;
    const char line[] = "+CPBR: 4,\"1\",129,\"A\"";
    EXPECT_EQ(0, te.parseEntry(line, static_cast<int>(sizeof line - 1), nullptr, &e));
    EXPECT_STREQ("A", e.name);
    EXPECT_EQ(HK_ERR_BAD_ARG, te.parseEntry(line, static_cast<int>(sizeof line - 1), nullptr, nullptr));
    EXPECT_EQ(HK_ERR_MALFORMED, te.parseEntry(nullptr, 10, nullptr, &e));
}

TEST(EntryLine, TheLengthBoundsTheLine) {
    PbTe3 te(nullptr);
    PbEntry e;
    const std::string line = "+CPBR: 4,\"1\",129,\"Alpha\",\"a@b\"";
    // Cut before the e-mail field: no e-mail, and nothing read beyond.
    const int cut = static_cast<int>(line.find(",\"a@b"));
    std::vector<char> exact(line.begin(), line.begin() + cut);  // not terminated
    EXPECT_EQ(0, te.parseEntry(exact.data(), cut, nullptr, &e));
    EXPECT_STREQ("Alpha", e.name);
    EXPECT_STREQ("", e.email);
}

TEST(EntryLine, LongFieldsAreCutToTheirRecordSizes) {
    PbTe3 te(nullptr);
    PbEntry e;
    const std::string longNumber(100, '7');
    const std::string line1 = "+CPBR: 1,\"" + longNumber + "\",129,\"" + std::string(300, 'n') +
                              "\",\"" + std::string(400, 'm') + "\"";
    ASSERT_EQ(0, te.parseEntry(line1.c_str(), static_cast<int>(line1.size()), nullptr, &e));
    EXPECT_EQ(std::string(79, '7'), e.number);
    EXPECT_EQ(std::string(127, 'n'), e.name);
    EXPECT_EQ(std::string(255, 'm'), e.email);
    // UTF-8 is cut between characters only.
    std::string cyr;
    for (int i = 0; i < 100; ++i) cyr += "\xD0\x96";
    const std::string line2 = "+CPBR: 1,\"1\",129,\"" + cyr + "\"";
    ASSERT_EQ(0, PbTe3_parseEntry(line2.c_str(), static_cast<int>(line2.size()), PB_CS_UTF8, 0,
                                  nullptr, &e));
    EXPECT_EQ(126u, std::strlen(e.name));
    EXPECT_EQ(cyr.substr(0, 126), e.name);
    // UCS2 of more units than fit: whole characters up to 127 bytes.
    std::string hex;
    for (int i = 0; i < 200; ++i) hex += "0416";
    const std::string line3 = "+CPBR: 1,\"1\",129,\"" + hex + "\"";
    ASSERT_EQ(0, PbTe3_parseEntry(line3.c_str(), static_cast<int>(line3.size()), PB_CS_UCS2, 0,
                                  nullptr, &e));
    EXPECT_EQ(cyr.substr(0, 126), e.name);
}

// Every cut and many single-character changes of real rows: never a crash,
// never a read outside the line (AddressSanitizer), always a terminated
// record, and either an entry or HK_ERR_MALFORMED.
TEST(EntryLine, MutatedRowsNeverBreakTheParser) {
    const std::vector<std::string> rows = {
        "+CPBR: 1,\"+491701234567\",145,\"Bob\",\"bob@x.org\"",
        "+CPBR: 2,\"+8610\",145,\"738B5C0F660E\",\"0061004000620063\"",
        "+CPBR: 3,\"1\",129,\"D09FD180\"",
    };
    const char specials[] = {'"', ',', '(', ')', '-', ' ', '\\', '\0', '9', 'A', '\xFF', '\x80'};
    int parsed = 0, refused = 0;
    for (int cs = 0; cs < 3; ++cs) {
        for (int hex = 0; hex < 2; ++hex) {
            for (const std::string &row : rows) {
                std::vector<std::string> variants;
                for (size_t n = 0; n <= row.size(); ++n) variants.push_back(row.substr(0, n));
                for (size_t i = 0; i < row.size(); ++i)
                    for (char s : specials) {
                        std::string m = row;
                        m[i] = s;
                        variants.push_back(m);
                    }
                for (const std::string &v : variants) {
                    // The line in a buffer of exactly its length.
                    std::vector<char> buf(v.begin(), v.end());
                    PbEntry e;
                    const int r = PbTe3_parseEntry(buf.empty() ? "" : buf.data(),
                                                   static_cast<int>(buf.size()), cs, hex, nullptr, &e);
                    ASSERT_TRUE(r == 0 || r == HK_ERR_MALFORMED) << v;
                    ASSERT_LT(std::strlen(e.name), sizeof e.name);
                    ASSERT_LT(std::strlen(e.number), sizeof e.number);
                    ASSERT_LT(std::strlen(e.email), sizeof e.email);
                    (r == 0 ? parsed : refused)++;
                }
            }
        }
    }
    EXPECT_GT(parsed, 0);
    EXPECT_GT(refused, 0);
}

// ---- the text codecs -----------------------------------------------------

struct CodecCase {
    int charset, hex;
    std::string text, wire;
};

std::ostream &operator<<(std::ostream &os, const CodecCase &c) { return os << c.wire; }

class TextCodec : public ::testing::TestWithParam<CodecCase> {};

TEST_P(TextCodec, EncodesAndDecodesBack) {
    const CodecCase &c = GetParam();
    char wire[1100], back[256];
    EXPECT_EQ(static_cast<int>(c.wire.size()),
              PbTe3_encodeText(c.text.c_str(), c.charset, c.hex, wire, sizeof wire));
    EXPECT_EQ(c.wire, wire);
    EXPECT_EQ(0, PbTe3_decodeText(wire, c.charset, c.hex, back, sizeof back));
    if (c.wire.find('\\') == std::string::npos) {
        EXPECT_EQ(c.text, back);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sets, TextCodec,
    ::testing::Values(CodecCase{1, 0, "AB", "00410042"},
                      CodecCase{1, 0, "\xE2\x82\xAC", "20AC"},
                      CodecCase{1, 0, "", ""},
                      CodecCase{1, 1, "A", "0041"},  // hex flag plays no part in UCS2
                      CodecCase{2, 1, "AB", "4142"},
                      CodecCase{2, 0, "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
                      CodecCase{0, 0, "Bob", "Bob"},
                      CodecCase{0, 1, "Bob", "Bob"},
                      CodecCase{0, 0, "a\"b\\c", "a\\22b\\5Cc"},
                      CodecCase{0, 0, "x\x1A" "y\x1B", "x\\1Ay\\1B"}));

TEST(TextCodec, EncodingThatDoesNotFitLeavesAnEmptyText) {
    char small[5];
    EXPECT_EQ(HK_ERR_BAD_ARG, PbTe3_encodeText("ABC", 1, 0, small, sizeof small));
    EXPECT_STREQ("", small);
    EXPECT_EQ(HK_ERR_BAD_ARG, PbTe3_encodeText("ABCDE", 0, 0, small, sizeof small));
    EXPECT_STREQ("", small);
    EXPECT_EQ(HK_ERR_BAD_ARG, PbTe3_encodeText("\"\"", 0, 0, small, sizeof small));
    EXPECT_EQ(4, PbTe3_encodeText("ABCD", 0, 0, small, sizeof small));
}

TEST(TextCodec, DecodingBadHexIsMinus92) {
    char out[16];
    EXPECT_EQ(HK_ERR_MALFORMED, PbTe3_decodeText("004", 1, 0, out, sizeof out));
    EXPECT_EQ(HK_ERR_MALFORMED, PbTe3_decodeText("00G1", 1, 0, out, sizeof out));
    EXPECT_EQ(HK_ERR_MALFORMED, PbTe3_decodeText("4", 2, 1, out, sizeof out));
    EXPECT_EQ(0, PbTe3_decodeText("4", 2, 0, out, sizeof out));
    EXPECT_STREQ("4", out);
    // Decoded hexadecimal UTF-8 ends at a zero byte.
    EXPECT_EQ(0, PbTe3_decodeText("41004243", 2, 1, out, sizeof out));
    EXPECT_STREQ("A", out);
    EXPECT_EQ(HK_ERR_BAD_ARG, PbTe3_decodeText("41", 2, 1, nullptr, 4));
}

}  // namespace
