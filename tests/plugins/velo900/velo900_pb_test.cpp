// The family's SIM phonebook through its record-store table against the
// simulated family phone: the activation that switches the one phone link
// back to AT mode first, entries without a number refused before anything
// is sent, the all-ASCII GSM rule, and the profile with the phone's field
// lengths in the family's form.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host_file.h"
#include "kivo/itf_table.h"
#include "pb_phone.h"
#include "velo900_fixture.h"
#include "velo900_pb.h"

namespace velo900_test {
namespace {

using qt_test::HostFile;

// What activation sends once the link is in AT mode. Tests that start after a folder transfer
// expect one more "AT" in front of it.
const Cmds kTurnSm = {"AT+CSCS=?", "AT+CSCS=\"UCS2\"", "AT+CPBS=\"SM\""};

class Velo900PbTest : public Velo900SvcTest {
protected:
    // The base SetUp goes first because link and conn are used right after it. The store is built
    // on te, so te has to exist before it.
    void SetUp() override {
        Velo900SvcTest::SetUp();
        te.reset(new Velo900PbTe(link.get()));
        store.reset(new Velo900Pb(conn->itfMng, link.get(), te.get(), 1));
        t = store->toItfTable();
    }
    // Reverse order of SetUp: the store was given te.get() and link.get(), so it goes before te,
    // and both go before the base tears down.
    void TearDown() override {
        store.reset();
        te.reset();
        Velo900SvcTest::TearDown();
    }
    // Takes the link turn once and forgets its commands.
    void turn() {
        // getInfo serves only to trigger activation, so its output values are ignored. A failing
        // ASSERT here leaves turn() but not the calling test.
        int cap = 0, used = 0, fr = 0, a = 0, b = 0, c = 0;
        ASSERT_EQ(t->getInfo(t, nullptr, &cap, &used, &fr, &a, &b, &c), 0);
        phone.at().clearCommands();
        trace.clear();
    }
    // Uses EXPECT because ASSERT macros need a function returning void.
    std::string profile() {
        HostFile f;
        EXPECT_EQ(t->getProf(t, f.file()), 0);
        return f.text();
    }

    qt_sim::PbPhone pb{phone.at()};
    std::unique_ptr<Velo900PbTe> te;
    std::unique_ptr<Velo900Pb> store;
    PimItfTable *t = nullptr;
};

// Each property line must bring its own CRLF. card("") gives a bare frame without properties.
std::string card(const std::string &lines) {
    return "BEGIN:VCARD\r\nVERSION:2.1\r\n" + lines + "END:VCARD\r\n";
}

// ---- activation --------------------------------------------------------------

TEST_F(Velo900PbTest, ActivationAfterAFolderTransferSwitchesBackToAtFirst) {
    pb.storage("SM").entries[3] = qt_sim::pbRecord("+4930123", "Ann");
    folderTransfer();
    HostFile f;
    EXPECT_EQ(t->readById(t, 3, f.file()), 1);
    EXPECT_NE(f.text().find("TEL:+4930123"), std::string::npos);
    EXPECT_EQ(link->getMode(), PHONE_LINK_AT);
    EXPECT_FALSE(phone.obexLink().connected());
    // The switch's link test, then the character set and the storage.
    EXPECT_EQ(takeCommands(), (Cmds{"AT"} + kTurnSm + Cmds{"AT+CPBR=3"}));
}

TEST_F(Velo900PbTest, AFailingSwitchToAtIsTheActivationsResult) {
    folderTransfer();
    // Silenced only after the transfer, so that the switch back is what fails.
    phone.at().setSilent(true);
    HostFile f;
    EXPECT_EQ(t->readById(t, 3, f.file()), HK_ERR_NO_ANSWER);
    EXPECT_FALSE(store->isActive());
    // Accepts repeated link tests but nothing else: no character set or storage command may follow
    // a failed switch.
    for (const std::string &c : takeCommands()) EXPECT_EQ(c, "AT");
    EXPECT_EQ(f.text(), "");
}

// ---- writing -------------------------------------------------------------------

TEST_F(Velo900PbTest, EntriesWithoutANumberAreRefusedBeforeTheyReachThePhone) {
    // Activation is done and its commands forgotten, so the empty command list below speaks for
    // the refusals alone.
    turn();
    // No TEL, empty TEL in two forms, an empty card, no card, and a card that has a number but no
    // END:VCARD. All give the same error.
    const std::vector<std::string> cards = {
        card("N:Doe;John\r\n"),
        card("N:Doe;John\r\nTEL:\r\n"),
        card("N:Doe;John\r\nTEL;CELL:\r\nEMAIL;INTERNET:j@d.example\r\n"),
        card(""),
        "not a vCard at all",
        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;John\r\nTEL:+4930",  // cut before its end
    };
    for (const std::string &c : cards) {
        SCOPED_TRACE(c);
        HostFile in1(c), in2(c);
        // 77 is a marker: a refusal before sending leaves the index untouched, whereas an insert
        // that reaches the phone sets it to -1.
        int index = 77;
        EXPECT_EQ(t->insertById(t, &index, in1.file()), HK_ERR_NO_NUMBER);
        EXPECT_EQ(index, 77);
        EXPECT_EQ(t->writeById(t, 5, in2.file()), HK_ERR_NO_NUMBER);
    }
    EXPECT_TRUE(takeCommands().empty());
    EXPECT_TRUE(pb.storage("SM").entries.empty());
}

TEST_F(Velo900PbTest, InsertAndWriteOfEntriesWithANumber) {
    turn();
    HostFile noName(card("TEL:+4930555\r\n"));
    int index = 77;
    EXPECT_EQ(t->insertById(t, &index, noName.file()), 0);
    EXPECT_EQ(index, -1);
    // All ASCII: written in the GSM set, then back to the set in force.
    EXPECT_EQ(takeCommands(), (Cmds{"AT+CSCS=\"GSM\"", "AT+CPBW=,\"+4930555\",145,\"\"", "AT+CSCS=\"UCS2\""}));
    ASSERT_EQ(pb.storage("SM").entries.size(), 1u);
    EXPECT_EQ(pb.storage("SM").entries.begin()->second.name, "");

    HostFile named(card("N:M\xC3\xBCller;J\xC3\xBCrgen\r\nTEL:0301234\r\n"));
    EXPECT_EQ(t->writeById(t, 9, named.file()), 0);
    const Cmds cmds = takeCommands();
    ASSERT_EQ(cmds.size(), 1u);  // not all ASCII: in the set in force
    // The 24 characters end after "129,", so the encoded name that follows is left out of the
    // comparison.
    EXPECT_EQ(cmds[0].substr(0, 24), "AT+CPBW=9,\"0301234\",129,");
    EXPECT_EQ(pb.storage("SM").entries[9].number, "0301234");
}

TEST_F(Velo900PbTest, AVersion30CardIsUnfoldedAndUnescaped) {
    turn();
    // The line break plus space inside TEL is a fold, so "+49" and "30555" join to "+4930555". The
    // escaped comma stays part of the name instead of separating anything.
    HostFile in("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe\\, John;;;;\r\nTEL;TYPE=CELL:+49\r\n 30555\r\nEND:VCARD\r\n");
    EXPECT_EQ(t->writeById(t, 6, in.file()), 0);
    EXPECT_EQ(takeCommands(),
              (Cmds{"AT+CSCS=\"GSM\"", "AT+CPBW=6,\"+4930555\",145,\"Doe, John\"", "AT+CSCS=\"UCS2\""}));
    EXPECT_EQ(pb.storage("SM").entries.at(6).name, "Doe, John");
}

TEST_F(Velo900PbTest, RefusedWritesAreTracedAndReturned) {
    turn();
    pb.refuse["+CPBW="] = 20;
    HostFile a(card("N:Al\r\nTEL:1\r\n")), b(card("N:Al\r\nTEL:1\r\n"));
    int index = 77;
    EXPECT_EQ(t->insertById(t, &index, a.file()), HK_ERR_REFUSED);
    // Unlike a card refused for lack of a number, this one was sent, so the index is -1 although
    // the phone rejected it.
    EXPECT_EQ(index, -1);
    EXPECT_NE(trace.text().find("Trace: velo900_pb, 32\n"), std::string::npos);
    EXPECT_EQ(t->writeById(t, 4, b.file()), HK_ERR_REFUSED);
    EXPECT_NE(trace.text().find("Trace: velo900_pb, 55\n"), std::string::npos);
}

TEST_F(Velo900PbTest, WriteRightAfterAFolderTransfer) {
    // No turn() here: the write itself has to bring the link back and activate before it sends the
    // entry.
    folderTransfer();
    HostFile in(card("N:Bob\r\nTEL:+123\r\n"));
    EXPECT_EQ(t->writeById(t, 7, in.file()), 0);
    EXPECT_EQ(takeCommands(), (Cmds{"AT"} + kTurnSm +
                               Cmds{"AT+CSCS=\"GSM\"", "AT+CPBW=7,\"+123\",145,\"Bob\"", "AT+CSCS=\"UCS2\""}));
}

// ---- profile -------------------------------------------------------------------

TEST_F(Velo900PbTest, ProfileGivesTheFieldLengthsInTheFamilysForm) {
    struct Case {
        int textLength, numberLength;
        const char *fields;
    };
    // The name length is the phone's text length less 2, never below 0: 18 gives 16, 1 gives 0.
    // The number length is capped at 20: 40 and 21 give 20, 12 stays 12.
    const Case cases[] = {
        {18, 40, "(N)(16)(GSM)=\r\n(TPV)(20)(ansi)=\r\n"},
        {1, 12, "(N)(0)(GSM)=\r\n(TPV)(12)(ansi)=\r\n"},
        {2, 20, "(N)(0)(GSM)=\r\n(TPV)(20)(ansi)=\r\n"},
        {30, 21, "(N)(28)(GSM)=\r\n(TPV)(20)(ansi)=\r\n"},
        {0, 0, "(N)(0)(GSM)=\r\n(TPV)(0)(ansi)=\r\n"},
    };
    // All passes share one store, so the lengths must be read afresh for each profile, not kept
    // from the first.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fields);
        pb.storage("SM").textLength = c.textLength;
        pb.storage("SM").numberLength = c.numberLength;
        pb.storage("SM").emailLength = 50;  // never offered
        EXPECT_EQ(profile(), std::string("[Base]\r\nOpSupp=listById,readById,writeById,removeById\r\n\r\n\r\n"
                                         "[FieldList]\r\n") +
                                 c.fields);
    }
}

TEST_F(Velo900PbTest, ProfileOfAPhoneThatRefusesTheRangeQuery) {
    turn();
    // A refused range query is no error: getProf still returns 0 and both lengths fall back to 0.
    pb.refuse["+CPBR=?"] = 3;
    EXPECT_EQ(profile(), "[Base]\r\nOpSupp=listById,readById,writeById,removeById\r\n\r\n\r\n[FieldList]\r\n"
                         "(N)(0)(GSM)=\r\n(TPV)(0)(ansi)=\r\n");
}

TEST_F(Velo900PbTest, ProfileOnADeadLinkIsItsFault) {
    turn();
    // Activation has already succeeded, so the timeout arises in getProf's own exchange. The file
    // must stay empty, without even the [Base] section.
    phone.at().setSilent(true);
    HostFile f;
    EXPECT_EQ(t->getProf(t, f.file()), HK_ERR_TIMEOUT);
    EXPECT_NE(trace.text().find("Trace: velo900_pb, 73\n"), std::string::npos);
    EXPECT_EQ(f.text(), "");
}

}  // namespace
}  // namespace velo900_test
