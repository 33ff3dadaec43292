// vCard 2.1 codec: writer, property reader, property records.
#include "hubkit/vcard.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "codec/code_page.h"
#include "hubkit/hk_result.h"

using hk::codec::copyUtf8;

namespace {

// ---- reading ----------------------------------------------------------------

// Bytes kept of one logical line: the name and parameters and a value of
// VCARD_MAX_LINE bytes (quoted-printable takes three bytes a byte).
const size_t kLineKeep = 3 * VCARD_MAX_LINE + 512;

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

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

// ---- writing ----------------------------------------------------------------

bool printable(const std::string &v) {
    for (unsigned char c : v)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

bool hasControl(const std::string &v) {
    for (unsigned char c : v)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

bool isNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The text from at on begins like a property line: a name (with a group)
// followed by ":" or ";".
bool looksLikeHead(const std::string &v, size_t at) {
    size_t j = at;
    while (j < v.size() && isNameChar(v[j])) ++j;
    return j > at && j < v.size() && (v[j] == ':' || v[j] == ';');
}

// One property line (or its quoted-printable lines) with CR LF.
void putProperty(std::string &out, const std::string &head, const std::string &raw, int flags) {
    const std::string v = hk::codec::isUtf8(raw) ? raw : hk::codec::cp1252ToUtf8(raw);
    if (printable(v)) {
        out += head + ":" + v + "\r\n";
        return;
    }
    // An 8-bit text that ends with a backslash would read as continued on
    // the next line (the phones' own form of a line break).
    if ((flags & VCARD_ENC_8BIT) && !hasControl(v) && v.back() != '\\') {
        out += head + ";CHARSET=UTF-8;ENCODING=8BIT:" + v + "\r\n";
        return;
    }
    static const char hex[] = "0123456789ABCDEF";
    std::string line = head + ";CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:";
    for (size_t i = 0; i < v.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(v[i]);
        std::string piece;
        const bool lastBlank = (c == ' ' || c == '\t') && i + 1 == v.size();
        if (c < 0x20 || c > 0x7E || c == '=' || lastBlank) {
            piece += '=';
            piece += hex[c >> 4];
            piece += hex[c & 15];
        } else {
            piece += static_cast<char>(c);
        }
        if (line.size() + piece.size() > 75) {
            out += line + "=\r\n";
            line.clear();
            // A line that goes on after a soft line break must not begin
            // as a property or an object boundary would ("END:VCARD",
            // "TEL:"): its first character is then escaped.
            if (piece.size() == 1 && looksLikeHead(v, i)) {
                piece = "=";
                piece += hex[c >> 4];
                piece += hex[c & 15];
            }
        }
        line += piece;
    }
    out += line + "\r\n";
}

std::string telParams(int types) {
    std::string s;
    if (types & VCARD_TYPE_PREF) s += ";PREF";
    if (types & VCARD_TYPE_HOME) s += ";HOME";
    if (types & VCARD_TYPE_WORK) s += ";WORK";
    if (types & VCARD_TYPE_CELL) s += ";CELL";
    if (types & VCARD_TYPE_FAX) s += ";FAX";
    if (types & VCARD_TYPE_PAGER) s += ";PAGER";
    if (types & VCARD_TYPE_MSG) s += ";MSG";
    if (types & VCARD_TYPE_VOICE) s += ";VOICE";
    return s;
}

int placeTypes(char place) {
    if (place == 'H') return VCARD_TYPE_HOME;
    if (place == 'W') return VCARD_TYPE_WORK;
    return 0;
}

// The types of a telephone code ("TPC"), -1 for a code that is none.
int telTypes(const char *code) {
    if (std::strlen(code) != 3 || code[0] != 'T') return -1;
    if (code[1] != 'P' && code[1] != 'H' && code[1] != 'W') return -1;
    int t = placeTypes(code[1]);
    switch (code[2]) {
    case 'V': return t | (t ? VCARD_TYPE_VOICE : 0);
    case 'C': return t | VCARD_TYPE_CELL;
    case 'F': return t | VCARD_TYPE_FAX;
    case 'P': return t | VCARD_TYPE_PAGER;
    case 'M': return t | VCARD_TYPE_MSG;
    default: return -1;
    }
}

std::string escapePart(const char *part, size_t room) {
    std::string s;
    for (size_t i = 0; i < room && part[i]; ++i) {
        if (part[i] == ';' || part[i] == '\\') s += '\\';
        s += part[i];
    }
    return s;
}

// The escaped parts separated by ";"; with dropTrailing the empty parts at
// the end are left out (one part is always written).
std::string joinParts(const std::string *parts, int n, bool dropTrailing) {
    int used = n;
    while (dropTrailing && used > 1 && parts[used - 1].empty()) --used;
    std::string value = n > 0 ? parts[0] : std::string();
    for (int i = 1; i < used; ++i) value += ";" + parts[i];
    return value;
}

// Copies a joined value into out, cut between characters and never inside
// an escape: every backslash of a joined value opens a pair.
int copyJoined(const std::string &value, char *out, int size) {
    int n = copyUtf8(value, out, size);
    int backslashes = 0;
    while (backslashes < n && out[n - 1 - backslashes] == '\\') ++backslashes;
    if (backslashes % 2) out[--n] = '\0';
    return n;
}

// The parts of a structured value, "\;" and "\\" undone. At most max parts:
// beyond them the rest is dropped, or with keepRest joined to the last part
// with its ";" separators.
std::vector<std::string> splitParts(const char *value, size_t max, bool keepRest) {
    std::vector<std::string> parts(1);
    if (!value) return parts;
    bool dropping = false;
    for (const char *p = value; *p; ++p) {
        if (*p == '\\' && (p[1] == ';' || p[1] == '\\')) {
            if (!dropping) parts.back() += p[1];
            ++p;
        } else if (*p == ';') {
            if (parts.size() < max) parts.emplace_back();
            else if (keepRest) parts.back() += ';';
            else dropping = true;
        } else if (!dropping) {
            parts.back() += *p;
        }
    }
    return parts;
}

std::string partText(const char *part, size_t room) {
    const void *z = std::memchr(part, 0, room);
    return std::string(part, z ? static_cast<const char *>(z) - part : room);
}

std::string nameValue(const VcardName *name) {
    std::string parts[5];
    if (name) {
        parts[0] = escapePart(name->family, sizeof name->family);
        parts[1] = escapePart(name->given, sizeof name->given);
        parts[2] = escapePart(name->middle, sizeof name->middle);
        parts[3] = escapePart(name->prefix, sizeof name->prefix);
        parts[4] = escapePart(name->suffix, sizeof name->suffix);
    }
    return joinParts(parts, 5, true);
}

int flush(AbsFile *file, const std::string &text) {
    if (!file || !file->write) return VCARD_ERR_ARG;
    const int n = static_cast<int>(text.size());
    const int r = file->write(file, text.data(), n);
    if (r < 0) return r;
    return r == n ? n : HK_ERR_IO;
}

}  // namespace

struct Vcard {
    AbsFile *file;
    std::string text;
};

// ---- the writer -------------------------------------------------------------

Vcard *Vcard_new(AbsFile *file) {
    if (!file) return nullptr;
    Vcard *vc = new (std::nothrow) Vcard;
    if (vc) vc->file = file;
    return vc;
}

void Vcard_delete(Vcard *vc) { delete vc; }

int Vcard_begin(Vcard *vc) {
    if (!vc) return VCARD_ERR_ARG;
    vc->text += "BEGIN:VCARD\r\nVERSION:2.1\r\n";
    return 0;
}

int Vcard_addName(Vcard *vc, const VcardName *name) {
    if (!vc) return VCARD_ERR_ARG;
    putProperty(vc->text, "N", nameValue(name), 0);
    return 0;
}

int Vcard_addTel(Vcard *vc, int types, const char *number) {
    if (!vc) return VCARD_ERR_ARG;
    putProperty(vc->text, "TEL" + telParams(types), number ? number : "", 0);
    return 0;
}

int Vcard_addMail(Vcard *vc, int types, const char *address) {
    if (!vc) return VCARD_ERR_ARG;
    putProperty(vc->text, "EMAIL;INTERNET" + telParams(types & (VCARD_TYPE_PREF | VCARD_TYPE_HOME | VCARD_TYPE_WORK)),
                address ? address : "", 0);
    return 0;
}

int Vcard_end(Vcard *vc) {
    if (!vc) return VCARD_ERR_ARG;
    vc->text += "END:VCARD\r\n";
    const int r = flush(vc->file, vc->text);
    vc->text.clear();
    return r;
}

// ---- the reader -------------------------------------------------------------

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

int Vcard_encx(AbsFile *file, const VcardProp *props, int count, int flags) {
    if (!file || !file->write || (!props && count > 0)) return VCARD_ERR_ARG;
    std::string out = "BEGIN:VCARD\r\nVERSION:2.1\r\n";
    for (int i = 0; i < count; ++i) {
        const VcardProp &rec = props[i];
        char code[sizeof rec.name + 1];
        std::memcpy(code, rec.name, sizeof rec.name);
        code[sizeof rec.name] = '\0';
        for (char *c = code; *c; ++c) *c = upper(*c);
        const void *z = std::memchr(rec.value, 0, sizeof rec.value);
        const std::string value(rec.value, z ? static_cast<const char *>(z) - rec.value : sizeof rec.value);
        if (value.empty()) continue;
        const int pref = rec.flag ? VCARD_TYPE_PREF : 0;
        std::string head;
        const char *plain = !std::strcmp(code, "N")   ? "N"
                            : !std::strcmp(code, "O") ? "ORG"
                            : !std::strcmp(code, "L") ? "TITLE"
                            : !std::strcmp(code, "B") ? "BDAY"
                            : !std::strcmp(code, "M") ? "NOTE"
                                                      : nullptr;
        if (plain) head = std::string(plain) + telParams(pref);
        else if (telTypes(code) >= 0) head = "TEL" + telParams(telTypes(code) | pref);
        else if (std::strlen(code) == 2 && (code[0] == 'E' || code[0] == 'A') &&
                 (code[1] == 'P' || code[1] == 'H' || code[1] == 'W'))
            head = std::string(code[0] == 'E' ? "EMAIL;INTERNET" : "ADR") + telParams(placeTypes(code[1]) | pref);
        else continue;
        putProperty(out, head, value, flags);
    }
    out += "END:VCARD\r\n";
    return flush(file, out);
}

// ---- names ------------------------------------------------------------------

int VcardName_dec(VcardName *name, const char *value) {
    if (!name) return VCARD_ERR_ARG;
    std::memset(name, 0, sizeof *name);
    std::vector<std::string> parts = splitParts(value, 5, false);
    parts.resize(5);
    copyUtf8(parts[0], name->family, sizeof name->family);
    copyUtf8(parts[1], name->given, sizeof name->given);
    copyUtf8(parts[2], name->middle, sizeof name->middle);
    copyUtf8(parts[3], name->prefix, sizeof name->prefix);
    copyUtf8(parts[4], name->suffix, sizeof name->suffix);
    return 0;
}

int VcardName_toStr(const VcardName *name, char *out, int size) {
    if (!name || !out || size < 1) return VCARD_ERR_ARG;
    const std::string order[5] = {partText(name->prefix, sizeof name->prefix), partText(name->given, sizeof name->given),
                                  partText(name->middle, sizeof name->middle), partText(name->family, sizeof name->family),
                                  partText(name->suffix, sizeof name->suffix)};
    std::string text;
    for (const std::string &part : order) {
        if (part.empty()) continue;
        if (!text.empty()) text += ' ';
        text += part;
    }
    return copyUtf8(text, out, size);
}

int VpiCardName_dec(VcardName *name, const char *value) { return VcardName_dec(name, value); }

int VpiCardName_enc(const VcardName *name, char *out, int size) {
    if (!name || !out || size < 1) return VCARD_ERR_ARG;
    return copyJoined(nameValue(name), out, size);
}

// ---- addresses and organisations ----------------------------------------------

namespace {

struct AddrPart {
    char *text;
    size_t room;
};

// The seven parts of an address in their order.
void addrParts(X520Addr *a, AddrPart out[7]) {
    out[0] = {a->postOffice, sizeof a->postOffice};
    out[1] = {a->extended, sizeof a->extended};
    out[2] = {a->street, sizeof a->street};
    out[3] = {a->locality, sizeof a->locality};
    out[4] = {a->region, sizeof a->region};
    out[5] = {a->postalCode, sizeof a->postalCode};
    out[6] = {a->country, sizeof a->country};
}

}  // namespace

int X520Addr_dec(X520Addr *addr, const char *value) {
    if (!addr) return VCARD_ERR_ARG;
    std::memset(addr, 0, sizeof *addr);
    std::vector<std::string> parts = splitParts(value, 7, false);
    parts.resize(7);
    AddrPart room[7];
    addrParts(addr, room);
    for (int i = 0; i < 7; ++i) copyUtf8(parts[i], room[i].text, static_cast<int>(room[i].room));
    return 0;
}

int X520Addr_enc(const X520Addr *addr, char *out, int size) {
    if (!addr || !out || size < 1) return VCARD_ERR_ARG;
    AddrPart room[7];
    addrParts(const_cast<X520Addr *>(addr), room);
    std::string parts[7];
    for (int i = 0; i < 7; ++i) parts[i] = escapePart(room[i].text, room[i].room);
    return copyJoined(joinParts(parts, 7, false), out, size);
}

int X520Org_dec(X520Org *org, const char *value) {
    if (!org) return VCARD_ERR_ARG;
    std::memset(org, 0, sizeof *org);
    if (!value || !*value) return 0;
    const std::vector<std::string> parts = splitParts(value, X520_ORG_PARTS, true);
    for (const std::string &part : parts) copyUtf8(part, org->parts[org->count++], VCARD_PROP_VALUE);
    return 0;
}

int X520Org_toStr(const X520Org *org, const char *sep, int skipEmpty, char *out, int size) {
    if (!org || !out || size < 1) return VCARD_ERR_ARG;
    const int count = org->count < 0 ? 0 : (org->count > X520_ORG_PARTS ? X520_ORG_PARTS : org->count);
    std::string text;
    bool first = true;
    for (int i = 0; i < count; ++i) {
        const std::string part = partText(org->parts[i], VCARD_PROP_VALUE);
        if (skipEmpty && part.empty()) continue;
        if (!first && sep) text += sep;
        text += part;
        first = false;
    }
    return copyUtf8(text, out, size);
}

// ---- the stream splitter -------------------------------------------------------

struct VpiStrmDec {
    int depth = 0;           // objects open: 0 while looking for BEGIN:VCARD
    std::string object;      // bytes of the open object
    char head[12] = {};      // the current line's first bytes as they came
    size_t headLen = 0;
    bool headDone = false;   // the line's start matches no marker
};

namespace {

const char kBegin[] = "BEGIN:VCARD";
const char kEnd[] = "END:VCARD";

// The line's start so far is the start of marker (ignoring case).
bool startsAs(const VpiStrmDec *d, const char *marker) {
    for (size_t i = 0; i < d->headLen; ++i)
        if (!marker[i] || upper(d->head[i]) != marker[i]) return false;
    return true;
}

enum StepResult { kGoOn, kObject, kTooBig };

// One byte of the stream.
StepResult step(VpiStrmDec *d, char c) {
    const bool lineEnd = c == '\r' || c == '\n';
    if (d->depth > 0) {
        if (d->object.size() >= VPISTRM_MAX_OBJECT) {
            std::string().swap(d->object);
            d->depth = 0;
            d->headLen = 0;
            d->headDone = !lineEnd;  // the rest of this line is passed over
            return kTooBig;
        }
        d->object += c;
    }
    if (lineEnd) {
        d->headLen = 0;
        d->headDone = false;
        return kGoOn;
    }
    if (d->headDone) return kGoOn;
    d->head[d->headLen++] = c;
    const bool begin = startsAs(d, kBegin);
    const bool end = d->depth > 0 && startsAs(d, kEnd);
    if (begin && d->headLen == sizeof kBegin - 1) {
        if (d->depth++ == 0) d->object.assign(d->head, d->headLen);
        d->headDone = true;
    } else if (end && d->headLen == sizeof kEnd - 1) {
        d->headDone = true;
        if (--d->depth == 0) {
            d->object += "\r\n";
            return kObject;
        }
    } else if (!begin && !end) {
        d->headDone = true;
    }
    return kGoOn;
}

}  // namespace

VpiStrmDec *VpiStrmDec_new(void) { return new (std::nothrow) VpiStrmDec; }

void VpiStrmDec_delete(VpiStrmDec *dec) { delete dec; }

void VpiStrmDec_reset(VpiStrmDec *dec) {
    if (dec) *dec = VpiStrmDec();
}

int VpiStrmDec_do(VpiStrmDec *dec, AbsFile *in, AbsFile *out) {
    if (!dec || !in || !in->read || !out || !out->write) return VCARD_ERR_ARG;
    // Without a seek word nothing may be read past an object's end.
    const bool canGiveBack = in->seek != nullptr;
    char buf[512];
    for (;;) {
        const int n = in->read(in, buf, canGiveBack ? static_cast<int>(sizeof buf) : 1);
        if (n < 0) return n;
        if (n == 0) return 0;
        for (int i = 0; i < n; ++i) {
            const StepResult r = step(dec, buf[i]);
            if (r == kGoOn) continue;
            if (i + 1 < n) {
                const int back = in->seek(in, -static_cast<long>(n - i - 1), ABSFILE_SEEK_CUR);
                if (back < 0) return back;
            }
            if (r == kTooBig) return VCARD_ERR_FORMAT;
            std::string object;
            object.swap(dec->object);
            const int w = flush(out, object);
            return w < 0 ? w : 1;
        }
    }
}
