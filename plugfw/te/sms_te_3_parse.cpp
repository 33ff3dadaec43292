// SMS AT terminal: the pure parsers of its answers (the headers of
// +CMGL and +CMGR in PDU and in text mode, PDU lines, status names, time
// stamps) and the conversion of text-mode messages into TPDUs.
#include "te/sms_te_3.h"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "hubkit/at_info.h"
#include "hubkit/at_lex.h"
#include "hubkit/cs_util.h"
#include "hubkit/ira_util.h"
#include "hubkit/str_util.h"
#include "smsalph.h"
#include "te/sms_te_3_int.h"

namespace sms_te {

int decimal(const char *text) {
    if (!text || *text < '0' || *text > '9') return -1;
    int len = 0;
    while (len < 9 && text[len] >= '0' && text[len] <= '9') ++len;
    int v = 0;
    AtCursor_decimal(text, len, INT_MAX, &v);
    return v;
}

void atTokens(AtCursor *c, const char *text, int len) {
    AtCursor_init(c, text, len);
    AtCursor_setLexer(c, AT_LEX_SEPARATORS, AT_LEX_BLANKS, 1);
}

int ucs2HexToUtf8(const char *hex, int len, char *out, int size) {
    std::vector<char> text(hex, hex + len);
    text.push_back(0);
    std::vector<unsigned char> ucs2(static_cast<size_t>(len / 2 + 2));
    int n = IraUtil_iraToBuf(text.data(), ucs2.data(), static_cast<int>(ucs2.size()));
    if (n < 0) return HK_ERR_MALFORMED;
    int bytes = CsUtil_ucs2ToUtf8(ucs2.data(), n / 2, out, size);
    return bytes < 0 ? 0 : bytes;
}

bool isDialString(const char *text) {
    for (const char *p = text; *p; ++p)
        if (!(*p >= '0' && *p <= '9') && *p != '+' && *p != '*' && *p != '#') return false;
    return true;
}

bool safeArgument(const char *text) {
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p)
        if (*p == '"' || *p < 0x20 || *p == 0x7F) return false;
    return true;
}

std::string utf8ToUcs2Hex(const char *text, int len) {
    if (!text || len <= 0) return std::string();
    std::vector<unsigned char> ucs2(static_cast<size_t>(2 * len + 2));
    int units = CsUtil_utf8ToUcs2(text, len, ucs2.data(), len + 1);
    if (units <= 0) return std::string();
    std::string hex(static_cast<size_t>(4 * units + 1), '\0');
    if (IraUtil_bufToIra(ucs2.data(), 2 * units, &hex[0], static_cast<int>(hex.size())) < 0)
        return std::string();
    hex.resize(static_cast<size_t>(4 * units));
    return hex;
}

namespace {

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool isHexLine(const char *line, int len) {
    if (!line || len < 0) return false;
    while (len > 0 && (line[len - 1] == ' ' || line[len - 1] == '\t' || line[len - 1] == '\r' ||
                       line[len - 1] == '\n' || line[len - 1] == '"'))
        --len;
    if (len < 2 || len % 2) return false;
    for (int i = 0; i < len; ++i)
        if (!isHexDigit(line[i])) return false;
    return true;
}

bool foreignLine(const char *line, int len, const char *own) {
    if (!line || len < 0) return true;
    int i = 0;
    while (i < len && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == len) return true;  // nothing but blanks
    if (own && StrUtil_startsWithNoCase(line + i, len - i, own)) return false;
    if (std::strchr("+^*$%#!&@", line[i])) return true;
    if (len - i >= 2 && (line[i] == 'A' || line[i] == 'a') &&
        (line[i + 1] == 'T' || line[i + 1] == 't'))
        return true;  // a command's echo
    // Words before a colon, or words only (not hexadecimal digits alone).
    bool words = true, hexOnly = true;
    for (int j = i; j < len; ++j) {
        const char c = line[j];
        if (c == ':') return isLetter(line[i]);
        if (c == ',' || c == '"') return false;
        if (!isLetter(c) && c != ' ' && c != '\t' && c != '-' && c != '_') words = false;
        if (!isHexDigit(c)) hexOnly = false;
    }
    return words && !hexOnly;
}

}  // namespace sms_te

using sms_te::atTokens;
using sms_te::decimal;
using sms_te::isDialString;
using sms_te::ucs2HexToUtf8;

namespace {

enum {
    TEXT_FIELDS = 10,
    ONE_SEPTETS = 160,      // text of one message: septets, UCS-2 units
    ONE_UNITS = 70,
    PART_SEPTETS = 153,     // text of one part of a long message, after
    PART_UNITS = 67,        // its concatenation header
    MAX_PARTS = 255
};

// Comma-separated fields of the rest of an answer text, each a quoted
// text or a word, at most count: the number of fields filled (empty ones
// included).
int headerFields(AtCursor *c, AtField *fields, int count) {
    std::memset(fields, 0, sizeof(AtField) * static_cast<size_t>(count));
    AtCursor_setLexer(c, ",", AT_LEX_BLANKS, 0);
    int filled = 0;
    while (filled < count) {
        const int t = AtCursor_next(c, fields[filled].text, sizeof fields[filled].text);
        if (t < 0) break;
        if (t == ',') {
            fields[filled].text[0] = '\0';
            ++filled;  // an empty field
            continue;
        }
        fields[filled].kind = t;
        ++filled;
        if (AtCursor_next(c, nullptr, 0) < 0) break;  // the separating ","
    }
    return filled;
}

// The fields of an answer header split at the commas outside quotes, each
// without its blanks; quoted tells which were quoted.
void splitHeader(const char *line, int len, std::vector<std::string> &fields,
                 std::vector<bool> &quoted) {
    fields.assign(1, std::string());
    quoted.assign(1, false);
    bool inQuotes = false;
    for (int i = 0; i < len; ++i) {
        const char c = line[i];
        if (c == '"') {
            inQuotes = !inQuotes;
            quoted.back() = true;
        } else if (c == ',' && !inQuotes) {
            fields.emplace_back();
            quoted.push_back(false);
        } else if (inQuotes || (c != ' ' && c != '\t' && c != '\r' && c != '\n')) {
            fields.back() += c;
        }
    }
}

// A field of digits only: its value (at most 9 digits); else -1.
int numberField(const std::string &f, bool quoted) {
    if (quoted || f.empty() || f.size() > 9) return -1;
    for (char c : f)
        if (c < '0' || c > '9') return -1;
    return decimal(f.c_str());
}

// A status field: its code when it is one of 0 to 3, else 4 (not
// determined).
int statusField(const std::string &f, bool quoted) {
    int v = numberField(f, quoted);
    return v >= 0 && v <= 3 ? v : SMS_STAT_ALL;
}

// A run of 1 to max digits at text[*pos]: its value, or -1.
int digitRun(const char *text, int *pos, int max, int *digits) {
    int n = 0;
    while (text[*pos + n] >= '0' && text[*pos + n] <= '9')
        if (++n > max) return -1;
    if (digits) *digits = n;
    if (n == 0) return -1;
    int v = 0;
    AtCursor_decimal(text + *pos, n, INT_MAX, &v);
    *pos += n;
    return v;
}

// A text-mode time stamp "yy/MM/dd,hh:mm:ss" or "yyyy/M/d,h:m:s", each
// followed by an optional zone "+zz" or "-zz" in quarter hours. A
// two-digit-year stamp shorter than 17 characters is taken as cut. True
// with t filled; false (t untouched) for any other text.
bool parseStamp(const char *text, GsmObsTime *t) {
    if (!text) return false;
    int pos = 0, digits = 0;
    int v[6];
    for (int i = 0; i < 6; ++i) {
        if (i > 0) {
            const char c = text[pos];
            if (c == '\0' || (c >= '0' && c <= '9') || c == '+') return false;
            ++pos;
        }
        v[i] = digitRun(text, &pos, i == 0 ? 4 : 2, i == 0 ? &digits : nullptr);
        if (v[i] < 0 || (i == 0 && digits != 2 && digits != 4)) return false;
    }
    if (digits == 2 && std::strlen(text) < 17) return false;
    int zone = 0;
    if (text[pos] == '+' || text[pos] == '-') {
        int at = pos + 1;
        int z = digitRun(text, &at, 2, nullptr);
        if (z >= 0) zone = text[pos] == '-' ? -z : z;
    }
    t->year = digits == 2 ? 2000 + v[0] : v[0];
    t->month = v[1];
    t->day = v[2];
    t->hour = v[3];
    t->minute = v[4];
    t->second = v[5];
    t->timeZone = zone;
    return true;
}

const char *const kStatusNames[] = {"REC UNREAD", "REC READ", "STO UNSENT", "STO SENT", "ALL"};

}  // namespace

// ---- names and small parsers -------------------------------------------------

const char *SmsTe3::statusName(int code) {
    return (code >= 0 && code <= 4) ? kStatusNames[code] : kStatusNames[4];
}

int SmsTe3::statusCode(const char *name) {
    for (int i = 0; i < 4; ++i)
        if (name && StrUtil_stricmp(name, kStatusNames[i]) == 0) return i;
    return 4;
}

void SmsTe3::parseTextTime(const char *text, GsmObsTime *t) {
    if (!t) return;
    std::memset(t, 0, sizeof *t);
    parseStamp(text, t);
}

// ---- header parsers ----------------------------------------------------------

int SmsTe3::parseListHeader(const char *line, int len, int *index, int *status) {
    if (index) *index = -1;
    if (status) *status = SMS_STAT_ALL;
    if (!line || len < 0) return HK_ERR_MALFORMED;
    int skip = StrUtil_startsWithNoCase(line, len, "+CMGL:") ? 6 : 0;
    if (skip > len) return HK_ERR_MALFORMED;
    // <index>,<stat>,[<alpha>],<length>: the index is the first field
    // whatever the status holds; a status that is empty or outside 0 to 3
    // is not determined.
    std::vector<std::string> f;
    std::vector<bool> q;
    splitHeader(line + skip, len - skip, f, q);
    int idx = numberField(f[0], q[0]);
    if (idx < 0 || f.size() < 2) return HK_ERR_MALFORMED;
    if (index) *index = idx;
    if (status) *status = statusField(f[1], q[1]);
    return 0;
}

int SmsTe3::parseReadHeader(const char *line, int len, int *status) {
    if (!line || len < 0) return HK_ERR_MALFORMED;
    int skip = StrUtil_startsWithNoCase(line, len, "+CMGR:") ? 6 : 0;
    if (skip > len) return HK_ERR_MALFORMED;
    // <stat>,[<alpha>],<length>, read by the form the header has: with a
    // leading index (four fields or more) the status is the second field;
    // a length alone leaves the status not determined, as does an empty
    // status or one outside 0 to 3.
    std::vector<std::string> f;
    std::vector<bool> q;
    splitHeader(line + skip, len - skip, f, q);
    int st = SMS_STAT_ALL;
    if (f.size() == 1) {
        if (numberField(f[0], q[0]) < 0) return HK_ERR_MALFORMED;
    } else if (f.size() >= 4) {
        if (numberField(f[0], q[0]) < 0) return HK_ERR_MALFORMED;
        st = statusField(f[1], q[1]);
    } else {
        if (!f[0].empty() || q[0]) {
            if (numberField(f[0], q[0]) < 0) return HK_ERR_MALFORMED;
            st = statusField(f[0], q[0]);
        }
    }
    if (status) *status = st;
    return 0;
}

std::string SmsTe3::textArgument(const char *text) const {
    // In text mode the phone reads every string argument in the character
    // set in force: in the UCS2 set as hexadecimal UCS-2.
    const int len = text ? static_cast<int>(std::strlen(text)) : 0;
    if (textMode && charset == 1 && len > 0) return sms_te::utf8ToUcs2Hex(text, len);
    return std::string(text ? text : "");
}

void SmsTe3::takeAddress(const char *field, char *address) const {
    // In the UCS2 set the phone gives the address as hexadecimal UCS-2. A
    // field that decodes to a dialling number, or one that cannot be a
    // plain number (it holds letters), is taken decoded; one that does not
    // decode is kept as it came (phones that answer plainly).
    if (charset == 1 && *field) {
        char decoded[SMS_ADDRESS_SIZE * 3];
        int n = ucs2HexToUtf8(field, static_cast<int>(std::strlen(field)), decoded, sizeof decoded);
        if (n > 0 && (isDialString(decoded) || !isDialString(field))) {
            StrUtil_strxfrm(address, decoded, SMS_ADDRESS_SIZE - 1);
            return;
        }
    }
    StrUtil_strxfrm(address, field, SMS_ADDRESS_SIZE - 1);
}

int SmsTe3::parseTextHeader(const char *line, int len, int readForm, int *type, SmsRecord *rec,
                            int *status, int *index) {
    if (status) *status = SMS_STAT_ALL;
    if (type) *type = 3;
    if (rec) std::memset(rec, 0, sizeof *rec);
    if (!line || len < 0 || !rec) return SMS_TE_ERR_BAD_HEADER;
    const char *prefix = readForm ? "+CMGR:" : "+CMGL:";
    int skip = StrUtil_startsWithNoCase(line, len, prefix) ? 6 : 0;
    if (skip > len) return SMS_TE_ERR_BAD_HEADER;
    AtCursor c;
    atTokens(&c, line + skip, len - skip);
    if (!readForm) {
        char text[16];
        int tok = AtCursor_next(&c, text, sizeof text);
        if (tok != LEX_NUMBER && tok != LEX_WORD) return SMS_TE_ERR_BAD_HEADER;
        int idx = decimal(text);
        if (AtCursor_next(&c, nullptr, 0) != ',') return SMS_TE_ERR_BAD_HEADER;
        if (index) *index = idx;
    }
    AtField fields[TEXT_FIELDS];
    int count = headerFields(&c, fields, TEXT_FIELDS);
    if (count < 2) return SMS_TE_ERR_BAD_HEADER;

    int st = statusCode(fields[0].text);
    if (status) *status = st;
    if (count > 2 && fields[2].kind == LEX_WORD) {
        // A status report: <fo>,<mr>,[<ra>],[<tora>],<scts>,<dt>,<st>.
        if (type) *type = SMS_STATUS_REPORT;
        rec->replyPath = decimal(fields[1].text) < 0 ? 0 : decimal(fields[1].text);
        int mr = decimal(fields[2].text);
        rec->srrOrSri = mr < 0 ? 0 : (mr & 0xFF);
        if (count > 3) takeAddress(fields[3].text, rec->address);
        if (count > 5) parseTextTime(fields[5].text, &rec->scTime);
        if (count > 7) {
            int v = decimal(fields[7].text);
            rec->status = static_cast<uint8_t>(v < 0 ? 0 : v);
        }
        return 0;
    }
    takeAddress(fields[1].text, rec->address);
    int t = (st == SMS_STAT_REC_UNREAD || st == SMS_STAT_REC_READ) ? SMS_DELIVER : SMS_SUBMIT;
    if (type) *type = t;
    // The time stamp follows the alpha field, or stands in its place on
    // phones that leave the alpha field out.
    if (t == SMS_DELIVER && !(count > 3 && parseStamp(fields[3].text, &rec->scTime)) &&
        fields[2].kind == LEX_QUOTED)
        parseStamp(fields[2].text, &rec->scTime);
    return 0;
}

int SmsTe3::pduLineToTpdu(const char *line, int len, unsigned char *buf, int size) {
    if (!line || !buf || size < 1 || len < 0) return HK_ERR_MALFORMED;
    // Trailing blanks or a stray quote that some phones leave after the
    // digits.
    while (len > 0 && (line[len - 1] == ' ' || line[len - 1] == '\t' || line[len - 1] == '\r' ||
                       line[len - 1] == '\n' || line[len - 1] == '"'))
        --len;
    std::vector<char> hex(line, line + len);
    hex.push_back(0);
    int n = IraUtil_iraToBuf(hex.data(), buf, size);
    if (n < 1) return HK_ERR_MALFORMED;
    int scaLen = GsmUtil_getNoPduLen(buf, n, GSMUTIL_NO_SCA);
    if (scaLen < 1 || scaLen >= n) return HK_ERR_MALFORMED;
    std::memmove(buf, buf + scaLen, static_cast<size_t>(n - scaLen));
    return n - scaLen;
}

// ---- text-mode messages as TPDUs ---------------------------------------------

namespace {

// The UCS-2 units of a text-mode body (hexadecimal UCS-2 in the UCS2 set,
// else UTF-8): their number, or -92.
int bodyUnits(int charset, const char *text, int len, std::vector<unsigned char> &ucs) {
    if (charset == 1) {
        std::vector<char> hex(text, text + len);
        hex.push_back(0);
        ucs.assign(static_cast<size_t>(len / 2 + 2), 0);
        int n = IraUtil_iraToBuf(hex.data(), ucs.data(), static_cast<int>(ucs.size()));
        return n < 0 ? HK_ERR_MALFORMED : n / 2;
    }
    ucs.assign(static_cast<size_t>(2 * len + 2), 0);
    int units = CsUtil_utf8ToUcs2(text, len, ucs.data(), len + 1);
    return units < 0 ? 0 : units;
}

inline unsigned unitAt(const std::vector<unsigned char> &ucs, int i) {
    return static_cast<unsigned>(ucs[static_cast<size_t>(2 * i)]) << 8 |
           ucs[static_cast<size_t>(2 * i + 1)];
}

// UTF-8 bytes of the unit at i (a surrogate pair counts 2 a unit).
inline int utf8Cost(unsigned u) {
    if (u < 0x80) return 1;
    if (u < 0x800 || (u >= 0xD800 && u < 0xE000)) return 2;
    return 3;
}

// Whether one message holds the text whole: in the record's room, and in
// 160 septets of the GSM alphabet or 70 UCS-2 units.
bool fitsOne(const std::vector<unsigned char> &ucs, int units) {
    int bytes = 0;
    for (int i = 0; i < units; ++i) bytes += utf8Cost(unitAt(ucs, i));
    if (bytes > SMS_TEXT_SIZE - 1) return false;
    int septets = 0;
    if (SmsAlph_isGsm(ucs.data(), units, &septets)) return septets <= ONE_SEPTETS;
    return units <= ONE_UNITS;
}

}  // namespace

int SmsTe3_textToTpdus(int charset, int type, SmsRecord *rec, const char *text, int len, int ref,
                       std::vector<std::string> &parts) {
    parts.clear();
    if (!rec || !text || len < 0) return HK_ERR_BAD_ARG;
    std::vector<unsigned char> ucs;
    int units = bodyUnits(charset, text, len, ucs);
    if (units < 0) return SmsTe3::failed(383, units);
    unsigned char out[512];
    if (fitsOne(ucs, units)) {
        int n = SmsTe3_textToTpdu(charset, type, rec, text, len, out, sizeof out);
        if (n < 0) return n;
        parts.emplace_back(reinterpret_cast<char *>(out), static_cast<size_t>(n));
        return 1;
    }
    // The parts of a concatenated message, each in its own alphabet: a
    // text of the GSM alphabet in 153 septets a part, any other in 67
    // UCS-2 units, never a character (or surrogate pair) cut.
    const bool gsm = SmsAlph_isGsm(ucs.data(), units, nullptr) != 0;
    std::vector<std::pair<int, int>> chunks;
    for (int start = 0; start < units;) {
        int n = 0, septets = 0, bytes = 0;
        while (start + n < units) {
            unsigned u = unitAt(ucs, start + n);
            int take = (u >= 0xD800 && u < 0xDC00 && start + n + 1 < units) ? 2 : 1;
            int cost = 1;
            if (gsm) SmsAlph_isGsm(&ucs[static_cast<size_t>(2 * (start + n))], 1, &cost);
            int b = take == 2 ? 4 : utf8Cost(u);
            if ((gsm ? septets + cost > PART_SEPTETS : n + take > PART_UNITS) ||
                bytes + b > SMS_TEXT_SIZE - 1)
                break;
            septets += cost;
            bytes += b;
            n += take;
        }
        if (n == 0) n = 1;
        chunks.emplace_back(start, n);
        start += n;
    }
    if (chunks.size() > MAX_PARTS) return SmsTe3::failed(415, HK_ERR_NO_ROOM);
    for (size_t i = 0; i < chunks.size(); ++i) {
        SmsRecord part = *rec;
        part.isBinary = 0;
        part.hasUdh = 1;
        part.udhLength = 5;
        const uint8_t udh[5] = {0x00, 0x03, static_cast<uint8_t>(ref & 0xFF),
                                static_cast<uint8_t>(chunks.size()), static_cast<uint8_t>(i + 1)};
        std::memcpy(part.udh, udh, sizeof udh);
        std::memset(part.text, 0, sizeof part.text);
        int b = CsUtil_ucs2ToUtf8(&ucs[static_cast<size_t>(2 * chunks[i].first)], chunks[i].second,
                                  part.text, SMS_TEXT_SIZE);
        part.textLength = static_cast<uint8_t>(b < 0 ? 0 : b);
        int n = Sms_encode(type, &part, out, sizeof out);
        if (n < 0) {
            parts.clear();
            return n;
        }
        parts.emplace_back(reinterpret_cast<char *>(out), static_cast<size_t>(n));
    }
    return static_cast<int>(parts.size());
}

int SmsTe3_textToTpdu(int charset, int type, SmsRecord *rec, const char *text, int len,
                      unsigned char *buf, int size) {
    if (!rec || !text || len < 0) return HK_ERR_BAD_ARG;
    {
        std::vector<unsigned char> ucs;
        int units = bodyUnits(charset, text, len, ucs);
        if (units < 0) return SmsTe3::failed(444, HK_ERR_MALFORMED);
        // A text that one message cannot hold is never cut.
        if (!fitsOne(ucs, units)) return SmsTe3::failed(446, HK_ERR_NO_ROOM);
    }
    if (charset == 1) {
        int bytes = ucs2HexToUtf8(text, len, rec->text, SMS_TEXT_SIZE);
        if (bytes < 0) return SmsTe3::failed(450, HK_ERR_MALFORMED);
        rec->textLength = static_cast<uint8_t>(bytes);
    } else {
        int n = len < SMS_TEXT_SIZE - 1 ? len : SMS_TEXT_SIZE - 1;
        std::memcpy(rec->text, text, static_cast<size_t>(n));
        rec->text[n] = 0;
        rec->textLength = static_cast<uint8_t>(n);
    }
    rec->isBinary = 0;
    return Sms_encode(type, rec, buf, size);
}

int SmsTe3::textToTpdu(int type, SmsRecord *rec, const char *text, int len, unsigned char *buf,
                       int size) {
    return SmsTe3_textToTpdu(charset, type, rec, text, len, buf, size);
}
