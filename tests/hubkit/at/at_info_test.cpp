// AT query functions and answer parsers: tables of real phone answers and
// near misses, and the queries against the simulated phone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hubkit/abs_file_mem.h"
#include "hubkit/at_info.h"
#include "hubkit/at_te.h"
#include "hubkit/net_util.h"
#include "phone_sim.h"
#include "trace_capture.h"
#include "virtual_clock.h"

namespace {

// A read-only memory file over a text, for the file-based parsers.
class TextFile {
public:
    // The text is copied into the object and the file is reset onto that copy, not onto the
    // caller's argument. A temporary such as the literal in TextFile f("(1-250)") can therefore
    // vanish at once while the parser still reads valid bytes.
    explicit TextFile(const std::string &text) : text_(text), f_(AbsFileMem_new(nullptr, 0)) {
        AbsFileMem_reset(f_, text_.data(), static_cast<int>(text_.size()));
    }
    // The destructor body runs before the members are destroyed, so the memory file is released
    // while text_ still holds its bytes.
    ~TextFile() { AbsFileMem_delete(f_); }
    AbsFile *file() { return AbsFileMem_file(f_); }

private:
    // Must be declared before f_: members are initialised in declaration order, and the order here
    // keeps the text ready before the file is made and alive until the file is gone.
    std::string text_;
    AbsFileMem *f_;
};

// ---- +CNUM ---------------------------------------------------------------

struct OwnNumberCase {
    const char *answer;
    int result;
    const char *number;
};

// A good answer returns the length of the number, so "+491701234567" gives 13 with the plus sign
// counted. The name field has to be there, even if it is an empty quoted text, while the type
// after the number may be missing. The number is compared just for the good rows.
TEST(AtInfoParse, OwnNumberAnswers) {
    const OwnNumberCase cases[] = {
        {"\"Own\",\"+491701234567\",145", 13, "+491701234567"},
        {"\"\",\"0170123\",129", 7, "0170123"},
        {"Voice,+4930123,145", 8, "+4930123"},
        {"\"Own\",\"+491701234567\"", 13, "+491701234567"},
        // near misses
        {",\"+491701234567\",145", HK_ERR_MALFORMED, ""},  // alpha left out: not the shape
        {"\"Own\"", HK_ERR_MALFORMED, ""},
        {"\"Own\",", HK_ERR_MALFORMED, ""},
        {"\"Own\";\"123\"", HK_ERR_MALFORMED, ""},
        {"", HK_ERR_MALFORMED, ""},
        {",,", HK_ERR_MALFORMED, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        char buf[32];
        std::memset(buf, 0, sizeof buf);
        EXPECT_EQ(AtInfo_parseOwnNumber(c.answer, buf, sizeof buf), c.result);
        if (c.result >= 0) {
            EXPECT_STREQ(buf, c.number);
        }
    }
}

// Six bytes hold five characters and the terminator, so the result is 5, the stored length, and
// not the 13 of the full number. The fill with 'x' makes sure the terminator comes from the
// parser. A null buffer of size 0 is accepted and counts as 0 characters stored.
TEST(AtInfoParse, OwnNumberBoundedAndNullBuffer) {
    char small[6];
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(AtInfo_parseOwnNumber("\"Own\",\"+491701234567\",145", small, sizeof small), 5);
    EXPECT_STREQ(small, "+4917");
    EXPECT_EQ(AtInfo_parseOwnNumber("\"Own\",\"+491701234567\",145", nullptr, 0), 0);
}

// ---- +CBC ----------------------------------------------------------------

struct BatteryCase {
    const char *answer;
    int result;
    // Status comes first in the answer text but is the last argument of the parser, so "0,85"
    // means status 0 and level 85.
    int status;  // -7: untouched
    int level;
};

// The status is stored once the comma behind it has been read: "85" leaves both values at -7,
// while "0," has already stored status 0 when the missing level makes it fail. A caller that gets
// an error can thus hold a new status beside an old level.
TEST(AtInfoParse, BatteryAnswers) {
    const BatteryCase cases[] = {
        {"0,85", 0, 0, 85},
        {"1,100", 0, 1, 100},
        {" 2 , 40 ", 0, 2, 40},
        {"3,0", 0, 3, 0},
        // near misses: a status before a missing level stays stored
        {"85", HK_ERR_MALFORMED, -7, -7},
        {"0,", HK_ERR_MALFORMED, 0, -7},
        {"", HK_ERR_MALFORMED, -7, -7},
        {",85", HK_ERR_MALFORMED, -7, -7},
        {"0;85", HK_ERR_MALFORMED, -7, -7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        int status = -7, level = -7;
        EXPECT_EQ(AtInfo_parseBattery(c.answer, &level, &status), c.result);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(level, c.level);
    }
    // Both outputs are optional; the answer is still accepted when neither is wanted.
    EXPECT_EQ(AtInfo_parseBattery("0,85", nullptr, nullptr), 0);
}

// ---- +CSQ ----------------------------------------------------------------

TEST(AtInfoParse, SignalAnswers) {
    // The expected percentages are value * 100 / 31 cut to a whole number: 15 gives 1500 / 31 =
    // 48, 20 gives 64 and 1 gives 3. The values 32 and 99 lie outside 0 to 31 and give -1 with
    // result 0, so an unknown signal is not an error. The second field may be missing.
    const struct {
        const char *answer;
        int result;
        int percent;
    } cases[] = {
        {"31,99", 0, 100}, {"15,0", 0, 48}, {"0,0", 0, 0},    {"99,99", 0, -1},
        {"32,0", 0, -1},   {"20", 0, 64},   {"1,7", 0, 3},
        // near misses
        {"", HK_ERR_MALFORMED, -5},     {",99", HK_ERR_MALFORMED, -5}, {"\"20\",99", HK_ERR_MALFORMED, -5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        // Starts at -5 because -1 is a real output for an unknown signal; -5 after a failure
        // proves that nothing was stored.
        int percent = -5;
        EXPECT_EQ(AtInfo_parseSignal(c.answer, &percent), c.result);
        EXPECT_EQ(percent, c.percent);
    }
}

// ---- +CCLK ---------------------------------------------------------------

struct ClockCase {
    const char *answer;
    int result;
    // For the malformed rows this is {}, all zeros, which the parser must leave behind instead of
    // a half-filled date.
    DateRec rec;
};

// The year is stored as written, 5 for "05" and 2005 for "2005", with no century added. A missing
// zone becomes 0. In the row with 65541 the 16-bit cut leaves 65541 - 65536 = 5. The time needs
// its seconds, and the whole stamp must stand in quotes.
TEST(AtInfoParse, ClockAnswers) {
    const ClockCase cases[] = {
        {"\"05/08/30,10:11:53+08\"", 0, {5, 8, 30, 10, 11, 53, 8}},
        {"\"05/08/30,10:11:53-04\"", 0, {5, 8, 30, 10, 11, 53, -4}},
        {"\"05/08/30,10:11:53\"", 0, {5, 8, 30, 10, 11, 53, 0}},
        {"\"26/12/18,18:50:00+04\"", 0, {26, 12, 18, 18, 50, 0, 4}},
        {"\"2005/08/30,10:11:53+00\"", 0, {2005, 8, 30, 10, 11, 53, 0}},
        {"\"05/08/30, 10:11:53+08\",0", 0, {5, 8, 30, 10, 11, 53, 8}},
        // 16-bit cut of a long number
        {"\"65541/1/1,0:0:0\"", 0, {5, 1, 1, 0, 0, 0, 0}},
        // near misses
        {"05/08/30,10:11:53+08", HK_ERR_MALFORMED, {}},   // not quoted
        {"\"05/08/30\"", HK_ERR_MALFORMED, {}},           // no time
        {"\"05/08/30,10:11\"", HK_ERR_MALFORMED, {}},     // no seconds
        {"\"05-08-30,10:11:53\"", HK_ERR_MALFORMED, {}},  // other date separators
        {"\"05/08/30 10:11:53\"", HK_ERR_MALFORMED, {}},  // no comma
        {"\"\"", HK_ERR_MALFORMED, {}},
        {"", HK_ERR_MALFORMED, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        DateRec rec;
        // Filling the record with 0x5A first means a field the parser skipped shows up in the byte
        // comparison below, for good and malformed answers alike.
        std::memset(&rec, 0x5A, sizeof rec);
        EXPECT_EQ(AtInfo_parseClock(c.answer, &rec), c.result);
        EXPECT_EQ(0, std::memcmp(&rec, &c.rec, sizeof rec))
            << rec.year << "/" << rec.month << "/" << rec.day << " " << rec.hour << ":"
            << rec.minute << ":" << rec.second << " z" << rec.zone;
    }
    EXPECT_EQ(AtInfo_parseClock("\"05/08/30,10:11:53+08\"", nullptr), 0);
    // Without a record the shape of the answer is not looked at.
    EXPECT_EQ(AtInfo_parseClock("garbage", nullptr), 0);
}

// This is the reverse of the parser: the fields 5, 8, 30 are padded to two digits, and the zone
// carries a sign even when it is 0. The first text, without the command name, is also a row of
// ClockAnswers, so both directions agree on the format.
TEST(AtInfoParse, ClockCommandText) {
    char cmd[64];
    DateRec rec = {5, 8, 30, 10, 11, 53, -4};
    ASSERT_GT(AtInfo_formatClock(&rec, cmd, sizeof cmd), 0);
    EXPECT_STREQ(cmd, "+CCLK=\"05/08/30,10:11:53-04\"");
    rec.zone = 8;
    AtInfo_formatClock(&rec, cmd, sizeof cmd);
    EXPECT_STREQ(cmd, "+CCLK=\"05/08/30,10:11:53+08\"");
    rec.zone = 0;
    AtInfo_formatClock(&rec, cmd, sizeof cmd);
    EXPECT_STREQ(cmd, "+CCLK=\"05/08/30,10:11:53+00\"");
    // Ten bytes cannot hold the command. The result is an error with an empty string rather than a
    // cut command, which could otherwise be sent with a wrong time.
    EXPECT_EQ(AtInfo_formatClock(&rec, cmd, 10), HK_ERR_BAD_ARG);
    EXPECT_STREQ(cmd, "");
}

// ---- storage names -------------------------------------------------------

TEST(AtInfoParse, StorageNamesAndCodes) {
    // Codes 0 to 3 have names; a code on either side of that range gives "UNKNOWN" instead of
    // reading outside the names.
    EXPECT_STREQ(memName(0), "CUR");
    EXPECT_STREQ(memName(1), "SM");
    EXPECT_STREQ(memName(2), "ME");
    EXPECT_STREQ(memName(3), "OTHER");
    EXPECT_STREQ(memName(4), "UNKNOWN");
    EXPECT_STREQ(memName(-1), "UNKNOWN");
    // Case does not matter. Unknown, empty and null names all give 0, the same code as "CUR", so a
    // caller cannot tell from the result whether the name was recognised.
    EXPECT_EQ(memCode("sm"), 1);
    EXPECT_EQ(memCode("Me"), 2);
    EXPECT_EQ(memCode("other"), 3);
    EXPECT_EQ(memCode("CUR"), 0);
    EXPECT_EQ(memCode("MT"), 0);
    EXPECT_EQ(memCode(""), 0);
    EXPECT_EQ(memCode(nullptr), 0);
}

// ---- parseRange ----------------------------------------------------------

TEST(AtInfoParse, Ranges) {
    // The parentheses are optional as a pair, but one that was opened must be closed: "1-250"
    // passes and "(1-250" fails. Text behind a complete range is not looked at. A reversed range
    // is not swapped: "(250-1)" pulls the first value down to the last and gives 1 and 1.
    const struct {
        const char *text;
        int result;
        int first, last;
    } cases[] = {
        {"(1-250)", 0, 1, 250},
        {"1-250", 0, 1, 250},
        {"( 1 - 250 )", 0, 1, 250},
        {"(250-1)", 0, 1, 1},
        {"(1-250),20,18", 0, 1, 250},
        {"(0-0)", 0, 0, 0},
        // near misses
        {"(1,250)", HK_ERR_BAD_RANGE, -3, -3},
        {"(1-250", HK_ERR_BAD_RANGE, -3, -3},
        {"(1-)", HK_ERR_BAD_RANGE, -3, -3},
        {"(-250)", HK_ERR_BAD_RANGE, -3, -3},
        {"()", HK_ERR_BAD_RANGE, -3, -3},
        {"(a-b)", HK_ERR_BAD_RANGE, -3, -3},
        {"\"SM\",(1-250)", HK_ERR_BAD_RANGE, -3, -3},
        {"", HK_ERR_BAD_RANGE, -3, -3},
        {"1", HK_ERR_BAD_RANGE, -3, -3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TextFile f(c.text);
        // Both values must still be -3 after a failure, so the parser may store the range just
        // when the whole of it has been read.
        int range[2] = {-3, -3};
        EXPECT_EQ(parseRange(f.file(), range), c.result);
        EXPECT_EQ(range[0], c.first);
        EXPECT_EQ(range[1], c.last);
    }
    TextFile f("(1-250)");
    // A null output still lets the text be checked.
    EXPECT_EQ(parseRange(f.file(), nullptr), 0);
}

// ---- parseValueList ------------------------------------------------------

std::string marks(const std::vector<unsigned char> &map) {
    std::string s;
    for (unsigned char b : map) s += b == 0xFF ? '1' : (b == 0 ? '0' : '?');
    return s;
}

// One map byte stands for one value. In "(0,2,9,3-40)" with 6 bytes, 9 is dropped and 3-40 ends at
// 5, which gives 101111. Unlike parseRange, a reversed range counts in full: "(5-3)" marks 3, 4
// and 5. A broken range such as "(1-x" marks nothing, yet the list goes on and 2 is still marked.
TEST(AtInfoParse, ValueLists) {
    const struct {
        const char *text;
        int len;
        int result;
        const char *marked;
    } cases[] = {
        {"(0,1,3-5)", 8, 0, "11011100"},
        {"(5-3)", 8, 0, "00011100"},
        {"(0-2)", 4, 0, "1110"},
        {"(2)", 4, 0, "0010"},
        {"(0,2,9,3-40)", 6, 0, "101111"},
        {"( 1 , 3 )", 5, 0, "01010"},
        {"(\"GSM\",1)", 3, 0, "010"},     // a quoted text is skipped
        {"(1-x,2)", 4, 0, "0010"},        // 1 is not marked
        {"(1-)", 4, 0, "0000"},
        {"()", 3, 0, "000"},
        {"(4294967300,1)", 3, 0, "010"},  // a huge value only saturates
        // near misses: no closing ")" (marks kept), no opening "("
        {"(0,1,3-5", 8, HK_ERR_BAD_LIST, "11011100"},
        {"(0,1", 4, HK_ERR_BAD_LIST, "1100"},
        {"0,1)", 4, HK_ERR_BAD_LIST, "0000"},
        {"", 4, HK_ERR_BAD_LIST, "0000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TextFile f(c.text);
        std::vector<unsigned char> map(static_cast<size_t>(c.len), 0x33);
        EXPECT_EQ(parseValueList(f.file(), map.data(), c.len), c.result);
        EXPECT_EQ(marks(map), c.marked);
    }
}

TEST(AtInfoParse, ValueListsStopAtTheMapLength) {
    // The guard bytes behind the map stay as they were.
    TextFile f("(0-1000)");
    unsigned char map[8];
    std::memset(map, 0x33, sizeof map);
    // The parser is told 4 although the array has 8 bytes. The range 0-1000 must mark index 3, the
    // last allowed one, and stop there.
    EXPECT_EQ(parseValueList(f.file(), map, 4), 0);
    EXPECT_EQ(map[3], 0xFF);
    EXPECT_EQ(map[4], 0x33);
    EXPECT_EQ(map[7], 0x33);
}

// ---- splitFields ---------------------------------------------------------

struct FieldsCase {
    const char *text;
    int count;
    int result;
    // Pairs of kind and text: 0 is an empty field, 256 a quoted one and 257 an unquoted one,
    // digits included. Fewer pairs than count means the remaining slots are expected to be
    // cleared.
    std::vector<std::pair<int, std::string>> fields;
};

// A comma in front of a text opens an empty field, but one at the end does not: ",a" gives 2 and
// "a," gives 1. Commas inside quotes belong to the text. Once count fields are filled the rest is
// ignored, so six values split into three slots return 3.
TEST(AtInfoParse, SplitFields) {
    const FieldsCase cases[] = {
        {"a,,b", 5, 3, {{257, "a"}, {0, ""}, {257, "b"}}},
        {",a", 5, 2, {{0, ""}, {257, "a"}}},
        {"a,", 5, 1, {{257, "a"}}},
        {"1,\"+4917012\",145", 5, 3, {{257, "1"}, {256, "+4917012"}, {257, "145"}}},
        {"\"a,b\",c", 5, 2, {{256, "a,b"}, {257, "c"}}},
        {"\"SM\",10,250,\"ME\",3,100", 3, 3, {{256, "SM"}, {257, "10"}, {257, "250"}}},
        {"\"open", 2, 1, {{256, "open"}}},  // missing closing quote
        {"", 3, 0, {}},
        {",,,", 2, 2, {{0, ""}, {0, ""}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TextFile f(c.text);
        // One slot more than the parser is told about; its kind is set to 0x7777 below and must
        // survive the call.
        std::vector<AtField> fields(static_cast<size_t>(c.count) + 1);
        // The non-zero fill makes unused slots fail the check for kind 0 and empty text unless the
        // parser clears them itself.
        std::memset(fields.data(), 0x41, sizeof(AtField) * fields.size());
        fields.back().kind = 0x7777;
        EXPECT_EQ(splitFields(f.file(), fields.data(), c.count), c.result);
        for (int i = 0; i < c.count; ++i) {
            const size_t k = static_cast<size_t>(i);
            const int kind = k < c.fields.size() ? c.fields[k].first : 0;
            const std::string text = k < c.fields.size() ? c.fields[k].second : "";
            EXPECT_EQ(fields[k].kind, kind) << i;
            EXPECT_EQ(std::string(fields[k].text), text) << i;
        }
        EXPECT_EQ(fields.back().kind, 0x7777) << "wrote past the fields";
    }
}

// The field keeps 79 of the 200 characters, and the rest is skipped up to the closing quote. Were
// it not skipped, the leftover would land in the second field instead of "x".
TEST(AtInfoParse, SplitFieldsCutsLongTexts) {
    const std::string longWord(200, 'w');
    TextFile f("\"" + longWord + "\",x");
    AtField fields[2];
    EXPECT_EQ(splitFields(f.file(), fields, 2), 2);
    EXPECT_EQ(std::string(fields[0].text), std::string(79, 'w'));
    EXPECT_STREQ(fields[1].text, "x");
}

// ---- queries against the simulated phone ---------------------------------

class AtInfoQuery : public ::testing::Test {
protected:
    // The socket is connected before the terminal is made on top of it. The assertion ends the
    // test here if there is no terminal, as the tests use the pointer unchecked.
    void SetUp() override {
        sim.sock()->connect(sim.sock(), 0, 0, 0);
        at = AtTe_new(sim.sock());
        ASSERT_NE(at, nullptr);
    }
    // Runs before the fixture's members are destroyed, so the terminal goes while the socket of
    // sim still exists.
    void TearDown() override { AtTe_delete(at); }

    // Declared before sim, so it is in place when the phone is built and outlives it.
    qt_test::VirtualClock clock;
    qt_sim::PhoneSim sim;
    AtTe *at = nullptr;
};

// A phone may put the tag "IMEI" in front of the digits. Both forms must give the same 15
// characters, and the trace line carries the number with the tag already removed.
TEST_F(AtInfoQuery, ImeiWithAndWithoutTag) {
    qt_test::TraceCapture trace;
    char buf[32];
    sim.state().imei = "IMEI351234567890123";
    EXPECT_EQ(AtInfo_getImei(at, buf, sizeof buf), 15);
    EXPECT_STREQ(buf, "351234567890123");
    EXPECT_TRUE(trace.contains("MOTO IMEI: 351234567890123\n"));

    sim.state().imei = "351234567890123";
    EXPECT_EQ(AtInfo_getImei(at, buf, sizeof buf), 15);
    EXPECT_STREQ(buf, "351234567890123");
}

TEST_F(AtInfoQuery, IdentityWithPrefixAndRefusal) {
    char buf[64];
    sim.state().identityPrefix = true;
    // The quotes are part of the phone's answer. They must be gone from the result, while the
    // comma between them must not cut the text.
    sim.state().manufacturer = "\"Motorola CE, Copyright 2000\"";
    EXPECT_GT(AtInfo_getManu(at, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "Motorola CE, Copyright 2000");
    sim.setReply("+CGMR", qt_sim::Reply().cme(4));
    const int r = AtInfo_getRevision(at, buf, sizeof buf);
    // A refusal is negative like other errors but is not a fault of the link, so a caller can
    // carry on with the next query.
    EXPECT_LT(r, 0);
    EXPECT_FALSE(NetUtil_isFaultErr(r));
    EXPECT_EQ(sim.commands().back(), "AT+CGMR");
}

TEST_F(AtInfoQuery, ValuesFromThePhone) {
    int level = -1, status = -1, percent = -2;
    sim.state().batteryStatus = 1;
    sim.state().batteryLevel = 55;
    sim.state().rssi = 15;
    EXPECT_EQ(AtInfo_getBattery(at, &level, &status), 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(level, 55);
    EXPECT_EQ(AtInfo_getSignal(at, &percent), 0);
    EXPECT_EQ(percent, 48);
    // The test sets no time, so the year 26 and zone 4 checked below are the simulated phone's
    // own.
    DateRec rec;
    EXPECT_EQ(AtInfo_getClock(at, &rec), 0);
    EXPECT_EQ(rec.year, 26);
    EXPECT_EQ(rec.zone, 4);
    char number[8];
    EXPECT_EQ(AtInfo_getOwnNumber(at, number, sizeof number), 7);
    EXPECT_STREQ(number, "+491701");
    // The list is handed over as raw text with its parenthesis and quotes. Sixteen bytes leave
    // room for 15 characters, so the cut falls inside the third name.
    char sets[16];
    EXPECT_EQ(AtInfo_getCharsets(at, sets, sizeof sets), 15);
    EXPECT_STREQ(sets, "(\"GSM\",\"IRA\",\"U");
}

TEST_F(AtInfoQuery, MalformedAnswersGiveBadAnswer) {
    sim.setReply("+CBC", qt_sim::Reply().line("+CBC: 85").ok());
    int level = -1, status = -1;
    EXPECT_EQ(AtInfo_getBattery(at, &level, &status), HK_ERR_MALFORMED);
    EXPECT_EQ(status, -1);
    sim.setReply("+CCLK?", qt_sim::Reply().line("+CCLK: 05/08/30").ok());
    DateRec rec;
    std::memset(&rec, 0x11, sizeof rec);
    EXPECT_EQ(AtInfo_getClock(at, &rec), HK_ERR_MALFORMED);
    EXPECT_EQ(rec.year, 0);  // zeroed first
    // The 300 commas make a very long answer without a first value; it has to end as a malformed
    // answer like the short ",99".
    sim.setReply("+CSQ", qt_sim::Reply().line("+CSQ: " + std::string(300, ',')).ok());
    int percent = 0;
    EXPECT_EQ(AtInfo_getSignal(at, &percent), HK_ERR_MALFORMED);
}

// A phone that says nothing must be reported as a link fault and not as a malformed answer, since
// callers use NetUtil_isFaultErr to tell the two apart.
TEST_F(AtInfoQuery, LinkFaultPassesOn) {
    sim.setSilent(true);
    int percent = 0;
    const int r = AtInfo_getSignal(at, &percent);
    EXPECT_TRUE(NetUtil_isFaultErr(r)) << r;
}

TEST_F(AtInfoQuery, SetCharsetAndClockCommands) {
    EXPECT_EQ(AtInfo_setCharset(at, "UCS2"), 0);
    EXPECT_EQ(sim.state().charset, "UCS2");
    sim.clearCommands();
    // The limit is 24 characters. With 25 the call fails before anything reaches the phone, which
    // the empty command list proves; 24 are sent, and there the phone itself refuses.
    EXPECT_EQ(AtInfo_setCharset(at, std::string(25, 'A').c_str()), HK_ERR_BAD_ARG);
    EXPECT_TRUE(sim.commands().empty());
    EXPECT_EQ(AtInfo_setCharset(at, std::string(24, 'A').c_str()), HK_ERR_REFUSED);  // refused, but sent
    DateRec rec = {5, 8, 30, 10, 11, 53, -4};
    sim.clearCommands();
    // The result is not looked at; the test is about the exact text sent, including the negative
    // zone.
    AtInfo_setClock(at, &rec);
    ASSERT_FALSE(sim.commands().empty());
    EXPECT_EQ(sim.commands().back(), "AT+CCLK=\"05/08/30,10:11:53-04\"");
}

TEST_F(AtInfoQuery, StorageProbes) {
    // Accepts "SM" and refuses anything that names "ME", so the two flags must come out different.
    sim.setHandler("+CPMS=", [](qt_sim::PhoneSim &, const qt_sim::AtCommand &c) {
        return c.args.find("ME") != std::string::npos ? qt_sim::Reply().cms(302)
                                                     : qt_sim::Reply().ok();
    });
    int sim1 = -1, phone = -1;
    // A refusal is a valid finding here: it sets the flag to 0 and the probe still returns 0.
    EXPECT_EQ(AtInfo_probeSmsStores(at, &sim1, &phone), 0);
    EXPECT_EQ(sim1, 1);
    EXPECT_EQ(phone, 0);
    // Just the last two commands are compared, because the list was not cleared beforehand. They
    // also fix the order, "SM" before "ME".
    const auto cmds = sim.commands();
    ASSERT_GE(cmds.size(), 2u);
    EXPECT_EQ(cmds[cmds.size() - 2], "AT+CPMS=\"SM\",\"SM\"");
    EXPECT_EQ(cmds.back(), "AT+CPMS=\"ME\",\"ME\"");

    sim.setReply("+CPBS=", qt_sim::Reply::okReply());
    sim.clearCommands();
    phone = -1;
    // A null flag skips its probe altogether, so one command is sent and not two.
    EXPECT_EQ(AtInfo_probePbStores(at, nullptr, &phone), 0);
    EXPECT_EQ(phone, 1);
    ASSERT_EQ(sim.commands().size(), 1u);
    EXPECT_EQ(sim.commands()[0], "AT+CPBS=\"ME\"");

    // A link fault ends the probe; the later flag stays untouched.
    sim.setSilent(true);
    sim1 = -1;
    phone = -5;
    const int r = AtInfo_probePbStores(at, &sim1, &phone);
    EXPECT_TRUE(NetUtil_isFaultErr(r)) << r;
    // The first flag is already 0 when the fault ends the probe. It then looks the same as a
    // refused storage, so the result has to be checked before the flag is used.
    EXPECT_EQ(sim1, 0);
    EXPECT_EQ(phone, -5);
}

}  // namespace
