// The vCard stream splitter: a phonebook read as one object and received in
// pieces, cut into its single vCards whatever the pieces, with the line
// ends, case and nesting that phones write, oversize and broken objects,
// and files that fail.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hubkit/abs_file_mem.h"
#include "hubkit/hk_result.h"
#include "hubkit/mem_buf.h"
#include "hubkit/vcard.h"
#include "vcard_check.h"

namespace {

using vcard_test::feedStream;

// A phonebook stream as phones send it: the owner's card first, CR LF,
// LF-only and CR-only line ends, lower case markers, a soft line break, an
// AGENT card inside a card, bytes between the cards, and a last card
// without a line end after it.
const std::string kOwner = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Owner\r\nTEL;CELL:+4917000\r\nEND:VCARD";
const std::string kQp =
    "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=B6rg\r\n"
    "NOTE;ENCODING=QUOTED-PRINTABLE:one=0D=0Atwo =\r\nthree\r\nX-IRMC-LUID:000200000001\r\nEND:VCARD";
const std::string kLower = "begin:vcard\nversion:2.1\nn:lower;case\ntel:1\nend:vcard";
const std::string kCrOnly = "BEGIN:VCARD\rN:Cr;Only\rTEL:2\rEND:VCARD";
const std::string kAgent =
    "BEGIN:VCARD\r\nN:Boss\r\nAGENT:\r\nBEGIN:VCARD\r\nN:Assistant\r\nEND:VCARD\r\nTEL:3\r\nEnd:VCard";
const std::string kLast = "BEGIN:VCARD\r\nN:Last\r\nEND:VCARD";

const std::string kStream = "\r\n" + kOwner + "\r\n" + kQp + "\r\n\r\n" + kLower + "\n" + kCrOnly + "\r" +
                            "garbage line\r\n" + kAgent + "   \r\n" + kLast;

const std::vector<std::string> kObjects = {kOwner + "\r\n", kQp + "\r\n",    kLower + "\r\n",
                                           kCrOnly + "\r\n", kAgent + "\r\n", kLast + "\r\n"};

TEST(VpiStrmDec, TheWholeStreamGivesEachObject) {
    int rc = 0;
    EXPECT_EQ(feedStream({kStream}, &rc), kObjects);
    EXPECT_EQ(rc, 0);
}

TEST(VpiStrmDec, TheObjectsDoNotDependOnWhereThePiecesAreCut) {
    for (size_t at = 0; at <= kStream.size(); ++at) {
        int rc = 0;
        ASSERT_EQ(feedStream({kStream.substr(0, at), kStream.substr(at)}, &rc), kObjects) << "cut at " << at;
        ASSERT_EQ(rc, 0);
    }
    std::vector<std::string> bytes;
    for (char c : kStream) bytes.emplace_back(1, c);
    int rc = 0;
    EXPECT_EQ(feedStream(bytes, &rc), kObjects);
}

TEST(VpiStrmDec, EachObjectReadsAsItsCard) {
    for (const std::string &o : kObjects) {
        AbsFileMem *in = AbsFileMem_new(nullptr, 0);
        AbsFileMem_reset(in, o.data(), static_cast<int>(o.size()));
        VcardProp props[VCARD_MAX_PROPS];
        EXPECT_GT(Vcard_dec(AbsFileMem_file(in), props, VCARD_MAX_PROPS), 0) << o;
        EXPECT_EQ(props[0].name, std::string("N")) << o;
        AbsFileMem_delete(in);
    }
}

// One call: the object, and the bytes after it left unread in the file.
TEST(VpiStrmDec, TheBytesAfterAnObjectStayInTheFile) {
    const std::string two = kOwner + "\r\n" + kLast + "\r\n";
    VpiStrmDec *dec = VpiStrmDec_new();
    AbsFileMem *in = AbsFileMem_new(nullptr, 0);
    AbsFileMem_reset(in, two.data(), static_cast<int>(two.size()));
    MemBuf *out = MemBuf_new(64, 0);
    ASSERT_EQ(VpiStrmDec_do(dec, AbsFileMem_file(in), MemBuf_file(out)), 1);
    EXPECT_EQ(std::string(MemBuf_buf(out)), kOwner + "\r\n");
    AbsFile *f = AbsFileMem_file(in);
    EXPECT_EQ(f->position(f), static_cast<long>(kOwner.size()));
    MemBuf_clear(out);
    ASSERT_EQ(VpiStrmDec_do(dec, f, MemBuf_file(out)), 1);
    EXPECT_EQ(std::string(MemBuf_buf(out)), kLast + "\r\n");
    MemBuf_clear(out);
    EXPECT_EQ(VpiStrmDec_do(dec, f, MemBuf_file(out)), 0);
    EXPECT_EQ(MemBuf_len(out), 0);
    MemBuf_delete(out);
    AbsFileMem_delete(in);
    VpiStrmDec_delete(dec);
}

// A file without a seek word is read one byte at a time, so that nothing
// after the object is taken from it.
struct NoSeekFile {
    AbsFile table;
    std::string bytes;
    size_t at = 0;

    static int read(AbsFile *f, void *buf, int max) {
        NoSeekFile *self = static_cast<NoSeekFile *>(f->obj);
        const size_t n = std::min(static_cast<size_t>(max), self->bytes.size() - self->at);
        std::memcpy(buf, self->bytes.data() + self->at, n);
        self->at += n;
        return static_cast<int>(n);
    }
    explicit NoSeekFile(const std::string &b) : bytes(b) {
        std::memset(&table, 0, sizeof table);
        table.obj = this;
        table.read = read;
    }
};

TEST(VpiStrmDec, AFileWithoutSeekIsNotReadPastTheObject) {
    NoSeekFile in(kOwner + "\r\n" + kLower + "\n");
    VpiStrmDec *dec = VpiStrmDec_new();
    MemBuf *out = MemBuf_new(64, 0);
    ASSERT_EQ(VpiStrmDec_do(dec, &in.table, MemBuf_file(out)), 1);
    EXPECT_EQ(in.at, kOwner.size());
    MemBuf_clear(out);
    ASSERT_EQ(VpiStrmDec_do(dec, &in.table, MemBuf_file(out)), 1);
    EXPECT_EQ(std::string(MemBuf_buf(out)), kLower + "\r\n");
    MemBuf_delete(out);
    VpiStrmDec_delete(dec);
}

TEST(VpiStrmDec, ResetDropsAPartObject) {
    VpiStrmDec *dec = VpiStrmDec_new();
    AbsFileMem *in = AbsFileMem_new(nullptr, 0);
    MemBuf *out = MemBuf_new(64, 0);
    const std::string part = "BEGIN:VCARD\r\nN:Cut\r\nTEL:9";
    AbsFileMem_reset(in, part.data(), static_cast<int>(part.size()));
    EXPECT_EQ(VpiStrmDec_do(dec, AbsFileMem_file(in), MemBuf_file(out)), 0);
    VpiStrmDec_reset(dec);
    const std::string rest = "9\r\nEND:VCARD\r\n" + kLast + "\r\n";
    AbsFileMem_reset(in, rest.data(), static_cast<int>(rest.size()));
    ASSERT_EQ(VpiStrmDec_do(dec, AbsFileMem_file(in), MemBuf_file(out)), 1);
    EXPECT_EQ(std::string(MemBuf_buf(out)), kLast + "\r\n");
    MemBuf_delete(out);
    AbsFileMem_delete(in);
    VpiStrmDec_delete(dec);
}

TEST(VpiStrmDec, MalformedStreams) {
    struct Case {
        const char *what;
        std::string stream;
        std::vector<std::string> objects;
    } cases[] = {
        {"nothing", "", {}},
        {"no object", "VERSION:2.1\r\nTEL:1\r\nEND:VCARD\r\n", {}},
        {"an object that never ends", "BEGIN:VCARD\r\nN:Open\r\nTEL:1\r\n", {}},
        {"a marker that is not at the line's start", "x BEGIN:VCARD\r\nN:A\r\nEND:VCARD\r\n", {}},
        {"END:VCARD not at the line's start", "BEGIN:VCARD\r\nNOTE: END:VCARD\r\nEND:VCARD\r\n",
         {"BEGIN:VCARD\r\nNOTE: END:VCARD\r\nEND:VCARD\r\n"}},
        {"markers of another object kind", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\nBEGIN:VCARD\r\nEND:VCARD",
         {"BEGIN:VCARD\r\nEND:VCARD\r\n"}},
        {"NUL bytes inside", std::string("BEGIN:VCARD\r\nN:a\0b\r\nEND:VCARD\r\n", 31),
         {std::string("BEGIN:VCARD\r\nN:a\0b\r\nEND:VCARD\r\n", 31)}},
        {"a second BEGIN inside is a nested card", "BEGIN:VCARD\r\nN:A\r\nBEGIN:VCARD\r\nN:B\r\nEND:VCARD\r\n", {}},
    };
    for (const Case &c : cases) {
        int rc = 0;
        EXPECT_EQ(feedStream({c.stream}, &rc), c.objects) << c.what;
        EXPECT_EQ(rc, 0) << c.what;
        EXPECT_EQ(vcard_test::checkStream(reinterpret_cast<const unsigned char *>(c.stream.data()), c.stream.size()),
                  "")
            << c.what;
    }
}

TEST(VpiStrmDec, AnOversizeObjectIsDroppedAndTheNextOneFound) {
    const std::string big = "BEGIN:VCARD\r\nPHOTO;ENCODING=BASE64:" + std::string(VPISTRM_MAX_OBJECT, 'A') +
                            "\r\nEND:VCARD\r\n";
    int rc = 0;
    EXPECT_EQ(feedStream({big + kLast + "\r\n"}, &rc), std::vector<std::string>());
    EXPECT_EQ(rc, VCARD_ERR_FORMAT);

    VpiStrmDec *dec = VpiStrmDec_new();
    const std::string stream = big + kLast + "\r\n";
    AbsFileMem *in = AbsFileMem_new(nullptr, 0);
    AbsFileMem_reset(in, stream.data(), static_cast<int>(stream.size()));
    MemBuf *out = MemBuf_new(64, 0);
    EXPECT_EQ(VpiStrmDec_do(dec, AbsFileMem_file(in), MemBuf_file(out)), VCARD_ERR_FORMAT);
    EXPECT_EQ(VpiStrmDec_do(dec, AbsFileMem_file(in), MemBuf_file(out)), 1);
    EXPECT_EQ(std::string(MemBuf_buf(out)), kLast + "\r\n");
    MemBuf_delete(out);
    AbsFileMem_delete(in);
    VpiStrmDec_delete(dec);
    // Line ends alone count too.
    EXPECT_EQ(feedStream({"BEGIN:VCARD" + std::string(VPISTRM_MAX_OBJECT, '\n') + "END:VCARD\r\n" + kLast}, &rc),
              std::vector<std::string>());
    EXPECT_EQ(rc, VCARD_ERR_FORMAT);
}

TEST(VpiStrmDec, FailuresOfTheFilesAndArguments) {
    VpiStrmDec *dec = VpiStrmDec_new();
    ASSERT_NE(dec, nullptr);
    AbsFileMem *in = AbsFileMem_new(nullptr, 0);
    const std::string two = kOwner + "\r\n" + kLast + "\r\n";
    AbsFileMem_reset(in, two.data(), static_cast<int>(two.size()));
    char small[16] = {0};
    AbsFileMem *record = AbsFileMem_new(small, sizeof small);
    // The record has no room for the object: the write's failure, and the
    // splitter goes on with the next object.
    EXPECT_EQ(VpiStrmDec_do(dec, AbsFileMem_file(in), AbsFileMem_file(record)), HK_ERR_NO_ROOM);
    MemBuf *out = MemBuf_new(64, 0);
    EXPECT_EQ(VpiStrmDec_do(dec, AbsFileMem_file(in), MemBuf_file(out)), 1);
    EXPECT_EQ(std::string(MemBuf_buf(out)), kLast + "\r\n");
    EXPECT_EQ(VpiStrmDec_do(nullptr, AbsFileMem_file(in), MemBuf_file(out)), VCARD_ERR_ARG);
    EXPECT_EQ(VpiStrmDec_do(dec, nullptr, MemBuf_file(out)), VCARD_ERR_ARG);
    EXPECT_EQ(VpiStrmDec_do(dec, AbsFileMem_file(in), nullptr), VCARD_ERR_ARG);
    VpiStrmDec_reset(nullptr);
    MemBuf_delete(out);
    AbsFileMem_delete(record);
    AbsFileMem_delete(in);
    VpiStrmDec_delete(dec);
}

}  // namespace
