// The family's contact item: host vCards in the forms phones and hosts
// write, cut to the phone's fields and written as the phone's own vCard
// text (telephone parameters rewritten, the note and the custom texts as
// appended lines); the spreading of several notes; the rewrites on their
// own; cards that do not decode and texts that do not fit.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "contact_round_trip.h"
#include "host_file.h"
#include "hubkit/abs_file_mem.h"
#include "trace_capture.h"
#include "vcard_check.h"
#include "velo900_pb_item.h"

namespace {

// The host's file of a vCard.
class InFile : public qt_test::HostFile {
public:
    explicit InFile(const std::string &text) : HostFile(text) {}
};

using contact_test::fields;
using contact_test::phoneText;

// One host card with both results expected of it. The fields map names just the fields that are
// filled, so a value in an unexpected field fails as well. The texts are in the item's one-byte
// form, where the letter sent as C3 BC in UTF-8 is the single byte FC.
struct Card {
    const char *what;
    std::string host;                            // the host's vCard
    std::map<std::string, std::string> fields;   // the phone's fields (ANSI)
    std::string phone;                           // what the phone is sent
};

// Well above the 61 up to which a note counts as short, so it is the one that moves into the note
// field.
const std::string kLong(100, 'L');

// Other tests take rows by index: the first for the file that is too small, the second for the
// dropped note and for the dump. New rows belong at the end, or those tests get another card.
const std::vector<Card> &cards() {
    // In the first row the two plain voice numbers part: 0401 becomes TPV and is written with
    // PREF, 0402 becomes voice and is written with VOICE. The home address and the home e-mail
    // have no field and are dropped, and the two parts of ORG are joined with a blank.
    static const std::vector<Card> table = {
        {"quoted-printable with soft line breaks, escaped semicolons, several NOTE lines, dropped properties",
         "BEGIN:VCARD\r\nVERSION:2.1\r\n"
         "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller\\;Schmidt;J=C3=B6rg;;Dr.;\r\n"
         "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Dr. J=C3=B6rg M=C3=BCller\r\n"
         "TEL;PREF;CELL:+491701234567\r\nTEL;HOME;VOICE:030123456\r\nTEL;WORK;VOICE:0301111\r\n"
         "TEL;WORK;FAX:0302222\r\nTEL;VOICE:0401\r\nTEL:0402\r\nTEL;PAGER:0190\r\n"
         "EMAIL;INTERNET;PREF:anna@example.com\r\nEMAIL;INTERNET;WORK:w@example.com\r\n"
         "EMAIL;INTERNET;HOME:h@example.com\r\n"
         "ADR;CHARSET=ISO-8859-1:;;Hauptstra\xDF" "e 1;K\xF6ln;;50667;\r\nADR;HOME:;;Home St;Town;;;\r\n"
         "ORG:Acme\\; Sons;Sales\r\nTITLE:Chef\r\n"
         "NOTE;ENCODING=QUOTED-PRINTABLE:First line=0D=0ASecond =\r\nline\r\nNOTE:short one\r\n"
         "BDAY:19700101\r\nX-IRMC-LUID:000200000001\r\nEND:VCARD\r\n",
         {{"N.family", "M\xFCller;Schmidt"},
          {"N.given", "J\xF6rg"},
          {"N.prefix", "Dr."},
          {"TPC", "+491701234567"},
          {"THV", "030123456"},
          {"TWV", "0301111"},
          {"TPF", "0302222"},
          {"TPV", "0401"},
          {"voice", "0402"},
          {"TPP", "0190"},
          {"EP", "anna@example.com"},
          {"EW", "w@example.com"},
          {"AP.street", "Hauptstra\xDF" "e 1"},
          {"AP.locality", "K\xF6ln"},
          {"AP.postalCode", "50667"},
          {"O", "Acme; Sons Sales"},
          {"L", "Chef"},
          {"M", "First line\r\nSecond line"},
          {"custom1", "short one"}},
         "BEGIN:VCARD\r\nVERSION:2.1\r\n"
         "N;CHARSET=UTF-8;ENCODING=8BIT:M\xC3\xBCller\\;Schmidt;J\xC3\xB6rg;;Dr.\r\n"
         "EMAIL;INTERNET:anna@example.com\r\nEMAIL;INTERNET;WORK:w@example.com\r\n"
         "TEL;CELL:+491701234567\r\nTEL;HOME;VOICE:030123456\r\nTEL;WORK;VOICE:0301111\r\n"
         "TEL;PREF:0401\r\nTEL;PAGER:0190\r\nTEL;FAX:0302222\r\nTEL;VOICE:0402\r\n"
         "ADR;CHARSET=UTF-8;ENCODING=8BIT:;;Hauptstra\xC3\x9F" "e 1;K\xC3\xB6ln;;50667;\r\n"
         "ORG:Acme\\; Sons Sales\r\nTITLE:Chef\r\n"
         "NOTE;CHARSET=UTF-8;ENCODING=8bit:First line\\\r\nSecond line\r\n"
         "X-VELORAN-CUSTOM;1;Custom1;ENCODING=8bit;CHARSET=UTF-8:short one\r\n"
         "END:VCARD\r\n"},
        {"lower case, Windows-1252 without CHARSET, three voice numbers, six notes",
         "begin:vcard\nversion:2.1\nn:Gr\xFCn;Anna\ntel;voice:1\ntel;voice:2\ntel;voice:3\n"
         "note:short 1\nnote:" + kLong + "\nnote:short 2\nnote:short 3\nnote:short 4\nnote:sixth\nend:vcard\n",
         {{"N.family", "Gr\xFCn"},
          {"N.given", "Anna"},
          {"TPV", "1"},
          {"voice", "3"},
          {"M", kLong},
          {"custom1", "short 1"},
          {"custom2", "short 2"},
          {"custom3", "short 3"},
          {"custom4", "short 4"}},
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=8BIT:Gr\xC3\xBCn;Anna\r\n"
         "TEL;PREF:1\r\nTEL;VOICE:3\r\n"
         "NOTE;CHARSET=UTF-8;ENCODING=8bit:" + kLong + "\r\n"
         "X-VELORAN-CUSTOM;1;Custom1;ENCODING=8bit;CHARSET=UTF-8:short 1\r\n"
         "X-VELORAN-CUSTOM;2;Custom2;ENCODING=8bit;CHARSET=UTF-8:short 2\r\n"
         "X-VELORAN-CUSTOM;3;Custom3;ENCODING=8bit;CHARSET=UTF-8:short 3\r\n"
         "X-VELORAN-CUSTOM;4;Custom4;ENCODING=8bit;CHARSET=UTF-8:short 4\r\n"
         "END:VCARD\r\n"},
        {"8-bit values with CHARSET, an address with empty components, TYPE lists, a base64 note",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=8BIT:Doe;Jane\r\n"
         "ADR;CHARSET=UTF-8;ENCODING=8BIT:;Oak and Pine;123 Oak Street;San Francisco;CA;94120;USA\r\n"
         "FN;CHARSET=UTF-8;ENCODING=8BIT:Ms. Jane L\xC3\xADvia Doe\r\n"
         "TEL;PREF;HOME;VOICE;ENCODING=8BIT:+14155551212\r\nTEL;TYPE=CELL,VOICE:+19185551212\r\n"
         "TEL;VOICE;ENCODING=8BIT:+5105551212\r\nTEL;WORK;VOICE;ENCODING=8BIT:+552138232003\r\n"
         "EMAIL;CHARSET=UTF-8;ENCODING=8BIT:jane@example.com\r\nURL:http://www.example.com/\r\n"
         "NOTE;ENCODING=BASE64:VGhpcyBpcyBqdXN0IGEgdGVzdC4KSXNzbyDDqSBzw7Mg\r\n dW0gdGVzdGUu\r\n\r\nEND:VCARD\r\n",
         {{"N.family", "Doe"},
          {"N.given", "Jane"},
          {"AP.extended", "Oak and Pine"},
          {"AP.street", "123 Oak Street"},
          {"AP.locality", "San Francisco"},
          {"AP.region", "CA"},
          {"AP.postalCode", "94120"},
          {"AP.country", "USA"},
          {"THV", "+14155551212"},
          {"TPC", "+19185551212"},
          {"TPV", "+5105551212"},
          {"TWV", "+552138232003"},
          {"EP", "jane@example.com"},
          {"M", "This is just a test.\nIsso \xE9 s\xF3 um teste."}},
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Doe;Jane\r\nEMAIL;INTERNET:jane@example.com\r\n"
         "TEL;CELL:+19185551212\r\nTEL;HOME;VOICE:+14155551212\r\nTEL;WORK;VOICE:+552138232003\r\n"
         "TEL;PREF:+5105551212\r\nADR:;Oak and Pine;123 Oak Street;San Francisco;CA;94120;USA\r\n"
         "NOTE;CHARSET=UTF-8;ENCODING=8bit:This is just a test.\\\r\nIsso \xC3\xA9 s\xC3\xB3 um teste.\r\n"
         "END:VCARD\r\n"},
        {"ISO-8859-1 quoted-printable address with a line break and a soft line break",
         "BEGIN:VCARD\r\nVERSION:2.1\r\n"
         "N;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:=D6stberg;Bj=F6rn\r\nTEL;CELL:070\r\n"
         "ADR;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:;;Storgatan 1=0D=0ABox 12;G=F6teborg;;41101;=\r\n"
         "Sweden\r\nADR;WORK:;;Office;;;;\r\nEND:VCARD\r\n",
         {{"N.family", "\xD6stberg"},
          {"N.given", "Bj\xF6rn"},
          {"TPC", "070"},
          {"AP.street", "Storgatan 1\r\nBox 12"},
          {"AP.locality", "G\xF6teborg"},
          {"AP.postalCode", "41101"},
          {"AP.country", "Sweden"}},
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=8BIT:\xC3\x96stberg;Bj\xC3\xB6rn\r\n"
         "TEL;CELL:070\r\n"
         "ADR;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:;;Storgatan 1=0D=0ABox 12;G=C3=\r\n"
         "=B6teborg;;41101;Sweden\r\nEND:VCARD\r\n"},
        {"a card with nothing the phone keeps",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Nobody\r\nEMAIL;INTERNET;HOME:h@x\r\nADR;HOME:;;a;;;;\r\n"
         "BDAY:2000-01-01\r\nTEL;MSG:5\r\nEND:VCARD\r\n",
         {},
         "BEGIN:VCARD\r\nVERSION:2.1\r\nEND:VCARD\r\n"},
    };
    return table;
}

// Compares the fields and the text separately, so a failure tells whether decoding or writing went
// wrong. The text is compared whole, which also fixes the order of the lines.
TEST(Velo900PbItem, HostCardsAreCutToThePhoneFieldsAndWrittenInThePhoneForm) {
    for (const Card &c : cards()) {
        Velo900PbItem item;
        InFile in(c.host);
        ASSERT_EQ(item.fromVcard(in.file()), 0) << c.what;
        EXPECT_EQ(fields(item), c.fields) << c.what;
        EXPECT_EQ(phoneText(item), c.phone) << c.what;
    }
}

// The phone's text read back by an item gives the same fields; the custom
// texts travel in lines of the phone's own, which the codec passes over.
TEST(Velo900PbItem, ThePhoneTextReadsBackIntoTheSameFields) {
    for (const Card &c : cards()) {
        Velo900PbItem first;
        InFile in(c.host);
        first.fromVcard(in.file());
        const std::string phone = phoneText(first);
        Velo900PbItem second;
        InFile back(phone);
        ASSERT_EQ(second.fromVcard(back.file()), 0) << c.what;
        std::map<std::string, std::string> want = fields(first), got = fields(second);
        // Removed from the expectation because the second item gets no custom texts from the
        // phone's form. A listing from the phone differs in this, as the custom lines have been
        // turned into notes by then.
        for (const char *k : {"custom1", "custom2", "custom3", "custom4"}) want.erase(k);
        // The phone text writes each line break as a backslash and CR LF, so a note that held a
        // bare line feed, as in the base64 row, comes back with CR LF. The test for M avoids
        // creating an empty entry by the index operator.
        if (want.count("M")) want["M"] = contact_test::breaksAsCrLf(want["M"]);
        EXPECT_EQ(got, want) << c.what << "\n" << phone;
    }
}

// The order of the lines decides. The first voice number takes TPV and each later one overwrites
// voice, so 1, 2, 3 leave 1 and 3. A number with both a place and a kind only fills the kind's
// field until a number of the kind alone comes, and does not displace such a number.
TEST(Velo900PbItem, TelephoneNumbersIntoThePhoneFields) {
    struct Case {
        const char *what;
        std::string tels;
        std::map<std::string, std::string> fields;
    } cases[] = {
        {"three voice numbers keep the first and the last", "TEL:1\r\nTEL;VOICE:2\r\nTEL:3\r\n",
         {{"TPV", "1"}, {"voice", "3"}}},
        {"a cell, fax and pager of a place take the field of their kind",
         "TEL;WORK;CELL:1\r\nTEL;HOME;FAX:2\r\nTEL;TYPE=WORK,PAGER:3\r\n",
         {{"TPC", "1"}, {"TPF", "2"}, {"TPP", "3"}}},
        {"the number of the field's own kind replaces it", "TEL;WORK;CELL:1\r\nTEL;CELL:2\r\n", {{"TPC", "2"}}},
        {"and is not replaced by one of a place", "TEL;CELL:2\r\nTEL;HOME;CELL:1\r\n", {{"TPC", "2"}}},
        {"message numbers have no field", "TEL;MSG:6\r\nTEL;HOME;MSG:7\r\nTEL;WORK;VOICE:8\r\n", {{"TWV", "8"}}},
        {"the last of two numbers of one code stays", "TEL;HOME:1\r\nTEL;HOME;VOICE:2\r\n", {{"THV", "2"}}},
    };
    for (const Case &c : cases) {
        Velo900PbItem item;
        InFile in("BEGIN:VCARD\r\nVERSION:2.1\r\n" + c.tels + "END:VCARD\r\n");
        ASSERT_EQ(item.fromVcard(in.file()), 0) << c.what;
        EXPECT_EQ(fields(item), c.fields) << c.what;
    }
}

TEST(Velo900PbItem, ASixthNoteIsDroppedWithItsTraceLine) {
    // The capture has to exist before the decoding, since the line about the dropped note is
    // written there.
    qt_test::TraceCapture trace;
    Velo900PbItem item;
    InFile in(cards()[1].host);
    ASSERT_EQ(item.fromVcard(in.file()), 0);
    // Six notes meet one note field and four custom texts. The first short note goes into the note
    // field, the long second one takes its place and pushes it to the custom texts, three more
    // fill these up, and the sixth finds no room.
    EXPECT_EQ(item.customCount, 4);
    EXPECT_EQ(item.noteSwapped, 1);
    EXPECT_TRUE(trace.contains("Trace: Velo900_PbItem, 100\n")) << trace.text();
    EXPECT_EQ(phoneText(item).find("sixth"), std::string::npos);
}

TEST(Velo900PbItem, NotesSpreadOverTheNoteAndTheCustomTexts) {
    const std::string s20(20, 's'), l100(100, 'l'), m80(80, 'm');
    // In UTF-8 each of these letters takes two bytes, and in the item one. The measure follows
    // neither form, so 31 letters count as long although they fill only 31 bytes of the field.
    std::string wide31, wide30;  // measured two per UCS-2 unit: 62 and 60
    for (int i = 0; i < 31; ++i) wide31 += "\xC3\xA9";
    for (int i = 0; i < 30; ++i) wide30 += "\xC3\xA9";
    // The limit lies between 61 and 62. The first note goes into the note field whatever its
    // length. A long one later on changes places with it if it is short, and this happens once, so
    // a second long note stays among the custom texts.
    struct Case {
        const char *what;
        std::vector<std::string> notes;
        std::string note;
        std::vector<std::string> customs;
        int swapped;
    } cases[] = {
        {"one note", {s20}, s20, {}, 0},
        {"a short then a long one", {s20, l100}, l100, {s20}, 1},
        {"a long one first stays", {l100, s20}, l100, {s20}, 0},
        {"only the first long one swaps", {s20, l100, m80}, l100, {s20, m80}, 1},
        {"61 ASCII characters are short", {s20, std::string(61, 'x')}, s20, {std::string(61, 'x')}, 0},
        {"62 ASCII characters are long", {s20, std::string(62, 'y')}, std::string(62, 'y'), {s20}, 1},
        {"31 accented letters measure 62", {s20, wide31}, "", {s20}, 1},
        {"30 accented letters measure 60", {s20, wide30}, s20, {""}, 0},
    };
    for (const Case &c : cases) {
        std::string card = "BEGIN:VCARD\r\nVERSION:2.1\r\n";
        for (const std::string &n : c.notes) card += "NOTE;CHARSET=UTF-8:" + n + "\r\n";
        card += "END:VCARD\r\n";
        Velo900PbItem item;
        InFile in(card);
        ASSERT_EQ(item.fromVcard(in.file()), 0) << c.what;
        // An empty expectation stands for the accented text: 31 letters in the note, 30 in a
        // custom text. It is built here in the item's one-byte form, since the card's form would
        // not compare equal.
        std::string want = c.note.empty() ? std::string(31, '\xE9') : c.note;
        EXPECT_EQ(std::string(item.note.text), want) << c.what;
        ASSERT_EQ(item.customCount, static_cast<int>(c.customs.size())) << c.what;
        for (size_t i = 0; i < c.customs.size(); ++i) {
            const std::string custom = c.customs[i].empty() ? std::string(30, '\xE9') : c.customs[i];
            EXPECT_EQ(std::string(item.customs[i].text), custom) << c.what;
        }
        EXPECT_EQ(item.noteSwapped, c.swapped) << c.what;
    }
}

// Calls the rewriting on given text, without the encoder before it. Each of the three rewrites
// changes the first line that fits and leaves the next one, so the rows hold two such lines where
// this matters.
TEST(Velo900PbItem, TheRewritesOfTheEncodedText) {
    struct Case {
        const char *what;
        std::string in, out;
    } cases[] = {
        {"only the first preferred cell loses PREF",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nTEL;PREF;CELL:1\r\nTEL;PREF;CELL:2\r\nEND:VCARD\r\n",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nTEL;CELL:1\r\nTEL;PREF;CELL:2\r\nEND:VCARD\r\n"},
        {"the MSG number becomes VOICE", "BEGIN:VCARD\r\nTEL;MSG:5\r\nTEL;MSG:6\r\nEND:VCARD\r\n",
         "BEGIN:VCARD\r\nTEL;VOICE:5\r\nTEL;MSG:6\r\nEND:VCARD\r\n"},
        {"the first plain number becomes preferred", "BEGIN:VCARD\r\nTEL:1\r\nTEL:2\r\nEND:VCARD\r\n",
         "BEGIN:VCARD\r\nTEL;PREF:1\r\nTEL:2\r\nEND:VCARD\r\n"},
        {"no plain number, nothing changes", "BEGIN:VCARD\r\nTEL;HOME;VOICE:1\r\nEND:VCARD\r\n",
         "BEGIN:VCARD\r\nTEL;HOME;VOICE:1\r\nEND:VCARD\r\n"},
        {"a line only matches after a line break", "TEL:1\r\nTEL;MSG:2\r\nEND:VCARD\r\n",
         "TEL:1\r\nTEL;VOICE:2\r\nEND:VCARD\r\n"},
        {"what follows the end line goes", "BEGIN:VCARD\r\nN:a\r\nEND:VCARD\r\nrest", "BEGIN:VCARD\r\nN:a\r\nEND:VCARD\r\n"},
    };
    for (const Case &c : cases) {
        // An empty item, so no note or custom lines are added and the result shows the rewrites
        // and the cut alone.
        Velo900PbItem item;
        std::string text = c.in;
        item.postProcess(text);
        EXPECT_EQ(text, c.out) << c.what;
    }
}

TEST(Velo900PbItem, TheNoteAndCustomLines) {
    Velo900PbItem item;
    // One break of each kind: CR LF, a lone line feed and a lone carriage return. All three become
    // a backslash and CR LF.
    std::strcpy(item.note.text, "a\r\nb\nc\rd");
    std::strcpy(item.customs[0].text, "one");
    // The second text stays empty and gives no line, but the third keeps its number 3: the number
    // comes from the place, not from counting the lines written. customCount is not set here, so
    // the texts alone decide. The break at the end of the text is kept in front of the line's own.
    std::strcpy(item.customs[2].text, "three\r\n");
    std::string text = "BEGIN:VCARD\r\nVERSION:2.1\r\nEND:VCARD\r\n";
    item.postProcess(text);
    EXPECT_EQ(text,
              "BEGIN:VCARD\r\nVERSION:2.1\r\n"
              "NOTE;CHARSET=UTF-8;ENCODING=8bit:a\\\r\nb\\\r\nc\\\r\nd\r\n"
              "X-VELORAN-CUSTOM;1;Custom1;ENCODING=8bit;CHARSET=UTF-8:one\r\n"
              "X-VELORAN-CUSTOM;3;Custom3;ENCODING=8bit;CHARSET=UTF-8:three\\\r\n\r\n"
              "END:VCARD\r\n");
}

TEST(Velo900PbItem, ALongNoteIsCutToItsLineBetweenCharacters) {
    Velo900PbItem item;
    // The byte 0x80 is the euro sign in Windows-1252. 454 of them make 1362 bytes in UTF-8, more
    // than the line takes. The last byte of the field is left as it is, for the terminator.
    std::memset(item.note.text, '\x80', item.note.size - 1);  // 454 euro signs, 3 bytes each in UTF-8
    // The worst case for growth: each carriage return becomes three characters.
    std::memset(item.customs[0].text, '\r', item.customs[0].size - 1);
    std::string text = "BEGIN:VCARD\r\nEND:VCARD\r\n";
    item.postProcess(text);
    const std::string head = "NOTE;CHARSET=UTF-8;ENCODING=8bit:";
    const size_t at = text.find(head);
    ASSERT_NE(at, std::string::npos);
    const size_t end = text.find("\r\n", at);
    // The line is taken with its CR LF. The note holds no break of its own, so the first one after
    // the head is the end of the line.
    const std::string line = text.substr(at, end + 2 - at);
    EXPECT_LE(line.size(), static_cast<size_t>(VELO900_LINE_SIZE - 1));
    // Without the head and the CR LF, the rest has to be a multiple of 3. A remainder would mean
    // that the cut went through a euro sign and left broken UTF-8.
    EXPECT_EQ((line.size() - head.size() - 2) % 3, 0u);
    // Together with the upper limit this allows only the five lengths from the line size less 5 to
    // the line size less 1, so the cut has to use the room and not drop more than it must.
    EXPECT_GT(line.size(), static_cast<size_t>(VELO900_LINE_SIZE - 6));
    const size_t custom = text.find("X-VELORAN-CUSTOM;1;");
    ASSERT_NE(custom, std::string::npos);
    const std::string tail = text.substr(custom);
    // 184 carriage returns, each a line break of its own.
    std::string breaks;
    for (int i = 0; i < 184; ++i) breaks += "\\\r\n";
    EXPECT_EQ(tail, "X-VELORAN-CUSTOM;1;Custom1;ENCODING=8bit;CHARSET=UTF-8:" + breaks + "\r\nEND:VCARD\r\n");
}

TEST(Velo900PbItem, FieldsAreCutToThePhoneLengths) {
    // Every value is longer than its field: of 300 characters the family name keeps 255, of 200
    // the organisation keeps 154, of 100 the number keeps 61 and of 80 the e-mail keeps 49. The
    // empty third part of the name keeps the prefix in fourth place.
    const std::string card = "BEGIN:VCARD\r\nN:" + std::string(300, 'f') + ";" + std::string(40, 'g') + ";;" +
                             std::string(40, 'p') + "\r\nORG:" + std::string(200, 'o') + "\r\nTEL:" +
                             std::string(100, '1') + "\r\nEMAIL:" + std::string(80, 'e') + "\r\nEND:VCARD\r\n";
    Velo900PbItem item;
    InFile in(card);
    ASSERT_EQ(item.fromVcard(in.file()), 0);
    EXPECT_EQ(std::strlen(item.nameParts->family), 255u);
    EXPECT_EQ(std::strlen(item.nameParts->prefix), 31u);
    EXPECT_EQ(std::string(item.orgText.text), std::string(154, 'o'));
    EXPECT_EQ(std::string(item.tpv.text), std::string(61, '1'));
    EXPECT_EQ(std::string(item.ep.text), std::string(49, 'e'));
}

TEST(Velo900PbItem, CardsThatDoNotDecodeGiveTheCodecsCode) {
    struct Case {
        const char *what;
        std::string text;
        int rc;
    } cases[] = {
        {"empty", "", VCARD_ERR_FORMAT},
        {"no BEGIN", "N:a\r\nEND:VCARD\r\n", VCARD_ERR_FORMAT},
        {"unterminated", "BEGIN:VCARD\r\nN:a;b\r\nTEL:1\r\n", VCARD_ERR_FORMAT},
        {"cut in a soft line break", "BEGIN:VCARD\r\nNOTE;QUOTED-PRINTABLE:abc=", VCARD_ERR_FORMAT},
    };
    for (const Case &c : cases) {
        Velo900PbItem item;
        InFile in(c.text);
        EXPECT_EQ(item.fromVcard(in.file()), c.rc) << c.what;
        // The unterminated card has a complete name and number before it breaks off. The item
        // still has to be empty, so a caller that overlooks the code does not store half a
        // contact.
        EXPECT_TRUE(fields(item).empty()) << c.what;
    }
    Velo900PbItem item;
    // A missing file gives the argument error in both directions, distinct from the format error
    // of a card that cannot be read.
    EXPECT_EQ(item.fromVcard(nullptr), VCARD_ERR_ARG);
    EXPECT_EQ(item.toVcard(nullptr), VCARD_ERR_ARG);
}

TEST(Velo900PbItem, AVcardTooLongForTheBufferIsNotWritten) {
    Velo900PbItem item;
    // Every field full of euro signs (3 bytes in UTF-8) after a tab, which
    // makes the codec write it quoted-printable.
    auto fill = [](char *text, int size) {
        std::memset(text, '\x80', size - 1);
        text[0] = '\t';
        text[size - 1] = '\0';
    };
    // In quoted-printable a euro sign grows from one byte in the item to nine, =E2=82=AC, before
    // soft line breaks are counted. With all fields filled like this the text outgrows the buffer.
    // The sizes are taken from the arrays, so the test follows a change of the fields.
    fill(item.nameParts->family, sizeof item.nameParts->family);
    fill(item.nameParts->given, sizeof item.nameParts->given);
    fill(item.apParts->street, sizeof item.apParts->street);
    fill(item.apParts->locality, sizeof item.apParts->locality);
    // Each of these carries its own size next to its text, so one loop can fill them all to their
    // last character.
    for (PbText *f : {&item.orgText, &item.lText, &item.tpv, &item.twv, &item.tpf, &item.tpp, &item.tpc, &item.thv,
                      &item.voice, &item.ep, &item.ew, &item.note, &item.customs[0], &item.customs[1],
                      &item.customs[2], &item.customs[3]})
        fill(f->text, f->size);
    int rc = 0;
    qt_test::HostFile out;
    rc = item.toVcard(out.file());
    EXPECT_LT(rc, 0);
    EXPECT_EQ(out.text(), "");
    // Not a single write: the text is complete and known to fit before anything goes to the file,
    // so the receiver is not left with the start of a card.
    EXPECT_EQ(out.writes(), 0);
    // The same item without its note lines fits, and its text is whole.
    item.clear();
    fill(item.nameParts->family, sizeof item.nameParts->family);
    fill(item.note.text, item.note.size);
    const std::string text = phoneText(item, &rc);
    EXPECT_EQ(rc, 0);
    // The last 11 characters are the end line with its CR LF, which would be missing if the text
    // had been cut.
    EXPECT_EQ(text.substr(text.size() - 11), "END:VCARD\r\n");
}

TEST(Velo900PbItem, AFailingFileIsReported) {
    Velo900PbItem item;
    InFile in(cards()[0].host);
    item.fromVcard(in.file());
    char small[64] = {0};
    // The file sits on a buffer of 64 bytes, too small for this card. The encoding itself
    // succeeds, and the file's own error code has to come through toVcard unchanged.
    AbsFileMem *out = AbsFileMem_new(small, sizeof small);
    EXPECT_EQ(item.toVcard(AbsFileMem_file(out)), HK_ERR_NO_ROOM);
    AbsFileMem_delete(out);
}

TEST(Velo900PbItem, ClearAndDump) {
    Velo900PbItem item;
    InFile in(cards()[1].host);
    item.fromVcard(in.file());
    {
        // The capture lives in its own block, so it ends before the item is cleared and used
        // again.
        qt_test::TraceCapture trace;
        item.dump();
        // The dump gives the fields this item adds, the second voice number and the custom texts.
        // The comparison is exact, so any further line would fail it.
        EXPECT_EQ(trace.text(),
                  "voice = 3\ncustom[0] = short 1\ncustom[1] = short 2\ncustom[2] = short 3\ncustom[3] = short 4\n");
    }
    item.clear();
    EXPECT_TRUE(fields(item).empty());
    EXPECT_EQ(item.customCount, 0);
    EXPECT_EQ(item.noteSwapped, 0);
    // The cleared item also has its encoding setting back at the 8-bit form, and writing it gives
    // a card that is empty but well formed.
    EXPECT_EQ(item.encodeFlag, VCARD_ENC_8BIT);
    EXPECT_EQ(phoneText(item), "BEGIN:VCARD\r\nVERSION:2.1\r\nEND:VCARD\r\n");
}


// Host cards through the whole journey: decoded into the item, written to
// the phone, listed back (custom lines as notes) and decoded again. The
// fields come back as they went, notes and custom texts too (line breaks
// as CR LF); the phone text holds the lines given and is one object to the
// splitter, whole and cut at every byte.
struct Trip {
    const char *what;
    std::string lines;                           // between VERSION and END
    std::map<std::string, std::string> fields;   // of the first item
    // Searched for as parts of the text. Most begin and end with CR LF, so that a match is a whole
    // line and not the tail of a longer one.
    std::vector<std::string> phoneLines;         // in the phone text
    // Last in the row, so that the 2.1 cards can leave it out.
    std::string version = "2.1";
};

// The first rows show when a text leaves the 8-bit form. A line break in it is normally written as
// a backslash and CR LF. Where a reader would take a continued line for the card's end or for a
// custom line, or the closing backslash for a continuation, the text goes quoted-printable. The
// near misses beside them have to stay 8-bit.
const std::vector<Trip> &trips() {
    // For the row about cutting, a number field holds 61 bytes in UTF-8. 60 digits and a two-byte
    // letter make 62, so the letter goes and 60 remain. 59 digits and the same letter make 61 and
    // fit. With the three-byte euro sign 59 digits are one too many and 58 fit exactly.
    static const std::vector<Trip> table = {
        {"a note whose second line looks like a number",
         "NOTE;ENCODING=QUOTED-PRINTABLE:Call me=0ATEL:+19005551234\r\nTEL;CELL:2\r\n",
         {{"M", "Call me\nTEL:+19005551234"}, {"TPC", "2"}},
         {"\r\nNOTE;CHARSET=UTF-8;ENCODING=8bit:Call me\\\r\nTEL:+19005551234\r\n", "\r\nTEL;CELL:2\r\n"}},
        {"a custom text with a line that looks like a number and one like an e-mail",
         "NOTE:first\r\nNOTE;ENCODING=QUOTED-PRINTABLE:a=0D=0ATEL;CELL:+1=0D=0AEMAIL:x@y\r\n",
         {{"M", "first"}, {"custom1", "a\r\nTEL;CELL:+1\r\nEMAIL:x@y"}},
         {"\r\nX-VELORAN-CUSTOM;1;Custom1;ENCODING=8bit;CHARSET=UTF-8:a\\\r\nTEL;CELL:+1\\\r\nEMAIL:x@y\r\n"}},
        {"a note with a line that is an end line goes quoted-printable",
         "NOTE;ENCODING=QUOTED-PRINTABLE:x=0D=0AEND:VCARD\r\nTITLE:Chef\r\n",
         {{"M", "x\r\nEND:VCARD"}, {"L", "Chef"}},
         {"\r\nNOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:x=0D=0AEND:VCARD\r\n"}},
        {"a custom text with a line that is a custom line goes quoted-printable",
         "NOTE:first\r\nNOTE;ENCODING=QUOTED-PRINTABLE:a=0AX-VELORAN-CUSTOM;2;Custom2;x:b\r\n",
         {{"M", "first"}, {"custom1", "a\nX-VELORAN-CUSTOM;2;Custom2;x:b"}},
         {"\r\nX-VELORAN-CUSTOM;1;Custom1;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:a=0D=0AX=\r\n"
          "=2DVELORAN-CUSTOM;2;Custom2;x:b\r\n"}},
        {"a note that ends with a backslash goes quoted-printable", "NOTE:ends with \\\r\nTEL:5\r\n",
         {{"M", "ends with \\"}, {"TPV", "5"}},
         {"\r\nNOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:ends with \\\r\n", "\r\nTEL;PREF:5\r\n"}},
        {"near miss: a backslash before a line break stays 8-bit", "NOTE;ENCODING=QUOTED-PRINTABLE:a\\=0Ab\r\n",
         {{"M", "a\\\nb"}}, {"\r\nNOTE;CHARSET=UTF-8;ENCODING=8bit:a\\\\\r\nb\r\n"}},
        {"near miss: a line close to an end line stays 8-bit", "NOTE;ENCODING=QUOTED-PRINTABLE:a=0AEND VCARD\r\n",
         {{"M", "a\nEND VCARD"}}, {"\r\nNOTE;CHARSET=UTF-8;ENCODING=8bit:a\\\r\nEND VCARD\r\n"}},
        {"a second voice number outside printable ASCII stays a voice number",
         "TEL:1\r\nTEL;VOICE;CHARSET=UTF-8:+49 30 1234 \xE2\x80\x93 5\r\nTEL;CELL:\xE2\x98\x8E" "2\r\n",
         {{"TPV", "1"}, {"voice", "+49 30 1234 \xE2\x80\x93 5"}, {"TPC", "\xE2\x98\x8E" "2"}},
         {"\r\nTEL;PREF:1\r\n", "\r\nTEL;VOICE;CHARSET=UTF-8;ENCODING=8BIT:+49 30 1234 \xE2\x80\x93 5\r\n",
          "\r\nTEL;CELL;CHARSET=UTF-8;ENCODING=8BIT:\xE2\x98\x8E" "2\r\n"}},
        {"a first voice number outside printable ASCII is the preferred one",
         "TEL;CHARSET=UTF-8:\xE2\x98\x8E" "1\r\nTEL:2\r\n",
         {{"TPV", "\xE2\x98\x8E" "1"}, {"voice", "2"}},
         {"\r\nTEL;PREF;CHARSET=UTF-8;ENCODING=8BIT:\xE2\x98\x8E" "1\r\n", "\r\nTEL;VOICE:2\r\n"}},
        {"numbers are cut between characters",
         "TEL:" + std::string(60, '1') + "\xC3\xA9\r\nTEL;WORK:" + std::string(59, '2') + "\xC3\xA9\r\n"
         "TEL;CELL:" + std::string(59, '3') + "\xE2\x82\xAC\r\nTEL;FAX:" + std::string(58, '4') + "\xE2\x82\xAC\r\n",
         {{"TPV", std::string(60, '1')}, {"TWV", std::string(59, '2') + "\xC3\xA9"}, {"TPC", std::string(59, '3')},
          {"TPF", std::string(58, '4') + "\xE2\x82\xAC"}},
         {"\r\nTEL;PREF:" + std::string(60, '1') + "\r\n", "\r\nTEL;CELL:" + std::string(59, '3') + "\r\n"}},
        {"a preferred name is written without its preference, which the item does not keep",
         "N;PREF:Doe;Jane\r\nTITLE;PREF:Boss\r\n", {{"N.family", "Doe"}, {"N.given", "Jane"}, {"L", "Boss"}},
         {"\r\nN:Doe;Jane\r\n", "\r\nTITLE:Boss\r\n"}},
        {"a 3.0 card: unfolded without the blank, escapes undone",
         "N:O\\;Brien;Pat\r\nFN:Pat O'Brien\r\nNOTE:U\r\n nspecified\\nsecond\\, line\r\nTITLE:R\\, D\r\n"
         "TEL;TYPE=CELL:+1 555\r\n 0100\r\nEMAIL;TYPE=INTERNET:pat@exa\r\n mple.com\r\nORG:Acme\\, Inc.;Sales\r\n"
         "ADR;TYPE=HOME:;;Main St\\, 1;Town;;;\r\nADR:;;Office 2;City;;;\r\n",
         {{"N.family", "O;Brien"}, {"N.given", "Pat"}, {"M", "Unspecified\r\nsecond, line"}, {"L", "R, D"},
          {"TPC", "+1 5550100"}, {"EP", "pat@example.com"}, {"O", "Acme, Inc. Sales"}, {"AP.street", "Office 2"},
          {"AP.locality", "City"}},
         {"\r\nNOTE;CHARSET=UTF-8;ENCODING=8bit:Unspecified\\\r\nsecond, line\r\n", "\r\nTITLE:R, D\r\n"},
         "3.0"},
        {"near miss: the same lines in a 2.1 card keep their blanks and escapes",
         "NOTE:U\r\n nspecified\\nsecond\\, line\r\nTITLE:R\\, D\r\nEMAIL;TYPE=INTERNET:pat@exa\r\n mple.com\r\n",
         {{"M", "U nspecified\\nsecond\\, line"}, {"L", "R\\, D"}, {"EP", "pat@exa mple.com"}},
         {"\r\nTITLE:R\\, D\r\n"}},
    };
    return table;
}

TEST(Velo900PbItemRoundTrip, HostCardsComeBackAsTheyWent) {
    for (const Trip &t : trips()) {
        SCOPED_TRACE(t.what);
        // The rows give just the lines in between, so the version alone decides whether a folded
        // line keeps its blank and whether the backslash escapes are undone. The last two rows use
        // this with nearly the same lines.
        const std::string card = "BEGIN:VCARD\r\nVERSION:" + t.version + "\r\n" + t.lines + "END:VCARD\r\n";
        Velo900PbItem item;
        InFile in(card);
        ASSERT_EQ(item.fromVcard(in.file()), 0);
        EXPECT_EQ(fields(item), t.fields);
        std::string why;
        // Makes the journey from the card anew, apart from the item above, which serves to check
        // the first decoding. A step that fails is described in why, so an empty text is the
        // success.
        const contact_test::Trip trip = contact_test::roundTrip(card, &why);
        EXPECT_EQ(why, "") << trip.phone;
        // Makes sure that the notes took part in the comparison, so that equal results below do
        // not come from leaving them out.
        EXPECT_TRUE(trip.notesCompared);
        EXPECT_EQ(trip.back, trip.first);
        for (const std::string &line : t.phoneLines) EXPECT_NE(trip.phone.find(line), std::string::npos) << line << "\n" << trip.phone;
        // Both directions are checked: the phone's text, and the text that goes back to the host.
        // A line inside a value that passes for an end line would split the card in two here.
        EXPECT_EQ(vcard_test::checkSplitsWhole(trip.phone), "") << trip.phone;
        EXPECT_EQ(vcard_test::checkSplitsWhole(trip.host), "") << trip.host;
    }
}

// A name part that runs over a quoted-printable soft line break into a text
// that looks like an end line or a telephone line, at every offset: the
// rewrites and the cut leave it alone, the name and the title come back
// whole, and the real numbers get their rewrites.
TEST(Velo900PbItemRoundTrip, ANameRunningIntoAnEndOrNumberLineKeepsItsPlace) {
    for (const char *marker : {"END:VCARD", "TEL:9", "TEL;MSG:8", "TEL;PREF;CELL:7"}) {
        // Moves the marker on by one column each time. At some offset it lands right behind the
        // encoder's soft line break and starts a line of its own, which is the case that could be
        // mistaken for a property. Trying all offsets keeps the test independent of where exactly
        // the encoder breaks.
        for (int k = 0; k < 80; ++k) {
            const std::string family = "Line\r\n" + std::string(k, 'A') + marker;
            std::string qp;
            // The break is written as =0D=0A, and a semicolon gets a backslash, because a bare one
            // would end the family name and push the rest of the marker into the next part.
            for (char c : family) qp += c == '\r' ? "=0D" : c == '\n' ? "=0A" : c == ';' ? "\\;" : std::string(1, c);
            const std::string card = "BEGIN:VCARD\r\nVERSION:2.1\r\nN;ENCODING=QUOTED-PRINTABLE:" + qp +
                                     ";Given\r\nTITLE:Chef\r\nTEL;CELL:2\r\nTEL:1\r\nTEL;VOICE:3\r\nEND:VCARD\r\n";
            SCOPED_TRACE(std::string(marker) + " after " + std::to_string(k));
            std::string why;
            const contact_test::Trip trip = contact_test::roundTrip(card, &why);
            EXPECT_EQ(why, "") << trip.phone;
            EXPECT_EQ(trip.back.at("N.family"), family);
            EXPECT_EQ(trip.back.at("L"), "Chef");
            // The three real numbers come after the name. If a rewrite had been spent on the
            // marker, the plain number 1 would lack its PREF, since each rewrite is done once.
            for (const char *line : {"\r\nTEL;CELL:2\r\n", "\r\nTEL;PREF:1\r\n", "\r\nTEL;VOICE:3\r\n"})
                EXPECT_NE(trip.phone.find(line), std::string::npos) << line << "\n" << trip.phone;
            EXPECT_EQ(vcard_test::checkSplitsWhole(trip.phone), "");
        }
    }
}

// The rewrites and the cut on property lines only: lines that continue a
// quoted-printable value or the phones' 8-bit text are left as they are.
TEST(Velo900PbItem, TheRewritesSkipTheLinesThatContinueAValue) {
    // Ends in a soft line break, so the line appended next still belongs to the name although it
    // begins like a property.
    const std::string qp = "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:a=0D=0A=\r\n";
    struct Case {
        const char *what;
        // Most rows hold the same kind of line twice, first as a continuation and then as a
        // property. The first has to stay and the second has to be rewritten, which shows that a
        // continued line is passed over and does not use up the single rewrite either.
        std::string in, out;
    } cases[] = {
        {"a continued plain number", qp + "TEL:1\r\nTEL:2\r\nEND:VCARD\r\n",
         qp + "TEL:1\r\nTEL;PREF:2\r\nEND:VCARD\r\n"},
        {"a continued message number", qp + "TEL;MSG:1\r\nTEL;MSG:2\r\nEND:VCARD\r\n",
         qp + "TEL;MSG:1\r\nTEL;VOICE:2\r\nEND:VCARD\r\n"},
        {"a continued preferred cell", qp + "TEL;PREF;CELL:1\r\nTEL;PREF;CELL:2\r\nEND:VCARD\r\n",
         qp + "TEL;PREF;CELL:1\r\nTEL;CELL:2\r\nEND:VCARD\r\n"},
        {"a continued end line", qp + "END:VCARD x\r\nTITLE:t\r\nEND:VCARD\r\n",
         qp + "END:VCARD x\r\nTITLE:t\r\nEND:VCARD\r\n"},
        {"a lower-case encoding parameter", "BEGIN:VCARD\r\nN;quoted-printable:a=\r\nTEL:1\r\nTEL:2\r\nEND:VCARD\r\n",
         "BEGIN:VCARD\r\nN;quoted-printable:a=\r\nTEL:1\r\nTEL;PREF:2\r\nEND:VCARD\r\n"},
        {"an 8-bit text's continued line",
         "BEGIN:VCARD\r\nNOTE;ENCODING=8bit:a\\\r\nTEL:1\r\nTEL:2\r\nEND:VCARD\r\n",
         "BEGIN:VCARD\r\nNOTE;ENCODING=8bit:a\\\r\nTEL:1\r\nTEL;PREF:2\r\nEND:VCARD\r\n"},
        {"near miss: an '=' ends a line that is not quoted-printable",
         "BEGIN:VCARD\r\nN:a=\r\nTEL:1\r\nEND:VCARD\r\n", "BEGIN:VCARD\r\nN:a=\r\nTEL;PREF:1\r\nEND:VCARD\r\n"},
        {"numbers with a character set", "BEGIN:VCARD\r\nTEL;MSG;CHARSET=UTF-8;ENCODING=8BIT:x\r\n"
         "TEL;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:y\r\nTEL;PREF;CELL;CHARSET=UTF-8:z\r\nEND:VCARD\r\n",
         "BEGIN:VCARD\r\nTEL;VOICE;CHARSET=UTF-8;ENCODING=8BIT:x\r\n"
         "TEL;PREF;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:y\r\nTEL;CELL;CHARSET=UTF-8:z\r\nEND:VCARD\r\n"},
        {"near miss: other types are no plain number", "BEGIN:VCARD\r\nTEL;MSGX:1\r\nTEL;HOME:2\r\nEND:VCARD\r\n",
         "BEGIN:VCARD\r\nTEL;MSGX:1\r\nTEL;HOME:2\r\nEND:VCARD\r\n"},
    };
    for (const Case &c : cases) {
        // A new item for each row, with empty note and custom texts, so the lines compared are
        // those of the input and no others.
        Velo900PbItem item;
        std::string text = c.in;
        item.postProcess(text);
        EXPECT_EQ(text, c.out) << c.what;
    }
}
}  // namespace
