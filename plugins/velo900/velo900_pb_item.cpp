// The family's contact item.
#include "velo900_pb_item.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "hubkit/abs_file_mem.h"
#include "hubkit/cs_util.h"
#include "hubkit/stdout.h"
#include "hubkit/str_util.h"
#include "hubkit/vcard_qp.h"

namespace {

const char kSource[] = "Velo900_PbItem";

// A note text whose measure is above this is a long one.
const int kShortNote = 61;

// The measure of a note value: its bytes when all ASCII, else two for each
// UCS-2 unit.
int noteMeasure(const char *utf8) {
    if (StrUtil_isAllAscii(utf8)) return static_cast<int>(std::strlen(utf8));
    const int units = static_cast<int>(std::strlen(utf8)) + 1;
    std::unique_ptr<unsigned char[]> ucs2(new (std::nothrow) unsigned char[2 * units]);
    if (!ucs2) return kShortNote + 1;
    return 2 * CsUtil_utf8ToUcs2(utf8, -1, ucs2.get(), units);
}

bool startsNoCase(const std::string &s, size_t at, const char *prefix) {
    for (size_t i = 0; prefix[i]; ++i) {
        if (at + i >= s.size()) return false;
        char c = s[at + i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != prefix[i]) return false;
    }
    return true;
}

// One line of the codec's text, without its CR LF.
struct Line {
    size_t at, len;
    bool property;  // begins a property; false for a value's continuation
};

// The lines of the codec's text. A line continues a value after a
// quoted-printable soft line break ("=" at its end) or after an 8-bit
// text's backslash; every other line begins a property.
std::vector<Line> linesOf(const std::string &text) {
    std::vector<Line> lines;
    bool qp = false, eightBit = false, continues = false;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find("\r\n", at);
        const size_t next = end == std::string::npos ? text.size() : end + 2;
        if (end == std::string::npos) end = text.size();
        Line line{at, end - at, !continues};
        if (line.property) {
            const size_t colon = text.find(':', at);
            std::string head = text.substr(at, (colon < end ? colon : end) - at);
            for (char &c : head)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            qp = head.find(";ENCODING=QUOTED-PRINTABLE") != std::string::npos ||
                 head.find(";QUOTED-PRINTABLE") != std::string::npos;
            eightBit = head.find(";ENCODING=8BIT") != std::string::npos;
        }
        const char last = line.len ? text[end - 1] : '\0';
        continues = (qp && last == '=') || (eightBit && !qp && last == '\\');
        lines.push_back(line);
        at = next;
    }
    return lines;
}

// The length of a property line's name with its type parameters: up to the
// first CHARSET or ENCODING parameter, else up to the colon.
size_t typeLength(const std::string &text, const Line &line) {
    const size_t colon = text.find(':', line.at);
    const size_t head = (colon == std::string::npos || colon > line.at + line.len) ? line.len : colon - line.at;
    for (size_t i = 0; i < head; ++i)
        if (text[line.at + i] == ';' &&
            (startsNoCase(text, line.at + i + 1, "CHARSET=") || startsNoCase(text, line.at + i + 1, "ENCODING=")))
            return i;
    return head;
}

// The first property line after the first line whose name and type
// parameters are type; lines.size() when there is none.
size_t findType(const std::string &text, const std::vector<Line> &lines, const char *type) {
    const size_t n = std::strlen(type);
    for (size_t i = 1; i < lines.size(); ++i)
        if (lines[i].property && typeLength(text, lines[i]) == n && text.compare(lines[i].at, n, type) == 0) return i;
    return lines.size();
}

// A property of head (ending in its colon) with the value quoted-printable,
// as the codec writes it (Vcard_qpLines).
std::string quotedPrintable(const std::string &head, const std::string &v) {
    const int n = Vcard_qpLines(head.c_str(), v.data(), static_cast<int>(v.size()), nullptr, 0);
    if (n < 0) return std::string();
    std::string out(static_cast<size_t>(n) + 1, '\0');
    Vcard_qpLines(head.c_str(), v.data(), static_cast<int>(v.size()), &out[0], n + 1);
    out.resize(static_cast<size_t>(n));
    return out;
}

// Appends head, the text with a backslash before each of its line breaks
// (CR LF, or a CR or LF alone, each written as CR LF), and CR LF, the
// phone's 8-bit form. The line fits VELO900_LINE_SIZE bytes with a
// terminating zero: the text is cut between characters and line breaks.
// A text that this form would not bring back (one that ends with a
// backslash, which reads as continued, or one whose line after a break
// begins as an object boundary or as a custom line, which the phonebook's
// listing turns into a note) is written quoted-printable instead, its
// name taken from head.
void appendLine(std::string &out, const std::string &head, const char *utf8) {
    const size_t room = VELO900_LINE_SIZE - 1 - 2;
    std::string line = head, kept;
    bool unsafe = false;
    for (const char *p = utf8; *p;) {
        size_t len = 1;
        std::string piece;
        if (*p == '\r' || *p == '\n') {
            len = (p[0] == '\r' && p[1] == '\n') ? 2 : 1;
            piece = "\\\r\n";
        } else {
            while ((static_cast<unsigned char>(p[len]) & 0xC0) == 0x80) ++len;
            piece.assign(p, len);
        }
        if (line.size() + piece.size() > room) break;
        line += piece;
        kept += piece.size() == 3 && piece[0] == '\\' ? std::string("\r\n") : piece;
        p += len;
    }
    if (!kept.empty() && kept.back() == '\\') unsafe = true;
    for (size_t at = kept.find("\r\n"); !unsafe && at != std::string::npos; at = kept.find("\r\n", at + 2))
        unsafe = startsNoCase(kept, at + 2, "END:VCARD") || startsNoCase(kept, at + 2, "BEGIN:VCARD") ||
                 startsNoCase(kept, at + 2, "X-VELORAN-CUSTOM;");
    if (!unsafe) {
        out += line + "\r\n";
        return;
    }
    size_t name = std::min(head.find(";ENCODING="), head.find(";CHARSET="));
    if (name == std::string::npos) name = head.find(':');
    out += quotedPrintable(head.substr(0, name) + ";CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:", kept);
}

}  // namespace

Velo900PbItem::Velo900PbItem() {
    encodeFlag = VCARD_ENC_8BIT;
    allocBuffers();
}

Velo900PbItem::~Velo900PbItem() {
    delete[] voice.text;
    for (PbText &c : customs) delete[] c.text;
}

void Velo900PbItem::allocBuffers() {
    allocName(nameParts);
    allocText(orgText, VELO900_TEXT_SIZE);
    allocText(lText, VELO900_TEXT_SIZE);
    for (PbText *f : {&tpv, &twv, &tpf, &tpp, &tpc, &thv, &voice}) allocText(*f, VELO900_PHONE_SIZE);
    allocText(ep, VELO900_MAIL_SIZE);
    allocText(ew, VELO900_MAIL_SIZE);
    allocAddr(apParts);
    allocText(note, VELO900_NOTE_SIZE);
    for (PbText &c : customs) allocText(c, VELO900_CUSTOM_SIZE);
    clear();
}

void Velo900PbItem::clear() {
    PbItem::clear();
    customCount = 0;
    noteSwapped = 0;
    for (PbText *f : {&voice, &customs[0], &customs[1], &customs[2], &customs[3]})
        if (f->text) std::memset(f->text, 0, f->size);
}

void Velo900PbItem::dump() {
    Stdout_printf("voice = %s\n", voice.text ? voice.text : "");
    for (int i = 0; i < VELO900_CUSTOMS; ++i)
        if (customs[i].text) Stdout_printf("custom[%d] = %s\n", i, customs[i].text);
}

// ---- decoding -------------------------------------------------------------------

int Velo900PbItem::fromVcard(AbsFile *in) {
    std::unique_ptr<VcardProp[]> props(new (std::nothrow) VcardProp[VCARD_MAX_PROPS]);
    if (!props) return VCARD_ERR_MEM;
    const int n = Vcard_dec(in, props.get(), VCARD_MAX_PROPS);
    if (n < 0) return n;
    for (int i = 0; i < n; ++i) {
        const VcardProp *rec = &props[i];
        if (!StrUtil_stricmp(rec->name, "L")) takeConverted(lText, rec->value);
        else if (!StrUtil_stricmp(rec->name, "M")) splitNote(rec);
        else if (!StrUtil_stricmp(rec->name, "B")) takeCopiedUtf8(bText, rec->value);
        else if (!StrUtil_stricmp(rec->name, "N")) decodeName(rec);
        else if (!StrUtil_stricmp(rec->name, "O")) decodeOrg(rec);
        else if (rec->name[0] == 'A') decodeAddress(rec);
        else if (rec->name[0] == 'T') decodePhone(rec);
        else if (rec->name[0] == 'E') decodeEmail(rec);
        else decodeOther(rec);
    }
    return 0;
}

int Velo900PbItem::decodePhone(const VcardProp *rec) {
    PbText *same[] = {&tpc, &thv, &twv, &tpf, &tpp};
    const char *codes[] = {"TPC", "THV", "TWV", "TPF", "TPP"};
    for (int i = 0; i < 5; ++i) {
        if (StrUtil_stricmp(rec->name, codes[i])) continue;
        takeCopiedUtf8(*same[i], rec->value);
        return 0;
    }
    if (!StrUtil_stricmp(rec->name, "TPV")) {
        // The first voice number is the main one; any later one replaces
        // the second.
        takeCopiedUtf8(tpv.empty() ? tpv : voice, rec->value);
        return 0;
    }
    // A cell, fax or pager number of a place the phone has no field for
    // ("TEL;WORK;CELL:", "TEL;HOME;FAX:") takes the field of its kind while
    // that is still empty, rather than being lost.
    const size_t len = std::strlen(rec->name);
    PbText *kind = nullptr;
    if (len == 3 && (rec->name[1] == 'H' || rec->name[1] == 'W')) {
        if (rec->name[2] == 'C') kind = &tpc;
        else if (rec->name[2] == 'F') kind = &tpf;
        else if (rec->name[2] == 'P') kind = &tpp;
    }
    if (kind && kind->empty()) {
        takeCopiedUtf8(*kind, rec->value);
        return 0;
    }
    return addCustom(rec);
}

int Velo900PbItem::splitNote(const VcardProp *rec) {
    if (customCount >= VELO900_CUSTOMS) {
        Stdout_printf("Trace: %s, %d\n", kSource, 100);
        return 0;
    }
    const int measure = noteMeasure(rec->value);
    if (note.empty()) {
        takeConverted(note, rec->value);
        return 0;
    }
    PbText &custom = customs[customCount];
    if (measure <= kShortNote || noteSwapped) {
        takeConverted(custom, rec->value);
    } else {
        // The first long text takes the note's place; the note moves on.
        takeCopied(custom, note.text);
        takeConverted(note, rec->value);
    }
    if (measure > kShortNote) noteSwapped = 1;
    ++customCount;
    return 0;
}

// ---- encoding -------------------------------------------------------------------

VcardProp *Velo900PbItem::encodePhones(VcardProp *next) {
    next = PbItem::encodePhones(next);
    if (!voice.empty()) putCopied(next++, "TPM", voice.text);
    return next;
}

int Velo900PbItem::toVcard(AbsFile *out) {
    if (!out || !out->write) return VCARD_ERR_ARG;
    std::unique_ptr<VcardProp[]> props(new (std::nothrow) VcardProp[VCARD_MAX_PROPS]());
    std::unique_ptr<char[]> buf(new (std::nothrow) char[VELO900_VCARD_SIZE]());
    if (!props || !buf) return VCARD_ERR_MEM;
    VcardProp *next = encodeName(props.get());
    next = encodeEmails(next);
    next = encodePhones(next);
    next = encodeAddresses(next);
    next = encodeOrg(next);
    if (!lText.empty()) putConverted(next++, "L", lText.text);
    next = endHook(next);

    AbsFileMem *mem = AbsFileMem_new(buf.get(), VELO900_VCARD_SIZE);
    if (!mem) return VCARD_ERR_MEM;
    int rc = Vcard_encx(AbsFileMem_file(mem), props.get(), static_cast<int>(next - props.get()), encodeFlag);
    if (rc >= 0) {
        std::string text(buf.get(), static_cast<size_t>(rc));
        postProcess(text);
        // The phone's text must fit its buffer whole; a cut vCard is not sent.
        if (text.size() > VELO900_VCARD_SIZE) {
            rc = VCARD_ERR_MEM;
        } else {
            std::memcpy(buf.get(), text.data(), text.size());
            AbsFileMem_reset(mem, buf.get(), static_cast<int>(text.size()));
            rc = AbsFile_copy(out, AbsFileMem_file(mem));
        }
    }
    AbsFileMem_delete(mem);
    return rc < 0 ? rc : 0;
}

void Velo900PbItem::postProcess(std::string &text) {
    // The rewrites and the cut act on property lines only, never inside a
    // value that goes on over several lines.
    const std::vector<Line> lines = linesOf(text);
    struct Edit {
        size_t at, len;
        const char *with;
    };
    std::vector<Edit> edits;
    size_t i = findType(text, lines, "TEL;PREF;CELL");
    if (i < lines.size()) edits.push_back({lines[i].at + 4, 5, ""});
    // The second voice number travels as the codec's MSG number.
    i = findType(text, lines, "TEL;MSG");
    if (i < lines.size()) edits.push_back({lines[i].at + 4, 3, "VOICE"});
    i = findType(text, lines, "TEL");
    if (i < lines.size()) edits.push_back({lines[i].at + 3, 0, ";PREF"});
    for (i = 1; i < lines.size(); ++i)
        if (lines[i].property && text.compare(lines[i].at, 9, "END:VCARD") == 0) break;
    if (i < lines.size()) text.resize(lines[i].at);
    // From the last place to the first, so that the earlier places stay.
    std::sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) { return a.at > b.at; });
    for (const Edit &e : edits)
        if (e.at + e.len <= text.size()) text.replace(e.at, e.len, e.with);
    char utf8[VELO900_LINE_SIZE];
    if (!note.empty()) {
        CsUtil_localToUtf8(note.text, utf8, sizeof utf8);
        appendLine(text, "NOTE;CHARSET=UTF-8;ENCODING=8bit:", utf8);
    }
    for (int k = 0; k < VELO900_CUSTOMS; ++k) {
        if (customs[k].empty()) continue;
        CsUtil_localToUtf8(customs[k].text, utf8, sizeof utf8);
        char head[64];
        std::snprintf(head, sizeof head, "X-VELORAN-CUSTOM;%d;Custom%d;ENCODING=8bit;CHARSET=UTF-8:", k + 1, k + 1);
        appendLine(text, head, utf8);
    }
    text += "END:VCARD\r\n";
}
