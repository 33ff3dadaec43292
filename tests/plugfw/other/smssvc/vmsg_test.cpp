// The vMessage codec: tables of records to objects, objects (as phones and
// hosts write them) to records, round trips through the PDU codec, and
// malformed objects that must give the codec's negative code.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host_file.h"
#include "hubkit/hk_result.h"
#include "hubkit/mem_buf.h"
#include "hubkit/vmsg.h"
#include "sms.h"

namespace {

using qt_test::HostFile;

// Builds a text record from two C strings. Clearing the whole struct first leaves the date and the
// binary and header flags at zero, and supplies the terminator that strncpy omits when it fills
// its limit of size minus one. The length is counted from the stored copy, so it also fits a text
// that was cut. It is a byte count up to the first NUL, so binary data has to be put in by the
// caller afterwards.
SmsRecord record(const char *address, const char *text) {
    SmsRecord r;
    std::memset(&r, 0, sizeof r);
    std::strncpy(r.address, address, sizeof r.address - 1);
    std::strncpy(r.text, text, sizeof r.text - 1);
    r.textLength = static_cast<uint8_t>(std::strlen(r.text));
    return r;
}

// Encodes into an in-memory host file and returns whatever was written, even on failure. A test
// that expects an error or wants the count passes rc, which is set before the check below.
std::string encode(const SmsRecord &r, int type, int box = VMSG_BOX_AUTO, int status = VMSG_STATUS_AUTO,
                   int *rc = nullptr) {
    HostFile f;
    int n = Vmsg_enc(f.file(), &r, type, box, status);
    if (rc) *rc = n;
    if (n >= 0) {
        // A non-negative result must be the exact number of bytes written, so each test that goes
        // through this helper checks the count as well.
        EXPECT_EQ(n, static_cast<int>(f.text().size()));
    }
    return f.text();
}

// Returns the codec's result unchanged, so negative codes reach the test. The type pointer may be
// null when the caller has no use for the type.
int decode(const std::string &obj, SmsRecord *r, int *type) {
    HostFile f(obj);
    return Vmsg_dec(f.file(), r, type);
}

TEST(VmsgEnc, ReceivedMessageWithOriginatorAndDate) {
    SmsRecord r = record("+491701234567", "Hello\nsecond line");
    // The last field is the time zone in quarter hours: 4 times 15 minutes gives the +01:00 in the
    // expected Date line. The hour is written as it stands, without shifting it to UTC.
    r.scTime = GsmObsTime{2026, 12, 18, 10, 0, 5, 4};
    // The originator's card stands before the envelope, and the single LF in the text comes out as
    // CRLF like the other line ends of the object.
    EXPECT_EQ(encode(r, SMS_DELIVER, VMSG_BOX_AUTO, SMS_STAT_REC_READ),
              "BEGIN:VMSG\r\nVERSION:1.1\r\nX-IRMC-STATUS:READ\r\nX-IRMC-BOX:INBOX\r\n"
              "BEGIN:VCARD\r\nVERSION:2.1\r\nTEL:+491701234567\r\nEND:VCARD\r\n"
              "BEGIN:VENV\r\nBEGIN:VBODY\r\nDate:2026-12-18T10:00:05+01:00\r\n"
              "Hello\r\nsecond line\r\nEND:VBODY\r\nEND:VENV\r\nEND:VMSG\r\n");
}

TEST(VmsgEnc, MessageToSendCarriesTheRecipientInTheEnvelope) {
    SmsRecord r = record("0170123", "Hi");
    // The record has no time, yet the Date line is still written, only empty. The first body line
    // is therefore the codec's own, and a text that itself begins with "Date:" can't be taken for
    // it.
    EXPECT_EQ(encode(r, SMS_SUBMIT),
              "BEGIN:VMSG\r\nVERSION:1.1\r\nX-IRMC-STATUS:UNSENT\r\nX-IRMC-BOX:OUTBOX\r\n"
              "BEGIN:VENV\r\nBEGIN:VCARD\r\nVERSION:2.1\r\nTEL:0170123\r\nEND:VCARD\r\n"
              "BEGIN:VBODY\r\nDate:\r\nHi\r\nEND:VBODY\r\nEND:VENV\r\nEND:VMSG\r\n");
}

TEST(VmsgEnc, StatusAndBoxFromTheArguments) {
    // With an automatic box, a given status outranks the type: a SUBMIT with the status REC_READ
    // lands in the INBOX. SMS_STAT_ALL names no single state, so it gives the same result as the
    // automatic status. In the last row an explicit box wins over both, while the status line
    // still follows the status.
    struct Case {
        int type, box, status;
        const char *statusLine, *boxLine;
    } cases[] = {
        {SMS_DELIVER, VMSG_BOX_AUTO, VMSG_STATUS_AUTO, "X-IRMC-STATUS:UNREAD", "X-IRMC-BOX:INBOX"},
        {SMS_DELIVER, VMSG_BOX_AUTO, SMS_STAT_REC_UNREAD, "X-IRMC-STATUS:UNREAD", "X-IRMC-BOX:INBOX"},
        {SMS_STATUS_REPORT, VMSG_BOX_AUTO, VMSG_STATUS_AUTO, "X-IRMC-STATUS:UNREAD", "X-IRMC-BOX:INBOX"},
        {SMS_SUBMIT, VMSG_BOX_AUTO, SMS_STAT_STO_SENT, "X-IRMC-STATUS:SENT", "X-IRMC-BOX:SENTBOX"},
        {SMS_SUBMIT, VMSG_BOX_AUTO, SMS_STAT_STO_UNSENT, "X-IRMC-STATUS:UNSENT", "X-IRMC-BOX:OUTBOX"},
        {SMS_SUBMIT, VMSG_BOX_AUTO, SMS_STAT_ALL, "X-IRMC-STATUS:UNSENT", "X-IRMC-BOX:OUTBOX"},
        {SMS_SUBMIT, VMSG_BOX_AUTO, SMS_STAT_REC_READ, "X-IRMC-STATUS:READ", "X-IRMC-BOX:INBOX"},
        {SMS_DELIVER, VMSG_BOX_SENTBOX, SMS_STAT_REC_READ, "X-IRMC-STATUS:READ", "X-IRMC-BOX:SENTBOX"},
    };
    for (const Case &c : cases) {
        std::string obj = encode(record("1", "x"), c.type, c.box, c.status);
        // Searching with the line end included makes the whole value match, not just its
        // beginning.
        EXPECT_NE(obj.find(std::string(c.statusLine) + "\r\n"), std::string::npos) << obj;
        EXPECT_NE(obj.find(std::string(c.boxLine) + "\r\n"), std::string::npos) << obj;
    }
}

TEST(VmsgEnc, BadArgumentsWriteNothing) {
    SmsRecord r = record("1", "x");
    HostFile f;
    // Box and status of -1 are accepted values, as the memory buffer test shows, so here the type
    // alone causes the error.
    EXPECT_EQ(Vmsg_enc(f.file(), &r, 3, -1, -1), VMSG_ERR_ARG);
    EXPECT_EQ(Vmsg_enc(f.file(), &r, -1, -1, -1), VMSG_ERR_ARG);
    EXPECT_EQ(Vmsg_enc(f.file(), &r, 0, 3, -1), VMSG_ERR_ARG);
    EXPECT_EQ(Vmsg_enc(f.file(), &r, 0, -2, -1), VMSG_ERR_ARG);
    EXPECT_EQ(Vmsg_enc(f.file(), nullptr, 0, -1, -1), VMSG_ERR_ARG);
    EXPECT_EQ(Vmsg_enc(nullptr, &r, 0, -1, -1), VMSG_ERR_ARG);
    // All the calls share one file, so this holds only if the arguments are checked before the
    // first byte is written.
    EXPECT_EQ(f.text(), "");
}

TEST(VmsgEnc, AddressCannotBreakTheObjectAndRecordBoundsHold) {
    // A sender name with line ends (an alphanumeric originator) stays on its
    // line; a record without terminators is read only within its fields.
    SmsRecord r = record("Evil\r\nEND:VMSG", "t");
    std::string obj = encode(r, SMS_DELIVER);
    // CR and LF each become one space, hence the two spaces. The END:VMSG from the address stays
    // in the middle of the TEL line and can't close the object.
    EXPECT_NE(obj.find("TEL:Evil  END:VMSG\r\n"), std::string::npos);
    SmsRecord full;
    std::memset(&full, 'A', sizeof full);
    // The fill value is non-zero and would otherwise select the hexadecimal form. The length is
    // then set to the largest value a uint8_t can hold, so the encoder can't rely on it to stay
    // inside the text field.
    full.isBinary = 0;
    full.textLength = 255;
    int rc = 0;
    obj = encode(full, SMS_DELIVER, VMSG_BOX_AUTO, VMSG_STATUS_AUTO, &rc);
    EXPECT_GT(rc, 0);
    // With no terminator in the field, the encoder takes at most one character less than its size,
    // the same limit that record() keeps when it fills an address.
    EXPECT_NE(obj.find("TEL:" + std::string(SMS_ADDRESS_SIZE - 1, 'A') + "\r\n"), std::string::npos);
}

TEST(VmsgEnc, BinaryDataAsHexadecimal) {
    SmsRecord r = record("123", "");
    r.isBinary = 1;
    // The first byte is NUL, so a length found by strlen would be 0 and the data would vanish. The
    // 0x0A must appear as the two digits 0A, because a raw one would be a line end.
    const unsigned char data[] = {0x00, 0x0A, 0xFF, 0x41};
    std::memcpy(r.text, data, sizeof data);
    r.textLength = sizeof data;
    EXPECT_NE(encode(r, SMS_DELIVER).find("\r\n000AFF41\r\nEND:VBODY\r\n"), std::string::npos);
}

TEST(VmsgEnc, IntoAMemoryBuffer) {
    MemBuf *mb = MemBuf_new(16, 8);
    ASSERT_NE(mb, nullptr);
    SmsRecord r = record("+1", "in a buffer");
    int n = Vmsg_enc(MemBuf_file(mb), &r, SMS_SUBMIT, -1, -1);
    // The returned count must equal the buffer's length, which shows that the object arrived whole
    // through the file interface of the buffer.
    EXPECT_EQ(n, MemBuf_len(mb));
    // Building the string from the bare pointer reads up to a NUL, so this relies on the buffer
    // keeping its content terminated.
    EXPECT_NE(std::string(MemBuf_buf(mb)).find("\r\nin a buffer\r\n"), std::string::npos);
    MemBuf_file(mb)->release(MemBuf_file(mb));
}

TEST(VmsgEnc, FailingWriteIsReported) {
    // Only the write pointer gets set and the others stay null, so the encoder has to manage with
    // write alone.
    AbsFile f{};
    // A negative result from the file is handed on unchanged instead of being turned into a codec
    // error.
    f.write = [](AbsFile *, const void *, int) -> int { return HK_ERR_TIMEOUT; };
    SmsRecord r = record("1", "x");
    EXPECT_EQ(Vmsg_enc(&f, &r, SMS_DELIVER, -1, -1), HK_ERR_TIMEOUT);
    // A short count is treated as a failure and reported as HK_ERR_IO; the encoder doesn't take
    // half a write for success.
    f.write = [](AbsFile *, const void *, int n) { return n / 2; };
    EXPECT_EQ(Vmsg_enc(&f, &r, SMS_DELIVER, -1, -1), HK_ERR_IO);
}

// ---- decoding ---------------------------------------------------------------

TEST(VmsgDec, ObjectsAsPhonesAndHostsWriteThem) {
    // The box decides the type: INBOX gives DELIVER, OUTBOX and SENTBOX give SUBMIT. Without a
    // box, the status UNREAD means DELIVER, and with neither the result is SUBMIT. The address
    // comes from a card inside or before the envelope and is empty if there is none. Keywords
    // match in either case, and parameters such as the CELL in "TEL;CELL" are skipped. An
    // END:VBODY line followed by more body text is kept as text.
    struct Case {
        const char *name;
        std::string obj;
        int type;
        const char *address;
        const char *text;
    } cases[] = {
        {"host outbox, recipient in envelope",
         "BEGIN:VMSG\r\nVERSION:1.1\r\nX-IRMC-BOX:OUTBOX\r\nBEGIN:VENV\r\nBEGIN:VCARD\r\nVERSION:2.1\r\n"
         "N:Doe;John\r\nTEL;CELL:+4917099\r\nEND:VCARD\r\nBEGIN:VBODY\r\nHello there\r\nEND:VBODY\r\n"
         "END:VENV\r\nEND:VMSG\r\n",
         SMS_SUBMIT, "+4917099", "Hello there"},
        {"inbox with originator, lower case, LF only",
         "begin:vmsg\nversion:1.1\nx-irmc-status:read\nx-irmc-box:inbox\nbegin:vcard\nversion:2.1\n"
         "tel:0301234\nend:vcard\nbegin:venv\nbegin:vbody\ndate:2005-08-30T10:11:53+02:00\nline1\nline2\n"
         "end:vbody\nend:venv\nend:vmsg\n",
         SMS_DELIVER, "0301234", "line1\nline2"},
        {"no box, status UNREAD means received",
         "BEGIN:VMSG\r\nX-IRMC-STATUS:UNREAD\r\nBEGIN:VCARD\r\nTEL:555\r\nEND:VCARD\r\nBEGIN:VENV\r\n"
         "BEGIN:VBODY\r\nx\r\nEND:VBODY\r\nEND:VENV\r\nEND:VMSG",
         SMS_DELIVER, "555", "x"},
        {"no box, no status: a message to send; originator only",
         "BEGIN:VMSG\r\nBEGIN:VCARD\r\nTEL:777\r\nEND:VCARD\r\nBEGIN:VENV\r\nBEGIN:VBODY\r\n\r\nEND:VBODY\r\n"
         "END:VENV\r\nEND:VMSG\r\n",
         SMS_SUBMIT, "777", ""},
        {"nested envelope, body text END:VBODY stays text",
         "\r\nBEGIN:VMSG\r\nVERSION:1.1\r\nX-IRMC-BOX:SENTBOX\r\nBEGIN:VENV\r\nBEGIN:VCARD\r\nTEL:1\r\nEND:VCARD\r\n"
         "BEGIN:VENV\r\nBEGIN:VBODY\r\nDate:\r\na\r\nEND:VBODY\r\nb\r\nEND:VBODY\r\nEND:VENV\r\nEND:VENV\r\n"
         "END:VMSG\r\n\r\n",
         SMS_SUBMIT, "1", "a\nEND:VBODY\nb"},
        {"no card at all", "BEGIN:VMSG\r\nBEGIN:VENV\r\nBEGIN:VBODY\r\nnobody\r\nEND:VBODY\r\nEND:VENV\r\nEND:VMSG\r\n",
         SMS_SUBMIT, "", "nobody"},
    };
    for (const Case &c : cases) {
        SmsRecord r;
        // The non-zero fill makes sure that the checked fields, the flags among them, are really
        // set by the decoder and don't pass because the memory happened to be zero.
        std::memset(&r, 0x5A, sizeof r);
        int type = -7;
        ASSERT_EQ(decode(c.obj, &r, &type), 0) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_STREQ(r.address, c.address) << c.name;
        EXPECT_STREQ(r.text, c.text) << c.name;
        EXPECT_EQ(r.textLength, std::strlen(c.text)) << c.name;
        EXPECT_EQ(r.isBinary, 0) << c.name;
        EXPECT_EQ(r.hasUdh, 0) << c.name;
    }
}

TEST(VmsgDec, DateOfAReceivedMessage) {
    // Zones are expected in quarter hours: +02:00 is 120 / 15 = 8, -01:30 is -6, +0530 is 330 / 15
    // = 22 and Z is 0. The clock time itself isn't converted. A date in another form, with month
    // 13, or empty gives all zeros and no error.
    struct Case {
        const char *date;
        GsmObsTime t;
    } cases[] = {
        {"2005-08-30T10:11:53+02:00", {2005, 8, 30, 10, 11, 53, 8}},
        {"2005-08-30T10:11:53-01:30", {2005, 8, 30, 10, 11, 53, -6}},
        {"20260102T030405Z", {2026, 1, 2, 3, 4, 5, 0}},
        {"20260102T030405+0530", {2026, 1, 2, 3, 4, 5, 22}},
        {"30.08.2005 10:11:53", {0, 0, 0, 0, 0, 0, 0}},
        {"2005-13-30T10:11:53", {0, 0, 0, 0, 0, 0, 0}},
        {"", {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        std::string obj = std::string("BEGIN:VMSG\r\nX-IRMC-BOX:INBOX\r\nBEGIN:VENV\r\nBEGIN:VBODY\r\nDate:") + c.date +
                          "\r\ntext\r\nEND:VBODY\r\nEND:VENV\r\nEND:VMSG\r\n";
        // Left uninitialised on purpose of the check below: the zeros expected for an unreadable
        // date have to be written by the decoder.
        SmsRecord r;
        int type = -1;
        ASSERT_EQ(decode(obj, &r, &type), 0) << c.date;
        EXPECT_EQ(type, SMS_DELIVER);
        EXPECT_EQ(r.scTime.year, c.t.year) << c.date;
        EXPECT_EQ(r.scTime.month, c.t.month) << c.date;
        EXPECT_EQ(r.scTime.day, c.t.day) << c.date;
        EXPECT_EQ(r.scTime.hour, c.t.hour) << c.date;
        EXPECT_EQ(r.scTime.minute, c.t.minute) << c.date;
        EXPECT_EQ(r.scTime.second, c.t.second) << c.date;
        EXPECT_EQ(r.scTime.timeZone, c.t.timeZone) << c.date;
        // The Date line is removed from the body even when its value can't be read, so it never
        // shows up in the text.
        EXPECT_STREQ(r.text, "text") << c.date;
    }
}

TEST(VmsgDec, LongTextIsCutAtACharacterBoundary) {
    std::string text;
    for (int i = 0; i < 120; ++i) text += "\xC3\xA4";  // 240 bytes of a-umlaut
    std::string obj = "BEGIN:VMSG\r\nBEGIN:VENV\r\nBEGIN:VBODY\r\n" + text + "\r\nEND:VBODY\r\nEND:VENV\r\nEND:VMSG\r\n";
    SmsRecord r;
    ASSERT_EQ(decode(obj, &r, nullptr), 0);
    // The text is limited to 210 bytes, which is exactly 105 two-byte characters, so nothing is
    // split here. Text that is too long is cut and still decodes with 0.
    EXPECT_EQ(r.textLength, 210);
    EXPECT_EQ(std::string(r.text), text.substr(0, 210));
    // One leading byte shifts every character to an odd offset. The limit of 210 would now fall
    // between the two bytes of a character, so the decoder stops at 1 + 104 * 2 = 209.
    std::string odd = "x" + text;
    obj = "BEGIN:VMSG\r\nBEGIN:VENV\r\nBEGIN:VBODY\r\n" + odd + "\r\nEND:VBODY\r\nEND:VENV\r\nEND:VMSG\r\n";
    ASSERT_EQ(decode(obj, &r, nullptr), 0);
    EXPECT_EQ(r.textLength, 209);
    EXPECT_EQ(std::string(r.text), odd.substr(0, 209));
}

TEST(VmsgDec, MalformedObjectsGiveTheFormatError) {
    const std::string good = "BEGIN:VMSG\r\nBEGIN:VENV\r\nBEGIN:VBODY\r\nx\r\nEND:VBODY\r\nEND:VENV\r\nEND:VMSG\r\n";
    // An address that is too long is refused, unlike a long text, which is cut: a shortened number
    // would be a different recipient. In the "too large" row the body alone has VMSG_MAX_OBJECT
    // bytes, so the lines around it push the object over the limit. The NUL row gives its length
    // of 13 explicitly, since the string would otherwise end at the NUL.
    struct Case {
        const char *name;
        std::string obj;
    } cases[] = {
        {"empty", ""},
        {"blank lines only", "\r\n\r\n"},
        {"a vCard", "BEGIN:VCARD\r\nTEL:1\r\nEND:VCARD\r\n"},
        {"no end", "BEGIN:VMSG\r\nBEGIN:VENV\r\nBEGIN:VBODY\r\nx\r\nEND:VBODY\r\nEND:VENV\r\n"},
        {"no body", "BEGIN:VMSG\r\nBEGIN:VENV\r\nEND:VENV\r\nEND:VMSG\r\n"},
        {"body not closed", "BEGIN:VMSG\r\nBEGIN:VENV\r\nBEGIN:VBODY\r\nx\r\nEND:VENV\r\nEND:VMSG\r\n"},
        {"body outside an envelope", "BEGIN:VMSG\r\nBEGIN:VBODY\r\nx\r\nEND:VBODY\r\nEND:VMSG\r\n"},
        {"card not closed", "BEGIN:VMSG\r\nBEGIN:VCARD\r\nTEL:1\r\nBEGIN:VENV\r\nBEGIN:VBODY\r\nx\r\nEND:VBODY\r\n"
                            "END:VENV\r\nEND:VMSG\r\n"},
        {"wrong end order", "BEGIN:VMSG\r\nBEGIN:VENV\r\nBEGIN:VBODY\r\nx\r\nEND:VBODY\r\nEND:VMSG\r\nEND:VENV\r\n"},
        {"end of nothing", "BEGIN:VMSG\r\nEND:VCARD\r\nBEGIN:VENV\r\nBEGIN:VBODY\r\nx\r\nEND:VBODY\r\nEND:VENV\r\n"
                           "END:VMSG\r\n"},
        {"text after the end", good + "garbage\r\n"},
        {"begin without name", "BEGIN:VMSG\r\nBEGIN:\r\nBEGIN:VENV\r\nBEGIN:VBODY\r\nx\r\nEND:VBODY\r\nEND:VENV\r\n"
                               "END:VMSG\r\n"},
        {"address too long", "BEGIN:VMSG\r\nBEGIN:VENV\r\nBEGIN:VCARD\r\nTEL:" + std::string(42, '1') +
                                 "\r\nEND:VCARD\r\nBEGIN:VBODY\r\nx\r\nEND:VBODY\r\nEND:VENV\r\nEND:VMSG\r\n"},
        {"nested too deep", "BEGIN:VMSG\r\n" + std::string("BEGIN:VENV\r\n") + "BEGIN:A\r\nBEGIN:B\r\nBEGIN:C\r\n"
                            "BEGIN:D\r\nBEGIN:E\r\nBEGIN:F\r\nBEGIN:G\r\nBEGIN:VENV\r\nBEGIN:VBODY\r\nx\r\nEND:VBODY\r\n"},
        {"too large", "BEGIN:VMSG\r\nBEGIN:VENV\r\nBEGIN:VBODY\r\n" + std::string(VMSG_MAX_OBJECT, 'x') +
                          "\r\nEND:VBODY\r\nEND:VENV\r\nEND:VMSG\r\n"},
        {"NUL bytes", std::string("BEGIN:VMSG\0\r\n", 13)},
    };
    for (const Case &c : cases) {
        SmsRecord r;
        std::memset(&r, 0x5A, sizeof r);
        int type = -7;
        EXPECT_EQ(decode(c.obj, &r, &type), VMSG_ERR_FORMAT) << c.name;
        // The caller's type must stay untouched when decoding fails.
        EXPECT_EQ(type, -7) << c.name;
    }
    // Every cut of a good object is either a good object or the format error.
    std::string obj = "BEGIN:VMSG\r\nVERSION:1.1\r\nX-IRMC-BOX:OUTBOX\r\nBEGIN:VENV\r\nBEGIN:VCARD\r\nTEL:+49\r\n"
                      "END:VCARD\r\nBEGIN:VBODY\r\nDate:2005-08-30T10:11:53+02:00\r\nhi\r\nEND:VBODY\r\nEND:VENV\r\n"
                      "END:VMSG\r\n";
    // Starts with the empty string and stops one byte short of the full object.
    for (size_t n = 0; n < obj.size(); ++n) {
        SmsRecord r;
        int rc = decode(obj.substr(0, n), &r, nullptr);
        EXPECT_TRUE(rc == 0 || rc == VMSG_ERR_FORMAT) << n;
        // The last 12 bytes are a CRLF, END:VMSG and its CRLF. A cut that loses only the final
        // CRLF still holds a complete END:VMSG, which the decoder accepts, so either result is
        // allowed near the end. Anything shorter has lost part of an earlier line and must fail.
        if (n < obj.size() - 12) {
            EXPECT_EQ(rc, VMSG_ERR_FORMAT) << n;
        }
    }
}

TEST(VmsgDec, BadArgumentsAndReadFailures) {
    SmsRecord r;
    HostFile f("BEGIN:VMSG\r\n");
    EXPECT_EQ(Vmsg_dec(nullptr, &r, nullptr), VMSG_ERR_ARG);
    EXPECT_EQ(Vmsg_dec(f.file(), nullptr, nullptr), VMSG_ERR_ARG);
    AbsFile bad{};
    // As with writing, the reader's own negative code comes back unchanged.
    bad.read = [](AbsFile *, void *, int) -> int { return HK_ERR_TIMEOUT; };
    EXPECT_EQ(Vmsg_dec(&bad, &r, nullptr), HK_ERR_TIMEOUT);
    // A count above the requested maximum would lead the decoder past the end of its buffer if it
    // were believed. It is answered with the format error.
    bad.read = [](AbsFile *, void *, int max) { return max + 1; };  // a lying reader
    EXPECT_EQ(Vmsg_dec(&bad, &r, nullptr), VMSG_ERR_FORMAT);
}

// ---- round trips --------------------------------------------------------------

TEST(VmsgRoundTrip, RecordThroughTheObjectAndBack) {
    // The text read back has its own column because the decoder joins lines with a single LF, so
    // "two\r\nlines" returns as "two\nlines". The rows "END:VBODY" and "Date:tomorrow" are texts
    // that look like the object's own lines and must survive unchanged.
    struct Case {
        int type;
        const char *address;
        const char *text;
        const char *back;  // the text read back
    } cases[] = {
        {SMS_SUBMIT, "+491701234567", "Plain text", "Plain text"},
        {SMS_SUBMIT, "0170", "two\r\nlines", "two\nlines"},
        {SMS_SUBMIT, "0170", "", ""},
        {SMS_DELIVER, "+4930", "\xE2\x82\xAC 5, \xE4\xB8\xAD", "\xE2\x82\xAC 5, \xE4\xB8\xAD"},
        {SMS_DELIVER, "Quintel", "END:VBODY", "END:VBODY"},
        {SMS_DELIVER, "1", "Date:tomorrow", "Date:tomorrow"},
    };
    for (const Case &c : cases) {
        SmsRecord in = record(c.address, c.text);
        // Minus 20 quarter hours is -05:00, which takes the sign through both directions. Records
        // to send keep the zero date, so the time is compared for received ones only.
        if (c.type == SMS_DELIVER) in.scTime = GsmObsTime{2026, 12, 18, 23, 59, 58, -20};
        std::string obj = encode(in, c.type);
        SmsRecord out;
        int type = -1;
        ASSERT_EQ(decode(obj, &out, &type), 0) << obj;
        EXPECT_EQ(type, c.type);
        EXPECT_STREQ(out.address, c.address);
        EXPECT_STREQ(out.text, c.back);
        if (c.type == SMS_DELIVER) {
            EXPECT_EQ(out.scTime.year, 2026);
            EXPECT_EQ(out.scTime.second, 58);
            EXPECT_EQ(out.scTime.timeZone, -20);
        }
    }
}

TEST(VmsgRoundTrip, ThroughThePduCodec) {
    // A host's vMessage to send becomes a SUBMIT TPDU and decodes back to the
    // same destination and text.
    std::string obj = "BEGIN:VMSG\r\nVERSION:1.1\r\nX-IRMC-BOX:OUTBOX\r\nBEGIN:VENV\r\nBEGIN:VCARD\r\n"
                      "TEL:+4917012345\r\nEND:VCARD\r\nBEGIN:VBODY\r\nGr\xC3\xBC\xC3\x9F" "e\r\nEND:VBODY\r\n"
                      "END:VENV\r\nEND:VMSG\r\n";
    SmsRecord rec;
    int type = -1;
    ASSERT_EQ(decode(obj, &rec, &type), 0);
    unsigned char pdu[512];
    // The type found by the vMessage decoder is passed straight on, so the OUTBOX line is what
    // makes this a SUBMIT. The returned length then bounds the decoding below.
    int n = Sms_encode(type, &rec, pdu, sizeof pdu);
    ASSERT_GT(n, 0);
    // The low two bits of the first octet carry the message type.
    EXPECT_EQ(pdu[0] & 3, 1);  // SMS-SUBMIT
    SmsRecord back;
    int backType = -1;
    ASSERT_EQ(Sms_decode(&backType, &back, pdu, n), 0);
    EXPECT_EQ(backType, SMS_SUBMIT);
    EXPECT_STREQ(back.address, "+4917012345");
    // The literal is split before the "e" because a hexadecimal escape takes in every hex digit
    // that follows, and "e" is one.
    EXPECT_STREQ(back.text, "Gr\xC3\xBC\xC3\x9F" "e");
    // And the decoded record becomes a vMessage with the same content.
    std::string again = encode(back, backType);
    EXPECT_NE(again.find("TEL:+4917012345\r\n"), std::string::npos);
    EXPECT_NE(again.find("\r\nGr\xC3\xBC\xC3\x9F" "e\r\nEND:VBODY"), std::string::npos);
}

}  // namespace
