// vMessage codec: an SMS record as an IrMC vMessage and back.
#include "hubkit/hk_result.h"
#include "hubkit/vmsg.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char *const kStatusNames[] = {"UNREAD", "READ", "UNSENT", "SENT"};
const char *const kBoxNames[] = {"INBOX", "OUTBOX", "SENTBOX"};

bool equalsNoCase(const std::string &a, const char *b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool beginsNoCase(const std::string &a, const char *b) {
    size_t n = std::strlen(b);
    return a.size() >= n && equalsNoCase(a.substr(0, n), b);
}

std::string trim(const std::string &s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

// A property value on one line: control characters (which would end the
// line or the object) become blanks.
std::string oneLine(const char *text) {
    std::string s;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p)
        s += (*p < 0x20 || *p == 0x7F) ? ' ' : static_cast<char>(*p);
    return s;
}

// "2026-12-18T10:00:00+01:00" from a time stamp; "" for an empty one.
std::string dateText(const GsmObsTime &t) {
    if (t.year == 0 && t.month == 0 && t.day == 0) return std::string();
    int zone = t.timeZone;
    char sign = zone < 0 ? '-' : '+';
    if (zone < 0) zone = -zone;
    int year = t.year < 100 ? 2000 + t.year : t.year;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", year % 10000, t.month % 100,
                  t.day % 100, t.hour % 100, t.minute % 100, t.second % 100, sign, (zone / 4) % 100,
                  (zone % 4) * 15);
    return buf;
}

int digits(const std::string &s, size_t pos, size_t n, int *out) {
    if (pos + n > s.size()) return -1;
    int v = 0;
    for (size_t i = 0; i < n; ++i) {
        char c = s[pos + i];
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    *out = v;
    return 0;
}

// The time stamp of "yyyy-MM-ddThh:mm:ss" with an optional zone ("Z",
// "+hh:mm", "+hhmm", "+hh"), or of the basic form "yyyyMMddThhmmss".
// false when the text is no such date (t untouched).
bool parseDate(const std::string &s, GsmObsTime *t) {
    GsmObsTime d{};
    size_t p = 0;
    bool extended = s.size() > 4 && s[4] == '-';
    if (digits(s, 0, 4, &d.year) < 0) return false;
    p = extended ? 5 : 4;
    if (digits(s, p, 2, &d.month) < 0) return false;
    p += extended ? 3 : 2;
    if (digits(s, p, 2, &d.day) < 0) return false;
    p += 2;
    if (p >= s.size() || (s[p] != 'T' && s[p] != 't' && s[p] != ' ')) return false;
    ++p;
    if (digits(s, p, 2, &d.hour) < 0) return false;
    p += extended ? 3 : 2;
    if (digits(s, p, 2, &d.minute) < 0) return false;
    p += extended ? 3 : 2;
    if (digits(s, p, 2, &d.second) < 0) return false;
    p += 2;
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31 || d.hour > 23 || d.minute > 59 ||
        d.second > 59)
        return false;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) {
        int sign = s[p] == '-' ? -1 : 1;
        int hh = 0, mm = 0;
        if (digits(s, p + 1, 2, &hh) < 0) return false;
        size_t q = p + 3;
        if (q < s.size() && s[q] == ':') ++q;
        if (q < s.size() && digits(s, q, 2, &mm) < 0) return false;
        if (hh > 19 || mm > 59) return false;
        d.timeZone = sign * (hh * 4 + mm / 15);
    }
    *t = d;
    return true;
}

class Writer {
public:
    explicit Writer(AbsFile *f) : file(f) {}
    void line(const std::string &s) {
        out += s;
        out += "\r\n";
    }
    int flush() {
        int n = static_cast<int>(out.size());
        int rc = file->write(file, out.data(), n);
        if (rc < 0) return rc;
        return rc == n ? n : HK_ERR_IO;
    }

private:
    AbsFile *file;
    std::string out;
};

void writeCard(Writer &w, const char *address) {
    w.line("BEGIN:VCARD");
    w.line("VERSION:2.1");
    w.line("TEL:" + oneLine(address));
    w.line("END:VCARD");
}

// The name of a property line (up to ";" or ":") and its value (after the
// first ":"); false for a line without ":".
bool splitProperty(const std::string &line, std::string *name, std::string *value) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) return false;
    size_t semi = line.find(';');
    size_t end = (semi != std::string::npos && semi < colon) ? semi : colon;
    *name = trim(line.substr(0, end));
    *value = trim(line.substr(colon + 1));
    return true;
}

// Bytes of the longest prefix of s (at most max bytes) that ends at a
// UTF-8 character boundary.
size_t utf8Cut(const std::string &s, size_t max) {
    if (s.size() <= max) return s.size();
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return n;
}

}  // namespace

int Vmsg_enc(AbsFile *file, const SmsRecord *rec, int type, int box, int status) {
    if (!file || !file->write || !rec) return VMSG_ERR_ARG;
    if (type != SMS_DELIVER && type != SMS_SUBMIT && type != SMS_STATUS_REPORT) return VMSG_ERR_ARG;
    if (box < VMSG_BOX_AUTO || box > VMSG_BOX_SENTBOX) return VMSG_ERR_ARG;
    bool received = type != SMS_SUBMIT;
    if (status < 0 || status > 3) status = received ? SMS_STAT_REC_UNREAD : SMS_STAT_STO_UNSENT;
    if (box == VMSG_BOX_AUTO) {
        if (received || status <= SMS_STAT_REC_READ)
            box = VMSG_BOX_INBOX;
        else
            box = status == SMS_STAT_STO_SENT ? VMSG_BOX_SENTBOX : VMSG_BOX_OUTBOX;
    }
    // The record's own bounds: never read behind its fields.
    char address[SMS_ADDRESS_SIZE];
    std::memcpy(address, rec->address, sizeof address);
    address[sizeof address - 1] = 0;

    Writer w(file);
    w.line("BEGIN:VMSG");
    w.line("VERSION:1.1");
    w.line(std::string("X-IRMC-STATUS:") + kStatusNames[status]);
    w.line(std::string("X-IRMC-BOX:") + kBoxNames[box]);
    if (received) writeCard(w, address);
    w.line("BEGIN:VENV");
    if (!received) writeCard(w, address);
    w.line("BEGIN:VBODY");
    w.line("Date:" + (received ? dateText(rec->scTime) : std::string()));
    size_t n = rec->textLength < static_cast<size_t>(SMS_TEXT_SIZE) ? rec->textLength : static_cast<size_t>(SMS_TEXT_SIZE);
    std::string body;
    if (rec->isBinary) {
        static const char hex[] = "0123456789ABCDEF";
        for (size_t i = 0; i < n; ++i) {
            unsigned char c = static_cast<unsigned char>(rec->text[i]);
            body += hex[c >> 4];
            body += hex[c & 15];
        }
        w.line(body);
    } else {
        // The text up to its terminating zero (within textLength); each of
        // its line ends (CR LF, LF or CR) becomes one line of the body.
        std::string text(rec->text, n);
        size_t z = text.find('\0');
        if (z != std::string::npos) text.resize(z);
        std::string cur;
        for (size_t i = 0; i < text.size(); ++i) {
            char c = text[i];
            if (c == '\r' || c == '\n') {
                w.line(cur);
                cur.clear();
                if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            } else {
                cur += c;
            }
        }
        w.line(cur);
    }
    w.line("END:VBODY");
    w.line("END:VENV");
    w.line("END:VMSG");
    return w.flush();
}

int Vmsg_dec(AbsFile *file, SmsRecord *rec, int *type) {
    if (!file || !file->read || !rec) return VMSG_ERR_ARG;
    std::string data;
    char chunk[1024];
    for (;;) {
        int rc = file->read(file, chunk, sizeof chunk);
        if (rc < 0) return rc;
        if (rc == 0) break;
        if (rc > static_cast<int>(sizeof chunk)) return VMSG_ERR_FORMAT;
        data.append(chunk, static_cast<size_t>(rc));
        if (data.size() > VMSG_MAX_OBJECT) return VMSG_ERR_FORMAT;
    }
    // Lines, without their line ends.
    std::vector<std::string> lines;
    {
        std::string cur;
        for (size_t i = 0; i < data.size(); ++i) {
            char c = data[i];
            if (c == '\r' || c == '\n') {
                lines.push_back(cur);
                cur.clear();
                if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n') ++i;
            } else {
                cur += c;
            }
        }
        if (!cur.empty()) lines.push_back(cur);
    }
    size_t first = 0;
    while (first < lines.size() && trim(lines[first]).empty()) ++first;
    if (first == lines.size() || !equalsNoCase(trim(lines[first]), "BEGIN:VMSG")) return VMSG_ERR_FORMAT;
    // The body: from the first BEGIN:VBODY to the last END:VBODY.
    size_t bodyBegin = lines.size(), bodyEnd = lines.size();
    for (size_t i = first; i < lines.size(); ++i)
        if (equalsNoCase(trim(lines[i]), "BEGIN:VBODY")) {
            bodyBegin = i;
            break;
        }
    for (size_t i = lines.size(); i > bodyBegin + 1 && bodyBegin < lines.size(); --i)
        if (equalsNoCase(trim(lines[i - 1]), "END:VBODY")) {
            bodyEnd = i - 1;
            break;
        }
    if (bodyBegin == lines.size() || bodyEnd == lines.size()) return VMSG_ERR_FORMAT;

    std::string status, box, originator, recipient;
    bool haveOriginator = false, haveRecipient = false;
    std::vector<std::string> stack;
    for (size_t i = first; i < bodyBegin; ++i) {
        std::string l = trim(lines[i]);
        if (l.empty()) continue;
        std::string name, value;
        if (!splitProperty(l, &name, &value)) continue;
        if (equalsNoCase(name, "BEGIN")) {
            if (stack.size() >= 8 || value.empty()) return VMSG_ERR_FORMAT;
            if (stack.empty() && !equalsNoCase(value, "VMSG")) return VMSG_ERR_FORMAT;
            stack.push_back(value);
            continue;
        }
        if (equalsNoCase(name, "END")) {
            if (stack.size() < 2 || !equalsNoCase(value, stack.back().c_str())) return VMSG_ERR_FORMAT;
            stack.pop_back();
            continue;
        }
        if (stack.empty()) return VMSG_ERR_FORMAT;
        const std::string &where = stack.back();
        if (stack.size() == 1) {
            if (equalsNoCase(name, "X-IRMC-STATUS")) status = value;
            if (equalsNoCase(name, "X-IRMC-BOX")) box = value;
        } else if (equalsNoCase(where, "VCARD") && equalsNoCase(name, "TEL")) {
            bool inEnvelope = stack.size() >= 3 && equalsNoCase(stack[stack.size() - 2], "VENV");
            std::string *target = inEnvelope ? &recipient : &originator;
            bool *have = inEnvelope ? &haveRecipient : &haveOriginator;
            if (!*have) {
                *target = value;
                *have = true;
            }
        }
    }
    if (stack.size() < 2 || !equalsNoCase(stack.back(), "VENV")) return VMSG_ERR_FORMAT;
    for (size_t i = bodyEnd + 1; i < lines.size(); ++i) {
        std::string l = trim(lines[i]);
        if (l.empty()) continue;
        std::string name, value;
        if (stack.empty() || !splitProperty(l, &name, &value) || !equalsNoCase(name, "END") ||
            !equalsNoCase(value, stack.back().c_str()))
            return VMSG_ERR_FORMAT;
        stack.pop_back();
    }
    if (!stack.empty()) return VMSG_ERR_FORMAT;

    int msgType;
    if (!box.empty())
        msgType = equalsNoCase(box, "INBOX") ? SMS_DELIVER : SMS_SUBMIT;
    else
        msgType = (equalsNoCase(status, "READ") || equalsNoCase(status, "UNREAD")) ? SMS_DELIVER : SMS_SUBMIT;
    const std::string &address =
        msgType == SMS_DELIVER ? (haveOriginator ? originator : recipient) : (haveRecipient ? recipient : originator);
    if (address.size() > SMS_ADDRESS_SIZE - 2) return VMSG_ERR_FORMAT;

    std::memset(rec, 0, sizeof *rec);
    std::memcpy(rec->address, address.data(), address.size());
    size_t line = bodyBegin + 1;
    if (line < bodyEnd && beginsNoCase(lines[line], "Date:")) {
        if (msgType == SMS_DELIVER) parseDate(trim(lines[line].substr(5)), &rec->scTime);
        ++line;
    }
    std::string text;
    for (size_t i = line; i < bodyEnd; ++i) {
        if (i > line) text += '\n';
        text += lines[i];
    }
    size_t z = text.find('\0');
    if (z != std::string::npos) text.resize(z);
    size_t n = utf8Cut(text, SMS_TEXT_SIZE - 1);
    std::memcpy(rec->text, text.data(), n);
    rec->text[n] = 0;
    rec->textLength = static_cast<uint8_t>(n);
    if (type) *type = msgType;
    return 0;
}
