// Phonebook AT terminal.
#include "te/pb_te_3.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "hubkit/at_cursor.h"
#include "hubkit/at_info.h"
#include "hubkit/at_lex.h"
#include "hubkit/cs_util.h"
#include "hubkit/dax_vos.h"
#include "hubkit/gsm_util.h"
#include "hubkit/ira_util.h"
#include "hubkit/net_util.h"
#include "hubkit/stdout.h"
#include "hubkit/str_util.h"
#include "smsalph.h"

namespace {

const char kSource[] = "te/pb_te_3";
const char kErrPrefix[] = "+CME";

enum {
    kAnswerSize = 128,   // "+CPBS?" and "+CPBR=?" answers
    // An entry line: index, number, type, a UCS2 name of 127 bytes of UTF-8
    // (up to 508 hexadecimal digits) and an e-mail of 255 bytes (up to 1020)
    // fit whole, so long entries are never cut on the way in.
    kLineSize = 2048,
    kHexBytes = 512,     // bytes of one hexadecimal text field
    kNumberCopy = 160,   // number as written: at most 159 characters
    kCmdSize = 2048      // command text: at most 2047 characters
};

int trace(int line, int rc) {
    Stdout_printf("Trace: %s, %d\n", kSource, line);
    return rc;
}

// The value of a digits-only token, capped at INT_MAX.
int numberValue(const char *s) {
    int v = 0;
    AtCursor_decimal(s, -1, INT_MAX, &v);
    return v;
}

// Token reads of an answer text: with the AT answer lexer's separators
// (digit runs are numbers), or as the BNF lexer reads a text field (no
// separators, digits form words).
int atToken(AtCursor *c, char *tok, int size) {
    AtCursor_setLexer(c, AT_LEX_SEPARATORS, AT_LEX_BLANKS, 1);
    return AtCursor_next(c, tok, size);
}

int textToken(AtCursor *c, char *tok, int size) {
    AtCursor_setLexer(c, nullptr, AT_LEX_BLANKS, 0);
    return AtCursor_next(c, tok, size);
}

// "(first-last)" or "first-last" of a test command's answer: true with
// range[0] first and range[1] last (a last value below the first makes the
// first the last).
bool indexRange(AtCursor *c, int range[2]) {
    AtCursor_setLexer(c, ",;(-)", AT_LEX_BLANKS, 1);
    char tok[kAnswerSize];
    int t = AtCursor_next(c, tok, sizeof tok);
    const bool paren = t == '(';
    if (paren) t = AtCursor_next(c, tok, sizeof tok);
    if (t != LEX_NUMBER) return false;
    int first = numberValue(tok);
    if (AtCursor_next(c, nullptr, 0) != '-') return false;
    if (AtCursor_next(c, tok, sizeof tok) != LEX_NUMBER) return false;
    const int last = numberValue(tok);
    if (paren && AtCursor_next(c, nullptr, 0) != ')') return false;
    if (last < first) first = last;
    range[0] = first;
    range[1] = last;
    return true;
}

bool isText(int token) { return token == LEX_QUOTED || token == LEX_WORD; }

// Length of the UTF-8 prefix of text[0..len) that ends on a character
// boundary (a cut multi-byte character is dropped).
int utf8Boundary(const char *text, int len) {
    int end = len;
    int back = 0;
    while (end > 0 && back < 4 && (static_cast<unsigned char>(text[end - 1]) & 0xC0) == 0x80) {
        --end;
        ++back;
    }
    if (end == 0) return len;  // no lead byte: not UTF-8, keep the bytes
    const unsigned char lead = static_cast<unsigned char>(text[end - 1]);
    int need = 1;
    if (lead >= 0xF0) need = 4;
    else if (lead >= 0xE0) need = 3;
    else if (lead >= 0xC0) need = 2;
    else return len;  // ASCII last: whole
    return (back + 1 >= need) ? len : end - 1;
}

// Copies at most size - 1 bytes, cutting UTF-8 only between characters.
void copyUtf8(const char *src, int len, char *out, int size) {
    int n = len < size - 1 ? len : size - 1;
    if (n < len) n = utf8Boundary(src, n);
    std::memcpy(out, src, static_cast<size_t>(n));
    out[n] = '\0';
}

// Length of a text held in a fixed field (never beyond the field).
int fieldLen(const char *field, int size) {
    const void *z = std::memchr(field, 0, static_cast<size_t>(size));
    return z ? static_cast<int>(static_cast<const char *>(z) - field) : size;
}

// A number of the international type of number (type-of-address bits
// 6-4 = 001, as 145) is dialled with a leading "+", which some phones leave
// out of the number text.
void internationalNumber(char *number, int size, int type) {
    if (type < 0 || (type & 0x70) != 0x10 || number[0] == '\0' || number[0] == '+') return;
    const int len = fieldLen(number, size);
    const int keep = len < size - 2 ? len : size - 2;
    std::memmove(number + 1, number, static_cast<size_t>(keep));
    number[0] = '+';
    number[keep + 1] = '\0';
}

// A text made only of digits and the marks of dates, times and numbers
// ("2012/05/21,14:03", "17:24:55", "0"): no e-mail address.
bool isStampOrNumber(const char *text) {
    if (!*text) return false;
    for (const char *p = text; *p; ++p)
        if (!(*p >= '0' && *p <= '9') && !std::strchr("/-:.,+ ", *p)) return false;
    return true;
}

bool isPrintableAscii(unsigned char c) { return c >= 0x20 && c <= 0x7E; }

// A UCS-2 unit that a name may hold among those whose bytes are both
// printable ASCII: kana and the CJK ideographs. The other units of that
// form are punctuation, symbols, enclosed and rare ideographs, hexagrams.
bool isNameUnit(unsigned u) {
    return (u >= 0x3041 && u <= 0x30FF) || (u >= 0x4E00 && u <= 0x9FFF);
}

// Some phones answer a name kept in 8-bit text with the hexadecimal text of
// those bytes although UCS2 is selected. The bytes (n of them) are read as
// such text when, without their trailing zero bytes, they are printable
// ASCII and either do not form whole UCS-2 units (hexDigits not a multiple
// of 4) or give a unit that no name holds. The length of the 8-bit text, or
// -1 when the bytes are UCS-2.
int eightBitLength(const unsigned char *bytes, int n, int hexDigits) {
    int len = n;
    while (len > 0 && bytes[len - 1] == 0) --len;
    if (len == 0) return -1;
    for (int i = 0; i < len; ++i)
        if (!isPrintableAscii(bytes[i])) return -1;
    if (hexDigits % 4 != 0) return len;
    for (int i = 0; i + 1 < n; i += 2) {
        const unsigned u = (unsigned(bytes[i]) << 8) | bytes[i + 1];
        if (u != 0 && !isNameUnit(u)) return len;
    }
    return -1;
}

// A text that plain ASCII text does not hold: control codes below 0x20 (or
// 0x7F) among 7-bit bytes. In the GSM set these are alphabet codes (Å is
// 0x0E, é 0x05, the escape 0x1B), so the text is read by the alphabet.
bool isGsmCoded(const char *text, int len) {
    bool control = false;
    for (int i = 0; i < len; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) return false;
        if (c < 0x20 || c == 0x7F) control = true;
    }
    return control;
}

// GSM alphabet codes to UTF-8.
void gsmToUtf8(const char *codes, int len, char *out, int size) {
    unsigned char units[2 * (kHexBytes + 1)];
    const int n = SmsAlph_toUcs2(reinterpret_cast<const unsigned char *>(codes), len, units,
                                 kHexBytes + 1);
    CsUtil_ucs2ToUtf8(units, n, out, size);
}

// UTF-8 to GSM alphabet codes (a character the alphabet lacks becomes "?",
// one for each character, also for one that takes a surrogate pair). The
// number of code bytes; codes may hold the byte 0 ("@").
int utf8ToGsm(const char *text, unsigned char *codes, int size) {
    unsigned char units[2 * 256];
    const int n = CsUtil_utf8ToUcs2(text, -1, units, 256);
    int m = 0;
    for (int i = 0; i < n; ++i, ++m) {
        const unsigned u = (unsigned(units[2 * i]) << 8) | units[2 * i + 1];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && units[2 * i + 2] >= 0xDC &&
            units[2 * i + 2] <= 0xDF) {
            units[2 * m] = 0x00;
            units[2 * m + 1] = '?';
            ++i;
            continue;
        }
        units[2 * m] = units[2 * i];
        units[2 * m + 1] = units[2 * i + 1];
    }
    return SmsAlph_fromUcs2(units, m, codes, size);
}

// Bytes as they travel inside the double quotes of a command: a quote, a
// backslash or a control character (CR ends the command line, Ctrl-Z and
// ESC end data phases, a 0 byte ends the text) would break out of the
// quoted string, so these are sent as the \hh escapes of quoted AT strings.
int quoteBytes(const unsigned char *bytes, int len, char *out, int size) {
    static const char hex[] = "0123456789ABCDEF";
    int o = 0;
    for (int i = 0; i < len; ++i) {
        const unsigned char c = bytes[i];
        const bool esc = c == '"' || c == '\\' || c < 0x20 || c == 0x7F;
        const int need = esc ? 3 : 1;
        if (o + need > size - 1) {
            out[0] = '\0';
            return HK_ERR_BAD_ARG;
        }
        if (esc) {
            out[o++] = '\\';
            out[o++] = hex[c >> 4];
            out[o++] = hex[c & 15];
        } else {
            out[o++] = static_cast<char>(c);
        }
    }
    out[o] = '\0';
    return o;
}

}  // namespace

// ---- codecs -------------------------------------------------------------

int PbTe3_decodeText(const char *text, int charset, int hexUtf8, char *out, int size) {
    if (!out || size < 1) return HK_ERR_BAD_ARG;
    out[0] = '\0';
    if (!text) return 0;
    const int len = static_cast<int>(std::strlen(text));
    if (charset == PB_CS_UCS2 || (charset == PB_CS_UTF8 && hexUtf8)) {
        unsigned char bytes[kHexBytes];
        const int n = IraUtil_iraToBuf(text, bytes, sizeof bytes);
        if (n < 0) return HK_ERR_MALFORMED;
        if (charset == PB_CS_UCS2) {
            const int eightBit = eightBitLength(bytes, n, len);
            if (eightBit >= 0) copyUtf8(reinterpret_cast<const char *>(bytes), eightBit, out, size);
            else CsUtil_ucs2ToUtf8(bytes, n / 2, out, size);
        } else {
            // The bytes end at a zero byte, as a terminated text does.
            const int textLen = fieldLen(reinterpret_cast<const char *>(bytes), n);
            copyUtf8(reinterpret_cast<const char *>(bytes), textLen, out, size);
        }
        return 0;
    }
    if (charset == PB_CS_UTF8) copyUtf8(text, len, out, size);
    else if (isGsmCoded(text, len)) gsmToUtf8(text, len, out, size);
    else StrUtil_strxfrm(out, text, size);
    return 0;
}

int PbTe3_encodeText(const char *text, int charset, int hexUtf8, char *out, int size) {
    if (!out || size < 1) return HK_ERR_BAD_ARG;
    out[0] = '\0';
    if (!text) return 0;
    if (charset == PB_CS_UCS2) {
        unsigned char units[2 * 256];
        const int n = CsUtil_utf8ToUcs2(text, -1, units, 256);
        const int r = IraUtil_bufToIra(units, 2 * n, out, size);
        if (r < 0) out[0] = '\0';
        return r;
    }
    const int len = static_cast<int>(std::strlen(text));
    if (charset == PB_CS_UTF8 && hexUtf8) {
        const int r = IraUtil_bufToIra(text, len, out, size);
        if (r < 0) out[0] = '\0';
        return r;
    }
    // In the GSM set a text that is not plain ASCII travels in the GSM
    // alphabet; plain ASCII travels as it is.
    if (charset == PB_CS_GSM && !StrUtil_isAllAscii(text)) {
        unsigned char codes[2 * 256 + 1];
        const int n = utf8ToGsm(text, codes, sizeof codes);
        return quoteBytes(codes, n, out, size);
    }
    return quoteBytes(reinterpret_cast<const unsigned char *>(text), len, out, size);
}

// ---- the terminal ---------------------------------------------------------

PbTe3::PbTe3(AtTe *atTe)
    : at(atTe),
      charset(0),
      firstIndex(0),
      lastIndex(0),
      batchEnd(0),
      usedCount(0),
      totalCount(0),
      listedCount(0),
      hexUtf8(0),
      batchSize(PB_BATCH_SIZE),
      asciiGsm(0),
      savedCharset(0),
      abortRequested(0) {}

PbTe3::~PbTe3() {}

void PbTe3_setAsciiGsm(PbTe3 *te, int on) {
    if (te) te->asciiGsm = on ? 1 : 0;
}

const char *PbTe3::charsetName(int code) const {
    // A phone that offers only "UTF8" refuses "UTF-8": return to the name
    // that init selected.
    if (code == PB_CS_UTF8 && hexUtf8) return "UTF8";
    return GsmUtil_csToStr(code);
}

int PbTe3::settle() {
    if (!batchPending_ && !answerPending_) return 0;
    if (batchPending_) resumeBatch_ = 1;
    batchPending_ = 0;
    answerPending_ = 0;
    char rest[kLineSize];
    const int r = AtTe_recvRsp(at, kErrPrefix, rest, sizeof rest, nullptr, nullptr);
    // Nothing more within the time-out: the phone has gone quiet and the
    // next command's answer is its own.
    if (r < 0 && r != HK_ERR_TIMEOUT && NetUtil_isFaultErr(r)) {
        resumeBatch_ = 0;
        return r;
    }
    return 0;
}

int PbTe3::init() {
    int r = settle();
    if (r < 0) return r;
    char sets[kAnswerSize + 1];
    sets[0] = '\0';
    r = AtInfo_getCharsets(at, sets, sizeof sets);
    if (r < 0) return NetUtil_isFaultErr(r) ? r : 0;
    const char *name = "GSM";
    int code = PB_CS_GSM;
    if (StrUtil_stristr(sets, "UTF-8")) {
        name = "UTF-8";
        code = PB_CS_UTF8;
    } else if (StrUtil_stristr(sets, "UTF8")) {
        name = "UTF8";
        code = PB_CS_UTF8;
        hexUtf8 = 1;
    } else if (StrUtil_stristr(sets, "UCS2")) {
        name = "UCS2";
        code = PB_CS_UCS2;
    }
    r = AtInfo_setCharset(at, name);
    if (r < 0) return NetUtil_isFaultErr(r) ? r : 0;
    charset = code;
    savedCharset = code;
    return 0;
}

int PbTe3::getStorage(int *storage, int *used, int *total) {
    if (used) *used = -1;
    if (total) *total = -1;
    if (!storage) return HK_ERR_BAD_ARG;
    int r = settle();
    if (r < 0) return r;
    char answer[kAnswerSize];
    answer[0] = '\0';
    r = AtTe_getAny(at, "+CPBS?", "+CPBS:", kErrPrefix, answer, sizeof answer, nullptr);
    if (r < 0) return r;
    AtCursor c;
    AtCursor_init(&c, answer, r);
    char tok[kAnswerSize];
    if (atToken(&c, tok, sizeof tok) != LEX_QUOTED) return HK_ERR_MALFORMED;
    *storage = memCode(tok);
    if (atToken(&c, nullptr, 0) != ',' || atToken(&c, tok, sizeof tok) != LEX_NUMBER) return 0;
    if (used) *used = numberValue(tok);
    if (atToken(&c, nullptr, 0) != ',' || atToken(&c, tok, sizeof tok) != LEX_NUMBER) return 0;
    if (total) *total = numberValue(tok);
    return 0;
}

int PbTe3::selectStorage(int storage) {
    int r = settle();
    if (r < 0) return r;
    char cmd[40];
    std::snprintf(cmd, sizeof cmd, "+CPBS=\"%s\"", memName(storage));
    return AtTe_setAny(at, cmd, kErrPrefix, nullptr);
}

int PbTe3::queryRange(int *last, int *first, int *numberLength, int *textLength,
                      int *emailLength) {
    if (last) *last = 0;
    if (first) *first = 0;
    if (numberLength) *numberLength = 0;
    if (textLength) *textLength = 0;
    if (emailLength) *emailLength = -1;
    int r = settle();
    if (r < 0) return r;
    char answer[kAnswerSize];
    answer[0] = '\0';
    r = AtTe_getAny(at, "+CPBR=?", "+CPBR:", kErrPrefix, answer, sizeof answer, nullptr);
    if (r < 0) return r;
    AtCursor c;
    AtCursor_init(&c, answer, r);
    int range[2] = {0, 0};
    if (!indexRange(&c, range)) return trace(177, HK_ERR_BAD_RANGE);
    if (first) *first = range[0];
    if (last) *last = range[1];
    int *lengths[3] = {numberLength, textLength, emailLength};
    char tok[kAnswerSize];
    for (int *out : lengths) {
        if (atToken(&c, nullptr, 0) != ',' || atToken(&c, tok, sizeof tok) != LEX_NUMBER) break;
        if (out) *out = numberValue(tok);
    }
    return 0;
}

int PbTe3::sendBatch(int from, int to) {
    char cmd[40];
    std::snprintf(cmd, sizeof cmd, "+CPBR=%d,%d", from, to);
    const int r = AtTe_sendCmd(at, cmd);
    if (r < 0) return r;
    batchPending_ = 1;
    return 0;
}

int PbTe3::list(int *index, PbEntry *entry, int first) {
    if (!entry) return HK_ERR_BAD_ARG;
    std::memset(entry, 0, sizeof *entry);
    if (first) {
        // A new listing drops what is left of an earlier one.
        listing_ = 0;
        resumeBatch_ = 0;
        int r = settle();
        resumeBatch_ = 0;
        if (r < 0) return r;
        if (abortRequested) {
            abortRequested = 0;
            return 0;
        }
        r = queryRange(&lastIndex, &firstIndex, nullptr, nullptr, nullptr);
        if (r < 0) return r;
        int storage = 0;
        r = getStorage(&storage, &usedCount, &totalCount);
        if (r < 0) return r;
        listedCount = 0;
        // Indexes beyond INT_MAX cannot be asked for.
        if (lastIndex > INT_MAX - batchSize) lastIndex = INT_MAX - batchSize;
        const long long n = static_cast<long long>(lastIndex) - firstIndex + 1;
        if (n <= 0 || usedCount == 0) return 0;
        batchEnd = firstIndex + static_cast<int>(n < batchSize ? n : batchSize);
        nextIndex_ = firstIndex;
        r = sendBatch(firstIndex, batchEnd - 1);
        if (r < 0) return r;
        listing_ = 1;
    }
    if (!listing_) return 0;
    const int r = nextStep(index, entry);
    if (r != 1) listing_ = 0;
    return r;
}

int PbTe3::nextStep(int *index, PbEntry *entry) {
    int r;
    if (resumeBatch_) {
        // Another command came between two steps: ask again for the rest
        // of the interrupted batch.
        resumeBatch_ = 0;
        if (nextIndex_ < batchEnd) {
            r = sendBatch(nextIndex_, batchEnd - 1);
            if (r < 0) return r;
        }
    }
    for (;;) {
        if (batchPending_) {
            int phoneIndex = 0;
            r = readLines(&phoneIndex, entry);
            if (r != 1) batchPending_ = 0;
            if (r < 0) return r;
            if (r == 1) {
                ++listedCount;
                if (index) *index = phoneIndex;
                if (phoneIndex >= nextIndex_ && phoneIndex < batchEnd) nextIndex_ = phoneIndex + 1;
                return 1;
            }
        }
        // The batch's final result has arrived.
        if (usedCount >= 0 && listedCount >= usedCount) return 0;
        const long long rest = static_cast<long long>(lastIndex) - batchEnd + 1;
        if (rest <= 0) return 0;
        if (abortRequested) {
            abortRequested = 0;
            return 0;
        }
        const int step = static_cast<int>(rest < batchSize ? rest : batchSize);
        const int from = batchEnd;
        batchEnd += step;
        nextIndex_ = from;
        r = sendBatch(from, batchEnd - 1);
        if (r < 0) return r;
    }
}

int PbTe3::readLines(int *index, PbEntry *entry) {
    char line[kLineSize];
    unreadEntry_ = 0;
    // Lines that are neither entries nor the final result (noise, repeated
    // unsolicited lines) do not hold the read open: it ends with the
    // time-out when no usable line came within the terminal's time-out.
    // The terminal's time-out itself stays: a command of an unsolicited
    // handler during the read gets all of it.
    const uint64_t deadline = AtTe_stepDeadline(at);
    for (;;) {
        line[0] = '\0';
        const int r = AtTe_recvFrmLineBy(at, kErrPrefix, line, sizeof line, nullptr, 0, deadline,
                                         nullptr);
        if (r < 0) {
            // The phone may still be sending this answer (or answer it
            // late, or only unsolicited lines came): its rest is read
            // before the next command, so that command does not take the
            // final result for its own.
            if (r == HK_ERR_TIMEOUT) answerPending_ = 1;
            return r;
        }
        if (r == AT_LINE_FINAL) return 0;
        if (StrUtil_strnicmp(line, "AT+", 3) != 0) {
            const int len = static_cast<int>(std::strlen(line));
            if (parseEntry(line, len, index, entry) == 0) return 1;
            if (StrUtil_strnicmp(line, "+CPBR:", 6) == 0) unreadEntry_ = 1;
        }
        if (DaxVos_now() > deadline) {
            answerPending_ = 1;
            return HK_ERR_TIMEOUT;
        }
    }
}

namespace {

// One "+CPBR:" entry line.
int parseEntryLine(int charset, int hexUtf8, const char *line, int length, int *index,
                   PbEntry *entry) {
    if (!entry) return HK_ERR_BAD_ARG;
    std::memset(entry, 0, sizeof *entry);
    if (!line || length < 6) return HK_ERR_MALFORMED;
    AtCursor c;
    AtCursor_init(&c, line + 6, length - 6);
    // Room for any token of the line whole.
    std::vector<char> buffer(static_cast<size_t>(length - 6) + 1);
    char *tok = buffer.data();
    const int size = static_cast<int>(buffer.size());
    if (atToken(&c, tok, size) != LEX_NUMBER) return HK_ERR_MALFORMED;
    const int at_index = numberValue(tok);
    if (atToken(&c, nullptr, 0) != ',') return HK_ERR_MALFORMED;

    // The number and its type. Phones leave either empty ("" or nothing
    // between the commas), and some put one more field before the number:
    // a text where the type stands, followed by the type, is the number of
    // that layout.
    char number[sizeof entry->number];
    number[0] = '\0';
    int t = atToken(&c, tok, size);
    if (isText(t)) {
        StrUtil_strxfrm(number, tok, sizeof number);
        if (atToken(&c, nullptr, 0) != ',') return HK_ERR_MALFORMED;
    } else if (t != ',') {
        return HK_ERR_MALFORMED;
    }
    int type = -1;
    t = atToken(&c, tok, size);
    if (isText(t)) {
        StrUtil_strxfrm(number, tok, sizeof number);
        if (atToken(&c, nullptr, 0) != ',') return HK_ERR_MALFORMED;
        t = atToken(&c, tok, size);
    }
    if (t == LEX_NUMBER) {
        type = numberValue(tok);
        if (atToken(&c, nullptr, 0) != ',') return HK_ERR_MALFORMED;
    } else if (t != ',') {
        return HK_ERR_MALFORMED;
    }

    if (!isText(textToken(&c, tok, size))) return HK_ERR_MALFORMED;
    char name[sizeof entry->name];
    if (PbTe3_decodeText(tok, charset, hexUtf8, name, sizeof name) < 0) return HK_ERR_MALFORMED;
    internationalNumber(number, sizeof number, type);
    std::memcpy(entry->number, number, sizeof number);
    std::memcpy(entry->name, name, sizeof name);
    // The field after the text is the e-mail address when it is a quoted
    // text; a flag or group number, or a date or time of a call register,
    // stands there on other phones and is no address. One that does not
    // decode is left out.
    if (atToken(&c, nullptr, 0) == ',' && textToken(&c, tok, size) == LEX_QUOTED) {
        if (PbTe3_decodeText(tok, charset, hexUtf8, entry->email, sizeof entry->email) < 0 ||
            isStampOrNumber(entry->email))
            entry->email[0] = '\0';
    }
    if (index) *index = at_index;
    return 0;
}

}  // namespace

int PbTe3::parseEntry(const char *line, int length, int *index, PbEntry *entry) {
    return parseEntryLine(charset, hexUtf8, line, length, index, entry);
}

int PbTe3_parseEntry(const char *line, int length, int charset, int hexUtf8, int *index,
                     PbEntry *entry) {
    return parseEntryLine(charset, hexUtf8, line, length, index, entry);
}

int PbTe3::read(int index, PbEntry *entry) {
    if (!entry) return HK_ERR_BAD_ARG;
    std::memset(entry, 0, sizeof *entry);
    int r = settle();
    if (r < 0) return r;
    char cmd[40];
    std::snprintf(cmd, sizeof cmd, "+CPBR=%d", index);
    r = AtTe_sendCmd(at, cmd);
    if (r < 0) return r;
    int phoneIndex = index;
    r = readLines(&phoneIndex, entry);
    if (r != 1) return r;
    char rest[kLineSize];
    r = AtTe_recvRsp(at, kErrPrefix, rest, sizeof rest, nullptr, nullptr);
    return r < 0 ? r : 1;
}

int PbTe3::write(int index, const PbEntry *entry) {
    if (!entry) return HK_ERR_BAD_ARG;
    int r = settle();
    if (r < 0) return r;
    char command[kCmdSize];
    const int nameLen = fieldLen(entry->name, sizeof entry->name);
    const int numberLen = fieldLen(entry->number, sizeof entry->number);
    if (nameLen == 0 && numberLen == 0) {
        std::snprintf(command, sizeof command, "+CPBW=%d", index);
    } else {
        char name[sizeof entry->name];
        char email[sizeof entry->email];
        char number[kNumberCopy];
        copyUtf8(entry->name, nameLen, name, sizeof name);
        copyUtf8(entry->email, fieldLen(entry->email, sizeof entry->email), email, sizeof email);
        std::memcpy(number, entry->number, static_cast<size_t>(numberLen));
        number[numberLen] = '\0';
        StrUtil_strlwr(number);
        if (asciiGsm && StrUtil_isAllAscii(name) && StrUtil_isAllAscii(email)) {
            savedCharset = charset;
            charset = PB_CS_GSM;
        }
        // Whole fields: a UCS2 name of 127 characters takes 508 digits, an
        // e-mail of 255 characters 1020; in the GSM alphabet a character
        // takes up to two escaped codes (six characters).
        char encName[6 * sizeof entry->name + 1];
        char encEmail[6 * sizeof entry->email + 1];
        char encNumber[3 * kNumberCopy + 1];
        if (PbTe3_encodeText(name, charset, hexUtf8, encName, sizeof encName) < 0 ||
            PbTe3_encodeText(email, charset, hexUtf8, encEmail, sizeof encEmail) < 0 ||
            PbTe3_encodeText(number, PB_CS_GSM, 0, encNumber, sizeof encNumber) < 0) {
            charset = savedCharset;
            return HK_ERR_BAD_ARG;
        }
        const int type = number[0] == '+' ? 145 : 129;
        int n;
        if (encEmail[0]) {
            n = index < 0 ? std::snprintf(command, sizeof command, "+CPBW=,\"%s\",%d,\"%s\",\"%s\"",
                                          encNumber, type, encName, encEmail)
                          : std::snprintf(command, sizeof command, "+CPBW=%d,\"%s\",%d,\"%s\",\"%s\"",
                                          index, encNumber, type, encName, encEmail);
        } else {
            n = index < 0 ? std::snprintf(command, sizeof command, "+CPBW=,\"%s\",%d,\"%s\"",
                                          encNumber, type, encName)
                          : std::snprintf(command, sizeof command, "+CPBW=%d,\"%s\",%d,\"%s\"",
                                          index, encNumber, type, encName);
        }
        if (n < 0 || n >= static_cast<int>(sizeof command)) {
            charset = savedCharset;
            return HK_ERR_BAD_ARG;
        }
    }
    if (!asciiGsm) return AtTe_setAny(at, command, kErrPrefix, nullptr);

    if (charset != savedCharset) {
        r = AtInfo_setCharset(at, charsetName(charset));
        if (r < 0) {
            charset = savedCharset;
            if (NetUtil_isFaultErr(r)) return r;
        }
    }
    const int result = AtTe_setAny(at, command, kErrPrefix, nullptr);
    if (savedCharset != charset) {
        r = AtInfo_setCharset(at, charsetName(savedCharset));
        if (r >= 0) {
            charset = savedCharset;
        } else {
            savedCharset = charset;
            if (NetUtil_isFaultErr(r)) return r;
        }
    }
    return result;
}

int PbTe3::insert(const PbEntry *entry) { return write(-1, entry); }

int PbTe3::remove(int index) {
    PbEntry scratch;
    const int r = read(index, &scratch);
    // An entry line that came but could not be read still shows the
    // location in use: it is deleted all the same.
    if (r < 0 || (r == 0 && !unreadEntry_)) return r;
    scratch.name[0] = '\0';
    scratch.number[0] = '\0';
    return write(index, &scratch);
}

int PbTe3::setOpt(int option, int, int) {
    if (option != PB_OPT_ABORT) return HK_ERR_NOT_SUPPORTED;
    abortRequested = 1;
    return 0;
}
