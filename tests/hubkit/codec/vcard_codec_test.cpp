// The vCard 2.1 codec: vCards in the forms that phones and hosts write
// (made for the test, with their quirks), malformed ones, the writer's
// exact text, decode-encode-decode stability, and the name parts.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hubkit/abs_file_mem.h"
#include "hubkit/hk_result.h"
#include "hubkit/mem_buf.h"
#include "hubkit/vcard.h"
#include "vcard_check.h"

namespace {

// A decoded record with strings of its own, so that whole lists can be compared. The code is not
// the property name but joins kind and type: TEL;CELL is TPC, TEL;HOME is THV, TEL;WORK;FAX is
// TWF, a work e-mail is EW. The flag is 1 when the property carried PREF.
struct Rec {
    std::string code;
    std::string value;
    int flag;
    bool operator==(const Rec &o) const { return code == o.code && value == o.value && flag == o.flag; }
};

// Lets GoogleTest print a record in its failure messages; it has to stay in the namespace of Rec
// to be found.
std::ostream &operator<<(std::ostream &os, const Rec &r) {
    return os << "{" << r.code << ", \"" << r.value << "\", " << r.flag << "}";
}

// A file over the bytes (read-only, seekable).
class InFile {
public:
    // The file reads straight from bytes_, the object's own copy, so the caller may pass a
    // temporary string. bytes_ is not changed afterwards, as that could move the bytes away from
    // under mem_.
    explicit InFile(const std::string &bytes) : bytes_(bytes), mem_(AbsFileMem_new(nullptr, 0)) {
        AbsFileMem_reset(mem_, bytes_.data(), static_cast<int>(bytes_.size()));
    }
    ~InFile() { AbsFileMem_delete(mem_); }
    AbsFile *file() { return AbsFileMem_file(mem_); }

private:
    std::string bytes_;
    AbsFileMem *mem_;
};

// Gives back the reader's own answer, which may be a negative code; the loop then does not run and
// *out is left empty. Clearing it first lets a caller use one vector for several cards.
int decode(const std::string &text, std::vector<Rec> *out) {
    InFile in(text);
    VcardProp props[VCARD_MAX_PROPS];
    const int n = Vcard_dec(in.file(), props, VCARD_MAX_PROPS);
    out->clear();
    for (int i = 0; i < n; ++i) out->push_back({props[i].name, props[i].value, props[i].flag});
    return n;
}

std::string encode(const std::vector<Rec> &recs, int flags) {
    std::vector<VcardProp> props(recs.size());
    for (size_t i = 0; i < recs.size(); ++i) {
        // Zeroing first and copying at most one byte less than the field keeps name and value
        // terminated; a longer text is cut without notice, so expected values have to fit the
        // record.
        std::memset(&props[i], 0, sizeof props[i]);
        std::strncpy(props[i].name, recs[i].code.c_str(), sizeof props[i].name - 1);
        std::strncpy(props[i].value, recs[i].value.c_str(), sizeof props[i].value - 1);
        props[i].flag = recs[i].flag;
    }
    MemBuf *mb = MemBuf_new(256, 0);
    const int n = Vcard_encx(MemBuf_file(mb), props.data(), static_cast<int>(props.size()), flags);
    std::string s = n > 0 ? std::string(MemBuf_buf(mb), static_cast<size_t>(MemBuf_len(mb))) : std::string();
    // The writer answers the number of bytes it wrote. A negative answer fails here as well,
    // because the text is then empty.
    EXPECT_EQ(n, static_cast<int>(s.size()));
    MemBuf_delete(mb);
    return s;
}

// A card and the records it must give, in the order of its lines. Two tests use the list: one
// compares the records, the other writes them, reads them again and wants the same. A new entry
// has to hold for both.
struct PhoneCard {
    const char *what;
    std::string text;
    std::vector<Rec> records;
};

const std::vector<PhoneCard> &phoneCards() {
    // Some rules the entries rest on: FN, VERSION, PHOTO and the LUID line give no record; TEL
    // without a type counts as voice (TPV); bytes that are not valid UTF-8 are read as a
    // single-byte character set even if CHARSET says UTF-8, so E9 becomes é; base64 that does not
    // decode stays as it was written. An empty value still gives a record.
    static const std::vector<PhoneCard> cards = {
        {"quoted-printable UTF-8 name and note with a soft line break",
         "BEGIN:VCARD\r\nVERSION:2.1\r\n"
         "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=B6rg\r\n"
         "TEL;CELL:+491701234567\r\nTEL;HOME:030123456\r\nTEL;WORK;FAX:0301111\r\n"
         "NOTE;ENCODING=QUOTED-PRINTABLE:Line one=0D=0Aline two goes on and =\r\non past the soft break\r\n"
         "END:VCARD\r\n",
         {{"N", "M\xC3\xBCller;J\xC3\xB6rg", 0},
          {"TPC", "+491701234567", 0},
          {"THV", "030123456", 0},
          {"TWF", "0301111", 0},
          {"M", "Line one\r\nline two goes on and on past the soft break", 0}}},
        {"ISO-8859-1 name, preferred cell, e-mail with PREF, LUID",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1:Gr\xFCn;Anna\r\nFN:Anna Gr\xFCn\r\n"
         "TEL;PREF;CELL:+4917099\r\nTEL;VOICE:0401234\r\nEMAIL;INTERNET;PREF:anna@example.com\r\n"
         "X-IRMC-LUID:000200000001\r\nEND:VCARD\r\n",
         {{"N", "Gr\xC3\xBCn;Anna", 0},
          {"TPC", "+4917099", 1},
          {"TPV", "0401234", 0},
          {"EP", "anna@example.com", 1}}},
        {"lower case, quoted-printable UTF-8 without CHARSET",
         "begin:vcard\r\nfn;quoted-printable:test =C3=A9 2\r\nn;quoted-printable:2;test =C3=A9=C3=A0\r\n"
         "tel;cell:+33 7 00\r\nversion:2.1\r\nend:vcard\r\n",
         {{"N", "2;test \xC3\xA9\xC3\xA0", 0}, {"TPC", "+33 7 00", 0}}},
        {"Windows-1252 euro sign",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=WINDOWS-1252:\x80uro;Kurt\r\nTEL:1\r\nEND:VCARD\r\n",
         {{"N", "\xE2\x82\xACuro;Kurt", 0}, {"TPV", "1", 0}}},
        {"folded lines keep the blank; LF line ends; a blank line",
         "BEGIN:VCARD\nVERSION:2.1\nNOTE:This is a long\n note that folds\n\nTEL;PAGER:0190\nEND:VCARD\n",
         {{"M", "This is a long note that folds", 0}, {"TPP", "0190", 0}}},
        {"group prefix, TYPE= lists, a home address and a work address",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nitem1.TEL;TYPE=CELL,VOICE:+331\r\n"
         "ADR;HOME:;;Main St 1;Town;;12345;DE\r\nADR;WORK;PREF:;;Office 2;City;;;\r\n"
         "EMAIL;INTERNET;WORK:w@example.com\r\nEND:VCARD\r\n",
         {{"TPC", "+331", 0},
          {"AH", ";;Main St 1;Town;;12345;DE", 0},
          {"AW", ";;Office 2;City;;;", 1},
          {"EW", "w@example.com", 0}}},
        {"raw 8-bit bytes without CHARSET that are no UTF-8; organisation and title; MSG; birthday",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN:M\xFCller;Hans\r\nORG:Acme;Sales\r\nTITLE:Chef\r\n"
         "TEL;MSG:0800\r\nBDAY:19700101\r\nEND:VCARD\r\n",
         {{"N", "M\xC3\xBCller;Hans", 0},
          {"O", "Acme;Sales", 0},
          {"L", "Chef", 0},
          {"TPM", "0800", 0},
          {"B", "19700101", 0}}},
        {"CHARSET=UTF-8 over bytes that are not UTF-8",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8:Jos\xE9\r\nEND:VCARD\r\n",
         {{"N", "Jos\xC3\xA9", 0}}},
        {"empty fields as phones write them",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN:;;;;\r\nTEL:\r\nEMAIL;INTERNET:\r\nEND:VCARD\r\n",
         {{"N", ";;;;", 0}, {"TPV", "", 0}, {"EP", "", 0}}},
        {"bare QUOTED-PRINTABLE parameter, a soft line break right before the end",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE;QUOTED-PRINTABLE:50=25 off=\r\nEND:VCARD\r\n",
         {{"M", "50% off", 0}}},
        {"quoted-printable escape cut at the end of the value",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE;ENCODING=QUOTED-PRINTABLE:abc=4\r\nTEL:2\r\nEND:VCARD\r\n",
         {{"M", "abc=4", 0}, {"TPV", "2", 0}}},
        {"8-bit values and a base64 note as a phone's backup writes them",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=8BIT:Doe;Jane\r\n"
         "TEL;PREF;HOME;VOICE;ENCODING=8BIT:+14155551212\r\n"
         "NOTE;ENCODING=BASE64:VGhpcyBpcyBqdXN0IGEgdGVzdC4KSXNzbyDDqSBzw7Mg\r\n dW0gdGVzdGUu\r\n\r\n"
         "NOTE;ENCODING=B:bm90IGJhc2U2NCE=\r\nNOTE;BASE64:*not base64*\r\nEND:VCARD\r\n",
         {{"N", "Doe;Jane", 0},
          {"THV", "+14155551212", 1},
          {"M", "This is just a test.\nIsso \xC3\xA9 s\xC3\xB3 um teste.", 0},
          {"M", "not base64!", 0},
          {"M", "*not base64*", 0}}},
        {"a base64 photo folded over lines and ended by a blank line",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Pic\r\nPHOTO;ENCODING=BASE64;TYPE=JPEG:\r\n /9j/4AAQSkZJRgABAQ\r\n"
         " EAYABgAAD\r\n\r\nTEL:3\r\nEND:VCARD\r\n",
         {{"N", "Pic", 0}, {"TPV", "3", 0}}},
    };
    return cards;
}

TEST(VcardDecode, PhoneFormsGiveTheirRecords) {
    for (const PhoneCard &c : phoneCards()) {
        std::vector<Rec> got;
        EXPECT_EQ(decode(c.text, &got), static_cast<int>(c.records.size())) << c.what;
        EXPECT_EQ(got, c.records) << c.what;
    }
}

TEST(VcardDecode, DecodeEncodeDecodeIsStable) {
    for (int flags : {0, static_cast<int>(VCARD_ENC_8BIT)}) {
        for (const PhoneCard &c : phoneCards()) {
            std::vector<Rec> first, second;
            decode(c.text, &first);
            std::vector<Rec> kept;
            // The writer leaves out records without a value, so these cannot come back. A name of
            // ";;;;" is not empty in this sense and has to survive.
            for (const Rec &r : first)
                if (!r.value.empty()) kept.push_back(r);
            const std::string text = encode(first, flags);
            EXPECT_EQ(decode(text, &second), static_cast<int>(kept.size())) << c.what << "\n" << text;
            EXPECT_EQ(second, kept) << c.what << "\n" << text;
            // Writing what was read back must give the same bytes, so the writer's form is a fixed
            // point and does not drift from one pass to the next.
            EXPECT_EQ(encode(second, flags), text) << c.what;
        }
    }
}

TEST(VcardDecode, MalformedInputGivesANegativeCodeOrRecords) {
    struct Case {
        const char *what;
        // A std::string rather than a C string, because one card contains a zero byte. That card
        // gives its length, 32, which ends it on the last CR, and its literal is split after \0 so
        // that the digit 2 is not taken into the octal escape.
        std::string text;
        int result;
    } cases[] = {
        {"empty", "", VCARD_ERR_FORMAT},
        {"no BEGIN", "VERSION:2.1\r\nTEL:1\r\nEND:VCARD\r\n", VCARD_ERR_FORMAT},
        {"unterminated", "BEGIN:VCARD\r\nVERSION:2.1\r\nTEL:1\r\n", VCARD_ERR_FORMAT},
        {"unterminated in a soft line break", "BEGIN:VCARD\r\nNOTE;QUOTED-PRINTABLE:abc=", VCARD_ERR_FORMAT},
        {"soft line break right before the end", "BEGIN:VCARD\r\nNOTE;QUOTED-PRINTABLE:abc=\r\nEND:VCARD", 1},
        {"lines without a colon are passed over", "BEGIN:VCARD\r\ngarbage\r\nTEL:1\r\nEND:VCARD\r\n", 1},
        {"a CR alone ends lines", "BEGIN:VCARD\rTEL:1\rEND:VCARD", 1},
        {"NUL bytes inside", std::string("BEGIN:VCARD\r\nTEL:1\0" "2\r\nEND:VCARD\r\n", 32), 1},
    };
    for (const Case &c : cases) {
        std::vector<Rec> got;
        EXPECT_EQ(decode(c.text, &got), c.result) << c.what;
        // The same bytes also go through the property-by-property reader, from a heap block of
        // exactly their length; this has to end and be well formed even for the cards that
        // Vcard_dec refuses.
        EXPECT_EQ(vcard_test::checkDecode(reinterpret_cast<const unsigned char *>(c.text.data()), c.text.size()),
                  "")
            << c.what;
    }
}

TEST(VcardDecode, ALineOf100KbIsCutAndTheRestIsRead) {
    const std::string text = "BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE:" + std::string(100 * 1024, 'x') +
                             "\r\nTEL:+4930\r\nEND:VCARD\r\n";
    std::vector<Rec> got;
    ASSERT_EQ(decode(text, &got), 2);
    // The value fills its field up to the terminator. The remainder of the long line is dropped
    // and not taken for new lines, so the telephone record comes right after it.
    EXPECT_EQ(got[0].value, std::string(VCARD_PROP_VALUE - 1, 'x'));
    EXPECT_EQ(got[1], (Rec{"TPV", "+4930", 0}));
    // Cut at a character boundary: two-byte characters over the room.
    std::string wide;
    for (int i = 0; i < 400; ++i) wide += "\xC3\xA9";
    ASSERT_EQ(decode("BEGIN:VCARD\r\nNOTE;CHARSET=UTF-8:" + wide + "\r\nEND:VCARD\r\n", &got), 1);
    // 800 bytes do not fit. 510 bytes are 255 whole characters; one byte more would leave the
    // first half of an é at the end.
    EXPECT_EQ(got[0].value.size(), 510u);
    EXPECT_EQ(vcard_test::checkDecode(reinterpret_cast<const unsigned char *>(text.data()), text.size()), "");
}

TEST(VcardDecode, MoreRecordsThanRoomKeepTheFirst) {
    std::string text = "BEGIN:VCARD\r\n";
    for (int i = 0; i < 70; ++i) text += "TEL:" + std::to_string(i) + "\r\n";
    text += "END:VCARD\r\n";
    InFile in(text);
    VcardProp props[3];
    // The answer is the number of records stored, not the 70 in the card.
    EXPECT_EQ(Vcard_dec(in.file(), props, 3), 3);
    EXPECT_STREQ(props[2].value, "2");
    // The card is read to its end although the room was full at the third record, so a further
    // call would start at the next card and not in the middle of this one.
    EXPECT_EQ(in.file()->position(in.file()), static_cast<long>(text.size()));
}

TEST(VcardGet, PropertyByPropertyThenZeroAndThePositionAfterIt) {
    const std::string card = "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C3=84;B\r\n"
                             "item2.Tel;Cell:+1\r\nX-IRMC-LUID:12\r\nEND:VCARD\r\n";
    // Two cards back to back, to show that reading stops exactly between them.
    InFile in(card + "BEGIN:VCARD\r\nTEL:2\r\nEND:VCARD\r\n");
    AbsFile *f = in.file();
    // Eight bytes cut X-IRMC-LUID to its first seven characters; a name that is too long is
    // shortened and not refused.
    char name[8], value[256];
    struct Want {
        int rc;
        const char *name, *value;
    } want[] = {{1, "N", "\xC3\x84;B"}, {1, "TEL", "+1"}, {1, "X-IRMC-", "12"}, {0, "", ""}};
    // Names come back in capitals without group or parameters, so item2.Tel;Cell is TEL, and
    // VERSION is passed over. Unlike Vcard_dec, this reader does report the X- property. The
    // closing 0 leaves both texts empty.
    for (const Want &w : want) {
        EXPECT_EQ(Vcard_get(f, name, sizeof name, value, sizeof value), w.rc);
        EXPECT_STREQ(name, w.name);
        EXPECT_STREQ(value, w.value);
    }
    EXPECT_EQ(f->position(f), static_cast<long>(card.size()));
    EXPECT_EQ(Vcard_get(f, name, sizeof name, value, 3), 1);  // the next card
    EXPECT_STREQ(value, "2");
    EXPECT_EQ(Vcard_get(f, name, sizeof name, value, sizeof value), 0);
    // 0 means that a card has ended, while the format error means that no further card begins. A
    // loop over several cards has to tell the two apart.
    EXPECT_EQ(Vcard_get(f, name, sizeof name, value, sizeof value), VCARD_ERR_FORMAT);
    EXPECT_EQ(Vcard_get(nullptr, name, sizeof name, value, sizeof value), VCARD_ERR_ARG);
    EXPECT_EQ(Vcard_get(f, name, 0, value, sizeof value), VCARD_ERR_ARG);
}

// ---- writing -----------------------------------------------------------------

std::string written(const VcardName *n, const char *tel, int telTypes, const char *mail) {
    MemBuf *mb = MemBuf_new(64, 0);
    // The writer sends its lines to the buffer's file as the calls come: begin, the properties,
    // then end. The text is copied out before the buffer is deleted, as MemBuf_buf points into it.
    Vcard *vc = Vcard_new(MemBuf_file(mb));
    EXPECT_EQ(Vcard_begin(vc), 0);
    EXPECT_EQ(Vcard_addName(vc, n), 0);
    EXPECT_EQ(Vcard_addTel(vc, telTypes, tel), 0);
    EXPECT_EQ(Vcard_addMail(vc, 0, mail), 0);
    EXPECT_GT(Vcard_end(vc), 0);
    Vcard_delete(vc);
    std::string s(MemBuf_buf(mb), static_cast<size_t>(MemBuf_len(mb)));
    MemBuf_delete(mb);
    return s;
}

TEST(VcardWrite, TheWritersText) {
    VcardName n;
    std::memset(&n, 0, sizeof n);
    // These calls write a property even when it is empty, where Vcard_encx leaves such a record
    // out.
    EXPECT_EQ(written(&n, "", 0, ""),
              "BEGIN:VCARD\r\nVERSION:2.1\r\nN:\r\nTEL:\r\nEMAIL;INTERNET:\r\nEND:VCARD\r\n");
    // A semicolon or backslash inside a name part gets a backslash, so the single bare semicolon
    // in the output is the one between family and given name. Empty parts at the end add no
    // separators.
    std::strcpy(n.family, "Smith;Jr\\");
    std::strcpy(n.given, "Bob");
    EXPECT_EQ(written(&n, "+4930", VCARD_TYPE_PREF | VCARD_TYPE_CELL, "b@x.org"),
              "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Smith\\;Jr\\\\;Bob\r\nTEL;PREF;CELL:+4930\r\n"
              "EMAIL;INTERNET:b@x.org\r\nEND:VCARD\r\n");
    std::memset(&n, 0, sizeof n);
    // One character outside ASCII moves the whole value to quoted-printable, and then the equals
    // sign has to be escaped too, as =3D, or it would read as the start of an escape.
    std::strcpy(n.family, "J\xC3\xB6rg=1");
    EXPECT_EQ(written(&n, "1", 0, ""),
              "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=B6rg=3D1\r\n"
              "TEL:1\r\nEMAIL;INTERNET:\r\nEND:VCARD\r\n");
}

TEST(VcardWrite, RecordLinesTheContactItemRelies) {
    const std::string text = encode({{"TPC", "1", 1}, {"TPM", "2", 0}, {"TPV", "3", 0}, {"THV", "4", 0},
                                     {"EH", "h@x", 0}, {"AW", ";;S;T;;;", 0}, {"XX", "dropped", 0},
                                     {"M", "", 0}},
                                    0);
    // TPV is written as a bare TEL, while THV spells out VOICE next to HOME. The unknown code XX
    // and the empty note leave no line behind.
    EXPECT_EQ(text,
              "BEGIN:VCARD\r\nVERSION:2.1\r\nTEL;PREF;CELL:1\r\nTEL;MSG:2\r\nTEL:3\r\nTEL;HOME;VOICE:4\r\n"
              "EMAIL;INTERNET;HOME:h@x\r\nADR;WORK:;;S;T;;;\r\nEND:VCARD\r\n");
    // With the flag the UTF-8 bytes travel as they are and only the parameters name the encoding;
    // the same note without the flag would be quoted-printable.
    EXPECT_EQ(encode({{"M", "Gr\xC3\xBC\xC3\x9F", 0}}, VCARD_ENC_8BIT),
              "BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE;CHARSET=UTF-8;ENCODING=8BIT:Gr\xC3\xBC\xC3\x9F\r\nEND:VCARD\r\n");
    // A line break never travels 8-bit.
    EXPECT_EQ(encode({{"M", "a\r\nb", 0}}, VCARD_ENC_8BIT),
              "BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:a=0D=0Ab\r\nEND:VCARD\r\n");
}

TEST(VcardWrite, QuotedPrintableLinesStayWithin76Characters) {
    std::string note;
    // 240 bytes, of which each ä becomes six characters, so the encoded note is at least 480
    // characters long and needs several soft line breaks.
    for (int i = 0; i < 60; ++i) note += "\xC3\xA4 x";
    const std::string text = encode({{"M", note, 0}}, 0);
    size_t from = 0, lines = 0;
    while (from < text.size()) {
        size_t end = text.find("\r\n", from);
        ASSERT_NE(end, std::string::npos);
        // The limit includes the equals sign that ends a broken line, but not its CR LF.
        EXPECT_LE(end - from, 76u) << text.substr(from, end - from);
        from = end + 2;
        ++lines;
    }
    EXPECT_GT(lines, 5u);
    std::vector<Rec> back;
    ASSERT_EQ(decode(text, &back), 1);
    EXPECT_EQ(back[0].value, note);
}

// The exported quoted-printable lines: the writer's own lines for a head
// of any length, measured first, written only when they fit whole.
TEST(VcardWrite, TheQuotedPrintableLinesOfOneProperty) {
    struct Case {
        const char *what;
        // Line length drives these cases. A head of 75 bytes leaves one column of 76, and the soft
        // break's equals sign needs it. A head of 74 has room for the E, but then the N begins a
        // line that looks like a property and becomes =4E. After a head of 73, =C3 would fill the
        // line and leave no column for the break, so the break comes first.
        std::string head, value, text;
    } cases[] = {
        {"short", "NOTE;ENCODING=QUOTED-PRINTABLE:", "a=b\xC3\xA4 ", "NOTE;ENCODING=QUOTED-PRINTABLE:a=3Db=C3=A4=20\r\n"},
        {"empty value", "X:", "", "X:\r\n"},
        // A long head breaks before the first character; the line after the
        // break would begin as a property, so its first character is escaped.
        {"head of 75 bytes", std::string(74, 'H') + ":", "END:VCARD",
         std::string(74, 'H') + ":=\r\n=45ND:VCARD\r\n"},
        {"a group name after the break", std::string(74, 'H') + ":", "item1.TEL:1",
         std::string(74, 'H') + ":=\r\n=69tem1.TEL:1\r\n"},
        {"head of 74 bytes keeps the first character", std::string(73, 'H') + ":", "END:VCARD",
         std::string(73, 'H') + ":E=\r\n=4ED:VCARD\r\n"},
        {"an escape is never split", std::string(72, 'H') + ":", "\xC3\xA4",
         std::string(72, 'H') + ":=\r\n=C3=A4\r\n"},
        {"a head inside a line stays", std::string(74, 'H') + ":", "x item1.TEL;CELL:1 ",
         std::string(74, 'H') + ":=\r\nx item1.TEL;CELL:1=20\r\n"},
    };
    for (const Case &c : cases) {
        // No output and no room: a pure measuring call, here with the length of the value given.
        const int n = Vcard_qpLines(c.head.c_str(), c.value.data(), static_cast<int>(c.value.size()), nullptr, 0);
        ASSERT_EQ(n, static_cast<int>(c.text.size())) << c.what;
        // One more than the measured length, for the terminator that the count leaves out.
        std::vector<char> out(static_cast<size_t>(n) + 1, '#');
        // A length of -1 takes the value up to its terminating zero; the answer has to match the
        // one for the explicit length.
        EXPECT_EQ(Vcard_qpLines(c.head.c_str(), c.value.c_str(), -1, out.data(), n + 1), n) << c.what;
        EXPECT_EQ(std::string(out.data()), c.text) << c.what;
        // One byte short: the same length, nothing written.
        std::vector<char> small(static_cast<size_t>(n), '#');
        EXPECT_EQ(Vcard_qpLines(c.head.c_str(), c.value.c_str(), -1, small.data(), n), n) << c.what;
        EXPECT_EQ(std::string(small.begin(), small.end()), std::string(static_cast<size_t>(n), '#')) << c.what;
    }
    // The writer's quoted-printable property is these lines.
    const std::string note = "Call me\r\nEND:VCARD " + std::string(70, 'x');
    // Must be spelled just as the writer does it, since its length decides where the lines break.
    const std::string head = "NOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:";
    std::vector<char> lines(1024);
    ASSERT_GT(Vcard_qpLines(head.c_str(), note.c_str(), -1, lines.data(), 1024), 0);
    EXPECT_EQ(encode({{"M", note, 0}}, 0), "BEGIN:VCARD\r\nVERSION:2.1\r\n" + std::string(lines.data()) + "END:VCARD\r\n");
    char buf[8];
    EXPECT_EQ(Vcard_qpLines(nullptr, "a", -1, buf, sizeof buf), VCARD_ERR_ARG);
    EXPECT_EQ(Vcard_qpLines("A:", nullptr, -1, buf, sizeof buf), VCARD_ERR_ARG);
    EXPECT_EQ(Vcard_qpLines("A:", "a", -1, nullptr, 4), VCARD_ERR_ARG);
    EXPECT_EQ(Vcard_qpLines("A:", "a", -1, buf, -1), VCARD_ERR_ARG);
}

TEST(VcardWrite, TextThatIsNoUtf8IsWrittenAsWindows1252) {
    // The byte 80 cannot start a UTF-8 character. It is read as the euro sign of Windows-1252 and
    // written as the three UTF-8 bytes of that sign, so the card itself holds valid UTF-8.
    EXPECT_EQ(encode({{"TPV", "0\x80", 0}}, 0),
              "BEGIN:VCARD\r\nVERSION:2.1\r\nTEL;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:0=E2=82=AC\r\nEND:VCARD\r\n");
}

TEST(VcardWrite, AFailingFileIsReported) {
    char small[20] = {0};
    AbsFileMem *m = AbsFileMem_new(small, sizeof small);
    VcardProp p;
    std::memset(&p, 0, sizeof p);
    std::strcpy(p.name, "TPV");
    std::strcpy(p.value, "1");
    // The first two lines alone take 26 bytes, so a room of 20 is used up in the second. The code
    // comes from the file and is handed on as it is.
    EXPECT_EQ(Vcard_encx(AbsFileMem_file(m), &p, 1, 0), HK_ERR_NO_ROOM);
    EXPECT_EQ(Vcard_encx(nullptr, &p, 1, 0), VCARD_ERR_ARG);
    EXPECT_EQ(Vcard_new(nullptr), nullptr);
    AbsFileMem_delete(m);
}

// ---- names -------------------------------------------------------------------

TEST(VcardName, PartsAndTheDisplayText) {
    // The value is ordered family, given, middle, prefix, suffix; the display text runs prefix,
    // given, middle, family, suffix with single blanks and skips empty parts. So a;b;c;d;e gives
    // "d b c a e", and parts after the fifth are ignored. Only "\;" and "\\" are undone; "\n"
    // stays two characters. A value without semicolons is all family name.
    struct Case {
        const char *value;
        const char *family, *given, *middle, *prefix, *suffix;
        const char *text;
    } cases[] = {
        {"Smith;John;Q;Dr.;Jr.", "Smith", "John", "Q", "Dr.", "Jr.", "Dr. John Q Smith Jr."},
        {"Smith;John", "Smith", "John", "", "", "", "John Smith"},
        {"John Smith", "John Smith", "", "", "", "", "John Smith"},
        {";;;;", "", "", "", "", "", ""},
        {"A\\;B;C\\\\", "A;B", "C\\", "", "", "", "C\\ A;B"},
        {"a;b;c;d;e;f;g", "a", "b", "c", "d", "e", "d b c a e"},
        {"x\\n", "x\\n", "", "", "", "", "x\\n"},
        {"", "", "", "", "", "", ""},
    };
    for (const Case &c : cases) {
        VcardName n;
        ASSERT_EQ(VcardName_dec(&n, c.value), 0);
        EXPECT_STREQ(n.family, c.family) << c.value;
        EXPECT_STREQ(n.given, c.given) << c.value;
        EXPECT_STREQ(n.middle, c.middle) << c.value;
        EXPECT_STREQ(n.prefix, c.prefix) << c.value;
        EXPECT_STREQ(n.suffix, c.suffix) << c.value;
        char text[128];
        EXPECT_EQ(VcardName_toStr(&n, text, sizeof text), static_cast<int>(std::strlen(c.text)));
        EXPECT_STREQ(text, c.text);
    }
}

TEST(VcardName, PartsAndTextAreCutAtCharacterBoundaries) {
    std::string longPrefix;
    for (int i = 0; i < 20; ++i) longPrefix += "\xC3\xA9";  // 40 bytes into 32
    VcardName n;
    ASSERT_EQ(VcardName_dec(&n, (";;;" + longPrefix).c_str()), 0);
    // 31 bytes are free beside the terminator, but the 16th é would need byte 32, so 15 characters
    // stay.
    EXPECT_EQ(std::strlen(n.prefix), 30u);
    char text[6];
    // Five bytes are free and two characters fit. The answer is the length written, not the length
    // the full text would need, so it does not show that the text was cut.
    EXPECT_EQ(VcardName_toStr(&n, text, sizeof text), 4);
    EXPECT_STREQ(text, "\xC3\xA9\xC3\xA9");
    EXPECT_EQ(VcardName_dec(nullptr, "x"), VCARD_ERR_ARG);
    EXPECT_EQ(VcardName_toStr(&n, text, 0), VCARD_ERR_ARG);
}


// The lines of a written card after its first, each without its CR LF, and
// whether it follows a soft line break.
struct Written {
    std::string text;
    bool continues;
};
std::vector<Written> linesOf(const std::string &card) {
    std::vector<Written> out;
    bool soft = false;
    for (size_t at = 0; at < card.size();) {
        const size_t end = card.find("\r\n", at);
        const std::string line = card.substr(at, end - at);
        out.push_back({line, soft});
        // A literal equals sign is written =3D in quoted-printable, so there an equals sign at the
        // end of a line can only be a soft break. Plain values given to this helper must not end
        // in one.
        soft = !line.empty() && line.back() == '=';
        // A last line without CR LF is still collected, and the loop then ends.
        at = end == std::string::npos ? card.size() : end + 2;
    }
    return out;
}

bool beginsAsProperty(const std::string &line) {
    size_t j = 0;
    // A property name, with or without a group, is a run of letters, digits, hyphens and points
    // that ends in a colon or semicolon. "TEL and" stops at a blank and ":TEL" has no name, so
    // neither counts.
    while (j < line.size() && (std::isalnum(static_cast<unsigned char>(line[j])) || line[j] == '-' || line[j] == '.'))
        ++j;
    return j > 0 && j < line.size() && (line[j] == ':' || line[j] == ';');
}

// Quoted-printable values with a text placed at every offset from the soft
// line breaks: a line that goes on after a soft line break never begins as a
// property or an object boundary would (its first character is escaped),
// the value reads back whole, and the card is one object to the splitter
// whole and cut at every byte. Texts that only look close are left as they
// are.
TEST(VcardEncode, AContinuedLineNeverBeginsAsAPropertyOrABoundary) {
    struct Case {
        const char *text;
        // Whether the first character has to appear escaped at some offset. The near misses must
        // go through unescaped at all of them.
        bool escaped;
    } cases[] = {
        {"END:VCARD", true},      {"BEGIN:VCARD", true},      {"TEL:+19005551234", true},
        {"item1.TEL;CELL:1", true}, {"X-IRMC-LUID:7", true},   {"end:vcard", true},
        {"END VCARD", false},     {":TEL", false},            {"TEL", false},
        {"\xC3\xA9TEL:1", false},
    };
    for (const Case &c : cases) {
        const std::string first = std::string(1, c.text[0]);
        char hex[4];
        // The escaped form of the first character, such as =45 for END:VCARD; three characters and
        // the terminator fill the array.
        std::snprintf(hex, sizeof hex, "=%02X", static_cast<unsigned char>(c.text[0]));
        int escapedStarts = 0;
        // Lines have at most 76 characters, so 80 offsets move the text across a whole line and
        // its break.
        for (int k = 0; k < 80; ++k) {
            // The line break in the value forces quoted-printable even with the 8-bit flag, so
            // soft breaks occur in both rounds.
            const std::string value = "\xC3\xA9\n" + std::string(k, 'A') + " " + c.text + " and more";
            for (int flags : {0, static_cast<int>(VCARD_ENC_8BIT)}) {
                // The title after the note shows that the broken note does not swallow the next
                // property.
                const std::string card = encode({{"M", value, 0}, {"L", "Chef", 0}}, flags);
                SCOPED_TRACE(std::string(c.text) + " after " + std::to_string(k) + "\n" + card);
                for (const Written &w : linesOf(card)) {
                    if (!w.continues) continue;
                    EXPECT_FALSE(beginsAsProperty(w.text)) << w.text;
                    // Counts the lines that start with the escape followed by the rest of the text
                    // as it is, for example =45ND:VCARD.
                    if (w.text.compare(0, 3, hex) == 0 && w.text.compare(3, std::strlen(c.text) - 1, c.text + 1) == 0)
                        ++escapedStarts;
                }
                std::vector<Rec> got;
                ASSERT_EQ(decode(card, &got), 2);
                EXPECT_EQ(got[0], (Rec{"M", value, 0}));
                EXPECT_EQ(got[1], (Rec{"L", "Chef", 0}));
                EXPECT_EQ(vcard_test::checkSplitsWhole(card), "");
            }
        }
        // Counted over all offsets and both flags, since the text meets the start of a line at a
        // few of them only.
        if (c.escaped) EXPECT_GT(escapedStarts, 0) << c.text;
        else EXPECT_EQ(escapedStarts, 0) << c.text;
    }
}

// The phones' own continuation of an 8-bit text: a backslash at the end of
// the line is a line break and the next line goes on with the text, whatever
// it begins with; an end line is never part of the text; other encodings
// know no such continuation.
TEST(VcardDecode, ThePhonesContinuedTextsStayInTheirValue) {
    const std::string head = "BEGIN:VCARD\r\nVERSION:2.1\r\n", end = "END:VCARD\r\n";
    struct Case {
        const char *what;
        // The lines between the version and the end line, which are added below. A last line
        // ending in a backslash therefore stands right before END:VCARD, the case where the
        // backslash must stay in the value.
        std::string lines;
        // A joined line adds CR LF in place of the backslash. For the custom line the number and
        // the mail address belong to its continued value, so neither gives a record and the title
        // alone is left.
        std::vector<Rec> records;
    } cases[] = {
        {"a note whose second line looks like a number",
         "NOTE;CHARSET=UTF-8;ENCODING=8bit:Call me\\\r\nTEL:+19005551234\r\nTEL:1\r\n",
         {{"M", "Call me\r\nTEL:+19005551234", 0}, {"TPV", "1", 0}}},
        {"a custom line of the phone is passed over whole",
         "X-VELORAN-CUSTOM;1;Custom1;ENCODING=8bit;CHARSET=UTF-8:a\\\r\nTEL;CELL:+1\\\r\nEMAIL:x@y\r\nTITLE:t\r\n",
         {{"L", "t", 0}}},
        {"three lines, an empty one between", "NOTE;ENCODING=8BIT:a\\\r\n\\\r\nc\r\n",
         {{"M", "a\r\n\r\nc", 0}}},
        {"a backslash before the end line stays and the card ends",
         "NOTE;CHARSET=UTF-8;ENCODING=8bit:ends \\\r\n",
         {{"M", "ends \\", 0}}},
        {"two backslashes: one stays, the other is the line break", "NOTE;ENCODING=8bit:a\\\\\r\nb\r\n",
         {{"M", "a\\\r\nb", 0}}},
        {"near miss: a plain text keeps its backslash", "NOTE:Call me\\\r\nTEL:+19005551234\r\n",
         {{"M", "Call me\\", 0}, {"TPV", "+19005551234", 0}}},
        {"near miss: quoted-printable knows only its soft line break",
         "NOTE;ENCODING=QUOTED-PRINTABLE:a\\\r\nTEL:2\r\n", {{"M", "a\\", 0}, {"TPV", "2", 0}}},
        {"near miss: base64", "NOTE;ENCODING=BASE64:YQ==\\\r\nTEL:3\r\n", {{"M", "a", 0}, {"TPV", "3", 0}}},
    };
    for (const Case &c : cases) {
        std::vector<Rec> got;
        const std::string card = head + c.lines + end;
        EXPECT_EQ(decode(card, &got), static_cast<int>(c.records.size())) << c.what;
        EXPECT_EQ(got, c.records) << c.what;
        EXPECT_EQ(vcard_test::checkDecode(reinterpret_cast<const unsigned char *>(card.data()), card.size()), "")
            << c.what;
    }
}

// A 3.0 card: folded lines lose the one blank that begins them (the name
// and parameters fold too), and the escapes of a text are undone; the
// structured values keep "\;" and "\\" for their parts. The same lines in a
// 2.1 card are read as before.
TEST(VcardDecode, Version30CardsAreUnfoldedAndUnescaped) {
    // The same lines are read under both versions, so differences between the two lists come from
    // VERSION alone. The tab before 0100 is the one blank that unfolding removes; the space behind
    // it stays and gives "+1 555 0100".
    const std::string lines =
        "N:O\\;Brien;Pat\\, Jr.\r\n"
        "NOTE:U\r\n nspecified\\nsecond\\, line\\; with \\\\ and \\x\r\n"
        "TEL;TYPE=\r\n CELL:+1 555\r\n"
        "\t 0100\r\n"
        "ORG:Acme\\, Inc.;Sales\\nEast\r\n"
        "ADR;TYPE=WORK:;;Main St\\, 1\\;b;Town;;;\r\n"
        "EMAIL;TYPE=INTERNET:jane@exa\r\n mple.com\r\n";
    struct Case {
        const char *version;
        // In the 3.0 list "\n" becomes CR LF and "\," a comma, while the unknown "\x" is left
        // alone. In the 2.1 list escapes stay, folds keep their blank, and there is no telephone
        // record because a fold inside the parameters is not joined.
        std::vector<Rec> records;
    } cases[] = {
        {"3.0",
         {{"N", "O\\;Brien;Pat, Jr.", 0},
          {"M", "Unspecified\r\nsecond, line; with \\ and \\x", 0},
          {"TPC", "+1 555 0100", 0},
          {"O", "Acme, Inc.;Sales\r\nEast", 0},
          {"AW", ";;Main St, 1\\;b;Town;;;", 0},
          {"EP", "jane@example.com", 0}}},
        {"2.1",
         {{"N", "O\\;Brien;Pat\\, Jr.", 0},
          {"M", "U nspecified\\nsecond\\, line\\; with \\\\ and \\x", 0},
          {"O", "Acme\\, Inc.;Sales\\nEast", 0},
          {"AW", ";;Main St\\, 1\\;b;Town;;;", 0},
          {"EP", "jane@exa mple.com", 0}}},
    };
    for (const Case &c : cases) {
        std::vector<Rec> got;
        decode("BEGIN:VCARD\r\nVERSION:" + std::string(c.version) + "\r\n" + lines + "END:VCARD\r\n", &got);
        EXPECT_EQ(got, c.records) << c.version;
    }
    // The parts of the 3.0 name and address.
    std::vector<Rec> got;
    decode("BEGIN:VCARD\r\nVERSION:3.0\r\n" + lines + "END:VCARD\r\n", &got);
    VcardName name;
    // Shows why "\;" was kept in the record: with a bare semicolon, "O;Brien" would fall into two
    // parts. The indexes 0 and 4 follow the order of the 3.0 list above.
    VcardName_dec(&name, got[0].value.c_str());
    EXPECT_STREQ(name.family, "O;Brien");
    EXPECT_STREQ(name.given, "Pat, Jr.");
    X520Addr addr;
    X520Addr_dec(&addr, got[4].value.c_str());
    EXPECT_STREQ(addr.street, "Main St, 1;b");
    EXPECT_STREQ(addr.locality, "Town");
}

// Every record's preference is written as it was read, and reads back.
TEST(VcardEncode, EveryRecordKeepsItsPreference) {
    // One record of each kind with the preference set, and a second name without it, which shows
    // that the flag belongs to a record and not to the card.
    const std::vector<Rec> recs = {{"N", "Doe;Jane", 1}, {"O", "Acme", 1},  {"L", "Boss", 1},
                                   {"B", "19700101", 1}, {"M", "note", 1},  {"TPC", "1", 1},
                                   {"EW", "w@x", 1},     {"AH", ";;s", 1},  {"N", "Doe;John", 0}};
    const std::string card = encode(recs, 0);
    // The place of PREF depends on the property: before the type for TEL and ADR, but after
    // INTERNET for EMAIL.
    EXPECT_EQ(card,
              "BEGIN:VCARD\r\nVERSION:2.1\r\nN;PREF:Doe;Jane\r\nORG;PREF:Acme\r\nTITLE;PREF:Boss\r\n"
              "BDAY;PREF:19700101\r\nNOTE;PREF:note\r\nTEL;PREF;CELL:1\r\nEMAIL;INTERNET;PREF;WORK:w@x\r\n"
              "ADR;PREF;HOME:;;s\r\nN:Doe;John\r\nEND:VCARD\r\n");
    std::vector<Rec> got;
    decode(card, &got);
    EXPECT_EQ(got, recs);
}

// An 8-bit text that ends with a backslash would read as continued; it is
// written quoted-printable and comes back as it went.
TEST(VcardEncode, AnEightBitTextEndingInABackslashIsWrittenQuotedPrintable) {
    struct Case {
        // The first two cases end in a backslash, the name with an escaped one, and change their
        // encoding. The third has its backslash inside the text, where it cannot be taken for a
        // continuation, and stays 8-bit.
        std::vector<Rec> recs;
        std::string card;
    } cases[] = {
        {{{"L", "Gr\xC3\xBC\xC3\x9F\\", 0}, {"TPV", "1", 0}},
         "BEGIN:VCARD\r\nVERSION:2.1\r\nTITLE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Gr=C3=BC=C3=9F\\\r\n"
         "TEL:1\r\nEND:VCARD\r\n"},
        {{{"N", "M\xC3\xBCller\\\\", 0}},
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller\\\\\r\nEND:VCARD\r\n"},
        {{{"L", "Gr\xC3\xBC\xC3\x9F\\ x", 0}},
         "BEGIN:VCARD\r\nVERSION:2.1\r\nTITLE;CHARSET=UTF-8;ENCODING=8BIT:Gr\xC3\xBC\xC3\x9F\\ x\r\nEND:VCARD\r\n"},
    };
    for (const Case &c : cases) {
        const std::string card = encode(c.recs, VCARD_ENC_8BIT);
        EXPECT_EQ(card, c.card);
        std::vector<Rec> got;
        decode(card, &got);
        EXPECT_EQ(got, c.recs);
    }
}

// Cards of hosts and phones, read, written (plain and 8-bit) and read again,
// come back record for record; each written card is one object to the
// splitter, whole and cut at every byte.
TEST(VcardRoundTrip, HostCardsComeBackAsTheyWent) {
    // Each card puts one hazard through the full cycle: an end line near a soft break, a continued
    // 8-bit note, folds and escapes of version 3.0, preferences, and values that end in a
    // backslash.
    const std::string cards[] = {
        "BEGIN:VCARD\r\nVERSION:2.1\r\nNOTE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C3=A9" + std::string(60, 'A') +
            " END:VCARD and more=0D=0ATEL:+1\r\nTITLE:Chef\r\nEND:VCARD\r\n",
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Doe;Jane\r\nNOTE;CHARSET=UTF-8;ENCODING=8bit:Call me\\\r\nTEL:+19005551234\r\n"
        "END:VCARD\r\n",
        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:O\\;Brien;Pat;;;\r\nNOTE:Un\r\n specified\\nsecond\\, line\\\\\r\n"
        "TEL;TYPE=CELL,VOICE:+1\r\nADR;TYPE=WORK:;;Main St\\, 1;Town;;;\r\nORG:Acme\\, Inc.;Sales\r\nEND:VCARD\r\n",
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN;PREF:Doe;Jane\r\nTITLE;PREF:Boss\r\nEMAIL;INTERNET;PREF;WORK:w@x\r\n"
        "TEL;PREF;HOME;VOICE:1\r\nEND:VCARD\r\n",
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=8BIT:M\xC3\xBCller\\\\;J\xC3\xB6rg\\\\\r\n"
        "TITLE;CHARSET=UTF-8;ENCODING=8BIT:Gr\xC3\xBC\xC3\x9F\\\r\nTEL;CELL:2\r\nEND:VCARD\r\n",
    };
    for (const std::string &card : cards) {
        const unsigned char *bytes = reinterpret_cast<const unsigned char *>(card.data());
        EXPECT_EQ(vcard_test::checkRoundTrips(bytes, card.size()), "") << card;
        std::vector<Rec> recs;
        // checkRoundTrips answers "sound" for a card that gives no records, so this makes sure
        // there was something to compare.
        ASSERT_GT(decode(card, &recs), 0) << card;
        // checkRoundTrips passes the written card to the splitter in one piece; here it is also
        // cut at each byte.
        for (int flags : {0, static_cast<int>(VCARD_ENC_8BIT)})
            EXPECT_EQ(vcard_test::checkSplitsWhole(encode(recs, flags)), "") << card;
    }
}
}  // namespace

TEST(VcardGet, KindsOfTheKnownPropertiesAndZeroForEveryOther) {
    InFile in("BEGIN:VCARD\r\nVERSION:2.1\r\nN:A;B\r\nFN:B A\r\nTEL;CELL:1\r\nEMAIL:a@b\r\nADR:;;s\r\n"
              "ORG:o\r\nTITLE:t\r\nNOTE:n\r\nBDAY:2000\r\nURL:u\r\nX-IRMC-LUID:0001\r\nNOTEX:x\r\n"
              "PHOTO:p\r\nitem1.note:g\r\nEND:VCARD\r\n");
    // One entry for each property of the card after VERSION, in order. NOTEX shows that whole
    // names are compared and not beginnings, and item1.note that the group and the case of letters
    // do not matter.
    const int want[] = {VCARD_KIND_N,     VCARD_KIND_FN,  VCARD_KIND_TEL,   VCARD_KIND_EMAIL,
                        VCARD_KIND_ADR,   VCARD_KIND_ORG, VCARD_KIND_TITLE, VCARD_KIND_NOTE,
                        VCARD_KIND_BDAY,  VCARD_KIND_URL, VCARD_KIND_OTHER, VCARD_KIND_OTHER,
                        VCARD_KIND_OTHER, VCARD_KIND_NOTE};
    char name[8], value[64];
    for (int w : want) {
        // Set to -1 each time, so that a kind left unwritten cannot pass as the one from the call
        // before.
        int kind = -1;
        ASSERT_EQ(Vcard_getk(in.file(), name, sizeof name, value, sizeof value, &kind), 1);
        EXPECT_EQ(kind, w) << name;
    }
    int kind = -1;
    EXPECT_EQ(Vcard_getk(in.file(), name, sizeof name, value, sizeof value, &kind), 0);
    // The end of the card also sets the kind, so a caller does not see the one of the last
    // property again.
    EXPECT_EQ(kind, VCARD_KIND_OTHER);
}
