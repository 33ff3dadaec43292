// vCard codec: the writer, property by property and from property records.
#include "hubkit/vcard_write.h"

#include <cstring>
#include <new>
#include <string>

#include "codec/code_page.h"
#include "codec/vcard_shared.h"

using hk::codec::vcard::flush;
using hk::codec::vcard::nameValue;
using hk::codec::vcard::qpLines;
using hk::codec::vcard::upper;

namespace {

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
    out += qpLines(head + ";CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:", v);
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

}  // namespace

struct Vcard {
    AbsFile *file;
    std::string text;
};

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
