// The family's IrMC phonebook and its IrMC requests against the simulated
// phone's IrMC phonebook on the virtual clock: the stream listing without
// the owner's card and with the custom lines as NOTE lines, writes with the
// phone's counter plus one, deletes without body, the change log with its
// own receive time-out, the levels and the fixed profile.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hubkit/hk_result.h"
#include "hubkit/mem_buf.h"
#include "hubkit/str_buf.h"
#include "irmc_test_bufs.h"
#include "velo900_fixture.h"
#include "velo900_mc_pim.h"
#include "velo_mcclt.h"

namespace velo900_test {
namespace {

// The listing tests put this card into the store's ownerCard. The word Owner occurs in none of the
// other cards here, so searching a listed entry for it shows whether any of the skipped first
// object leaked into the entry after it.
const char kOwner[] = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Owner;The;;;;With;A;Long;Name\r\nTEL:+49000\r\nEND:VCARD\r\n";
// Carries two custom lines in a row, so a listing has to turn both into NOTE lines and not stop
// after the first one it finds.
const char kAnna[] = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Berg;Anna\r\nTEL;CELL:+4917011\r\n"
                     "X-VELORAN-CUSTOM;1;Custom1;ENCODING=8bit;CHARSET=UTF-8:Gate 42\r\n"
                     "X-VELORAN-CUSTOM;2;Custom2;ENCODING=8bit;CHARSET=UTF-8:Floor 3\r\nEND:VCARD\r\n";
// Has no custom line, so its listed form can be compared byte for byte: the stored text plus the
// LUID line.
const char kBen[] = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Kurz;Ben\r\nTEL;HOME:0301234\r\nEND:VCARD\r\n";
// The card the host sends. On its way through insert and write of the phonebook class it is
// decoded and encoded again, so those tests look for parts of it in the stored card. Only the
// direct client calls at the end of the file can expect its exact length.
const char kHostCard[] = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Ott;Cleo\r\nTEL;CELL:+4915199\r\nNOTE:call late\r\nEND:VCARD\r\n";

using irmc_test::Buf;
using irmc_test::Str;

// Builds the OBEX application parameters header that carries a change counter: the header id 0x4C,
// two length bytes, the tag 0x11, the length of the digits and the digits. The header length
// counts itself, so 1 + 2 + 1 + 1 = 5 is added to the digits: "42" gives 4C 00 07 11 02 34 32. The
// first two bytes need the explicit size 2, because the zero byte would otherwise end the literal.
std::string appCounter(const std::string &digits) {
    return std::string("\x4C\x00", 2) + static_cast<char>(digits.size() + 5) + "\x11" +
           static_cast<char>(digits.size()) + digits;
}

// Runs the phonebook class over the base fixture's link to the simulated phone. Tests prepare the
// phone through store() and phone.obex(), call pim, and then check both sides: what the call
// returned, and what the phone recorded in its packets and in ops().
class Velo900McPimTest : public Velo900Test {
protected:
    void SetUp() override {
        // The base set-up has to come first, because conn and link, which the phonebook is built
        // on, are used right after it.
        Velo900Test::SetUp();
        pim.reset(new Velo900McPim(conn->itfMng, link.get(), MC_STORE_PB));
    }
    // The phonebook was built on the link's raw pointer, so it is released here, while the base
    // fixture and its link still exist.
    ~Velo900McPimTest() override { pim.reset(); }

    qt_sim::IrmcStore &store() { return phone.irmc(); }
    // Compares whole entries, so op has to be the complete recorded text. A PUT of a card is
    // recorded with its length at the end and is not found by its path alone.
    int count(const std::string &op) { return static_cast<int>(std::count(ops().begin(), ops().end(), op)); }
    // Lists from the first entry to the end and returns pairs of LUID and card text. The result
    // that ended the listing goes to last, so a test that needs a clean end checks last for 0 as
    // well as the entries.
    std::vector<std::pair<std::string, std::string>> listAll() { return irmc_test::listAll(*pim, last); }
    // The last PUT request packet the phone received.
    std::string lastPut() {
        const auto &p = phone.obex().packets;
        // Searches from the newest packet back for 0x82, the PUT opcode with the final bit. For a
        // PUT of several packets this gives its closing packet, as the earlier ones start with
        // 0x02. The cast is needed because a plain char may be signed and would then not equal
        // 0x82. Deletes are found too, being PUTs without a body. The empty string means that no
        // PUT was completed, which several tests rely on.
        for (auto it = p.rbegin(); it != p.rend(); ++it)
            if (static_cast<unsigned char>((*it)[0]) == 0x82) return *it;
        return "";
    }

    std::unique_ptr<Velo900McPim> pim;
    // The result listAll() ended with. Some tests also pass it to getNewCc() when they only want
    // the session opened.
    int last = 0;
};

TEST_F(Velo900McPimTest, ListingSkipsTheOwnersCardAndTurnsCustomLinesIntoNotes) {
    store().ownerCard = kOwner;
    const std::string a = store().add(kAnna), b = store().add(kBen);
    const auto all = listAll();
    EXPECT_EQ(last, 0);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(link->getMode(), PHONE_LINK_OBEX);
    EXPECT_EQ(all[0].first, a);
    EXPECT_EQ(all[1].first, b);
    const std::string &anna = all[0].second;
    // The parameters and the value stay as they were. What goes is the property name with the
    // number and the label after it, up to the ENCODING parameter.
    EXPECT_NE(anna.find("\r\nNOTE;ENCODING=8bit;CHARSET=UTF-8:Gate 42\r\n"), std::string::npos) << anna;
    EXPECT_NE(anna.find("\r\nNOTE;ENCODING=8bit;CHARSET=UTF-8:Floor 3\r\n"), std::string::npos) << anna;
    EXPECT_EQ(anna.find("X-VELORAN-CUSTOM"), std::string::npos);
    EXPECT_EQ(anna.find("Owner"), std::string::npos);
    // The end line with its CR LF is 11 characters long, so the LUID line is expected directly
    // before it and everything else unchanged.
    EXPECT_EQ(all[1].second, std::string(kBen).insert(std::string(kBen).size() - 11, "X-IRMC-LUID:" + b + "\r\n"));
    EXPECT_FALSE(pim->isListing());
    // Two listings in a row: the stream is asked for again and its first object skipped again.
    EXPECT_EQ(listAll().size(), 2u);
    EXPECT_EQ(count("GET telecom/pb.vcf"), 2);
}

TEST_F(Velo900McPimTest, AStreamOfOnlyTheOwnersCardHasNoEntry) {
    store().ownerCard = kOwner;
    Str luid;
    Buf rec;
    // A listing step returns 1 with an entry, 0 at the end and a negative code on failure. Here
    // the first step already gives the end, since nothing follows the skipped object.
    EXPECT_EQ(pim->list(luid.sb, rec.file(), 1), 0);
    EXPECT_EQ(rec.text(), "");
    EXPECT_FALSE(pim->isListing());
}

TEST_F(Velo900McPimTest, AContactWithoutLuidEndsTheListing) {
    store().ownerCard = std::string(kOwner) + kBen;  // the second object has no LUID
    Str luid;
    Buf rec;
    // The first object is skipped without a look at its LUID, so the failure comes from the second
    // one. The record stays empty: a card that cannot be named is not handed out, not even in
    // part.
    EXPECT_EQ(pim->list(luid.sb, rec.file(), 1), HK_ERR_MALFORMED);
    EXPECT_EQ(rec.text(), "");
    EXPECT_TRUE(trace.contains("Trace: velo900_mc_pim, 101"));
}

// Calls the family's read request directly to see the index it reports, which the phonebook's
// list() does not give. The skipped first object takes no index, so Anna is 0 and Ben is 1.
TEST_F(Velo900McPimTest, StreamIndexesCountFromTheFirstEntry) {
    store().ownerCard = kOwner;
    store().add(kAnna);
    store().add(kBen);
    // Activating switches the link to OBEX. The test's own IrMC client is then connected over the
    // same socket, so this has to come before the client is created.
    ASSERT_EQ(pim->activate(), 0);
    McClt *clt = McClt_new(link->obxLink()->getSocket(), 2048, 1011);
    ASSERT_EQ(McClt_conn(clt), 0);
    std::vector<int> indexes;
    // The first pass asks for the stream with first set to 1, the later ones go on in it with 0.
    // Passing 1 again would start over and the loop would not end.
    for (int first = 1;; first = 0) {
        // A fresh record for each pass, so that an entry is not added behind the one before it.
        Buf rec;
        int index = -1;
        const int r = VeloMcClt_read2(clt, MC_STORE_PB, &index, rec.file(), first);
        if (r != 1) {
            EXPECT_EQ(r, 0);
            break;
        }
        indexes.push_back(index);
    }
    EXPECT_EQ(indexes, (std::vector<int>{0, 1}));
    Buf spare;
    // A store number the family does not know is refused as a bad argument, also when no index is
    // wanted.
    EXPECT_EQ(VeloMcClt_read2(clt, 9, nullptr, spare.file(), 1), HK_ERR_BAD_ARG);
    McClt_disc(clt);
    McClt_delete(clt);
}

TEST_F(Velo900McPimTest, InsertSendsThePhonesCounterPlusOneAndGetsTheLuid) {
    // A fixed text for the phone's cc.log, independent of the store's real counter. With 41 in it
    // the request has to carry 42, whatever the store would have counted itself.
    store().ccLog = "41\r\n";
    Buf card(kHostCard);
    Str luid, cc;
    ASSERT_EQ(pim->insert(card.file(), luid.sb, cc.sb), 0);
    ASSERT_TRUE(store().has(luid.text()));
    // The counter handed back is the store's own after the insert, not the 42 that was sent.
    EXPECT_EQ(cc.text(), std::to_string(store().changeCounter()));
    EXPECT_EQ(store().maxExpCcs, (std::vector<unsigned long>{42}));
    const std::string put = lastPut();
    EXPECT_NE(put.find(appCounter("42")), std::string::npos);
    EXPECT_EQ(count("GET telecom/pb/luid/cc.log"), 1);
    // The recorded length has to be the size of the card the phone stored. This shows that the
    // length announced is that of the text after the rewriting, not that of the host's card.
    EXPECT_NE(std::find(ops().begin(), ops().end(), "PUT telecom/pb/luid/.vcf " +
                                                        std::to_string(store().card(luid.text()).size())),
              ops().end());
    // The card went through the family contact item: the phone's note line.
    EXPECT_NE(store().card(luid.text()).find("N:Ott;Cleo"), std::string::npos);
    EXPECT_NE(store().card(luid.text()).find("call late"), std::string::npos);
}

// A write carries two counter headers. The caller's 40 comes first and the phone's 41 plus one
// comes second, and the order is checked by their positions in the packet.
TEST_F(Velo900McPimTest, WriteSendsTheCallersCounterThenThePhonesPlusOne) {
    const std::string a = store().add(kBen);
    store().ccLog = "41\r\n";
    Buf card(kHostCard);
    Str res;
    ASSERT_EQ(pim->write(a.c_str(), "40", card.file(), res.sb), 0);
    // One search serves both headers because the card is short enough for the final packet to hold
    // them together with the body.
    const std::string put = lastPut();
    const size_t first = put.find(appCounter("40")), second = put.find(appCounter("42"));
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
    EXPECT_TRUE(trace.contains("in function write\n"));
    EXPECT_NE(store().card(a).find("N:Ott;Cleo"), std::string::npos);
    EXPECT_EQ(res.text(), std::to_string(store().changeCounter()));
    // An empty counter text: only the phone's counter plus one.
    Buf again(kHostCard);
    // The scripted cc.log still says 41, so the second write sends 42 again although the first one
    // has changed the card.
    ASSERT_EQ(pim->write(a.c_str(), "", again.file(), res.sb), 0);
    EXPECT_EQ(lastPut().find(appCounter("40")), std::string::npos);
    EXPECT_NE(lastPut().find(appCounter("42")), std::string::npos);
}

TEST_F(Velo900McPimTest, DeleteSendsNoBodyAndNoLength) {
    const std::string a = store().add(kBen);
    Str res;
    // cc.log is not scripted here, so the phone reports its real counter. Reading it before the
    // delete gives the number expected in the request, one higher.
    const int before = store().changeCounter();
    ASSERT_EQ(pim->remove(a.c_str(), "77", res.sb), 0);
    EXPECT_FALSE(store().has(a));
    const std::string put = lastPut();
    // The OBEX header ids for body, end of body and length must all be missing. The search runs
    // over the whole packet, and 0x48 and 0x49 are also the letters H and I, so it only works
    // while the path and the LUID contain neither.
    EXPECT_EQ(put.find('\x48'), std::string::npos);
    EXPECT_EQ(put.find('\x49'), std::string::npos);
    EXPECT_EQ(put.find('\xC3'), std::string::npos);
    EXPECT_NE(put.find(appCounter(std::to_string(before + 1))), std::string::npos);
    // The caller's counter is not sent with a delete, unlike with a write: 77 must not turn up,
    // only the phone's counter plus one.
    EXPECT_EQ(put.find(appCounter("77")), std::string::npos);
    EXPECT_EQ(count("DELETE telecom/pb/luid/" + a + ".vcf"), 1);
    EXPECT_EQ(res.text(), std::to_string(before + 1));
}

TEST_F(Velo900McPimTest, ACounterThatIsNotANumberStopsTheWrite) {
    const std::string a = store().add(kBen);
    Str res;
    Buf card(kHostCard);
    // None of the three texts starts with a digit: a quote, a letter and a blank come first. For
    // write and remove that is enough to stop before the PUT, so a number further on, as in " 41",
    // does not help.
    for (const char *cc : {"\"41\"\r\n", "x\r\n", " 41\r\n"}) {
        SCOPED_TRACE(cc);
        store().ccLog = cc;
        // One card serves all three passes, so it is set back to its start. Otherwise a later pass
        // could fail for lack of a card instead of for the counter.
        card.file()->seek(card.file(), 0, ABSFILE_SEEK_SET);
        EXPECT_EQ(pim->write(a.c_str(), "", card.file(), res.sb), HK_ERR_DEVICE_UNSUPPORTED);
        EXPECT_EQ(pim->remove(a.c_str(), "", res.sb), HK_ERR_DEVICE_UNSUPPORTED);
        // The current counter takes the first word; a quoted string is none.
        int v = -1;
        EXPECT_EQ(pim->getNewCc(&v), cc[0] == '"' ? HK_ERR_MALFORMED : 0);
    }
    // Covers all six refused calls at once: no PUT was completed during the whole loop.
    EXPECT_EQ(lastPut(), "");
    EXPECT_TRUE(store().has(a));
    // The link goes on after the request that was not sent.
    store().ccLog.clear();
    EXPECT_EQ(pim->remove(a.c_str(), "", res.sb), 0);
}

TEST_F(Velo900McPimTest, AHostCardThatCannotBeDecodedIsNotSent) {
    Buf card("this is not a vCard");
    Str luid, cc;
    EXPECT_LT(pim->insert(card.file(), luid.sb, cc.sb), 0);
    EXPECT_EQ(lastPut(), "");
    // The card is decoded before the phone's counter is asked for, so a card that cannot be used
    // costs no request for cc.log.
    EXPECT_EQ(count("GET telecom/pb/luid/cc.log"), 0);
}

// The first counter is the anchor of the earlier sync. The insert after it has to show up in the
// log asked for from that anchor.
TEST_F(Velo900McPimTest, ChangeLogGrowsBetweenTwoSyncsAndWaitsUpTo60Seconds) {
    const std::string a = store().add(kBen);
    int sync1 = -1;
    ASSERT_EQ(pim->getNewCc(&sync1), 0);
    Buf card(kHostCard);
    Str luid, cc;
    ASSERT_EQ(pim->insert(card.file(), luid.sb, cc.sb), 0);

    Sock *s = link->obxLink()->getSocket();
    int before = 0;
    // Read before the change log raises the receive time-out, so that both the good and the
    // failing call can be checked for putting it back.
    s->getsockopt(s, 0xffff, SOCK_OPT_RX_TIMEOUT, &before, 4);
    store().chgLogDelayMs = 45000;  // slow, but within the change log's own time-out
    MemBuf *log = nullptr;
    ASSERT_EQ(pim->getChgLog(std::to_string(sync1).c_str(), &log), 0);
    ASSERT_NE(log, nullptr);
    // The log names the insert by the counter and the LUID which insert() returned, so the three
    // results have to fit together. The buffer belongs to the caller and is deleted here.
    EXPECT_NE(std::string(MemBuf_buf(log)).find("H:" + cc.text() + "::" + luid.text()), std::string::npos);
    MemBuf_delete(log);
    int after = 0;
    s->getsockopt(s, 0xffff, SOCK_OPT_RX_TIMEOUT, &after, 4);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(trace.contains("modify rx-timeout back to " + std::to_string(before) + "ms"));

    Str res;
    Buf changed(kHostCard);
    ASSERT_EQ(pim->write(a.c_str(), "", changed.file(), res.sb), 0);
    // One second more than the 60 seconds the change log waits. The clock is virtual, so neither
    // delay costs real time.
    store().chgLogDelayMs = 61000;  // beyond it: the link's time-out
    ASSERT_EQ(pim->getChgLog(std::to_string(sync1).c_str(), &log), HK_ERR_TIMEOUT);
    // The variable still held the address of the deleted first log, so the null shows that a
    // failing call sets it and does not leave the old pointer behind.
    EXPECT_EQ(log, nullptr);
    EXPECT_TRUE(trace.contains("McPim3[190]: get change-log fail (ret=-12)"));
    // The time-out has to be put back on the failing path too, or every later request on this link
    // would wait as long as a change log.
    s->getsockopt(s, 0xffff, SOCK_OPT_RX_TIMEOUT, &after, 4);
    EXPECT_EQ(after, before);
}

TEST_F(Velo900McPimTest, AbortMidListing) {
    store().ownerCard = kOwner;
    for (int i = 0; i < 4; ++i) store().add(kBen);
    // Small packets spread the stream over several answers, so its GET is still open after the
    // first entry. With the whole phonebook in one packet there would be nothing left to abort.
    phone.obex().maxPacket = 255;
    Str luid;
    Buf rec;
    // An abort needs a listing under way. Before the first step and after a successful abort it is
    // refused, and the refused calls send nothing, as the single ABORT below shows.
    EXPECT_EQ(pim->setOpt(MC_PIM_3_OPT_ABORT, nullptr, nullptr), HK_ERR_WRONG_STATE);
    ASSERT_EQ(pim->list(luid.sb, rec.file(), 1), 1);
    EXPECT_EQ(pim->setOpt(MC_PIM_3_OPT_ABORT, nullptr, nullptr), 0);
    EXPECT_EQ(count("ABORT"), 1);
    EXPECT_EQ(pim->setOpt(MC_PIM_3_OPT_ABORT, nullptr, nullptr), HK_ERR_WRONG_STATE);
    EXPECT_EQ(listAll().size(), 4u);
}

TEST_F(Velo900McPimTest, AbortNeverAnsweredLeavesAPhonebookThatListsAndInserts) {
    store().ownerCard = kOwner;
    for (int i = 0; i < 4; ++i) store().add(kBen);
    phone.obex().maxPacket = 255;
    Str luid;
    Buf rec;
    ASSERT_EQ(pim->list(luid.sb, rec.file(), 1), 1);
    phone.obex().ignoreAbort = true;
    EXPECT_EQ(pim->setOpt(MC_PIM_3_OPT_ABORT, nullptr, nullptr), HK_ERR_TIMEOUT);
    phone.obex().ignoreAbort = false;
    // Taken after the abort has run into its time-out, so the limit covers just the renewal of the
    // session and the full listing.
    const uint64_t t0 = clock.now();
    EXPECT_EQ(listAll().size(), 4u);
    EXPECT_LE(clock.now() - t0, 3000u);
    EXPECT_EQ(last, 0);
    EXPECT_TRUE(trace.contains("IrMC session renewed")) << trace.text();
    Buf card(kHostCard);
    Str newLuid, out;
    EXPECT_EQ(pim->insert(card.file(), newLuid.sb, out.sb), 0);
    EXPECT_TRUE(store().has(newLuid.text())) << newLuid.text();
}

// The answer to the first GET arrives after the client has given up on it. If it were left in the
// stream, the next request would read vCard text as its own answer, so the counter is asked for
// first and has to equal the one read before.
TEST_F(Velo900McPimTest, LateStreamAnswerIsNotTakenForTheNextListingNorTheCounter) {
    store().ownerCard = kOwner;
    store().add(kAnna);
    store().add(kBen);
    ASSERT_EQ(pim->getNewCc(&last), 0);  // activated
    const int cc = last;
    phone.obex().lateAnswers = 1;
    phone.obex().lateAnswerMs = 4000;
    Str luid;
    Buf rec;
    EXPECT_EQ(pim->list(luid.sb, rec.file(), 1), HK_ERR_TIMEOUT);
    EXPECT_FALSE(pim->isListing());
    int now = -1;
    EXPECT_EQ(pim->getNewCc(&now), 0);
    EXPECT_EQ(now, cc);
    const auto all = listAll();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_NE(all[0].second.find("N:Berg;Anna"), std::string::npos);
    EXPECT_NE(all[1].second.find("N:Kurz;Ben"), std::string::npos);
}

TEST_F(Velo900McPimTest, WithoutLevel4EveryOperationButTheProfileIsRefused) {
    store().infoLog = "Total-Records:0\r\nMaximum-Records:500\r\nIEL:0x06\r\nX-IRMC-FIELDS:\r\n";
    Str s1, s2;
    Buf rec, card(kHostCard), prof;
    // A marker that is not null. The check further down shows that a refused call still sets the
    // result to null, so a caller can test the pointer without looking at the code.
    MemBuf *log = reinterpret_cast<MemBuf *>(1);
    int cc = -1;
    EXPECT_EQ(pim->list(s1.sb, rec.file(), 1), HK_ERR_DEVICE_UNSUPPORTED);
    EXPECT_EQ(pim->insert(card.file(), s1.sb, s2.sb), HK_ERR_DEVICE_UNSUPPORTED);
    EXPECT_EQ(pim->write("1", "", card.file(), s1.sb), HK_ERR_DEVICE_UNSUPPORTED);
    EXPECT_EQ(pim->remove("1", "", s1.sb), HK_ERR_DEVICE_UNSUPPORTED);
    EXPECT_EQ(pim->getChgLog("0", &log), HK_ERR_DEVICE_UNSUPPORTED);
    EXPECT_EQ(log, nullptr);
    EXPECT_EQ(pim->getNewCc(&cc), HK_ERR_DEVICE_UNSUPPORTED);
    // Each trace number belongs to the refusal of one operation, so finding all six shows that
    // every call was stopped by its own check and not by a common failure earlier on.
    for (int line : {91, 382, 331, 283, 183, 209})
        EXPECT_TRUE(trace.contains("Trace: velo900_mc_pim, " + std::to_string(line) + "\n")) << line;
    EXPECT_EQ(pim->getProf(prof.file()), 0);
    EXPECT_EQ(lastPut(), "");
}

TEST_F(Velo900McPimTest, LevelTwoWithoutFourRefusesTheListing) {
    // With this level the counter can be read but the listing is refused. With 0x06 in the test
    // above both are refused, so the listing asks for more than the counter does.
    store().infoLog = "IEL:0x08\r\nSAT:YES\r\n";
    Str s1;
    Buf rec;
    EXPECT_EQ(pim->list(s1.sb, rec.file(), 1), HK_ERR_DEVICE_UNSUPPORTED);
    int cc = -1;
    EXPECT_EQ(pim->getNewCc(&cc), 0);
}

TEST_F(Velo900McPimTest, TheFixedProfile) {
    Buf prof;
    ASSERT_EQ(pim->getProf(prof.file()), 0);
    // Compared as one text because lines repeat: TPV stands there twice, and M once with 151 and
    // four times with 61. A search for single lines would miss a lost repetition or a changed
    // order.
    EXPECT_EQ(prof.text(),
              "[Base]\r\nOpSupp=list,read,write,insert,remove,getChgLog,getNewCc,clear\r\nSyncSupp=true\r\n"
              "AnchorType=CC\r\n\r\n[FieldList]\r\n(N)(102|51|51)(ANSUNC)=\r\n(O)(51)(ANSUNC)=\r\n"
              "(L)(51)(ANSUNC)=\r\n(TPV)(60)(ANSUNC)=\r\n(TWV)(60)(ANSUNC)=\r\n(TPF)(60)(ANSUNC)=\r\n"
              "(TPP)(60)(ANSUNC)=\r\n(TPC)(60)(ANSUNC)=\r\n(THV)(60)(ANSUNC)=\r\n(TPV)(60)(ANSUNC)=\r\n"
              "(EP)(50)(ANSUNC)=\r\n(EW)(50)(ANSUNC)=\r\n(AP)(325|0|0|151|51|51|21|51)(ANSUNC)=\r\n"
              "(M)(151)(ANSUNC)=\r\n(M)(61)(ANSUNC)=\r\n(M)(61)(ANSUNC)=\r\n(M)(61)(ANSUNC)=\r\n"
              "(M)(61)(ANSUNC)=\r\n");
    EXPECT_TRUE(ops().empty());  // the phone is not asked
}

TEST_F(Velo900McPimTest, AFailedSwitchToObexFailsTheOperation) {
    // The gate refuses the OBEX connection itself. The trace number differs from that of the level
    // check in the listing, so this shows the switch failing and not the level.
    phone.obexLink().setConnectGate([]() -> int { return HK_ERR_CONN_REFUSED; });
    Str s1;
    Buf rec;
    EXPECT_LT(pim->list(s1.sb, rec.file(), 1), 0);
    EXPECT_FALSE(pim->isConnected());
    EXPECT_TRUE(trace.contains("Trace: velo900_mc_pim, 87\n"));
}

// The phone's custom lines and their near misses.
TEST(Velo900McPimText, CustomLinesBecomeNoteLines) {
    // The conversion works inside the given buffer and the text only gets shorter. The 26
    // characters of X-VELORAN-CUSTOM;3;Custom3 become the 4 of NOTE, so what follows moves up by
    // 22 for each line converted.
    struct Row {
        const char *in, *out;
    } rows[] = {
        {"N:A\r\nX-VELORAN-CUSTOM;3;Custom3;ENCODING=8bit;CHARSET=UTF-8:t\r\n",
         "N:A\r\nNOTE;ENCODING=8bit;CHARSET=UTF-8:t\r\n"},
        {"N:A\r\nX-VELORAN-CUSTOM;1;Custom1;ENCODING=8bit;CHARSET=UTF-8:a\r\n"
         "X-VELORAN-CUSTOM;2;Custom2;ENCODING=8bit;CHARSET=UTF-8:b\r\n",
         "N:A\r\nNOTE;ENCODING=8bit;CHARSET=UTF-8:a\r\nNOTE;ENCODING=8bit;CHARSET=UTF-8:b\r\n"},
        {"X-VELORAN-CUSTOM;1;Custom1;ENCODING=8bit:a\r\n",  // not after a line break
         "X-VELORAN-CUSTOM;1;Custom1;ENCODING=8bit:a\r\n"},
        {"N:A\r\nx-veloran-custom;1;Custom1;ENCODING=8bit:a\r\n", "N:A\r\nx-veloran-custom;1;Custom1;ENCODING=8bit:a\r\n"},
        {"N:A\r\nX-VELORAN-CUSTOM;1;Cu", "N:A\r\nX-VELORAN-CUSTOM;1;Cu"},  // cut short: left as it is
        {"", ""},
    };
    for (const Row &r : rows) {
        std::string text = r.in;
        // The terminator is made part of the buffer, and the length passed leaves it out. The
        // comparison reads up to the first zero, so it also shows that the shortened text is
        // terminated again at its new end.
        text.push_back('\0');
        Velo900McPim::customToNote(&text[0], static_cast<int>(text.size() - 1));
        EXPECT_STREQ(text.c_str(), r.out) << r.in;
    }
}

TEST(VeloMcCltText, DigitsAndNumbers) {
    StrBuf *out = StrBuf_new(8);
    EXPECT_EQ(VeloMcClt_copyDigits("41\r\n", out), 1);
    EXPECT_STREQ(StrBuf_str(out), "41");
    // The digits have to start the text. The buffer still held 41, so the empty result shows that
    // a failed copy clears it.
    EXPECT_EQ(VeloMcClt_copyDigits("x41", out), 0);
    EXPECT_STREQ(StrBuf_str(out), "");
    EXPECT_EQ(VeloMcClt_copyDigits("", out), 0);
    StrBuf_delete(out);
    uint64_t v = 5;
    // Unlike the digit copy this finds a number behind other text. 19 digits are taken and 20 are
    // not. The refused 12345678901234567890 would still fit into 64 bits, so the limit is the
    // number of digits, and the caller's value is left alone.
    EXPECT_EQ(VeloMcClt_parseNumber("cc 1234567890123456789 x", &v), 1);
    EXPECT_EQ(v, 1234567890123456789ull);
    v = 5;
    EXPECT_EQ(VeloMcClt_parseNumber("12345678901234567890", &v), 0);  // 20 digits
    EXPECT_EQ(v, 5u);
    EXPECT_EQ(VeloMcClt_parseNumber("none", &v), 0);
    EXPECT_EQ(VeloMcClt_getSock(nullptr), nullptr);
}

}  // namespace
}  // namespace velo900_test

namespace velo900_test {
namespace {

// Together with Anna and Ben these make four entries, enough for the stream to be still under way
// after two steps with small packets.
const char kCleo[] = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Ott;Cleo\r\nTEL;WORK:0407788\r\nEND:VCARD\r\n";
const char kDora[] = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Lind;Dora\r\nTEL;CELL:+4916055\r\nEND:VCARD\r\n";

// Adds stepwise control of the listing to the phonebook fixture. The phone holds four cards behind
// the owner's, and luids has their LUIDs in the order they were added, which is the order the
// listing is expected to give.
class Velo900McPimStreamTest : public Velo900McPimTest {
protected:
    void SetUp() override {
        Velo900McPimTest::SetUp();
        store().ownerCard = kOwner;
        for (const char *c : {kAnna, kBen, kCleo, kDora}) luids.push_back(store().add(c));
        phone.obex().maxPacket = 255;  // the phonebook comes in several packets
    }
    // One step of the listing: its result, and the LUID it gave in *luid.
    int step(int first, std::string *luid = nullptr) {
        Str l;
        Buf rec;
        const int r = pim->list(l.sb, rec.file(), first);
        // Cleared unless the step gave an entry, so a LUID from an earlier step cannot pass for
        // this one's.
        if (luid) *luid = r == 1 ? l.text() : "";
        return r;
    }
    // The LUIDs of the rest of the listing; *end the result that ended it.
    std::vector<std::string> rest(int *end) {
        // Each result is stored in *end before it is tested, so after the loop it is 0 for a clean
        // end or the code of the step that failed.
        std::vector<std::string> out;
        std::string l;
        while ((*end = step(0, &l)) == 1) out.push_back(l);
        return out;
    }
    std::vector<std::string> luids;
};

// The host starts the listing again while the phonebook stream is still
// under way: the old GET is ended first, whatever the phone answers to the
// ABORT, and the new listing starts from the first entry again, without the
// owner's card.
TEST_F(Velo900McPimStreamTest, AListingStartedAgainMidStreamStartsFromTheFirstEntry) {
    struct Row {
        const char *what;
        bool refuse, ignore;
        bool renewed;
    } rows[] = {
        {"abort accepted", false, false, false},
        {"abort refused", true, false, true},
        {"abort unanswered", false, true, true},
    };
    // Opens the session before the first row. Its CONNECT is then cleared from ops(), and a
    // CONNECT counted in a row can only come from a renewal.
    ASSERT_EQ(pim->getNewCc(&last), 0);  // activated
    for (const Row &r : rows) {
        trace.clear();
        ops().clear();
        std::string l;
        ASSERT_EQ(step(1, &l), 1) << r.what;
        EXPECT_EQ(l, luids[0]) << r.what;
        ASSERT_EQ(step(0, &l), 1) << r.what;
        EXPECT_EQ(l, luids[1]) << r.what;
        EXPECT_TRUE(pim->isListing());
        phone.obex().refuseAbort = r.refuse;
        phone.obex().ignoreAbort = r.ignore;
        const uint64_t t0 = clock.now();
        EXPECT_EQ(step(1, &l), 1) << r.what;
        EXPECT_LE(clock.now() - t0, 3000u + 3000u) << r.what;
        // Reset before the rest is read, so the phone's odd answers affect the restart alone.
        phone.obex().refuseAbort = phone.obex().ignoreAbort = false;
        EXPECT_EQ(l, luids[0]) << r.what;
        int end = 1;
        EXPECT_EQ(rest(&end), (std::vector<std::string>{luids[1], luids[2], luids[3]})) << r.what;
        EXPECT_EQ(end, 0) << r.what;
        EXPECT_FALSE(pim->isListing());
        // Exactly one ABORT in every row, whether accepted or not: a refused or unanswered one is
        // not repeated, the session is connected anew instead. The two GETs are the broken-off
        // listing and the restarted one.
        EXPECT_EQ(count("ABORT"), 1) << r.what;
        EXPECT_EQ(count("GET telecom/pb.vcf"), 2) << r.what;
        EXPECT_EQ(count("CONNECT irmc"), r.renewed ? 1 : 0) << r.what;
        EXPECT_EQ(trace.contains("ObxClt: renewing the session"), r.renewed) << r.what;
        // The phone's counter is read as its own answer afterwards.
        int cc = -1;
        EXPECT_EQ(pim->getNewCc(&cc), 0) << r.what;
        EXPECT_EQ(cc, store().changeCounter()) << r.what;
    }
}

// A listing step that fails part way: that step gives its failure, every
// later step without first answers that the listing was cut (never its
// end), until the host lists anew, which gives every entry once.
TEST_F(Velo900McPimStreamTest, AfterAFailedStepTheListingAnswersCutUntilItStartsAgain) {
    struct Row {
        const char *what;
        bool late;
        int failure;
    } rows[] = {
        {"answer after the time-out", true, HK_ERR_TIMEOUT},
        {"continuation refused", false, HK_ERR_OBEX_SERVER},
    };
    for (const Row &r : rows) {
        std::string l;
        ASSERT_EQ(step(1, &l), 1) << r.what;
        if (r.late) {
            // The next answer takes 4000 ms, which is longer than the step waits for it.
            phone.obex().lateAnswers = 1;
            phone.obex().lateAnswerMs = 4000;
        } else {
            phone.obex().failGetAfter = 1;
        }
        int end = 1;
        // Three entries are left after the first step. Some of them may already be in the packet
        // received, so the exact number before the failure is left open, but not all may come.
        EXPECT_LT(rest(&end).size(), 3u) << r.what;
        EXPECT_EQ(end, r.failure) << r.what;
        EXPECT_FALSE(pim->isListing()) << r.what;
        // Lets the late answer arrive before the next step, which must not go on from it.
        clock.advance(5000);
        // Asked twice because the state has to last: after a cut the host must not get a 0, which
        // it would take for the end of a complete phonebook.
        EXPECT_EQ(step(0), HK_ERR_ABORTED) << r.what;
        EXPECT_EQ(step(0), HK_ERR_ABORTED) << r.what;
        ASSERT_EQ(step(1, &l), 1) << r.what;
        EXPECT_EQ(l, luids[0]) << r.what;
        EXPECT_EQ(rest(&end), (std::vector<std::string>{luids[1], luids[2], luids[3]})) << r.what;
        EXPECT_EQ(end, 0) << r.what;
    }
    // A listing read to its end stays at its end.
    EXPECT_EQ(step(0), 0);
}

// The send of a PUT packet fails from a given packet on; 0: every send
// goes through.
int (*plainSend)(Sock *, const void *, int, int) = nullptr;
// Counts down to the PUT packet that fails. Masking off the final bit makes 0x02 and 0x82 count
// alike. With 3, two packets go out and the third gives the time-out. The counter is 0 after that,
// so later sends pass through, which the renewal of the session needs.
int putPacketsLeft = 0;
int failingSend(Sock *s, const void *buf, int len, int flags) {
    const unsigned char op = len > 0 ? *static_cast<const unsigned char *>(buf) : 0;
    if ((op & 0x7F) == 0x02 && putPacketsLeft > 0 && --putPacketsLeft == 0) return HK_ERR_TIMEOUT;
    return plainSend(s, buf, len, flags);
}

// A record over a memory buffer (its obj) whose reads fail once
// readsLeft pieces have been read.
int readsLeft = 0;
AbsFile *bufferOf(AbsFile *f) { return MemBuf_file(static_cast<MemBuf *>(f->obj)); }
int failingRead(AbsFile *f, void *buf, int max) {
    if (readsLeft-- <= 0) return HK_ERR_IO;
    return bufferOf(f)->read(bufferOf(f), buf, max);
}
// The true size is given, so the record looks complete until a read fails.
long bufferSize(AbsFile *f) { return bufferOf(f)->size(bufferOf(f)); }

// A write of several packets that fails after packets of it went out (the
// phone refuses a later packet, the send of one fails, the record cannot
// be read on): the PUT is given up with an ABORT, or the session is renewed
// when the ABORT is refused or unanswered or the send failed, so that the
// next insert, which the phone would otherwise take for the old PUT's
// continuation, stores exactly its own card.
// The phonebook with its IrMC client at hand, for the family's requests
// called directly.
class IrmcOpenPim : public Velo900McPim {
public:
    using Velo900McPim::Velo900McPim;
    using McPim3::irmc;
};

// Puts an IrmcOpenPim in place of the usual phonebook, so that requests can be made on its IrMC
// client. pim owns the object, and open is only a second pointer to it with the wider type.
class VeloMcCltWriteTest : public Velo900McPimTest {
protected:
    void SetUp() override {
        Velo900McPimTest::SetUp();
        open = new IrmcOpenPim(conn->itfMng, link.get(), MC_STORE_PB);
        pim.reset(open);
    }
    IrmcOpenPim *open = nullptr;
};

TEST_F(VeloMcCltWriteTest, AWriteThatFailsPartWayLeavesNoPutOpen) {
    enum Fault { REFUSED, SEND_FAILS, UNREADABLE };
    struct Row {
        const char *what;
        Fault fault;
        bool refuseAbort, ignoreAbort;
        int result;
        bool abortSent, renewed;
    } rows[] = {
        {"later packet refused, abort accepted", REFUSED, false, false, HK_ERR_OBEX_FAILED, true, false},
        {"later packet refused, abort refused", REFUSED, true, false, HK_ERR_OBEX_FAILED, true, true},
        {"send of a later packet fails", SEND_FAILS, false, false, HK_ERR_TIMEOUT, false, true},
        {"record unreadable, abort accepted", UNREADABLE, false, false, HK_ERR_IO, true, false},
        {"record unreadable, abort unanswered", UNREADABLE, false, true, HK_ERR_IO, true, true},
    };
    // With at most 255 bytes in a packet the 6000 characters of the note alone need at least 24
    // packets, so each fault falls well inside the PUT.
    phone.obex().maxPacket = 255;  // the long card takes many packets
    ASSERT_EQ(pim->getNewCc(&last), 0);
    const std::string longCard =
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Lang;Lena\r\nNOTE:" + std::string(6000, 'n') + "\r\nEND:VCARD\r\n";
    // The socket is that of the client's session, opened by the request above. Its send function
    // is kept so that failingSend can pass packets on and each row can put it back.
    Sock *sock = VeloMcClt_getSock(open->irmc());
    plainSend = sock->send;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        store().ccLog.clear();
        ops().clear();
        trace.clear();
        const int before = store().count();
        int packets = 0;
        Buf rec(longCard);
        AbsFile unreadable{};
        unreadable.obj = rec.mb;
        unreadable.size = bufferSize;
        AbsFile *src = rec.file();
        switch (r.fault) {
        case REFUSED:
            // Lets two PUT packets without the final bit through to the phone and answers the
            // third itself with 0xC3, forbidden, in a bare response of three bytes. Returning
            // false leaves a packet to the phone's normal handling.
            phone.obex().override = [&packets](const std::string &req, std::string &rsp) {
                if (req[0] != 0x02 || ++packets != 3) return false;
                rsp = std::string("\xC3\x00\x03", 3);
                return true;
            };
            break;
        case SEND_FAILS:
            putPacketsLeft = 3;
            sock->send = failingSend;
            break;
        case UNREADABLE:
            readsLeft = 1;
            unreadable.read = failingRead;
            src = &unreadable;
            break;
        }
        phone.obex().refuseAbort = r.refuseAbort;
        phone.obex().ignoreAbort = r.ignoreAbort;
        Str luid, ts;
        int cc = -1;
        const uint64_t t0 = clock.now();
        EXPECT_EQ(VeloMcClt_insert4(open->irmc(), MC_STORE_PB, src, luid.sb, &cc, ts.sb), r.result);
        EXPECT_LE(clock.now() - t0, 3000u);
        // The override refers to this row's packet counter and has to be gone before that leaves
        // scope. The other faults are removed here too, so the insert below meets a phone and a
        // socket that behave normally.
        phone.obex().override = nullptr;
        phone.obex().refuseAbort = phone.obex().ignoreAbort = false;
        putPacketsLeft = 0;
        sock->send = plainSend;
        // No ABORT is sent after a failed send, only a new session helps there. With the other
        // faults the ABORT is tried first.
        EXPECT_EQ(count("ABORT"), r.abortSent ? 1 : 0);
        EXPECT_EQ(store().count(), before);
        // Cleared between the two inserts, so the CONNECT counted below is the one made for the
        // second insert: the renewal shows in the next request's traffic.
        ops().clear();
        Buf card(kHostCard);
        Str newLuid;
        ASSERT_EQ(VeloMcClt_insert4(open->irmc(), MC_STORE_PB, card.file(), newLuid.sb, &cc, ts.sb), 0);
        EXPECT_EQ(count("CONNECT irmc"), r.renewed ? 1 : 0);
        // The client is called directly, without the contact item in between, so the length sent
        // is exactly that of the host's card. Anything left over from the broken-off PUT would
        // show here or in the count of stored cards.
        EXPECT_EQ(count("PUT telecom/pb/luid/.vcf " + std::to_string(std::strlen(kHostCard))), 1);
        EXPECT_EQ(count("ABORT"), 0);
        EXPECT_EQ(store().count(), before + 1);
        EXPECT_TRUE(store().has(newLuid.text()));
        EXPECT_NE(store().card(newLuid.text()).find("N:Ott;Cleo"), std::string::npos);
        EXPECT_EQ(cc, store().changeCounter());
    }
}

}  // namespace
}  // namespace velo900_test
