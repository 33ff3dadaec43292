// The phonebook terminal against the simulated phone: command texts,
// character-set choice, storage and range queries, reading, writing,
// deleting, the all-ASCII GSM rule, refusals and link faults.
#include "pb_fixture.h"

#include <ostream>

#include "hubkit/net_util.h"
#include "hubkit/str_util.h"

namespace pbte_test {
namespace {

// ---- character-set choice ---------------------------------------------------

struct CharsetCase {
    // Sets as the phone lists them for +CSCS=?. Their order must not matter: in the rows UTF8 wins
    // over UCS2 although it is offered after it.
    std::vector<std::string> offered;
    std::string selected;  // the name sent with +CSCS
    // Number reported by charset(). In the rows 0 goes with GSM, 1 with UCS2 and 2 with both
    // spellings of UTF-8.
    int code;
    // 1 only where the set is spelled "UTF8" without the hyphen. Text then travels as hex digits
    // of its UTF-8 bytes, while "UTF-8" carries the bytes themselves.
    int hex;
};

// GoogleTest prints a parameter through this operator when a case fails; without it the message
// would show the raw bytes of the struct.
std::ostream &operator<<(std::ostream &os, const CharsetCase &c) { return os << c.selected; }

class CharsetChoice : public PbTeTest, public ::testing::WithParamInterface<CharsetCase> {};

// Read together, the rows fix the preference as UTF-8, then UTF8, then UCS2, then GSM. The offer
// is matched without regard to case, but the command carries the terminal's own spelling, so an
// offered "ucs2" is selected as "UCS2".
TEST_P(CharsetChoice, PicksTheFirstOfferedSetInPreferenceOrder) {
    const CharsetCase &c = GetParam();
    sim.state().charsets = c.offered;
    EXPECT_EQ(0, te->init());
    EXPECT_EQ(takeCommands(), (Cmds{"AT+CSCS=?", "AT+CSCS=\"" + c.selected + "\""}));
    EXPECT_EQ(c.code, te->charset());
    EXPECT_EQ(c.code, te->savedCharset());
    EXPECT_EQ(c.hex, te->hexUtf8());
    // The phone keeps the set under its own spelling.
    EXPECT_EQ(0, StrUtil_stricmp(c.selected.c_str(), sim.state().charset.c_str()));
}

INSTANTIATE_TEST_SUITE_P(
    Offers, CharsetChoice,
    ::testing::Values(CharsetCase{{"IRA", "GSM", "UCS2"}, "UCS2", 1, 0},
                      CharsetCase{{"GSM", "UTF8"}, "UTF8", 2, 1},
                      CharsetCase{{"UTF8", "UCS2", "UTF-8"}, "UTF-8", 2, 0},
                      CharsetCase{{"GSM", "IRA", "8859-1", "PCCP437"}, "GSM", 0, 0},
                      CharsetCase{{"gsm", "ucs2"}, "UCS2", 1, 0},
                      CharsetCase{{"GSM", "HEX", "UCS2", "UTF8"}, "UTF8", 2, 1}));

// A refused query is not an error for init(): it returns 0, sends no selection and leaves the set
// recorded earlier in force, here UCS2.
TEST_F(PbTeTest, RefusedCharsetQueryKeepsTheRecordedSet) {
    useCharset("UCS2", 1);
    sim.setReply("+CSCS=?", qt_sim::Reply().cme(3));
    EXPECT_EQ(0, te->init());
    EXPECT_EQ(takeCommands(), (Cmds{"AT+CSCS=?"}));
    EXPECT_EQ(1, te->charset());
    EXPECT_EQ(1, te->savedCharset());
}

// The hex flag follows the set that was chosen, the recorded set follows the one the phone
// accepted. After a refusal they differ, so hexUtf8() being 1 does not by itself mean that the
// link is in UTF-8.
TEST_F(PbTeTest, RefusedSelectionKeepsTheSetButHexUtf8StaysOn) {
    sim.state().charsets = {"GSM", "UTF8"};
    sim.setReply("+CSCS=", qt_sim::Reply().error());
    EXPECT_EQ(0, te->init());
    EXPECT_EQ(takeCommands(), (Cmds{"AT+CSCS=?", "AT+CSCS=\"UTF8\""}));
    EXPECT_EQ(0, te->charset());
    EXPECT_EQ(0, te->savedCharset());
    EXPECT_EQ(1, te->hexUtf8());
}

TEST_F(PbTeTest, InitPassesLinkFaultsOn) {
    sim.setSilent(true);
    const uint64_t t0 = clock.now();
    EXPECT_EQ(HK_ERR_TIMEOUT, te->init());
    // Only a lower bound is checked: init() has to wait at least 3000 ticks of the test clock
    // before it gives up on a silent phone.
    EXPECT_GE(clock.now() - t0, 3000u);
    sim.setSilent(false);
    AtTe_clearRx(at);
    // The link closes while the selection is answered.
    sim.setInterceptor([](qt_sim::PhoneSim &p, const qt_sim::AtCommand &c, qt_sim::Reply &r) {
        // Returning false leaves the command to the simulator's usual handling, so the +CSCS=?
        // query before it is still answered. Returning true makes r the whole answer.
        if (c.key() != "+CSCS=") return false;
        p.closeLink();
        r = qt_sim::Reply::none();
        return true;
    });
    // Unlike a refusal, a link fault comes out of init() as its result, and the unconfirmed set is
    // not recorded.
    EXPECT_EQ(HK_ERR_LINK_CLOSED, te->init());
    EXPECT_EQ(0, te->charset());
}

// ---- storage ------------------------------------------------------------

struct StorageCase {
    std::string answer;  // the "+CPBS:" line
    int result;
    // Storage is 1 for SM, 2 for ME and 0 for a quoted name the terminal has no number for. A
    // count of -1 means that the answer did not give it.
    int storage, used, total;
};

std::ostream &operator<<(std::ostream &os, const StorageCase &c) { return os << c.answer; }

class StorageAnswers : public PbTeTest, public ::testing::WithParamInterface<StorageCase> {};

TEST_P(StorageAnswers, ParsesNameAndCounts) {
    const StorageCase &c = GetParam();
    sim.setReply("+CPBS?", qt_sim::Reply().line(c.answer).ok());
    // 77 appears in no row, so an output that was never written shows up as a mismatch.
    int storage = 77, used = 77, total = 77;
    EXPECT_EQ(c.result, te->getStorage(&storage, &used, &total)) << c.answer;
    EXPECT_EQ(takeCommands(), (Cmds{"AT+CPBS?"}));
    // The storage number is compared only on success, but both counts are compared for every row:
    // they must read -1 on a malformed answer too.
    if (c.result == 0) {
        EXPECT_EQ(c.storage, storage) << c.answer;
    }
    EXPECT_EQ(c.used, used) << c.answer;
    EXPECT_EQ(c.total, total) << c.answer;
}

// Parsing goes from left to right and stops at the first part that does not fit. "SM",3 gives 1,
// 3, -1, whereas "SM",x,250 gives 1, -1, -1: the valid 250 after the bad field is not used. Case
// of the name and spaces around the numbers do not matter.
INSTANTIATE_TEST_SUITE_P(
    Table, StorageAnswers,
    ::testing::Values(
        // as phones answer
        StorageCase{"+CPBS: \"SM\",3,250", 0, 1, 3, 250},
        StorageCase{"+CPBS: \"ME\",112,500", 0, 2, 112, 500},
        StorageCase{"+CPBS: \"SM\"", 0, 1, -1, -1},
        StorageCase{"+CPBS: \"sm\", 5 , 10", 0, 1, 5, 10},
        StorageCase{"+CPBS: \"ON\",1,4", 0, 0, 1, 4},
        StorageCase{"+CPBS: \"MT\",0,750", 0, 0, 0, 750},
        // near misses: the tail is optional, the quoted name is not
        StorageCase{"+CPBS: \"SM\",3", 0, 1, 3, -1},
        StorageCase{"+CPBS: \"SM\",x,250", 0, 1, -1, -1},
        StorageCase{"+CPBS: \"SM\";3,250", 0, 1, -1, -1},
        StorageCase{"+CPBS: \"SM\",3,", 0, 1, 3, -1},
        StorageCase{"+CPBS: SM,3,250", HK_ERR_MALFORMED, 0, -1, -1},
        StorageCase{"+CPBS: 3,250", HK_ERR_MALFORMED, 0, -1, -1},
        StorageCase{"+CPBS:", HK_ERR_MALFORMED, 0, -1, -1},
        StorageCase{"+CPBS: (\"SM\")", HK_ERR_MALFORMED, 0, -1, -1}));

// Callers that only want the storage may pass null for both counts. A null storage pointer is
// rejected with HK_ERR_BAD_ARG.
TEST_F(PbTeTest, StorageCountsOptionalStorageRequired) {
    int storage = 9;
    EXPECT_EQ(0, te->getStorage(&storage, nullptr, nullptr));
    EXPECT_EQ(1, storage);
    EXPECT_EQ(HK_ERR_BAD_ARG, te->getStorage(nullptr, nullptr, nullptr));
}

TEST_F(PbTeTest, StorageQueryRefusedOrWithoutAnswerLine) {
    int storage = 9, used = 9, total = 9;
    pb.refuse["+CPBS?"] = 3;
    EXPECT_EQ(HK_ERR_REFUSED, te->getStorage(&storage, &used, &total));
    // On a refusal the storage output keeps the caller's value while the counts are reset to -1,
    // so a caller must look at the result before it uses the storage.
    EXPECT_EQ(9, storage);
    EXPECT_EQ(-1, used);
    EXPECT_EQ(-1, total);
    // The refusal set above is still in place, but the scripted reply takes precedence over it. An
    // OK without a "+CPBS:" line therefore gives HK_ERR_MALFORMED and not HK_ERR_REFUSED.
    sim.setReply("+CPBS?", qt_sim::Reply().ok());
    EXPECT_EQ(HK_ERR_MALFORMED, te->getStorage(&storage, &used, &total));
}

// The number is turned into a name and sent without a check of its own: 1 gives SM, 2 ME, 4
// UNKNOWN and 0 CUR. Whether the name is a storage is left to the phone.
TEST_F(PbTeTest, SelectStorageSendsTheStorageName) {
    EXPECT_EQ(0, te->selectStorage(2));
    EXPECT_EQ("ME", pb.selectedName());
    EXPECT_EQ(0, te->selectStorage(1));
    EXPECT_EQ(HK_ERR_REFUSED, te->selectStorage(4));  // "UNKNOWN": the phone refuses
    EXPECT_EQ(HK_ERR_REFUSED, te->selectStorage(0));  // "CUR" is not a storage here
    EXPECT_EQ(takeCommands(), (Cmds{"AT+CPBS=\"ME\"", "AT+CPBS=\"SM\"", "AT+CPBS=\"UNKNOWN\"",
                                    "AT+CPBS=\"CUR\""}));
    // The two refused selections have not disturbed the last accepted one.
    EXPECT_EQ("SM", pb.selectedName());
    sim.closeLink();
    EXPECT_EQ(HK_ERR_LINK_CLOSED, te->selectStorage(1));
}

// ---- index range and field lengths ----------------------------------------

struct RangeCase {
    std::string answer;
    int result;
    // The order is that of the arguments of queryRange(), last before first, the reverse of the
    // answer: "(1-250),40,18" gives 250, 1, 40, 18. A missing e-mail length is -1, but a missing
    // number or text length is 0.
    int last, first, numberLen, textLen, emailLen;
};

std::ostream &operator<<(std::ostream &os, const RangeCase &c) { return os << c.answer; }

class RangeAnswers : public PbTeTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(RangeAnswers, ParsesRangeAndLengths) {
    const RangeCase &c = GetParam();
    pb.rangeLineOverride = c.answer;
    // The capture has to exist before queryRange() runs, or the trace line checked at the end
    // would be missed.
    qt_test::TraceCapture traces;
    // Each output starts at 5, which no row expects, so the failing rows also prove that the
    // outputs are reset to 0, and the e-mail length to -1.
    int last = 5, first = 5, nl = 5, tl = 5, el = 5;
    EXPECT_EQ(c.result, te->queryRange(&last, &first, &nl, &tl, &el)) << c.answer;
    EXPECT_EQ(takeCommands(), (Cmds{"AT+CPBR=?"}));
    EXPECT_EQ(c.last, last) << c.answer;
    EXPECT_EQ(c.first, first) << c.answer;
    EXPECT_EQ(c.numberLen, nl) << c.answer;
    EXPECT_EQ(c.textLen, tl) << c.answer;
    EXPECT_EQ(c.emailLen, el) << c.answer;
    // Both sides are truth values, so the check works in two directions: the trace must be written
    // when the range is bad and must be absent when it is good.
    EXPECT_EQ(c.result == HK_ERR_BAD_RANGE, traces.contains("Trace: te/pb_te_3, 177\n")) << c.answer;
}

// Only the range is required. Brackets may be missing as a pair but not singly, and the separator
// must be a hyphen. A reversed range is cut to its upper end, so "(250-1)" gives 1 for both. The
// lengths stop at the first one that is no number: "40,x,60" gives 40, 0, -1 and "(1-250),,18"
// gives 0, 0, -1.
INSTANTIATE_TEST_SUITE_P(
    Table, RangeAnswers,
    ::testing::Values(
        // as phones answer
        RangeCase{"+CPBR: (1-250),40,18", 0, 250, 1, 40, 18, -1},
        RangeCase{"+CPBR: (1-500),80,30,60", 0, 500, 1, 80, 30, 60},
        RangeCase{"+CPBR: (1-100),20,14,0,0", 0, 100, 1, 20, 14, 0},
        RangeCase{"+CPBR: 1-250,40,18", 0, 250, 1, 40, 18, -1},
        RangeCase{"+CPBR: (0-99), 24 , 16", 0, 99, 0, 24, 16, -1},
        RangeCase{"+CPBR: (1-250)", 0, 250, 1, 0, 0, -1},
        // near misses
        RangeCase{"+CPBR: (250-1),40,18", 0, 1, 1, 40, 18, -1},
        RangeCase{"+CPBR: (1-250),,18", 0, 250, 1, 0, 0, -1},
        RangeCase{"+CPBR: (1-250),40,x,60", 0, 250, 1, 40, 0, -1},
        RangeCase{"+CPBR: (1,250),40,18", HK_ERR_BAD_RANGE, 0, 0, 0, 0, -1},
        RangeCase{"+CPBR: (1-250,40,18", HK_ERR_BAD_RANGE, 0, 0, 0, 0, -1},
        RangeCase{"+CPBR: (a-250),40,18", HK_ERR_BAD_RANGE, 0, 0, 0, 0, -1},
        RangeCase{"+CPBR: 250,40,18", HK_ERR_BAD_RANGE, 0, 0, 0, 0, -1},
        RangeCase{"+CPBR: ", HK_ERR_BAD_RANGE, 0, 0, 0, 0, -1},
        RangeCase{"+CPBR: \"(1-250)\",40,18", HK_ERR_BAD_RANGE, 0, 0, 0, 0, -1}));

// Any output the caller does not want may be null, and the others are still filled from their own
// places: 18 lands in the text length although the number length before it is skipped.
TEST_F(PbTeTest, RangeOutputsMayBeNull) {
    int first = 0, text = 0;
    EXPECT_EQ(0, te->queryRange(nullptr, &first, nullptr, &text, nullptr));
    EXPECT_EQ(1, first);
    EXPECT_EQ(18, text);
}

// The outputs are zeroed on a refusal as well, so a caller never sees its old values as a range.
TEST_F(PbTeTest, RangeRefusalAndFaultAreTheTerminals) {
    int last = 5, first = 5;
    pb.refuse["+CPBR=?"] = 3;
    EXPECT_EQ(HK_ERR_REFUSED, te->queryRange(&last, &first, nullptr, nullptr, nullptr));
    EXPECT_EQ(0, last);
    EXPECT_EQ(0, first);
    pb.refuse.clear();
    sim.setSilent(true);
    EXPECT_EQ(HK_ERR_TIMEOUT, te->queryRange(&last, &first, nullptr, nullptr, nullptr));
}

// ---- reading one entry ------------------------------------------------------

TEST_F(PbTeTest, ReadGivesTheEntryAndConsumesTheWholeAnswer) {
    pb.selected().entries[5] = rec("+491701234567", "Anna");
    // The fields start with old text so that the checks below show read() clearing the e-mail the
    // answer does not contain.
    PbEntry e = makeEntry("old", "old", "old");
    // The result of read() counts entries: 1 for a filled location, 0 for an empty one, an HK_ERR
    // code on failure.
    EXPECT_EQ(1, te->read(5, &e));
    EXPECT_STREQ("Anna", e.name);
    EXPECT_STREQ("+491701234567", e.number);
    EXPECT_STREQ("", e.email);
    EXPECT_EQ(takeCommands(), (Cmds{"AT+CPBR=5"}));
    // Nothing may be left unread, not even the final OK, since leftover bytes would be taken for
    // part of the next command's answer.
    EXPECT_EQ(0u, sim.pendingBytes());
}

// Phones differ here: some answer a plain OK, which is 0 with cleared fields, others refuse, which
// is HK_ERR_REFUSED. The terminal does not turn the second into the first, so callers have to
// expect both.
TEST_F(PbTeTest, ReadOfAnEmptyLocation) {
    PbEntry e = makeEntry("old", "old");
    EXPECT_EQ(0, te->read(6, &e));
    EXPECT_STREQ("", e.name);
    EXPECT_STREQ("", e.number);
    // Phones that refuse an empty location.
    pb.emptyReadCme = 22;
    EXPECT_EQ(HK_ERR_REFUSED, te->read(6, &e));
    EXPECT_EQ(takeCommands(), (Cmds{"AT+CPBR=6", "AT+CPBR=6"}));
    // An index outside the storage.
    EXPECT_EQ(HK_ERR_REFUSED, te->read(251, &e));
}

TEST_F(PbTeTest, ReadSkipsEchoAndLinesThatAreNoEntries) {
    // The first three lines must be passed over: an echo in lower case, a "+CPBR:" line without
    // type and text, and a line of another kind. Only the fourth has index, number, type and text.
    sim.setReply("+CPBR=", qt_sim::Reply()
                               .line("at+cpbr=1")
                               .line("+CPBR: 1,\"123\"")
                               .line("RING-ish noise")
                               .line("+CPBR: 1,\"555\",129,\"Carl\"")
                               .ok());
    PbEntry e;
    EXPECT_EQ(1, te->read(1, &e));
    EXPECT_STREQ("Carl", e.name);
    EXPECT_STREQ("555", e.number);
    EXPECT_EQ(0u, sim.pendingBytes());
    // Only lines that are no entries: the location reads as empty.
    sim.setReply("+CPBR=", qt_sim::Reply().line("+CPBR: garbage").ok());
    EXPECT_EQ(0, te->read(1, &e));
}

TEST_F(PbTeTest, ReadWithEchoOnAndInSmallChunks) {
    sim.state().echo = true;
    // The answer arrives in pieces of 1, 3 and 7 bytes, so prefixes and quoted fields are split
    // between reads and the line has to be put together first. The echo is split in the same way.
    sim.setChunkSizes({1, 3, 7});
    pb.selected().entries[9] = rec("0301234", "Bert", "");
    PbEntry e;
    EXPECT_EQ(1, te->read(9, &e));
    EXPECT_STREQ("Bert", e.name);
    EXPECT_STREQ("0301234", e.number);
}

TEST_F(PbTeTest, ReadFaults) {
    pb.selected().entries[5] = rec("1", "A");
    PbEntry e;
    sim.setSilent(true);
    EXPECT_EQ(HK_ERR_TIMEOUT, te->read(5, &e));
    sim.setSilent(false);
    // Drops whatever the timed-out read left behind, so that the next read starts with an empty
    // buffer.
    AtTe_clearRx(at);
    // The link closes after the entry line but before the final result.
    sim.closeAfterBytes(static_cast<int>(std::string("\r\n+CPBR: 5,\"1\",129,\"A\"\r\n").size()));
    // The link is cut after 24 bytes: 20 characters of entry line and a CR LF pair on each side.
    // The entry has arrived whole, yet read() fails, because an answer counts only once its final
    // result has been seen.
    EXPECT_EQ(HK_ERR_LINK_CLOSED, te->read(5, &e));
    EXPECT_EQ(HK_ERR_BAD_ARG, te->read(5, nullptr));
}

// ---- writing ---------------------------------------------------------------

struct WriteCase {
    // A negative index leaves the place in the command empty and lets the phone choose the
    // location; 0 is a real index and is sent as such.
    int index;
    std::string name, number, email;
    std::string command;
};

std::ostream &operator<<(std::ostream &os, const WriteCase &c) { return os << c.command; }

class WriteForms : public PbTeTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteForms, SendsTheCommandForm) {
    const WriteCase &c = GetParam();
    // The storage starts at 0 here so that the phone accepts the row that writes to index 0.
    pb.selected().first = 0;
    // Location 7 is filled, so the rows that send only the index have an entry to delete.
    pb.selected().entries[7] = rec("1", "x");
    pb.selected().emailLength = 60;
    PbEntry e = makeEntry(c.name, c.number, c.email);
    EXPECT_EQ(0, te->write(c.index, &e));
    EXPECT_EQ(takeCommands(), (Cmds{c.command}));
}

// A number that begins with "+" gets type 145, any other, even an empty one, 129. When name and
// number are both empty the command shrinks to the index, which deletes, even if an e-mail is left
// over. Letters in the number go out in lower case. A quote, backslash, CR or LF becomes a
// backslash and two hex digits: a bare quote in x";D*99#; would end the text and turn the rest
// into command syntax.
INSTANTIATE_TEST_SUITE_P(
    Gsm, WriteForms,
    ::testing::Values(
        WriteCase{7, "Bob", "+123", "", "AT+CPBW=7,\"+123\",145,\"Bob\""},
        WriteCase{-1, "Bob", "+123", "", "AT+CPBW=,\"+123\",145,\"Bob\""},
        WriteCase{-5, "Bob", "012", "", "AT+CPBW=,\"012\",129,\"Bob\""},
        WriteCase{0, "Bob", "012", "", "AT+CPBW=0,\"012\",129,\"Bob\""},
        WriteCase{7, "Bob", "+123", "b@x.org", "AT+CPBW=7,\"+123\",145,\"Bob\",\"b@x.org\""},
        WriteCase{-1, "Bob", "012", "b@x.org", "AT+CPBW=,\"012\",129,\"Bob\",\"b@x.org\""},
        WriteCase{7, "", "", "", "AT+CPBW=7"},
        WriteCase{7, "", "", "left@x.org", "AT+CPBW=7"},
        WriteCase{7, "", "5551", "", "AT+CPBW=7,\"5551\",129,\"\""},
        WriteCase{7, "Nobody", "", "", "AT+CPBW=7,\"\",129,\"Nobody\""},
        WriteCase{7, "Pin", "*31#P12W3", "", "AT+CPBW=7,\"*31#p12w3\",129,\"Pin\""},
        // Characters that would leave the quoted text travel as escapes.
        WriteCase{7, "Bo\"b", "1", "", "AT+CPBW=7,\"1\",129,\"Bo\\22b\""},
        WriteCase{7, "a\\b", "1", "", "AT+CPBW=7,\"1\",129,\"a\\5Cb\""},
        WriteCase{7, "x\";D*99#;", "1", "", "AT+CPBW=7,\"1\",129,\"x\\22;D*99#;\""},
        WriteCase{7, "cr\rlf\n", "1\"", "", "AT+CPBW=7,\"1\\22\",129,\"cr\\0Dlf\\0A\""}));

TEST_F(PbTeTest, WrittenEntriesLandInTheStorage) {
    pb.selected().emailLength = 60;
    PbEntry e = makeEntry("Bob", "+123", "b@x.org");
    EXPECT_EQ(0, te->write(7, &e));
    // The count is checked first because the index operator used below would create the entry it
    // is asked for.
    ASSERT_EQ(1u, pb.selected().entries.count(7));
    EXPECT_EQ("Bob", pb.selected().entries[7].name);
    EXPECT_EQ("+123", pb.selected().entries[7].number);
    EXPECT_EQ(145, pb.selected().entries[7].type);
    EXPECT_EQ("b@x.org", pb.selected().entries[7].email);
    PbEntry q = makeEntry("Quote\"d", "1");
    EXPECT_EQ(0, te->write(8, &q));
    // The name went out as Quote\22d and the phone turned the escape back, so the stored text has
    // the plain quote again.
    EXPECT_EQ("Quote\"d", pb.selected().entries[8].name);
}

TEST_F(PbTeTest, WriteRefusalsComeBackAsTheTerminalsError) {
    // "Too long" has eight characters against a limit of four. "Ok" fits, so the later refusals
    // come from the index and from the forced error, not from the length.
    pb.selected().textLength = 4;
    PbEntry e = makeEntry("Too long", "1");
    EXPECT_EQ(HK_ERR_REFUSED, te->write(7, &e));  // +CME ERROR: 24
    PbEntry ok = makeEntry("Ok", "1");
    EXPECT_EQ(HK_ERR_REFUSED, te->write(300, &ok));  // invalid index
    pb.refuse["+CPBW="] = 3;
    EXPECT_EQ(HK_ERR_REFUSED, te->write(7, &ok));
    pb.refuse.clear();
    sim.setSilent(true);
    EXPECT_EQ(HK_ERR_TIMEOUT, te->write(7, &ok));
    // None of the failed writes may leave an entry behind, including the one that got no answer.
    EXPECT_TRUE(pb.selected().entries.empty());
}

TEST_F(PbTeTest, AnEntryWithoutNumberIsSentAndAPhoneRefusalIsMinus9) {
    // The terminal leaves the check to the phone (the SIM store of the
    // family plug-in refuses such entries before they get here).
    sim.setInterceptor([](qt_sim::PhoneSim &, const qt_sim::AtCommand &c, qt_sim::Reply &r) {
        std::vector<std::string> a = c.argList();
        // Argument 0 is the index and argument 1 the number. The size check lets the delete form
        // through, which has no number at all.
        if (c.key() != "+CPBW=" || a.size() < 2 || !a[1].empty()) return false;
        r = qt_sim::Reply().cme(3);
        return true;
    });
    PbEntry e = makeEntry("Nobody", "");
    EXPECT_EQ(HK_ERR_REFUSED, te->write(7, &e));
    EXPECT_EQ(HK_ERR_REFUSED, te->insert(&e));
    EXPECT_EQ(takeCommands(),
              (Cmds{"AT+CPBW=7,\"\",129,\"Nobody\"", "AT+CPBW=,\"\",129,\"Nobody\""}));
    // A refusal is an answer from a working link, so it must not be classed with faults such as a
    // timeout or a closed link.
    EXPECT_FALSE(NetUtil_isFaultErr(HK_ERR_REFUSED));
}

// insert() sends the same command as write() with a negative index. With 1 and 2 taken the phone
// picks 3, and once the storage ends at 3 there is no free place left.
TEST_F(PbTeTest, InsertLetsThePhoneChooseTheLocation) {
    pb.selected().entries[1] = rec("1", "First");
    pb.selected().entries[2] = rec("2", "Second");
    PbEntry e = makeEntry("Third", "+3");
    EXPECT_EQ(0, te->insert(&e));
    EXPECT_EQ(takeCommands(), (Cmds{"AT+CPBW=,\"+3\",145,\"Third\""}));
    ASSERT_EQ(1u, pb.selected().entries.count(3));
    EXPECT_EQ("Third", pb.selected().entries[3].name);
    // A full storage refuses with "memory full".
    pb.selected().last = 3;
    EXPECT_EQ(HK_ERR_REFUSED, te->insert(&e));
}

TEST_F(PbTeTest, LongEntriesTravelWhole) {
    // In UCS2 each of these characters becomes four hex digits, so 127 and 255 characters make
    // 1528 digits in one command, and the same again in the answer. No buffer on the way may cut
    // them short.
    useCharset("UCS2", 1);
    pb.selected().textLength = 200;
    pb.selected().emailLength = 300;
    const std::string name(127, 'n');
    const std::string email(255, 'm');
    PbEntry e = makeEntry(name, "+1", email);
    EXPECT_EQ(0, te->write(3, &e));
    EXPECT_EQ(name, pb.selected().entries[3].name);
    EXPECT_EQ(email, pb.selected().entries[3].email);
    PbEntry back;
    EXPECT_EQ(1, te->read(3, &back));
    EXPECT_EQ(name, back.name);
    EXPECT_EQ(email, back.email);
}

// The name and number fields hold no terminator, so a copy that trusted one would run on into the
// neighbouring field. The write has to stop after 127 and 80 characters. The phone's limits are
// raised above both, so that the cut seen is the terminal's.
TEST_F(PbTeTest, UnterminatedFieldsAreReadOnlyToTheirEnd) {
    pb.selected().textLength = 200;
    pb.selected().numberLength = 100;
    PbEntry e;
    std::memset(&e, 'A', sizeof e);
    e.email[0] = '\0';
    e.number[0] = '5';
    EXPECT_EQ(0, te->write(4, &e));
    EXPECT_EQ(std::string(127, 'A'), pb.selected().entries[4].name);
    EXPECT_EQ(80u, pb.selected().entries[4].number.size());
}

// ---- character sets on the link ------------------------------------------

struct RoundTrip {
    std::string phoneSet;
    int code;
    // Tells the two spellings of UTF-8 apart, which share code 2: with 1 the text travels as hex
    // digits.
    int hex;
    std::string name;
    std::string email;
    std::string wireName;  // the text as it travels, "" = not checked
};

std::ostream &operator<<(std::ostream &os, const RoundTrip &c) {
    return os << c.phoneSet << " " << c.name;
}

class CharsetRoundTrips : public PbTeTest, public ::testing::WithParamInterface<RoundTrip> {};

// Checks three views of one entry: the text on the wire, what the phone understood from it, and
// what read() makes of the phone's answer. An encoding error that decoding happens to undo would
// still show in the first two.
TEST_P(CharsetRoundTrips, WriteAndReadBack) {
    const RoundTrip &c = GetParam();
    useCharset(c.phoneSet, c.code, c.hex);
    pb.selected().emailLength = 60;
    PbEntry e = makeEntry(c.name, "+7123", c.email);
    ASSERT_EQ(0, te->write(11, &e));
    if (!c.wireName.empty()) {
        EXPECT_EQ(c.wireName, pb.lastWireName);
    }
    EXPECT_EQ(c.name, pb.selected().entries[11].name);
    EXPECT_EQ(c.email, pb.selected().entries[11].email);
    PbEntry back;
    ASSERT_EQ(1, te->read(11, &back));
    EXPECT_EQ(c.name, back.name);
    EXPECT_EQ(c.email, back.email);
    EXPECT_STREQ("+7123", back.number);
}

// In UCS2 each UTF-16 unit becomes four digits, so "AB" is 0041 0042, and the emoji U+1F600, which
// needs two units, is D83D DE00. With the hex flag "Bob" is its bytes 42 6F 62. The row without a
// name still has a number, so it is written and not taken for a delete.
INSTANTIATE_TEST_SUITE_P(
    Sets, CharsetRoundTrips,
    ::testing::Values(
        RoundTrip{"UCS2", 1, 0, "AB", "", "00410042"},
        RoundTrip{"UCS2", 1, 0, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "",
                  "041F04400438043204350442"},                       // Привет
        RoundTrip{"UCS2", 1, 0, "\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E", "w@x.cn",
                  "738B5C0F660E"},                                   // 王小明
        RoundTrip{"UCS2", 1, 0, "\xCE\x9D\xCE\xAF\xCE\xBA\xCE\xB7", "", "039D03AF03BA03B7"},
        RoundTrip{"UCS2", 1, 0, "Smile \xF0\x9F\x98\x80", "", "0053006D0069006C00650020D83DDE00"},
        RoundTrip{"UCS2", 1, 0, "", "only@mail", ""},
        RoundTrip{"GSM", 0, 0, "Bob", "bob@x.org", "Bob"},
        RoundTrip{"UTF-8", 2, 0, "J\xC3\xBCrgen", "j\xC3\xBC@x.de", "J\xC3\xBCrgen"},
        RoundTrip{"UTF8", 2, 1, "Bob", "", "426F62"},
        RoundTrip{"UTF8", 2, 1, "\xD0\x9F\xD1\x80", "p@x.ru", "D09FD180"}));

// A phone whose only character set is GSM: a name that is not plain ASCII
// goes out in the GSM default alphabet (control codes as \hh escapes), a
// character the alphabet lacks as "?", and reads back from the codes the
// phone keeps.
struct GsmOnlyCase {
    std::string name;     // UTF-8
    std::string wire;     // the name in the +CPBW command
    std::string stored;   // the bytes the phone keeps
    std::string readBack; // UTF-8
};

std::ostream &operator<<(std::ostream &os, const GsmOnlyCase &c) { return os << c.wire; }

class GsmOnlyPhone : public PbTeTest, public ::testing::WithParamInterface<GsmOnlyCase> {};

TEST_P(GsmOnlyPhone, NamesTravelInTheGsmAlphabet) {
    const GsmOnlyCase &c = GetParam();
    useCharset("GSM", PB_CS_GSM);
    PbEntry e = makeEntry(c.name, "+4930");
    ASSERT_EQ(0, te->write(3, &e));
    EXPECT_EQ(takeCommands(), (Cmds{"AT+CPBW=3,\"+4930\",145,\"" + c.wire + "\""}));
    // The phone stores one byte for each escape: \0E on the wire is the single byte 0x0E in the
    // storage.
    EXPECT_EQ(c.stored, pb.selected().entries[3].name);
    PbEntry back;
    ASSERT_EQ(1, te->read(3, &back));
    // This differs from the written name only where a character was replaced, since a "?" cannot
    // be turned back.
    EXPECT_EQ(c.readBack, back.name);
    EXPECT_STREQ("+4930", back.number);
}

// Extension characters need an escape code before them: the euro sign is 0x1B and "e", so with the
// 5 after it the wire shows \1Be5. The C++ literals are split before "e5" because a hex escape
// would otherwise swallow those letters. Brackets take the same route in a non-ASCII name ("[" is
// 0x1B and "<") but stay as they are in a plain ASCII one.
INSTANTIATE_TEST_SUITE_P(
    Names, GsmOnlyPhone,
    ::testing::Values(
        // ë is not in the alphabet; Å is 0x0E, ö 0x7C
        GsmOnlyCase{"Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m", "Zo? \\0Engstr|m", "Zo? \x0Engstr|m",
                    "Zo? \xC3\x85ngstr\xC3\xB6m"},
        // é 0x05; the euro sign and brackets from the extension table
        GsmOnlyCase{"Caf\xC3\xA9 \xE2\x82\xAC" "5 [x]", "Caf\\05 \\1Be5 \\1B<x\\1B>",
                    "Caf\x05 \x1B" "e5 \x1B<x\x1B>", "Caf\xC3\xA9 \xE2\x82\xAC" "5 [x]"},
        // Greek capitals and the low line
        GsmOnlyCase{"\xCE\xA9_\xCE\x94", "\\15\\11\\10", "\x15\x11\x10", "\xCE\xA9_\xCE\x94"},
        // one "?" for each character the alphabet lacks, also for one of
        // two UTF-16 units
        GsmOnlyCase{"\xE7\x8E\x8B \xF0\x9F\x98\x80 Bob", "? ? Bob", "? ? Bob", "? ? Bob"},
        // near miss: plain ASCII travels as it is
        GsmOnlyCase{"Bob [x]", "Bob [x]", "Bob [x]", "Bob [x]"}));

// A text is decoded from the alphabet only if it has a control code and no 8-bit byte. Byte 0x7C
// shows why: in "a|b{c}" it remains a bar, while in the name with 0x0E above it is read as ö. A
// text with bytes above 0x7F is kept unchanged even if a control code is in it.
TEST_F(PbTeTest, GsmTextsWithoutAlphabetCodesReadAsTheyCome) {
    useCharset("GSM", PB_CS_GSM);
    const struct {
        std::string wire, name;
    } rows[] = {
        {"a|b{c}", "a|b{c}"},                     // printable ASCII only
        {"\x0E\xC3\xA9", "\x0E\xC3\xA9"},   // 8-bit bytes: no GSM codes
        {"\x1B\x65" "5", "\xE2\x82\xAC" "5"}, // an extension character
        {"Zo\x1B", "Zo\xC2\xB9"},              // a lone escape
    };
    for (const auto &row : rows) {
        sim.setReply("+CPBR=", qt_sim::Reply().line("+CPBR: 1,\"1\",129,\"" + row.wire + "\"").ok());
        PbEntry e;
        ASSERT_EQ(1, te->read(1, &e)) << row.wire;
        EXPECT_EQ(row.name, e.name) << row.wire;
    }
}

// "00410" has five digits, not a multiple of four, and "Bob" is not hex. Such a line is skipped
// like any other that is no entry, so read() reports an empty location, not an error.
TEST_F(PbTeTest, Ucs2AnswerWithBadHexIsNoEntry) {
    useCharset("UCS2", 1);
    sim.setReply("+CPBR=", qt_sim::Reply().line("+CPBR: 1,\"1\",129,\"00410\"").ok());
    PbEntry e;
    EXPECT_EQ(0, te->read(1, &e));
    sim.setReply("+CPBR=", qt_sim::Reply().line("+CPBR: 1,\"1\",129,\"Bob\"").ok());
    EXPECT_EQ(0, te->read(1, &e));
}

// ---- deleting ------------------------------------------------------------

TEST_F(PbTeTest, RemoveOfAnEmptyLocationOnlyReads) {
    // remove() reads first and ends there with success when the location is empty, so no delete
    // command reaches the phone.
    EXPECT_EQ(0, te->remove(4));
    EXPECT_EQ(takeCommands(), (Cmds{"AT+CPBR=4"}));
}

TEST_F(PbTeTest, RemoveReadsThenDeletes) {
    pb.selected().emailLength = 60;
    pb.selected().entries[5] = rec("+49", "Eve", "eve@x.org");
    pb.selected().entries[6] = rec("+50", "Fay");
    // A neighbour that must survive, to show that only the given index is deleted.
    EXPECT_EQ(0, te->remove(5));
    EXPECT_EQ(takeCommands(), (Cmds{"AT+CPBR=5", "AT+CPBW=5"}));
    EXPECT_EQ(0u, pb.selected().entries.count(5));
    EXPECT_EQ(1u, pb.selected().entries.count(6));
}

// Either step can fail. On a phone that refuses to read empty locations remove(4) ends with that
// refusal and sends no delete; for location 5 the read succeeds and the delete is refused. The
// command list shows where each call stopped.
TEST_F(PbTeTest, RemoveErrors) {
    pb.selected().entries[5] = rec("+49", "Eve");
    pb.emptyReadCme = 22;
    EXPECT_EQ(HK_ERR_REFUSED, te->remove(4));
    pb.refuse["+CPBW="] = 3;
    EXPECT_EQ(HK_ERR_REFUSED, te->remove(5));
    EXPECT_EQ(takeCommands(), (Cmds{"AT+CPBR=4", "AT+CPBR=5", "AT+CPBW=5"}));
    pb.refuse.clear();
    sim.closeLink();
    EXPECT_EQ(HK_ERR_LINK_CLOSED, te->remove(5));
    EXPECT_EQ(1u, pb.selected().entries.count(5));
}

// ---- the all-ASCII GSM rule ------------------------------------------------

class AsciiGsm : public PbTeTest {
protected:
    void SetUp() override {
        // The base set-up has to run first, since the lines below already use the simulator and
        // the terminal.
        PbTeTest::SetUp();
        // GSM must be on offer for the switch, and UCS2 for init() to choose it, so that there is
        // a set to switch away from and return to.
        sim.state().charsets = {"GSM", "IRA", "UCS2"};
        ASSERT_EQ(0, te->init());
        ASSERT_EQ(1, te->charset());
        PbTe3_setAsciiGsm(te, 1);
        // Removes the commands of init(), so each test compares only those it caused itself.
        sim.clearCommands();
    }
};

// Any value other than 0 is kept as 1, and a null terminal is accepted without effect.
TEST_F(AsciiGsm, SetterNormalisesTheFlag) {
    PbTe3_setAsciiGsm(te, 5);
    EXPECT_EQ(1, te->asciiGsm());
    PbTe3_setAsciiGsm(te, 0);
    EXPECT_EQ(0, te->asciiGsm());
    PbTe3_setAsciiGsm(nullptr, 1);  // ignored
}

// With the rule on, a pure ASCII entry is wrapped in two selections: to GSM before the write and
// back to the earlier set after it. "Bob" then travels as three characters where UCS2 would need
// twelve digits, and both recorded sets end as they began.
TEST_F(AsciiGsm, AsciiEntryTravelsInGsmAndTheLinkReturns) {
    PbEntry e = makeEntry("Bob", "+123");
    EXPECT_EQ(0, te->write(7, &e));
    EXPECT_EQ(takeCommands(), (Cmds{"AT+CSCS=\"GSM\"", "AT+CPBW=7,\"+123\",145,\"Bob\"",
                                    "AT+CSCS=\"UCS2\""}));
    EXPECT_EQ(1, te->charset());
    EXPECT_EQ(1, te->savedCharset());
    EXPECT_EQ("UCS2", sim.state().charset);
    EXPECT_EQ("Bob", pb.selected().entries[7].name);
}

// One non-ASCII character in the name or in the e-mail is enough to keep the whole entry in the
// current set.
TEST_F(AsciiGsm, NonAsciiEntryTravelsInTheCurrentSetWithoutSwitching) {
    PbEntry e = makeEntry("J\xC3\xBCrgen", "1");
    EXPECT_EQ(0, te->write(7, &e));
    EXPECT_EQ(takeCommands(), (Cmds{"AT+CPBW=7,\"1\",129,\"004A00FC007200670065006E\""}));
    PbEntry mail = makeEntry("Bob", "1", "b\xC3\xB6@x.de");
    pb.selected().emailLength = 60;
    EXPECT_EQ(0, te->write(8, &mail));
    Cmds c = takeCommands();
    ASSERT_EQ(1u, c.size());
    // A position of 0 means that the command begins with this text; the encoded e-mail after it is
    // not compared here.
    EXPECT_EQ(0u, c[0].find("AT+CPBW=8,\"1\",129,\"0042006F0062\""));
}

// The switch back must happen even when the write fails, or the phone would stay in GSM while
// later texts are meant for UCS2. Its success must not hide the refusal of the write.
TEST_F(AsciiGsm, RefusedWriteIsReturnedAfterSwitchingBack) {
    pb.refuse["+CPBW="] = 20;
    PbEntry e = makeEntry("Bob", "+123");
    EXPECT_EQ(HK_ERR_REFUSED, te->write(7, &e));
    EXPECT_EQ(takeCommands(), (Cmds{"AT+CSCS=\"GSM\"", "AT+CPBW=7,\"+123\",145,\"Bob\"",
                                    "AT+CSCS=\"UCS2\""}));
    EXPECT_EQ(1, te->charset());
}

// The delete form carries no text, so there is nothing to encode and no reason to switch.
TEST_F(AsciiGsm, DeleteFormSendsNoCharsetCommand) {
    pb.selected().entries[7] = rec("1", "Old");
    EXPECT_EQ(0, te->remove(7));
    EXPECT_EQ(takeCommands(), (Cmds{"AT+CPBR=7", "AT+CPBW=7"}));
}

TEST_F(AsciiGsm, RefusedSwitchToGsmStillSendsTheCommand) {
    sim.setInterceptor([](qt_sim::PhoneSim &, const qt_sim::AtCommand &c, qt_sim::Reply &r) {
        // The whole line is compared, not just the key, so only the selection of GSM is refused.
        if (c.line != "AT+CSCS=\"GSM\"") return false;
        r = qt_sim::Reply().cme(4);
        return true;
    });
    PbEntry e = makeEntry("Bob", "1");
    EXPECT_EQ(HK_ERR_REFUSED, te->write(7, &e));  // the UCS2 phone cannot read "Bob" as hex
    // There is no switch back, since the phone never left UCS2, and the recorded set stays at 1
    // for the same reason.
    EXPECT_EQ(takeCommands(), (Cmds{"AT+CSCS=\"GSM\"", "AT+CPBW=7,\"1\",129,\"Bob\""}));
    EXPECT_EQ(1, te->charset());
    EXPECT_EQ(1, te->savedCharset());
}

// The write itself was accepted, so the result is 0 although the switch back was refused. The
// terminal then records GSM: the record has to follow the phone's real state, because later texts
// are encoded by it.
TEST_F(AsciiGsm, RefusedSwitchBackRecordsTheSwitchedSet) {
    sim.setInterceptor([](qt_sim::PhoneSim &, const qt_sim::AtCommand &c, qt_sim::Reply &r) {
        if (c.line != "AT+CSCS=\"UCS2\"") return false;
        r = qt_sim::Reply().cme(4);
        return true;
    });
    PbEntry e = makeEntry("Bob", "1");
    EXPECT_EQ(0, te->write(7, &e));
    EXPECT_EQ(0, te->charset());
    EXPECT_EQ(0, te->savedCharset());
    EXPECT_EQ("GSM", sim.state().charset);
    // The next non-ASCII write travels in GSM as the phone now is: é is
    // the alphabet's code 0x05.
    PbEntry u = makeEntry("\xC3\xA9", "2");
    EXPECT_EQ(0, te->write(8, &u));
    EXPECT_EQ(takeCommands().back(), "AT+CPBW=8,\"2\",129,\"\\05\"");
}

// A link fault ends the write at the switch, where a refusal would let it go on: the entry command
// is not sent and the recorded set does not change.
TEST_F(AsciiGsm, LinkFaultWhileSwitching) {
    sim.setInterceptor([](qt_sim::PhoneSim &p, const qt_sim::AtCommand &c, qt_sim::Reply &r) {
        if (c.line != "AT+CSCS=\"GSM\"") return false;
        p.closeLink();
        r = qt_sim::Reply::none();
        return true;
    });
    PbEntry e = makeEntry("Bob", "1");
    EXPECT_EQ(HK_ERR_LINK_CLOSED, te->write(7, &e));
    EXPECT_EQ(takeCommands(), (Cmds{"AT+CSCS=\"GSM\""}));
    EXPECT_EQ(1, te->charset());
}

TEST_F(AsciiGsm, LinkFaultWhileSwitchingBack) {
    sim.setInterceptor([](qt_sim::PhoneSim &p, const qt_sim::AtCommand &c, qt_sim::Reply &r) {
        if (c.line != "AT+CSCS=\"UCS2\"") return false;
        // The phone falls silent only at the switch back, after it has answered the write.
        p.setSilent(true);
        r = qt_sim::Reply::none();
        return true;
    });
    PbEntry e = makeEntry("Bob", "1");
    // The timeout belongs to the switch back, not to the entry, which the phone had already taken.
    // A failed write() therefore does not prove that nothing was stored.
    EXPECT_EQ(HK_ERR_TIMEOUT, te->write(7, &e));
    // The return to UCS2 was never confirmed, so the last accepted set, GSM, remains on record.
    EXPECT_EQ(0, te->charset());
    EXPECT_EQ(0, te->savedCharset());
}

// While the link is in GSM the hex form must not be used although the hex flag is set: "Bob" goes
// out as it is and not as 426F62. The return uses the phone's spelling UTF8.
TEST_F(PbTeTest, AsciiRuleOnAHexUtf8PhoneReturnsToUtf8) {
    sim.state().charsets = {"GSM", "UTF8"};
    ASSERT_EQ(0, te->init());
    PbTe3_setAsciiGsm(te, 1);
    sim.clearCommands();
    PbEntry e = makeEntry("Bob", "1");
    EXPECT_EQ(0, te->write(7, &e));
    EXPECT_EQ(takeCommands(),
              (Cmds{"AT+CSCS=\"GSM\"", "AT+CPBW=7,\"1\",129,\"Bob\"", "AT+CSCS=\"UTF8\""}));
    EXPECT_EQ(2, te->charset());
    EXPECT_EQ("UTF8", sim.state().charset);
}

// The terminal is already in GSM without init(), so both selections would be pointless and are
// left out.
TEST_F(PbTeTest, AsciiRuleInGsmSendsNoCharsetCommand) {
    PbTe3_setAsciiGsm(te, 1);
    PbEntry e = makeEntry("Bob", "1");
    EXPECT_EQ(0, te->write(7, &e));
    EXPECT_EQ(takeCommands(), (Cmds{"AT+CPBW=7,\"1\",129,\"Bob\""}));
}

// ---- options -------------------------------------------------------------

TEST_F(PbTeTest, OnlyTheAbortOptionIsKnown) {
    EXPECT_EQ(HK_ERR_NOT_SUPPORTED, te->setOpt(1, 0, 0));
    // 20002 is the direct neighbour of the abort option, so the match has to be exact.
    EXPECT_EQ(HK_ERR_NOT_SUPPORTED, te->setOpt(20002, 0, 0));
    EXPECT_EQ(0, te->abortRequested());
    // The two values passed along do not matter: the request reads as 1, not as 7 or 8.
    EXPECT_EQ(0, te->setOpt(20001, 7, 8));
    EXPECT_EQ(1, te->abortRequested());
    // Setting an option changes only the terminal's own state and puts nothing on the link.
    EXPECT_TRUE(sim.commands().empty());
}

// The starting state that tests without init() or useCharset() build on: GSM as the set, the ASCII
// rule and the hex form off, and no traffic caused by construction.
TEST_F(PbTeTest, ConstructionState) {
    EXPECT_EQ(at, te->at());
    EXPECT_EQ(10, te->batchSize());
    EXPECT_EQ(0, te->charset());
    EXPECT_EQ(0, te->savedCharset());
    EXPECT_EQ(0, te->asciiGsm());
    EXPECT_EQ(0, te->hexUtf8());
    EXPECT_EQ(0, te->abortRequested());
    EXPECT_TRUE(sim.commands().empty());
}

}  // namespace
}  // namespace pbte_test
