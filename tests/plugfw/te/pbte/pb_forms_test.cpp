// Entry lines in the forms real phones give (empty number and type fields,
// a field before the number, trailing flags and call-register dates, a
// number type without the "+"), played through the simulated phone: what
// reading, listing and deleting make of each, beside near-miss lines that
// are no entries.
#include "pb_fixture.h"

#include <ostream>
#include <utility>

namespace pbte_test {
namespace {

struct FormCase {
    std::string phoneSet;  // the phone's +CSCS set
    int code;              // the terminal's character-set code
    std::string line;      // the answer line; "#" stands for the index
    bool entry;            // the line is an entry
    std::string number, name, email;
};

std::ostream &operator<<(std::ostream &os, const FormCase &c) { return os << c.line; }

std::string withIndex(std::string line, int index) {
    const size_t at = line.find('#');
    if (at != std::string::npos) line.replace(at, 1, std::to_string(index));
    return line;
}

class EntryForms : public PbTeTest, public ::testing::WithParamInterface<FormCase> {
protected:
    void SetUp() override {
        PbTeTest::SetUp();
        const FormCase &c = GetParam();
        useCharset(c.phoneSet, c.code);
        pb.selected().entries[kIndex] = rec("1", "stored");
        const std::string line = c.line;
        pb.lineFormat = [line](qt_sim::PbPhone &, int index, const qt_sim::PbRecord &) {
            return withIndex(line, index);
        };
    }
    static constexpr int kIndex = 21;
};

TEST_P(EntryForms, ReadGivesTheEntryOrAnEmptyLocation) {
    const FormCase &c = GetParam();
    PbEntry e = makeEntry("old", "old", "old");
    ASSERT_EQ(c.entry ? 1 : 0, te->read(kIndex, &e));
    EXPECT_EQ(c.entry ? c.number : "", e.number);
    EXPECT_EQ(c.entry ? c.name : "", e.name);
    EXPECT_EQ(c.entry ? c.email : "", e.email);
    EXPECT_EQ(takeCommands(), (Cmds{"AT+CPBR=21"}));
    EXPECT_EQ(0u, sim.pendingBytes());
}

// A location that answers with an entry line is deleted, also when the
// line does not read as an entry: the location is in use all the same.
TEST_P(EntryForms, RemoveDeletesEveryLocationThatAnswersAnEntryLine) {
    EXPECT_EQ(0, te->remove(kIndex));
    EXPECT_EQ(takeCommands(), (Cmds{"AT+CPBR=21", "AT+CPBW=21"}));
    EXPECT_EQ(0u, pb.selected().entries.count(kIndex));
}

TEST_P(EntryForms, ListingHandsTheEntryOutBetweenItsNeighbours) {
    const FormCase &c = GetParam();
    pb.selected().last = 30;
    pb.selected().entries[20] = rec("+4920", "Before");
    pb.selected().entries[22] = rec("+4922", "After");
    const std::string line = c.line;
    const std::string cs = c.phoneSet;
    pb.lineFormat = [line, cs](qt_sim::PbPhone &, int index, const qt_sim::PbRecord &r) {
        return index == kIndex ? withIndex(line, index) : qt_sim::PbPhone::entryLine(index, r, cs);
    };
    std::vector<std::pair<int, std::string>> listed;
    PbEntry e;
    int index = 0;
    for (int r = te->list(&index, &e, 1); r == 1 && listed.size() < 10; r = te->list(&index, &e, 0))
        listed.emplace_back(index, std::string(e.number) + "|" + e.name + "|" + e.email);
    std::vector<std::pair<int, std::string>> expected = {{20, "+4920|Before|"}};
    if (c.entry) expected.emplace_back(kIndex, c.number + "|" + c.name + "|" + c.email);
    expected.emplace_back(22, "+4922|After|");
    EXPECT_EQ(expected, listed);
}

const char kJohnUcs2[] = "004A006F0068006E";

INSTANTIATE_TEST_SUITE_P(
    RealPhones, EntryForms,
    ::testing::Values(
        // the forms that the terminal has always read
        FormCase{"GSM", 0, "+CPBR: #,\"+491701234567\",145,\"Anna\"", true, "+491701234567", "Anna", ""},
        FormCase{"GSM", 0, "+CPBR: #,\"0301234\",129,\"Bert\",\"bert@x.org\"", true, "0301234", "Bert",
                 "bert@x.org"},
        // no number and no type
        FormCase{"UCS2", 1, std::string("+CPBR: #,\"\",,\"") + kJohnUcs2 + "\"", true, "", "John", ""},
        FormCase{"GSM", 0, "+CPBR: #,\"\",,\"Mailbox\"", true, "", "Mailbox", ""},
        FormCase{"GSM", 0, "+CPBR: #,,,\"Nobody\"", true, "", "Nobody", ""},
        FormCase{"GSM", 0, "+CPBR: #,\"0301234\",,\"No type\"", true, "0301234", "No type", ""},
        // a field before the number, and a call register's date after the name
        FormCase{"GSM", 0, "+CPBR: #,,\"+4915112345678\",145,\"Name\",\"2012/05/21,14:03\"", true,
                 "+4915112345678", "Name", ""},
        // fields after the name that are no e-mail address
        FormCase{"GSM", 0, "+CPBR: #,\"#121#\",129,\"My Tempo\",0", true, "#121#", "My Tempo", ""},
        FormCase{"GSM", 0, "+CPBR: #,\"+60122256476\",145,\"Call\",\"08/07/04\",\"17:24:55\"", true,
                 "+60122256476", "Call", ""},
        // the type says international, the number has no "+"
        FormCase{"GSM", 0, "+CPBR: #,\"4915112345678\",145,\"Intl\"", true, "+4915112345678", "Intl", ""},
        FormCase{"UCS2", 1, std::string("+CPBR: #,\"4930\",145,\"") + kJohnUcs2 + "\"", true, "+4930",
                 "John", ""},
        // raw control bytes in the number, a lone LF and a lone CR among
        // them: the line goes on to its CR LF
        FormCase{"GSM", 0, "+CPBR: #,\"\x0E\x04\n\xA1\x80\x07\",129,\"O2 Service\",0", true,
                 "\x0E\x04\n\xA1\x80\x07", "O2 Service", ""},
        FormCase{"GSM", 0, "+CPBR: #,\"12\r34\",129,\"CR inside\"", true, "12\r34", "CR inside", ""},
        // UCS2 selected, the name as hexadecimal of 8-bit text: a length that
        // is no multiple of four, or units that no name holds
        FormCase{"UCS2", 1, "+CPBR: #,\"0301234567\",129,4D61696E2053742E20313200", true, "0301234567",
                 "Main St. 12", ""},
        FormCase{"UCS2", 1, "+CPBR: #,\"0301234567\",129,\"426F62\"", true, "0301234567", "Bob", ""},
        FormCase{"UCS2", 1, "+CPBR: #,\"0301234567\",129,\"4D617800\"", true, "0301234567", "Max", ""},
        // real UCS-2 names stay UCS-2, also where every byte is printable
        FormCase{"UCS2", 1, "+CPBR: #,\"+3021\",145,\"039D03AF03BA03B7\"", true, "+3021",
                 "\xCE\x9D\xCE\xAF\xCE\xBA\xCE\xB7", ""},                        // Νίκη
        FormCase{"UCS2", 1, "+CPBR: #,\"+7495\",145,\"041F0451044204400020\"", true, "+7495",
                 "\xD0\x9F\xD1\x91\xD1\x82\xD1\x80 ", ""},                        // Пётр
        FormCase{"UCS2", 1, "+CPBR: #,\"+8610\",145,\"738B5C0F660E\"", true, "+8610",
                 "\xE7\x8E\x8B\xE5\xB0\x8F\xE6\x98\x8E", ""},                    // 王小明
        FormCase{"UCS2", 1, "+CPBR: #,\"+813\",145,\"5C71672C\"", true, "+813",
                 "\xE5\xB1\xB1\xE6\x9C\xAC", ""},                                // 山本
        FormCase{"UCS2", 1, "+CPBR: #,\"+813\",145,\"50654E00\"", true, "+813",
                 "\xE5\x81\xA5\xE4\xB8\x80", ""},                                // 健一
        FormCase{"UCS2", 1, "+CPBR: #,\"+813\",145,\"30423044\"", true, "+813",
                 "\xE3\x81\x82\xE3\x81\x84", ""},                                // あい
        // near misses: no entry, so the location reads as empty
        FormCase{"GSM", 0, "+CPBR: #,\"12\r\n34\",129,\"Cut\"", false, "", "", ""},
        FormCase{"GSM", 0, "+CPBR: #,\"\",,", false, "", "", ""},
        FormCase{"GSM", 0, "+CPBR: #,,\"+49\",145", false, "", "", ""},
        FormCase{"GSM", 0, "+CPBR: #,,\"+49\",\"145\",\"Name\"", false, "", "", ""},
        FormCase{"GSM", 0, "+CPBR: #,\"123\",\"129\",\"Bob\"", false, "", "", ""},
        FormCase{"UCS2", 1, "+CPBR: #,\"\",,\"John\"", false, "", "", ""}));

}  // namespace
}  // namespace pbte_test
