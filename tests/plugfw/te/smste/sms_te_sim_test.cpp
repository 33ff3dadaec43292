// The SMS AT terminal against the phone simulator's SMS model on the
// virtual clock: the exact commands, PDU and text mode, refusals against
// link faults, malformed answers and the receive time-out of a send.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sms.h"
#include "sms_te_fixture.h"
#include "trace_capture.h"

namespace {

using qt_sim::AtCommand;
using qt_sim::PhoneSim;
using qt_sim::Reply;
using qt_sim::SmsMessage;
using smste_test::bytesOf;
using smste_test::Cmds;
using smste_test::hexOf;
using smste_test::kDeliverLine;
using smste_test::kSubmitLine;
using smste_test::SmsTeFixture;

// The line is the whole hex line as the phone stores it, service-centre address included. Tests
// that compare a delivered TPDU therefore cut that address off first.
SmsMessage pduMsg(int stat, const std::string &line) {
    SmsMessage m;
    m.stat = stat;
    m.pdu = line;
    return m;
}

// The fields string is raw header text with its own quotes and commas, so a test must write it
// exactly as a phone would. Pass hasBody as false for status reports, whose header carries
// everything and has no text line after it.
SmsMessage textMsg(int stat, const std::string &fields, const std::string &body, bool hasBody = true) {
    SmsMessage m;
    m.stat = stat;
    m.textFields = fields;
    m.body = body;
    m.hasBody = hasBody;
    return m;
}

// A SUBMIT TPDU to number with text.
std::vector<unsigned char> submitTpdu(const char *number, const char *text) {
    // The record is zeroed so that every field a test does not name has a known value. The copies
    // have no bounds check, so number and text must fit the record's arrays. The length is counted
    // in bytes, not characters: a euro sign in UTF-8 counts as three.
    SmsRecord rec;
    std::memset(&rec, 0, sizeof rec);
    std::strcpy(rec.address, number);
    std::strcpy(rec.text, text);
    rec.textLength = static_cast<uint8_t>(std::strlen(text));
    std::vector<unsigned char> out(512);
    int n = Sms_encode(SMS_SUBMIT, &rec, out.data(), static_cast<int>(out.size()));
    // A failed encoding gives an empty vector rather than a negative size. A caller that passes it
    // on then sends length 0, which write refuses with HK_ERR_BAD_ARG.
    out.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return out;
}

// Adds a way to kill the link at a chosen command. The tests reach the terminal, the simulated
// phone and the virtual clock through the fixture's members.
class SmsTeSim : public SmsTeFixture {
protected:
    // The sim goes silent (a dead link) when it receives the command key.
    void silentAt(const std::string &key) {
        // The handler replaces the simulator's own answer for this key. The silence outlasts the
        // command, so a test that wants answers again must call setSilent(false), and the handler
        // turns silence on again if the command comes back.
        sim.setHandler(key, [](PhoneSim &p, const AtCommand &) {
            p.setSilent(true);
            return Reply::none();
        });
    }
};

// ---- set-up -------------------------------------------------------------------

TEST_F(SmsTeSim, InitChoosesPduModeWhereAccepted) {
    // The order of the three commands is part of the check: the message service first, then the
    // mode, then the character set. In PDU mode the set is selected without asking which ones the
    // phone offers.
    EXPECT_EQ(te->init(), 0);
    EXPECT_EQ(te->textMode(), 0);
    EXPECT_EQ(cmds(), (Cmds{"AT+CSMS=0", "AT+CMGF=0", "AT+CSCS=\"GSM\""}));
    EXPECT_TRUE(phone.pduMode);
    EXPECT_EQ(sim.state().charset, "GSM");
}

// In PDU mode neither the +CSMS nor the +CSCS command is essential, so a refusal of either leaves
// init at 0. A refused +CSCS in text mode is treated differently and makes init fail.
TEST_F(SmsTeSim, InitToleratesRefusalsOfCsmsAndCscsInPduMode) {
    phone.acceptCsms = false;
    sim.setReply("+CSCS=", Reply().cms(500));
    EXPECT_EQ(te->init(), 0);
    EXPECT_EQ(te->textMode(), 0);
    EXPECT_EQ(cmds(), (Cmds{"AT+CSMS=0", "AT+CMGF=0", "AT+CSCS=\"GSM\""}));
}

TEST_F(SmsTeSim, InitFallsBackToTextModeWithTheBestCharacterSet) {
    struct Row {
        std::vector<std::string> offered;
        int charset;
        const char *command;  // null: no selection sent
    };
    // The rows fix the preference UTF-8, then UCS2, then GSM, whatever order the phone offers.
    // Names match in any letter case, yet the command carries capitals: "ucs2" is selected as
    // "UCS2". The spelling UTF8 without a hyphen is kept. When none of the three is offered, the
    // code is 0 and no selection is sent.
    const Row rows[] = {
        {{"GSM", "UCS2"}, 1, "AT+CSCS=\"UCS2\""},
        {{"GSM", "IRA", "UTF-8", "UCS2"}, 2, "AT+CSCS=\"UTF-8\""},
        {{"UTF8", "GSM"}, 2, "AT+CSCS=\"UTF8\""},
        {{"ucs2"}, 1, "AT+CSCS=\"UCS2\""},
        {{"gsm", "IRA"}, 0, "AT+CSCS=\"GSM\""},
        {{"IRA", "8859-1"}, 0, nullptr},
    };
    for (const Row &r : rows) {
        phone.acceptPduMode = false;
        sim.state().charsets = r.offered;
        sim.clearCommands();
        EXPECT_EQ(te->init(), 0);
        EXPECT_EQ(te->textMode(), 1);
        EXPECT_EQ(te->charset(), r.charset);
        // +CMGF=0 is tried first and refused, which is what leads to +CMGF=1 and the query for the
        // sets on offer. Clearing the command log for each row keeps earlier rows out of this
        // comparison.
        Cmds want{"AT+CSMS=0", "AT+CMGF=0", "AT+CMGF=1", "AT+CSCS=?"};
        if (r.command) want.push_back(r.command);
        EXPECT_EQ(cmds(), want);
        EXPECT_FALSE(phone.pduMode);
    }
}

TEST_F(SmsTeSim, InitInTextModeWithoutCharacterSetQuery) {
    phone.acceptPduMode = false;
    sim.state().charsets = {"UTF-8"};
    // The first init must leave character set 2 behind. Only then does the 0 after the second init
    // show that a failed query resets the old value instead of keeping it.
    ASSERT_EQ(te->init(), 0);
    ASSERT_EQ(te->charset(), 2);
    sim.setReply("+CSCS=?", Reply().error());
    EXPECT_EQ(te->init(), 0);
    EXPECT_EQ(te->textMode(), 1);
    EXPECT_EQ(te->charset(), 0);
}

// The reply is set for the key "+CSCS=" only, so the query "+CSCS=?" still gets the simulator's
// normal answer and UCS2 is chosen. By the time the selection fails, +CMGF=1 has been accepted,
// which is why textMode is already 1 while the character set stays 0.
TEST_F(SmsTeSim, InitReturnsARefusedSelectionAndKeepsTheCharset) {
    phone.acceptPduMode = false;
    sim.state().charsets = {"GSM", "UCS2"};
    sim.setReply("+CSCS=", Reply().cms(500));
    EXPECT_EQ(te->init(), HK_ERR_REFUSED);
    EXPECT_EQ(te->textMode(), 1);
    EXPECT_EQ(te->charset(), 0);
}

TEST_F(SmsTeSim, InitFailsWhenNeitherModeIsAccepted) {
    phone.acceptPduMode = false;
    phone.acceptTextMode = false;
    // The capture must exist before init runs, or the trace would be missed. The expected text
    // holds a source line of sms_te_3.cpp, so moving code in that file means updating the number
    // here.
    qt_test::TraceCapture trace;
    EXPECT_EQ(te->init(), HK_ERR_REFUSED);
    EXPECT_EQ(cmds(), (Cmds{"AT+CSMS=0", "AT+CMGF=0", "AT+CMGF=1"}));
    EXPECT_TRUE(trace.contains("Trace: te/sms_te_3.cpp, 174\n"));
}

// One row for each command of init, for both modes. A time-out must end init at that command: with
// +CMGF= silent only two commands are sent, so a dead link is not mistaken for a refusal and does
// not lead to trying text mode.
TEST_F(SmsTeSim, InitPassesLinkFaultsOnAtEachStep) {
    struct Row {
        const char *key;
        bool text;
        int line;
        size_t commands;
    };
    // The last column counts commands up to and including the one that gets no answer. In the last
    // row the key "+CSCS=" does not catch "+CSCS=?", so the query is command 4 and the selection
    // command 5. The line column follows the trace calls in sms_te_3.cpp and changes when that
    // code moves.
    const Row rows[] = {
        {"+CSMS=", false, 146, 1}, {"+CMGF=", false, 153, 2}, {"+CSCS=", false, 161, 3},
        {"+CSCS=?", true, 183, 4}, {"+CSCS=", true, 208, 5},
    };
    for (const Row &r : rows) {
        // Each row builds its own simulator, phone and terminal, since a silenced link and the
        // mode of an earlier row would otherwise carry over. The connect has to come before the
        // terminal is used on the socket.
        PhoneSim s;
        qt_sim::SmsPhone p(s);
        ASSERT_EQ(0, s.sock()->connect(s.sock(), 0, 0, 0));
        AtTe *a = AtTe_new(s.sock());
        SmsTe3 t(a);
        p.acceptPduMode = !r.text;
        s.state().charsets = {"GSM", "UCS2"};
        s.setHandler(r.key, [](PhoneSim &ps, const AtCommand &) {
            ps.setSilent(true);
            return Reply::none();
        });
        qt_test::TraceCapture trace;
        EXPECT_EQ(t.init(), HK_ERR_TIMEOUT) << r.key;
        EXPECT_EQ(s.commands().size(), r.commands) << r.key;
        EXPECT_TRUE(trace.contains("Trace: te/sms_te_3.cpp, " + std::to_string(r.line) + "\n")) << r.key;
        AtTe_delete(a);
    }
}

TEST_F(SmsTeSim, InitOnAClosedLink) {
    sim.closeLink();
    EXPECT_EQ(te->init(), HK_ERR_LINK_CLOSED);
}

// ---- storage ------------------------------------------------------------------------

TEST_F(SmsTeSim, StorageQueryGivesCodeUsedAndTotal) {
    initPdu();
    phone.put("SM", 2, pduMsg(1, kDeliverLine));
    phone.put("SM", 9, pduMsg(1, kDeliverLine));
    // The value -5 cannot come from a valid answer, so an output that was left unwritten would
    // show up in the checks below.
    int storage = -5, used = -5, total = -5;
    EXPECT_EQ(te->getStorage(&storage, &used, &total), 0);
    EXPECT_EQ(cmds(), (Cmds{"AT+CPMS?"}));
    EXPECT_EQ(storage, 1);
    EXPECT_EQ(used, 2);
    EXPECT_EQ(total, 20);
    EXPECT_EQ(te->used(), 2);
    EXPECT_EQ(te->total(), 20);
    // The used and total pointers may be null when the caller wants only the storage code.
    EXPECT_EQ(te->getStorage(&storage, nullptr, nullptr), 0);
}

TEST_F(SmsTeSim, StorageAnswersOfRealPhonesAndNearMisses) {
    initPdu();
    struct Row {
        const char *answer;
        int rc, storage, used, total;
    };
    // Code 1 is "SM", 2 is "ME" and 0 is a name the terminal does not know, such as "BM". Only the
    // first memory in the answer counts: the "BM" row gives 0 used of 0, not the 1 of 20 that
    // follows. The name must be quoted but may be in small letters. On a malformed answer the
    // storage output keeps its 99, while used and total become -1.
    const Row rows[] = {
        {"+CPMS: \"ME\",5,50,\"ME\",5,50,\"ME\",5,50", 0, 2, 5, 50},
        {"+CPMS: \"SM\",0,20", 0, 1, 0, 20},
        {"+CPMS: \"BM\",0,0,\"SM\",1,20", 0, 0, 0, 0},
        {"+CPMS:\"sm\",3,30", 0, 1, 3, 30},
        {"+CPMS: SM,3,20", HK_ERR_MALFORMED, 99, -1, -1},
        {"+CPMS: \"SM\",3", HK_ERR_MALFORMED, 99, -1, -1},
        {"+CPMS: \"SM\",,20", HK_ERR_MALFORMED, 99, -1, -1},
        {"+CPMS: \"SM\";3;20", HK_ERR_MALFORMED, 99, -1, -1},
        {"+CPMS: \"SM\",x,20", HK_ERR_MALFORMED, 99, -1, -1},
        {"+CPMS: 3,20", HK_ERR_MALFORMED, 99, -1, -1},
        {"+CPMS: ", HK_ERR_MALFORMED, 99, -1, -1},
    };
    for (const Row &r : rows) {
        sim.setReply("+CPMS?", Reply().line(r.answer).ok());
        int storage = 99, used = 99, total = 99;
        EXPECT_EQ(te->getStorage(&storage, &used, &total), r.rc) << r.answer;
        EXPECT_EQ(storage, r.storage) << r.answer;
        EXPECT_EQ(used, r.used) << r.answer;
        EXPECT_EQ(total, r.total) << r.answer;
    }
    // An OK without a +CPMS line counts as malformed, not as an empty store. A refusal is kept
    // apart from that, and used is -1 after it too, so a caller must look at the return code
    // before the numbers.
    sim.setReply("+CPMS?", Reply().ok());
    int used = 0;
    EXPECT_EQ(te->getStorage(nullptr, &used, nullptr), HK_ERR_MALFORMED);
    sim.setReply("+CPMS?", Reply().cms(310));
    EXPECT_EQ(te->getStorage(nullptr, &used, nullptr), HK_ERR_REFUSED);
    EXPECT_EQ(used, -1);
}

// The command names the memory once for reading and once for writing, so new messages land in the
// store that is being read. The counts come from the command's own answer, without a second query.
TEST_F(SmsTeSim, SelectStorageNamesItTwice) {
    initPdu();
    phone.put("ME", 1, pduMsg(1, kDeliverLine));
    int used = -5, total = -5;
    EXPECT_EQ(te->selectStorage(2, &used, &total), 0);
    EXPECT_EQ(used, 1);
    EXPECT_EQ(total, 50);
    // With null outputs the counts still reach the object: used() and total() give 0 and 20 for
    // the empty "SM", in place of the 1 and 50 of "ME".
    EXPECT_EQ(te->selectStorage(1, nullptr, nullptr), 0);
    EXPECT_EQ(cmds(), (Cmds{"AT+CPMS=\"ME\",\"ME\"", "AT+CPMS=\"SM\",\"SM\""}));
    EXPECT_EQ(phone.readMem, "SM");
    EXPECT_EQ(phone.writeMem, "SM");
    EXPECT_EQ(te->used(), 0);
    EXPECT_EQ(te->total(), 20);
}

TEST_F(SmsTeSim, SelectStorageRefusesOtherCodesWithoutACommand) {
    initPdu();
    // Only 1 and 2 can be selected. Code 0 is what getStorage gives for an unknown name, so its
    // result cannot be passed back here unchecked.
    for (int code : {0, 3, 4, -1}) EXPECT_EQ(te->selectStorage(code, nullptr, nullptr), HK_ERR_BAD_ARG);
    EXPECT_TRUE(cmds().empty());
}

TEST_F(SmsTeSim, SelectStorageAnswersWithAndWithoutNames) {
    initPdu();
    struct Row {
        const char *answer;
        int rc, used, total;
    };
    // Unlike the query, this answer may leave the names out, and both forms must give the same
    // numbers. On a malformed answer the outputs keep the caller's 77 here, whereas getStorage
    // sets them to -1.
    const Row rows[] = {
        {"+CPMS: \"SM\",5,30", 0, 5, 30},
        {"+CPMS: 5,30", 0, 5, 30},
        {"+CPMS: 5,30,5,30,5,30", 0, 5, 30},
        {"+CPMS: \"SM\",5,30,\"SM\",5,30,\"SM\",5,30", 0, 5, 30},
        {"+CPMS: \"SM\"", HK_ERR_MALFORMED, 77, 77},
        {"+CPMS: \"SM\";5,30", HK_ERR_MALFORMED, 77, 77},
        {"+CPMS: 5", HK_ERR_MALFORMED, 77, 77},
        {"+CPMS: 5,", HK_ERR_MALFORMED, 77, 77},
        {"+CPMS: ,30", HK_ERR_MALFORMED, 77, 77},
    };
    for (const Row &r : rows) {
        sim.setReply("+CPMS=", Reply().line(r.answer).ok());
        int used = 77, total = 77;
        EXPECT_EQ(te->selectStorage(1, &used, &total), r.rc) << r.answer;
        EXPECT_EQ(used, r.used) << r.answer;
        EXPECT_EQ(total, r.total) << r.answer;
    }
}

TEST_F(SmsTeSim, SelectStorageWithTheSimulatorsNamedAnswer) {
    initPdu();
    // Makes the simulated phone write the memory names into its own answer, so the named form is
    // also tested against the model's live counts and not only against fixed replies.
    phone.cpmsSetWithNames = true;
    phone.put("SM", 3, pduMsg(0, kDeliverLine));
    int used = 0, total = 0;
    EXPECT_EQ(te->selectStorage(1, &used, &total), 0);
    EXPECT_EQ(used, 1);
    EXPECT_EQ(total, 20);
}

// The three failures keep separate codes: a refusal, an OK without data, and no answer. The
// silence comes last because it would hide the replies set before it.
TEST_F(SmsTeSim, SelectStorageRefusedAndOnADeadLink) {
    initPdu();
    sim.setReply("+CPMS=", Reply().cms(302));
    EXPECT_EQ(te->selectStorage(2, nullptr, nullptr), HK_ERR_REFUSED);
    sim.setReply("+CPMS=", Reply().ok());  // no answer line
    EXPECT_EQ(te->selectStorage(2, nullptr, nullptr), HK_ERR_MALFORMED);
    sim.setSilent(true);
    EXPECT_EQ(te->selectStorage(2, nullptr, nullptr), HK_ERR_TIMEOUT);
}

// ---- listing over +CMGL, PDU mode -------------------------------------------------------

TEST_F(SmsTeSim, PduListingDeliversEveryEntryThenZero) {
    initPdu();
    phone.put("SM", 1, pduMsg(0, kDeliverLine));
    phone.put("SM", 4, pduMsg(1, kDeliverLine));
    phone.put("SM", 7, pduMsg(2, kSubmitLine));
    // Starting at 9 makes the later check for 0 meaningful, as a value that was not written would
    // fail it.
    int last = 9;
    std::vector<Entry> got = listAll(4, &last);
    EXPECT_EQ(last, 0);
    ASSERT_EQ(got.size(), 3u);
    // The expected TPDU starts after the service-centre address. In the received message that
    // address takes 16 hex digits, a length octet and seven more octets. In the stored outgoing
    // message it is only the length octet 00, so 2 digits are skipped.
    expectRows(got, {{1, 0, kDeliverLine + 16}, {4, 1, nullptr}, {7, 2, kSubmitLine + 2}});
    EXPECT_EQ(cmds(), (Cmds{"AT+CMGL=4"}));
    EXPECT_EQ(te->scanning(), 0);
}

TEST_F(SmsTeSim, PduListingSendsTheFilterCode) {
    initPdu();
    phone.put("SM", 1, pduMsg(0, kDeliverLine));
    phone.put("SM", 2, pduMsg(1, kDeliverLine));
    int last = 9;
    // Filter 0 selects unread messages, so the read one at index 2 must not come back. The choice
    // travels in the command as a number, where text mode sends a name.
    std::vector<Entry> got = listAll(0, &last);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].index, 1);
    EXPECT_EQ(cmds(), (Cmds{"AT+CMGL=0"}));
}

// An empty store answers with a plain OK. That is the normal end of a listing and not a refusal,
// so no index scan follows.
TEST_F(SmsTeSim, PduListingOfAnEmptyStore) {
    initPdu();
    Entry e = first(4);
    EXPECT_EQ(e.rc, 0);
    EXPECT_EQ(cmds(), (Cmds{"AT+CMGL=4"}));
}

// +CMGL answers as phones write them, with entries that do not convert.
TEST_F(SmsTeSim, PduListingOfRealAnswersSkipsUnconvertibleEntries) {
    initPdu();
    std::string deliverTpdu = std::string(kDeliverLine).substr(16);
    // Entry 2 has 15 hex digits, which do not make whole octets. Entry 3 claims seven address
    // octets by its leading 07 but has only two. Both are dropped without ending the listing.
    // Entry 4 shows that a missing blank after the colon and a trailing blank after the PDU are
    // accepted.
    sim.setReply("+CMGL=", Reply()
                               .line("+CMGL: 1,1,\"\",30")
                               .line(kDeliverLine)
                               .line("+CMGL: 2,1,,30")
                               .line("07911326040000F")  // odd digits
                               .line("+CMGL: 3,0,,23")
                               .line("079113")  // address longer than the line
                               .line("+CMGL:4,3,,23")
                               .line(std::string(kSubmitLine) + " ")
                               .line("garbage header")  // a stray line, no header:
                               .line(kDeliverLine)      // this PDU belongs to no entry
                               .ok());
    int last = 9;
    std::vector<Entry> got = listAll(4, &last);
    EXPECT_EQ(last, 0);
    expectRows(got, {{1, kAny, deliverTpdu.c_str()}, {4, 3, kSubmitLine + 2}});
}

TEST_F(SmsTeSim, PduListingEndedByAFailureGives9) {
    initPdu();
    phone.put("SM", 1, pduMsg(1, kDeliverLine));
    phone.put("SM", 2, pduMsg(1, kDeliverLine));
    // The phone breaks the listing off with an error after one entry. As an entry was already
    // delivered, the error goes to the caller and no index scan starts. A scan at this point would
    // deliver the first message twice.
    phone.cmglFailAfter = 1;
    EXPECT_EQ(first(4).rc, 1);
    EXPECT_EQ(next().rc, HK_ERR_REFUSED);
    EXPECT_EQ(cmds(), (Cmds{"AT+CMGL=4"}));
}

// Only a refusal leads to the index scan. After a time-out or a closed link, further commands
// would just wait or fail again, so the fault is returned and +CMGL stays the one command sent.
TEST_F(SmsTeSim, PduListingOnADeadLinkIsNoFallback) {
    initPdu();
    phone.put("SM", 1, pduMsg(1, kDeliverLine));
    silentAt("+CMGL=");
    EXPECT_EQ(first(4).rc, HK_ERR_TIMEOUT);
    EXPECT_EQ(cmds(), (Cmds{"AT+CMGL=4"}));
    sim.setSilent(false);
    sim.closeLink();
    EXPECT_EQ(first(4).rc, HK_ERR_LINK_CLOSED);
}

TEST_F(SmsTeSim, PduListingBrokenOffMidAnswer) {
    initPdu();
    // The reply has no final OK and stops after the second header. Entry 1 is delivered as soon as
    // it is complete, and the fault shows up only at the next step, which waits for a PDU line
    // that does not come.
    sim.setReply("+CMGL=", Reply().line("+CMGL: 1,1,,30").line(kDeliverLine).line("+CMGL: 2,1,,30"));
    EXPECT_EQ(first(4).rc, 1);
    EXPECT_EQ(next().rc, HK_ERR_TIMEOUT);
}

TEST_F(SmsTeSim, UnsolicitedLinesInsideAListingReachTheirHandler) {
    initPdu();
    phone.put("SM", 1, pduMsg(1, kDeliverLine));
    // The notification arrives between a header and its PDU, the worst place for it. The handler's
    // return value tells the terminal that the line is dealt with. If it were passed on instead,
    // it would be taken for the PDU and the entry would be lost.
    std::vector<std::string> seen;
    AtTe_regCeEventHandle(at, "+CMTI", &seen, [](void *ctx, const char *line) -> int {
        static_cast<std::vector<std::string> *>(ctx)->push_back(line);
        return HK_ERR_RX_HANDLED;
    });
    sim.setHandler("+CMGL=", [](PhoneSim &, const AtCommand &) {
        return Reply().line("+CMGL: 1,1,,30").line("+CMTI: \"SM\",2").line(kDeliverLine).ok();
    });
    EXPECT_EQ(first(4).rc, 1);
    EXPECT_EQ(next().rc, 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"+CMTI: \"SM\",2"}));
}

TEST_F(SmsTeSim, AnswersInSmallPiecesReadLikeWholeOnes) {
    initPdu();
    phone.put("SM", 1, pduMsg(1, kDeliverLine));
    phone.put("SM", 2, pduMsg(2, kSubmitLine));
    // The phone's answers now arrive in pieces as small as one byte, which splits headers, line
    // ends and the prompt. The send and the write are included because they wait for a prompt that
    // is not a complete line.
    sim.setChunkSizes({1, 2, 3, 7});
    int last = 9;
    std::vector<Entry> got = listAll(4, &last);
    EXPECT_EQ(last, 0);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].tpdu, std::string(kSubmitLine).substr(2));
    std::vector<unsigned char> tpdu = submitTpdu("+4917012345", "hello");
    EXPECT_EQ(te->send(tpdu.data(), static_cast<int>(tpdu.size()), nullptr), 1);
    int index = 0;
    EXPECT_EQ(te->write(tpdu.data(), static_cast<int>(tpdu.size()), nullptr, 2, &index), 0);
    // Indexes 1 and 2 are taken by the two messages stored above, so the simulated phone uses the
    // next one.
    EXPECT_EQ(index, 3);
}

TEST_F(SmsTeSim, LinkClosingInsideAListing) {
    initPdu();
    phone.put("SM", 1, pduMsg(1, kDeliverLine));
    phone.put("SM", 2, pduMsg(1, kDeliverLine));
    // The count must lie beyond the first complete entry and before the end of the second. It
    // depends on the length of the PDU line, so a change to that constant means working it out
    // again.
    sim.closeAfterBytes(120);  // inside the second entry
    EXPECT_EQ(first(4).rc, 1);
    EXPECT_EQ(next().rc, HK_ERR_LINK_CLOSED);
}

// ---- index scan ------------------------------------------------------------------

TEST_F(SmsTeSim, RefusedListingFallsBackToAnIndexScanThatStopsAtTheLastMessage) {
    // The refused +CMGL leads to a storage query, which reports three messages in use. The scan
    // then reads from index 1 and stops once it has found three: indexes 2, 5 and 9, so nine reads
    // and none for 10 to 20.
    initPdu();
    phone.cmglSupported = false;
    phone.put("SM", 2, pduMsg(1, kDeliverLine));
    phone.put("SM", 5, pduMsg(0, kDeliverLine));
    phone.put("SM", 9, pduMsg(3, kSubmitLine));
    int last = 9;
    std::vector<Entry> got = listAll(4, &last);
    EXPECT_EQ(last, 0);
    ASSERT_EQ(got.size(), 3u);
    expectRows(got, {{2, 1, nullptr}, {5, 0, nullptr}, {9, 3, kSubmitLine + 2}});
    Cmds want{"AT+CMGL=4", "AT+CPMS?"};
    for (int i = 1; i <= 9; ++i) want.push_back("AT+CMGR=" + std::to_string(i));
    EXPECT_EQ(cmds(), want);
    EXPECT_EQ(te->scanning(), 1);
    EXPECT_EQ(te->found(), 3);
}

TEST_F(SmsTeSim, IndexScanWithoutTryingTheListing) {
    initPdu();
    // With the list switched off, the scan starts with the storage query at once and no refused
    // +CMGL comes first. One message in use means a single read.
    SmsTe3_setUseList(te, 0);
    phone.put("SM", 1, pduMsg(1, kDeliverLine));
    int last = 9;
    EXPECT_EQ(listAll(4, &last).size(), 1u);
    EXPECT_EQ(cmds(), (Cmds{"AT+CPMS?", "AT+CMGR=1"}));
}

TEST_F(SmsTeSim, IndexScanPassesOverEmptyIndexesOfEveryStyle) {
    // Phones report an empty index in different ways: an error, a plain OK, or a header without a
    // message. None of them may end the scan or be counted as found. If one were counted, the scan
    // would stop at index 2, before it reached the messages at 3 and 4.
    for (const char *style : {"cms", "ok", "header"}) {
        initPdu();
        SmsTe3_setUseList(te, 0);
        phone.emptyRead = style;
        // The messages of the previous style must go. Left in place, they would make the count in
        // use depend on the earlier pass through the loop.
        phone.clear("SM");
        phone.put("SM", 3, pduMsg(1, kDeliverLine));
        phone.put("SM", 4, pduMsg(1, kSubmitLine));
        int last = 9;
        std::vector<Entry> got = listAll(4, &last);
        EXPECT_EQ(last, 0) << style;
        ASSERT_EQ(got.size(), 2u) << style;
        EXPECT_EQ(got[0].index, 3) << style;
        EXPECT_EQ(got[1].index, 4) << style;
        EXPECT_EQ(cmds().back(), "AT+CMGR=4") << style;
    }
}

// The read command has no filter, so the terminal compares the status of each message it has read.
// Three messages are in use but only two match, so the count of three is not reached and the early
// stop does not happen.
TEST_F(SmsTeSim, IndexScanAppliesTheFilter) {
    initPdu();
    SmsTe3_setUseList(te, 0);
    phone.put("SM", 1, pduMsg(1, kDeliverLine));
    phone.put("SM", 2, pduMsg(0, kDeliverLine));
    phone.put("SM", 3, pduMsg(1, kDeliverLine));
    int last = 9;
    std::vector<Entry> got = listAll(1, &last);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].index, 1);
    EXPECT_EQ(got[1].index, 3);
    // Skipped messages do not count: the scan reads to the capacity, and
    // then index 0 once.
    const Cmds sent = cmds();
    // Without this guard, a list of fewer than two commands would make the size minus 2 wrap round
    // to a huge index.
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[sent.size() - 2], "AT+CMGR=20");
    EXPECT_EQ(sent.back(), "AT+CMGR=0");
}

// The storage query reports 0 in use, which already answers the listing. The scan ends before its
// first read instead of trying all 20 indexes.
TEST_F(SmsTeSim, IndexScanOfAnEmptyStoreSendsNoRead) {
    initPdu();
    phone.cmglSupported = false;
    EXPECT_EQ(first(4).rc, 0);
    EXPECT_EQ(cmds(), (Cmds{"AT+CMGL=4", "AT+CPMS?"}));
}

// The scan needs the counts from the storage query, so it cannot start without them. The caller
// gets the query's own error, malformed or time-out, and not the refusal of +CMGL that came before
// it.
TEST_F(SmsTeSim, IndexScanPassesOnTheStorageQueryError) {
    initPdu();
    phone.cmglSupported = false;
    sim.setReply("+CPMS?", Reply().line("+CPMS: garbage").ok());
    EXPECT_EQ(first(4).rc, HK_ERR_MALFORMED);
    silentAt("+CPMS?");
    EXPECT_EQ(first(4).rc, HK_ERR_TIMEOUT);
}

// The option raises a flag that the scan looks at before its next read. The step then returns 0,
// the same as a normal end, sends nothing and clears the flag. A caller cannot tell an aborted
// scan from a finished one by the return code.
TEST_F(SmsTeSim, AbortEndsARunningIndexScanAtItsNextStep) {
    initPdu();
    phone.cmglSupported = false;
    phone.put("SM", 1, pduMsg(1, kDeliverLine));
    phone.put("SM", 2, pduMsg(1, kDeliverLine));
    EXPECT_EQ(first(4).rc, 1);
    sim.clearCommands();
    EXPECT_EQ(te->setOpt(20001, 0, 0), 0);
    EXPECT_EQ(next().rc, 0);
    EXPECT_TRUE(cmds().empty());
    EXPECT_EQ(te->abortRequested(), 0);
}

TEST_F(SmsTeSim, AbortBeforeAListingEndsTheNextIndexScanAtOnce) {
    initPdu();
    phone.put("SM", 1, pduMsg(1, kDeliverLine));
    phone.put("SM", 2, pduMsg(1, kDeliverLine));
    te->setOpt(20001, 0, 0);
    // A listing over +CMGL is never cut short.
    int last = 9;
    EXPECT_EQ(listAll(4, &last).size(), 2u);
    // The request survives the whole +CMGL listing, so a flag raised too early remains pending and
    // takes effect in a later, unrelated scan.
    EXPECT_EQ(te->abortRequested(), 1);
    // The next index scan honours it at its first step.
    SmsTe3_setUseList(te, 0);
    sim.clearCommands();
    // The storage query still goes out, because the flag is looked at only when the scan takes its
    // first step. Both messages remain unread, and the flag is down again afterwards.
    EXPECT_EQ(first(4).rc, 0);
    EXPECT_EQ(cmds(), (Cmds{"AT+CPMS?"}));
    EXPECT_EQ(te->abortRequested(), 0);
}

TEST_F(SmsTeSim, IndexScanFaultsAndMalformedReads) {
    initPdu();
    SmsTe3_setUseList(te, 0);
    phone.put("SM", 1, pduMsg(1, kDeliverLine));
    phone.put("SM", 2, pduMsg(1, kDeliverLine));
    phone.put("SM", 3, pduMsg(1, kDeliverLine));
    // A bad PDU passes over its index; a final failure after the PDU too.
    sim.setHandler("+CMGR=", [](PhoneSim &, const AtCommand &c) {
        // Index 1 has a line that is not hex, and index 2 has a good PDU followed by an error
        // instead of OK. Neither is delivered or counted, so the first result is index 3 and
        // found() is 1.
        if (c.args == "1") return Reply().line("+CMGR: 1,,30").line("XYZ").ok();
        if (c.args == "2") return Reply().line("+CMGR: 1,,30").line(kDeliverLine).cms(500);
        return Reply().line("+CMGR: 1,,30").line(kDeliverLine).ok();
    });
    Entry e = first(4);
    EXPECT_EQ(e.rc, 1);
    EXPECT_EQ(e.index, 3);
    EXPECT_EQ(te->found(), 1);
    // A header that does not tokenise passes over its index: the scan
    // reads on to its end.
    sim.setReply("+CMGR=", Reply().line("+CMGR: \"REC READ\",,30").line(kDeliverLine).ok());
    sim.clearCommands();
    EXPECT_EQ(next().rc, 0);
    // Three messages are in use but just one was found, so the scan runs on to the capacity. That
    // gives 17 reads for indexes 4 to 20 and one for index 0, 18 in all.
    EXPECT_EQ(cmds().size(), 18u);  // indexes 4 to 20, then 0
    EXPECT_EQ(cmds().back(), "AT+CMGR=0");
    // The link dies inside the scan.
    sim.setReply("+CMGR=", Reply().line("+CMGR: 1,,30").line(kDeliverLine).ok());
    ASSERT_EQ(first(4).rc, 1);
    silentAt("+CMGR=");
    EXPECT_EQ(next().rc, HK_ERR_TIMEOUT);
}

// ---- reading -------------------------------------------------------------------------

TEST_F(SmsTeSim, PduReadDeliversStatusAndTpdu) {
    initPdu();
    phone.put("SM", 4, pduMsg(0, kDeliverLine));
    int len = 0, status = -1;
    EXPECT_EQ(te->read(4, buf, sizeof buf, &len, &status), 1);
    EXPECT_EQ(cmds(), (Cmds{"AT+CMGR=4"}));
    // The status is the one from before the read. The phone answers "unread" and only then changes
    // its own copy to 1, so a second read would give a different status.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(hexOf(buf, len), std::string(kDeliverLine).substr(16));
    EXPECT_EQ(phone.get("SM", 4).stat, 1);  // the phone marked it read
}

TEST_F(SmsTeSim, PduReadOfEmptyAndMalformedEntries) {
    initPdu();
    struct Row {
        Reply reply;
        int rc;
        const char *what;
    };
    // An entry that cannot be used gives 0, the same as an empty index, so a caller cannot tell
    // the two apart. Only a header that does not parse is an error here. The index scan treats
    // even that as an index to pass over.
    const Row rows[] = {
        {Reply().cms(321), 0, "invalid index"},
        {Reply().ok(), 0, "plain OK"},
        {Reply().line("+CMGR: 0,,0").ok(), 0, "empty header"},
        {Reply().line("+CMGR: 1,,30").line("NOHEX").ok(), 0, "bad PDU"},
        {Reply().line("+CMGR: 1,,30").line(kDeliverLine).cms(500), 0, "failure after the PDU"},
        {Reply().line("+CMGR: 1,,30").line("07911326").ok(), 0, "address longer than the line"},
        {Reply().line("+CMGR: x,,30").line(kDeliverLine).ok(), HK_ERR_MALFORMED, "header"},
        {Reply().line("+CMGR: 1,,30").line(kDeliverLine).ok(), 1, "good"},
    };
    for (const Row &r : rows) {
        sim.setReply("+CMGR=", r.reply);
        int len = -3, status = -3;
        EXPECT_EQ(te->read(1, buf, sizeof buf, &len, &status), r.rc) << r.what;
        // The terminal is in step: the next command gets its own answer.
        EXPECT_EQ(te->remove(1), 0) << r.what;
    }
}

TEST_F(SmsTeSim, ReadOnADeadLink) {
    initPdu();
    phone.put("SM", 1, pduMsg(1, kDeliverLine));
    int len = 0, status = 0;
    // The header arrives and nothing after it. The read must report the fault rather than 0, which
    // would claim that the index is empty.
    sim.setReply("+CMGR=", Reply().line("+CMGR: 1,,30"));
    EXPECT_EQ(te->read(1, buf, sizeof buf, &len, &status), HK_ERR_TIMEOUT);
    sim.closeLink();
    EXPECT_EQ(te->read(1, buf, sizeof buf, &len, &status), HK_ERR_LINK_CLOSED);
}

// ---- text mode ------------------------------------------------------------------------

TEST_F(SmsTeSim, TextListingTurnsEntriesIntoTpdus) {
    initText();
    phone.put("SM", 1, textMsg(0, "\"+31628870634\",,\"11/01/09,10:26:26+04\"", "This is text message 1"));
    phone.put("SM", 2, textMsg(2, "\"+85291234567\",,", "Draft"));
    phone.put("SM", 3,
              textMsg(1, "6,233,\"+491701234567\",145,\"26/12/18,10:00:00+04\",\"26/12/18,10:00:05+04\",0", "",
                      false));
    int last = 9;
    std::vector<Entry> got = listAll(4, &last);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(cmds(), (Cmds{"AT+CMGL=\"ALL\""}));
    ASSERT_EQ(got.size(), 3u);

    // The delivered TPDUs are decoded again and compared by field, so the test does not depend on
    // the exact octets the encoder chooses.
    SmsRecord rec;
    int type = -1;
    std::vector<unsigned char> b = bytesOf(got[0].tpdu);
    ASSERT_EQ(Sms_decode(&type, &rec, b.data(), static_cast<int>(b.size())), 0);
    EXPECT_EQ(got[0].index, 1);
    EXPECT_EQ(got[0].status, 0);
    EXPECT_EQ(type, SMS_DELIVER);
    EXPECT_STREQ(rec.address, "+31628870634");
    EXPECT_STREQ(rec.text, "This is text message 1");
    EXPECT_EQ(rec.scTime.year, 2011);
    // The hour stays 10 as written in "11/01/09,10:26:26+04". The zone, one hour in quarters, is
    // not subtracted from it.
    EXPECT_EQ(rec.scTime.hour, 10);

    b = bytesOf(got[1].tpdu);
    ASSERT_EQ(Sms_decode(&type, &rec, b.data(), static_cast<int>(b.size())), 0);
    EXPECT_EQ(got[1].status, 2);
    EXPECT_EQ(type, SMS_SUBMIT);
    EXPECT_STREQ(rec.address, "+85291234567");
    EXPECT_STREQ(rec.text, "Draft");

    b = bytesOf(got[2].tpdu);
    ASSERT_EQ(Sms_decode(&type, &rec, b.data(), static_cast<int>(b.size())), 0);
    EXPECT_EQ(type, SMS_STATUS_REPORT);
    // The reference 233 is the second field of the header. It is kept in the low byte of this
    // field, so the mask is needed before comparing.
    EXPECT_EQ(rec.srrOrSri & 0xFF, 233);
    EXPECT_STREQ(rec.address, "+491701234567");
    EXPECT_EQ(rec.status, 0);
}

TEST_F(SmsTeSim, TextListingSendsTheFilterName) {
    initText();
    phone.put("SM", 1, textMsg(0, "\"+31628870634\",,\"11/01/09,10:26:26+04\"", "new"));
    phone.put("SM", 2, textMsg(1, "\"+31628870634\",,\"11/01/09,10:26:26+04\"", "old"));
    // The position in this array is the filter code, so the order must match codes 0 to 4. Codes 2
    // and 3 match nothing in the store, and such a listing still ends with 0.
    const char *names[] = {"REC UNREAD", "REC READ", "STO UNSENT", "STO SENT", "ALL"};
    for (int f = 0; f <= 4; ++f) {
        sim.clearCommands();
        int last = 9;
        listAll(f, &last);
        EXPECT_EQ(last, 0);
        EXPECT_EQ(cmds().front(), std::string("AT+CMGL=\"") + names[f] + "\"");
    }
}

TEST_F(SmsTeSim, TextListingOfRealAnswersSkipsWhatDoesNotParse) {
    initText();
    // The second header has no index, so it is dropped together with its body line, which must not
    // be added to the text of entry 1. The first header has a sender name and extra fields at its
    // end, and the third stops right after the address. Both are accepted.
    sim.setReply("+CMGL=", Reply()
                               .line("+CMGL: 1,\"REC READ\",\"+4917012345\",\"Alice\",\"26/12/18,18:50:00+04\",145,5")
                               .line("Hello")
                               .line("second line of the same text")
                               .line("+CMGL: \"REC READ\",\"+4917\",,")  // no index
                               .line("its body")
                               .line("+CMGL: 2,\"STO SENT\",\"0170111222\"")
                               .line("Sent")
                               .ok());
    int last = 9;
    std::vector<Entry> got = listAll(4, &last);
    EXPECT_EQ(last, 0);
    ASSERT_EQ(got.size(), 2u);
    expectRows(got, {{1, kAny, nullptr}, {2, 3, nullptr}});
    SmsRecord rec;
    int type = -1;
    std::vector<unsigned char> b = bytesOf(got[0].tpdu);
    ASSERT_EQ(Sms_decode(&type, &rec, b.data(), static_cast<int>(b.size())), 0);
    // A body of several lines is read whole.
    EXPECT_STREQ(rec.text, "Hello\nsecond line of the same text");
}

TEST_F(SmsTeSim, TextListingEndedByAFailureOrADeadLink) {
    initText();
    phone.put("SM", 1, textMsg(1, "\"+31628870634\",,\"11/01/09,10:26:26+04\"", "one"));
    phone.put("SM", 2, textMsg(1, "\"+31628870634\",,\"11/01/09,10:26:26+04\"", "two"));
    // As in PDU mode, an error after the first entry ends the listing and is returned, without a
    // change to the index scan.
    phone.cmglFailAfter = 1;
    EXPECT_EQ(first(4).rc, 1);
    EXPECT_EQ(next().rc, HK_ERR_REFUSED);
    // The header came, its body did not.
    sim.setReply("+CMGL=", Reply().line("+CMGL: 1,\"REC READ\",\"+4917\",,\"26/12/18,18:50:00+04\""));
    EXPECT_EQ(first(4).rc, HK_ERR_TIMEOUT);
    EXPECT_EQ(cmds().back(), "AT+CMGL=\"ALL\"");  // no fallback on a link fault
}

TEST_F(SmsTeSim, TextListingInUcs2) {
    initText({"GSM", "UCS2"});
    ASSERT_EQ(te->charset(), 1);
    // Four hex digits make one character: 0048 is H, 0069 is i, 0020 a blank, 004B is K, 00F6 is
    // ö, 006C is l and 006E is n. The record holds UTF-8, so ö comes back as the two bytes C3 B6.
    // The second body is not hex, and its entry is left out.
    phone.put("SM", 1, textMsg(1, "\"+4917012345\",,\"26/12/18,18:50:00+04\"", "004800690020004B00F6006C006E"));
    phone.put("SM", 2, textMsg(1, "\"+4917012345\",,\"26/12/18,18:50:00+04\"", "not hex"));
    int last = 9;
    std::vector<Entry> got = listAll(4, &last);
    ASSERT_EQ(got.size(), 1u);
    SmsRecord rec;
    int type = -1;
    std::vector<unsigned char> b = bytesOf(got[0].tpdu);
    ASSERT_EQ(Sms_decode(&type, &rec, b.data(), static_cast<int>(b.size())), 0);
    EXPECT_STREQ(rec.text, "Hi K\xC3\xB6ln");
}

// The status report at index 3 has no body line, so the scan must not wait for one or take the
// final OK as text. It counts as found, which makes three with indexes 2 and 5, and the scan stops
// after reading 5 of the 20 indexes.
TEST_F(SmsTeSim, TextIndexScan) {
    initText();
    phone.cmglSupported = false;
    phone.put("SM", 2, textMsg(1, "\"+31628870634\",,\"11/01/09,10:26:26+04\"", "two"));
    phone.put("SM", 3,
              textMsg(1, "6,17,\"+4917\",145,\"26/12/18,10:00:00+04\",\"26/12/18,10:00:05+04\",0", "", false));
    phone.put("SM", 5, textMsg(3, "\"+4917\",,", "five"));
    int last = 9;
    std::vector<Entry> got = listAll(4, &last);
    EXPECT_EQ(last, 0);
    ASSERT_EQ(got.size(), 3u);
    expectRows(got, {{2, kAny, nullptr}, {3, kAny, nullptr}, {5, 3, nullptr}});
    Cmds want{"AT+CMGL=\"ALL\"", "AT+CPMS?"};
    for (int i = 1; i <= 5; ++i) want.push_back("AT+CMGR=" + std::to_string(i));
    EXPECT_EQ(cmds(), want);
    SmsRecord rec;
    int type = -1;
    std::vector<unsigned char> b = bytesOf(got[1].tpdu);
    ASSERT_EQ(Sms_decode(&type, &rec, b.data(), static_cast<int>(b.size())), 0);
    EXPECT_EQ(type, SMS_STATUS_REPORT);
    EXPECT_EQ(rec.srrOrSri & 0xFF, 17);
}

TEST_F(SmsTeSim, TextReadOfEachKind) {
    initText();
    phone.put("SM", 1, textMsg(0, "\"+31628870634\",,\"11/01/09,10:26:26+04\"", "Hi"));
    phone.put("SM", 2,
              textMsg(1, "6,17,\"+4917\",145,\"26/12/18,10:00:00+04\",\"26/12/18,10:00:05+04\",0", "", false));
    int len = 0, status = -1;
    EXPECT_EQ(te->read(1, buf, sizeof buf, &len, &status), 1);
    EXPECT_EQ(status, 0);
    SmsRecord rec;
    int type = -1;
    ASSERT_EQ(Sms_decode(&type, &rec, buf, len), 0);
    EXPECT_EQ(type, SMS_DELIVER);
    EXPECT_STREQ(rec.text, "Hi");
    // The report is complete with its header. Index 3 holds nothing and gives 0, without
    // disturbing the results before it.
    EXPECT_EQ(te->read(2, buf, sizeof buf, &len, &status), 1);
    ASSERT_EQ(Sms_decode(&type, &rec, buf, len), 0);
    EXPECT_EQ(type, SMS_STATUS_REPORT);
    EXPECT_EQ(te->read(3, buf, sizeof buf, &len, &status), 0);
    EXPECT_EQ(cmds(), (Cmds{"AT+CMGR=1", "AT+CMGR=2", "AT+CMGR=3"}));
}

TEST_F(SmsTeSim, TextReadOfMalformedAnswers) {
    initText();
    struct Row {
        Reply reply;
        int rc;
        const char *what;
    };
    // A header with too few fields gives 0 here, where PDU mode reports a malformed answer. A
    // header followed directly by OK is a valid message with empty text and gives 1. An error in
    // place of the body or after it makes the entry unusable.
    const Row rows[] = {
        {Reply().line("+CMGR: \"REC READ\"").line("body").ok(), 0, "one field"},
        {Reply().line("+CMGR: \"REC READ\",\"+4917\",,\"26/12/18,18:50:00+04\"").cms(500), 0, "failure for the body"},
        {Reply().line("+CMGR: \"REC READ\",\"+4917\",,\"26/12/18,18:50:00+04\"").line("x").cms(500), 0,
         "failure after the body"},
        {Reply().line("+CMGR: \"REC READ\",\"+4917\",,\"26/12/18,18:50:00+04\"").ok(), 1, "empty body"},
        {Reply().line("+CMGR: \"REC READ\",\"+4917\",,\"26/12/18,18:50:00+04\"").line("x").ok(), 1, "good"},
    };
    for (const Row &r : rows) {
        sim.setReply("+CMGR=", r.reply);
        int len = 0, status = 0;
        EXPECT_EQ(te->read(1, buf, sizeof buf, &len, &status), r.rc) << r.what;
        // Shows that the read used up its whole answer, including a body that was thrown away.
        EXPECT_EQ(te->remove(1), 0) << r.what;
    }
}

// ---- writing ---------------------------------------------------------------------------

TEST_F(SmsTeSim, PduWriteSendsLengthStatusAndTheData) {
    initPdu();
    std::vector<unsigned char> tpdu = bytesOf(std::string(kSubmitLine).substr(2));
    phone.put("SM", 1, pduMsg(1, kDeliverLine));
    int index = 0;
    EXPECT_EQ(te->write(tpdu.data(), static_cast<int>(tpdu.size()), nullptr, 2, &index), 0);
    EXPECT_EQ(index, 2);
    // The 23 counts the TPDU's octets only. The data line has one octet more, the leading 00 that
    // leaves the choice of service centre to the phone. The length stays 23 in the later writes,
    // however long the address in front is.
    EXPECT_EQ(cmds(), (Cmds{"AT+CMGW=23,2"}));
    ASSERT_EQ(phone.submissions.size(), 1u);
    EXPECT_EQ(phone.submissions[0].data, kSubmitLine);
    EXPECT_EQ(phone.get("SM", 2).stat, 2);
    // With a service-centre number, international and national.
    EXPECT_EQ(te->write(tpdu.data(), static_cast<int>(tpdu.size()), "+491710760000", 3, &index), 0);
    // The address is a length octet, a type octet and the digits with each pair swapped. For the
    // 12 digits of +491710760000 that is one type octet and six digit octets, so the length is 07,
    // the type 91 and the digits 947101670000.
    EXPECT_EQ(phone.submissions[1].data, "0791947101670000" + std::string(kSubmitLine).substr(2));
    EXPECT_EQ(te->write(tpdu.data(), static_cast<int>(tpdu.size()), "0171076", 2, nullptr), 0);
    // A number without a plus has type 81. Its seven digits are filled up with F to make four
    // octets, 10 17 70 F6, and with the type octet the length is 05.
    EXPECT_EQ(phone.submissions[2].data, "0581101770F6" + std::string(kSubmitLine).substr(2));
    // An empty number is treated like null and gives the single octet 00.
    EXPECT_EQ(te->write(tpdu.data(), static_cast<int>(tpdu.size()), "", 2, nullptr), 0);
    EXPECT_EQ(phone.submissions[3].data, kSubmitLine);
    EXPECT_EQ(cmds(), (Cmds{"AT+CMGW=23,2", "AT+CMGW=23,3", "AT+CMGW=23,2", "AT+CMGW=23,2"}));
}

TEST_F(SmsTeSim, WriteRefusedOrWithoutIndex) {
    initPdu();
    std::vector<unsigned char> tpdu = submitTpdu("+4917012345", "hi");
    int index = 5;
    // The phone takes the data and then answers with an error. The index becomes -1, so an old
    // value from the caller cannot be mistaken for the place of the new message.
    phone.writeError = 322;
    EXPECT_EQ(te->write(tpdu.data(), static_cast<int>(tpdu.size()), nullptr, 2, &index), HK_ERR_REFUSED);
    EXPECT_EQ(index, -1);
    // This phone accepts the data but names no index. The message is stored, so the result is 0,
    // and -1 says that its place is unknown. Callers must check the index as well as the return
    // code.
    sim.setHandler("+CMGW=", [](PhoneSim &p, const AtCommand &) {
        p.expectData([](PhoneSim &, const std::string &) { return Reply().ok(); });
        return Reply().raw("\r\n> ");
    });
    index = 5;
    EXPECT_EQ(te->write(tpdu.data(), static_cast<int>(tpdu.size()), nullptr, 2, &index), 0);
    EXPECT_EQ(index, -1);
    // The prompt refused.
    sim.setReply("+CMGW=", Reply().cms(302));
    EXPECT_EQ(te->write(tpdu.data(), static_cast<int>(tpdu.size()), nullptr, 2, &index), HK_ERR_REFUSED);
}

TEST_F(SmsTeSim, ServiceCentreNumberOver38CharactersSendsNothing) {
    initPdu();
    std::vector<unsigned char> tpdu = submitTpdu("+4917012345", "hi");
    // The plus sign counts: one plus and 38 digits make 39 characters. The number is checked
    // before any command goes out, because after the prompt the phone would be waiting for data.
    std::string longNo = "+" + std::string(38, '1');
    EXPECT_EQ(te->write(tpdu.data(), static_cast<int>(tpdu.size()), longNo.c_str(), 2, nullptr), HK_ERR_BAD_ARG);
    EXPECT_EQ(te->send(tpdu.data(), static_cast<int>(tpdu.size()), longNo.c_str()), HK_ERR_BAD_ARG);
    EXPECT_TRUE(cmds().empty());
    EXPECT_EQ(te->write(tpdu.data(), 0, nullptr, 2, nullptr), HK_ERR_BAD_ARG);
    EXPECT_TRUE(cmds().empty());
}

// ---- sending -----------------------------------------------------------------------------

TEST_F(SmsTeSim, SendGivesTheMessageReference) {
    initPdu();
    std::vector<unsigned char> tpdu = submitTpdu("+4917012345", "hello");
    // A reference other than the simulator's first one shows that the result comes from the answer
    // and is not a fixed success value.
    phone.nextRef = 5;
    qt_test::TraceCapture trace;
    EXPECT_EQ(te->send(tpdu.data(), static_cast<int>(tpdu.size()), nullptr), 5);
    EXPECT_EQ(cmds(), (Cmds{"AT+CMGS=" + std::to_string(tpdu.size())}));
    ASSERT_EQ(phone.sentPdus.size(), 1u);
    EXPECT_EQ(phone.sentPdus[0], hexOf(tpdu.data(), static_cast<int>(tpdu.size())));
    // The phone's record in sentPdus is the bare TPDU, while the submitted data still has the 00
    // octet of an unnamed service centre in front.
    EXPECT_EQ(phone.submissions[0].data.substr(0, 2), "00");
    EXPECT_TRUE(trace.contains("ref: 5, 5\n"));
    EXPECT_TRUE(trace.contains("Sms send ret: 5\n"));
}

TEST_F(SmsTeSim, SendAnswerForms) {
    initPdu();
    std::vector<unsigned char> tpdu = submitTpdu("+4917012345", "hello");
    struct Row {
        Reply answer;
        int rc;
        const char *what;
    };
    // A result of 0 means sent with no known reference, so a real reference 0 is given as 256 to
    // keep the two apart. Other references pass unchanged up to 255. Error 330 has a code of its
    // own, as the user can cure it by setting a service centre, and other failures are plain
    // refusals.
    const Row rows[] = {
        {Reply().line("+CMGS: 0").ok(), 256, "reference 0"},
        {Reply().line("+CMGS: 255").ok(), 255, "reference 255"},
        {Reply().line("+CMGS:17").ok(), 17, "no blank"},
        {Reply().line("+CMGS: 42,\"26/12/18,18:50:00+04\"").ok(), 42, "with a time stamp"},
        {Reply().ok(), 0, "no +CMGS line"},
        {Reply().line("+CMGS: ").ok(), 0, "empty reference"},
        {Reply().line("+CMGS: x1").ok(), 0, "no number"},
        {Reply().cms(330), HK_ERR_NO_SCA, "no service centre"},
        {Reply().line("+CMS ERROR: 330").raw(""), HK_ERR_NO_SCA, "no service centre, CMS line"},
        {Reply().cms(500), HK_ERR_REFUSED, "unknown error"},
        {Reply().error(), HK_ERR_REFUSED, "plain ERROR"},
        {Reply().line("NO CARRIER"), HK_ERR_REFUSED, "a failure without ERROR"},
    };
    for (const Row &r : rows) {
        // Both handlers hold their own copy of the answer, since the inner one runs only when the
        // data arrives, after the outer one has returned.
        Reply answer = r.answer;
        sim.setHandler("+CMGS=", [answer](PhoneSim &p, const AtCommand &) {
            p.expectData([answer](PhoneSim &, const std::string &) { return answer; });
            return Reply().raw("\r\n> ");
        });
        EXPECT_EQ(te->send(tpdu.data(), static_cast<int>(tpdu.size()), nullptr), r.rc) << r.what;
    }
}

TEST_F(SmsTeSim, SendWithoutServiceCentreGives300) {
    initPdu();
    phone.sca = "";
    std::vector<unsigned char> tpdu = submitTpdu("+4917012345", "hello");
    EXPECT_EQ(te->send(tpdu.data(), static_cast<int>(tpdu.size()), nullptr), HK_ERR_NO_SCA);
    // Naming the centre in the PDU sends it.
    EXPECT_EQ(te->send(tpdu.data(), static_cast<int>(tpdu.size()), "+491710760000"), 1);
}

TEST_F(SmsTeSim, SendRaisesTheReceiveTimeOutAndRestoresIt) {
    initPdu();
    // 4500 differs from the default, so the checks below can tell a restored value from one that
    // was merely reset to the default.
    AtTe_setRxTimeout(at, 4500);
    std::vector<int> during;
    sim.setHandler("+CMGS=", [this, &during](PhoneSim &p, const AtCommand &) {
        during.push_back(AtTe_getRxTimeout(at));
        p.expectData([this, &during](PhoneSim &, const std::string &) {
            during.push_back(AtTe_getRxTimeout(at));
            return Reply().line("+CMGS: 9").ok();
        });
        return Reply().raw("\r\n> ");
    });
    std::vector<unsigned char> tpdu = submitTpdu("+4917012345", "hello");
    EXPECT_EQ(te->send(tpdu.data(), static_cast<int>(tpdu.size()), nullptr), 9);
    // The longer limit holds at both waits, for the prompt and for the result after the data. It
    // therefore has to be raised before the command is sent.
    EXPECT_EQ(during, (std::vector<int>{30000, 30000}));
    EXPECT_EQ(AtTe_getRxTimeout(at), 4500);

    // A refusal restores it too.
    sim.setReply("+CMGS=", Reply().cms(302));
    EXPECT_EQ(te->send(tpdu.data(), static_cast<int>(tpdu.size()), nullptr), HK_ERR_REFUSED);
    EXPECT_EQ(AtTe_getRxTimeout(at), 4500);
}

TEST_F(SmsTeSim, SendToASilentPhoneWaitsThirtySecondsAndFails) {
    initPdu();
    phone.sendSilent = true;
    std::vector<unsigned char> tpdu = submitTpdu("+4917012345", "hello");
    // The clock is virtual, so the wait is measured without the test really taking half a minute.
    // The upper bound leaves about three seconds beyond the 30, which rules out a second full
    // wait.
    uint64_t t0 = clock.now();
    EXPECT_EQ(te->send(tpdu.data(), static_cast<int>(tpdu.size()), nullptr), HK_ERR_TIMEOUT);
    uint64_t waited = clock.now() - t0;
    EXPECT_GE(waited, 30000u);
    EXPECT_LT(waited, 30000u + 3001u);
    EXPECT_EQ(AtTe_getRxTimeout(at), AT_TE_DEFAULT_RX_TIMEOUT);
    // The time-out at the prompt as well.
    silentAt("+CMGS=");
    t0 = clock.now();
    EXPECT_EQ(te->send(tpdu.data(), static_cast<int>(tpdu.size()), nullptr), HK_ERR_TIMEOUT);
    EXPECT_GE(clock.now() - t0, 30000u);
    EXPECT_EQ(AtTe_getRxTimeout(at), AT_TE_DEFAULT_RX_TIMEOUT);
}

// Storing a message does not wait for the network, so write keeps the normal limit. If it shared
// the raised limit of send, a dead link would block the caller for 30 seconds.
TEST_F(SmsTeSim, WriteKeepsTheReceiveTimeOut) {
    initPdu();
    std::vector<int> during;
    sim.setHandler("+CMGW=", [this, &during](PhoneSim &p, const AtCommand &) {
        during.push_back(AtTe_getRxTimeout(at));
        p.expectData([](PhoneSim &, const std::string &) { return Reply().line("+CMGW: 3").ok(); });
        return Reply().raw("\r\n> ");
    });
    std::vector<unsigned char> tpdu = submitTpdu("+4917012345", "hello");
    int index = 0;
    EXPECT_EQ(te->write(tpdu.data(), static_cast<int>(tpdu.size()), nullptr, 2, &index), 0);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(during, (std::vector<int>{AT_TE_DEFAULT_RX_TIMEOUT}));
    sim.setHandler("+CMGW=", [](PhoneSim &p, const AtCommand &) {
        p.setSilent(true);
        return Reply::none();
    });
    uint64_t t0 = clock.now();
    EXPECT_EQ(te->write(tpdu.data(), static_cast<int>(tpdu.size()), nullptr, 2, &index), HK_ERR_TIMEOUT);
    EXPECT_LT(clock.now() - t0, 30000u);
}

TEST_F(SmsTeSim, SendOnAClosedLink) {
    initPdu();
    std::vector<unsigned char> tpdu = submitTpdu("+4917012345", "hello");
    sim.closeLink();
    EXPECT_EQ(te->send(tpdu.data(), static_cast<int>(tpdu.size()), nullptr), HK_ERR_LINK_CLOSED);
    // The error path on a closed link must put the limit back as well, or later commands on this
    // terminal would wait 30 seconds each.
    EXPECT_EQ(AtTe_getRxTimeout(at), AT_TE_DEFAULT_RX_TIMEOUT);
}

TEST_F(SmsTeSim, TextModeSendAndWrite) {
    initText();
    std::vector<unsigned char> tpdu = submitTpdu("+4917012345", "Hello there");
    EXPECT_EQ(te->send(tpdu.data(), static_cast<int>(tpdu.size()), "+491710760000"), 1);
    ASSERT_EQ(phone.sentTexts.size(), 1u);
    EXPECT_EQ(phone.sentTexts[0], "Hello there");
    int index = 0;
    EXPECT_EQ(te->write(tpdu.data(), static_cast<int>(tpdu.size()), nullptr, 3, &index), 0);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(phone.get("SM", 1).body, "Hello there");
    // In text mode the number and text are taken out of the TPDU, and the number goes into the
    // command. Neither the service centre given to send nor the status 3 given to write appears in
    // the commands, so both have no effect on what the phone is told.
    EXPECT_EQ(cmds(), (Cmds{"AT+CMGS=\"+4917012345\"", "AT+CMGW=\"+4917012345\""}));
    phone.sca = "";
    EXPECT_EQ(te->send(tpdu.data(), static_cast<int>(tpdu.size()), nullptr), HK_ERR_NO_SCA);
}

TEST_F(SmsTeSim, TextModeSendInUcs2) {
    initText({"GSM", "UCS2"});
    // The three UTF-8 bytes of the euro sign become the single unit 20AC, so four characters make
    // 16 hex digits.
    std::vector<unsigned char> tpdu = submitTpdu("+4917012345", "Hi \xE2\x82\xAC");
    EXPECT_EQ(te->send(tpdu.data(), static_cast<int>(tpdu.size()), nullptr), 1);
    ASSERT_EQ(phone.sentTexts.size(), 1u);
    EXPECT_EQ(phone.sentTexts[0], "00480069002020AC");
}

TEST_F(SmsTeSim, TextModeRefusesTextsThatWouldBreakTheCommand) {
    initText();
    // An alphanumeric address with a quote, a text with Ctrl-Z, a bad PDU.
    SmsRecord rec;
    std::memset(&rec, 0, sizeof rec);
    std::strcpy(rec.address, "Bad\"Name");
    std::strcpy(rec.text, "x");
    rec.textLength = 1;
    unsigned char pdu[512];
    int n = Sms_encode(SMS_SUBMIT, &rec, pdu, sizeof pdu);
    // The encoding must succeed, or the refusal below could come from an empty PDU and would say
    // nothing about the quote.
    ASSERT_GT(n, 0);
    EXPECT_EQ(te->send(pdu, n, nullptr), HK_ERR_BAD_ARG);
    // Ctrl-Z would end the message early, and the rest would reach the phone as something else.
    // The literal is split in two because the b would otherwise be read as a further digit of the
    // hex escape.
    std::vector<unsigned char> z = submitTpdu("+4917", "a\x1A" "b");
    EXPECT_EQ(te->send(z.data(), static_cast<int>(z.size()), nullptr), HK_ERR_BAD_ARG);
    // Both message type bits are set in the first octet, which is a reserved type. Text mode must
    // decode the PDU to find number and text, so it is refused before any command.
    unsigned char bad[] = {0x03, 0x00};
    EXPECT_EQ(te->send(bad, 2, nullptr), HK_ERR_BAD_ARG);
    EXPECT_TRUE(cmds().empty());
}

// ---- other commands -----------------------------------------------------------------------

TEST_F(SmsTeSim, SendStoredAndRemove) {
    initPdu();
    phone.put("SM", 3, pduMsg(2, kSubmitLine));
    // Unlike send, sendStored gives 0 for success and not the message reference. The message stays
    // in the store, which is why the remove below still finds it.
    EXPECT_EQ(te->sendStored(3), 0);
    EXPECT_EQ(phone.sentStored, (std::vector<int>{3}));
    EXPECT_EQ(te->sendStored(4), HK_ERR_REFUSED);
    EXPECT_EQ(te->remove(3), 0);
    EXPECT_FALSE(phone.has("SM", 3));
    EXPECT_EQ(te->remove(99), HK_ERR_REFUSED);
    EXPECT_EQ(cmds(), (Cmds{"AT+CMSS=3", "AT+CMSS=4", "AT+CMGD=3", "AT+CMGD=99"}));
    sim.closeLink();
    EXPECT_EQ(te->remove(1), HK_ERR_LINK_CLOSED);
    EXPECT_EQ(te->sendStored(1), HK_ERR_LINK_CLOSED);
}

// The type follows from the first character: 145 for a number with a plus, 129 without. The limit
// is 32 characters, so 33 digits are refused before a command is sent.
TEST_F(SmsTeSim, ServiceCentreSetWithItsType) {
    initPdu();
    EXPECT_EQ(te->setSca("+491710760000"), 0);
    EXPECT_EQ(phone.sca, "+491710760000");
    EXPECT_EQ(te->setSca("0171076"), 0);
    std::string max(32, '1');
    EXPECT_EQ(te->setSca(max.c_str()), 0);
    EXPECT_EQ(cmds(), (Cmds{"AT+CSCA=\"+491710760000\",145", "AT+CSCA=\"0171076\",129",
                            "AT+CSCA=\"" + max + "\",129"}));
    sim.clearCommands();
    std::string over(33, '1');
    EXPECT_EQ(te->setSca(over.c_str()), HK_ERR_BAD_ARG);
    // The number is placed between quotes in the command. A quote inside it would close the
    // argument and let the rest run as a second command, here a deletion. The carriage return in
    // the next case would end the command line.
    EXPECT_EQ(te->setSca("+49\",1;+CMGD=1"), HK_ERR_BAD_ARG);  // would end the argument
    EXPECT_EQ(te->setSca("+49\r"), HK_ERR_BAD_ARG);
    EXPECT_EQ(te->setSca(nullptr), HK_ERR_BAD_ARG);
    EXPECT_TRUE(cmds().empty());
    sim.setReply("+CSCA=", Reply().cms(500));
    EXPECT_EQ(te->setSca("+49"), HK_ERR_REFUSED);
}

TEST_F(SmsTeSim, ServiceCentreRead) {
    initPdu();
    char sca[64];
    EXPECT_EQ(te->getSca(sca, sizeof sca), 0);
    EXPECT_STREQ(sca, "+491710760000");
    EXPECT_EQ(cmds(), (Cmds{"AT+CSCA?"}));
    // The buffer has one byte more than the size passed in, and the # in it shows any write past
    // the end. With size 5 the result is cut to four characters and a zero, and the return is
    // still 0, so a caller is not told that the number was cut.
    char small[6];
    std::memset(small, '#', sizeof small);
    EXPECT_EQ(te->getSca(small, 5), 0);
    EXPECT_STREQ(small, "+491");
    EXPECT_EQ(small[5], '#');
    struct Row {
        const char *answer;
        int rc;
        const char *sca;
    };
    // Quotes and the type are both optional. An empty quoted number is a valid answer meaning that
    // no centre is set, while an empty field without quotes is malformed.
    const Row rows[] = {
        {"+CSCA: \"\",129", 0, ""},
        {"+CSCA: \"+447785016005\"", 0, "+447785016005"},
        {"+CSCA: +447785016005,145", 0, "+447785016005"},
        {"+CSCA: 4917,129", 0, "4917"},
        {"+CSCA: (+4917),145", HK_ERR_MALFORMED, nullptr},
        {"+CSCA: ,145", HK_ERR_MALFORMED, nullptr},
        {"+CSCA: ", HK_ERR_MALFORMED, nullptr},
    };
    for (const Row &r : rows) {
        sim.setReply("+CSCA?", Reply().line(r.answer).ok());
        EXPECT_EQ(te->getSca(sca, sizeof sca), r.rc) << r.answer;
        if (r.sca) {
            EXPECT_STREQ(sca, r.sca);
        }
    }
    sim.setReply("+CSCA?", Reply().cms(500));
    EXPECT_EQ(te->getSca(sca, sizeof sca), HK_ERR_REFUSED);
    // A size of 0 leaves no room even for the closing zero, so it is refused.
    EXPECT_EQ(te->getSca(sca, 0), HK_ERR_BAD_ARG);
}

// A subclass replaces operations through the virtual slots.
class CountingTe : public SmsTe3 {
public:
    using SmsTe3::SmsTe3;
    int init() override {
        ++inits;
        return SmsTe3::init();
    }
    int submitPdu(const unsigned char *tpdu, int len, const char *sca, int w, int status, int *index) override {
        ++submits;
        return SmsTe3::submitPdu(tpdu, len, sca, w, status, index);
    }
    int inits = 0, submits = 0;
};

TEST_F(SmsTeSim, SubclassesReplaceInitAndSubmit) {
    CountingTe t(at);
    // Calling through the base type shows that the subclass is reached by virtual dispatch and not
    // because the test knows its type.
    SmsTe3 &base = t;
    EXPECT_EQ(base.init(), 0);
    std::vector<unsigned char> tpdu = submitTpdu("+4917012345", "hello");
    EXPECT_EQ(base.send(tpdu.data(), static_cast<int>(tpdu.size()), nullptr), 1);
    EXPECT_EQ(base.write(tpdu.data(), static_cast<int>(tpdu.size()), nullptr, 2, nullptr), 0);
    EXPECT_EQ(t.inits, 1);
    // One send and one write make two, so both go through submitPdu. A subclass that replaces that
    // one method changes sending and storing together.
    EXPECT_EQ(t.submits, 2);
}

}  // namespace
