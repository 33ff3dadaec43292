// Contact item base: the fields and their conversions to and from the
// codec's property records.
#include "pb_item.h"

#include <array>
#include <cstring>
#include <new>
#include <string>

#include "hubkit/cs_util.h"
#include "hubkit/stdout.h"
#include "hubkit/str_util.h"

namespace {

// Room of a joined organisation text before it is converted.
const int kOrgText = 2048;

struct Part {
    char *text;
    int size;
};

std::array<Part, 7> partsOf(X520Addr &a) {
    return {{{a.postOffice, sizeof a.postOffice},
             {a.extended, sizeof a.extended},
             {a.street, sizeof a.street},
             {a.locality, sizeof a.locality},
             {a.region, sizeof a.region},
             {a.postalCode, sizeof a.postalCode},
             {a.country, sizeof a.country}}};
}

std::array<Part, 5> partsOf(VcardName &n) {
    return {{{n.family, sizeof n.family},
             {n.given, sizeof n.given},
             {n.middle, sizeof n.middle},
             {n.prefix, sizeof n.prefix},
             {n.suffix, sizeof n.suffix}}};
}

// Each part converted into the same part of the other record, cut to its
// size.
template <size_t N>
void convertParts(const std::array<Part, N> &from, const std::array<Part, N> &to,
                  int (*convert)(const char *, char *, int)) {
    for (size_t i = 0; i < N; ++i) convert(from[i].text, to[i].text, to[i].size);
}

template <size_t N>
bool anyPart(const std::array<Part, N> &parts) {
    for (const Part &p : parts)
        if (p.text[0]) return true;
    return false;
}

// An organisation text as one ORG part: ";" and "\" escaped, so that the
// text comes back as one part. Cut between characters, never in an escape.
void putOrgValue(char *value, int size, const char *utf8) {
    std::string s;
    for (const char *p = utf8; *p; ++p) {
        if (*p == ';' || *p == '\\') s += '\\';
        s += *p;
    }
    int n = static_cast<int>(s.size());
    if (n > size - 1) {
        n = size - 1;
        while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
        int backslashes = 0;
        while (backslashes < n && s[n - 1 - backslashes] == '\\') ++backslashes;
        if (backslashes % 2) --n;
    }
    std::memcpy(value, s.data(), n);
    value[n] = '\0';
}

}  // namespace

PbItem::PbItem() = default;

PbItem::~PbItem() {
    delete nameParts;
    delete apParts;
    delete ahParts;
    delete awParts;
    for (PbText *f : {&orgText, &lText, &bText, &note, &tpc, &thv, &twv, &tpf, &tpv, &tpp, &tpm, &ep, &ew, &eh})
        delete[] f->text;
}

void PbItem::allocText(PbText &field, int size) {
    delete[] field.text;
    field.text = size > 0 ? new (std::nothrow) char[size]() : nullptr;
    field.size = field.text ? size : 0;
}

void PbItem::allocName(VcardName *&field) {
    delete field;
    field = new (std::nothrow) VcardName();
}

void PbItem::allocAddr(X520Addr *&field) {
    delete field;
    field = new (std::nothrow) X520Addr();
}

void PbItem::clear() {
    for (PbText *f : {&orgText, &lText, &bText, &note, &tpc, &thv, &twv, &tpf, &tpv, &tpp, &tpm, &ep, &ew, &eh})
        if (f->text) std::memset(f->text, 0, f->size);
    if (nameParts) std::memset(nameParts, 0, sizeof *nameParts);
    for (X520Addr *a : {apParts, ahParts, awParts})
        if (a) std::memset(a, 0, sizeof *a);
}

void PbItem::dumpAddress(const X520Addr *a) {
    if (!a) return;
    Stdout_printf("post office = %s\n", a->postOffice);
    Stdout_printf("extended = %s\n", a->extended);
    Stdout_printf("street = %s\n", a->street);
    Stdout_printf("locality = %s\n", a->locality);
    Stdout_printf("region = %s\n", a->region);
    Stdout_printf("postal code = %s\n", a->postalCode);
    Stdout_printf("country = %s\n", a->country);
}

void PbItem::takeConverted(PbText &field, const char *utf8) {
    if (field.text) CsUtil_utf8ToLocal(utf8, field.text, field.size);
}

void PbItem::takeCopied(PbText &field, const char *text) {
    if (field.text) StrUtil_strxfrm(field.text, text, field.size);
}

void PbItem::takeCopiedUtf8(PbText &field, const char *utf8) {
    if (!field.text || field.size < 1) return;
    size_t n = std::strlen(utf8);
    if (n > static_cast<size_t>(field.size - 1)) {
        n = field.size - 1;
        // Back to the first byte of the character that would be cut.
        while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) --n;
    }
    std::memcpy(field.text, utf8, n);
    field.text[n] = '\0';
}

void PbItem::putConverted(VcardProp *rec, const char *code, const char *ansi) {
    std::memset(rec, 0, sizeof *rec);
    StrUtil_strxfrm(rec->name, code, sizeof rec->name);
    CsUtil_localToUtf8(ansi, rec->value, sizeof rec->value);
}

void PbItem::putCopied(VcardProp *rec, const char *code, const char *text) {
    std::memset(rec, 0, sizeof *rec);
    StrUtil_strxfrm(rec->name, code, sizeof rec->name);
    StrUtil_strxfrm(rec->value, text, sizeof rec->value);
}

// ---- decoding -------------------------------------------------------------------

int PbItem::decodeName(const VcardProp *rec) {
    if (!nameParts) return 0;
    VcardName parts;
    VpiCardName_dec(&parts, rec->value);
    convertParts(partsOf(parts), partsOf(*nameParts), CsUtil_utf8ToLocal);
    return 0;
}

int PbItem::decodeOrg(const VcardProp *rec) {
    if (!orgText.has()) return 0;
    X520Org *org = new (std::nothrow) X520Org;
    if (!org) return 0;
    X520Org_dec(org, rec->value);
    char text[kOrgText];
    X520Org_toStr(org, " ", 1, text, sizeof text);
    delete org;
    takeConverted(orgText, text);
    return 0;
}

X520Addr *PbItem::addressField(const char *code) {
    if (!StrUtil_stricmp(code, "AP")) return apParts;
    if (!StrUtil_stricmp(code, "AW")) return awParts;
    if (!StrUtil_stricmp(code, "AH")) return ahParts;
    return nullptr;
}

int PbItem::decodeAddress(const VcardProp *rec) {
    X520Addr *field = addressField(rec->name);
    return field ? decodeAddressParts(rec, field) : 0;
}

int PbItem::decodeAddressParts(const VcardProp *rec, X520Addr *parts) {
    X520Addr in;
    X520Addr_dec(&in, rec->value);
    convertParts(partsOf(in), partsOf(*parts), CsUtil_utf8ToLocal);
    return 0;
}

int PbItem::addCustom(const VcardProp *) { return 0; }

PbText *PbItem::emailField(const char *code) {
    if (!StrUtil_stricmp(code, "EP")) return &ep;
    if (!StrUtil_stricmp(code, "EH")) return &eh;
    if (!StrUtil_stricmp(code, "EW")) return &ew;
    return nullptr;
}

int PbItem::decodeEmail(const VcardProp *rec) {
    PbText *field = emailField(rec->name);
    if (field) takeConverted(*field, rec->value);
    return 0;
}

int PbItem::decodeOther(const VcardProp *) { return 0; }

// ---- encoding -------------------------------------------------------------------

VcardProp *PbItem::encodeName(VcardProp *next) {
    if (!nameParts || !anyPart(partsOf(*nameParts))) return next;
    VcardName parts;
    convertParts(partsOf(*nameParts), partsOf(parts), CsUtil_localToUtf8);
    std::memset(next, 0, sizeof *next);
    StrUtil_strxfrm(next->name, "N", sizeof next->name);
    VpiCardName_enc(&parts, next->value, sizeof next->value);
    return next + 1;
}

VcardProp *PbItem::encodeEmails(VcardProp *next) {
    const struct {
        const PbText *field;
        const char *code;
    } order[] = {{&ep, "EP"}, {&ew, "EW"}, {&eh, "EH"}};
    for (const auto &o : order)
        if (!o.field->empty()) putConverted(next++, o.code, o.field->text);
    return next;
}

VcardProp *PbItem::encodePhones(VcardProp *next) {
    if (!tpm.empty()) putConverted(next++, "TPM", tpm.text);
    if (!tpc.empty()) {
        putCopied(next, "TPC", tpc.text);
        next->flag = 1;
        ++next;
    }
    const struct {
        const PbText *field;
        const char *code;
    } copied[] = {{&thv, "THV"}, {&twv, "TWV"}, {&tpv, "TPV"}, {&tpp, "TPP"}, {&tpf, "TPF"}};
    for (const auto &c : copied)
        if (!c.field->empty()) putCopied(next++, c.code, c.field->text);
    return next;
}

VcardProp *PbItem::encodeAddresses(VcardProp *next) {
    if (apParts) next = encodeAddress(apParts, "AP", next);
    if (ahParts) next = encodeAddress(ahParts, "AH", next);
    if (awParts) next = encodeAddress(awParts, "AW", next);
    return next;
}

VcardProp *PbItem::encodeAddress(const X520Addr *a, const char *code, VcardProp *next) {
    if (!a) return next;
    X520Addr in = *a;
    if (!anyPart(partsOf(in))) return next;
    X520Addr out;
    convertParts(partsOf(in), partsOf(out), CsUtil_localToUtf8);
    std::memset(next, 0, sizeof *next);
    StrUtil_strxfrm(next->name, code, sizeof next->name);
    X520Addr_enc(&out, next->value, sizeof next->value);
    return next + 1;
}

VcardProp *PbItem::encodeOrg(VcardProp *next) {
    if (orgText.empty()) return next;
    char utf8[VCARD_PROP_VALUE];
    CsUtil_localToUtf8(orgText.text, utf8, sizeof utf8);
    std::memset(next, 0, sizeof *next);
    StrUtil_strxfrm(next->name, "O", sizeof next->name);
    putOrgValue(next->value, sizeof next->value, utf8);
    return next + 1;
}

VcardProp *PbItem::endHook(VcardProp *next) { return next; }
