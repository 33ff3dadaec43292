// SMS AT terminal over the phone's AT terminal (3GPP TS 27.005).
#include "te/sms_te_3.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "at_info.h"
#include "hubkit/at_cursor.h"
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

const char kSource[] = "te/sms_te_3.cpp";
const char kCms[] = "+CMS";

enum {
    LIST_LINE_SIZE = 381,   // +CMGL header and PDU lines: at most 380 characters
    READ_LINE_SIZE = 401,   // +CMGR header and PDU lines: at most 400 characters
    BODY_LINE_SIZE = AT_TE_LINE_SIZE,  // text-mode lines: a long message's body whole
    MAX_SCA_LEN = 38,       // service-centre number of a submit
    MAX_SET_SCA_LEN = 32,   // service-centre number of +CSCA=
    TEXT_FIELDS = 10,
    MAX_BODY = 4 * AT_TE_LINE_SIZE,  // longest text-mode body read
    ONE_SEPTETS = 160,      // text of one message: septets, UCS-2 units
    ONE_UNITS = 70,
    PART_SEPTETS = 153,     // text of one part of a long message, after
    PART_UNITS = 67,        // its concatenation header
    MAX_PARTS = 255,
    CTRL_Z = 0x1A,
    ESC = 0x1B
};

// Decimal value of a run of digits (at most 9 are taken); -1 when text
// does not begin with a digit.
int decimal(const char *text) {
    if (!text || *text < '0' || *text > '9') return -1;
    int len = 0;
    while (len < 9 && text[len] >= '0' && text[len] <= '9') ++len;
    int v = 0;
    AtCursor_decimal(text, len, INT_MAX, &v);
    return v;
}

// A cursor over an answer text with the AT answer lexer's separators, for
// token reads.
void atTokens(AtCursor *c, const char *text, int len) {
    AtCursor_init(c, text, len);
    AtCursor_setLexer(c, AT_LEX_SEPARATORS, AT_LEX_BLANKS, 1);
}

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

// One line of an answer: 2 a data line, 0 the final OK, -9 a final
// failure, or a link fault.
int listLine(AtTe *at, char *line, int size, int *len) {
    int err = 0;
    int n = 0;
    int rc = AtTe_recvFrmLine(at, kCms, line, size, &n, 0, &err);
    if (len) *len = n;
    if (rc == AT_LINE_FINAL) return 0;
    if (rc == AT_LINE_DATA) return 2;
    return rc;
}

// Hexadecimal UCS-2 text (four digits a unit, high byte first) as UTF-8
// into out (size bytes with the terminating zero): the UTF-8 length, or
// -92 when the text is no such hexadecimal text.
int ucs2HexToUtf8(const char *hex, int len, char *out, int size) {
    std::vector<char> text(hex, hex + len);
    text.push_back(0);
    std::vector<unsigned char> ucs2(static_cast<size_t>(len / 2 + 2));
    int n = IraUtil_iraToBuf(text.data(), ucs2.data(), static_cast<int>(ucs2.size()));
    if (n < 0) return HK_ERR_MALFORMED;
    int bytes = CsUtil_ucs2ToUtf8(ucs2.data(), n / 2, out, size);
    return bytes < 0 ? 0 : bytes;
}

// UTF-8 text as hexadecimal UCS-2 (four digits a unit, high byte first).
std::string utf8ToUcs2Hex(const char *text, int len) {
    std::vector<unsigned char> ucs2(static_cast<size_t>(2 * len + 2));
    int units = CsUtil_utf8ToUcs2(text, len, ucs2.data(), len + 1);
    if (units <= 0) return std::string();
    std::string hex(static_cast<size_t>(4 * units + 1), '\0');
    if (IraUtil_bufToIra(ucs2.data(), 2 * units, &hex[0], static_cast<int>(hex.size())) < 0)
        return std::string();
    hex.resize(static_cast<size_t>(4 * units));
    return hex;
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
    int v = 0, n = 0;
    while (text[*pos] >= '0' && text[*pos] <= '9') {
        if (++n > max) return -1;
        v = v * 10 + (text[*pos] - '0');
        ++*pos;
    }
    if (digits) *digits = n;
    return n ? v : -1;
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

// Whether a service-centre number decoded from UCS-2 holds only the
// characters of a dialling number.
bool isDialString(const char *text) {
    for (const char *p = text; *p; ++p)
        if (!(*p >= '0' && *p <= '9') && *p != '+' && *p != '*' && *p != '#') return false;
    return true;
}

// A text that goes inside a quoted command argument: no quote, no control
// character (which would end or change the command).
bool safeArgument(const char *text) {
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p)
        if (*p == '"' || *p < 0x20 || *p == 0x7F) return false;
    return true;
}

}  // namespace

int SmsTe3::failed(int line, int rc) {
    Stdout_printf("Trace: %s, %d\n", kSource, line);
    return rc;
}

SmsTe3::SmsTe3(AtTe *atTe) : at(atTe) {}

SmsTe3::~SmsTe3() {}

void SmsTe3_setUseList(SmsTe3 *te, int flag) {
    if (te) te->useIndexScan = flag == 0 ? 1 : 0;
}

// ---- names and small parsers -------------------------------------------------

namespace {
const char *const kStatusNames[] = {"REC UNREAD", "REC READ", "STO UNSENT", "STO SENT", "ALL"};
}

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

int SmsTe3::drainAnswer() {
    char rest[SMS_TE_SUBMIT_RSP_SIZE];
    int err = 0;
    return AtTe_recvRsp(at, kCms, rest, sizeof rest, nullptr, &err);
}

int SmsTe3::readTextBody(std::string &body) {
    std::vector<char> line(BODY_LINE_SIZE);
    int len = 0;
    body.clear();
    bool whole = true;
    renewDeadline();
    for (bool first = true;; first = false) {
        int rc = timedLine(line.data(), BODY_LINE_SIZE, &len);
        if (rc != 2) {
            if (rc == HK_ERR_TIMEOUT) return stepTimedOut(__LINE__);
            if (rc >= 0 && !whole) return failed(__LINE__, HK_ERR_NO_ROOM);
            return rc;
        }
        if (first) {
            body.assign(line.data(), static_cast<size_t>(len));
        } else if (whole) {
            whole = appendBodyLine(body, line.data(), len);
        }
    }
}

bool SmsTe3::appendBodyLine(std::string &body, const char *line, int len) const {
    // Hexadecimal UCS-2 carries its own line breaks; other text had the
    // line feed that the phone's line break stands for.
    size_t add = static_cast<size_t>(len) + (charset != 1 ? 1 : 0);
    if (body.size() + add > MAX_BODY) return false;
    if (charset != 1) body += '\n';
    body.append(line, static_cast<size_t>(len));
    return true;
}

void SmsTe3::settle() {
    if (!stale_) return;
    stale_ = false;
    AtTe_clearRx(at);
}

void SmsTe3::renewDeadline() {
    deadline_ = DaxVos_now() + static_cast<uint64_t>(AtTe_getRxTimeout(at));
}

int SmsTe3::timedLine(char *line, int size, int *len) {
    if (len) *len = 0;
    uint64_t now = DaxVos_now();
    if (now >= deadline_) return HK_ERR_TIMEOUT;
    uint64_t left = deadline_ - now;
    int previous = AtTe_setRxTimeout(at, left > INT_MAX ? INT_MAX : static_cast<int>(left));
    int rc = listLine(at, line, size, len);
    AtTe_setRxTimeout(at, previous);
    return rc;
}

int SmsTe3::stepTimedOut(int line) {
    // What the phone sent so far belongs to no later command, nor does
    // what it still sends of this answer: the next command clears the
    // input first.
    int previous = AtTe_setRxTimeout(at, AT_TE_CLEAR_SILENCE);
    AtTe_clearRx(at);
    AtTe_setRxTimeout(at, previous);
    stale_ = true;
    held_ = false;
    parts_.clear();
    partNext_ = 0;
    return failed(line, HK_ERR_TIMEOUT);
}

int SmsTe3::textToListed(int type, SmsRecord *rec, const std::string &body, int index,
                         unsigned char *tpdu, int size) {
    parts_.clear();
    partNext_ = 0;
    std::vector<std::string> parts;
    int n = SmsTe3_textToTpdus(charset, type, rec, body.data(), static_cast<int>(body.size()),
                               index, parts);
    if (n < 1) return n < 0 ? n : HK_ERR_CONVERT;
    if (static_cast<int>(parts[0].size()) > size) return failed(__LINE__, HK_ERR_NO_ROOM);
    const int first = static_cast<int>(parts[0].size());
    std::memcpy(tpdu, parts[0].data(), parts[0].size());
    parts.erase(parts.begin());
    parts_ = std::move(parts);
    return first;
}

int SmsTe3::nextPart(unsigned char *tpdu, int size, int *tpduLen, int *index, int *status) {
    if (partNext_ >= parts_.size()) {
        parts_.clear();
        partNext_ = 0;
        return 0;
    }
    const std::string &p = parts_[partNext_++];
    if (static_cast<int>(p.size()) > size) return failed(__LINE__, HK_ERR_NO_ROOM);
    std::memcpy(tpdu, p.data(), p.size());
    if (tpduLen) *tpduLen = static_cast<int>(p.size());
    if (index) *index = partIndex_;
    if (status) *status = partStatus_;
    return 1;
}

int SmsTe3::nextScanIndex() {
    if (found >= used) return -1;
    if (nextIndex <= total) return nextIndex++;
    // Messages are still missing after the last index: a phone that
    // numbers its storage from 0 keeps one there.
    if (!zeroTried_) {
        zeroTried_ = 1;
        return 0;
    }
    return -1;
}

// ---- set-up --------------------------------------------------------------------

int SmsTe3::init() {
    settle();
    int err = 0;
    int rc = AtTe_setAny(at, "+CSMS=0", kCms, &err);
    if (rc < 0 && NetUtil_isFaultErr(rc)) return failed(146, rc);

    rc = AtTe_setAny(at, "+CMGF=0", kCms, &err);
    if (rc >= 0) {
        textMode = 0;
        rc = AtTe_setAny(at, "+CSCS=\"GSM\"", kCms, &err);
        if (rc < 0 && NetUtil_isFaultErr(rc)) return failed(161, rc);
        return 0;
    }
    if (NetUtil_isFaultErr(rc)) return failed(153, rc);

    rc = AtTe_setAny(at, "+CMGF=1", kCms, &err);
    if (rc < 0) return failed(174, rc);
    textMode = 1;
    charset = 0;

    char sets[128];
    rc = AtInfo_getCharsets(at, sets, sizeof sets);
    if (rc < 0) {
        if (NetUtil_isFaultErr(rc)) return failed(183, rc);
        return 0;
    }
    struct Choice {
        const char *name;
        const char *cmd;
        int code;
        int line;
    };
    static const Choice kChoices[] = {
        {"UTF-8", "+CSCS=\"UTF-8\"", 2, 192},
        {"UTF8", "+CSCS=\"UTF8\"", 2, 200},
        {"UCS2", "+CSCS=\"UCS2\"", 1, 208},
        {"GSM", "+CSCS=\"GSM\"", 0, 216},
    };
    for (const Choice &c : kChoices) {
        if (!StrUtil_stristr(sets, c.name)) continue;
        rc = AtTe_setAny(at, c.cmd, kCms, &err);
        if (rc < 0) return failed(c.line, rc);
        charset = c.code;
        return 0;
    }
    return 0;
}

// ---- storage --------------------------------------------------------------------

int SmsTe3::getStorage(int *storage, int *usedOut, int *totalOut) {
    settle();
    if (usedOut) *usedOut = -1;
    if (totalOut) *totalOut = -1;
    char answer[128];
    int err = 0;
    int rc = AtTe_getAny(at, "+CPMS?", "+CPMS:", kCms, answer, sizeof answer, &err);
    if (rc < 0) return failed(__LINE__, rc);

    AtCursor c;
    atTokens(&c, answer, rc);
    char tok[sizeof answer];
    if (AtCursor_next(&c, tok, sizeof tok) != LEX_QUOTED) return failed(__LINE__, HK_ERR_MALFORMED);
    int code = memCode(tok);
    if (AtCursor_next(&c, nullptr, 0) != ',' || AtCursor_next(&c, tok, sizeof tok) != LEX_NUMBER)
        return failed(__LINE__, HK_ERR_MALFORMED);
    int u = decimal(tok);
    if (AtCursor_next(&c, nullptr, 0) != ',' || AtCursor_next(&c, tok, sizeof tok) != LEX_NUMBER)
        return failed(__LINE__, HK_ERR_MALFORMED);
    int t = decimal(tok);
    used = u;
    total = t;
    if (storage) *storage = code;
    if (usedOut) *usedOut = u;
    if (totalOut) *totalOut = t;
    return 0;
}

int SmsTe3::selectStorage(int storage, int *usedOut, int *totalOut) {
    settle();
    if (storage != MEM_SM && storage != MEM_ME) return failed(__LINE__, HK_ERR_BAD_ARG);
    char cmd[40];
    std::snprintf(cmd, sizeof cmd, "+CPMS=\"%s\",\"%s\"", memName(storage), memName(storage));
    char answer[80];
    int err = 0;
    int rc = AtTe_getAny(at, cmd, "+CPMS:", kCms, answer, sizeof answer, &err);
    if (rc < 0) return failed(__LINE__, rc);

    AtCursor c;
    atTokens(&c, answer, rc);
    char text[sizeof answer];
    int tok = AtCursor_next(&c, text, sizeof text);
    if (tok == LEX_QUOTED) {  // phones that repeat the storage name
        if (AtCursor_next(&c, nullptr, 0) != ',') return failed(__LINE__, HK_ERR_MALFORMED);
        tok = AtCursor_next(&c, text, sizeof text);
    }
    if (tok != LEX_NUMBER) return failed(__LINE__, HK_ERR_MALFORMED);
    int u = decimal(text);
    if (AtCursor_next(&c, nullptr, 0) != ',' || AtCursor_next(&c, text, sizeof text) != LEX_NUMBER)
        return failed(__LINE__, HK_ERR_MALFORMED);
    int t = decimal(text);
    used = u;
    total = t;
    if (usedOut) *usedOut = u;
    if (totalOut) *totalOut = t;
    return 0;
}

// ---- listing ---------------------------------------------------------------------

int SmsTe3::listFirst(unsigned char *tpdu, int size, int *tpduLen, int *index, int *status,
                      int statusFilter) {
    settle();
    parts_.clear();
    partNext_ = 0;
    if (!useIndexScan) {
        char cmd[40];
        if (textMode)
            std::snprintf(cmd, sizeof cmd, "+CMGL=\"%s\"", statusName(statusFilter));
        else
            std::snprintf(cmd, sizeof cmd, "+CMGL=%d", statusFilter);
        int rc = AtTe_sendCmd(at, cmd);
        if (rc < 0 && NetUtil_isFaultErr(rc)) return failed(__LINE__, rc);
        if (rc >= 0) {
            scanning = 0;
            held_ = false;
            rc = listNextEntry(tpdu, size, tpduLen, index, status);
            if (rc >= 0) return rc;
            if (NetUtil_isFaultErr(rc)) return failed(__LINE__, rc);
        }
        // The phone refused the listing or ended it with a failure: read
        // index after index instead.
    }
    filter = statusFilter;
    scanning = 1;
    nextIndex = 1;
    found = 0;
    zeroTried_ = 0;
    int storage = 0;
    int rc = getStorage(&storage, nullptr, nullptr);
    if (rc < 0) return failed(__LINE__, rc);
    return scanNext(tpdu, size, tpduLen, index, status);
}

int SmsTe3::listNext(unsigned char *tpdu, int size, int *tpduLen, int *index, int *status) {
    // The further parts of a long text-mode message come first.
    if (partNext_ < parts_.size()) return nextPart(tpdu, size, tpduLen, index, status);
    parts_.clear();
    partNext_ = 0;
    if (scanning == 1) return scanNext(tpdu, size, tpduLen, index, status);
    return listNextEntry(tpdu, size, tpduLen, index, status);
}

int SmsTe3::listNextEntry(unsigned char *tpdu, int size, int *tpduLen, int *index, int *status) {
    renewDeadline();
    return textMode ? listNextText(tpdu, size, tpduLen, index, status)
                    : listNextPdu(tpdu, size, tpduLen, index, status);
}

int SmsTe3::listNextPdu(unsigned char *tpdu, int size, int *tpduLen, int *index, int *status) {
    char line[LIST_LINE_SIZE];
    int len = 0;
    for (;;) {
        int rc = timedLine(line, sizeof line, &len);
        if (rc == HK_ERR_TIMEOUT) return stepTimedOut(__LINE__);
        if (rc <= 0) return rc;
        int idx = -1, st = SMS_STAT_ALL;
        parseListHeader(line, len, &idx, &st);
        rc = timedLine(line, sizeof line, &len);
        if (rc == HK_ERR_TIMEOUT) return stepTimedOut(__LINE__);
        if (rc <= 0) return rc;
        int n = pduLineToTpdu(line, len, tpdu, size);
        if (n < 0) continue;  // a PDU that does not convert: the next entry
        if (index) *index = idx;
        if (status) *status = st;
        if (tpduLen) *tpduLen = n;
        return 1;
    }
}

int SmsTe3::listNextText(unsigned char *tpdu, int size, int *tpduLen, int *index, int *status) {
    std::vector<char> buffer(BODY_LINE_SIZE);
    char *line = buffer.data();
    int len = 0;
    int rc;
    if (held_) {  // the line after the last entry's body
        held_ = false;
        rc = heldRc_;
        len = static_cast<int>(heldLine_.size());
        std::memcpy(line, heldLine_.data(), heldLine_.size());
        line[len] = 0;
    } else {
        rc = timedLine(line, BODY_LINE_SIZE, &len);
    }
    for (;;) {
        if (rc == HK_ERR_TIMEOUT) return stepTimedOut(__LINE__);
        if (rc <= 0) return rc;
        if (!StrUtil_startsWithNoCase(line, len, "+CMGL:")) {  // a stray line, or the rest
            rc = timedLine(line, BODY_LINE_SIZE, &len);      // of a skipped entry
            continue;
        }
        SmsRecord rec;
        int type = 3, st = SMS_STAT_ALL, idx = -1;
        if (parseTextHeader(line, len, 0, &type, &rec, &st, &idx) < 0) {
            rc = timedLine(line, BODY_LINE_SIZE, &len);
            continue;
        }
        // A header that reads begins an entry: its lines follow at once,
        // within the time-out.
        renewDeadline();
        int n;
        if (type == SMS_DELIVER || type == SMS_SUBMIT) {
            rc = timedLine(line, BODY_LINE_SIZE, &len);
            if (rc == HK_ERR_TIMEOUT) return stepTimedOut(__LINE__);
            if (rc <= 0) return rc;
            // The body runs up to the next entry's header or the final
            // result, which is kept for the next step.
            std::string body(line, static_cast<size_t>(len));
            bool whole = true;
            for (;;) {
                rc = timedLine(line, BODY_LINE_SIZE, &len);
                if (rc == HK_ERR_TIMEOUT) return stepTimedOut(__LINE__);
                if (rc < 0 && NetUtil_isFaultErr(rc)) return rc;
                if (rc <= 0 || StrUtil_startsWithNoCase(line, len, "+CMGL:")) break;
                if (whole) whole = appendBodyLine(body, line, len);
            }
            // A body longer than any message is not cut: the listing says so.
            if (!whole) return failed(__LINE__, HK_ERR_NO_ROOM);
            n = textToListed(type, &rec, body, idx, tpdu, size);
            if (n < 0) continue;  // skipped; the line after it goes on
            held_ = true;
            heldRc_ = rc;
            heldLine_.assign(line, static_cast<size_t>(rc > 0 ? len : 0));
        } else {
            n = textToTpdu(type, &rec, "", 0, tpdu, size);
        }
        if (n < 0) {
            rc = timedLine(line, BODY_LINE_SIZE, &len);
            continue;
        }
        if (index) *index = idx;
        if (status) *status = st;
        partIndex_ = idx;
        partStatus_ = st;
        if (tpduLen) *tpduLen = n;
        return 1;
    }
}

int SmsTe3::scanNext(unsigned char *tpdu, int size, int *tpduLen, int *index, int *status) {
    if (abortRequested) {
        abortRequested = 0;
        return 0;
    }
    char line[READ_LINE_SIZE];
    int len = 0;
    for (int idx = nextScanIndex(); idx >= 0; idx = nextScanIndex()) {
        if (index) *index = idx;
        char cmd[24];
        std::snprintf(cmd, sizeof cmd, "+CMGR=%d", idx);
        int rc = AtTe_sendCmd(at, cmd);
        if (rc < 0) return failed(__LINE__, rc);
        rc = listLine(at, line, sizeof line, &len);
        if (rc < 0 && NetUtil_isFaultErr(rc)) return failed(__LINE__, rc);
        if (rc <= 0) continue;  // a final result: an empty index
        partIndex_ = idx;
        rc = textMode ? scanText(line, len, tpdu, size, tpduLen, status)
                      : scanPdu(line, len, tpdu, size, tpduLen, status);
        if (rc < 0) return rc;
        if (rc == 0) continue;
        ++found;
        return 1;
    }
    return 0;
}

int SmsTe3::scanPdu(const char *header, int headerLen, unsigned char *tpdu, int size,
                    int *tpduLen, int *status) {
    int st = SMS_STAT_ALL;
    int rc;
    if (parseReadHeader(header, headerLen, &st) < 0) {
        // One answer that does not parse passes over its index only.
        rc = drainAnswer();
        if (rc < 0 && NetUtil_isFaultErr(rc)) return failed(__LINE__, rc);
        failed(__LINE__, HK_ERR_MALFORMED);
        return 0;
    }
    if (filter != SMS_STAT_ALL && st != filter) {
        rc = drainAnswer();
        if (rc < 0 && NetUtil_isFaultErr(rc)) return failed(__LINE__, rc);
        return 0;
    }
    if (status) *status = st;
    char line[READ_LINE_SIZE];
    int len = 0;
    rc = listLine(at, line, sizeof line, &len);
    if (rc < 0 && NetUtil_isFaultErr(rc)) return failed(__LINE__, rc);
    if (rc <= 0) return 0;  // the answer ended without a PDU
    int n = pduLineToTpdu(line, len, tpdu, size);
    rc = drainAnswer();
    if (rc == HK_ERR_REFUSED) return 0;
    if (rc < 0) return failed(__LINE__, rc);
    if (n < 0) return 0;
    if (tpduLen) *tpduLen = n;
    return 1;
}

int SmsTe3::scanText(const char *header, int headerLen, unsigned char *tpdu, int size,
                     int *tpduLen, int *status) {
    SmsRecord rec;
    int type = 3, st = SMS_STAT_ALL, unused = -1;
    int rc;
    if (parseTextHeader(header, headerLen, 1, &type, &rec, &st, &unused) < 0 ||
        (filter != SMS_STAT_ALL && st != filter)) {
        rc = drainAnswer();
        if (rc < 0 && NetUtil_isFaultErr(rc)) return failed(__LINE__, rc);
        return 0;
    }
    int n;
    if (type == SMS_DELIVER || type == SMS_SUBMIT) {
        std::string body;
        rc = readTextBody(body);
        if (rc < 0 && NetUtil_isFaultErr(rc)) return failed(__LINE__, rc);
        if (rc == HK_ERR_NO_ROOM) return rc;
        if (rc == HK_ERR_REFUSED) return 0;
        n = textToListed(type, &rec, body, partIndex_, tpdu, size);
        partStatus_ = st;
    } else {
        n = textToTpdu(type, &rec, "", 0, tpdu, size);
        rc = drainAnswer();
    }
    if (rc == HK_ERR_REFUSED) return 0;
    if (rc < 0) return failed(__LINE__, rc);
    if (n < 0) return 0;
    if (status) *status = st;
    if (tpduLen) *tpduLen = n;
    return 1;
}

// ---- reading ------------------------------------------------------------------------

int SmsTe3::read(int index, unsigned char *tpdu, int size, int *tpduLen, int *status) {
    settle();
    return textMode ? readText(index, tpdu, size, tpduLen, status)
                    : readPdu(index, tpdu, size, tpduLen, status);
}

int SmsTe3::readHeader(int index, char *line, int size, int *len) {
    char cmd[24];
    std::snprintf(cmd, sizeof cmd, "+CMGR=%d", index);
    int rc = AtTe_sendCmd(at, cmd);
    if (rc < 0) return failed(__LINE__, rc);
    rc = listLine(at, line, size, len);
    if (rc == 0 || rc == HK_ERR_REFUSED) return 0;  // no message at that index
    if (rc < 0) return failed(__LINE__, rc);
    return 1;
}

int SmsTe3::readPdu(int index, unsigned char *tpdu, int size, int *tpduLen, int *status) {
    char line[READ_LINE_SIZE];
    int len = 0;
    int rc = readHeader(index, line, sizeof line, &len);
    if (rc <= 0) return rc;
    int st = SMS_STAT_ALL;
    if (parseReadHeader(line, len, &st) < 0) {
        rc = drainAnswer();
        if (rc < 0 && NetUtil_isFaultErr(rc)) return failed(__LINE__, rc);
        return failed(__LINE__, HK_ERR_MALFORMED);
    }
    if (status) *status = st;
    rc = listLine(at, line, sizeof line, &len);
    if (rc == 0 || rc == HK_ERR_REFUSED) return 0;  // a header without a PDU
    if (rc < 0) return failed(__LINE__, rc);
    int n = pduLineToTpdu(line, len, tpdu, size);
    rc = drainAnswer();
    if (rc == HK_ERR_REFUSED) return 0;
    if (rc < 0) return failed(__LINE__, rc);
    if (tpduLen) *tpduLen = n < 0 ? 0 : n;
    return n >= 0 ? 1 : 0;
}

int SmsTe3::readText(int index, unsigned char *tpdu, int size, int *tpduLen, int *status) {
    char line[READ_LINE_SIZE];
    int len = 0;
    int rc = readHeader(index, line, sizeof line, &len);
    if (rc <= 0) return rc;
    SmsRecord rec;
    int type = 3, st = SMS_STAT_ALL, unused = -1;
    if (parseTextHeader(line, len, 1, &type, &rec, &st, &unused) < 0) {
        rc = drainAnswer();
        if (rc < 0 && NetUtil_isFaultErr(rc)) return failed(__LINE__, rc);
        return 0;
    }
    if (status) *status = st;
    int n;
    if (type == SMS_STATUS_REPORT || type == 3) {
        n = textToTpdu(type, &rec, "", 0, tpdu, size);
        rc = drainAnswer();
    } else {
        std::string body;
        rc = readTextBody(body);
        if (rc == HK_ERR_REFUSED) return 0;
        if (rc < 0) return failed(__LINE__, rc);
        n = textToTpdu(type, &rec, body.data(), static_cast<int>(body.size()), tpdu, size);
        // A text longer than one message holds: reading it into one
        // message would cut it.
        if (n == HK_ERR_NO_ROOM) return n;
    }
    if (rc == HK_ERR_REFUSED) return 0;
    if (rc < 0) return failed(__LINE__, rc);
    if (tpduLen) *tpduLen = n < 0 ? 0 : n;
    return n >= 0 ? 1 : 0;
}

// ---- parsers and conversions ------------------------------------------------------------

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
    if (units < 0) return SmsTe3::failed(__LINE__, units);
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
    if (chunks.size() > MAX_PARTS) return SmsTe3::failed(__LINE__, HK_ERR_NO_ROOM);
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
        if (units < 0) return SmsTe3::failed(__LINE__, HK_ERR_MALFORMED);
        // A text that one message cannot hold is never cut.
        if (!fitsOne(ucs, units)) return SmsTe3::failed(__LINE__, HK_ERR_NO_ROOM);
    }
    if (charset == 1) {
        int bytes = ucs2HexToUtf8(text, len, rec->text, SMS_TEXT_SIZE);
        if (bytes < 0) return SmsTe3::failed(__LINE__, HK_ERR_MALFORMED);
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

// ---- sending and writing ---------------------------------------------------------------

int SmsTe3::recvSubmitAnswer(char *rsp, int size) {
    int len = 0, err = 0;
    if (!rsp || size < 1) return failed(__LINE__, HK_ERR_BAD_ARG);
    rsp[0] = 0;
    int rc = AtTe_recvRsp(at, kCms, rsp, size, &len, &err);
    if (rc >= 0) return 0;
    if (std::strstr(rsp, "330")) return failed(__LINE__, SMS_TE_ERR_NO_SCA);
    // Any other failure (an ERROR answer, a silent phone, a closed link) is
    // the submit's result: a message that may not have gone out is never
    // reported as sent.
    return failed(__LINE__, rc);
}

int SmsTe3::submitResult(const char *rsp, int write, int *index) {
    const char *key = write ? "+CMGW:" : "+CMGS:";
    const char *p = rsp ? StrUtil_stristr(rsp, key) : nullptr;
    if (write) {
        if (index) *index = -1;
        if (p) {
            p += 6;
            while (*p == ' ' || *p == ',' || *p == '\r' || *p == '\n') ++p;
            if (index) *index = decimal(p);
        }
        return 0;
    }
    if (!p) return 0;
    p += 6;
    while (*p == ' ' || *p == ',' || *p == '\r' || *p == '\n') ++p;
    char tok[16];
    int n = 0;
    while (p[n] && p[n] != ' ' && p[n] != ',' && p[n] != '\r' && p[n] != '\n' && n < 15) {
        tok[n] = p[n];
        ++n;
    }
    tok[n] = 0;
    int ref = decimal(tok);
    if (ref < 0) {  // no number: the phone named no reference
        Stdout_printf("Sms send ret: %d\n", 0);
        return 0;
    }
    if (ref == 0) ref = 256;
    Stdout_printf("ref: %s, %d\n", tok, ref);
    Stdout_printf("Sms send ret: %d\n", ref);
    return ref;
}

int SmsTe3::sendSubmitPdu(const unsigned char *tpdu, int len, const char *sca, int write,
                          int status, int *index) {
    if (write && index) *index = -1;
    if (sca && std::strlen(sca) > MAX_SCA_LEN) return failed(__LINE__, HK_ERR_BAD_ARG);
    if (!tpdu || len < 1 || len > 255) return failed(__LINE__, HK_ERR_BAD_ARG);

    // Both hexadecimal texts are made before anything is sent, so a number
    // that does not encode never leaves the phone waiting at its prompt.
    char scaHex[2 * 24 + 1] = "00";
    if (sca && *sca) {
        unsigned char field[24];
        int n = GsmUtil_encNo(sca, GSMUTIL_NO_SCA, field, sizeof field);
        if (n < 1 || IraUtil_bufToIra(field, n, scaHex, sizeof scaHex) < 0)
            return failed(__LINE__, HK_ERR_BAD_ARG);
    }
    std::vector<char> pduHex(static_cast<size_t>(2 * len + 1));
    if (IraUtil_bufToIra(tpdu, len, pduHex.data(), static_cast<int>(pduHex.size())) < 0)
        return failed(__LINE__, HK_ERR_BAD_ARG);

    char cmd[40];
    if (write)
        std::snprintf(cmd, sizeof cmd, "+CMGW=%d,%d", len, status);
    else
        std::snprintf(cmd, sizeof cmd, "+CMGS=%d", len);
    int rc = AtTe_sendCmd(at, cmd);
    if (rc < 0) return failed(__LINE__, rc);
    int err = 0;
    rc = AtTe_waitUntil(at, "> ", kCms, &err);
    if (rc < 0) return failed(__LINE__, rc);

    rc = AtTe_sendData(at, scaHex, static_cast<int>(std::strlen(scaHex)));
    if (rc < 0) return failed(__LINE__, rc);
    rc = AtTe_sendData(at, pduHex.data(), 2 * len);
    if (rc < 0) return failed(__LINE__, rc);
    const char ctrlZ = CTRL_Z;
    rc = AtTe_sendData(at, &ctrlZ, 1);
    if (rc < 0) return failed(__LINE__, rc);
    return 0;
}

int SmsTe3::submitPdu(const unsigned char *tpdu, int len, const char *sca, int write, int status,
                      int *index) {
    int rc = sendSubmitPdu(tpdu, len, sca, write, status, index);
    if (rc < 0) return rc;
    char rsp[SMS_TE_SUBMIT_RSP_SIZE];
    rc = recvSubmitAnswer(rsp, sizeof rsp);
    if (rc < 0) return rc;
    return submitResult(rsp, write, index);
}

int SmsTe3::submitText(const unsigned char *tpdu, int len, const char *sca, int write, int status,
                       int *index) {
    (void)sca;
    (void)status;
    if (write && index) *index = -1;
    if (!tpdu || len < 1) return failed(__LINE__, HK_ERR_BAD_ARG);
    SmsRecord rec;
    std::memset(&rec, 0, sizeof rec);
    int type = 0;
    int rc = Sms_decode(&type, &rec, tpdu, len);
    if (rc < 0) return failed(__LINE__, rc);
    rec.address[SMS_ADDRESS_SIZE - 1] = 0;
    // The address goes inside the quoted argument of the command.
    if (!safeArgument(rec.address)) return failed(__LINE__, HK_ERR_BAD_ARG);

    // The body before the command, so that nothing is left half sent.
    std::vector<char> body;
    int textLen = rec.textLength < SMS_TEXT_SIZE ? rec.textLength : SMS_TEXT_SIZE - 1;
    if (charset == 1) {
        unsigned char ucs2[2 * 212];
        int units = CsUtil_utf8ToUcs2(rec.text, textLen, ucs2, 212);
        body.resize(static_cast<size_t>(4 * units + 1));
        if (units > 0 &&
            IraUtil_bufToIra(ucs2, 2 * units, body.data(), static_cast<int>(body.size())) < 0)
            return failed(__LINE__, HK_ERR_BAD_ARG);
        body.resize(static_cast<size_t>(4 * units));
    } else {
        body.assign(rec.text, rec.text + textLen);
        // Ctrl-Z and ESC end or cancel the text on the phone's side.
        for (char c : body)
            if (c == CTRL_Z || c == ESC) return failed(__LINE__, HK_ERR_BAD_ARG);
    }

    // The destination in the character set in force, as the phone reads
    // every text argument.
    std::string dest = rec.address;
    if (charset == 1 && !dest.empty()) {
        dest = utf8ToUcs2Hex(rec.address, static_cast<int>(std::strlen(rec.address)));
        if (dest.empty()) return failed(__LINE__, HK_ERR_BAD_ARG);
    }
    std::string cmd = std::string(write ? "+CMGW=\"" : "+CMGS=\"") + dest + "\"";
    rc = AtTe_sendCmd(at, cmd.c_str());
    if (rc < 0) return failed(__LINE__, rc);
    int err = 0;
    rc = AtTe_waitUntil(at, "> ", kCms, &err);
    if (rc < 0) return failed(__LINE__, rc);
    if (!body.empty()) {
        rc = AtTe_sendData(at, body.data(), static_cast<int>(body.size()));
        if (rc < 0) return failed(__LINE__, rc);
    }
    const char ctrlZ = CTRL_Z;
    rc = AtTe_sendData(at, &ctrlZ, 1);
    if (rc < 0) return failed(__LINE__, rc);
    char rsp[SMS_TE_SUBMIT_RSP_SIZE];
    rc = recvSubmitAnswer(rsp, sizeof rsp);
    if (rc < 0) return rc;
    return submitResult(rsp, write, index);
}

int SmsTe3::submit(const unsigned char *tpdu, int len, const char *sca, int write, int status,
                   int *index) {
    return textMode ? submitText(tpdu, len, sca, write, status, index)
                    : submitPdu(tpdu, len, sca, write, status, index);
}

int SmsTe3::send(const unsigned char *tpdu, int len, const char *sca) {
    settle();
    int previous = AtTe_setRxTimeout(at, SMS_TE_SEND_RX_TIMEOUT);
    int rc = submit(tpdu, len, sca, 0, 0, nullptr);
    AtTe_setRxTimeout(at, previous);
    return rc;
}

int SmsTe3::write(const unsigned char *tpdu, int len, const char *sca, int status, int *index) {
    settle();
    int rc = submit(tpdu, len, sca, 1, status, index);
    return rc < 0 ? rc : 0;
}

// ---- other commands ----------------------------------------------------------------------

int SmsTe3::remove(int index) {
    settle();
    char cmd[24];
    std::snprintf(cmd, sizeof cmd, "+CMGD=%d", index);
    int err = 0;
    return AtTe_setAny(at, cmd, kCms, &err);
}

int SmsTe3::sendStored(int index) {
    settle();
    char cmd[24];
    std::snprintf(cmd, sizeof cmd, "+CMSS=%d", index);
    int err = 0;
    return AtTe_setAny(at, cmd, kCms, &err);
}

int SmsTe3::setSca(const char *number) {
    settle();
    if (!number || std::strlen(number) > MAX_SET_SCA_LEN) return failed(__LINE__, HK_ERR_BAD_ARG);
    if (!safeArgument(number)) return failed(__LINE__, HK_ERR_BAD_ARG);
    char cmd[64];
    std::snprintf(cmd, sizeof cmd, "+CSCA=\"%s\",%d", number, number[0] == '+' ? 145 : 129);
    int err = 0;
    return AtTe_setAny(at, cmd, kCms, &err);
}

int SmsTe3::getSca(char *buf, int size) {
    settle();
    if (!buf || size < 1) return failed(__LINE__, HK_ERR_BAD_ARG);
    char answer[80];
    int err = 0;
    int rc = AtTe_getAny(at, "+CSCA?", "+CSCA:", kCms, answer, sizeof answer, &err);
    if (rc < 0) return failed(__LINE__, rc);
    // The number is quoted, or bare on some phones.
    AtCursor c;
    atTokens(&c, answer, rc);
    char number[sizeof answer];
    int tok = AtCursor_next(&c, number, sizeof number);
    if (tok != LEX_QUOTED && tok != LEX_WORD && tok != LEX_NUMBER) return failed(__LINE__, HK_ERR_MALFORMED);
    // In text mode with the UCS2 set the phone gives it as hexadecimal
    // UCS-2; a text that does not decode to a dialling number is kept as
    // it came.
    if (textMode && charset == 1 && *number) {
        char decoded[80];
        int n = ucs2HexToUtf8(number, static_cast<int>(std::strlen(number)), decoded,
                              sizeof decoded);
        if (n > 0 && isDialString(decoded)) {
            StrUtil_strxfrm(buf, decoded, size);
            return 0;
        }
    }
    StrUtil_strxfrm(buf, number, size);
    return 0;
}

int SmsTe3::setOpt(int option, int arg1, int arg2) {
    (void)arg1;
    (void)arg2;
    if (option != SMS_TE_OPT_ABORT) return HK_ERR_NOT_SUPPORTED;
    abortRequested = 1;
    return 0;
}
