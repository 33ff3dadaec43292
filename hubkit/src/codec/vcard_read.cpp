// vCard codec: the property reader and the reader of one vCard into
// property records.
#include "hubkit/vcard_read.h"

#include <cstring>
#include <string>
#include <vector>

#include "codec/code_page.h"
#include "codec/vcard_shared.h"

using hk::codec::copyUtf8;
using hk::codec::vcard::upper;

namespace {

// Bytes kept of one logical line: the name and parameters and a value of
// VCARD_MAX_LINE bytes (quoted-printable takes three bytes a byte).
const size_t kLineKeep = 3 * VCARD_MAX_LINE + 512;

std::string upperCase(std::string s) {
    for (char &c : s) c = upper(c);
    return s;
}

bool equalsNoCase(const std::string &a, const char *b) { return upperCase(a) == b; }

// The file read through a small buffer; the position that the file is left
// at is the end of what was taken.
class Source {
public:
    explicit Source(AbsFile *f) : file_(f) { start_ = f->position(f); }
    ~Source() { file_->seek(file_, start_ + static_cast<long>(taken_), ABSFILE_SEEK_SET); }
    Source(const Source &) = delete;
    Source &operator=(const Source &) = delete;

    // The next byte (-1 at the end, -2 on a read failure in error()).
    int peek() {
        if (!back_.empty()) return static_cast<unsigned char>(back_[0]);
        if (off_ >= len_ && !fill()) return -1;
        return static_cast<unsigned char>(buf_[off_]);
    }
    int take() {
        const int c = peek();
        if (c < 0) return c;
        if (!back_.empty()) back_.erase(0, 1);
        else ++off_;
        ++taken_;
        return c;
    }
    // Gives bytes taken last back to be read again.
    void unread(const std::string &raw) {
        back_ = raw + back_;
        taken_ -= raw.size();
    }
    int error() const { return error_; }

    // One physical line without its line end (CR LF, LF or CR). kept gets at
    // most room bytes of it; last is its last byte (-1 when empty). false at
    // the end of the file with nothing read.
    bool line(std::string &kept, size_t room, int *last, std::string *raw = nullptr) {
        kept.clear();
        *last = -1;
        int c = peek();
        if (c < 0) return false;
        while ((c = take()) >= 0) {
            if (raw) *raw += static_cast<char>(c);
            if (c == '\n') break;
            if (c == '\r') {
                if (peek() == '\n') {
                    take();
                    if (raw) *raw += '\n';
                }
                break;
            }
            if (kept.size() < room) kept += static_cast<char>(c);
            *last = c;
        }
        return true;
    }

private:
    bool fill() {
        if (eof_ || error_) return false;
        const int n = file_->read(file_, buf_, sizeof buf_);
        if (n < 0) error_ = n;
        if (n <= 0) {
            eof_ = true;
            return false;
        }
        len_ = n;
        off_ = 0;
        return true;
    }

    AbsFile *file_;
    long start_ = 0;
    size_t taken_ = 0;
    char buf_[512];
    int len_ = 0;
    int off_ = 0;
    bool eof_ = false;
    int error_ = 0;
    std::string back_;
};

struct RawProp {
    std::string name;                 // upper case, without group
    std::vector<std::string> params;  // upper case, as written
    std::string value;                // the value bytes as they travel
};

// Splits a header "group.NAME;P1;P2=V" into the property.
void splitHeader(const std::string &header, RawProp *p) {
    size_t semi = header.find(';');
    std::string name = header.substr(0, semi);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name = name.substr(dot + 1);
    p->name = upperCase(name);
    p->params.clear();
    while (semi != std::string::npos) {
        const size_t next = header.find(';', semi + 1);
        std::string par = header.substr(semi + 1, next == std::string::npos ? std::string::npos : next - semi - 1);
        if (!par.empty()) p->params.push_back(upperCase(par));
        semi = next;
    }
}

bool hasParam(const RawProp &p, const char *a, const char *b = nullptr, const char *c = nullptr) {
    for (const std::string &par : p.params)
        if (par == a || (b && par == b) || (c && par == c)) return true;
    return false;
}

bool isQuotedPrintable(const RawProp &p) { return hasParam(p, "QUOTED-PRINTABLE", "ENCODING=QUOTED-PRINTABLE"); }
bool isBase64(const RawProp &p) { return hasParam(p, "BASE64", "ENCODING=BASE64", "ENCODING=B"); }
bool isEightBit(const RawProp &p) { return hasParam(p, "8BIT", "ENCODING=8BIT"); }

bool isEndLine(const std::string &line) {
    std::string s = upperCase(line);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s == "END:VCARD";
}

void appendKept(std::string &value, const std::string &more) {
    if (value.size() < kLineKeep) value += more.substr(0, kLineKeep - value.size());
}

// The next property: 1, 0 at the end of the file, or the read failure.
// v30: the card is of version 3.0, whose folded lines lose the one blank
// that begins them (2.1 folds at white space, which stays).
int readProp(Source &src, RawProp *p, bool v30) {
    std::string text, more;
    int last = -1;
    for (;;) {
        if (!src.line(text, kLineKeep, &last)) return src.error() ? src.error() : 0;
        if (v30) {
            // 3.0 folds anywhere, the name and parameters too.
            int next;
            while ((next = src.peek()) == ' ' || next == '\t') {
                src.line(more, kLineKeep, &last);
                if (!more.empty()) appendKept(text, more.substr(1));
            }
        }
        if (text.find(':') != std::string::npos) break;
        // An empty line, or one without a value: passed over.
    }
    const size_t colon = text.find(':');
    splitHeader(text.substr(0, colon), p);
    const bool qp = isQuotedPrintable(*p);
    // The phone's own continuation of an 8-bit text: a line break travels
    // as a backslash at the end of the line, and the text goes on on the
    // next line, whatever that line begins with.
    const bool continued = !qp && !isBase64(*p) && isEightBit(*p);
    std::string value = text.substr(colon + 1);
    for (;;) {
        const int next = src.peek();
        if (qp && last == '=') {
            // Soft line break: the "=" goes and the next line follows on,
            // unless that line ends the object (a value cut short).
            if (!value.empty() && value.back() == '=') value.pop_back();
            std::string raw;
            if (!src.line(more, kLineKeep, &last, &raw)) break;
            if (isEndLine(more)) {
                src.unread(raw);
                break;
            }
            appendKept(value, more);
            continue;
        }
        if (continued && last == '\\' && !value.empty() && value.back() == '\\') {
            // A text that ends with a backslash before the object's end line
            // keeps it: the end line is no part of the value.
            std::string raw;
            if (!src.line(more, kLineKeep, &last, &raw)) break;
            if (isEndLine(more)) {
                src.unread(raw);
                break;
            }
            value.pop_back();
            appendKept(value, "\r\n" + more);
            continue;
        }
        if (!v30 && (next == ' ' || next == '\t')) {
            src.line(more, kLineKeep, &last);
            appendKept(value, more);
            continue;
        }
        break;
    }
    p->value = value;
    return 1;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string qpDecode(const std::string &in) {
    std::string out;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '=' && i + 2 < in.size()) {
            const int h = hexValue(in[i + 1]), l = hexValue(in[i + 2]);
            if (h >= 0 && l >= 0) {
                out += static_cast<char>(h * 16 + l);
                i += 2;
                continue;
            }
        }
        out += in[i];
    }
    return out;
}

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Base64 bytes; blanks (of folded lines) are passed over, so is what
// follows the padding. false for a value with other characters.
bool base64Decode(const std::string &in, std::string *out) {
    out->clear();
    unsigned bits = 0;
    int have = 0;
    for (char c : in) {
        if (c == ' ' || c == '\t') continue;
        if (c == '=') break;
        const int v = base64Value(c);
        if (v < 0) return false;
        bits = (bits << 6) | static_cast<unsigned>(v);
        have += 6;
        if (have >= 8) {
            have -= 8;
            *out += static_cast<char>((bits >> have) & 0xFF);
        }
    }
    return true;
}

// Undoes the escapes of a 3.0 text: "\n" (also "\N") is a line break,
// "\,", "\;" and "\\" the character; a structured value keeps "\;" and
// "\\", which its parts are split by. A backslash before any other
// character stays.
std::string unescape30(const std::string &in, bool structured) {
    std::string out;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\' || i + 1 == in.size()) {
            out += in[i];
            continue;
        }
        const char c = in[i + 1];
        if (c == 'n' || c == 'N') out += "\r\n";
        else if (c == ',') out += ',';
        else if ((c == ';' || c == '\\') && !structured) out += c;
        else if (c == ';' || c == '\\') out += in.substr(i, 2);
        else {
            out += in[i];
            continue;
        }
        ++i;
    }
    return out;
}

bool isStructured(const std::string &name) { return name == "N" || name == "ADR" || name == "ORG"; }

std::string decodeCharset(const RawProp &p) {
    std::string charset;
    bool qp = false, b64 = false;
    for (const std::string &par : p.params) {
        if (par.compare(0, 8, "CHARSET=") == 0) charset = par.substr(8);
        if (par == "QUOTED-PRINTABLE" || par == "ENCODING=QUOTED-PRINTABLE") qp = true;
        if (par == "BASE64" || par == "ENCODING=BASE64" || par == "ENCODING=B") b64 = true;
    }
    std::string bytes = qp ? qpDecode(p.value) : p.value;
    std::string decoded;
    if (!qp && b64 && base64Decode(p.value, &decoded)) bytes = decoded;
    if (bytes.size() > VCARD_MAX_LINE) bytes.resize(VCARD_MAX_LINE);
    if (charset == "ISO-8859-1" || charset == "LATIN1") return hk::codec::latin1ToUtf8(bytes);
    if (charset == "WINDOWS-1252" || charset == "CP1252") return hk::codec::cp1252ToUtf8(bytes);
    if (hk::codec::isUtf8(bytes)) return bytes;
    // A value cut inside a character at VCARD_MAX_LINE is still UTF-8.
    if (bytes.size() == VCARD_MAX_LINE) {
        std::string whole = bytes;
        for (int k = 0; k < 3 && !whole.empty(); ++k) {
            whole.pop_back();
            if (hk::codec::isUtf8(whole)) return whole;
        }
    }
    return hk::codec::cp1252ToUtf8(bytes);
}

// The value as UTF-8: transfer encoding undone, character set converted,
// and in a 3.0 card the escapes of a text undone. A base64 value that is
// not base64 is kept as it came.
std::string decodeValue(const RawProp &p, bool v30) {
    const std::string v = decodeCharset(p);
    return v30 && !isBase64(p) ? unescape30(v, isStructured(p.name)) : v;
}

// Type words of a property: bare parameters and the values of TYPE=.
std::vector<std::string> typeWords(const RawProp &p) {
    std::vector<std::string> words;
    for (const std::string &par : p.params) {
        const size_t eq = par.find('=');
        if (eq == std::string::npos) {
            words.push_back(par);
            continue;
        }
        if (par.compare(0, eq, "TYPE") != 0) continue;
        size_t from = eq + 1;
        while (from <= par.size()) {
            const size_t comma = par.find(',', from);
            words.push_back(par.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
    }
    return words;
}

bool has(const std::vector<std::string> &words, const char *w) {
    for (const std::string &s : words)
        if (s == w) return true;
    return false;
}

char placeLetter(const std::vector<std::string> &w) {
    if (has(w, "WORK")) return 'W';
    if (has(w, "HOME")) return 'H';
    return 'P';
}

// The record code of a property, "" for one without a code.
std::string codeOf(const RawProp &p, int *pref) {
    const std::vector<std::string> w = typeWords(p);
    *pref = has(w, "PREF") ? 1 : 0;
    const std::string &n = p.name;
    if (n == "N") return "N";
    if (n == "ORG") return "O";
    if (n == "TITLE") return "L";
    if (n == "BDAY") return "B";
    if (n == "NOTE") return "M";
    if (n == "TEL") {
        char kind = 'V';
        if (has(w, "FAX")) kind = 'F';
        else if (has(w, "CELL")) kind = 'C';
        else if (has(w, "PAGER")) kind = 'P';
        else if (has(w, "MSG")) kind = 'M';
        return std::string("T") + placeLetter(w) + kind;
    }
    if (n == "EMAIL") return std::string("E") + placeLetter(w);
    if (n == "ADR") return std::string("A") + placeLetter(w);
    *pref = 0;
    return std::string();
}

int kindOf(const std::string &name) {
    static const struct {
        const char *name;
        int kind;
    } kKinds[] = {{"N", VCARD_KIND_N},     {"BDAY", VCARD_KIND_BDAY}, {"TEL", VCARD_KIND_TEL},
                  {"EMAIL", VCARD_KIND_EMAIL}, {"URL", VCARD_KIND_URL}, {"ADR", VCARD_KIND_ADR},
                  {"FN", VCARD_KIND_FN},   {"ORG", VCARD_KIND_ORG},   {"TITLE", VCARD_KIND_TITLE},
                  {"NOTE", VCARD_KIND_NOTE}};
    for (const auto &k : kKinds)
        if (name == k.name) return k.kind;
    return VCARD_KIND_OTHER;
}

bool usable(AbsFile *f) { return f && f->read && f->seek && f->position; }

}  // namespace

int Vcard_get(AbsFile *file, char *name, int nameSize, char *value, int valueSize) {
    return Vcard_getk(file, name, nameSize, value, valueSize, nullptr);
}

int Vcard_getk(AbsFile *file, char *name, int nameSize, char *value, int valueSize, int *kind) {
    if (kind) *kind = VCARD_KIND_OTHER;
    if (!usable(file) || !name || nameSize < 1 || !value || valueSize < 1) return VCARD_ERR_ARG;
    name[0] = '\0';
    value[0] = '\0';
    Source src(file);
    RawProp p;
    for (;;) {
        // One property at a time knows no card version: read by the 2.1
        // rules.
        const int r = readProp(src, &p, false);
        if (r < 0) return r;
        if (r == 0) return VCARD_ERR_FORMAT;
        if (p.name == "BEGIN" || p.name == "VERSION") continue;
        if (p.name == "END") {
            if (equalsNoCase(p.value, "VCARD")) return 0;
            continue;
        }
        copyUtf8(p.name, name, nameSize);
        copyUtf8(decodeValue(p, false), value, valueSize);
        if (kind) *kind = kindOf(p.name);
        return 1;
    }
}

int Vcard_dec(AbsFile *file, VcardProp *props, int max) {
    if (!usable(file) || (!props && max > 0)) return VCARD_ERR_ARG;
    Source src(file);
    RawProp p;
    bool begun = false, v30 = false;
    int count = 0;
    for (;;) {
        const int r = readProp(src, &p, v30);
        if (r < 0) return r;
        if (r == 0) return VCARD_ERR_FORMAT;
        if (p.name == "BEGIN" && equalsNoCase(p.value, "VCARD")) {
            begun = true;
            continue;
        }
        if (!begun) continue;
        if (p.name == "VERSION") {
            std::string version = p.value;
            while (!version.empty() && (version.back() == ' ' || version.back() == '\t')) version.pop_back();
            v30 = version == "3.0";
            continue;
        }
        if (p.name == "END" && equalsNoCase(p.value, "VCARD")) return count;
        int pref = 0;
        const std::string code = codeOf(p, &pref);
        if (code.empty() || count >= max) continue;
        VcardProp &rec = props[count++];
        std::memset(&rec, 0, sizeof rec);
        copyUtf8(code, rec.name, sizeof rec.name);
        copyUtf8(decodeValue(p, v30), rec.value, sizeof rec.value);
        rec.flag = pref;
    }
}
